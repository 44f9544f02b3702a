// Fuzzes the object and computer-player effects with the records they read:
// the input is a run of records, each led by a byte that says area (0),
// object (1), object effect (2) or computer-player effect (3). Every record
// that reads must write back and read again to the same bytes. Then every
// effect runs on a small world with nature, a person and two computer
// players, as a trigger would run it: indices, owners, types and values
// from the file must stay inside their tables and on the map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "fuzz/FuzzRoundTrip.h"
#include "fuzz/FuzzScenarioWorld.h"
#include "engine/u/URandom.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kSide = 16;
constexpr size_t kMostRecords = 12;
constexpr uint32_t kMajor = 2, kMinor = 25;

bool SetUpWorld() {
  fuzz::SetUpScenarioWorld(kSide, {new KDHumanPlayer(UWideString("person"), 1),
                                   new KDComputerPlayer(UWideString("computer"), 2),
                                   new KDComputerPlayer(UWideString("computer"), 3)});
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  static const bool sReady = SetUpWorld();
  if (!sReady || inSize > 1u << 16) return 0;
  auto* theManager = new KDScenarioManager();
  theManager->mReplaying = 0;
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset(theManager);
  gSimulationSeam.mGameTime = 5000;
  std::vector<KDSMEffect> theEffects;
  FSMemoryFile theFile(inData, static_cast<uint32_t>(inSize));
  for (size_t i = 0; i < kMostRecords && theFile.GetRemaining() > 0; ++i) {
    uint8_t theKind = 0;
    if (theFile.Read(theKind) != keseOK) break;
    switch (theKind % 4) {
      case 0: {
        auto theArea = std::make_unique<KDSMArea>();
        if (theArea->Restore(kMajor, kMinor, theFile) != keseOK) break;
        fuzz::ExpectRoundTrip(*theArea, kMajor, kMinor);
        theManager->mAreas.push_back(std::move(theArea));
        continue;
      }
      case 1: {
        auto theObject = std::make_unique<KDSMObject>();
        if (theObject->Restore(kMajor, kMinor, theFile) != keseOK) break;
        fuzz::ExpectRoundTrip(*theObject, kMajor, kMinor);
        theManager->mObjects.push_back(std::move(theObject));
        continue;
      }
      default: {
        KDSMEffect theEffect;
        if (theEffect.Restore(kMajor, kMinor, theFile) != keseOK) break;
        fuzz::ExpectRoundTrip(theEffect, kMajor, kMinor);
        theEffect.mCategory = theKind % 4 == 2 ? kkdsmeObject : kkdsmeComputerPlayer;
        theEffects.push_back(theEffect);
        continue;
      }
    }
    break;
  }
  for (KDSMEffect& theEffect : theEffects) theManager->ExecuteEffect(theEffect, 0);
  gWorld.FlushQueuedUnits();
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
  return 0;
}
