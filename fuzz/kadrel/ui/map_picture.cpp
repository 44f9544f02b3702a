// Fuzzes the full-screen picture's reader: any bytes as a TGA or JPEG file
// (a scenario's or campaign's picture from another player) must be refused
// or cut into tiles without allocating past the size limit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kadrel/ui/KDUIBMapBackground.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 20)) return 0;
  UIBackgroundRecord theRecord;
  theRecord.mPicture = "fuzz.jpg";
  KDUIBMapBackground thePicture(theRecord, UIRectangle{0.0f, 0.0f, 800.0f, 600.0f});
  const std::string theBytes(reinterpret_cast<const char*>(inData), inSize);
  if (thePicture.LoadPicture(theBytes) == keseOK) {
    UIDrawList theItems;
    thePicture.CopyData(theItems);
  }
  return 0;
}
