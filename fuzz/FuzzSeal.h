// Fuzzing helpers: make the checksums of a mutated image valid again, so that
// the fuzzer's changes reach the readers behind them instead of stopping at
// the first CRC. Nothing here is built into the game or its tests.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/fs/FSChunk.h"

namespace fuzz {

inline uint32_t ReadWord(const std::vector<unsigned char>& inBytes, size_t inAt) {
  return static_cast<uint32_t>(inBytes[inAt]) | static_cast<uint32_t>(inBytes[inAt + 1]) << 8 |
         static_cast<uint32_t>(inBytes[inAt + 2]) << 16 | static_cast<uint32_t>(inBytes[inAt + 3]) << 24;
}

inline void WriteWord(std::vector<unsigned char>& ioBytes, size_t inAt, uint32_t inValue) {
  for (unsigned b = 0; b < 4; ++b) ioBytes[inAt + b] = static_cast<unsigned char>(inValue >> (8 * b));
}

/// Seals every chunk header found in the image (the "FSCK" word at any
/// offset whose stored data lies within the image): its CRC is computed
/// again. Later chunks first, so that a chunk nested in another's data is
/// sealed before the one holding it.
inline void SealChunks(std::vector<unsigned char>& ioBytes) {
  if (ioBytes.size() < FSChunk::kHeaderSize) return;
  for (size_t theAt = ioBytes.size() - FSChunk::kHeaderSize + 1; theAt-- > 0;) {
    if (ReadWord(ioBytes, theAt) != 0x4B435346u) continue;
    uint32_t theHeader[8];
    for (unsigned i = 0; i < 8; ++i) theHeader[i] = ReadWord(ioBytes, theAt + 4 * i);
    const uint64_t theDataAt = theAt + FSChunk::kHeaderSize;
    if (theDataAt + theHeader[5] > ioBytes.size()) continue;
    WriteWord(ioBytes, theAt + 28, FSChunk::ComputeCrc(theHeader, ioBytes.data() + theDataAt, theHeader[5]));
  }
}

/// Seals an archive image: each member's CRC in the directory, then the
/// directory's CRC in the header, wherever the layout can be followed.
inline void SealArchive(std::vector<unsigned char>& ioBytes) {
  constexpr size_t kHeaderSize = 32;
  if (ioBytes.size() < kHeaderSize) return;
  const uint32_t theTags = ReadWord(ioBytes, 12), theMembers = ReadWord(ioBytes, 16);
  const uint64_t theDirectory = ReadWord(ioBytes, 20), theLength = ReadWord(ioBytes, 24);
  if (theDirectory + theLength > ioBytes.size()) return;
  const size_t theEnd = static_cast<size_t>(theDirectory + theLength);
  size_t theAt = static_cast<size_t>(theDirectory);
  const auto SkipName = [&]() {
    if (theAt + 2 > theEnd) return false;
    theAt += 2 + (ioBytes[theAt] | ioBytes[theAt + 1] << 8);
    return theAt <= theEnd;
  };
  bool theWhole = true;
  for (uint32_t i = 0; theWhole && i < theTags; ++i) {
    theWhole = SkipName() && theAt + 4 <= theEnd;
    if (theWhole) theAt += 4 + static_cast<size_t>(ReadWord(ioBytes, theAt));
    theWhole = theWhole && theAt <= theEnd;
  }
  for (uint32_t i = 0; theWhole && i < theMembers; ++i) {
    theWhole = SkipName() && theAt + 12 <= theEnd;
    if (!theWhole) break;
    const uint64_t theOffset = ReadWord(ioBytes, theAt), theSize = ReadWord(ioBytes, theAt + 4);
    if (theOffset + theSize <= ioBytes.size()) {
      const uLong theCrc = crc32(crc32(0, nullptr, 0), ioBytes.data() + theOffset, static_cast<uInt>(theSize));
      WriteWord(ioBytes, theAt + 8, static_cast<uint32_t>(theCrc));
    }
    theAt += 12;
  }
  uLong theCrc = crc32(crc32(0, nullptr, 0), ioBytes.data(), 28);
  theCrc = crc32(theCrc, ioBytes.data() + theDirectory, static_cast<uInt>(theLength));
  WriteWord(ioBytes, 28, static_cast<uint32_t>(theCrc));
}

}  // namespace fuzz
