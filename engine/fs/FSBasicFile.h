// The byte stream that every engine file object offers: a disk file
// (FSFile), a memory file (FSMemoryFile). Value types save and load
// themselves through it. All numbers are little-endian on every host.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/es/ESResult.h"

class FSBasicFile {
 public:
  virtual ~FSBasicFile() = default;

  /// Reads exactly inByteCount bytes; fewer available is keseReadFailed and
  /// the position is then unspecified.
  virtual ESResult Read(void* outBuffer, uint32_t inByteCount) = 0;
  /// Reads up to inByteCount bytes and reports how many came; fewer than
  /// asked without an error is no failure (here only at the end of the
  /// stream; a disk file may also come back short where it was cut while
  /// open). Readers whose format gives short blocks a meaning use this.
  virtual ESResult Read(void* outBuffer, uint32_t inByteCount, uint32_t& outBytesRead) {
    outBytesRead = 0;
    const uint32_t theLeft = GetRemaining();
    const uint32_t theCount = inByteCount < theLeft ? inByteCount : theLeft;
    if (theCount == 0) return keseOK;
    const ESResult theResult = Read(outBuffer, theCount);
    if (theResult == keseOK) outBytesRead = theCount;
    return theResult;
  }
  /// Writes exactly inByteCount bytes.
  virtual ESResult Write(const void* inBuffer, uint32_t inByteCount) = 0;

  virtual uint32_t GetPosition() const = 0;
  virtual ESResult SetPosition(uint32_t inPosition) = 0;
  virtual uint32_t GetLength() const = 0;

  /// Removes the file behind the stream from its storage (a disk file is
  /// closed and unlinked). Streams without storage of their own answer
  /// keseUnsupported.
  virtual ESResult Delete() { return keseUnsupported; }

  /// Bytes left between the position and the end: readers bound counts by it.
  uint32_t GetRemaining() const {
    const uint32_t thePosition = GetPosition();
    const uint32_t theLength = GetLength();
    return thePosition < theLength ? theLength - thePosition : 0;
  }
  /// Whether inCount records of at least inEach bytes can still be read: a
  /// reader checks a count against it before it allocates.
  bool CanHold(uint32_t inCount, uint32_t inEach) const { return inCount <= GetRemaining() / inEach; }

  /// Reads or writes one arithmetic value (or enum) in little-endian order.
  template <class T>
  ESResult Read(T& outValue) {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
    unsigned char theBytes[sizeof(T)];
    const ESResult theResult = Read(theBytes, sizeof(T));
    if (theResult != keseOK) return theResult;
    FromLittleEndian(theBytes, outValue);
    return keseOK;
  }
  template <class T>
  ESResult Write(const T& inValue) {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
    unsigned char theBytes[sizeof(T)];
    ToLittleEndian(inValue, theBytes);
    return Write(theBytes, sizeof(T));
  }

 private:
  template <class T>
  static void FromLittleEndian(const unsigned char* inBytes, T& outValue) {
    unsigned char theHost[sizeof(T)];
    for (unsigned i = 0; i < sizeof(T); ++i) theHost[i] = inBytes[IndexOf(i, sizeof(T))];
    __builtin_memcpy(&outValue, theHost, sizeof(T));
  }
  template <class T>
  static void ToLittleEndian(const T& inValue, unsigned char* outBytes) {
    unsigned char theHost[sizeof(T)];
    __builtin_memcpy(theHost, &inValue, sizeof(T));
    for (unsigned i = 0; i < sizeof(T); ++i) outBytes[IndexOf(i, sizeof(T))] = theHost[i];
  }
  static constexpr unsigned IndexOf(unsigned inIndex, unsigned inSize) {
    return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? inIndex : inSize - 1 - inIndex;
  }
};
