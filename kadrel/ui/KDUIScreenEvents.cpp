// The event factories: one table of (list, ids) → class and values, and the
// save-and-load list that decides by the editor and in-game flags.
#include "kadrel/ui/KDUIEGameCommands.h"
#include "kadrel/ui/KDUIScreenEvents.h"

#include <iterator>

#include "engine/es/ESDebugOut.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDUICustomHotKeys.h"
#include "kadrel/ui/KDUIECampaignEditorEvents.h"
#include "kadrel/ui/KDUIECampaignPickerEvents.h"
#include "kadrel/ui/KDUIEChatEvents.h"
#include "kadrel/ui/KDUIEDiplomacyEvents.h"
#include "kadrel/ui/KDUIEMainScreenEvents.h"
#include "kadrel/ui/KDUIEPostGameEvents.h"
#include "kadrel/ui/KDUIERecordedGameEvents.h"
#include "kadrel/ui/KDUIEReplayControls.h"
#include "kadrel/ui/KDUIFMGCommandEvents.h"
#include "kadrel/ui/KDUIESaveLoadEvents.h"
#include "kadrel/ui/KDUIESettingsEvents.h"
#include "kadrel/ui/KDUIEScenarioEvents.h"
#include "kadrel/ui/KDUIESmallEvents.h"
#include "kadrel/ui/KDUISinglePlayerEvents.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/world/KDWorld.h"

