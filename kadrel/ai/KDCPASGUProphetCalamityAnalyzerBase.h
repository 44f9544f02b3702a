// What every calamity analyzer of a caster controller shares: for one
// calamity power of the caster it says whether the power may be cast now
// (mana and the subgroup's cooldown slot), whether it is worth considering,
// how good a cast would be and at which tile and unit. Also the base of the
// analyzers aimed at clusters of enemies, the target screens that filter the
// subgroup's target records, the ranked selection and the score helpers.
//
// Owned by its controller (KDCPASGUProphet); never saved: a loaded caster
// builds its analyzers again. Simulation thread, inside the computer
// player's update; every draw comes from the synchronized generator and
// every tie is broken as written below, so that all machines choose alike.
// Times are absolute game clock, ms.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "engine/u/U2DPoint.h"

class KDCalamityClass;
class KDComplexUnit;
class KDCPASGUProphet;
class KDCPASTargetUnit;
class KDCPAttackSubGroup;
class KDTechTreeNode;
class KDUnitClass;
class KDUnitSet;
class KDCPASGUProphetCalamityAnalyzerBase;

/// A ranking, best first; an equal score goes after the ones inserted
/// before it (a multimap keeps insertion order among equal keys).
template <class T>
using KDCPASGURanking = std::multimap<float, T, std::greater<float>>;

// Target screens ----------------------------------------------------------------

/// A filter of target records made for one search. The base accepts a
/// record "in the set": no check, no unit set, or the set holds the class.
class KDCPASGUPCTargetIsUnitSetScreenBase {
 public:
  KDCPASGUPCTargetIsUnitSetScreenBase(const KDCPASGUProphetCalamityAnalyzerBase* inAnalyzer, bool inCheckUnitSet)
      : mAnalyzer(inAnalyzer), mCheckUnitSet(inCheckUnitSet ? 1 : 0) {}
  virtual ~KDCPASGUPCTargetIsUnitSetScreenBase() = default;
  virtual bool Accept(const KDCPASTargetUnit& inRecord) const;

  const KDCPASGUProphetCalamityAnalyzerBase* mAnalyzer;
  uint8_t mCheckUnitSet;

 protected:
  bool IsInSet(const KDCPASTargetUnit& inRecord, bool inCheck) const;
};

class KDCPASGUPCTargetIsUnitSetScreenOnlySplashUnits : public KDCPASGUPCTargetIsUnitSetScreenBase {
 public:
  using KDCPASGUPCTargetIsUnitSetScreenBase::KDCPASGUPCTargetIsUnitSetScreenBase;
  bool Accept(const KDCPASTargetUnit& inRecord) const override;
};
class KDCPASGUPCTargetIsUnitSetScreenRangedUnits : public KDCPASGUPCTargetIsUnitSetScreenBase {
 public:
  using KDCPASGUPCTargetIsUnitSetScreenBase::KDCPASGUPCTargetIsUnitSetScreenBase;
  bool Accept(const KDCPASTargetUnit& inRecord) const override;
};
class KDCPASGUPCTargetIsUnitSetScreenRangedOrSpecialUnits : public KDCPASGUPCTargetIsUnitSetScreenBase {
 public:
  using KDCPASGUPCTargetIsUnitSetScreenBase::KDCPASGUPCTargetIsUnitSetScreenBase;
  bool Accept(const KDCPASTargetUnit& inRecord) const override;
};
class KDCPASGUPCTargetIsUnitSetScreenOnlyBuildings : public KDCPASGUPCTargetIsUnitSetScreenBase {
 public:
  using KDCPASGUPCTargetIsUnitSetScreenBase::KDCPASGUPCTargetIsUnitSetScreenBase;
  bool Accept(const KDCPASTargetUnit& inRecord) const override;
};
/// The same test as the buildings screen (the panzerfaust's own name for it).
class KDCPASGUMMPCTargetIsUnitSetScreenOnlyBuildings : public KDCPASGUPCTargetIsUnitSetScreenOnlyBuildings {
 public:
  using KDCPASGUPCTargetIsUnitSetScreenOnlyBuildings::KDCPASGUPCTargetIsUnitSetScreenOnlyBuildings;
};
/// Buildings whose owner's class record says wonder (building kind 4).
class KDCPASGUPCTargetIsUnitSetScreenOnlyWonders : public KDCPASGUPCTargetIsUnitSetScreenBase {
 public:
  using KDCPASGUPCTargetIsUnitSetScreenBase::KDCPASGUPCTargetIsUnitSetScreenBase;
  bool Accept(const KDCPASTargetUnit& inRecord) const override;
};
class KDCPASGUPCTargetIsAttackGroundable : public KDCPASGUPCTargetIsUnitSetScreenBase {
 public:
  using KDCPASGUPCTargetIsUnitSetScreenBase::KDCPASGUPCTargetIsUnitSetScreenBase;
  bool Accept(const KDCPASTargetUnit& inRecord) const override;
};
/// Classes whose second flag word has bit 7 (flag 39); the set is not applied.
class KDCPASGUPCTargetIsResourceSinkScreen : public KDCPASGUPCTargetIsUnitSetScreenBase {
 public:
  using KDCPASGUPCTargetIsUnitSetScreenBase::KDCPASGUPCTargetIsUnitSetScreenBase;
  bool Accept(const KDCPASTargetUnit& inRecord) const override;
};
/// Citizens (class kinds 6 and 22) with the two movement flag bits wanted.
class KDCPASGUPCTargetIsUnitCitizen : public KDCPASGUPCTargetIsUnitSetScreenBase {
 public:
  KDCPASGUPCTargetIsUnitCitizen(const KDCPASGUProphetCalamityAnalyzerBase* inAnalyzer, uint8_t inWantFlag1,
                                uint8_t inWantFlag2)
      : KDCPASGUPCTargetIsUnitSetScreenBase(inAnalyzer, false), mWantFlag1(inWantFlag1), mWantFlag2(inWantFlag2) {}
  bool Accept(const KDCPASTargetUnit& inRecord) const override;
  uint8_t mWantFlag1;
  uint8_t mWantFlag2;
};

