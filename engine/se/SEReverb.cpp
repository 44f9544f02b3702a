// Music reverb: see SEReverb.h.
#include "engine/se/SEReverb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/se/SEWaveFile.h"

namespace {

// Delays that share no common factor keep the echoes from piling up on one
// beat; the feedback sets how long the room rings (about 1.2 s).
constexpr std::array<float, 4> kCombMilliseconds = {kSEReverbFirstEchoMilliseconds, 37.1f, 41.1f, 43.7f};
constexpr float kCombFeedback = 0.77f;
constexpr std::array<float, 2> kAllPassMilliseconds = {5.0f, 1.7f};
constexpr float kAllPassGain = 0.7f;
constexpr float kDry = 0.8f;
constexpr float kWet = 0.2f;

/// A delay line of a fixed length in frames.
class DelayLine {
 public:
  explicit DelayLine(uint32_t inLength) : mBuffer(std::max(inLength, 1u), 0.0f) {}
  float Read() const { return mBuffer[mAt]; }
  void Write(float inValue) {
    mBuffer[mAt] = inValue;
    mAt = (mAt + 1) % mBuffer.size();
  }

 private:
  std::vector<float> mBuffer;
  size_t mAt = 0;
};

struct ChannelRoom {
  std::vector<DelayLine> mCombs;
  std::vector<DelayLine> mAllPasses;

  explicit ChannelRoom(uint32_t inSampleRate) {
    const auto Frames = [inSampleRate](float inMilliseconds) {
      return static_cast<uint32_t>(std::lround(inMilliseconds * 0.001f * static_cast<float>(inSampleRate)));
    };
    for (const float theDelay : kCombMilliseconds) mCombs.emplace_back(Frames(theDelay));
    for (const float theDelay : kAllPassMilliseconds) mAllPasses.emplace_back(Frames(theDelay));
  }
  /// The reverberated sound of one input value.
  float Step(float inValue) {
    float theSum = 0.0f;
    for (DelayLine& theComb : mCombs) {
      const float theEcho = theComb.Read();
      theComb.Write(inValue + theEcho * kCombFeedback);
      theSum += theEcho;
    }
    float theValue = theSum * 0.25f;
    for (DelayLine& theAllPass : mAllPasses) {
      const float theDelayed = theAllPass.Read();
      const float theIn = theValue + theDelayed * kAllPassGain;
      theAllPass.Write(theIn);
      theValue = theDelayed - theIn * kAllPassGain;
    }
    return theValue;
  }
};

}  // namespace

void SEApplyReverb(SEWaveSound& ioSound, bool inLooping) {
  const uint32_t theChannels = ioSound.mChannels;
  const uint32_t theFrames = ioSound.GetFrameCount();
  if (theChannels == 0 || theFrames == 0 || ioSound.mSampleRate == 0) return;
  std::vector<ChannelRoom> theRooms(theChannels, ChannelRoom(ioSound.mSampleRate));
  if (inLooping) {
    // The first pass only fills the rooms with the loop's end.
    for (uint32_t f = 0; f < theFrames; ++f) {
      for (uint32_t c = 0; c < theChannels; ++c) theRooms[c].Step(ioSound.mSamples[f * theChannels + c]);
    }
  }
  for (uint32_t f = 0; f < theFrames; ++f) {
    for (uint32_t c = 0; c < theChannels; ++c) {
      int16_t& theSample = ioSound.mSamples[f * theChannels + c];
      const float theDry = theSample;
      const float theMixed = theDry * kDry + theRooms[c].Step(theDry) * kWet;
      theSample = static_cast<int16_t>(std::clamp(std::lround(theMixed), -32768L, 32767L));
    }
  }
}
