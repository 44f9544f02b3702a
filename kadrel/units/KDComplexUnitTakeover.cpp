// A unit that turns into another goes on as the same unit (CopyStateFrom),
// a unit leaving the world cuts every link (Invalidate), and the name a
// unit shows. Simulation thread, under the world write lock.
#include <algorithm>
#include <cmath>

#include "engine/u/UShutdown.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDCUPhysicsManeuverData.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitConversion.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

constexpr uint32_t kTkReplacedBit = 4;
constexpr int32_t kTkCitizenKind = 6;
constexpr int32_t kTkNavalCitizenKind = 22;
/// Behaviour entries a human player's units do not carry into a new class.
constexpr int64_t kTkComputerBehaviorA = 3;
constexpr int64_t kTkComputerBehaviorB = 4;
constexpr int64_t kTkFallbackBehavior = 5;
/// The running effects the takeover looks at, and those it starts again.
constexpr int32_t kTkLastRememberedEffect = 169;
constexpr int32_t kTkClassLookEffect = 6;
constexpr int32_t kTkHiddenMarkEffect = 138;
constexpr uint32_t kTkHiddenMarkBit = 15;
/// State bits that mark the pass-through and the capability a unit keeps.
constexpr uint32_t kTkPassThroughBit = 3;
constexpr uint32_t kTkCapabilityBit = 10;
/// A rider shown standing on its carrier.
constexpr uint32_t kTkOnContainerBit = 14;

bool TkRestartsEffect(int32_t inEvent) {
  return inEvent == 10 || (inEvent >= 82 && inEvent <= 86) || inEvent == 96;
}

/// Whether the frame lies in the slot's frames (a slot the descriptor does
/// not have holds every frame).
bool TkFrameInSlot(const RTSUnitDescriptor* inDescriptor, int32_t inSlot, int32_t inFrame) {
  if (inDescriptor == nullptr || inSlot < 0 || inSlot >= static_cast<int32_t>(RTSUnitDescriptor::kSlotCount)) return true;
  const RTSUnitDescriptor::AnimationTiming& theTiming = inDescriptor->mAnimationTimings[static_cast<size_t>(inSlot)];
  return inFrame >= static_cast<int32_t>(theTiming.mFirstFrame) && inFrame <= static_cast<int32_t>(theTiming.mLastFrame);
}

int32_t TkFirstFrame(const RTSUnitDescriptor* inDescriptor, int32_t inSlot) {
  if (inDescriptor == nullptr || inSlot < 0 || inSlot >= static_cast<int32_t>(RTSUnitDescriptor::kSlotCount)) return 0;
  return static_cast<int32_t>(inDescriptor->mAnimationTimings[static_cast<size_t>(inSlot)].mFirstFrame);
}

bool TkIsGatherer(const KDUnitClass* inClass) {
  return inClass != nullptr && (inClass->mKind == kTkCitizenKind || inClass->mKind == kTkNavalCitizenKind);
}

/// The share inValue had of inMaximum, of inNewMaximum, rounded half up; 0
/// when the old maximum is 0.
int32_t TkShare(int32_t inValue, int32_t inMaximum, int32_t inNewMaximum) {
  const float theRatio = inMaximum != 0 ? static_cast<float>(inValue) / static_cast<float>(inMaximum) : 0.0f;
  return static_cast<int32_t>(std::floor(static_cast<float>(inNewMaximum) * theRatio + 0.5f));
}

}  // namespace

void KDComplexUnit::GetDisplayName(UWideString& ioText, bool inUseClassName) const {
  if (mOwnName != nullptr) {
    if (!mOwnName->IsEmpty() || !inUseClassName) {
      if (inUseClassName) ioText = *mOwnName;
      return;
    }
  }
  if (mClassUpgrade != nullptr && !mClassUpgrade->mName.IsEmpty()) {
    ioText = mClassUpgrade->mName;
  } else if (mUnitClass != nullptr) {
    ioText = mUnitClass->GetNameString();
  }
}

