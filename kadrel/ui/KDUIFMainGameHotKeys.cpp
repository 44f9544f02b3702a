// The game form's key bindings: the fixed keys, the player's named
// commands through the hot-key table, and the hot-key group modes.
#include <array>

#include "engine/ui/UIEvent.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDHotKeyTable.h"
#include "kadrel/ui/KDUIEGameCommands.h"
#include "kadrel/ui/KDUIEHotKeyEvents.h"
#include "kadrel/ui/KDUIEQuickSaveLoad.h"
#include "kadrel/ui/KDUIFMGMainGroup.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Engine key codes of the fixed bindings.
enum : uint32_t {
  kHKEscape = 1,
  // The saved-group loop adds 0 to 9 to this code, so it relies on the digit row being ten
  // consecutive codes, 2 to 11, with digit 0 last.
  kHKDigit1 = 2,
  kHKT = 20,
  kHKY = 21,
  kHKLeftBracket = 26,
  kHKRightBracket = 27,
  kHKEnter = 28,
  kHKH = 35,
  kHKGrave = 41,
  kHKLeftShift = 42,
  kHKZ = 44,
  kHKV = 47,
  kHKFullStop = 52,
  kHKSlash = 53,
  kHKRightShift = 54,
  kHKF5 = 63,
  kHKF6 = 64,
  kHKF7 = 65,
  kHKF9 = 67,
  kHKF10 = 68,
  kHKScrollLock = 70,
  kHKKeypadMinus = 74,
  kHKKeypadPlus = 78,
  kHKF11 = 87,
  kHKKeypadEnter = 156,
  kHKPause = 197,
  kHKUp = 200,
  kHKPageUp = 201,
  kHKLeft = 203,
  kHKRight = 205,
  kHKDown = 208,
  kHKDelete = 211,
  // This code and the two after it are passed only as modifiers below. The Shift keys bound in
  // their own right use 42 and 54 instead.
  kHKCtrl = 224,
  kHKShift = 225,
  kHKAlt = 226,
};
// Fills a modifier slot that a binding leaves unused. HKBind also passes it for the key argument
// it does not offer its callers.
constexpr uint32_t kHKNone = kuiNoKey;

/// The key's four events (press, held, release, double press).
struct KDHKEvents {
  // Callers fill these by position, so the order of the four fields is part of every braced
  // binding below. A null entry means that phase of the key has no event.
  UIEvent* mPress = nullptr;
  UIEvent* mHeld = nullptr;
  UIEvent* mRelease = nullptr;
  UIEvent* mDouble = nullptr;
};

/// Binds one key; the form keeps its own references to the events.
void HKBind(UIForm& ioForm, uint32_t inKey, uint32_t inModifier1, uint32_t inModifier2, const KDHKEvents& inEvents,
          uint32_t inGroup = 0) {
  ioForm.AddHotKey(inKey, inModifier1, inModifier2, kHKNone, inEvents.mPress, inEvents.mHeld, inEvents.mRelease,
                   inEvents.mDouble, inGroup, true);
  // Drops the creator's reference, which must wait until AddHotKey has let the form take its own.
  // An event therefore belongs in one slot of one HKBind call: sharing it between slots or calls
  // would release it more than once.
  for (UIEvent* theEvent : {inEvents.mPress, inEvents.mHeld, inEvents.mRelease, inEvents.mDouble}) {
    if (theEvent != nullptr) theEvent->Dereference();
  }
}

// The braces set only the press event and leave the other three null. The group stays at HKBind's
// default of 0, so a key bound this way falls silent in hot-key mode 1.
void HKBindPress(UIForm& ioForm, uint32_t inKey, uint32_t inModifier1, uint32_t inModifier2, UIEvent* inEvent) {
  HKBind(ioForm, inKey, inModifier1, inModifier2, {inEvent});
}

/// A named command of the hot-key table: category and group of the binding.
struct KDHKNamed {
  const char* mName;
  int32_t mCategory;
  uint32_t mGroup;
};

// Returns a fresh event on each call, which suits HKBind because that gives up one reference per
// event it is handed.
UIEvent* HKCommand(KDUIEGameCommand::Kind inKind) { return new KDUIEGameCommand(inKind); }

