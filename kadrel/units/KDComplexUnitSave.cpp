// The complex unit's saved record: the game unit's part, then the complex
// unit's values in their fixed order. Links to other units are written as
// unit ids and amounts with a class maximum as fractions of it; Load keeps
// both in the saved links until RepairPointers and ResolveHitPoints.
// Values written as "zero" are read and thrown away. Orientations are three
// floats (yaw, pitch, roll), quaternions four (x, y, z, w) and
// transformations sixteen (row by row).
#include <algorithm>
#include <cmath>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/physics/KDPForceObject.h"
#include "kadrel/units/KDCUPhysicsManeuverData.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDComplexUnitSavedLinks.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitScriptEvaluation.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDRecordStream.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Version steps of the complex unit's record.
constexpr uint32_t kUnitStepBit25 = 2;
constexpr uint32_t kUnitStepSpeedFactors = 3;
constexpr uint32_t kUnitStepBit26 = 9;
constexpr uint32_t kUnitStepCalamityCount = 14;
constexpr uint32_t kUnitStepZoneSpeed = 15;
constexpr uint32_t kUnitStepBit27 = 22;
constexpr uint32_t kUnitStepCareUnit = 23;
constexpr uint32_t kUnitStepGateState = 27;
constexpr uint32_t kUnitStepLiveState = kkdsvUnitLiveStateMinor;
constexpr uint32_t kUnitStepTargetMemory = 32;
constexpr uint32_t kUnitStepPathMemory = 33;
constexpr uint32_t kUnitStepCollisionPartners = 42;
constexpr uint32_t kUnitStepCollisionPush = 52;
constexpr uint32_t kUnitStepQueuedSearch = 66;
/// Runs of a saved queued search a load replays at most: far above any
/// search, whose tile cap ends it long before.
constexpr int32_t kMostSavedSearchRuns = 1 << 16;
constexpr uint32_t kUnitStepExampleSpur = 67;
constexpr uint32_t kUnitStepWeakening = 78;
constexpr uint32_t kUnitStepBombsDropped = 79;
constexpr uint32_t kUnitStepFlightClock = 81;
constexpr uint32_t kUnitStepIdlePose = 83;
constexpr uint32_t kUnitStepSlowing = 95;
/// Bytes of one ignored target in the record: two tiles, an id, an expiry.
constexpr uint32_t kIgnoredTargetBytes = 6 * sizeof(int32_t);
/// Bytes of one collision partner in the record: its unit id.
constexpr uint32_t kPartnerBytes = sizeof(uint32_t);
/// Bytes of one blocked tile in the record: its column and row.
constexpr uint32_t kBlockedTileBytes = 2 * sizeof(int32_t);
/// The behaviour a unit has while its record is read, and the index saved
/// for a behaviour the table does not hold.
constexpr int64_t kLoadingBehavior = 5;
constexpr int32_t kNoBehaviorIndex = 9;
constexpr size_t kKeptPaidCosts = 5;
constexpr int32_t kLowestForceType = 1;
constexpr int32_t kHighestForceType = 4;

uint32_t UnitRecordIdOf(const RTSUnit* inUnit) { return inUnit != nullptr ? inUnit->mUnitID : kRTSNoUnitID; }

/// The id of a unit the saved game holds, that is one its owner still lists
/// under that id; none for a unit that left the game while a link kept it.
uint32_t SavedUnitIdOf(const RTSUnit* inUnit) {
  return inUnit != nullptr && gWorld.FindUnit(inUnit->mUnitID) == inUnit ? inUnit->mUnitID : kRTSNoUnitID;
}

float UnitRecordFraction(int32_t inAmount, int32_t inMaximum) {
  if (inAmount <= 0 || inMaximum <= 0) return 0.0f;
  return static_cast<float>(inAmount) / static_cast<float>(inMaximum);
}

bool UnitRecordAtLeast(uint32_t inMajor, uint32_t inMinor, uint32_t inStepMinor) {
  return KDUnitVersionAtLeast(inMajor, inMinor, inStepMinor);
}

}  // namespace

void KDComplexUnitSavedLinksDeleter::operator()(KDComplexUnitSavedLinks* inLinks) const { delete inLinks; }

int32_t KDComplexUnit::ResolveFraction(float inFraction, int32_t inMaximum) {
  // A damaged file's NaN or infinity has no integer to become.
  if (!std::isfinite(inFraction)) return 0;
  const float theAmount = static_cast<float>(inMaximum) * inFraction + 0.00001f;
  if (!std::isfinite(theAmount) || std::fabs(theAmount) > 2.0e9f) return 0;
  const int32_t theResolved = KDRoundHalfUp(theAmount);
  return inFraction != 0.0f && theResolved < 1 ? 1 : theResolved;
}

