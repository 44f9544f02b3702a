// The single-player screen's events, the saved-game list and the saved-game
// start.
#include "kadrel/ui/KDUISinglePlayerEvents.h"

#include <string>

#include "engine/es/ESDebugOut.h"
#include "engine/fs/FSFile.h"
#include "engine/tm/TMTime.h"
#include "engine/ui/UIFileListBox.h"
#include "engine/ui/UIForm.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDNetworkGame.h"
#include "kadrel/ui/KDLobby.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPlayerSlotOptions.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/persistent/KDSaveGameCheck.h"
#include "kadrel/ui/KDNetworkActions.h"
#include "kadrel/ui/KDUIECampaignPickerEvents.h"
#include "kadrel/ui/KDUIESaveLoadEvents.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUISCIFormManager.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
// Turns control clicks and form events of the single-player screen and the saved-game list into
// actions, and starts games on a host on this machine. The create functions make event objects
// that carry an id; ProcessEvent picks the action by that id and the form it works on. Starting a
// game first fills the shared world set-up options under their write lock, then calls Start on the
// current local host, and for a saved game sends the start-loading message afterwards. The
// player's name travels through the preferences, so it must be stored there before a saved game
// starts.
constexpr const char* kSPSavedGameExtension = ".kds";
constexpr const char* kSPSavedGameFolder = "Saved Games\\";
constexpr const char* kSPSavedGameListFolder = "data\\Saved Games\\";
constexpr uint32_t kSPDefaultPlayerNameString = 20552, kSPComputerNameString = 30241;
constexpr int32_t kSPOpenSlot = 3;

/// Event ids of this file's events that the database does not give.
enum : uint32_t {
  // The values from 1000 belong to events made in this file; the others are the ids that the two
  // create functions accept from their callers. Both kinds meet in one switch in ProcessEvent, so
  // a new value must not repeat one in use.
  kSPOpen = 1000,
  kSPClose,
  kSPCovered,
  kSPSavedGameListOpen,
  kSPCampaign = 35,
  kSPCivCampaign = 36,
  kSPLearningScenarios = 37,
  kSPLoadGame = 38,
  kSPMainMenu = 39,
  kSPRandomMap = 40,
  kSPReplayRecordedGame = 252,
  kSPListLoad = 41,
  kSPListLoadAgain = 42,
  kSPListCancel = 43,
  kSPListDelete = 44,
  kSPListInformation = 258,
};

class DefaultHost : public KDLocalHost {};
DefaultHost sDefaultHost;
// This pointer is never null, because KDSetLocalHost puts the default host in place of null.
// Callers can therefore use it without a check.
KDLocalHost* sHost = &sDefaultHost;  ///< interface thread only

void PushForm(uint32_t inFormID) {
  if (UIForm* const theForm = gUIManager != nullptr ? gUIManager->GetFormByID(inFormID) : nullptr) {
    gUIManager->Push(theForm, true);
  }
}

// The result is null for a missing form, a missing control and a control of another type alike,
// since dynamic_cast passes null through. Callers need just one test.
UIFileListBox* ListOf(UIForm* inForm) {
  return inForm != nullptr ? dynamic_cast<UIFileListBox*>(inForm->GetControlByID(kkdslFileListControl)) : nullptr;
}

/// The selected line of inForm's file list, or false.
bool SelectedLine(UIForm* inForm, std::string& outLine) {
  // On failure outLine stays as the caller left it. The line is the file's name without its
  // extension, which is why the users of this method add ".kds" themselves.
  UIFileListBox* const theList = ListOf(inForm);
  int32_t theIndex = 0;
  if (theList == nullptr || theList->GetCurrentSelection(theIndex) != 0) return false;
  outLine = theList->GetLine(static_cast<uint32_t>(theIndex));
  return true;
}

