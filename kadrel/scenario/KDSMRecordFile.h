// Sequential record reading and writing for the scenario file section: each
// step runs only while every earlier one succeeded, so a record stops at its
// first failing file operation and reports that result.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/fs/FSBasicFile.h"
#include "engine/u/UWideString.h"

/// What a list count beyond the bytes left in the file is reported as.
inline constexpr ESResult kkdsmDamagedCount = static_cast<ESResult>(14);

/// The file and the first failure of a record walk.
class KDSMRecordStep {
 public:
  explicit KDSMRecordStep(FSBasicFile& inFile) : mFile(inFile) {}
  /// Records a failure of a step done outside the walk (a nested record).
  void Fail(ESResult inResult) {
    if (mResult == keseOK) mResult = inResult;
  }
  ESResult Result() const { return mResult; }
  FSBasicFile& File() { return mFile; }

 protected:
  FSBasicFile& mFile;
  ESResult mResult = keseOK;
};

class KDSMRecordReader : public KDSMRecordStep {
 public:
  explicit KDSMRecordReader(FSBasicFile& inFile) : KDSMRecordStep(inFile) {}

  template <class T>
  KDSMRecordReader& operator()(T& outValue) {
    if (mResult == keseOK) mResult = mFile.Read(outValue);
    return *this;
  }
  KDSMRecordReader& operator()(UWideString& outText) {
    if (mResult == keseOK) mResult = outText.Load(mFile);
    return *this;
  }
  /// Reads a list count; a count whose entries of at least inEntryBytes each
  /// could not fit in the rest of the file is damaged, so no list is sized
  /// to what the file cannot hold.
  KDSMRecordReader& Count(uint32_t& outCount, uint32_t inEntryBytes) {
    outCount = 0;
    uint32_t theCount = 0;
    (*this)(theCount);
    if (mResult != keseOK) return *this;
    if (inEntryBytes != 0 && theCount > mFile.GetRemaining() / inEntryBytes) {
      mResult = kkdsmDamagedCount;
    } else {
      outCount = theCount;
    }
    return *this;
  }
  /// A count and that many 32-bit values.
  template <class T>
  KDSMRecordReader& Values(std::vector<T>& outValues) {
    static_assert(sizeof(T) == 4);
    uint32_t theCount = 0;
    Count(theCount, 4);
    for (uint32_t i = 0; i < theCount && mResult == keseOK; ++i) {
      T theValue{};
      (*this)(theValue);
      if (mResult == keseOK) outValues.push_back(theValue);
    }
    return *this;
  }
};

class KDSMRecordWriter : public KDSMRecordStep {
 public:
  explicit KDSMRecordWriter(FSBasicFile& outFile) : KDSMRecordStep(outFile) {}

  template <class T>
  KDSMRecordWriter& operator()(const T& inValue) {
    if (mResult == keseOK) mResult = mFile.Write(inValue);
    return *this;
  }
  KDSMRecordWriter& operator()(const UWideString& inText) {
    if (mResult == keseOK) mResult = inText.Save(mFile);
    return *this;
  }
  template <class List>
  KDSMRecordWriter& Count(const List& inList) {
    return (*this)(static_cast<uint32_t>(inList.size()));
  }
  template <class T>
  KDSMRecordWriter& Values(const std::vector<T>& inValues) {
    Count(inValues);
    for (const T& theValue : inValues) (*this)(theValue);
    return *this;
  }
};
