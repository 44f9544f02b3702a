// Chunks: persistent objects serialised with their tag, compressed with
// zlib, and read back with every size checked against the stream.
#include "engine/fs/FSChunk.h"

#include <zlib.h>

#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPersistent.h"

namespace {

// Turns a persistent object into a checksummed block of a stream and back. Saving runs from the
// object's Persist into a memory file, through zlib if the caller asks, and out behind eight
// header words. Loading reads and checks the header, then reads, verifies and inflates the data,
// from which an object can be made. Loading and skipping share a pending flag, so a caller may
// read the header alone and then decide what to do with the data.
constexpr uint32_t kChunkMagic = 0x4B435346;  // "FSCK"
constexpr uint32_t kFlagCompressed = 1;
// zlib never expands data by more than this factor; a larger claim is a lie.
constexpr uint64_t kMaxInflateRatio = 1032;

uint32_t Crc(const uint32_t (&inHeader)[8], const std::vector<unsigned char>& inBytes) {
  return FSChunk::ComputeCrc(inHeader, inBytes.data(), static_cast<uint32_t>(inBytes.size()));
}

// Inflates exactly inRawSize bytes; the output grows with what zlib gives,
// so a false size claim cannot make a large allocation by itself.
ESResult Inflate(const std::vector<unsigned char>& inStored, uint32_t inRawSize, std::vector<unsigned char>& outRaw) {
  // The product is computed in 64 bits. Ten stored bytes, for example, may claim at most 10 * 1032
  // + 64 = 10384 raw bytes.
  if (inRawSize > inStored.size() * kMaxInflateRatio + 64) return keseCorruptData;
  z_stream theStream{};
  if (inflateInit(&theStream) != Z_OK) return keseOutOfMemory;
  std::vector<unsigned char> theRaw;
  unsigned char theBuffer[16384];
  theStream.next_in = const_cast<unsigned char*>(inStored.data());
  theStream.avail_in = static_cast<uInt>(inStored.size());
  int theStatus = Z_OK;
  while (theStatus == Z_OK) {
    theStream.next_out = theBuffer;
    theStream.avail_out = sizeof theBuffer;
    theStatus = inflate(&theStream, Z_NO_FLUSH);
    const size_t theProduced = sizeof theBuffer - theStream.avail_out;
    // Checked before the append, so theRaw never grows past the declared size. With 40000 declared
    // and full buffers, the passes add 16384, 16384 and 7232 bytes.
    if (theRaw.size() + theProduced > inRawSize) {
      theStatus = Z_DATA_ERROR;
      break;
    }
    theRaw.insert(theRaw.end(), theBuffer, theBuffer + theProduced);
    // Input that stops before the end of the zlib stream can make no more progress. Leaving here
    // avoids spinning, and the test below then rejects the result.
    if (theStatus == Z_BUF_ERROR || (theStatus == Z_OK && theProduced == 0 && theStream.avail_in == 0)) break;
  }
  // All three conditions matter: the zlib stream ended by itself, no stored bytes trail behind it,
  // and the output has exactly the declared size.
  const bool theWhole = theStatus == Z_STREAM_END && theStream.avail_in == 0 && theRaw.size() == inRawSize;
  inflateEnd(&theStream);
  if (!theWhole) return keseCorruptData;
  outRaw = std::move(theRaw);
  return keseOK;
}

}  // namespace

// Damage anywhere in a chunk, header or data, is seen.
uint32_t FSChunk::ComputeCrc(const uint32_t (&inHeader)[8], const unsigned char* inStored, uint32_t inStoredSize) {
  // Seven words of four bytes; the eighth word holds the CRC itself and is left out. The shifts
  // fix the byte order, so the value is the same on every host.
  unsigned char theHeader[28];
  for (unsigned i = 0; i < 7; ++i)
    for (unsigned b = 0; b < 4; ++b) theHeader[i * 4 + b] = static_cast<unsigned char>(inHeader[i] >> (8 * b));
  const uLong theCrc = crc32(crc32(0, nullptr, 0), theHeader, sizeof theHeader);
  return static_cast<uint32_t>(crc32(theCrc, inStored, inStoredSize));
}

void FSChunk::Clear() {
  mTagID = mMajor = mMinor = 0;
  mCompressed = false;
  mRawSize = mStoredSize = mStoredCrc = 0;
  mHeaderPending = mHeaderKnown = false;
  mData.clear();
}

// The tag and versions are set only after Persist has succeeded and the size is accepted, so a
// failure leaves the chunk as Clear made it.
ESResult FSChunk::SavePersistentToChunk(uint32_t inMajor, uint32_t inMinor, FSPersistent& inObject) {
  Clear();
  FSMemoryFile theFile(1024, true, 1000);
  const ESResult theResult = inObject.Persist(inMajor, inMinor, theFile);
  if (theResult != keseOK) return theResult;
  if (theFile.GetLength() > kMaxRawSize) return keseOutOfRange;
  mTagID = inObject.GetTagID();
  mMajor = inMajor;
  mMinor = inMinor;
  mData = theFile.GetBytes();
  mRawSize = mStoredSize = static_cast<uint32_t>(mData.size());
  return keseOK;
}

ESResult FSChunk::CompressData() {
  if (mCompressed) return keseOK;
  // compressBound gives the worst case for the buffer; compress2 then lowers theSize to the bytes
  // really used, and the resize below cuts off the rest.
  uLongf theSize = compressBound(static_cast<uLong>(mData.size()));
  std::vector<unsigned char> theStored(theSize);
  if (compress2(theStored.data(), &theSize, mData.data(), static_cast<uLong>(mData.size()), Z_DEFAULT_COMPRESSION) !=
      Z_OK)
    return keseFailed;
  if (theSize > UINT32_MAX) return keseOutOfRange;
  theStored.resize(theSize);
  // The raw size must be taken before mData is replaced, because Inflate later needs it as the
  // exact output size.
  mRawSize = static_cast<uint32_t>(mData.size());
  mData = std::move(theStored);
  mStoredSize = static_cast<uint32_t>(mData.size());
  mCompressed = true;
  return keseOK;
}

