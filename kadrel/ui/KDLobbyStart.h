// How a game leaves the set-up lobby: the checks Start makes on a new
// game's set-up, and the host's five-second countdown that sends one
// countdown message a second and then begins loading. Interface thread,
// under the set-up read lock; times are TMGetTime milliseconds.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kadrel/core/KDGameOptions.h"

/// String ids of the start checks.
inline constexpr uint32_t kkdlsTooFewPlayersNetwork = 10009;
inline constexpr uint32_t kkdlsTooFewPlayersLocal = 10063;
inline constexpr uint32_t kkdlsNoHuman = 10058;
inline constexpr uint32_t kkdlsSharedColour = 10016;
inline constexpr uint32_t kkdlsOneTeam = 30411;
inline constexpr uint32_t kkdlsTransferRunning = 10052;
inline constexpr uint32_t kkdlsFileMissing = 10019;
inline constexpr uint32_t kkdlsFileUnreadable = 10036;
inline constexpr uint32_t kkdlsCountdownSecond = 30534;
inline constexpr uint32_t kkdlsCountdownCancelled = 30535;

/// The checks of a new game's set-up (players, colours, teams) and of the
/// transfers every game kind makes: the string id of each failure, in the
/// order they are shown; empty when the game may start.
std::vector<uint32_t> KDLobbyCheckNewGameSetup(const KDGameOptions::PlayerSlots& inSlots, bool inMultiplayer);
std::vector<uint32_t> KDLobbyCheckTransfers(const KDGameOptions::PlayerSlots& inSlots);

/// The human slots (kinds 1 and 2): more than one runs the countdown.
uint32_t KDLobbyCountHumans(const KDGameOptions::PlayerSlots& inSlots);

/// The host's countdown, held by the lobby's update event.
class KDLobbyCountdown {
 public:
  static constexpr uint32_t kkdlcLengthMs = 5000;

  /// Starts counting from 5000 ms at inNow.
  void Start(uint32_t inNow);
  /// Stops without loading (a cancel): nothing remains.
  void Reset(uint32_t inNow);
  /// One update: when a whole second passed, inSendSecond gets the seconds
  /// left before the step and the first-update flag; when the time is up,
  /// inBeginLoading runs and the countdown ends. False while nothing runs.
  bool Update(uint32_t inNow, const std::function<void(uint32_t, bool)>& inSendSecond,
              const std::function<void()>& inBeginLoading);
  bool IsRunning() const { return mRunning; }
  uint32_t GetRemaining() const { return mRemaining; }

 private:
  uint32_t mRemaining = 0;  ///< ms
  uint32_t mLastTime = 0;   ///< TMGetTime ms of the last update
  bool mFirstUpdate = false;
  bool mRunning = false;
};
