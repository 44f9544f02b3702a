// The user-interface object's construction and its loop.
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDGamePresentation.h"
#include "kadrel/ui/KDUICommandLineServices.h"
#include "kadrel/ui/KDUIGameSpyScreens.h"
#include "kadrel/ui/KDScenarioEditorHooks.h"
#include "kadrel/ui/KDUIScenarioEffectPosts.h"

#include <chrono>
#include <clocale>
#include <thread>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESVerify.h"
#include "engine/ge/GEInitialize.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GEWindow.h"
#include "engine/is/ISInputScript.h"
#include "kadrel/ui/KDOnlineScript.h"
#include "engine/is/ISKeyboard.h"
#include "engine/is/ISMouse.h"
#include "engine/tm/TMTime.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/ts/TSEvent.h"
#include "engine/ts/TSScheduler.h"
#include "engine/ts/TSThread.h"
#include "engine/u/URegistry.h"
#include "engine/u/UResourceFile.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "engine/um/UMFloatingPoint.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/core/KDCheatCodes.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/core/KDScenarioServices.h"
#include "kadrel/core/KDStartupManager.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDROUserInterface.h"
#include "kadrel/graphics/KDRenderLayers.h"
#include "kadrel/graphics/KDUPSelectCandidate.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/preloading/KDDataPreLoading.h"
#include "kadrel/ui/KDAction.h"
#include "kadrel/ui/KDHotKeyTable.h"
#include "kadrel/ui/KDUIFMGStatusBox.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterfaceLocks.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/graphics/KDScreenCaptureRequest.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "rts/graphics/RTSEffectInstanceManager.h"

KDUserInterface* gUserInterfaceThread = nullptr;

namespace {
/// The command-line word that names an input script (test builds only).
constexpr const char* kInputScriptWord = "-inputscript";
/// The command-line word that names an online script (test builds only).
constexpr const char* kOnlineScriptWord = "-onlinescript";

void Sleep(uint32_t inMilliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(inMilliseconds)); }

void ForceFloatingPoint() {
  if (UMGetFloatingPointPrecision() != kumPrecision53) UMSetFloatingPointPrecision(kumPrecision53);
  if (UMGetFloatingPointRoundingMode() != 0) UMSetFloatingPointRoundingMode(0);
}

/// The table in use: defaults and research keys, then the player's own
/// from the registry before the loop; written back after it.
KDHotKeyStore TableHotKeyStore(KDHotKeyTable& inTable) {
  KDHotKeyStore theStore;
  theStore.mLoad = [&inTable] { return static_cast<int32_t>(inTable.Reset()); };
  theStore.mSave = [&inTable] {
    const ESResult theResult = inTable.Save();
    if (theResult != keseOK) {
      ESDebugOut("KDUserInterface: the hot keys could not be saved (%s)\n", ESResultName(theResult));
      return;
    }
    ESDebugOut("KDUserInterface: hot keys saved\n");
  };
  return theStore;
}

/// The file named after inWord (a script word), or empty.
std::string FindScriptPath(const std::string& inCommandLine, const char* inWord) {
  const size_t theWord = inCommandLine.find(inWord);
  if (theWord == std::string::npos) return std::string();
  size_t theStart = inCommandLine.find_first_not_of(' ', theWord + std::string(inWord).size());
  if (theStart == std::string::npos) return std::string();
  if (inCommandLine[theStart] == '"') {
    const size_t theEnd = inCommandLine.find('"', theStart + 1);
    return theEnd == std::string::npos ? std::string() : inCommandLine.substr(theStart + 1, theEnd - theStart - 1);
  }
  return inCommandLine.substr(theStart, inCommandLine.find(' ', theStart) - theStart);
}
}  // namespace

KDUserInterface::KDUserInterface()
    : mThread(TSScheduler::GetCurrentThread()),
      mHotKeyTable(std::make_unique<KDHotKeyTable>()),
      mHotKeys(TableHotKeyStore(*mHotKeyTable)),
      mRandomSeed(TMGetTime()) {
  // A failed event is reported and the object is used all the same; the
  // waits then return at once.
  ESVerify(TSScheduler::CreateEvent(this->mMessageQueueDone) == keseOK);
  ESVerify(TSScheduler::CreateEvent(this->mThreadFinished) == keseOK);
  // The interface is told when a campaign scenario has finished.
  KDSetScenarioEndMailbox(mThread);
  InstallGameFlow();
}

