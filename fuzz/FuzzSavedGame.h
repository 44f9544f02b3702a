// The way a saved game from outside is read, for the saved-game fuzz
// targets: the header and its check with the chunk walk, every section's
// restore and the settling of the restored objects; optionally the
// game-start relink into the world, which is cleared again afterwards.
#pragma once

#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/persistent/KDGameLoader.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/persistent/KDSaveGameCheck.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/world/KDWorld.h"

namespace fuzz {

inline void ReadSavedGame(const unsigned char* inBytes, uint32_t inSize, bool inStart) {
  static const bool sRegistered = [] {
    KDSetSectionPrototypeMaker(&KDMakeHelperPrototype);
    KDRegisterPersistentTypes();
    return true;
  }();
  (void)sRegistered;
  {
    FSMemoryFile theFile(inBytes, inSize);
    KDPSaveGameHeader theHeader;
    if (theHeader.Restore(kkdsgMajorVersion, kkdsgMinorVersion, theFile) == keseOK) {
      UWideString theError;
      KDCheckSaveGameHeader(theHeader, theError, theFile);
    }
  }
  FSMemoryFile theFile(inBytes, inSize);
  KDGameState theState;
  KDGameLoader theLoader(theState);
  if (!theLoader.ReadFromMemory(theFile) || theState.SettlePendingObjects() != keseOK || !inStart) return;
  theState.MoveIntoWorld();
  gWorld.Clear();
}

}  // namespace fuzz
