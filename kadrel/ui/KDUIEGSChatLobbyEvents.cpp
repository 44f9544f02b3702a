// The online chat lobby (form 50).
#include "kadrel/ui/KDUIEGSChatLobbyEvents.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "engine/ui/UITypes.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/ui/KDGSAutomatchSettings.h"
#include "kadrel/ui/KDUIEGSCLSCToolTipParser.h"
#include "kadrel/ui/KDUIEGSLoginEvents.h"
#include "kadrel/ui/KDUIEGSPlayerListEvents.h"
#include "kadrel/ui/KDUIEGSPromptEvents.h"
#include "kadrel/ui/KDUIEGSWelcomeEvents.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
// Controls of form 50.
enum : uint32_t {
  kCLJoinTab = 0, kCLHostTab = 1, kCLLadder = 2, kCLBack = 6, kCLChannels = 7, kCLChatText = 8, kCLPlayers = 9, kCLChatLine = 10,
  kCLRooms = 12, kCLJoinGame = 28, kCLCreateGame = 29, kCLAutomatchTab = 33, kCLStartAutomatch = 44, kCLStopAutomatch = 50,
  kCLRoomName = 63, kCLHostPassword = 65,
  kCLMaxPlayers = 66, kCLHasPassword = 67, kCLToolTip = 90,
};
// Where the tool tip stands from the pointer, in form points.
constexpr float kCLToolTipOffsetX = 12.0f, kCLToolTipOffsetY = 22.0f, kCLToolTipWidth = 260.0f, kCLToolTipPadding = 8.0f,
                kCLFormWidth = 800.0f, kCLFormHeight = 600.0f;
/// The help text the room list carries while a line's tool tip is built:
/// only a trigger, the parser shows the object's tool tip.
constexpr const char* kCLToolTipTrigger = "...";
constexpr uint32_t kCLBadPassword = 34511;
constexpr uint32_t kCLEscapeKey = 1, kCLBackground = 229, kCLWelcomeChatText = 7;
// The strings placed before and after the name in a reply prefix. KDGSParseChatLine is given just
// the first of them, so the prefix is recognised by its start and its stored length.
constexpr uint32_t kCLReplyStart = 34339, kCLReplyEnd = 34340;
const UIColour kCLNormalColour{1.0f, 1.0f, 1.0f, 1.0f};
const UIColour kCLReplyColour{154.0f / 255.0f, 238.0f / 255.0f, 1.0f, 1.0f};
const UIColour kCLUnselectedColour{0.4f, 0.4f, 0.4f, 1.0f};

// The place in kCLSortHeaders is the column number that CLSort and KDGSSortHeaderText take, and it
// follows the order of the sort kinds. Buttons are not in id order: column 3 is button 18 and
// column 4 is button 17.
struct CLSortHeader {
  uint32_t mButton, mString;
};
// Header button and string of each game-room column.
constexpr std::array<CLSortHeader, 6> kCLSortHeaders{
    {{14, 34309}, {15, 34310}, {16, 34311}, {18, 34321}, {17, 34322}, {19, 34323}}};

UIForm* CLForm(uint32_t inID) { return gUIManager != nullptr ? gUIManager->GetFormByID(inID) : nullptr; }

// Makes a new event per call, so the same kind can sit on several controls, as joining does on
// both the room list and the join button.
void CLAttach(UIForm* inForm, uint32_t inControl, uint32_t inTrigger, KDUIEGSChatLobbyEvent::Kind inKind) {
  SetControlTriggerEvent(inForm->GetControlByID(inControl), inTrigger, new KDUIEGSChatLobbyEvent(inKind));
}

bool CLHasGroup(const UIForm& inForm, uint32_t inGroup) {
  for (uint32_t i = 0; i < inForm.GetControlCount(); ++i) {
    if (inForm.GetControlAt(i)->GetEntityGroup() == inGroup) return true;
  }
  return false;
}

void CLSetColour(UIControl* inControl, const UIColour& inColour) {
  if (inControl != nullptr) inControl->SetColours(inColour, inControl->GetBackColour());
}

// Rebuilds the list so that line i is room i; joining, selecting and the tool tips pass line
// numbers on as room numbers. It takes no lock of its own: CLOpen and CLSort call it with the
// online object's lock held.
void CLFillRooms(UIForm* inForm) {
  auto* const theList = inForm->GetControl<UIListBoxBase>(kCLRooms);
  if (theList == nullptr || gGameSpy == nullptr) return;
  theList->DeleteAllEntries();
  for (int32_t i = 0; i < gGameSpy->GetGameRoomCount(); ++i) {
    theList->AppendLine(KDGSGameRowText(*gGameSpy->GetGameRoom(i), [](uint32_t inID) { return KDGetString(inID).ToUTF8(); }));
  }
  // The rebuilt list has lost its selection, so the object's remembered room is selected again. A
  // negative number means that none is chosen.
  if (gGameSpy->GetSelectedGameRoom() >= 0) theList->SetCurrentSelection(gGameSpy->GetSelectedGameRoom());
}

// The room list's tool tip: the line it was built for and the list's help
// text, kept outside the form (interface thread only).
struct CLToolTipState {
  int32_t mLine = kKDGSNoToolTipLine;
  std::string mHelp;
  UIPoint mPoint{-1.0f, -1.0f};
};
// One state for the whole process, which outlives the form; CLOpen therefore resets it.
CLToolTipState& CLToolTip() {
  static CLToolTipState sState;
  return sState;
}

