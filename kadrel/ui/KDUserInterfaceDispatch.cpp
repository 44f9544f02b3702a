// What the user-interface thread does with each message of its mailbox. A
// handler takes the UI manager's lock before the world lock; handlers that
// stop drawing do so before taking the UI lock.
#include <memory>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESVerify.h"
#include "engine/fs/FSFile.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ts/TSEvent.h"
#include "engine/ts/TSScheduler.h"
#include "engine/u/UResourceFile.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIEvent.h"
#include "engine/ui/UIManager.h"
#include "kadrel/core/KDDisplayServices.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDStartupManager.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDROUserInterface.h"
#include "kadrel/graphics/KDScreenCaptureRequest.h"
#include "engine/fs/FSReferenceCounted.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/preloading/KDDataPreLoading.h"
#include "kadrel/ui/KDAction.h"
#include "kadrel/ui/KDGameFormOperations.h"
#include "kadrel/ui/KDScenarioEditorHooks.h"
#include "kadrel/ui/KDUISCIFormManager.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/ui/KDUserInterfaceLocks.h"
#include "kadrel/ui/KDUIEMainScreenEvents.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// A player's loading-screen bars: its bar index + 20 (a loaded game's
/// rows) and + 36 (a new game's two columns).
constexpr uint32_t kkduiPlayerSlots = 16;
// With 16 slots the two runs of bars meet but do not overlap: 20 to 35, then 36 to 51. Bar index
// 3, for example, is bar 23 in the first run and bar 39 in the second. Raising the slot count
// alone would make the runs collide.
constexpr uint32_t kkduiLoadBar = 2, kkduiLoadText = 3, kkduiFirstPlayerBar = 20, kkduiSecondPlayerBar = 36;
constexpr uint32_t kkduiLagButton = 273;
constexpr uint32_t kkduiLagString = 30606;
constexpr uint32_t kkduiCinematicPointer = 6;

/// Calls a screen hook, or says in the log that the screen is not built yet.
void CallHook(const std::function<void(uint32_t, uintptr_t, uintptr_t)>& inHook, const char* inWhat, uint32_t inID,
              uintptr_t inA, uintptr_t inB) {
  // Calling an empty std::function throws, so a screen without a hook gets a log line instead. The
  // caller goes on in both cases and still frees what the message carried.
  if (inHook) {
    inHook(inID, inA, inB);
  } else {
    ESDebugOut("KDUserInterface: message %u goes to the %s, not in this build yet\n", inID, inWhat);
  }
}

// The pointer tests come first because the form is asked of gGameFormOperations and the visibility
// of gUIManager. A true result therefore also tells the callers that both pointers are set, and
// several of them rely on this instead of testing again.
bool GameFormVisible() {
  return gGameFormOperations != nullptr && gUIManager != nullptr &&
         gUIManager->IsFormVisible(gGameFormOperations->GetForm());
}

void SetStatusBar(uint32_t inFormID, uint32_t inControl, uintptr_t inValue) {
  // The control is looked up on the current form by number alone. Without this test, a late
  // progress message could move a bar that has the same number on another screen.
  if (gUIManager == nullptr || !gUIManager->IsFormVisible(inFormID)) return;
  if (auto* theBar = gUIManager->GetCurrentForm()->GetControl<UIStatusBar>(inControl)) {
    // The value goes back through the signed type of pointer width, so a negative number that was
    // widened for the message comes out negative again.
    theBar->SetValue(static_cast<int32_t>(static_cast<intptr_t>(inValue)));
  }
}

/// A player's bar index outside the table names no bar (it may come from a peer).
void ShowPlayerLoadProgress(uintptr_t inBarIndex, uintptr_t inValue) {
  // The comparison is unsigned, so a negative index that was widened for the message is a huge
  // number here and is refused too. Index 15 is the last good one (bars 35 and 51); 16 would reach
  // bar 36, which is player 0's bar in the second run.
  if (inBarIndex >= kkduiPlayerSlots) return;
  // Both bars are set without asking which layout is shown, as SetStatusBar passes over a control
  // the form does not have.
  SetStatusBar(kkduiLoadingForm, static_cast<uint32_t>(inBarIndex) + kkduiFirstPlayerBar, inValue);
  SetStatusBar(kkduiLoadingForm, static_cast<uint32_t>(inBarIndex) + kkduiSecondPlayerBar, inValue);
}

