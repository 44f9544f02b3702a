// Reads Ogg Vorbis sound files (the conductor's score segments) into the
// same decoded form as ".wav" files. Files are outside data: the file size
// and the decoded length are bounded, and a stream that is not Vorbis of one
// or two channels is refused whole.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"
#include "engine/se/SEWaveFile.h"

/// The most samples (all channels) a decoded file may hold: ten minutes of
/// stereo at 48 kHz. A file that decodes to more is refused, so that a small
/// file of silence cannot ask for gigabytes.
inline constexpr uint32_t kSEVorbisMaxSamples = 10u * 60u * 48000u * 2u;

/// keseOK and the sound; keseCorruptData for anything else (outSound is
/// then left empty).
ESResult SEReadVorbis(const uint8_t* inData, uint32_t inSize, SEWaveSound& outSound);

/// A ".wav" or Ogg Vorbis file, told apart by its first bytes.
ESResult SEReadSoundFile(const uint8_t* inData, uint32_t inSize, SEWaveSound& outSound);
