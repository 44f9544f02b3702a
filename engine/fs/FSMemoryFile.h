// A growable byte stream in memory: the saved game is built in one and
// written to disk whole, and files are loaded into one before they are read.
// Its save form is its bytes alone, with no header.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/fs/FSBasicFile.h"

class FSFile;

class FSMemoryFile : public FSBasicFile {
 public:
  /// inInitialCapacity: bytes reserved at once. inGrowable: whether writing
  /// past the capacity grows it (otherwise such a write is keseWriteFailed).
  /// inGrowBy: the least growth in bytes when it grows (the capacity at least
  /// doubles as well, so any value is cheap). The game writes with
  /// (1024, true, 1000) and reads with (1000, true, 1).
  explicit FSMemoryFile(uint32_t inInitialCapacity = 1024, bool inGrowable = true, uint32_t inGrowBy = 1024);
  /// A stream over a copy of inBytes, positioned at its start.
  FSMemoryFile(const void* inBytes, uint32_t inByteCount);

  using FSBasicFile::Read;
  using FSBasicFile::Write;

  /// Fewer bytes left than asked: keseReadFailed, nothing is consumed.
  ESResult Read(void* outBuffer, uint32_t inByteCount) override;
  /// Writes at the position (overwriting, then extending the length).
  ESResult Write(const void* inBuffer, uint32_t inByteCount) override;
  uint32_t GetPosition() const override { return mPosition; }
  /// A position beyond the length is keseOutOfRange.
  ESResult SetPosition(uint32_t inPosition) override;
  uint32_t GetLength() const override { return static_cast<uint32_t>(mBytes.size()); }

  void Rewind() { mPosition = 0; }
  /// Empties the stream (the capacity stays).
  void Clear();
  const unsigned char* GetData() const { return mBytes.data(); }
  const std::vector<unsigned char>& GetBytes() const { return mBytes; }

  /// Replaces the content with the whole of inFile (from its start) and
  /// rewinds. A closed file is opened for reading and closed again; an open
  /// one stays open, positioned at its end.
  ESResult Load(FSFile& inFile);
  /// The same for any open stream.
  ESResult Load(FSBasicFile& inFile);
  /// Writes the whole content. A file open for writing gets it at its
  /// position and stays open (the caller may append more and then closes it,
  /// which commits); a closed file is opened for writing, written and closed,
  /// so that it is replaced whole or not at all.
  ESResult Save(FSFile& inFile) const;

 private:
  ESResult Reserve(uint64_t inNeeded);

  std::vector<unsigned char> mBytes;
  uint32_t mPosition = 0;
  uint32_t mCapacity;  // what the stream may hold before it must grow
  bool mGrowable;
  uint32_t mGrowBy;
};