KDUserInterface::~KDUserInterface() {
  KDSetScenarioEndMailbox(nullptr);
  ReleaseGameFlow();
  ClearActions();
  if (mMessageQueueDone != nullptr) TSScheduler::DestroyEvent(mMessageQueueDone);
  if (mThreadFinished != nullptr) TSScheduler::DestroyEvent(mThreadFinished);
}

void KDUserInterface::SetInputScript(std::unique_ptr<ISInputScript> inScript) { mInputScript = std::move(inScript); }

int32_t KDUserInterface::Run(const UWideString& inCommandLine) {
  if (gISMouse != nullptr) gISMouse->StartThread();
  if (gISKeyboard != nullptr) gISKeyboard->StartThread();
  TSThread::SetThreadName(TSThread::GetCurrentThreadId(), "UserIntfc");
  if (gResource != nullptr) {
    UWideString theLocale;
    if (gResource->GetString(10, theLocale) == keseOK && !theLocale.IsEmpty()) {
      std::setlocale(LC_ALL, theLocale.ToUTF8().c_str());
    }
  }
  // Numbers are read and written the same everywhere, whatever the language.
  std::setlocale(LC_NUMERIC, "C");
  std::setlocale(LC_ALL, nullptr);

  const std::string theScript = FindScriptPath(inCommandLine.ToUTF8(), kInputScriptWord);
  if (!theScript.empty()) {
    auto theLoaded = std::make_unique<ISInputScript>();
    const ESResult theResult = theLoaded->Load(theScript);
    if (theResult == keseOK) {
      ESDebugOut("KDUserInterface: input script %s\n", theScript.c_str());
      mInputScript = std::move(theLoaded);
    } else {
      ESDebugOut("KDUserInterface: input script %s not run (%s)\n", theScript.c_str(), ESResultName(theResult));
    }
  }
  const std::string theOnline = FindScriptPath(inCommandLine.ToUTF8(), kOnlineScriptWord);
  if (!theOnline.empty()) {
    auto theLoaded = std::make_unique<KDOnlineScript>();
    const ESResult theResult = theLoaded->Load(theOnline);
    if (theResult == keseOK) {
      ESDebugOut("KDUserInterface: online script %s\n", theOnline.c_str());
      theLoaded->SetQuit([this] { Post(kkduiQuitRequest, 0, 0); });
      mOnlineScript = std::move(theLoaded);
    } else {
      ESDebugOut("KDUserInterface: online script %s not run (%s)\n", theOnline.c_str(), ESResultName(theResult));
    }
  }

  const int32_t thePrepared = PrepareRun();
  if (thePrepared != 0) {
    // Without its hot keys the interface cannot run; the program ends as a
    // failure rather than quietly as a success.
    ESDebugOut("KDUserInterface: the hot keys could not be loaded (%s); the interface does not run\n",
               ESResultName(static_cast<ESResult>(thePrepared)));
    return thePrepared;
  }
  if (gGraphicsThread != nullptr) {
    gGraphicsThread->PostRefreshForms(false);
    gGraphicsThread->StartDrawing();
  }
  // A script's frames steps count the frames the window presents.
  if (mInputScript != nullptr && gRasterizer != nullptr) {
    mInputScript->SetFrameCounter([] { return gRasterizer != nullptr ? gRasterizer->GetFrameCount() : 0; });
  }
  UMSetFloatingPointPrecision(kumPrecision53);

  const KDPreferenceData& thePreferences = gPreferences.GetData();
  KDWindowState& theWindow = KDGetWindowState();
  if (thePreferences.mFullScreenMode != 0 && !GEGetIsHeadless()) {
    theWindow.mSavedScreenSaver = GEGetScreenSaverEnabled();
    GESetScreenSaverEnabled(false);
  }
  if (GEGetIsHeadless() && (mInputScript == nullptr || !mInputScript->GetLoaded()) && mOnlineScript == nullptr) {
    ESDebugOut("KDUserInterface: no display, so the interface ends once start-up is done\n");
    Post(kkduiQuitRequest, 0, 0);
  }
  while (mQuit == 0) RunPass();
  if (thePreferences.mFullScreenMode != 0 && !GEGetIsHeadless()) GESetScreenSaverEnabled(theWindow.mSavedScreenSaver);
  if (mHotKeys.mSave) mHotKeys.mSave();
  KDUIFMGStatusBox::ReleaseIconTextures();
  return 0;
}