// The tool-tip label shows the parsed help text of the room list near the
// pointer, or hides when the list has none.
void CLResetHelpText(UIForm* inForm, const UIPoint& inPoint, bool inOverList) {
  auto* const theLabel = inForm->GetControl<UITextLabel>(kCLToolTip);
  if (theLabel == nullptr) return;
  const std::string& theHelp = CLToolTip().mHelp;
  // The parser ignores the help text's wording and reads the online object's tip under that
  // object's lock, so this function must be called without holding it.
  const std::string theText = inOverList && !theHelp.empty() ? KDUIEGSCLSCToolTipParser().Parse(theHelp) : std::string();
  if (theText.empty()) {
    if (theLabel->IsShown()) theLabel->SetDisplayMode(0);
    return;
  }
  // Text, rectangle and display mode are each set only when they differ, as this runs for every
  // pointer move over the list.
  if (theText != theLabel->GetText()) theLabel->SetText(theText);
  // Counts line breaks plus one. Three lines at a pixel height of 12 give 3 × (12 + 4) + 8 = 56.
  const float theLines = static_cast<float>(std::count(theText.begin(), theText.end(), '\n') + 1);
  const float theHeight = theLines * (static_cast<float>(theLabel->GetPixelHeight()) + 4.0f) + kCLToolTipPadding;
  // Keeps the whole width on the form: the left edge stays between 0 and 800 - 260 = 540.
  const float theLeft = std::clamp(inPoint.mX + kCLToolTipOffsetX, 0.0f, kCLFormWidth - kCLToolTipWidth);
  float theTop = inPoint.mY + kCLToolTipOffsetY;
  // A tip that would pass the bottom edge goes above the pointer instead. With the pointer at 580
  // and a height of 56, 602 + 56 is over 600, so the top becomes 580 - 56 - 4 = 520.
  if (theTop + theHeight > kCLFormHeight) theTop = std::max(0.0f, inPoint.mY - theHeight - 4.0f);
  const UIRectangle theRectangle{theLeft, theTop, kCLToolTipWidth, theHeight};
  if (!(theRectangle == theLabel->GetRectangle())) theLabel->SetRectangle(theRectangle);
  if (!theLabel->IsShown()) theLabel->SetDisplayMode(1);
}

// Binds the form's events, then brings its controls and the online object to a fresh start.
// Without an online object or a login it returns before anything is bound.
void CLOpen(UIForm* inForm) {
  if (gGameSpy == nullptr) return;
  // Forgets the line and pointer place of an earlier opening. The point (-1, -1) makes the first
  // real pointer position count as a move.
  CLToolTip() = CLToolTipState{};
  if (UIControl* const theTip = inForm->GetControlByID(kCLToolTip)) theTip->SetDisplayMode(0);
  {
    KDGameSpyLockGuard theGuard;
    if (!gGameSpy->IsLoggedIn()) return;
    // The player may arrive from a game's room; that is left and the old chat and reply prefix
    // dropped before the lobby is shown. The block ends the lock before the controls are set up.
    gGameSpy->LeaveStagingRoom();
    gGameSpy->ClearChatWindows();
    gGameSpy->SetReplyPrefix(false, -1);
  }
  using Kind = KDUIEGSChatLobbyEvent::Kind;
  inForm->RemoveAllHotKeys();
  CLAttach(inForm, kCLBack, kuitrReleased, Kind::kCLSECancel);
  auto* const theEscape = new KDUIEGSChatLobbyEvent(Kind::kCLSECancel);
  inForm->AddHotKey(kCLEscapeKey, kuiNoKey, kuiNoKey, kuiNoKey, theEscape, nullptr, nullptr, nullptr, 0);
  theEscape->Dereference();
  CLAttach(inForm, kCLJoinTab, kuitrReleased, Kind::kCLSEJoinTabClickEvent);
  CLAttach(inForm, kCLHostTab, kuitrReleased, Kind::kCLSEHostTabClickEvent);
  CLAttach(inForm, kCLAutomatchTab, kuitrReleased, Kind::kCLSEToggleAutomatch);
  CLAttach(inForm, kCLChatLine, kuitrEntered, Kind::kCLSESendChat);
  CLAttach(inForm, kCLChatLine, kuitrChanged, Kind::kCLSECheckForChatShortcut);
  CLAttach(inForm, kCLChannels, kuitrChanged, Kind::kCLSEJumpToChannelEvent);
  CLAttach(inForm, kCLHasPassword, kuitrChanged, Kind::kCLSEPasswordChecked);
  for (size_t i = 0; i < kCLSortHeaders.size(); ++i) {
    // The kind is reached by counting on from kCLSESortByName, so the six sort kinds must stay
    // consecutive and in the order of kCLSortHeaders.
    CLAttach(inForm, kCLSortHeaders[i].mButton, kuitrReleased, static_cast<Kind>(Kind::kCLSESortByName + i));
  }
  auto* const theActivate = new KDUIEGSChatLobbyEvent(Kind::kCLSEActivate);
  inForm->SetFormActivateEvent(theActivate);
  theActivate->Dereference();
  if (auto* const theCombo = inForm->GetControl<UIListBoxBase>(kCLChannels)) {
    theCombo->DeleteAllEntries();
    KDGameSpyLockGuard theGuard;
    for (int32_t i = 0; i < gGameSpy->GetChannelCount(); ++i) {
      const gsGroupRoom* const theRoom = gGameSpy->GetChannel(i);
      // Line i of the combo box is channel i, which CLJumpToChannel relies on when it hands the
      // selected line to JoinChannel.
      theCombo->AppendLine(KDGSChannelRowText(*theRoom));
      if (static_cast<uint32_t>(theRoom->mGroupId) == gGameSpy->GetCurrentChannel()) theCombo->SetCurrentSelection(i);
    }
  }
  KDGSAttachPlayerListEvents(inForm);
  ResetRoomSortHeaders(inForm);
  SetLobbyTabButtonLook(inForm, 4, true);
  SetLobbyTabButtonLook(inForm, 5, false);
  SetLobbyTabMode(0, inForm, true);
  if (auto* const theRooms = inForm->GetControl<UIListBoxBase>(kCLRooms)) theRooms->DeleteAllEntries();
  if (auto* const theText = inForm->GetControl<UITextLabel>(kCLChatText)) theText->SetText("");
  if (auto* const theLine = inForm->GetControl<UIEditBox>(kCLChatLine)) {
    theLine->SetText("");
    CLSetColour(theLine, kCLNormalColour);
    inForm->SetFocus(theLine);
  }
  CLAttach(inForm, kCLCreateGame, kuitrReleased, Kind::kCLSECreateGame);
  CLAttach(inForm, kCLRooms, kuitrDoubleClicked, Kind::kCLSEJoinGame);
  CLAttach(inForm, kCLRooms, kuitrChanged, Kind::kCLSESelectGame);
  CLAttach(inForm, kCLJoinGame, kuitrReleased, Kind::kCLSEJoinGame);
  CLAttach(inForm, kCLStartAutomatch, kuitrReleased, Kind::kCLSEStartAutomatch);
  CLAttach(inForm, kCLLadder, kuitrReleased, Kind::kCLSEShowLadder);
  auto* const theClose = new KDUIEGSChatLobbyEvent(Kind::kCLSEClose);
  inForm->SetFormCloseEvent(theClose);
  theClose->Dereference();
  // The pointer is followed each pass: the room list's tool tips.
  auto* const theMove = new KDUIEGSChatLobbyEvent(Kind::kCLSEMouseMove);
  inForm->SetFormUpdateEvent(theMove);
  theMove->Dereference();
  if (auto* const theMaximum = inForm->GetControl<UIListBoxBase>(kCLMaxPlayers)) {
    theMaximum->DeleteAllEntries();
    // Lines run from 8 down to 2, so entry e stands for 8 - e players; KDGSMaxPlayersEntry and
    // KDGSMaxPlayersOfEntry convert by the same rule.
    for (int32_t n = 8; n >= 2; --n) theMaximum->AppendLine(std::to_string(n));
    theMaximum->SetCurrentSelection(KDGSMaxPlayersEntry(gPreferences.GetData().mLastMaxPlayers));
  }
  if (auto* const theName = inForm->GetControl<UIEditBox>(kCLRoomName)) {
    theName->SetText(gPreferences.GetData().mHostGameName.ToUTF8());
  }
  if (auto* const thePassword = inForm->GetControl<UIEditBox>(kCLHostPassword)) {
    thePassword->SetMasked(true);
    thePassword->SetText("");
    // Hidden at first; CLPasswordChecked shows the box when a password is asked for.
    thePassword->SetDisplayMode(0);
  }
  for (const KDGSSettingRow& theRow : KDGSAutomatchSettingRows()) {
    if (auto* const theCombo = inForm->GetControl<UIListBoxBase>(theRow.mLobbyCombo)) {
      KDGSFillSettingCombo(*theCombo, theRow.mSetting, KDGSStoredSetting(theRow.mSetting));
    }
  }
  // Held to the end of the function, because drawing the players and filling the rooms both read
  // the online object without locking it.
  KDGameSpyLockGuard theGuard;
  // Must come before the drawing, which picks buddies or channel members by this flag.
  gGameSpy->SetListShowsBuddies(false);
  KDGSDrawLobbyPlayers();
  // The rooms of the channel list at once; the peer thread refreshes them.
  gGameSpy->StartListingGames();
  CLFillRooms(inForm);
  // Ignored players are kept by profile alone: their names are asked for
  // when the list still lacks them.
  if (gGameSpy->GetIgnoreListCount() > 0 && gGameSpy->GetIgnoree(0)->mName.empty()) gGameSpy->RequestIgnoredProfilesInfo();
}

