// The teleport: disabled, away, back near the target.
#include "kadrel/calamities/KDCCTeleport.h"

#include <algorithm>
#include <cmath>

#include "engine/se/SESMInstanceNode.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

// Takes a living caster off the map and sets it down again, driven by the calamity's elapsed time.
// Start disables the caster, Update calls Depart and later Arrive, and Finish makes up an arrival
// that has not happened yet. The steps share two flags on the calamity, mBool1 for departed and
// mBool2 for arrived, which PrepareCalamity must clear before the first update. Each flag is set
// right after its step, so neither step runs twice.
void KDCCTeleport::InitFromDatabaseRecord(const KDRecord& inRecord) {
  using namespace KDCalamityLayout;
  CopyCommonFields(inRecord);
  mDepartureSound = KDCalamityRecordSound(inRecord, 0);
  mArrivalSound = KDCalamityRecordSound(inRecord, 1);
  mHitPointFactor = inRecord.GetFloat(kKindParameters, 0);
  mSearchRadius = static_cast<int32_t>(KDBoundedTiles(inRecord.GetInt32(kKindIntegers, 0)));
}

void KDCCTeleport::PrepareCalamity(KDCalamity& ioCalamity) {
  ioCalamity.mBool1 = 0;
  ioCalamity.mBool2 = 0;
}

bool KDCCTeleport::Start(KDCalamity& ioCalamity) {
  KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity);
  if (!KDCalamityUnitAlive(theCaster)) return false;
  theCaster->SetDisabled(true);
  KDStartCalamitySound(ioCalamity, mDepartureSound);
  return true;
}

int32_t KDCCTeleport::Update(KDCalamity& ioCalamity, float inElapsed) {
  // The status is kept and returned only at the end, so the update that uses up the time still
  // runs any phase that has come due.
  const int32_t theStatus = AdvanceTime(ioCalamity, inElapsed, -1);
  UpdateSound(ioCalamity, -1.0f, true);
  UpdateSound(ioCalamity, -1.0f, false);
  if (!KDCalamityUnitAlive(ioCalamity.mCaster)) return kkdCalamityFinished;
  if (ioCalamity.mElapsedTime >= kPhaseTime && ioCalamity.mBool1 == 0) {
    Depart(ioCalamity);
    ioCalamity.mBool1 = 1;
  }
  // With a duration of 3000 the arrival is due at 1000, before the departure at 2000. The test of
  // mBool1 holds it back until 2000, when both run in this order.
  if (ioCalamity.mElapsedTime >= mDuration - kPhaseTime && ioCalamity.mBool1 != 0 && ioCalamity.mBool2 == 0) {
    Arrive(ioCalamity);
    ioCalamity.mBool2 = 1;
  }
  return theStatus;
}

void KDCCTeleport::Depart(KDCalamity& ioCalamity) {
  KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity);
  if (!KDCalamityUnitAlive(theCaster)) return;
  theCaster->SetDisabled(true);
  // Taking it off the map remembers where it stood (mLastMapPosition).
  KDSendCalamityUnitOffMap(*theCaster);
}

// Rounds to the nearest whole number: 75 hit points at a factor of 0.5 give 37.5, plus 0.5 is 38,
// so 38.
int32_t KDCCTeleport::GetArrivalHitPoints(int32_t inHitPoints) const {
  const float theValue = std::floor(static_cast<float>(inHitPoints) * mHitPointFactor + 0.5f);
  // Written as a negated comparison so that a NaN also ends up as 1.
  if (!(theValue >= 1.0f)) return 1;
  // The cap stays below the int32 limit of 2147483647, since converting a larger float is
  // undefined.
  return theValue >= 2.0e9f ? 2000000000 : static_cast<int32_t>(theValue);
}

void KDCCTeleport::Arrive(KDCalamity& ioCalamity) {
  KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity);
  if (!KDCalamityUnitAlive(theCaster)) return;
  if (mArrivalSound != nullptr) {
    // The sound plays at the exact target point before a place is searched for, so it is heard
    // there even when the caster lands elsewhere or finds no place.
    if (SESMInstanceNode* const theNode = mArrivalSound->StartInstanceAt(ioCalamity.mTargetLocation); theNode != nullptr) {
      ioCalamity.SetSound2(theNode);
      theNode->Dereference();
    }
  }
  const U2DPoint theTarget = KDCalamityTileOf(ioCalamity.mTargetLocation);
  const U2DPoint theLeft = KDCalamityTileOf(theCaster->mLastMapPosition);
  GE3DPoint thePoint;
  // The second search, around the tile the caster left, runs only when the first fails, so
  // thePoint comes from whichever search succeeded.
  if (!KDFindPlacementNearPoint(*theCaster, theTarget.mX, theTarget.mY, mSearchRadius, thePoint) &&
      !KDFindPlacementNearPoint(*theCaster, theLeft.mX, theLeft.mY, mSearchRadius, thePoint)) {
    theCaster->Kill(true, false, false, false, nullptr);
    return;
  }
  KDReturnCalamityUnitToMap(*theCaster, thePoint, theCaster->mOrientation.mYaw);
  // The share is taken from the hit points the caster has now, so a change while it was away
  // counts too.
  theCaster->SetHitPoints(GetArrivalHitPoints(theCaster->mHitPoints), true);
  theCaster->SetDisabled(false);
}

void KDCCTeleport::Finish(KDCalamity& ioCalamity) {
  if (ioCalamity.mBool1 != 0 && ioCalamity.mBool2 == 0) {
    Arrive(ioCalamity);
    ioCalamity.mBool2 = 1;
  }
  // Arrive can return early without enabling the caster, so every end of the power enables it
  // here.
  if (KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity); theCaster != nullptr) theCaster->SetDisabled(false);
  ioCalamity.StopSound1();
  ioCalamity.StopSound2();
}

void KDCCTeleport::ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) {
  ioCalamity.ReplaceUnitReferences(inOld, inNew);
}

// Ground at a height of exactly 0 still counts as dry; only heights below 0 are refused.
bool KDCCTeleport::IsValidTargetTile(KDComplexUnit*, KDUnit*, int32_t inTileX, int32_t inTileY) {
  if (gWorld.mMap == nullptr) return false;
  if (KDCalamityGroundHeight(static_cast<float>(inTileX), static_cast<float>(inTileY)) < 0.0f) return false;
  return gWorld.mMap->IsAreaInsideMap(inTileX, inTileY, 2.0f);
}

void KDCCTeleport::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  KDAcquireCalamitySounds({mDepartureSound, mArrivalSound});
}

void KDCCTeleport::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mDepartureSound, mArrivalSound});
}