/// The stack handlers' form: the form a message names.
UIForm* FormOf(uintptr_t inValue) { return reinterpret_cast<UIForm*>(inValue); }
}  // namespace

// Depending on the id, inA and inB are plain numbers or pointers cast to integers. Where a message
// carries a record, a string, a file or a reference, this thread owns it from here on, and every
// path out of its case has to release it. Ids this switch does not know go to
// HandleGameFormMessage.
void KDUserInterface::DispatchMessage(uint32_t inID, uintptr_t inA, uintptr_t inB) {
  KDScreenHooks& theHooks = KDGetScreenHooks();
  TSReadWriteLock* theWorld = gWorld.GetLock();
  switch (inID) {
    case kkduiQuitRequest:
    case kkduiQuit:
      HandleQuit();
      return;
    case kkduiSetInputEnabled:
      // Just the low byte is kept: 1 stores 1, but 256 stores 0.
      mInputEnabled = static_cast<uint8_t>(inA & 0xFF);
      return;
    case kkduiRequestFinish:
      // The event is set whatever inA is, so a zero inA merely reports that dispatch has come as
      // far as this message. A non-zero inA also asks the thread to finish.
      if (mMessageQueueDone != nullptr) mMessageQueueDone->Set();
      if (inA != 0) mFinishRequested = 1;
      return;
    case kkduiGraphicsRequestAndWait:
      HandleGraphicsRequest(inA, inB);
      return;
    case kkduiAddGameMessage:
      HandleGameMessage(inA);
      return;
    case kkduiDestroyClosedForm:
      HandleDestroyClosedForm(inA, inB);
      return;
    case kkduiSwapForm:
    case kkduiPushForm:
    case kkduiPopForm:
    case kkduiPopFormSynchronized:
    case kkduiCancelJoin:
      HandleFormStack(inID, inA, inB);
      return;
    case kkduiBeginCinematic:
    case kkduiEndCinematic:
    case kkduiApplyCameraRecord:
      HandleCinematic(inID, inA);
      return;
    case kkduiSetLoadPercent:
    case kkduiSetLoadText:
    case kkduiSetPlayerLoadProgress:
    case kkduiSetForm42Progress:
    case kkduiLagStatus:
      HandleLoadingForm(inID, inA, inB);
      return;
    case kkduiProcessEvent: {
      auto* theEvent = reinterpret_cast<UIEvent*>(inA);
      // Drawing is held for the whole event, because the event may change what the graphics thread
      // reads. A null event still passes through the wait and the matching ResumeGraphics.
      WaitForGraphicsIdle();
      {
        // Events posted to the editor change the world in place.
        KDWorldLockGuard theLock(theWorld, KDEditorNeedsWorldWrite());
        if (theEvent != nullptr) theEvent->ProcessEvent(nullptr, inB);
      }
      // This gives up the reference that came with the message. It stands outside the block above,
      // so if it is the last one, the event is destroyed after the world lock is released.
      if (theEvent != nullptr) theEvent->Dereference();
      ResumeGraphics();
      return;
    }
    case kkduiQueueLoadedAction: {
      auto* theAction = reinterpret_cast<KDAction*>(inA);
      // The refusal has to be caught here, as the result of StopDrawingAndWait below is not looked
      // at. The action is then dropped instead of being loaded while drawing goes on.
      if (gGraphicsThread != nullptr && gGraphicsThread->StopDrawing() != keseOK) {
        // Whoever waits for the action (the editor blocks its input) is told.
        if (KDScenarioEditorHooks& theEditor = KDGetScenarioEditorHooks(); theEditor.mLoadedActionDropped != nullptr) {
          // The editor is told before the reference is given up, since the action may be gone
          // afterwards.
          theEditor.mLoadedActionDropped(theAction);
        }
        if (theAction != nullptr) theAction->Dereference();
        return;
      }
      if (gGraphicsThread != nullptr) gGraphicsThread->StopDrawingAndWait();
      // The editor sets the action up to load into the game state.
      CallHook(theHooks.mEditor, "scenario editor", inID, inA, inB);
      if (theAction != nullptr) {
        // The queue holds a reference of its own, so the message's reference can go right after.
        // The hook above has already run by then, and the action is queued in the state the editor
        // left it in.
        QueueAction(theAction);
        theAction->Dereference();
      }
      return;
    }
    case kkduiChangeRasterizer:
      // A refused stop leaves the rasterizer as it is, and the return skips ResumeGraphics because
      // nothing was stopped.
      if (gGraphicsThread != nullptr && gGraphicsThread->StopDrawing() != keseOK) return;
      if (gGraphicsThread != nullptr) gGraphicsThread->StopDrawingAndWait();
      // inA is the rasterizer's index and inB the screen. The game flow changes nothing for a pair
      // the engine does not list, but drawing is resumed and the forms are redrawn in that case
      // too.
      CallHook(theHooks.mGameFlow, "game flow", inID, inA, inB);
      ResumeGraphics();
      if (gUIManager != nullptr) gUIManager->RedrawAll();
      return;
    case kkduiGameFormCurrentTick: {
      KDUILockGuard theGuard(gUIManager);
      return;
    }
    case kkduiEditorEnableGroup: {
      KDUILockGuard theGuard(gUIManager);
      // Guards are released in reverse order of declaration, so declaring the UI guard first both
      // takes it first and lets it go last. The world is locked for writing, as the editor's hook
      // may change it.
      KDWorldLockGuard theWrite(theWorld, true);
      CallHook(theHooks.mEditor, "scenario editor", inID, inA, inB);
      return;
    }
    case kkduiLobbyRefreshSlot:
    case kkduiLobbyRefreshOptions:
    case kkduiLobbyRefreshAll:
    case kkduiLobbySlotState:
    case kkduiLobbyCountdownChanged:
    case kkduiLobbyCountdownTick: {
      KDUILockGuard theGuard(gUIManager);
      CallHook(theHooks.mLobby, "game set-up lobby", inID, inA, inB);
      return;
    }
    case kkduiRefreshDiplomacy: {
      KDUILockGuard theGuard(gUIManager);
      CallHook(theHooks.mDiplomacy, "diplomacy form", inID, inA, inB);
      return;
    }
    case kkduiDiplomacyUpdate: {
      {
        // The hook is handed both strings, so they are freed after it returns, and the inner block
        // releases the UI lock before that. A null entry does no harm, as delete ignores it.
        KDUILockGuard theGuard(gUIManager);
        CallHook(theHooks.mDiplomacy, "diplomacy form", inID, inA, inB);
      }
      // The two list entries are this thread's to free.
      delete reinterpret_cast<UWideString*>(inA);
      delete reinterpret_cast<UWideString*>(inB);
      return;
    }
    case kkduiCloseOnlineService:
    case kkduiOnlineServiceError:
      if (inID == kkduiCloseOnlineService) {
        // The online side is shut down before any form changes, and this happens even without a UI
        // manager. Closing deletes the online object, while an error just stops its peer thread.
        KDDeleteOnlineObject();
      } else if (gGameSpy != nullptr) {
        gGameSpy->StopPeerThread();
      }
      if (gUIManager == nullptr) return;
      CallHook(theHooks.mOnline, "online service", inID, inA, inB);
      // inA is the form to go back to. Zero leaves the stack as the hook left it.
      if (inA != 0) gUIManager->PopTo(FormOf(inA), true);
      return;
    case kkduiLoadGameFile:
      // LoadGameFile works on the posted file object itself and not on a copy, so the delete has
      // to wait until the hook returns. It also runs when no hook is installed.
      CallHook(theHooks.mGameFlow, "game flow", inID, inA, inB);
      delete reinterpret_cast<FSFileSpec*>(inA);
      return;
    case kkduiOpenLoadingScreen:
    case kkduiTestScenarioFromCopy:
    case kkduiLeaveEditor:
    case kkduiRestartOrReturnToEditor:
    case kkduiEndSessionToForm:
    case kkduiOpenLoadingScreenInGame:
    case kkduiTestScenarioInPlace:
    case kkduiScenarioFinished:
    case kkduiHostNewSession:
    case kkduiShowLoadedMainScreen:
    case kkduiWaitForKeyBeforeMainScreen:
      // No lock is held here on purpose: the game-flow handlers stop drawing first and then take
      // the UI and world locks themselves. A lock taken at this point would turn that order round.
      CallHook(theHooks.mGameFlow, "game flow", inID, inA, inB);
      return;
    default:
      break;
  }
  if (HandleGameFormMessage(inID, inA, inB)) return;
  // Ids of the range that nothing handles are ignored.
}