/// The building keys' civilization-specific defines, in the names' order.
constexpr std::array<std::pair<const char*, int32_t>, 16> kHKBuildingKeys{{
    {"_Barracks Select", 6},  {"_Siege Workshop Select", 8}, {"_Dock Select", 11},      {"_Tank Factory Select", 9},
    {"_Granary Select", 39},  {"_Town Center Select", 4},    {"_Settlement Select", 5}, {"_Airport Select", 12},
    {"_Stable Select", 7},    {"_Armory Select", 31},        {"_Fortress Select", 36},  {"_Missile Base Select", 32},
    {"_House Select", 28},    {"_University Select", 30},    {"_Wonder Select", 35},    {"_Temple Select", 10},
}};
// The position in this array is the number handed to KDUIESelectClosestAircraft, so "_Fighter
// Select" sends 2. The "All" names below must keep the same order, as they are numbered the same
// way.
constexpr std::array<const char*, 4> kHKAircraftKeys{"_Bomber Select", "_Atomic Bomber Select", "_Fighter Select",
                                                     "_Paratrooper Select"};
constexpr std::array<const char*, 4> kHKAircraftAllKeys{"_Bomber All Select", "_Atomic Bomber All Select",
                                                        "_Fighter All Select", "_Paratrooper All Select"};

/// The local player's page of the hot-key table: its civilization.
int32_t HKLocalPage() {
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  // Without a local player the bindings come from page 0.
  return thePlayer != nullptr ? thePlayer->GetCivilizationNumber() : 0;
}
}  // namespace

// Switches whole groups on or off without binding or removing a key. Mode 0 answers groups 0 and
// 4, mode 1 answers group 1 in their place, and mode 2 answers all three. Any other value is still
// stored in mHotKeyGroupMode but leaves those groups as they were.
void KDUIFMainGame::SetHotKeyGroupMode(int32_t inMode) {
  mHotKeyGroupMode = inMode;
  switch (inMode) {
    case 0:
      SetHotKeyGroupEnabled(0, true);
      SetHotKeyGroupEnabled(1, false);
      SetHotKeyGroupEnabled(4, true);
      break;
    case 1:
      SetHotKeyGroupEnabled(0, false);
      SetHotKeyGroupEnabled(1, true);
      SetHotKeyGroupEnabled(4, false);
      break;
    case 2:
      SetHotKeyGroupEnabled(0, true);
      SetHotKeyGroupEnabled(1, true);
      SetHotKeyGroupEnabled(4, true);
      break;
    default: break;
  }
  // The panel's group stays enabled whatever the mode, even for a value the switch does not know.
  SetHotKeyGroupEnabled(2, true);
}

// Leaves group 2 alone, since the panel's keys live there; a caller that wants those gone must
// remove them itself, as BindGameHotKeys does.
void KDUIFMainGame::RemoveGameHotKeys() {
  for (const uint32_t theGroup : {1u, 0u, 4u}) RemoveHotKeyGroup(theGroup);
}

