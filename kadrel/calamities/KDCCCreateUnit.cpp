// The create-unit power: the unit, its footprint test and the push.
#include "kadrel/calamities/KDCCCreateUnit.h"

#include "engine/u/U2DPoint.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/calamities/KDCalamityUnits.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"

namespace {

/// The unit effect a raised unit shows.
constexpr int32_t kRisingEffect = 159;

}  // namespace

// The class read here serves the tile test, the clearing before the cast and the creation, so all
// three work on the same footprint.
void KDCCCreateUnit::InitFromDatabaseRecord(const KDRecord& inRecord) {
  CopyCommonFields(inRecord);
  mCreatedClass = inRecord.GetInt32(KDCalamityLayout::kUnitClass);
  mSound = KDCalamityRecordSound(inRecord, 0);
}

int32_t KDCCCreateUnit::Update(KDCalamity& ioCalamity, float inElapsed) {
  ioCalamity.mElapsedTime += inElapsed;
  // The target unit doubles as the record that the unit was made. A failed creation leaves it
  // null, and the next update tries again until the duration is over.
  if (ioCalamity.mTargetUnit == nullptr) CreateUnit(ioCalamity);
  // With a duration of 1000 and ticks of 100, the tenth update reaches 1000 and goes on; the
  // eleventh ends the calamity.
  return ioCalamity.mElapsedTime > mDuration ? kkdCalamityFinished : 0;
}

void KDCCCreateUnit::CreateUnit(KDCalamity& ioCalamity) const {
  const U2DPoint theTile = KDCalamityTileOf(ioCalamity.mTargetLocation);
  KDUnit* const theUnit = KDCreateUnitForCalamity(ioCalamity, mCreatedClass, theTile.mX, theTile.mY, 0);
  if (theUnit == nullptr) return;
  KDCompleteCalamityUnit(theUnit, false);
  theUnit->StartEffect(kRisingEffect, 0, nullptr);
  // An unknown class only skips the push; the unit made above stays.
  if (const KDUnitClass* const theClass = KDGetUnitClass(mCreatedClass); theClass != nullptr) {
    KDPushUnitsOutOfFootprint(*theClass, theTile.mX, theTile.mY, true, false);
  }
  // Stops Update from making a second unit, and must come before the maker's reference is given
  // up.
  ioCalamity.SetTargetUnit(theUnit);
  // The maker's reference: the calamity and the world hold their own.
  theUnit->Dereference();
  // The result differs between the players' machines, so it may decide the sound but nothing in
  // the simulation.
  const KDPlayer* const thePlayer = KDCalamityPlayer(ioCalamity);
  if (thePlayer != nullptr && thePlayer->IsLocalPlayer() && mSound != nullptr) mSound->PlayOneShotDefault();
}

void KDCCCreateUnit::PrepareCast(KDComplexUnit* inCaster, int32_t inTileX, int32_t inTileY) {
  KDClearFootprintForCast(mCreatedClass, inCaster, inTileX, inTileY);
}

bool KDCCCreateUnit::IsValidTargetTile(KDComplexUnit* inCaster, KDUnit*, int32_t inTileX, int32_t inTileY) {
  const KDUnitClass* const theClass = KDGetUnitClass(mCreatedClass);
  // The class is checked first because the footprint test takes it by reference; an unknown class
  // makes every tile invalid.
  return theClass != nullptr && KDFootprintTakesClass(*theClass, inTileX, inTileY, inCaster, true);
}

void KDCCCreateUnit::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  KDAcquireCalamitySounds({mSound});
}

void KDCCCreateUnit::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mSound});
}
