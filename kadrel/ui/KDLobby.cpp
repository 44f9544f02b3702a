// The game set-up lobby's frame: opening, refreshes, row and option events,
// chat, Start, the countdown and Cancel.
#include "kadrel/ui/KDLobby.h"
#include "kadrel/ui/KDLobbyOnline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/es/ESDebugOut.h"
#include "engine/tm/TMTime.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIMarkup.h"
#include "engine/ui/UISlider.h"
#include "kadrel/communications/KDClient.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDMCameraMessages.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDActOnCommandLine.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/core/KDSettingSlider.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/ui/KDButtonLook.h"
#include "kadrel/ui/KDGameFormOperations.h"
#include "kadrel/ui/KDLobbyOptions.h"
#include "kadrel/ui/KDNetworkActions.h"
#include "kadrel/ui/KDPGSResultReport.h"
#include "kadrel/ui/KDUIERandomMapForm.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUISinglePlayerEvents.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"

namespace {
// Strings of the rows and options.
constexpr uint32_t kLobbyNoTeamString = 7212;
constexpr uint32_t kLobbyRandomTeamString = 7211;
constexpr uint32_t kLobbyOpenString = 30240;
constexpr uint32_t kLobbyComputerString = 30241;
constexpr uint32_t kLobbyClosedString = 30242;
constexpr uint32_t kLobbyWatchString = 30250;
constexpr uint32_t kLobbyNoCivilizationString = 31717;
constexpr uint32_t kLobbyRemoveHumanQuestion = 10006;
// Base id of the five map size names: the size 0..4 is added, so size 3 reads string 29703.
constexpr uint32_t kLobbyMapSizeString = 29700;
// Base id for epochs 5 to 9, with the epoch number added: epoch 7 reads 30152. Epoch 10 does not
// follow on and has its own string, the next constant.
constexpr uint32_t kLobbyEpochString = 30145;
constexpr uint32_t kLobbyLastEpochString = 30159;
// In the order of the combo box's entries, which is not the order of the game kinds.
// LobbyRefreshOptionsLocked translates between the two with its own small tables.
constexpr uint32_t kLobbyGameTypeStrings[] = {31258, 31260, 31259};  // new game, saved game, scenario
// Indexed by the game speed 0..3, which is also the entry number in the speed combo box.
constexpr uint32_t kLobbySpeedStrings[] = {30656, 31254, 30657, 31713};
/// Button 203 reads this for variant 2 and the next string for variant 1.
constexpr uint32_t kLobbyVariantString = 30532;
constexpr uint32_t kLobbyDifficultyCaption = 32910;
/// Difficulty names: this id plus the level (1..10).
constexpr uint32_t kLobbyDifficultyString = 32749;
constexpr uint8_t kLobbyAllPlayers = 255;
constexpr uint32_t kLobbyFileListForm = 4;
constexpr uint32_t kLobbyNetworkBackground = 137;
constexpr uint32_t kLobbyLocalBackground = 162;
constexpr uint32_t kLobbyLagButton = 273;
/// Below this much physical memory a game of three or more is a risk.
constexpr uint64_t kLobbyLowMemoryBytes = 241591904;
/// The colour-table entry of the chat sender's colour.
constexpr int64_t kLobbyChatColourEntry = 69;
/// The world-table entry whose value a freed human slot starts with.
constexpr int64_t kLobbyFreedSlotStartValue = 48;

/// The lobby's own state; interface thread only.
struct LobbyState {
  // While set, the host's options and the rows are locked and KDUIELEUpdate polls the countdown.
  // The host sets it in KDUIELEStart, a joiner on the first tick it receives.
  bool mCountdownActive = false;
  // True only when KDLobbyInstall itself put the message hook in place, so that KDLobbyRelease
  // does not take out a handler it did not install.
  bool mInstalled = false;
  // The entry list last put in each row's type combo box, by variant number. A row is refilled
  // only when its variant differs from this; 0 means that no list has been filled yet.
  std::array<int32_t, KDGameOptions::kkdgoNumberOfSlots> mTypeVariant{};
  KDUIELEUpdate* mUpdate = nullptr;  ///< the host's update event, owned by form 26
  KDUIELEChat* mChat = nullptr;      ///< owned by chat box 9
  UIForm* mForm = nullptr;
};
LobbyState sLobby;
// The time source of the countdown and of fresh game seeds. KDLobbySetClock can replace it, which
// lets a caller drive both with chosen times.
uint32_t (*sClock)() = &TMGetTime;

std::string LobbyText(uint32_t inID) { return KDGetString(inID).ToUTF8(); }

std::string LobbyNumber(int64_t inValue) { return std::to_string(inValue); }

// Null while there is no interface manager, or when it has no such form; callers check for that
// before they use the result.
UIForm* LobbyForm() { return gUIManager != nullptr ? gUIManager->GetFormByID(kkduiLobbyForm) : nullptr; }

bool LobbyVisible() { return gUIManager != nullptr && gUIManager->IsFormVisible(kkduiLobbyForm); }

// Hands out the shared set-up itself and takes no lock. Whoever reads or writes its fields has to
// hold the set-up's own lock for that time.
KDGameOptions& LobbySetup() { return KDGetWorldSetupOptions(); }

// Accepts a null form and an id the form lacks, and then does nothing, so callers can pass the
// result of LobbyForm straight in.
void LobbyShow(UIForm* inForm, uint32_t inID, bool inShown) {
  if (UIControl* theControl = inForm != nullptr ? inForm->GetControlByID(inID) : nullptr) {
    theControl->SetDisplayMode(inShown ? 1 : 0);
  }
}

void LobbySetLabel(UIForm* inForm, uint32_t inID, const std::string& inText) {
  if (auto* theLabel = inForm != nullptr ? inForm->GetControl<UITextLabel>(inID) : nullptr) theLabel->SetText(inText);
}

UIComboBox* LobbyCombo(UIForm* inForm, uint32_t inID) {
  return inForm != nullptr ? inForm->GetControl<UIComboBox>(inID) : nullptr;
}

// Replaces the whole list, so the entry numbers start again at 0 and the caller selects the wanted
// entry afterwards.
void LobbyFillCombo(UIComboBox* ioCombo, const std::vector<std::string>& inLines) {
  if (ioCombo == nullptr) return;
  ioCombo->DeleteAllEntries();
  for (const std::string& theLine : inLines) ioCombo->AppendLine(theLine);
}

/// Selects an entry without running the combo box's change event.
void LobbySelect(UIComboBox* ioCombo, int32_t inEntry) {
  if (ioCombo == nullptr) return;
  int32_t theCurrent = -1;
  // GetCurrentSelection returns 0 when it has an entry to give. Only then is the value compared,
  // and an entry that is already selected is left alone.
  if (ioCombo->GetCurrentSelection(theCurrent) == 0 && theCurrent == inEntry) return;
  ioCombo->SetCurrentSelection(inEntry);
}

/// A pair of an editable control and its read-only twin.
void LobbyShowPair(UIForm* inForm, uint32_t inEditable, uint32_t inLabel, KDLobbyControlMode inMode) {
  // The two tests are separate on purpose: a mode that is neither editable nor read-only hides
  // both controls.
  LobbyShow(inForm, inEditable, inMode == KDLobbyControlMode::kEditable);
  LobbyShow(inForm, inLabel, inMode == KDLobbyControlMode::kReadOnly);
}

/// Sends a set-up message to every machine; the caller's reference is used up.
void LobbySendToAll(KDMessage* inMessage) {
  // A single player has no network session, so the message goes straight to the local host. It may
  // run there at once, which is why callers let go of the set-up lock before they send.
  if (KDLobbyCurrentRole() == KDLobbyRole::kSinglePlayer) {
    KDGetLocalHost().Send(inMessage);
  } else if (gCommunications != nullptr) {
    gCommunications->SendLocalInput(inMessage, kLobbyAllPlayers);
  }
  // Released on each path, even when there was nobody to send to. Callers therefore pass a new
  // message and must not touch it afterwards.
  inMessage->Dereference();
}

// The online service's two ratings of this machine's player, written to
// its slot on every machine (change kinds 8 and 9).
void LobbySendOwnRatings(uint32_t inSlot) {
  // Without the online service there are no ratings, and the slot keeps what it has.
  if (gGameSpy == nullptr) return;
  int32_t theAutomatch = 0, theCasual = 0;
  {
    // The service's lock covers just the two reads; it is let go at the end of this block, before
    // the messages are sent.
    KDGameSpyLockGuard theGuard;
    theAutomatch = gGameSpy->GetAutomatchRating();
    theCasual = gGameSpy->GetCasualRating();
  }
  LobbySendToAll(new KDMPlayerInformation(8, static_cast<int32_t>(inSlot), theAutomatch, 0));
  LobbySendToAll(new KDMPlayerInformation(9, static_cast<int32_t>(inSlot), theCasual, 0));
}

// Sends the messages in the order in which the option functions produced them. An empty list,
// which stands for no change, sends nothing.
void LobbySendOptions(const KDLobbyOptionMessages& inMessages) {
  for (const KDLobbyOptionMessage& theMessage : inMessages) {
    LobbySendToAll(new KDMGameOptions(theMessage.mID, theMessage.mValue, UWideString()));
  }
}

// Gathers what the row rules need besides the slot itself. It reads the set-up, so the caller
// holds the set-up lock.
KDLobbyRowContext LobbyContext(const KDGameOptions& inSetup) {
  KDLobbyRowContext theContext;
  theContext.mRole = KDLobbyCurrentRole();
  theContext.mGameKind = inSetup.mGameKind;
  theContext.mCountdown = sLobby.mCountdownActive;
  theContext.mStartingEpoch = inSetup.mStartingEpoch;
  return theContext;
}

void LobbyShowMessage(const std::string& inText) { KDShowMessageBox(inText); }

// Team 0 and the random team have words of their own; another value is shown as its number, so
// team 3 reads "3".
std::string LobbyTeamText(int32_t inTeam) {
  if (inTeam == 0) return LobbyText(kLobbyNoTeamString);
  if (inTeam == KDPlayerSlotOptions::kkdpsRandomTeam) return LobbyText(kLobbyRandomTeamString);
  return LobbyNumber(inTeam);
}

// Builds the type list for a variant chosen by KDLobbyComputeRow. The order matters: the row's
// mTypeEntry selects by position, and KDLobbyDecideTypeChange is given the position the player
// picked. Lists with a player's name put it first, which KDLobbyRemoveHumanDeclined relies on.
std::vector<std::string> LobbyTypeEntries(int32_t inVariant, const KDPlayerSlotOptions& inSlot) {
  // Escaped so that characters a player typed in the name are shown as text and do not act as
  // markup.
  const std::string theName = UIMarkup::Escape(inSlot.mName.ToUTF8());
  switch (inVariant) {
    case 1: return {LobbyText(kLobbyOpenString), LobbyText(kLobbyComputerString), LobbyText(kLobbyClosedString)};
    case 2: return {theName, LobbyText(kLobbyOpenString), LobbyText(kLobbyComputerString), LobbyText(kLobbyClosedString)};
    case 3: return {theName, LobbyText(kLobbyWatchString)};
    case 4: return {LobbyText(kLobbyOpenString), LobbyText(kLobbyComputerString)};
    case 5: return {theName, LobbyText(kLobbyOpenString), LobbyText(kLobbyComputerString)};
    case 6: return {LobbyText(kLobbyComputerString), LobbyText(kLobbyClosedString)};
    default: return {};
  }
}

// The text of the read-only name label. An open slot depends on the kind of game: in a saved game
// it shows the name stored with the slot, so that players see whose place it is.
std::string LobbyNameText(const KDPlayerSlotOptions& inSlot, const KDGameOptions& inSetup) {
  switch (KDLobbySlot::Kind(inSlot)) {
    case kkdlkComputer: return LobbyText(kLobbyComputerString);
    case kkdlkOpen:
      if (inSetup.mGameKind == kkdlgSavedGame) return UIMarkup::Escape(inSlot.mName.ToUTF8());
      // Once the host's slot is locked in a scenario, a slot that is still open is shown as a
      // computer.
      if (inSetup.mGameKind == kkdlgScenario && KDLobbySlot::IsLocked(inSetup.mPlayerSlots[0])) {
        return LobbyText(kLobbyComputerString);
      }
      return LobbyText(kLobbyOpenString);
    case kkdlkHuman:
    case kkdlkObserver: return UIMarkup::Escape(inSlot.mName.ToUTF8());
    default: return LobbyText(kLobbyClosedString);
  }
}

/// The type combo box's and name label's text colour: a saved game's open
/// slot is red where a human held it there (yellow otherwise), a human who
/// does not play green, everything else white.
UIColour LobbyTypeTextColour(const KDPlayerSlotOptions& inSlot, const KDGameOptions& inSetup) {
  // The kind now and the kind in the file are separate values: a saved game's slot can be open at
  // present although the file has a human there, and that is the red case.
  const int32_t theKind = KDLobbySlot::Kind(inSlot);
  if (theKind == kkdlkOpen && inSetup.mGameKind == kkdlgSavedGame) {
    return KDLobbySlot::FileKind(inSlot) == kkdlkHuman ? UIColour{1.0f, 0.0f, 0.0f, 1.0f} : UIColour{1.0f, 1.0f, 0.0f, 1.0f};
  }
  if (theKind == kkdlkObserver) return UIColour{0.0f, 1.0f, 0.0f, 1.0f};
  return UIColour{1.0f, 1.0f, 1.0f, 1.0f};
}

// Shows a row's civilization in its combo box and in the read-only label. The list depends on the
// starting epoch, so it is rebuilt on each call. The slot's stored civilization is only read here.
// The caller holds the set-up lock.
void LobbyRefreshCivilization(UIForm* inForm, const KDPlayerSlotOptions& inSlot, uint32_t inIndex,
                         const KDGameOptions& inSetup) {
  // The names come from the resource database; without it the controls stay as they are.
  if (gResource == nullptr) return;
  std::string theText;
  // Starting epoch 10 has no civilization to choose. The combo box is left alone, and only a
  // playing slot's label gets the "none" text.
  if (inSetup.mStartingEpoch > 9) {
    if (!KDLobbySlot::IsPlaying(inSlot)) return;
    theText = LobbyText(kLobbyNoCivilizationString);
  } else {
    std::vector<UWideString> theNames;
    KDCollectCivilizationNamesForEpoch(inSetup.mStartingEpoch, false, *gResource, theNames);
    std::vector<std::string> theLines;
    int32_t theEntry = -1;
    for (size_t i = 0; i < theNames.size(); ++i) {
      theLines.push_back(theNames[i].ToUTF8());
      // The list holds names while the slot holds a number, so each name is looked up again to
      // find the entry that matches the slot.
      if (KDFindCivilizationByName(theNames[i], *gResource) == static_cast<uint32_t>(inSlot.mCivilization)) {
        theEntry = static_cast<int32_t>(i);
      }
    }
    UIComboBox* const theCombo = LobbyCombo(inForm, kkdlcCivilization + inIndex);
    LobbyFillCombo(theCombo, theLines);
    // The slot's civilization is not offered in this epoch: the first entry is selected, and the
    // label says that there is none.
    if (theEntry < 0) {
      LobbySelect(theCombo, 0);
      theText = LobbyText(kLobbyNoCivilizationString);
    } else {
      LobbySelect(theCombo, theEntry);
      theText = theLines[static_cast<size_t>(theEntry)];
    }
  }
  LobbySetLabel(inForm, kkdlcCivilizationLabel + inIndex, theText);
}

// Gives a row its type, colour, team and civilization events. KDLobbyRefreshAll calls it for the
// slots played on this machine. inColour is the slot's present colour, from which the first click
// steps on.
void LobbyAttachRowEvents(UIForm* inForm, uint32_t inSlot, int32_t inColour) {
  SetControlTriggerEvent(inForm->GetControlByID(kkdlcType + inSlot), kuitrChanged,
                         new KDUIELERowChoice("KDUIELEChangePlayerType", inSlot));
  // A left click steps forward and a right click back. Each of the two events keeps its own
  // mCurrent, so both start from the same colour, and KDUIELEChangeColor::ProcessEvent keeps them
  // equal afterwards.
  auto* theColour = new KDUIELEChangeColor(inSlot, 1);
  theColour->mCurrent = inColour;
  SetControlTriggerEvent(inForm->GetControlByID(kkdlcColour + inSlot), kuitrReleased, theColour);
  auto* theBack = new KDUIELEChangeColor(inSlot, -1);
  theBack->mCurrent = inColour;
  SetControlTriggerEvent(inForm->GetControlByID(kkdlcColour + inSlot), kuitrRightReleased, theBack);
  SetControlTriggerEvent(inForm->GetControlByID(kkdlcTeam + inSlot), kuitrChanged,
                         new KDUIELERowChoice("KDUIELEChangeTeam", inSlot));
  SetControlTriggerEvent(inForm->GetControlByID(kkdlcCivilization + inSlot), kuitrChanged,
                         new KDUIELERowChoice("KDUIELEChooseCivilization", inSlot));
}

// Connects the option controls to KDUIELEOption. The control's id is passed as the event's slot,
// and ProcessEvent switches on that id, so a new option needs a line here and a case there.
void LobbyAttachOptionEvents(UIForm* inForm) {
  struct Option {
    const char* mName;
    uint32_t mControl;
  };
  for (const Option& theOption :
       {Option{"KDUIELEGameType", kkdlcGameType}, Option{"KDUIELEGameMapSize", kkdlcMapSize},
        Option{"KDUIELEGameEpochStart", kkdlcStartingEpoch}, Option{"KDUIELEEpochEnd", kkdlcEndingEpoch},
        Option{"KDUIELEGameUnitLimit", kkdlcUnitLimit}, Option{"KDUIELEGameSpeed", kkdlcSpeed},
        Option{"KDUIELEGameWondersForVictory", kkdlcWonders}, Option{"KDUIELEDeathMatch", kkdlcDeathMatch},
        Option{"KDUIELEGameRecordGames", kkdlcRecordGames}, Option{"KDUIELEGameRevealMap", kkdlcRevealMap},
        Option{"KDUIELEChangeVictory", kkdlcVictory}, Option{"KDUIELEGameLockTeams", kkdlcLockTeams},
        Option{"KDUIELEGameDifficulty", kkdlcDifficulty}}) {
    SetControlTriggerEvent(inForm->GetControlByID(theOption.mControl), kuitrChanged,
                           new KDUIELEOption(theOption.mName, theOption.mControl));
  }
  // These are buttons, so they act on release and not on a changed value.
  for (const uint32_t theButton : {kkdlcVariantText, kkdlcVariantOne, kkdlcVariantTwo}) {
    SetControlTriggerEvent(inForm->GetControlByID(theButton), kuitrReleased,
                           new KDUIELEOption("KDUIELEGameVariant", theButton));
  }
  // The event gets the map type's id for both buttons, so a click on the preview does the same as
  // one on the name: it opens the random-map form.
  for (const uint32_t theButton : {kkdlcMapType, kkdlcMapPreview}) {
    SetControlTriggerEvent(inForm->GetControlByID(theButton), kuitrReleased,
                           new KDUIELEOption("KDUIELEGameMapType", kkdlcMapType));
  }
}

// Shows a value in a check box without acting on it. Unlike LobbyShow, it needs a form that is not
// null.
void LobbySetCheckBox(UIForm* inForm, uint32_t inID, bool inTicked, bool inEnabled = true) {
  auto* theBox = inForm->GetControl<UICheckBox>(inID);
  if (theBox == nullptr) return;
  theBox->SetEnabled(inEnabled);
  // Showing a value is no choice: the box's event stays out of it.
  UIEvent* const theEvent = theBox->GetTriggerEvent(kuitrChanged);
  // The extra reference keeps the event alive while the box does not hold it. Without it, taking
  // the event off could free the object that is put back two steps later.
  if (theEvent != nullptr) theEvent->Reference();
  theBox->SetTriggerEvent(kuitrChanged, nullptr);
  if (theBox->GetChecked() != inTicked) theBox->SetChecked(inTicked);
  theBox->SetTriggerEvent(kuitrChanged, theEvent);
  if (theEvent != nullptr) theEvent->Dereference();
  // A ticked box has green text, an unticked one white.
  const UIColour theText = inTicked ? UIColour{0.0f, 1.0f, 0.0f, 1.0f} : UIColour{1.0f, 1.0f, 1.0f, 1.0f};
  theBox->SetColours(theText, theBox->GetBackColour());
}

// Redraws one row from the set-up; the caller holds the set-up lock. inChange uses the numbers of
// KDMPlayerInformation: 0 type, 1 ping, 2 colour, 3 team, 6 transfer, 7 civilization, 8 and 9
// ratings, while 11 redraws the whole row. Another number still updates the chat row and the
// low-memory warning.
void LobbyRefreshSlotLocked(UIForm* inForm, const KDGameOptions& inSetup, uint32_t inIndex, int32_t inChange) {
  const KDPlayerSlotOptions& theSlot = inSetup.mPlayerSlots[inIndex];
  const KDPlayerSlotOptions& theHost = inSetup.mPlayerSlots[0];
  const KDLobbyRowContext theContext = LobbyContext(inSetup);
  // What a row shows depends on the host's slot, the role, the game kind and the countdown as well
  // as on the slot, so it is worked out afresh on each call.
  const KDLobbyRowState theRow = KDLobbyComputeRow(theSlot, inIndex, theHost, theContext);
  const bool theAll = inChange == 11;
  // The chat event takes the sender's name from a row, so it has to be told which row is this
  // machine's.
  if (KDLobbySlot::IsLocal(theSlot) && theContext.IsMultiplayer() && sLobby.mChat != nullptr) {
    sLobby.mChat->SetRow(inIndex);
  }
  if (theAll || inChange == 0) {
    UIComboBox* const theType = LobbyCombo(inForm, kkdlcType + inIndex);
    // The list is rebuilt only when its variant differs from the one last filled.
    // KDLobbyInitializeForm sets the record back to 0, so a newly opened form gets its lists.
    if (sLobby.mTypeVariant[inIndex] != theRow.mTypeVariant) {
      LobbyFillCombo(theType, LobbyTypeEntries(theRow.mTypeVariant, theSlot));
      sLobby.mTypeVariant[inIndex] = theRow.mTypeVariant;
    }
    LobbySelect(theType, theRow.mTypeEntry);
    LobbySetLabel(inForm, kkdlcName + inIndex, LobbyNameText(theSlot, inSetup));
    LobbyShow(inForm, kkdlcType + inIndex, theRow.mTypeComboShown);
    LobbyShow(inForm, kkdlcName + inIndex, theRow.mNameLabelShown);
    const UIColour theText = LobbyTypeTextColour(theSlot, inSetup);
    // Both twins get the colour, so that it is right whichever of them is on show.
    for (const uint32_t theID : {kkdlcType + inIndex, kkdlcName + inIndex}) {
      if (UIControl* theControl = inForm->GetControlByID(theID)) theControl->SetColours(theText, theControl->GetBackColour());
    }
  }
  if (theAll || inChange == 2) {
    LobbyShowPair(inForm, kkdlcColour + inIndex, kkdlcColourLabel + inIndex, theRow.mColour);
    const KDColor theColour = KDColorTable::GetColor(KDLobbySlot::Colour(theSlot));
    const UIColour theBack{theColour.mRed, theColour.mGreen, theColour.mBlue, 1.0f};
    for (const uint32_t theID : {kkdlcColour + inIndex, kkdlcColourLabel + inIndex}) {
      if (UIControl* theControl = inForm->GetControlByID(theID)) theControl->SetColours(UIColour{}, theBack);
    }
    if (UIControl* theButton = inForm->GetControlByID(kkdlcColour + inIndex)) {
      // The colour may have been changed from elsewhere, so both click events are moved to it;
      // otherwise the next click would step from an old colour. A row without colour events is
      // passed over by the cast.
      for (const uint32_t theTrigger : {kuitrReleased, kuitrRightReleased}) {
        if (auto* theEvent = dynamic_cast<KDUIELEChangeColor*>(theButton->GetTriggerEvent(theTrigger))) {
          theEvent->mCurrent = KDLobbySlot::Colour(theSlot);
        }
      }
    }
  }
  if (theAll || inChange == 3) {
    LobbyShowPair(inForm, kkdlcTeam + inIndex, kkdlcTeamLabel + inIndex, theRow.mTeam);
    LobbySetLabel(inForm, kkdlcTeamLabel + inIndex, LobbyTeamText(theSlot.mTeam));
    // The team number is used directly as the entry number; see the list in KDLobbyInitializeForm.
    LobbySelect(LobbyCombo(inForm, kkdlcTeam + inIndex), theSlot.mTeam);
  }
  if (theAll || inChange == 7) {
    LobbyRefreshCivilization(inForm, theSlot, inIndex, inSetup);
    LobbyShowPair(inForm, kkdlcCivilization + inIndex, kkdlcCivilizationLabel + inIndex, theRow.mCivilization);
  }
  if (theAll || inChange == 1) {
    LobbyShow(inForm, kkdlcPing + inIndex, theRow.mPingShown);
    if (theRow.mPingShown) LobbySetLabel(inForm, kkdlcPing + inIndex, KDLobbyFormatPing(KDLobbySlot::Ping(theSlot)));
  }
  if (theAll || inChange == 8 || inChange == 9) {
    // The online service's ratings: the larger of the two on the button.
    const bool theRating = theRow.mRatingShown && gGameSpy != nullptr;
    LobbyShow(inForm, kkdlcRating + inIndex, theRating);
    // Null when no rating is to be shown, which skips the text as well.
    if (auto* const theButton = theRating ? inForm->GetControl<UIButton>(kkdlcRating + inIndex) : nullptr) {
      theButton->SetText(KDLobbyRatingText(theSlot));
    }
  }
  // A redraw only hides the bar. KDLobbyShowTransferState brings it back with the next progress
  // report.
  if (theAll || inChange == 6) LobbyShow(inForm, kkdlcTransferBar + inIndex, false);
  // A small machine is warned when three or more take part in a network
  // game (an unknown size warns nobody).
  uint32_t thePlayers = 0;
  // Counted on each call, whichever row is drawn, because the warning is about the whole game. A
  // slot that passes both tests still adds just one.
  for (const KDPlayerSlotOptions& theOther : inSetup.mPlayerSlots) {
    thePlayers += KDLobbySlot::IsPlaying(theOther) || KDLobbySlot::IsHuman(theOther) ? 1 : 0;
  }
  LobbyShow(inForm, kkdlcLowMemory,
            theContext.IsMultiplayer() && gPhysicalMemoryBytes != 0 && gPhysicalMemoryBytes < kLobbyLowMemoryBytes &&
                thePlayers >= 3);
}

/// The variant buttons: the host presses the button of the current variant
/// to change it; a locked set-up shows the text button alone, disabled.
void LobbyRefreshVariant(UIForm* inForm, int32_t inVariant, bool inLocked) {
  // A value other than 2 counts as the first variant, so the two buttons cannot both show.
  const bool theSecond = inVariant == 2;
  LobbyShow(inForm, kkdlcVariantOne, !inLocked && !theSecond);
  LobbyShow(inForm, kkdlcVariantTwo, !inLocked && theSecond);
  if (auto* theText = inForm->GetControl<UIButton>(kkdlcVariantText)) {
    theText->SetText(LobbyText(kLobbyVariantString + (theSecond ? 0 : 1)));
    theText->SetEnabled(!inLocked);
    theText->SetDisplayMode(1);
  }
}

/// The difficulty: a level 1..10 on the slider and its name in label 222;
/// an older set-up with only the three-way difficulty shows that one.
void LobbyRefreshDifficulty(UIForm* inForm, const KDGameOptions& inSetup, bool inLocked) {
  auto* theSlider = inForm->GetControl<UISlider>(kkdlcDifficulty);
  const int32_t theLevel = inSetup.mDifficultySlider;
  std::string theCaption = LobbyText(kLobbyDifficultyCaption);
  std::string theName;
  uint32_t thePosition = 0;
  // A level in range decides alone: level 7 puts the slider at 7 and names it with string 32756,
  // and the caption stays as it is.
  if (theLevel >= 1 && theLevel <= 10) {
    thePosition = static_cast<uint32_t>(theLevel);
    theName = LobbyText(kLobbyDifficultyString + static_cast<uint32_t>(theLevel));
  } else {
    const int32_t theIndex = inSetup.mDifficultyLevel;
    // Without a level, the older index is turned into a slider position. Indexes 0 to 4 have a
    // name, which is also added to the caption; index 2 reads string 32751. For another index,
    // caption and name are both empty.
    thePosition = static_cast<uint32_t>(KDSettingIndexToSliderValue(theIndex));
    if (theIndex >= 0 && theIndex < 5) {
      theName = LobbyText(kLobbyDifficultyString + static_cast<uint32_t>(theIndex));
      theCaption += theName;
    } else {
      theCaption.clear();
    }
  }
  if (theSlider != nullptr) {
    // Showing a value is no choice: the slider's event stays out of it.
    theSlider->SetPosition(thePosition);
    // A locked set-up hides the slider, while the name label below stays on show.
    theSlider->SetDisplayMode(inLocked ? 0 : 1);
  }
  LobbySetLabel(inForm, kkdlcDifficultyCaption, theCaption);
  LobbySetLabel(inForm, kkdlcDifficultyLabel, theName);
  LobbyShow(inForm, kkdlcDifficultyLabel, true);
}

/// The map's preview: while the options may change, on button 179 (which
/// opens the random-map form) for a random-map type; while they are locked,
/// on read-only bitmap 196, where a file's map that is no random-map type
/// shows the preview of "Random".
void LobbyRefreshMapPreview(UIForm* inForm, const KDGameOptions& inSetup, bool inLocked, bool inEnabled) {
  uint32_t theType = 0;
  // FindType returns 0 when it knows the name, and then theType holds the type's number.
  const bool theKnown = KDRandomMap::FindType(inSetup.mMapType, theType) == 0;
  LobbyShow(inForm, kkdlcMapPreview, !inLocked);
  // Hidden first; only the locked branch shows it again, and only once it has a drawing.
  LobbyShow(inForm, kkdlcMapPreviewBitmap, false);
  if (inLocked) {
    auto* const theBitmap = inForm->GetControl<UIPicture>(kkdlcMapPreviewBitmap);
    if (theBitmap == nullptr) return;
    // "Random" is looked up only if the map's own type is unknown, and its number then takes the
    // place of theType.
    const bool theFound = theKnown || KDRandomMap::FindType(UWideString("Random"), theType) == 0;
    theBitmap->SetDrawing(theFound ? KDRandomMapPreviewDrawing(theType, theBitmap->GetRectangle()) : nullptr);
    // A picture control without a drawing would show a blank plate.
    theBitmap->SetDisplayMode(theBitmap->GetDrawing() != nullptr ? 1 : 0);
    return;
  }
  auto* const theButton = inForm->GetControl<UIButton>(kkdlcMapPreview);
  if (theButton == nullptr) return;
  theButton->SetEnabled(inEnabled);
  // The pictures are taken off so that the preview of the type shown before does not stay on the
  // button.
  if (!theKnown) {
    theButton->SetPictures(nullptr, nullptr);
    return;
  }
  theButton->SetPictures(KDRandomMapPreviewDrawing(theType, theButton->GetRectangle()),
                         KDRandomMapPreviewDrawing(theType, theButton->GetRectangle(), 0.0f, 1.0f,
                                                   UIColour{0.7f, 0.7f, 0.7f, 1.0f}));
}

// Redraws the option half of the form from the set-up: for each option it sets both the control
// and its read-only label, then shows one of the two. The caller holds the set-up lock.
void LobbyRefreshOptionsLocked(UIForm* inForm, const KDGameOptions& inSetup) {
  const KDLobbyRole theRole = KDLobbyCurrentRole();
  // Here a single player counts as host as well: it means a machine that may decide the options.
  const bool theHost = theRole != KDLobbyRole::kClient;
  const bool theHostLocked = KDLobbySlot::IsLocked(inSetup.mPlayerSlots[0]);
  // One answer for most of the options. Game type and the recording box have rules of their own
  // further down.
  const bool theLocked = KDLobbyOptionsLocked(inSetup.mGameKind, theHost, theHostLocked, sLobby.mCountdownActive);
  const auto Pair = [&](uint32_t inCombo, uint32_t inLabel) {
    LobbyShowPair(inForm, inCombo, inLabel,
             theLocked ? KDLobbyControlMode::kReadOnly : KDLobbyControlMode::kEditable);
  };
  // Game type: only a network host may load a saved game or a scenario.
  const int32_t theKind = std::clamp(inSetup.mGameKind, 0, 2);
  static constexpr int32_t kEntryOfKind[] = {0, 2, 1};
  // Kinds and entries are numbered differently: kind 1, a scenario, is entry 2, and kind 2, a
  // saved game, is entry 1.
  if (theHost) LobbySelect(LobbyCombo(inForm, kkdlcGameType), kEntryOfKind[theKind]);
  // The same strings as kLobbyGameTypeStrings, but in the order of the kinds.
  static constexpr uint32_t kLabelOfKind[] = {31258, 31259, 31260};
  LobbySetLabel(inForm, kkdlcGameTypeLabel, LobbyText(kLabelOfKind[theKind]));
  // The game kind is not tested, so a host that has loaded a file can still choose entry 0 and go
  // back to a new game.
  const bool theTypeEditable =
      theHost && !theHostLocked && theRole == KDLobbyRole::kHost && !sLobby.mCountdownActive;
  LobbyShowPair(inForm, kkdlcGameType, kkdlcGameTypeLabel,
           theTypeEditable ? KDLobbyControlMode::kEditable : KDLobbyControlMode::kReadOnly);
  // Map size.
  LobbySelect(LobbyCombo(inForm, kkdlcMapSize), inSetup.mMapSize);
  LobbySetLabel(inForm, kkdlcMapSizeLabel, LobbyText(kLobbyMapSizeString + static_cast<uint32_t>(std::clamp(inSetup.mMapSize, 0, 4))));
  Pair(kkdlcMapSize, kkdlcMapSizeLabel);
  // Map type: its display name on the button that opens the random-map
  // form, which takes clicks only while the options may change.
  const bool theMapChoice = theHost && !theLocked && inSetup.mGameKind == kkdlgNewGame;
  if (auto* const theMapButton = inForm->GetControl<UIButton>(kkdlcMapType)) {
    theMapButton->SetText(UIMarkup::Escape(KDRandomMap::GetDisplayNameForType(inSetup.mMapType).ToUTF8()));
    theMapButton->SetEnabled(theMapChoice);
    SetButtonEnabledLook(theMapButton, theMapChoice);
  }
  LobbyRefreshMapPreview(inForm, inSetup, theLocked, theMapChoice);
  // Epochs.
  const int32_t theStarting = std::clamp(inSetup.mStartingEpoch, 5, 10);
  LobbySetLabel(inForm, kkdlcStartingEpochLabel,
           LobbyText(theStarting == 10 ? kLobbyLastEpochString : kLobbyEpochString + static_cast<uint32_t>(theStarting)));
  LobbySelect(LobbyCombo(inForm, kkdlcStartingEpoch), theStarting - 5);
  std::vector<std::string> theEndings;
  // The endings on offer depend on the starting epoch, so this list has to be worked out before
  // the ending epoch can be looked up in it.
  const std::vector<int32_t> theEpochs = KDLobbyEndingEpochs(theStarting);
  for (const int32_t theEpoch : theEpochs) theEndings.push_back(LobbyText(kLobbyEpochString + static_cast<uint32_t>(theEpoch)));
  UIComboBox* const theEnding = LobbyCombo(inForm, kkdlcEndingEpoch);
  // The number of lines tells whether the list has to be filled again, so a redraw with the same
  // endings leaves the box alone.
  if (theEnding != nullptr && theEnding->GetLineCount() != theEndings.size()) LobbyFillCombo(theEnding, theEndings);
  // The entry is the place in this list and not the epoch number. An ending epoch that is not on
  // offer leaves the selection as it was.
  const auto theEndingAt = std::find(theEpochs.begin(), theEpochs.end(), inSetup.mEndingEpoch);
  if (theEndingAt != theEpochs.end()) LobbySelect(theEnding, static_cast<int32_t>(theEndingAt - theEpochs.begin()));
  LobbySetLabel(inForm, kkdlcEndingEpochLabel,
           LobbyText(kLobbyEpochString + static_cast<uint32_t>(std::clamp(inSetup.mEndingEpoch, 5, 9))));
  Pair(kkdlcStartingEpoch, kkdlcStartingEpochLabel);
  Pair(kkdlcEndingEpoch, kkdlcEndingEpochLabel);
  // Unit limit.
  int32_t theMinimum = 0, theMaximum = 0;
  KDLobbyUnitLimitRange(theMinimum, theMaximum);
  UIComboBox* const theLimit = LobbyCombo(inForm, kkdlcUnitLimit);
  if (theLimit != nullptr) {
    // The entry is worked out from the lowest limit and the number of lines, so it fits only the
    // list that KDLobbyInitializeForm filled from the same range.
    LobbySelect(theLimit, KDLobbyUnitLimitEntry(theMinimum, theLimit->GetLineCount(), inSetup.mGameUnitLimit));
  }
  LobbySetLabel(inForm, kkdlcUnitLimitLabel, LobbyNumber(inSetup.mGameUnitLimit));
  Pair(kkdlcUnitLimit, kkdlcUnitLimitLabel);
  // Check boxes.
  LobbySetCheckBox(inForm, kkdlcWonders, inSetup.mWondersForVictory != 0, !theLocked);
  LobbySetCheckBox(inForm, kkdlcDeathMatch, inSetup.mStartingResources != 0, !theLocked);
  // Box 214 shows a saved game's flag unticked: recording starts afresh. A
  // scenario alone does not lock it.
  const bool theSavedGame = inSetup.mGameKind == kkdlgSavedGame;
  LobbySetCheckBox(inForm, kkdlcRecordGames, inSetup.mRecordGame != 0 && !theSavedGame,
                   !theSavedGame && theHost && !theHostLocked && !sLobby.mCountdownActive);
  LobbySetCheckBox(inForm, kkdlcRevealMap, inSetup.mRevealMap != 0, !theLocked);
  LobbySetCheckBox(inForm, kkdlcLockTeams, inSetup.mLockTeams != 0, !theLocked);
  LobbyRefreshVariant(inForm, inSetup.mGameVariant, theLocked);
  LobbyRefreshDifficulty(inForm, inSetup, theLocked);
  // Speed.
  const int32_t theSpeed = std::clamp(inSetup.mGameSpeed, 0, 3);
  LobbySelect(LobbyCombo(inForm, kkdlcSpeed), theSpeed);
  LobbySetLabel(inForm, kkdlcSpeedLabel, LobbyText(kLobbySpeedStrings[theSpeed]));
  Pair(kkdlcSpeed, kkdlcSpeedLabel);
  // The civilization choices follow the starting epoch.
  for (uint32_t i = 0; i < KDGameOptions::kkdgoNumberOfSlots; ++i) {
    if (KDLobbySlot::IsPlaying(inSetup.mPlayerSlots[i])) LobbyRefreshSlotLocked(inForm, inSetup, i, 7);
  }
  // The victory box is always ticked and hidden.
  LobbySetCheckBox(inForm, kkdlcVictory, true);
  LobbyShow(inForm, kkdlcVictory, false);
}

/// The seed that ORVANE_GAME_SEED names, so that a test run can play one
/// game twice alike: a decimal number from 1 to 2^32 - 1, else none.
bool LobbyReadSeedSetting(uint32_t& outSeed) {
  const char* const theSetting = std::getenv("ORVANE_GAME_SEED");
  // Ten digits are enough for 4294967295. Refusing longer text up front also means that the 64-bit
  // sum below cannot overflow.
  if (theSetting == nullptr || *theSetting == '\0' || std::strlen(theSetting) > 10) return false;
  uint64_t theValue = 0;
  for (const char* c = theSetting; *c != '\0'; ++c) {
    // Digits only: a sign, a space or a trailing letter makes the whole setting count as absent.
    if (*c < '0' || *c > '9') return false;
    // Builds the number digit by digit: "120" gives 1, then 12, then 120.
    theValue = theValue * 10 + static_cast<uint64_t>(*c - '0');
  }
  // Ten digits can still be too large, as 4294967296 is. outSeed is written only after this test,
  // so a refused setting leaves it unchanged.
  if (theValue == 0 || theValue > UINT32_MAX) return false;
  outSeed = static_cast<uint32_t>(theValue);
  return true;
}

/// Tells every machine to start loading, with the humans counted and a fresh seed.
void LobbySendStartLoading(UIForm* inForm, uint32_t inHumans) {
  // A fresh seed from the clock, unless the player fixed one or the
  // environment names one; the seed used is remembered either way.
  KDPreferenceData& thePreferences = gPreferences.GetData();
  // Starts with the remembered seed, which is the one used when the player has fixed it.
  uint32_t theSeed = thePreferences.mGameSeed;
  // The order decides who wins: a fixed seed first, then the environment, which is not even read
  // if the seed is fixed, and last the clock.
  if (thePreferences.mFixedGameSeed == 0 && !LobbyReadSeedSetting(theSeed)) {
    // One step of the generator spreads out clock values that lie close together: 1000 becomes
    // 48271000.
    std::minstd_rand theGenerator(sClock());
    theSeed = static_cast<uint32_t>(theGenerator());
    if (theSeed == 0) theSeed = 1;
  }
  // Kept in the preferences, so a player who then fixes the seed gets this game's seed again.
  thePreferences.mGameSeed = theSeed;
  if (inForm != nullptr) {
    // Loading has begun everywhere: there is no way back to the lobby.
    if (auto* theCancel = inForm->GetControl<UIButton>(kkdlcCancel)) {
      theCancel->SetEnabled(false);
      SetButtonEnabledLook(theCancel, false);
    }
  }
  // The host whose address file names where results go reports the game
  // it starts; its choice stays on this machine.
  {
    KDGameOptions& theOptions = KDGetWorldGameOptions();
    // Held for this one field and let go before the message goes out, since a single player's
    // machine may run the message at once.
    TSWriteLockGuard theGuard(*theOptions.GetLock());
    theOptions.mReportResults = KDPGSHasReportAddress() ? 1 : 0;
  }
  ESDebugOut("KDMStartLoading: %u humans, seed %u\n", inHumans, theSeed);
  LobbySendToAll(new KDMStartLoading(static_cast<uint8_t>(inHumans), theSeed, nullptr));
}

// Puts a line without a sender into this machine's chat display only; nothing is sent. Without an
// interface thread the line is dropped.
void LobbyShowChatLine(const std::string& inText) {
  if (gUserInterfaceThread == nullptr) return;
  auto* theAction = new KDAAddChatMessage(UWideString(), UWideString(inText), 1, true);
  gUserInterfaceThread->QueueAction(theAction);
  // Gives up the reference from creation, now that the action is in the queue.
  theAction->Dereference();
}

/// The countdown speaks in the channel's chat box while its tab shows.
void LobbyShowCountdownLine(const std::string& inText) {
  if (!KDLobbyOnlineCountdownLine(inText)) LobbyShowChatLine(inText);
}

/// Game type entry 1 (saved game) or 2 (scenario) opens form 4 on that
/// list; entry 0 turns a loaded file back into a new game.
void LobbyChooseGameType(KDGameOptions& ioSetup, int32_t inEntry) {
  int32_t theKind = kkdlgNewGame;
  {
    // Read under a short lock of its own. The branches below open a form or take the write lock,
    // and neither should happen while this one is held.
    TSReadLockGuard theGuard(*ioSetup.GetLock());
    theKind = ioSetup.mGameKind;
  }
  if (inEntry == 1 || inEntry == 2) {
    UIForm* const theList = gUIManager != nullptr ? gUIManager->GetFormByID(kLobbyFileListForm) : nullptr;
    if (theList == nullptr) return;
    // The event is told both the kind to list and the kind the set-up has now.
    auto* theOpen = new KDUIELEFileList(KDUIELEFileList::kOpen, inEntry == 1 ? kkdlgSavedGame : kkdlgScenario, theKind);
    // Set before the form is pushed, so that the form has it when it opens.
    theList->SetFormOpenEvent(theOpen);
    theOpen->Dereference();
    gUIManager->Push(theList, true);
    return;
  }
  // Nothing to do if no entry is selected (-1) or the set-up is a new game already.
  if (inEntry != 0 || theKind == kkdlgNewGame) return;
  UWideString theMapType;
  {
    TSWriteLockGuard theGuard(*ioSetup.GetLock());
    KDGameOptions theCopy(ioSetup);
    theCopy.mGameKind = kkdlgNewGame;
    ioSetup.Copy(theCopy);
    // Copied out while the lock is held, because the message with the map type is sent after the
    // lock has gone.
    theMapType = ioSetup.mMapType;
    KDLobbyTellRoomKeys(ioSetup, kkdlrkMap, theMapType);
  }
  LobbySendToAll(new KDMGameOptions(kkdgoGameKind, 0, UWideString()));
  LobbySendToAll(new KDMGameOptions(kkdgoMapType, 0, theMapType));
  // Leaving a loaded file unlocks options and changes what the rows offer, so both halves of the
  // form are redrawn.
  KDLobbyRefreshEverything(false);
}
}  // namespace

