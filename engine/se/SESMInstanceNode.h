// One playing instance of a loaded sound that its starter may keep: the
// sound manager holds a reference while it plays, the starter another one.
// The node ends when it is stopped or when the device's voice behind it
// reaches its sample's end (the manager notices at its next call).
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/u/UReferenceCounter.h"

class SESoundManager;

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
  /// Whether it was playing at the manager's last look.
  bool IsPlaying() const { return mPlaying.load(); }
  /// Marks it ended; the manager silences its voice (see SESoundManager::Stop).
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
  void SetStartPosition(uint32_t inMilliseconds) { mStartPosition = inMilliseconds; }
  /// The device's voice (0: none) and the manager that plays it (null once
  /// the manager let it go).
  uint32_t GetVoice() const { return mVoice; }
  SESoundManager* GetOwner() const { return mOwner.load(); }
  void SetVoice(uint32_t inVoice, SESoundManager* inOwner) {
    mVoice = inVoice;
    mOwner.store(inOwner);
  }

 private:
  const int32_t mSoundID;
  const int32_t mPlayID;
  float mVolume;
  float mPan;   ///< -1 left .. 1 right
  float mRate;  ///< playback rate, 1 = as recorded
  const uint8_t mFlag;
  uint32_t mStartPosition = 0;  ///< ms into the sample where it began
  uint32_t mVoice = 0;
  std::atomic<SESoundManager*> mOwner{nullptr};
  bool mLooping = false;
  std::atomic<bool> mPlaying{true};
};
