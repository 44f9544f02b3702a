// The command line's screen services on the interface.
#include "kadrel/ui/KDUICommandLineServices.h"

#include <cstring>
#include <utility>

#include "engine/es/ESDebugOut.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDAJoinOrHostAGame.h"
#include "kadrel/ui/KDUIEMainScreenEvents.h"
#include "kadrel/ui/KDUIEMultiplayerScreen.h"
#include "kadrel/ui/KDUIESmallEvents.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUISinglePlayerEvents.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceLocks.h"

namespace {
/// The database ids of the events the command line raises by name: the
/// editors menu's scenario editor and the main screen's multiplayer button.
constexpr uint32_t kCLScenarioEditorEvent = 29;
constexpr uint32_t kCLMultiPlayerEvent = 30;

// Matches names exactly, case included. The caller owns the returned event and has to Dereference
// it; null means the name is not one handled here.
UIEvent* CommandLineEvent(const char* inName) {
  if (inName == nullptr) return nullptr;
  if (std::strcmp(inName, "KDUIEEEEScenarioEditor") == 0) return new KDUIEEditorsEvent(kCLScenarioEditorEvent);
  if (std::strcmp(inName, "KDUIEMSEMultiPlayer") == 0) return KDCreateMainScreenEvent(kCLMultiPlayerEvent);
  return nullptr;
}

// The form is looked up when the step runs, not when it was requested, so an id queued early can
// still find a form created in between.
void PushFormNow(uint32_t inForm) {
  KDUILockGuard theGuard(gUIManager);
  UIForm* const theForm = gUIManager != nullptr ? gUIManager->GetFormByID(inForm) : nullptr;
  if (theForm == nullptr) {
    ESDebugOut("Command line: there is no form %u to push\n", inForm);
    return;
  }
  gUIManager->Push(theForm, true);
}

void MarkQuickStart() {
  // The main screen is marked as reached by a quick start, as the manager
  // marks it when the command line asks for one before start-up.
  KDUIManager* const theManager = KDGetUIManager();
  if (theManager != nullptr && theManager->GetFormByID(kkduiMainScreenForm) != nullptr) {
    theManager->SetStartupAction(true);
  }
}

void ProcessEventNow(const std::string& inEvent, uint32_t inForm, int32_t inArgument) {
  UIEvent* const theEvent = CommandLineEvent(inEvent.c_str());
  if (theEvent == nullptr) return;
  {
    KDUILockGuard theGuard(gUIManager);
    // The form may be null here and is passed on as such. A negative argument wraps in the cast to
    // the unsigned type, so -1 arrives as the largest uintptr_t.
    theEvent->ProcessEvent(gUIManager != nullptr ? gUIManager->GetFormByID(inForm) : nullptr,
                           static_cast<uintptr_t>(inArgument));
  }
  // Drops the reference CommandLineEvent returned, after the block above has released the
  // interface lock.
  theEvent->Dereference();
}

void ShowPlayerName(const std::string& inName) {
  KDUILockGuard theGuard(gUIManager);
  UIForm* const theForm = gUIManager != nullptr ? gUIManager->GetFormByID(kkdmsMultiplayerForm) : nullptr;
  // A missing form and a missing name field end the same way: the name is only written to the
  // debug output.
  if (auto* const theField = theForm != nullptr ? theForm->GetControl<UIEditBox>(kkdmsPlayerNameBox) : nullptr) {
    theField->SetText(inName);
    return;
  }
  ESDebugOut("Command line: the multiplayer screen has no name field for \"%s\"\n", inName.c_str());
}
}  // namespace

// Runs the step at once when the interface is ready, otherwise keeps it in call order. A pending
// step outlives the call that made it, so it must capture its arguments by value.
void KDUICommandLineServices::Step(std::function<void()> inStep) {
  if (mReady) {
    inStep();
  } else {
    mPending.push_back(std::move(inStep));
  }
}

void KDUICommandLineServices::RunPendingSteps() {
  // Set before the loop, so a step that itself calls Step runs its new work immediately, ahead of
  // the steps still waiting, and does not add to mPending.
  mReady = true;
  std::vector<std::function<void()>> theSteps;
  // Emptying mPending by the swap means a second call does not repeat these steps.
  theSteps.swap(mPending);
  for (const std::function<void()>& theStep : theSteps) theStep();
}

void KDUICommandLineServices::LogInToOnlineService(const UWideString& inProfileID, const UWideString& inPassword) {
  // In order with the form steps: after the multiplayer screen's opening,
  // which deletes any online object.
  Step([this, inProfileID, inPassword] { mNext.LogInToOnlineService(inProfileID, inPassword); });
}

void KDUICommandLineServices::PushForm(uint32_t inForm) {
  // Only the form id is captured; the lock and the lookup wait until PushFormNow runs.
  Step([inForm] { PushFormNow(inForm); });
}

void KDUICommandLineServices::SetQuickStartFlags() { Step(MarkQuickStart); }

void KDUICommandLineServices::ProcessFormEvent(uint32_t inForm, const char* inEvent, int32_t inArgument) {
  // Created only to learn whether the name is known, then released. An unknown or null name goes
  // to mNext at once, without waiting for pending steps.
  UIEvent* const theKnown = CommandLineEvent(inEvent);
  if (theKnown == nullptr) {
    mNext.ProcessFormEvent(inForm, inEvent, inArgument);
    return;
  }
  theKnown->Dereference();
  // The name is copied into a string because the caller's pointer need not stay valid until the
  // step runs. ProcessEventNow then builds a fresh event from it.
  Step([theName = std::string(inEvent), inForm, inArgument] { ProcessEventNow(theName, inForm, inArgument); });
}

void KDUICommandLineServices::SetLobbyPlayerName(const UWideString& inName) {
  // Converted to UTF-8 now, so the step holds its own copy of the name.
  Step([theName = inName.ToUTF8()] { ShowPlayerName(theName); });
}

void KDUICommandLineServices::QueueJoinOrHost(int32_t inMode, const UWideString& inArgument,
                                              const UWideString& inPlayerName) {
  // The command line carries no game password.
  const bool theHost = inMode == KDAJoinOrHostAGame::kHost;
  // The one argument fills a different parameter by mode: the first string when hosting, the
  // second otherwise, with the other left empty.
  auto* theAction = new KDAJoinOrHostAGame(inMode, theHost ? inArgument : UWideString(),
                                           theHost ? UWideString() : inArgument, inPlayerName, true, std::string());
  // Goes to the interface's action queue directly rather than through Step, so it does not wait
  // for mReady. The local reference is dropped after queuing.
  mInterface.QueueAction(theAction);
  theAction->Dereference();
}

// Passed straight on, so it can take effect before steps that are still pending.
void KDUICommandLineServices::SettleCamera() { mNext.SettleCamera(); }

bool KDUICommandLineServices::HostSavedGame(const std::string& inFileName) {
  // The lock is held across both the editor flag change and the start of the saved game. This call
  // also bypasses Step, because its result has to be returned to the caller.
  KDUILockGuard theGuard(gUIManager);
  // Out of the editor: the game that loads is a played one.
  if (KDUIManager* const theManager = KDGetUIManager()) theManager->SetScenarioEditorActive(false);
  if (!KDStartSavedGameFile(inFileName)) {
    ESDebugOut("Command line: the saved game \"%s\" could not be started\n", inFileName.c_str());
    return false;
  }
  return true;
}
