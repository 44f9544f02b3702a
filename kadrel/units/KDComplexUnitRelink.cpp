// The complex unit after loading: the unit ids of its record become links
// again (each counted link takes its reference, as the setters do), table
// indexes become entries, and the saved fractions become amounts. Runs on
// the loading thread under the world write lock, once every player and
// unit of the game exists.
#include <algorithm>
#include <memory>

#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDComplexUnitSavedLinks.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitDamageRules.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/units/KDUnitScriptEvaluation.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Version steps the relink repairs.
constexpr uint32_t kRelinkStepSavedFacing = 8;
constexpr uint32_t kRelinkStepCalamityCount = 14;
/// A class whose units face as their real orientation does.
constexpr int32_t kOrientationFacingClass = 1632;
constexpr uint32_t kStateBitCarriedOnTop = 14;
constexpr uint32_t kBehaviorEntries = 9;
constexpr int64_t kDefaultBehavior = 5;
constexpr int32_t kPhysicsActionStop = 3;

KDUnit* FindLinkedUnit(uint32_t inUnitID) {
  if (inUnitID == kRTSNoUnitID) return nullptr;
  return static_cast<KDUnit*>(gWorld.FindUnit(inUnitID));
}

KDComplexUnit* FindLinkedComplex(uint32_t inUnitID) { return KDComplexOf(FindLinkedUnit(inUnitID)); }

/// Ids 0 and -1 both name no unit in these fields.
KDComplexUnit* FindComplexUnlessZero(uint32_t inUnitID) { return inUnitID == 0 ? nullptr : FindLinkedComplex(inUnitID); }

/// Each id found as a complex unit, with one reference, in order.
std::vector<KDComplexUnit*> FindCountedUnits(const std::vector<uint32_t>& inIDs) {
  std::vector<KDComplexUnit*> theUnits;
  for (const uint32_t theID : inIDs) {
    if (KDComplexUnit* theUnit = FindLinkedComplex(theID)) {
      theUnit->Reference();
      theUnits.push_back(theUnit);
    }
  }
  return theUnits;
}

/// A work position or harvest target must be a unit with an id or a resource.
bool IsRelinkWorkSite(const KDUnit* inUnit) {
  return inUnit != nullptr && (inUnit->mUnitID != kRTSNoUnitID || inUnit->mResourceType != 0);
}

bool ContainerHolds(const KDComplexUnit& inContainer, const KDComplexUnit& inUnit, const KDComplexUnitSavedLinks* inLinks) {
  // By pointer or by id: the container may hold the unit object of another
  // load of the same record, or, relinked later, still its ids.
  for (const KDComplexUnit* thePassenger : inContainer.mPassengers) {
    if (thePassenger == &inUnit || thePassenger->mUnitID == inUnit.mUnitID) return true;
  }
  return inLinks != nullptr &&
         std::find(inLinks->mPassengers.begin(), inLinks->mPassengers.end(), inUnit.mUnitID) != inLinks->mPassengers.end();
}

/// A dying unit whose dying action its behaviour leaves (once the death
/// animation has played out it rots, then leaves the game) is still dying:
/// the running game keeps it in its owner's list until then. One whose
/// dying action leads nowhere is dead with no death under way.
bool IsDeathUnderWay(const KDComplexUnit& inUnit) {
  if (inUnit.mAction == nullptr) return false;
  const auto& theTriggers = inUnit.mAction->mTriggers;
  return std::any_of(theTriggers.begin(), theTriggers.end(),
                     [](const std::unique_ptr<KDUnitTrigger>& inTrigger) { return inTrigger->HasOutcome(); });
}

}  // namespace

