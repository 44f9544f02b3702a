// The unit goal at a location: an attack-ground order for type 76.
#include "kadrel/calamities/KDCCUnitGoalAtLocation.h"

#include <cmath>
#include <memory>

#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGAttackGround.h"

// Turns a cast at a point into sounds and, for one type, a goal for the caster's own queue.
// InitFromDatabaseRecord fills the lists that all casts share, and Start plays the first sound and
// hands over the goal. Update then runs the time and plays the second sound once, guarded by
// mBool1, which PrepareCalamity must clear beforehand.
void KDCCUnitGoalAtLocation::InitFromDatabaseRecord(const KDRecord& inRecord) {
  using namespace KDCalamityLayout;
  CopyCommonFields(inRecord);
  // Emptied first, so that reading a record again does not list its effects twice.
  mGraphicEffects.clear();
  for (uint32_t i = 0; i < 3; ++i) {
    const int32_t theIndex = inRecord.GetInt32(kEffects, i);
    // Empty and unknown entries are left out, so a position in the list is not the record's slot:
    // 5, 0, 9 gives at most two entries.
    if (theIndex <= 0) continue;
    if (KDGraphicEffect* const theEffect = KDGetGraphicEffect(theIndex); theEffect != nullptr) {
      mGraphicEffects.push_back(theEffect);
    }
  }
  for (uint32_t i = 0; i < 2; ++i) mSounds[i] = KDCalamityRecordSound(inRecord, i);
  for (uint32_t i = 0; i < 5; ++i) mFloats[i] = inRecord.GetFloat(kKindParameters, i);
  for (uint32_t i = 0; i < 4; ++i) mBytes[i] = inRecord.GetByte(kKindFlags, i);
  for (uint32_t i = 0; i < 5; ++i) mIntegers[i] = inRecord.GetInt32(kKindIntegers, i);
}

void KDCCUnitGoalAtLocation::PrepareCalamity(KDCalamity& ioCalamity) { ioCalamity.mBool1 = 0; }

// The first float is bounded before it is squared. For type 76 a value of 10 gives the root of
// 200, about 14.14, the distance from the centre of a square with half side 10 to its corner.
float KDCCUnitGoalAtLocation::GetAreaRadius() const {
  const float theFirst = KDBoundedReach(mFloats[0]);
  return mType == 76 ? std::sqrt(2.0f * theFirst * theFirst) : theFirst;
}

bool KDCCUnitGoalAtLocation::Start(KDCalamity& ioCalamity) {
  // The world's graphic-effect manager starts no effect of this table, so
  // the calamity keeps no instance (-1) and its clean-up removes nobody's.
  ioCalamity.mEffectInstanceID = -1;
  KDStartCalamitySound(ioCalamity, mSounds[0]);
  KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity);
  if (mType == 76 && theCaster != nullptr) {
    // The goal is handed over as a unique_ptr, so the caster's queue owns it and Finish has
    // nothing to take back.
    theCaster->AddGoal(std::make_unique<KDUGAttackGround>(ioCalamity.mTargetLocation, uint8_t{1}), 0);
  }
  return true;
}

int32_t KDCCUnitGoalAtLocation::Update(KDCalamity& ioCalamity, float inElapsed) {
  const int32_t theStatus = AdvanceTime(ioCalamity, inElapsed, -1);
  if (mSounds[1] != nullptr) UpdateSound(ioCalamity, -1.0f, true);
  if (ioCalamity.mBool1 == 0) {
    // Set even when there is no second sound, so this block runs only in the first update.
    ioCalamity.mBool1 = 1;
    // The result is not kept, so Finish does not stop this instance.
    if (mSounds[1] != nullptr) mSounds[1]->StartInstanceID();
  }
  return theStatus;
}

void KDCCUnitGoalAtLocation::Finish(KDCalamity& ioCalamity) {
  ioCalamity.StopSound1();
  ioCalamity.StopSound2();
}

void KDCCUnitGoalAtLocation::ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) {
  ioCalamity.ReplaceUnitReferences(inOld, inNew);
}

void KDCCUnitGoalAtLocation::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  for (KDGraphicEffect* const theEffect : mGraphicEffects) theEffect->AcquireMedia();
  KDAcquireCalamitySounds({mSounds[0], mSounds[1]});
}

// Releases the same effects and sounds that AddMediaReference acquired, so the lists must not
// change between the two calls.
void KDCCUnitGoalAtLocation::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  for (KDGraphicEffect* const theEffect : mGraphicEffects) theEffect->ReleaseMedia();
  KDReleaseCalamitySounds({mSounds[0], mSounds[1]});
}
