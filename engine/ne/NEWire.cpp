// Little-endian field writing and bounded field reading.
#include "engine/ne/NEWire.h"

#include <cstring>

// Shifts, not memory copies, split and join the numbers, so the machine's own byte order plays no
// part. All readers draw on Take, which hands out a whole field or moves nothing; a refused read
// leaves its output as it was. Text alone may have used up its length by the time it refuses.
void NEWireWriter::U16(uint16_t inValue) {
  U8(static_cast<uint8_t>(inValue));
  U8(static_cast<uint8_t>(inValue >> 8));
}

void NEWireWriter::U32(uint32_t inValue) {
  for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(inValue >> (8 * i)));
}

void NEWireWriter::Text(const std::string& inText) {
  const size_t theSize = inText.size() > 0xFFFF ? 0xFFFF : inText.size();
  U16(static_cast<uint16_t>(theSize));
  Bytes(reinterpret_cast<const uint8_t*>(inText.data()), theSize);
}

const uint8_t* NEWireReader::Take(size_t inSize) {
  // Comparing with the bytes left, before moving the pointer, means even a huge inSize cannot wrap
  // the sum.
  if (inSize > mLeft) return nullptr;
  const uint8_t* theData = mData;
  mData += inSize;
  mLeft -= inSize;
  return theData;
}

bool NEWireReader::U8(uint8_t& outValue) {
  const uint8_t* theData = Take(1);
  if (theData == nullptr) return false;
  outValue = *theData;
  return true;
}

bool NEWireReader::U16(uint16_t& outValue) {
  const uint8_t* theData = Take(2);
  if (theData == nullptr) return false;
  outValue = static_cast<uint16_t>(theData[0] | (theData[1] << 8));
  return true;
}

bool NEWireReader::U32(uint32_t& outValue) {
  const uint8_t* theData = Take(4);
  if (theData == nullptr) return false;
  outValue = 0;
  for (int i = 0; i < 4; ++i) outValue |= uint32_t{theData[i]} << (8 * i);
  return true;
}

bool NEWireReader::Bytes(uint8_t* outData, size_t inSize) {
  const uint8_t* theData = Take(inSize);
  if (theData == nullptr) return false;
  // An empty read succeeds without touching outData.
  if (inSize > 0) std::memcpy(outData, theData, inSize);
  return true;
}

bool NEWireReader::Text(std::string& outText, size_t inLimit) {
  uint16_t theSize = 0;
  // With the default limit of 1024, a length of 1025 is refused before any text is taken.
  if (!U16(theSize) || theSize > inLimit) return false;
  const uint8_t* theData = Take(theSize);
  if (theData == nullptr) return false;
  outText.assign(reinterpret_cast<const char*>(theData), theSize);
  return true;
}
