// The multiplayer screen's events and its join address check.
#include "kadrel/ui/KDUIEMultiplayerScreen.h"

#include <array>
#include <cctype>

#include "engine/ne/NEProtocol.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UITypes.h"
#include "kadrel/communications/KDClient.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDNetworkGame.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/ui/KDAJoinOrHostAGame.h"
#include "kadrel/ui/KDNetworkActions.h"
#include "kadrel/ui/KDUIEGSLoginEvents.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
/// Reads one part at ioAt; false when there are no digits or it overflows.
bool MPReadPart(const std::string& inText, size_t& ioAt, uint64_t& outValue) {
  uint32_t theBase = 10;
  // The prefix picks the base: "10" is read as ten, "010" as octal eight and "0x10" as sixteen.
  // Only the hex prefix is skipped; an octal part keeps its leading 0 as a digit, which is how a
  // lone "0" counts as having one.
  if (ioAt < inText.size() && inText[ioAt] == '0') {
    theBase = 8;
    if (ioAt + 1 < inText.size() && (inText[ioAt + 1] == 'x' || inText[ioAt + 1] == 'X')) {
      theBase = 16;
      ioAt += 2;
    }
  }
  const size_t theStart = ioAt;
  outValue = 0;
  for (; ioAt < inText.size(); ++ioAt) {
    const auto theCharacter = static_cast<unsigned char>(inText[ioAt]);
    uint32_t theDigit = 0;
    if (std::isdigit(theCharacter) != 0) {
      theDigit = theCharacter - '0';
    } else if (theBase == 16 && std::isxdigit(theCharacter) != 0) {
      theDigit = static_cast<uint32_t>(std::tolower(theCharacter) - 'a' + 10);
    } else {
      break;
    }
    // Reached with an 8 or 9 in an octal part: "08" fails here and does not end the part early.
    if (theDigit >= theBase) return false;
    outValue = outValue * theBase + theDigit;
    // Tested after each digit, so the 64-bit value cannot wrap however long the text is: at most
    // 0xFFFFFFFF times 16 plus 15 is formed before the test.
    if (outValue > 0xFFFFFFFFull) return false;
  }
  // "0" alone is a part; "0x" with nothing after it is one too, as 0.
  return ioAt > theStart || theBase != 10;
}
}  // namespace

// Runs the full reader and drops its result, so the check and the conversion cannot disagree.
bool KDIsJoinAddress(const std::string& inText) {
  std::string theDotted;
  return KDReadJoinAddress(inText, theDotted);
}

bool KDReadJoinAddress(const std::string& inText, std::string& outDotted) {
  std::array<uint64_t, 4> theParts{};
  size_t theCount = 0;
  size_t theAt = 0;
  while (true) {
    // Stops a fifth part before it would be written past the array. "1.2.3.4." comes here as well,
    // since its last dot asks for one more part.
    if (theCount == theParts.size()) return false;
    // A part must begin with a digit. This refuses empty text, leading white space, a sign and a
    // trailing dot as in "1.2.", and it gives MPReadPart the digit it counts on.
    if (theAt >= inText.size() || std::isdigit(static_cast<unsigned char>(inText[theAt])) == 0) return false;
    if (!MPReadPart(inText, theAt, theParts[theCount])) return false;
    ++theCount;
    if (theAt < inText.size() && inText[theAt] == '.') {
      ++theAt;
      continue;
    }
    break;
  }
  // After the last part nothing but white space may follow: "10.1 " passes, "10.1 x" does not.
  for (; theAt < inText.size(); ++theAt) {
    if (std::isspace(static_cast<unsigned char>(inText[theAt])) == 0) return false;
  }
  // The last part fills what the others leave; the others are one byte.
  static constexpr std::array<uint64_t, 4> kLastLimit{0xFFFFFFFFull, 0xFFFFFFull, 0xFFFFull, 0xFFull};
  uint64_t theAddress = 0;
  for (size_t i = 0; i + 1 < theCount; ++i) {
    if (theParts[i] > 0xFF) return false;
    theAddress |= theParts[i] << (24 - 8 * i);
  }
  // The limit depends on how many parts there are: with two, the last may take three bytes, so
  // "10.16777215" passes and "10.16777216" fails. Without this a large last part would overwrite
  // the bytes of the earlier ones.
  if (theParts[theCount - 1] > kLastLimit[theCount - 1]) return false;
  theAddress |= theParts[theCount - 1];
  if (theAddress == 0xFFFFFFFFull) return false;
  // The output is written here alone, so a refused text leaves the caller's string as it was.
  outDotted = std::to_string((theAddress >> 24) & 0xFF) + "." + std::to_string((theAddress >> 16) & 0xFF) + "." +
              std::to_string((theAddress >> 8) & 0xFF) + "." + std::to_string(theAddress & 0xFF);
  return true;
}