// Runs at each opening of the form, so the name box shows the stored name and the close and
// deactivate events are attached anew.
void OpenSinglePlayer(UIForm* inForm) {
  if (inForm == nullptr) return;
  if (auto* const theName = dynamic_cast<UIEditBox*>(inForm->GetControlByID(kkdspNameControl))) {
    theName->SetText(gPreferences.GetData().mPlayerName.ToUTF8());
  }
  KDRefreshBuiltInCampaignTexts();
  // With i = 2 this binds campaign 2 to control 14. SetControlTriggerEvent takes over the new
  // event's reference even when the control is missing, so nothing is released here, unlike the
  // two form events below.
  for (uint32_t i = 0; i < 3; ++i) {
    SetControlTriggerEvent(inForm->GetControlByID(kkdspFirstCampaignControl + i), kuitrReleased,
                           KDCreateSinglePlayerCampaignEvent(i));
  }
  if (UIControl* const theShown = inForm->GetControlByID(kkdspShownControl)) theShown->SetDisplayMode(1);
  UIEvent* const theClose = new KDUISinglePlayerEvent("KDUIESPECloseForm", kSPClose);
  inForm->SetFormCloseEvent(theClose);
  theClose->Dereference();
  // The form stays under the lists it opens, and a scenario or saved game
  // chosen there starts under the stored name before this form ever closes.
  UIEvent* const theCovered = new KDUISinglePlayerEvent("KDUIESPECoveredForm", kSPCovered);
  inForm->SetFormDeactivateEvent(theCovered);
  theCovered->Dereference();
  KDUISCIFormManager::Get()->Reset();
}

/// inKeepEmpty: an empty box stores nothing (the random map's set-up plays
/// an empty box under a stand-in name and keeps the stored one).
void StoreName(UIForm* inForm, bool inKeepEmpty = false) {
  // The two callers differ on an empty box: closing the form stores the empty name, while covering
  // it passes inKeepEmpty and leaves the stored name alone.
  auto* const theName =
      inForm != nullptr ? dynamic_cast<UIEditBox*>(inForm->GetControlByID(kkdspNameControl)) : nullptr;
  if (theName == nullptr || (inKeepEmpty && theName->GetText().empty())) return;
  gPreferences.GetData().mPlayerName = UWideString(theName->GetText());
}

void OpenSavedGameList(UIForm* inForm) {
  if (inForm == nullptr) return;
  UIFileListBox* const theList = ListOf(inForm);
  if (theList == nullptr) return;
  // The handler is attached before the list is filled, so a selection that changes during the fill
  // already finds it. It carries inForm, which ProcessEvent then prefers to the form it is run
  // for.
  SetControlTriggerEvent(theList, kuitrChanged, new KDUISinglePlayerEvent("KDUIESPLEGetInfo", kSPListInformation, inForm));
  // The list is filled from the folder with its "data\" part, while the lookups through the data
  // path use the folder without it. The last game's name is passed without extension, the form in
  // which KDStartSavedGameFile stores it.
  KDFillFileList(*theList, kSPSavedGameExtension, kSPSavedGameListFolder, gPreferences.GetData().mLastGameFile.ToUTF8());
}

// Without a selected line, or when the file is not found, the label keeps its present text. Only a
// file that is found but cannot be read empties it. The label's id 8 is also the name box's id on
// the other form, so the form decides which control is meant.
void ShowInformation(UIForm* inForm) {
  std::string theLine;
  auto* const theText =
      inForm != nullptr ? dynamic_cast<UITextLabel*>(inForm->GetControlByID(kkdspInformationControl)) : nullptr;
  if (theText == nullptr || !SelectedLine(inForm, theLine)) return;
  FSFileSpec theSpec;
  if (KDFindFileInDataPath(UWideString(theLine + kSPSavedGameExtension), UWideString(kSPSavedGameFolder), theSpec) != keseOK) {
    return;
  }
  std::string theInformation;
  // An unreadable header shows nothing rather than another file's details.
  KDGameInformationStyle theStyle;
  theStyle.mControl = theStyle.mMarkScenario = true;
  if (!KDBuildGameInformation(theSpec, theStyle, theInformation)) theInformation.clear();
  theText->SetText(theInformation);
}

