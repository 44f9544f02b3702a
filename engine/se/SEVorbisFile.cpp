// The Ogg Vorbis reader, on stb_vorbis.
#include "engine/se/SEVorbisFile.h"

#include <algorithm>
#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace {

/// Decoded in steps of this many samples (all channels).
constexpr int kStep = 4096;

}  // namespace

// Decodes the whole stream into a local sound and moves it out only on success, so a failure part
// way leaves outSound empty.
ESResult SEReadVorbis(const uint8_t* inData, uint32_t inSize, SEWaveSound& outSound) {
  outSound = SEWaveSound();
  if (inData == nullptr || inSize < 4 || inSize > kSEWaveMaxBytes || std::memcmp(inData, "OggS", 4) != 0) {
    return keseCorruptData;
  }
  int theError = 0;
  stb_vorbis* const theStream = stb_vorbis_open_memory(inData, static_cast<int>(inSize), &theError, nullptr);
  if (theStream == nullptr) return keseCorruptData;
  const stb_vorbis_info theInfo = stb_vorbis_get_info(theStream);
  SEWaveSound theSound;
  theSound.mChannels = static_cast<uint32_t>(theInfo.channels);
  theSound.mSampleRate = theInfo.sample_rate;
  theSound.mBitsPerSample = 16;
  // A refusal is only noted here, not returned, so that the stream is still closed below.
  bool theRefused = (theInfo.channels != 1 && theInfo.channels != 2) || theInfo.sample_rate == 0 ||
                    theInfo.sample_rate > 192000;
  // Whole frames of every channel in each step.
  const int theStep = kStep - kStep % std::max(theInfo.channels, 1);
  while (!theRefused) {
    const size_t theOld = theSound.mSamples.size();
    theSound.mSamples.resize(theOld + static_cast<size_t>(theStep));
    const int theFrames =
        stb_vorbis_get_samples_short_interleaved(theStream, theInfo.channels, theSound.mSamples.data() + theOld, theStep);
    // The decoder counts frames per channel: 1000 stereo frames keep 2000 samples of the 4096 just
    // added. At the end of the stream this trims the whole step away.
    theSound.mSamples.resize(theOld + static_cast<size_t>(std::max(theFrames, 0)) * static_cast<size_t>(theInfo.channels));
    if (theFrames <= 0) break;
    // Checked after each step, so the buffer passes the bound by less than one step before the
    // file is refused.
    if (theSound.mSamples.size() > kSEVorbisMaxSamples) theRefused = true;
  }
  stb_vorbis_close(theStream);
  if (theRefused || theSound.mSamples.empty()) return keseCorruptData;
  outSound = std::move(theSound);
  return keseOK;
}

// Data that is null, too short or without the Ogg mark goes to the wave reader, whose result is
// returned.
ESResult SEReadSoundFile(const uint8_t* inData, uint32_t inSize, SEWaveSound& outSound) {
  if (inData != nullptr && inSize >= 4 && std::memcmp(inData, "OggS", 4) == 0) {
    return SEReadVorbis(inData, inSize, outSound);
  }
  return SEReadWave(inData, inSize, outSound);
}
