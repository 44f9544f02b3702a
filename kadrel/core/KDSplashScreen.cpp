// The splash screen. The headless display has nothing to paint on: the
// picture is only looked for, and "painted" once found.
#include "kadrel/core/KDSplashScreen.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/es/ESVerify.h"
#include "engine/ts/TSEvent.h"
#include "engine/ts/TSScheduler.h"
#include "engine/ts/TSThread.h"
#include "engine/um/UMFloatingPoint.h"

KDSplashScreen::KDSplashScreen(void* inInstance, std::string inFolder)
    : mInstance(inInstance), mFolder(std::move(inFolder)) {
  ESVerify(TSScheduler::CreateEvent(mEndThreadEvent) == keseOK);
}

KDSplashScreen::~KDSplashScreen() {
  if (mThread != nullptr) Close();
  TSScheduler::DestroyEvent(mEndThreadEvent);
}

void KDSplashScreen::Start() {
  mPainted = false;
  mCloseRequested = false;
  mEndThreadEvent->Clear();
  if (!ESVerify(TSScheduler::CreateThread(mThread, &KDSplashScreen::ThreadMain, this) == keseOK)) {
    mThread = nullptr;
    return;
  }
  // The thread ends at once when the picture is missing: stop waiting then
  // too, or start-up would wait for a painting that never comes.
  while (!mPainted && !mEndThreadEvent->IsSet()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void KDSplashScreen::Close() {
  if (mThread == nullptr) return;
  mCloseRequested = true;
  mEndThreadEvent->Wait(kTSInfinite);
  TSScheduler::DestroyThread(mThread);
  mThread = nullptr;
}

uint32_t KDSplashScreen::ThreadMain(void* inSplash) {
  KDSplashScreen* theSplash = static_cast<KDSplashScreen*>(inSplash);
  std::error_code theError;
  if (!std::filesystem::is_regular_file(theSplash->mFolder + kkdSplashPicture, theError)) {
    // No picture: nothing to show. The end event is set all the same, so
    // that closing the splash never waits for a thread that has gone.
    theSplash->mEndThreadEvent->Set();
    return 0;
  }
  theSplash->mPainted = true;
  TSThread* theThread = TSScheduler::GetCurrentThread();
  for (;;) {
    uint32_t theID = 0;
    uintptr_t theA = 0, theB = 0;
    const bool theReceived = theThread->Receive(theID, theA, theB) == keseOK;
    if (UMGetFloatingPointPrecision() != kumPrecision53) UMSetFloatingPointPrecision(kumPrecision53);
    if (UMGetFloatingPointRoundingMode() != 0) UMSetFloatingPointRoundingMode(0);
    if (theReceived && theID == kTSMessageQuit) break;
    if (theSplash->mCloseRequested) theThread->Post(kTSMessageQuit, 0, 0, false);
    theThread->WaitForMessage(1);
  }
  theSplash->mEndThreadEvent->Set();
  return 0;
}