void KDComplexUnit::InvalidateComplex() {
  const bool theQuiet = gWorld.mClearing || UShutdownInProgress();
  if (mResearchItem != kkdNoTechnology) SetResearchItem(kkdNoTechnology);
  ClearWaypoints();
  StopUnitSound(theQuiet ? 0 : 1);
  for (uint32_t q = 0; q < mGoalQueues.size(); ++q) ClearGoals(q);
  ClearPendingTargets();
  // Links kept as plain pointers are cleared; counted ones given back.
  mSourceUnit = nullptr;
  SetLastAttacker(nullptr);
  mPendingPhysicsRecord = nullptr;
  mLandingAirfield = nullptr;
  SetMinedResource(nullptr);
  // Kept without a reference, as the relink after loading sets it.
  mDeckUnit = nullptr;
  // The part and body links are plain pointers whose other end may be gone
  // already: only this unit's own side is cut.
  mDamageRedirect = nullptr;
  mDependentUnit = nullptr;
  if (mContainer != nullptr) {
    KDComplexUnit* const theContainer = mContainer;
    if (theContainer->HasCargoUnit(this)) theContainer->RemovePassenger(this);
    ReplaceReference(mContainer, nullptr);
  }
  DropCollisionPartners();
  ClearAutoCast();
  mPrimaryGoal = nullptr;
  mCurrentGoal = nullptr;
  mPrimaryGoalKind = 0;
  mCurrentGoalKind = 0;
  // A killed unit has left its host already; the link back is counted and
  // given back here (the host's own list lets go of this unit itself).
  if (mAttachedTo != nullptr) {
    ReplaceReference(mAttachedTo, nullptr);
  } else {
    ReleaseAttachedUnits();
  }
  mIgnoredTargets.clear();
  InvalidateAndNotify(mIsHidden != 0);
  mIsHidden = 0;
  ClearForceObjects();
  ReleaseUnitList(mSupportUnits);
}

void KDComplexUnit::CopyComplexStateFrom(RTSUnit* inOther, bool inFlag) {
  auto* const theUnit = dynamic_cast<KDUnit*>(inOther);
  KDComplexUnit* const theOther = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
  if (theOther != nullptr && theOther != this) {
    // The effects the other unit runs now, before any step starts or ends one.
    std::vector<int32_t> theRunning;
    for (const auto& theEntry : theOther->mRunningEffects.GetEvents()) {
      if (theEntry.first >= 1 && theEntry.first <= kTkLastRememberedEffect) theRunning.push_back(theEntry.first);
    }
    TakeOverPlace(*theOther);
    TakeOverValues(*theOther);
    // The passengers ride on in the new carrier (those it has no room for
    // step out); left behind, they would die with the old one. A carrier
    // given to another player hands them over as its conversion does.
    if (!theOther->mPassengers.empty()) KDTransferCargoOnConversion(*this, *theOther, theOther->mPlayer != mPlayer);
    // The load it carries goes on with it (once: the old unit then carries
    // nothing, so a second transfer finds nothing to move).
    KDTransferCarriedResources(*this, *theOther);
    TakeOverOrders(*theOther, inFlag);
    RefreshHerdFlag();
    TakeOverEffects(*theOther, theRunning);
    mShieldFactor = theOther->mShieldFactor;
    mAutoCreatedTime = static_cast<int32_t>(KDGetGameClock());
    theOther->SetStateBit(kTkReplacedBit, true);
    if (!theOther->mPaidCost.empty()) mPaidCost = theOther->mPaidCost;
  }
  CopyUnitStateFrom(inOther, inFlag);
}

