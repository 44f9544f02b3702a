// Fuzzes the scenario manager's file section: the first byte says whether
// the rest is read as a scenario file or as a saved game, the rest is the
// section. Whatever reads must write back and read again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/scenario/KDScenarioManager.h"

namespace {
bool sScenarioFile = false;
bool IsScenarioFile() { return sScenarioFile; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize < 1 || inSize > 1u << 20) return 0;
  sScenarioFile = (inData[0] & 1) != 0;
  gScenarioIsLoadingScenarioFile = &IsScenarioFile;
  FSMemoryFile theInput(inData + 1, static_cast<uint32_t>(inSize - 1));
  KDScenarioManager theManager;
  if (theManager.Restore(2, 25, theInput) != keseOK) return 0;
  FSMemoryFile theFirst;
  if (theManager.Persist(2, 25, theFirst) != keseOK) std::abort();
  theFirst.SetPosition(0);
  KDScenarioManager theAgain;
  sScenarioFile = false;
  if (theAgain.Restore(2, 25, theFirst) != keseOK) std::abort();
  FSMemoryFile theSecond;
  if (theAgain.Persist(2, 25, theSecond) != keseOK || theSecond.GetBytes() != theFirst.GetBytes()) std::abort();
  return 0;
}
