// The complex unit: every unit that acts. It moves, follows goal queues and
// an action of its class's behaviour script, plays animations, gives sight,
// and carries the state that production, passengers, zones and forces use.
//
// Every virtual operation is defined in this header, so that the class has
// no key function and the map, which only names it, needs no link to the
// units component. The bodies call plain operations in the sources named
// after the class (KDComplexUnit*.cpp).
//
// Kinds of state, as marked on each member group: saved (in the unit's saved
// record and the sync checksum), derived (rebuilt after loading, never
// saved), presentation (written for the graphics thread, never saved).
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"
#include "engine/u/UMemoryPool.h"
#include "engine/u/UWideString.h"
#include "engine/um/UMTypes.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitCombatState.h"
#include "kadrel/units/KDUnitTargetValues.h"

class GEModel;
class KDActiveGroup;
class KDAutoCastHandlerBase;
/// Deletes a handler where its type is known.
struct KDAutoCastHandlerDeleter {
  void operator()(KDAutoCastHandlerBase* inHandler) const;
};
class KDCUPhysicsManeuverData;
struct KDComplexUnitSavedLinks;
/// Frees the saved links where their type is known.
struct KDComplexUnitSavedLinksDeleter {
  void operator()(KDComplexUnitSavedLinks* inLinks) const;
};
class KDHerd;
class KDPForceObject;
class KDRecordReader;
class KDTechTreeNode;
class KDTown;
class KDUnitAction;
class KDUnitBehavior;
class KDZoneContainer;
struct KDAreaEffectTemplate;
class KDZoneBase;
class RTSUnitDescriptor;
class URandom;

inline constexpr float kkdTwoPi = 6.28318548f;

/// Yaw, pitch and roll, radians.
struct KDOrientation {
  float mYaw = 0.0f;
  float mPitch = 0.0f;
  float mRoll = 0.0f;
  bool operator==(const KDOrientation&) const = default;
};

/// One queued waypoint and the path length up to it.
struct KDWaypoint {
  GE3DPoint mPoint;
  float mPathLength = 0.0f;      ///< from the unit's position through the waypoints before it
  float mPreviousLength = 0.0f;  ///< the path length of the waypoint before it (0 for the first)
};

/// One entry of a building's production queue.
struct KDProductionEntry {
  int32_t mItemID = kkdNoTechnology;
  std::vector<uint32_t> mPaidCost;  ///< one value per resource kind 2..6
};

/// Items 1074 and 1451 are one item for removal from a production queue;
/// any other item matches only itself.
bool KDTechItemMatches(int32_t inFirst, int32_t inSecond);

/// The values of civilization power 67 that sweat-shop production reads:
/// buildings of unit set A use the A factors, of set B the B factors.
struct KDSweatShopPower {
  int32_t mUnitSetA = 0;
  int32_t mUnitSetB = 0;
  int32_t mTechnologyID = 0;
  float mCostFactorA = 2.0f;
  float mTimeFactorA = 0.5f;
  float mCostFactorB = 2.0f;
  float mTimeFactorB = 0.5f;
};

/// A target the unit ignores for a while.
struct KDIgnoredTarget {
  U2DPoint mOwnTile;
  U2DPoint mTargetTile;
  uint32_t mTargetID = kRTSNoUnitID;
  uint32_t mExpiry = 0;  ///< absolute game clock, ms
};

/// The movement effect record: the pacing factors of effect events 15, 14
/// and 13 (in that order), whether any event applies, and whether event 13
/// is chosen.
struct KDStepEffects {
  float mFactors[3] = {1.0f, 1.0f, 1.0f};
  uint8_t mApplies = 1;
  uint8_t mSelectsEvent13 = 0;
  const void* mBoundTo = nullptr;  ///< derived: the graphics record the factors came from
};


/// PopWaypoint and GetSecondWaypoint: no such waypoint.
inline constexpr ESResult kkdNoWaypoint = static_cast<ESResult>(7);

/// Action ids the unit code names.
enum KDUnitActionID : int32_t {
  kkdaidCircle = 1008,
  kkdaidGatherResource = 4004,
  kkdaidIdle = 5000,
  kkdaidDying = 6000,
  kkdaidResourcesRotting = 6001,
  kkdaidUnitRotting = 6002,
  kkdaidDead = 6003,
  kkdaidResourcesDepleting = 6004,
  kkdaidKill = 6005,
  kkdaidPrepareToMove = 8000,
};

/// The complex unit's single-valued members with their values after reset:
/// Reset assigns a fresh object of this record, so that no member can be
/// left out. Containers and owned objects stay on the unit.
struct KDComplexUnitState {
  // ---- Saved records ----
  uint32_t mStateBits = 1u << 24;  ///< 30 bits; bit 24 set after reset
  KDStepEffects mStepEffects;
  GE2DPoint mReferencePoint2D{-10000.0f, -10000.0f};
  UMMatrix mInertiaTransformation;
  GE3DPoint mProjectileStart;
  GE3DPoint mStoredPoint{-10000.0f, -10000.0f, -10000.0f};
  /// Where a scenario last sent the unit (a scenario move or a teleport);
  /// (-10000, -10000) until one does. Not saved until those moves join.
  GE2DPoint mScenarioTarget{-10000.0f, -10000.0f};
  /// The point a camera unit (class 359) faces, set in the editor; x is
  /// -10000 while there is none. Not saved until the unit record holds it.
  GE3DPoint mCameraLookAt{-10000.0f, -10000.0f, -10000.0f};
  GE3DPoint mLastMapPosition;  ///< where TakeOffMap took the unit off the map
  UMMatrix mModelTransformation;  ///< saved early; row 3 is the position
  int32_t mModelExtra = 0;
  float mModelScale = 1.0f;
  int32_t mPhysicsFrame = 0;
  KDOrientation mAngularVelocity;
  KDOrientation mOrientation;
  KDOrientation mAppearanceOrientation;
  GEColor mColor;
  GEVector mForcePositionVelocity;
  GEVector mForceRotationVelocity;
  UMQuaternion mForceRotation;
  int32_t mCollisionTileX = kRTSOffMap;
  int32_t mCollisionTileY = kRTSOffMap;
  int32_t mAnimationState = 7;  ///< the requested slot; Reset copies mAnimation
  int32_t mAnimationStateValue = -1;
  uint8_t mAnimationStateFlag = 0;
  int32_t mRequestedFrame = 0;  ///< presentation: the frame a blended change asked for
  int32_t mNextFrame = 0;       ///< presentation
  int32_t mBlendTimer = 0;      ///< presentation, ms
  uint8_t mAnimationEvent = 0;  ///< presentation

  // ---- Links (saved as ids or indexes; turned back by RepairPointers) ----
  void* mPendingPhysicsRecord = nullptr;  ///< owned; freed by Invalidate and Kill
  GEModel* mModelOverride = nullptr;
  KDUnitClass* mOriginalClass = nullptr;
  const void* mTechnologyRecord = nullptr;  ///< derived
  KDActiveGroup* mActiveGroup = nullptr;
  KDComplexUnit* mDamageRedirect = nullptr;  ///< takes this unit's damage; not owned here
  KDComplexUnit* mDependentUnit = nullptr;
  KDComplexUnit* mLandingAirfield = nullptr;
  KDComplexUnit* mContainer = nullptr;
  KDComplexUnit* mLastAttacker = nullptr;  ///< counted
  KDComplexUnit* mSourceUnit = nullptr;    ///< the unit that made or launched it; not owned here
  KDComplexUnit* mAttachedTo = nullptr;
  KDComplexUnit* mFollowedUnit = nullptr;  ///< counted
  KDComplexUnit* mGroupLeader = nullptr;
  KDComplexUnit* mDeckUnit = nullptr;
  KDComplexUnit* mCareUnit = nullptr;
  KDUnitAction* mAction = nullptr;  ///< saved as its id
  KDUnitGoal* mPrimaryGoal = nullptr;  ///< derived cache of queue 0
  KDUnitGoal* mCurrentGoal = nullptr;  ///< derived cache of queue 0
  KDUnit* mWorkTarget = nullptr;       ///< counted
  KDUnit* mHarvestTarget = nullptr;
  KDUnit* mWorkPosition = nullptr;
  KDUnit* mMinedResource = nullptr;
  KDHerd* mHerd = nullptr;
  KDUnitBehavior* mBehavior = nullptr;
  KDComplexUnit* mSecondaryTarget = nullptr;
  KDCUPhysicsManeuverData* mManeuverData = nullptr;  ///< made on demand by the movement models; owned

