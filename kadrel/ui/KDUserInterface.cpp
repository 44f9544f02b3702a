// The user-interface object's loop.
#include "kadrel/ui/KDUserInterface.h"

#include <chrono>
#include <memory>
#include <thread>

#include "engine/es/ESDebugOut.h"
#include "engine/ge/GEInitialize.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GEWindowEvents.h"
#include "engine/tm/TMTime.h"
#include "engine/ts/TSScheduler.h"
#include "engine/ts/TSThread.h"
#include "engine/um/UMFloatingPoint.h"
#include "kadrel/core/KDScenarioServices.h"
#include "kadrel/core/KDStartupManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDScreenCaptureRequest.h"
#include "rts/graphics/RTSEffectInstanceManager.h"

KDUserInterface* gUserInterfaceThread = nullptr;

KDUserInterface::KDUserInterface() : mThread(TSScheduler::GetCurrentThread()) {
  // The interface is told when a campaign scenario has finished.
  KDSetScenarioEndMailbox(mThread);
}

KDUserInterface::~KDUserInterface() { KDSetScenarioEndMailbox(nullptr); }

int32_t KDUserInterface::Run(const UWideString& /*inCommandLine*/) {
  if (gGraphicsThread != nullptr) {
    gGraphicsThread->PostRefreshForms(false);
    gGraphicsThread->StartDrawing();
  }
  if (GEGetIsHeadless()) {
    ESDebugOut("KDUserInterface: no display, so the interface ends once start-up is done\n");
    PostQuit();
  }
  for (;;) {
    uint32_t theID = 0;
    uintptr_t theA = 0, theB = 0;
    if (mThread->Receive(theID, theA, theB) == keseOK) {
      if (HandleMessage(theID, theA, theB)) return 0;
      continue;
    }
    if (HandleWindowEvents()) PostQuit();
    HandleLostDevice();
    if (UMGetFloatingPointPrecision() != kumPrecision53) UMSetFloatingPointPrecision(kumPrecision53);
    if (UMGetFloatingPointRoundingMode() != 0) UMSetFloatingPointRoundingMode(0);
    mThread->WaitForMessage(1);
  }
}

void KDUserInterface::PostQuit() { mThread->Post(kkduiQuit, 0, 0, false); }

void KDUserInterface::PostGraphicsRequestAndWait(int32_t inMode, bool inPostGame) {
  auto* theRequest = new KDScreenCaptureRequest;
  theRequest->mMode = inMode;
  theRequest->mPostGame = inPostGame;
  if (mThread->Post(kkduiGraphicsRequest, reinterpret_cast<uintptr_t>(theRequest), 0, false) != keseOK) {
    delete theRequest;
  }
}

void KDUserInterface::HandleScreenshotKey() {
  if (gPreferences.GetData().mAllowScreenshots != 0) PostGraphicsRequestAndWait(kkdCaptureDrawAndSave, false);
}

bool KDUserInterface::HandleWindowEvents() {
  for (GEWindowEvent theEvent = GEPollWindowEvent(); theEvent != kgeWindowEventNone; theEvent = GEPollWindowEvent()) {
    if (theEvent == kgeWindowEventClose) return true;
    if (theEvent == kgeWindowEventScreenshotKey) HandleScreenshotKey();
  }
  return false;
}

void KDUserInterface::HandleLostDevice() {
  if (gGraphicsThread == nullptr || gRasterizer == nullptr) return;
  const uint32_t theNow = TMGetTime();
  if (!mDeviceLost) {
    if (theNow - mLastDeviceTest < 1000) return;
    mLastDeviceTest = theNow;
    if (gRasterizer->TestDevice(gGraphicsThread->GetScreen()) != kgeDeviceLost) return;
    mDeviceLost = true;
    gGraphicsThread->PostSetSuspended(true);
    gGraphicsThread->WaitForQueue(false);
    RTSEffectInstanceManager::ReleaseVertexBuffers();
    return;
  }
  const int32_t theReset = gRasterizer->ResetDevice(gGraphicsThread->GetScreen());
  if (theReset == kgeDeviceReady || theReset == kgeDeviceRestored) {
    mDeviceLost = false;
    RTSEffectInstanceManager::CreateVertexBuffers(gRasterizer, 0);
    gGraphicsThread->PostSetSuspended(false);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

bool KDUserInterface::HandleMessage(uint32_t inID, uintptr_t inA, uintptr_t) {
  if (inID == kkduiGraphicsRequest) {
    // The interface is not drawn apart from the game yet, so every shot
    // includes it; the request is this thread's to free.
    std::unique_ptr<KDScreenCaptureRequest> theRequest(reinterpret_cast<KDScreenCaptureRequest*>(inA));
    if (gGraphicsThread != nullptr && theRequest != nullptr) {
      gGraphicsThread->CaptureAndWait(theRequest->mMode, theRequest->mPostGame);
    }
    return false;
  }
  if (inID != kkduiQuit && inID != kkduiQuitGame) return false;
  // Every table is loaded before the program goes; the manager thread may
  // be in its final pass, which this waits for.
  gStartupManager.ExecuteQueuedNodes();
  gStartupManager.StopThread();
  return true;
}

KDUserInterfaceHooks KDGetUserInterfaceHooks() {
  KDUserInterfaceHooks theHooks;
  theHooks.mCreate = [] {
    if (gUserInterfaceThread == nullptr) gUserInterfaceThread = new KDUserInterface();
    return gUserInterfaceThread != nullptr;
  };
  theHooks.mRun = [](const UWideString& inCommandLine) {
    return gUserInterfaceThread != nullptr ? gUserInterfaceThread->Run(inCommandLine) : 0;
  };
  theHooks.mDelete = [] {
    delete gUserInterfaceThread;
    gUserInterfaceThread = nullptr;
  };
  return theHooks;
}