void KDUserInterface::HandleQuit() {
  // Every table is loaded before the program goes; the manager thread may
  // be in its final pass, which this waits for.
  gStartupManager.ExecuteQueuedNodes();
  gStartupManager.StopThread();
  // With the game flow installed, a host takes its own machine out of the game here and a joined
  // machine leaves its host. This comes before mQuit is set, while the thread is still at work.
  if (gCommunications != nullptr) CallHook(KDGetScreenHooks().mGameFlow, "game flow", kkduiQuit, 0, 0);
  mQuit = 1;
}

// The request belongs to this function, but the graphics thread works on the bare pointer. The
// function therefore cannot return, and so free it, between a successful post and the end of the
// capture.
void KDUserInterface::HandleGraphicsRequest(uintptr_t inRequest, uintptr_t inFlag) {
  std::unique_ptr<KDScreenCaptureRequest> theRequest(reinterpret_cast<KDScreenCaptureRequest*>(inRequest));
  if (theRequest == nullptr) return;
  // The flag is read as a signed number: 0 and negative values hide the interface layer for the
  // picture, 1 and above leave it in.
  const bool theWithoutInterface = static_cast<intptr_t>(inFlag) < 1;
  if (theWithoutInterface && gUserInterfaceLayer != nullptr) gUserInterfaceLayer->SetHidden(true);
  const bool theEventMade = ESVerify(TSScheduler::CreateEvent(theRequest->mCaptureComplete) == keseOK);
  // A capture that cannot complete is never waited for: no graphics thread,
  // no event, or a refused post.
  if (theEventMade && gGraphicsThread != nullptr && gGraphicsThread->PostTakeScreenshot(theRequest.get()) == keseOK) {
    // Destroying the event, dropping mObject and showing the layer again all depend on this wait.
    // Done earlier, they would pull the request apart during the capture or let the interface into
    // the picture.
    theRequest->mCaptureComplete->Wait();
  }
  if (theRequest->mCaptureComplete != nullptr) TSScheduler::DestroyEvent(theRequest->mCaptureComplete);
  // For kkdCaptureDrawAndSave the reference to mObject is not given up here; for the other modes
  // this is where it ends.
  if (theRequest->mMode != kkdCaptureDrawAndSave && theRequest->mObject != nullptr) {
    theRequest->mObject->Dereference();
  }
  if (theWithoutInterface && gUserInterfaceLayer != nullptr) gUserInterfaceLayer->SetHidden(false);
  if (gUIManager != nullptr) gUIManager->RedrawAll();
}

