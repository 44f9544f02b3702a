// Fuzzes the text codes of effect texts: any text (UTF-8 bytes) is expanded
// with values that may hold codes themselves; the expansion must end, and a
// text without a code must come back as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kadrel/scenario/KDSMEffect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize < 1) return 0;
  const UWideString theValue(std::string(inData[0] % 2 == 0 ? "/#OC0001" : "7"));
  const UWideString theSource(std::string(reinterpret_cast<const char*>(inData + 1), inSize - 1));
  UWideString theResult;
  KDSMExpandTextCodesWith(theSource, theResult, [&theValue](size_t, int32_t) { return theValue; });
  if (theSource.Find(UWideString("/#")) == UWideString::kNotFound && theResult != theSource) std::abort();
  return 0;
}
