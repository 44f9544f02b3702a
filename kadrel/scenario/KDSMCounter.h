// The scenario counter: the one count-up timer a scenario shows and tests.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class FSBasicFile;

class KDSMCounter {
 public:
  /// String ids of the counter line's time: seconds below a minute, then
  /// minutes and seconds.
  static constexpr uint32_t kSecondsText = 30531;
  static constexpr uint32_t kMinutesText = 30530;

  KDSMCounter(const UWideString& inLabel, uint32_t inSeconds, bool inCountDown, bool inLabelOnly);
  virtual ~KDSMCounter() = default;

  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;

  /// Counts inMilliseconds on, up to the limit, unless paused or expired.
  void Advance(uint32_t inMilliseconds);
  void Pause() { mPaused = 1; }
  void Resume() { mPaused = 0; }
  /// Reached its limit; a label-only counter never counts as expired.
  bool HasExpired() const { return mElapsed == mLimit && mLabelOnly == 0; }
  /// Whether the game form shows the counter line.
  bool IsShown() const { return mElapsed != mLimit || mLabelOnly != 0; }
  /// The seconds shown: remaining when counting down, else elapsed.
  uint32_t GetDisplaySeconds() const;
  /// The counter line for an already expanded label (empty when not shown).
  UWideString GetDisplayText(const UWideString& inExpandedLabel) const;

  // Saved
  UWideString mLabel;
  uint32_t mElapsed = 0;  ///< ms
  uint32_t mLimit = 0;    ///< ms
  uint8_t mCountDown = 0;
  uint8_t mLabelOnly = 0;
  uint8_t mPaused = 0;
};