// Rebuilds the form's bindings from nothing, so it can run again whenever the cinematic state, the
// editor state or the local player's civilization changes. The removals must come first, or each
// run would add a second set of events to the same keys.
void KDUIFMainGame::BindGameHotKeys() {
  RemoveGameHotKeys();
  // Group 2 goes too, so that a rebind never doubles "_Immediate Unload";
  // the panel binds its own keys again at its next update.
  RemoveHotKeyGroup(kkduiPanelHotKeyGroup);
  // Asked for before the cinematic return below, so the panel gets its refresh on both paths.
  RequestPanelRefresh();
  if (gWorld.mCinematic != 0) {
    // A cinematic answers only Escape (its second binding serves mode 1).
    HKBindPress(*this, kHKEscape, kHKNone, kHKNone, HKCommand(KDUIEGameCommand::kCancelUpdateState));
    // Mode 1 turns group 0 off, and this copy in group 1 keeps Escape working there. It needs an
    // event of its own because the binding above has already released its one.
    HKBind(*this, kHKEscape, kHKNone, kHKNone, {HKCommand(KDUIEGameCommand::kCancelUpdateState)}, 1);
    return;
  }
  const KDUIManager* theManager = KDGetUIManager();
  // The debug keys need the scenario editor active and a game that is not multiplayer; without a
  // manager they are left out.
  if (theManager != nullptr && theManager->GetScenarioEditorActive() && !KDIsMultiplayerGame()) {
    HKBindPress(*this, kHKH, kHKCtrl, kHKNone, new KDUIEMGToggleDebugPage(KDUIEMGToggleDebugPage::kMainScreenOutput, true));
    HKBindPress(*this, kHKT, kHKCtrl, kHKNone, new KDUIEMGToggleDebugPage(KDUIEMGToggleDebugPage::kTerrainLabels, true));
    HKBindPress(*this, kHKV, kHKCtrl, kHKShift, HKCommand(KDUIEGameCommand::kToggleWorldVisible));
    HKBindPress(*this, kHKY, kHKCtrl, kHKNone, new KDUIEMGToggleDebugPage(KDUIEMGToggleDebugPage::kSelectionCircle, true));
  }
  // Scrolling, zoom and the camera.
  const std::array<uint32_t, 4> theArrows{kHKUp, kHKDown, kHKLeft, kHKRight};
  // The index doubles as the scroll direction: up is 0, down 1, left 2 and right 3, so theArrows
  // cannot be reordered on its own. The event sits in the held slot, not the press slot.
  for (size_t i = 0; i < theArrows.size(); ++i) {
    HKBind(*this, theArrows[i], kHKNone, kHKNone, {nullptr, new KDUIEKeyboardScroll(mScroll, static_cast<int32_t>(i))});
  }
  HKBind(*this, kHKRightBracket, kHKNone, kHKNone, {nullptr, new KDUIEHotKeyZoom(0)});
  HKBind(*this, kHKLeftBracket, kHKNone, kHKNone, {nullptr, new KDUIEHotKeyZoom(1)});
  HKBindPress(*this, kHKFullStop, kHKNone, kHKNone, new KDUIEMGFollowUnit(false));
  HKBindPress(*this, kHKSlash, kHKNone, kHKNone, new KDUIEMGFollowUnit(true));
  HKBindPress(*this, kHKF6, kHKNone, kHKNone, HKCommand(KDUIEGameCommand::kToggleCameraView));
  HKBindPress(*this, kHKF7, kHKNone, kHKNone, HKCommand(KDUIEGameCommand::kTogglePerspective));
  // Shift is bound here as a key, not a modifier: pressing enters shift mode and releasing leaves
  // it, so the two events have to stay paired.
  for (const uint32_t theShiftKey : {kHKRightShift, kHKLeftShift}) {
    HKBind(*this, theShiftKey, kHKNone, kHKNone,
         {HKCommand(KDUIEGameCommand::kEnterShiftMode), nullptr, HKCommand(KDUIEGameCommand::kExitShiftMode)});
  }
  HKBindPress(*this, kHKDelete, kHKNone, kHKNone, new KDUIEMGKillUnits(false));
  HKBindPress(*this, kHKDelete, kHKShift, kHKNone, new KDUIEMGKillUnits(true));
  HKBindPress(*this, kHKKeypadPlus, kHKNone, kHKNone, new KDUIEMGChangeGameSpeed(true));
  HKBindPress(*this, kHKKeypadMinus, kHKNone, kHKNone, new KDUIEMGChangeGameSpeed(false));
  HKBindPress(*this, kHKEscape, kHKNone, kHKNone, HKCommand(KDUIEGameCommand::kCancelUpdateState));
  // Both Enter keys get the same three bindings, and the modifier picks the chat argument: 4
  // plain, 0 with Shift, 2 with Ctrl.
  for (const uint32_t theEnter : {kHKEnter, kHKKeypadEnter}) {
    HKBindPress(*this, theEnter, kHKNone, kHKNone, new KDUIEMGDisplayChat(4));
    HKBindPress(*this, theEnter, kHKShift, kHKNone, new KDUIEMGDisplayChat(0));
    HKBindPress(*this, theEnter, kHKCtrl, kHKNone, new KDUIEMGDisplayChat(2));
  }
  // Press turns mouse movement off, holding rotates the camera and release turns movement back on.
  // Without the release event the mouse would stay disabled after the first use.
  HKBind(*this, kHKGrave, kHKNone, kHKNone,
       {new KDUIECameraRotateKey(KDUIECameraRotateKey::kDisableMouseMove),
        new KDUIECameraRotateKey(KDUIECameraRotateKey::kRotateCamera),
        new KDUIECameraRotateKey(KDUIECameraRotateKey::kEnableMouseMove)});
  HKBindPress(*this, kHKF9, kHKNone, kHKNone, new KDUIEMGInGameLoadAndSave(KDUIEMGInGameLoadAndSave::kQuickSave));
  HKBindPress(*this, kHKF9, kHKShift, kHKNone, new KDUIEMGInGameLoadAndSave(KDUIEMGInGameLoadAndSave::kLoadQuickSave));
  HKBindPress(*this, kHKF9, kHKCtrl, kHKNone, new KDUIEMGInGameLoadAndSave(KDUIEMGInGameLoadAndSave::kLoadAutoSave));
  // The two nulls skip press and held, so the options open when the key is let go.
  HKBind(*this, kHKF10, kHKNone, kHKNone, {nullptr, nullptr, HKCommand(KDUIEGameCommand::kDisplayOptions)});
  HKBindPress(*this, kHKF11, kHKNone, kHKNone, HKCommand(KDUIEGameCommand::kToggleGameClock));
  HKBindPress(*this, kHKZ, kHKCtrl, kHKAlt, new KDUIEMGAttackPlayer(0, false));
  HKBindPress(*this, kHKZ, kHKCtrl, kHKShift, new KDUIEMGAttackPlayer(0, true));
  HKBindPress(*this, kHKPageUp, kHKNone, kHKNone, HKCommand(KDUIEGameCommand::kShowPreviousMessages));
  HKBindPress(*this, kHKPause, kHKNone, kHKNone, new KDUIEMGPauseGame(0));
  HKBindPress(*this, kHKScrollLock, kHKNone, kHKNone, new KDUIEMGPauseGame(0));
  // Saved groups: digits 1..9 then 0 are groups 0..9.
  for (uint8_t n = 0; n < 10; ++n) {
    // For n = 0 this gives 2, the digit 1 key; for n = 9 it gives 11, the digit 0 key.
    const uint32_t theKey = kHKDigit1 + n;
    // A double press sends the same arguments as Alt with the digit below; a single press passes
    // false instead.
    HKBind(*this, theKey, kHKNone, kHKNone, {new KDUIEHKSelectGroup(n, false), nullptr, nullptr, new KDUIEHKSelectGroup(n, true)});
    HKBindPress(*this, theKey, kHKShift, kHKNone, new KDUIEHKAddSelectionToGroup(n));
    HKBindPress(*this, theKey, kHKCtrl, kHKNone, new KDUIEHKCreateGroup(n));
    HKBindPress(*this, theKey, kHKAlt, kHKNone, new KDUIEHKSelectGroup(n, true));
  }
  HKBindPress(*this, kHKF5, kHKShift, kHKNone, HKCommand(KDUIEGameCommand::kEnterScenarioEditor));
  BindModeKeys();
  BindNamedGameHotKeys();
  // Taken last so that the listing covers the mode keys and the named commands too. The cinematic
  // path returns earlier and leaves the previous listing in place.
  mHotKeyListing = OutputHotKeys();
}

