// The entry sequence, engine start, the game window and the shutdown.
#include "kadrel/core/KDKadrel.h"

#include <clocale>
#include <cstdlib>
#include <mutex>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESInitialize.h"
#include "engine/es/ESRecording.h"
#include "engine/es/ESVerify.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSInitialize.h"
#include "engine/fs/FSPath.h"
#include "engine/fs/FSPersistent.h"
#include "engine/ge/GEInitialize.h"
#include "engine/ge/GEModelManager.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETextureManager.h"
#include "engine/ge/GEWindow.h"
#include "engine/ne/NESynchronousBase.h"
#include "engine/pim/PIMModule.h"
#include "engine/se/SEInitialize.h"
#include "engine/se/SESoundManager.h"
#include "engine/tm/TMTime.h"
#include "engine/tm/TMTimer.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ts/TSScheduler.h"
#include "engine/u/ULanguage.h"
#include "engine/u/UResourceFile.h"
#include "engine/u/UShutdown.h"
#include "engine/ui/UIFontTable.h"
#include "engine/ui/UIManager.h"
#include "engine/um/UMFastMath.h"
#include "engine/um/UMFloatingPoint.h"
#include "engine/win/WINMessageBox.h"
#include "engine/win/WINNoOpServices.h"
#include "engine/win/WINMemoryStatus.h"
#include "engine/win/WINOpenWebPage.h"
#include "engine/win/WINSingleInstance.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/graphics/KDGraphicsQuality.h"
#include "kadrel/core/KDActOnCommandLine.h"
#include "kadrel/core/KDCheatCodes.h"
#include "kadrel/core/KDCommandLine.h"
#include "kadrel/core/KDDataPathServices.h"
#include "kadrel/core/KDDefinitionSources.h"
#include "kadrel/core/KDDisplayServices.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDKadrelShutdown.h"
#include "kadrel/graphics/KDRenderLayers.h"
#include "kadrel/graphics/KDROUserInterface.h"
#include "kadrel/core/KDPersistentTypes.h"
#include "kadrel/graphics/KDEffectInstance.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDMusicManager.h"
#include "kadrel/graphics/KDAmbientSoundManager.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/core/KDSplashScreen.h"
#include "kadrel/core/KDStartupManager.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/graphics/KDDNewGfxEffects.h"
#include "kadrel/physics/KDPForceObject.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/scenario/KDSMStrings.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/world/KDWorld.h"
#include "rts/graphics/RTSEnvironmentManager.h"
#include "rts/graphics/RTSEffectInstanceManager.h"
#include "rts/graphics/RTSEffectManager.h"
#include "rts/sounds/RTSSoundManager.h"
#include "rts/units/RTSUnitManager.h"

uint32_t gCampaignNumbers[6] = {1, 1, 1, 1, 1, 1};

namespace {
constexpr int kWindowHookProcedure = 4;  // hook type: window procedures of every thread
constexpr int kMessageSetCursor = 32;

WINSingleInstance sInstanceLock;
WINHookHandle sWindowHook = 0;
KDUserInterfaceHooks sUserInterface;
KDSaveLoadHooks sSaveLoad;
KDPreLoadingHooks sPreLoading;
bool sMainWindowMadeOnce = false;
std::mutex sCallbackLogLock;
std::vector<char> sCallbacksRun;

void RecordCallback(char inLetter) {
  std::lock_guard theGuard(sCallbackLogLock);
  sCallbacksRun.push_back(inLetter);
}

void ForceFloatingPoint() {
  UMSetFloatingPointPrecision(kumPrecision53);
  UMSetFloatingPointRoundingMode(0);
}

/// Ends the cursor message so that only the game sets the cursor; passes
/// everything else on.
intptr_t KDWindowHook(int inCode, uintptr_t inWParam, intptr_t inLParam) {
  if (inCode >= 0 && inWParam == kMessageSetCursor) return 0;
  return WINCallNextHook(sWindowHook, inCode, inWParam, inLParam);
}

UResourceFile* OpenStringTable(const char* inName) {
  UResourceFile* theTable = new UResourceFile();
  if (theTable->Open(gStartupDirectory + inName) != keseOK) {
    ESDebugOut("String table %s: %s\n", inName, theTable->GetError().c_str());
    delete theTable;
    return nullptr;
  }
  return theTable;
}

void ReadCampaignNumbers() {
  const uint32_t kIDs[6] = {50, 51, 52, 53, 55, 54};
  for (int i = 0; i < 6; ++i) {
    gCampaignNumbers[i] = 1;
    UWideString theText;
    if (gResource != nullptr && gResource->GetString(kIDs[i], theText) == keseOK) {
      gCampaignNumbers[i] = static_cast<uint32_t>(std::strtoul(theText.ToUTF8().c_str(), nullptr, 10));
    }
  }
}

/// The error window is a plain window on a desktop; headless, the message box
/// alone carries the text.
void ShowErrorText(const UWideString& inText) { WINMessageBox(inText.ToUTF8().c_str(), "", 0); }

void PlayIntroMovies() {
  for (const char* theMovie : {"Movies\\Pellorin.avi", "Movies\\Corvanta.avi"}) {
    FSFileSpec theFile;
    if (gDataPath == nullptr || gDataPath->FindFile(theMovie, theFile) != keseOK) continue;
    ESDebugOut("Intro movie %s: not in this build yet: movie playback\n", theMovie);
  }
}

/// The stored window mode, which the start-up's own 640 x 480 gives way to
/// whether or not the movies played.
void SetStoredVideoMode() {
  const KDPreferenceData& thePreferences = gPreferences.GetData();
  KDSetVideoMode(static_cast<uint32_t>(thePreferences.mGameWindowWidth),
                 static_cast<uint32_t>(thePreferences.mGameWindowHeight),
                 static_cast<uint32_t>(thePreferences.mGameBitDepth));
}

}  // namespace

