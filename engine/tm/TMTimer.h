// A timer that sets an engine event once per interval, on a thread of its
// own. Its interval may change while it runs. It runs on the host's real
// clock whatever clock TMGetTime uses.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/es/ESResult.h"

class TSEvent;

inline constexpr uint32_t kTMTimerOneShot = 0;
inline constexpr uint32_t kTMTimerPeriodic = 1;

struct TMTimerState;

class TMTimer {
 public:
  /// inInterval and inResolution in ms; inTimerType kTMTimerOneShot or
  /// kTMTimerPeriodic. The timer is made stopped and without an event.
  explicit TMTimer(uint32_t inInterval = 0, uint32_t inResolution = 0, uint32_t inTimerType = kTMTimerPeriodic);
  ~TMTimer();
  TMTimer(const TMTimer&) = delete;
  TMTimer& operator=(const TMTimer&) = delete;

  /// Starts (or restarts) the timer: the first signal comes one interval from
  /// now. keseNotInitialized without an event or an interval.
  ESResult Start();
  ESResult Stop();
  bool IsRunning() const;

  /// A new interval (ms, above 0). While running, the current period is
  /// measured anew: the next signal comes one new interval after the last
  /// signal (or the start), at once when that moment has passed.
  /// inResolution is the accuracy asked for, in ms (0: the best); the timer
  /// always works at the host's best and only keeps the value.
  ESResult SetInterval(uint32_t inInterval, uint32_t inResolution = 0);
  uint32_t GetInterval() const;
  uint32_t GetResolution() const;

  ESResult SetTimerType(uint32_t inTimerType);
  uint32_t GetTimerType() const;

  /// The event to set (not owned); may change while running.
  ESResult SetEvent(TSEvent* inEvent);
  TSEvent* GetEvent() const;

  /// Signals given since the timer was made.
  uint32_t GetSignalCount() const;

 private:
  void Run();

  std::unique_ptr<TMTimerState> mState;
};
