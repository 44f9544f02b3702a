// What scenario effects ask of this machine's screen, speakers and music,
// carried to the interface thread, the graphics thread, the sound manager
// and the music manager. Installed with the interface thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "kadrel/scenario/KDSMEffectPosts.h"

class KDUIScenarioEffectPosts : public KDSMEffectPosts {
 public:
  void PostGameMessage(const UWideString& inText, uint32_t inDuration) override;
  void PostRefreshObjectives() override;
  void PostBriefingButtonsBlinking() override;
  /// A name that would leave the data's sound folders plays nothing.
  int32_t PlaySoundFile(const UWideString& inName, int32_t inCategory) override;
  void RegisterOneShotSound(int32_t inSoundID) override;
  void StopAllOneShotSounds() override;
  void PlaySoundObject(int32_t inObject) override;
  void PostFadeIn(uint32_t inMilliseconds) override;
  void PostFadeOut(uint32_t inMilliseconds) override;
  void PlayMusic(int32_t inNumber) override;
  void StopMusic() override;
  void SetMusicAction(int32_t inLevel) override;
  void SetMusicMood(int32_t inMood) override;

 private:
  std::mutex mLock;
  std::map<int32_t, int32_t> mSamples;  ///< play id -> sample id of the sounds played here
};

/// Installs the posts (inOn) or takes them away.
void KDInstallScenarioEffectPosts(bool inOn);