// ------------------------------------------------------------------ state
bool KDLobbyIsCountdownActive() { return sLobby.mCountdownActive; }
// Clears the flag and nothing else: no message, no redraw, and the timer object keeps its state.
// KDLobbyCountdownChanged is the full way to stop a countdown.
void KDLobbyClearCountdown() { sLobby.mCountdownActive = false; }

// Derived from the communications object on each call and not stored, so it follows the session.
// With no communications object the answer is single player.
KDLobbyRole KDLobbyCurrentRole() {
  if (gCommunications != nullptr && gCommunications->IsClient()) return KDLobbyRole::kClient;
  // A server object alone does not make a network host, because it must also be set up for several
  // players.
  if (auto* theServer = dynamic_cast<KDServer*>(gCommunications); theServer != nullptr && theServer->mMultiplayerSetup) {
    return KDLobbyRole::kHost;
  }
  return KDLobbyRole::kSinglePlayer;
}

// Null brings back the real clock, so sClock can be called without a check.
void KDLobbySetClock(uint32_t (*inClock)()) { sClock = inClock != nullptr ? inClock : &TMGetTime; }

// The first handler stays: if the lobby hook is already filled, nothing changes and mInstalled
// remains as it was.
void KDLobbyInstall() {
  KDScreenHooks& theHooks = KDGetScreenHooks();
  if (theHooks.mLobby) return;
  theHooks.mLobby = &KDLobbyHandleMessage;
  sLobby.mInstalled = true;
}

