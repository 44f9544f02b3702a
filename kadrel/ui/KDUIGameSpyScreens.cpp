// The online screens over the game's manager and interface thread.
#include "kadrel/ui/KDUIGameSpyScreens.h"

#include "engine/ui/UIControl.h"
#include "engine/ui/UIEvent.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/communications/KDGameSpyEvents.h"
#include "kadrel/ui/KDUIEGSChatLobbyEvents.h"
#include "kadrel/ui/KDUIEGSLoginEvents.h"
#include "kadrel/ui/KDUIEGSPlayerListEvents.h"
#include "kadrel/ui/KDUIEGSPromptEvents.h"
#include "kadrel/ui/KDUIEGSWelcomeEvents.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDNetworkGame.h"
#include "kadrel/communications/KDServer.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/ui/KDAJoinOrHostAGame.h"
#include "kadrel/ui/KDLobbyRows.h"
#include "kadrel/ui/KDNetworkActions.h"
#include "kadrel/ui/KDGameFormOperations.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Carries out what the online object asks of the interface. Form pushes and pops, events, errors
// and quitting are posted to the interface thread, and chat lines, joins and reconnections are
// queued there as actions; control texts, states and hot keys are changed at once on the calling
// thread. Each event or action created here is handed over and then loses its creator's reference.
// KDInstallGameSpyScreens registers the one static instance these calls arrive on.
constexpr uint32_t kGSLoginName = 0, kGSLoginPassword = 1;
constexpr uint32_t kGSWelcomeTextControl = 7;
constexpr uint32_t kGSAnswerLength = 64;  ///< characters a text-entry answer may hold

// Gives null without a manager too, so one test covers both cases, and code holding a form may use
// gUIManager unchecked.
UIForm* GSScreenForm(uint32_t inID) { return gUIManager != nullptr ? gUIManager->GetFormByID(inID) : nullptr; }

/// Pushes a form for the object on the interface thread: a progress box
/// still on top goes first, as the object's answer ends its wait.
class KDGSPushOnlineForm : public UIEvent {
 public:
  explicit KDGSPushOnlineForm(uint32_t inForm) : mForm(inForm) {}
  int32_t ProcessEvent(UIForm*, uintptr_t) override {
    // The form is looked up by ID when the event runs, not carried as a pointer from the time of
    // posting; if it is gone by then, the event fails.
    UIForm* const theForm = GSScreenForm(mForm);
    if (theForm == nullptr) return kuieFailed;
    // Only the top form is examined, so a box lower in the stack stays where it is.
    if (dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm()) != nullptr) gUIManager->Pop(false);
    gUIManager->Push(theForm, true);
    return kuieDone;
  }

 private:
  uint32_t mForm;
};

// Returns to a form already opened, dropping what lies above it. Like the push event it finds the
// form only when it runs.
class KDGSPopToOnlineForm : public UIEvent {
 public:
  explicit KDGSPopToOnlineForm(uint32_t inForm) : mForm(inForm) {}
  int32_t ProcessEvent(UIForm*, uintptr_t) override {
    UIForm* const theForm = GSScreenForm(mForm);
    if (theForm == nullptr) return kuieFailed;
    gUIManager->PopTo(theForm, true);
    return kuieDone;
  }

 private:
  uint32_t mForm;
};

/// The online service's error message (1116): its text in a message box.
void GSOnlineMessage(uint32_t inID, uintptr_t, uintptr_t inStringID) {
  // Other message IDs and a zero string are ignored without a box.
  if (inID == kkduiOnlineServiceError && inStringID != 0) {
    KDShowMessageBox(KDGetString(static_cast<uint32_t>(inStringID)).ToUTF8());
  }
}

/// The text-entry box's answer: one box asks at a time; the dialog hands
/// its typed text to the completion.
std::function<void(const std::string&)>& GSPendingAnswer() {
  static std::function<void(const std::string&)> sAnswer;
  return sAnswer;
}