std::string Text(uint32_t inString) { return KDGetString(inString).ToUTF8(); }
}  // namespace

// A host for the lobby is left open to further set-up; with inLoading it is closed to new players
// and moved on at once. The game state is changed last, when accepting is already off and the wait
// kind is set.
bool KDLocalHost::Start(const UWideString& inPlayerName, bool inLoading) {
  KDServer* const theServer = KDHostNetworkGame(inPlayerName, "", 0, gStartupDirectory, false);
  if (theServer == nullptr) return false;
  theServer->mStartLoadingAnswers = 0;
  if (!inLoading) return true;
  // No one else joins: the host goes straight to loading.
  theServer->mAccepting = false;
  theServer->AllowNewPlayers(false);
  theServer->mLoadingWaitKind = 1;
  theServer->SetGameState(2);
  return true;
}

// Takes the same steps as Start with inLoading, but on a server made from a recording, and has no
// lobby variant. False means that no server was made.
bool KDLocalHost::StartPlayback(const std::string& inPath, const UWideString& inPlayerName) {
  KDServer* const theServer = KDPlayBackRecordedGame(inPath, inPlayerName, gStartupDirectory);
  if (theServer == nullptr) return false;
  // Nobody joins a playback: the host goes straight to loading.
  theServer->mAccepting = false;
  theServer->mStartLoadingAnswers = 0;
  theServer->mLoadingWaitKind = 1;
  theServer->SetGameState(2);
  return true;
}

// The message is dropped silently when the communications object is not a KDServer, so Start must
// have succeeded first. The caller still has to release its own reference afterwards.
void KDLocalHost::Send(NEMessage* inMessage) {
  if (auto* const theServer = dynamic_cast<KDServer*>(gCommunications)) {
    theServer->ProcessLocalUserInput(inMessage, kNEAddressAll);
  }
}

// The given host must stay alive until another one is set, because only its address is kept.
void KDSetLocalHost(KDLocalHost* inHost) { sHost = inHost != nullptr ? inHost : &sDefaultHost; }
KDLocalHost& KDGetLocalHost() { return *sHost; }

