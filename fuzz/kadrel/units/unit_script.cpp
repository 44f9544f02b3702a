// Fuzzes the behaviour-script reader with its includes: the input is an
// archive (its CRCs made valid) standing for the data folder, whose
// "Unit AI Scripts\" members include one another. The script "Top" is read
// through the unit data path as a unit class's script is, then resolved.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/fs/FSArchive.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "fuzz/FuzzSeal.h"
#include "kadrel/units/KDUnitScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 20)) return 0;
  std::vector<unsigned char> theBytes(inData, inData + inSize);
  fuzz::SealArchive(theBytes);
  FSArchive theArchive{FSFileSpec()};
  if (theArchive.OpenFromMemory(theBytes.data(), static_cast<uint32_t>(theBytes.size())) != keseOK) return 0;
  FSPath thePath;
  thePath.AddArchive(&theArchive);
  KDSetUnitDataPath(&thePath);
  KDUnitActionTable theTable;
  KDParseUnitScriptFile("Top", theTable);
  KDFinishUnitActionTable(theTable);
  KDSetUnitDataPath(nullptr);
  thePath.RemoveArchive(&theArchive);
  return 0;
}
