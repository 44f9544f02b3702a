// The game screen's keys: the binding table, the hot-key group modes, saved
// groups by digit, unit-type cycling, Shift, the aircraft keys, the wheel
// zoom, the speed keys, the camera-view key, following and the decision
// dialog's layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "engine/is/ISKeyboard.h"
#include "engine/u/UResourceFile.h"
#include "engine/ui/UIMarkup.h"
#include "engine/ui/UIControl.h"
#include "kadrel/communications/KDMLassoMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDRenderLayers.h"
#include "kadrel/ui/KDUICChatLine.h"
#include "kadrel/ui/KDUIFMGButtonObjectButton.h"
#include "kadrel/ui/KDUIEGameCommands.h"
#include "kadrel/ui/KDUIEHotKeyEvents.h"
#include "kadrel/ui/KDUIGameScreenSounds.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/units/KDProductionFixture.h"
#include "kadrel/units/KDUnitClass.h"
#include "tests/kadrel/ui/KDGameFormTestSupport.h"

namespace {
// A binding has three modifier slots, and the tests fill the unused ones with kuiNoKey.
constexpr uint32_t kGSCtrl = 224, kGSShift = 225, kGSAlt = 226, kGSNone = kuiNoKey;
constexpr uint32_t kHKEscapeKey = 1;

/// The class names of a binding's four events ("" for none).
std::vector<std::string> EventNames(const UIHotKey& inHotKey) {
  std::vector<std::string> theNames;
  // The order of the phases fixes the positions in the result: index 0 is the press, 1 held, 2 the
  // release and 3 the double press. Both the table and the checks on [0] depend on it.
  for (const auto thePhase : {UIHotKey::kPress, UIHotKey::kHeld, UIHotKey::kRelease, UIHotKey::kDoublePress}) {
    // A dynamic_cast of null gives null, so a phase without an event and one whose event is no
    // KDUINamedEvent both come out as "".
    auto* theNamed = dynamic_cast<KDUINamedEvent*>(inHotKey.GetEvent(thePhase));
    theNames.emplace_back(theNamed != nullptr ? theNamed->GetClassName() : "");
  }
  return theNames;
}

/// The binding of key and modifiers, or null.
const UIHotKey* FindBinding(const UIForm& inForm, uint32_t inKey, std::array<uint32_t, 3> inModifiers, uint32_t inGroup = 0) {
  // Both sides are sorted before the comparison, so the slot a modifier sits in doesn't matter:
  // {Ctrl, none, none} equals {none, Ctrl, none}. The array is passed by value, which leaves the
  // caller's copy untouched.
  std::sort(inModifiers.begin(), inModifiers.end());
  for (uint32_t i = 0; i < inForm.GetHotKeyCount(); ++i) {
    const UIHotKey& theHotKey = inForm.GetHotKeyAt(i);
    std::array<uint32_t, 3> theModifiers = theHotKey.GetModifiers();
    std::sort(theModifiers.begin(), theModifiers.end());
    // The whole modifier set has to be equal, so looking up plain F9 doesn't return the Ctrl+F9
    // binding. The group has to match too, because one key can be bound once in each of several
    // groups.
    if (theHotKey.GetKey() == inKey && theModifiers == inModifiers && theHotKey.GetGroup() == inGroup) return &theHotKey;
  }
  return nullptr;
}
}  // namespace

// Adds three things to the game form fixture: a record of the interface sounds played, a typed
// view of the messages sent, and the resetting of globals that the tests change.
class KDUIGameScreenKeys : public KDGameFormFixture {
 protected:
  void SetUp() override {
    KDGameFormFixture::SetUp();
    // The player captures this, so TearDown has to take it out again before the fixture object is
    // destroyed.
    KDSetInterfaceSoundPlayer([this](int32_t inSound) { mSounds.push_back(inSound); });
  }
  void TearDown() override {
    KDSetInterfaceSoundPlayer(nullptr);
    // These are statics and globals that outlive a test. Left alone, a replaced Shift check, a
    // cinematic flag or a pointer to a test's local string table would carry over into the next
    // test.
    KDUIEHKUnitSelection::sShiftHeld = nullptr;
    gWorld.mCinematic = 0;
    gResource = nullptr;
    KDGameFormFixture::TearDown();
  }
  // Picks the messages of type T, or of a type derived from it, out of mSent in the order they
  // were sent. The list grows for as long as the test runs, so a test that acts several times must
  // compare counts or expect the running total. The pointers are borrowed from mSent.
  template <class T>
  std::vector<T*> SentOf() const {
    std::vector<T*> theFound;
    for (KDMessage* theMessage : mSent) {
      if (auto* theTyped = dynamic_cast<T*>(theMessage)) theFound.push_back(theTyped);
    }
    return theFound;
  }
  std::vector<int32_t> mSounds;
};

// ---- The binding table.

struct BindingCase {
  const char* mName;
  uint32_t mKey;
  std::array<uint32_t, 3> mModifiers;
  std::vector<std::string> mEvents;  ///< press, held, release, double
};

class KDUIGameScreenBindings : public KDUIGameScreenKeys, public ::testing::WithParamInterface<BindingCase> {};

// Looks the key up in group 0, the default of FindBinding, so a key bound just in another group
// would fail here. The assertion on null has to stop the test, as the next line dereferences the
// binding.
TEST_P(KDUIGameScreenBindings, BoundAsTheTableSays) {
  mForm->BindGameHotKeys();
  const BindingCase& theCase = GetParam();
  const UIHotKey* theBinding = FindBinding(*mForm, theCase.mKey, theCase.mModifiers);
  ASSERT_NE(theBinding, nullptr) << theCase.mName;
  EXPECT_EQ(EventNames(*theBinding), theCase.mEvents) << theCase.mName;
}