namespace {
// Control ids within the form. The three radio buttons, 3 to 5, hold the screen's state: their
// checks decide which page opens, whether activation searches again and what Start does.
constexpr uint32_t kMPNameLabel = 1, kMPOnlineButton = 2, kMPJoinListRadio = 3, kMPJoinByAddressRadio = 4,
                   kMPHostRadio = 5, kMPListLabel = 7, kMPGameList = 9, kMPStartButton = 10, kMPBackButton = 11,
                   kMPGameName = 13, kMPShowAddressButton = 16, kMPAddress = 18, kMPPlayerName = kkdmsPlayerNameBox;
constexpr uint32_t kMPEscapeKey = 1;
/// The pages' entity groups: hosting, joining by address, matchmaking and
/// the fourth of the layout.
constexpr uint32_t kMPHostGroup = 1, kMPAddressGroup = 2, kMPMatchGroup = 3, kMPFourthGroup = 4;
/// The start button's texts: join, host.
constexpr uint32_t kMPJoinText = 30227, kMPHostText = 30226;
/// Presses of Start this soon after an accepted one are ignored (ms).
constexpr uint32_t kMPStartPause = 3000;

using Kind = KDUIEMultiplayerScreenEvent::Kind;

// The caller owns the new event's reference and must hand it on or dereference it.
UIEvent* MPEvent(Kind inKind) { return new KDUIEMultiplayerScreenEvent(inKind); }

// A missing edit box reads as empty text, so callers need no null test of their own.
std::string MPText(UIForm& inForm, uint32_t inID) {
  auto* const theBox = inForm.GetControl<UIEditBox>(inID);
  return theBox != nullptr ? theBox->GetText(0) : std::string();
}

void MPSetText(UIForm& inForm, uint32_t inID, const std::string& inText) {
  if (auto* const theBox = inForm.GetControl<UIEditBox>(inID)) theBox->SetText(inText);
}

void MPShow(UIForm& inForm, uint32_t inID, bool inShown) {
  if (UIControl* const theControl = inForm.GetControlByID(inID)) theControl->SetDisplayMode(inShown ? 1 : 0);
}

void MPEnableOnline(UIForm& inForm, bool inEnabled) {
  if (auto* const theButton = inForm.GetControl<UIButton>(kMPOnlineButton)) theButton->SetEnabled(inEnabled);
}

void MPStartText(UIForm& inForm, uint32_t inStringID) {
  if (auto* const theButton = inForm.GetControl<UIButton>(kMPStartButton)) {
    theButton->SetText(KDGetString(inStringID).ToUTF8());
  }
}

// A missing radio button counts as not checked, which makes MPOpen fall through to the page of
// found games.
bool MPChecked(UIForm& inForm, uint32_t inID) {
  auto* const theRadio = inForm.GetControl<UICheckBox>(inID);
  return theRadio != nullptr && theRadio->GetChecked();
}

/// One page at a time: inGroup enabled (0 for none), the others not.
void MPPage(UIForm& inForm, uint32_t inGroup) {
  for (uint32_t theGroup : {kMPHostGroup, kMPAddressGroup, kMPMatchGroup, kMPFourthGroup}) {
    // Each group is set on every call, so a page needs no knowledge of the one before it. No group
    // is numbered 0, hence 0 turns them all off.
    inForm.SetEntityGroupEnabled(theGroup, theGroup == inGroup);
  }
}

void MPFocus(UIForm& inForm, uint32_t inID) { inForm.SetFocus(inForm.GetControlByID(inID)); }

/// The network game left behind by an earlier visit: a joining machine
/// leaves its host, a host takes no one new and goes.
void MPLeaveEarlierGame() {
  // The casts give null when there is no communications object, and then nothing happens. The
  // connection is dealt with first, while the object still exists for the call, and the network
  // game is ended after it.
  if (auto* const theClient = dynamic_cast<KDClient*>(gCommunications)) {
    theClient->Disconnect();
    KDEndNetworkGame();
  } else if (auto* const theServer = dynamic_cast<KDServer*>(gCommunications)) {
    theServer->AllowNewPlayers(false);
    KDEndNetworkGame();
  }
}

void MPOpen(UIForm* inForm) {
  if (inForm == nullptr) return;
  UIForm& theForm = *inForm;
  auto* const theActivate = MPEvent(Kind::kActivate);
  theForm.SetFormActivateEvent(theActivate);
  theActivate->Dereference();
  auto* const theClose = MPEvent(Kind::kClose);
  theForm.SetFormCloseEvent(theClose);
  theClose->Dereference();
  // The form may open many times; clearing first keeps a second Escape key from being added on
  // each visit.
  theForm.RemoveAllHotKeys();
  auto* const theBack = MPEvent(Kind::kMainMenu);
  // One event serves Escape and the back button. The hot key is added first, while the maker's
  // reference is still held here; the button's call below takes that reference over, so no
  // Dereference follows.
  theForm.AddHotKey(kMPEscapeKey, kuiNoKey, kuiNoKey, kuiNoKey, theBack, nullptr, nullptr, nullptr, 0);
  SetControlTriggerEvent(theForm.GetControlByID(kMPBackButton), kuitrReleased, theBack);
  UIControl* const theOnline = theForm.GetControlByID(kMPOnlineButton);
  if (theOnline != nullptr) theOnline->SetDisplayMode(1);
  SetControlTriggerEvent(theOnline, kuitrReleased, MPEvent(Kind::kGameSpy));
  SetControlTriggerEvent(theForm.GetControlByID(kMPJoinListRadio), kuitrChanged, MPEvent(Kind::kJoinGame));
  SetControlTriggerEvent(theForm.GetControlByID(kMPJoinByAddressRadio), kuitrChanged, MPEvent(Kind::kJoinByIP));
  SetControlTriggerEvent(theForm.GetControlByID(kMPHostRadio), kuitrChanged, MPEvent(Kind::kHostGame));
  SetControlTriggerEvent(theForm.GetControlByID(kMPShowAddressButton), kuitrReleased, MPEvent(Kind::kShowIP));
  // One start event serves the list, the button and the edit boxes, so
  // that its pause holds whichever of them starts.
  auto* const theStart = new KDUIEMSStartGame();
  // SetControlTriggerEvent uses up one reference per call. Four controls share this event, so
  // three references are added and the maker's own goes with the last call. Another control would
  // need another Reference.
  theStart->Reference();
  SetControlTriggerEvent(theForm.GetControlByID(kMPGameList), kuitrDoubleClicked, theStart);
  theStart->Reference();
  SetControlTriggerEvent(theForm.GetControlByID(kMPStartButton), kuitrReleased, theStart);
  theStart->Reference();
  SetControlTriggerEvent(theForm.GetControlByID(kMPGameName), kuitrEntered, theStart);
  SetControlTriggerEvent(theForm.GetControlByID(kMPAddress), kuitrEntered, theStart);
  const KDPreferenceData& thePreferences = gPreferences.GetData();
  // The name boxes are filled before a page is chosen, because the page of found games reads the
  // player's name from its box when it starts the search.
  MPSetText(theForm, kMPPlayerName, thePreferences.mPlayerName.ToUTF8());
  MPSetText(theForm, kMPGameName, thePreferences.mHostGameName.ToUTF8());
  // Must come before the page is opened: MPJoinGamePage searches without asking MPMayLook, so an
  // old connection has to be gone by then.
  MPLeaveEarlierGame();
  MPStartText(theForm, kMPJoinText);
  // The page the player left the screen on comes back; the first visit
  // opens on the list of games found.
  if (MPChecked(theForm, kMPHostRadio)) {
    KDUIEMultiplayerScreenEvent(Kind::kHostGame).ProcessEvent(inForm, 0);
  } else if (MPChecked(theForm, kMPJoinByAddressRadio)) {
    KDUIEMultiplayerScreenEvent(Kind::kJoinByIP).ProcessEvent(inForm, 0);
  } else {
    // The button has to be checked as well as the page shown, since Start and the activation event
    // go by the check.
    if (auto* const theRadio = theForm.GetControl<UICheckBox>(kMPJoinListRadio)) theRadio->SetChecked(true);
    KDUIEMultiplayerScreenEvent(Kind::kJoinGame).ProcessEvent(inForm, 0);
  }
}

/// Whether the machine may become a searching joining machine: a host, or
/// a joining machine joined or joining, keeps its connection.
bool MPMayLook() {
  // With no communications object both casts give null and the answer is true. A client that is
  // neither connected nor waiting for a connection may search as well.
  if (dynamic_cast<const KDServer*>(gCommunications) != nullptr) return false;
  const auto* const theClient = dynamic_cast<const KDClient*>(gCommunications);
  return theClient == nullptr || (!theClient->IsConnected() && theClient->mPendingConnection == 0);
}

void MPStartSearching(UIForm& inForm) {
  // The name box is read on each search, so a name changed while the list shows is used from the
  // next search on.
  KDSearchForNetworkGames(KDNetworkGamePort(), UWideString(MPText(inForm, kMPPlayerName)));
}

/// Fills the list with the games found.
void MPFillList(UIForm& inForm) {
  if (gUserInterfaceThread == nullptr) return;
  // The filling is queued as an action on the interface thread. The reference made here is dropped
  // once the action is queued.
  auto* const theAction = new KDAFindGames(inForm.GetControl<UIListBoxBase>(kMPGameList));
  gUserInterfaceThread->QueueAction(theAction);
  theAction->Dereference();
}

/// Only the page of games found keeps a joining machine not yet joined:
/// elsewhere the machine is on its own until it hosts or joins.
void MPStopSearching(UIForm& inForm) {
  // The update event goes first: left in place, its next poll would start the search again.
  inForm.SetFormUpdateEvent(nullptr);
  KDStopSearchingForNetworkGames(true);
  // What was found is forgotten with the search: a list kept until the page
  // opens again would offer games nobody has heard of since.
  if (auto* const theList = inForm.GetControl<UIListBoxBase>(kMPGameList)) theList->DeleteAllEntries();
}

/// Searches and keeps the list of games found up to date.
void MPKeepListing(UIForm& inForm) {
  // The first search and fill are done at once, as the update event polls only every kInterval
  // updates and the list would stay empty until then.
  MPStartSearching(inForm);
  MPFillList(inForm);
  auto* const theUpdate = new KDUIEMSFormUpdate();
  inForm.SetFormUpdateEvent(theUpdate);
  theUpdate->Dereference();
}

void MPJoinGamePage(UIForm& inForm) {
  MPKeepListing(inForm);
  MPStartText(inForm, kMPJoinText);
  // The game list and its label are shown explicitly because the join-by-address page hides them.
  for (uint32_t theID : {kMPNameLabel, kMPPlayerName, kMPStartButton, kMPGameList, kMPListLabel}) {
    MPShow(inForm, theID, true);
  }
  MPPage(inForm, 0);
  MPFocus(inForm, kMPGameList);
}

void MPHostGamePage(UIForm& inForm) {
  MPStopSearching(inForm);
  MPStartText(inForm, kMPHostText);
  // The list stays visible while hosting, but MPStopSearching has just emptied it and nothing
  // refills it.
  for (uint32_t theID : {kMPNameLabel, kMPPlayerName, kMPStartButton, kMPGameList, kMPListLabel}) {
    MPShow(inForm, theID, true);
  }
  MPPage(inForm, kMPHostGroup);
  MPFocus(inForm, kMPGameName);
}

void MPJoinByAddressPage(UIForm& inForm) {
  MPStopSearching(inForm);
  // The address group has its own edit box, so the list and its label are hidden below while Start
  // and the player's name stay.
  MPPage(inForm, kMPAddressGroup);
  MPShow(inForm, kMPStartButton, true);
  MPShow(inForm, kMPGameList, false);
  MPShow(inForm, kMPListLabel, false);
  MPShow(inForm, kMPNameLabel, true);
  MPShow(inForm, kMPPlayerName, true);
  MPStartText(inForm, kMPJoinText);
  MPFocus(inForm, kMPAddress);
}

void MPClose(UIForm& inForm) {
  // Back on the main screen the machine is on its own again.
  MPStopSearching(inForm);
  // Names typed on the screen last beyond this visit: they are copied from the boxes to the
  // preferences here, saved at the end, and put back by the next MPOpen.
  KDPreferenceData& thePreferences = gPreferences.GetData();
  thePreferences.mPlayerName = UWideString(MPText(inForm, kMPPlayerName));
  thePreferences.mHostGameName = UWideString(MPText(inForm, kMPGameName));
  MPPage(inForm, 0);
  gPreferences.SaveToRegistry();
}

void MPShowAddress() {
  NEProtocol* const theProtocol = NEProtocol::GetProtocol(0);
  // Without a protocol there is no address to tell, and no box appears.
  if (theProtocol == nullptr) return;
  KDShowMessageBox(theProtocol->GetLocalAddressText(gPreferences.GetData().mNetworkAdapter));
}

void MPQueue(int32_t inMode, const std::string& inPlayerName, const std::string& inGameName,
             const std::string& inAddress) {
  if (gUserInterfaceThread == nullptr) return;
  // The action takes the game name and address before the player's name, unlike this function's
  // own parameters. A mode that does not use the game name or the address gets it as an empty
  // string.
  auto* const theAction = new KDAJoinOrHostAGame(inMode, UWideString(inGameName), UWideString(inAddress),
                                                 UWideString(inPlayerName), true, std::string());
  gUserInterfaceThread->QueueAction(theAction);
  theAction->Dereference();
}
}  // namespace

