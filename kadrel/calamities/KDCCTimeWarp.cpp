// The time warp: flicker, away, back, flicker.
#include "kadrel/calamities/KDCCTimeWarp.h"

#include "engine/se/SESMInstanceNode.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassTypes.h"

namespace {

// Gives null both for a missing target and for a target that is not a complex unit, so callers
// need a single test.
KDComplexUnit* WarpedUnit(const KDCalamity& inCalamity) {
  return inCalamity.mTargetUnit != nullptr ? inCalamity.mTargetUnit->mComplexUnit : nullptr;
}

// Being off the map counts as gone, so this test fits only before the unit leaves. Update tests
// the hit points instead, because a warped unit is off the map while it is away.
bool IsWarpTargetGone(const KDComplexUnit* inUnit) {
  return inUnit == nullptr || inUnit->mTileX == kRTSOffMap || inUnit->mHitPoints <= 0;
}

void SetWarpTint(KDComplexUnit& ioUnit, const GEColor& inColor) {
  ioUnit.mTintColor = inColor;
  ioUnit.mIsTinted = 1;
}

/// The sound's place: the unit's model height above the point, less the
/// model height that is not known here, plus 0.2.
GE3DPoint WarpSoundPoint(const GE3DPoint& inPoint) { return GE3DPoint{inPoint.x, inPoint.y, inPoint.z + 0.2f}; }

}  // namespace

void KDCCTimeWarp::InitFromDatabaseRecord(const KDRecord& inRecord) {
  CopyCommonFields(inRecord);
  mFirstSound = KDCalamityRecordSound(inRecord, 0);
  mWarpSound = KDCalamityRecordSound(inRecord, 1);
  mReturnRadius = static_cast<int32_t>(KDBoundedTiles(inRecord.GetInt32(KDCalamityLayout::kKindIntegers, 0)));
}

void KDCCTimeWarp::PrepareCalamity(KDCalamity& ioCalamity) {
  const KDComplexUnit* const theUnit = WarpedUnit(ioCalamity);
  if (ioCalamity.mTargetUnit != nullptr) {
    if (IsWarpTargetGone(theUnit)) {
      ioCalamity.mInteger2 = -1;
      // With both flags set neither phase is left to run: Finish brings a unit back only when
      // mBool1 is set and mBool2 is not.
      ioCalamity.mBool1 = ioCalamity.mBool2 = 1;
    } else {
      ioCalamity.mTileX = theUnit->mTileX;
      ioCalamity.mTileY = theUnit->mTileY;
      ioCalamity.mBool1 = ioCalamity.mBool2 = 0;
    }
  }
  // A countdown of 0 makes the tint switch on the first update in which the unit flickers.
  ioCalamity.mFloat1 = 0.0f;
}

// Orders are dropped here and the goal queues are emptied again in Finish, so the unit does not
// resume old work after the warp.
bool KDCCTimeWarp::Start(KDCalamity& ioCalamity) {
  KDComplexUnit* const theUnit = WarpedUnit(ioCalamity);
  if (theUnit == nullptr) return false;
  if (theUnit->mHitPoints <= 0) {
    ioCalamity.mInteger2 = -1;
    return false;
  }
  theUnit->SetDisabled(true);
  theUnit->CancelAllOrders();
  return true;
}

