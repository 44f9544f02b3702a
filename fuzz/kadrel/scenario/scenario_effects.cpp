// Fuzzes the player, media and game effects and the auto battle judge: the
// input starts with player 1's eight auto battle settings (maximum, number,
// threshold, the two armies, the next and end triggers, the first-run flag),
// then up to eight effect records, each led by a byte that runs it as a
// judge (category 0), player, media or game effect. Every record that reads
// must write back and read again to the same bytes. The effects run on a
// small world with nature, two people and a computer player, as a trigger
// runs them; the script is then saved and read back: the recorded effects
// survive in number, and applying them again, as a load does, records
// nothing more.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>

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
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kSide = 16;
constexpr size_t kMostEffects = 8;
constexpr size_t kSettings = 8;
constexpr uint32_t kMajor = 2, kMinor = 25;
constexpr std::array<int32_t, 4> kCategories = {kkdsmeNone, kkdsmePlayer, kkdsmeMedia, kkdsmeGame};

bool SetUpWorld() {
  fuzz::SetUpScenarioWorld(kSide, {new KDHumanPlayer(UWideString("first"), 1),
                                   new KDHumanPlayer(UWideString("second"), 2),
                                   new KDComputerPlayer(UWideString("computer"), 3)});
  // The judge's two logs go to a folder of the run's own.
  static char sFolder[] = "/tmp/fuzz-scenario-effects-XXXXXX";
  if (mkdtemp(sFolder) == nullptr) return false;
  gAutoBattleLogFolder = std::string(sFolder) + "/";
  return true;
}

/// An area over a corner of the map, an army object and two triggers, so
/// that indices from the file land on entries as often as past them.
void AddScript(KDScenarioManager& ioManager) {
  auto theArea = std::make_unique<KDSMArea>(UWideString("corner"), 4, 4);
  theArea->SetRectangle(KDSMRectangle{7.0f, 2.0f, 7.0f, 2.0f});
  ioManager.mAreas.push_back(std::move(theArea));
  auto theArmy = std::make_unique<KDSMObject>(UWideString("army"));
  theArmy->mMinimumCount = UWideString("3");
  theArmy->mMaximumCount = UWideString("3");
  ioManager.mObjects.push_back(std::move(theArmy));
  for (int i = 0; i < 2; ++i) ioManager.mTriggers.push_back(std::make_unique<KDSMTrigger>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  static const bool sReady = SetUpWorld();
  if (!sReady || inSize > 1u << 16) return 0;
  FSMemoryFile theFile(inData, static_cast<uint32_t>(inSize));
  KDPlayer* const theFirst = gWorld.GetKDPlayer(1);
  theFirst->mScenarioValues.fill(0);
  for (size_t i = 0; i < kSettings; ++i) {
    int32_t theValue = 0;
    if (theFile.Read(theValue) != keseOK) break;
    theFirst->mScenarioValues[i] = theValue;
  }
  auto* theManager = new KDScenarioManager();
  theManager->mReplaying = 0;
  AddScript(*theManager);
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset(theManager);
  gSimulationSeam.mGameTime = 5000;
  std::vector<KDSMEffect> theEffects;
  while (theEffects.size() < kMostEffects && theFile.GetRemaining() > 0) {
    uint8_t theKind = 0;
    if (theFile.Read(theKind) != keseOK) break;
    KDSMEffect theEffect;
    if (theEffect.Restore(kMajor, kMinor, theFile) != keseOK) break;
    fuzz::ExpectRoundTrip(theEffect, kMajor, kMinor);
    theEffect.mCategory = kCategories[theKind % kCategories.size()];
    theEffects.push_back(theEffect);
  }
  for (KDSMEffect& theEffect : theEffects) theManager->ExecuteEffect(theEffect, 0);
  gWorld.FlushQueuedUnits();

  // Saved and read back as a saved game's script.
  FSMemoryFile theSaved;
  if (theManager->Persist(kMajor, kMinor, theSaved) != keseOK) std::abort();
  const size_t theRecorded = theManager->mAppliedEffects.size();
  theSaved.SetPosition(0);
  auto* theLoaded = new KDScenarioManager();
  if (theLoaded->Restore(kMajor, kMinor, theSaved) != keseOK || theLoaded->RepairPointers(kMajor, kMinor) != keseOK ||
      theLoaded->mAppliedEffects.size() != theRecorded) {
    std::abort();
  }
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset(theLoaded);
  theLoaded->ReplayAppliedEffects();
  gWorld.FlushQueuedUnits();
  if (theLoaded->mAppliedEffects.size() != theRecorded) std::abort();
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
  return 0;
}
