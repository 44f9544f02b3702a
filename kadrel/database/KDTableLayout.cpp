// Bounded record access and the common table read and write loops.
#include "kadrel/database/KDTableLayout.h"

#include <cstring>

#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"

// Turns the raw block of a record into typed values and back, and moves whole records between a
// file and memory. Field accessors turn an element index into a byte offset, which the offset
// accessors check against the block before touching it; signed and float values go through the
// unsigned 32-bit pair. A file holds the count, then the strings and the block of each record, so
// ReadCount must run once before the ReadRecord calls.
uint32_t KDFieldLayout::GetElementSize() const {
  switch (mType) {
    case kkdftByte:
    case kkdftText:
      return 1;
    default:
      return 4;
  }
}

uint32_t KDFieldLayout::GetByteSize() const {
  if (mType == kkdftText) return mCount;
  // The last element adds its own size, not a whole stride: three 4-byte elements with stride 12
  // span 2 * 12 + 4 = 28 bytes. Zero elements are handled apart because mCount - 1 would wrap.
  return mCount == 0 ? 0 : (mCount - 1) * GetStride() + GetElementSize();
}

const KDFieldLayout* KDTableLayout::FindField(std::string_view inName) const {
  for (const KDFieldLayout& theField : mFields) {
    if (inName == theField.mName) return &theField;
  }
  return nullptr;
}

bool KDRecord::Fits(uint32_t inOffset, uint32_t inSize) const {
  // Subtracting instead of adding avoids wrap-around: UINT32_MAX + 4 would become 3 in 32 bits and
  // seem to fit.
  return inOffset <= mBytes.size() && inSize <= mBytes.size() - inOffset;
}

uint32_t KDRecord::ElementOffset(const KDFieldLayout& inField, uint32_t inIndex) const {
  // An element past the field's end is a programmer error: point past the
  // record so that the read yields zero.
  if (!ESVerify(inIndex < inField.mCount)) return UINT32_MAX;
  // Only the index was checked so far; the offset accessor still checks the result against the
  // block.
  return inField.GetElementOffset(inIndex);
}

uint32_t KDRecord::GetUInt32(uint32_t inOffset) const {
  if (!ESVerify(Fits(inOffset, 4))) return 0;
  const uint8_t* theBytes = mBytes.data() + inOffset;
  // Joining bytes keeps the file's little-endian order on any host and needs no alignment: 78 56
  // 34 12 gives 0x12345678. The casts come first because a byte would otherwise shift as a signed
  // int.
  return static_cast<uint32_t>(theBytes[0]) | static_cast<uint32_t>(theBytes[1]) << 8 |
         static_cast<uint32_t>(theBytes[2]) << 16 | static_cast<uint32_t>(theBytes[3]) << 24;
}

int32_t KDRecord::GetInt32(uint32_t inOffset) const { return static_cast<int32_t>(GetUInt32(inOffset)); }

float KDRecord::GetFloat(uint32_t inOffset) const {
  const uint32_t theBits = GetUInt32(inOffset);
  float theValue;
  std::memcpy(&theValue, &theBits, sizeof theValue);
  return theValue;
}

uint8_t KDRecord::GetByte(uint32_t inOffset) const {
  if (!ESVerify(Fits(inOffset, 1))) return 0;
  return mBytes[inOffset];
}

std::string KDRecord::GetText(uint32_t inOffset, uint32_t inSize) const {
  if (!ESVerify(Fits(inOffset, inSize))) return {};
  const char* theStart = reinterpret_cast<const char*>(mBytes.data() + inOffset);
  return std::string(theStart, strnlen(theStart, inSize));
}

int32_t KDRecord::GetInt32(const KDFieldLayout& inField, uint32_t inIndex) const {
  return GetInt32(ElementOffset(inField, inIndex));
}
uint32_t KDRecord::GetUInt32(const KDFieldLayout& inField, uint32_t inIndex) const {
  return GetUInt32(ElementOffset(inField, inIndex));
}
float KDRecord::GetFloat(const KDFieldLayout& inField, uint32_t inIndex) const {
  return GetFloat(ElementOffset(inField, inIndex));
}
uint8_t KDRecord::GetByte(const KDFieldLayout& inField, uint32_t inIndex) const {
  return GetByte(ElementOffset(inField, inIndex));
}
std::string KDRecord::GetText(const KDFieldLayout& inField) const {
  // No element index is involved, since mCount is the array's byte size for a text.
  return GetText(inField.mOffset, inField.mCount);
}