void GSAnswerText(void* inText) {
  // The completion is moved out and the slot cleared before the call, so an answer that asks a
  // further question can store its own completion without losing it. The explicit null is needed
  // because a moved-from function is not sure to be empty.
  auto theAnswer = std::move(GSPendingAnswer());
  GSPendingAnswer() = nullptr;
  // A null text ends the question without calling the completion.
  if (theAnswer && inText != nullptr) theAnswer(*static_cast<const std::string*>(inText));
}

KDUIGameSpyScreens gGameSpyScreens;
}  // namespace

void KDUIGameSpyScreens::LockInterface() {
  // Does nothing without a manager, as does the unlock, so callers can bracket their work without
  // testing first.
  if (gUIManager != nullptr) gUIManager->Lock();
}
void KDUIGameSpyScreens::UnlockInterface() {
  if (gUIManager != nullptr) gUIManager->Unlock();
}
uint32_t KDUIGameSpyScreens::GetCurrentForm() {
  UIForm* const theForm = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
  // 0 stands for both no manager and no current form.
  return theForm != nullptr ? theForm->GetID() : 0;
}
bool KDUIGameSpyScreens::IsFormVisible(uint32_t inForm) { return GetCurrentForm() == inForm; }
bool KDUIGameSpyScreens::IsChatLobbyShown() {
  if (gUIManager == nullptr) return false;
  // The send-message form is a panel over the lobby, which stays in view.
  UIForm* const theTop = gUIManager->GetStackForm(0);
  // The message form alone is not enough: the lobby must lie directly beneath it, so the same
  // panel over another form does not count.
  UIForm* const theBelow = gUIManager->GetStackForm(1);
  if (theTop != nullptr && theTop->GetID() == kkdgsChatLobbyForm) return true;
  return theTop != nullptr && theTop->GetID() == kkdgsMessageForm && theBelow != nullptr &&
         theBelow->GetID() == kkdgsChatLobbyForm;
}
bool KDUIGameSpyScreens::IsGameRunning() { return gWorld.mGameInProgress; }

// The object calls from its own threads too: form changes go through the
// interface thread's mailbox, in the order asked.
void KDUIGameSpyScreens::PushForm(uint32_t inForm, UIEvent* inOpenEvent) { PostPushForm(inForm, inOpenEvent); }

void KDUIGameSpyScreens::PostPushForm(uint32_t inForm, UIEvent* inOpenEvent) {
  UIForm* const theForm = GSScreenForm(inForm);
  if (theForm == nullptr || gUserInterfaceThread == nullptr) return;
  // The open event is attached now, on the calling thread, while the push waits in the mailbox, so
  // it is in place by the time the form opens. When the method returns early, inOpenEvent is
  // neither attached nor released.
  theForm->SetFormOpenEvent(inOpenEvent);
  auto* const thePush = new KDGSPushOnlineForm(inForm);
  gUserInterfaceThread->PostEvent(thePush, 0);
  // Gives up the creator's reference; thePush must not be used after this.
  thePush->Dereference();
}

void KDUIGameSpyScreens::PopTo(uint32_t inForm) {
  // This early test only avoids a useless post; the event repeats the lookup when it runs.
  if (GSScreenForm(inForm) == nullptr || gUserInterfaceThread == nullptr) return;
  auto* const thePop = new KDGSPopToOnlineForm(inForm);
  gUserInterfaceThread->PostEvent(thePop, 0);
  thePop->Dereference();
}

void KDUIGameSpyScreens::PostEvent(UIEvent* inEvent) {
  // Without an interface thread the event is not posted, and this method does not release it.
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostEvent(inEvent, 0);
}

void KDUIGameSpyScreens::PostOnlineServiceError(uint32_t inForm, uint32_t inStringID) {
  // A form that is not found is passed on as null, so the error is still posted.
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostOnlineServiceError(GSScreenForm(inForm), inStringID);
}

void KDUIGameSpyScreens::AskText(uint32_t inStringID, std::function<void(const std::string&)> inAnswer) {
  KDUIManager* const theManager = KDGetUIManager();
  // Without a manager the question is dropped and inAnswer is never called.
  if (theManager == nullptr) return;
  // Stored before the box is created, so it is there whenever the answer comes. There is one slot:
  // a second question asked before the first is answered replaces the first one's completion.
  GSPendingAnswer() = std::move(inAnswer);
  // The box calls back through a plain function, which cannot carry the completion itself;
  // GSAnswerText fetches it from the pending slot.
  theManager->CreatePromptBox(GetString(inStringID), 2, &GSAnswerText, kGSAnswerLength, true);
}

