// The fire kind: ignition delay, the helper of the burning units, sounds.
#include "kadrel/calamities/KDCCFire.h"

#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/calamities/KDContagionHelper.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassTypes.h"

// Sets a target unit burning and lets the flames live on in a contagion helper. PrepareCalamity
// must come before the first Update, as it resets the two fields the fire's state rests on: mBool1
// tells whether the fire is lit, mInteger1 holds the id of its helper. Update waits out the
// ignition delay, makes the helper once from the functor built out of the record, and from then on
// only matches the burning sound to the units left in the helper.
void KDCCFire::InitFromDatabaseRecord(const KDRecord& inRecord) {
  using namespace KDCalamityLayout;
  CopyCommonFields(inRecord);
  mVisualEffect = KDCalamityRecordEffect(inRecord);
  mBurningSound = KDCalamityRecordSound(inRecord, 0);
  mIgnitionSound = KDCalamityRecordSound(inRecord, 1);
  mFunctor = std::make_unique<KDFireFunctor>(*this, inRecord);
  mRadius = KDBoundedReach(inRecord.GetFloat(kKindParameters, 0));
  mRecordValue104 = inRecord.GetInt32(kKindParameters, 1);
  mRecordValue188 = inRecord.GetInt32(kKindIntegers, 2);
  // With a delay of 0 the waiting branch of Update is passed at once, so the other types light on
  // their first step.
  mIgnitionDelay = mType == 62 || mType == 88 ? 3000 : 0;
  mRecordValue184 = inRecord.GetInt32(kKindIntegers, 1);
  const bool theUnmarked = mType == 80 || mType == 84 || mType == 108 || mType == 109;
  mAffectedUnitFlags = mType == 23 ? 128 : theUnmarked ? 0 : 4;
}

void KDCCFire::PrepareCalamity(KDCalamity& ioCalamity) {
  ioCalamity.mInteger1 = -1;
  ioCalamity.mBool1 = 0;
}

bool KDCCFire::Start(KDCalamity& ioCalamity) {
  if (ioCalamity.mTargetUnit == nullptr || ioCalamity.mTargetUnit->mComplexUnit == nullptr) return false;
  if (mType == 62 || mType == 88 || mType == 104) KDStartCalamitySound(ioCalamity, mIgnitionSound);
  ioCalamity.StartVisualEffect(mVisualEffect);
  return true;
}

int32_t KDCCFire::Update(KDCalamity& ioCalamity, float inElapsed) {
  // Time advances before the delay is tested, so this step counts: 2950 ms plus a step of 100
  // passes a delay of 3000 and lights now. The helper's id is handed on only once lit; until then
  // -1 stands for no helper.
  const int32_t theStatus = AdvanceTime(ioCalamity, inElapsed, ioCalamity.mBool1 != 0 ? ioCalamity.mInteger1 : -1);
  if (ioCalamity.mElapsedTime < static_cast<float>(mIgnitionDelay)) {
    if (mIgnitionSound != nullptr) UpdateSound(ioCalamity, -1.0f, true);
    return theStatus;
  }
  if (ioCalamity.mBool1 == 0) {
    ioCalamity.StopSound1();
    KDStartCalamitySound(ioCalamity, mBurningSound);
    ioCalamity.mInteger1 = KDCreateCalamityHelper(mFunctor.get(), ioCalamity, ioCalamity.mTargetUnit);
    ioCalamity.mBool1 = 1;
  }
  // What follows only tends the sound, so a fire without one is done here.
  if (mBurningSound == nullptr) return theStatus;
  const KDContagionHelper* const theHelper = KDFindCalamityHelper(ioCalamity.mInteger1);
  if (theHelper == nullptr || theHelper->mUnits.empty()) {
    // The flames have died out: silence, but the calamity runs its time.
    ioCalamity.StopSound1();
    return theStatus;
  }
  // Units can be burning with no sound attached, for instance after a load, so it is started
  // again.
  if (ioCalamity.mSound1 == nullptr) KDStartCalamitySound(ioCalamity, mBurningSound);
  UpdateSound(ioCalamity, -1.0f, true);
  return theStatus;
}

bool KDCCFire::GoesOnWithoutTargetUnit(const KDCalamity& inCalamity) const { return inCalamity.mBool1 != 0; }

void KDCCFire::Finish(KDCalamity& ioCalamity) {
  // The sounds, the effect and the helper go as after a refused start; the
  // helper's release gives every infected unit back.
  KDCalamityClass::Abort(ioCalamity);
}

bool KDCCFire::IsValidTargetUnit(KDComplexUnit*, KDUnit* inTarget) {
  if (inTarget == nullptr || mFunctor == nullptr || !mFunctor->CanInfect(nullptr, *inTarget)) return false;
  if (mType != 84) return true;
  const uint8_t theDomain = inTarget->mUnitClass != nullptr ? inTarget->mUnitClass->mMovementDomain : 0;
  // A unit whose domain lacks the land bit passes, and so does one without a class, whose domain
  // counts as 0. A unit with that bit passes only below the water surface.
  return (theDomain & kkdmdLand) == 0 ||
         (inTarget->mComplexUnit != nullptr && inTarget->mComplexUnit->mIsBelowWaterSurface != 0);
}

void KDCCFire::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  KDAcquireCalamitySounds({mBurningSound, mIgnitionSound});
}

void KDCCFire::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mBurningSound, mIgnitionSound});
}
