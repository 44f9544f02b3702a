// What the players read of the world and the simulation that neither
// KDWorld nor the simulation carries yet: the game clock, the world's flags
// and population allowance, and the game's point rule. One object, set by
// the simulation and the world as they run; when KDWorld and the simulation
// carry these values, these members become forwarders to them.
//
// The presentation sink is the other seam: sounds, on-screen texts and
// minimap pings of the local player. It only shows and sounds; nothing the
// simulation keeps depends on it.
#pragma once

#include <cstdint>

#include "engine/u/UWideString.h"

struct KDPlayerWorldState {
  uint32_t mGameTime = 0;           ///< the simulation's game clock, ms
  bool mIsLoading = false;          ///< a saved game is being read
  bool mUIManagerActive = false;    ///< the user-interface manager's flag
  bool mGameRunning = false;        ///< a game (not the editor) is loaded or running
  bool mAreaTracking = false;       ///< towns, herds and continent registration exist
  bool mCompletionNotice = false;   ///< other players hear of completed buildings
  bool mExecutingSelection = false; ///< a selection command is executing
  bool mSuppressAttackEvents = false;
  bool mClearing = false;           ///< the world is being torn down
  bool mPointRule = false;          ///< civilization attributes cost points that must be there
  int32_t mPopulationAllowance = 0; ///< added to every player's population limit
  float mPendingAttackValue = 0;    ///< non-zero: an attack report is pending
  uint32_t mPendingAttackPlayer = 0;
};

/// Presentation clock (wall time, ms) of the alert and selection pauses;
/// never read by the simulation.
inline uint32_t (*gPlayerPresentationClock)() = nullptr;

inline KDPlayerWorldState gPlayerWorld;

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
