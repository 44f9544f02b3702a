// The music reverb: echoes after the dry sound and not before the first comb
// delay, a looping segment's tail carried round to its start, the dry sound
// kept and loud sound held inside the sample range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/se/SEReverb.h"
#include "engine/se/SEWaveFile.h"

namespace {

constexpr uint32_t kReverbRate = 8000;

/// inFrames of silence over inChannels with one click at inAt of channel 0.
SEWaveSound ReverbClick(uint32_t inChannels, uint32_t inFrames, uint32_t inAt, int16_t inValue = 10000) {
  SEWaveSound theSound;
  theSound.mChannels = inChannels;
  theSound.mSampleRate = kReverbRate;
  theSound.mBitsPerSample = 16;
  theSound.mSamples.assign(static_cast<size_t>(inChannels) * inFrames, 0);
  theSound.mSamples[static_cast<size_t>(inAt) * inChannels] = inValue;
  return theSound;
}

/// The sum of magnitudes of channel inChannel over frames [inFirst, inEnd).
int64_t ReverbEnergy(const SEWaveSound& inSound, uint32_t inChannel, uint32_t inFirst, uint32_t inEnd) {
  int64_t theSum = 0;
  for (uint32_t f = inFirst; f < inEnd; ++f) theSum += std::abs(inSound.mSamples[f * inSound.mChannels + inChannel]);
  return theSum;
}

uint32_t ReverbFrames(float inMilliseconds) { return static_cast<uint32_t>(inMilliseconds * 0.001f * kReverbRate); }

TEST(SEReverbTest, AClickRingsOnAfterItsFirstEchoAndOnlyInItsChannel) {
  SEWaveSound theSound = ReverbClick(2, kReverbRate, 100);
  SEApplyReverb(theSound, false);
  ASSERT_EQ(theSound.GetFrameCount(), kReverbRate);
  // The dry click stays, a little lower.
  EXPECT_GT(theSound.mSamples[200], 7000);
  EXPECT_LT(theSound.mSamples[200], 10000);
  // Nothing before the click, nothing between it and the first echo.
  EXPECT_EQ(ReverbEnergy(theSound, 0, 0, 100), 0);
  EXPECT_EQ(ReverbEnergy(theSound, 0, 101, 100 + ReverbFrames(kSEReverbFirstEchoMilliseconds) - 1), 0);
  // The room rings for a while after, and dies away.
  const uint32_t theEcho = 100 + ReverbFrames(kSEReverbFirstEchoMilliseconds);
  const int64_t theEarly = ReverbEnergy(theSound, 0, theEcho, theEcho + 800);
  const int64_t theLate = ReverbEnergy(theSound, 0, theEcho + 4000, theEcho + 4800);
  EXPECT_GT(theEarly, 0);
  EXPECT_GT(theEarly, 4 * theLate);
  EXPECT_EQ(ReverbEnergy(theSound, 1, 0, kReverbRate), 0);
}

TEST(SEReverbTest, ALoopCarriesTheTailOfItsEndOverItsStart) {
  constexpr uint32_t kFrames = 4000;
  SEWaveSound theLoop = ReverbClick(1, kFrames, kFrames - 10);
  SEWaveSound theOnce = theLoop;
  SEApplyReverb(theLoop, true);
  SEApplyReverb(theOnce, false);
  EXPECT_GT(ReverbEnergy(theLoop, 0, 0, 1000), 0);
  EXPECT_EQ(ReverbEnergy(theOnce, 0, 0, 1000), 0);
  EXPECT_EQ(theLoop.GetFrameCount(), kFrames);
}

TEST(SEReverbTest, LoudSoundStaysInRangeAndEmptySoundsAreLeftAlone) {
  SEWaveSound theLoud = ReverbClick(1, kReverbRate, 0);
  for (int16_t& theSample : theLoud.mSamples) theSample = 32000;
  SEApplyReverb(theLoud, true);
  EXPECT_EQ(theLoud.mSamples.back(), 32767);  // clipped, not wrapped round to negative
  const SEWaveSound theEmpty;
  SEWaveSound theCopy = theEmpty;
  SEApplyReverb(theCopy, false);
  EXPECT_TRUE(theCopy.mSamples.empty());
  SEWaveSound theNoRate = ReverbClick(1, 100, 5);
  theNoRate.mSampleRate = 0;
  SEApplyReverb(theNoRate, false);
  EXPECT_EQ(theNoRate.mSamples[5], 10000);
}

}  // namespace
