// Fuzzes the saved-game reader: the header, the file check with its chunk
// walk, and the section reader with every helper section's restore, as a
// saved game or scenario from outside is read.
#include <cstddef>
#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/persistent/KDGameLoader.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/persistent/KDSaveGameCheck.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"

namespace {
bool RegisterOnce() {
  KDSetSectionPrototypeMaker(&KDMakeHelperPrototype);
  KDRegisterPersistentTypes();
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  static const bool sRegistered = RegisterOnce();
  (void)sRegistered;
  if (inSize > 1u << 20) return 0;
  const uint32_t theSize = static_cast<uint32_t>(inSize);
  {
    FSMemoryFile theFile(inData, theSize);
    KDPSaveGameHeader theHeader;
    if (theHeader.Restore(kkdsgMajorVersion, kkdsgMinorVersion, theFile) == keseOK) {
      UWideString theError;
      KDCheckSaveGameHeader(theHeader, theError, theFile);
    }
  }
  {
    FSMemoryFile theFile(inData, theSize);
    KDGameState theState;
    KDGameLoader theLoader(theState);
    if (theLoader.ReadFromMemory(theFile)) theState.SettlePendingObjects();
  }
  return 0;
}
