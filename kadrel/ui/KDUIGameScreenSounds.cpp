// Playing the interface's sound objects.
#include "kadrel/ui/KDUIGameScreenSounds.h"

#include "kadrel/database/KDMediaTables.h"

namespace {
// Sends a sound index to the installed player if there is one, else to the sound-object table,
// where the media is acquired, played once if that succeeded, and released either way. The player
// lives in a function-local static, built on first use.
std::function<void(int32_t)>& InterfaceSoundPlayer() {
  static std::function<void(int32_t)> sPlayer;
  return sPlayer;
}
}  // namespace

void KDPlayInterfaceSound(int32_t inIndex) {
  if (InterfaceSoundPlayer()) {
    InterfaceSoundPlayer()(inIndex);
    return;
  }
  KDSoundObject* theSound = KDGetSoundObject(inIndex);
  if (theSound == nullptr) return;
  if (theSound->AcquireMedia() == keseOK) theSound->PlayOneShotDefault();
  theSound->ReleaseMedia();
}

void KDSetInterfaceSoundPlayer(std::function<void(int32_t)> inPlayer) { InterfaceSoundPlayer() = std::move(inPlayer); }
