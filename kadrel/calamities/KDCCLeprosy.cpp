// The leprosy kind: the landing on a square of tiles and its helper.
#include "kadrel/calamities/KDCCLeprosy.h"

#include <algorithm>
#include <vector>

#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/calamities/KDContagionHelper.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {

/// The calamity-immunity area-effect kind.
constexpr int32_t kImmunityZoneKind = 3;

}  // namespace

// CopyCommonFields runs first, then the kind's own columns are read. The functor is built before
// mDamagePerStep, mRecordValue192 and mSquareSide are assigned, so its constructor must take such
// values from the record and not from this object.
void KDCCLeprosy::InitFromDatabaseRecord(const KDRecord& inRecord) {
  using namespace KDCalamityLayout;
  CopyCommonFields(inRecord);
  mLoopSound = KDCalamityRecordSound(inRecord, 0);
  mCastEffect = KDCalamityRecordEffect(inRecord);
  mFunctor = std::make_unique<KDLeprosyFunctor>(*this, inRecord);
  mDamagePerStep = inRecord.GetInt32(kKindIntegers, 1);
  mRecordValue192 = inRecord.GetInt32(kKindIntegers, 3);
  mSquareSide = KDBoundedTiles(inRecord.GetInt32(kKindIntegers, 0));
  mAffectedUnitFlags = 2;
}

bool KDCCLeprosy::Start(KDCalamity& ioCalamity) {
  // mInteger1 keeps the helper's handle for Update, InfectArea and Finish. A result of -1 refuses
  // the cast before an effect or sound has been started.
  ioCalamity.mInteger1 = KDCreateCalamityHelper(mFunctor.get(), ioCalamity, nullptr);
  if (ioCalamity.mInteger1 == -1) return false;
  const GE3DPoint theLaunch = ioCalamity.mCaster != nullptr ? ioCalamity.mCaster->GetPosition() : ioCalamity.mTargetLocation;
  if (gCalamityEffects != nullptr && mCastEffect >= 0) {
    // The effect stands over the target point but at the caster's height; without a caster it
    // takes the target's own height.
    const GE3DPoint thePoint{ioCalamity.mTargetLocation.x, ioCalamity.mTargetLocation.y, theLaunch.z};
    ioCalamity.mEffectInstanceID = gCalamityEffects->StartEffect(mCastEffect, thePoint, 1.0f);
  }
  KDStartCalamitySound(ioCalamity, mLoopSound);
  return true;
}

int32_t KDCCLeprosy::Update(KDCalamity& ioCalamity, float inElapsed) {
  const int32_t theStatus = AdvanceTime(ioCalamity, inElapsed, ioCalamity.mInteger1);
  ioCalamity.RemoveVisualEffect(false);
  // mBool1 is the landing latch, cleared by PrepareCalamity. The landing doesn't look at
  // theStatus, so a power that finishes in its first step still infects. The latch is set even
  // when InfectArea returns early, so a failed landing isn't tried again.
  if (ioCalamity.mBool1 == 0) {
    InfectArea(ioCalamity);
    ioCalamity.mBool1 = 1;
  }
  UpdateSound(ioCalamity, -1.0f, true);
  return theStatus;
}

void KDCCLeprosy::InfectArea(KDCalamity& ioCalamity) {
  KDContagionHelper* const theHelper = KDFindCalamityHelper(ioCalamity.mInteger1);
  if (theHelper == nullptr || gWorld.mMap == nullptr) return;
  const U2DPoint theCentre = KDCalamityTileOf(ioCalamity.mTargetLocation);
  std::vector<U2DPoint> theSquare;
  // The division drops the remainder: sides of 4 and 5 both pass 2.
  KDGetTilesInSquare(theCentre.mX, theCentre.mY, static_cast<int32_t>(mSquareSide / 2), true, theSquare);
  std::vector<U2DPoint> theTiles;
  for (const U2DPoint& theTile : theSquare) {
    // Tiles beyond the map's edge have no tile object and are dropped before units are collected.
    if (gWorld.mMap->GetTile(theTile.mX, theTile.mY) != nullptr) theTiles.push_back(theTile);
  }
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsOnTileList(theTiles, theUnits);
  // Without a caster the calamity's own player judges the relation, as the
  // one-time area kinds do.
  const KDPlayer* theJudge = KDCalamityCasterPlayer(ioCalamity);
  if (theJudge == nullptr) theJudge = KDCalamityPlayer(ioCalamity);
  for (auto theIt = theUnits.rbegin(); theIt != theUnits.rend(); ++theIt) {
    KDUnit* const theUnit = *theIt;
    // A negative unit set means that nobody is eligible. It has to be tested before the cast,
    // which would turn -1 into a huge index.
    if (theUnit->mUnitClass == nullptr || mTargetUnitSet < 0 ||
        !theUnit->mUnitClass->IsInUnitSet(static_cast<uint32_t>(mTargetUnitSet))) {
      continue;
    }
    // With neither a caster's player nor a calamity's player there is no judge, and no unit is
    // infected.
    if (theJudge == nullptr || !theJudge->HasRelation(theUnit->GetOwner(), mTargetRelation)) continue;
    // Immunity is asked only if the power can be blocked by it. A unit without a complex unit
    // skips the zone test and is infected.
    if (mBlockedByImmunity != 0 && theUnit->mComplexUnit != nullptr &&
        theUnit->mComplexUnit->IsAffectedByZone(kImmunityZoneKind, true)) {
      continue;
    }
    theHelper->Infect(theUnit, true);
  }
}

void KDCCLeprosy::Finish(KDCalamity& ioCalamity) {
  ioCalamity.StopSound1();
  ioCalamity.StopSound2();
  ioCalamity.RemoveVisualEffect(false);
  // The helper goes last, and its handle in mInteger1 is not reset, so it must not be used after
  // this.
  KDDestroyCalamityHelper(ioCalamity.mInteger1);
}

bool KDCCLeprosy::IsValidTargetTile(KDComplexUnit*, KDUnit*, int32_t inTileX, int32_t inTileY) {
  // Here the half side is rounded up, unlike in InfectArea: a side of 5 asks for a margin of 3
  // while the landing passes 2.
  return gWorld.mMap != nullptr &&
         gWorld.mMap->IsAreaInsideMap(inTileX, inTileY, static_cast<float>((mSquareSide + 1) / 2));
}

void KDCCLeprosy::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  KDAcquireCalamitySounds({mLoopSound});
}

void KDCCLeprosy::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mLoopSound});
}

void KDCCLeprosy::PrepareCalamity(KDCalamity& ioCalamity) { ioCalamity.mBool1 = 0; }