// Runs when the form becomes the active one, also on return from another form, and puts both the
// online object and the buttons back to the idle lobby. A lost login instead reports an error and
// closes the online service.
void CLActivate(UIForm* inForm) {
  if (gGameSpy == nullptr) return;
  bool theLoggedIn = true;
  {
    // The lock covers just the reading of the login state and is released before the interface
    // thread is asked to do anything.
    KDGameSpyLockGuard theGuard;
    theLoggedIn = gGameSpy->IsLoggedIn();
  }
  if (!theLoggedIn && gUserInterfaceThread != nullptr) {
    UIForm* const theMultiplayer = CLForm(kkdgsMultiplayerForm);
    gUserInterfaceThread->PostOnlineServiceError(theMultiplayer, 0);
    gUserInterfaceThread->PostCloseOnlineService(theMultiplayer);
    return;
  }
  bool theAutomatch = false;
  {
    // Back from a game, its set-up lobby or a prompt: the player is in the
    // plain channel again. A room chosen on form 60 is not joined yet and
    // stays chosen.
    KDGameSpyLockGuard theGuard;
    theAutomatch = gGameSpy->IsAutomatchRunning();
    // A running automatch, a join under way and a pending rendezvous must survive the form's
    // activation; cleaning up here would break them off.
    if (!theAutomatch && !gGameSpy->IsJoining() && !gGameSpy->IsWaitingForRendezvous()) {
      // A host ends his game for good, while a guest merely leaves its room.
      if (gGameSpy->IsHosting()) {
        gGameSpy->EndHostedGame();
      } else {
        gGameSpy->LeaveStagingRoom();
      }
    }
    gGameSpy->SetDroppedFromGame(false);
  }
  // During an automatch the tabs stay disabled, as CLStartAutomatch left them.
  if (theAutomatch) return;
  for (uint32_t theID : {kCLBack, kCLStopAutomatch, kCLJoinTab, kCLHostTab, kCLAutomatchTab}) {
    if (auto* const theButton = inForm->GetControl<UIButton>(theID)) theButton->SetEnabled(true);
  }
}

void CLClose() {
  if (gGameSpy == nullptr) return;
  KDGameSpyLockGuard theGuard;
  // Listing is stopped only while logged in; without a login there is nothing to tell the service.
  if (gGameSpy->IsLoggedIn()) gGameSpy->StopListingGames();
}

