// Effect and sound definitions for the media users, from the two caches.
#include "kadrel/core/KDDefinitionSources.h"

#include "kadrel/core/KDGlobals.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/graphics/RTSEffectManager.h"
#include "rts/sounds/RTSSound.h"
#include "rts/sounds/RTSSoundManager.h"
#include "rts/units/RTSUnitMediaSources.h"

namespace {

// Hands out effect and sound definitions from the two caches to the users of unit media. Both
// sources work alike: acquiring looks up the name, takes a reference and then loads the data, and
// releasing undoes this in reverse, so each successful acquire needs one release. Acquiring gives
// null when the cache is absent or returns nothing, and releasing accepts null. The sources have
// no state of their own, so one static object of each kind is enough.
class EffectClassSource : public RTSUnitEffectSource {
 public:
  // The no-blood choice belongs to the unit descriptor's own file; effect
  // definitions have one form.
  RTSEffect* AcquireEffect(const UWideString& inName, bool /*inBloodFlag*/) override {
    if (gEffectClassManager == nullptr) return nullptr;
    RTSEffect* theEffect = gEffectClassManager->GetEffect(inName);
    if (theEffect == nullptr) return nullptr;
    theEffect->Reference();
    theEffect->LoadData(gModelManager, gTextureManager, gSoundDefinitionManager, gSoundManager, true);
    return theEffect;
  }
  void ReleaseEffect(RTSEffect* inEffect) override {
    if (inEffect == nullptr) return;
    // Unloading comes first because Release may give up the last reference, after which the effect
    // must not be touched.
    inEffect->UnloadData(gModelManager, gTextureManager, gSoundDefinitionManager, gSoundManager);
    inEffect->Release();
  }
};

class SoundDefinitionSource : public RTSUnitSoundSource {
 public:
  RTSSound* AcquireSound(const UWideString& inName) override {
    if (gSoundDefinitionManager == nullptr) return nullptr;
    RTSSound* theSound = gSoundDefinitionManager->GetSound(inName);
    if (theSound == nullptr) return nullptr;
    theSound->Reference();
    // Only the sample is fetched here, from the sound manager; an effect's load draws on the model
    // and texture managers as well.
    theSound->AcquireSample(gSoundManager);
    return theSound;
  }
  void ReleaseSound(RTSSound* inSound) override {
    if (inSound == nullptr) return;
    inSound->ReleaseSample(gSoundManager);
    inSound->Release();
  }
};

EffectClassSource sEffectClassSource;
SoundDefinitionSource sSoundDefinitionSource;

}  // namespace

// The object is static, so the caller must not delete it.
RTSUnitEffectSource* KDGetEffectClassSource() { return &sEffectClassSource; }
RTSUnitSoundSource* KDGetSoundDefinitionSource() { return &sSoundDefinitionSource; }

std::string KDDumpDefinitionsInUse() {
  std::string theReport;
  // An absent cache adds nothing, so the report is empty when neither exists.
  if (gEffectClassManager != nullptr) theReport += gEffectClassManager->DumpUsed();
  if (gSoundDefinitionManager != nullptr) theReport += gSoundDefinitionManager->DumpUsed();
  return theReport;
}
