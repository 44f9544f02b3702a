// Sounds by file name.
#include "kadrel/core/KDSoundServices.h"

#include <cctype>

#include "engine/se/SESoundManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/graphics/KDAmbientSoundManager.h"
#include "kadrel/graphics/KDMusicManager.h"
#include "kadrel/core/KDPreferences.h"

namespace {
// inEnding must be given in lower case, because only the characters of inText are lowered. The
// length test keeps the index from wrapping below zero: "horn.MP3" has 8 characters, so indices 4
// to 7 are compared with ".mp3".
bool EndsWithNoCase(const std::string& inText, const char* inEnding) {
  const std::string theEnding(inEnding);
  if (inText.size() < theEnding.size()) return false;
  for (size_t i = 0; i < theEnding.size(); ++i) {
    const unsigned char theChar = static_cast<unsigned char>(inText[inText.size() - theEnding.size() + i]);
    if (std::tolower(theChar) != theEnding[i]) return false;
  }
  return true;
}

bool PlayOne(const std::string& inName, uint32_t inCategory, int32_t& outSoundID, int32_t& outPlayID,
             bool inOneShot, float inVolume) {
  // A sound that loads but does not play is unloaded again, so a failed try leaves nothing loaded;
  // outSoundID keeps its old number, which KDPlaySoundFile resets.
  if (gSoundManager->Load(inName, inCategory, 1, outSoundID) != keseOK) return false;
  if (gSoundManager->Play(outSoundID, inVolume, outPlayID) != keseOK) {
    gSoundManager->Unload(outSoundID);
    return false;
  }
  if (inOneShot) gSoundManager->RegisterOneShot(outSoundID);
  return true;
}
}  // namespace

bool KDPlaySoundFile(const std::string& inName, uint32_t inCategory, int32_t& outSoundID, int32_t& outPlayID,
                     bool inOneShot, float inVolume, bool inMP3First) {
  outSoundID = -1;
  outPlayID = -1;
  bool thePlayed = false;
  if (gSoundManager != nullptr) {
    // Five characters mean at least one before the ending: a bare ".wav" has four and is tried as
    // ".wav.wav" and ".wav.mp3".
    if (inName.size() >= 5 && (EndsWithNoCase(inName, ".wav") || EndsWithNoCase(inName, ".mp3"))) {
      thePlayed = PlayOne(inName, inCategory, outSoundID, outPlayID, inOneShot, inVolume);
    } else {
      const char* theFirst = inMP3First ? ".mp3" : ".wav";
      const char* theSecond = inMP3First ? ".wav" : ".mp3";
      // The second ending is tried only when the first fails to load or to play.
      thePlayed = PlayOne(inName + theFirst, inCategory, outSoundID, outPlayID, inOneShot, inVolume) ||
                  PlayOne(inName + theSecond, inCategory, outSoundID, outPlayID, inOneShot, inVolume);
    }
  }
  if (!thePlayed) {
    outSoundID = -1;
    outPlayID = -1;
  }
  return thePlayed;
}

void KDStopAllSounds() {
  // Music and ambient sounds are stopped before the null test, so they stop even without a sound
  // manager.
  gMusicManager.Stop();
  gAmbientSoundManager.SetEnabled(false, gPreferences.GetData().mUseHighQualitySounds == 0);
  if (gSoundManager == nullptr) return;
  gSoundManager->StopAllOneShotSounds();
  // Instances a caller still holds stop too; the holder keeps its reference.
  gSoundManager->StopAllInstances();
}