// Joins the selected room: a double click on its line or the join button.
void CLJoinGame(UIForm* inForm) {
  auto* const theList = inForm->GetControl<UIListBoxBase>(kCLRooms);
  int32_t theLine = -1;
  // GetCurrentSelection reports success with 0. A missing list, no selection or a negative line
  // ends the attempt without a message.
  if (theList == nullptr || gGameSpy == nullptr || theList->GetCurrentSelection(theLine) != 0 || theLine < 0) return;
  KDGameSpyLockGuard theGuard;
  // The room is marked as selected before the join, so a redraw of the list meanwhile keeps the
  // same line chosen.
  gGameSpy->SelectGameRoom(theLine);
  gGameSpy->JoinGameRoom(theLine);
}

// The clicked room stays selected when the peer thread redraws the list.
void CLSelectGame(UIForm* inForm) {
  auto* const theList = inForm->GetControl<UIListBoxBase>(kCLRooms);
  int32_t theLine = -1;
  if (theList == nullptr || gGameSpy == nullptr || theList->GetCurrentSelection(theLine) != 0) return;
  KDGameSpyLockGuard theGuard;
  gGameSpy->SelectGameRoom(theLine);
}

// Turned off when an automatch starts and on again when it is stopped, since choosing any of these
// tabs would end the search.
void CLEnableTabs(UIForm* inForm, bool inEnabled) {
  for (uint32_t theID : {kCLJoinTab, kCLHostTab, kCLAutomatchTab}) {
    if (auto* const theButton = inForm->GetControl<UIButton>(theID)) theButton->SetEnabled(inEnabled);
  }
}

// The order matters. The combo boxes are stored first because the search runs on the stored
// settings, and the panel changes to mode 3 before the start because every other mode stops a
// search.
void CLStartAutomatch(UIForm* inForm) {
  KDGSStoreSettingsFromCombos(*inForm, true);
  SetLobbyTabMode(3, inForm, true);
  // The stop button gets its event here, not in CLOpen, so it does something only once a search
  // has been started.
  CLAttach(inForm, kCLStopAutomatch, kuitrReleased, KDUIEGSChatLobbyEvent::kCLSEStopAutomatch);
  KDGSShowSettingLabels(*inForm, true);
  KDGSStartStoredAutomatch();
  CLEnableTabs(inForm, false);
}

// The chat line's text colour and reply-prefix state back to normal.
void CLClearPrefix(UIEditBox* inLine) {
  gGameSpy->SetReplyPrefix(false, -1);
  CLSetColour(inLine, kCLNormalColour);
}

void CLSendChat(UIForm* inForm) {
  auto* const theLine = inForm->GetControl<UIEditBox>(kCLChatLine);
  if (theLine == nullptr || gGameSpy == nullptr) return;
  // The last argument is false because typing the reply shortcut has already taken the target in
  // CLCheckShortcut. Taking it again could turn the answer toward someone who wrote in the
  // meantime.
  KDGSSendChatLine(theLine->GetText(), theLine, false);
  theLine->SetText("");
}

// Runs on each change of the chat line. It turns a typed reply shortcut into a coloured prefix
// with the name, and takes that prefix away again when the player erases into it.
void CLCheckShortcut(UIForm* inForm) {
  auto* const theLine = inForm->GetControl<UIEditBox>(kCLChatLine);
  if (theLine == nullptr || gGameSpy == nullptr) return;
  const std::string theText = theLine->GetText();
  KDGameSpyLockGuard theGuard;
  // The line must be exactly the shortcut, so this fires at the moment the blank is typed and not
  // for a longer text that begins the same way.
  if (theText == "/r " || theText == "/R ") {
    gGameSpy->TakeReplyTarget();
    const std::string& theName = gGameSpy->GetReplyTargetName();
    // With no name to answer, the shortcut stays in the line as typed.
    if (theName.empty()) return;
    const std::string thePrefixed = KDGetString(kCLReplyStart).ToUTF8() + theName + KDGetString(kCLReplyEnd).ToUTF8();
    theLine->SetText(thePrefixed);
    // The length, in bytes, is read back from the box rather than from the string put in, since
    // later changes are compared with the box's own text.
    gGameSpy->SetReplyPrefix(true, static_cast<int32_t>(theLine->GetText().size()));
    CLSetColour(theLine, kCLReplyColour);
    return;
  }
  // The caret stays at the end of our edit box: erasing into the prefix
  // shortens the line below the prefix's length, and the prefix goes whole.
  if (theText.size() > 1 && gGameSpy->HasReplyPrefix() &&
      static_cast<int32_t>(theText.size()) < gGameSpy->GetReplyPrefixLength()) {
    // With a prefix of 12 bytes, one backspace leaves 11 and the line is emptied as a whole.
    CLClearPrefix(theLine);
    theLine->SetText("");
  } else if (UIMarkup::DecodeUTF8(theText).size() <= 1) {
    // Counted in characters, not bytes, so a line holding a single accented letter, two bytes
    // long, also counts as started anew.
    CLClearPrefix(theLine);
  }
}

void CLJumpToChannel(UIForm* inForm) {
  auto* const theCombo = inForm->GetControl<UIListBoxBase>(kCLChannels);
  int32_t theSelection = -1;
  if (theCombo == nullptr || gGameSpy == nullptr || theCombo->GetCurrentSelection(theSelection) != 0) return;
  KDGameSpyLockGuard theGuard;
  // A failed join leaves the rooms and players of the present channel on show.
  if (!gGameSpy->JoinChannel(theSelection)) return;
  // The rooms listed belong to the channel just left, so they go at once.
  if (auto* const theRooms = inForm->GetControl<UIListBoxBase>(kCLRooms)) theRooms->DeleteAllEntries();
  KDGSDrawLobbyPlayers();
}

