// The main screen's events.
#include "kadrel/ui/KDUIEMainScreenEvents.h"

#include "engine/ui/UIForm.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDBinaryChecksumManager.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDUIECredits.h"
#include "kadrel/ui/KDUIEGameCommands.h"
#include "kadrel/ui/KDUIEMultiplayerScreen.h"
#include "kadrel/ui/KDUIESettingsEvents.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUISinglePlayerEvents.h"
#include "kadrel/ui/KDUserInterface.h"

// Carries the player from the main screen to the next form. KDCreateMainScreenEvent makes an event
// from its database id, and ProcessEvent switches on that id: the open event prepares the screen's
// controls and hot keys, while the button events look a form up, give it its own open event and
// bring it up. The ways into play and settings, the exit and the test button also destroy the
// online objects, which live in globals. The form and thread pointers are tested before use.
KDOnlineService* gOnlineService = nullptr;

namespace {
// The values are the database's ids, so they are fixed. A new id needs a case in
// KDCreateMainScreenEvent, which answers null for what it does not list, and one in ProcessEvent,
// where an unlisted id does nothing.
enum : uint32_t {
  kMSOpen = 1,
  kMSSinglePlayer = 28,
  kMSMultiPlayer = 30,
  kMSExitGame = 31,
  kMSGameSettings = 32,
  kMSTestButton = 33,
  kMSInGameCredits = 34,
};
/// The media-dump hot keys: key and three modifiers (engine key codes).
constexpr uint32_t kMSNoKey = 0x7fff;
constexpr uint32_t kMSDumpKey = 32, kMSDumpModifier = 224, kMSDumpSecondModifier = 225;

/// Gives inFormID inOpen as its open event (the maker's reference goes) and
/// returns the form, or null when the database has none.
UIForm* WithOpenEvent(uint32_t inFormID, UIEvent* inOpen) {
  UIForm* const theForm = gUIManager != nullptr ? gUIManager->GetFormByID(inFormID) : nullptr;
  if (theForm != nullptr) theForm->SetFormOpenEvent(inOpen);
  // Runs when no form was found too: the event then has no other holder, and skipping this would
  // leak it.
  inOpen->Dereference();
  return theForm;
}

void PushWithOpenEvent(uint32_t inFormID, UIEvent* inOpen) {
  // A form in hand proves that gUIManager was not null, so it is used here without a second test.
  if (UIForm* const theForm = WithOpenEvent(inFormID, inOpen)) gUIManager->Push(theForm, true);
}

void Open(UIForm* inForm) {
  if (inForm == nullptr) return;
  for (uint32_t theID : {kkdmsShownControl, kkdmsCreditsButton}) {
    if (UIControl* const theControl = inForm->GetControlByID(theID)) theControl->SetDisplayMode(1);
  }
  SetControlTriggerEvent(inForm->GetControlByID(kkdmsCreditsButton), kuitrReleased,
                         new KDUIEMainScreenEvent(kMSInGameCredits));
  // The cast gives null for a missing control and for one that is no text label, so either leaves
  // the screen without a version text.
  if (auto* const theLabel = dynamic_cast<UITextLabel*>(inForm->GetControlByID(kkdmsVersionLabel))) {
    theLabel->SetText(gVersionString.ToUTF8());
  }
  // Two hot keys on the same key: round 0 asks for the first modifier alone, round 1 for both.
  // Each round makes its own event and drops the maker's reference once the hot key has it.
  const uint32_t kSecondModifiers[] = {kMSNoKey, kMSDumpSecondModifier};
  for (int32_t theValue = 0; theValue < 2; ++theValue) {
    UIEvent* const theDump = new KDUIEMGDumpLoadedMedia(false, false);
    inForm->AddHotKey(kMSDumpKey, kMSDumpModifier, kSecondModifiers[theValue], kMSNoKey, nullptr, nullptr, theDump, nullptr,
                      static_cast<uint32_t>(theValue));
    theDump->Dereference();
  }
}
}  // namespace

void KDDeleteOnlineObject() {
  delete gOnlineService;
  gOnlineService = nullptr;
  // The destructor stops the object's threads, which take the lock themselves.
  delete gGameSpy;
  // Clearing both pointers lets this run again from the next button: deleting null does nothing.
  gGameSpy = nullptr;
}

const char* KDUIEMainScreenEvent::GetClassName() const {
  switch (mID) {
    case kMSOpen: return "KDUIEMSEOpen";
    case kMSSinglePlayer: return "KDUIEMSESinglePlayer";
    case kMSMultiPlayer: return "KDUIEMSEMultiPlayer";
    case kMSExitGame: return "KDUIEMSEExitGame";
    case kMSGameSettings: return "KDUIEMSEGameSettings";
    case kMSTestButton: return "KDUIEMSETestButton";
    default: return "KDUIEMSEInGameCredits";
  }
}

int32_t KDUIEMainScreenEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  KDUIManager* const theManager = KDGetUIManager();
  switch (mID) {
    case kMSOpen: Open(inForm); break;
    case kMSSinglePlayer:
      KDDeleteOnlineObject();
      if (theManager != nullptr) theManager->SetScenarioEditorActive(false);
      // Set before the push, so the form that opens already finds the right mode.
      gGameState.mMultiplayer = 0;
      PushWithOpenEvent(kkdmsSinglePlayerForm, KDCreateSinglePlayerOpenEvent());
      break;
    case kMSMultiPlayer:
      KDDeleteOnlineObject();
      if (theManager != nullptr) theManager->SetScenarioEditorActive(false);
      gGameState.mMultiplayer = 1;
      PushWithOpenEvent(kkdmsMultiplayerForm, new KDUIEMultiplayerScreenEvent(KDUIEMultiplayerScreenEvent::kOpen));
      break;
    case kMSGameSettings:
      KDDeleteOnlineObject();
      PushWithOpenEvent(kkdmsSettingsForm, KDCreateSettingsOpenEvent(false));
      break;
    case kMSInGameCredits:
      // Unlike the other forms, the credits go up through the interface thread, and the online
      // objects stay.
      if (UIForm* const theForm = WithOpenEvent(kkdmsCreditsForm, new KDUIEOpenInGameCredits())) {
        if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPushForm(theForm, true);
      }
      break;
    case kMSExitGame:
      if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostQuit();
      KDDeleteOnlineObject();
      break;
    case kMSTestButton: KDDeleteOnlineObject(); break;
    default: break;
  }
  return kuieDone;
}

UIEvent* KDCreateMainScreenEvent(uint32_t inID) {
  switch (inID) {
    case kMSOpen:
    case kMSSinglePlayer:
    case kMSMultiPlayer:
    case kMSExitGame:
    case kMSGameSettings:
    case kMSTestButton:
    case kMSInGameCredits: return new KDUIEMainScreenEvent(inID);
    default: return nullptr;
  }
}
