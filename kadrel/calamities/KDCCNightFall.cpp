// The night fall: the world's night sight, the darkness ramp and the
// cancelling of an earlier night.
#include "kadrel/calamities/KDCCNightFall.h"

#include <algorithm>

#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Sets the world's night under a full rebuild of every side's vision.
void SetNight(float inRadius, int32_t inPlayer) {
  // Vision is taken out under the old radius and player and put back under the new ones. Changing
  // the fields first would remove a different sight from the one that was added.
  gWorld.RemoveAllVisibility();
  gWorld.mNightFallRadius = inRadius;
  gWorld.mNightFallPlayer = inPlayer;
  gWorld.RestoreAllVisibility();
}

float Darkness() { return gWorld.mMap != nullptr ? static_cast<const KDMap*>(gWorld.mMap)->GetNightBlend() : 0.0f; }

void SetDarkness(float inValue) {
  if (gWorld.mMap != nullptr) static_cast<KDMap*>(gWorld.mMap)->SetNightBlend(inValue);
}

}  // namespace

void KDCCNightFall::InitFromDatabaseRecord(const KDRecord& inRecord) {
  CopyCommonFields(inRecord);
  mStartSound = KDCalamityRecordSound(inRecord, 0);
  mEndSound = KDCalamityRecordSound(inRecord, 1);
  mNightSight = KDBoundedReach(inRecord.GetFloat(KDCalamityLayout::kKindParameters, 0));
}

float KDCCNightFall::CancelOtherNights(const KDCalamity& inCalamity, float inDarkness) const {
  float theDarkness = inDarkness;
  if (gCalamityManager == nullptr) return theDarkness;
  for (const std::unique_ptr<KDCalamity>& theEntry : gCalamityManager->GetActiveCalamities()) {
    KDCalamity& theOther = *theEntry;
    auto* const theClass = dynamic_cast<KDCCNightFall*>(theOther.mClass);
    // Skips the night being cast, calamities of other kinds, and nights already cancelled, which
    // may still be in the list until their own update reports them finished.
    if (&theOther == &inCalamity || theClass == nullptr || theClass->mKind != 30 || theOther.mBool1 != 0) continue;
    // The flag goes up before LiftNight, which then leaves the map's darkness alone, so the new
    // night carries on from the present darkness without a jump. The entry stays in the list while
    // it is being walked.
    theOther.mBool1 = 1;
    theClass->LiftNight(theOther);
    // The announcement of the cancelled night goes from every screen.
    const UWideString theText =
        gCalamityTextLookup != nullptr ? gCalamityTextLookup(theClass->mNameStringID) : UWideString();
    for (uint32_t i = 1; gCalamityTextLookup != nullptr && i < gWorld.mNumberOfPlayers; ++i) {
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(i);
      if (thePlayer == nullptr) continue;
      for (auto theIt = thePlayer->mTimedMessages.rbegin(); theIt != thePlayer->mTimedMessages.rend(); ++theIt) {
        // The search runs from the back of the list and stops at the first match, so at most one
        // message per player expires. Sender and text must both match.
        if (theIt->mSender == theOther.mPlayerNumber && theIt->mText == theText) {
          theIt->mDuration = 0.0f;
          break;
        }
      }
    }
    // The cancelled night's own starting level is handed on, not the present darkness. Otherwise a
    // night cast over a night would take full darkness as its daylight and never brighten again.
    theDarkness = theOther.mFloat1;
  }
  return theDarkness;
}

bool KDCCNightFall::Start(KDCalamity& ioCalamity) {
  // Other nights must be cancelled before ApplyNight, because lifting them resets the world's
  // radius and player. The world's time of day serves as the starting level when no night is
  // cancelled.
  const float theDarkness = CancelOtherNights(ioCalamity, gWorld.mTimeOfDay);
  if (mStartSound != nullptr) mStartSound->PlayOneShotDefault();
  ioCalamity.mBool1 = 0;
  ioCalamity.mFloat1 = std::clamp(theDarkness, 0.0f, 1.0f);
  ApplyNight(ioCalamity);
  return true;
}

int32_t KDCCNightFall::Update(KDCalamity& ioCalamity, float inElapsed) {
  // A cancelled night ends here without touching the darkness, which now belongs to its successor,
  // and without its end sound.
  if (ioCalamity.mBool1 != 0) return kkdCalamityFinished;
  const int32_t theResult = AdvanceTime(ioCalamity, inElapsed, -1);
  const float e = ioCalamity.mElapsedTime;
  const float D = mDuration;
  const float c = ioCalamity.mFloat1;
  float m = Darkness();
  if (e <= kFadeTime) {
    // The factor 0.0005 is 1 / kFadeTime and must change with it. From c = 0.2, an elapsed 1000 ms
    // gives 0.2 + 0.8 * 0.5 = 0.6. The value is only taken if it is darker than the present one,
    // so dusk never brightens the map.
    const float b = c + (1.0f - c) * e * 0.0005f;
    if (m <= 1.0f && b > m) m = b;
  } else if (D - e > kFadeTime) {
    m = 1.0f;
  } else {
    // The dusk ramp mirrored on the time left, and only ever brightening. With c = 0.2 and 500 ms
    // left it gives 0.2 + 0.8 * 0.25 = 0.4.
    const float b = c + (1.0f - c) * (D - e) * 0.0005f;
    if (b < m) m = b;
  }
  SetDarkness(m);
  if (theResult == kkdCalamityFinished && mEndSound != nullptr) mEndSound->PlayOneShotDefault();
  return theResult;
}

void KDCCNightFall::Finish(KDCalamity& ioCalamity) {
  ioCalamity.StopSound1();
  // A cancelled night was already lifted by its successor; lifting it again would wipe out the
  // successor's radius and player.
  if (ioCalamity.mBool1 == 0) LiftNight(ioCalamity);
}

void KDCCNightFall::RestoreEffects(KDCalamity& ioCalamity) {
  // A saved game is being set up and the world adds every unit's sight
  // afterwards, under the night's limit: rebuilding the sight here as the
  // cast does would add it twice.
  if (ioCalamity.mBool1 != 0) return;
  // The darkness needs no restoring here, since Update works it out from the elapsed time and
  // mFloat1.
  gWorld.mNightFallRadius = mNightSight;
  gWorld.mNightFallPlayer = ioCalamity.mPlayerNumber;
}

void KDCCNightFall::ApplyNight(KDCalamity& ioCalamity) const { SetNight(mNightSight, ioCalamity.mPlayerNumber); }

void KDCCNightFall::LiftNight(KDCalamity& ioCalamity) const {
  SetNight(0.0f, -1);
  if (ioCalamity.mBool1 == 0 && Darkness() != ioCalamity.mFloat1) SetDarkness(ioCalamity.mFloat1);
}

void KDCCNightFall::ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) {
  // Only a caster that is its own complex unit is followed; other replacements leave the
  // references as they are.
  if (inOld != nullptr && inOld == ioCalamity.mCaster && inOld->mComplexUnit == inOld) {
    ioCalamity.ReplaceUnitReferences(inOld, inNew);
  }
}

void KDCCNightFall::AddMediaReference(KDPlayer* inPlayer, bool inFlag) {
  KDCalamityClass::AddMediaReference(inPlayer, inFlag);
  KDAcquireCalamitySounds({mStartSound, mEndSound});
}

void KDCCNightFall::RemoveMediaReference(KDPlayer* inPlayer) {
  KDCalamityClass::RemoveMediaReference(inPlayer);
  KDReleaseCalamitySounds({mStartSound, mEndSound});
}
