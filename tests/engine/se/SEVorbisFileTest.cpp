// The Ogg Vorbis reader on a small tone of our own (oggenc, 8 kHz mono,
// 300 ms of 440 Hz): the decoded length, rate and pitch, and refusals of
// damaged files.
#include "engine/se/SEVorbisFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Fixture() {
  std::ifstream theFile(std::string(ORVANE_SOURCE_DIR) + "/tests/data/se/tone-440hz-300ms.ogg", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(theFile), std::istreambuf_iterator<char>());
}

/// Zero crossings per second of the first channel.
double Pitch(const SEWaveSound& inSound) {
  uint32_t theCrossings = 0;
  for (size_t i = inSound.mChannels; i < inSound.mSamples.size(); i += inSound.mChannels) {
    if ((inSound.mSamples[i - inSound.mChannels] < 0) != (inSound.mSamples[i] < 0)) ++theCrossings;
  }
  return theCrossings / 2.0 / (static_cast<double>(inSound.GetFrameCount()) / inSound.mSampleRate);
}

TEST(SEVorbisFileTest, AToneDecodesToItsLengthRateAndPitch) {
  const std::vector<uint8_t> theBytes = Fixture();
  ASSERT_FALSE(theBytes.empty());
  SEWaveSound theSound;
  ASSERT_EQ(SEReadSoundFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()), theSound), keseOK);
  EXPECT_EQ(theSound.mChannels, 1u);
  EXPECT_EQ(theSound.mSampleRate, 8000u);
  EXPECT_EQ(theSound.mBitsPerSample, 16u);
  EXPECT_NEAR(theSound.GetDurationMilliseconds(), 300u, 5u);
  EXPECT_NEAR(Pitch(theSound), 440.0, 15.0);
}

TEST(SEVorbisFileTest, DamagedFilesAreRefusedWhole) {
  const std::vector<uint8_t> theBytes = Fixture();
  ASSERT_GT(theBytes.size(), 200u);
  SEWaveSound theSound;
  // Cut inside the headers, and a stream of another kind behind the magic.
  for (const uint32_t theLength : {0u, 3u, 4u, 30u, 100u}) {
    EXPECT_EQ(SEReadVorbis(theBytes.data(), theLength, theSound), keseCorruptData) << theLength;
    EXPECT_TRUE(theSound.mSamples.empty());
  }
  std::vector<uint8_t> theOther = theBytes;
  for (size_t i = 28; i < 40 && i < theOther.size(); ++i) theOther[i] = 0;
  EXPECT_EQ(SEReadVorbis(theOther.data(), static_cast<uint32_t>(theOther.size()), theSound), keseCorruptData);
  EXPECT_EQ(SEReadVorbis(nullptr, 10, theSound), keseCorruptData);
  // Anything that is not "OggS" goes to the wave reader.
  const uint8_t theText[] = "not a sound file";
  EXPECT_EQ(SEReadSoundFile(theText, sizeof theText, theSound), keseCorruptData);
}

}  // namespace