void KDUIGameSpyScreens::SetControlEnabled(uint32_t inForm, uint32_t inControl, bool inEnabled) {
  UIForm* const theForm = GSScreenForm(inForm);
  if (auto* const theButton = theForm != nullptr ? theForm->GetControl<UIButton>(inControl) : nullptr) {
    theButton->SetEnabled(inEnabled);
  }
}

void KDUIGameSpyScreens::RemoveHotKeys(uint32_t inForm) {
  if (UIForm* const theForm = GSScreenForm(inForm)) theForm->RemoveAllHotKeys();
}

void KDUIGameSpyScreens::AddHotKey(uint32_t inForm, uint32_t inKey, UIEvent* inEvent) {
  if (UIForm* const theForm = GSScreenForm(inForm)) {
    // Binds a single key to the event; the other three key places and their events stay empty.
    theForm->AddHotKey(inKey, kuiNoKey, kuiNoKey, kuiNoKey, inEvent, nullptr, nullptr, nullptr, 0);
  }
}

void KDUIGameSpyScreens::SetProgress(uint32_t inForm, uint32_t inControl, uint32_t inPercent) {
  UIForm* const theForm = GSScreenForm(inForm);
  if (auto* const theBar = theForm != nullptr ? theForm->GetControl<UIStatusBar>(inControl) : nullptr) {
    theBar->SetValue(static_cast<int32_t>(inPercent));
  }
}

void KDUIGameSpyScreens::SetWelcomeText(const std::string& inText) {
  UIForm* const theForm = GSScreenForm(kkdgsWelcomeForm);
  if (auto* const theLabel = theForm != nullptr ? theForm->GetControl<UITextLabel>(kGSWelcomeTextControl) : nullptr) {
    theLabel->SetText(inText);
  }
}

void KDUIGameSpyScreens::PostQuit() {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostQuit();
}

std::string KDUIGameSpyScreens::GetString(uint32_t inStringID) { return KDGetString(inStringID).ToUTF8(); }

void KDUIGameSpyScreens::RunLogon(UIForm* inForm) { KDGSLogOn(inForm); }

void KDUIGameSpyScreens::AccountCreated(const std::string& inEmail, const std::string& inPassword) {
  // The posted log-on reads form 48 as it stands: it gets the new account.
  gPreferences.GetData().mAccountName = UWideString(inEmail);
  if (UIForm* const theLogin = GSScreenForm(kkdgsLoginForm)) {
    // Both fields are filled before the pop below, so the login form already holds the new account
    // when it comes back into view.
    if (auto* const theName = theLogin->GetControl<UIEditBox>(kGSLoginName)) theName->SetText(inEmail);
    if (auto* const thePassword = theLogin->GetControl<UIEditBox>(kGSLoginPassword)) thePassword->SetText(inPassword);
  }
  // Pops only if the account form is still on top, so a form opened meanwhile is not closed by
  // mistake. A match also means gUIManager is set, since GetCurrentForm gives 0 without it.
  if (GetCurrentForm() == kkdgsCreateAccountForm) gUIManager->Pop(true);
}

void KDUIGameSpyScreens::PasswordChanged() {
  KDPreferenceData& thePreferences = gPreferences.GetData();
  // The remembered password no longer fits the account, so it is emptied and the change saved at
  // once; the new one has to be typed at the next log-on.
  thePreferences.mOnlinePassword = UWideString(std::string());
  gPreferences.SaveToRegistry();
  if (GetCurrentForm() == kkdgsPasswordForm) gUIManager->Pop(true);
}