const std::vector<char>& KDGetShutdownCallbacksRun() { return sCallbacksRun; }

int KDMain(const KDEntryOptions& inOptions) {
  {
    std::lock_guard theGuard(sCallbackLogLock);
    sCallbacksRun.clear();
  }
  gStartupDirectory = inOptions.mStartupDirectory;
  if (!gStartupDirectory.empty() && gStartupDirectory.back() != '/') gStartupDirectory += '/';
  WINMemoryStatus theMemory;
  gPhysicalMemoryBytes = WINGlobalMemoryStatus(theMemory) == keseOK ? theMemory.mTotalPhysical : 0;
  sUserInterface = inOptions.mUserInterface;
  sPreLoading = inOptions.mPreLoading;
  KDSetEntrySaveLoadHooks(inOptions.mSaveLoad);
  KDSetSectionPrototypeMaker(sSaveLoad.mMakeSectionPrototype);
  sMainWindowMadeOnce = false;
  gStartupManager.SetEnabled(true);
  // A command-line action of an earlier run in this process left it set.
  gStartupManager.SetExecuteWhenQueued(false);
  // The world's running-game and set-up options are objects of the core.
  KDInstallWorldOptions();
  KDSplashScreen theSplash(inOptions.mInstance, gStartupDirectory);

  // A second copy leaves before doing anything.
  if (sInstanceLock.Acquire(kkdInstanceName, inOptions.mInstanceLockFolder) != keseOK) return 0;

  // Non-zero only when the interface could not run its loop.
  int theExitCode = 0;
  sWindowHook = WINSetWindowsHook(kWindowHookProcedure, KDWindowHook);
  const int32_t theHResult = WINCoInitialize();
  ESVerify(theHResult == kwinSOK || theHResult == kwinSFalse);
  UMSetFloatingPointPrecision(kumPrecision53);
  UMFastMath::BuildSqrtTable();

  bool thePlayMovies = true;
  KDParseCommandLine(inOptions.mCommandLine, thePlayMovies);

  ESVerify(ESInitialize(inOptions.mInstance) == keseOK);
  ESVerify(FSInitialize(gStartupDirectory) == keseOK);
  ESVerify(ESBeginRecording(gStartupDirectory) == keseOK);

  gResource = OpenStringTable("Language.dll");
  gScenarioStringSource = &KDGetString;
  ESVerify(gResource);
  gDBResource = OpenStringTable("Language2.dll");
  ESVerify(gDBResource);

  const std::string theLanguage = KDGetString(10).ToUTF8();
  USetProgramLanguage(theLanguage);
  std::setlocale(LC_ALL, theLanguage.c_str());
  std::setlocale(LC_NUMERIC, "C");
  std::setlocale(LC_ALL, nullptr);

  if (gResource != nullptr) KDPreferences::SetDefaultTexts(*gResource);
  gPreferences.GetData() = gDefaultPreferenceData;
  const ESResult thePreferencesResult = gPreferences.LoadFromRegistry();
  ESVerify(thePreferencesResult == keseOK);

  KDOpenDataArchive();
  ReadCampaignNumbers();
  KDSetDataSearchPath();

  const bool theFullScreen = gPreferences.GetData().mFullScreenMode == 1;
  if (theFullScreen) theSplash.Start();
  UWideString theErrorText;
  const bool theStarted = KDStartEngine(theErrorText);
  if (theFullScreen) theSplash.Close();

  if (theStarted) {
    if (thePlayMovies) PlayIntroMovies();
    SetStoredVideoMode();
    KDCreateWorkerObjects();
    ForceFloatingPoint();
    KDRegisterPersistentTypes();
    ForceFloatingPoint();
    bool theConversionFailed = false;
    int32_t theLoopResult = 0;
    // After the saved-game conversion the program ends without the
    // interface loop, through the ordinary shutdown.
    if (KDActOnCommandLine(inOptions.mCommandLine, theConversionFailed)) {
      WINStickyKeys theStickyKeys;
      bool theStickyKeysChanged = false;
      if (WINGetStickyKeys(theStickyKeys) && (theStickyKeys.mFlags & kwinStickyKeysAvailable) != 0) {
        WINStickyKeys theOff = theStickyKeys;
        theOff.mFlags &= ~(kwinStickyKeysOn | kwinStickyKeysHotKeyActive | kwinStickyKeysConfirmHotKey);
        theStickyKeysChanged = WINSetStickyKeys(theOff);
      }

      gStartupManager.PostMessage(kkdsmExecuteAllAndEnd, 0, 0);
      theLoopResult = sUserInterface.mRun != nullptr ? sUserInterface.mRun(inOptions.mCommandLine) : 0;
      if (theLoopResult != 0) theExitCode = 1;
      if (theStickyKeysChanged) WINSetStickyKeys(theStickyKeys);
    } else if (theConversionFailed) {
      theExitCode = 1;
    }

    KDShutdownGame();
    UShutdown(theLoopResult == 0, 0);
    KDReleaseDataPath();
    if (!gOpenAfterExit.IsEmpty()) WINOpenWebPage(gOpenAfterExit.ToUTF8().c_str());
  } else {
    // The manager thread is stopped here too: the program is ending and no
    // node may run on against what the shutdown has released.
    gStartupManager.SetEnabled(false);
    gStartupManager.StopThread();
    UShutdown(false, 0);
    KDReleaseDataPath();
    KDReleaseDataArchives();
    ShowErrorText(theErrorText);
    // The string tables are the game-data callback's to delete, which start-up
    // did not reach.
    delete gResource;
    gResource = nullptr;
    delete gDBResource;
    gDBResource = nullptr;
  }
  WINCoUninitialize();
  WINUnhookWindowsHook(sWindowHook);
  sWindowHook = 0;
  return theExitCode;
}

