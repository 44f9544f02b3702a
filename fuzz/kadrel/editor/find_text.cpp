// Fuzzes the instructions' "///" find text: the walk over arbitrary text,
// long digit runs included, gives only 32-bit numbers and never more
// numbers than the text has digit runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kadrel/editor/KDSEInstructions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 16)) return 0;
  const std::string theText(reinterpret_cast<const char*>(inData), inSize);
  std::vector<uint32_t> theNumbers;
  const bool theFind = KDSEFindTextNumbers(theText, theNumbers);
  if (!theFind && !theNumbers.empty()) abort();
  size_t theRuns = 0;
  for (size_t i = 0; i < theText.size(); ++i) {
    const bool theDigit = theText[i] >= '0' && theText[i] <= '9';
    const bool thePreviousDigit = i > 0 && theText[i - 1] >= '0' && theText[i - 1] <= '9';
    if (theDigit && !thePreviousDigit) ++theRuns;
  }
  if (theNumbers.size() > theRuns) abort();
  return 0;
}