int32_t KDUserInterface::PrepareRun() {
  if (gGraphicsThread != nullptr && gUIManager != nullptr && gUserInterfaceLayer == nullptr) {
    gUserInterfaceLayer = new KDROUserInterface(gUIManager);
    KDInstallRenderLayers();
  }
  gStartupManager.ExecuteNode(41);
  gStartupManager.ExecuteNode(6);
  // The command panel's attribute icons, shared by every status box.
  const ESResult theAtlas = KDUIFMGStatusBox::LoadIconTextures();
  if (theAtlas != keseOK) ESDebugOut("KDUserInterface: the status icons are incomplete (%s)\n", ESResultName(theAtlas));
  // Forms are laid out for the window as it is once start-up has set the
  // video mode.
  if (gUIManager != nullptr && gMainWindow != nullptr) {
    gUIManager->SetWindowSize(gMainWindow->GetWidth(), gMainWindow->GetHeight());
  }
  // What the command line asked of the forms, now that they are laid out
  // for the window; else the first form: the main screen, when the
  // database has it.
  if (auto* theServices = static_cast<KDUICommandLineServices*>(mCommandLineServices)) theServices->RunPendingSteps();
  if (gUIManager != nullptr && gUIManager->GetCurrentForm() == nullptr) {
    if (UIForm* theMain = gUIManager->GetFormByID(kkduiMainScreenForm)) gUIManager->Push(theMain, true);
  }
  return mHotKeys.mLoad ? mHotKeys.mLoad() : 0;
}

void KDUserInterface::DrainMailbox(std::vector<std::array<uintptr_t, 3>>& outMessages) {
  KDUILockGuard theGuard(gUIManager);
  for (;;) {
    uint32_t theID = 0;
    uintptr_t theA = 0, theB = 0;
    const ESResult theResult = mThread->Receive(theID, theA, theB);
    ForceFloatingPoint();
    if (theResult != keseOK) break;
    outMessages.push_back({theID, theA, theB});
    Sleep(1);
  }
}

void KDUserInterface::RunPass() {
  ++mPassCount;
  if (mInputScript != nullptr) mInputScript->RunPass();
  if (mOnlineScript != nullptr) mOnlineScript->RunPass();
  std::vector<std::array<uintptr_t, 3>> theMessages;
  DrainMailbox(theMessages);
  for (const auto& theMessage : theMessages) {
    DispatchMessage(static_cast<uint32_t>(theMessage[0]), theMessage[1], theMessage[2]);
  }
  HandleCommunicationsPosts();
  ForceFloatingPoint();
  HandleLostDevice();
  HandleWindowEvents();
  if (mInputEnabled == 1 && mQuit == 0) UpdateInput();
  if (mFinishRequested == 1) {
    if (mThreadFinished != nullptr) mThreadFinished->Set();
    mFinishRequested = 0;
  }
  Sleep(1);
}

