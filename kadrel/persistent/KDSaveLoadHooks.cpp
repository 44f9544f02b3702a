// The saved-game component's hooks for the program's entry.
#include "kadrel/persistent/KDSaveLoadHooks.h"

#include <ctime>
#include <memory>

#include "engine/fs/FSFile.h"

#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/graphics/KDEffectManager.h"
#include "kadrel/persistent/KDGameSetupBlock.h"
#include "kadrel/persistent/KDSaveGame.h"

#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/core/KDSimulationPreferences.h"
#include "kadrel/persistent/KDPCalamityHelper.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDPCampaignScenarioReader.h"
#include "kadrel/persistent/KDPChecksum.h"
#include "kadrel/persistent/KDPMultiplayerHelper.h"
#include "kadrel/persistent/KDPPlayerHelper.h"
#include "kadrel/persistent/KDPWorldHelper.h"
#include "kadrel/persistent/KDSaveGameCheck.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/persistent/KDSaveLoad.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDEnvironmentManager.h"

// Ties the saved-game component to the rest of the program through function pointers and lambdas.
// KDGetSaveLoadHooks fills gKDGameServices for code that saves, loads or prunes by file name, and
// returns a KDSaveLoadHooks for the entry code that carries KDMakeHelperPrototype with it. The
// services pass a name and the saved-games folder on, while mLoadAtOnce and mSaveAs open an
// FSFileSpec themselves and report an ESResult. An unknown section id yields null, a known one a
// new object.
FSPersistent* KDMakeHelperPrototype(uint32_t inSectionID) {
  switch (inSectionID) {
    case kkdcidChecksum:
      return new KDPChecksum(true);
    case kkdcidPlayers:
      return new KDPPlayerHelper();
    case kkdcidWorld:
      return new KDPWorldHelper();
    case kkdcidMultiplayer:
      return new KDPMultiplayerHelper();
    case kkdcidCalamityList:
      return new KDPCalamityHelper();
    case kkdcidScenarioManager:
      return new KDScenarioManager();
    case kkdcidEffects:
      return new KDEffectManager();
    case kkdcidEnvironment:
      return new KDEnvironmentManager();
    case kkdcidZones:
      return new KDZoneManager();
    default:
      return nullptr;
  }
}

// Besides its return value this sets the global services, the scenario reader and the recording
// hook, so it has to run before other code calls through them. The lambdas capture nothing and
// read their globals when called.
KDSaveLoadHooks KDGetSaveLoadHooks() {
  // The campaign code reads scenario headers through this component.
  KDSetCampaignScenarioReader(&KDGetPCampaignScenarioReader());
  // Network saves and loads (the out-of-sync report, a host's load) name a
  // file in the saved-games folder.
  gKDGameServices.mSaveGame = [](const UWideString& inName, uint32_t inTime) {
    return KDSaveGameFile(inName, inTime, true, "data\\Saved Games\\", true);
  };
  gKDGameServices.mLoadGame = [](const UWideString& inName) {
    return KDRequestLoadGame(inName, true, true, "data\\Saved Games\\", false);
  };
  gKDGameServices.mLastSaveLoadError = [] { return gLoadSaveErrorMessage; };
  gKDGameServices.mFindSetupFile = &KDFindSetupFile;
  gKDGameServices.mPruneAutosaves = [] {
    // The autosave limit is read at each call, so a changed preference counts from the next
    // pruning on.
    KDPruneAutosaves(UWideString(KDAutosaveText() + "*.kds"), "data\\Saved Games\\",
                     gPreferences.GetData().mNumberOfAutoSaves);
  };
  KDInstallRecordingSetUpHook();
  gScenarioIsLoadingScenarioFile = &KDIsLoadingScenarioFile;
  KDSaveLoadHooks theHooks;
  theHooks.mSetUp = &KDSaveLoadSetUp;
  theHooks.mShutDown = &KDSaveLoadShutDown;
  theHooks.mMakeSectionPrototype = &KDMakeHelperPrototype;
  theHooks.mResetGameState = [] { gGameState.Reset(); };
  theHooks.mLoadAtOnce = [](const std::string& inFolder, const std::string& inName) {
    FSFileSpec theSpec("", inFolder, inName);
    const ESResult theResult = theSpec.Open(kfsOpenRead);
    // A file that cannot be opened ends the load with the open's own error, before any loading
    // starts.
    if (theResult != keseOK) return theResult;
    return KDLoadGameFromFile(theSpec, true, true, false);
  };
  theHooks.mSaveAs = [](const std::string& inFolder, const std::string& inName) {
    // A queued job may still be writing, so the queue is drained before the file is opened.
    KDWaitForSaveLoadQueue();
    auto theSpec = std::make_unique<FSFileSpec>("", inFolder, inName);
    ESResult theResult = theSpec->Open(kfsOpenWrite);
    if (theResult != keseOK) return theResult;
    KDPauseForSaveLoad(false, true);
    // Written here and now, so that the old file goes only once the new
    // one is whole.
    theResult = KDSaveGameToMemoryFile(std::move(theSpec), static_cast<uint32_t>(std::time(nullptr)), true);
    // Runs whatever the save returned and with the pause's arguments, so a failed save gets its
    // resume too. The early return above comes before the pause and needs none.
    KDResumeAfterSaveLoad(false, true);
    return theResult;
  };
  return theHooks;
}