const char* KDUIEMultiplayerScreenEvent::GetClassName() const {
  switch (mKind) {
    case kOpen: return "KDUIEMSOpenMultiplayerScreen";
    case kActivate: return "KDUIEMSActivate";
    case kGameSpy: return "KDUIEMSGameSpy";
    case kJoinGame: return "KDUIEMSJoinGame";
    case kJoinByIP: return "KDUIEMSJoinByIP";
    case kHostGame: return "KDUIEMSHostGame";
    case kShowIP: return "KDUIEMSShowIP";
    case kClose: return "KDUIEMSCloseMultiplayerScreen";
    default: return "KDUIEMSMainMenu";
  }
}

int32_t KDUIEMultiplayerScreenEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  switch (mKind) {
    case kOpen: MPOpen(inForm); break;
    case kActivate:
      if (inForm == nullptr) break;
      // Start disables the online button when it queues a game; coming back to this form enables
      // it again.
      MPEnableOnline(*inForm, true);
      // Back from a form that covered the list (a join that failed, the
      // online screens): the search stopped when it was covered.
      if (MPChecked(*inForm, kMPJoinListRadio) && inForm->GetFormUpdateEvent() == nullptr && MPMayLook()) {
        // A missing update event is the sign that the search was stopped. Where one is still set
        // the listing goes on by itself, and a host or a joined machine is left alone by
        // MPMayLook.
        MPKeepListing(*inForm);
      }
      break;
    case kGameSpy: {
      UIForm* const theLogin = gUIManager != nullptr ? gUIManager->GetFormByID(kkdgsLoginForm) : nullptr;
      // The one event here that reports failure: without the login form there is nothing to push.
      if (theLogin == nullptr) return kuieFailed;
      // The login form gets its open event before the push, and the maker's reference is dropped
      // as soon as the form has it.
      auto* const theOpen = new KDUIEGSAccountEvent(KDUIEGSAccountEvent::kLSEOpen);
      theLogin->SetFormOpenEvent(theOpen);
      theOpen->Dereference();
      gUIManager->Push(theLogin, true);
      break;
    }
    case kJoinGame:
      if (inForm != nullptr) MPJoinGamePage(*inForm);
      break;
    case kJoinByIP:
      if (inForm != nullptr) MPJoinByAddressPage(*inForm);
      break;
    case kHostGame:
      if (inForm != nullptr) MPHostGamePage(*inForm);
      break;
    case kShowIP: MPShowAddress(); break;
    case kClose:
      if (inForm != nullptr) MPClose(*inForm);
      break;
    case kMainMenu:
      if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPopForm(nullptr, true);
      break;
  }
  return kuieDone;
}