void KDUserInterface::UpdateInput() {
  if (gISKeyboard != nullptr) {
    gISKeyboard->Update();
    for (const ISKeyboardEvent& theEvent : gISKeyboard->GetEvents()) {
      if (theEvent.mKind == ISKeyboardEvent::kComposition && gUIManager != nullptr) {
        // The input method's text being composed; no candidate window.
        if (theEvent.mText.empty()) {
          gUIManager->CloseIMECompositionString();
        } else {
          gUIManager->OpenIMECompositionString();
          gUIManager->ChangeIMECompositionString(theEvent.mText, std::string(), 0);
        }
      }
      if (theEvent.mKind != ISKeyboardEvent::kTyped) continue;
      for (char32_t theCharacter : UIMarkup::DecodeUTF8(theEvent.mText)) {
        HandleTypedCharacter(theCharacter, theEvent.mModifiers);
      }
    }
    HandleSystemKeys();
  }
  if (gISMouse != nullptr && !gISMouse->GetUpdatesItself()) {
    gISMouse->Update();
    if (gRasterizer != nullptr) gRasterizer->UpdateMousePointer();
  }
  {
    // The editor's handlers change units and scenario records in place, so
    // its update holds the world for writing. The UI manager's lock comes
    // first for reading too, as everywhere the world is held with it: the
    // graphics thread holds the UI lock while it waits to read the world,
    // and a reader here waiting for the UI lock behind a waiting writer
    // would stop all three.
    const bool theWrite = KDEditorNeedsWorldWrite();
    KDUILockGuard theUI(gUIManager);
    KDWorldLockGuard theLock(gWorld.GetLock(), theWrite);
    const float theX = gISMouse != nullptr ? static_cast<float>(gISMouse->GetX()) : 0.0f;
    const float theY = gISMouse != nullptr ? static_cast<float>(gISMouse->GetY()) : 0.0f;
    // The unit under the pointer, picked again once the last picks are 200
    // ms of frame time old, so that the forms' queries of this pass find
    // it; never while the world is torn down or replaced.
    if (gUnitPicker != nullptr && !gWorld.mClearing && !gWorld.mReloading) {
      gUnitPicker->RefreshPicks(GE2DPoint{theX, theY}, KDUPCPSLocal());
    }
    if (gUIManager != nullptr) {
      gUIManager->UpdateUI(gISMouse != nullptr ? gISMouse->GetX() : 0, gISMouse != nullptr ? gISMouse->GetY() : 0);
    }
  }
  PerformQueuedActions();
}

void KDUserInterface::HandleLostDevice() {
  if (!mDeviceCheckStarted) {
    mDeviceCheckStarted = true;
    mLastDeviceCheck = TMGetTime();
  }
  if (gRasterizer == nullptr) return;
  const uint32_t theScreen = gGraphicsThread != nullptr ? gGraphicsThread->GetScreen() : 0;
  if (mDeviceLost == 0) {
    const uint32_t theNow = TMGetTime();
    if (theNow - mLastDeviceCheck <= mDeviceCheckInterval) return;
    mLastDeviceCheck = theNow;
    if (gRasterizer->TestDevice(theScreen) != kgeDeviceLost) return;
    mDeviceLost = 1;
    if (gGraphicsThread != nullptr) {
      gGraphicsThread->PostSetSuspended(true);
      gGraphicsThread->WaitForQueue(false);
    }
    // The graphics thread has stopped drawing: what was made for the lost
    // device goes, the unit layer's box buffers and the effects' vertices.
    mUnitBuffersReleased = KDROUnits::GetBuffersCreated();
    KDROUnits::ReleaseSharedBuffers();
    RTSEffectInstanceManager::ReleaseVertexBuffers();
    return;
  }
  const int32_t theReset = gRasterizer->ResetDevice(theScreen);
  if (theReset != kgeDeviceReady && theReset != kgeDeviceRestored) {
    Sleep(100);
    return;
  }
  mDeviceLost = 0;
  if (mUnitBuffersReleased) KDROUnits::CreateSharedBuffers(true);
  mUnitBuffersReleased = false;
  RTSEffectInstanceManager::CreateVertexBuffers(gRasterizer, 0);
  if (KDUIFMGStatusBox::GetIconTexturesLoaded()) {
    KDUIFMGStatusBox::ReloadIconTextures();
    KDUIFMGStatusBox::ReleaseIconTextures();
    KDUIFMGStatusBox::LoadIconTextures();
  }
  {
    KDWorldLockGuard theWrite(gWorld.GetLock(), true);
    if (gUIManager != nullptr) gUIManager->RedrawAll();
  }
  if (gGraphicsThread != nullptr) gGraphicsThread->PostSetSuspended(false);
}

