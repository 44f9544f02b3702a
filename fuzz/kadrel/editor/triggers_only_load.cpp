// Fuzzes the script-only load and the report over what it reads: a refused
// file leaves the current script byte for byte, and the report is written
// over whatever indices a taken script holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/editor/KDSETriggersOnly.h"
#include "kadrel/editor/KDSETriggersReport.h"
#include "kadrel/scenario/KDScenarioManager.h"

namespace {
std::vector<unsigned char> Saved(KDScenarioManager& inManager) {
  FSMemoryFile theFile;
  inManager.Persist(2, 25, theFile);
  theFile.Rewind();
  std::vector<unsigned char> theBytes(theFile.GetLength());
  if (!theBytes.empty()) theFile.Read(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  return theBytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 20)) return 0;
  KDScenarioManager theManager;
  theManager.NewTrigger(0);
  const std::vector<unsigned char> theBefore = Saved(theManager);
  const std::vector<unsigned char> theBytes(inData, inData + inSize);
  if (KDUIELoadScenarioTriggersOnly::LoadBytes(theManager, theBytes) != keseOK) {
    if (Saved(theManager) != theBefore) abort();
    return 0;
  }
  // The report reads every index the file gave, named or dangling.
  const std::vector<int32_t> theTiles = {0, 5, -1, 16, 40, 3, 3, 2, 1};
  if (KDSETriggersReport::Write(theManager, theTiles, 3).empty()) abort();
  return 0;
}
