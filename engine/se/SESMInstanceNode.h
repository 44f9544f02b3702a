// One playing instance of a loaded sound that its starter may keep: the
// sound manager holds a reference while it plays, the starter another one.
// The headless back-end plays nothing: an instance plays until it is
// stopped.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/u/UReferenceCounter.h"

class SESMInstanceNode : public UReferenceCounter {
 public:
  SESMInstanceNode(int32_t inSoundID, int32_t inPlayID, float inVolume, float inPan, float inRate, uint8_t inFlag)
      : mSoundID(inSoundID), mPlayID(inPlayID), mVolume(inVolume), mPan(inPan), mRate(inRate), mFlag(inFlag) {}

  int32_t GetSoundID() const { return mSoundID; }
  int32_t GetPlayID() const { return mPlayID; }
  float GetVolume() const { return mVolume; }
  float GetPan() const { return mPan; }
  float GetRate() const { return mRate; }
  uint8_t GetFlag() const { return mFlag; }
  bool IsPlaying() const { return mPlaying.load(); }
  void Stop() { mPlaying.store(false); }
  /// A playing sound's volume, pan and rate change while it plays.
  void SetParameters(float inVolume, float inPan, float inRate) {
    mVolume = inVolume;
    mPan = inPan;
    mRate = inRate;
  }
  bool GetIsLooping() const { return mLooping; }
  void SetLooping(bool inLooping) { mLooping = inLooping; }
  uint32_t GetStartPosition() const { return mStartPosition; }
  /// When it began to play, ms of the sound manager's steady clock.
  uint32_t GetStartTime() const { return mStartTime; }
  void SetStartTime(uint32_t inTime) { mStartTime = inTime; }
  void SetStartPosition(uint32_t inMilliseconds) { mStartPosition = inMilliseconds; }

 private:
  const int32_t mSoundID;
  const int32_t mPlayID;
  float mVolume;
  float mPan;   ///< -1 left .. 1 right
  float mRate;  ///< playback rate, 1 = as recorded
  const uint8_t mFlag;
  uint32_t mStartPosition = 0;  ///< ms into the sample where it began
  uint32_t mStartTime = 0;
  bool mLooping = false;
  std::atomic<bool> mPlaying{true};
};