// Finds the handler by the event's dynamic type, and the first match wins. True means the event
// was handled here, false that no branch knew it. A new kind of online event needs its own branch.
bool KDUIGameSpyScreens::RunObjectEvent(KDGameSpyEvent& inEvent, UIForm* inForm) {
  if (dynamic_cast<KDUIEGSWSEOpen*>(&inEvent) != nullptr) {
    KDGSOpenWelcome(inForm);
    return true;
  }
  // The automatch cancel concerns a wait rather than a form, so inForm is not used.
  if (dynamic_cast<KDUIEGSGALECancel*>(&inEvent) != nullptr) {
    KDGSCancelAutomatchWait();
    return true;
  }
  if (dynamic_cast<KDUIEGSCLSEOpen*>(&inEvent) != nullptr) {
    KDGSOpenChatLobby(inForm);
    return true;
  }
  if (dynamic_cast<KDUIEGSGPPSEOpen*>(&inEvent) != nullptr) {
    KDGSOpenRoomPassword(inForm);
    return true;
  }
  // The cast result is kept here, as the handler needs the request's own data and not just its
  // type.
  if (const auto* const theRequest = dynamic_cast<KDUIEGSABPSEOpen*>(&inEvent)) {
    KDGSOpenBuddyRequest(inForm, *theRequest);
    return true;
  }
  if (const auto* const theNotice = dynamic_cast<KDUIEGSGIPSEOpen*>(&inEvent)) {
    KDGSOpenNotice(inForm, theNotice->GetText());
    return true;
  }
  if (const auto* const theOffer = dynamic_cast<KDUIEGSDPSEOpen*>(&inEvent)) {
    KDGSOpenDownload(inForm, theOffer->GetText());
    return true;
  }
  return false;
}

void KDUIGameSpyScreens::AppendChatLine(const std::string& inLine) { KDGSAppendLobbyChat(inLine); }

void KDUIGameSpyScreens::PlayersChanged() { KDGSDrawLobbyPlayers(); }

void KDUIGameSpyScreens::ShowChatWindowButtons(const std::vector<std::string>& inTexts) {
  KDGSShowChatWindowButtons(inTexts);
}

void KDUIGameSpyScreens::AppendConversationLine(const std::string& inLine) { KDGSAppendConversationLine(inLine); }

void KDUIGameSpyScreens::IgnoreListChanged() { KDGSRedrawIgnoreList(); }

bool KDUIGameSpyScreens::BuddyMessageInGame(const std::string& inNick, const std::string& inText) {
  constexpr uint32_t kLobbyForm = 26, kChatLogForm = 62;
  if (gUIManager == nullptr || gUserInterfaceThread == nullptr) return false;
  // The two chat forms are tried first, so there the message appears whatever the buddy-chat
  // preference says.
  if (IsFormVisible(kLobbyForm) || IsFormVisible(kChatLogForm)) {
    auto* const theLine = new KDAAddChatMessage(UWideString(inNick + ": "), UWideString(inText), 1, false);
    gUserInterfaceThread->QueueAction(theLine);
    theLine->Dereference();
    return true;
  }
  // In a running game the message needs the player's preference and the form's operations. False
  // tells the caller that nothing was shown.
  if (!gWorld.mGameInProgress || gPreferences.GetData().mAllowBuddyChat == 0 || gGameFormOperations == nullptr) return false;
  // The icon is the game's own markup; the name and the line show literally.
  KDGameMessageRecord theRecord;
  theRecord.mSender = UWideString(inNick);
  theRecord.mText = UWideString("/t[textures\\gsSmallIcon]");
  // The leading space separates the line from the icon placed before it.
  theRecord.mExtraText = UWideString(" " + inText);
  theRecord.mDisplayTime = 12000;
  gGameFormOperations->AddGameMessage(theRecord);
  return true;
}