void KDLobbyRelease() {
  using Handler = void (*)(uint32_t, uintptr_t, uintptr_t);
  std::function<void(uint32_t, uintptr_t, uintptr_t)>& theHook = KDGetScreenHooks().mLobby;
  // target gives a pointer only if the hook holds a plain function of exactly this type. It is
  // null for an empty hook or another kind of callable, hence the test below.
  const Handler* const theTarget = theHook.target<Handler>();
  if (sLobby.mInstalled && theTarget != nullptr && *theTarget == &KDLobbyHandleMessage) theHook = nullptr;
  // Also forgets the borrowed event and form pointers, which must not outlive the form.
  sLobby = LobbyState{};
}

// The one entrance for lobby messages. inA and inB change their meaning with the id: slot and
// change kind, slot and percent, or seconds and a flag for the first tick.
void KDLobbyHandleMessage(uint32_t inID, uintptr_t inA, uintptr_t inB) {
  switch (inID) {
    case kkduiLobbyForm: {
      // The join-or-host action opens the lobby as host (inA 1) or joiner.
      UIForm* const theForm = LobbyForm();
      if (theForm == nullptr || gUIManager == nullptr) return;
      // A countdown flag left from an earlier lobby would lock the newly opened one.
      sLobby.mCountdownActive = false;
      auto* theOpen = new KDUIELEActivate(inA != 0 ? KDLobbyRole::kHost : KDLobbyRole::kClient);
      // Set before the push, so that KDUIELEActivate is on the form when it opens.
      theForm->SetFormOpenEvent(theOpen);
      theOpen->Dereference();
      if (!gUIManager->IsFormVisible(theForm)) gUIManager->Push(theForm, true);
      return;
    }
    case kkduiLobbyRefreshSlot:
      // Checked before the cast to 32 bits, so a large value cannot be cut down to a valid slot.
      if (inA < KDGameOptions::kkdgoNumberOfSlots) KDLobbyRefreshSlot(static_cast<uint32_t>(inA), static_cast<int32_t>(inB));
      return;
    case kkduiLobbyRefreshOptions: KDLobbyRefreshOptions(); return;
    case kkduiLobbyRefreshAll: KDLobbyRefreshAll(); return;
    case kkduiLobbySlotState:
      KDLobbyShowTransferState(static_cast<uint32_t>(inA), static_cast<uint32_t>(inB));
      return;
    case kkduiLobbyCountdownChanged: KDLobbyCountdownChanged(); return;
    case kkduiLobbyCountdownTick: KDLobbyCountdownTick(static_cast<uint32_t>(inA), inB != 0); return;
    default: return;
  }
}

