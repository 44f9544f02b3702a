// Little-endian writing and bounded reading of the engine's message fields.
// Every read checks the bytes left, so a short or lying buffer from a peer
// is a refusal, never an over-read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class NEWireWriter {
 public:
  explicit NEWireWriter(std::vector<uint8_t>& ioBuffer) : mBuffer(ioBuffer) {}
  void U8(uint8_t inValue) { mBuffer.push_back(inValue); }
  void U16(uint16_t inValue);
  void U32(uint32_t inValue);
  void Bytes(const uint8_t* inData, size_t inSize) { mBuffer.insert(mBuffer.end(), inData, inData + inSize); }
  /// A 16-bit length, then the bytes (cut at 65535).
  void Text(const std::string& inText);

 private:
  std::vector<uint8_t>& mBuffer;
};

class NEWireReader {
 public:
  NEWireReader(const uint8_t* inData, size_t inSize) : mData(inData), mLeft(inData == nullptr ? 0 : inSize) {}
  bool U8(uint8_t& outValue);
  bool U16(uint16_t& outValue);
  bool U32(uint32_t& outValue);
  bool Bytes(uint8_t* outData, size_t inSize);
  /// A pointer to the next inSize bytes, skipped; null when fewer are left.
  const uint8_t* Take(size_t inSize);
  /// A text of at most inLimit bytes.
  bool Text(std::string& outText, size_t inLimit = 1024);
  size_t Left() const { return mLeft; }

 private:
  const uint8_t* mData;
  size_t mLeft;
};