ESResult KDComplexUnit::SaveComplex(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  KDRecordWriter w(outFile);
  const KDUnitClassUpgrade* const theUpgrade = mClassUpgrade;
  w.Step(SaveUnit(inMajor, inMinor, outFile));
  w(static_cast<uint32_t>(mProductionQueue.size()));
  for (const KDProductionEntry& theEntry : mProductionQueue) w(theEntry.mItemID).Values(theEntry.mPaidCost);
  uint32_t theValidTargets = 0;
  for (const KDComplexUnit* theTarget : mPendingTargets) theValidTargets += theTarget->mIsValid ? 1 : 0;
  w(theValidTargets);
  for (const KDComplexUnit* theTarget : mPendingTargets) {
    if (theTarget->mIsValid) w(UnitRecordIdOf(theTarget));
  }
  w.Ids(mPassengers);
  w(static_cast<uint32_t>(mWaypoints.size()));
  for (const KDWaypoint& theWaypoint : mWaypoints) w.Object(theWaypoint.mPoint)(theWaypoint.mPathLength)(theWaypoint.mPreviousLength);
  w.Object(mProjectileStart).Matrix(mModelTransformation)(mAlternateAttack)(mModelScale)(mPhysicsFrame)(mGraphicsFrame);
  w.Orientation(mAngularVelocity);
  w.Orientation(mOrientation);
  w.Quaternion(mForceRotation)(mCollisionTileX)(mCollisionTileY);
  w(mOriginalClass != nullptr ? mOriginalClass->mClassID : 0);
  w(UnitRecordIdOf(mDamageRedirect))(UnitRecordIdOf(mDependentUnit))(UnitRecordIdOf(mLandingAirfield));
  const bool theHoldsPassengers = mContainer != nullptr && mContainer->mUnitClass != nullptr &&
                                  mContainer->mUnitClass->mContainerValues.mPassengerCapacity > 0;
  w(theHoldsPassengers ? UnitRecordIdOf(mContainer) : kRTSNoUnitID);
  w(mAction != nullptr ? mActionID : 0);
  w.Values(mWeaponValues);
  w(mCruiseAltitude)(mVelocity)(mRandomYawA)(mCurrentSpeed)(mResearchItem)(mAnimation)(mPhysicsAction)(mPhysicsOrder);
  w(mPlacementValue);
  w(UnitRecordFraction(mStoredHitPoints, theUpgrade != nullptr ? theUpgrade->mHitPoints : 0));
  w(mClearedAircraftId)(mCrewHitPoints)(mProductionTimeLeft);
  w(UnitRecordFraction(mFlightTime, theUpgrade != nullptr ? theUpgrade->mFlightTime : 0));
  w(mPairedAmount)(mFreePassengerCapacity)(mRottingTime)(mNextTargetSearchTime)(mWorkCountdown)(mHealCountdown);
  w(mGoalValue)(mCollisionResolutionCount)(mSavedValueB)(mSavedCounter)(mAmmunition)(mAnimationFrameTime);
  w(int32_t{0});
  w(mLaunchPointIndex)(mTimesUpdated)(mAnimationValue)(mCollisionState);
  w(mIsDisabled)(mIsDeletable)(mAcceptsOrders)(mAnimationFlag)(mGoalFlag)(mPathDelivered)(mClearanceGranted)(mIsComplete);
  w(mSearchValue)(static_cast<uint8_t>(mIsCamouflaged != 0 ? 1 : 0));
  w(UnitRecordIdOf(mWorkPosition))(UnitRecordIdOf(mLastAttacker))(UnitRecordIdOf(mSourceUnit));
  w(UnitRecordFraction(mCarriedAmount, mUnitClass != nullptr ? mUnitClass->mResourceCarryCapacity : 0));
  w(mCarriedResourceType)(mWasEverComplete)(mMarkFlag)(UnitRecordIdOf(mMinedResource));
  w(mReferencePoint2D.x)(mReferencePoint2D.y)(mGoalFlagB)(mGateFlag)(mWallLink)(mGroupValue);
  w.Step(w.Result() == keseOK ? SaveGoalQueues(inMajor, inMinor, outFile) : keseOK);
  w(int32_t{0})(int32_t{0});
  // Herds link their members again after loading; their ids come with them.
  w(int32_t{0});
  w(UnitRecordIdOf(mAttachedTo)).Ids(mAttachedUnits)(mPaceFactor).Bit(mStateBits, 0).Bit(mStateBits, 1);
  w(mComputerAttackerCount)(mSavedValueF)(mSavedValueE)(mSavedValueD);
  w.Step(w.Result() == keseOK ? SaveQueuedPathTarget(outFile) : keseOK);
  w(mDamageReductionCount)(mDamageIncreaseCount);
  w(UnitRecordFraction(mSpecialEnergy, theUpgrade != nullptr ? theUpgrade->mMaxEnergy : 0));
  w(mEnergyRegenTimer)(mMinimapFlag).Object(mStoredPoint)(mReferenceHeight);
  w(mBehavior != nullptr && mBehavior->GetIndex() < static_cast<uint32_t>(kNoBehaviorIndex)
        ? static_cast<int32_t>(mBehavior->GetIndex())
        : kNoBehaviorIndex);
  w(mExperience)(UnitRecordIdOf(mHarvestTarget))(mIsHidden).Values(mUpgradeCounters)(mGroupIndex)(mWaterMode);
  // A citizen remembers the site it last worked on also after the site was
  // deleted; a load could only make none of a unit the file does not hold,
  // so none is written, and the loaded game saves again what it loaded.
  w.Object(mLastMapPosition)(mRegistrationTime)(mLastCastCalamity)(mWallSegmentIndex)(SavedUnitIdOf(mWorkTarget));
  w(mRank)(mPromoted)(mSweatShop)(int32_t{0})(mSuperSiege)(int32_t{0});
  w.Step(w.Result() == keseOK ? SaveComplexTail(inMajor, inMinor, outFile) : keseOK);
  return w.Result();
}

