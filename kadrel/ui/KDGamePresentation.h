// What the local player sees and hears of the simulation's notices while a
// game runs with the interface: notice sounds through the sound manager,
// texts as game messages, unit effect events through the unit's class, and
// the minimap's pings through the minimap and the world's effect manager.
// Installed with the interface thread; the simulation calls it under the
// world write lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "kadrel/player/KDPlayerPresentation.h"

class KDGamePresentation : public KDPlayerPresentation {
 public:
  void PlaySound(int32_t inSoundID) override;
  /// True while the last notice sound started here still has time left.
  bool IsSoundPlaying() const override;
  /// A white game message for inDuration milliseconds.
  void ShowText(const UWideString& inText, float inDuration) override;
  void ShowStringMessage(int32_t inStringID, float inDuration) override;
  /// Nothing when no unit of the world has the id.
  void StartUnitEffect(int32_t inEvent, uint32_t inUnitID) override;
  /// Through the running game's minimap; -1 without one.
  int32_t StartPing(int32_t inType, int32_t inTileX, int32_t inTileY) override;
  void StopPing(int32_t inEffect, int32_t inTileX, int32_t inTileY) override;

 private:
  std::atomic<int32_t> mPlayID{-1};
};

/// Makes the presentation the one the players use (and the wall clock of
/// their alert pauses), or with false takes both away again.
void KDInstallGamePresentation(bool inInstall);