void KDUserInterface::HandleGameMessage(uintptr_t inRecord) {
  std::unique_ptr<KDGameMessageRecord> theRecord(reinterpret_cast<KDGameMessageRecord*>(inRecord));
  // A message that cannot be shown is dropped whole: the record is freed and the line does not
  // reach the chat log either.
  if (theRecord == nullptr || gUIManager == nullptr || gGameFormOperations == nullptr) return;
  {
    KDUILockGuard theGuard(gUIManager);
    gGameFormOperations->AddGameMessage(*theRecord);
  }
  if (theRecord->mDisplayMode != kkduiDisplayNotLogged) KDChatLogAdd(*theRecord);
}

// The form and the record both pass to this function. Drawing is stopped first so that the
// graphics thread is not using the form while it is deleted.
void KDUserInterface::HandleDestroyClosedForm(uintptr_t inForm, uintptr_t inRecord) {
  UIForm* theForm = FormOf(inForm);
  auto* theRecord = reinterpret_cast<KDFormDestroyRecord*>(inRecord);
  WaitForGraphicsIdle();
  {
    KDUILockGuard theGuard(gUIManager);
    // A form still shown is kept and its function not called; the record is
    // freed all the same, as nothing could ever post it again.
    if (gUIManager == nullptr || !gUIManager->IsFormOnStack(theForm)) {
      // The record's function runs before the form is deleted, so its data may still refer to the
      // form. It runs under the UI lock with the world locked for reading, so it must not change
      // the world.
      if (theRecord != nullptr && theRecord->mFunction != nullptr) {
        KDWorldLockGuard theRead(gWorld.GetLock(), false);
        theRecord->mFunction(theRecord->mData);
      }
      delete theForm;
    }
    delete theRecord;
  }
  ResumeGraphics();
}

