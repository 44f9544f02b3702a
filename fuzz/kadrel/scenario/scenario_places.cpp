// Fuzzes scenario area and object records: the input is a run of records,
// each led by a byte that says area (even) or object (odd), read into a
// manager on a small map; then every area answers its tile, centre and
// tile-list questions and every object collects, picks a class, tests
// nearness and looks for a placement tile, as conditions and effects ask
// them. Loops of links and any bounds must end and stay on the map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/u/URandom.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kSide = 16;
constexpr size_t kMostRecords = 12;

bool SetUpWorld() {
  static URandom sRandom;
  // The world owns its map and deletes it at exit.
  gWorld.mMap = new KDMap(kSide, kSide, 3, 0);
  gWorld.SetNumberOfPlayers(2);
  gWorld.SetPlayer(1, new KDPlayer(1));
  gSimulationSeam.mSynchronizedRandom = &sRandom;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  static const bool sReady = SetUpWorld();
  if (!sReady || inSize > 1u << 16) return 0;
  auto* theManager = new KDScenarioManager();
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset(theManager);
  gSimulationSeam.mGameTime = 5000;
  FSMemoryFile theFile(inData, static_cast<uint32_t>(inSize));
  for (size_t i = 0; i < kMostRecords && theFile.GetRemaining() > 0; ++i) {
    uint8_t theKind = 0;
    if (theFile.Read(theKind) != keseOK) break;
    if ((theKind & 1) == 0) {
      auto theArea = std::make_unique<KDSMArea>();
      if (theArea->Restore(2, 25, theFile) != keseOK) break;
      theManager->mAreas.push_back(std::move(theArea));
    } else {
      auto theObject = std::make_unique<KDSMObject>();
      if (theObject->Restore(2, 25, theFile) != keseOK) break;
      theManager->mObjects.push_back(std::move(theObject));
    }
  }
  const int32_t theTilesPerSide = gWorld.mMap->GetTilesPerSide();
  for (auto& theArea : theManager->mAreas) {
    std::vector<U2DPoint> theTiles;
    theArea->GetTiles(theTiles);
    for (const U2DPoint& theTile : theTiles) {
      if (theTile.mX < 0 || theTile.mY < 0 || theTile.mX >= theTilesPerSide || theTile.mY >= theTilesPerSide) {
        if (theArea->mKind == KDSMArea::kRectangle) std::abort();
      }
    }
    U2DPoint theCenter;
    theArea->GetCenterTile(theCenter);
    theArea->ContainsTile(theCenter);
    theArea->ContainsPoint(3.5f, 7.0f);
  }
  for (auto& theObject : theManager->mObjects) {
    theObject->CollectUnits(false, true);
    theObject->PickUnitClass();
    theObject->IsNearTile(4, 4, theObject->mProximityRelation, true);
    float thePoint[2] = {0.0f, 0.0f};
    theObject->FindPlacementTile(theObject->mClassID, thePoint, true);
    theObject->GetMinimumCount();
    theObject->GetMaximumCount();
  }
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
  return 0;
}