// The mKey values are key codes, not characters: digit 1 is 2 and digit 0 is 11. The three F9 rows
// expect the same event class, so they prove that each modifier has its own binding but not that
// the events were built with different arguments.
INSTANTIATE_TEST_SUITE_P(
    Table, KDUIGameScreenBindings,
    ::testing::Values(
        BindingCase{"Up", 200, {kGSNone, kGSNone, kGSNone}, {"", "KDUIEKeyboardScroll", "", ""}},
        BindingCase{"RightBracket", 27, {kGSNone, kGSNone, kGSNone}, {"", "KDUIEHotKeyZoom", "", ""}},
        BindingCase{"FullStop", 52, {kGSNone, kGSNone, kGSNone}, {"KDUIEMGFollowUnit", "", "", ""}},
        BindingCase{"F6", 64, {kGSNone, kGSNone, kGSNone}, {"KDUIEMGToggleCameraView", "", "", ""}},
        BindingCase{"RightShift", 54, {kGSNone, kGSNone, kGSNone}, {"KDUIEMGEnterShiftMode", "", "KDUIEMGExitShiftMode", ""}},
        BindingCase{"ShiftDelete", 211, {kGSShift, kGSNone, kGSNone}, {"KDUIEMGKillUnits", "", "", ""}},
        BindingCase{"KeypadPlus", 78, {kGSNone, kGSNone, kGSNone}, {"KDUIEMGChangeGameSpeed", "", "", ""}},
        BindingCase{"CtrlKeypadEnter", 156, {kGSCtrl, kGSNone, kGSNone}, {"KDUIEMGDisplayChat", "", "", ""}},
        BindingCase{"Grave", 41, {kGSNone, kGSNone, kGSNone},
                    {"KDUIEDisableMouseMove", "KDUIERotateCamera", "KDUIEEnableMouseMove", ""}},
        BindingCase{"F9", 67, {kGSNone, kGSNone, kGSNone}, {"KDUIEMGInGameLoadAndSave", "", "", ""}},
        BindingCase{"ShiftF9", 67, {kGSShift, kGSNone, kGSNone}, {"KDUIEMGInGameLoadAndSave", "", "", ""}},
        BindingCase{"CtrlF9", 67, {kGSCtrl, kGSNone, kGSNone}, {"KDUIEMGInGameLoadAndSave", "", "", ""}},
        BindingCase{"F10", 68, {kGSNone, kGSNone, kGSNone}, {"", "", "KDUIEMGDisplayOptions", ""}},
        BindingCase{"CtrlAltZ", 44, {kGSCtrl, kGSAlt, kGSNone}, {"KDUIEMGAttackPlayer", "", "", ""}},
        BindingCase{"ScrollLock", 70, {kGSNone, kGSNone, kGSNone}, {"KDUIEMGPauseGame", "", "", ""}},
        BindingCase{"Digit1", 2, {kGSNone, kGSNone, kGSNone}, {"KDUIEHKSelectGroup", "", "", "KDUIEHKSelectGroup"}},
        BindingCase{"ShiftDigit0", 11, {kGSShift, kGSNone, kGSNone}, {"KDUIEHKAddSelectionToGroup", "", "", ""}},
        BindingCase{"CtrlDigit5", 6, {kGSCtrl, kGSNone, kGSNone}, {"KDUIEHKCreateGroup", "", "", ""}},
        BindingCase{"AltDigit9", 10, {kGSAlt, kGSNone, kGSNone}, {"KDUIEHKSelectGroup", "", "", ""}},
        BindingCase{"ShiftF5", 63, {kGSShift, kGSNone, kGSNone}, {"KDUIEMGEnterScenarioEditor", "", "", ""}}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUIGameScreenKeys, ACinematicBindsEscapeOnlyInGroupsZeroAndOne) {
  // The flag is set before binding, because it decides which table BindGameHotKeys builds.
  gWorld.mCinematic = 1;
  mForm->BindGameHotKeys();
  ASSERT_EQ(mForm->GetHotKeyCount(), 2u);
  for (const uint32_t theGroup : {0u, 1u}) {
    // Escape needs a binding in both groups, since mode 0 turns on group 0 and mode 1 turns on
    // group 1. With just one of them it would go dead in the other mode.
    const UIHotKey* theEscape = FindBinding(*mForm, 1, {kGSNone, kGSNone, kGSNone}, theGroup);
    ASSERT_NE(theEscape, nullptr);
    EXPECT_EQ(EventNames(*theEscape)[0], "KDUIEMGCancelUpdateState");
  }
}

TEST_F(KDUIGameScreenKeys, TheEditorsTestGameAddsDebugKeysThatStepTheirDisplays) {
  // The manager below is a local object, so the global pointer has to be put back before the test
  // ends and the manager is destroyed.
  UIManager* const theSaved = gUIManager;
  KDUIManager theManager(&mRasterizer, 1024, 768, 0);
  gUIManager = &theManager;
  // Must come before BindGameHotKeys, which adds the debug keys when the editor flag is set.
  theManager.SetScenarioEditorActive(true);
  mForm->BindGameHotKeys();
  // The first number of each entry is the key and the other two are its modifiers; the loop
  // supplies the third, empty modifier slot itself.
  const std::pair<std::array<uint32_t, 3>, const char*> kDebugKeys[] = {
      {{35, kGSCtrl, kGSNone}, "KDUIEMGToggleMainScreenOutput"},
      {{20, kGSCtrl, kGSNone}, "KDUIEMGToggleTerrainLabels"},
      {{47, kGSCtrl, kGSShift}, "KDUIEMGToggleWorldVisible"},
      {{21, kGSCtrl, kGSNone}, "KDUIEMGToggleSelectionCircle"}};
  for (const auto& [theKeys, theName] : kDebugKeys) {
    const UIHotKey* theBinding = FindBinding(*mForm, theKeys[0], {theKeys[1], theKeys[2], kGSNone});
    ASSERT_NE(theBinding, nullptr) << theName;
    EXPECT_EQ(EventNames(*theBinding)[0], theName);
  }
  // Ctrl+Y cycles the circle mode 0, 1, 2 and leaves a stray value alone;
  // Ctrl+T steps the terrain layer the graphics draw.
  KDROUnits::SetSelectionCircleMode(0);
  std::vector<int32_t> theModes;
  for (int i = 0; i < 3; ++i) {
    mForm->KeyPressed(21, kisModifierControl);
    theModes.push_back(KDROUnits::GetSelectionCircleMode());
  }
  EXPECT_EQ(theModes, (std::vector<int32_t>{1, 2, 0}));
  // 7 lies outside the cycle of 0, 1 and 2, so the key press must leave it as it is instead of
  // wrapping it to a valid mode.
  KDROUnits::SetSelectionCircleMode(7);
  mForm->KeyPressed(21, kisModifierControl);
  EXPECT_EQ(KDROUnits::GetSelectionCircleMode(), 7);
  KDROUnits::SetSelectionCircleMode(0);
  KDROTerrain& theTerrain = KDROTerrain::GetGameLayer();
  const int32_t theLabels = theTerrain.GetLabelMode();
  mForm->KeyPressed(20, kisModifierControl);
  // The expected value is worked out from the mode found at the start, as the terrain layer is
  // shared and need not begin at 0. The modulo covers a start at the last mode, where the step
  // wraps to 0.
  EXPECT_EQ(theTerrain.GetLabelMode(), (theLabels + 1) % KDROTerrain::kLabelModes);
  theTerrain.CycleLabelMode(true);
  // Outside the editor's test game none of them is bound.
  theManager.SetScenarioEditorActive(false);
  // Binding again is enough to drop the debug keys, because a rebind replaces the old table.
  mForm->BindGameHotKeys();
  EXPECT_EQ(FindBinding(*mForm, 21, {kGSCtrl, kGSNone, kGSNone}), nullptr);
  gUIManager = theSaved;
}

TEST_F(KDUIGameScreenKeys, RebindingReplacesTheBindingsInsteadOfAddingToThem) {
  mForm->BindGameHotKeys();
  const uint32_t theCount = mForm->GetHotKeyCount();
  mForm->BindGameHotKeys();
  EXPECT_EQ(mForm->GetHotKeyCount(), theCount);
  // The listing is checked apart from the count, so entries left over from the first binding would
  // show up here even if the bindings themselves had been replaced.
  EXPECT_EQ(mForm->GetHotKeyListing().size(), theCount);
}

// ---- Group modes.

struct GroupModeCase {
  int32_t mMode;
  std::array<bool, 4> mEnabled;  ///< groups 0, 1, 2, 4, starting from all off
};

class KDUIGameScreenGroupModes : public KDUIGameScreenKeys, public ::testing::WithParamInterface<GroupModeCase> {};

TEST_P(KDUIGameScreenGroupModes, SwitchGroupsAsTheTableSays) {
  // Starting with every tested group off makes it visible which ones the mode turns on by itself.
  for (const uint32_t theGroup : {0u, 1u, 2u, 4u}) mForm->SetHotKeyGroupEnabled(theGroup, false);
  mForm->SetHotKeyGroupMode(GetParam().mMode);
  const std::array<uint32_t, 4> theGroups{0, 1, 2, 4};
  for (size_t i = 0; i < theGroups.size(); ++i) {
    EXPECT_EQ(mForm->IsHotKeyGroupEnabled(theGroups[i]), GetParam().mEnabled[i]) << "group " << theGroups[i];
  }
  EXPECT_EQ(mForm->GetHotKeyGroupMode(), GetParam().mMode);
}

// Mode 0 turns on groups 0, 2 and 4, mode 1 turns on 1 and 2, and mode 2 turns on all four. The
// unknown mode 7 is still stored and turns on group 2; since the groups start off, this row can't
// tell whether it would also switch others off.
INSTANTIATE_TEST_SUITE_P(Modes, KDUIGameScreenGroupModes,
                         ::testing::Values(GroupModeCase{0, {true, false, true, true}},
                                           GroupModeCase{1, {false, true, true, false}},
                                           GroupModeCase{2, {true, true, true, true}},
                                           GroupModeCase{7, {false, false, true, false}}));

TEST_F(KDUIGameScreenKeys, ADisabledGroupDoesNotAnswer) {
  mForm->BindGameHotKeys();
  mForm->SetHotKeyGroupMode(1);
  mForm->KeyPressed(2, 0);
  EXPECT_TRUE(SentOf<KDMSavedGroupSelect>().empty());
  // The same key is pressed again with group 0 back on. The single message shows that the first
  // press was silent because of its group, not because the key had no binding.
  mForm->SetHotKeyGroupMode(0);
  mForm->KeyPressed(2, 0);
  EXPECT_EQ(SentOf<KDMSavedGroupSelect>().size(), 1u);
}

// ---- Saved groups.

TEST_F(KDUIGameScreenKeys, DoubleDigitAndAltDigitSelectAndCentre) {
  mForm->BindGameHotKeys();
  // The second press of the same key sends two messages, one for the ordinary press and one for
  // the double press, and the latter centres the camera. Three key strokes therefore give four
  // messages: 1, 1, 1 with centring, and 2 with centring from Alt.
  mForm->KeyPressed(3, 0);  // digit 2: group 1
  mForm->KeyPressed(3, 0);
  mForm->KeyPressed(4, kisModifierAlt);  // Alt+3: group 2
  const auto theSelects = SentOf<KDMSavedGroupSelect>();
  ASSERT_EQ(theSelects.size(), 4u);
  const std::vector<std::pair<int, bool>> theExpected{{1, false}, {1, false}, {1, true}, {2, true}};
  for (size_t i = 0; i < theSelects.size(); ++i) {
    EXPECT_EQ(theSelects[i]->mGroupNumber, theExpected[i].first) << i;
    EXPECT_EQ(theSelects[i]->mCentreCamera, theExpected[i].second) << i;
  }
  // The statistic counts group selections and not key strokes, hence 4 for three presses.
  EXPECT_EQ(mOwner->mStatistics.GetStat(kkduiHotKeyStatistic), 4);
}

TEST_F(KDUIGameScreenKeys, CtrlDigitMakesAndShiftDigitExtendsTheGroup) {
  mForm->BindGameHotKeys();
  // The group number is the key code less 2: key 2, the digit 1, makes group 0, and key 11, the
  // digit 0, extends group 9. Digit 0 thus stands for the last of ten groups, not the first.
  mForm->KeyPressed(2, kisModifierControl);
  mForm->KeyPressed(11, kisModifierShift);
  ASSERT_EQ(SentOf<KDMSavedGroupCreate>().size(), 1u);
  EXPECT_EQ(SentOf<KDMSavedGroupCreate>()[0]->mGroupNumber, 0);
  EXPECT_FALSE(SentOf<KDMSavedGroupCreate>()[0]->GetCanSendWhilePaused());
  ASSERT_EQ(SentOf<KDMSavedGroupAddSelection>().size(), 1u);
  EXPECT_EQ(SentOf<KDMSavedGroupAddSelection>()[0]->mGroupNumber, 9);
}

// ---- Unit-type keys.

TEST(KDUIGameScreenCycling, TownCentresCycleByIdAndWrap) {
  // The units are null because the choice rests on the ids and the selected flags alone. The ids
  // are out of order to show that the position in the list has no say.
  std::vector<KDUISelectionCandidate> theCandidates{{nullptr, 9, false}, {nullptr, 3, false}, {nullptr, 5, false}};
  std::vector<uint32_t> theChosen;
  for (int i = 0; i < 4; ++i) {
    // The result is an index into the candidates and not a unit id. It is negative when there is
    // nothing to choose, so it has to be checked before it is used as a subscript.
    const int32_t theIndex = KDChooseCyclingCandidate(theCandidates);
    ASSERT_GE(theIndex, 0);
    theChosen.push_back(theCandidates[static_cast<size_t>(theIndex)].mUnitID);
    // The chosen one becomes the whole selection.
    for (size_t k = 0; k < theCandidates.size(); ++k) theCandidates[k].mSelected = static_cast<int32_t>(k) == theIndex;
  }
  // With nothing selected the smallest id, 3, is taken. From 3 the choice moves to the next larger
  // id, 5, then to 9, and with no larger one left it wraps to 3.
  EXPECT_EQ(theChosen, (std::vector<uint32_t>{3, 5, 9, 3}));
}

// With 8 and 4 both selected there is no single unit to step on from, so the smallest id wins: 4,
// which sits at index 1.
TEST(KDUIGameScreenCycling, EverySelectedGivesTheSmallestAndNoneGivesNothing) {
  EXPECT_EQ(KDChooseCyclingCandidate({{nullptr, 8, true}, {nullptr, 4, true}}), 1);
  EXPECT_EQ(KDChooseCyclingCandidate({}), -1);
}

TEST_F(KDUIGameScreenKeys, ShiftAddsTheIdleSoldierToTheSelection) {
  KDComplexUnit* theSoldier = Placed(mLand, 10, 10);
  // The key is looking for idle soldiers, so without this action the unit would be passed over, as
  // the next test shows.
  theSoldier->mActionID = kkdIdleActionID;
  for (const bool theShift : {false, true}) {
    // Replaces the real keyboard check. The lambda copies theShift, because the loop variable is
    // gone after the pass while the static function stays until TearDown.
    KDUIEHKUnitSelection::sShiftHeld = [theShift] { return theShift; };
    KDUIEHKUnitSelection theKey(0, kkduiSelectByUnitSet, false, true, false);
    theKey.ProcessEvent(mForm.get(), 0);
  }
  // One pass ran without Shift and one with it, so each message is expected exactly once: a plain
  // selection from the first and an addition from the second.
  ASSERT_EQ(SentOf<KDMSelectUnit>().size(), 1u);
  EXPECT_EQ(SentOf<KDMSelectUnit>()[0]->mUnitID, theSoldier->mUnitID);
  ASSERT_EQ(SentOf<KDMAddUnitsToSelectedGroup>().size(), 1u);
  EXPECT_EQ(SentOf<KDMAddUnitsToSelectedGroup>()[0]->mIDs.mUnitIDs, std::vector<uint32_t>{theSoldier->mUnitID});
}

TEST_F(KDUIGameScreenKeys, BusySoldiersAreNoCandidates) {
  // The one unit on the land is busy with something other than the idle action. A key press that
  // finds no candidate sends nothing and isn't counted in the statistic either.
  Placed(mLand, 10, 10)->mActionID = 4004;
  KDUIEHKUnitSelection theKey(0, kkduiSelectByUnitSet, false, true, false);
  theKey.ProcessEvent(mForm.get(), 0);
  EXPECT_TRUE(mSent.empty());
  EXPECT_EQ(mOwner->mStatistics.GetStat(kkduiHotKeyStatistic), 0);
}

TEST_F(KDUIGameScreenKeys, BomberKeyWithoutBomberPlaysItsSoundAndSendsNothing) {
  // An idle soldier is placed so that there is a unit the key could wrongly pick if it didn't
  // check for aircraft.
  Placed(mLand, 10, 10)->mActionID = kkdIdleActionID;
  KDUIESelectClosestAircraft theKey(0, false);
  theKey.ProcessEvent(mForm.get(), 0);
  EXPECT_TRUE(mSent.empty());
  EXPECT_EQ(mSounds, std::vector<int32_t>{kkduiNoAircraftSound});
}

// ---- Zoom, speed, orderings.

struct ZoomCase {
  float mZoom;
  float mDelta;
  float mExpected;
};

class KDUIGameScreenWheel : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(KDUIGameScreenWheel, StaysInsideZeroToOne) {
  EXPECT_NEAR(KDUIEWheelZoom::ZoomAfterWheel(GetParam().mZoom, GetParam().mDelta), GetParam().mExpected, 1e-5f);
}

// One wheel unit changes the zoom by a twelfth, and a positive delta lowers it: 0.5 - 1/12 is
// 0.416667, and 0.5 + 2/12 is 0.666667. Results past either end are clamped, so 0.05 - 3/12 gives
// 0 and 0.95 + 3/12 gives 1. The delta of 120 at zoom 0 checks that a huge value stays at 0.
INSTANTIATE_TEST_SUITE_P(Deltas, KDUIGameScreenWheel,
                         ::testing::Values(ZoomCase{0.5f, 1.0f, 0.416667f}, ZoomCase{0.5f, -2.0f, 0.666666f},
                                           ZoomCase{0.05f, 3.0f, 0.0f}, ZoomCase{0.95f, -3.0f, 1.0f},
                                           ZoomCase{0.0f, 120.0f, 0.0f}));

TEST(KDUIGameScreenZoomKeys, StepsAreLargestZoomedOutAndFineStepsAreATenth) {
  // The second argument picks the kind of step: 0 lowers the zoom, 1 raises it, and 3 raises it by
  // a tenth of what 1 does. The size depends on the current zoom, being 0.01 at zoom 1 and 0.0035
  // at zoom 0.
  EXPECT_NEAR(KDUIEHotKeyZoom::StepZoom(1.0f, 0), 1.0f - 0.01f, 1e-5f);
  EXPECT_NEAR(KDUIEHotKeyZoom::StepZoom(0.0f, 1), 0.0035f, 1e-5f);
  EXPECT_NEAR(KDUIEHotKeyZoom::StepZoom(0.0f, 3), 0.00035f, 1e-6f);
  // A step down from the lower end must give exactly 0, not a small negative number, which is why
  // this line compares without a tolerance.
  EXPECT_EQ(KDUIEHotKeyZoom::StepZoom(0.0f, 0), 0.0f);
}

struct SpeedCase {
  const char* mName;
  float mSpeed;
  bool mIncrease;
  bool mLocked;
  float mChange;
};

class KDUIGameScreenSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(KDUIGameScreenSpeed, RefusedBeyondTheLimitsNotClamped) {
  const SpeedCase& theCase = GetParam();
  // The limits are 0.5 and 2.0 and the step is 0.25. The function returns the change to apply and
  // not the new speed, so 0 means that the key is refused.
  EXPECT_FLOAT_EQ(KDComputeGameSpeedChange(theCase.mSpeed, theCase.mIncrease, 0.5f, 2.0f, 0.25f, theCase.mLocked),
                  theCase.mChange);
}

// A step that lands exactly on the limit is allowed: 1.75 + 0.25 is 2.0. From 1.9 the result would
// be 2.15, and the whole step is refused instead of being cut to 0.1. Likewise 0.6 - 0.25 is 0.35,
// below 0.5, and gives 0. A locked speed refuses even a step well inside the limits.
INSTANTIATE_TEST_SUITE_P(Limits, KDUIGameScreenSpeed,
                         ::testing::Values(SpeedCase{"Up", 1.0f, true, false, 0.25f},
                                           SpeedCase{"UpToTheTop", 1.75f, true, false, 0.25f},
                                           SpeedCase{"PastTheTop", 1.9f, true, false, 0.0f},
                                           SpeedCase{"Down", 1.0f, false, false, -0.25f},
                                           SpeedCase{"PastTheBottom", 0.6f, false, false, 0.0f},
                                           SpeedCase{"Locked", 1.0f, true, true, 0.0f}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST(KDUIGameScreenOrdering, ABoundedSortSurvivesACyclicPredicate) {
  // Rock beats scissors beats paper beats rock: no order exists.
  std::vector<int> theItems{0, 1, 2, 0, 2, 1, 1, 0, 2};
  // True for 0 over 1, 1 over 2 and 2 over 0, since (2 + 1) % 3 is 0. std::sort requires a strict
  // weak ordering, and handing it such a predicate is undefined behaviour, so KDSortUnitsBounded
  // has to cope without one.
  const auto Beats = [](int inA, int inB) { return (inA + 1) % 3 == inB; };
  KDSortUnitsBounded(theItems, Beats);
  // No order of the result can be called right, so the test sorts a copy and checks that all nine
  // items are still there, three of each value.
  std::vector<int> theSorted = theItems;
  std::sort(theSorted.begin(), theSorted.end());
  EXPECT_EQ(theSorted, (std::vector<int>{0, 0, 0, 1, 1, 1, 2, 2, 2}));
  std::vector<int> theAlways{5, 4, 3, 2, 1};
  // This predicate even puts an item before itself. The point is that the call returns and the
  // number of items is unchanged.
  KDSortUnitsBounded(theAlways, [](int, int) { return true; });
  EXPECT_EQ(theAlways.size(), 5u);
}

// ---- Commands.

TEST_F(KDUIGameScreenKeys, F6ThreeTimesCyclesTheTiltAndShowsEachNotice) {
  // Each string carries its own id in its text, so the notice shows which one was looked up. The
  // ids follow the presets: 8624 for preset 0, 8625 for 1 and 8626 for 2.
  UResourceFile theStrings;
  for (const uint32_t theID : {8624u, 8625u, 8626u}) theStrings.SetString(theID, UWideString("tilt " + std::to_string(theID)));
  gResource = &theStrings;
  // Sets up the seven chat lines with ids 383 to 389 that the notice is written to. The last of
  // them, 389, receives the newest message, so that is the one read after each press.
  for (uint32_t i = 0; i < 7; ++i) {
    UIControlRecord theRecord;
    theRecord.mID = 383 + i;
    theRecord.mType = KDUICChatLine::kControlType;
    mForm->AddControl(new KDUICChatLine(mForm.get(), theRecord, {10.0f, 30.0f + 14.0f * static_cast<float>(i), 600.0f, 14.0f}));
  }
  // The camera control is a global, so the preset is put at a known start; otherwise the expected
  // run 1, 2, 0 would depend on what ran earlier.
  gCameraControl.SetTiltPresetAndReset(0);
  mForm->BindGameHotKeys();
  std::vector<int32_t> thePresets;
  std::vector<std::string> theNotices;
  for (int i = 0; i < 3; ++i) {
    mForm->KeyPressed(64, 0);
    thePresets.push_back(gCameraControl.GetTiltPreset());
    auto* theNewest = mForm->GetControl<KDUICChatLine>(389);
    theNotices.push_back(UIMarkup::EncodeUTF8(theNewest->GetMessage()));
  }
  EXPECT_EQ(thePresets, (std::vector<int32_t>{1, 2, 0}));
  // The key's name in brackets is added when the notice is made; the string table holds just "tilt
  // 8625" and its like.
  EXPECT_EQ(theNotices, (std::vector<std::string>{"tilt 8625 (F6)", "tilt 8626 (F6)", "tilt 8624 (F6)"}));
}

TEST_F(KDUIGameScreenKeys, EitherShiftKeyAloneEntersShiftModeAndLettingGoLeavesIt) {
  mForm->BindGameHotKeys();
  for (const uint32_t theSide : {static_cast<uint32_t>(kgeKeyLeftShift), static_cast<uint32_t>(kgeKeyRightShift)}) {
    // The window's keys reach the form as the interface manager passes them.
    ISKeyboard theKeyboard;
    theKeyboard.StartThread();
    // Sends a window event through ISKeyboard and hands the resulting events to the form. The
    // detour matters because the keyboard supplies the modifiers: right Shift is bound with no
    // modifiers, so the press is matched against whatever ISKeyboard reports while Shift itself is
    // going down.
    const auto Pass = [&](bool inDown) {
      GEInputEvent theEvent;
      theEvent.mKind = inDown ? GEInputEvent::kKeyDown : GEInputEvent::kKeyUp;
      theEvent.mKey = theSide;
      theKeyboard.Apply({theEvent});
      for (const ISKeyboardEvent& theKey : theKeyboard.GetEvents()) {
        if (theKey.mKind == ISKeyboardEvent::kPressed) mForm->KeyPressed(theKey.mKey, theKey.mModifiers);
        if (theKey.mKind == ISKeyboardEvent::kReleased) mForm->KeyReleased(theKey.mKey, theKey.mModifiers);
      }
    };
    // mSent keeps the messages of the first side while the second is tested, so the checks compare
    // with the counts taken here and not with fixed numbers.
    const size_t theEnteredBefore = SentOf<KDMEnterShiftMode>().size(), theLeftBefore = SentOf<KDMExitShiftMode>().size();
    Pass(true);
    EXPECT_EQ(SentOf<KDMEnterShiftMode>().size(), theEnteredBefore + 1) << theSide;
    // Pressing the key must not already leave the mode; that belongs to the release.
    EXPECT_EQ(SentOf<KDMExitShiftMode>().size(), theLeftBefore) << theSide;
    Pass(false);
    EXPECT_EQ(SentOf<KDMExitShiftMode>().size(), theLeftBefore + 1) << theSide;
  }
}

// ---- The decision dialog.

struct DecisionCase {
  const char* mName;
  std::vector<std::string> mOptions;
  std::vector<uint32_t> mShown;  ///< buttons shown, in order of their rows
  float mShift;                  ///< in pitches
  bool mLeave;
};

class KDUIGameScreenDecision : public ::testing::TestWithParam<DecisionCase> {
 protected:
  // The test installs a lambda that refers to its own locals, so the global has to be cleared once
  // the test body is over.
  void TearDown() override { gKDFindDecisionTree = nullptr; }
};

TEST_P(KDUIGameScreenDecision, LaysOutTheOfferedOptions) {
  const DecisionCase& theCase = GetParam();
  UIFormRecord theFormRecord;
  theFormRecord.mID = kkduiDecisionForm;
  UIForm theForm(nullptr, theFormRecord);
  for (uint32_t theID = 0; theID <= 5; ++theID) {
    UIControlRecord theRecord;
    theRecord.mID = theID;
    theRecord.mVisible = false;
    theForm.AddControl(new UITextLabel(&theForm, theRecord, {100.0f, 50.0f + 20.0f * static_cast<float>(theID), 200.0f, 18.0f}));
    theForm.GetControlByID(theID)->SetDisplayMode(0);
  }
  UIBackgroundRecord theBack;
  theBack.mID = 79;
  theForm.AddBackground(new UIBackground(theBack, {90.0f, 40.0f, 220.0f, 150.0f}));
  gKDFindDecisionTree = [&](int32_t inTree, KDUIDecisionTree& outTree) {
    // Only tree 7 is known, so the event has to pass on the number it was built with; otherwise it
    // would get no options and the layout checks would fail.
    if (inTree != 7) return false;
    outTree.mCaption = "Choose";
    // Empty texts are passed along too, so an option keeps its position and button 3 still belongs
    // to "c" when the middle one is empty.
    for (size_t i = 0; i < theCase.mOptions.size(); ++i) outTree.mOptions.push_back({theCase.mOptions[i], static_cast<int32_t>(100 + i)});
    return true;
  };
  KDUIEMGOpenDesicionTree theOpen(7);
  theOpen.ProcessEvent(&theForm, 0);
  const float thePitch = 20.0f;
  // The height of the background and the top of control 0 grow by one pitch for each row left
  // unused. With three options one row is free, so the height goes from 150 to 170 and the top
  // from 50 to 70.
  EXPECT_FLOAT_EQ(theForm.GetBackgroundByID(79)->GetRectangle().mHeight, 150.0f + theCase.mShift * thePitch);
  EXPECT_FLOAT_EQ(theForm.GetControlByID(0)->GetRectangle().mTop, 50.0f + theCase.mShift * thePitch);
  std::vector<uint32_t> theShown;
  for (uint32_t theID = 1; theID <= 4; ++theID) {
    if (theForm.GetControlByID(theID)->IsShown()) theShown.push_back(theID);
  }
  EXPECT_EQ(theShown, theCase.mShown);
  // The shown buttons close up without gaps, whatever their ids. With the middle option empty the
  // shift is two pitches, so button 1 lies at 70 + 40 = 110 and button 3 directly below it at 130.
  for (size_t k = 0; k < theShown.size(); ++k) {
    UIControl* theButton = theForm.GetControlByID(theShown[k]);
    EXPECT_FLOAT_EQ(theButton->GetRectangle().mTop, 70.0f + theCase.mShift * thePitch + thePitch * static_cast<float>(k));
    EXPECT_NE(dynamic_cast<KDUIEMGFireDesicionTreeEffect*>(theButton->GetTriggerEvent(kuitrReleased)), nullptr);
  }
  EXPECT_EQ(theForm.GetControlByID(5)->IsShown(), theCase.mLeave);
}

// The shift is four rows less those in use. When every option is empty the leave button appears
// and takes a row itself, so the shift is 3 and not 4. With six options the first four fill all
// the rows, giving no shift.
INSTANTIATE_TEST_SUITE_P(
    Trees, KDUIGameScreenDecision,
    ::testing::Values(DecisionCase{"Three", {"a", "b", "c"}, {1, 2, 3}, 1.0f, false},
                      DecisionCase{"None", {"", "", "", ""}, {}, 3.0f, true},
                      DecisionCase{"GapInTheMiddle", {"a", "", "c"}, {1, 3}, 2.0f, false},
                      // A scenario file may hold more than four: the fifth
                      // and sixth would reach the leave button and beyond.
                      DecisionCase{"Six", {"a", "b", "c", "d", "e", "f"}, {1, 2, 3, 4}, 0.0f, false}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUIGameScreenKeys, FollowingTheLastSelectedUnitWrapsToTheFirst) {
  Select({Placed(mLand, 10, 10), Placed(mLand, 12, 10)});
  KDComplexUnit* const theFirst = mOwner->mSelection->GetMember(0);
  KDComplexUnit* const theLast = mOwner->mSelection->GetMember(1);
  // Taken before the camera follows anything, so the counts at the end can be compared with an
  // untouched state.
  const int32_t theFirstHeld = theFirst->GetReferenceCount(), theLastHeld = theLast->GetReferenceCount();
  KDUIEMGFollowUnit theFollow(true);
  std::vector<KDUnit*> theFollowed;
  // Nothing is followed at first, so the event starts with the first member, moves to the last,
  // and from there wraps to the first again.
  for (int i = 0; i < 3; ++i) {
    theFollow.ProcessEvent(mForm.get(), 0);
    theFollowed.push_back(gCameraControl.mFollowedUnit);
  }
  EXPECT_EQ(theFollowed, (std::vector<KDUnit*>{theFirst, theLast, theFirst}));
  // After the third step the camera is still on the first unit and holds it, so following has to
  // end before the reference counts are compared.
  gCameraControl.StopFollowingUnit();
  // Following holds a unit only while the camera follows it: every switch
  // gave back what it took.
  EXPECT_EQ(theFirst->GetReferenceCount(), theFirstHeld);
  EXPECT_EQ(theLast->GetReferenceCount(), theLastHeld);
}

TEST_F(KDUIGameScreenKeys, EscapeInAPointerModeReturnsToTheNormalMode) {
  mForm->BindGameHotKeys();
  mForm->KeyPressed(kHKEscapeKey, 0);  // in mode 0 without a dialog: the options menu (no manager here)
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
  mForm->SetPointerMode(kkdpmFlare);
  // Set by hand along with the flare mode, so that Escape has both to undo: the mode goes back to
  // normal and the busy flag is cleared.
  mForm->mPointerBusy = true;
  mForm->KeyPressed(kHKEscapeKey, 0);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
  EXPECT_FALSE(mForm->mPointerBusy);
}

// ---- The special action key.

/// Records the id of each button whose trigger fires it.
class KDFiredButtons : public UIEvent {
 public:
  // Keeps a reference to the caller's vector and not a copy, so the vector has to outlive the
  // buttons' use of this event.
  explicit KDFiredButtons(std::vector<uint32_t>& outFired) : mFired(outFired) {}
  int32_t ProcessEvent(UIForm*, uintptr_t inArgument) override {
    // A trigger passes the control that fired as an integer, so the cast back relies on this event
    // being attached to controls alone.
    mFired.push_back(reinterpret_cast<UIControl*>(inArgument)->GetID());
    return kuieDone;
  }
  std::vector<uint32_t>& mFired;
};

struct SpecialActionButton {
  uint32_t mID;
  bool mSpecial;    ///< its technology has the special-action flag
  bool mShown;
  bool mListEntry;  ///< an entry of the multi-selection list
};

struct SpecialActionCase {
  const char* mName;
  std::vector<SpecialActionButton> mButtons;
  int32_t mFired;  ///< the button fired, -1 for none (refused)
};

class KDUIGameScreenSpecialAction : public KDUIGameScreenKeys, public ::testing::WithParamInterface<SpecialActionCase> {
 protected:
  // The tree is dropped while mData still exists, because the members of the fixture are destroyed
  // after TearDown has run.
  void TearDown() override {
    mOwner->mTechTree.reset();
    KDUIGameScreenKeys::TearDown();
  }
  // A deque leaves its elements where they are when more are appended, so pointers to the data of
  // earlier buttons stay valid as the loop adds others. A vector could move them.
  std::deque<KDTechTreeNodeData> mData;
};

TEST_P(KDUIGameScreenSpecialAction, FiresTheFirstShownSpecialActionButton) {
  const SpecialActionCase& theCase = GetParam();
  KDTestGiveTree(mOwner);
  std::vector<uint32_t> theFired;
  for (const SpecialActionButton& theSpec : theCase.mButtons) {
    // Gives each button a technology of its own, for example 1080 for button 80, so the flag set
    // below affects that button alone.
    const int32_t theTechID = 1000 + static_cast<int32_t>(theSpec.mID);  // epoch 0
    KDTestAddTechItem(mData, mOwner, theTechID, 0, {}, 0, 0);
    mData.back().mFlags.set(9, theSpec.mSpecial);
    UIControlRecord theRecord;
    theRecord.mID = theSpec.mID;
    auto* theButton = new KDUIFMGResearchButton(mForm.get(), theRecord, {0, 0, 30, 30});
    mForm->AddControl(theButton);
    if (theSpec.mListEntry) {
      theButton->SetupListEntry(theTechID, 0, 1, nullptr);
    } else {
      theButton->Setup(theTechID, 0, -1, true);
    }
    UIEvent* theRecorder = new KDFiredButtons(theFired);
    theButton->SetTriggerEvent(kuitrReleased, theRecorder);
    // Gives up the test's own reference once the button has the event, leaving the button to keep
    // it alive.
    theRecorder->Dereference();
    // Comes after the set-up calls, so the case's mShown has the last word on whether the button
    // can be seen.
    theButton->SetDisplayMode(theSpec.mShown ? 1 : 0);
  }
  const int32_t theUsesBefore = mOwner->mStatistics.GetStat(kkduiHotKeyStatistic);
  KDUIEMGSpecialActionCast theKey;
  theKey.ProcessEvent(mForm.get(), 0);
  // A refusal plays sound 1159 and leaves the statistic as it was; a cast plays 1158 and counts
  // one use. The comparison of the whole vector also proves that a single button fires even if
  // several would qualify.
  if (theCase.mFired < 0) {
    EXPECT_TRUE(theFired.empty());
    EXPECT_EQ(mSounds, std::vector<int32_t>{1159});
    EXPECT_EQ(mOwner->mStatistics.GetStat(kkduiHotKeyStatistic), theUsesBefore);
  } else {
    EXPECT_EQ(theFired, std::vector<uint32_t>{static_cast<uint32_t>(theCase.mFired)});
    EXPECT_EQ(mSounds, std::vector<int32_t>{1158});
    EXPECT_EQ(mOwner->mStatistics.GetStat(kkduiHotKeyStatistic), theUsesBefore + 1);
  }
}

// In the first case button 120 is added before 80, yet 80 fires, so the order of adding doesn't
// decide. In the last case button 152 is shown, special and no list entry, just like the 151 that
// fires in the case before, but it is refused: the ids the key searches include 151 and not 152.
INSTANTIATE_TEST_SUITE_P(
    Panels, KDUIGameScreenSpecialAction,
    ::testing::Values(
        SpecialActionCase{"TheCommandRowComesFirst", {{120, true, true, false}, {80, true, true, false}}, 80},
        SpecialActionCase{"ListEntriesAreSkipped", {{110, true, true, true}, {111, true, true, false}}, 111},
        SpecialActionCase{"HiddenAndPlainButtonsAreSkipped",
                          {{78, true, false, false}, {79, false, true, false}, {151, true, true, false}}, 151},
        SpecialActionCase{"NoneShownRefuses", {{79, false, true, false}, {152, true, true, false}}, -1}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });
