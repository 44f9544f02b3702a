// What the game form's status area shows that is not the form's own: the
// scenario's on-screen timer, the local player's event buttons' entries,
// and the texts built from string-table templates (substituted by
// position, so that a translation cannot make a template read past its
// arguments).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// The string templates of the scenario timer: minutes and seconds, and
/// seconds alone.
inline constexpr uint32_t kkduiTimerMinutesString = 30530;
inline constexpr uint32_t kkduiTimerSecondsString = 30531;

/// The scenario's on-screen timer as the status area reads it.
struct KDUIScenarioTimer {
  std::string mName;
  uint32_t mCurrentTime = 0;  ///< ms
  uint32_t mEndTime = 0;      ///< ms
  bool mCountsDown = false;
  bool mNameOnly = false;
  /// The end time less the current time when counting down, else the
  /// current time, in whole seconds.
  uint32_t GetDisplayedSeconds() const;
};
/// Fills the scenario's running on-screen timer; false when none runs. Left
/// empty, the game form reads the world's scenario counter.
extern std::function<bool(KDUIScenarioTimer& outTimer)> gKDFindScenarioTimer;

/// One entry of the local player's event list: the event's technology and
/// how many times it came.
struct KDUIPlayerEventEntry {
  int32_t mTechnology = -1;
  int32_t mCount = 0;
};
/// The local player's event list, oldest first (its owner installs it).
extern std::function<std::vector<KDUIPlayerEventEntry>()> gKDLocalPlayerEvents;

/// String inStringID with inArguments put in by position.
std::string KDFormatStatusString(uint32_t inStringID, const std::vector<std::string>& inArguments);
/// The population label: "population/limit", halved for a civilization that
/// doubles its room (population rounded down, limits up), and the limit in
/// the cap colour when a capped civilization is held below its full limit.
std::string KDFormatPopulation(int32_t inPopulation, int32_t inLimit, int32_t inFullLimit, bool inHalved,
                               bool inCapCivilization);
/// "name : time" of the timer (its name alone when it shows only that).
std::string KDFormatScenarioTimer(const KDUIScenarioTimer& inTimer);