// Works in three stages: fill the options, prepare the lobby form, start the host. The lobby is
// pushed only after the host has started, so a failed start leaves the player on the present
// screen.
bool KDStartRandomMapSetUp(UIForm* inForm) {
  auto* const theBox = inForm != nullptr ? dynamic_cast<UIEditBox*>(inForm->GetControlByID(kkdspNameControl)) : nullptr;
  UWideString theName;
  {
    KDGameOptions& theOptions = KDGetWorldSetupOptions();
    // The write lock is held to the end of this block, which covers the copy and all slot changes.
    // It is released before the lobby form and the host are touched.
    TSWriteLockGuard theGuard(*theOptions.GetLock());
    theOptions.Copy(gPreferences.GetData().mGameOptions);
    // Set after the copy, so it overrides whatever the preferences hold for cheat codes.
    theOptions.mCheatCodes = 1;
    const std::string theTyped = theBox != nullptr ? theBox->GetText() : std::string();
    if (theTyped.empty()) {
      theName = KDGetString(kSPDefaultPlayerNameString);
    } else {
      theName = UWideString(theTyped);
      gPreferences.GetData().mPlayerName = theName;
    }
    std::string theMessage;
    if (!KDValidateName(theName.ToUTF8(), true, theMessage)) {
      KDShowMessageBox(theMessage);
      return false;
    }
    // Each slot begins as a copy of the default slot, so fields not named here keep their default
    // values. Slot 0 becomes this player and slot 1 the computer player.
    KDPlayerSlotOptions theHuman = gDefaultPlayerSlotOptions;
    theHuman.mState = kkdssHuman;
    theHuman.mName = theName;
    theHuman.mPosition = 0;
    theHuman.mValueD = 0;
    theHuman.mFlag1 = 1;
    theHuman.mFlag2 = 1;
    KDPlayerSlotOptions theComputer = gDefaultPlayerSlotOptions;
    theComputer.mState = 0;
    theComputer.mName = KDGetString(kSPComputerNameString);
    theComputer.mPosition = 1;
    theComputer.mValueD = 1;
    theComputer.mFlag1 = 0;
    theComputer.mFlag2 = 1;
    KDPlayerSlotOptions theOpen = gDefaultPlayerSlotOptions;
    theOpen.mState = kSPOpenSlot;
    theOpen.mPosition = 4;
    theOptions.mPlayerSlots[0] = theHuman;
    theOptions.mPlayerSlots[1] = theComputer;
    // The remaining slots all get the same open entry, including position 4. Slots 0 and 1 are
    // written without a size check, so the options must hold at least two.
    for (size_t i = 2; i < theOptions.mPlayerSlots.size(); ++i) theOptions.mPlayerSlots[i] = theOpen;
  }
  if (UIForm* const theLobby = gUIManager != nullptr ? gUIManager->GetFormByID(kkdspLobbyForm) : nullptr) {
    // The role has to be attached before the push below, since it is the lobby's open event that
    // carries it. The local reference is released once the form has the event.
    UIEvent* const theOpen = new KDUIELEActivate(KDLobbyRole::kSinglePlayer);
    theLobby->SetFormOpenEvent(theOpen);
    theOpen->Dereference();
  }
  if (!sHost->Start(theName, false)) return false;
  // The local host has seated the player: the set-up goes on in the lobby.
  if (UIForm* const theLobby = gUIManager != nullptr ? gUIManager->GetFormByID(kkdspLobbyForm) : nullptr) {
    gUIManager->Push(theLobby, true);
  }
  return true;
}

bool KDStartSavedGame(const std::string& inName) { return KDStartSavedGameFile(inName + kSPSavedGameExtension); }

bool KDStartSavedGameFile(const std::string& inFileName) {
  const std::string& theFileName = inFileName;
  FSFileSpec theSpec;
  // A file that cannot be found or opened ends the start without a message; only a file that the
  // checker refuses shows its text. The file is closed on both ways out of the check, before the
  // message box or the host comes up.
  if (KDFindFileInDataPath(UWideString(theFileName), UWideString(kSPSavedGameFolder), theSpec) != keseOK) return false;
  if (theSpec.Open(kfsOpenRead) != keseOK) return false;
  UWideString theError;
  if (!KDCheckSaveGameFile(theSpec, theError)) {
    theSpec.Close();
    KDShowMessageBox(theError.ToUTF8());
    return false;
  }
  theSpec.Close();
  {
    KDGameOptions& theOptions = KDGetWorldSetupOptions();
    TSWriteLockGuard theGuard(*theOptions.GetLock());
    // The reset comes first, because it would otherwise wipe the game kind and file name set next.
    // The map type carries the file name with its extension.
    theOptions.ResetToDefaults();
    theOptions.mGameKind = kkdgkSavedGame;
    theOptions.SetMapType(UWideString(theFileName));
  }
  // The last game is remembered by its name without the extension.
  const std::string theExtension = kSPSavedGameExtension;
  // "Alpha.kds" has 9 characters and ends in the 4 of the extension, so "Alpha" is remembered. The
  // size test must be strictly greater: it keeps the subtraction from wrapping on short names and
  // leaves a bare ".kds" as it is.
  const bool theHasExtension = theFileName.size() > theExtension.size() &&
                               theFileName.compare(theFileName.size() - theExtension.size(), std::string::npos, theExtension) == 0;
  gPreferences.GetData().mLastGameFile =
      UWideString(theHasExtension ? theFileName.substr(0, theFileName.size() - theExtension.size()) : theFileName);
  // The name comes from the preferences and not from the name box, so the covered event must have
  // stored it by now. Start also has to precede Send, which reaches the server through the
  // communications object.
  if (!sHost->Start(gPreferences.GetData().mPlayerName, true)) return false;
  auto* const theStart = new KDMStartLoading(1, TMGetTime(), nullptr);
  ESDebugOut("KDMStartLoading: the saved game \"%s\" loads on this machine\n", theFileName.c_str());
  sHost->Send(theStart);
  theStart->Dereference();
  return true;
}