ESResult FSChunk::SaveChunkToFile(FSBasicFile& outFile) const {
  uint32_t theHeader[8] = {kChunkMagic, mTagID, mMajor, mMinor, mCompressed ? kFlagCompressed : 0u,
                           static_cast<uint32_t>(mData.size()), mRawSize, 0};
  // The last word can be filled in afterwards because the CRC covers only the seven words before
  // it.
  theHeader[7] = Crc(theHeader, mData);
  for (const uint32_t theWord : theHeader) {
    const ESResult theResult = outFile.Write(theWord);
    if (theResult != keseOK) return theResult;
  }
  return outFile.Write(mData.data(), static_cast<uint32_t>(mData.size()));
}

ESResult FSChunk::LoadChunkHeader(FSBasicFile& inFile) {
  Clear();
  uint32_t theHeader[8];
  for (uint32_t& theWord : theHeader) {
    const ESResult theResult = inFile.Read(theWord);
    if (theResult != keseOK) return theResult;
  }
  const uint32_t theFlags = theHeader[4];
  // An unknown flag bit is refused rather than ignored. LoadChunkFromFile relies on this when it
  // rebuilds the flags word from mCompressed alone.
  if (theHeader[0] != kChunkMagic || (theFlags & ~kFlagCompressed) != 0) return keseCorruptData;
  const bool theCompressed = (theFlags & kFlagCompressed) != 0;
  // An uncompressed chunk stores its raw bytes as they are.
  if (theHeader[6] > kMaxRawSize || (!theCompressed && theHeader[5] != theHeader[6])) return keseCorruptData;
  mTagID = theHeader[1];
  mMajor = theHeader[2];
  mMinor = theHeader[3];
  mCompressed = theCompressed;
  mStoredSize = theHeader[5];
  mRawSize = theHeader[6];
  mStoredCrc = theHeader[7];
  mHeaderPending = mHeaderKnown = true;
  return keseOK;
}

bool FSChunk::GetChunkSize(uint32_t& outSize) const {
  if (!mHeaderKnown) return false;
  outSize = mStoredSize;
  return true;
}

ESResult FSChunk::SkipChunk(FSBasicFile& inFile) {
  if (!mHeaderPending) {
    const ESResult theResult = LoadChunkHeader(inFile);
    if (theResult != keseOK) return theResult;
  }
  // Cleared before the checks, so that the header is used up even when the skip fails.
  mHeaderPending = false;
  // With the size bounded by what remains, the addition below cannot pass the stream's length or
  // wrap around.
  if (mStoredSize > inFile.GetRemaining()) return keseReadFailed;
  return inFile.SetPosition(inFile.GetPosition() + mStoredSize);
}

ESResult FSChunk::LoadChunkFromFile(FSBasicFile& inFile, uint32_t inMaxRawSize) {
  if (!mHeaderPending) {
    const ESResult theResult = LoadChunkHeader(inFile);
    if (theResult != keseOK) return theResult;
  }
  mHeaderPending = false;
  // mRawSize is still only the header's claim here; Inflate later holds the data to it.
  if (mRawSize > inMaxRawSize) return keseOutOfRange;
  // Bounded by the stream before anything is allocated.
  if (mStoredSize > inFile.GetRemaining()) return keseReadFailed;
  std::vector<unsigned char> theStored(mStoredSize);
  ESResult theResult = inFile.Read(theStored.data(), mStoredSize);
  if (theResult != keseOK) return theResult;
  // Rebuilds the header as it was read, since the CRC covers it too. The members still hold the
  // stored values at this point; the sizes and the flag change only after the check.
  const uint32_t theHeader[8] = {kChunkMagic, mTagID, mMajor, mMinor, mCompressed ? kFlagCompressed : 0u,
                                 mStoredSize, mRawSize, 0};
  if (Crc(theHeader, theStored) != mStoredCrc) return keseCorruptData;
  if (mCompressed) {
    theResult = Inflate(theStored, mRawSize, mData);
    if (theResult != keseOK) return theResult;
    // The members now describe the inflated bytes in mData, so a later SaveChunkToFile writes them
    // as an uncompressed chunk.
    mCompressed = false;
    mStoredSize = mRawSize;
  } else {
    mData = std::move(theStored);
  }
  return keseOK;
}

ESResult FSChunk::LoadPersistentFromChunk(FSPersistent*& outObject) const {
  outObject = nullptr;
  if (mCompressed || mHeaderPending) return keseNotInitialized;  // LoadChunkFromFile first
  FSPersistent* theObject = nullptr;
  ESResult theResult = FSPersistentList::Instance().CreateInstance(mTagID, theObject);
  if (theResult != keseOK) return theResult;
  FSMemoryFile theFile(mData.data(), static_cast<uint32_t>(mData.size()));
  theResult = theObject->Restore(mMajor, mMinor, theFile);
  // Bytes left over mean that Restore and the saved data disagree about the format, so the object
  // is deleted instead of being handed out.
  if (theResult == keseOK && theFile.GetRemaining() != 0) theResult = keseCorruptData;
  if (theResult != keseOK) {
    delete theObject;
    return theResult;
  }
  outObject = theObject;
  return keseOK;
}
