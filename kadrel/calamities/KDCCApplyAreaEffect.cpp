// The apply-area-effect kind: the caster's zone, its delay and its sounds.
#include "kadrel/calamities/KDCCApplyAreaEffect.h"

#include <cmath>

#include "engine/u/UReferenceCounter.h"
#include "kadrel/calamities/KDAEManager.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/calamities/KDCalamityUnits.h"
#include "kadrel/calamities/KDZoneAreaEffect.h"
#include "kadrel/calamities/KDZoneBase.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"

namespace {

/// Type 75's unit effect while the aura lasts.
constexpr int32_t kAuraEffect = 27;

}  // namespace

void KDCCApplyAreaEffect::InitFromDatabaseRecord(const KDRecord& inRecord) {
  CopyCommonFields(inRecord);
  mStartSound = KDCalamityRecordSound(inRecord, 0);
  mEndSound = KDCalamityRecordSound(inRecord, 1);
  mTemplateIndex = inRecord.GetInt32(KDCalamityLayout::kKindIntegers, 0);
  // The end sound is due after nine tenths of the duration, rounded down: 20000 ms gives 18000.
  mEndSoundTime = static_cast<int32_t>(std::floor(mDuration * 0.9f));
  mZoneDelay = mType == 75 ? 3000 : 0;
}

// mBool1 records that the zone has been made and mBool2 that the end sound has been started; each
// lets its step in Update run once.
void KDCCApplyAreaEffect::PrepareCalamity(KDCalamity& ioCalamity) {
  ioCalamity.mBool1 = 0;
  ioCalamity.mBool2 = 0;
}

// Only the unit effect and the start sound begin here; the zone is left to Update, even when its
// delay is 0.
bool KDCCApplyAreaEffect::Start(KDCalamity& ioCalamity) {
  KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity);
  if (theCaster == nullptr) return false;
  if (mType == 75) theCaster->StartEffect(kAuraEffect, 0, nullptr);
  KDStartCalamitySound(ioCalamity, mStartSound);
  return true;
}

void KDCCApplyAreaEffect::ApplyEffect(KDCalamity& ioCalamity) {
  KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity);
  if (theCaster == nullptr || theCaster->mHitPoints <= 0) return;
  KDGiveCalamityAura(ioCalamity, *theCaster, mTemplateIndex);
}

int32_t KDCCApplyAreaEffect::Update(KDCalamity& ioCalamity, float inElapsed) {
  // Time advances first and the status is returned last, so a step that ends the calamity can
  // still make the zone or change the sound.
  const int32_t theStatus = AdvanceTime(ioCalamity, inElapsed, -1);
  KDComplexUnit* const theCaster = KDCalamityCaster(ioCalamity);
  // A caster that is gone or dead ends the calamity before a zone could be made around it.
  if (theCaster == nullptr || theCaster->mHitPoints < 1) return kkdCalamityFinished;
  // With a delay of 3000, an update at 2900 ms does nothing and one at 3050 makes the zone; the
  // flag stops the next one from making a second.
  if (ioCalamity.mElapsedTime >= static_cast<float>(mZoneDelay) && ioCalamity.mBool1 == 0) {
    ApplyEffect(ioCalamity);
    ioCalamity.mBool1 = 1;
  }
  if (ioCalamity.mElapsedTime >= static_cast<float>(mEndSoundTime) && ioCalamity.mBool2 == 0) {
    // The running sound is stopped before the end sound starts, so the two do not overlap.
    ioCalamity.StopSound1();
    ioCalamity.mBool2 = 1;
    KDStartCalamitySound(ioCalamity, mEndSound);
  }
  return theStatus;
}

void KDCCApplyAreaEffect::DropZone(KDCalamity& ioCalamity, KDUnit* inUnit) {
  KDComplexUnit* const theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  // Null when no zone is linked yet, as when the calamity ends during the delay; type 75's effect
  // is still stopped then.
  auto* const theZone = dynamic_cast<KDZoneBase*>(ioCalamity.mLinkedObject);
  if (theUnit != nullptr) {
    if (theZone != nullptr) theUnit->RemoveGeneratedZone(theZone, true, true, true);
    if (mType == 75) theUnit->StopEffect(kAuraEffect);
  }
  // The link is cleared even without a unit, so the calamity does not go on pointing at a zone it
  // has given up.
  ioCalamity.SetLinkedObject(nullptr);
}

void KDCCApplyAreaEffect::Finish(KDCalamity& ioCalamity) {
  DropZone(ioCalamity, ioCalamity.mCaster);
  ioCalamity.StopSound1();
}

void KDCCApplyAreaEffect::RestoreEffects(KDCalamity& ioCalamity) {
  // Before the delay has passed the update makes the zone; one made here
  // too would be made twice and the first never removed.
  if (ioCalamity.mBool1 != 0) ApplyEffect(ioCalamity);
}

void KDCCApplyAreaEffect::ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) {
  // Only a replaced caster matters, since the zone surrounds no other unit.
  if (inOld == nullptr || inOld != ioCalamity.mCaster) return;
  // The order counts: the zone leaves the old unit while it is still linked, then the references
  // change, and only then does ApplyEffect find the new caster.
  DropZone(ioCalamity, inOld);
  ioCalamity.ReplaceUnitReferences(inOld, inNew);
  if (ioCalamity.mBool1 != 0) ApplyEffect(ioCalamity);
}

float KDCCApplyAreaEffect::GetAreaRadius() const {
  const KDAreaEffectTemplate* const theTemplate = gAEManager.GetTemplate(mTemplateIndex);
  // The null unit stands for one without an aura of its own; its radius is scaled by the template,
  // so a factor of 1.5 gives half as much again. An unknown template gives 0.
  return theTemplate != nullptr ? KDZoneAreaEffect::AuraRadiusOf(nullptr) * theTemplate->mRadiusFactor : 0.0f;
}

void KDCCApplyAreaEffect::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  KDAcquireCalamitySounds({mStartSound, mEndSound});
}

void KDCCApplyAreaEffect::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  // Must name the same sounds as AddMediaReference acquires, or the two calls no longer balance.
  KDReleaseCalamitySounds({mStartSound, mEndSound});
}
