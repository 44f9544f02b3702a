// Record layouts of the game database tables: one list of named fields per
// record, used by the table readers to decode and by the data compiler to
// encode and dump, so that a layout is written in one place only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class FSBasicFile;

enum KDFieldType : uint8_t {
  kkdftInt32,   ///< 32-bit signed little-endian integer
  kkdftUInt32,  ///< 32-bit unsigned little-endian integer
  kkdftFloat,   ///< IEEE single-precision float
  kkdftByte,    ///< one byte (a flag or a small number)
  kkdftText,    ///< 8-bit text, zero-terminated inside a fixed-size array
};

/// One named field of a fixed-size record. mCount is the number of elements
/// for numbers (4 or 1 bytes each) and the byte size of the array for texts;
/// mStride is the distance between elements of an interleaved array (0: the
/// elements follow each other).
struct KDFieldLayout {
  const char* mName;
  uint32_t mOffset;
  KDFieldType mType;
  uint32_t mCount = 1;
  uint32_t mStride = 0;

  uint32_t GetElementSize() const;
  uint32_t GetStride() const { return mStride != 0 ? mStride : GetElementSize(); }
  uint32_t GetElementOffset(uint32_t inIndex) const { return mOffset + inIndex * GetStride(); }
  /// Bytes from the first element's start to the last element's end.
  uint32_t GetByteSize() const;
};

/// What a table does when one record cannot be read.
enum class KDReadPolicy : uint8_t {
  kContinue,         ///< leave that element empty and read the next record
  kStop,             ///< stop there; the failed record is not kept
  kStopKeepPartial,  ///< stop there, but keep the record built from the bytes read
};

struct KDTableLayout {
  uint32_t mTableType;
  const char* mTypeName;   ///< the table's type name ("DBWorld")
  const char* mFileName;   ///< the file below the data folder ("db\\dbworld.dat")
  uint32_t mRecordSize;    ///< bytes of the fixed block of a record
  std::span<const char* const> mStringNames;  ///< serialised strings before each block
  std::span<const KDFieldLayout> mFields;
  KDReadPolicy mPolicy;

  const KDFieldLayout* FindField(std::string_view inName) const;
};

/// No table of the game comes near this many records; a count above it is
/// damaged data and is refused before anything is allocated.
inline constexpr uint32_t kkdMaxTableRecords = 65536;

/// One record as it is in the file: the strings in front of it and its
/// fixed block. Every accessor is bounded by the block: a field that does not
/// fit reads as zero (and a verification failure), a text without its
/// terminator ends at the end of its array.
class KDRecord {
 public:
  KDRecord() = default;
  explicit KDRecord(uint32_t inSize, uint32_t inStringCount = 0)
      : mStrings(inStringCount), mBytes(inSize, 0) {}

  std::vector<UWideString> mStrings;
  std::vector<uint8_t> mBytes;

  int32_t GetInt32(uint32_t inOffset) const;
  uint32_t GetUInt32(uint32_t inOffset) const;
  float GetFloat(uint32_t inOffset) const;
  uint8_t GetByte(uint32_t inOffset) const;
  /// The text of a fixed array of inSize bytes: up to its first zero byte,
  /// never past the array nor the record.
  std::string GetText(uint32_t inOffset, uint32_t inSize) const;

  // Field accessors: inIndex selects the element of an array field.
  int32_t GetInt32(const KDFieldLayout& inField, uint32_t inIndex = 0) const;
  uint32_t GetUInt32(const KDFieldLayout& inField, uint32_t inIndex = 0) const;
  float GetFloat(const KDFieldLayout& inField, uint32_t inIndex = 0) const;
  uint8_t GetByte(const KDFieldLayout& inField, uint32_t inIndex = 0) const;
  std::string GetText(const KDFieldLayout& inField) const;
  UWideString GetWideText(const KDFieldLayout& inField) const { return UWideString(GetText(inField)); }

  void SetInt32(uint32_t inOffset, int32_t inValue);
  void SetUInt32(uint32_t inOffset, uint32_t inValue);
  void SetFloat(uint32_t inOffset, float inValue);
  void SetByte(uint32_t inOffset, uint8_t inValue);
  /// Stores a text into a fixed array; false when it does not fit with its
  /// terminator (nothing is stored then).
  bool SetText(uint32_t inOffset, uint32_t inSize, std::string_view inText);

 private:
  bool Fits(uint32_t inOffset, uint32_t inSize) const;
  uint32_t ElementOffset(const KDFieldLayout& inField, uint32_t inIndex) const;
};

/// Reads a table file: the record count, then each record with its strings.
class KDTableReader {
 public:
  KDTableReader(FSBasicFile& inFile, const KDTableLayout& inLayout) : mFile(inFile), mLayout(inLayout) {}

  /// Reads the 4-byte count; a count above kkdMaxTableRecords is
  /// keseOutOfRange.
  ESResult ReadCount(uint32_t& outCount);
  /// Reads one record. On a failed block read the bytes that were there are
  /// kept in outRecord and the rest is zero.
  ESResult ReadRecord(KDRecord& outRecord);

 private:
  FSBasicFile& mFile;
  const KDTableLayout& mLayout;
};

/// The common load loop of every table: reads the count (a failure is
/// returned before inOnCount runs), calls inOnCount(count), then
/// inOnRecord(index, record) for every record kept, following the table's
/// read policy. Returns the first failure met, so that a bad record in the
/// middle of a table is reported even when the last one reads well.
template <class OnCount, class OnRecord>
ESResult KDReadTable(FSBasicFile& inFile, const KDTableLayout& inLayout, OnCount&& inOnCount,
                     OnRecord&& inOnRecord) {
  KDTableReader theReader(inFile, inLayout);
  uint32_t theCount = 0;
  ESResult theResult = theReader.ReadCount(theCount);
  if (theResult != keseOK) return theResult;
  inOnCount(theCount);
  for (uint32_t theIndex = 0; theIndex < theCount; ++theIndex) {
    KDRecord theRecord(inLayout.mRecordSize, static_cast<uint32_t>(inLayout.mStringNames.size()));
    const ESResult theRead = theReader.ReadRecord(theRecord);
    if (theRead == keseOK) {
      inOnRecord(theIndex, theRecord);
      continue;
    }
    if (theResult == keseOK) theResult = theRead;
    if (inLayout.mPolicy == KDReadPolicy::kStopKeepPartial) inOnRecord(theIndex, theRecord);
    if (inLayout.mPolicy != KDReadPolicy::kContinue) break;
  }
  return theResult;
}

/// Writes a table file from records (the data compiler and tests).
ESResult KDWriteTable(FSBasicFile& inFile, const KDTableLayout& inLayout, std::span<const KDRecord> inRecords);

/// Every table layout the game reads, in table-type order.
std::span<const KDTableLayout* const> KDGetTableLayouts();
const KDTableLayout* KDFindTableLayoutByName(std::string_view inTypeName);
/// Matches the file name case-insensitively ("db\\dbObjects.dat").
const KDTableLayout* KDFindTableLayoutByFile(std::string_view inFileName);