// The analyzer base ---------------------------------------------------------------

class KDCPASGUProphetCalamityAnalyzerBase {
 public:
  /// A calamity id of 0 takes the calamity index from the power's record.
  KDCPASGUProphetCalamityAnalyzerBase(KDCPASGUProphet* inController, int32_t inPowerID, int32_t inCalamityID);
  virtual ~KDCPASGUProphetCalamityAnalyzerBase();
  KDCPASGUProphetCalamityAnalyzerBase(const KDCPASGUProphetCalamityAnalyzerBase&) = delete;
  KDCPASGUProphetCalamityAnalyzerBase& operator=(const KDCPASGUProphetCalamityAnalyzerBase&) = delete;

  virtual bool TryTargetSelf() { return false; }
  virtual float ScaleScoreByMana(float inScore) const;
  virtual bool CanCast() const;
  virtual void ClearTarget();
  /// The nearest candidate in the set; sets neither the tile nor mTarget.
  virtual KDComplexUnit* FindTarget();
  virtual bool IsWorthConsidering() { return true; }
  virtual bool AcceptsTarget(const KDComplexUnit*) { return true; }
  /// Sets mScore, the target tile and mTarget, and mRejected.
  virtual float Evaluate() = 0;
  virtual void ReservedHook() {}

  void SetTarget(KDComplexUnit* inUnit);
  /// Every record of the subgroup's targets the screen accepts, from the
  /// last record to the first.
  void GatherCandidates(std::vector<KDCPASTargetUnit*>& outList, const KDCPASGUPCTargetIsUnitSetScreenBase& inScreen) const;
  float ScaleIfInOwnTown(float inScore, float inFactor) const;
  float ScaleIfInEnemyTown(float inScore, float inFactor) const;
  float ScaleByNeighbours(float inScore, float inK) const;
  float AddCandidateKills(float inScore, int32_t inCount) const;
  float ScaleIfTargetInLargestTown(float inScore, const KDCPASGUPCTargetIsUnitSetScreenBase& inScreen, float inFactor) const;