void KDRecord::SetUInt32(uint32_t inOffset, uint32_t inValue) {
  if (!ESVerify(Fits(inOffset, 4))) return;
  for (int i = 0; i < 4; ++i) mBytes[inOffset + i] = static_cast<uint8_t>(inValue >> (8 * i));
}

void KDRecord::SetInt32(uint32_t inOffset, int32_t inValue) { SetUInt32(inOffset, static_cast<uint32_t>(inValue)); }

void KDRecord::SetFloat(uint32_t inOffset, float inValue) {
  uint32_t theBits;
  std::memcpy(&theBits, &inValue, sizeof theBits);
  SetUInt32(inOffset, theBits);
}

void KDRecord::SetByte(uint32_t inOffset, uint8_t inValue) {
  if (!ESVerify(Fits(inOffset, 1))) return;
  mBytes[inOffset] = inValue;
}

bool KDRecord::SetText(uint32_t inOffset, uint32_t inSize, std::string_view inText) {
  // A text as long as the array is refused as well, because the terminator needs one byte: an
  // array of 16 takes at most 15.
  if (!ESVerify(Fits(inOffset, inSize)) || inText.size() >= inSize) return false;
  // Clearing the whole array supplies the terminator and removes the tail of a longer earlier
  // text.
  std::memset(mBytes.data() + inOffset, 0, inSize);
  std::memcpy(mBytes.data() + inOffset, inText.data(), inText.size());
  return true;
}

ESResult KDTableReader::ReadCount(uint32_t& outCount) {
  outCount = 0;
  uint32_t theCount = 0;
  const ESResult theResult = mFile.Read(theCount);
  if (theResult != keseOK) return theResult;
  if (theCount > kkdMaxTableRecords) return keseOutOfRange;
  outCount = theCount;
  return keseOK;
}

ESResult KDTableReader::ReadRecord(KDRecord& outRecord) {
  outRecord.mStrings.resize(mLayout.mStringNames.size());
  for (UWideString& theString : outRecord.mStrings) {
    const ESResult theResult = theString.Load(mFile);
    // The block is not touched when a string fails, so a record fresh from its constructor still
    // has a zero block here.
    if (theResult != keseOK) return theResult;
  }
  outRecord.mBytes.assign(mLayout.mRecordSize, 0);
  // Take what is left when the file ends inside the block, so that a table
  // that keeps a partly read record sees the bytes that were there.
  const uint32_t theAvailable = mFile.GetRemaining();
  if (theAvailable < mLayout.mRecordSize) {
    if (theAvailable > 0 && mFile.Read(outRecord.mBytes.data(), theAvailable) != keseOK) {
      // A failed partial read may have left some bytes behind, so the block goes back to zero.
      // Without a failure, a 100-byte block with 60 bytes left keeps those 60 and ends in 40
      // zeros.
      outRecord.mBytes.assign(mLayout.mRecordSize, 0);
    }
    return keseReadFailed;
  }
  return mFile.Read(outRecord.mBytes.data(), mLayout.mRecordSize);
}

ESResult KDWriteTable(FSBasicFile& inFile, const KDTableLayout& inLayout, std::span<const KDRecord> inRecords) {
  ESResult theResult = inFile.Write(static_cast<uint32_t>(inRecords.size()));
  for (const KDRecord& theRecord : inRecords) {
    if (theResult != keseOK) break;
    // Checked before any byte of this record is written, since a wrong size or string count would
    // shift everything after it. The count and the earlier records are in the file by then.
    if (!ESVerify(theRecord.mBytes.size() == inLayout.mRecordSize) ||
        !ESVerify(theRecord.mStrings.size() == inLayout.mStringNames.size())) {
      return keseCorruptData;
    }
    for (const UWideString& theString : theRecord.mStrings) {
      theResult = theString.Save(inFile);
      if (theResult != keseOK) return theResult;
    }
    theResult = inFile.Write(theRecord.mBytes.data(), inLayout.mRecordSize);
  }
  return theResult;
}