bool KDStartEngine(UWideString& outErrorText) {
  ESVerify(URegisterShutdown(KDShutdownEngine) == keseOK);
  ESVerify(PIMInitialize() == keseOK);
  ForceFloatingPoint();
  ESVerify(TSInitialize() == keseOK);
  ForceFloatingPoint();
  ESVerify(TMInitialize() == keseOK);
  ForceFloatingPoint();
  KDMusicTable::SeedGenerator(1);
  gStartupManager.CreateThread();
  if (sSaveLoad.mSetUp != nullptr) ESVerify(sSaveLoad.mSetUp());
  ForceFloatingPoint();
  KDRegisterTechniques();
  ESDebugOut("KDStartEngine: not in this build yet: list-node pool\n");
  if (!KDCreateMainWindow()) {
    outErrorText = KDGetString(kkdsRendererFailed);
    return false;
  }
  KDQueueStartupNode(48);
  const bool theSounds = gStartupManager.ExecuteNode(48);
  ESVerify(URegisterShutdown(KDShutdownDisplay) == keseOK);
  if (!theSounds) {
    outErrorText = KDGetString(kkdsSoundFailed);
    return false;
  }
  KDQueueStartupNode(4);
  gStartupManager.ExecuteNode(4);
  gStartupManager.CreateThread();
  ForceFloatingPoint();
  KDCreateManagers();
  ForceFloatingPoint();
  KDRegisterMessagesAndChecksum();
  ForceFloatingPoint();
  KDQueueDatabaseNodes();
  ForceFloatingPoint();
  KDCreateGameServices();
  ForceFloatingPoint();
  const bool theInterfaceMade = sUserInterface.mCreate != nullptr && sUserInterface.mCreate();
  ESVerify(theInterfaceMade);  // gUserInterfaceThread != NULL
  ForceFloatingPoint();
  gStartupManager.ExecuteNode(5);
  gStartupManager.ExecuteNode(48);
  return true;
}