  // ---- Saved floats ----
  float mCruiseAltitude = 0.0f;
  float mReferenceHeight = -10000.0f;
  float mSearchValue = 0.0f;
  float mCurrentSpeed = 0.0f;
  float mRandomYawA = kkdTwoPi;
  float mRandomYawB = kkdTwoPi;
  float mPlacementValue = 0.0f;
  float mGroupValue = 0.0f;
  float mGoalValue = 0.0f;
  float mVelocity = 0.0f;
  float mAnimationClock = 0.0f;
  float mPaceFactor = 1.0f;
  float mCachedRate = 0.0f;
  float mCollisionResolutionCount = 0.0f;
  float mPreviousCollisionResolutionCount = 0.0f;
  float mGoalSpeedFactor = 1.0f;
  float mMoveSpeedFactorA = 1.0f;
  float mMoveSpeedFactorB = 1.0f;
  float mClassSetValueA = 0.0f;
  float mMoveSpeedFactorC = 1.0f;
  float mAttackBonus = 0.0f;
  float mMoveSpeedBonus = 0.0f;
  float mAttackFactor = 1.0f;
  float mShieldFactor = 1.0f;
  float mClassSetValueB = 0.0f;
  float mSavedFloat = 0.0f;
  float mFormationYaw = 0.0f;
  float mZoneSpeedFactor = 1.0f;
  // Derived from the zones the unit stands in, set again as they are made
  // and entered after a load; not saved.
  /// Bit 1 camouflaged, bit 2 stealth unit, bit 3 cloaked (kZoneState…).
  uint8_t mZoneStateFlags = 0;
  /// The first weather zone's factor while inside any (1.0 when none).
  float mWeatherFactor = 1.0f;
  int32_t mMeteorologyCount = 0;  ///< weather zones the unit stands in
  static constexpr uint8_t kZoneStateCloaked = 1u << 3;

  // ---- Saved words (a few derived, marked) ----
  int32_t mCalamityStates = 0;
  uint32_t mNextIdleCheckTime = 0;  ///< absolute game clock, ms
  void* mSoundInstance = nullptr;   ///< presentation
  void* mSoundDefinition = nullptr;
  int32_t mResearchItem = kkdNoTechnology;
  int32_t mAnimation = 7;
  int32_t mPhysicsAction = 6;
  int32_t mPhysicsOrder = 5;
  int32_t mWallLink = 0;
  uint8_t mPrimaryGoalKind = 0;  ///< derived
  uint8_t mCurrentGoalKind = 0;  ///< derived
  int32_t mActionID = 0;
  int32_t mMarkFlag = 0;
  int32_t mCrewHitPoints = 0;
  int32_t mProductionTimeLeft = 0;  ///< ms
  int32_t mSavedCounter = 0;
  int32_t mCarriedAmount = 0;
  int32_t mCarriedResourceType = 0;
  int32_t mFlightTime = 0;  ///< ms
  int32_t mHealCountdown = 0;  ///< ms
  int32_t mClearedAircraftId = -1;
  int32_t mFormationIndex = 1;
  int32_t mStoredHitPoints = 0;
  int32_t mPairedAmount = -1;
  int32_t mTargetIndexB = -1;
  int32_t mFreePassengerCapacity = 0;
  int32_t mRottingTime = 0;
  uint32_t mNextTargetSearchTime = 0;  ///< absolute game clock, ms
  int32_t mUnloadCountdown = -1;       ///< ms
  int32_t mNextRangeCheckTime = -1;    ///< absolute game clock, ms
  int32_t mSavedValueB = 0;
  int32_t mWorkCountdown = 0;  ///< ms
  int32_t mDamageReductionCount = 0;
  int32_t mDamageIncreaseCount = 0;
  int32_t mEnergyRegenTimer = 0;
  int32_t mSpecialEnergy = 0;
  int32_t mCopiedValue = 0;
  int32_t mTracksTiles = 1;
  int32_t mGroupIndex = 0;
  int32_t mHealRate = 0;
  int32_t mWaterMode = 0;
  int32_t mAnimationFrameTime = 0;
  int32_t mGoalValueB = 0;
  int32_t mMoraleLevel = 0;
  int32_t mAmmunition = 0;
  int32_t mLaunchPointIndex = 0;
  int32_t mLoadedWeaponValueCount = 0;
  int32_t mSavedValueC = 0;
  int32_t mAnimationValue = 0;
  int32_t mTimesUpdated = 0;
  int32_t mAnimationTime = 0;
  int32_t mGraphicsFrame = 0;
  int32_t mSavedValueD = 0, mSavedValueE = 0, mSavedValueF = 0;
  int32_t mComputerAttackerCount = 0;
  int32_t mRegistrationTime = 0;
  int32_t mSavedValueG = 0;
  int32_t mClampToTerrainCount = 0;
  int32_t mAttackerCount = 0;
  int32_t mAutoCreatedTime = 0;
  int32_t mCopiedValueC = 0;
  int32_t mSpawnCount = 0;
  int32_t mStackedEffectCount = 0;
  int32_t mLastCastCalamity = 0;
  int32_t mWallSegmentIndex = 0;
  uint32_t mWallConnections = 0;  ///< a wall piece's joins to its neighbours (KDWallSegment mask)
  int32_t mCalamityCount = 0;
  /// Commissars' examples the unit is spurred by (one at a time), and
  /// whether its countdown rate carries that spur.
  int32_t mCalamityCounterB = 0;
  uint8_t mSpurredByExample = 0;
  /// The weakening powers (type 73) holding the unit: its attack factor is
  /// lowered on the first and given back when the last lets go. Saved from
  /// 2.78; mCalamityCount, the count that lets a unit strike its own side,
  /// is kept apart from it.
  int32_t mCalamityCounterC = 0;
  /// Bombs an airplane released on its current pass; saved from 2.79.
  int32_t mBombsDropped = 0;
  /// The idle poses: the offset (ms, 0 or below) that moves this unit's
  /// next change of pose off the common beat, and whether its last change
  /// drew the pose it already stood in. Saved from 2.83.
  int32_t mIdleTimerOffset = 0;
  uint8_t mIdleVariantPlayed = 0;
  int32_t mLongTimer = 300000;
  int32_t mCopiedValueD = 0, mCopiedValueE = 0;
  uint16_t mCollisionState = 0;
  int32_t mClassValueC = 0;
  uint16_t mExperience = 0;
  uint16_t mRank = 0;

  // ---- Saved bytes (a few derived, marked) ----
  uint8_t mMinimapFlag = 0, mIsCamouflaged = 0, mIsDeletable = 1, mAcceptsOrders = 1, mClearanceGranted = 0;
  uint8_t mAnimationFlag = 0, mWasEverComplete = 0, mIsDisabled = 0, mGateFlag = 0, mPathDelivered = 1;
  uint8_t mGoalFlag = 0, mIsComplete = 1, mGoalFlagB = 0, mCanPassThrough = 0, mCapabilityFlag = 0;
  uint8_t mZoneParticipation = 1, mAlternateAttack = 0, mIsHidden = 0, mFrozen = 0, mIsGatherer = 0;
  uint8_t mSweatShop = 0, mSuperSiege = 0, mPowerToggle = 0, mBlinded = 0, mOneTimeEffectApplied = 0;
  uint8_t mOutsideTestDone = 1, mIsPacked = 0, mImmobilized = 0, mRamming = 0, mStunned = 0;
  uint8_t mAlternateAnimations = 0, mSavedFlagC = 0, mPromoted = 0, mShelterCitizens = 0, mAvailableForTasking = 1;
  uint8_t mSpeedBoost = 0, mHerdFlag = 0, mDamageFactorMode = 0, mCanAct = 1, mAffectedByForces = 0;
  uint8_t mWeaponValuesChanged = 0, mTransformChanged = 0, mZoneUpdateFlag = 1;
  /// Permission to stand among trees (terrain class 14) and on cliffs (9)
  /// that freeing a stuck unit gives; the unit's class clears it once the
  /// unit has moved off.
  uint8_t mTreePassage = 0, mCliffPassage = 0;
  // The path manager's marks on the unit (KDComplexUnitPaths.cpp); not
  // saved yet.
  int32_t mPathRequestCount = 0;             ///< tile path requests made for the unit
  uint8_t mHeldByComputerPlayerManager = 0;  ///< a computer player's unit manager holds the unit
  uint8_t mComputerPlayerFlag = 0;           ///< the computer player's mark, read by route caps and ForgetUnit
  /// Which of its computer player's managers looks after the unit (290001
  /// explorer, 290002 pooled, 290003 delivered to a request, 290005 with the
  /// attack commander, 290006 released). Derived: the managers set it again
  /// as they repair their records after loading.
  int32_t mComputerPlayerState = 0;
  // Derived from the position each tick.
  uint8_t mIsBelowWaterSurface = 0;