// ------------------------------------------------------------- activation
void KDLobbyInitializeForm(UIForm* inForm) {
  if (inForm == nullptr) return;
  sLobby.mForm = inForm;
  // The entry number is the stored team: 0 for none, 1 to 4, and 5 for random.
  // LobbyRefreshSlotLocked selects by mTeam and KDUIELERowChoice stores the entry as mTeam, so a
  // changed order would break both.
  std::vector<std::string> theTeams{LobbyText(kLobbyNoTeamString), "1", "2", "3", "4", LobbyText(kLobbyRandomTeamString)};
  for (uint32_t s = 0; s < KDGameOptions::kkdgoNumberOfSlots; ++s) LobbyFillCombo(LobbyCombo(inForm, kkdlcTeam + s), theTeams);
  std::vector<std::string> theLines;
  for (uint32_t i = 0; i < 5; ++i) theLines.push_back(LobbyText(kLobbyMapSizeString + i));
  LobbyFillCombo(LobbyCombo(inForm, kkdlcMapSize), theLines);
  theLines.clear();
  // Entries 0 to 4 are epochs 5 to 9, and the extra line after the loop is entry 5 for epoch 10.
  for (uint32_t theEpoch = 5; theEpoch <= 9; ++theEpoch) theLines.push_back(LobbyText(kLobbyEpochString + theEpoch));
  theLines.push_back(LobbyText(kLobbyLastEpochString));
  LobbyFillCombo(LobbyCombo(inForm, kkdlcStartingEpoch), theLines);
  theLines.clear();
  int32_t theMinimum = 0, theMaximum = 0;
  KDLobbyUnitLimitRange(theMinimum, theMaximum);
  for (const int32_t theLimit : KDLobbyUnitLimitEntries(theMinimum, theMaximum)) theLines.push_back(LobbyNumber(theLimit));
  LobbyFillCombo(LobbyCombo(inForm, kkdlcUnitLimit), theLines);
  theLines.clear();
  for (const uint32_t theSpeed : kLobbySpeedStrings) theLines.push_back(LobbyText(theSpeed));
  LobbyFillCombo(LobbyCombo(inForm, kkdlcSpeed), theLines);
  theLines.clear();
  for (const uint32_t theType : kLobbyGameTypeStrings) theLines.push_back(LobbyText(theType));
  LobbyFillCombo(LobbyCombo(inForm, kkdlcGameType), theLines);
  // The type lists are not filled here, as they depend on each slot. Setting the record to 0 makes
  // the first redraw fill them.
  sLobby.mTypeVariant.fill(0);
  LobbyShow(inForm, kkdlcHelp, true);
  sLobby.mCountdownActive = false;
}