ESResult KDComplexUnit::SaveComplexTail(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  // The values up to 2.28 are always written; a record of an older version
  // than 2.32 ends before the target memory, and one older than 2.33 before
  // the path memory, so that a player's record written in that version
  // reads back whole.
  KDRecordWriter w(outFile);
  w(static_cast<uint8_t>(mManeuverData != nullptr ? 1 : 0));
  if (mManeuverData != nullptr) w.Object(*mManeuverData);
  w(mAnimationState)(mAnimationStateValue)(mAnimationStateFlag);
  w(mPowerToggle)(mBlinded)(uint8_t{0})(mClassSetValueA)(mOneTimeEffectApplied)(mIsPacked);
  w.Object(mOwnName != nullptr ? *mOwnName : UWideString());
  w.Bit(mStateBits, 2)(mUnloadCountdown).Ids(mFollowers)(UnitRecordIdOf(mFollowedUnit))(mImmobilized)(int32_t{0});
  w(mRamming)(mStunned)(mMoveSpeedFactorC)(mAlternateAnimations).Values(mAutoCastAbilities).Ids(mSupportUnits);
  w(mCanPassThrough).Bit(mStateBits, 3)(mAttackFactor)(UnitRecordIdOf(mGroupLeader))(mShieldFactor)(mSavedFlagC);
  w.Values(mPaidCost)(mClassSetValueB).Bit(mStateBits, 5).Bit(mStateBits, 19)(UnitRecordIdOf(mDeckUnit));
  w(mSavedValueG)(mSavedFloat).Object(mColor).Bit(mStateBits, 6)(mShelterCitizens);
  // The sound definition cache names its definitions; until it does, a
  // unit keeps none, and a present one is written with an empty name.
  w(static_cast<uint8_t>(mSoundDefinition != nullptr ? 1 : 0));
  if (mSoundDefinition != nullptr) w.Object(UWideString());
  w(mRandomYawB)(mAvailableForTasking).Bit(mStateBits, 7).Bit(mStateBits, 8).Bit(mStateBits, 9);
  w(mSpeedBoost)(mCapabilityFlag)(mDamageFactorMode)(mHealRate)(mFrozen)(mAttackerCount);
  // A unit that never checked its range holds -1, which a load turns into
  // 0; both let the check run at once. The 0 is written, so that a loaded
  // game saved again writes the record it read.
  w.Bit(mStateBits, 15).Bit(mStateBits, 17)(mFormationYaw).Bit(mStateBits, 18)(std::max(mNextRangeCheckTime, 0));
  w(mTargetIndexB)(mGoalValueB).Bit(mStateBits, 22)(mClassValueC).Values(mAuxiliaryValues)(mMoveSpeedBonus)(mAttackBonus);
  w(static_cast<uint32_t>(mForceObjects.size()));
  for (const KDPForceObject* theObject : mForceObjects) {
    w(theObject->GetType());
    w.Step(w.Result() == keseOK ? theObject->Persist(outFile) : keseOK);
  }
  w.Bit(mStateBits, 12)(mClampToTerrainCount).Object(mForcePositionVelocity).Object(mForceRotationVelocity);
  w.Quaternion(mForceRotation).Matrix(mInertiaTransformation)(mSpawnCount)(mSavedValueC);
  w.Bit(mStateBits, 23).Bit(mStateBits, 24);
  w.Orientation(mAppearanceOrientation);
  w(mStackedEffectCount);
  // Before 2.78 the weakenings were counted in the calamity count.
  const int32_t theCalamityCount =
      UnitRecordAtLeast(inMajor, inMinor, kUnitStepWeakening) ? mCalamityCount : mCalamityCount + mCalamityCounterC;
  w.Bit(mStateBits, 25)(mMoveSpeedFactorA)(mGoalSpeedFactor).Bit(mStateBits, 26)(theCalamityCount)(mZoneSpeedFactor);
  w.Bit(mStateBits, 27)(UnitRecordIdOf(mCareUnit));
  // A gate's door and its chain of parts, and a wall piece's joins and
  // gate-site mark.
  w(mOpenAmount)(mLocked)(mGateSiteMarked)(mGateOrientation)(mWallConnections);
  w(UnitRecordIdOf(mTargetState.mPreviousChainPart));
  // The weapon's timers and marks and the kills: without them a loaded
  // fighter fires at once and forgets its kills.
  const KDUnitCombatState& c = mCombatState;
  w(c.mDamageSourceClass != nullptr ? c.mDamageSourceClass->mClassID : 0)(c.mPendingCalamity)(c.mShotSpread);
  w(c.mReloadCountdown)(c.mReloadRate)(c.mWorkTimer)(c.mRegenerationTimer)(c.mLastRegeneration)(c.mFadeValue);
  w(c.mGlowValue)(c.mKillCount)(c.mSpecialShotPending)(c.mIndirectFire)(c.mScatterShots)(c.mZoneDamageFlagA);
  w(c.mZoneDamageFlagB)(c.mBehaviorOverride)(c.mLandedFlag)(c.mNoFire)(c.mFadeFlags)(c.mRevealed);
  // Where the unit stands on its way and what holds it: without them a
  // loaded walker takes a waypoint again or a held unit moves on.
  w(mArrivedAtWaypoint)(mSunk)(mYieldUntilTime)(mBobPitchPhase)(mBobRollPhase)(mBobRoll)(mStoredRoll)(mWobblePhase);
  w(mHoldUntilTime)(mHasDelivered)(mFlagA)(mFlagB)(mIsDeployed)(mPowerCharge)(mCollisionFlag)(mHoldGoals)(mTrampling);
  // When an idle unit next looks about it, and the targets it gave up on:
  // without them a loaded unit checks its range at other ticks and goes
  // back to a target it could not reach.
  if (!UnitRecordAtLeast(inMajor, inMinor, kUnitStepTargetMemory)) return w.Result();
  w(mNextIdleCheckTime)(static_cast<uint32_t>(mIgnoredTargets.size()));
  for (const KDIgnoredTarget& e : mIgnoredTargets) {
    w(e.mOwnTile.mX)(e.mOwnTile.mY)(e.mTargetTile.mX)(e.mTargetTile.mY)(e.mTargetID)(e.mExpiry);
  }
  // The tiles the unit's next path searches avoid, and whether it ever
  // asked for a path (a walker that did gives way to one overtaking it):
  // without them a loaded unit takes another way round an obstacle.
  if (!UnitRecordAtLeast(inMajor, inMinor, kUnitStepPathMemory)) return w.Result();
  w(mPathRequestCount)(static_cast<uint32_t>(mBlockedTiles.size()));
  for (const U2DPoint& t : mBlockedTiles) w(t.mX)(t.mY);
  // The units it is in contact with, in list order: which pairs exist
  // depends on where each unit stood when it last changed tiles, so a
  // loaded crowd would push itself apart otherwise. Partners that left the
  // game are written as none and dropped on load.
  if (!UnitRecordAtLeast(inMajor, inMinor, kUnitStepCollisionPartners)) return w.Result();
  w(static_cast<uint32_t>(mCollisionNeighbours.size()));
  for (const KDComplexUnit* p : mCollisionNeighbours) w(SavedUnitIdOf(p));
  // The pushes other units gave it since its own last collision check, and
  // the unit that blocked it: a unit pushed by one stepped after it takes
  // the push at its next check, and a detour keeps off the blocker's tile,
  // so a loaded crowd would otherwise stand where the saved one moves.
  if (!UnitRecordAtLeast(inMajor, inMinor, kUnitStepCollisionPush)) return w.Result();
  w(mCollisionPushX)(mCollisionPushY)(SavedUnitIdOf(mSecondaryTarget));
  // Where its queued tile search stands: a loaded unit goes on with it
  // rather than starting again, and gets its path at the same tick.
  if (!UnitRecordAtLeast(inMajor, inMinor, kUnitStepQueuedSearch)) return w.Result();
  KDQueuedSearch theSearch;
  const bool theQueued = gPathManager.GetQueuedSearch(this, theSearch);
  w(static_cast<uint8_t>(theQueued ? 1 : 0));
  if (theQueued) {
    w(theSearch.mStart.mX)(theSearch.mStart.mY)(theSearch.mTileCap)(theSearch.mQueuedCount)(theSearch.mQueueIndex);
  }
  // A commissar's spur: without it a loaded unit would keep its faster
  // countdown when the example ends, or take the spur twice.
  if (!UnitRecordAtLeast(inMajor, inMinor, kUnitStepExampleSpur)) return w.Result();
  w(mCalamityCounterB)(mSpurredByExample);
  // The weakening's own count: without it the first of two weakenings to
  // end after a load would give the attack back early.
  if (!UnitRecordAtLeast(inMajor, inMinor, kUnitStepWeakening)) return w.Result();
  w(mCalamityCounterC);
  // The bombs released on the pass under way: without them a loaded bomber
  // would drop its whole load again.
  if (!UnitRecordAtLeast(inMajor, inMinor, kUnitStepBombsDropped)) return w.Result();
  w(mBombsDropped);
  // The flight time in milliseconds as it stands: a shot's counts up from
  // its launch and a missile's launch delay down, and their classes have
  // no flight time for the fraction above to be taken of, so a loaded shot
  // would fly its path again from the launch point.
  if (!UnitRecordAtLeast(inMajor, inMinor, kUnitStepFlightClock)) return w.Result();
  w(mFlightTime);
  // The idle pose's timer: without it a loaded unit would change its pose
  // on another tick than the one that went on.
  if (!UnitRecordAtLeast(inMajor, inMinor, kUnitStepIdlePose)) return w.Result();
  w(mIdleTimerOffset)(mIdleVariantPlayed);
  // A slowing power's hold on the unit's speed: without it a loaded unit
  // would walk at full speed while the power still holds it.
  if (!UnitRecordAtLeast(inMajor, inMinor, kUnitStepSlowing)) return w.Result();
  w(mMoveSpeedFactorB);
  return w.Result();
}