  // Movement models' collision state (KDComplexUnitMotion.cpp); not saved
  // yet: the push is summed and spent within one collision check.
  float mCollisionPushX = 0.0f;
  float mCollisionPushY = 0.0f;
  uint8_t mCollisionFlag = 1;  ///< clear: the unit takes no part in collisions
  uint8_t mHoldGoals = 0;      ///< set: the unit's goals are not updated (see UpdateGoalDriven)
  uint8_t mTrampling = 0;      ///< the trampling state that special powers set and clear

  // Land, hovercraft and ship movement (KDPMLand, KDPMHovercraft); not saved
  // yet: the unit's saved record comes with its own work.
  uint8_t mArrivedAtWaypoint = 0;  ///< the unit class's last answer of UpdateWaypointProgress
  uint8_t mSunk = 0;               ///< a sinking wreck went under water; stays set
  uint32_t mYieldUntilTime = 0;    ///< absolute game clock, ms: until then a blocked ship has way
  float mBobPitchPhase = 0.0f;     ///< radians, wrapped to at most pi
  float mBobRollPhase = 0.0f;      ///< radians, wrapped to at most pi
  float mBobRoll = 0.0f;           ///< the last roll bobbing produced, radians
  // Aircraft movement (KDPMAirplane, KDPMHelicopter); saved with the unit.
  float mStoredRoll = 0.0f;   ///< the roll the last travel or death step produced, radians
  float mWobblePhase = 0.0f;  ///< radians, wrapped to at most pi: an airplane's wobble, a helicopter's sway

  // Unit orders: the game time before which the unit holds its ground
  // (absolute game clock, ms); an attack move clears it. Saved. The
  // healer tending the unit is mCareUnit, the rate it claimed mHealRate.
  uint32_t mHoldUntilTime = 0;
  /// A citizen has brought a load to a drop site (saved).
  uint8_t mHasDelivered = 0;
  /// A drop site's workers: the gather goals that bring their loads here.
  /// Each goal adds itself when it takes the site and leaves when it drops
  /// it or ends (the gatherer changes site, stops or dies), so the count is
  /// not saved: the loaded goals add themselves again as they find their
  /// sites.
  int32_t mWorkerCount = 0;
  // The state bytes the special powers, conversion and packing set through
  // the setters of KDComplexUnitSetters.cpp; saved with the unit.
  uint8_t mFlagA = 0, mFlagB = 0;
  uint8_t mIsDeployed = 0;   ///< the unit stands in its unpacked form
  int32_t mPowerCharge = 0;  ///< the special power's charge
  // The two morale counters that morale powers raise while they run, and
  // the forest walking a power grants a class. Checksummed; the counters are
  // rebuilt from the running powers when a saved game loads.
  int32_t mMoraleCounters[2] = {0, 0};
  uint8_t mForestWalking = 0;
  // Presentation: the unit flickers while a time warp moves it (its tint
  // switches, and the tint is saved with the unit).
  uint8_t mFlickering = 0;

  // Gates (KDUCGate): how far the door stands open (0 closed .. 1 open),
  // the lock, and on wall pieces the mark that a gate may be built with the
  // piece as its centre; the orientation code (1..4) of that site or of the
  // gate. Checksummed and saved.
  float mOpenAmount = 0.0f;
  uint8_t mLocked = 0, mGateSiteMarked = 0;
  int32_t mGateOrientation = 0;

  // Presentation: the class whose model a hidden unit shows (SetHidden); 0
  // its own.
  int32_t mPlaceholderClassID = 0;

  // Presentation: the game time (ms) before which each effect event may not
  // start again, by event id. Effects change nothing in the game, so this
  // is neither saved nor checksummed.
  std::map<int32_t, uint32_t> mEffectCooldowns;

  // The values the target tests and searches read (KDUnitTargetValues.h).
  KDUnitTargetState mTargetState;

  // Combat, regeneration, work and fade state (KDUnitCombatState.h).
  KDUnitCombatState mCombatState;
};

class KDComplexUnit : public KDUnit, public KDComplexUnitState {
 public:
  static constexpr uint32_t kStateBitCount = 30;
  static constexpr uint32_t kEffectEventCount = 170;
  /// An effect event time that never comes.
  static constexpr uint32_t kNeverTime = 0xFFFFFFFFu;

  /// Members empty, game and base fields cleared, one goal queue, no random
  /// facing, reference count 0.
  KDComplexUnit() {
    mComplexUnit = this;
    ConstructComplexFields();
  }
  ~KDComplexUnit() override { DestroyComplexFields(); }

  /// A unit from the pool goes back to it instead of being freed; one made
  /// alone is destroyed and freed.
  static void operator delete(KDComplexUnit* inUnit, std::destroying_delete_t) { ReleaseToPool(inUnit); }