void KDUserInterface::HandleFormStack(uint32_t inID, uintptr_t inA, uintptr_t inB) {
  TSReadWriteLock* theWorld = gWorld.GetLock();
  WaitForGraphicsIdle();
  if (inID == kkduiPopFormSynchronized || inID == kkduiCancelJoin) {
    // The stored video mode comes back with the game flow.
    CallHook(KDGetScreenHooks().mGameFlow, "game flow", inID, inA, inB);
  }
  if (gUIManager != nullptr) {
    // For kkduiPopFormSynchronized and kkduiCancelJoin the guard gets a null manager and takes no
    // UI lock; kkduiCancelJoin goes without the world lock too. A new stack message has to be
    // placed deliberately on one side of this test.
    const bool theUILock = inID != kkduiPopFormSynchronized && inID != kkduiCancelJoin;
    KDUILockGuard theGuard(theUILock ? gUIManager : nullptr);
    // A form closing over the editor reopens it, which changes the world.
    KDWorldLockGuard theRead(inID == kkduiCancelJoin ? nullptr : theWorld, KDEditorNeedsWorldWrite());
    switch (inID) {
      case kkduiSwapForm: gUIManager->SwapForm(FormOf(inA), inB != 0); break;
      case kkduiPushForm: gUIManager->Push(FormOf(inA), inB != 0); break;
      case kkduiPopForm:
        // A form in inA means going back to that form; zero takes off just the top one.
        if (inA != 0) {
          gUIManager->PopTo(FormOf(inA), inB != 0);
        } else {
          gUIManager->Pop(inB != 0);
        }
        break;
      case kkduiPopFormSynchronized:
        // Here the target form comes in inB, unlike kkduiPopForm, which has it in inA.
        if (inB != 0) {
          gUIManager->PopTo(FormOf(inB), true);
        } else {
          gUIManager->Pop(true);
        }
        break;
      case kkduiCancelJoin:
        // The signed reading matters: a posted -1 pops the form just as 0 does, while an unsigned
        // test would take it for a large positive number. A positive inB leaves the stack alone.
        if (static_cast<intptr_t>(inB) <= 0) gUIManager->Pop(true);
        break;
      default: break;
    }
  }
  ResumeGraphics();
}

void KDUserInterface::HandleCinematic(uint32_t inID, uintptr_t inA) {
  // The rectangle is owned from the start, so the begin message, which does not apply it, still
  // frees it on return.
  std::unique_ptr<KDViewRectangle> theView(reinterpret_cast<KDViewRectangle*>(inA));
  if (inID == kkduiBeginCinematic) {
    KDUILockGuard theGuard(gUIManager);
    if (gRasterizer != nullptr) {
      gRasterizer->SetMousePointer(kkduiCinematicPointer);
      gRasterizer->ShowMousePointer(false);
    }
    if (GameFormVisible()) gGameFormOperations->HideHeadsUpDisplay();
    if (gUIManager != nullptr) gUIManager->RedrawAll();
    return;
  }
  // The view rectangle is changed only while drawing is stopped, so a frame is not drawn half with
  // the old view and half with the new. The begin message leaves the view alone and returns before
  // this wait.
  WaitForGraphicsIdle();
  if (theView != nullptr) KDSetViewRectangle(*theView);
  // A camera record changes nothing but the view, so drawing resumes before the UI lock is taken.
  // The end of a cinematic keeps drawing stopped until the pointer and the heads-up display are
  // back.
  if (inID == kkduiApplyCameraRecord) {
    ResumeGraphics();
    KDUILockGuard theGuard(gUIManager);
    if (gUIManager != nullptr) gUIManager->RedrawAll();
    return;
  }
  {
    KDUILockGuard theGuard(gUIManager);
    if (gRasterizer != nullptr) {
      gRasterizer->SetMousePointer(0);
      gRasterizer->ShowMousePointer(true);
      gRasterizer->CentreMousePointer();
    }
    if (GameFormVisible()) gGameFormOperations->ShowHeadsUpDisplay();
    if (gUIManager != nullptr) gUIManager->RedrawAll();
  }
  ResumeGraphics();
}