int32_t KDCCTimeWarp::Update(KDCalamity& ioCalamity, float inElapsed) {
  // Taken before the time advances, so that the step across kFlickerStart can be recognised below.
  const float theBefore = ioCalamity.mElapsedTime;
  const int32_t theStatus = AdvanceTime(ioCalamity, inElapsed, -1);
  // Both sound slots are filled only by StartWarpSound, which does nothing without a warp sound.
  if (mWarpSound != nullptr) {
    UpdateSound(ioCalamity, -1.0f, true);
    UpdateSound(ioCalamity, -1.0f, false);
  }
  KDComplexUnit* const theUnit = WarpedUnit(ioCalamity);
  if (theUnit == nullptr || theUnit->mHitPoints < 1) {
    ioCalamity.mInteger2 = -1;
  } else if (ioCalamity.mInteger2 != -1) {
    const float theNow = ioCalamity.mElapsedTime;
    // True only in the update that crosses the mark. A step from 0 to 50 passes 10 and starts the
    // flicker; the next, from 50 to 100, does not start it again.
    if (theBefore < kFlickerStart && kFlickerStart <= theNow) {
      theUnit->mFlickering = 1;
      StartWarpSound(WarpSoundPoint(theUnit->GetPosition()), ioCalamity, true);
    }
    if (theNow >= kLeaveTime && ioCalamity.mBool1 == 0) {
      ioCalamity.RemoveVisualEffect(true);
      SendAway(ioCalamity);
      // If SendAway found the unit gone it has already set both flags, so the return below is
      // skipped in this same update.
      ioCalamity.mBool1 = 1;
    }
    // With a duration of 10000 the return is due at 7000. With 5000 it is due at 2000, but waits
    // for the departure at 3000 and then runs in the same update.
    if (theNow >= mDuration - kLeaveTime && ioCalamity.mBool1 != 0 && ioCalamity.mBool2 == 0) {
      BringBack(ioCalamity);
      ioCalamity.mBool2 = 1;
    }
    // While the unit is away the flag is 0, which keeps the countdown from touching mFloat1 while
    // it holds the height.
    if (theUnit->mFlickering != 0) {
      ioCalamity.mFloat1 -= inElapsed;
      if (ioCalamity.mFloat1 <= 0.0f) {
        // A tint other than the warp tint switches to it, so the first change always shows the
        // warp colour.
        SetWarpTint(*theUnit, theUnit->mTintColor == kkdWarpTint ? kkdNoWarpTint : kkdWarpTint);
        // The tint changes every 300 ms up to 1500 ms, then every 75 ms, including after the
        // return.
        ioCalamity.mFloat1 = theNow <= kLeaveTime * 0.5f ? kLeaveTime * 0.1f : kLeaveTime * 0.025f;
      }
    }
  }
  return ioCalamity.mInteger2 == -1 ? kkdCalamityFinished : theStatus;
}

void KDCCTimeWarp::SendAway(KDCalamity& ioCalamity) {
  KDComplexUnit* const theUnit = WarpedUnit(ioCalamity);
  if (IsWarpTargetGone(theUnit)) {
    ioCalamity.mInteger2 = -1;
    ioCalamity.mBool1 = ioCalamity.mBool2 = 1;
    return;
  }
  // Must be cleared before mFloat1 takes the height below, or the countdown in Update would eat
  // into it.
  theUnit->mFlickering = 0;
  const GE3DPoint thePosition = theUnit->GetPosition();
  // Height, yaw and position are read while the unit still stands on the map. At z 30 over ground
  // at 12 the stored height is 18.
  ioCalamity.mFloat1 = thePosition.z - KDCalamityGroundHeight(thePosition.x, thePosition.y);
  ioCalamity.mFloat2 = theUnit->mOrientation.mYaw;
  ioCalamity.SetTargetLocation(thePosition, true);
  KDSendCalamityUnitOffMap(*theUnit);
}

void KDCCTimeWarp::BringBack(KDCalamity& ioCalamity) {
  KDComplexUnit* const theUnit = WarpedUnit(ioCalamity);
  if (theUnit == nullptr) return;
  theUnit->mFlickering = 1;
  GE3DPoint thePoint;
  // The search starts from the tile noted by PrepareCalamity, not from the location that SendAway
  // stored.
  if (!KDFindPlacementNearPoint(*theUnit, ioCalamity.mTileX, ioCalamity.mTileY, mReturnRadius, thePoint)) {
    theUnit->Kill(true, false, false, false, nullptr);
    return;
  }
  const KDUnitClass* const theClass = theUnit->mUnitClass;
  // A flyer keeps its old height over the new ground: 18 stored over ground at 20 gives z 38.
  // Water units let their class set the height, and others keep the z of the placement. Air is
  // tested first, so a class with both bits is treated as a flyer.
  if (theClass != nullptr && (theClass->mMovementDomain & kkdmdAir) != 0) {
    thePoint.z = KDCalamityGroundHeight(thePoint.x, thePoint.y) + ioCalamity.mFloat1;
  } else if (theClass != nullptr && (theClass->mMovementDomain & kkdmdWater) != 0) {
    UMVector3 theAdjusted{thePoint.x, thePoint.y, thePoint.z};
    theUnit->mUnitClass->AdjustPlacementHeight(theAdjusted);
    thePoint = GE3DPoint{theAdjusted.x, theAdjusted.y, theAdjusted.z};
  }
  // Started after the height is settled, so that the sound comes from where the unit will stand.
  StartWarpSound(WarpSoundPoint(thePoint), ioCalamity, false);
  KDReturnCalamityUnitToMap(*theUnit, thePoint, ioCalamity.mFloat2);
}

