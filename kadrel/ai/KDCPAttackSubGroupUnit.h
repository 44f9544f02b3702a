// The controller of one unit of a computer player's attack subgroup. Once a
// second it decides whether to attack, which of the subgroup's targets to
// attack, whether to deploy or pack a siege unit, whether to stay with its
// escort partner, and when to retreat; every decision ends in a unit goal
// handed to the subgroup. The kinds of controller build on this base.
//
// Reference counted (the subgroup's list and partners hold it). Simulation
// thread, inside the computer player's update; times are absolute game
// clock, ms. Saved inside its subgroup's record.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/ge/GETypes.h"
#include "engine/u/UReferenceCounter.h"
#include "kadrel/ai/KDCPASTargetUnit.h"
#include "kadrel/ai/KDCPILocation.h"

class FSBasicFile;
class KDAIArea;
class KDComplexUnit;
class KDCPAttackSubGroup;
class KDUnit;
class KDUnitClass;

class KDCPAttackSubGroupUnit : public UReferenceCounter {
 public:
  /// Think states.
  enum : int32_t {
    kStateIdle = 0, kStatePartner = 101, kStateRetreat = 105, kStateAttack = 300, kStateSpread = 301,
    kStateDeploy = 303, kStateFallback = 601, kStateOffMap = 700, kStateDecide = 800, kStateCure = 901,
    kStateWithdraw = 905
  };
  /// Hysteresis of the target choice: a new target must beat the current by
  /// more than this.
  static constexpr float kKeepTargetMargin = 28.0f;
  static constexpr uint32_t kThinkInterval = 1000;  ///< game ms

  /// A controller for the unit: weights drawn, value computed.
  KDCPAttackSubGroupUnit(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit);
  /// An empty controller that Restore and RepairPointers fill.
  explicit KDCPAttackSubGroupUnit(KDCPAttackSubGroup* inSubGroup);
  ~KDCPAttackSubGroupUnit() override;
  KDCPAttackSubGroupUnit(const KDCPAttackSubGroupUnit&) = delete;
  KDCPAttackSubGroupUnit& operator=(const KDCPAttackSubGroupUnit&) = delete;

  virtual bool IsGoalOutsideArea();
  virtual bool IsTooFarFromPartner();
  virtual bool ChooseAndApproachTarget();
  virtual float ScoreTarget(const KDCPASTargetUnit& inRecord, bool inUseKindScore);
  virtual float ScoreTargetForKind(const KDCPASTargetUnit& inRecord) { return ScoreTarget(inRecord, false); }
  virtual KDComplexUnit* ChooseTarget(bool inScored);
  virtual int32_t CountAttackableTargets(bool inStopAtFirst, bool inDeployForm, bool inNotNow);
  virtual KDCPASTargetUnit* FindBestTarget(bool inStopAtFirst, U2DPoint& outPoint, uint8_t& ioFlag);
  virtual void SetDeployed(bool inDeploy);
  virtual bool PickOrKeepTarget();
  virtual bool ReservedTestA() { return false; }
  virtual void Retreat();
  virtual void RandomizeWeights() { RandomizeBaseWeights(); }
  virtual int32_t ComputeThreatScore(const KDCPASTargetUnit& inRecord);
  virtual void SetState(int32_t inState, uint32_t inNow);
  virtual bool CanAttack(const KDCPASTargetUnit& inRecord, bool inDeployForm, bool inNotNow);
  virtual bool IsHurtAndThreatened(float inFraction);
  virtual bool IsPrejudicedAgainst(const KDCPASTargetUnit& inRecord) const;
  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  virtual void MoveToUnit(KDComplexUnit* inUnit, bool inPlain, bool inToDestination);
  virtual bool MoveOntoNeighbourContinent();
  virtual bool FindPartner();
  virtual void FindPartnerIfAllowed();
  virtual bool MoveToAssignedLocation(KDComplexUnit* inUnit, const KDAIArea* inArea);
  virtual ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  virtual void ReservedHookA() {}
  virtual bool ShouldDeploy();
  virtual bool IsDeploymentSettled();
  virtual bool IsSpreadDone();
  virtual bool TestCondition603Hook() { return false; }
  virtual const KDAIArea* FindFallbackArea(uint32_t inNow);
  virtual bool TestCondition602Hook() { return false; }
  virtual bool TestCondition(int32_t inCode, uint32_t inNow);
  virtual bool IsFartherFromPartnerThan(float inDistanceSquared) const;
  virtual bool IsTargetStillValid();
  virtual float GetTargetWeight(const KDCPASTargetUnit&) { return 1.0f; }
  virtual float GetCounterFactor(const KDCPASTargetUnit& inRecord) const;
  virtual float GetTargetDamageFraction(const KDCPASTargetUnit& inRecord) const;
  virtual float GetValueRatio(const KDCPASTargetUnit& inRecord) const;
  virtual void Update(uint32_t inNow);
  virtual bool IsContagionSourceNear(float inDistanceSquared);
  virtual bool ShouldWithdraw();
  virtual void Flee() { Retreat(); }