void KDUserInterface::WaitForGraphicsIdle() {
  // A frame in progress may need either lock to finish, so both are let go
  // while drawing stops, the online lock (taken after the interface lock)
  // first, and taken again in the usual order.
  TSCriticalSection* const theOnline = gGameSpy != nullptr ? &gGameSpy->GetLock() : nullptr;
  uint32_t theOnlineDepth = 0;
  if (theOnline != nullptr) {
    while (theOnline->IsHeldByCurrentThread()) {
      theOnline->Leave();
      ++theOnlineDepth;
    }
  }
  uint32_t theDepth = 0;
  if (gUIManager != nullptr) {
    while (gUIManager->GetDoesMyThreadHaveThisLocked()) {
      gUIManager->Unlock();
      ++theDepth;
    }
  }
  if (gGraphicsThread != nullptr && gGraphicsThread->StopDrawing() == keseOK) {
    while (!gGraphicsThread->GetDrawingStopped()) Sleep(1);
  }
  for (uint32_t i = 0; i < theDepth; ++i) gUIManager->Lock();
  for (uint32_t i = 0; i < theOnlineDepth; ++i) theOnline->Enter();
}

void KDUserInterface::ResumeGraphics() {
  if (gGraphicsThread == nullptr) return;
  gGraphicsThread->StartDrawing();
  while (gGraphicsThread->GetDrawingStopped() && gGraphicsThread->GetThread() != nullptr) Sleep(1);
}

ESResult KDUserInterface::RequestFinish(bool inWaitForPass) {
  const ESResult theResult = Post(kkduiRequestFinish, inWaitForPass ? 1 : 0, 0);
  if (theResult != keseOK) return theResult;
  if (mMessageQueueDone != nullptr) {
    mMessageQueueDone->Wait();
    mMessageQueueDone->Clear();
  }
  if (inWaitForPass && mThreadFinished != nullptr) {
    mThreadFinished->Wait();
    mThreadFinished->Clear();
  }
  return theResult;
}

ESResult KDUserInterface::WaitForNextPass() {
  const ESResult theResult = RequestFinish(true);
  if (theResult == keseOK && gGraphicsThread != nullptr) gGraphicsThread->WaitForQueue(true);
  return theResult;
}

KDUserInterfaceHooks KDGetUserInterfaceHooks() {
  KDUserInterfaceHooks theHooks;
  theHooks.mCreate = [] {
    if (gUserInterfaceThread == nullptr) gUserInterfaceThread = new KDUserInterface();
    KDInstallScenarioEffectPosts(true);
    KDInstallGameSpyScreens(true);
    KDInstallGamePresentation(true);
    gCheatCodeHooks.mPostWhiteGameMessage = [](const UWideString& inText) {
      if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostWhiteGameMessage(inText, 0);
    };
    KDRandomMap::SetProgressReport([](float inFraction) {
      if (gUserInterfaceThread != nullptr) gUserInterfaceThread->SetLoadPercent(inFraction);
    });
    // A computer player's offer to resign is asked on this thread.
    KDSetResignationOfferPoster([](const KDCPResignationOffer& inOffer) {
      KDPostToInterface({kkdipResignationOffer, static_cast<int32_t>(inOffer.mTextID),
                         static_cast<int32_t>(inOffer.mPlayerNumber), inOffer.mPlayerName});
    });
    KDSetPreloadReports(
        [](uint32_t inStringID) {
          if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostSetLoadText(inStringID);
        },
        [](float inFraction) {
          if (gUserInterfaceThread != nullptr) gUserInterfaceThread->SetLoadPercent(inFraction);
        });
    return gUserInterfaceThread != nullptr;
  };
  theHooks.mRun = [](const UWideString& inCommandLine) {
    return gUserInterfaceThread != nullptr ? gUserInterfaceThread->Run(inCommandLine) : 0;
  };
  theHooks.mCreateManager = KDCreateUIManager;
  theHooks.mDelete = [] {
    KDInstallScenarioEffectPosts(false);
    KDInstallGameSpyScreens(false);
    KDInstallGamePresentation(false);
    gCheatCodeHooks.mPostWhiteGameMessage = nullptr;
    KDRandomMap::SetProgressReport(nullptr);
    KDSetResignationOfferPoster(nullptr);
    KDSetPreloadReports(nullptr, nullptr);
    delete gUserInterfaceThread;
    gUserInterfaceThread = nullptr;
  };
  return theHooks;
}