void KDComplexUnit::LoadCollisionPartners(KDRecordReader& ioReader) {
  uint32_t theCount = 0;
  ioReader.Count(theCount, kPartnerBytes);
  std::vector<uint32_t> theIDs;
  for (uint32_t i = 0; ioReader.Ok() && i < theCount; ++i) {
    uint32_t theID = kRTSNoUnitID;
    ioReader(theID);
    theIDs.push_back(theID);
  }
  if (!ioReader.Ok()) return;
  mRestoredPartnerIDs = std::move(theIDs);
  mHasRestoredPartners = 1;
}

void KDComplexUnit::LoadCollisionPush(KDRecordReader& ioReader, KDComplexUnitSavedLinks& outLinks) {
  float thePushX = 0.0f, thePushY = 0.0f;
  uint32_t theBlocker = kRTSNoUnitID;
  ioReader(thePushX)(thePushY)(theBlocker);
  if (!ioReader.Ok()) return;
  // A damaged file's NaN or infinity would carry the unit off the map.
  const bool theFinite = std::isfinite(thePushX) && std::isfinite(thePushY);
  mCollisionPushX = theFinite ? thePushX : 0.0f;
  mCollisionPushY = theFinite ? thePushY : 0.0f;
  outLinks.mSecondaryTarget = theBlocker;
}