// Opens and closes ioFile itself, so the caller should pass it closed. outText is written only on
// success and keeps its old content when false is returned.
bool KDBuildGameInformation(FSFileSpec& ioFile, const KDGameInformationStyle& inStyle, std::string& outText) {
  FSFileSpec& theFile = ioFile;
  if (theFile.Open(kfsOpenRead) != keseOK) return false;
  KDPSaveGameHeader theHeader;
  const ESResult theRead = theHeader.ReadFromFile(theFile);
  theFile.Close();
  if (theRead != keseOK) return false;
  KDGameOptions theOptions;
  theOptions.Copy(theHeader.mGameOptions);
  std::string theText;
  // A variant of 3 gives the label followed by "/co37#3/fd" for a text control, and by a plain "3"
  // for a message box. Each call adds one line.
  const auto Line = [&](uint32_t inLabel, const std::string& inValue) {
    theText += Text(inLabel) + (inStyle.mControl ? "/co37#" + inValue + "/fd" : inValue) + "\n";
  };
  const bool theScenario = theOptions.mGameKind == kkdgkScenario || theOptions.mGameKind == kkdgkNewScenarioLike;
  Line(34001, inStyle.mMarkScenario && theScenario ? Text(30244) : theOptions.mMapType.ToUTF8());
  Line(34002, Text(29700 + static_cast<uint32_t>(theOptions.mMapSize)));
  Line(34003, std::to_string(theOptions.mGameVariant));
  if (!inStyle.mEditor) {
    Line(34004, Text(30145 + static_cast<uint32_t>(theOptions.mStartingEpoch)));
    Line(34005, Text(30145 + static_cast<uint32_t>(theOptions.mEndingEpoch)));
  }
  // Slider values 1 to 10 map to strings 32750 to 32759. Any other value still gets its label,
  // with nothing after it.
  const bool theSlider = theOptions.mDifficultySlider >= 1 && theOptions.mDifficultySlider <= 10;
  Line(34006, theSlider ? Text(32749 + static_cast<uint32_t>(theOptions.mDifficultySlider)) : std::string());
  static const uint32_t kSpeeds[] = {30656, 31254, 30657, 31713};
  // The range test guards the index into the table of four; an unknown speed leaves the value
  // empty.
  const bool theSpeed = theOptions.mGameSpeed >= 0 && theOptions.mGameSpeed <= 3;
  Line(34007, theSpeed ? Text(kSpeeds[theOptions.mGameSpeed]) : std::string());
  if (inStyle.mEditor) {
    outText = theText;
    return true;
  }
  Line(34012, Text(theOptions.mCheatCodes != 0 ? 34008 : 34009));
  theText += "\n" + Text(34010);
  // State 0 gives the general text 34011, and states 1 and 2 give the slot's own name. Other
  // states, such as the open slot's 3, add no line, and neither does an empty name.
  for (const KDPlayerSlotOptions& theSlot : theOptions.mPlayerSlots) {
    std::string theEntry;
    if (theSlot.mState == 0) theEntry = Text(34011);
    if (theSlot.mState == 1 || theSlot.mState == 2) theEntry = theSlot.mName.ToUTF8();
    if (!theEntry.empty()) theText += theEntry + "\n";
  }
  outText = theText;
  return true;
}