namespace {
/// How an entry's values follow its ids.
enum class Values : uint8_t {
  kFixed,     ///< the listed values
  kCounting,  ///< one value: the first listed value plus the id's distance from the first id
  kOwnID,     ///< one value: the id itself
};

// One row covers the ids mFirst to mLast of one list, both ends included. The members with
// defaults come last, so a plain row can stop after its class name. A row that sets mExtension
// must set mFolder too, because MakeFromEntry builds a string from each.
struct Entry {
  uint8_t mList;
  uint16_t mFirst, mLast;
  const char* mClassName;
  // A kCounting row needs at least one value here, since MakeFromEntry reads the first without a
  // test.
  std::vector<int32_t> mValues = {};
  Values mMode = Values::kFixed;
  const char* mExtension = nullptr;  ///< file events: extension and folder, with the asking form
  const char* mFolder = nullptr;
  int32_t mControl = -1;             ///< delete events: the asking form's file-list control
};

constexpr const char* kScenarioExtension = ".scn";
// A form event id, compared in FormFactory; it has nothing to do with the ids of the control
// lists.
constexpr uint32_t kRecordedGameOpenEvent = 21;
constexpr const char* kSavedGameExtension = ".kds";
constexpr const char* kScenarioFolder = "Scenarios\\";
constexpr const char* kScenarioSaveFolder = "data\\Scenarios\\";
constexpr const char* kSavedGameFolder = "Saved Games\\";

// Lists in registration order: 1 campaign editor, 2 chat log, 3 game
// settings, 4 save and load (decided in code), 5 game commands, 6 main
// screen and editors menu, 7 campaign picker, 8 post-game summary,
// 9 scenario information, 10 scenario list, 11 single player,
// 12 single-player load, 13 game settings again, 14 debug sound panel,
// 15 replay files.
const std::vector<Entry>& ControlEntries() {
  // Built once, on the first call, and shared by reference afterwards. The list factories come
  // here last, after the events they make themselves. Ids repeat between lists with different
  // meanings, so the list number is part of the key.
  static const std::vector<Entry> kEntries = {
      {5, 23, 23, "KDUIEMGDisplayDiplomacy"},
      {5, 25, 25, "KDUIEMGDisplayChat", {4}},
      {5, 26, 26, "KDUIEMGDisplayOptions"},
      {5, 122, 122, "KDUIEMGDisplayScenarioIntro"},
      {5, 212, 212, "KDUIEMGDisplayScenarioIntro"},
      {5, 138, 138, "KDUIEHKUnitSelection", {0, 32, 1, 0, 0}},
      {5, 139, 139, "KDUIEHKUnitSelection", {0, 0, 0, 1, 0}},
      {5, 140, 142, "KDUIEMGIncrementRallyTimer", {1}, Values::kCounting},
      {5, 143, 143, "KDUIEMGEndScenarioDialog"},
      {5, 204, 204, "KDUIEMGFlareMode"},
      {5, 205, 207, "KDUIEMGUnitBehavior", {0}, Values::kCounting},
      {5, 209, 209, "KDUIEMGUnitBehavior", {5}},
      {5, 249, 249, "KDUIEMGShowPreviousMessages"},
      {7, 89, 89, "KDUIEPCECampaign4"},
      {7, 90, 90, "KDUIESPELoadGame"},
      {7, 93, 93, "KDUIEPCELearningCampaign"},
      {8, 144, 144, "KDUIEPGSETabSummary"},
      {8, 145, 145, "KDUIEPGSETabTimeLine"},
      {8, 146, 146, "KDUIEPGSETabMilitary"},
      {8, 147, 147, "KDUIEPGSETabEconomy"},
      {8, 148, 148, "KDUIEPGSETabEpoch"},
      {8, 149, 149, "KDUIEPGSETabSociety"},
      {8, 150, 150, "KDUIEPGSETabMisc"},
      {8, 151, 151, "KDUIEPGSEExit"},
      {8, 152, 167, "KDUIEPGSEPlayerChecked", {}, Values::kOwnID},
      {8, 168, 183, "KDUIEPGSEPlayerUnChecked", {}, Values::kOwnID},
      {8, 184, 184, "KDUIEPGSENextGraph"},
      {9, 94, 94, "KDUIESIEBack"},
      {9, 95, 95, "KDUIESIEBriefing"},
      {9, 96, 96, "KDUIESIEHints"},
      {9, 97, 97, "KDUIESIEHistory"},
      {9, 98, 98, "KDUIESIEMap"},
      {9, 99, 99, "KDUIESIEMovie"},
      {9, 100, 100, "KDUIESIEStart"},
      {10, 101, 102, "KDUIESCLELoadFile", {}, Values::kFixed, kScenarioExtension, kScenarioFolder},
      {10, 103, 103, "KDUIESCLECancel"},
      {10, 104, 104, "KDUIESLEDeleteFile", {}, Values::kFixed, nullptr, nullptr, 3},
      {11, 35, 35, "KDUIESPECampaign"},
      {11, 36, 36, "KDUIESPECivCampaign"},
      {11, 37, 37, "KDUIESPELearningScenarios"},
      {11, 38, 38, "KDUIESPELoadGame"},
      {11, 39, 39, "KDUIESPEMainMenu"},
      {11, 40, 40, "KDUIESPERandomMap"},
      {11, 252, 252, "KDUIESPEReplayRecordedGame"},
      {12, 41, 42, "KDUIESPLELoadFile", {}, Values::kFixed, kSavedGameExtension, kSavedGameFolder},
      {12, 43, 43, "KDUIESPLECancel"},
      {12, 44, 44, "KDUIESLEDeleteFile", {}, Values::kFixed, nullptr, nullptr, 4},
      {12, 258, 258, "KDUIESPLEGetInfo", {}, Values::kFixed, kSavedGameExtension, kSavedGameFolder},
  };
  return kEntries;
}

const std::vector<Entry>& FormEntries() {
  // Form events have a table of their own under list number 0, which no control list uses. Id 11
  // here is therefore unrelated to id 11 of the save-and-load list.
  static const std::vector<Entry> kEntries = {
      {0, 1, 1, "KDUIEMSEOpen"},          {0, 7, 7, "KDUIESIEOpen"},          {0, 10, 10, "KDUIESIEClose"},
      {0, 11, 11, "KDUIESPLEOpen"},       {0, 12, 12, "KDUIESCLEOpen"},       {0, 13, 13, "KDUIEPGSEOpen"},
      {0, 14, 14, "KDUIEPGSEClose"},
  };
  return kEntries;
}

// Turns a row and the id that matched it into an event made with new; SetControlTriggerEvent shows
// how the maker's reference is given up.
UIEvent* MakeFromEntry(const Entry& inEntry, UIForm* inForm, uint32_t inID) {
  std::vector<int32_t> theValues = inEntry.mValues;
  // The row for 140 to 142 starts at 1, so id 141 gives 1 + (141 - 140) = 2 and id 142 gives 3.
  // The subtraction cannot wrap, because FromTable has already checked that the id is not below
  // mFirst.
  if (inEntry.mMode == Values::kCounting) theValues = {inEntry.mValues[0] + static_cast<int32_t>(inID - inEntry.mFirst)};
  if (inEntry.mMode == Values::kOwnID) theValues = {static_cast<int32_t>(inID)};
  std::vector<std::string> theTexts;
  UIForm* theForm = nullptr;
  UIControl* theControl = nullptr;
  // Only file events carry the asking form; the rest get a null form and no texts.
  if (inEntry.mExtension != nullptr) {
    theTexts = {inEntry.mExtension, inEntry.mFolder};
    theForm = inForm;
  }
  // For id 104 of list 10 this finds control 3 of the asking form, and for id 44 of list 12
  // control 4. The default of -1 means that no control is wanted, and without a form the control
  // stays null.
  if (inEntry.mControl >= 0 && inForm != nullptr) theControl = inForm->GetControlByID(static_cast<uint32_t>(inEntry.mControl));
  return new KDUIEScreenEvent(inEntry.mClassName, std::move(theValues), std::move(theTexts), theForm, theControl);
}

// The first row that fits wins, so of two overlapping rows in one list the later would be hidden.
// An id without a row gives null.
UIEvent* FromTable(const std::vector<Entry>& inEntries, uint8_t inList, UIForm* inForm, uint32_t inID) {
  for (const Entry& theEntry : inEntries) {
    if (theEntry.mList == inList && inID >= theEntry.mFirst && inID <= theEntry.mLast) {
      return MakeFromEntry(theEntry, inForm, inID);
    }
  }
  return nullptr;
}

// Lists 2, 3 and 6 have no rows in the table, so for them this gives null.
template <uint8_t kList>
UIEvent* TableFactory(UIForm* inForm, uint32_t inID) {
  return FromTable(ControlEntries(), kList, inForm, inID);
}

/// The save-and-load list: what a file event loads or saves depends on
/// whether the scenario editor is active and whether a game is loaded.
UIEvent* SaveLoadFactory(UIForm* inForm, uint32_t inID) {
  KDUIManager* theManager = KDGetUIManager();
  const bool theEditor = theManager != nullptr && theManager->GetScenarioEditorActive();
  const bool theInGame = gWorld.mGameInProgress;
  UIForm* theMainGame = theManager != nullptr ? theManager->GetMainGameForm() : nullptr;
  UIForm* theEditorForm = theManager != nullptr ? theManager->GetScenarioEditorForm() : nullptr;
  // A running game takes precedence over the editor when the target form is chosen. This target is
  // used by the save events only; the load events name their form themselves.
  UIForm* theTarget = theInGame ? theMainGame : theEditorForm;
  switch (inID) {
    case 11:
    case 12:
      // Both ids ask for the event that list 12 knows as id 44, so the two screens share one kind
      // of event.
      return KDCreateSavedGameListEvent(inForm, 44);
    case 13:
    case 17:
      // Scenarios are loaded only with the editor active and no game in progress; an editor with a
      // running game loads saved games, like a plain game.
      if (theEditor && !theInGame) return new KDUIESLELoadFile(kScenarioExtension, kScenarioFolder, theEditorForm, true, true);
      return new KDUIESLELoadFile(kSavedGameExtension, kSavedGameFolder, theMainGame, false, true);
    case 14:
    case 18:
    case 19:
      // Here the editor flag alone decides what is saved. With the editor active during a game a
      // scenario file is saved, and theTarget is then the main game form.
      if (theEditor) return new KDUIESLESaveFile(kScenarioExtension, kScenarioSaveFolder, theTarget, true);
      return new KDUIESLESaveFile(kSavedGameExtension, "", theTarget, true);
    case 15: return new KDUIECancel();
    case 16: return new KDUIESLECancelSave();
    case 20: return new KDUIESLDisplayNewFile();
    case 259:
      // In the editor without a game this id has no event; otherwise it is the one list 12 knows
      // as id 258.
      if (theEditor && !theInGame) return nullptr;
      return KDCreateSavedGameListEvent(inForm, 258);
    default: return nullptr;
  }
}

// Ids below 190 give null, and there is no table to fall back on.
UIEvent* CampaignEditorFactory(UIForm*, uint32_t inID) {
  // Ids 16 and 17 are the form's open and close events, form events.
  return inID >= 190 ? KDCreateCampaignEditorEvent(inID) : nullptr;
}

UIEvent* ChatLogFactory(UIForm* inForm, uint32_t inID) {
  // A null from the creator means that the id is not one of its own, and the search goes on. The
  // other factories chain their creators in the same way.
  if (UIEvent* const theEvent = KDCreateChatLogControlEvent(inID)) return theEvent;
  return TableFactory<2>(inForm, inID);
}

UIEvent* SettingsFactory(UIForm* inForm, uint32_t inID) {
  if (UIEvent* const theEvent = KDCreateSettingsEvent(inID)) return theEvent;
  return TableFactory<3>(inForm, inID);
}

UIEvent* MainScreenFactory(UIForm* inForm, uint32_t inID) {
  if (inID == 185) return new KDUIEEEECustomHotKeys();
  // Id 1 is the main screen's open event, a form event.
  if (inID != 1) {
    if (UIEvent* const theEvent = KDCreateMainScreenEvent(inID)) return theEvent;
  }
  // Small events are split between two lists at id 241: this list asks for those below it,
  // GameCommandsFactory for those from 241 on. Both bounds have to move together.
  if (inID < 241) {
    if (UIEvent* const theEvent = KDCreateSmallEvent(inID)) return theEvent;
  }
  return TableFactory<6>(inForm, inID);
}

UIEvent* CampaignPickerFactory(UIForm* inForm, uint32_t inID) {
  if (UIEvent* const theEvent = KDCreateCampaignPickerEvent(inID)) return theEvent;
  return TableFactory<7>(inForm, inID);
}

UIEvent* PostGameFactory(UIForm* inForm, uint32_t inID) {
  // KDCreatePostGameEvent also serves the form ids 13 and 14 in FormFactory; the range keeps a
  // control from asking for those.
  if (inID >= 144 && inID <= 184) {
    if (UIEvent* const theEvent = KDCreatePostGameEvent(inID)) return theEvent;
  }
  return TableFactory<8>(inForm, inID);
}

UIEvent* SinglePlayerFactory(UIForm* inForm, uint32_t inID) {
  if (UIEvent* const theEvent = KDCreateSinglePlayerEvent(inID)) return theEvent;
  return TableFactory<11>(inForm, inID);
}

UIEvent* SavedGameListFactory(UIForm* inForm, uint32_t inID) {
  if (UIEvent* const theEvent = KDCreateSavedGameListEvent(inForm, inID)) return theEvent;
  return TableFactory<12>(inForm, inID);
}

UIEvent* GameCommandsFactory(UIForm* inForm, uint32_t inID) {
  if (inID == 27) return new KDUIELoadUnit();
  if (inID == kkdrcToggleEvent) return KDCreateReplayControlEvent(inID);
  // Ids 205, 206 and 207 give behaviors 0, 1 and 2, and id 209 gives 5. Id 208 is left out on
  // purpose of the test and goes on to the creators below.
  if ((inID >= 205 && inID <= 207) || inID == 209) return new KDUIEMGUnitBehavior(inID == 209 ? 5 : static_cast<int32_t>(inID) - 205);
  if (UIEvent* const theEvent = KDCreateGameCommandEvent(inID)) return theEvent;
  if (inID >= 241) {
    if (UIEvent* const theEvent = KDCreateSmallEvent(inID)) return theEvent;
  }
  return TableFactory<5>(inForm, inID);
}

UIEvent* ScenarioInformationFactory(UIForm* inForm, uint32_t inID) {
  // The picture buttons: even ids show their picture, odd ids hide it.
  if (inID >= 124 && inID <= 137) {
    // Id 124 shows a picture and 125 hides one, and so on in pairs up to 136 and 137.
    return new KDUIEScreenEvent(inID % 2 == 0 ? "KDUISIEMouseOverButton" : "KDUISIEMouseOutButton", {});
  }
  // ScenarioListFactory asks the same creator, so an id it answers means the same in lists 9 and
  // 10.
  if (UIEvent* const theEvent = KDCreateScenarioEvent(inForm, inID)) return theEvent;
  return TableFactory<9>(inForm, inID);
}

UIEvent* ScenarioListFactory(UIForm* inForm, uint32_t inID) {
  if (UIEvent* const theEvent = KDCreateScenarioEvent(inForm, inID)) return theEvent;
  return TableFactory<10>(inForm, inID);
}

UIEvent* DebugSoundFactory(UIForm*, uint32_t inID) {
  static const char* const kAdjust[] = {
      "KDDSUIAdjustCommandSoundOne",  "KDDSUIAdjustCommandSoundTwo",  "KDDSUIAdjustCreatedSound",
      "KDDSUIAdjustDyingSound",       "KDDSUIAdjustSelectedSoundOne", "KDDSUIAdjustSelectedSoundTwo",
      "KDDSUIAdjustAttackSoundOne",   "KDDSUIAdjustAttackSoundTwo",   "KDDSUIAdjustWalkSoundOne",
      "KDDSUIAdjustWalkSoundTwo"};
  // The ten names stand in id order: 107 takes the first and 116 the last. A name added to the
  // array needs the range widened, and the hide event follows directly at 117.
  if (inID >= 107 && inID <= 116) return new KDDSUIAdjustSound(kAdjust[inID - 107]);
  if (inID == 117) return new KDDSUIHideDebugSoundPanel();
  return nullptr;
}

// Form events have one factory for all forms. Fixed ids are sent to their creators first, then
// three creators are asked in turn, and the table comes last, so a row there counts only for an id
// that nothing above has answered.
UIEvent* FormFactory(UIForm* inForm, uint32_t inID) {
  if (inID == 1) return KDCreateMainScreenEvent(inID);
  if (inID == 11) return KDCreateSavedGameListOpenEvent();
  if (inID == 13 || inID == 14) return KDCreatePostGameEvent(inID);
  if (inID == 16 || inID == 17) return KDCreateCampaignEditorEvent(inID);
  if (UIEvent* const theEvent = KDCreateScenarioFormEvent(inID)) return theEvent;
  if (UIEvent* const theEvent = KDCreateDiplomacyFormEvent(inID)) return theEvent;
  if (UIEvent* const theEvent = KDCreateChatFormEvent(inID)) return theEvent;
  if (inID == kRecordedGameOpenEvent) return KDCreateRecordedGameOpenEvent();
  return FromTable(FormEntries(), 0, inForm, inID);
}

// The position is the list number less one, so entries must not be reordered or left out.
// SettingsFactory stands twice because lists 3 and 13 are both game settings.
constexpr KDUIEventFactory kControlFactories[] = {
    CampaignEditorFactory, ChatLogFactory,   SettingsFactory,            SaveLoadFactory,   GameCommandsFactory,
    MainScreenFactory, CampaignPickerFactory, PostGameFactory,            ScenarioInformationFactory, ScenarioListFactory,
    SinglePlayerFactory, SavedGameListFactory, SettingsFactory,      DebugSoundFactory, KDCreateRecordedGameEvent,
};
}  // namespace