bool KDCreateMainWindow() {
  if (GEInitialize(gStartupDirectory, ESGetInstance()) != keseOK) return false;
  if (!sMainWindowMadeOnce) {
    sMainWindowMadeOnce = true;
    KDQueueStartupNode(51);
    gStartupManager.ExecuteNode(51);
  }
  KDBuildDisplayModeList();

  KDPreferenceData& thePreferences = gPreferences.GetData();
  uint32_t theRasterizerIndex = 0;
  for (uint32_t i = 0; i < GEGetRasterizerCount(); ++i) {
    if (UWideString(GEGetRasterizer(i)->GetName()) == thePreferences.mRasterizerName) {
      theRasterizerIndex = i;
      break;
    }
  }
  gRasterizer = GEGetRasterizer(theRasterizerIndex);
  if (gRasterizer == nullptr) return false;
  thePreferences.mRasterizerName = UWideString(gRasterizer->GetName());
  // A rasterizer that cannot start leaves nothing to draw with: this ends
  // start-up with the renderer message rather than going on without it.
  if (!ESVerify(gRasterizer->Initialize() == keseOK)) {
    gRasterizer = nullptr;
    return false;
  }
  gRasterizer->SetDataPath(gDataPath);
  gRasterizer->SetFlags(thePreferences.mRenderReflections != 0, thePreferences.mHighResolutionAnimations != 0);

  KDDisplayPreferences theDisplay{thePreferences.mScreenID, thePreferences.mGameBitDepth,
                                  thePreferences.mTextureBitDepth, thePreferences.mGameWindowWidth,
                                  thePreferences.mGameWindowHeight};
  const KDScreenModeList* theListed = nullptr;
  if (theRasterizerIndex < gDisplayModeList.size()) {
    const std::vector<KDScreenModeList>& theScreens = gDisplayModeList[theRasterizerIndex].mScreens;
    const uint32_t theScreenIndex = thePreferences.mScreenID >= 0 ? static_cast<uint32_t>(thePreferences.mScreenID)
                                                                 : 0;
    theListed = theScreenIndex < theScreens.size() ? &theScreens[theScreenIndex] : nullptr;
  }
  KDResolveDisplayPreferences(theDisplay, gRasterizer->GetScreenCount(),
                              [](uint32_t inScreen) {
                                const GEScreen* theScreen = gRasterizer->GetScreen(inScreen);
                                return theScreen != nullptr && theScreen->GetSupports32Bit();
                              },
                              theListed != nullptr ? theListed->mModes : std::vector<KDDisplayModeEntry>{});
  thePreferences.mScreenID = theDisplay.mScreenID;
  thePreferences.mGameBitDepth = theDisplay.mGameBitDepth;
  thePreferences.mTextureBitDepth = theDisplay.mTextureBitDepth;
  thePreferences.mGameWindowWidth = theDisplay.mWidth;
  thePreferences.mGameWindowHeight = theDisplay.mHeight;
  gRasterizer->SelectScreen(static_cast<uint32_t>(theDisplay.mScreenID));
  gPreferences.SaveToRegistry();

  GEScreen* theScreen = gRasterizer->GetSelectedScreen();
  int32_t theLeft = 0, theTop = 0;
  uint32_t theWidth = 640, theHeight = 480;
  const bool theFullScreen = thePreferences.mFullScreenMode == 1;
  if (theFullScreen) {
    theScreen->GetRectangle(theLeft, theTop, theWidth, theHeight);
  } else {
    uint32_t theIgnoredWidth = 0, theIgnoredHeight = 0;
    theScreen->GetRectangle(theLeft, theTop, theIgnoredWidth, theIgnoredHeight);
  }
  const ESResult theResult = theScreen->CreateWindow(KDGetString(20).ToUTF8(), "Corvanta Kadrel", theLeft, theTop,
                                                     theWidth, theHeight, !theFullScreen, gMainWindow);
  if (!ESVerify(theResult == keseOK)) {
    gRasterizer->Shutdown();
    gRasterizer = nullptr;
    return false;
  }
  RTSEffectInstanceManager::CreateVertexBuffers(gRasterizer, 0);
  return true;
}