void KDComplexUnit::ResolveComplexHitPoints() {
  if (mSavedLinks != nullptr) {
    const KDComplexUnitSavedLinks& theLinks = *mSavedLinks;
    const KDUnitClassUpgrade* const theUpgrade = mClassUpgrade;
    mStoredHitPoints = ResolveFraction(theLinks.mStoredHitPoints, theUpgrade != nullptr ? theUpgrade->mHitPoints : 0);
    mFlightTime = theLinks.mHasFlightClock
                      ? theLinks.mFlightClock
                      : ResolveFraction(theLinks.mFlightTime, theUpgrade != nullptr ? theUpgrade->mFlightTime : 0);
    mCarriedAmount =
        ResolveFraction(theLinks.mCarriedAmount, mUnitClass != nullptr ? mUnitClass->mResourceCarryCapacity : 0);
    mSpecialEnergy = ResolveFraction(theLinks.mSpecialEnergy, theUpgrade != nullptr ? theUpgrade->mMaxEnergy : 0);
  }
  ResolveUnitHitPoints();
  // The record is whole again: the links are no longer needed.
  if (mSavedLinks != nullptr && mSavedLinks->mRepaired) mSavedLinks.reset();
}

void KDComplexUnit::MarkForLoadCleanUp() {
  if (KDPlayer* const theOwner = GetOwner()) theOwner->AddUnitToSettle(this);
}

ESResult KDComplexUnit::RepairComplexPointers(uint32_t inMajor, uint32_t inMinor) {
  ESResult theResult = RepairUnitPointers(inMajor, inMinor);
  if (theResult != keseOK) return theResult;
  if (mSavedLinks == nullptr) mSavedLinks.reset(new KDComplexUnitSavedLinks);
  const KDComplexUnitSavedLinks& theLinks = *mSavedLinks;
  if (mAction == nullptr && mUnitClass != nullptr) SetAction(kkdaidIdle);
  bool theCleanUp = false;
  if (mUnitClass != nullptr) {
    theResult = RepairGoalQueues(inMajor, inMinor, true);
    RepairClassLinks(inMajor, inMinor, theCleanUp);
    // A route's leading waypoint moves stay: they are the way the unit was
    // walking, and the game saved goes on along them.
    UpdateCurrentGoal();
    UpdatePrimaryGoal();
  } else {
    RepairClasslessLinks(inMajor, inMinor);
    theResult = RepairGoalQueues(inMajor, inMinor, false);
  }
  // Living units join the zone manager's lists and dead ones give up their
  // generated zones once the zone manager keeps them.
  RepairSharedLinks(theLinks);
  // The owner's technology tree is back: the saved powers get their
  // handlers, and the surgeon's power its automatic entry.
  RebuildAutoCastHandlers();
  if (mUnitClass != nullptr) RefreshSurgeonAutoCast();
  RefreshHerdFlag();
  if (!KDUnitVersionAtLeast(inMajor, inMinor, kRelinkStepSavedFacing)) mYaw = mOrientation.mYaw;
  if (!KDUnitVersionAtLeast(inMajor, inMinor, kRelinkStepCalamityCount)) mCalamityCount = 0;
  if (theCleanUp) MarkForLoadCleanUp();
  mSavedLinks->mRepaired = true;
  return theResult;
}

ESResult KDComplexUnit::RepairGoalQueues(uint32_t inMajor, uint32_t inMinor, bool inWithClass) {
  ESResult theFailure = keseOK;
  for (size_t q = 0; q < mGoalQueues.size(); ++q) {
    KDGoalQueueContainer& theQueue = mGoalQueues[q];
    bool theFailed = false;
    for (size_t i = 0; i < theQueue.GetCount(); ++i) {
      KDUnitGoal* const theGoal = theQueue.GetAt(i);
      theGoal->AttachToUnit(this);
      const ESResult theResult = theGoal->RepairPointers(inMajor, inMinor);
      if (theResult != keseOK) {
        theFailed = true;
        theFailure = theResult;
      }
    }
    if (theFailed) {
      theQueue.Clear();
      if (q == 0 && inWithClass) {
        SetAction(kkdaidIdle);
        mPhysicsAction = kPhysicsActionStop;
      }
    }
  }
  return theFailure;
}