void CLSort(UIForm* inForm, int32_t inColumn) {
  if (gGameSpy == nullptr) return;
  bool theAscending = true;
  {
    KDGameSpyLockGuard theGuard;
    gGameSpy->SortGameRooms(inColumn);
    // The direction is asked for after sorting, so that the arrow shows the order the object
    // really used.
    theAscending = gGameSpy->IsGameSortAscending();
    CLFillRooms(inForm);
  }
  // All captions are reset first; otherwise the arrow of the column sorted before would stay
  // beside the new one. The column is used as an index without a test, which holds because
  // ProcessEvent passes 0 to 5.
  ResetRoomSortHeaders(inForm);
  if (auto* const theHeader = inForm->GetControl<UIButton>(kCLSortHeaders[static_cast<size_t>(inColumn)].mButton)) {
    theHeader->SetText(KDGSSortHeaderText(inColumn, theAscending));
  }
}

void CLPasswordChecked(UIForm* inForm) {
  auto* const theCheck = inForm->GetControl<UICheckBox>(kCLHasPassword);
  auto* const thePassword = inForm->GetControl<UIEditBox>(kCLHostPassword);
  if (theCheck == nullptr || thePassword == nullptr) return;
  // The text is cleared on ticking and on unticking alike, so a password from before never
  // reappears.
  thePassword->SetText("");
  thePassword->SetDisplayMode(theCheck->GetChecked() ? 1 : 0);
  if (theCheck->GetChecked()) inForm->SetFocus(thePassword);
}
// Checks the room to host, keeps its settings and hosts it: the object
// makes the room and opens the set-up lobby as its host.
void CLCreateGame(UIForm* inForm) {
  auto* const theCheck = inForm->GetControl<UICheckBox>(kCLHasPassword);
  auto* const thePassword = inForm->GetControl<UIEditBox>(kCLHostPassword);
  std::string thePassText = thePassword != nullptr ? thePassword->GetText() : std::string();
  for (char& theCharacter : thePassText) {
    // Lowers the letters A to Z and leaves other bytes alone, including those of longer UTF-8
    // characters: "Ab1" becomes "ab1".
    if (theCharacter >= 'A' && theCharacter <= 'Z') theCharacter = static_cast<char>(theCharacter - 'A' + 'a');
  }
  const bool theLocked = theCheck != nullptr && theCheck->GetChecked();
  // An unusable password ends the whole action here, before preferences are saved or a room is
  // made.
  if (theLocked && !KDGSIsUsableRoomPassword(thePassText)) {
    KDGameSpyLockGuard theGuard;
    KDGameSpyShowNoticeForm(KDGetString(kCLBadPassword).ToUTF8());
    return;
  }
  int32_t theEntry = -1;
  auto* const theMaximum = inForm->GetControl<UIListBoxBase>(kCLMaxPlayers);
  // Without a list or a selection the entry is set to -1, which KDGSMaxPlayersOfEntry turns into 8
  // players.
  if (theMaximum == nullptr || theMaximum->GetCurrentSelection(theEntry) != 0) theEntry = -1;
  KDPreferenceData& thePreferences = gPreferences.GetData();
  thePreferences.mLastMaxPlayers = KDGSMaxPlayersOfEntry(theEntry);
  std::string theName;
  if (auto* const theNameBox = inForm->GetControl<UIEditBox>(kCLRoomName)) theName = theNameBox->GetText();
  thePreferences.mHostGameName = UWideString(theName);
  gPreferences.SaveToRegistry();
  // The preferences are already saved at this point, so the chosen name and size are kept even
  // when there is no online object to host with.
  if (gGameSpy == nullptr) return;
  KDGameSpyLockGuard theGuard;
  // The check box decides: when it is not ticked an empty password is passed, whatever the box
  // holds.
  gGameSpy->HostGameRoom(theName, thePreferences.mLastMaxPlayers, theLocked ? thePassText : std::string());
  std::fill(thePassText.begin(), thePassText.end(), '\0');
}
}  // namespace

// A stored 5 gives entry 3. Values outside 2 to 8 fall back to entry 0, the line for 8 players.
int32_t KDGSMaxPlayersEntry(int32_t inStored) { return inStored >= 2 && inStored <= 8 ? 8 - inStored : 0; }

// The inverse of the function above: entry 3 gives 5 players, and an entry outside 0 to 6 gives 8.
int32_t KDGSMaxPlayersOfEntry(int32_t inEntry) { return inEntry >= 0 && inEntry <= 6 ? 8 - inEntry : 8; }

bool KDGSIsUsableRoomPassword(const std::string& inPassword) { return !inPassword.empty() && inPassword[0] != ' '; }

// Reads the line without touching the online object or the controls; all it needs comes in as
// arguments. Typed commands are tested before the prefix, so they win over it.
KDGSChatCommand KDGSParseChatLine(const std::string& inLine, bool inPrefixSet, int32_t inPrefixLength,
                                  const std::string& inPrefix) {
  KDGSChatCommand theCommand;
  const std::string theStart = inLine.substr(0, 3);
  // The flag alone is not enough: the line must still begin with the prefix's start and be at
  // least as long as the whole prefix, as the text may have changed since it was set.
  const bool thePrefixPresent = inPrefixSet && inPrefixLength >= 0 &&
                                inLine.size() >= static_cast<size_t>(inPrefixLength) && inLine.rfind(inPrefix, 0) == 0;
  if (theStart == "/r " || theStart == "/R ") {
    theCommand.mKind = KDGSChatCommand::kReply;
    theCommand.mText = inLine.substr(3);
  } else if (theStart == "/w " || theStart == "/W ") {
    const size_t theBlank = inLine.find(' ', 3);
    // For "/w bob hi" the blank is at 6, which gives the name "bob" and the text "hi". A second
    // blank straight after the first is at 3, an empty name, and the command keeps its initial
    // kind, as it does when no blank follows the name.
    if (theBlank != std::string::npos && theBlank >= 4) {
      theCommand.mKind = KDGSChatCommand::kWhisper;
      theCommand.mName = inLine.substr(3, theBlank - 3);
      theCommand.mText = inLine.substr(theBlank + 1);
    }
  } else if (thePrefixPresent && inLine.size() > static_cast<size_t>(inPrefixLength)) {
    theCommand.mKind = KDGSChatCommand::kReply;
    // The length covers the start, the name and the closing part, so what is left is just the
    // player's own words.
    theCommand.mText = inLine.substr(static_cast<size_t>(inPrefixLength));
    theCommand.mPrefixUsed = true;
  } else {
    theCommand.mKind = KDGSChatCommand::kRoom;
    theCommand.mText = inLine;
  }
  return theCommand;
}

