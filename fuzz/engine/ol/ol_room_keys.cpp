// Fuzzes the client's reader of a game listing's keys text: whatever it
// reads writes back to a text that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/ol/OLClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  const std::string theText(reinterpret_cast<const char*>(inData), inSize);
  const auto theKeys = OLReadRoomKeys(theText);
  std::string theAgain;
  for (const auto& [theKey, theValue] : theKeys) theAgain += "\\" + theKey + "\\" + theValue;
  if (OLReadRoomKeys(theAgain) != theKeys) std::abort();
  return 0;
}
