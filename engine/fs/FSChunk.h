// One persistent object as a self-describing block of a stream: a header
// (tag, version pair, sizes, CRC-32) and the object's bytes, zlib-compressed
// when asked. The saved game is a header followed by one chunk per section.
// The byte layout is given in engine/fs/README.md.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"

class FSBasicFile;
class FSPersistent;

class FSChunk {
 public:
  /// Bytes of a chunk header in a stream.
  static constexpr uint32_t kHeaderSize = 32;
  /// Largest uncompressed size a chunk may declare.
  static constexpr uint32_t kMaxRawSize = 0x80000000u;

  FSChunk() = default;

  /// Writes inObject (under the pair inMajor, inMinor) into the chunk, with
  /// its tag; the data is uncompressed until CompressData. A failure of the
  /// object's Persist is returned and leaves the chunk empty.
  ESResult SavePersistentToChunk(uint32_t inMajor, uint32_t inMinor, FSPersistent& inObject);
  /// Compresses the data with zlib; a chunk already compressed is left as is.
  ESResult CompressData();
  /// Writes the header and the data at the stream's position.
  ESResult SaveChunkToFile(FSBasicFile& outFile) const;

  /// Reads and checks a chunk header at the stream's position, leaving the
  /// position on the data. Not a chunk header: keseCorruptData; too few bytes:
  /// keseReadFailed.
  ESResult LoadChunkHeader(FSBasicFile& inFile);
  /// The size in bytes of the data that follows the header last read (as
  /// stored, compressed or not); false when no header has been read.
  bool GetChunkSize(uint32_t& outSize) const;
  /// Passes over one chunk: the data of the header just read, or, when none
  /// is pending, a whole chunk (header and data). Data running past the end
  /// of the stream is keseReadFailed.
  ESResult SkipChunk(FSBasicFile& inFile);
  /// Reads one chunk's data (its header first, unless LoadChunkHeader has
  /// just read it), checks its CRC-32 and uncompresses it. A size beyond the
  /// stream is keseReadFailed; damaged data is keseCorruptData. A chunk
  /// whose data would be larger than inMaxRawSize uncompressed (what the
  /// reader's kind of chunk or its file's budget can hold) is keseOutOfRange
  /// before anything is read or allocated; inflating stops the moment the
  /// output passes the size the header declared.
  ESResult LoadChunkFromFile(FSBasicFile& inFile, uint32_t inMaxRawSize = kMaxRawSize);
  /// The uncompressed size the header last read declares.
  uint32_t GetRawSize() const { return mRawSize; }
  /// Makes the object through the prototype registered for the chunk's tag
  /// (keseNotFound when none) and restores it from the data with the chunk's
  /// version pair. The object must consume the data exactly
  /// (keseCorruptData otherwise). On success the caller owns outObject; on
  /// failure it is null.
  ESResult LoadPersistentFromChunk(FSPersistent*& outObject) const;

  /// The CRC-32 a chunk header carries in its last word: over the first
  /// seven header words (little-endian) and then the stored data. For tools
  /// that build or repair chunk images byte by byte.
  static uint32_t ComputeCrc(const uint32_t (&inHeader)[8], const unsigned char* inStored, uint32_t inStoredSize);

  uint32_t GetTagID() const { return mTagID; }
  uint32_t GetMajorVersion() const { return mMajor; }
  uint32_t GetMinorVersion() const { return mMinor; }
  bool GetIsCompressed() const { return mCompressed; }
  /// The data as it stands (compressed after CompressData).
  const std::vector<unsigned char>& GetData() const { return mData; }

 private:
  void Clear();

  uint32_t mTagID = 0;
  uint32_t mMajor = 0;
  uint32_t mMinor = 0;
  bool mCompressed = false;
  uint32_t mRawSize = 0;      // size of the data uncompressed
  uint32_t mStoredSize = 0;   // size of the data as stored
  uint32_t mStoredCrc = 0;    // CRC-32 of the stored data
  bool mHeaderPending = false;  // a header was read, its data not yet
  bool mHeaderKnown = false;    // GetChunkSize has a size to give
  std::vector<unsigned char> mData;
};
