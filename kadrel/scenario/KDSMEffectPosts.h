// What scenario effects ask of the screen, the speakers and the music of
// one machine: requests that leave the simulation thread. The interface
// installs the real one at start-up; without one (tests, dedicated runs)
// nothing is shown or heard. Nothing the simulation keeps depends on it.
#pragma once

#include <cstdint>

#include "engine/u/UWideString.h"

class KDSMEffectPosts {
 public:
  virtual ~KDSMEffectPosts() = default;
  /// A white game message shown for inDuration ms.
  virtual void PostGameMessage(const UWideString& inText, uint32_t inDuration) = 0;
  /// The objectives list is rebuilt on the interface thread.
  virtual void PostRefreshObjectives() = 0;
  /// The game screen's briefing buttons start blinking (interface thread).
  virtual void PostBriefingButtonsBlinking() = 0;
  /// Plays a sound file of the data's sound folders as a sound of category
  /// inCategory; the sound's id, or -1 when it does not play.
  virtual int32_t PlaySoundFile(const UWideString& inName, int32_t inCategory) = 0;
  virtual void RegisterOneShotSound(int32_t inSoundID) = 0;
  virtual void StopAllOneShotSounds() = 0;
  /// Sound object inObject of the media tables, played once.
  virtual void PlaySoundObject(int32_t inObject) = 0;
  /// The graphics thread fades the scene in or out over inMilliseconds.
  virtual void PostFadeIn(uint32_t inMilliseconds) = 0;
  virtual void PostFadeOut(uint32_t inMilliseconds) = 0;
  // The music thread's requests, stored under the music manager's lock.
  virtual void PlayMusic(int32_t inNumber) = 0;
  virtual void StopMusic() = 0;
  virtual void SetMusicAction(int32_t inLevel) = 0;
  virtual void SetMusicMood(int32_t inMood) = 0;
};

/// Null while nothing shows or sounds.
inline KDSMEffectPosts* gScenarioEffectPosts = nullptr;
