// The user-interface object's loop.
#include "kadrel/ui/KDUserInterface.h"

#include "engine/es/ESDebugOut.h"
#include "engine/ge/GEInitialize.h"
#include "engine/ts/TSScheduler.h"
#include "engine/ts/TSThread.h"
#include "engine/um/UMFloatingPoint.h"
#include "kadrel/core/KDScenarioServices.h"
#include "kadrel/core/KDStartupManager.h"
#include "kadrel/graphics/KDGraphics.h"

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
    if (UMGetFloatingPointPrecision() != kumPrecision53) UMSetFloatingPointPrecision(kumPrecision53);
    if (UMGetFloatingPointRoundingMode() != 0) UMSetFloatingPointRoundingMode(0);
    mThread->WaitForMessage(1);
  }
}

void KDUserInterface::PostQuit() { mThread->Post(kkduiQuit, 0, 0, false); }

bool KDUserInterface::HandleMessage(uint32_t inID, uintptr_t, uintptr_t) {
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