// The place in the table is the mode. Modes 2 and 3, the automatch settings and the running
// search, share one tab, and the -1 of the host panel leaves the channel combo box as it is. Modes
// outside the table give null.
const KDGSLobbyPanel* KDGSLobbyPanelOf(int32_t inMode) {
  static constexpr std::array<KDGSLobbyPanel, 4> kPanels{{
      {0, 1, 1, false, kCLJoinTab},
      {1, 4, -1, true, kCLHostTab},
      {2, 2, 1, true, kCLAutomatchTab},
      {3, 3, 0, true, kCLAutomatchTab},
  }};
  return inMode >= 0 && inMode < static_cast<int32_t>(kPanels.size()) ? &kPanels[static_cast<size_t>(inMode)] : nullptr;
}

// Shows one panel of the lobby and marks its tab. Switching is also how a search ends: each mode
// but 3 calls StopAutomatch, which the stop button uses by going to mode 2.
void SetLobbyTabMode(int32_t inMode, UIForm* inForm, bool inTakeLock) {
  if (inForm == nullptr) return;
  // The groups come from the form's data: a form without them keeps its panel.
  if (!CLHasGroup(*inForm, 1) || !CLHasGroup(*inForm, 2) || !CLHasGroup(*inForm, 3)) return;
  TSCriticalSection* const theLock = inTakeLock && gGameSpy != nullptr ? &gGameSpy->GetLock() : nullptr;
  // Entered and left by hand, so a return added between here and the end of the function would
  // have to leave the lock first. With inTakeLock the lock covers the whole switch, otherwise just
  // the stopping of the search.
  if (theLock != nullptr) theLock->Enter();
  if (inMode != 3 && gGameSpy != nullptr) {
    if (theLock == nullptr) {
      KDGameSpyLockGuard theGuard;
      gGameSpy->StopAutomatch();
    } else {
      gGameSpy->StopAutomatch();
    }
  }
  if (const KDGSLobbyPanel* const thePanel = KDGSLobbyPanelOf(inMode)) {
    // Exactly the panel's own group ends up enabled, and the other three are disabled in the same
    // pass.
    for (uint32_t theGroup = 1; theGroup <= 4; ++theGroup) inForm->SetEntityGroupEnabled(theGroup, theGroup == thePanel->mGroup);
    if (UIControl* const theCombo = inForm->GetControlByID(kCLChannels); theCombo != nullptr && thePanel->mChannelCombo >= 0) {
      theCombo->SetDisplayMode(static_cast<uint32_t>(thePanel->mChannelCombo));
    }
    if (UIBackground* const theBackground = inForm->GetBackgroundByID(kCLBackground)) {
      theBackground->SetShown(thePanel->mBackground);
    }
    for (uint32_t theTab : {kCLJoinTab, kCLHostTab, kCLAutomatchTab}) SetLobbyTabButtonLook(inForm, theTab, theTab == thePanel->mTab);
  }
  if (theLock != nullptr) theLock->Leave();
}

// Can be applied again and again to its own result: an earlier picture is cut off before the new
// one is put in front, so the caption does not grow with each click.
std::string KDGSTabButtonText(const std::string& inText, bool inSelected) {
  std::string theCaption = inText;
  // A picture put there before gives way to the new one.
  const std::string thePicture = std::string("/tb[") + kKDGSTabPicture + "]r";
  if (theCaption.rfind(thePicture, 0) == 0) {
    size_t theEnd = thePicture.size();
    // Four numbers, each closed by its own mark, follow the picture's name. Stopping after the
    // fourth keeps such a mark within the caption itself.
    for (int i = 0; i < 4 && theEnd != std::string::npos; ++i) {
      theEnd = theCaption.find('#', theEnd);
      if (theEnd != std::string::npos) ++theEnd;
    }
    // A picture with fewer than four numbers has no clear end, so the whole text is dropped.
    theCaption.erase(0, theEnd == std::string::npos ? theCaption.size() : theEnd);
  }
  // The part of the texture: u 0.0234 to 0.97265 and v 0.03125 to 0.2266
  // selected, 0.2656 to 0.4609 not, of the 256-pixel texture.
  return thePicture + (inSelected ? "6#8#243#50#" : "6#68#243#50#") + theCaption;
}

void KDShowTabButtonSelected(UIButton* inButton, bool inSelected) {
  if (inButton == nullptr) return;
  CLSetColour(inButton, inSelected ? kCLNormalColour : kCLUnselectedColour);
  // The caption is read back from the button, picture included, which works because
  // KDGSTabButtonText strips the old picture.
  inButton->SetText(KDGSTabButtonText(inButton->GetText(), inSelected));
  inButton->Invalidate();
}

void SetLobbyTabButtonLook(UIForm* inForm, uint32_t inButton, bool inSelected) {
  KDShowTabButtonSelected(inForm != nullptr ? inForm->GetControl<UIButton>(inButton) : nullptr, inSelected);
}

void ResetRoomSortHeaders(UIForm* inForm) {
  if (inForm == nullptr) return;
  for (const CLSortHeader& theHeader : kCLSortHeaders) {
    if (auto* const theButton = inForm->GetControl<UIButton>(theHeader.mButton)) {
      theButton->SetText(KDGetString(theHeader.mString).ToUTF8());
    }
  }
}