// A form stored in the event wins over the one it is run for. The result is kuieDone whatever the
// action did, so a refused or failed start is not reported to the caller; unknown ids do nothing.
int32_t KDUISinglePlayerEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  UIForm* const theForm = mForm != nullptr ? mForm : inForm;
  switch (mID) {
    case kSPOpen: OpenSinglePlayer(theForm); break;
    case kSPClose: StoreName(theForm); break;
    case kSPCovered: StoreName(theForm, true); break;
    case kSPCampaign: KDOpenCustomCampaignChooser(); break;
    case kSPRandomMap: KDStartRandomMapSetUp(theForm); break;
    case kSPCivCampaign: PushForm(kkdspScenarioListForm); break;
    case kSPLearningScenarios: break;
    case kSPLoadGame: PushForm(kkdspSavedGameForm); break;
    case kSPMainMenu:
      if (gUIManager != nullptr) gUIManager->Pop(true);
      break;
    case kSPReplayRecordedGame: PushForm(kkdspRecordedGameForm); break;
    case kSPSavedGameListOpen: OpenSavedGameList(theForm); break;
    case kSPListLoad:
    case kSPListLoadAgain: {
      // Without a selection nothing starts and the list stays open.
      std::string theLine;
      if (SelectedLine(theForm, theLine)) KDStartSavedGame(theLine);
      break;
    }
    case kSPListCancel:
      if (gUIManager != nullptr) gUIManager->Pop(true);
      break;
    case kSPListDelete: KDAskToDeleteSelectedFile(ListOf(theForm)); break;
    case kSPListInformation: ShowInformation(theForm); break;
    default: break;
  }
  return kuieDone;
}

UIEvent* KDCreateSinglePlayerOpenEvent() { return new KDUISinglePlayerEvent("KDUIESPEOpen", kSPOpen); }

// These events carry no form and act on the one they are run for. The internal ids from 1000 are
// not accepted and give null; the open event has its own create function.
UIEvent* KDCreateSinglePlayerEvent(uint32_t inID) {
  switch (inID) {
    case kSPCampaign: return new KDUISinglePlayerEvent("KDUIESPECampaign", inID);
    case kSPCivCampaign: return new KDUISinglePlayerEvent("KDUIESPECivCampaign", inID);
    case kSPLearningScenarios: return new KDUISinglePlayerEvent("KDUIESPELearningScenarios", inID);
    case kSPLoadGame: return new KDUISinglePlayerEvent("KDUIESPELoadGame", inID);
    case kSPMainMenu: return new KDUISinglePlayerEvent("KDUIESPEMainMenu", inID);
    case kSPRandomMap: return new KDUISinglePlayerEvent("KDUIESPERandomMap", inID);
    case kSPReplayRecordedGame: return new KDUISinglePlayerEvent("KDUIESPEReplayRecordedGame", inID);
    default: return nullptr;
  }
}

// The form is stored in the event, so the action works on this list whichever form the event is
// run for. Both load ids give the same class and lead to the same action.
UIEvent* KDCreateSavedGameListEvent(UIForm* inForm, uint32_t inID) {
  switch (inID) {
    case kSPListLoad:
    case kSPListLoadAgain: return new KDUISinglePlayerEvent("KDUIESPLELoadFile", inID, inForm);
    case kSPListCancel: return new KDUISinglePlayerEvent("KDUIESPLECancel", inID, inForm);
    case kSPListDelete: return new KDUISinglePlayerEvent("KDUIESLEDeleteFile", inID, inForm);
    case kSPListInformation: return new KDUISinglePlayerEvent("KDUIESPLEGetInfo", inID, inForm);
    default: return nullptr;
  }
}

UIEvent* KDCreateSavedGameListOpenEvent() {
  return new KDUISinglePlayerEvent("KDUIESPLEOpen", kSPSavedGameListOpen);
}