namespace {

/// Under the world write lock: the world cleared and the game state emptied;
/// when the game is left (the orderly stop), the simulation reset too, the
/// data archives released and the world out of the game.
void ClearWorldAndGameState(bool inLeaveGame) {
  TSReadWriteLock* const theLock = gWorld.GetLock();
  if (theLock != nullptr) theLock->WriteLock();
  gWorld.Clear();
  if (sSaveLoad.mResetGameState != nullptr) sSaveLoad.mResetGameState();
  if (inLeaveGame) {
    if (gPhysicsThread != nullptr && gPhysicsThread->Post(kKDPhysicsReset) != keseOK) gPhysicsThread->Reset();
    KDReleaseDataArchives();
    gWorld.mGameInProgress = false;
  }
  if (theLock != nullptr) theLock->WriteUnlock();
}

}  // namespace

void KDShutdownGame() {
  gStartupManager.SetEnabled(false);
  gStartupManager.StopThread();
  // Drawing stops first, so that no frame reads what the rest lets go; the
  // graphics loop then ends, but its object stays until the simulation,
  // which sets one of its events each turn, is gone.
  if (gGraphicsThread != nullptr) {
    gGraphicsThread->StopDrawingAndWait();
    ESDebugOut("KDShutdownGame: drawing has stopped\n");
  }
  if (sPreLoading.mQuit != nullptr) {
    sPreLoading.mQuit();
    ESDebugOut("KDShutdownGame: the pre-loader has ended\n");
  }
  if (gGraphicsThread != nullptr) {
    gGraphicsThread->Quit();
    ESDebugOut("KDShutdownGame: drawing has stopped, the pre-loader and the graphics thread have ended\n");
  }
  // The clock stops before the world goes: no tick may run on a half-cleared
  // world.
  if (gPhysicsThread != nullptr) gPhysicsThread->PostAndWait(kRTSPhysicsStop);
  // No peer may reach a world being cleared: the network thread ends and the
  // object goes, and the global is empty before it is deleted, so nothing
  // left sends through it.
  if (KDCommunications* const theCommunications = gCommunications) {
    theCommunications->StopNetworkThread();
    gCommunications = nullptr;
    delete theCommunications;
    ESDebugOut("KDShutdownGame: the communications have ended\n");
  }
  ClearWorldAndGameState(true);
}

const KDPreLoadingHooks& KDGetEntryPreLoadingHooks() { return sPreLoading; }
const KDUserInterfaceHooks& KDGetEntryUserInterfaceHooks() { return sUserInterface; }
const KDSaveLoadHooks& KDGetEntrySaveLoadHooks() { return sSaveLoad; }
void KDSetEntrySaveLoadHooks(const KDSaveLoadHooks& inHooks) { sSaveLoad = inHooks; }

void KDShutdownEngine(bool) {
  RecordCallback('A');
  sInstanceLock.Release();
  ESEndRecording();
  gPreferences.SaveToRegistry();
}

void KDShutdownEffectClasses(bool) {
  RecordCallback('B');
  // Every user has given its definitions back by now; any line here is a
  // use that was never released.
  const std::string theInUse = KDDumpDefinitionsInUse();
  ESDebugOut("Effect and sound definitions in use at shutdown: %s\n", theInUse.empty() ? "none" : "");
  if (!theInUse.empty()) ESDebugOut("%s", theInUse.c_str());
  // The world's effects go before the pools their instances return to.
  KDSetWorldFXManager(nullptr);
  KDEffectInstance::ReleasePool();
  RTSEffectInstanceManager::DestroyPools();
  if (gEffectClassManager != nullptr) gEffectClassManager->Clear();
  delete gEffectClassManager;
  gEffectClassManager = nullptr;
  // The environments were made with the effect classes.
  if (gEnvironmentManager != nullptr) gEnvironmentManager->ReleaseAll();
  delete gEnvironmentManager;
  gEnvironmentManager = nullptr;
}

void KDShutdownSounds(bool) {
  RecordCallback('E');
  // The ambient nodes go while the sound manager still exists.
  gAmbientSoundManager.StopAll();
  delete gSoundDefinitionManager;
  gSoundDefinitionManager = nullptr;
  delete gSoundManager;
  gSoundManager = nullptr;
  SESoundManager::DumpMemoryPoolInfo();
  SESoundManager::ReleaseSoundsPool();
  SEShutdown();
}

