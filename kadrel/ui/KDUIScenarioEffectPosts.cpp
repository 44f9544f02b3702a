// Scenario effects' requests of this machine's screen, speakers and music.
#include "kadrel/ui/KDUIScenarioEffectPosts.h"

#include <algorithm>
#include <memory>

#include "engine/es/ESDebugOut.h"
#include "engine/se/SESoundManager.h"
#include "kadrel/core/KDFileNames.h"
#include "kadrel/core/KDSoundServices.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDMusicManager.h"
#include "kadrel/ui/KDUserInterface.h"

// Passes each scenario request on to the interface thread, the graphics thread, the sound manager
// or the music manager; a request whose thread, sound manager or sound object does not exist is
// dropped without an error. The only state kept per object is the map from play id to sample id:
// PlaySoundFile fills it, and RegisterOneShotSound takes a pair out to hand both numbers to the
// sound manager. mLock guards that map and nothing else. KDInstallScenarioEffectPosts decides
// whether gScenarioEffectPosts leads here.
void KDUIScenarioEffectPosts::PostGameMessage(const UWideString& inText, uint32_t inDuration) {
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->PostGameMessage(1.0f, 1.0f, 1.0f, UWideString(), inText, inDuration, 0, 0);
  }
}

void KDUIScenarioEffectPosts::PostRefreshObjectives() {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostRefreshObjectives();
}

void KDUIScenarioEffectPosts::PostBriefingButtonsBlinking() {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostBlinkBriefingButtons();
}

int32_t KDUIScenarioEffectPosts::PlaySoundFile(const UWideString& inName, int32_t inCategory) {
  // The category is tested before its cast, which would turn a negative one into a huge unsigned
  // number. Each failure gives -1, so callers have one value to test.
  if (!KDIsContainedRelativeName(inName) || inCategory < 0) return -1;
  int32_t theSample = -1;
  int32_t thePlay = -1;
  if (!KDPlaySoundFile(inName.ToUTF8(), static_cast<uint32_t>(inCategory), theSample, thePlay, true, 1.0f, false)) {
    return -1;
  }
  const std::lock_guard theGuard(mLock);
  // Stored before the id is returned, so the caller can register the sound at once.
  mSamples[thePlay] = theSample;
  return thePlay;
}

void KDUIScenarioEffectPosts::RegisterOneShotSound(int32_t inSoundID) {
  int32_t theSample = -1;
  {
    // The inner block ends the lock before the sound manager is called. The pair is erased under
    // the same lock, so a second registration of one id finds nothing and returns.
    const std::lock_guard theGuard(mLock);
    const auto theFound = mSamples.find(inSoundID);
    if (theFound == mSamples.end()) return;
    theSample = theFound->second;
    mSamples.erase(theFound);
  }
  if (gSoundManager != nullptr) gSoundManager->RegisterOneShotSound(theSample, inSoundID);
}

void KDUIScenarioEffectPosts::StopAllOneShotSounds() {
  if (gSoundManager != nullptr) gSoundManager->StopAllOneShotSounds();
}

void KDUIScenarioEffectPosts::PlaySoundObject(int32_t inObject) {
  if (KDSoundObject* const theObject = KDGetSoundObject(inObject); theObject != nullptr) theObject->PlayOneShotDefault();
}

// Fades are this machine's own: the log says which machine faded.
void KDUIScenarioEffectPosts::PostFadeIn(uint32_t inMilliseconds) {
  ESDebugOut("KDUIScenarioEffectPosts: the screen fades in over %u ms\n", inMilliseconds);
  if (gGraphicsThread != nullptr) gGraphicsThread->PostFadeIn(inMilliseconds);
}

void KDUIScenarioEffectPosts::PostFadeOut(uint32_t inMilliseconds) {
  ESDebugOut("KDUIScenarioEffectPosts: the screen fades out over %u ms\n", inMilliseconds);
  if (gGraphicsThread != nullptr) gGraphicsThread->PostFadeOut(inMilliseconds);
}

// The music manager keeps only the action level until its thread plays
// music by number and mood.
void KDUIScenarioEffectPosts::PlayMusic(int32_t inNumber) { gMusicManager.SwitchScore(inNumber); }
void KDUIScenarioEffectPosts::StopMusic() { gMusicManager.Stop(); }
void KDUIScenarioEffectPosts::SetMusicMood(int32_t inMood) {
  // A negative mood counts as 0; the cast alone would turn -1 into 4294967295.
  gMusicManager.SetMood(static_cast<uint32_t>(std::max(inMood, 0)));
}

void KDUIScenarioEffectPosts::SetMusicAction(int32_t inLevel) {
  gMusicManager.SetAction(static_cast<uint32_t>(std::max(inLevel, 0)));
}

namespace {
/// The installed posts; made once, kept to the end of the program.
std::unique_ptr<KDUIScenarioEffectPosts> sScenarioEffectPosts;
}  // namespace

void KDInstallScenarioEffectPosts(bool inOn) {
  if (inOn) {
    // Made on the first install and reused by later ones. Taking the posts away clears only the
    // global pointer, so the object and its map of playing sounds survive until the next install.
    if (sScenarioEffectPosts == nullptr) sScenarioEffectPosts = std::make_unique<KDUIScenarioEffectPosts>();
    gScenarioEffectPosts = sScenarioEffectPosts.get();
  } else {
    gScenarioEffectPosts = nullptr;
  }
}
