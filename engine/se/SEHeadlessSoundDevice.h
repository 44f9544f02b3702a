// The sound device of tests and of runs without sound: nothing is heard.
// A voice runs in wall time on a steady clock from where it began: one of a
// known length ends when that length has passed (a looping one never), one
// of unknown length plays until it is stopped. A suspended device holds
// every voice where it is.
#pragma once

#include <map>

#include "engine/se/SESoundDevice.h"

class SEHeadlessSoundDevice : public SESoundDevice {
 public:
  /// What a common sound card mixes at once.
  static constexpr uint32_t kChannels = 32;

  const char* GetName() const override { return "Headless"; }
  uint32_t GetChannelCount() const override { return kChannels; }
  /// Every voice plays: nothing is mixed, so no limit is kept.
  void SetVoiceLimit(uint32_t) override {}
  uint32_t AddSample(const SEWaveSound* inSound) override;
  void RemoveSample(uint32_t inSample) override;
  uint32_t StartVoice(uint32_t inSample, const SEVoiceParameters& inParameters) override;
  void SetVoice(uint32_t, float, float, float) override {}
  void StopVoice(uint32_t inVoice) override;
  bool GetVoicePlaying(uint32_t inVoice) override;
  uint32_t GetVoicePosition(uint32_t inVoice) override;
  void Suspend() override;
  void Resume() override;

  /// The clock voices run on, ms; tests may replace it.
  using Clock = uint32_t (*)();
  void SetClock(Clock inClock) { mClock = inClock; }

 private:
  struct Voice {
    uint32_t mLength = 0;  ///< ms; 0 unknown
    uint32_t mStartPosition = 0;
    uint32_t mStartTime = 0;
    bool mLooping = false;
  };
  /// Played time of a voice, ms, counting no suspended time.
  uint32_t Played(const Voice& inVoice) const;
  uint32_t Now() const;

  Clock mClock = nullptr;
  std::map<uint32_t, uint32_t> mSamples;  ///< handle → length, ms (0 unknown)
  std::map<uint32_t, Voice> mVoices;      ///< playing voices only
  uint32_t mNextSample = 1;
  uint32_t mNextVoice = 1;
  bool mSuspended = false;
  uint32_t mSuspendedAt = 0;
};