void KDShutdownDisplay(bool) {
  RecordCallback('C');
  KDClearFonts();
  KDReleaseDisplayModeList();
  KDSetMediaSources(KDMediaSources{});
  if (gUnitDescriptorManager != nullptr) gUnitDescriptorManager->Clear();
  delete gUnitDescriptorManager;
  gUnitDescriptorManager = nullptr;
  if (gModelManager != nullptr) gModelManager->Clear();
  delete gModelManager;
  gModelManager = nullptr;
  KDReleaseRenderLayerMedia();
  if (gTextureManager != nullptr) gTextureManager->Clear();
  delete gTextureManager;
  gTextureManager = nullptr;
  RTSEffectInstanceManager::ReleaseVertexBuffers();
  if (gRasterizer != nullptr) {
    gRasterizer->ResetBrightness();
    if (GEScreen* theScreen = gRasterizer->GetSelectedScreen()) theScreen->RestoreDisplayMode();
    gRasterizer->Shutdown();
    gRasterizer = nullptr;
  }
  delete gMainWindow;
  gMainWindow = nullptr;
  delete gUIManager;
  gUIManager = nullptr;
  UIFontTable::Clear();
  GEShutdown();
}

void KDShutdownMessages(bool) {
  RecordCallback('D');
  delete gCommunications;
  gCommunications = nullptr;
}

void KDShutdownGameData(bool) {
  RecordCallback('F');
  // The ambient entries give their sound objects back before the tables go.
  gAmbientSoundManager.SetEnabled(false, false);
  gAmbientSoundManager.StopAll();
  // Units nobody gave back are named while their classes still exist.
  KDComplexUnit::ReleaseLeakedUnits();
  KDReleaseUnitScripts();
  KDReleaseAllUnitClasses();
  KDPForceObject::FreePools();
  gDoppelgangerManager.ReleasePools();
  KDUnitClass::SetStringTables(nullptr, nullptr);
  KDSetUnitDataPath(nullptr);
  KDReleaseDatabaseTables();
  KDDNewGfxEffects::ReleaseTable();
  KDRandomMap::ClearTypes();
  delete gResource;
  gResource = nullptr;
  delete gDBResource;
  gDBResource = nullptr;
}

void KDShutdownGameServices(bool) {
  RecordCallback('G');
  if (sSaveLoad.mShutDown != nullptr) ESVerify(!sSaveLoad.mShutDown());
  delete sTimer;
  sTimer = nullptr;
  // The minimap and the area effects are deleted here when they land. The
  // world's players leave the scheduler as they go.
  ClearWorldAndGameState(false);
  delete gCheatCodes;
  gCheatCodes = nullptr;
  delete gArtificialIntelligence;
  gArtificialIntelligence = nullptr;
  KDPhysicsModel::DestroyModels();
  // The drawing threads are gone by now; the forms and their events go here.
  delete gUIManager;
  gUIManager = nullptr;
}

void KDShutdownWorkerObjects(bool) {
  RecordCallback('H');
  // The music thread ends first, stopping its score.
  gMusicManager.Destroy();
  // A running game's network thread hands every turn to the simulation's
  // queue: it ends before the simulation is taken down, or a turn arriving
  // now waits on a lock of the deleted simulation for ever.
  if (auto* theNetwork = dynamic_cast<NESynchronousBase*>(gCommunications)) theNetwork->StopThreads();
  if (gPhysicsThread != nullptr) {
    gPhysicsThread->PostQuitAndWait();
    delete gPhysicsThread;
    gPhysicsThread = nullptr;
  }
  if (sPreLoading.mDelete != nullptr) sPreLoading.mDelete();
  if (gGraphicsThread != nullptr) {
    gGraphicsThread->Quit();  // returns at once when the loop has ended
    delete gGraphicsThread;
    gGraphicsThread = nullptr;
  }
  // The interface's layer was the graphics thread's to draw; with that
  // thread gone nothing holds it.
  delete gUserInterfaceLayer;
  gUserInterfaceLayer = nullptr;
  // No tick runs any more: the searches let their units and machines go
  // while the unit classes are still there.
  gPathManager.Shutdown();
  // The online service's threads work through the interface's screens and
  // lock: they end before the interface goes.
  delete gGameSpy;
  gGameSpy = nullptr;
  if (sUserInterface.mDelete != nullptr) sUserInterface.mDelete();
}

void KDShutdownPersistentTypes(bool inClean) {
  RecordCallback('P');
  FSPersistentList::Shutdown(inClean);
}