void KDComplexUnit::LoadQueuedSearch(KDRecordReader& ioReader) {
  uint8_t theQueued = 0;
  ioReader(theQueued);
  if (!ioReader.Ok() || theQueued == 0) return;
  KDQueuedSearch theSearch;
  ioReader(theSearch.mStart.mX)(theSearch.mStart.mY)(theSearch.mTileCap)(theSearch.mQueuedCount)(theSearch.mQueueIndex);
  // A damaged count would run the search without end; a search with none
  // is asked for afresh.
  if (ioReader.Ok() && theSearch.mQueuedCount > 0 && theSearch.mQueuedCount <= kMostSavedSearchRuns) {
    gPathManager.SetUnitRepathSearch(mUnitID, theSearch);
  }
}

void KDComplexUnit::LoadPathMemory(KDRecordReader& ioReader) {
  int32_t theRequests = 0;
  uint32_t theCount = 0;
  ioReader(theRequests).Count(theCount, kBlockedTileBytes);
  std::vector<U2DPoint> theTiles;
  for (uint32_t i = 0; ioReader.Ok() && i < theCount; ++i) {
    U2DPoint t;
    ioReader(t.mX)(t.mY);
    theTiles.push_back(t);
  }
  if (!ioReader.Ok()) return;
  mPathRequestCount = theRequests;
  mBlockedTiles = std::move(theTiles);
}

void KDComplexUnit::LoadTargetMemory(KDRecordReader& ioReader) {
  uint32_t theNextIdleCheck = 0, theCount = 0;
  ioReader(theNextIdleCheck).Count(theCount, kIgnoredTargetBytes);
  std::deque<KDIgnoredTarget> theTargets;
  for (uint32_t i = 0; ioReader.Ok() && i < theCount; ++i) {
    KDIgnoredTarget e;
    ioReader(e.mOwnTile.mX)(e.mOwnTile.mY)(e.mTargetTile.mX)(e.mTargetTile.mY)(e.mTargetID)(e.mExpiry);
    theTargets.push_back(e);
  }
  if (!ioReader.Ok()) return;
  mNextIdleCheckTime = theNextIdleCheck;
  mIgnoredTargets = std::move(theTargets);
}

void KDComplexUnit::LoadCombatState(KDRecordReader& ioReader) {
  KDUnitCombatState c;
  int32_t theSourceClass = 0;
  ioReader(theSourceClass)(c.mPendingCalamity)(c.mShotSpread)(c.mReloadCountdown)(c.mReloadRate)(c.mWorkTimer);
  ioReader(c.mRegenerationTimer)(c.mLastRegeneration)(c.mFadeValue)(c.mGlowValue)(c.mKillCount);
  ioReader(c.mSpecialShotPending)(c.mIndirectFire)(c.mScatterShots)(c.mZoneDamageFlagA)(c.mZoneDamageFlagB);
  ioReader(c.mBehaviorOverride)(c.mLandedFlag)(c.mNoFire)(c.mFadeFlags)(c.mRevealed);
  if (!ioReader.Ok()) return;
  // A class that left the tables carries no weapon values.
  c.mDamageSourceClass = theSourceClass != 0 ? KDGetUnitClass(theSourceClass) : nullptr;
  // The countdown's step becomes an integer: a damaged file's NaN or
  // infinity has none to become.
  if (!std::isfinite(c.mReloadRate)) c.mReloadRate = 1.0f;
  mCombatState = c;
}

