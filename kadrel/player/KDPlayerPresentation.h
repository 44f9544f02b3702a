// The player's presentation seam: sounds, on-screen texts and minimap
// pings of the local player, and the wall clock of the alert pauses. It only
// shows and sounds; nothing the simulation keeps depends on it.
#pragma once

#include <cstdint>

#include "engine/u/UWideString.h"

/// Presentation clock (wall time, ms) of the alert and selection pauses;
/// never read by the simulation.
inline uint32_t (*gPlayerPresentationClock)() = nullptr;

/// Sounds, texts and pings for the local player.
class KDPlayerPresentation {
 public:
  virtual ~KDPlayerPresentation() = default;
  /// Starts the sound object; true while it plays.
  virtual void PlaySound(int32_t inSoundID) = 0;
  virtual bool IsSoundPlaying() const = 0;
  virtual void ShowText(const UWideString& inText, float inDuration) = 0;
  /// Shows string inStringID of the main string table as a white game message.
  virtual void ShowStringMessage(int32_t inStringID, float inDuration) = 0;
  /// Starts effect event inEvent (2 attack alert, 16 selection) on the unit.
  virtual void StartUnitEffect(int32_t inEvent, uint32_t inUnitID) = 0;
  /// A minimap ping of the event type at the tile; returns its effect number.
  virtual int32_t StartPing(int32_t inType, int32_t inTileX, int32_t inTileY) = 0;
  virtual void StopPing(int32_t inEffect, int32_t inTileX, int32_t inTileY) = 0;
};

/// Null while nothing shows (tests, dedicated runs).
inline KDPlayerPresentation* gPlayerPresentation = nullptr;
