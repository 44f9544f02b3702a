// Fuzzes the lobby's file road over arbitrary saved-game and scenario bytes:
// whatever the file holds, loading it into the set-up either refuses it
// with the set-up unchanged or leaves options within the ranges the lobby
// indexes with.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/fs/FSPath.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/ui/KDLobby.h"
#include "kadrel/ui/KDLobbyOptions.h"

namespace {
/// This run's data folder with its two file folders.
std::filesystem::path Folder() {
  static const std::filesystem::path sFolder = [] {
    std::string theTemplate = (std::filesystem::temp_directory_path() / "fuzzlobbyXXXXXX").string();
    const std::filesystem::path theFolder = ::mkdtemp(theTemplate.data()) != nullptr ? theTemplate : "fuzzlobby";
    std::filesystem::create_directories(theFolder / "data" / "Saved Games");
    std::filesystem::create_directories(theFolder / "data" / "Scenarios");
    gDataPath = new FSPath("", (theFolder / "data").string());
    return theFolder;
  }();
  return sFolder;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 20) || inSize == 0) return 0;
  const bool theScenario = (inData[0] & 1) != 0;
  const std::filesystem::path thePath =
      Folder() / "data" / (theScenario ? "Scenarios" : "Saved Games") / (theScenario ? "F.scn" : "F.kds");
  std::ofstream(thePath, std::ios::binary).write(reinterpret_cast<const char*>(inData + 1),
                                                  static_cast<std::streamsize>(inSize - 1));
  KDGameOptions& theSetup = KDGetWorldSetupOptions();
  KDGameOptions::PlayerSlots theBefore;
  {
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.mGameKind = 0;
    for (uint32_t i = 0; i < theSetup.mPlayerSlots.size(); ++i) theSetup.mPlayerSlots[i].mState = i == 0 ? 1 : 3;
    theBefore = theSetup.mPlayerSlots;
  }
  const bool theTaken = KDLobbyLoadGameFile("F", theScenario ? "Scenarios\\" : "Saved Games\\",
                                            theScenario ? ".scn" : ".kds", theScenario ? 1 : 2);
  TSReadLockGuard theGuard(*theSetup.GetLock());
  if (!theTaken && (theSetup.mGameKind != 0 || !(theSetup.mPlayerSlots == theBefore))) std::abort();
  if (theTaken && (theSetup.mMapSize < 0 || theSetup.mMapSize > 4 || theSetup.mGameSpeed < 0 || theSetup.mGameSpeed > 3)) {
    std::abort();
  }
  return 0;
}
