// The conversion: a channel on the target, then a change of sides.
#include "kadrel/calamities/KDCCConversion.h"

#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitConversion.h"

// Channels on one target for the duration and then hands it to the calamity's player. Start
// refuses unsuitable targets before any effect or sound begins, and Update does the waiting, the
// conversion and the early end. PrepareCalamity clears mBool1 and Update sets it, so the
// conversion is tried at most once per calamity.
void KDCCConversion::InitFromDatabaseRecord(const KDRecord& inRecord) {
  CopyCommonFields(inRecord);
  mSound = KDCalamityRecordSound(inRecord, 0);
}

void KDCCConversion::PrepareCalamity(KDCalamity& ioCalamity) { ioCalamity.mBool1 = 0; }

bool KDCCConversion::Start(KDCalamity& ioCalamity) {
  KDUnit* const theTarget = ioCalamity.mTargetUnit;
  if (theTarget == nullptr || theTarget->mComplexUnit == nullptr) return false;
  // Without a caster the owner test is skipped, so such a calamity can start on a unit of any
  // player.
  if (ioCalamity.mCaster != nullptr && ioCalamity.mCaster->GetOwner() == theTarget->GetOwner()) return false;
  KDStartCalamityUnitEffect(theTarget, KDGetCalamityCastEffect(mType), ioCalamity.mCaster);
  KDStartCalamitySound(ioCalamity, mSound);
  return true;
}

int32_t KDCCConversion::Update(KDCalamity& ioCalamity, float inElapsed) {
  KDUnit* const theCaster = ioCalamity.mCaster;
  // AdvanceTime runs only further down, so the tick is added by hand: with a duration of 5000,
  // 4950 elapsed and a tick of 50, the conversion falls in this update.
  if (ioCalamity.mElapsedTime + inElapsed >= mDuration && ioCalamity.mBool1 == 0) {
    // Set before the target is looked at, so an attempt that finds nothing to convert is not
    // repeated.
    ioCalamity.mBool1 = 1;
    KDUnit* const theTarget = ioCalamity.mTargetUnit;
    if (theTarget != nullptr && (theCaster == nullptr || KDCalamityUnitAlive(theCaster) ||
                                 KDCalamityUnitAlive(theTarget->mComplexUnit))) {
      KDStartCalamityUnitEffect(theTarget->mComplexUnit, KDGetCalamityAffectedEffect(mType));
      // The replacement reaches this calamity through the manager's
      // ReplaceUnit, so mTargetUnit names the converted unit afterwards.
      KDConvertUnitToPlayer(theTarget, static_cast<uint32_t>(ioCalamity.mPlayerNumber), true, true, false);
    }
  }
  if (mSound != nullptr) UpdateSound(ioCalamity, -1.0f, true);
  // Read again, because the pointer used in the branch above may name the unit that the conversion
  // has just replaced.
  KDUnit* const theTarget = ioCalamity.mTargetUnit;
  // A missing caster or target does not end the channel; only one that is present with less than 1
  // hit point does.
  if ((theCaster == nullptr || theCaster->mHitPoints >= 1) && (theTarget == nullptr || theTarget->mHitPoints >= 1)) {
    return AdvanceTime(ioCalamity, inElapsed, -1);
  }
  KDStopCalamityUnitEffect(theTarget, KDGetCalamityCastEffect(mType));
  return kkdCalamityFinished;
}

void KDCCConversion::Finish(KDCalamity& ioCalamity) { ioCalamity.StopSound1(); }

void KDCCConversion::ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) {
  ioCalamity.ReplaceUnitReferences(inOld, inNew);
}

bool KDCCConversion::IsValidTargetUnit(KDComplexUnit* inCaster, KDUnit* inTarget) {
  if (inTarget == nullptr || !KDInCalamityTargetSet(*this, inTarget) || inTarget->mHitPoints <= 0) {
    return false;
  }
  // Unlike Start, this needs a caster, since hostility is judged from the caster's owner.
  if (inCaster == nullptr || !KDCalamityIsHostileTarget(inCaster->GetOwner(), *inTarget)) return false;
  // A building counts only once it is complete.
  const KDComplexUnit* const theComplex = inTarget->mComplexUnit;
  return theComplex == nullptr || !theComplex->IsBuildingClass() || theComplex->mIsComplete != 0;
}

void KDCCConversion::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  KDAcquireCalamitySounds({mSound});
}

void KDCCConversion::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mSound});
}