  // Shared tests the kinds combine.
  KDComplexUnit* GetCaster() const;
  KDCPAttackSubGroup* GetSubGroup() const;
  /// The class's target test from the caster at the unit's tile.
  bool IsCastableAt(const KDComplexUnit* inUnit) const;
  bool IsCastableAtTile(int32_t inTileX, int32_t inTileY, const KDComplexUnit* inTarget) const;
  /// Some controller of the subgroup already has a cast of this calamity at the unit.
  bool IsAlreadyOrdered(const KDComplexUnit* inUnit) const;
  /// The attacked-controller bonus: a when the unit attacks this caster,
  /// b when it attacks a lead unit of the subgroup.
  float AttackedControllerBonus(const KDComplexUnit* inUnit, float inOwn, float inLead) const;
  bool IsInUnitSet(const KDUnitClass* inClass) const;
  int32_t GetTargetCount() const;
  int32_t GetUnitCount() const;
  /// Makes the unit the target and its tile the target tile.
  void TakeTarget(KDComplexUnit* inUnit);
  /// The best-ranked unit becomes the target (its score in outBest); null
  /// when nothing was ranked.
  KDComplexUnit* TakeBest(const KDCPASGURanking<KDComplexUnit*>& inRanking, float& outBest);
  /// Ranks the candidates the screen accepts, last record first, by inScore
  /// (0 leaves one out) and takes the best.
  KDComplexUnit* TakeBestCandidate(const KDCPASGUPCTargetIsUnitSetScreenBase& inScreen,
                                   const std::function<float(const KDComplexUnit*)>& inScore, float& outBest);
  /// Releases the target, sets mRejected and the score 0.
  float Reject();

  // Sorts of candidate lists (a total order on ties: the unit id).
  void SortNearest(std::vector<KDCPASTargetUnit*>& ioList) const;
  void SortCluster(std::vector<KDCPASTargetUnit*>& ioList) const;
  /// Looks at the last element, takes it when castable, else removes it and
  /// looks again; the complex target taken, or null.
  KDComplexUnit* WalkFromEnd(std::vector<KDCPASTargetUnit*>& ioList);

  int32_t mTargetX = 0, mTargetY = 0;  ///< target tile
  KDCPASGUProphet* mController;         ///< not counted
  KDCalamityClass* mCalamityClass = nullptr;
  KDTechTreeNode* mPowerNode = nullptr;
  KDUnitSet* mTargetUnitSet = nullptr;
  int32_t mPowerID;
  int32_t mCalamityID = 0;
  float mScore = 0.0f;
  int32_t mManaCost = 0;
  uint32_t mCooldown = 0;      ///< ms after a cast
  uint32_t mCooldownSlot = 0;  ///< 1 to 4: the subgroup cooldown obeyed; 0 none
  uint8_t mRejected = 0;
  uint8_t mIgnoreForAttackTest = 0;
  uint8_t mUsesAcceptsTarget = 0;
  KDComplexUnit* mTarget = nullptr;  ///< one reference
};

/// The base of the kinds aimed at clusters of enemies: a random base score,
/// town factors, a neighbour bonus and the best candidate's score.
class KDCPASGUProphetCalamityAnalyzerClusteredUnitBase : public KDCPASGUProphetCalamityAnalyzerBase {
 public:
  KDCPASGUProphetCalamityAnalyzerClusteredUnitBase(KDCPASGUProphet* inController, int32_t inPowerID);

  bool IsWorthConsidering() override;
  float Evaluate() override;
  virtual KDComplexUnit* FindBestTarget(float& outBest);
  virtual float ScoreCandidate(const KDCPASTargetUnit* inRecord);
  virtual float ScoreCandidateKind(const KDCPASTargetUnit& inRecord) = 0;

  std::vector<int32_t> mExcludedCalamities;
  float mNeighbourWeight = 0.0f;
  float mRandomLow = 0.0f, mRandomHigh = 1.0f;
  float mOwnTownFactor = 1.0f;
  float mEnemyTownFactor = 1.0f;
  float mMinimumScore = 0.0f;
  uint32_t mTargetsNeeded = 0;

 protected:
  bool IsExcluded(const KDComplexUnit& inUnit) const;
};

/// The mean of the tiles (single precision, added from the last), truncated;
/// with inSnap, moved to the nearest listed tile when it is none of them (the
/// lowest index on equal distance). An empty list gives (0, 0).
U2DPoint KDMeanTilePoint(const std::vector<U2DPoint>& inPoints, bool inSnap);
/// Hit points over maximum hit points; a maximum of 0 counts as full health.
float KDCPHealthFraction(const KDComplexUnit& inUnit);
/// A unit a can hurt unit b: b's class can be targeted and the to-hit entry
/// (b's armour row, a's weapon column) is not 0.
bool KDCPCanHurt(const KDUnitClass* inAttacker, const KDComplexUnit& inTarget);