void KDComplexUnit::TakeOverPlace(const KDComplexUnit& inOther) {
  mProjectileStart = inOther.mProjectileStart;
  // Another footprint stands differently on its tiles: only the place is
  // kept then (the replacement was made on the same tile).
  const int32_t theOwnSize = mUnitClass != nullptr ? mUnitClass->mFootprintSize : 0;
  const int32_t theOtherSize = inOther.mUnitClass != nullptr ? inOther.mUnitClass->mFootprintSize : 0;
  if (theOwnSize == theOtherSize) {
    mModelTransformation = inOther.mModelTransformation;
    mAngularVelocity = inOther.mAngularVelocity;
    mOrientation = inOther.mOrientation;
    mAppearanceOrientation = inOther.mAppearanceOrientation;
    mForceRotation = inOther.mForceRotation;
  }
  mStoredPoint = inOther.mStoredPoint;
  mReferenceHeight = inOther.mReferenceHeight;
  mUpgradeCounters = inOther.mUpgradeCounters;
  mCruiseAltitude = inOther.mCruiseAltitude;
}

void KDComplexUnit::TakeOverValues(const KDComplexUnit& inOther) {
  // Behaviour: a gatherer turning into a fighter, or back, takes the new
  // class's own; a human player's units drop the computer's entries.
  const KDUnitClass* const theClass = mUnitClass;
  if (theClass != nullptr && theClass->mKeepsBehavior != 0) mBehavior = inOther.mBehavior;
  const KDPlayer* const theOwner = GetOwner();
  if (theOwner != nullptr && theOwner->IsHuman() &&
      (mBehavior == KDUnitBehavior::Get(kTkComputerBehaviorA) || mBehavior == KDUnitBehavior::Get(kTkComputerBehaviorB))) {
    mBehavior = nullptr;
  }
  KDUnitBehavior* const theDefault = theClass != nullptr ? theClass->mUnitBehavior : nullptr;
  if (mBehavior != nullptr) {
    if (TkIsGatherer(theClass) != TkIsGatherer(inOther.mUnitClass)) mBehavior = theDefault;
  } else {
    mBehavior = theDefault;
  }
  if (mBehavior == nullptr) mBehavior = KDUnitBehavior::Get(kTkFallbackBehavior);
  if (theClass != nullptr && inOther.mUnitClass != nullptr && theClass->mClassID == inOther.mUnitClass->mClassID) {
    const auto CopyShared = [](std::vector<float>& ioOwn, const std::vector<float>& inTheirs) {
      std::copy_n(inTheirs.begin(), std::min(ioOwn.size(), inTheirs.size()), ioOwn.begin());
    };
    CopyShared(mSubPartValuesA, inOther.mSubPartValuesA);
    CopyShared(mSubPartValuesB, inOther.mSubPartValuesB);
    CopyShared(mWeaponValues, inOther.mWeaponValues);
    CopyShared(mSubPartValuesC, inOther.mSubPartValuesC);
    mWeaponValuesChanged = !mSubPartValuesA.empty() || !mSubPartValuesB.empty() || !mWeaponValues.empty() ||
                                   !mSubPartValuesC.empty()
                               ? 1
                               : 0;
  }
  mCurrentSpeed = inOther.mCurrentSpeed;
  mRandomYawA = inOther.mRandomYawA;
  mRandomYawB = inOther.mRandomYawB;
  mSearchValue = inOther.mSearchValue;
  mNextTargetSearchTime = inOther.mNextTargetSearchTime;
  mWorkCountdown = inOther.mWorkCountdown;
  mHealCountdown = inOther.mHealCountdown;
  mGoalValue = inOther.mGoalValue;
  mSavedValueB = inOther.mSavedValueB;
  mSavedCounter = inOther.mSavedCounter;
  mWallLink = inOther.mWallLink;
  mGroupValue = inOther.mGroupValue;
  mUnloadCountdown = inOther.mUnloadCountdown;
  mNextRangeCheckTime = inOther.mNextRangeCheckTime;
  mMoveSpeedBonus = inOther.mMoveSpeedBonus;
  mCopiedValueC = inOther.mCopiedValueC;
  mSpawnCount = inOther.mSpawnCount;
  mStackedEffectCount = inOther.mStackedEffectCount;
  mVelocity = inOther.mVelocity;
  mCrewHitPoints = inOther.mCrewHitPoints;
  mRottingTime = inOther.mRottingTime;
  mAttackBonus = inOther.mAttackBonus;
  delete mManeuverData;
  mManeuverData = nullptr;
  if (const KDCUPhysicsManeuverData* const theTheirs = inOther.mManeuverData; theTheirs != nullptr) {
    mManeuverData = new KDCUPhysicsManeuverData;
    KDCUPhysicsManeuverData& theOwn = *mManeuverData;
    theOwn.mStartOrientation = theTheirs->mStartOrientation;
    theOwn.mCurrentOrientation = theTheirs->mCurrentOrientation;
    theOwn.mStartPoint = theTheirs->mStartPoint;
    theOwn.mTargetPoint = theTheirs->mTargetPoint;
    theOwn.mPhaseAngle = theTheirs->mPhaseAngle;
    theOwn.mProgress = theTheirs->mProgress;
    theOwn.mStartRoll = theTheirs->mStartRoll;
    theOwn.mCurrentRoll = theTheirs->mCurrentRoll;
    theOwn.mSpeedUp = theTheirs->mSpeedUp;
    theOwn.mRestPercent = theTheirs->mRestPercent;
    theOwn.mDone = theTheirs->mDone;
    theOwn.mDirection = theTheirs->mDirection;
    theOwn.mStarted = theTheirs->mStarted;
    theOwn.mSegmentLengths = theTheirs->mSegmentLengths;
    theOwn.mManeuverKind = theTheirs->mManeuverKind;
  }
  TakeOverExperience(inOther);
  mComputerAttackerCount = inOther.mComputerAttackerCount;
  mAttackerCount = inOther.mAttackerCount;
  TakeOverAnimation(const_cast<KDComplexUnit&>(inOther));
  // Values paired with a maximum keep their share of the new maximum.
  mStoredHitPoints = TkShare(inOther.mStoredHitPoints, inOther.GetMaxHitPoints(), GetMaxHitPoints());
  mSpecialEnergy = TkShare(inOther.mSpecialEnergy, KDGetUnitMaxEnergy(&inOther), KDGetUnitMaxEnergy(this));
  mFlightTime = TkShare(inOther.mFlightTime, inOther.mClassUpgrade != nullptr ? inOther.mClassUpgrade->mFlightTime : 0,
                        mClassUpgrade != nullptr ? mClassUpgrade->mFlightTime : 0);
  mTargetIndexB = inOther.mTargetIndexB;
  mGoalValueB = inOther.mGoalValueB;
  mAmmunition = inOther.mAmmunition;
  mBombsDropped = inOther.mBombsDropped;
  mIdleTimerOffset = inOther.mIdleTimerOffset;
  mIdleVariantPlayed = inOther.mIdleVariantPlayed;
  mAcceptsOrders = inOther.mAcceptsOrders;
  mIsCamouflaged = inOther.mIsCamouflaged;
  mAnimationValue = inOther.mAnimationValue;
  mRegistrationTime = inOther.mRegistrationTime;
  mPlacementValue = inOther.mPlacementValue;
  mCanPassThrough = inOther.mCanPassThrough;
  mCapabilityFlag = inOther.mCapabilityFlag;
  mSavedValueC = inOther.mSavedValueC;
  mGateFlag = inOther.mGateFlag;
  mLastCastCalamity = inOther.mLastCastCalamity;
  mCopiedValue = inOther.mCopiedValue;
  mLastMapPosition = inOther.mLastMapPosition;
  mReferencePoint2D = inOther.mReferencePoint2D;
  mIsDisabled = inOther.mIsDisabled;
  mIsDeletable = inOther.mIsDeletable;
  mWasEverComplete = inOther.mWasEverComplete;
  mClearanceGranted = inOther.mClearanceGranted;
  mIsComplete = inOther.mIsComplete;
  mLaunchPointIndex = 0;
  mAlternateAttack = 0;
  mPaceFactor = inOther.mPaceFactor;
  mLongTimer = inOther.mLongTimer;
  mCopiedValueD = inOther.mCopiedValueD;
  mCopiedValueE = inOther.mCopiedValueE;
  mMarkFlag = inOther.mMarkFlag;
  mGoalFlagB = inOther.mGoalFlagB;
}