// The three roles share one class and differ in the event's name and in mRole, which ProcessEvent
// goes by.
KDUIELEActivate::KDUIELEActivate(KDLobbyRole inRole)
    : KDUIELobbyEvent(inRole == KDLobbyRole::kSinglePlayer ? "KDUIELEActivateSinglePlayer"
                      : inRole == KDLobbyRole::kHost       ? "KDUIELEActivateMultiPlayerServer"
                                                           : "KDUIELEActivateMultiPlayerClient"),
      mRole(inRole) {}

// Sets the form up for one role: fixed lists first, then buttons, chat, ratings and the form's own
// events, and last a full refresh that fills in the values and attaches the row and option events.
int32_t KDUIELEActivate::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr) return kuieFailed;
  KDLobbyInitializeForm(inForm);
  SetControlTriggerEvent(inForm->GetControlByID(kkdlcCancel), kuitrReleased, new KDUIELECancel());
  const bool theNetwork = mRole != KDLobbyRole::kSinglePlayer;
  // A joiner gets no Start event, which also removes one left from an earlier game that this
  // machine hosted.
  SetControlTriggerEvent(inForm->GetControlByID(kkdlcStart), kuitrReleased,
                         mRole != KDLobbyRole::kClient ? new KDUIELEStart() : nullptr);
  LobbyShow(inForm, kkdlcStart, mRole != KDLobbyRole::kClient);
  LobbyShow(inForm, kkdlcChatBox, theNetwork);
  LobbyShow(inForm, kkdlcChatLines, theNetwork);
  LobbyShow(inForm, 6, theNetwork);
  // Each role has its own look; the lag button shows only when a peer lags.
  if (UIBackground* theNetworkLook = inForm->GetBackgroundByID(kLobbyNetworkBackground)) theNetworkLook->SetShown(theNetwork);
  if (UIBackground* theLocalLook = inForm->GetBackgroundByID(kLobbyLocalBackground)) theLocalLook->SetShown(!theNetwork);
  LobbyShow(inForm, kLobbyLagButton, false);
  // LobbySendStartLoading disables Cancel when a game starts, so it has to be enabled again for
  // the next lobby.
  if (auto* theCancel = inForm->GetControl<UIButton>(kkdlcCancel)) {
    theCancel->SetEnabled(true);
    SetButtonEnabledLook(theCancel, true);
  }
  // Cleared first, so that a single player's lobby does not keep a pointer to the chat event of an
  // earlier network game.
  sLobby.mChat = nullptr;
  if (theNetwork) {
    auto* theChat = new KDUIELEChat();
    sLobby.mChat = theChat;
    SetControlTriggerEvent(inForm->GetControlByID(kkdlcChatBox), kuitrEntered, theChat);
    // Typing goes to the chat box unless the player picks another control.
    inForm->SetFocus(inForm->GetControlByID(kkdlcChatBox));
  }
  for (uint32_t s = 0; s < kkdlShownRows; ++s) {
    SetControlTriggerEvent(inForm->GetControlByID(kkdlcRating + s), kuitrReleased, new KDUIELERatingClick(s));
  }
  KDLobbyActivateOnline(inForm, mRole == KDLobbyRole::kHost);
  // The host always sits in slot 0.
  if (mRole == KDLobbyRole::kHost) LobbySendOwnRatings(0);
  auto* theClose = new KDUIELECloseForm();
  inForm->SetFormCloseEvent(theClose);
  theClose->Dereference();
  // Cleared before the role is tested, so that a joiner has no pointer to an earlier host's
  // countdown.
  sLobby.mUpdate = nullptr;
  if (mRole != KDLobbyRole::kClient) {
    // The host's countdown runs on the form's updates.
    auto* theUpdate = new KDUIELEUpdate();
    sLobby.mUpdate = theUpdate;
    inForm->SetFormUpdateEvent(theUpdate);
    theUpdate->Dereference();
  } else {
    // A joiner does not run the countdown itself but follows the host's ticks, so an older update
    // event has to go.
    inForm->SetFormUpdateEvent(nullptr);
  }
  // Comes last because it redraws with the state set above; true also attaches the row and option
  // events.
  KDLobbyRefreshEverything(true);
  return kuieDone;
}

