// The morale power: a counter raised after a second, lowered at the end.
#include "kadrel/calamities/KDCCMorale.h"

#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"

// Sound 0 of the record belongs to the cast and sound 1 to the moment the counter goes up.
// mFirstCounter is a flag and not an index: a non-zero byte selects counter 0, and zero selects
// counter 1.
void KDCCMorale::InitFromDatabaseRecord(const KDRecord& inRecord) {
  CopyCommonFields(inRecord);
  mVisualEffect = KDCalamityRecordEffect(inRecord);
  mCastSound = KDCalamityRecordSound(inRecord, 0);
  mEffectSound = KDCalamityRecordSound(inRecord, 1);
  mFirstCounter = inRecord.GetByte(KDCalamityLayout::kKindFlags, 1);
}

// mBool1 means that this calamity has a count standing on its target. Finish, ReplaceUnit and
// OnCalamityLoaded rely on it to keep raises and lowers paired.
void KDCCMorale::PrepareCalamity(KDCalamity& ioCalamity) { ioCalamity.mBool1 = 0; }

bool KDCCMorale::Start(KDCalamity& ioCalamity) {
  if (ioCalamity.mTargetUnit == nullptr) return false;
  KDStartCalamitySound(ioCalamity, mCastSound);
  ioCalamity.StartVisualEffect(mVisualEffect);
  return true;
}

int32_t KDCCMorale::Update(KDCalamity& ioCalamity, float inElapsed) {
  const int32_t theStatus = AdvanceTime(ioCalamity, inElapsed, -1);
  // A time of exactly 1000 ms already counts as past the delay: 980 ms returns here, 1000 ms goes
  // on to the raise.
  if (ioCalamity.mElapsedTime < kDelay) {
    UpdateSound(ioCalamity, -1.0f, true);
    return theStatus;
  }
  // After the delay the running sound is only kept up to date if the record names an effect sound.
  if (mEffectSound != nullptr) UpdateSound(ioCalamity, -1.0f, true);
  if (ioCalamity.mBool1 == 0) {
    // The flag is set even if the target has no complex unit and the raise does nothing. That
    // stays balanced, because the lowering does nothing for such a unit either.
    ioCalamity.mBool1 = 1;
    RaiseMoraleCounter(ioCalamity, ioCalamity.mTargetUnit);
    if (mEffectSound != nullptr) mEffectSound->StartInstanceID();
  }
  return theStatus;
}

void KDCCMorale::Finish(KDCalamity& ioCalamity) {
  if (ioCalamity.mBool1 != 0) LowerMoraleCounter(ioCalamity, ioCalamity.mTargetUnit);
  // Clearing the flag keeps a second Finish from lowering the counter again.
  ioCalamity.mBool1 = 0;
  ioCalamity.StopSound1();
  ioCalamity.StopSound2();
  ioCalamity.RemoveVisualEffect(true);
}

void KDCCMorale::ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) {
  // Complex units are compared, not the units themselves, so replacing another unit of the
  // target's complex unit also moves the count. Otherwise only the references change.
  if (ioCalamity.mTargetUnit == nullptr || inOld == nullptr || inOld->mComplexUnit != ioCalamity.mTargetUnit->mComplexUnit) {
    ioCalamity.ReplaceUnitReferences(inOld, inNew);
    return;
  }
  const bool theRaised = ioCalamity.mBool1 != 0;
  // The old unit is lowered before the references move and the new one raised after, so each call
  // works on the right unit. mBool1 stays set throughout, and Finish later lowers the replacement.
  if (theRaised) LowerMoraleCounter(ioCalamity, inOld);
  ioCalamity.ReplaceUnitReferences(inOld, inNew);
  if (theRaised) RaiseMoraleCounter(ioCalamity, inNew);
}

void KDCCMorale::OnCalamityLoaded(KDCalamity& ioCalamity) {
  // Only the count is restored; passing false keeps the affected effect from being started here.
  if (ioCalamity.mBool1 != 0) RaiseMoraleCounter(ioCalamity, ioCalamity.mTargetUnit, false);
}

void KDCCMorale::RaiseMoraleCounter(KDCalamity& ioCalamity, KDUnit* inUnit, bool inWithEffects) {
  KDComplexUnit* const theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return;
  theUnit->mMoraleCounters[mFirstCounter != 0 ? 0 : 1] += 1;
  if (inWithEffects) KDStartCalamityUnitEffect(theUnit, KDGetCalamityAffectedEffect(ioCalamity.GetType()));
}

void KDCCMorale::LowerMoraleCounter(KDCalamity& ioCalamity, KDUnit* inUnit) {
  KDComplexUnit* const theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return;
  // The index is chosen exactly as in RaiseMoraleCounter; the two must stay the same or one
  // counter would drift up and the other down.
  theUnit->mMoraleCounters[mFirstCounter != 0 ? 0 : 1] -= 1;
  KDStopCalamityUnitEffect(theUnit, KDGetCalamityAffectedEffect(ioCalamity.GetType()));
}

bool KDCCMorale::IsValidTargetUnit(KDComplexUnit*, KDUnit* inTarget) {
  return inTarget != nullptr && inTarget->HasWorldLink() && KDInCalamityTargetSet(*this, inTarget);
}

void KDCCMorale::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  KDAcquireCalamitySounds({mCastSound, mEffectSound});
}

void KDCCMorale::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mCastSound, mEffectSound});
}