void KDComplexUnit::TakeOverExperience(const KDComplexUnit& inOther) {
  // One level below, then the setter promotes it back with the level's
  // hit points, scale and effect of this class.
  mRank = inOther.mRank > 0 ? static_cast<uint16_t>(inOther.mRank - 1) : 0;
  SetExperience(inOther.mExperience);
  // A class or owner whose setter does not promote keeps the level the
  // unit had earned: it is never lost to the change.
  if (mRank < inOther.mRank) mRank = inOther.mRank;
}

void KDComplexUnit::TakeOverAnimation(KDComplexUnit& ioOther) {
  StopUnitSound(1);
  if (ioOther.mHitPoints <= 0) return;
  const RTSUnitDescriptor* const theDescriptor = GetDescriptor();
  const int32_t theSlot = ioOther.mAnimation;
  const bool theShown = !ioOther.IsHidden();
  mGraphicsFrame = ioOther.mGraphicsFrame;
  if (theShown && !TkFrameInSlot(theDescriptor, theSlot, mGraphicsFrame)) mGraphicsFrame = TkFirstFrame(theDescriptor, theSlot);
  // A gatherer goes on in the frame it was at; others start the slot anew.
  PlayAnimation(theSlot, TkIsGatherer(mUnitClass) ? mGraphicsFrame : -1, 0, true);
  mAnimationState = theSlot;
  // The sound the other unit plays goes on as this unit's.
  StopUnitSound(1);
  mSoundInstance = ioOther.mSoundInstance;
  mSoundDefinition = ioOther.mSoundDefinition;
  ioOther.mSoundInstance = nullptr;
  ioOther.mSoundDefinition = nullptr;
  if (theShown && !TkFrameInSlot(theDescriptor, theSlot, mGraphicsFrame)) mGraphicsFrame = TkFirstFrame(theDescriptor, theSlot);
  if (theDescriptor != nullptr && theSlot >= 0 && theSlot < static_cast<int32_t>(RTSUnitDescriptor::kSlotCount) &&
      mGraphicsFrame >= 0) {
    mPhysicsFrame = static_cast<int32_t>(
        theDescriptor->GetModelFrame(static_cast<uint32_t>(theSlot), static_cast<uint32_t>(mGraphicsFrame)));
  }
}