int32_t KDUIEMSFormUpdate::Poll(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr) return kuieDone;
  // The search is renewed only when it would not break a connection, but the list is refilled
  // either way.
  if (MPMayLook()) MPStartSearching(*inForm);
  MPFillList(*inForm);
  return kuieDone;
}

int32_t KDUIEMSStartGame::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr) return kuieDone;
  // A press 2999 ms after the last counted one is dropped, one at 3000 ms goes through. A dropped
  // press does not restart the pause, so repeated pressing cannot prolong it.
  if (mPause.IsRunning()) {
    if (mPause.GetElapsed() < kMPStartPause) return kuieDone;
    mPause.Stop();
  }
  // The pause starts before the page is looked at, so a press that finds no selected game or a bad
  // address counts too.
  mPause.Start();
  UIForm& theForm = *inForm;
  const std::string thePlayerName = MPText(theForm, kMPPlayerName);
  if (MPChecked(theForm, kMPHostRadio)) {
    // Disabled in each branch just before the action is queued, after the checks, so a press that
    // is turned down leaves the online button as it was.
    MPEnableOnline(theForm, false);
    MPQueue(KDAJoinOrHostAGame::kHost, thePlayerName, MPText(theForm, kMPGameName), std::string());
  } else if (MPChecked(theForm, kMPJoinListRadio)) {
    auto* const theList = theForm.GetControl<UIListBoxBase>(kMPGameList);
    int32_t theLine = 0;
    // A result other than 0 means that no line is selected, and theLine is then not used.
    if (theList == nullptr || theList->GetCurrentSelection(theLine) != 0) return kuieDone;
    MPEnableOnline(theForm, false);
    // The game is identified by the text of its line in the list, not by its position, which a
    // refill could change before the action runs.
    MPQueue(KDAJoinOrHostAGame::kJoinFound, thePlayerName, theList->GetLine(static_cast<uint32_t>(theLine)),
            std::string());
  } else if (MPChecked(theForm, kMPJoinByAddressRadio)) {
    std::string theLine = MPText(theForm, kMPAddress);
    // Keeps the first line of the box. Without a line break find gives npos and the whole text
    // stays; "10.1" followed by a break and more text is cut to "10.1".
    theLine = theLine.substr(0, theLine.find('\n'));
    std::string theAddress;
    if (theLine.empty() || !KDReadJoinAddress(theLine, theAddress)) {
      KDShowMessageBox(KDGetString(kkdmpBadAddressString).ToUTF8());
      return kuieDone;
    }
    MPEnableOnline(theForm, false);
    MPQueue(KDAJoinOrHostAGame::kJoinByAddress, thePlayerName, std::string(), theAddress);
  }
  return kuieDone;
}
