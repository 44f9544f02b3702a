// The steps of game start and end that reach other threads: stopping the
// simulation, waiting for the pre-loading thread, clearing the game and
// replacing the communications object. The interface thread's transitions
// call them in a fixed order; the defaults act on the program's threads and
// tests put recorders in their place.
#pragma once

#include <functional>

#include "engine/u/UWideString.h"

struct KDGameFlowServices {
  /// Stops the simulation clock and returns once it has stopped.
  std::function<void()> mStopSimulation;
  /// Returns once the pre-loading thread has handled every queued request.
  /// Called without the world lock: a queued game load takes it.
  std::function<void()> mWaitForPreloading;
  /// Clears the world, resets the game state and the simulation (the world
  /// write lock is held by the caller).
  std::function<void()> mClearGame;
  /// Replaces the communications object by an idle one (the simulation is
  /// stopped by the caller).
  std::function<void()> mReplaceCommunications;
  /// Opens the game the set-up options describe into the world with the
  /// synchronized seed and readies the simulation; false with a reason when
  /// the game cannot be opened.
  std::function<bool(uint32_t inSeed, UWideString& outError)> mLoadSetUpGame;
  /// Starts the simulation once every machine shows the game.
  std::function<void()> mStartSimulation;
};

/// The services in use; KDResetGameFlowServices puts the defaults back.
KDGameFlowServices& KDGetGameFlowServices();
void KDResetGameFlowServices();

/// Whether inName is one bare file name: no "..", separator, drive or root,
/// so that joined to a folder it stays there.
bool KDIsBareFileName(const UWideString& inName);
