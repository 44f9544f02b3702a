// The plague kind: its helper, sounds and effect; the functor spreads it.
#include "kadrel/calamities/KDCCPlague.h"

#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableLayout.h"

void KDCCPlague::InitFromDatabaseRecord(const KDRecord& inRecord) {
  CopyCommonFields(inRecord);
  // Built after the common fields are copied, as the functor's constructor is handed this object.
  mFunctor = std::make_unique<KDPlagueFunctor>(*this, inRecord);
  mVisualEffect = KDCalamityRecordEffect(inRecord);
  mLoopSound = KDCalamityRecordSound(inRecord, 0);
  mSecondSound = KDCalamityRecordSound(inRecord, 1);
  mRecordValue180 = inRecord.GetInt32(KDCalamityLayout::kKindIntegers, 0);
  // Each choice is a single bit: bit 4 for type 19, bit 10 for types 63 and 90, bit 0 for the
  // others, so type 7 gets 1.
  mAffectedUnitFlags = mType == 19 ? 16 : (mType == 63 || mType == 90) ? 1024 : 1;
}

void KDCCPlague::PrepareCalamity(KDCalamity& ioCalamity) {
  // The helper gets a plain pointer to the functor, which this class owns, so the class has to
  // outlive its running calamities. mInteger1 keeps the helper's number for Update.
  ioCalamity.mInteger1 = KDCreateCalamityHelper(mFunctor.get(), ioCalamity, ioCalamity.mTargetUnit);
}

bool KDCCPlague::Start(KDCalamity& ioCalamity) {
  if (mType == 7 || mType == 63 || mType == 90) KDStartCalamitySoundAt(ioCalamity, mLoopSound, ioCalamity.mTargetLocation);
  ioCalamity.StartVisualEffect(mVisualEffect);
  return true;
}

int32_t KDCCPlague::Update(KDCalamity& ioCalamity, float inElapsed) {
  // The status is settled before the sound is updated and returned unchanged.
  const int32_t theStatus = AdvanceTime(ioCalamity, inElapsed, ioCalamity.mInteger1);
  UpdateSound(ioCalamity, -1.0f, true);
  return theStatus;
}

void KDCCPlague::Finish(KDCalamity& ioCalamity) {
  // The sounds, the effect and the helper go as after a refused start; the
  // helper's release gives every infected unit back.
  KDCalamityClass::Abort(ioCalamity);
}

bool KDCCPlague::IsValidTargetUnit(KDComplexUnit*, KDUnit* inTarget) {
  // Leaves the choice of target to the functor's own rule, asked without a source unit. No target,
  // or no functor yet, refuses.
  return inTarget != nullptr && mFunctor != nullptr && mFunctor->CanInfect(nullptr, *inTarget);
}

void KDCCPlague::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  // Takes the same two sounds that RemoveMediaReference releases; the lists must stay equal.
  KDAcquireCalamitySounds({mLoopSound, mSecondSound});
}

void KDCCPlague::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mLoopSound, mSecondSound});
}