void KDComplexUnit::TakeOverLinks(KDComplexUnit& ioOther) {
  // The airfield the aircraft lands at is an uncounted link, as elsewhere.
  mLandingAirfield = ioOther.mLandingAirfield;
  KDComplexUnit* const theContainer = ioOther.mContainer;
  if (theContainer == nullptr) return;
  if (theContainer->HasCargoUnit(&ioOther)) {
    // The carrier holds this unit in the other's place; it is carried as
    // the other was, off the map or shown on the carrier.
    theContainer->ReplacePassengerEntry(&ioOther, this);
    KDComplexUnit::TakeOffMap(this, false);
    if (ioOther.TestStateBit(kTkOnContainerBit)) {
      SetStateBit(kTkOnContainerBit, true);
      GE3DPoint thePoint;
      GetPositionOnContainer(thePoint);
      SetPosition(thePoint, true);
    }
  } else if (mContainer != theContainer) {
    ReplaceReference(mContainer, theContainer);
  }
}

void KDComplexUnit::TakeOverEffects(KDComplexUnit& ioOther, const std::vector<int32_t>& inRunning) {
  KDUnitClass* const theClass = mUnitClass;
  if (theClass == nullptr) return;
  // A building whose look changed with the class shows its new look.
  if (!IsHidden() && theClass->IsBuilding() &&
      (mClassUpgrade != ioOther.mClassUpgrade || theClass != ioOther.mUnitClass)) {
    if (ioOther.mUnitClass != nullptr) ioOther.mUnitClass->StopUnitEffects(kTkClassLookEffect, &ioOther);
    theClass->StopUnitEffects(kTkClassLookEffect, this);
    theClass->StartUnitEffects(kTkClassLookEffect, 0, this, nullptr, false);
  }
  for (const int32_t theEvent : inRunning) {
    if (TkRestartsEffect(theEvent)) theClass->StartUnitEffects(theEvent, 0, this, nullptr, false);
  }
  if (TestStateBit(kTkHiddenMarkBit)) theClass->StartUnitEffects(kTkHiddenMarkEffect, 0, this, nullptr, false);
}

