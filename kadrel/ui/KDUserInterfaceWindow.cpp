// Focus, minimising and the window's events: what the game window's window
// procedure does, fed by the window back-end once per pass.
#include "engine/es/ESDebugOut.h"
#include "engine/ge/GEInitialize.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GEWindowEvents.h"
#include "engine/is/ISKeyboard.h"
#include "engine/is/ISMouse.h"
#include "engine/se/SECD.h"
#include "engine/se/SEConductor.h"
#include "engine/se/SESoundManager.h"
#include "engine/ui/UIManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
bool FullScreen() { return gPreferences.GetData().mFullScreenMode != 0; }

void StartInput() {
  if (gISKeyboard != nullptr) gISKeyboard->StartThread();
  if (gISMouse != nullptr) gISMouse->StartThread();
}
}  // namespace

// One state for the whole process, built on the first call; HandleWindowEvents and
// HandleSystemKeys both work on it and rely on each other's changes.
KDWindowState& KDGetWindowState() {
  static KDWindowState sState;
  return sState;
}

// Has a part that runs once per loss and a part that runs on every call. mFocusLost guards the
// first, so a minimise followed by a focus loss does not wait for the graphics or ask for a pause
// twice; stopping the input and the sound is repeated.
void KDUserInterface::SuspendOnFocusLoss() {
  if (mFocusLost == 0 && gGraphicsThread != nullptr) {
    if (FullScreen()) {
      // The device is likely to be lost while the program is away.
      if (gRasterizer != nullptr) gRasterizer->mResetPending = 1;
      WaitForGraphicsIdle();
      KDCommunicationsLink& theLink = KDGetCommunicationsLink();
      const bool theAlreadyPaused = theLink.mGameAlreadyPaused && theLink.mGameAlreadyPaused();
      // Stays false when the game was already paused or the request was refused, so that
      // ResumeAfterFocusLoss does not lift a pause that was not made here. Either callback may be
      // unset, hence the tests before the calls.
      mPausedByFocusLoss = !theAlreadyPaused && theLink.mRequestServerPause && theLink.mRequestServerPause(true);
    }
    // Set in windowed mode too, but not without a graphics thread, in which case a later call
    // tries this part again.
    mFocusLost = 1;
  }
  if (gISKeyboard != nullptr) gISKeyboard->StopThread();
  if (gISMouse != nullptr) gISMouse->StopThread();
  if (gConductor != nullptr) gConductor->Suspend();
  if (gSoundManager != nullptr) gSoundManager->Suspend();
  ESDebugOut("KDUserInterface: suspended (focus lost)\n");
}

// Input and sound restart on every call, while the graphics and the pause are touched only if
// mFocusLost shows that the guarded part of SuspendOnFocusLoss had run.
void KDUserInterface::ResumeAfterFocusLoss() {
  StartInput();
  if (gConductor != nullptr) gConductor->Resume();
  if (gSoundManager != nullptr) gSoundManager->Resume();
  if (mFocusLost != 0 && gGraphicsThread != nullptr) {
    if (FullScreen()) {
      ResumeGraphics();
      KDCommunicationsLink& theLink = KDGetCommunicationsLink();
      if (mPausedByFocusLoss != 0 && theLink.mRequestServerPause) theLink.mRequestServerPause(false);
    }
    mFocusLost = 0;
    mPausedByFocusLoss = 0;
  }
  ESDebugOut("KDUserInterface: resumed (focus back)\n");
}

void KDUserInterface::HandleWindowEvents() {
  KDWindowState& theState = KDGetWindowState();
  for (GEWindowEvent theEvent = GEPollWindowEvent(); theEvent != kgeWindowEventNone; theEvent = GEPollWindowEvent()) {
    switch (theEvent) {
      case kgeWindowEventClose:
        ESDebugOut("KDUserInterface: the window asks to close\n");
        // Puts back the setting kept in the window state, because gaining the focus in full screen
        // turns the screen saver off.
        if (FullScreen() && !GEGetIsHeadless()) GESetScreenSaverEnabled(theState.mSavedScreenSaver);
        Post(kkduiQuitRequest, 0, 0);
        // Leaves the switch and not the loop, so events queued behind the close are still handled.
        break;
      case kgeWindowEventScreenshotKey:
        RequestScreenshot();
        break;
      case kgeWindowEventMultimedia:
        SECD::Notify(0, 0);
        break;
      case kgeWindowEventMinimized:
        // HandleSystemKeys sets mMinimized before it minimises the window, so the event that
        // follows from it does not suspend a second time.
        if (!theState.mMinimized) {
          SuspendOnFocusLoss();
          theState.mMinimized = true;
        }
        break;
      case kgeWindowEventRestored:
        if (theState.mMinimized) {
          ResumeAfterFocusLoss();
          theState.mMinimized = false;
        }
        break;
      case kgeWindowEventFocusLost:
      case kgeWindowEventFocusGained: {
        // Read before both flags are overwritten, so that suspend and resume run on a change
        // alone; a second gain in a row still centres the pointer again.
        const bool theWasForeground = theState.mWindowActive && theState.mApplicationActive;
        theState.mWindowActive = theState.mApplicationActive = theEvent == kgeWindowEventFocusGained;
        if (theState.mWindowActive && theState.mApplicationActive) {
          if (!theWasForeground) ResumeAfterFocusLoss();
          theState.mForeground = true;
          if (FullScreen() && !GEGetIsHeadless()) GESetScreenSaverEnabled(false);
          if (gRasterizer != nullptr && gMainWindow != nullptr) gRasterizer->CentreMousePointer();
        } else {
          if (theWasForeground) SuspendOnFocusLoss();
          theState.mForeground = false;
        }
        break;
      }
      default:
        break;
    }
  }
}

void KDUserInterface::HandleTypedCharacter(uint32_t inCharacter, uint32_t inModifiers) {
  // Ctrl without Alt makes control codes, never text; Ctrl+Alt is AltGr and
  // types. Backspace, tab, return and escape work as keys, not characters.
  if ((inModifiers & kisModifierControl) != 0 && (inModifiers & kisModifierAlt) == 0) return;
  if (inCharacter == 8 || inCharacter == 9 || inCharacter == 13 || inCharacter == 27) return;
  if (gUIManager != nullptr) gUIManager->UpdateTranslatedKey(inCharacter, inModifiers);
}

void KDUserInterface::HandleSystemKeys() {
  KDWindowState& theState = KDGetWindowState();
  if (!FullScreen() || !theState.mForeground || theState.mHotKeyMinimized) return;
  bool theSwitch = false;
  for (const ISKeyboardEvent& theEvent : gISKeyboard->GetEvents()) {
    // Looks for the release of the key with Alt held; several matches in one pass still lead to a
    // single switch.
    theSwitch = theSwitch || (theEvent.mKind == ISKeyboardEvent::kReleased &&
                              (theEvent.mKey == kgeKeyTab || theEvent.mKey == kgeKeyEscape) &&
                              (theEvent.mModifiers & kisModifierAlt) != 0);
  }
  if (!theSwitch) return;
  // Alt+Tab or Alt+Escape leaves a full-screen game for the desktop.
  SuspendOnFocusLoss();
  // The restored event calls ResumeAfterFocusLoss just when this is set.
  theState.mMinimized = true;
  GEMinimizeWindow();
}