// --------------------------------------------------------------- refreshes
void KDLobbyRefreshSlot(uint32_t inSlot, int32_t inChangeKind) {
  UIForm* const theForm = LobbyForm();
  // A hidden lobby is not redrawn, as opening it refreshes everything anyway. The slot is checked
  // here because the inner function indexes with it unchecked.
  if (!LobbyVisible() || theForm == nullptr || inSlot >= KDGameOptions::kkdgoNumberOfSlots) return;
  const KDGameOptions& theSetup = LobbySetup();
  TSReadLockGuard theGuard(*theSetup.GetLock());
  LobbyRefreshSlotLocked(theForm, theSetup, inSlot, inChangeKind);
}

// Stores the random-map type by name and tells the other machines. An unknown number, or the type
// already set, changes nothing and sends nothing.
void KDLobbyChooseMapType(uint32_t inType) {
  if (inType >= KDRandomMap::GetNumberOfTypes()) return;
  const UWideString theName = KDRandomMap::GetTypeName(inType);
  KDGameOptions& theSetup = LobbySetup();
  {
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    if (theSetup.mMapType == theName) return;
    theSetup.SetMapType(theName);
  }
  // Sent once the lock is let go: a single player's own machine runs the
  // message at once, under that lock.
  LobbySendToAll(new KDMGameOptions(kkdgoMapType, static_cast<int32_t>(inType), theName));
}

void KDLobbyRefreshOptions() {
  UIForm* const theForm = LobbyForm();
  if (!LobbyVisible() || theForm == nullptr) return;
  const KDGameOptions& theSetup = LobbySetup();
  TSReadLockGuard theGuard(*theSetup.GetLock());
  LobbyRefreshOptionsLocked(theForm, theSetup);
}

// Attaches events and redraws no values. This machine's own rows get the full set; a host or
// single player also gets the option events and may change the other rows. A joiner can therefore
// change only its own row.
void KDLobbyRefreshAll() {
  UIForm* const theForm = LobbyForm();
  if (!LobbyVisible() || theForm == nullptr) return;
  const KDGameOptions& theSetup = LobbySetup();
  TSReadLockGuard theGuard(*theSetup.GetLock());
  for (uint32_t s = 0; s < KDGameOptions::kkdgoNumberOfSlots; ++s) {
    const KDPlayerSlotOptions& theSlot = theSetup.mPlayerSlots[s];
    if (KDLobbySlot::IsLocal(theSlot)) LobbyAttachRowEvents(theForm, s, KDLobbySlot::Colour(theSlot));
  }
  if (KDLobbyCurrentRole() != KDLobbyRole::kClient) {
    LobbyAttachOptionEvents(theForm);
    // The host changes the other rows' kinds.
    for (uint32_t s = 1; s < KDGameOptions::kkdgoNumberOfSlots; ++s) {
      // The other rows get type, team and civilization events but no colour events: a player's
      // colour is chosen on that player's machine.
      if (!KDLobbySlot::IsLocal(theSetup.mPlayerSlots[s])) {
        SetControlTriggerEvent(theForm->GetControlByID(kkdlcType + s), kuitrChanged,
                               new KDUIELERowChoice("KDUIELEChangePlayerType", s));
        SetControlTriggerEvent(theForm->GetControlByID(kkdlcTeam + s), kuitrChanged,
                               new KDUIELERowChoice("KDUIELEChangeTeam", s));
        SetControlTriggerEvent(theForm->GetControlByID(kkdlcCivilization + s), kuitrChanged,
                               new KDUIELERowChoice("KDUIELEChooseCivilization", s));
      }
    }
  }
}

// Redraws all rows and then the options under one read lock, so that the form shows a single state
// of the set-up. inAll also attaches the events again.
void KDLobbyRefreshEverything(bool inAll) {
  UIForm* const theForm = LobbyForm();
  if (!LobbyVisible() || theForm == nullptr) return;
  {
    const KDGameOptions& theSetup = LobbySetup();
    TSReadLockGuard theGuard(*theSetup.GetLock());
    for (uint32_t s = 0; s < KDGameOptions::kkdgoNumberOfSlots; ++s) LobbyRefreshSlotLocked(theForm, theSetup, s, 11);
    LobbyRefreshOptionsLocked(theForm, theSetup);
  }
  // Called after the block above has let the lock go, since it takes the same lock itself.
  if (inAll) KDLobbyRefreshAll();
}

// Shows how far a file has got on its way to a joiner. Slot 0 is refused because files come from
// the host.
void KDLobbyShowTransferState(uint32_t inSlot, uint32_t inPercent) {
  UIForm* const theForm = LobbyForm();
  if (!LobbyVisible() || theForm == nullptr || inSlot == 0 || inSlot >= KDGameOptions::kkdgoNumberOfSlots) return;
  auto* theBar = theForm->GetControl<UIStatusBar>(kkdlcTransferBar + inSlot);
  // Both ends hide the bar: 0 means that there is no transfer, 100 or more that it is complete. A
  // value between, such as 45, is shown as it is.
  if (inPercent == 0 || inPercent >= 100) {
    if (theBar != nullptr) theBar->SetDisplayMode(0);
    // Only completion clears the slot's transfer value, and only on the machine that holds the
    // set-up for the others; 0 leaves the value alone.
    if (inPercent >= 100 && KDLobbyCurrentRole() != KDLobbyRole::kClient) {
      KDGameOptions& theSetup = LobbySetup();
      TSWriteLockGuard theGuard(*theSetup.GetLock());
      theSetup.mPlayerSlots[inSlot].mValueA = 0;  // the transfer is done
    }
    return;
  }
  if (theBar != nullptr) {
    theBar->SetValue(static_cast<int32_t>(inPercent));
    theBar->SetDisplayMode(1);
  }
}

// -------------------------------------------------------------- countdown
void KDLobbyCountdownTick(uint32_t inSeconds, bool inFirst) {
  // String 30534 takes the seconds left as its one number.
  std::string theLine = LobbyText(kkdlsCountdownSecond);
  // The number is put in by hand, so the translated text is never used as a format string. A text
  // without the mark gets the number at its end: 5 adds " 5".
  const size_t theAt = theLine.find("%d");
  if (theAt != std::string::npos) {
    theLine.replace(theAt, 2, std::to_string(inSeconds));
  } else {
    theLine += " " + std::to_string(inSeconds);
  }
  LobbyShowCountdownLine(theLine);
  ESDebugOut("KDLobbyCountdownTick: %u\n", inSeconds);
  // A joiner learns of the countdown from its first tick, and the redraw then locks its controls.
  // The host has done the same in KDUIELEStart.
  if (inFirst && KDLobbyCurrentRole() == KDLobbyRole::kClient) {
    sLobby.mCountdownActive = true;
    KDLobbyRefreshEverything(false);
  }
}

// Stops a running countdown on this machine: the host's timer is reset and Start comes back, then
// the flag is cleared and the form redrawn.
void KDLobbyCountdownChanged() {
  // Makes a second call do nothing. KDUIELECancel both sends the cancel message and calls this
  // directly, so it may be reached twice.
  if (!sLobby.mCountdownActive) return;
  if (KDLobbyCurrentRole() != KDLobbyRole::kClient) {
    if (sLobby.mUpdate != nullptr) sLobby.mUpdate->GetCountdown().Reset(sClock());
    LobbyShow(LobbyForm(), kkdlcStart, true);
    // The channel tab opens again with Start: a countdown its last check
    // stopped would otherwise leave it shut for good.
    KDLobbyEnableChannelTab(LobbyForm(), true);
    LobbyShowCountdownLine(LobbyText(kkdlsCountdownCancelled));
  }
  // Cleared before the redraw, which reads the flag to decide what is locked.
  sLobby.mCountdownActive = false;
  KDLobbyRefreshEverything(false);
}

// ------------------------------------------------------------------ start
bool KDLobbyValidateStart() {
  const KDGameOptions& theSetup = LobbySetup();
  // Failures are gathered as text under the lock and shown after it, so no message box opens while
  // the set-up is locked.
  std::vector<std::string> theFailures;
  bool theLoaded = false;
  {
    TSReadLockGuard theGuard(*theSetup.GetLock());
    theLoaded = theSetup.mGameKind == kkdlgSavedGame || theSetup.mGameKind == kkdlgScenario;
    std::vector<uint32_t> theIDs;
    // A loaded file and a new game have different checks, while the check for files still under
    // way applies to both.
    if (theLoaded) {
      std::string theFailure = KDLobbyCheckLoadedFile(theSetup.mGameKind, theSetup.mMapType, theSetup.mPlayerSlots);
      if (!theFailure.empty()) theFailures.push_back(std::move(theFailure));
    } else if (theSetup.mGameKind == kkdlgNewGame) {
      // The last argument tells the check whether this is a network game that this machine hosts.
      theIDs = KDLobbyCheckNewGameSetup(theSetup.mPlayerSlots, KDLobbyCurrentRole() == KDLobbyRole::kHost);
    }
    const std::vector<uint32_t> theTransfers = KDLobbyCheckTransfers(theSetup.mPlayerSlots);
    theIDs.insert(theIDs.end(), theTransfers.begin(), theTransfers.end());
    for (const uint32_t theID : theIDs) theFailures.push_back(LobbyText(theID));
  }
  for (const std::string& theFailure : theFailures) LobbyShowMessage(theFailure);
  // When a loaded game cannot start, the transfer bars are hidden on every row.
  if (!theFailures.empty() && theLoaded) {
    for (uint32_t s = 0; s < KDGameOptions::kkdgoNumberOfSlots; ++s) LobbyShow(LobbyForm(), kkdlcTransferBar + s, false);
  }
  return theFailures.empty();
}

