// Growable memory streams, loaded from and saved to disk files whole.
#include "engine/fs/FSMemoryFile.h"

#include <cstring>

#include "engine/fs/FSFile.h"

// Keeps a stream in a byte vector, whose size is the length, with a 32-bit position in it. Write
// has Reserve make room first, which fails when the capacity is used up and the stream may not
// grow; a grow step of 0 counts as 1. Load and Save move whole contents from and to files, opening
// and closing a file that was closed and leaving an open one open.
FSMemoryFile::FSMemoryFile(uint32_t inInitialCapacity, bool inGrowable, uint32_t inGrowBy)
    : mCapacity(inInitialCapacity), mGrowable(inGrowable), mGrowBy(inGrowBy == 0 ? 1 : inGrowBy) {
  mBytes.reserve(inInitialCapacity);
}

FSMemoryFile::FSMemoryFile(const void* inBytes, uint32_t inByteCount)
    : mBytes(static_cast<const unsigned char*>(inBytes), static_cast<const unsigned char*>(inBytes) + inByteCount),
      mCapacity(inByteCount),
      mGrowable(true),
      mGrowBy(1024) {}

ESResult FSMemoryFile::Reserve(uint64_t inNeeded) {
  if (inNeeded > UINT32_MAX) return keseOutOfRange;  // positions are 32-bit
  if (inNeeded <= mCapacity) return keseOK;
  if (!mGrowable) return keseWriteFailed;
  // The largest of one step more, double and the needed size wins: capacity 100 with step 16
  // becomes 200 for 150 bytes, and 500 for 500.
  uint64_t theCapacity = static_cast<uint64_t>(mCapacity) + mGrowBy;
  if (theCapacity < static_cast<uint64_t>(mCapacity) * 2) theCapacity = static_cast<uint64_t>(mCapacity) * 2;
  if (theCapacity < inNeeded) theCapacity = inNeeded;
  if (theCapacity > UINT32_MAX) theCapacity = UINT32_MAX;
  mBytes.reserve(theCapacity);
  mCapacity = static_cast<uint32_t>(theCapacity);
  return keseOK;
}

ESResult FSMemoryFile::Read(void* outBuffer, uint32_t inByteCount) {
  // A read that asks for too much copies nothing and leaves the position where it was.
  if (inByteCount > GetRemaining()) return keseReadFailed;
  if (inByteCount != 0) std::memcpy(outBuffer, mBytes.data() + mPosition, inByteCount);
  mPosition += inByteCount;
  return keseOK;
}

ESResult FSMemoryFile::Write(const void* inBuffer, uint32_t inByteCount) {
  // Summed in 64 bits so that Reserve sees an end beyond 32 bits instead of a wrapped one.
  const uint64_t theEnd = static_cast<uint64_t>(mPosition) + inByteCount;
  const ESResult theResult = Reserve(theEnd);
  if (theResult != keseOK) return theResult;
  // Only a write past the end lengthens the stream: 5 bytes at position 8 of 10 make it 13. Bytes
  // behind a shorter write stay.
  if (theEnd > mBytes.size()) mBytes.resize(theEnd);
  if (inByteCount != 0) std::memcpy(mBytes.data() + mPosition, inBuffer, inByteCount);
  mPosition = static_cast<uint32_t>(theEnd);
  return keseOK;
}

ESResult FSMemoryFile::SetPosition(uint32_t inPosition) {
  // The length itself is allowed, so that writing can append.
  if (inPosition > mBytes.size()) return keseOutOfRange;
  mPosition = inPosition;
  return keseOK;
}

void FSMemoryFile::Clear() {
  mBytes.clear();
  mPosition = 0;
}

ESResult FSMemoryFile::Load(FSBasicFile& inFile) {
  ESResult theResult = inFile.SetPosition(0);
  if (theResult != keseOK) return theResult;
  const uint32_t theLength = inFile.GetLength();
  std::vector<unsigned char> theBytes(theLength);
  theResult = inFile.Read(theBytes.data(), theLength);
  if (theResult != keseOK) return theResult;
  // Replaced only after the whole read succeeded, so a failed load keeps the old content.
  mBytes = std::move(theBytes);
  if (mCapacity < mBytes.size()) mCapacity = static_cast<uint32_t>(mBytes.size());
  mPosition = 0;
  return keseOK;
}

ESResult FSMemoryFile::Load(FSFile& inFile) {
  if (inFile.GetIsOpen()) return Load(static_cast<FSBasicFile&>(inFile));
  ESResult theResult = inFile.Open(kfsOpenRead);
  if (theResult != keseOK) return theResult;
  // The cast picks the other overload; without it this one would be called again.
  theResult = Load(static_cast<FSBasicFile&>(inFile));
  inFile.Close();
  return theResult;
}

ESResult FSMemoryFile::Save(FSFile& inFile) const {
  // An open file receives the bytes at its current position, and committing them is left to the
  // caller.
  if (inFile.GetIsOpen()) return inFile.Write(mBytes.data(), GetLength());
  ESResult theResult = inFile.Open(kfsOpenWrite);
  if (theResult != keseOK) return theResult;
  theResult = inFile.Write(mBytes.data(), GetLength());
  // Closed after a failed write too, which discards the temporary file. The write's error is
  // reported first, else that of the commit.
  const ESResult theClose = inFile.Close();
  return theResult != keseOK ? theResult : theClose;
}