void KDComplexUnit::RepairClassLinks(uint32_t, uint32_t, bool& ioCleanUp) {
  const KDComplexUnitSavedLinks& theLinks = *mSavedLinks;
  KDPlayer* const theOwner = GetOwner();
  if (mPaidCost.size() > 1000) mPaidCost.clear();
  ClearPendingTargets();
  for (KDComplexUnit* theTarget : FindCountedUnits(theLinks.mPendingTargets)) mPendingTargets.push_back(theTarget);
  std::vector<uint32_t> thePassengerIDs;
  for (const uint32_t theID : theLinks.mPassengers) {
    if (theOwner == nullptr || !theOwner->WasUnitDropped(theID)) thePassengerIDs.push_back(theID);
  }
  mPassengers = FindCountedUnits(thePassengerIDs);
  mDamageRedirect = FindLinkedComplex(theLinks.mDamageRedirect);
  mDependentUnit = FindLinkedComplex(theLinks.mDependentUnit);
  mLandingAirfield = FindLinkedComplex(theLinks.mLandingAirfield);
  if (KDComplexUnit* const theContainer = FindLinkedComplex(theLinks.mContainer)) {
    const bool theCarries = theContainer->mUnitClass != nullptr &&
                            theContainer->mUnitClass->mContainerValues.mPassengerCapacity > 0 &&
                            ContainerHolds(*theContainer, *this, theContainer->mSavedLinks.get());
    if (theCarries) {
      ReplaceReference(mContainer, theContainer);
      if (theContainer->mUnitClass->TestFlag(kFlagShowsPassengers)) {
        SetPosition(GE3DPoint{-10000.0f, -10000.0f, GetPosition().z}, false);
        SetStateBit(kStateBitCarriedOnTop, true);
      }
    } else {
      ioCleanUp = true;  // a passenger its container no longer lists
    }
  }
  RepairProduction();
  if (mUnitClass->mClassID == kOrientationFacingClass) mYaw = mOrientation.mYaw;
  if (KDUnit* const theSite = FindLinkedUnit(theLinks.mWorkPosition); IsRelinkWorkSite(theSite)) SetWorkPosition(theSite);
  ReplaceReference(mLastAttacker, FindLinkedComplex(theLinks.mLastAttacker));
  mSourceUnit = nullptr;
  if (theLinks.mSourceUnit != 0 && theLinks.mSourceUnit != kRTSNoUnitID) {
    mSourceUnit = FindLinkedComplex(theLinks.mSourceUnit);
    if (mSourceUnit == nullptr) ioCleanUp = true;
  }
  SetMinedResource(FindLinkedUnit(theLinks.mMinedResource));
  if (mWeaponValues.size() != static_cast<size_t>(std::max(0, mLoadedWeaponValueCount))) {
    mWeaponValues.resize(static_cast<size_t>(std::max(0, mLoadedWeaponValueCount)), 0.0f);
  }
  mHerd = nullptr;  // the herd links its members again itself
  ReleaseUnitList(mAttachedUnits);
  mAttachedUnits = FindCountedUnits(theLinks.mAttachedUnits);
  // The link holds a reference, as AttachUnit gives it: a loaded unit that
  // later detaches gives one back.
  mAttachedTo = FindLinkedComplex(theLinks.mAttachedTo);
  if (mAttachedTo != nullptr) mAttachedTo->Reference();
  SetWorkTarget(FindLinkedUnit(theLinks.mWorkTarget));
  mSecondaryTarget = FindLinkedComplex(theLinks.mSecondaryTarget);
  // A dying unit no one finishes is taken out. Not one still dying: taken
  // out at once, the loaded game would lose it ticks before the saved game
  // does and part from it at the first. Nor a felled deposit that still
  // holds resources: its gatherers work it until it is spent, and taking it
  // out would lose what it holds and send them idle.
  if (mLoadedHitPointFraction == 0.0f && mActionID == kkdaidDying && mDamageRedirect == nullptr && mResourceAmount <= 0 &&
      !IsDeathUnderWay(*this)) {
    ioCleanUp = true;
  }
  // Behaviour: entries 3 and 4 are never kept; a larger value is an old
  // entry kept when the table still has it.
  const int32_t theIndex = theLinks.mBehaviorIndex;
  KDUnitBehavior* theBehavior = nullptr;
  if (theIndex >= 0 && theIndex != 3 && theIndex != 4 && static_cast<uint32_t>(theIndex) != kBehaviorEntries) {
    theBehavior = KDUnitBehavior::Get(theIndex);
  }
  if (theBehavior == nullptr) theBehavior = mUnitClass->mUnitBehavior;
  if (theBehavior == nullptr) theBehavior = KDUnitBehavior::Get(kDefaultBehavior);
  mBehavior = theBehavior;
  // A launch point past the current animation's list starts again at the
  // first: the shot's muzzle event is numbered by it.
  if (theOwner != nullptr && !IsHidden()) {
    const RTSUnitDescriptor::UnitDescModelData::MountList* const theLaunchPoints = KDFindLaunchPoints(*this);
    if (theLaunchPoints != nullptr && mLaunchPointIndex >= static_cast<int32_t>(theLaunchPoints->size())) {
      mLaunchPointIndex = 0;
    }
  }
  if (KDUnit* const theTarget = FindLinkedUnit(theLinks.mHarvestTarget); IsRelinkWorkSite(theTarget)) {
    mHarvestTarget = theTarget;
  } else {
    mHarvestTarget = nullptr;
  }
  mRottingTime = std::min(mRottingTime, mUnitClass->mRottingDuration);
  if (mIsGatherer != 0 && mActionID == kkdaidResourcesRotting) mResourceAmount = 0;
  mCanAct = mIsDisabled == 0 && !TestStateBit(kStateBitForceControl) ? 1 : 0;
}