// The last step before loading, reached from the end of the countdown or directly from Start.
// Returns false if the game could not start.
bool KDLobbyBeginLoading(UIForm* inForm) {
  // Checked again although Start did so before, because players may leave or slots change while
  // the countdown runs.
  if (!KDLobbyValidateStart()) {
    // The other machines locked their controls for the countdown, so they have to hear that it is
    // off.
    LobbySendToAll(new KDMCancelCountdownTimer());
    return false;
  }
  // Closed before the humans are counted, so that a late joiner cannot make the count wrong.
  if (auto* theServer = dynamic_cast<KDServer*>(gCommunications)) theServer->AllowNewPlayers(false);
  uint32_t theHumans = 0;
  {
    const KDGameOptions& theSetup = LobbySetup();
    TSReadLockGuard theGuard(*theSetup.GetLock());
    theHumans = KDLobbyCountHumans(theSetup.mPlayerSlots);
    // A new game's set-up is remembered in the preferences; one that came from a file is not.
    if (theSetup.mGameKind == kkdlgNewGame) gPreferences.GetData().mGameOptions.Copy(theSetup);
  }
  LobbySendStartLoading(inForm, theHumans);
  sLobby.mCountdownActive = false;
  return true;
}

// Checks the set-up, then either starts the countdown or loads at once. The countdown gives other
// people time to object, so it is used only with more than one human.
int32_t KDUIELEStart::ProcessEvent(UIForm* inForm, uintptr_t) {
  // A second press while the countdown runs must not start it again.
  if (sLobby.mCountdownActive) return kuieDone;
  if (!KDLobbyValidateStart()) return kuieDone;
  uint32_t theHumans = 0;
  {
    const KDGameOptions& theSetup = LobbySetup();
    TSReadLockGuard theGuard(*theSetup.GetLock());
    theHumans = KDLobbyCountHumans(theSetup.mPlayerSlots);
  }
  // One human with any number of computers loads directly, and so does a form that has no update
  // event to run a countdown.
  if (theHumans > 1 && sLobby.mUpdate != nullptr) {
    sLobby.mUpdate->GetCountdown().Start(sClock());
    sLobby.mCountdownActive = true;
    // Redrawn after the flag is set, which is what locks the options and rows.
    KDLobbyRefreshEverything(false);
  } else {
    KDLobbyBeginLoading(inForm);
  }
  LobbyShow(inForm, kkdlcStart, false);
  KDLobbyEnableChannelTab(inForm, false);
  return kuieDone;
}

int32_t KDUIELECloseForm::ProcessEvent(UIForm* inForm, uintptr_t) {
  // The countdown and the chat row live in events the form held.
  if (inForm != nullptr) inForm->SetFormUpdateEvent(nullptr);
  // Both are borrowed pointers to events of the form. They are cleared so that nothing uses them
  // after the form has let the events go.
  sLobby.mUpdate = nullptr;
  sLobby.mChat = nullptr;
  return kuieDone;
}

// Called on the form's updates. The countdown decides from the clock when a second is to be
// announced and when it is over, and calls one of the two functions below.
int32_t KDUIELEUpdate::Poll(UIForm* inForm, uintptr_t) {
  if (!sLobby.mCountdownActive) return kuieDone;
  mCountdown.Update(
      sClock(),
      [](uint32_t inSeconds, bool inFirst) {
        // The second value is 1 on the first tick only, and a joiner takes that as the sign to
        // lock its controls.
        LobbySendToAll(new KDMUpdateCountdownTimer(static_cast<int32_t>(inSeconds), inFirst ? 1 : 0));
      },
      [inForm] { KDLobbyBeginLoading(inForm); });
  return kuieDone;
}

// During a countdown the host's Cancel only stops it, and a second press leaves. A joiner's Cancel
// leaves in either case.
int32_t KDUIELECancel::ProcessEvent(UIForm*, uintptr_t) {
  const bool theClient = KDLobbyCurrentRole() == KDLobbyRole::kClient;
  if (sLobby.mCountdownActive) {
    // The other machines are told first, then this one is put back.
    LobbySendToAll(new KDMCancelCountdownTimer());
    KDLobbyCountdownChanged();
    sLobby.mCountdownActive = false;
    // The host stays to set the game up again; a joiner that stops the
    // countdown also leaves.
    if (!theClient) return kuieDone;
  }
  if (theClient) {
    LobbySendToAll(new KDMCancelCountdownTimer());
    // A file still coming from the host is not wanted any more.
    if (auto* theClient = dynamic_cast<KDClient*>(gCommunications)) theClient->DisconnectFromXfer();
  }
  // A hosted online room closes with its lobby.
  KDLobbyLeaveHostedRoom();
  // A joiner tells the host it leaves; the host removes its own connection,
  // which ends the session for everyone.
  if (KDLobbyCurrentRole() != KDLobbyRole::kSinglePlayer) KDHandleLostConnection();
  // The form is not closed directly here: the interface thread is asked to do it, so without that
  // thread nothing more can be done.
  if (gUserInterfaceThread == nullptr) return kuieDone;
  // A game started from the command line ends the program here and does not go back to an earlier
  // form.
  if (gStartedFromCommandLine != 0) {
    gUserInterfaceThread->PostQuit();
  } else {
    gUserInterfaceThread->PostPopForm(nullptr, true);
  }
  return kuieDone;
}

// ------------------------------------------------------------------- chat
int32_t KDUIELERatingClick::ProcessEvent(UIForm*, uintptr_t) {
  // A message box would get in the way of a running countdown.
  if (KDLobbyIsCountdownActive()) return kuieDone;
  if (mSlot >= KDGameOptions::kkdgoNumberOfSlots) return kuieDone;
  KDGameOptions& theSetup = LobbySetup();
  int32_t theA = 0, theB = 0;
  {
    // Both numbers are copied out, so that the box opens without the lock.
    TSReadLockGuard theGuard(*theSetup.GetLock());
    theA = KDLobbySlot::RatingA(theSetup.mPlayerSlots[mSlot]);
    theB = KDLobbySlot::RatingB(theSetup.mPlayerSlots[mSlot]);
  }
  LobbyShowMessage(LobbyText(34432) + std::to_string(theB) + "\n" + LobbyText(34433) + std::to_string(theA));
  return kuieDone;
}

// Sends the typed line. The online channel gets the first chance to take it; otherwise it goes to
// the other machines and into this machine's own chat display.
int32_t KDUIELEChat::ProcessEvent(UIForm* inForm, uintptr_t) {
  auto* theBox = inForm != nullptr ? inForm->GetControl<UIEditBox>(kkdlcChatBox) : nullptr;
  if (theBox == nullptr) return kuieDone;
  const std::string theLine = theBox->GetText();
  // Emptied as soon as the text is copied, so the box is ready for the next line however this one
  // is handled.
  theBox->SetText("");
  if (theLine.empty()) return kuieDone;
  UWideString theName;
  {
    const KDGameOptions& theSetup = LobbySetup();
    TSReadLockGuard theGuard(*theSetup.GetLock());
    // The row is set by LobbyRefreshSlotLocked. A row out of range leaves the name empty and the
    // line is still sent.
    if (mSlot < KDGameOptions::kkdgoNumberOfSlots) theName = theSetup.mPlayerSlots[mSlot].mName;
  }
  // The sender is drawn in the colour of colour-table entry 69; every
  // receiver shows the name after that code literally.
  const KDColor theColour = KDColorTable::GetColor(kLobbyChatColourEntry);
  // Turns a colour part of 0..1 into 0..255, rounding down: 0.5 gives 127 and 1.0 gives 255. The
  // clamp catches values outside that range.
  const auto Channel = [](float inValue) {
    return std::clamp(static_cast<int32_t>(std::floor(inValue * 255.0f)), 0, 255);
  };
  // The longest code, "/r255/g255/b255#", has 16 characters, so 40 leaves ample room.
  char theCode[40];
  std::snprintf(theCode, sizeof(theCode), "/r%d/g%d/b%d#", Channel(theColour.mRed), Channel(theColour.mGreen),
                Channel(theColour.mBlue));
  // Online, the channel tab's line goes to the channel and "/r " answers
  // the last private line.
  if (KDLobbyOnlineChat(theLine, std::string(theCode) + theName.ToUTF8())) return kuieDone;
  // The colon is added only here; the online chat above gets the name without it.
  const UWideString theSender(std::string(theCode) + theName.ToUTF8() + ": ");
  LobbySendToAll(new KDMChat(UWideString(theLine), theSender));
  if (gUserInterfaceThread != nullptr) {
    auto* theAction = new KDAAddChatMessage(theSender, UWideString(theLine), 1, true);
    gUserInterfaceThread->QueueAction(theAction);
    theAction->Dereference();
  }
  return kuieDone;
}

// ------------------------------------------------------------- row events
namespace {
// What the question box has to remember until the host answers. It is created in
// KDUIELERowChoice::ProcessEvent and passed on as a plain pointer; the confirmed or the declined
// function deletes it.
struct LobbyRemoveHuman {
  uint32_t mSlot;
  // The kind the slot is to have once the human is gone.
  int32_t mKind;
};
}  // namespace

// Handles the type, team and civilization boxes of a row. It reads the chosen entry, writes the
// slot under the lock and, after letting the lock go, tells the other machines. A choice that
// changes nothing sends no message.
int32_t KDUIELERowChoice::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr || mSlot >= KDGameOptions::kkdgoNumberOfSlots) return kuieDone;
  // The three uses share one class and are told apart by name; as a std::string, == compares the
  // characters.
  const std::string theName = mClassName;
  const uint32_t theBase = theName == "KDUIELEChangePlayerType" ? kkdlcType
                           : theName == "KDUIELEChangeTeam"     ? kkdlcTeam
                                                                : kkdlcCivilization;
  UIComboBox* const theCombo = LobbyCombo(inForm, theBase + mSlot);
  int32_t theEntry = -1;
  if (theCombo == nullptr || theCombo->GetCurrentSelection(theEntry) != 0) return kuieDone;
  KDGameOptions& theSetup = LobbySetup();
  KDMessage* theMessage = nullptr;
  bool theRefreshRow = false;
  {
    // Held from the decision to the write, so that the slot cannot change between the two.
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    KDPlayerSlotOptions& theSlot = theSetup.mPlayerSlots[mSlot];
    if (theBase == kkdlcType) {
      const KDLobbyTypeChange theChange = KDLobbyDecideTypeChange(theSlot, mSlot, LobbyContext(theSetup), theEntry);
      if (!theChange.mChanges) return kuieDone;
      // Removing a human needs the host's consent. Nothing is written or sent yet;
      // KDLobbyRemoveHumanConfirmed does both if the answer is yes.
      if (theChange.mNeedsConfirmation) {
        auto* theData = new LobbyRemoveHuman{mSlot, theChange.mNewKind};
        if (auto* theManager = dynamic_cast<KDUIManager*>(gUIManager)) {
          theManager->CreateQuestionBox(LobbyText(kLobbyRemoveHumanQuestion), 2, theData, &KDLobbyRemoveHumanConfirmed,
                                        &KDLobbyRemoveHumanDeclined, nullptr, nullptr);
        } else {
          // Without a question box neither answer function will run, so the data is freed here.
          delete theData;
        }
        return kuieDone;
      }
      // The set-up here is changed first, and the message below brings the other machines to the
      // same kind.
      theSlot.mState = theChange.mNewKind;
      theMessage = new KDMPlayerInformation(0, static_cast<int32_t>(mSlot), theChange.mNewKind, 0);
      theRefreshRow = true;
      KDLobbyTellRoomLimits(theSetup);
    } else if (theBase == kkdlcTeam) {
      // The entry number is the team number, so the two can be compared directly.
      if (theEntry == theSlot.mTeam) return kuieDone;
      theSlot.mTeam = theEntry;
      theMessage = new KDMPlayerInformation(3, static_cast<int32_t>(mSlot), theEntry, 0);
    } else {
      // An entry of -1 becomes the largest unsigned number in this cast and is refused by the same
      // test as one past the end.
      if (gResource == nullptr || static_cast<uint32_t>(theEntry) >= theCombo->GetLineCount()) return kuieDone;
      const UWideString theText(theCombo->GetLine(static_cast<uint32_t>(theEntry)));
      const int32_t theCivilization = static_cast<int32_t>(KDFindCivilizationByName(theText, *gResource));
      // Set before the test for a change, so that the label is right even if the same civilization
      // was picked again.
      LobbySetLabel(inForm, kkdlcCivilizationLabel + mSlot,
               theSetup.mStartingEpoch == 10 ? LobbyText(kLobbyNoCivilizationString) : theText.ToUTF8());
      if (theCivilization == theSlot.mCivilization) return kuieDone;
      theSlot.mCivilization = theCivilization;
      theMessage = new KDMPlayerInformation(7, static_cast<int32_t>(mSlot), theCivilization, 0);
    }
  }
  // Only after the block above: the refresh takes the read lock on the same set-up. A new type
  // changes which controls the row shows, hence 11 for the whole row.
  if (theRefreshRow) KDLobbyRefreshSlot(mSlot, 11);
  LobbySendToAll(theMessage);
  return kuieDone;
}