  // Virtual operations, in slot order.
  /// The unit leaves the world: every link others hold to it, and it to
  /// others, is cut (KDComplexUnitTakeover.cpp).
  void Invalidate() override { InvalidateComplex(); }
  /// A fresh unit of the new class standing where inOther stands goes on as
  /// inOther (KDComplexUnitTakeover.cpp).
  void CopyStateFrom(RTSUnit* inOther, bool inFlag) override { CopyComplexStateFrom(inOther, inFlag); }
  void AddVisibilityHere() override { AddVisibility(mTileX, mTileY); }
  void AppendDebugText(UWideString& ioText) const override { AppendComplexDebugText(ioText); }
  void AppendInfoText(UWideString&) const override {}
  void Reset() override { ResetUnit(); }
  void RemoveVisibilityHere() override { RemoveVisibility(mTileX, mTileY); }
  void Cleanup() override { CleanupComplex(); }
  ESResult DumpOOSInformation(FSBasicFile& outFile) const override { return DumpComplexOOS(outFile); }
  /// Whether inOther may pass through this unit's tile: a gate's door parts
  /// let their owner's and allies' units through while shut and everyone
  /// while not shut; anything else only when hidden or dead.
  virtual bool IsPassableFor(bool, const KDComplexUnit* inOther) const { return LetsThrough(inOther); }
  void GetCenter(float& outX, float& outY) const override { GetFootprintCenter(outX, outY); }
  uint32_t GetSyncChecksum(uint32_t inFlags) const override { return ComputeSyncChecksum(inFlags); }
  float GetAttackDamage() const override { return ComplexAttackDamage(); }
  virtual bool IsAffectedByCalamity(int32_t inKind) const { return AffectedByCalamity(inKind); }
  bool IsHidden() const override { return mIsHidden != 0; }
  GE2DPoint GetPosition2D() const override { return {mModelTransformation(3, 0), mModelTransformation(3, 1)}; }
  GE3DPoint GetPosition() const override {
    return {mModelTransformation(3, 0), mModelTransformation(3, 1), mModelTransformation(3, 2)};
  }
  int32_t GetMaxHitPoints() const override { return ComplexMaxHitPoints(); }
  void RemoveVisibility(int32_t inTileX, int32_t inTileY) override { ChangeVisibility(inTileX, inTileY, false); }
  void AddVisibility(int32_t inTileX, int32_t inTileY) override { ChangeVisibility(inTileX, inTileY, true); }
  void ReservedHook() override {}
  void MoveVisibility(int32_t inOldX, int32_t inOldY, int32_t inNewX, int32_t inNewY) override {
    MoveUnitVisibility(inOldX, inOldY, inNewX, inNewY);
  }
  virtual bool OverlapsTile(int32_t inX, int32_t inY) const { return OverlapsTileAt(inX, inY); }
  virtual void SetHiddenFlag(bool inHidden) { mIsHidden = inHidden ? 1 : 0; }
  virtual void ReplacePassenger(KDComplexUnit* inOld, KDComplexUnit* inNew) { ReplacePassengerLinks(inOld, inNew); }
  // The saved record (KDComplexUnitSave.cpp) and the relink after loading
  // (KDComplexUnitRelink.cpp).
  ESResult Load(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override {
    return LoadComplex(inMajor, inMinor, inFile);
  }
  ESResult Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override {
    return SaveComplex(inMajor, inMinor, outFile);
  }
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override { return RepairComplexPointers(inMajor, inMinor); }
  void ResolveHitPoints() override { ResolveComplexHitPoints(); }
  void Kill(bool inWithEffect, bool inRemoved, bool inRemovedQuietly, bool inNoSalvage, KDUnit* inKiller) override {
    KillComplex(inWithEffect, inRemoved, inRemovedQuietly, inNoSalvage, inKiller);
  }
  virtual void SetHidden(bool inOn) { SetHiddenLook(inOn); }
  void UpdateZoneEffects() override { UpdateComplexZoneEffects(); }
  void UpdateZonesOnMove(int32_t, int32_t, const GE3DPoint& inPoint, bool inForced) override {
    UpdateComplexZonesOnMove(inPoint, inForced);
  }

  /// The unit's own name when it has one (an empty own name only with
  /// inUseClassName false, leaving ioText untouched); else its upgrade's
  /// name, else its class's.
  void GetDisplayName(UWideString& ioText, bool inUseClassName) const;

  // Lifecycle (KDComplexUnit.cpp).
  /// Reset with the number of goal queues and, when asked, a random facing.
  void ResetComplex(uint32_t inGoalQueueCount, bool inRandomFacing);
  /// Makes the unit live for a class and a player at the transformation.
  void InitializeComplexUnit(KDUnitClass* inClass, const UMMatrix& inTransformation, KDPlayer* inPlayer, bool inRandomFacing);
  /// The movement effect record from the unit's descriptor: the factors of
  /// effect events 15, 14 and 13, and their first times.
  void FillStepEffects();
  /// When (inX, inY) lies on the map but its rounded tile has none, the
  /// map's nearest tile replaces io.
  static void FindNearestTileOnMap(float inX, float inY, int32_t& ioTileX, int32_t& ioTileY);
  void SetStateBit(uint32_t inBit, bool inOn);
  bool IsBuildingClass() const;
  /// 5, 2 or 1 by the class (see the goal queue counts).
  static uint32_t GetGoalQueueCount(KDUnitClass* inClass);
  /// The descriptor of the unit's graphics record; null without one.
  const RTSUnitDescriptor* GetDescriptor() const;
  /// A descriptor that the unit uses instead of its class's (not owned; for
  /// units made without media, such as tests and tools).
  void SetDescriptorOverride(const RTSUnitDescriptor* inDescriptor) { mDescriptorOverride = inDescriptor; }

  // Goals and actions (KDComplexUnitGoals.cpp).
  KDUnitGoal* GetFrontGoal(uint32_t inQueue) const;
  KDGoalQueueContainer* GetGoalList(uint32_t inQueue);
  void AddGoal(std::unique_ptr<KDUnitGoal> inGoal, uint32_t inQueue);
  void PushGoalFront(std::unique_ptr<KDUnitGoal> inGoal, bool inKeepCurrent, uint32_t inQueue);
  void AdvanceGoal(uint32_t inQueue);
  void ClearGoals(uint32_t inQueue);
  void DropUnstartableGoals(uint32_t inQueue);
  KDUnitGoal* DropAutoWaypointMoves();
  KDUnitGoal* UpdateCurrentGoal();
  KDUnitGoal* UpdatePrimaryGoal();
  bool IsOnPatrol() const;
  bool IsGathering() const;
  void SetPatrolRoute(const std::vector<U2DPoint>& inPoints, uint32_t inQueue);
  /// Patrol goals along the route on queue inQueue, from the route point
  /// nearest to the unit on (a player sending units onto a running patrol).
  void JoinPatrolRoute(const std::vector<U2DPoint>& inPoints, uint32_t inQueue);
  void ReleaseFollowers();
  void CancelAllOrders();
  void StopAndKeepBuildTarget(KDComplexUnit* inUnit);
  void ReplaceUnitReferences(const std::vector<std::pair<KDComplexUnit*, KDComplexUnit*>>& inPairs);
  int32_t SetAction(int32_t inActionID);
  void UpdateAction(uint32_t inNow);
  void RememberWorkTarget(const KDUnitGoal* inGoal);
  void SetWorkTarget(KDUnit* inUnit);
  void AddPendingTarget(KDComplexUnit* inUnit);
  void ClearPendingTargets();
  KDComplexUnit* PopLivePendingTarget();
  void SetFollowedUnit(KDComplexUnit* inUnit);
  /// Links the unit to the active group it moves with (null: none). The
  /// group sets and clears the link; it holds a reference on the unit.
  void SetActiveGroup(KDActiveGroup* inGroup) { mActiveGroup = inGroup; }
  /// Clears the hold-facing heading and the hold-facing flag (state bit 17).
  void ResetHoldFacing() {
    mFormationYaw = 0.0f;
    SetStateBit(17, false);
  }
  /// The formation waypoints of a delivered group path for the unit's
  /// current move goal (empty: the route brought none); see ApplyGroupPath.
  void SetGroupWaypoints(const std::vector<GE3DPoint>& inPoints) { ApplyGroupPath(inPoints); }
  /// Turns a group's path into intermediate moves in front of the current
  /// goal (points near the unit skipped), or asks for the unit's own path
  /// again when none is kept and its target lies elsewhere.
  void ApplyGroupPath(const std::vector<GE3DPoint>& inPoints);
  void HandOverFollowers(KDComplexUnit* inUnit);
  void SetWorkPosition(KDUnit* inUnit);
  /// The goal queues' part of the saved record: the number of queues (4
  /// bytes), then each queue's own record.
  ESResult SaveGoalQueues(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  /// Reads record i into queue i; records beyond the unit's queues are read
  /// into a scratch queue and dropped.
  ESResult LoadGoalQueues(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  int32_t GetActionID() const { return mActionID; }
  /// Keeps a counted reference on the unit that last hurt this one.
  void SetLastAttacker(KDComplexUnit* inUnit) { ReplaceReference(mLastAttacker, inUnit); }
  bool TestStateBit(uint32_t inBit) const { return (mStateBits >> inBit & 1u) != 0; }
  // Unit orders: the attack range in tiles, the class's range by the
  // upgrade's factor plus its bonus (KDComplexUnitGoals.cpp).
  float GetAttackRange() const;

  // Auto-cast (KDComplexUnitAutoCast.cpp): the powers the player switched to
  // auto-cast on the unit, in the order they were switched on, and their
  // handlers; state bit 29 is set while there is any.
  static constexpr uint32_t kStateBitAutoCast = 29;
  bool HasAutoCast(int32_t inPowerID) const;
  /// Ignored for ids below 62 other than 37, and for a technology the
  /// owner lacks or whose command cannot be auto-cast.
  void AddAutoCastAbility(int32_t inPowerID);
  void RemoveAutoCastAbility(int32_t inPowerID);
  /// Switches on the surgeon's power wherever the class or its upgrade
  /// lists it.
  void RefreshSurgeonAutoCast();
  /// Empties both lists and clears state bit 29.
  void ClearAutoCast();
  /// The handlers again from the saved ids (after loading).
  void RebuildAutoCastHandlers();
  /// Offers each handler aiming at units a turn, the last first, at the
  /// tile; true when one gave the unit an order to cast.
  bool TryAutoCastHandlers(int32_t inTileX, int32_t inTileY);

  // Production and research in buildings (KDComplexUnitProduction.cpp).
  // Items are ids of the owner's technology tree; kkdNoTechnology is none.
  void QueueProduction(int32_t inItemID, bool inAtFront, bool inPay);
  void StartNextProductionItem();
  void SetResearchItem(int32_t inItemID);
  void CancelResearch();
  void CancelProductionQueue();
  void RemoveProductionItems(int32_t inItemID, bool inRemoveAll, bool inRefund);
  void ReplaceProductionItem(int32_t inOldItem, int32_t inNewItem);
  void PutResearchFirst(int32_t& outResult);
  /// The item of queue entry inIndex; kkdNoTechnology outside the queue.
  int32_t GetProductionItem(size_t inIndex) const;
  bool IsItemQueued(int32_t inItemID) const;
  /// ms the item of the node takes in this building.
  int32_t GetProductionTime(const KDTechTreeNode* inNode) const;
  /// The part of the item in work that is still to do, 0..1 (0 when
  /// nothing is in work).
  float GetResearchRemainingFraction() const;
  /// What this building pays of the node's cost: 1, or the sweat-shop
  /// factor of a unit it makes (0 for the research that the power names).
  float GetProductionCostScale(const KDTechTreeNode* inNode) const;
  /// 0..1 of the item under production.
  float GetProductionProgress() const;
  /// A deck building (class 507) makes the item's unit on itself at once.
  void ProduceOnDeck(int32_t inItemID);
  /// Whether the unit's class trains units or researches.
  bool CanProduce() const;
  /// Power 67's record as the civilization powers hold it; false when the
  /// power has no record. The powers' owner installs it; while it is not
  /// installed the power has no record and no sweat-shop factor applies.
  static inline bool (*sSweatShopPowerInfo)(KDSweatShopPower& outPower) = nullptr;

  // Passengers (KDComplexUnitPassengers.cpp). Each passenger entry and each
  // passenger's mContainer hold a reference.
  static constexpr int32_t kLoadRefused = 7;
  /// Class flags of containers: the garrison counts against the owner's
  /// shared garrison room (37); passengers are shown standing on it (42).
  static constexpr uint32_t kFlagSharedGarrison = 37;
  static constexpr uint32_t kFlagShowsPassengers = 42;
  /// 0 loaded, kLoadRefused refused.
  int32_t LoadPassenger(KDComplexUnit* inUnit, bool inForce, bool inQueueRemoval);
  void RemovePassenger(KDComplexUnit* inUnit);
  KDComplexUnit* UnloadPassengerAt(size_t inIndex, const UMMatrix& inTransformation, const KDOrientation& inOrientation,
                                   std::vector<U2DPoint>* ioOccupied, bool inReRegister, bool inResumeWork);
  bool UnloadPassenger(KDComplexUnit* inUnit, std::vector<U2DPoint>* ioOccupied);
  KDComplexUnit* UnloadPassengerById(uint32_t inUnitID, const UMMatrix& inTransformation,
                                     const KDOrientation& inOrientation);
  void UnloadAllPassengers(int32_t inTileX, int32_t inTileY, bool inUseTransportRules);
  bool TransferPassenger(KDComplexUnit* inTarget, KDComplexUnit* inUnit);
  bool FindUnloadPlacement(KDComplexUnit* inUnit, UMMatrix& outTransformation, KDOrientation& outOrientation,
                           std::vector<U2DPoint>* ioOccupied);
  /// Where this passenger stands on a container that shows its passengers.
  void GetPositionOnContainer(GE3DPoint& outPoint) const;
  void UpdateUnloadCountdown(std::vector<U2DPoint>* ioOccupied);
  void ReplacePassengerEntry(KDComplexUnit* inOld, KDComplexUnit* inNew);
  void SetShelterCitizens(bool inOn);
  /// The owner's citizens of class inCitizenClassID that shelter here: in a
  /// map area of the building's tiles, nearest first, within the shelter
  /// radius, while the room lasts.
  void ChooseShelterCitizens(int32_t inCitizenClassID, std::vector<KDComplexUnit*>& outChosen) const;
  static void TakeOffMap(KDComplexUnit* inUnit, bool inQueueRemoval);
  /// The room a passenger takes in this container.
  int32_t GetPassengerSize(const KDComplexUnit& inUnit) const;
  int32_t GetCargoCount() const { return static_cast<int32_t>(mPassengers.size()); }
  bool HasCargoUnit(const KDComplexUnit* inUnit) const;
  KDComplexUnit* GetPassengerById(uint32_t inUnitID) const;

  // Completion, work positions and carried resources
  // (KDComplexUnitCompletion.cpp).
  void SetConstructionComplete(bool inComplete, bool inUpdateSight, bool inPreloadMedia);
  bool AbsorbUnit(KDComplexUnit* inUnit);
  /// The owner's first town holding the unit's tile, else the town nearest
  /// to it (the first of equal ones); null when the owner has no town.
  KDTown* FindOwnTown() const;
  /// False, nothing changed, when the amount is above the free carry room.
  bool AddCarriedResource(int32_t inAmount, int32_t inKind);
  void SetMinedResource(KDUnit* inUnit);

  // ---- Combat queries (KDComplexUnitCombatQueries.cpp) ----
  /// The launch-point walk leaves mLaunchPointIndex where it stopped.
  bool IsInAttackRange(KDUnit* inTarget, bool inStopAtFirstFailure);
  bool CanHitTile(int32_t inX, int32_t inY) const;
  /// Only for an attack range of exactly 1.
  bool IsInMeleeReach(const KDUnit& inTarget) const;
  /// An expired entry, or with inOnlyWhileUnmoved one whose unit or target
  /// has moved since, is erased and answers false.
  bool IsIgnoredTarget(const KDUnit* inTarget, bool inOnlyWhileUnmoved);
  /// The flight of gatherers, waiting and idle units; true when it fled.
  virtual bool OnAttacked(KDPlayer* inAttackerPlayer, const KDUnitClass* inAttackerClass, int32_t inX, int32_t inY,
                          bool inForce) {
    return FleeAttack(inAttackerPlayer, inAttackerClass, inX, inY, inForce);
  }
  bool IsFriendlyMobileUnit(const KDComplexUnit* inOther) const;
  bool CanConvertTarget(const KDComplexUnit* inOther) const;
  bool CanReachUnit(const KDUnit* inOther) const;

  // ---- Death and removal (KDComplexUnitDeath.cpp, KDComplexUnitLook.cpp) ----
  /// Kills the last passenger until none is left.
  void KillPassengers();
  /// Attaches the unit to this one (both sides hold a reference).
  void AttachUnit(KDComplexUnit* inUnit);
  /// Leaves the host's attached list and releases the host.
  void DetachFrom(KDComplexUnit* inHost);
  void ReleaseAttachedUnits();
  /// Each collision partner drops this unit; the list is emptied.
  void DropCollisionPartners();
  void StopUnitSound(int32_t inStopMode);
  void DropCarriedResource();
  void SetHarvestTarget(KDUnit* inUnit);
  /// Whether the owner may delete the unit.
  bool CanBeDeleted() const;
  /// The units the class's spawn rules make where the unit died.
  void SpawnOnDeath();

  // ---- Zones (KDComplexUnitZones.cpp). The lists and containers are the
  // members mZonesAffectedBy, mPotentialZones, mGeneratedZones and
  // mZoneEffectContainers; each list entry holds a reference. The three
  // lists are kept in id order. ----
  void AddAffectingZone(KDZoneBase* inZone);
  /// False when the unit does not hold the zone (and no replacement of the
  /// unit this tick removed it in its place, with inPassOn).
  bool RemoveAffectingZone(KDZoneBase* inZone, bool inByValue, bool inPassOn);
  void AddPotentialZone(KDZoneBase* inZone);
  bool RemovePotentialZone(KDZoneBase* inZone, bool inByValue, bool inPassOn);
  /// True when the zone took the unit in.
  bool AddGeneratedZone(KDZoneBase* inZone);
  /// With inDeactivate the zone manager forgets the zone as well.
  bool RemoveGeneratedZone(KDZoneBase* inZone, bool inDeactivate, bool inByValue, bool inPassOn);
  KDZoneContainer* GetZoneContainer(int32_t inKind) const;
  /// Whether a zone of the area-effect kind acts on the unit; with
  /// inStartEffect the zone's effect event starts on the unit.
  bool IsAffectedByZone(int32_t inAreaEffectKind, bool inStartEffect);
  void StartZoneEffectEvent(int32_t inEvent, int32_t inValueA, int32_t inValueB, KDUnit* inSource);
  void RecomputeZoneModifiers();
  void ReapplyAreaEffects();
  void RecomputeAreaEffectTemplates(int32_t inKind, const KDAreaEffectTemplate* inTemplate);
  /// Has the zone manager test the unit's zones again, and makes the
  /// unit's own auras when it has none yet; false.
  bool RefreshZones(bool inOnlyWhenComplete);
  /// mHerdFlag: whether the unit is an owned herd animal.
  void RefreshHerdFlag();
  /// The area-effect zones of the class's templates around the unit, one
  /// per template, while it is complete and on the map.
  void BuildOwnAreaEffects();
  /// Every zone lets go of the unit and the zones it generates end: the
  /// lists end empty.
  void ReleaseAllZones();

  // ---- Modes (KDComplexUnitModes.cpp): mImmobilized, mStunned, mRamming,
  // mSpeedBoost, mDamageFactorMode, mIsDisabled, mSweatShop, mSuperSiege,
  // mBlinded, mPromoted, mRank, mExperience, mPaceFactor, mSpecialEnergy. ----
  void SetImmobilized(bool inOn, int32_t inDuration);
  void SetStunned(bool inOn);
  void SetRamming(bool inOn);
  void SetSpeedBoost(bool inOn);
  void SetDamageFactorMode(bool inOn);
  /// The damage the unit takes of inDamage after its one-time effects and
  /// damage-factor mode.
  int32_t AdjustIncomingDamage(int32_t inDamage) const;
  void StartRecoveryPause();
  void SetDisabled(bool inOn);
  /// A scenario animation takes the unit: it stops and is disabled.
  void Freeze();
  /// The animation lets it go: it may act again.
  void Unfreeze();
  /// The speed the unit's record gives it (0 for a unit that never moves).
  float GetBaseSpeed() const;
  /// Scenario animations holding the unit (derived: rebuilt by their relink).
  int32_t mScenarioAnimationHolds = 0;
  void ActivateUnit();
  void DeactivateUnit();
  /// The calamity states of the other unit that this unit's class can cure.
  bool CollectCurableStates(const KDComplexUnit& inOther, int32_t& outBits) const;
  void ToggleSweatShop();
  void ToggleSuperSiege();
  void SetBlinded(bool inOn);
  void SetExperience(uint16_t inCount);
  void Promote(uint16_t inLevel);
  void SetPaceFactor(float inFactor);
  /// A cast calamity booked: the caster's statistic, its source unit's
  /// energy, the last cast.
  void RecordCalamityCast(int32_t inCalamityID);
  /// A unit timer of the kind ran out: its mode ends.
  void EndTimedMode(int32_t inKind);
  /// A timed zone of the kind around the unit, registered with the manager
  /// (inValue: the duration of the kinds that take one, ms).
  void StartTimedZone(int32_t inKind, int32_t inValue);

  // Targets (KDComplexUnitTargets.cpp).
  /// True while the target is on the ignored-target list (an expired entry
  /// counts as absent).
  bool IsIgnoredTarget(const KDUnit* inTarget) const;
  /// Puts the target on the ignored-target list for 30 s of game time, or
  /// renews its entry.
  void AddIgnoredTarget(const KDUnit* inTarget);
  /// The unit attacking this one: the last attacker while it still aims at
  /// this unit and can hit it; a link that no longer holds is dropped.
  KDComplexUnit* GetCurrentAttacker() { return FindCurrentAttacker(); }
  /// The movement code keeps its blocker here as a plain pointer, so the
  /// link is not counted.
  KDComplexUnit* SetSecondaryTarget(KDComplexUnit* inUnit) { return mSecondaryTarget = inUnit; }
  /// Squared 2-D distance between the two positions.
  float DistanceSquaredTo(const KDUnit& inOther) const;
  /// Links the unit behind inPrevious in a chain of parts (null: the unit
  /// heads its chain); the old neighbours' links to it are dropped.
  void SetPreviousInChain(KDComplexUnit* inPrevious);
  /// Takes the unit out of its chain: its neighbours forget it.
  void UnlinkChain();

  // State setters that write only a changed value; packing and deploying
  // play the idle slot (KDComplexUnitSetters.cpp).
  void SetFlagA(uint8_t inValue);
  void SetFlagB(uint8_t inValue);
  void SetPacked(uint8_t inValue);
  void SetDeployed(uint8_t inValue);
  void SetPowerCharge(int32_t inValue);

  // Movement and placement (KDComplexUnitMovement.cpp).
  void SetTransformation(const UMMatrix& inTransformation, bool inNotify);
  void SetPosition(const GE3DPoint& inPoint, bool inNotify);
  void SetPositionXY(float inX, float inY, bool inNotify);
  void SetOrientation(const KDOrientation& inOrientation, bool inAlsoQuaternion);
  /// A camera unit's point to face; a camera path's waypoint through the
  /// unit looks at it.
  void SetLookAtPoint(const GE3DPoint& inPoint) {
    if (!(mCameraLookAt == inPoint)) mCameraLookAt = inPoint;
  }
  void FacePoint(const GE3DPoint& inPoint);
  void FaceUnit(const KDComplexUnit& inUnit);
  float GetMoveSpeed() const;
  float GetDisplaySpeed() const;
  void SetCurrentSpeed(float inSpeed);
  void AddWaypoint(const GE3DPoint& inPoint, bool inSnap);
  void PushWaypointFront(const GE3DPoint& inPoint);
  ESResult PopWaypoint();
  void ClearWaypoints();
  ESResult GetSecondWaypoint(GE3DPoint& outPoint) const;
  /// Appends the route (its end first) as waypoints; with inRefine the
  /// class refines them.
  void SetPath(std::vector<GE3DPoint> inPoints, bool inRefine);
  void SnapLastWaypointToGoal();
  void GetSightCentre(float& ioX, float& ioY) const;
  int32_t GetFootprintSize() const;
  /// Orientation of a transformation (its rows as yaw, pitch and roll).
  static KDOrientation GetOrientationOf(const UMMatrix& inTransformation);

  // Movement limits and force control read by the movement models
  // (KDComplexUnitMotion.cpp). State bit 12 marks a unit held by a force;
  // the goal flag (mGoalFlag) says the unit's goals are updated each tick.
  static constexpr uint32_t kStateBitForceControl = 12;
  static constexpr uint32_t kStateBitPassOn = 20;
  float GetAcceleration() const;
  float GetAngularAcceleration() const;
  float GetMaxAngularVelocity() const;
  /// Seconds per unit of speed to brake (the inverse of the acceleration).
  float GetBrakingFactor() const;
  float GetTurnBrakingFactor() const;
  /// kkdNoWaypoint without waypoints; else keseOK and the path length from
  /// the first waypoint to the last.
  ESResult GetRemainingPathLength(float& outLength) const;
  uint32_t GetForceObjectCount() const { return static_cast<uint32_t>(mForceObjects.size()); }
  /// True when the class swims (negative swim depth) and the unit is at or
  /// below that depth; outDepth gets the swim depth.
  bool IsAtSwimDepth(float& outDepth) const;
  bool IsUnderForceControl() const { return TestStateBit(kStateBitForceControl); }
  void SetUnderForceControl(bool inFlag);
  void UpdateGoalDriven();
  /// The radius pushes and contacts use.
  float GetCollisionRadius() const { return mCachedRate; }

  // Force objects, the manoeuvre record and the current waypoint, for the
  // movement models (KDComplexUnitForces.cpp).
  /// The unit's manoeuvre record; with inCreate a missing one is made.
  KDCUPhysicsManeuverData* GetManeuverData(bool inCreate);
  /// kkdNoWaypoint without waypoints; else keseOK and the first waypoint.
  ESResult GetCurrentWaypoint(GE3DPoint& outPoint) const;
  /// For each class number that is not 0, in order: an attached object of
  /// that class starts its life again, else a default one is attached. The
  /// last object touched (null when none).
  KDPForceObject* AddForces(int32_t inFirst, int32_t inSecond = 0, int32_t inThird = 0, int32_t inFourth = 0);
  /// The last attached object of the class: true and its index.
  bool FindForceObject(int32_t inClassNumber, size_t& outIndex) const;
  /// Releases one force object; the last one gone frees the unit from force
  /// control and clears its clamp-to-terrain count.
  void RemoveForceObject(size_t inIndex);
  /// Releases every force object, frees the unit from force control and
  /// clears its clamp-to-terrain count.
  void ClearForceObjects();
  /// Reset and cleanup: the force objects go back to their pools and the
  /// manoeuvre record is deleted, nothing else changes.
  void DiscardForceState();

  // Impulses and collision partners (KDComplexUnitImpulses.cpp).
  /// Pushes the unit at the world point inPoint with the force inForce:
  /// changes its force velocities, attaches the force objects (0 = none)
  /// and with inImmobilise hands it to the forces. With inSpin the unit's
  /// own spin and motion at the point count against the force. A force of
  /// length 0 or a class without mass changes no velocity.
  void ApplyImpulse(const GEVector& inForce, float inIgnored, const GE3DPoint& inPoint, int32_t inA, int32_t inB,
                    int32_t inC, int32_t inD, bool inImmobilise, bool inSpin);
  /// ApplyImpulse without spin, keeping a hundredth of the push.
  void ApplyGentleImpulse(const GEVector& inForce, float inIgnored, const GE3DPoint& inPoint, int32_t inA, int32_t inB,
                          int32_t inC, int32_t inD, bool inImmobilise);
  /// ApplyImpulse without spin that keeps only the turn (water classes do
  /// not turn); answers the push it took away, (0, 0, 0).
  GEVector ApplyTurningImpulse(const GEVector& inForce, float inIgnored, const GE3DPoint& inPoint, int32_t inA,
                               int32_t inB, int32_t inC, int32_t inD, bool inImmobilise);
  /// mInertiaTransformation from the model's box and the class's mass; a
  /// model without extent gets no angular change at all.
  void ComputeInverseInertia();
  /// The living unit's partners among the units near it that may collide
  /// with it (kept on both sides, each list in increasing unit id).
  void FindCollisionPartners();
  /// After a load, once every unit stands on its tile again: the partner
  /// list becomes the one saved (2.42 on). Which units are partners depends
  /// on where each stood when it last changed tiles, so it cannot be found
  /// again from the positions alone. Older files keep what placement found.
  void RelinkCollisionPartners();
  /// The model box of the unit (class extents times the model scale).
  float GetModelWidth() const;
  float GetModelSize() const;
  float GetModelHeight() const;
  /// The position raised to the model's middle, a quarter for heavy classes.
  GE3DPoint GetAimPoint() const;

  // Animation and model parts (KDComplexUnitAnimation.cpp).
  uint64_t PlayAnimation(int32_t inSlot, int32_t inFrame, uint8_t inEvent, bool inImmediately);
  int32_t StartAnimationEffects(int32_t inOldSlot, int32_t inNewSlot, int32_t inOldFrame, int32_t inFrame, uint8_t inEvent);
  void SetAlternateSet(bool inOn);
  void RemapAnimationFrames(const RTSUnitDescriptor* inOldDescriptor);
  void UpdateRotatingParts();
  void UpdateTreads();
  void UpdateWheels();
  /// Sizes the four per-part arrays to the descriptor's sub-part counts,
  /// keeping old values by index.
  void ResizeSubPartValues(const RTSUnitDescriptor* inDescriptor);
  /// The scroll factor of one tread sub-part: 1 for a scrolling node; for a
  /// tread node the movement's factor in physics actions 0 and 4, else 0.
  float GetTreadFactor(bool inIsTread) const;

  // Sight (KDComplexUnitSight.cpp).
  float GetLineOfSight() const;
  /// Whether the unit keeps its own sight during a night fall: its owner is
  /// the favoured player or in mutual stance 0 with it.
  bool SeesThroughNight() const;
  /// Raw footprint counts for each listed player.
  void ApplyFootprintSight(int32_t inTileX, int32_t inTileY, const std::vector<KDPlayer*>& inPlayers, bool inAdd) const;

  // Paths: what the path manager reads and changes on the unit
  // (KDComplexUnitPaths.cpp). Waypoints come with SetPath.
  bool IsPlacedOnMap() const { return mTile != nullptr; }
  /// Linked to another unit (the unit that made or launched it).
  bool IsLinkedToUnit() const { return mSourceUnit != nullptr; }
  /// When the current goal aims at a point and the path's end lies on its
  /// tile, the end becomes the exact point.
  void MatchPathEndToGoal(GE3DPoint& ioEndPoint) const;
  /// The same for the next waypoint.
  void MatchNextWaypointToGoal();
  /// The first non-zero water-group path-area id among the unit's tiles, 0
  /// when none.
  uint16_t GetPathAreaId() const;
  /// The continent id of the first of the unit's tiles that has one, 0 when
  /// none.
  uint16_t GetContinentId() const;
  void ClearPendingPath() { mPendingPath.clear(); }
  /// The unit's part of its saved record for the path manager: 1 byte (0
  /// when a tile search of the unit is queued), then the queued target (two
  /// 32-bit values, 0, 0 when none).
  ESResult SaveQueuedPathTarget(FSBasicFile& outFile) const;
  /// Reads that part; a unit saved with a queued search is handed to the
  /// path manager to ask again once the game is loaded.
  ESResult LoadQueuedPathTarget(FSBasicFile& inFile);
  /// Not saved: nothing fills it between ticks (every delivered path and
  /// every new target empties it), so a saved game holds none.
  std::vector<GE3DPoint> mPendingPath;

  /// Units taken from the pool (for loading) and made from it.
  static KDComplexUnit* TakeComplexUnitFromPool();
  static KDComplexUnit* CreateComplexUnit(KDUnitClass* inClass, const UMMatrix& inTransformation, KDPlayer* inPlayer,
                                          bool inRandomFacing);
  static bool SetUpComplexUnitPool(uint32_t inUnitsPerBlock, uint32_t inBlockCount);
  static bool ReleaseComplexUnitPool();
  /// Every complex unit still taken from the pool, one line each, the last
  /// taken first (the media report with leaks).
  static void ReportLeakedUnits(std::FILE* inFile);
  /// At shutdown: each unit still taken is named on the debug output and
  /// let go of its references, so that nothing holds it any more.
  static void ReleaseLeakedUnits();

  /// What the sync checksum and the out-of-sync dump ask of zones and active
  /// groups, which the zone and group code install. While one is not
  /// installed a zone adds 0 and writes no lines, and a group's order code
  /// is written as 0.
  static inline uint32_t (*sZoneChecksumValue)(const KDZoneBase* inZone) = nullptr;
  static inline ESResult (*sZoneDumpOOS)(const KDZoneBase* inZone, FSBasicFile& outFile) = nullptr;
  static inline int32_t (*sActiveGroupOrderCode)(const KDActiveGroup* inGroup) = nullptr;
  /// Whether the file being read is a scenario file, whose units take
  /// their class's model scale; the saved-game reader installs it.
  static inline bool (*sIsLoadingScenarioFile)() = nullptr;

  // ---- Saved containers (derived where marked) ----
  std::map<int32_t, KDZoneContainer*> mZoneEffectContainers;  ///< derived: by zone type; owned
  std::vector<KDProductionEntry> mProductionQueue;
  std::deque<KDComplexUnit*> mPendingTargets;  ///< one reference each
  std::vector<KDComplexUnit*> mPassengers;
  std::deque<KDWaypoint> mWaypoints;
  std::vector<KDGoalQueueContainer> mGoalQueues;  ///< queue 0: the unit's own orders
  std::deque<KDIgnoredTarget> mIgnoredTargets;
  std::vector<KDComplexUnit*> mAttachedUnits;     ///< one reference each
  std::vector<KDComplexUnit*> mFollowers;         ///< one reference each
  std::vector<KDComplexUnit*> mSupportUnits;
  std::vector<uint32_t> mPaidCost;
  /// Contacts, kept on both sides in increasing unit id; saved as ids from
  /// 2.42 (the first contact a unit resolves is the first of its list).
  std::list<KDComplexUnit*> mCollisionNeighbours;
  /// Between Load and RelinkCollisionPartners only: the saved partners.
  std::vector<uint32_t> mRestoredPartnerIDs;
  uint8_t mHasRestoredPartners = 0;
  /// Tiles the unit's next path searches avoid (a way round an obstacle it
  /// ran into); saved from 2.33.
  std::vector<U2DPoint> mBlockedTiles;
  std::vector<int32_t> mUpgradeCounters;
  std::vector<KDZoneBase*> mZonesAffectedBy;  ///< derived
  std::vector<KDZoneBase*> mPotentialZones;   ///< derived
  std::vector<KDZoneBase*> mGeneratedZones;
  std::vector<KDPForceObject*> mForceObjects;
  std::vector<int32_t> mAutoCastAbilities;
  /// Derived: one per ability that has a handler, made from the ids.
  std::vector<std::unique_ptr<KDAutoCastHandlerBase, KDAutoCastHandlerDeleter>> mAutoCastHandlers;
  std::vector<uint32_t> mEffectEventTimes;                ///< 170 entries, absolute game clock, ms
  std::vector<uint32_t> mAuxiliaryValues;
  std::vector<U2DPoint> mTileList;  ///< not saved
  std::unique_ptr<UWideString> mOwnName;
  std::vector<float> mSubPartValuesA;  ///< rotating-part angles, radians
  std::vector<float> mSubPartValuesB;  ///< tread offsets
  std::vector<float> mWeaponValues;
  std::vector<float> mSubPartValuesC;  ///< wheel angles, radians
  // Derived: the unit came from gComplexUnitPool and goes back to it.
  bool mFromPool = false;
  /// Derived, only between Load and RepairPointers: the unit ids, table
  /// indexes and saved fractions of the record (KDComplexUnitSavedLinks.h).
  std::unique_ptr<KDComplexUnitSavedLinks, KDComplexUnitSavedLinksDeleter> mSavedLinks;
  /// The fraction a saved amount had of its maximum, resolved as the
  /// record's fractions are: round half up, at least 1 when not 0, and 0
  /// for a value that is not a finite number.
  static int32_t ResolveFraction(float inFraction, int32_t inMaximum);

 private:
  void InvalidateComplex();
  void CopyComplexStateFrom(RTSUnit* inOther, bool inFlag);
  /// The steps of the takeover, in order.
  void TakeOverPlace(const KDComplexUnit& inOther);
  void TakeOverValues(const KDComplexUnit& inOther);
  void TakeOverOrders(KDComplexUnit& ioOther, bool inFlag);
  void TakeOverExperience(const KDComplexUnit& inOther);
  void TakeOverAnimation(KDComplexUnit& ioOther);
  void TakeOverLinks(KDComplexUnit& ioOther);
  void TakeOverEffects(KDComplexUnit& ioOther, const std::vector<int32_t>& inRunning);
  /// The zones the other unit was in and those it made: this unit joins
  /// the first; with inFlag the other leaves them, and its auras either end
  /// (a building: this unit makes its own) or go on around this unit.
  void TakeOverZones(KDComplexUnit& ioOther, bool inFlag);
  void ConstructComplexFields();
  void DestroyComplexFields();
  static void ReleaseToPool(KDComplexUnit* inUnit);
  void ResetUnit();
  void CleanupComplex();
  /// The base unit's text, then action, collision, velocity and goal.
  void AppendComplexDebugText(UWideString& ioText) const;
  ESResult DumpComplexOOS(FSBasicFile& outFile) const;
  ESResult DumpClassValues(FSBasicFile& outFile) const;
  ESResult DumpAnimationSlots(FSBasicFile& outFile) const;
  uint32_t ComputeSyncChecksum(uint32_t inFlags) const;
  float ComplexAttackDamage() const;
  int32_t ComplexMaxHitPoints() const;
  bool AffectedByCalamity(int32_t inKind) const;
  bool IsPassable() const;
  /// IsPassableFor's answer (kept out of line so that the class keeps no
  /// key function).
  bool LetsThrough(const KDComplexUnit* inOther) const;
  void GetFootprintCenter(float& outX, float& outY) const;
  bool OverlapsTileAt(int32_t inX, int32_t inY) const;
  void ChangeVisibility(int32_t inTileX, int32_t inTileY, bool inAdd);
  void MoveUnitVisibility(int32_t inOldX, int32_t inOldY, int32_t inNewX, int32_t inNewY);
  void StoreTransformation(const UMMatrix& inTransformation, bool inNotify);
  void ReleaseUnitList(std::vector<KDComplexUnit*>& ioList);
  void DispatchCurrentAction();
  /// The route's patrol goals replace queue inQueue, point inStart first.
  void LayPatrolRoute(const std::vector<U2DPoint>& inPoints, size_t inStart, uint32_t inQueue);
  void RunTransition(int32_t inResult, KDUnitAction* inChosen);
  static void ReplaceReference(KDComplexUnit*& ioLink, KDComplexUnit* inUnit);
  void ReplacePassengerLinks(KDComplexUnit* inOld, KDComplexUnit* inNew);
  /// Reset and destruction: the passenger, container, work-position and
  /// mined-resource references are given back.
  void ReleaseCarryLinks();
  void RefundPaidCost(const std::vector<uint32_t>& inPaid);
  void KillComplex(bool inWithEffect, bool inRemoved, bool inRemovedQuietly, bool inNoSalvage, KDUnit* inKiller);
  void BookLoss(bool inWithEffect, KDUnit* inKiller);
  void PaySalvage();
  void KillDependentUnit(bool inWithEffect);
  void BookPassengerLoss(const KDComplexUnit& inPassenger) const;
  void SetHiddenLook(bool inOn);
  KDComplexUnit* FindCurrentAttacker();
  /// How far (tiles) a missile of the class reaches from this unit at
  /// attack range inRange.
  float MissileReach(float inRange) const;
  bool WalkLaunchPoints(const KDUnit& inTarget, bool inStopAtFirstFailure);
  bool FleeAttack(KDPlayer* inAttackerPlayer, const KDUnitClass* inAttackerClass, int32_t inX, int32_t inY, bool inForce);
  bool PassOnZoneRemoval(const std::function<bool(KDComplexUnit&)>& inRemove);
  void UpdateComplexZoneEffects();
  void UpdateComplexZonesOnMove(const GE3DPoint& inPoint, bool inForced);
  static void RecordIdleStateChange(KDComplexUnit& ioUnit);
  void SendAttackersAway();
  /// The queue bookkeeping of an entry taken out: offered again, the
  /// limited-type count lowered.
  void UndoQueuedEntry(int32_t inItemID);
  void AddLimitedTypeQueued(int32_t inItemID, int32_t inChange);

  const RTSUnitDescriptor* mDescriptorOverride = nullptr;  ///< derived; not owned

  // Saved record and relink (KDComplexUnitSave.cpp, KDComplexUnitRelink.cpp).
  ESResult SaveComplex(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  ESResult LoadComplex(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  ESResult SaveComplexTail(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  ESResult LoadComplexTail(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  /// The weapon's timers and marks and the kill count, read into
  /// mCombatState only when the whole of them was read.
  void LoadCombatState(KDRecordReader& ioReader);
  /// The next idle check and the ignored targets (2.32 on); nothing is
  /// taken from a record that fails.
  void LoadTargetMemory(KDRecordReader& ioReader);
  /// Reads the path memory of 2.33 (the request count, then the blocked
  /// tiles); a record that fails leaves both as they were.
  void LoadPathMemory(KDRecordReader& ioReader);
  /// Reads the saved partner ids of 2.42 for RelinkCollisionPartners.
  void LoadCollisionPartners(KDRecordReader& ioReader);
  /// Reads the pending pushes and the blocker of 2.52.
  void LoadCollisionPush(KDRecordReader& ioReader, KDComplexUnitSavedLinks& outLinks);
  void LoadQueuedSearch(KDRecordReader& ioReader);
  ESResult RepairComplexPointers(uint32_t inMajor, uint32_t inMinor);
  void ResolveComplexHitPoints();
  void RepairClassLinks(uint32_t inMajor, uint32_t inMinor, bool& ioCleanUp);
  void RepairClasslessLinks(uint32_t inMajor, uint32_t inMinor);
  ESResult RepairGoalQueues(uint32_t inMajor, uint32_t inMinor, bool inWithClass);
  /// Research and production queue after loading: items the owner's tree
  /// does not hold are dropped, entries without paid costs get the costs.
  void RepairProduction();
  void RepairSharedLinks(const KDComplexUnitSavedLinks& inLinks);
  /// Handed to the owner's clean-up after loading.
  void MarkForLoadCleanUp();
};

// Distance of units for the movement models (KDComplexUnitForces.cpp).
/// The horizontal distance between the two units' positions.
float KDUnitDistance2D(const KDUnit* inUnit, const KDUnit* inOther);

/// The complex part of a unit; null for a simple unit or no unit.
inline KDComplexUnit* KDComplexOf(KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }

/// The unit's timed life starts: a timer zone of the class's timed-life
/// length; the unit may not act meanwhile.
void KDStartTimedLife(KDComplexUnit* inUnit);

/// The pool complex units are made from (250 a block unless set up).
extern UMemoryPool<KDComplexUnit> gComplexUnitPool;

/// True when the first unit's tile is strictly nearer to the point than the
/// second's (squared integer distance).
struct KDIsNearerToTile {
  U2DPoint mTile;
  bool operator()(const KDUnit* inFirst, const KDUnit* inSecond) const;
};