void KDComplexUnit::RepairClasslessLinks(uint32_t, uint32_t) {
  mResearchItem = kkdNoTechnology;
  mProductionQueue.clear();
  ClearPendingTargets();
  ReleaseCarryLinks();
  mDamageRedirect = nullptr;
  mDependentUnit = nullptr;
  mLandingAirfield = nullptr;
  mHarvestTarget = nullptr;
  ReplaceReference(mLastAttacker, nullptr);
  mSourceUnit = nullptr;
  mDeckUnit = nullptr;
  mAttachedTo = nullptr;
  mBehavior = nullptr;
  mHerd = nullptr;
  mCareUnit = nullptr;
  mSecondaryTarget = nullptr;
}

void KDComplexUnit::RepairSharedLinks(const KDComplexUnitSavedLinks& inLinks) {
  ReleaseFollowers();
  SetFollowedUnit(nullptr);
  ReleaseUnitList(mSupportUnits);
  if (mUnitClass == nullptr) return;  // a classless unit keeps no links
  mFollowers = FindCountedUnits(inLinks.mFollowers);
  // The follower's link to its leader holds its reference apart from the
  // leader's list, which is restored on its own.
  if (KDComplexUnit* const theLeader = FindLinkedComplex(inLinks.mFollowedUnit)) {
    theLeader->Reference();
    mFollowedUnit = theLeader;
  }
  mSupportUnits = FindCountedUnits(inLinks.mSupportUnits);
  mGroupLeader = FindLinkedComplex(inLinks.mGroupLeader);
  mDeckUnit = FindComplexUnlessZero(inLinks.mDeckUnit);
  mCareUnit = FindComplexUnlessZero(inLinks.mCareUnit);
  // Linking to the previous part links both ways, so a chain comes back
  // whole whichever of its parts is repaired first.
  if (KDComplexUnit* const thePrevious = FindLinkedComplex(inLinks.mPreviousChainPart); thePrevious != nullptr && thePrevious != this) {
    SetPreviousInChain(thePrevious);
  }
}
