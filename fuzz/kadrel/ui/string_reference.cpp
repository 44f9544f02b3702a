// Fuzzes the string-reference reader: an accepted text holds one separator
// and, before it, only the decimal digits of the number read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kadrel/ui/KDUserInterfaceHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  const std::string theText(reinterpret_cast<const char*>(inData), inSize);
  uint32_t theID = 0;
  if (!KDParseStringReference(theText, theID)) return 0;
  const size_t theSeparator = theText.find("::");
  if (theSeparator == std::string::npos || theText.find("::", theSeparator + 2) != std::string::npos) __builtin_trap();
  uint64_t theValue = 0;
  for (size_t i = 0; i < theSeparator; ++i) {
    if (theText[i] < '0' || theText[i] > '9') __builtin_trap();
    theValue = theValue * 10 + static_cast<uint64_t>(theText[i] - '0');
    if (theValue > UINT32_MAX) __builtin_trap();
  }
  if (theSeparator == 0 || theSeparator + 2 == theText.size() || theValue != theID) __builtin_trap();
  return 0;
}