void KDUserInterface::HandleLoadingForm(uint32_t inID, uintptr_t inA, uintptr_t inB) {
  if (gUIManager == nullptr) return;
  KDUILockGuard theGuard(gUIManager);
  switch (inID) {
    case kkduiSetLoadPercent:
      SetStatusBar(kkduiLoadingForm, kkduiLoadBar, inA);
      // The local player's own bar follows its percent too.
      if (const int32_t theOwnBar = GetOwnBarIndex(); theOwnBar >= 0) ShowPlayerLoadProgress(static_cast<uint32_t>(theOwnBar), inA);
      break;
    case kkduiSetLoadText:
      if (gUIManager->IsFormVisible(kkduiLoadingForm)) {
        if (auto* theLabel = gUIManager->GetCurrentForm()->GetControl<UITextLabel>(kkduiLoadText)) {
          UWideString theText;
          // Without a resource file the text stays empty and the label is cleared.
          if (gResource != nullptr) gResource->GetString(static_cast<uint32_t>(inA), theText);
          theLabel->SetText(theText.ToUTF8());
        }
      }
      break;
    case kkduiSetPlayerLoadProgress:
      ShowPlayerLoadProgress(inA, inB);
      break;
    case kkduiSetForm42Progress:
      SetStatusBar(kkduiProgressForm, 1, inA);
      break;
    case kkduiLagStatus:
      // Over the lobby, inA switches the button on or off. Over the game form inA is not used, and
      // a line appears only when inB is non-zero: inA = 1 with inB = 0 marks the lobby's button
      // but says nothing in a game.
      if (!GameFormVisible() && gUIManager->IsFormVisible(kkduiLobbyForm)) {
        if (UIControl* theButton = gUIManager->GetCurrentForm()->GetControlByID(kkduiLagButton)) {
          theButton->SetDisplayMode(inA != 0 ? 1 : 0);
        }
      } else if (GameFormVisible() && inB != 0) {
        PostWhiteGameMessage(KDGetString(kkduiLagString), 0);
      }
      break;
    default:
      break;
  }
}