  void ReleaseTarget();
  void SetTarget(KDComplexUnit* inUnit);
  void SetPartner(KDCPAttackSubGroupUnit* inPartner);
  void SetSubGroup(KDCPAttackSubGroup* inSubGroup) { mSubGroup = inSubGroup; }
  float GetToHitChance(const KDCPASTargetUnit& inRecord) const;
  void UpdateStance(bool inActive);
  void UpdateSuperSiege(bool inActive);
  bool MatchesPrejudice(const KDCPAttackSubGroupUnitPrejudice& inPrejudice, const KDUnitClass& inClass) const;
  /// Suspended, or the unit has no hit points left.
  static bool IsInactive(const KDCPAttackSubGroupUnit& inController);
  /// The four weights drawn by the base rules, whatever the kind.
  void RandomizeBaseWeights();
  /// The saved unit id between Restore and RepairPointers.
  int32_t GetSavedUnitID() const { return mSavedUnitID; }

  std::vector<KDCPAttackSubGroupUnitPrejudice> mPrejudices;  ///< not saved; the air kinds refill it
  KDCPILocation mHomeLocation;
  KDCPILocation mAssignedLocation;
  KDComplexUnit* mUnit = nullptr;                ///< one reference
  KDComplexUnit* mTarget = nullptr;              ///< one reference
  KDCPAttackSubGroup* mSubGroup = nullptr;       ///< the owner; not counted (it holds this)
  KDCPAttackSubGroupUnit* mPartner = nullptr;    ///< one reference
  int32_t mControllerKind = 0;
  int32_t mState = 0;
  int32_t mPartnerMode = 0;     ///< saved from 2.45
  int32_t mAttackOutcome = 0;   ///< 1 no target, 2 target, 5 leave the map
  float mWeightA = 0.5f;        ///< caution
  float mWeightB = 0.5f;        ///< read by the subgroups' split
  float mWeightC = 0.5f;
  float mWeightD = 0.5f;
  uint32_t mNextThinkTime = 0;      ///< saved from 2.45
  int32_t mTargetSearchResult = 0;  ///< saved from 2.45; -1 no candidate met, 1 candidates, 0 none found
  uint32_t mStateTimer = 0;
  uint32_t mFallbackAreaTimer = 0;  ///< saved from 2.45
  int32_t mUnitValue = 0;
  uint8_t mIsLead = 0;
  uint8_t mIsLanding = 0;
  uint8_t mUpdatesSuspended = 0;
  uint8_t mCanUseStance = 0;      ///< derived from the class
  uint8_t mCanUseSuperSiege = 0;  ///< derived from the class
  /// The subgroup's note of what it does with the unit: its state, or
  /// 300000 for a state it does not know. Not saved: written again after
  /// loading.
  int32_t mUnitStateTag = 0;

 private:
  void ComputeClassFlags();
  KDUnit* FindNearestFirstListUnit() const;
  bool FleeFrom(const GE2DPoint& inFrom);

  // Between Restore and RepairPointers.
  int32_t mSavedUnitID = -1;
  int32_t mSavedTargetID = -1;
  int32_t mSavedPartnerUnitID = -1;
};

/// Draws of the synchronized generator the subgroups and their controllers
/// make: [0, 1), a + r (b - a), and an integer in [lo, hi].
float KDCPASGRandomFloat();
float KDCPASGRandomFloatInRange(float inLow, float inHigh);
int32_t KDCPASGRandomInt(int32_t inLow, int32_t inHigh);
