// The sound device on OpenAL (OpenAL Soft): samples become buffers, voices
// are sources taken from a pool that grows up to the voice limit. A mono
// sample is placed on the listener's left-right axis by its pan (no distance
// fall-off: the manager computes loudness itself); a stereo sample plays as
// recorded. A loopback device renders only when asked, without sound
// hardware (tests measure what it renders). Calls are locked: the sound
// manager and the conductor's pump play on one device.
#pragma once

#include <memory>
#include <vector>

#include "engine/se/SESoundDevice.h"

class SEOpenALSoundDevice : public SESoundDevice {
 public:
  /// The system's default output; null when the library finds none.
  static std::unique_ptr<SEOpenALSoundDevice> Open();
  /// A device that renders stereo float frames at inRate when Render is
  /// called; null when the library cannot make one.
  static std::unique_ptr<SEOpenALSoundDevice> OpenLoopback(uint32_t inRate);
  ~SEOpenALSoundDevice() override;
  SEOpenALSoundDevice(const SEOpenALSoundDevice&) = delete;
  SEOpenALSoundDevice& operator=(const SEOpenALSoundDevice&) = delete;

  /// A loopback device's next inFrames frames, left and right interleaved;
  /// false for a device that plays on its own.
  bool Render(float* outFrames, uint32_t inFrames);

  const char* GetName() const override { return "OpenAL"; }
  uint32_t GetChannelCount() const override;
  void SetVoiceLimit(uint32_t inCount) override;
  uint32_t AddSample(const SEWaveSound* inSound) override;
  void RemoveSample(uint32_t inSample) override;
  uint32_t StartVoice(uint32_t inSample, const SEVoiceParameters& inParameters) override;
  void SetVoice(uint32_t inVoice, float inGain, float inPan, float inPitch) override;
  void StopVoice(uint32_t inVoice) override;
  bool GetVoicePlaying(uint32_t inVoice) override;
  uint32_t GetVoicePosition(uint32_t inVoice) override;
  void Suspend() override;
  void Resume() override;

 private:
  struct State;
  explicit SEOpenALSoundDevice(std::unique_ptr<State> inState);
  /// The slot of a live voice handle, or -1.
  int32_t FindSlot(uint32_t inVoice) const;
  void MakeCurrent() const;

  std::unique_ptr<State> mState;
};
