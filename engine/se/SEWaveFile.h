// Reads ".wav" sound files: the RIFF form with a "fmt " chunk of integer
// PCM (8 or 16 bits, one or two channels) and a "data" chunk. Files are
// outside data: every size is checked against what the file holds, and a
// file that is not of this form is refused whole.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"

struct SEWaveSound {
  uint32_t mChannels = 0;
  uint32_t mSampleRate = 0;   ///< frames per second
  uint32_t mBitsPerSample = 0;
  /// Interleaved samples as 16-bit values (8-bit samples are widened).
  std::vector<int16_t> mSamples;

  uint32_t GetFrameCount() const { return mChannels != 0 ? static_cast<uint32_t>(mSamples.size() / mChannels) : 0u; }
  /// The length, ms, rounded down.
  uint32_t GetDurationMilliseconds() const;
};

/// The largest file the reader accepts: samples of several minutes.
inline constexpr uint32_t kSEWaveMaxBytes = 64u << 20;

/// keseOK and the sound; keseCorruptData for a malformed or unsupported
/// file (outSound is then left empty).
ESResult SEReadWave(const uint8_t* inData, uint32_t inSize, SEWaveSound& outSound);