// Binds commands whose keys are looked up in the hot-key table by page, category and prefixed
// name, so no key code appears here. Without the user interface thread there is no table, and only
// the fixed keys remain.
void KDUIFMainGame::BindNamedGameHotKeys() {
  if (gUserInterfaceThread == nullptr) return;
  const int32_t thePage = HKLocalPage();
  const KDHotKeyTable& theTable = gUserInterfaceThread->GetHotKeyTable();
  const auto BindNamed = [&](const char* inName, int32_t inCategory, uint32_t inGroup, UIEvent* inEvent) {
    theTable.AddHotKeyToForm(thePage, inCategory, std::string(kkduiHotKeyPrefix) + inName, this,
                             {inEvent, nullptr, nullptr, nullptr}, inGroup);
  };
  // BindGameHotKeys has just cleared the panel's group, where this key lives, so it has to be put
  // back here.
  BindImmediateUnloadKey();
  BindNamed("_Next Player Event", 0, 0, new KDUIEHKPlayerEvent());
  BindNamed("_Special Action Cast", 0, 0, new KDUIEMGSpecialActionCast());
  BindNamed("_Swap Selected Key", 0, 0, HKCommand(KDUIEGameCommand::kSwapSelectedGroup));
  for (const char* theName : {"_Idle Military Select", "_Idle Military Add Select"}) {
    BindNamed(theName, 0, 0, new KDUIEHKUnitSelection(0, kkduiSelectByUnitSet, false, true, false));
  }
  for (const char* theName : {"_Citizen Select", "_Citizen Add Select"}) {
    BindNamed(theName, 0, 0, new KDUIEHKUnitSelection(0, kkduiSelectByUnitSet, true, false, false));
  }
  // The last argument is what sets the "All idle" commands apart from the single selections above;
  // the two flags before it choose citizens or military.
  BindNamed("_All idle Citizens", 0, 0, new KDUIEHKUnitSelection(0, kkduiSelectByUnitSet, true, false, true));
  BindNamed("_All idle Military", 0, 0, new KDUIEHKUnitSelection(0, kkduiSelectByUnitSet, false, true, true));
  // Here the second argument is the building's define in place of kkduiSelectByUnitSet, so
  // "_Barracks Select" passes 6.
  for (const auto& [theName, theKind] : kHKBuildingKeys) {
    BindNamed(theName, 0, 0, new KDUIEHKUnitSelection(0, theKind, false, false, false));
  }
  BindNamed("_Hero Select", 0, 0, new KDUIEHKUnitSelection(380, kkduiSelectByUnitSet, false, false, false));
  // Group 4 is enabled and disabled together with group 0 by SetHotKeyGroupMode, so the aircraft
  // keys and "_Attack Move" also go quiet in mode 1.
  for (int32_t i = 0; i < 4; ++i) BindNamed(kHKAircraftKeys[static_cast<size_t>(i)], 13, 4, new KDUIESelectClosestAircraft(i, false));
  for (int32_t i = 0; i < 4; ++i) {
    BindNamed(kHKAircraftAllKeys[static_cast<size_t>(i)], 13, 4, new KDUIESelectClosestAircraft(i, true));
  }
  BindNamed("_Attack Move", 1, 4, HKCommand(KDUIEGameCommand::kAttackMove));
  BindNamed("_Camera Center", 0, 0, HKCommand(KDUIEGameCommand::kReturnToHomeRotation));
  BindNamed("_Flare", 0, 0, HKCommand(KDUIEGameCommand::kFlareMode));
  BindNamed("_Toggle Tech Tree", 0, 0, HKCommand(KDUIEGameCommand::kToggleCivTechTree));
  BindNamed("_Alliances & Tribute screen", 0, 0, HKCommand(KDUIEGameCommand::kDisplayDiplomacy));
  BindNamed("_Toggle Objectives", 0, 0, new KDUIEMGToggleObjectives());
  BindNamed("_Building Rotate", 0, 0, HKCommand(KDUIEGameCommand::kToggleGhostUnitRotations));
}

// Repeats the thread and cinematic checks so that it can be called apart from the full rebind. It
// removes nothing first: a caller must have cleared the panel's group, or the command is bound
// twice.
void KDUIFMainGame::BindImmediateUnloadKey() {
  if (gUserInterfaceThread == nullptr || gWorld.mCinematic != 0) return;
  gUserInterfaceThread->GetHotKeyTable().AddHotKeyToForm(
      HKLocalPage(), 1, std::string(kkduiHotKeyPrefix) + "_Immediate Unload", this,
      {HKCommand(KDUIEGameCommand::kImmediateUnload), nullptr, nullptr, nullptr}, kkduiPanelHotKeyGroup);
}
