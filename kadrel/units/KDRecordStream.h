// Writing and reading saved records value by value: each stops at the first
// file operation that fails and keeps its result, so that a record is
// written or read whole or reported failed. A reader refuses a count the
// rest of the file cannot hold before anything is made for it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/fs/FSBasicFile.h"
#include "engine/um/UMTypes.h"
#include "rts/units/RTSUnit.h"

class KDRecordWriter {
 public:
  explicit KDRecordWriter(FSBasicFile& inFile) : mFile(inFile) {}
  template <class T>
  KDRecordWriter& operator()(const T& inValue) {
    if (mResult == keseOK) mResult = mFile.Write(inValue);
    return *this;
  }
  /// A value with its own Save (the engine's geometry types, wide strings).
  template <class T>
  KDRecordWriter& Object(const T& inValue) {
    if (mResult == keseOK) mResult = inValue.Save(mFile);
    return *this;
  }
  /// The result of a part written by its own operation.
  KDRecordWriter& Step(ESResult inResult) {
    if (mResult == keseOK) mResult = inResult;
    return *this;
  }
  /// A 4-byte count, then the values.
  template <class Container>
  KDRecordWriter& Values(const Container& inValues) {
    (*this)(static_cast<uint32_t>(inValues.size()));
    for (const auto& theValue : inValues) (*this)(theValue);
    return *this;
  }
  /// A 4-byte count, then the units' ids.
  template <class Container>
  KDRecordWriter& Ids(const Container& inUnits) {
    (*this)(static_cast<uint32_t>(inUnits.size()));
    for (const RTSUnit* theUnit : inUnits) (*this)(theUnit != nullptr ? theUnit->mUnitID : kRTSNoUnitID);
    return *this;
  }
  /// Three floats: yaw, pitch, roll.
  template <class O>
  KDRecordWriter& Orientation(const O& inValue) {
    return (*this)(inValue.mYaw)(inValue.mPitch)(inValue.mRoll);
  }
  KDRecordWriter& Quaternion(const UMQuaternion& inValue) { return (*this)(inValue.x)(inValue.y)(inValue.z)(inValue.w); }
  /// Sixteen floats, row by row.
  KDRecordWriter& Matrix(const UMMatrix& inValue) {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) (*this)(inValue(r, c));
    }
    return *this;
  }
  /// One byte, 0 or 1: bit inBit of the bits.
  KDRecordWriter& Bit(uint32_t inBits, uint32_t inBit) { return (*this)(static_cast<uint8_t>(inBits >> inBit & 1u)); }
  bool Ok() const { return mResult == keseOK; }
  ESResult Result() const { return mResult; }
  FSBasicFile& File() { return mFile; }

 private:
  FSBasicFile& mFile;
  ESResult mResult = keseOK;
};

class KDRecordReader {
 public:
  explicit KDRecordReader(FSBasicFile& inFile) : mFile(inFile) {}
  template <class T>
  KDRecordReader& operator()(T& outValue) {
    if (mResult == keseOK) mResult = mFile.Read(outValue);
    return *this;
  }
  template <class T>
  KDRecordReader& Object(T& outValue) {
    if (mResult == keseOK) mResult = outValue.Load(mFile);
    return *this;
  }
  KDRecordReader& Step(ESResult inResult) {
    if (mResult == keseOK) mResult = inResult;
    return *this;
  }
  /// A value written as 0, read and thrown away.
  template <class T>
  KDRecordReader& Skip() {
    T theValue{};
    return (*this)(theValue);
  }
  /// A count of items of inItemSize bytes each, at most inMost, that the
  /// rest of the file must hold.
  KDRecordReader& Count(uint32_t& outCount, uint32_t inItemSize, uint32_t inMost = 0xFFFFFFFFu) {
    (*this)(outCount);
    if (Ok() && (outCount > inMost || outCount > mFile.GetRemaining() / inItemSize)) mResult = keseCorruptData;
    return *this;
  }
  template <class T>
  KDRecordReader& Values(std::vector<T>& outValues) {
    uint32_t theCount = 0;
    Count(theCount, sizeof(T));
    if (!Ok()) return *this;
    outValues.assign(theCount, T{});
    for (T& theValue : outValues) (*this)(theValue);
    return *this;
  }
  template <class O>
  KDRecordReader& Orientation(O& outValue) {
    return (*this)(outValue.mYaw)(outValue.mPitch)(outValue.mRoll);
  }
  KDRecordReader& Quaternion(UMQuaternion& outValue) { return (*this)(outValue.x)(outValue.y)(outValue.z)(outValue.w); }
  KDRecordReader& Matrix(UMMatrix& outValue) {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) (*this)(outValue(r, c));
    }
    return *this;
  }
  /// Sets bit inBit when the byte read is 1 and clears it otherwise.
  KDRecordReader& Bit(uint32_t& ioBits, uint32_t inBit) {
    uint8_t theByte = 0;
    (*this)(theByte);
    if (Ok()) ioBits = theByte == 1 ? (ioBits | 1u << inBit) : (ioBits & ~(1u << inBit));
    return *this;
  }
  bool Ok() const { return mResult == keseOK; }
  ESResult Result() const { return mResult; }
  FSBasicFile& File() { return mFile; }

 private:
  FSBasicFile& mFile;
  ESResult mResult = keseOK;
};