ESResult KDComplexUnit::LoadComplex(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  KDRecordReader r(inFile);
  mSavedLinks.reset(new KDComplexUnitSavedLinks);
  KDComplexUnitSavedLinks& theLinks = *mSavedLinks;
  r.Step(LoadUnit(inMajor, inMinor, inFile));
  if (!r.Ok()) return r.Result();
  mReferenceHeight = -10000.0f;
  mBehavior = KDUnitBehavior::Get(kLoadingBehavior);
  DiscardForceState();  // the record brings its own force objects and manoeuvre

  uint32_t theCount = 0;
  mProductionQueue.clear();
  r.Count(theCount, 8);
  for (uint32_t i = 0; r.Ok() && i < theCount; ++i) {
    KDProductionEntry theEntry;
    r(theEntry.mItemID).Values(theEntry.mPaidCost);
    if (r.Ok()) mProductionQueue.push_back(std::move(theEntry));
  }
  ClearPendingTargets();
  r.Count(theCount, 4);
  for (uint32_t i = 0; r.Ok() && i < theCount; ++i) {
    uint32_t theID = kRTSNoUnitID;
    r(theID);
    if (r.Ok() && theID != kRTSNoUnitID) theLinks.mPendingTargets.push_back(theID);
  }
  ReleaseCarryLinks();  // the passengers, the container and the work position
  r.Values(theLinks.mPassengers);
  mWaypoints.clear();
  r.Count(theCount, 20);
  for (uint32_t i = 0; r.Ok() && i < theCount; ++i) {
    KDWaypoint theWaypoint;
    r.Object(theWaypoint.mPoint)(theWaypoint.mPathLength)(theWaypoint.mPreviousLength);
    if (r.Ok()) mWaypoints.push_back(theWaypoint);
  }
  UMMatrix theTransformation;
  r.Object(mProjectileStart).Matrix(theTransformation);
  if (r.Ok()) mModelTransformation = theTransformation;
  r(mAlternateAttack)(mModelScale);
  if (r.Ok() && (mModelScale == 0.0f || (sIsLoadingScenarioFile != nullptr && sIsLoadingScenarioFile()))) {
    mModelScale = mUnitClass != nullptr ? mUnitClass->GetModelScale() : (mModelScale == 0.0f ? 1.0f : mModelScale);
  }
  r(mPhysicsFrame)(mGraphicsFrame);
  r.Orientation(mAngularVelocity);
  r.Orientation(mOrientation);
  r.Quaternion(mForceRotation);
  r(mCollisionTileX)(mCollisionTileY);
  int32_t theOriginalClass = 0;
  r(theOriginalClass);
  if (r.Ok()) mOriginalClass = theOriginalClass == 0 || theOriginalClass == -1 ? nullptr : KDGetUnitClass(theOriginalClass);
  r(theLinks.mDamageRedirect)(theLinks.mDependentUnit)(theLinks.mLandingAirfield)(theLinks.mContainer);
  int32_t theActionID = 0;
  r(theActionID);
  if (r.Ok() && mUnitClass != nullptr) {
    // The saved action is taken back as it stood; nothing changed, so the
    // class's change hooks do not run again.
    if (KDUnitAction* const theAction = KDFindUnitAction(mUnitClass, theActionID == 0 ? kkdaidIdle : theActionID)) {
      mAction = theAction;
      mActionID = theActionID == 0 ? kkdaidIdle : theActionID;
    }
  }
  r.Values(mWeaponValues);
  if (r.Ok()) mLoadedWeaponValueCount = static_cast<int32_t>(mWeaponValues.size());
  r(mCruiseAltitude)(mVelocity)(mRandomYawA)(mCurrentSpeed)(mResearchItem)(mAnimation)(mPhysicsAction)(mPhysicsOrder);
  r(mPlacementValue)(theLinks.mStoredHitPoints)(mClearedAircraftId)(mCrewHitPoints)(mProductionTimeLeft);
  r(theLinks.mFlightTime);
  r(mPairedAmount)(mFreePassengerCapacity)(mRottingTime)(mNextTargetSearchTime)(mWorkCountdown)(mHealCountdown);
  r(mGoalValue)(mCollisionResolutionCount)(mSavedValueB)(mSavedCounter)(mAmmunition)(mAnimationFrameTime);
  r.Skip<int32_t>();
  r(mLaunchPointIndex)(mTimesUpdated)(mAnimationValue)(mCollisionState);
  r(mIsDisabled)(mIsDeletable)(mAcceptsOrders)(mAnimationFlag)(mGoalFlag)(mPathDelivered)(mClearanceGranted)(mIsComplete);
  r(mSearchValue)(mIsCamouflaged);
  if (r.Ok()) mIsCamouflaged = mIsCamouflaged != 0 ? 1 : 0;
  ReplaceReference(mLastAttacker, nullptr);
  mSourceUnit = nullptr;
  r(theLinks.mWorkPosition)(theLinks.mLastAttacker)(theLinks.mSourceUnit)(theLinks.mCarriedAmount);
  r(mCarriedResourceType)(mWasEverComplete)(mMarkFlag)(theLinks.mMinedResource);
  r(mReferencePoint2D.x)(mReferencePoint2D.y)(mGoalFlagB)(mGateFlag)(mWallLink)(mGroupValue);
  r.Step(r.Ok() ? LoadGoalQueues(inMajor, inMinor, inFile) : keseOK);
  r.Skip<int32_t>().Skip<int32_t>()(theLinks.mHerdID);
  mHerd = nullptr;
  r(theLinks.mAttachedTo).Values(theLinks.mAttachedUnits)(mPaceFactor).Bit(mStateBits, 0).Bit(mStateBits, 1);
  r(mComputerAttackerCount)(mSavedValueF)(mSavedValueE)(mSavedValueD);
  r.Step(r.Ok() ? LoadQueuedPathTarget(inFile) : keseOK);
  r(mDamageReductionCount)(mDamageIncreaseCount)(theLinks.mSpecialEnergy)(mEnergyRegenTimer)(mMinimapFlag);
  r.Object(mStoredPoint)(mReferenceHeight)(theLinks.mBehaviorIndex)(mExperience)(theLinks.mHarvestTarget)(mIsHidden);
  r.Values(mUpgradeCounters)(mGroupIndex)(mWaterMode).Object(mLastMapPosition);
  r(mRegistrationTime)(mLastCastCalamity)(mWallSegmentIndex)(theLinks.mWorkTarget)(mRank)(mPromoted)(mSweatShop);
  r.Skip<int32_t>()(mSuperSiege).Skip<int32_t>();
  r.Step(r.Ok() ? LoadComplexTail(inMajor, inMinor, inFile) : keseOK);
  return r.Result();
}

