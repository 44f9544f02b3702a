// Fuzzes the name test and the found-game sort: any bytes (a lead byte last
// included) must give an answer without reading past the name, a refused
// name a message, and the sort a byte-wise order of the same names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

#include "engine/u/UResourceFile.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDNetworkActions.h"

namespace {
void UseStrings() {
  // The table outlives the process's static destructors, which may still
  // read strings through gResource on the way out.
  static UResourceFile* const sStrings = new UResourceFile;
  static bool sDone = false;
  if (sDone) return;
  sDone = true;
  for (uint32_t theID : {kkdsNameEmpty, kkdsNameBadCharacter, kkdsNameLeadingSpace, kkdsNameTrailingSpace,
                         kkdsNameDoubleSpace, kkdsPlayerNameLabel, kkdsGameNameLabel}) {
    sStrings->SetString(theID, UWideString("S" + std::to_string(theID) + " %s %s"));
  }
  gResource = sStrings;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > 4096) return 0;
  UseStrings();
  const std::string theText(reinterpret_cast<const char*>(inData), inSize);
  std::string theMessage;
  const bool theValid = KDValidateName(theText, (inSize & 1) != 0, theMessage);
  if (!theValid && theMessage.empty()) std::abort();
  if (theValid && (theText.empty() || theText.front() == ' ' || theText.back() == ' ')) std::abort();
  // The same bytes as a list of names, one a line.
  std::deque<std::string> theNames;
  size_t theStart = 0;
  for (size_t i = 0; i <= theText.size(); ++i) {
    if (i == theText.size() || theText[i] == '\n') {
      theNames.push_back(theText.substr(theStart, i - theStart));
      theStart = i + 1;
    }
  }
  std::deque<std::string> theSorted = theNames;
  KDSortFoundGameNames(theSorted);
  if (!std::is_permutation(theSorted.begin(), theSorted.end(), theNames.begin(), theNames.end())) std::abort();
  for (size_t i = 1; i < theSorted.size(); ++i) {
    const std::string& theLeft = theSorted[i - 1];
    const std::string& theRight = theSorted[i];
    // Byte-wise: the first differing byte, as unsigned, decides.
    if (!std::lexicographical_compare(theRight.begin(), theRight.end(), theLeft.begin(), theLeft.end(),
                                      [](char a, char b) { return static_cast<unsigned char>(a) < static_cast<unsigned char>(b); })) {
      continue;
    }
    std::abort();
  }
  return 0;
}