// The host agreed to remove the player: the connection is closed, the slot emptied and given the
// chosen kind, then the row is redrawn and the others are told.
void KDLobbyRemoveHumanConfirmed(void* inData) {
  auto* theData = static_cast<LobbyRemoveHuman*>(inData);
  if (theData == nullptr) return;
  // Copied so that the data can be freed at once, whatever happens further on.
  const LobbyRemoveHuman theRemove = *theData;
  delete theData;
  KDGameOptions& theSetup = LobbySetup();
  if (auto* theServer = dynamic_cast<KDServer*>(gCommunications)) {
    // The file still going to the player is dropped, then the player.
    const uint8_t thePlayer = theServer->LookUpPlayerIdOfSlot(theRemove.mSlot);
    // 255 means that no player is connected for this slot, so there is no transfer to stop.
    if (thePlayer != 255) theServer->AbortXfer(thePlayer);
    theServer->BootPlayer(theRemove.mSlot);
  }
  KDLobbyShowTransferState(theRemove.mSlot, 0);
  {
    // Written after the boot, which reopens the slot: the host's choice holds.
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    KDPlayerSlotOptions& theSlot = theSetup.mPlayerSlots[theRemove.mSlot];
    theSlot.mName = UWideString();
    theSlot.mValueF = 0;  // ping
    theSlot.mTeam = 0;
    // The start value comes from the world table, so the slot begins like a fresh one and keeps
    // nothing of the player who left.
    theSlot.mValueE = KDWorldTable::GetIntValue(kLobbyFreedSlotStartValue);
    theSlot.mValueA = 0;  // no transfer
    theSlot.mState = theRemove.mKind;
    KDLobbyTellRoomLimits(theSetup);
  }
  KDLobbyRefreshSlot(theRemove.mSlot, 11);
  LobbySendToAll(new KDMPlayerInformation(0, static_cast<int32_t>(theRemove.mSlot), theRemove.mKind, 0));
}

// The host said no. The set-up was never changed, so only the combo box has to go back to entry 0,
// the player's name.
void KDLobbyRemoveHumanDeclined(void* inData) {
  auto* theData = static_cast<LobbyRemoveHuman*>(inData);
  if (theData == nullptr) return;
  const uint32_t theSlot = theData->mSlot;
  delete theData;
  LobbySelect(LobbyCombo(LobbyForm(), kkdlcType + theSlot), 0);
}

// Steps the colour by one in the event's direction, writes it to the slot, recolours the button
// and tells the other machines.
int32_t KDUIELEChangeColor::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr || mSlot >= KDGameOptions::kkdgoNumberOfSlots) return kuieDone;
  // Steps from the event's own copy and not from the slot, which is why the redraw and the
  // opposite event have to keep mCurrent up to date.
  mCurrent = KDLobbyStepColour(mCurrent, mStep);
  {
    KDGameOptions& theSetup = LobbySetup();
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.mPlayerSlots[mSlot].mValueD = mCurrent;
  }
  const KDColor theColour = KDColorTable::GetColor(mCurrent);
  if (UIControl* theButton = inForm->GetControlByID(kkdlcColour + mSlot)) {
    theButton->SetColours(UIColour{}, UIColour{theColour.mRed, theColour.mGreen, theColour.mBlue, 1.0f});
    // The button's other direction steps on from the colour just chosen.
    const uint32_t theOther = mStep > 0 ? kuitrRightReleased : kuitrReleased;
    if (auto* theOpposite = dynamic_cast<KDUIELEChangeColor*>(theButton->GetTriggerEvent(theOther))) {
      theOpposite->mCurrent = mCurrent;
    }
  }
  LobbySendToAll(new KDMPlayerInformation(2, static_cast<int32_t>(mSlot), mCurrent, 0));
  return kuieDone;
}

// ---------------------------------------------------------- option events
int32_t KDUIELEOption::ProcessEvent(UIForm* inForm, uintptr_t inArgument) {
  // Only a host or a single player may change options; a joiner's event ends here.
  if (inForm == nullptr || KDLobbyCurrentRole() == KDLobbyRole::kClient) return kuieDone;
  // For option events this field holds the control's id, as set in LobbyAttachOptionEvents, and
  // not a row.
  const uint32_t theControl = mSlot;
  if (theControl == kkdlcMapType) {
    KDUIERandomMapOpen();
    return kuieDone;
  }
  int32_t theEntry = -1;
  // Only the combo boxes have an entry to read. For check boxes, buttons and the slider there is
  // no combo box under this id, and theEntry stays -1.
  if (UIComboBox* theCombo = LobbyCombo(inForm, theControl)) {
    if (theCombo->GetCurrentSelection(theEntry) != 0) return kuieDone;
  }
  if (theControl == kkdlcDifficulty) {
    // The slider passes its position; level 0 does not exist.
    theEntry = std::clamp(static_cast<int32_t>(inArgument), 1, 10);
  }
  KDGameOptions& theSetup = LobbySetup();
  // Dealt with before the lock is taken, because LobbyChooseGameType takes it itself.
  if (theControl == kkdlcGameType) {
    LobbyChooseGameType(theSetup, theEntry);
    return kuieDone;
  }
  KDLobbyOptionMessages theMessages;
  bool theRefreshRows = false;
  {
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    // A saved game or a scenario keeps the options it came with: the choice ends here, with no
    // message.
    if (theSetup.mGameKind != kkdlgNewGame && theControl != kkdlcGameType) return kuieDone;
    // A check box passes its new state as the argument; it is brought to exactly 0 or 1 for the
    // message.
    const int32_t theTicked = inArgument != 0 ? 1 : 0;
    switch (theControl) {
      case kkdlcMapSize: theMessages = KDLobbyChooseSimpleOption(theSetup, kkdgoMapSize, theEntry); break;
      case kkdlcSpeed: theMessages = KDLobbyChooseSimpleOption(theSetup, kkdgoGameSpeed, theEntry); break;
      case kkdlcStartingEpoch:
        theMessages = KDLobbyChooseStartingEpoch(theSetup, theEntry);
        // A new starting epoch also changes the civilization lists and the possible ending epochs,
        // so redrawing the options alone would not do.
        theRefreshRows = !theMessages.empty();
        break;
      case kkdlcEndingEpoch: theMessages = KDLobbyChooseEndingEpoch(theSetup, theEntry); break;
      case kkdlcUnitLimit: {
        int32_t theMinimum = 0, theMaximum = 0;
        KDLobbyUnitLimitRange(theMinimum, theMaximum);
        const UIComboBox* theCombo = LobbyCombo(inForm, theControl);
        // The entry is turned into a limit from the lowest limit and the number of lines, the
        // reverse of what the redraw does with KDLobbyUnitLimitEntry.
        theMessages = KDLobbyChooseUnitLimit(theSetup, theEntry, theMinimum, theCombo->GetLineCount());
        break;
      }
      case kkdlcWonders: theMessages = KDLobbyChooseSimpleOption(theSetup, kkdgoWondersForVictory, theTicked); break;
      case kkdlcDeathMatch: theMessages = KDLobbyChooseSimpleOption(theSetup, kkdgoStartingResources, theTicked); break;
      case kkdlcRecordGames: theMessages = KDLobbyChooseSimpleOption(theSetup, kkdgoRecordGame, theTicked); break;
      case kkdlcRevealMap: theMessages = KDLobbyChooseSimpleOption(theSetup, kkdgoRevealMap, theTicked); break;
      case kkdlcLockTeams: theMessages = KDLobbyChooseSimpleOption(theSetup, kkdgoLockTeams, theTicked); break;
      case kkdlcVictory:
        theMessages = KDLobbyChooseSimpleOption(theSetup, kkdgoVictoryChangeAllowed, theTicked);
        break;
      case kkdlcVariantOne:
      case kkdlcVariantTwo:
      // The text button has no fixed target and switches away from the present variant: 2 becomes
      // 1, and another value becomes 2.
      case kkdlcVariantText: {
        // Each variant's button asks for the other one.
        const int32_t theVariant = theControl == kkdlcVariantTwo ? 1
                                   : theControl == kkdlcVariantOne ? 2
                                   : theSetup.mGameVariant == 2    ? 1
                                                                   : 2;
        theMessages = KDLobbyChooseSimpleOption(theSetup, kkdgoGameVariant, theVariant);
        break;
      }
      case kkdlcDifficulty:
        theMessages = KDLobbyChooseSimpleOption(theSetup, kkdgoDifficultySlider, theEntry);
        // Remembered only when the level really changed.
        if (!theMessages.empty()) gPreferences.GetData().mLastDifficultySlider = theEntry;
        break;
      default: break;
    }
    // The hosted room lists the game it offers.
    if (!theMessages.empty()) {
      // Still under the lock, because the room's entry is made from the set-up passed in.
      if (theControl == kkdlcStartingEpoch) KDLobbyTellRoomKeys(theSetup, kkdlrkEpoch, UWideString());
      if (theControl == kkdlcDeathMatch || theControl == kkdlcVariantOne || theControl == kkdlcVariantTwo ||
          theControl == kkdlcVariantText) {
        KDLobbyTellRoomKeys(theSetup, kkdlrkGameType, UWideString());
      }
    }
  }
  // Sent once the lock is let go, for the same reason as in KDLobbyChooseMapType.
  LobbySendOptions(theMessages);
  if (theRefreshRows) {
    KDLobbyRefreshEverything(false);
  } else if (!theMessages.empty()) {
    KDLobbyRefreshOptions();
  }
  return kuieDone;
}