// The first switch holds the messages that do their own locking; those in the second run under one
// UI lock. The result is false only for an id that neither switch knows, so a known message
// returns true even when there was no form to act on.
bool KDUserInterface::HandleGameFormMessage(uint32_t inID, uintptr_t inA, uintptr_t inB) {
  TSReadWriteLock* theWorld = gWorld.GetLock();
  KDGameFormOperations* theForm = gGameFormOperations;
  switch (inID) {
    case kkduiForwardPreload: {
      {
        KDUILockGuard theGuard(gUIManager);
        KDWorldLockGuard theRead(theWorld, false);
        if (theForm != nullptr) theForm->ApplyInterfaceSkin();
      }
      const auto theTechnology = static_cast<int32_t>(static_cast<intptr_t>(inB));
      // The unload is posted after the block above has released both locks, so the pre-loading
      // thread is not handed work while this thread holds the world.
      if (theTechnology != kkduiNoTechnology && gDataPreLoadingThread != nullptr) {
        gDataPreLoadingThread->PostUnloadTechnologyData(static_cast<uint32_t>(inA), theTechnology);
      }
      return true;
    }
    case kkduiShowCivilizationName: {
      KDUILockGuard theGuard(gUIManager);
      KDWorldLockGuard theRead(theWorld, false);
      // The technology tree names the epoch it reached: the status bar shows it.
      if (theForm != nullptr && gWorld.GetLocalPlayer() != nullptr) theForm->SetCivilizationName(KDGetLocalEpochName());
      return true;
    }
    case kkduiRefreshGameStatus:
      // This takes no lock and needs only that the form exists. kkduiRefreshGameStatusLocked makes
      // the same call under the UI and world locks, and only while the form is visible.
      if (theForm != nullptr) theForm->SetStatusRefresh();
      return true;
    case kkduiAddChatMessage: {
      std::unique_ptr<KDDialogMessageRecord> theDialog(reinterpret_cast<KDDialogMessageRecord*>(inA));
      // A chat message that arrives while the game form is not shown is freed without being
      // displayed or logged, yet it counts as handled.
      if (theDialog == nullptr || !GameFormVisible()) return true;
      {
        KDUILockGuard theGuard(gUIManager);
        theForm->AddDialogMessage(*theDialog);
      }
      KDGameMessageRecord theLine;
      theLine.mText = theDialog->mText;
      theLine.mDisplayMode = 1;
      KDChatLogAdd(theLine);
      return true;
    }
    default:
      break;
  }
  KDUILockGuard theGuard(gUIManager);
  // Visibility is read once under the UI lock, which stays held to the end of the function, so the
  // answer holds for the case that uses it. The cases that test theForm instead also act on a form
  // that is not showing.
  const bool theVisible = GameFormVisible();
  switch (inID) {
    case kkduiRefreshGameStatusLocked: {
      KDWorldLockGuard theRead(theWorld, false);
      if (theVisible) theForm->SetStatusRefresh();
      return true;
    }
    case kkduiPauseGameScreenMedia:
      if (theForm != nullptr && gUIManager != nullptr) {
        if (inA != 0) {
          theForm->PauseScreenMedia();
        } else {
          theForm->ResumeScreenMedia();
        }
      }
      return true;
    case kkduiStopGameScreenText:
      if (theVisible) theForm->StopScreenTexts();
      return true;
    case kkduiUpdatePlayerEventButton: {
      KDWorldLockGuard theRead(theWorld, false);
      if (theVisible) theForm->UpdatePlayerEventButton(static_cast<uint32_t>(inA));
      return true;
    }
    case kkduiRefreshPlayerEventButtons: {
      KDWorldLockGuard theRead(theWorld, false);
      if (theVisible) theForm->RefreshPlayerEventButtons();
      return true;
    }
    case kkduiToggleCommandPage:
      if (theForm != nullptr) theForm->ToggleCommandPage();
      return true;
    case kkduiCloseCommandPage:
      if (theForm != nullptr) theForm->CloseCommandPage();
      return true;
    case kkduiUpdateHelpString:
      // This goes to whichever form is current, not to the game form in particular.
      if (gUIManager != nullptr && gUIManager->GetCurrentForm() != nullptr) {
        gUIManager->GetCurrentForm()->UpdateHelpString();
      }
      return true;
    case kkduiSetCommandGroupPage:
      if (theForm != nullptr) theForm->SetCommandGroupPage(inA, inB);
      return true;
    case kkduiRebindGameHotKeys: {
      KDWorldLockGuard theRead(theWorld, false);
      if (theVisible) {
        theForm->BindHotKeyActions();
        theForm->SetStatusRefresh();
      }
      return true;
    }
    case kkduiRefreshScores: {
      KDWorldLockGuard theRead(theWorld, false);
      if (theVisible) theForm->RefreshScores();
      return true;
    }
    case kkduiRefreshObjectives: {
      KDWorldLockGuard theRead(theWorld, false);
      if (theVisible) theForm->RefreshObjectives();
      return true;
    }
    case kkduiBlinkBriefingButtons: {
      KDUILockGuard theGuard(gUIManager);
      if (KDUISCIFormManager* const theManager = KDUISCIFormManager::Get(); theManager != nullptr) {
        theManager->SetBriefingButtonsBlinking(true);
      }
      return true;
    }
    default:
      return false;
  }
}