KDUIEScreenEvent::KDUIEScreenEvent(const char* inClassName, std::vector<int32_t> inValues,
                                   std::vector<std::string> inTexts, UIForm* inForm, UIControl* inControl)
    : mClassName(inClassName),
      mValues(std::move(inValues)),
      mTexts(std::move(inTexts)),
      mForm(inForm),
      mControl(inControl) {}

// The form and the trigger's data are ignored: the class name goes to the log and the caller is
// told that the event failed.
int32_t KDUIEScreenEvent::ProcessEvent(UIForm*, uintptr_t) {
  ESDebugOut("%s: its screen is not in this build\n", mClassName);
  return kuieFailed;
}

// Takes over the caller's reference and gives it up once the control has the event. This happens
// with a null control too, so the event does not leak; callers must not use the pointer afterwards
// unless they hold another reference. A null event is passed on to the control as it is.
void SetControlTriggerEvent(UIControl* inControl, uint32_t inTrigger, UIEvent* inEvent) {
  if (inControl != nullptr) inControl->SetTriggerEvent(inTrigger, inEvent);
  if (inEvent != nullptr) inEvent->Dereference();
}

// Without an interface manager the text is dropped and nothing is reported.
void KDShowMessageBox(const std::string& inText, uint32_t inAlignment) {
  if (KDUIManager* const theManager = KDGetUIManager(); theManager != nullptr) {
    theManager->CreateMessageBox(inText, inAlignment, nullptr, nullptr, true, nullptr);
  }
}

void KDPopTopForm() {
  if (gUIManager != nullptr) gUIManager->Pop(true);
}

// Pops whichever form is on top, which is the panel as long as nothing has been opened over it.
int32_t KDDSUIHideDebugSoundPanel::ProcessEvent(UIForm*, uintptr_t) {
  KDPopTopForm();
  return kuieDone;
}

KDUIEventFactory KDGetControlEventFactory(uint32_t inList) {
  // List numbers start at 1: list 1 is the first entry and list 15 the last, while 0 and 16 give
  // null.
  return inList >= 1 && inList <= std::size(kControlFactories) ? kControlFactories[inList - 1] : nullptr;
}

KDUIEventFactory KDGetFormEventFactory() { return FormFactory; }

void KDRegisterEventFactories(KDUIManager& ioManager) {
  // The factories are added in array order, which keeps the manager's order in step with the list
  // numbers that KDGetControlEventFactory takes.
  for (KDUIEventFactory theFactory : kControlFactories) ioManager.AddControlEventFactory(theFactory);
  ioManager.AddFormEventFactory(FormFactory);
}

UIEvent* KDCreateSaveLoadActivateEvent() { return new KDUIESLEActivateForm(); }
