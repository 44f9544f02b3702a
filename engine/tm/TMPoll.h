// A poll timer: no thread, no event; its owner asks it now and then how many
// of its periods have passed. Runs on TMGetTime. One thread uses one poll.
#pragma once

#include <cstdint>

class TMPoll {
 public:
  /// inPeriod in ms; inStart starts it at once; a one-shot poll reports its
  /// period once and then stops.
  explicit TMPoll(uint32_t inPeriod = 0, bool inStart = false, bool inOneShot = false);

  void Start();
  void Start(uint32_t inPeriod);
  void Stop();
  bool IsRunning() const { return mRunning; }

  /// Whole periods passed since the start or since the previous Poll that
  /// reported some; the part of a period left over counts toward the next.
  /// 0 while stopped. A period of 0 reports 1 on every call.
  uint32_t Poll();

  /// Milliseconds since the start (0 while stopped).
  uint32_t GetElapsed() const;
  /// Milliseconds until the current period ends (0 while stopped or due).
  uint32_t GetTimeLeft() const;

  void SetPeriod(uint32_t inPeriod) { mPeriod = inPeriod; }
  uint32_t GetPeriod() const { return mPeriod; }
  bool IsOneShot() const { return mOneShot; }

 private:
  uint32_t mPeriod;
  uint32_t mStartTime = 0;   ///< TMGetTime at Start
  uint32_t mPeriodStart = 0; ///< TMGetTime at which the current period began
  bool mRunning = false;
  bool mOneShot;
};