std::string KDGSSortHeaderText(int32_t inColumn, bool inAscending) {
  // A column outside the table gives an empty text instead of reading past its end.
  if (inColumn < 0 || inColumn >= static_cast<int32_t>(kCLSortHeaders.size())) return {};
  return KDGetString(kCLSortHeaders[static_cast<size_t>(inColumn)].mString).ToUTF8() +
         (inAscending ? "/t[textures\\gsgarrowdown]" : "/t[textures\\gsgarrowup]");
}

void KDGSOpenChatLobby(UIForm* inForm) {
  // A caller without the form at hand may pass null; the chat lobby is then looked up, and nothing
  // happens if it does not exist.
  UIForm* const theForm = inForm != nullptr ? inForm : CLForm(kkdgsChatLobbyForm);
  if (theForm != nullptr) CLOpen(theForm);
}

void KDGSAppendLobbyChat(const std::string& inLine) {
  UIForm* const theCurrent = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
  if (theCurrent == nullptr) return;
  // Stays 0 on a form without online chat, and the line is then not shown anywhere.
  uint32_t theLabel = 0;
  if (theCurrent->GetID() == kkdgsWelcomeForm) theLabel = kCLWelcomeChatText;
  if (theCurrent->GetID() == kkdgsChatLobbyForm) theLabel = kCLChatText;
  if (theCurrent->GetID() == kkdgsSetupLobbyForm) theLabel = kKDGSSetupOnlineChat;
  if (auto* const theText = theLabel != 0 ? theCurrent->GetControl<UITextLabel>(theLabel) : nullptr) {
    // The second argument is false for the first line of an empty label and true for those after
    // it.
    theText->AppendText(inLine, !theText->GetText().empty());
  }
}

// Refills the list on both forms that show it, skipping one that does not exist. It takes no lock
// itself; CLOpen and CLJumpToChannel call it with the lock held.
void KDGSDrawLobbyPlayers() {
  if (gGameSpy == nullptr) return;
  // The chat lobby's list and the set-up lobby's online list show the same rows.
  for (const auto [theFormID, theListID] : {std::pair{kkdgsChatLobbyForm, uint32_t{kCLPlayers}},
                                            std::pair{kkdgsSetupLobbyForm, kKDGSSetupOnlineList}}) {
    UIForm* const theForm = CLForm(theFormID);
    auto* const theList = theForm != nullptr ? theForm->GetControl<UIListBoxBase>(theListID) : nullptr;
    if (theList == nullptr) continue;
    theList->DeleteAllEntries();
    // The buddy tab follows its buddies' presence as the players tab follows the channel.
    if (gGameSpy->GetListShowsBuddies()) {
      for (int32_t i = 0; i < gGameSpy->GetBuddyCount(); ++i) theList->AppendLine(gGameSpy->GetBuddyRowText(i));
      continue;
    }
    for (int32_t i = 0; i < gGameSpy->GetRoomMemberCount(); ++i) theList->AppendLine(gGameSpy->GetPlayerRowText(i));
  }
}

// Sorts out where a chat line goes: to the whole channel, to a named player or to the one being
// answered. The lock is held from the parsing to the sending, so the prefix and the reply target
// cannot change in between. The line box may be null.
void KDGSSendChatLine(const std::string& inText, UIEditBox* inLineBox, bool inReplyToLast) {
  if (gGameSpy == nullptr) return;
  const std::string thePrefix = KDGetString(kCLReplyStart).ToUTF8();
  KDGameSpyLockGuard theGuard;
  const KDGSChatCommand theCommand =
      KDGSParseChatLine(inText, gGameSpy->HasReplyPrefix(), gGameSpy->GetReplyPrefixLength(), thePrefix);
  switch (theCommand.mKind) {
    case KDGSChatCommand::kReply:
      // A line with the prefix already names its target, taken when the prefix was set. Only a
      // typed command takes a new one, and only if the caller asks for it.
      if (inReplyToLast && !theCommand.mPrefixUsed) gGameSpy->TakeReplyTarget();
      // A buddy's line is answered through the buddy channel, a channel
      // whisper by name; with no one to answer the line goes to the
      // channel as typed. A private answer never goes to the channel.
      if (gGameSpy->GetReplyTargetProfile() != 0) {
        gGameSpy->SendBuddyMessageToProfile(gGameSpy->GetReplyTargetProfile(), theCommand.mText);
      } else if (!gGameSpy->GetReplyTargetName().empty()) {
        gGameSpy->SendPrivateMessageByName(gGameSpy->GetReplyTargetName(), theCommand.mText);
      } else {
        gGameSpy->SendRoomChat(inText);
      }
      // The prefix has done its work, so its state and colour go back to normal; the text itself
      // is left to the caller.
      if (theCommand.mPrefixUsed && inLineBox != nullptr) CLClearPrefix(inLineBox);
      break;
    case KDGSChatCommand::kWhisper: gGameSpy->SendPrivateMessageByName(theCommand.mName, theCommand.mText); break;
    case KDGSChatCommand::kRoom: gGameSpy->SendRoomChat(inText); break;
    case KDGSChatCommand::kNothing: break;
  }
}

int32_t KDGSLastToolTipLine() { return CLToolTip().mLine; }

