// What plays the sound manager's sounds: decoded samples go in, voices play
// them. Back-ends: the headless one (tests and runs without sound) and
// OpenAL (SEOpenALSoundDevice). No back-end type shows here. A device shared
// by the sound manager and the conductor locks its own calls.
#pragma once

#include <cstdint>

struct SEWaveSound;

/// How a voice plays: the gain is the product of everything that scales it
/// (volume, category share, master volume).
struct SEVoiceParameters {
  float mGain = 1.0f;
  float mPan = 0.0f;    ///< -1 left .. 1 right
  float mPitch = 1.0f;  ///< playback rate factor, 1 (or 0 and below) = as recorded
  bool mLooping = false;
  uint32_t mStartMilliseconds = 0;  ///< where in the sample it begins
};

class SESoundDevice {
 public:
  virtual ~SESoundDevice() = default;
  virtual const char* GetName() const = 0;
  /// Voices it can play at once.
  virtual uint32_t GetChannelCount() const = 0;
  /// How many voices the game lets play at once (at most the channel count);
  /// voices already playing are not cut.
  virtual void SetVoiceLimit(uint32_t inCount) = 0;

  /// Takes a sample for playing: a handle above 0, or 0 when refused.
  /// inSound null: a file that is no readable sound (only the headless
  /// back-end takes one, as a sample of unknown length).
  virtual uint32_t AddSample(const SEWaveSound* inSound) = 0;
  /// Frees a sample no voice plays any more.
  virtual void RemoveSample(uint32_t inSample) = 0;

  /// Starts a voice: a handle above 0, or 0 when the sample is unknown or no
  /// voice is free. Handles are not reused, so a stale one is ignored.
  virtual uint32_t StartVoice(uint32_t inSample, const SEVoiceParameters& inParameters) = 0;
  /// Changes gain, pan and pitch of a playing voice.
  virtual void SetVoice(uint32_t inVoice, float inGain, float inPan, float inPitch) = 0;
  virtual void StopVoice(uint32_t inVoice) = 0;
  /// False once the voice was stopped or reached its sample's end.
  virtual bool GetVoicePlaying(uint32_t inVoice) = 0;
  /// Where the voice is in its sample, ms (0 when unknown).
  virtual uint32_t GetVoicePosition(uint32_t inVoice) = 0;

  /// Pauses every voice (the program is away) and lets them go on.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
};