void KDUIGameSpyScreens::GameRoomsChanged() { KDGSDrawLobbyRooms(); }
void KDUIGameSpyScreens::QueueJoinOrHost(int32_t inMode, const std::string& inPlayerName, const std::string& inGameText,
                                         const std::string& inAddress, const std::string& inPassword, bool inCreateFirst) {
  if (gUserInterfaceThread == nullptr) return;
  // The name the player goes online as becomes the lobby's player name.
  KDPreferenceData& thePreferences = gPreferences.GetData();
  // Stored and saved before the action is queued, for joining as well as hosting, so the name
  // persists even if the action later fails.
  thePreferences.mPlayerName = UWideString(inPlayerName);
  gPreferences.SaveToRegistry();
  // A hosted online game listens where its room tells players to meet it.
  const std::string theAddress =
      inMode == KDAJoinOrHostAGame::kHost && inAddress.empty() && KDGameSpy::GetGamePort() != 0
          ? "0.0.0.0:" + std::to_string(KDGameSpy::GetGamePort())
          : inAddress;
  // When hosting with no address given and a game port set, theAddress is the all-interfaces
  // address with that port appended. A join, an explicit address or a zero port passes inAddress
  // on unchanged.
  auto* theAction = new KDAJoinOrHostAGame(inMode, UWideString(inGameText), UWideString(theAddress),
                                           UWideString(inPlayerName), inCreateFirst, inPassword);
  gUserInterfaceThread->QueueAction(theAction);
  theAction->Dereference();
}

void KDUIGameSpyScreens::ReconnectToNewHost(const std::string& inAddress, uint32_t inPort) {
  if (gUserInterfaceThread == nullptr) return;
  // The game's connection is the interface thread's: the reconnection is
  // made there, with the world's turns at hand.
  auto* theAction = new KDAReconnectToNewHost(inAddress, inPort);
  gUserInterfaceThread->QueueAction(theAction);
  theAction->Dereference();
}

std::vector<KDGSSetupSlot> KDUIGameSpyScreens::CopySetupSlots() {
  std::vector<KDGSSetupSlot> theSlots;
  KDGameOptions* const theOptions = gWorld.mSetupOptions;
  if (theOptions == nullptr) return theSlots;
  TSReadWriteLock* const theLock = theOptions->GetLock();
  // Slots can change while they are read, so the whole copy is made under the read lock; options
  // without a lock are copied directly.
  if (theLock != nullptr) theLock->ReadLock();
  // The slots after the host's own.
  for (size_t i = 1; i < theOptions->mPlayerSlots.size(); ++i) {
    const KDPlayerSlotOptions& theSlot = theOptions->mPlayerSlots[i];
    // Names are copied as strings, so the result stays valid after the unlock. With four slots the
    // result has three entries, and entry 0 is slot 1.
    theSlots.push_back(KDGSSetupSlot{KDLobbySlot::Kind(theSlot), theSlot.mName.ToUTF8(), KDLobbySlot::Ping(theSlot)});
  }
  if (theLock != nullptr) theLock->ReadUnlock();
  return theSlots;
}

bool KDUIGameSpyScreens::OpenAutomatchServer(const std::string& inName) {
  const std::string theDirectory = gCommunications != nullptr ? gCommunications->mStartupDirectory : std::string(".");
  // A game port of 0 means none was set, and the standard network port is used instead.
  const uint16_t thePort = KDGameSpy::GetGamePort() != 0 ? KDGameSpy::GetGamePort() : kkdNetworkGamePort;
  // The hosted game is only tested for success here; CloseAutomatchServer finds it again through
  // gCommunications.
  return KDHostNetworkGame(UWideString(inName), std::string(), thePort, theDirectory, true, "0.0.0.0") != nullptr;
}

void KDUIGameSpyScreens::CloseAutomatchServer() {
  // Ends the game only when the current communications object is a server, so a machine that
  // joined someone else's game keeps its connection. The cast also covers a null pointer.
  if (dynamic_cast<KDServer*>(gCommunications) != nullptr) KDEndNetworkGame();
}

void KDUIGameSpyScreens::ShowMessageBox(uint32_t inStringID) {
  if (KDUIManager* const theManager = KDGetUIManager()) {
    theManager->CreateMessageBox(GetString(inStringID), 0, nullptr, nullptr, true, nullptr);
  }
}

// Screens, port and message hook are set together and cleared together, so uninstalling leaves no
// way back into this instance.
void KDInstallGameSpyScreens(bool inInstall) {
  KDGameSpy::SetScreens(inInstall ? &gGameSpyScreens : nullptr);
  // Online games are hosted where the join-or-host action hosts them: the
  // game port, or the one the machine's settings name.
  KDGameSpy::SetGamePort(inInstall ? KDNetworkGamePort() : 0);
  KDGetScreenHooks().mOnline = inInstall ? &GSOnlineMessage : nullptr;
}