// Called from the form's update event with the present pointer place. It chooses the room line
// under the pointer, has the online object build that room's tip, and then lets CLResetHelpText
// show or hide the label.
void KDGSLobbyMouseMove(UIForm* inForm, const UIPoint& inPoint) {
  CLToolTipState& theState = CLToolTip();
  // A pointer at rest costs nothing, but it also means that a shown tip is not refreshed until the
  // pointer moves.
  if (inForm == nullptr || (inPoint.mX == theState.mPoint.mX && inPoint.mY == theState.mPoint.mY)) return;
  theState.mPoint = inPoint;
  auto* const theRooms = inForm->GetControl<UIListBoxBase>(kCLRooms);
  if (theRooms != nullptr && theRooms->IsShown() && theRooms->GetRectangle().Contains(inPoint)) {
    const int32_t theLine = theRooms->LineAt(inPoint);
    if (theLine >= 0 && theLine < static_cast<int32_t>(theRooms->GetLineCount())) {
      // Moving within one line keeps the tool tip built for it.
      if (theLine != theState.mLine) {
        theState.mLine = theLine;
        // Merely makes the help text non-empty, which is what CLResetHelpText tests before it asks
        // the parser.
        theState.mHelp = kCLToolTipTrigger;
        KDGameSpyLockGuard theGuard;
        if (gGameSpy != nullptr) gGameSpy->BuildRoomToolTip(theLine);
      }
    } else {
      {
        KDGameSpyLockGuard theGuard;
        if (gGameSpy != nullptr) gGameSpy->ClearRoomToolTip();
      }
      // Back to no line, so that returning to the same room builds its tip afresh.
      theState.mLine = kKDGSNoToolTipLine;
      theState.mHelp.clear();
    }
    // Both guards above have ended by now, as the parser called from here takes the lock itself.
    CLResetHelpText(inForm, inPoint, true);
    return;
  }
  // Outside the list just the label is hidden. The line and its help text are kept, so coming back
  // to the same line shows the tip without building it again.
  CLResetHelpText(inForm, inPoint, false);
}

void KDGSDrawLobbyRooms() {
  UIForm* const theForm = CLForm(kkdgsChatLobbyForm);
  if (theForm != nullptr) CLFillRooms(theForm);
}

const char* KDUIEGSChatLobbyEvent::GetClassName() const {
  // Indexed by mKind, so the names must keep the order of the Kind values; a new kind needs its
  // name at the same place.
  static const char* const kNames[] = {
      "KDUIEGSCLSEActivate",         "KDUIEGSCLSEClose",          "KDUIEGSCLSECancel",
      "KDUIEGSCLSEJoinTabClickEvent", "KDUIEGSCLSEHostTabClickEvent", "KDUIEGSCLSEToggleAutomatch",
      "KDUIEGSCLSESendChat",          "KDUIEGSCLSECheckForChatShortcut", "KDUIEGSCLSEJumpToChannelEvent",
      "KDUIEGSCLSESortByName",        "KDUIEGSCLSESortByPlayers",  "KDUIEGSCLSESortByPing",
      "KDUIEGSCLSESortByGameType",    "KDUIEGSCLSESortByGameEpoch", "KDUIEGSCLSESortByGameMap",
      "KDUIEGSCLSEPasswordChecked",   "KDUIEGSCLSEPasswordUnchecked", "KDUIEGSCLSEChatKeyboardFocus",
      "KDUIEGSCLSECreateGame",        "KDUIEGSCLSEJoinGame",       "KDUIEGSCLSEStartAutomatch",
      "KDUIEGSCLSEStopAutomatch",     "KDUIEGSCLSESelectGame",     "KDUIEGSCLSEMouseMove",
      "KDUIEGSCLSEShowLadder"};
  return kNames[mKind];
}

int32_t KDUIEGSChatLobbyEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr) return kuieFailed;
  switch (mKind) {
    case kCLSEActivate: CLActivate(inForm); break;
    case kCLSEClose: CLClose(); break;
    case kCLSECancel: gUIManager->Pop(true); break;
    case kCLSEJoinTabClickEvent: SetLobbyTabMode(0, inForm, true); break;
    case kCLSEHostTabClickEvent: SetLobbyTabMode(1, inForm, true); break;
    case kCLSEToggleAutomatch: SetLobbyTabMode(2, inForm, true); break;
    case kCLSESendChat: CLSendChat(inForm); break;
    case kCLSECheckForChatShortcut: CLCheckShortcut(inForm); break;
    case kCLSEJumpToChannelEvent: CLJumpToChannel(inForm); break;
    case kCLSESortByName: case kCLSESortByPlayers: case kCLSESortByPing: case kCLSESortByGameType:
    case kCLSESortByGameEpoch: case kCLSESortByGameMap:
      // The distance from the first sort kind is the column, the reverse of the sum in CLOpen.
      CLSort(inForm, static_cast<int32_t>(mKind - kCLSESortByName));
      break;
    // One handler serves both kinds, as it reads the check box itself.
    case kCLSEPasswordChecked: case kCLSEPasswordUnchecked: CLPasswordChecked(inForm); break;
    case kCLSEChatKeyboardFocus:
      // The chat line takes the focus only when no control has it, so typing in another box is not
      // interrupted.
      if (inForm->GetFocus() == nullptr) inForm->SetFocus(inForm->GetControlByID(kCLChatLine));
      break;
    case kCLSECreateGame: CLCreateGame(inForm); break;
    case kCLSEJoinGame: CLJoinGame(inForm); break;
    case kCLSESelectGame: CLSelectGame(inForm); break;
    case kCLSEMouseMove:
      if (gUIManager != nullptr) KDGSLobbyMouseMove(inForm, gUIManager->GetMousePoint());
      break;
    case kCLSEStartAutomatch: CLStartAutomatch(inForm); break;
    case kCLSEShowLadder:
      // The object's browser thread opens the page.
      if (gGameSpy != nullptr) {
        KDGameSpyLockGuard theGuard;
        gGameSpy->OpenBrowser(kKDGSStatisticsPage);
      }
      break;
    case kCLSEStopAutomatch:
      // Mode 2 stops the search and brings the settings panel back; after that the tabs can be
      // used again.
      SetLobbyTabMode(2, inForm, true);
      CLEnableTabs(inForm, true);
      break;
  }
  return kuieDone;
}