// The departure uses the first slot and the return the second, so the return does not take the
// place of a departure sound still playing.
void KDCCTimeWarp::StartWarpSound(const GE3DPoint& inPoint, KDCalamity& ioCalamity, bool inFirst) {
  if (mWarpSound == nullptr) return;
  SESMInstanceNode* const theNode = mWarpSound->StartInstanceAt(inPoint);
  if (theNode == nullptr) return;
  inFirst ? ioCalamity.SetSound1(theNode) : ioCalamity.SetSound2(theNode);
  theNode->Dereference();
}

void KDCCTimeWarp::Finish(KDCalamity& ioCalamity) {
  KDComplexUnit* const theUnit = WarpedUnit(ioCalamity);
  if (KDCalamityUnitAlive(theUnit) && ioCalamity.mBool1 != 0 && ioCalamity.mBool2 == 0) {
    BringBack(ioCalamity);
    ioCalamity.mBool2 = 1;
  }
  // Tested again because BringBack kills a unit that has no place to return to.
  if (KDCalamityUnitAlive(theUnit)) {
    theUnit->mFlickering = 0;
    // No unit keeps the warp's colour after it.
    SetWarpTint(*theUnit, kkdNoWarpTint);
    theUnit->ClearPendingTargets();
    // All queues are emptied before the unit is enabled, then it gets a fresh action: circling for
    // kind 3, idle for the rest. DispatchAction comes last so that it works on the new action.
    for (uint32_t q = 0; q < KDComplexUnit::GetGoalQueueCount(theUnit->mUnitClass); ++q) theUnit->ClearGoals(q);
    theUnit->AdvanceGoal(0);
    theUnit->SetDisabled(false);
    theUnit->SetAction(theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mKind == 3 ? kkdaidCircle : kkdaidIdle);
    if (theUnit->mUnitClass != nullptr) theUnit->mUnitClass->DispatchAction(theUnit);
  } else {
    ioCalamity.mInteger2 = -1;
  }
  ioCalamity.StopSound1();
  ioCalamity.StopSound2();
}

// Rebuilds the flag from the saved phase: at 1500 ms and not yet gone it is 1, while away 0, and
// after the return 1. A 1 while away would let Update count down the stored height.
void KDCCTimeWarp::OnCalamityLoaded(KDCalamity& ioCalamity) {
  KDComplexUnit* const theUnit = WarpedUnit(ioCalamity);
  if (theUnit == nullptr || ioCalamity.mInteger2 == -1) return;
  const bool theBeforeLeaving = ioCalamity.mElapsedTime >= kFlickerStart && ioCalamity.mBool1 == 0;
  theUnit->mFlickering = theBeforeLeaving || ioCalamity.mBool2 != 0 ? 1 : 0;
}

void KDCCTimeWarp::ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) {
  ioCalamity.ReplaceUnitReferences(inOld, inNew);
}

bool KDCCTimeWarp::IsValidTargetUnit(KDComplexUnit* inCaster, KDUnit* inTarget) {
  // Compared by complex unit, so without a caster a target that has no complex unit is refused as
  // well.
  return inTarget != nullptr && inTarget->HasWorldLink() && inTarget->mComplexUnit != inCaster &&
         KDInCalamityTargetSet(*this, inTarget);
}

void KDCCTimeWarp::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  KDAcquireCalamitySounds({mFirstSound, mWarpSound});
}

void KDCCTimeWarp::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mFirstSound, mWarpSound});
}
