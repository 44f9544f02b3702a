// The ".wav" reader.
#include "engine/se/SEWaveFile.h"

#include <cstring>

namespace {

// Turns a wave file held in memory into interleaved 16-bit samples. One pass over the chunks notes
// the format fields and where the samples lie; the fields are judged and the samples converted
// only after it, so the two chunks may come in either order. Numbers are put together low byte
// first, whatever the host's byte order or the data's alignment.
uint32_t Read32(const uint8_t* inAt) {
  return static_cast<uint32_t>(inAt[0]) | static_cast<uint32_t>(inAt[1]) << 8 |
         static_cast<uint32_t>(inAt[2]) << 16 | static_cast<uint32_t>(inAt[3]) << 24;
}
uint16_t Read16(const uint8_t* inAt) { return static_cast<uint16_t>(inAt[0] | inAt[1] << 8); }

constexpr uint16_t kPCM = 1;
constexpr uint32_t kFormatBytes = 16;

}  // namespace

uint32_t SEWaveSound::GetDurationMilliseconds() const {
  if (mSampleRate == 0) return 0;
  // The product needs 64 bits: it passes 2^32 from 4,294,968 frames on, about 97 seconds at 44100
  // Hz.
  return static_cast<uint32_t>(static_cast<uint64_t>(GetFrameCount()) * 1000u / mSampleRate);
}

ESResult SEReadWave(const uint8_t* inData, uint32_t inSize, SEWaveSound& outSound) {
  outSound = SEWaveSound();
  if (inData == nullptr || inSize < 12 || inSize > kSEWaveMaxBytes) return keseCorruptData;
  if (std::memcmp(inData, "RIFF", 4) != 0 || std::memcmp(inData + 8, "WAVE", 4) != 0) return keseCorruptData;
  SEWaveSound theSound;
  const uint8_t* theData = nullptr;
  uint32_t theDataSize = 0;
  bool theHasFormat = false;
  uint32_t theAt = 12;
  while (theAt + 8 <= inSize) {
    const uint8_t* const theChunk = inData + theAt;
    const uint32_t theSize = Read32(theChunk + 4);
    // The loop condition keeps this subtraction from wrapping; adding theSize to theAt instead
    // could overflow with a huge claimed size.
    if (theSize > inSize - theAt - 8) return keseCorruptData;
    const uint8_t* const theBody = theChunk + 8;
    if (std::memcmp(theChunk, "fmt ", 4) == 0) {
      if (theSize < kFormatBytes || Read16(theBody) != kPCM) return keseCorruptData;
      theSound.mChannels = Read16(theBody + 2);
      theSound.mSampleRate = Read32(theBody + 4);
      theSound.mBitsPerSample = Read16(theBody + 14);
      theHasFormat = true;
    } else if (std::memcmp(theChunk, "data", 4) == 0 && theData == nullptr) {
      theData = theBody;
      theDataSize = theSize;
    }
    // Chunks are padded to an even size.
    theAt += 8 + theSize + (theSize & 1u);
  }
  if (!theHasFormat || theData == nullptr) return keseCorruptData;
  if (theSound.mChannels < 1 || theSound.mChannels > 2) return keseCorruptData;
  if (theSound.mBitsPerSample != 8 && theSound.mBitsPerSample != 16) return keseCorruptData;
  if (theSound.mSampleRate < 1000 || theSound.mSampleRate > 192000) return keseCorruptData;
  const uint32_t theFrameBytes = theSound.mChannels * (theSound.mBitsPerSample / 8);
  // Rounding down drops an incomplete last frame: 10 bytes of 16-bit stereo make 10 / 4 = 2
  // frames.
  const uint32_t theFrames = theDataSize / theFrameBytes;
  theSound.mSamples.resize(static_cast<size_t>(theFrames) * theSound.mChannels);
  for (size_t i = 0; i < theSound.mSamples.size(); ++i) {
    // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
    // 32512.
    theSound.mSamples[i] = theSound.mBitsPerSample == 16
                               ? static_cast<int16_t>(Read16(theData + 2 * i))
                               : static_cast<int16_t>((static_cast<int32_t>(theData[i]) - 128) * 256);
  }
  outSound = std::move(theSound);
  return keseOK;
}