ESResult KDComplexUnit::LoadComplexTail(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  KDRecordReader r(inFile);
  KDComplexUnitSavedLinks& theLinks = *mSavedLinks;
  uint8_t thePresent = 0;
  r(thePresent);
  if (r.Ok() && thePresent != 0) {
    delete mManeuverData;
    mManeuverData = new KDCUPhysicsManeuverData;
    r.Object(*mManeuverData);
  }
  mAnimationState = mAnimation;
  r(mAnimationState)(mAnimationStateValue)(mAnimationStateFlag);
  r(mPowerToggle)(mBlinded).Skip<uint8_t>()(mClassSetValueA)(mOneTimeEffectApplied)(mIsPacked);
  UWideString theName;
  r.Object(theName);
  if (r.Ok() && !theName.IsEmpty()) mOwnName = std::make_unique<UWideString>(theName);
  r.Bit(mStateBits, 2)(mUnloadCountdown).Values(theLinks.mFollowers)(theLinks.mFollowedUnit)(mImmobilized);
  r.Skip<int32_t>()(mRamming)(mStunned)(mMoveSpeedFactorC)(mAlternateAnimations).Values(mAutoCastAbilities);
  // The handlers are made from the ids once the owner's tree is back
  // (RepairPointers); the mark that the unit has some is set now.
  if (r.Ok()) SetStateBit(kStateBitAutoCast, !mAutoCastAbilities.empty());
  r.Values(theLinks.mSupportUnits)(mCanPassThrough).Bit(mStateBits, 3)(mAttackFactor)(theLinks.mGroupLeader);
  r(mShieldFactor)(mSavedFlagC).Values(mPaidCost);
  if (r.Ok() && mPaidCost.size() > kKeptPaidCosts) mPaidCost.resize(kKeptPaidCosts);
  r(mClassSetValueB).Bit(mStateBits, 5).Bit(mStateBits, 19)(theLinks.mDeckUnit)(mSavedValueG)(mSavedFloat);
  r.Object(mColor).Bit(mStateBits, 6)(mShelterCitizens)(thePresent);
  if (r.Ok() && thePresent != 0) {
    // Fetched by name from the sound definition cache once it names them.
    UWideString theSoundName;
    r.Object(theSoundName);
  }
  r(mRandomYawB)(mAvailableForTasking).Bit(mStateBits, 7).Bit(mStateBits, 8).Bit(mStateBits, 9);
  r(mSpeedBoost)(mCapabilityFlag)(mDamageFactorMode)(mHealRate)(mFrozen)(mAttackerCount);
  r.Bit(mStateBits, 15).Bit(mStateBits, 17)(mFormationYaw).Bit(mStateBits, 18)(mNextRangeCheckTime);
  if (r.Ok() && mNextRangeCheckTime < 0) mNextRangeCheckTime = 0;
  std::vector<uint32_t> theAuxiliary;
  r(mTargetIndexB)(mGoalValueB).Bit(mStateBits, 22)(mClassValueC).Values(theAuxiliary);
  if (r.Ok()) mAuxiliaryValues.insert(mAuxiliaryValues.end(), theAuxiliary.begin(), theAuxiliary.end());
  r(mMoveSpeedBonus)(mAttackBonus);
  uint32_t theCount = 0;
  r.Count(theCount, 8);
  for (uint32_t i = 0; r.Ok() && i < theCount; ++i) {
    int32_t theType = 0;
    r(theType);
    // No object reads a record of an unknown type, and nothing after it
    // could be found: the record fails.
    if (r.Ok() && (theType < kLowestForceType || theType > kHighestForceType)) r.Step(keseCorruptData);
    KDPForceObject* const theObject = r.Ok() ? KDPForceObject::Create(theType) : nullptr;
    if (theObject == nullptr) {
      r.Step(keseCorruptData);
      break;
    }
    const ESResult theResult = theObject->Restore(inFile, inMajor, inMinor);
    if (theResult != keseOK) {
      theObject->Release();
      r.Step(theResult);
      break;
    }
    mForceObjects.push_back(theObject);
  }
  r.Bit(mStateBits, 12);
  if (r.Ok()) mCanAct = mIsDisabled == 0 && !TestStateBit(12) ? 1 : 0;
  r(mClampToTerrainCount).Object(mForcePositionVelocity).Object(mForceRotationVelocity).Quaternion(mForceRotation);
  r.Matrix(mInertiaTransformation)(mSpawnCount)(mSavedValueC).Bit(mStateBits, 23).Bit(mStateBits, 24);
  r.Orientation(mAppearanceOrientation);
  r(mStackedEffectCount);
  if (UnitRecordAtLeast(inMajor, inMinor, kUnitStepBit25)) r.Bit(mStateBits, 25);
  if (UnitRecordAtLeast(inMajor, inMinor, kUnitStepSpeedFactors)) r(mMoveSpeedFactorA)(mGoalSpeedFactor);
  if (UnitRecordAtLeast(inMajor, inMinor, kUnitStepBit26)) r.Bit(mStateBits, 26);
  if (UnitRecordAtLeast(inMajor, inMinor, kUnitStepCalamityCount)) r(mCalamityCount);
  if (UnitRecordAtLeast(inMajor, inMinor, kUnitStepZoneSpeed)) r(mZoneSpeedFactor);
  if (UnitRecordAtLeast(inMajor, inMinor, kUnitStepBit27)) r.Bit(mStateBits, 27);
  if (UnitRecordAtLeast(inMajor, inMinor, kUnitStepCareUnit)) r(theLinks.mCareUnit);
  if (UnitRecordAtLeast(inMajor, inMinor, kUnitStepGateState)) {
    r(mOpenAmount)(mLocked)(mGateSiteMarked)(mGateOrientation)(mWallConnections)(theLinks.mPreviousChainPart);
    // A damaged file's door is shut rather than open past its ends.
    if (r.Ok()) mOpenAmount = std::isfinite(mOpenAmount) ? std::clamp(mOpenAmount, 0.0f, 1.0f) : 0.0f;
  }
  if (UnitRecordAtLeast(inMajor, inMinor, kUnitStepLiveState)) {
    LoadCombatState(r);
    r(mArrivedAtWaypoint)(mSunk)(mYieldUntilTime)(mBobPitchPhase)(mBobRollPhase)(mBobRoll)(mStoredRoll)(mWobblePhase);
    r(mHoldUntilTime)(mHasDelivered)(mFlagA)(mFlagB)(mIsDeployed)(mPowerCharge)(mCollisionFlag)(mHoldGoals)(mTrampling);
  }
  if (UnitRecordAtLeast(inMajor, inMinor, kUnitStepTargetMemory)) LoadTargetMemory(r);
  if (UnitRecordAtLeast(inMajor, inMinor, kUnitStepPathMemory)) LoadPathMemory(r);
  mRestoredPartnerIDs.clear();
  mHasRestoredPartners = 0;
  if (UnitRecordAtLeast(inMajor, inMinor, kUnitStepCollisionPartners)) LoadCollisionPartners(r);
  mCollisionPushX = mCollisionPushY = 0.0f;
  if (UnitRecordAtLeast(inMajor, inMinor, kUnitStepCollisionPush)) LoadCollisionPush(r, theLinks);
  if (UnitRecordAtLeast(inMajor, inMinor, kUnitStepQueuedSearch)) LoadQueuedSearch(r);
  mCalamityCounterB = 0;
  mSpurredByExample = 0;
  if (UnitRecordAtLeast(inMajor, inMinor, kUnitStepExampleSpur)) {
    r(mCalamityCounterB)(mSpurredByExample);
    if (r.Ok()) mSpurredByExample = mSpurredByExample != 0 ? 1 : 0;
  }
  mCalamityCounterC = 0;
  if (UnitRecordAtLeast(inMajor, inMinor, kUnitStepWeakening)) {
    r(mCalamityCounterC);
  } else if (r.Ok()) {
    // Older games counted the weakenings in the calamity count, which no
    // other power raised then.
    mCalamityCounterC = mCalamityCount;
    mCalamityCount = 0;
  }
  mBombsDropped = 0;
  if (UnitRecordAtLeast(inMajor, inMinor, kUnitStepBombsDropped)) r(mBombsDropped);
  theLinks.mHasFlightClock = false;
  if (UnitRecordAtLeast(inMajor, inMinor, kUnitStepFlightClock)) {
    r(theLinks.mFlightClock);
    // A damaged file's negative time counts as none.
    if (r.Ok()) theLinks.mFlightClock = std::max(theLinks.mFlightClock, 0);
    theLinks.mHasFlightClock = r.Ok();
  }
  mIdleTimerOffset = 0;
  mIdleVariantPlayed = 0;
  if (UnitRecordAtLeast(inMajor, inMinor, kUnitStepIdlePose)) {
    r(mIdleTimerOffset)(mIdleVariantPlayed);
    // A damaged file's offset is held to the second a draw gives.
    if (r.Ok()) {
      mIdleTimerOffset = std::clamp(mIdleTimerOffset, -1000, 0);
      mIdleVariantPlayed = mIdleVariantPlayed != 0 ? 1 : 0;
    }
  }
  mMoveSpeedFactorB = 1.0f;
  if (UnitRecordAtLeast(inMajor, inMinor, kUnitStepSlowing)) {
    r(mMoveSpeedFactorB);
    // A damaged file's factor that is no number, or none above 0, would
    // stop the unit for good: it walks unslowed.
    if (r.Ok() && !(std::isfinite(mMoveSpeedFactorB) && mMoveSpeedFactorB > 0.0f)) mMoveSpeedFactorB = 1.0f;
  }
  return r.Result();
}
