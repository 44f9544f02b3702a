/*
 * Carries out requests for sounds, screen texts, unit effects and minimap pings by handing them to
 * the sound objects, the interface thread, the unit classes and the minimap. A request whose
 * target does not exist is dropped. The play id kept when a sound starts is what the later
 * question whether it still plays relies on. One instance is made on installation and reached
 * through a global pointer, which is set together with the clock.
 */
#include "kadrel/ui/KDGamePresentation.h"

#include <algorithm>
#include <memory>

#include "engine/se/SESoundManager.h"
#include "engine/tm/TMTime.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

void KDGamePresentation::PlaySound(int32_t inSoundID) {
  KDSoundObject* const theSound = inSoundID >= 0 ? KDGetSoundObject(inSoundID) : nullptr;
  if (theSound == nullptr) return;
  // If PlayOneShot sets no id, -1 is stored and IsSoundPlaying answers false. An unknown sound
  // returns earlier and leaves the previous id in place.
  int32_t thePlayID = -1;
  theSound->PlayOneShot(1.0f, 0, 0, &thePlayID);
  mPlayID = thePlayID;
}

bool KDGamePresentation::IsSoundPlaying() const {
  const int32_t thePlayID = mPlayID;
  return thePlayID != -1 && gSoundManager != nullptr && gSoundManager->GetTimeLeftInMilli(thePlayID) > 0;
}

void KDGamePresentation::ShowText(const UWideString& inText, float inDuration) {
  if (gUserInterfaceThread == nullptr || inText.IsEmpty()) return;
  // Clamped before the cast, because converting a negative float to unsigned is undefined. The
  // fraction is dropped: 2.7 becomes 2, and -1 becomes 0.
  const auto theTime = static_cast<uint32_t>(std::max(0.0f, inDuration));
  gUserInterfaceThread->PostGameMessage(1.0f, 1.0f, 1.0f, UWideString(), inText, theTime, 0, 0);
}

void KDGamePresentation::ShowStringMessage(int32_t inStringID, float inDuration) {
  if (inStringID < 0) return;
  ShowText(KDGetString(static_cast<uint32_t>(inStringID)), inDuration);
}

void KDGamePresentation::StartUnitEffect(int32_t inEvent, uint32_t inUnitID) {
  // The cast gives null both for an unknown id and for an object that is not a KDUnit.
  auto* const theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(inUnitID));
  if (theUnit == nullptr || theUnit->mUnitClass == nullptr) return;
  theUnit->mUnitClass->StartUnitEffects(inEvent, 0, theUnit, nullptr, false);
}

int32_t KDGamePresentation::StartPing(int32_t inType, int32_t inTileX, int32_t inTileY) {
  return gMiniMap != nullptr ? gMiniMap->StartPing(inType, inTileX, inTileY) : -1;
}

void KDGamePresentation::StopPing(int32_t /*inEffect*/, int32_t inTileX, int32_t inTileY) {
  // The markers at the tile carry their own effect numbers.
  if (gMiniMap != nullptr) gMiniMap->RemoveEventMarkersAt(static_cast<float>(inTileX), static_cast<float>(inTileY));
}

namespace {
std::unique_ptr<KDGamePresentation> sGamePresentation;
}  // namespace

void KDInstallGamePresentation(bool inInstall) {
  if (inInstall) {
    // Installing again reuses the existing instance.
    if (sGamePresentation == nullptr) sGamePresentation = std::make_unique<KDGamePresentation>();
    gPlayerPresentation = sGamePresentation.get();
    gPlayerPresentationClock = TMGetTime;
  } else {
    // The global pointer is cleared before the instance is destroyed, so it never dangles. A
    // different presentation put there meanwhile stays, though the clock is cleared either way.
    if (gPlayerPresentation == sGamePresentation.get()) gPlayerPresentation = nullptr;
    gPlayerPresentationClock = nullptr;
    sGamePresentation.reset();
  }
}