void KDComplexUnit::TakeOverOrders(KDComplexUnit& ioOther, bool inFlag) {
  // The action goes on where the class has it; a dead unit's does not.
  if (ioOther.mHitPoints > 0 && ioOther.mActionID != kkdaidDead && ioOther.mPlayer == mPlayer) {
    if (SetAction(ioOther.mActionID) == 0) SetAction(kkdaidIdle);
    mPhysicsAction = ioOther.mPhysicsAction;
    mPhysicsOrder = ioOther.mPhysicsOrder;
  }
  // Each queue both have: the other's goals, cloned in order; an unload
  // order of the same owner now names this unit as the transport.
  const size_t theQueues = std::min(mGoalQueues.size(), ioOther.mGoalQueues.size());
  for (uint32_t q = 0; q < theQueues; ++q) {
    ClearGoals(q);
    const KDGoalQueueContainer& theTheirs = ioOther.mGoalQueues[q];
    for (size_t g = 0; g < theTheirs.GetCount(); ++g) {
      std::unique_ptr<KDUnitGoal> theClone = theTheirs.GetAt(g)->Clone();
      if (theClone == nullptr) continue;
      if (theClone->mGoalType == kkdugtUnloadTransport && ioOther.mPlayer == mPlayer) {
        theClone->ReplaceUnitReference(&ioOther, this, this);
      }
      theClone->AttachToUnit(this);
      AddGoal(std::move(theClone), q);
    }
  }
  mWaypoints = ioOther.mWaypoints;
  // The auto-cast mark follows this unit's own lists, which start empty.
  mStateBits = (ioOther.mStateBits & ~(1u << kStateBitAutoCast)) |
               (mAutoCastAbilities.empty() ? 0u : 1u << kStateBitAutoCast);
  mProductionQueue = ioOther.mProductionQueue;
  SetResearchItem(ioOther.mResearchItem);
  mProductionTimeLeft = ioOther.mProductionTimeLeft;
  ioOther.SetStateBit(kTkReplacedBit, true);
  TakeOverZones(ioOther, inFlag);
  // Passing through and the capability stay with the unit that had them.
  if (ioOther.mCanPassThrough != 0) {
    mCanPassThrough = 1;
    SetStateBit(kTkPassThroughBit, true);
  }
  if (ioOther.mCapabilityFlag != 0) {
    mCapabilityFlag = 1;
    SetStateBit(kTkCapabilityBit, true);
  }
  TakeOverLinks(ioOther);
  UpdateCurrentGoal();
  UpdatePrimaryGoal();
  // The name: the other's own name carries over as it is (its display name
  // asked without the class name would leave it out).
  if (mOwnName != nullptr || ioOther.mOwnName != nullptr) {
    if (mOwnName == nullptr) mOwnName = std::make_unique<UWideString>();
    if (ioOther.mOwnName != nullptr) {
      *mOwnName = *ioOther.mOwnName;
    } else {
      ioOther.GetDisplayName(*mOwnName, false);
    }
  }
  if (ioOther.mWorkTarget != nullptr && ioOther.mWorkTarget->mHitPoints > 0) SetWorkTarget(ioOther.mWorkTarget);
  if (KDComplexUnit* const theFollowed = ioOther.mFollowedUnit; theFollowed != nullptr) {
    SetFollowedUnit(theFollowed);
    ioOther.SetFollowedUnit(nullptr);
  }
  ioOther.HandOverFollowers(this);
}
