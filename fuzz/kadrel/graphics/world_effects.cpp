// The world effect manager's saved form read from memory, then repaired
// against a small world (a 16 × 16 map, a player with one unit, a definition
// cache holding effect "a"), ticked and prepared for drawing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDWorld.h"
#include "rts/graphics/RTSEffectLayout.h"
#include "rts/graphics/RTSEffectManager.h"

namespace {

// Turns the text into raw nodes and writes them as a.edf. The unnamed stream closes at the end of
// its statement, so the file is complete on return.
void WriteEffect(const std::filesystem::path& inFolder) {
  uint32_t theVersion = 0;
  RTSEffectRawNode theRoot;
  std::string theError;
  RTSEffectTextToRaw("version = 28\nnode {\nName = \"a\"\nEndless = 1\nStartOutOfView = 1\nnode {\n}\n}\n", theVersion,
                     theRoot, theError);
  FSMemoryFile theFile;
  RTSWriteEffectFile(theFile, theVersion, theRoot);
  std::ofstream(inFolder / "a.edf", std::ios::binary)
      .write(reinterpret_cast<const char*>(theFile.GetData()), theFile.GetLength());
}

/// The world every input is repaired against, made once.
bool MakeWorld() {
  // The process id keeps fuzzers running side by side out of each other's folders.
  const std::filesystem::path theRoot =
      std::filesystem::temp_directory_path() / ("fuzz-world-effects-" + std::to_string(::getpid()));
  // The folder has to exist first, as an ofstream creates no directories.
  std::filesystem::create_directories(theRoot / "effects");
  WriteEffect(theRoot / "effects");
  auto* const thePath = new FSPath();
  thePath->AddDirectory("", theRoot.string(), true);
  gEffectClassManager = new RTSEffectManager(thePath);
  gWorld.mMap = new KDMap(16, 16, 3, 0);
  auto* const thePlayer = new KDPlayer(1);
  thePlayer->mSeesAll = 1;
  gWorld.mPlayers[1] = thePlayer;
  // The count is 2 for one player because that player sits at index 1, and index 0 counts too.
  gWorld.mNumberOfPlayers = 2;
  gWorld.mLocalPlayerIndex = 1;
  auto* const theUnit = new KDUnit();
  theUnit->SetReferenceCount(1);
  theUnit->mTileX = theUnit->mTileY = 3;
  theUnit->mPosition = GE3DPoint(3.0f, 3.0f, 0.0f);
  thePlayer->AddUnit(theUnit, false);  // id 0x01000000
  KDStartWorldEffects(nullptr, gWorld.mMap, false);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  // The static's initialiser runs on the first call only, so later inputs share the same map,
  // player and unit.
  static const bool sWorld = MakeWorld();
  static_cast<void>(sWorld);
  if (inSize > (1u << 20)) return 0;
  FSMemoryFile theFile(inData, static_cast<uint32_t>(inSize));
  auto* const theManager = new KDFXManager();
  // Zero means the record was read. The manager is then handed to the world, repaired before its
  // first tick, and let go by setting the world's manager to null; a refused one was never handed
  // over and is deleted here.
  if (theManager->Load(2, 25, theFile) == 0) {
    KDStartWorldEffects(theManager, gWorld.mMap, true);
    theManager->RepairPointers(2, 25);
    theManager->Update(100.0f, 100);
    theManager->PrepareDraw();
    KDSetWorldFXManager(nullptr);
  } else {
    delete theManager;
  }
  return 0;
}
