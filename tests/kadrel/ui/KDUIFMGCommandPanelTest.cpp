// The game form's command panel on a 32-tile map: the panel's object and
// its pages, the build counts and timers, the buttons' looks and right
// clicks, the status box's slots, the civilization page's texts, and the
// events of the command kinds with the messages and modes they give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/es/ESVerify.h"
#include "engine/fs/FSFile.h"
#include "engine/ge/GESurface.h"
#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISKeyboard.h"
#include "engine/u/UResourceFile.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "kadrel/calamities/KDCCInfiltration.h"
#include "kadrel/calamities/KDCCPlayerEffect.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityKindSupport.h"
#include "kadrel/calamities/KDContagionHelper.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/communications/KDMTransportOrders.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/ui/KDUIPointerMode.h"
#include "kadrel/tech_tree/KDTechEvents.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/ui/KDUIFMGButtonObjectButton.h"
#include "kadrel/ui/KDUIFMGCivTechButton.h"
#include "kadrel/ui/KDUIFMGCommandEvents.h"
#include "kadrel/ui/KDUIFMGMainGroup.h"
#include "kadrel/ui/KDUIFMGStatusBar.h"
#include "kadrel/ui/KDUIFMGStatusBox.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDScenarioEditorHooks.h"
#include "kadrel/ui/KDHotKeyTable.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "tests/kadrel/database/KDMediaTestSupport.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "engine/fs/FSMemoryFile.h"
#include "tests/kadrel/units/KDUnitTestSupport.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "tests/kadrel/ui/KDGameFormTestSupport.h"
#include "tests/kadrel/units/KDProductionFixture.h"

namespace {
constexpr int32_t kFarmTech = 1100;     ///< trains the land class
constexpr int32_t kScoutTech = 1101;    ///< a research
constexpr int32_t kStopTech = 1102;     ///< command kind 3
constexpr int32_t kUnloadTech = 1103;   ///< command kind 2
constexpr int32_t kBehaveTech = 1104;   ///< command kind 29

/// Counts how often it runs.
class KDCountingEvent : public UIEvent {
 public:
  // Returns kuieDone like an event that did its work; the count is the only trace it leaves. The
  // test reads mRuns through its own pointer, so it must drop its reference after the last check
  // and not before.
  int32_t ProcessEvent(UIForm*, uintptr_t) override {
    ++mRuns;
    return kuieDone;
  }
  uint32_t mRuns = 0;
};

/// A string table that stands in for ioTable (gResource or gDBResource)
/// while it lives, also when a test stops early.
class KDStringsInPlace {
 public:
  // The strings are filled in before the global pointer is turned to them, so no lookup meets a
  // half-filled table. mTable refers to the global pointer itself, which lets one class serve both
  // tables and put back whatever was there before.
  KDStringsInPlace(UResourceFile*& ioTable, std::initializer_list<std::pair<uint32_t, const char*>> inStrings)
      : mTable(ioTable), mSaved(ioTable) {
    for (const auto& [theID, theText] : inStrings) mStrings.SetString(theID, UWideString(theText));
    ioTable = &mStrings;
  }
  ~KDStringsInPlace() { mTable = mSaved; }
  // A copy would restore the pointer a second time, and the global would still lead to the first
  // object's strings, so copying is ruled out.
  KDStringsInPlace(const KDStringsInPlace&) = delete;
  KDStringsInPlace& operator=(const KDStringsInPlace&) = delete;

 private:
  UResourceFile mStrings;
  UResourceFile*& mTable;
  UResourceFile* mSaved;
};
}  // namespace

class KDCommandPanelTest : public KDGameFormFixture {
 protected:
  // Set in the constructor, so the base fixture already finds it when its SetUp runs.
  KDCommandPanelTest() { mHumanOwner = true; }
  void SetUp() override {
    KDGameFormFixture::SetUp();
    mSavedCommunications = gCommunications;
    gCommunications = &mCommunications;
    // The tree must exist before the civilization is written into it on the next line, and before
    // a test adds a record to it.
    KDTestGiveTree(mOwner);
    mOwner->mTechTree->mCivilization = 1;
    // With 100000 of each resource the cost of 10 that AddRecord gives its records is covered, so
    // a dithered button in these tests has some other cause than money.
    for (int32_t k = KDPlayer::kFirstResource; k <= KDPlayer::kLastResource; ++k) mOwner->SetResourceAmount(k, 100000);
    AddPanelControls();
    // The main group attaches to controls that are already on the form, so this has to follow
    // AddPanelControls.
    mForm->GetMainGroup().AttachControls();
    mSavedKeyboard = gISKeyboard;
    gISKeyboard = &mKeyboard;
    mKeyboard.StartThread();
  }
  void TearDown() override {
    // gUnitClasses is global: the entries this test made are cleared before the fixture goes, so
    // that no later test finds a class from this one under the same id.
    for (const int32_t theID : mRegistered) gUnitClasses[static_cast<size_t>(theID)] = nullptr;
    gISKeyboard = mSavedKeyboard;
    // The form goes before the manager, and both go before the tree and the world of the base
    // fixture, since their controls refer to the owner's records and units while they live.
    mForm.reset();
    mManager.reset();
    mOwner->mTechTree.reset();
    gCommunications = mSavedCommunications;
    KDGameFormFixture::TearDown();
  }

  /// The panel's controls as the game form's layout places them.
  void AddPanelControls() {
    auto theAdd = [this](UIControl* inControl) { mForm->AddControl(inControl); };
    // Controls start hidden by default, so one that a test finds shown was shown by the panel or
    // by an event, not by the layout.
    auto theRecord = [](uint32_t inID, bool inVisible = false) {
      UIControlRecord theRecord;
      theRecord.mID = inID;
      theRecord.mVisible = inVisible;
      return theRecord;
    };
    // Slot i is spread over three controls: command button 78 + i, attribute 69 + i and value
    // label 32 + i. The commands stand side by side, 18 pixels apart, while the attributes all lie
    // on one spot; a test that clicks an attribute by position has to hide the others first.
    for (uint32_t i = 0; i < 9; ++i) {
      theAdd(new KDUIFMGActionButton(mForm.get(), theRecord(78 + i), {636.0f + 18.0f * i, 242, 17, 17}));
      theAdd(new KDUIFMGAttribute(mForm.get(), theRecord(69 + i), {636, 196, 16, 12}));
      theAdd(new UITextLabel(mForm.get(), theRecord(32 + i), {654, 196, 34, 12}));
    }
    for (uint32_t theID = 110; theID <= 151; ++theID) {
      theAdd(new KDUIFMGResearchButton(mForm.get(), theRecord(theID), {636, 262, 22, 22}));
    }
    for (uint32_t theID = 404; theID <= 423; ++theID) {
      const uint32_t i = theID - 404;
      // Five entries to a row, 30 pixels apart both ways. Control 411 is i = 7, thus column 2 and
      // row 1, which puts it at (66, 296).
      theAdd(new KDUIFMGResearchButton(mForm.get(), theRecord(theID), {6.0f + 30.0f * (i % 5), 266.0f + 30.0f * (i / 5), 28, 28}));
    }
    for (uint32_t theID = 381; theID <= 382; ++theID) {
      theAdd(new KDUIFMGUnitImprovementButton(mForm.get(), theRecord(theID), {760.0f + 20.0f * (theID - 381), 416, 18, 18}));
    }
    theAdd(new UIButton(mForm.get(), theRecord(68), {740, 416, 18, 18}));
    for (uint32_t theID = 208; theID <= 210; ++theID) theAdd(new UIButton(mForm.get(), theRecord(theID), {636, 402, 52, 12}));
    for (uint32_t theID = 259; theID <= 274; ++theID) theAdd(new UIButton(mForm.get(), theRecord(theID), {300, 180, 200, 14}));
    for (uint32_t theID = 348; theID <= 379; ++theID) {
      theAdd(new KDUIFMGCivTechButton(mForm.get(), theRecord(theID), {636, 150, 120, 40}));
    }
    theAdd(new KDUIFMGStatusBar(mForm.get(), theRecord(30), {636, 174, 160, 12}));
    theAdd(new KDUIFMGStatusBar(mForm.get(), theRecord(31), {636, 186, 160, 9}));
    theAdd(new UITextLabel(mForm.get(), theRecord(43), {636, 150, 160, 12}));
    theAdd(new UITextLabel(mForm.get(), theRecord(471), {170, 538, 460, 16}));
    // Added only when the base form has no control 244 yet, so that the id stays unique on the
    // form.
    if (mForm->GetControlByID(244) == nullptr) theAdd(new UIButton(mForm.get(), theRecord(244), {6, 580, 70, 16}));
    UIBackgroundRecord theBack;
    theBack.mID = 100;
    mForm->AddBackground(new UIBackground(theBack, {272, 0, 256, 20}));
    theBack.mID = 106;
    mForm->AddBackground(new UIBackground(theBack, {635, 140, 165, 300}));
  }
  /// A class that technologies may name (listed in the game's class table).
  KDUnitClass* TrainedClass(int32_t inID, int32_t inKind = 5) {
    KDUnitClass* theClass = MakeClass(inID, inKind);
    gUnitClasses[static_cast<size_t>(inID)] = theClass;
    mRegistered.push_back(inID);
    return theClass;
  }
  /// A command or production record of the local player.
  KDTechTreeNode* AddRecord(int32_t inID, int32_t inCommand, int32_t inUnitClass = 0, int32_t inPosition = -1, int32_t inKind = 0) {
    // KDTestAddTechItem appends the data to mData and returns the player's own node for it. Tests
    // go on to change the data through mData.back(), which means the newest record: such changes
    // must come before the next AddRecord. The container is a deque because appending to one
    // leaves references to its older elements valid. The 1000 is the research time that the
    // progress tests count against.
    KDTechTreeNode* theNode = KDTestAddTechItem(mData, mOwner, inID, inUnitClass, {10, 0, 0, 0, 0}, 1000, inKind);
    mData.back().mCommand = inCommand;
    mData.back().mCivButtons[0].first = inPosition;
    return theNode;
  }
  /// One unit of a new class of kind inKind offering commands inCommands and production inProduction.
  KDComplexUnit* UnitOffering(int32_t inClassID, int32_t inKind, const std::vector<int32_t>& inCommands,
                              const std::vector<int32_t>& inProduction = {}) {
    KDUnitClass* theClass = MakeClass(inClassID, inKind);
    theClass->mBaseHitPoints = 100;
    // Slots without a command must say so explicitly; a plain 0 left in them would read as a
    // technology id.
    theClass->mLinkedTechIDs.fill(kkdttNoTechnology);
    for (size_t i = 0; i < inCommands.size(); ++i) theClass->mLinkedTechIDs[i] = inCommands[i];
    theClass->mTechIDs = inCommands;
    theClass->mTechIDs.insert(theClass->mTechIDs.end(), inProduction.begin(), inProduction.end());
    KDComplexUnit* theUnit = Placed(theClass, 10, 10);
    theUnit->mHitPoints = 100;
    theUnit->mIsComplete = 1;
    return theUnit;
  }
  /// The local selection becomes exactly inUnits.
  void SelectOnly(const std::vector<KDComplexUnit*>& inUnits) {
    // Select adds to what is there, so the old selection is dropped first. With an empty list this
    // is how the tests deselect everything.
    mOwner->mSelection->Clear();
    Select(inUnits);
  }
  void Frame() {
    // The draw list is thrown away: collecting it is what makes the form bring its panel up to
    // date, so a test calls this after changing the selection and before looking at controls.
    UIDrawList theItems;
    mForm->CopyData(theItems);
  }
  /// A frame that refreshes the panel's values (as the status poll does).
  void RefreshedFrame() {
    // The request on its own changes nothing that the tests look at; the frame after it carries
    // the refresh out. It is needed when the object stays the same and just its values changed.
    mForm->RequestPanelRefresh();
    Frame();
  }
  KDUIFMGMainGroup& Panel() { return mForm->GetMainGroup(); }
  template <class T>
  T* Control(uint32_t inID) const {
    return mForm->GetControl<T>(inID);
  }
  template <class T>
  std::vector<const T*> SentOf() const {
    // The message type is compared with T::kID before the cast, so the static_cast meets the right
    // class. The pointers are borrowed from mSent in sending order and cover the whole test so
    // far, which is why tests that send repeatedly compare counts or take the last one.
    std::vector<const T*> theFound;
    for (const KDMessage* theMessage : mSent) {
      if (theMessage->mType == T::kID) theFound.push_back(static_cast<const T*>(theMessage));
    }
    return theFound;
  }
  /// Runs the event of command kind inKind (with technology inTech) as its button would.
  void RunCommand(int32_t inKind, int32_t inTech = 0) {
    UIEvent* theEvent = KDCreateCommandEvent(inKind, inTech);
    // ASSERT leaves this helper, not the calling test. A kind without an event therefore shows as
    // a failure here, and the test carries on without the command having run.
    ASSERT_NE(theEvent, nullptr);
    theEvent->ProcessEvent(mForm.get(), 0);
    theEvent->Dereference();
  }

  std::deque<KDTechTreeNodeData> mData;
  std::vector<int32_t> mRegistered;
  KDCommunications mCommunications;
  KDCommunications* mSavedCommunications = nullptr;
  /// Shift goes down (or up) on the keyboard the interface reads.
  void HoldShift(bool inDown) {
    // The key change goes straight into the keyboard that gISKeyboard points to, so events and
    // buttons see shift as held from the next read until a matching key-up.
    GEInputEvent theShift;
    theShift.mKind = inDown ? GEInputEvent::kKeyDown : GEInputEvent::kKeyUp;
    theShift.mKey = kgeKeyShift;
    mKeyboard.Apply({theShift});
  }
  ISKeyboard mKeyboard;
  ISKeyboard* mSavedKeyboard = nullptr;
};

// ---- The creator table.

struct KDCreatorCase {
  int32_t mKind;
  const char* mClass;  ///< null: no event
  int32_t mTech;       ///< the technology id the event carries
};

class KDCommandCreators : public ::testing::TestWithParam<KDCreatorCase> {};

TEST_P(KDCommandCreators, MakeTheKindsEventWithItsTechnology) {
  const KDCreatorCase& theCase = GetParam();
  // 1234 is passed for each kind, but the table expects 0 for kinds whose event does not use a
  // technology. That shows which creators hand the id on and which drop it.
  KDUINamedEvent* theEvent = KDCreateCommandEvent(theCase.mKind, 1234);
  if (theCase.mClass == nullptr) {
    EXPECT_EQ(theEvent, nullptr);
    return;
  }
  ASSERT_NE(theEvent, nullptr);
  EXPECT_STREQ(theEvent->GetClassName(), theCase.mClass);
  auto* theTech = dynamic_cast<KDUIEMGTech*>(theEvent);
  ASSERT_NE(theTech, nullptr);
  EXPECT_EQ(theTech->GetTechID(), theCase.mTech);
  theEvent->Dereference();
}

// Several kinds share one class, such as 20 and 35 for conversion or 42, 46, 52 and 53 for the
// immediate action, so the class name alone does not tell the kind. The kinds without an event are
// tried at 55, between used ones, and just outside the table at 60 and -1.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KDCommandCreators,
    ::testing::Values(KDCreatorCase{0, "KDUIEMGIncArrow", 0}, KDCreatorCase{2, "KDUIEMGUnloadTransport", 0},
                      KDCreatorCase{6, "KDUIEMGAttackGround", 0}, KDCreatorCase{17, "KDUIEMGStealTechnology", 1234},
                      KDCreatorCase{20, "KDUIEMGConvert", 0}, KDCreatorCase{34, "KDUIEMGHeal", 0},
                      KDCreatorCase{35, "KDUIEMGConvert", 0}, KDCreatorCase{36, "KDUIEMGPack", 1234},
                      KDCreatorCase{40, "KDUIEMGUnitTribute", 0}, KDCreatorCase{42, "KDUIEMGImmediateAction", 1234},
                      KDCreatorCase{46, "KDUIEMGImmediateAction", 1234}, KDCreatorCase{47, "KDUIEMGToggleSweatShop", 1234},
                      KDCreatorCase{51, "KDUIEMGUnitImprovement", 1234}, KDCreatorCase{52, "KDUIEMGImmediateAction", 1234},
                      KDCreatorCase{53, "KDUIEMGImmediateAction", 1234}, KDCreatorCase{54, "KDUIEMGToggleSuperSiege", 1234},
                      KDCreatorCase{55, nullptr, 0}, KDCreatorCase{57, "KDUIEMGRun", 1234},
                      KDCreatorCase{59, "KDUIEMGMove", 0}, KDCreatorCase{60, nullptr, 0}, KDCreatorCase{-1, nullptr, 0}));

// ---- What the command events do.

struct KDCommandEffectCase {
  int32_t mKind;
  uint8_t mMessage;  ///< id of the one message sent; 0 none
  int32_t mMode;     ///< the form's pointer mode afterwards
  uint32_t mPopup;   ///< entity group opened; 0 none
};

class KDCommandEffects : public KDCommandPanelTest, public ::testing::WithParamInterface<KDCommandEffectCase> {};

TEST_P(KDCommandEffects, SendTheirMessageOrEnterTheirMode) {
  const KDCommandEffectCase& theCase = GetParam();
  // A plain living unit is selected, so commands that act on a selection have one and none of the
  // special conditions for class or energy get in the way.
  SelectOnly({UnitOffering(900, 5, {})});
  RunCommand(theCase.mKind, 1500);
  if (theCase.mMessage == 0) {
    EXPECT_TRUE(mSent.empty());
  } else {
    ASSERT_EQ(mSent.size(), 1u);
    EXPECT_EQ(mSent[0]->mType, theCase.mMessage);
  }
  EXPECT_EQ(mForm->GetPointerModeNumber(), theCase.mMode);
  if (theCase.mPopup != 0) EXPECT_TRUE(mForm->GetEntityGroupEnabled(theCase.mPopup));
  // Control 244 is expected to be shown while the form waits for a click on the map. The check
  // leaves out the normal mode, where nothing is waited for, and the improvement and power modes.
  if (theCase.mMode != kkdpmNormal && theCase.mMode != kkdpmUnitImprovement && theCase.mMode != kkdpmPowerTarget) {
    EXPECT_TRUE(mForm->GetControlByID(244)->IsShown());
  }
}

// The rows split by effect: a kind either sends its message and stays in the normal mode, enters a
// pointer mode and sends nothing yet, or opens a pop-up group. Kind 56 does none of these, and the
// row pins that down. Technology 1500 has no record in this test, and kind 51 must enter its mode
// all the same.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KDCommandEffects,
    ::testing::Values(KDCommandEffectCase{3, KDMStopActiveGroup::kID, kkdpmNormal, 0},
                      KDCommandEffectCase{7, 0, kkdpmRallyPoint, 0},
                      KDCommandEffectCase{15, 0, kkdpmTimedBomberRally, 0},
                      KDCommandEffectCase{23, KDMExplore::kID, kkdpmNormal, 0},
                      KDCommandEffectCase{24, 0, kkdpmGarrison, 0},
                      KDCommandEffectCase{25, KDMLockUnlock::kID, kkdpmNormal, 0},
                      KDCommandEffectCase{28, KDMSelfDestruct::kID, kkdpmNormal, 0},
                      KDCommandEffectCase{29, 0, kkdpmNormal, kkduiBehaviorPopupGroup},
                      KDCommandEffectCase{30, 0, kkdpmNormal, kkduiFormationPopupGroup},
                      KDCommandEffectCase{38, 0, kkdpmParatroopers, 0},
                      KDCommandEffectCase{44, KDMImmediateOneShot::kID, kkdpmNormal, 0},
                      KDCommandEffectCase{51, 0, kkdpmUnitImprovement, 0},
                      KDCommandEffectCase{54, KDMToggleSuperSiege::kID, kkdpmNormal, 0},
                      KDCommandEffectCase{56, 0, kkdpmNormal, 0}));

TEST_F(KDCommandPanelTest, AnImmediateActionCarriesThePlayerAndTheTechnology) {
  RunCommand(52, 1777);
  const auto theSent = SentOf<KDMImmediateOneShot>();
  ASSERT_EQ(theSent.size(), 1u);
  EXPECT_EQ(theSent[0]->mPlayerIndex, 1u);
  EXPECT_EQ(theSent[0]->mTechnologyID, 1777u);
}

TEST_F(KDCommandPanelTest, AFortressUnloadsWhereItStandsOtherTransportsWaitForAPoint) {
  AddRecord(kUnloadTech, 2);
  KDComplexUnit* theFortress = UnitOffering(901, 29, {kUnloadTech});
  SelectOnly({theFortress});
  RunCommand(2);
  const auto theSent = SentOf<KDMUnloadTransport>();
  ASSERT_EQ(theSent.size(), 1u);
  // For the fortress, unit kind 29, the message carries the unit's own id and tile, so no click is
  // needed and the pointer stays normal.
  EXPECT_EQ(theSent[0]->mUnused, theFortress->mUnitID);
  EXPECT_EQ(theSent[0]->mColumn, theFortress->mTileX);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);

  SelectOnly({UnitOffering(902, 5, {kUnloadTech})});
  RunCommand(2);
  // Still one message, the one from the fortress: for the other unit the order waits until a point
  // is chosen in the unload mode.
  EXPECT_EQ(SentOf<KDMUnloadTransport>().size(), 1u);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmUnload);
}

TEST_F(KDCommandPanelTest, AttackGroundWaitsForASpecialUnitsEnergyButNotForAnOrdinaryUnit) {
  // Class id 797 is what makes this unit special here. With energy 10 of 100 the command neither
  // sends nor changes the mode. Adding class 903, for which no energy is asked, to the same
  // selection lets the command through, so one able member is enough.
  KDComplexUnit* thePriest = UnitOffering(797, 5, {});
  thePriest->mClassUpgrade->mMaxEnergy = 100;
  thePriest->mSpecialEnergy = 10;
  SelectOnly({thePriest});
  RunCommand(6);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
  EXPECT_TRUE(mSent.empty());
  SelectOnly({thePriest, UnitOffering(903, 5, {})});
  RunCommand(6);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmAttackGround);
}

TEST_F(KDCommandPanelTest, ConversionNeedsAConverterAtFullEnergy) {
  KDComplexUnit* thePriest = UnitOffering(904, 5, {});
  thePriest->mUnitClass->mConversionRate = 0.5f;
  thePriest->mUnitClass->mBaseMaxEnergy = 100;
  // The limit is asked from KDGetUnitMaxEnergy and not taken as the class's 100, so the test
  // stands exactly one point below whatever the unit's real maximum is. One below is refused;
  // equal to it is enough.
  thePriest->mSpecialEnergy = KDGetUnitMaxEnergy(thePriest) - 1;
  SelectOnly({thePriest});
  RunCommand(20);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
  thePriest->mSpecialEnergy = KDGetUnitMaxEnergy(thePriest);
  RunCommand(20);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmConvert);
}

TEST_F(KDCommandPanelTest, ShiftAsksForFiveOnlyForUnitClasses) {
  KDUnitClass* theTrained = TrainedClass(905);
  AddRecord(kFarmTech, 0, 905);
  AddRecord(kScoutTech, 0);
  HoldShift(true);
  // The same held shift meets two records: kFarmTech names class 905 and asks for five, kScoutTech
  // names no unit class and stays a single order. The 77 given as the producer's id must come back
  // as mBuildingID.
  for (const int32_t theTech : {kFarmTech, kScoutTech}) {
    UIEvent* theEvent = KDCreateProductionButtonEvent(KDGetLocalTechRecord(theTech), 0, 77);
    ASSERT_NE(theEvent, nullptr);
    theEvent->ProcessEvent(mForm.get(), 0);
    theEvent->Dereference();
  }
  (void)theTrained;
  const auto theSent = SentOf<KDMResearchTechnology>();
  ASSERT_EQ(theSent.size(), 2u);
  EXPECT_EQ(theSent[0]->mEntryID, static_cast<uint32_t>(kFarmTech));
  EXPECT_TRUE(theSent[0]->mFiveTimes);
  EXPECT_EQ(theSent[0]->mBuildingID, 77u);
  EXPECT_FALSE(theSent[1]->mFiveTimes);
}

TEST_F(KDCommandPanelTest, TheTributePopUpListsIndexZeroAndAlliesStillPlaying) {
  ASSERT_EQ(gWorld.GetKDPlayer(0), nullptr);
  SelectOnly({UnitOffering(906, 5, {})});
  RunCommand(40);
  EXPECT_TRUE(mForm->GetEntityGroupEnabled(kkduiTributePopupGroup));
  // Player 0 is not in this game; player 2 is hostile: no entry is used.
  for (uint32_t theID = 259; theID <= 274; ++theID) EXPECT_FALSE(mForm->GetControlByID(theID)->IsShown()) << theID;
  // The stance is set to 0 from both sides, since the first run, with player 2 hostile, must show
  // no entry. Running the command again fills the list anew: the ally takes the first line, 259,
  // and 260 stays hidden.
  mOwner->mStance[2] = 0;
  mEnemy->mStance[1] = 0;
  RunCommand(40);
  EXPECT_TRUE(mForm->GetControlByID(259)->IsShown());
  auto* theEntry = dynamic_cast<KDUIEMGUnitTributeEvent*>(mForm->GetControlByID(259)->GetTriggerEvent(kkduiButtonTrigger));
  ASSERT_NE(theEntry, nullptr);
  EXPECT_EQ(theEntry->GetPlayerIndex(), 2);
  EXPECT_FALSE(mForm->GetControlByID(260)->IsShown());
  // The entry's event is run directly, as a press would do it. It sends the tribute for the player
  // it holds and closes the pop-up.
  theEntry->ProcessEvent(mForm.get(), 0);
  const auto theSent = SentOf<KDMTributeUnit>();
  ASSERT_EQ(theSent.size(), 1u);
  EXPECT_EQ(theSent[0]->mPlayerIndex, 2u);
  EXPECT_FALSE(mForm->GetEntityGroupEnabled(kkduiTributePopupGroup));
}

TEST_F(KDCommandPanelTest, ATributeEntryNamesItsPlayerAndWhatTheUnitsOfTheTributeSetAreWorth) {
  // Unit set 175 holds the wagon and its rider; the scout is no tribute.
  std::string theSets = "table = DBUnitSet\n";
  // Set 175 is found by its position as well as its index, so 175 empty records go before it.
  for (int i = 0; i < 175; ++i) theSets += "[record]\n";
  theSets += "[record]\nName = \"Tribute\"\nIndex = 175\nClassIDs = 943 944\n";
  KDTestLoadTableText(kkdttUnitSet, theSets);
  // World-table row 86: the worth's cost factor.
  constexpr uint32_t kRows = 90;
  // The table's bytes are a 4-byte row count followed by rows of 32 bytes. The factor of row 86
  // therefore lies at 4 + 86 x 32 = 2756; everything else stays zero.
  std::vector<uint8_t> theRows(4 + kRows * 32, 0);
  std::memcpy(theRows.data(), &kRows, 4);
  const float theFactor = 1.0f;
  std::memcpy(theRows.data() + 4 + 86 * 32, &theFactor, 4);
  FSMemoryFile theFile(theRows.data(), static_cast<uint32_t>(theRows.size()));
  ASSERT_EQ(KDWorldTable::Load(theFile), keseOK);
  const KDStringsInPlace theStrings(gDBResource, {{30225, "Keep them"}, {6500, "Give to %s"}, {6509, ", worth %s"}});
  KDComplexUnit* theWagon = UnitOffering(943, 5, {});
  KDComplexUnit* theRider = UnitOffering(944, 5, {});
  KDComplexUnit* theScout = UnitOffering(945, 5, {});
  int32_t theRecordID = 1110;
  // Each of the three classes gets a record of its own costing 10 food and 25 gold. The wagon with
  // its rider thus comes to 10 + 10 = 20 and 25 + 25 = 50 at the factor 1.0, the numbers in the
  // expected text. The id is used for the record first and moved on only when the class takes it
  // over.
  for (KDComplexUnit* theUnit : {theWagon, theRider, theScout}) {
    KDTestAddTechItem(mData, mOwner, theRecordID, 0, {10, 0, 0, 25, 0}, 1000, 0);
    theUnit->mUnitClass->mTechTreeID = theRecordID++;
  }
  // The class build marks each class's sets (these classes came after it),
  // and the sets ask the game's class table.
  for (KDComplexUnit* theUnit : {theWagon, theRider, theScout}) {
    // The bits are sized by the number of sets, so this works only after the table has been
    // loaded. The scout gets its bits too but no mark, and so counts as no tribute.
    theUnit->mUnitClass->mUnitSetBits.Reset(gUnitSetManager.GetUnitSetCount());
    gUnitClasses[static_cast<size_t>(theUnit->mUnitClass->mClassID)] = theUnit->mUnitClass;
    mRegistered.push_back(theUnit->mUnitClass->mClassID);
  }
  theWagon->mUnitClass->mUnitSetBits.Set(175);
  theRider->mUnitClass->mUnitSetBits.Set(175);
  // The rider is aboard and not selected, yet its worth is expected in the sum: passengers of a
  // selected unit count.
  theWagon->mPassengers.push_back(theRider);
  mOwner->mStance[2] = 0;
  mEnemy->mStance[1] = 0;
  mEnemy->mName = UWideString("Brann");
  struct Case {
    const char* mName;
    std::vector<KDComplexUnit*> mSelection;
    std::string mText;
  };
  const std::vector<Case> theCases = {
      {"the wagon with its rider", {theWagon}, "Give to Brann, worth /t[textures\\food]  20 /t[textures\\gold]  50 "},
      {"the scout alone", {theScout}, "Give to Brann"},
  };
  for (const Case& c : theCases) {
    SelectOnly(c.mSelection);
    RunCommand(40);
    EXPECT_EQ(mForm->GetControl<UIButton>(259)->GetText(), c.mText) << c.mName;
  }
  // The rider is taken off again and both tables released, because the tables are global and would
  // otherwise reach into the next test.
  theWagon->mPassengers.clear();
  KDWorldTable::Release();
  gUnitSetManager.Release();
}

TEST_F(KDCommandPanelTest, ABuildingBeingPlacedShowsItsPreviewUnderThePointerUntilTheModeEnds) {
  KDUnitClass* theHouse = TrainedClass(949, 2);
  theHouse->mFootprintSize = 2;
  KDTechTreeNode* theRecord = AddRecord(1121, 0, 949);
  KDComplexUnit* theCitizen = UnitOffering(950, 6, {}, {1121});
  SelectOnly({theCitizen});
  // Goes from a place in the world to the pixel that shows it, so the test does not depend on the
  // camera's position. The form's Update then lets the pointer mode see the new place.
  const auto PointAt = [this](float inX, float inY) {
    GE2DPoint thePixel;
    EXPECT_TRUE(KDRenderObject::GetGameViewport().ConvertWorldToPixel({inX, inY, 0.0f}, thePixel));
    mManager->UpdateMouse(static_cast<int32_t>(thePixel.x), static_cast<int32_t>(thePixel.y));
    mForm->Update();
  };
  // Inside a tile, away from where the preview of an even footprint passes
  // from one tile to the next.
  PointAt(12.2f, 12.2f);
  // The event starts the placing and is released at once. The mode and the preview must go on
  // without it, which the checks after the release show.
  KDUINamedEvent* theBuild = KDCreateProductionButtonEvent(theRecord, 950, static_cast<int32_t>(theCitizen->mUnitID));
  ASSERT_NE(theBuild, nullptr);
  theBuild->ProcessEvent(mForm.get(), 0);
  theBuild->Dereference();
  ASSERT_EQ(mForm->GetPointerModeNumber(), kkdpmPlaceBuilding);
  ASSERT_EQ(KDGetGhostCount(), 1u);
  EXPECT_EQ(KDGetGhost(0)->mUnitClass, theHouse);
  EXPECT_EQ(gGhostsShown, 1);
  const int32_t theFirstColumn = KDGetGhost(0)->mTileX;
  // Each frame brings it under the pointer.
  PointAt(20.2f, 12.2f);
  Frame();
  ASSERT_EQ(KDGetGhostCount(), 1u);
  // The pointer moved from 12.2 to 20.2 in the world, 8 tiles, and the preview must have moved by
  // the same 8. Comparing with its first column keeps the footprint's offset from the pointer out
  // of the test.
  EXPECT_EQ(KDGetGhost(0)->mTileX - theFirstColumn, 8);
  // Leaving the mode takes it away.
  mForm->SetPointerMode(kkdpmNormal);
  EXPECT_EQ(KDGetGhostCount(), 0u);
}

TEST_F(KDCommandPanelTest, AHotKeyFiresItsButtonOnceAndCountsOneUse) {
  auto* theButton = Control<UIControl>(78);
  auto* theCounter = new KDCountingEvent();
  theButton->SetTriggerEvent(kkduiButtonTrigger, theCounter);
  const int32_t theBefore = mOwner->mStatistics.GetStat(20);
  // The flag says whether the key's button may be used. With true the button's event runs once and
  // statistic 20 grows by one; with false the event is not run, so the counter stays at 1.
  KDUIEMGHotKeyStatusButton theKey(theButton, true);
  theKey.ProcessEvent(mForm.get(), 0);
  EXPECT_EQ(theCounter->mRuns, 1u);
  EXPECT_EQ(mOwner->mStatistics.GetStat(20), theBefore + 1);
  KDUIEMGHotKeyStatusButton theDisabled(theButton, false);
  theDisabled.ProcessEvent(mForm.get(), 0);
  EXPECT_EQ(theCounter->mRuns, 1u);
  theCounter->Dereference();
}

/// "_Immediate Unload" shares hot-key group 2 with the panel's buttons: the
/// panel clears that group at every rebuild and the screen rebinds its keys
/// when the player changes them. Through both the key answers, and once.
TEST_F(KDCommandPanelTest, ImmediateUnloadStaysBoundOnceThroughRebindsAndPanelRebuilds) {
  KDUserInterface theInterface;
  KDUserInterface* const theSavedInterface = gUserInterfaceThread;
  gUserInterfaceThread = &theInterface;
  constexpr uint32_t kKeyU = 22;
  // The key is stored for the owner's civilization in a table that belongs to this test's own
  // interface object. The global interface pointer leads to it only until the last line puts the
  // old one back.
  theInterface.GetHotKeyTable().SetEntryDetails(mOwner->GetCivilizationNumber(), 1,
                                                std::string(kkduiHotKeyPrefix) + "_Immediate Unload",
                                                KDHotKeyCombination{0, 0, kKeyU}, 0, 1);
  const auto Bindings = [&] {
    uint32_t theCount = 0;
    for (uint32_t i = 0; i < mForm->GetHotKeyCount(); ++i) {
      const UIHotKey& theHotKey = mForm->GetHotKeyAt(i);
      // Key and group must both match. The count tells a lost binding, 0, from a doubled one, 2,
      // which a simple press could not do.
      if (theHotKey.GetKey() == kKeyU && theHotKey.GetGroup() == kkduiPanelHotKeyGroup) ++theCount;
    }
    return theCount;
  };
  struct Step {
    const char* mName;
    std::function<void()> mRun;
  };
  // The steps run in this order on one form, each starting from what the last one left. The
  // rebinds stand before and after the panel's rebuilds, so both orders of the two are covered.
  const std::vector<Step> theSteps{
      {"opening", [&] { mForm->BindGameHotKeys(); }},
      {"rebinding", [&] { mForm->BindGameHotKeys(); }},
      {"a first object", [&] { SelectOnly({UnitOffering(911, 5, {})}); Frame(); }},
      {"another object", [&] { SelectOnly({UnitOffering(912, 5, {})}); Frame(); }},
      {"no object", [&] { SelectOnly({}); mForm->RequestPanelRefresh(); Frame(); }},
      {"rebinding again", [&] { mForm->BindGameHotKeys(); Frame(); }},
  };
  for (const Step& theStep : theSteps) {
    theStep.mRun();
    EXPECT_EQ(Bindings(), 1u) << theStep.mName;
  }
  // One press sends one message, so the single binding also fires once.
  EXPECT_TRUE(mForm->KeyPressed(kKeyU, 0));
  EXPECT_EQ(SentOf<KDMImmediateCargoUnload>().size(), 1u);
  // A cinematic answers Escape only, and the panel's rebuild keeps it so.
  gWorld.mCinematic = 1;
  mForm->BindGameHotKeys();
  Frame();
  EXPECT_EQ(Bindings(), 0u);
  // gWorld is global, so the cinematic is ended here, before the saved interface is put back.
  gWorld.mCinematic = 0;
  gUserInterfaceThread = theSavedInterface;
}

TEST_F(KDCommandPanelTest, GuardEntersItsModeAndSendsNothingTheOthersSendAndClose) {
  SelectOnly({UnitOffering(907, 5, {})});
  Frame();
  // Behaviour 2 needs a unit to guard, so it changes the pointer mode and sends nothing yet.
  // Behaviour 5 needs no target: it is sent at once, its pop-up closes, and the panel remembers it
  // before any answer has come.
  KDUIEMGUnitBehavior(2).ProcessEvent(mForm.get(), 0);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmGuardEscort);
  EXPECT_TRUE(mSent.empty());
  mForm->SetPointerMode(kkdpmNormal);
  mForm->SetEntityGroupEnabled(kkduiBehaviorPopupGroup, true);
  KDUIEMGUnitBehavior(5).ProcessEvent(mForm.get(), 0);
  const auto theSent = SentOf<KDMSetUnitBehavior>();
  ASSERT_EQ(theSent.size(), 1u);
  EXPECT_EQ(theSent[0]->mBehaviorIndex, 5u);
  EXPECT_FALSE(mForm->GetEntityGroupEnabled(kkduiBehaviorPopupGroup));
  EXPECT_EQ(Panel().GetBehavior(), 5);
}

TEST_F(KDCommandPanelTest, AChosenBehaviourMarksOnlyTheBehaviourSlotsItsOwnerMayUse) {
  constexpr int32_t kLaterBehaveTech = 1105;
  AddRecord(kBehaveTech, 29, 0, -1, 3);
  // One epoch ahead of the owner, so the record exists but may not be used yet.
  AddRecord(kLaterBehaveTech, 29, 0, -1, 3)->mEpoch = mOwner->mTechTree->mCurrentEpoch + 1;
  AddRecord(kStopTech, 3, 0, -1, 3);
  // The fourth slot repeats the first slot's command. The two then differ in nothing but the entry
  // the upgrade takes away, so a different outcome can come only from there.
  KDComplexUnit* const theUnit = UnitOffering(913, 5, {kBehaveTech, kLaterBehaveTech, kStopTech, kBehaveTech});
  // The unit's own class record decides what it may use: its fourth slot
  // was taken away, though the class still lists the command there.
  KDUnitClassUpgrade theUpgrade(*theUnit->mUnitClass);
  theUpgrade.mLinkedTechIDs[3] = kkdttNoTechnology;
  KDUnitClassUpgrade* const theSaved = theUnit->mClassUpgrade;
  theUnit->mClassUpgrade = &theUpgrade;
  SelectOnly({theUnit});
  Frame();
  // The frame may have shown these buttons already. Hiding all nine first means that whatever is
  // visible afterwards was marked by the behaviour event.
  for (uint32_t i = 0; i < 9; ++i) Control<KDUIFMGActionButton>(78 + i)->SetDisplayMode(0);
  KDUIEMGUnitBehavior(5).ProcessEvent(mForm.get(), 0);
  struct Slot {
    const char* mName;
    bool mShown;
  };
  const Slot theSlots[] = {{"a usable behaviour command", true},
                           {"a behaviour of a later epoch", false},
                           {"a usable command of another kind", false},
                           {"a behaviour the class record no longer holds", false}};
  for (uint32_t i = 0; i < std::size(theSlots); ++i) {
    EXPECT_EQ(Control<KDUIFMGActionButton>(78 + i)->IsShown(), theSlots[i].mShown) << theSlots[i].mName;
  }
  theUnit->mClassUpgrade = theSaved;
}

// ---- The panel.

TEST_F(KDCommandPanelTest, AnEmptySelectionLeavesThePanelEmptyWithTheHelpLabelAgainstBackground100) {
  SelectOnly({UnitOffering(908, 5, {})});
  Frame();
  EXPECT_TRUE(Panel().HasObject());
  SelectOnly({});
  mForm->RequestPanelRefresh();
  Frame();
  EXPECT_FALSE(Panel().HasObject());
  // The label moves from its layout place at 170 to one pixel inside the right edge of background
  // 100: 272 + 256 - 1 = 527.
  EXPECT_EQ(Control<UIControl>(471)->GetRectangle().mLeft, 272.0f + 256.0f - 1.0f);
  EXPECT_FALSE(Control<UIControl>(43)->IsShown());
}

TEST_F(KDCommandPanelTest, WithEveryMemberDeadTheLastIsShown) {
  KDComplexUnit* theFirst = UnitOffering(909, 5, {});
  KDComplexUnit* theLast = UnitOffering(910, 5, {});
  SelectOnly({theFirst, theLast});
  // A living member is preferred, here the first. Only when none is left does the panel fall back
  // to the last member, so the selection's object is not lost while its dead units are still in
  // it.
  EXPECT_EQ(Panel().FindCurrentObject(), theFirst);
  theFirst->mHitPoints = 0;
  theLast->mHitPoints = 0;
  EXPECT_EQ(Panel().FindCurrentObject(), theLast);
}

TEST_F(KDCommandPanelTest, ProductionPositionsPastTheLastButtonShareIt) {
  // The button id is 110 + position, held at 151, the last of 42 buttons: 41 gives 151 and so does
  // 45. The second half takes the same path through a record at position 45.
  EXPECT_EQ(KDUIFMGMainGroup::BuildButtonOfPosition(0), 110u);
  EXPECT_EQ(KDUIFMGMainGroup::BuildButtonOfPosition(41), 151u);
  EXPECT_EQ(KDUIFMGMainGroup::BuildButtonOfPosition(45), 151u);
  TrainedClass(911);
  AddRecord(kFarmTech, 0, 911, 45);
  SelectOnly({UnitOffering(912, 5, {}, {kFarmTech})});
  Frame();
  auto* theButton = Control<KDUIFMGResearchButton>(151);
  EXPECT_TRUE(theButton->IsShown());
  EXPECT_EQ(theButton->GetTechID(), kFarmTech);
}

TEST_F(KDCommandPanelTest, PlaybackShowsTheStatusBoxWithoutCommands) {
  TrainedClass(913);
  AddRecord(kFarmTech, 0, 913, 0);
  SelectOnly({UnitOffering(926, 5, {}, {kFarmTech})});
  Frame();
  // Shown before playback starts, so the later check that it is hidden means something. The name
  // label 43 has to stay, because playback takes away commands, not information.
  EXPECT_TRUE(Control<UIControl>(110)->IsShown());
  mCommunications.mPlayingBack = true;
  mForm->RequestPanelRefresh();
  Frame();
  EXPECT_TRUE(Control<UIControl>(43)->IsShown());
  for (uint32_t theID = 78; theID <= 86; ++theID) EXPECT_FALSE(Control<UIControl>(theID)->IsShown());
  for (uint32_t theID = 110; theID <= 151; ++theID) EXPECT_FALSE(Control<UIControl>(theID)->IsShown());
}

TEST_F(KDCommandPanelTest, IdleTimersHideAndARunningOneShowsMinutesAndSeconds) {
  // Times are in milliseconds and cut down to whole seconds: 61500 is 61 seconds, written 1:01.
  // Seconds keep two digits, minutes do not. A timer at 0 hides its button instead of showing
  // 0:00.
  Panel().ShowTimers({0, 61500, 0});
  EXPECT_FALSE(Control<UIButton>(208)->IsShown());
  EXPECT_TRUE(Control<UIButton>(209)->IsShown());
  EXPECT_EQ(Control<UIButton>(209)->GetText(), "1:01");
  EXPECT_FALSE(Control<UIButton>(210)->IsShown());
  EXPECT_EQ(KDFormatTimer(599000), "9:59");
}

TEST_F(KDCommandPanelTest, AnAirfieldsMissionTimersShowWhileTheyRun) {
  KDComplexUnit* theAirfield = UnitOffering(951, 2, {});
  // Queues 1 to 3 belong to buttons 208 to 210, so the third list has to exist before the second
  // can stand for the middle button.
  ASSERT_NE(theAirfield->GetGoalList(3), nullptr);
  // Queue 2's mission has 61.5 s left; queues 1 and 3 are idle.
  theAirfield->GetGoalList(2)->AddTime(61500);
  SelectOnly({theAirfield});
  RefreshedFrame();
  EXPECT_FALSE(Control<UIButton>(208)->IsShown());
  ASSERT_TRUE(Control<UIButton>(209)->IsShown());
  EXPECT_EQ(Control<UIButton>(209)->GetText(), "1:01");
  EXPECT_FALSE(Control<UIButton>(210)->IsShown());
  // A timer run out hides its button again.
  theAirfield->GetGoalList(2)->ResetTimer();
  RefreshedFrame();
  EXPECT_FALSE(Control<UIButton>(209)->IsShown());
}

TEST_F(KDCommandPanelTest, EqualQueuedItemsAddUpOnTheirButton) {
  TrainedClass(914);
  TrainedClass(915);
  AddRecord(kFarmTech, 0, 914, 0);
  AddRecord(kScoutTech, 0, 915, 1);
  KDComplexUnit* theBuilding = UnitOffering(916, 5, {}, {kFarmTech, kScoutTech});
  SelectOnly({theBuilding});
  Frame();
  // The farm entries do not lie side by side in the queue, so the count has to go over the whole
  // queue: three on button 110 and one on 111.
  for (const int32_t theItem : {kFarmTech, kFarmTech, kScoutTech, kFarmTech}) {
    theBuilding->mProductionQueue.push_back(KDProductionEntry{theItem, {}});
  }
  mForm->RequestPanelRefresh();
  Frame();
  EXPECT_EQ(Control<KDUIFMGResearchButton>(110)->GetCount(), 3);
  EXPECT_EQ(Control<KDUIFMGResearchButton>(110)->GetCountText(), "3");
  EXPECT_EQ(Control<KDUIFMGResearchButton>(111)->GetCount(), 1);
  // The item in production counts too, and the count is drawn with or
  // without a picture for the entry.
  theBuilding->mResearchItem = kScoutTech;
  mForm->RequestPanelRefresh();
  Frame();
  EXPECT_EQ(Control<KDUIFMGResearchButton>(111)->GetCount(), 2);
  UIDrawList theItems;
  Control<KDUIFMGResearchButton>(110)->CopyData(theItems);
  EXPECT_TRUE(std::any_of(theItems.begin(), theItems.end(),
                          [](const UIDrawItem& inItem) { return inItem.mKind == UIDrawItem::kText && inItem.mText == "3"; }));
  theBuilding->mResearchItem = kkdttNoTechnology;
  theBuilding->mProductionQueue.clear();
  mForm->RequestPanelRefresh();
  Frame();
  // A count of zero gives an empty text, not "0".
  EXPECT_EQ(Control<KDUIFMGResearchButton>(110)->GetCountText(), "");
}

TEST_F(KDCommandPanelTest, ShiftRightClickRemovesEveryQueuedUnitButOneResearch) {
  TrainedClass(917);
  AddRecord(kFarmTech, 0, 917, 0);
  AddRecord(kScoutTech, 0, 0, 1);
  KDComplexUnit* theBuilding = UnitOffering(918, 5, {}, {kFarmTech, kScoutTech});
  SelectOnly({theBuilding});
  Frame();
  // Shift is held for both right clicks and the orders still differ. The unit entry removes five
  // times, the research once, the same rule as for ordering with shift. Both messages name the
  // producing building.
  HoldShift(true);
  for (const uint32_t theID : {110u, 111u}) {
    auto* theButton = Control<KDUIFMGResearchButton>(theID);
    ASSERT_TRUE(theButton->IsShown()) << theID;
    // A click is a press and a release on the button; mouse button 1 is the right one here. The
    // point lies inside the button's place, which starts at (636, 262) and is 22 pixels square.
    theButton->MouseDown({640, 265}, 1);
    theButton->MouseUp({640, 265}, 1, true);
  }
  const auto theSent = SentOf<KDMRemoveTechnology>();
  ASSERT_EQ(theSent.size(), 2u);
  EXPECT_EQ(theSent[0]->mEntryID, static_cast<uint32_t>(kFarmTech));
  EXPECT_TRUE(theSent[0]->mFiveTimes);
  EXPECT_EQ(theSent[0]->mBuildingID, theBuilding->mUnitID);
  EXPECT_EQ(theSent[1]->mEntryID, static_cast<uint32_t>(kScoutTech));
  EXPECT_FALSE(theSent[1]->mFiveTimes);
}

TEST_F(KDCommandPanelTest, ALeftClickOnABuildButtonGivesItsResearchOrder) {
  TrainedClass(919);
  AddRecord(kFarmTech, 0, 919, 2);
  KDComplexUnit* theBuilding = UnitOffering(920, 5, {}, {kFarmTech});
  SelectOnly({theBuilding});
  Frame();
  // Position 2 leads to button 112. Without shift the left click asks for a single item, and it
  // names the selected building as the producer.
  auto* theButton = Control<KDUIFMGResearchButton>(112);
  theButton->MouseDown({640, 265}, 0);
  theButton->MouseUp({640, 265}, 0, true);
  const auto theSent = SentOf<KDMResearchTechnology>();
  ASSERT_EQ(theSent.size(), 1u);
  EXPECT_EQ(theSent[0]->mBuildingID, theBuilding->mUnitID);
  EXPECT_FALSE(theSent[0]->mFiveTimes);
}

TEST_F(KDCommandPanelTest, ConversionOfSpecialUnitsIsDitheredUntilOneHasTheEnergy) {
  constexpr int32_t kConvertTech = 1105;
  AddRecord(kConvertTech, 6);
  KDComplexUnit* theFirst = UnitOffering(797, 5, {kConvertTech});
  theFirst->mClassUpgrade->mMaxEnergy = 100;
  KDComplexUnit* theSecond = Placed(theFirst->mUnitClass, 11, 10);
  theSecond->mHitPoints = 100;
  theFirst->mSpecialEnergy = 10;
  theSecond->mSpecialEnergy = 20;
  SelectOnly({theFirst, theSecond});
  auto* theButton = Control<KDUIFMGActionButton>(78);
  theButton->Setup(kConvertTech, true);
  EXPECT_EQ(theButton->GetCommandKind(), 6);
  // Energy 10 and 20 of 100 are both too little, so the button is dithered. Raising the second
  // unit alone to 100 frees it: one able unit is enough, and it need not be the first of the
  // selection.
  theButton->UpdateLooks();
  EXPECT_TRUE(theButton->IsUnavailable());
  theSecond->mSpecialEnergy = 100;
  theButton->UpdateLooks();
  EXPECT_FALSE(theButton->IsUnavailable());
  // An ordinary converter needs no energy.
  SelectOnly({UnitOffering(927, 5, {kConvertTech})});
  theButton->UpdateLooks();
  EXPECT_FALSE(theButton->IsUnavailable());
  // A right click toggles auto-cast of the command kind.
  theButton->MouseDown({640, 245}, 1);
  theButton->MouseUp({640, 245}, 1, true);
  const auto theSent = SentOf<KDMToggleAutoCast>();
  ASSERT_EQ(theSent.size(), 1u);
  // The auto-cast message carries the command kind, 6, in its technology field and not the
  // record's id, 1105.
  EXPECT_EQ(theSent[0]->mTechnologyID, 6u);
}

TEST_F(KDCommandPanelTest, ASpecialPowerIsDitheredUntilAReadyUnitOfAListedClassHoldsItsCost) {
  constexpr int32_t kPowerTech = 1460, kPowerType = 13;
  AddRecord(kPowerTech, 0, 0, -1, 5);
  mData.back().mCommandValue = kPowerType;
  // The listed class is what ties the power to its casters. Class 932 has more than enough energy
  // at 100 but is not listed, so it must not make the button available.
  mData.back().mLocations = {931};
  auto thePower = std::make_unique<KDCCInfiltration>();
  thePower->mType = kPowerType;
  thePower->mManaCost = 40;
  // The manager takes the power over here. It stays until DeleteClasses, and that call is also
  // used further down to see what a command does without its power.
  KDCalamityManager::Instance().SetCalamityClass(std::move(thePower));
  KDComplexUnit* thePriest = UnitOffering(931, 5, {});
  KDComplexUnit* theOther = UnitOffering(932, 5, {});
  theOther->mSpecialEnergy = 100;
  auto* theButton = Control<KDUIFMGResearchButton>(112);
  theButton->Setup(kPowerTech, 931, thePriest->mUnitID, true);
  struct KDPowerRow {
    const char* mWhat;
    int32_t mEnergy;
    uint8_t mComplete;
    bool mUnavailable;
  };
  // The rows stand around the cost of 40: 39 is short, 40 is just enough, and 40 on an unfinished
  // unit does not count.
  for (const KDPowerRow& theRow : {KDPowerRow{"short of the cost", 39, 1, true}, KDPowerRow{"exactly the cost", 40, 1, false},
                                   KDPowerRow{"not complete", 40, 0, true}}) {
    thePriest->mSpecialEnergy = theRow.mEnergy;
    thePriest->mIsComplete = theRow.mComplete;
    SelectOnly({thePriest, theOther});
    theButton->UpdateLooks();
    EXPECT_EQ(theButton->IsUnavailable(), theRow.mUnavailable) << theRow.mWhat;
  }
  // A unit of a class the record does not list never makes it available.
  SelectOnly({theOther});
  theButton->UpdateLooks();
  EXPECT_TRUE(theButton->IsUnavailable());

  // A cast command on the panel: a unit offering it holds the power's cost.
  constexpr int32_t kCastTech = 1461;
  AddRecord(kCastTech, 41, 0, -1, 3);
  mData.back().mCommandValue = kPowerType;
  KDComplexUnit* theCaster = UnitOffering(933, 5, {kCastTech});
  auto* theCommand = Control<KDUIFMGActionButton>(78);
  theCommand->Setup(kCastTech, true);
  ASSERT_EQ(theCommand->GetCommandKind(), 41);
  // Selected anew, because the command asks whether a unit that offers it can pay. The caster
  // offers kCastTech itself, so this path needs no list of classes in the record.
  SelectOnly({theCaster});
  for (const int32_t theEnergy : {39, 40}) {
    theCaster->mSpecialEnergy = theEnergy;
    theCommand->UpdateLooks();
    EXPECT_EQ(theCommand->IsUnavailable(), theEnergy < 40) << theEnergy;
  }
  // Without the power's class the command cannot be paid.
  KDCalamityManager::Instance().DeleteClasses();
  // With the class gone there is no cost to compare with. The button then counts as unavailable,
  // although the caster still holds 40 energy.
  theCommand->UpdateLooks();
  EXPECT_TRUE(theCommand->IsUnavailable());
}

TEST_F(KDCommandPanelTest, AnEmbargoOnTheLocalPlayerMarksUnitProductionButNotCitizensBuildings) {
  constexpr int32_t kBuildingTech = 1470;
  TrainedClass(934);
  AddRecord(kFarmTech, 0, 934, 0);
  AddRecord(kBuildingTech, 0, 0, 1);
  // Makes sure that the second record, which names no class, really is no unit technology; the
  // second row of the table rests on it.
  ASSERT_FALSE(mData.back().HasFlag(kkdtfUnitTechnology));
  KDComplexUnit* const theBarracks = UnitOffering(935, 5, {}, {kFarmTech, kBuildingTech});
  KDComplexUnit* const theCitizen = UnitOffering(936, 6, {}, {kFarmTech});
  for (KDComplexUnit* const theProducer : {theBarracks, theCitizen}) {
    gUnitClasses[static_cast<size_t>(theProducer->mUnitClass->mClassID)] = theProducer->mUnitClass;
    mRegistered.push_back(theProducer->mUnitClass->mClassID);
  }
  // An embargo cast on the local player: its first unit is held.
  auto theEmbargo = std::make_unique<KDCCPlayerEffect>();
  theEmbargo->mType = 66;
  theEmbargo->mFunctor = std::make_unique<KDPlayerEffectFunctor>();
  // The raw pointer is taken before the object is moved to the manager. It stays valid until
  // DeleteClasses at the end, because the move hands over the same object.
  KDCCPlayerEffect* const theClass = theEmbargo.get();
  KDCalamityManager::Instance().SetCalamityClass(std::move(theEmbargo));
  std::unique_ptr<KDCalamity> theCalamity = theClass->MakeCalamity(nullptr, 0);
  const int32_t theHelper = KDCreateCalamityHelper(theClass->GetContagionFunctor(), *theCalamity, nullptr);
  ASSERT_NE(KDFindCalamityHelper(theHelper), nullptr);
  // Infecting one unit of the local player is what puts the player under the embargo. The count is
  // checked right after, so the rows below do not pass for lack of an embargo.
  KDFindCalamityHelper(theHelper)->Infect(theBarracks, true);
  ASSERT_EQ(KDGetPlayerEmbargoCount(*mOwner), 1);

  auto* const theButton = Control<KDUIFMGResearchButton>(112);
  struct KDEmbargoRow {
    const char* mWhat;
    int32_t mTech;
    const KDComplexUnit* mProducer;
    bool mShown;
  };
  // The mark needs both a unit technology and a producer that is not a citizen. Each of the two
  // unmarked rows breaks one of the two conditions and keeps the other.
  for (const KDEmbargoRow& theRow : {KDEmbargoRow{"a unit from a building", kFarmTech, theBarracks, true},
                                     KDEmbargoRow{"not a unit technology", kBuildingTech, theBarracks, false},
                                     KDEmbargoRow{"a citizen's", kFarmTech, theCitizen, false}}) {
    theButton->Setup(theRow.mTech, theRow.mProducer->mUnitClass->mClassID, static_cast<int32_t>(theRow.mProducer->mUnitID),
                     true);
    theButton->UpdateLooks();
    EXPECT_EQ(theButton->GetEmbargoShown(), theRow.mShown) << theRow.mWhat;
  }
  // The embargo ends: the overlay goes with it.
  theButton->Setup(kFarmTech, theBarracks->mUnitClass->mClassID, static_cast<int32_t>(theBarracks->mUnitID), true);
  KDDestroyCalamityHelper(theHelper);
  theButton->UpdateLooks();
  EXPECT_FALSE(theButton->GetEmbargoShown());
  // The calamity was made by the class, so it is let go first and the classes are deleted after
  // it.
  theCalamity.reset();
  KDCalamityManager::Instance().DeleteClasses();
}

TEST_F(KDCommandPanelTest, AnEmptyImprovementSlotIsDitheredAtHalfOpacity) {
  auto* theButton = new KDUIFMGUnitImprovementButton(mForm.get(), UIControlRecord{}, {0, 0, 18, 18});
  mForm->AddControl(theButton);
  theButton->Setup(kkdttNoTechnology);
  // An empty slot has no technology but is still drawn, dithered on a background at half opacity.
  // Setting a real record clears both signs, so nothing is left over from the empty look.
  theButton->UpdateLooks();
  EXPECT_TRUE(theButton->IsUnavailable());
  EXPECT_FLOAT_EQ(theButton->GetBackOpacity(), 0.5f);
  AddRecord(kScoutTech, 0);
  theButton->Setup(kScoutTech);
  theButton->UpdateLooks();
  EXPECT_FALSE(theButton->IsUnavailable());
  EXPECT_FLOAT_EQ(theButton->GetBackOpacity(), 0.0f);
}

// ---- The status box.

TEST_F(KDCommandPanelTest, AClassAskingForElevenSlotsGetsNineAndTheResourceNone) {
  KDComplexUnit* theUnit = UnitOffering(921, 5, {});
  KDUnitClass* theClass = theUnit->mUnitClass;
  theClass->mBaseAttack = 5;
  theClass->mMaxVelocity = 1.5f;
  theUnit->mClassUpgrade->mSpeed = 1.5f;  // the owner's upgrade as made from the class
  // Bits 13 to 21 ask for nine slots, and attack and speed make eleven. The box has nine, so two
  // requests fail their check, and the resource, which comes after the attributes, finds no place.
  // The failure count is reset just before, so that it covers this frame alone.
  for (uint32_t theBit = 13; theBit <= 21; ++theBit) theClass->mFlags.Set(theBit);
  theUnit->mResourceType = 3;
  theUnit->mResourceAmount = 40;
  ESResetVerifyFailureCount();
  SelectOnly({theUnit});
  Frame();
  KDUIFMGStatusBox& theBox = Panel().GetStatusBox();
  EXPECT_EQ(theBox.GetRequestedSlots(), 11u);
  EXPECT_EQ(theBox.GetAttributeCount(), 9u);
  EXPECT_GE(ESGetVerifyFailureCount(), 2u);
  EXPECT_FALSE(theBox.GetResourceShown());
  EXPECT_EQ(theBox.GetSlotOfKind(kkdsaSpeed), 2);
  // The speed is shown at twenty times its value: 1.5 gives 30.
  EXPECT_EQ(theBox.GetSlotText(2), "30");
}

TEST_F(KDCommandPanelTest, AResourceHolderShowsAmountAgainstMaximumAndAMarkedUnitItsMarker) {
  KDComplexUnit* theMine = UnitOffering(922, 6, {});
  theMine->mUnitClass->mResourceAmount = 300;
  theMine->mResourceType = 4;
  theMine->mResourceAmount = 150;
  SelectOnly({theMine});
  Frame();
  KDUIFMGStatusBox& theBox = Panel().GetStatusBox();
  ASSERT_TRUE(theBox.GetResourceShown());
  // The resource takes the slot right after the attributes, so the attribute count is its index.
  // 150 held against the class's 300 is written as a pair.
  EXPECT_EQ(theBox.GetSlotText(theBox.GetAttributeCount()), "150/300");

  KDComplexUnit* theCart = UnitOffering(923, 5, {});
  theCart->mResourceType = 2;
  theCart->mResourceAmount = 20;
  gWorld.SetUnitMarker(theCart, 7);
  SelectOnly({theCart});
  Frame();
  // A marker takes the place of the amount: the cart holds 20, but its slot says 7 with a star.
  // The marker is set in the global world and is cleared at the end.
  EXPECT_EQ(theBox.GetSlotText(theBox.GetAttributeCount()), "7*");
  gWorld.SetUnitMarker(theCart, 0);
}

TEST_F(KDCommandPanelTest, AClassWithoutHitPointsShowsNoBar) {
  KDComplexUnit* theUnit = UnitOffering(924, 5, {});
  // A quarter of the maximum, so text and fill differ clearly. The fill is worked out in whole
  // percent: 25 of 100 gives 25.
  theUnit->mHitPoints = theUnit->GetMaxHitPoints() / 4;
  SelectOnly({theUnit});
  Frame();
  EXPECT_TRUE(Panel().GetStatusBox().GetHitPointBarShown());
  // The bar control carries the "%d/%d" text and the fill in percent.
  const KDUIFMGStatusBar* theBar = Panel().GetStatusBox().GetHitPointBar();
  ASSERT_NE(theBar, nullptr);
  EXPECT_EQ(theBar->GetText(), std::to_string(theUnit->mHitPoints) + "/" + std::to_string(theUnit->GetMaxHitPoints()));
  EXPECT_EQ(theBar->GetValue(), theUnit->mHitPoints * 100 / theUnit->GetMaxHitPoints());
  KDComplexUnit* theRuin = UnitOffering(925, 5, {});
  // The class has no hit points while the unit itself still has 100. The bar goes by the class, so
  // it must be hidden.
  theRuin->mUnitClass->mBaseHitPoints = 0;
  SelectOnly({theRuin});
  Frame();
  EXPECT_FALSE(Panel().GetStatusBox().GetHitPointBarShown());
}

TEST_F(KDCommandPanelTest, TheChosenImprovementShowsOnTheFirstImprovementButton) {
  AddRecord(kScoutTech, 0);
  KDComplexUnit* theUnit = UnitOffering(926, 5, {});
  theUnit->mUnitClass->mBaseAttack = 4;  // a class that takes improvements
  ASSERT_NE(theUnit->mClassUpgrade, nullptr);
  theUnit->mClassUpgrade->mOptions = {kScoutTech, kkdttNoTechnology};
  SelectOnly({theUnit});
  Frame();
  auto* theFirst = Control<KDUIFMGUnitImprovementButton>(381);
  auto* theSecond = Control<KDUIFMGUnitImprovementButton>(382);
  EXPECT_TRUE(theFirst->IsShown());
  EXPECT_EQ(theFirst->GetTechID(), kScoutTech);
  EXPECT_FALSE(theSecond->IsShown());
  EXPECT_EQ(theSecond->GetTechID(), kkdttNoTechnology);
  // Nothing chosen, an unfinished building or a dead object: no improvement.
  theUnit->mClassUpgrade->mOptions = {kkdttNoTechnology, kkdttNoTechnology};
  KDComplexUnit* theSite = UnitOffering(927, 5, {});
  theSite->mUnitClass->mBaseAttack = 4;
  theSite->mClassUpgrade->mOptions = {kScoutTech, kkdttNoTechnology};
  theSite->mIsComplete = 0;
  // Each object fails for one reason: the site has an improvement but is not finished, the unit is
  // finished but has nothing chosen. Both classes keep an attack, so the class itself would take
  // improvements.
  for (KDComplexUnit* theObject : {theSite, theUnit}) {
    SelectOnly({theObject});
    Frame();
    EXPECT_FALSE(theFirst->IsShown()) << theObject->mUnitClass->mClassID;
  }
}

TEST_F(KDCommandPanelTest, TheHintTellsThatAnObjectTakesAnImprovementUntilOneIsChosen) {
  UResourceFile theDatabase;
  theDatabase.SetString(26800, UWideString("Takes an improvement"));
  theDatabase.SetString(26801, UWideString("Takes an improvement, in detail"));
  UResourceFile* const theSaved = gDBResource;
  gDBResource = &theDatabase;
  const uint8_t theSavedAdvanced = gPreferences.GetData().mUseAdvancedHelp;
  AddRecord(kScoutTech, 0);
  KDComplexUnit* theUnit = UnitOffering(933, 5, {});
  theUnit->mUnitClass->mBaseAttack = 4;  // a class that takes improvements
  theUnit->mClassUpgrade->mOptions = {kkdttNoTechnology, kkdttNoTechnology};
  KDComplexUnit* thePlain = UnitOffering(934, 5, {});
  // The attack is already 0 from the start. With hit points and speed taken away as well, the
  // class has nothing left to improve.
  thePlain->mUnitClass->mBaseHitPoints = 0;  // nothing an improvement could change
  thePlain->mUnitClass->mMaxVelocity = 0.0f;
  UIControl* theHint = Control<UIControl>(68);
  ASSERT_NE(theHint, nullptr);
  // The pointer on the hint, then on the open map: the help line follows it.
  const auto HelpOverHint = [this]() {
    // The point (748, 424) lies inside the hint, which covers 18 pixels from (740, 416). The
    // form's Update is what carries the pointer over to the help line, so it must come before the
    // text is read.
    mManager->UpdateMouse(748, 424);
    mForm->Update();
    return mForm->GetHelpShown() ? mForm->GetHelpText() : std::string();
  };
  const auto HelpOverGround = [this]() {
    mManager->UpdateMouse(400, 300);
    mForm->Update();
    return mForm->GetHelpShown() ? mForm->GetHelpText() : std::string();
  };
  struct Case {
    const char* mName;
    KDComplexUnit* mObject;
    uint8_t mAdvanced;
    int32_t mChosen;
    bool mShown;
    std::string mHelp;
  };
  const std::vector<Case> theCases = {
      {"nothing chosen", theUnit, 0, kkdttNoTechnology, true, "Takes an improvement"},
      {"advanced help", theUnit, 1, kkdttNoTechnology, true, "Takes an improvement, in detail"},
      {"an improvement chosen", theUnit, 0, kScoutTech, true, ""},
      {"a class without improvements", thePlain, 0, kkdttNoTechnology, false, ""},
  };
  for (const Case& c : theCases) {
    gPreferences.GetData().mUseAdvancedHelp = c.mAdvanced;
    theUnit->mClassUpgrade->mOptions = {c.mChosen, kkdttNoTechnology};
    SelectOnly({c.mObject});
    mForm->RequestPanelRefresh();
    Frame();
    EXPECT_EQ(theHint->IsShown(), c.mShown) << c.mName;
    if (!c.mShown) continue;
    EXPECT_EQ(HelpOverHint(), c.mHelp) << c.mName;
    EXPECT_NE(HelpOverGround(), "Takes an improvement") << c.mName;
  }
  gPreferences.GetData().mUseAdvancedHelp = theSavedAdvanced;
  gDBResource = theSaved;
}

TEST_F(KDCommandPanelTest, EachAttributeAndBarIsTheImprovementButtonOfWhatItShows) {
  KDComplexUnit* theUnit = UnitOffering(935, 5, {});
  KDUnitClass* theClass = theUnit->mUnitClass;
  theClass->mBaseAttack = 4;
  theClass->mMaxVelocity = 1.0f;
  theClass->mBaseMaxEnergy = 50;
  theUnit->mClassUpgrade->mMaxEnergy = 50;
  // Attack and speed fill slots 0 and 1, so the resource comes to slot 2 and control 71. The hit
  // point and energy bars are controls 30 and 31.
  theUnit->mResourceType = 2;
  theUnit->mResourceAmount = 30;
  SelectOnly({theUnit});
  RefreshedFrame();
  KDUIFMGStatusBox& theBox = Panel().GetStatusBox();
  ASSERT_EQ(theBox.GetSlotOfKind(kkdsaAttack), 0);
  ASSERT_TRUE(theBox.GetResourceShown());
  ASSERT_EQ(theBox.GetAttributeCount(), 2u);  // attack and speed; the resource after them
  // A right release over each takes back a level of the improvement kind
  // it shows: attack 1, speed 14, hit points 9, energy 8, and the resource
  // slot the kind without levels.
  struct Case {
    const char* mName;
    uint32_t mControl;
    float mX, mY;
    uint32_t mKind;
  };
  auto* theAttack = Control<KDUIFMGAttribute>(69);
  auto* theSpeed = Control<KDUIFMGAttribute>(70);
  auto* theResource = Control<KDUIFMGAttribute>(71);
  // The nine slots share one place in the fixture's layout: each case shows
  // only its own.
  const std::vector<Case> theCases = {
      {"attack", 69, 640, 200, 1}, {"speed", 70, 640, 200, 14}, {"resource", 71, 640, 200, 15},
      {"hit points", 30, 700, 178, 9}, {"energy", 31, 700, 189, 8},
  };
  for (const Case& c : theCases) {
    // The three attributes lie on the same pixels, so the press would reach whichever one the form
    // finds first. Showing just the one under test decides it.
    for (KDUIFMGAttribute* theButton : {theAttack, theSpeed, theResource}) theButton->SetDisplayMode(theButton->GetID() == c.mControl ? 1 : 0);
    const size_t theBefore = mSent.size();
    mForm->MouseDown({c.mX, c.mY}, 1);
    // Press and release go through the form, not the button, so the form has to find the control.
    // The release is a pixel further right and must still count as a click on it.
    mForm->MouseUp({c.mX + 1.0f, c.mY}, 1);
    const auto theRemovals = SentOf<KDMRemoveImprovement>();
    ASSERT_EQ(mSent.size(), theBefore + 1) << c.mName;
    // SentOf returns the removals of all rows so far, so the size of mSent proves that this click
    // sent one message, and the last removal is the one it sent.
    ASSERT_FALSE(theRemovals.empty()) << c.mName;
    EXPECT_EQ(theRemovals.back()->mUnitID, theUnit->mUnitID) << c.mName;
    EXPECT_EQ(theRemovals.back()->mImprovementID, c.mKind) << c.mName;
  }
  // The bars are pressable, drawn with their button frame.
  EXPECT_TRUE(theBox.GetHitPointBar()->IsPressable());
  EXPECT_TRUE(theBox.GetSecondBar()->IsPressable());
  // An object without hit points or energy leaves the bars without a kind,
  // and an emptied slot is no improvement button.
  SelectOnly({});
  RefreshedFrame();
  EXPECT_FALSE(theBox.GetHitPointBar()->IsPressable());
  EXPECT_FALSE(theBox.GetSecondBar()->IsPressable());
  EXPECT_EQ(theAttack->GetKind(), KDUIBUpgrade::kNoKind);
}

TEST_F(KDCommandPanelTest, TheBarsHelpNamesTheirImprovementWithAdvancedHelpOnly) {
  const KDStringsInPlace theStrings(gResource, {{30002, "Hit points"}, {30006, "Flight time"}, {30024, "Energy"}});
  const uint8_t theSavedAdvanced = gPreferences.GetData().mUseAdvancedHelp;
  KDComplexUnit* theCaster = UnitOffering(936, 5, {});
  theCaster->mUnitClass->mBaseMaxEnergy = 50;
  theCaster->mClassUpgrade->mMaxEnergy = 50;
  KDComplexUnit* thePlane = UnitOffering(937, 5, {});
  thePlane->mUnitClass->mBaseFlightTime = 60000;
  thePlane->mClassUpgrade->mFlightTime = 60000;
  struct Case {
    const char* mName;
    KDComplexUnit* mObject;
    uint8_t mAdvanced;
    float mY;
    std::string mHelp;
  };
  // The rows use the bars' heights: 178 lies on the first bar, from 174 to 186, and 189 on the
  // second, from 186 to 195. The second bar names what it shows for the object at hand, energy or
  // flight time.
  const std::vector<Case> theCases = {
      {"hit points", theCaster, 1, 178, "Hit points"}, {"energy", theCaster, 1, 189, "Energy"},
      {"flight time", thePlane, 1, 189, "Flight time"}, {"plain help", theCaster, 0, 178, ""},
  };
  for (const Case& c : theCases) {
    gPreferences.GetData().mUseAdvancedHelp = c.mAdvanced;
    SelectOnly({c.mObject});
    RefreshedFrame();
    mManager->UpdateMouse(700, static_cast<int32_t>(c.mY));
    mForm->Update();
    EXPECT_EQ(mForm->GetHelpShown() ? mForm->GetHelpText() : std::string(), c.mHelp) << c.mName;
  }
  gPreferences.GetData().mUseAdvancedHelp = theSavedAdvanced;
}

TEST_F(KDCommandPanelTest, TheNameIsTheUnitsOwnThenItsOwnersThenTheClassesAndAGateTellsItsLock) {
  const KDStringsInPlace theStrings(gDBResource, {{31868, " (locked)"}, {31869, " (unlocked)"}});
  KDComplexUnit* theUnit = UnitOffering(938, 5, {});
  theUnit->mUnitClass->mName = UWideString("Walker");
  KDComplexUnit* theGate = UnitOffering(939, 25, {});
  theGate->mUnitClass->mName = UWideString("Gate");
  struct Case {
    const char* mName;
    KDComplexUnit* mObject;
    const char* mOwnName;      ///< null: none
    const char* mUpgradeName;  ///< the owner's name for the class
    uint8_t mLocked;
    std::string mShown;
  };
  // The order of preference is the unit's own name, the owner's name for the class, then the
  // class's. An own name that exists but is empty counts as none. For a gate, unit kind 25, the
  // state of its lock is added after whichever name was found.
  const std::vector<Case> theCases = {
      {"the class's", theUnit, nullptr, "", 0, "Walker"},
      {"the owner's", theUnit, nullptr, "Strider", 0, "Strider"},
      {"its own", theUnit, "Ada", "Strider", 0, "Ada"},
      {"an empty own name", theUnit, "", "Strider", 0, "Strider"},
      {"a locked gate", theGate, nullptr, "", 1, "Gate (locked)"},
      {"an open gate", theGate, nullptr, "", 0, "Gate (unlocked)"},
  };
  for (const Case& c : theCases) {
    c.mObject->mOwnName = c.mOwnName != nullptr ? std::make_unique<UWideString>(c.mOwnName) : nullptr;
    c.mObject->mClassUpgrade->mName = UWideString(c.mUpgradeName);
    c.mObject->mLocked = c.mLocked;
    SelectOnly({c.mObject});
    RefreshedFrame();
    EXPECT_EQ(Panel().GetStatusBox().GetNameText(), c.mShown) << c.mName;
  }
  // The lock turned while the gate is shown: the next frame's name follows.
  theGate->mLocked = 1;
  RefreshedFrame();
  EXPECT_EQ(Control<UITextLabel>(43)->GetText(), "Gate (locked)");
}

TEST_F(KDCommandPanelTest, SomeClassesKeepTheirHitPointBarWithoutNumbers) {
  // The first object's numbers must not stay on the bar for the next.
  for (const int32_t theID : {940, 182, 366, 660, 957}) {
    KDComplexUnit* theUnit = UnitOffering(theID, 5, {});
    theUnit->mHitPoints = 40;
    SelectOnly({theUnit});
    RefreshedFrame();
    const KDUIFMGStatusBar* theBar = Panel().GetStatusBox().GetHitPointBar();
    ASSERT_TRUE(theBar->IsShown()) << theID;
    EXPECT_EQ(theBar->GetText(), theID == 940 ? "40/100" : "") << theID;
    EXPECT_EQ(theBar->GetValue(), 40) << theID;
  }
}

TEST_F(KDCommandPanelTest, ClassNineSeventyNineWaitingToActCountsToAThousandSeconds) {
  struct Case {
    int32_t mClass;
    uint8_t mCanAct;
    const char* mText;
  };
  // Only class 979, and only while it waits, counts to the fixed maximum.
  for (const Case& c : {Case{979, 0, "20/1000"}, Case{979, 1, "20/30"}, Case{941, 0, "20/30"}}) {
    KDComplexUnit* theUnit = UnitOffering(c.mClass, 5, {});
    theUnit->mUnitClass->mBaseFlightTime = 30000;
    theUnit->mClassUpgrade->mFlightTime = 30000;
    theUnit->mFlightTime = 20000;
    theUnit->mCanAct = c.mCanAct;
    SelectOnly({theUnit});
    RefreshedFrame();
    const KDUIFMGStatusBar* theBar = Panel().GetStatusBox().GetSecondBar();
    EXPECT_EQ(theBar->GetText(), c.mText) << c.mClass << " " << int{c.mCanAct};
    EXPECT_EQ(theBar->GetValue(), c.mCanAct == 0 && c.mClass == 979 ? 2 : 66) << c.mClass;
  }
}

/// The three atlas textures (240 pixels square) in a fresh data folder;
/// those named in inMissing are left out.
class KDStatusIconAtlasTest : public KDCommandPanelTest {
 protected:
  void TearDown() override {
    // The atlas is held for the class and not for one box, so it is released here or the next test
    // would find it loaded. The editor hook is global too and is cleared for the same reason.
    KDUIFMGStatusBox::ReleaseIconTextures();
    KDGetScenarioEditorHooks().mNeedsWorldWrite = nullptr;
    mMedia.reset();
    KDCommandPanelTest::TearDown();
  }
  void PutTextures(const std::vector<std::string>& inMissing = {}) {
    mMedia = std::make_unique<KDTestMediaFolder>();
    ASSERT_TRUE(mMedia->IsReady());
    // The size matters: the expected texture coordinates are pixel positions divided by 240. The
    // picture is made once in memory and written under each name, so the three files differ only
    // in name.
    GESurface theSurface(240, 240);
    FSMemoryFile theBytes;
    ASSERT_EQ(theSurface.SaveAsTGA(theBytes), keseOK);
    for (const std::string theName : {"unit improvements_01", "unit improvements_02", "unit upgrades_03"}) {
      if (std::find(inMissing.begin(), inMissing.end(), theName) != inMissing.end()) continue;
      FSFile theFile(mMedia->mRoot + "textures/" + theName + ".tga");
      ASSERT_EQ(theFile.Open(kfsOpenWrite), keseOK);
      ASSERT_EQ(theFile.Write(theBytes.GetData(), theBytes.GetLength()), keseOK);
      ASSERT_EQ(theFile.Close(), keseOK);
    }
  }
  std::unique_ptr<KDTestMediaFolder> mMedia;
};

struct KDAtlasCase {
  int32_t mID;
  float mX0, mY0, mX1, mY1;
};

TEST_F(KDStatusIconAtlasTest, CutsEachLookFromItsTextureAndLetsGoOnRelease) {
  PutTextures();
  ASSERT_EQ(KDUIFMGStatusBox::LoadIconTextures(), keseOK);
  // Normal and pressed looks one pixel apart, the small armour and kind-12
  // looks, a resource from the third texture and capacity from the second.
  const std::vector<KDAtlasCase> theCases = {{0, 1, 1, 80, 80},       {1, 0, 0, 79, 79},       {2, 161, 1, 240, 80},
                                             {7, 160, 160, 239, 239}, {17, 35, 40, 70, 57},    {21, 131, 0, 166, 17},
                                             {28, 160, 1, 239, 80},   {29, 160, 1, 239, 80},   {46, 1, 1, 80, 81}};
  for (const KDAtlasCase& c : theCases) {
    KDStatusIcon theIcon;
    ASSERT_TRUE(KDUIFMGStatusBox::GetIcon(c.mID, theIcon)) << c.mID;
    EXPECT_FLOAT_EQ(theIcon.mU0, c.mX0 / 240.0f) << c.mID;
    EXPECT_FLOAT_EQ(theIcon.mV0, c.mY0 / 240.0f) << c.mID;
    EXPECT_FLOAT_EQ(theIcon.mU1, c.mX1 / 240.0f) << c.mID;
    EXPECT_FLOAT_EQ(theIcon.mV1, c.mY1 / 240.0f) << c.mID;
  }
  KDStatusIcon theIcon;
  // 48 and -1 lie outside the known looks and must be refused, not read past the table.
  EXPECT_FALSE(KDUIFMGStatusBox::GetIcon(48, theIcon));
  EXPECT_FALSE(KDUIFMGStatusBox::GetIcon(-1, theIcon));
  EXPECT_EQ(KDUIFMGStatusBox::ReloadIconTextures(), keseOK);
  KDUIFMGStatusBox::ReleaseIconTextures();
  EXPECT_FALSE(KDUIFMGStatusBox::GetIconTexturesLoaded());
  EXPECT_FALSE(KDUIFMGStatusBox::GetIcon(0, theIcon));
  // Nothing held, nothing to bring back.
  EXPECT_NE(KDUIFMGStatusBox::ReloadIconTextures(), keseOK);
}

TEST_F(KDStatusIconAtlasTest, AMissingTextureIsReportedAndOnlyItsLooksAreMissing) {
  PutTextures({"unit improvements_02"});
  // Loading reports the missing file but keeps the other two, so an error from it does not mean
  // that nothing is loaded. Looks 0 and 34 still work; those cut from the second texture give
  // false, and a reload reports the error again.
  EXPECT_NE(KDUIFMGStatusBox::LoadIconTextures(), keseOK);
  EXPECT_TRUE(KDUIFMGStatusBox::GetIconTexturesLoaded());
  KDStatusIcon theIcon;
  EXPECT_TRUE(KDUIFMGStatusBox::GetIcon(0, theIcon));
  EXPECT_TRUE(KDUIFMGStatusBox::GetIcon(34, theIcon));
  for (const int32_t theID : {24, 27, 42, 46, 47}) EXPECT_FALSE(KDUIFMGStatusBox::GetIcon(theID, theIcon)) << theID;
  EXPECT_NE(KDUIFMGStatusBox::ReloadIconTextures(), keseOK);
}

TEST_F(KDStatusIconAtlasTest, AnAttributeDrawsItsIconInAColumnSixteenPixelsWideInTheEditor) {
  PutTextures();
  ASSERT_EQ(KDUIFMGStatusBox::LoadIconTextures(), keseOK);
  KDComplexUnit* theUnit = UnitOffering(928, 5, {});
  theUnit->mUnitClass->mBaseAttack = 4;
  SelectOnly({theUnit});
  Frame();
  auto* theAttack = Control<KDUIFMGAttribute>(69);
  ASSERT_EQ(theAttack->GetAttributeKind(), kkdsaAttack);
  const auto theIconColumn = [&]() -> std::optional<UIRectangle> {
    UIDrawList theItems;
    theAttack->CopyData(theItems);
    for (const UIDrawItem& theItem : theItems) {
      // The icon is drawn through a hook item, so the first item of that kind gives its column. No
      // such item means that no icon was drawn.
      if (theItem.mKind == UIDrawItem::kHook) return theItem.mRectangle;
    }
    return std::nullopt;
  };
  // A 1024-pixel window: 2 % less one, the button's height less one.
  std::optional<UIRectangle> theColumn = theIconColumn();
  ASSERT_TRUE(theColumn.has_value());
  // Two percent of 1024 is 20.48; whole pixels less one give 19. When the hook says that the
  // scenario editor is at work, a fixed 16 takes its place whatever the window.
  EXPECT_FLOAT_EQ(theColumn->mWidth, 19.0f);
  EXPECT_FLOAT_EQ(theColumn->mHeight, theAttack->GetRectangle().mHeight - 1.0f);
  KDGetScenarioEditorHooks().mNeedsWorldWrite = [] { return true; };
  theColumn = theIconColumn();
  ASSERT_TRUE(theColumn.has_value());
  EXPECT_FLOAT_EQ(theColumn->mWidth, 16.0f);
  // Without the atlas the button draws no icon.
  KDUIFMGStatusBox::ReleaseIconTextures();
  EXPECT_FALSE(theIconColumn().has_value());
}

TEST_F(KDCommandPanelTest, TheValuesShowWhatTheOwnersUpgradeMadeOfTheClass) {
  KDComplexUnit* theUnit = UnitOffering(932, 5, {});
  KDUnitClass* theClass = theUnit->mUnitClass;
  theClass->mBaseAttack = 5;
  theClass->mMaxVelocity = 1.5f;
  theClass->mFlags.Set(13);  // rate
  theClass->mFlags.Set(15);  // the first armour class
  theClass->mBaseReloadTime = 2000;
  theClass->mStatusAttributes[0] = 3;
  // Each value in the upgrade differs from the class's, so a box that read the class would show
  // other numbers. The speed is 1.75 x 20 = 35 and the reload time 1500 / 100 = 15.
  KDUnitClassUpgrade& theUpgrade = *theUnit->mClassUpgrade;
  theUpgrade.mAttack = 7.0f;
  theUpgrade.mSpeed = 1.75f;
  theUpgrade.mReloadTime = 1500;
  theUpgrade.mStatusAttributes[0] = 4.5f;
  SelectOnly({theUnit});
  Frame();
  const KDUIFMGStatusBox& theBox = Panel().GetStatusBox();
  const auto Text = [&theBox](int32_t inKind) { return theBox.GetSlotText(static_cast<uint32_t>(theBox.GetSlotOfKind(inKind))); };
  EXPECT_EQ(Text(kkdsaAttack), "7");
  EXPECT_EQ(Text(kkdsaSpeed), "35");
  EXPECT_EQ(Text(kkdsaRate), "15");
  EXPECT_EQ(Text(7), "5");  // 4.5 rounds half up
}

/// The value label of the slot showing attribute inKind; nullopt without such a slot.
std::optional<std::string> SlotText(const KDUIFMGStatusBox& inBox, int32_t inKind) {
  const int32_t theSlot = inBox.GetSlotOfKind(inKind);
  // A negative slot means that the attribute is not shown. It is caught before the cast, which
  // would turn it into a huge index.
  if (theSlot < 0) return std::nullopt;
  return inBox.GetSlotText(static_cast<uint32_t>(theSlot));
}

TEST_F(KDCommandPanelTest, ClassFiveHundredSevenFightsWithItsLivingDeckUnit) {
  KDComplexUnit* theCentre = UnitOffering(507, 2, {});
  KDUnitClass* theClass = theCentre->mUnitClass;
  // The centre has attack, range and speed values of its own, and none of them may show without a
  // living deck unit. This proves that the class values are held back and not just zero.
  theClass->mBaseAttack = 5;
  theClass->mBaseRange = 1.0f;
  theClass->mMaxVelocity = 2.5f;
  theClass->mFlags.Set(13);  // rate
  theClass->mFlags.Set(21);  // ranged
  theClass->mFlags.Set(15);  // an armour class stays whatever the deck holds
  KDComplexUnit* theDeck = UnitOffering(940, 5, {});
  theDeck->mUnitClass->mBaseAttack = 9;
  theDeck->mUnitClass->mBaseRange = 6.0f;
  theDeck->mClassUpgrade->mAttack = 12.0f;
  theDeck->mClassUpgrade->SetRangeBonus(8.0f);
  const KDUIFMGStatusBox& theBox = Panel().GetStatusBox();
  struct Case {
    const char* mName;
    KDComplexUnit* mDeck;
    int32_t mDeckHitPoints;
    std::optional<std::string> mAttack, mRange;
    bool mSpeedAndRate;
  };
  // With a living deck unit, attack and range come from the deck's upgrade, 12 and 8, not from its
  // class's 9 and 6. Speed and rate come and go with the same condition. A dead deck unit counts
  // as none, though the pointer to it is still set.
  const std::vector<Case> theCases = {
      {"no deck unit", nullptr, 100, std::nullopt, std::nullopt, false},
      {"a living deck unit", theDeck, 100, "12", "8", true},
      {"a dead deck unit", theDeck, 0, std::nullopt, std::nullopt, false},
  };
  for (const Case& c : theCases) {
    theCentre->mDeckUnit = c.mDeck;
    theDeck->mHitPoints = c.mDeckHitPoints;
    SelectOnly({theCentre});
    RefreshedFrame();
    EXPECT_EQ(SlotText(theBox, kkdsaAttack), c.mAttack) << c.mName;
    EXPECT_EQ(SlotText(theBox, kkdsaRange), c.mRange) << c.mName;
    EXPECT_EQ(theBox.GetSlotOfKind(kkdsaSpeed) >= 0, c.mSpeedAndRate) << c.mName;
    EXPECT_EQ(theBox.GetSlotOfKind(kkdsaRate) >= 0, c.mSpeedAndRate) << c.mName;
    EXPECT_GE(theBox.GetSlotOfKind(7), 0) << c.mName;
  }
  theCentre->mDeckUnit = nullptr;
}

TEST_F(KDCommandPanelTest, AWeaponClassForcesAttackAndRateAndArmsAClassWithoutAttack) {
  KDUnitClass* theBomb = MakeClass(941, 11);
  theBomb->mBaseAttack = 40;
  // The upgrade's 45 differs from the weapon's own 40, so the expected text shows which of the two
  // was read.
  mOwner->GetClassUpgrade(941)->mAttack = 45.0f;
  struct Case {
    int32_t mClassID, mOwnAttack;
    bool mAbility36;
    std::optional<std::string> mAttack;
    bool mRate;
  };
  // A class without attack of its own, or with ability 36, shows what its
  // owner made of the weapon; class 1570 shows nothing of it.
  const std::vector<Case> theCases = {
      {942, 0, false, "45", true},
      {943, 6, false, "6", true},
      {944, 6, true, "45", true},
      {1570, 0, false, std::nullopt, false},
  };
  for (const Case& c : theCases) {
    KDComplexUnit* theUnit = UnitOffering(c.mClassID, 5, {});
    KDUnitClass* theClass = theUnit->mUnitClass;
    theClass->mBaseAttack = c.mOwnAttack;
    theUnit->mClassUpgrade->mAttack = static_cast<float>(c.mOwnAttack);
    theClass->mProjectileClass.Set(theBomb);
    if (c.mAbility36) {
      // The ability bits are sized to 64 first, since bit 36 needs room before it can be set.
      theClass->mAbilities.Reset(64);
      theClass->mAbilities.Set(36);
    }
    SelectOnly({theUnit});
    RefreshedFrame();
    const KDUIFMGStatusBox& theBox = Panel().GetStatusBox();
    EXPECT_EQ(SlotText(theBox, kkdsaAttack), c.mAttack) << c.mClassID;
    EXPECT_EQ(theBox.GetSlotOfKind(kkdsaRate) >= 0, c.mRate) << c.mClassID;
    theClass->mProjectileClass.Reset();
  }
}

TEST_F(KDCommandPanelTest, TheRangeIsTheClassRangePlusWhatTheUpgradeMadeOfIt) {
  KDComplexUnit* theUnit = UnitOffering(945, 5, {});
  theUnit->mUnitClass->mBaseRange = 5.0f;
  theUnit->mUnitClass->mFlags.Set(21);
  // Range factor 1.5 over the class's 5 with nothing added: 7.5, rounded half up.
  theUnit->mClassUpgrade->mRangeFactor = 1.5f;
  theUnit->mClassUpgrade->SetRangeBonus(0.0f);
  SelectOnly({theUnit});
  RefreshedFrame();
  const KDUIFMGStatusBox& theBox = Panel().GetStatusBox();
  EXPECT_EQ(SlotText(theBox, kkdsaRange), "8");
  // Under super siege the unit's own attack range shows, which a blinded
  // unit has at 1.
  theUnit->mBlinded = 1;
  // Being blinded changes nothing by itself: the box still shows the class's range as upgraded.
  // Only together with super siege does the unit's own range count, and it is 1 here.
  RefreshedFrame();
  EXPECT_EQ(SlotText(theBox, kkdsaRange), "8");
  theUnit->mSuperSiege = 1;
  RefreshedFrame();
  EXPECT_EQ(SlotText(theBox, kkdsaRange), "1");
  theUnit->mSuperSiege = 0;
  theUnit->mBlinded = 0;
}

TEST_F(KDCommandPanelTest, TheAttackAndSpeedFollowTheUnitsFactorsAndAScenariosChange) {
  KDComplexUnit* theUnit = UnitOffering(946, 5, {});
  theUnit->mUnitClass->mBaseAttack = 10;
  theUnit->mUnitClass->mMaxVelocity = 2.0f;
  theUnit->mClassUpgrade->mAttack = 12.0f;
  theUnit->mClassUpgrade->mSpeed = 2.5f;
  SelectOnly({theUnit});
  const KDUIFMGStatusBox& theBox = Panel().GetStatusBox();
  struct Case {
    const char* mName;
    float mAttackFactor, mAttackBonus, mZoneSpeedFactor;
    std::string mAttack, mSpeed;
  };
  // The upgrade has added 2 to the attack of 10. With a factor alone those 2 stay outside the
  // multiplication; with a scenario's bonus the factor covers the bonus as well and the 2 no
  // longer show. The speed is 2.5 x 20 = 50, and half of it in the slowing zone.
  const std::vector<Case> theCases = {
      {"as the upgrade made it", 1.0f, 0.0f, 1.0f, "12", "50"},
      // 12 - 10 + 1.5 x 10
      {"an attack factor", 1.5f, 0.0f, 1.0f, "17", "50"},
      // (10 + 4) x 1.5: what the unit strikes with
      {"a scenario's change", 1.5f, 4.0f, 1.0f, "21", "50"},
      {"a slowing zone", 1.0f, 0.0f, 0.5f, "12", "25"},
  };
  for (const Case& c : theCases) {
    theUnit->mAttackFactor = c.mAttackFactor;
    theUnit->mAttackBonus = c.mAttackBonus;
    theUnit->mZoneSpeedFactor = c.mZoneSpeedFactor;
    RefreshedFrame();
    EXPECT_EQ(SlotText(theBox, kkdsaAttack), c.mAttack) << c.mName;
    EXPECT_EQ(SlotText(theBox, kkdsaSpeed), c.mSpeed) << c.mName;
  }
}

TEST_F(KDCommandPanelTest, AnAircraftShowsItsFlightTimeOnTheSecondBarInYellowInSeconds) {
  KDComplexUnit* thePlane = UnitOffering(947, 5, {});
  thePlane->mUnitClass->mBaseFlightTime = 60000;
  thePlane->mClassUpgrade->mFlightTime = 60000;
  // Milliseconds, shown as whole seconds: 45500 gives 45. The fill is worked out from the exact
  // time, 45500 x 100 / 60000 = 75.8, and cut to 75.
  thePlane->mFlightTime = 45500;
  // Flight time comes before special energy.
  thePlane->mUnitClass->mBaseMaxEnergy = 80;
  thePlane->mClassUpgrade->mMaxEnergy = 80;
  SelectOnly({thePlane});
  RefreshedFrame();
  const KDUIFMGStatusBar* theBar = Panel().GetStatusBox().GetSecondBar();
  ASSERT_NE(theBar, nullptr);
  EXPECT_TRUE(theBar->IsShown());
  EXPECT_EQ(theBar->GetBarColour(), (UIColour{1.0f, 1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(theBar->GetText(), "45/60");
  EXPECT_EQ(theBar->GetValue(), 75);
  thePlane->mFlightTime = 12000;
  RefreshedFrame();
  EXPECT_EQ(theBar->GetText(), "12/60");
  EXPECT_EQ(theBar->GetValue(), 20);
  // Kind 28 keeps a flight time of no interest to the box.
  KDComplexUnit* theOther = UnitOffering(948, 28, {});
  theOther->mUnitClass->mBaseFlightTime = 60000;
  theOther->mClassUpgrade->mFlightTime = 60000;
  theOther->mFlightTime = 45500;
  SelectOnly({theOther});
  RefreshedFrame();
  EXPECT_FALSE(theBar->IsShown());
}

TEST_F(KDCommandPanelTest, ASpecialEnergyClassShowsItsEnergyOnTheSecondBarInBlue) {
  KDComplexUnit* theCaster = UnitOffering(930, 5, {});
  theCaster->mUnitClass->mBaseMaxEnergy = 80;
  ASSERT_NE(theCaster->mClassUpgrade, nullptr);
  theCaster->mClassUpgrade->mMaxEnergy = 80;
  theCaster->mSpecialEnergy = 20;
  KDComplexUnit* thePlain = UnitOffering(931, 5, {});
  // An object without energy goes first, so the bar is seen hidden and then shown for the caster.
  // 20 of 80 fills 25 percent.
  SelectOnly({thePlain});
  Frame();
  const KDUIFMGStatusBar* theBar = Panel().GetStatusBox().GetSecondBar();
  ASSERT_NE(theBar, nullptr);
  EXPECT_FALSE(theBar->IsShown());
  SelectOnly({theCaster});
  Frame();
  EXPECT_TRUE(theBar->IsShown());
  EXPECT_EQ(theBar->GetBarColour(), (UIColour{0.0f, 0.0f, 1.0f, 1.0f}));
  EXPECT_EQ(theBar->GetText(), "20/80");
  EXPECT_EQ(theBar->GetValue(), 25);
  // Each frame follows the energy.
  theCaster->mSpecialEnergy = 80;
  Frame();
  mForm->RequestPanelRefresh();
  Frame();
  EXPECT_EQ(theBar->GetText(), "80/80");
}

TEST_F(KDCommandPanelTest, HitPointsFromDataTooLargeForThePercentStillFillTheBarWhole) {
  KDComplexUnit* theUnit = UnitOffering(929, 5, {});
  // Hit points a saved record or a cheat may leave above the maximum.
  theUnit->mHitPoints = 67108864;
  SelectOnly({theUnit});
  Frame();
  const KDUIFMGStatusBar* theBar = Panel().GetStatusBox().GetHitPointBar();
  ASSERT_NE(theBar, nullptr);
  EXPECT_EQ(theBar->GetValue(), 100);
}

struct KDRoundingCase {
  float mBase, mDifference;
  int32_t mValue;
};

class KDAttributeRounding : public ::testing::TestWithParam<KDRoundingCase> {};

TEST_P(KDAttributeRounding, NudgesTowardsTheUpgradeAndRoundsHalfUp) {
  // The result is base plus difference, nudged slightly in the direction of the difference and
  // then rounded half up. So 3 - 0.5 falls just under 2.5 and gives 2, while 3 + 0.5 gives 4. A
  // difference of 0 nudges upwards: 2.4999 reaches 2.5 and becomes 3, 2.4998 does not and stays 2.
  // A value that is no number gives 0.
  EXPECT_EQ(KDRoundAttributeValue(GetParam().mBase, GetParam().mDifference), GetParam().mValue);
}

INSTANTIATE_TEST_SUITE_P(Values, KDAttributeRounding,
                         ::testing::Values(KDRoundingCase{2.4999f, 0.0f, 3}, KDRoundingCase{2.4998f, 0.0f, 2},
                                           KDRoundingCase{3.0f, -0.5f, 2}, KDRoundingCase{3.0f, 0.5f, 4},
                                           KDRoundingCase{30.0f, 0.0f, 30},
                                           // Data values past what a label holds stop at its limits.
                                           KDRoundingCase{1e20f, 0.0f, INT32_MAX}, KDRoundingCase{-1e20f, 0.0f, INT32_MIN},
                                           KDRoundingCase{std::nanf(""), 0.0f, 0}));

// ---- The civilization page.

TEST_F(KDCommandPanelTest, TheTechnologyButtonShowsItsCostAndProgress) {
  KDTechTreeNode* theRecord = AddRecord(kScoutTech, 0);
  // Costs of zero are left out, and the two that remain fit on one line. That one is the second,
  // so the first stays empty. The amounts are looked for in the order of the cost array, 120
  // before 45.
  mData.back().mCosts = {0, 0, 0, 120, 0, 45, 0};
  mData.back().mCivButtons[0].first = 0;
  auto* theButton = Control<KDUIFMGCivTechButton>(348);
  theButton->Setup(theRecord);
  theButton->Refresh();
  EXPECT_TRUE(theButton->GetCostLine(0).empty());
  EXPECT_EQ(theButton->GetCostLine(1).rfind("120", 0), 0u);
  EXPECT_NE(theButton->GetCostLine(1).find(" 45"), std::string::npos);
  EXPECT_FLOAT_EQ(theButton->GetRemainingFraction(), 0.0f);

  mOwner->mResearchTimeFactor = 1.0f;
  // 250 of the record's 1000 are still to go at a factor of 1, which makes 0.25. The progress
  // width is that share of the icon, cut to whole pixels, plus one.
  mOwner->mResearchQueue.push_back({250.0f, kScoutTech});
  theButton->Refresh();
  EXPECT_FLOAT_EQ(theButton->GetRemainingFraction(), 0.25f);
  EXPECT_FLOAT_EQ(theButton->GetProgressWidth(), std::floor(theButton->GetIconRectangle().mWidth * 0.25f) + 1.0f);
  EXPECT_TRUE(theButton->GetAvailable());
}

TEST_F(KDCommandPanelTest, AFreeTechnologyInTheResearchListShowsNoProgress) {
  KDTechTreeNode* theRecord = AddRecord(kScoutTech, 0);
  // The remaining share is a division by research time times factor. Either of them at 0 makes the
  // divisor 0, so both are tried, and no progress may be shown in either case.
  mData.back().mResearchTime = 0;
  auto* theButton = Control<KDUIFMGCivTechButton>(348);
  theButton->Setup(theRecord);
  mOwner->mResearchQueue.push_back({0.0f, kScoutTech});
  theButton->Refresh();
  EXPECT_FLOAT_EQ(theButton->GetRemainingFraction(), 0.0f);
  EXPECT_FALSE(theButton->GetProgressTextShown());
  mOwner->mResearchTimeFactor = 0.0f;
  mData.back().mResearchTime = 1000;
  theButton->Refresh();
  EXPECT_FALSE(theButton->GetProgressTextShown());
}

TEST(KDSplitToTwoLines, CutsAtAWholeWordAndPutsAFittingTextWhereAsked) {
  const auto [theFirst, theSecond] = KDSplitToTwoLines("alpha beta gamma delta", 10, 60.0f, true);
  EXPECT_FALSE(theFirst.empty());
  EXPECT_NE(theFirst.back(), ' ');
  // Joining the lines with one blank must give the text back, so no word was lost or cut and the
  // blank at the break was dropped.
  EXPECT_EQ(theFirst + " " + theSecond, "alpha beta gamma delta");
  // A text that fits on one line is not split. The last argument decides where it goes: true puts
  // it on the second line, false on the first.
  EXPECT_EQ(KDSplitToTwoLines("short", 10, 200.0f, true), (std::pair<std::string, std::string>{"", "short"}));
  EXPECT_EQ(KDSplitToTwoLines("short", 10, 200.0f, false), (std::pair<std::string, std::string>{"short", ""}));
}

TEST_F(KDCommandPanelTest, AButtonsHelpIsItsRecordsTextAdvancedWhenAskedFor) {
  UResourceFile theDatabase;
  theDatabase.SetString(35001, UWideString("Plain help"));
  theDatabase.SetString(35002, UWideString("Advanced help"));
  theDatabase.SetString(24012, UWideString("Power help"));
  UResourceFile* const theSaved = gDBResource;
  gDBResource = &theDatabase;
  const uint8_t theSavedAdvanced = gPreferences.GetData().mUseAdvancedHelp;
  KDTechTreeNode* theRecord = AddRecord(kStopTech, 3);
  mData.back().mHelpStringID = 35001;
  mData.back().mAdvancedHelpStringID = 35002;
  auto* theButton = Control<KDUIFMGActionButton>(78);
  theButton->Setup(kStopTech, true);
  std::string theText;
  // theText is the same string throughout, so the advanced text is asked for first and the plain
  // one must replace it.
  gPreferences.GetData().mUseAdvancedHelp = 1;
  EXPECT_TRUE(theButton->SetHelpString(theText));
  EXPECT_EQ(theText, "Advanced help");
  gPreferences.GetData().mUseAdvancedHelp = 0;
  EXPECT_TRUE(theButton->SetHelpString(theText));
  EXPECT_EQ(theText, "Plain help");
  // Id 0 means that the record has no text, and the function says so by returning false. The
  // caller must go by that result, since theText was filled by the calls before.
  mData.back().mHelpStringID = 0;
  EXPECT_FALSE(theButton->SetHelpString(theText));
  // A research button of a kind-8 record shows the power's text; an id
  // without a record shows nothing.
  AddRecord(kScoutTech, 0, 0, 0, 8);
  auto* theResearch = Control<KDUIFMGResearchButton>(110);
  theResearch->Setup(kScoutTech, 0, -1, true);
  EXPECT_TRUE(theResearch->SetHelpString(theText));
  EXPECT_EQ(theText, "Power help");
  theResearch->Setup(4321, 0, -1, true);
  EXPECT_FALSE(theResearch->SetHelpString(theText));
  (void)theRecord;
  gPreferences.GetData().mUseAdvancedHelp = theSavedAdvanced;
  gDBResource = theSaved;
}

TEST_F(KDCommandPanelTest, DoneTechnologiesLookBlueAndEpochKindsHideInTheLastEpoch) {
  // The kinds checked at the end hide only in the last epoch, so the fixture's owner must already
  // be there.
  ASSERT_TRUE(mOwner->IsAtLastEpoch());
  auto* theButton = Control<KDUIFMGCivTechButton>(348);
  KDTechTreeNode* theDone = AddRecord(kScoutTech, 0);
  // Researched and no longer offered is what gives the done look. Taking the first sign away ends
  // the look again, though the record is still not offered.
  theDone->mIsResearched = 1;
  theDone->mIsOffered = 0;
  theButton->Setup(theDone);
  theButton->Refresh();
  EXPECT_FALSE(theButton->GetAvailable());
  EXPECT_TRUE(theButton->GetDoneLook());
  EXPECT_TRUE(theButton->GetVisible());
  theDone->mIsResearched = 0;
  theButton->Refresh();
  EXPECT_FALSE(theButton->GetDoneLook());
  for (const int32_t theKind : {2, 12}) {
    // The kind is added to the id, giving 1104 and 1114, so the two records do not clash. A hidden
    // button must also draw nothing, not merely say that it is hidden.
    theButton->Setup(AddRecord(kStopTech + theKind, 0, 0, 0, theKind));
    theButton->Refresh();
    EXPECT_FALSE(theButton->GetVisible()) << theKind;
    UIDrawList theItems;
    theButton->CopyData(theItems);
    EXPECT_TRUE(theItems.empty()) << theKind;
  }
}

// ---- The multi-selection list.

namespace {
/// The list's buttons that are shown, in order.
std::vector<uint32_t> ShownListButtons(const UIForm& inForm) {
  std::vector<uint32_t> theShown;
  for (uint32_t theID = 404; theID <= 423; ++theID) {
    if (const UIControl* theControl = inForm.GetControlByID(theID); theControl != nullptr && theControl->IsShown()) {
      theShown.push_back(theID);
    }
  }
  return theShown;
}
}  // namespace

class KDSelectionListTest : public KDCommandPanelTest {
 protected:
  /// inCount complete units of inClass with inHitPoints each, placed in a row.
  std::vector<KDComplexUnit*> UnitsOf(KDUnitClass* inClass, int32_t inCount, int32_t inHitPoints = 100) {
    std::vector<KDComplexUnit*> theUnits;
    for (int32_t i = 0; i < inCount; ++i) {
      // Twenty units to a row, starting at (4, 4): unit 21 stands at (5, 5). Each has a tile of
      // its own for the counts used here, and each is complete, with hit points set against the
      // class's 100.
      KDComplexUnit* theUnit = Placed(inClass, 4 + i % 20, 4 + i / 20);
      theUnit->mHitPoints = inHitPoints;
      theUnit->mIsComplete = 1;
      theUnits.push_back(theUnit);
    }
    return theUnits;
  }
  KDUnitClass* ListedClass(int32_t inID, int32_t inTech) {
    KDUnitClass* theClass = MakeClass(inID, 5);
    theClass->mBaseHitPoints = 100;
    // The list takes an entry's technology from this field of the class, so tests can tell two
    // classes apart by the id on the button.
    theClass->mTechTreeID = inTech;
    return theClass;
  }
  KDUIFMGResearchButton* Entry(uint32_t inIndex) { return Control<KDUIFMGResearchButton>(404 + inIndex); }
  void Click(KDUIFMGButtonObjectButton* inButton, uint32_t inMouse) {
    // The entries stand on a grid, so the point is taken from the button itself, five pixels
    // inside its corner.
    const UIRectangle& thePlace = inButton->GetRectangle();
    const UIPoint thePoint{thePlace.mLeft + 5.0f, thePlace.mTop + 5.0f};
    inButton->MouseDown(thePoint, inMouse);
    inButton->MouseUp(thePoint, inMouse, true);
  }
};

TEST_F(KDSelectionListTest, AFewSelectedUnitsGetOneEntryEachWithTheirHealth) {
  KDUnitClass* theSoldier = ListedClass(930, kFarmTech);
  KDUnitClass* theArcher = ListedClass(931, kScoutTech);
  std::vector<KDComplexUnit*> theUnits = UnitsOf(theSoldier, 2);
  theUnits[1]->mHitPoints = 50;
  theUnits.push_back(UnitsOf(theArcher, 1, 20).front());
  ASSERT_EQ(theUnits[0]->GetMaxHitPoints(), 100);
  SelectOnly(theUnits);
  Frame();
  EXPECT_EQ(ShownListButtons(*mForm), (std::vector<uint32_t>{404, 405, 406}));
  const std::vector<KDUIFMGListEntry>& theEntries = Panel().GetListEntries();
  ASSERT_EQ(theEntries.size(), 3u);
  // Keyed by unit id and not by position, because the entries follow the order of the selection,
  // which need not be the order in which the units were made.
  std::map<uint32_t, float> theHealth{{theUnits[0]->mUnitID, 1.0f}, {theUnits[1]->mUnitID, 0.5f}, {theUnits[2]->mUnitID, 0.2f}};
  uint32_t theArcherEntry = 3;
  for (uint32_t i = 0; i < 3; ++i) {
    // The entries keep the selection's order, one unit each.
    ASSERT_EQ(theEntries[i].mUnitIDs, std::vector<uint32_t>{mOwner->mSelection->GetMember(i)->mUnitID}) << i;
    const uint32_t theUnit = theEntries[i].mUnitIDs.front();
    EXPECT_EQ(Entry(i)->GetListMode(), 1) << i;
    EXPECT_EQ(Entry(i)->GetCountText(), "") << i;
    EXPECT_FALSE(Entry(i)->IsUnavailable()) << i;
    EXPECT_FLOAT_EQ(Entry(i)->GetHealth(), theHealth[theUnit]) << i;
    EXPECT_EQ(Entry(i)->GetTechID(), theUnit == theUnits[2]->mUnitID ? kScoutTech : kFarmTech) << i;
    if (theUnit == theUnits[2]->mUnitID) theArcherEntry = i;
  }
  ASSERT_LT(theArcherEntry, 3u);
  // The bar: a dark ground the button's width, a red fill a fifth of it.
  UIDrawList theItems;
  Entry(theArcherEntry)->CopyData(theItems);
  ASSERT_GE(theItems.size(), 2u);
  // The health bar is drawn last, ground first and fill on top, so the two are read from the end
  // of the list whatever the button drew before. The fill is 28 x 0.2 = 5.6 wide and sits on the
  // button's bottom three pixels.
  const UIDrawItem& theFill = theItems.back();
  const UIDrawItem& theGround = theItems[theItems.size() - 2];
  EXPECT_EQ(theFill.mKind, UIDrawItem::kRectangle);
  const UIRectangle& thePlace = Entry(theArcherEntry)->GetRectangle();
  EXPECT_FLOAT_EQ(theGround.mRectangle.mWidth, 28.0f);
  EXPECT_FLOAT_EQ(theGround.mRectangle.mHeight, 3.0f);
  EXPECT_FLOAT_EQ(theFill.mRectangle.mLeft, thePlace.mLeft);
  EXPECT_FLOAT_EQ(theFill.mRectangle.mWidth, 28.0f * 0.2f);
  EXPECT_FLOAT_EQ(theFill.mRectangle.mTop, thePlace.mTop + 28.0f - 3.0f);
  EXPECT_EQ(theFill.mColour, (UIColour{0.9f, 0.1f, 0.1f, 1.0f}));
  // A wound shows at the next update without building the panel anew (a
  // refresh still asked for from the selection's change goes first).
  Panel().Update();
  // Taken after one Update has worked off the open refresh. From here on a change in hit points
  // may move the bar but must not raise this count, or each wound in a fight would rebuild the
  // panel.
  const uint32_t theRebuilds = Panel().GetRebuildCount();
  mOwner->mSelection->GetMember(0)->mHitPoints = 70;
  Panel().Update();
  EXPECT_FLOAT_EQ(Entry(0)->GetHealth(), 0.7f);
  EXPECT_EQ(Panel().GetRebuildCount(), theRebuilds);
}

TEST_F(KDSelectionListTest, OneSelectedUnitOrNoneShowsNoList) {
  KDUnitClass* theSoldier = ListedClass(932, kFarmTech);
  std::vector<KDComplexUnit*> theUnits = UnitsOf(theSoldier, 3);
  SelectOnly(theUnits);
  Frame();
  EXPECT_EQ(ShownListButtons(*mForm).size(), 3u);
  // The first member stays the panel's object: the list follows at the
  // next update all the same.
  SelectOnly({theUnits[0]});
  Panel().Update();
  EXPECT_TRUE(ShownListButtons(*mForm).empty());
  EXPECT_TRUE(Panel().GetListEntries().empty());
  SelectOnly({});
  mForm->RequestPanelRefresh();
  Frame();
  EXPECT_TRUE(ShownListButtons(*mForm).empty());
}

TEST_F(KDSelectionListTest, MoreUnitsThanButtonsGetOneEntryPerClassWithTheirCount) {
  KDUnitClass* theSoldier = ListedClass(933, kFarmTech);
  KDUnitClass* theArcher = ListedClass(934, kScoutTech);
  // 16 and 6 make 22 units, more than the 20 buttons, so the list goes by class. A class's health
  // is its share of the maximum, 60 of 100 for the soldiers.
  std::vector<KDComplexUnit*> theSoldiers = UnitsOf(theSoldier, 16, 60);
  std::vector<KDComplexUnit*> theArchers = UnitsOf(theArcher, 6, 100);
  // Mixed order: the classes keep the order they first appear in.
  std::vector<KDComplexUnit*> theUnits{theArchers[0]};
  theUnits.insert(theUnits.end(), theSoldiers.begin(), theSoldiers.end());
  theUnits.insert(theUnits.end(), theArchers.begin() + 1, theArchers.end());
  SelectOnly(theUnits);
  Frame();
  EXPECT_EQ(ShownListButtons(*mForm), (std::vector<uint32_t>{404, 405}));
  EXPECT_EQ(Entry(0)->GetTechID(), kScoutTech);
  EXPECT_EQ(Entry(0)->GetListMode(), 2);
  EXPECT_EQ(Entry(0)->GetCountText(), "6");
  EXPECT_FLOAT_EQ(Entry(0)->GetHealth(), 1.0f);
  EXPECT_EQ(Entry(1)->GetTechID(), kFarmTech);
  EXPECT_EQ(Entry(1)->GetCountText(), "16");
  EXPECT_FLOAT_EQ(Entry(1)->GetHealth(), 0.6f);
  ASSERT_EQ(Panel().GetListEntries().size(), 2u);
  EXPECT_EQ(Panel().GetListEntries()[1].mUnitIDs.size(), 16u);
  // One soldier leaves the selection: the count follows.
  theUnits.erase(theUnits.begin() + 1);
  SelectOnly(theUnits);
  Panel().Update();
  EXPECT_EQ(Entry(1)->GetCountText(), "15");
  // Twenty units fit the list again: one entry each.
  theUnits.erase(theUnits.begin() + 1);
  SelectOnly(theUnits);
  Panel().Update();
  EXPECT_EQ(ShownListButtons(*mForm).size(), 20u);
  EXPECT_EQ(Entry(0)->GetListMode(), 1);
}

TEST_F(KDSelectionListTest, AClickNarrowsTheSelectionByItsOrderAndARightClickSendsNothing) {
  KDUnitClass* theSoldier = ListedClass(935, kFarmTech);
  std::vector<KDComplexUnit*> theUnits = UnitsOf(theSoldier, 3);
  SelectOnly(theUnits);
  Frame();
  // The right click goes first, while nothing has been sent, so the empty list of messages is
  // enough to show that it does nothing.
  Click(Entry(1), 1);
  EXPECT_TRUE(mSent.empty());
  Click(Entry(1), 0);
  const auto theSwaps = SentOf<KDMSwapSelectedUnits>();
  ASSERT_EQ(theSwaps.size(), 1u);
  EXPECT_EQ(theSwaps[0]->mUnitID, theUnits[1]->mUnitID);
  // The chosen entry is counted from 1: the second entry, index 1, is 2.
  EXPECT_EQ(Panel().GetSelectedListEntry(), 2);
  // The order, carried out, leaves the one unit selected and the panel on it.
  Run(*mSent.back());
  ASSERT_EQ(mOwner->mSelection->GetMemberCount(), 1u);
  EXPECT_EQ(mOwner->mSelection->GetMember(0), theUnits[1]);
  Frame();
  EXPECT_EQ(Panel().GetObjectID(), theUnits[1]->mUnitID);
  EXPECT_TRUE(ShownListButtons(*mForm).empty());
}

TEST_F(KDSelectionListTest, AClickOnAClassSelectsThatClassAlone) {
  KDUnitClass* theSoldier = ListedClass(936, kFarmTech);
  KDUnitClass* theArcher = ListedClass(937, kScoutTech);
  std::vector<KDComplexUnit*> theUnits = UnitsOf(theSoldier, 18);
  const std::vector<KDComplexUnit*> theArchers = UnitsOf(theArcher, 4);
  theUnits.insert(theUnits.end(), theArchers.begin(), theArchers.end());
  SelectOnly(theUnits);
  Frame();
  ASSERT_EQ(ShownListButtons(*mForm).size(), 2u);
  // 18 and 4 make 22, so the entries are classes and entry 1 stands for the archers. A class entry
  // sends the order that names several units, where a single unit's entry sends the swap.
  Click(Entry(1), 0);
  const auto theSelects = SentOf<KDMSelectTheseUnits>();
  ASSERT_EQ(theSelects.size(), 1u);
  EXPECT_TRUE(SentOf<KDMSwapSelectedUnits>().empty());
  Run(*mSent.back());
  ASSERT_EQ(mOwner->mSelection->GetMemberCount(), 4u);
  for (KDComplexUnit* theArcherUnit : theArchers) EXPECT_TRUE(mOwner->mSelection->Contains(theArcherUnit));
  Frame();
  // Four archers fit the list: one entry each again.
  EXPECT_EQ(ShownListButtons(*mForm).size(), 4u);
  EXPECT_EQ(Entry(0)->GetListMode(), 1);
}

TEST_F(KDSelectionListTest, TheCivilizationPageAndPlaybackHideTheList) {
  KDUnitClass* theSoldier = ListedClass(938, kFarmTech);
  SelectOnly(UnitsOf(theSoldier, 2));
  Frame();
  ASSERT_EQ(ShownListButtons(*mForm).size(), 2u);
  Panel().SetCivTechPage(true);
  mForm->RequestPanelRefresh();
  Frame();
  // A frame and a separate Update follow, because the list is also brought up to date by Update.
  // Neither way may bring it back while the technology page or playback is on.
  Panel().Update();
  EXPECT_TRUE(ShownListButtons(*mForm).empty());
  Panel().SetCivTechPage(false);
  mCommunications.mPlayingBack = true;
  mForm->RequestPanelRefresh();
  Frame();
  Panel().Update();
  EXPECT_TRUE(ShownListButtons(*mForm).empty());
}

TEST_F(KDSelectionListTest, AnEntrysHelpSaysWhatItsClickSelects) {
  UResourceFile theDatabase;
  theDatabase.SetString(30524, UWideString("One unit"));
  theDatabase.SetString(30525, UWideString("One unit, the rest let go"));
  theDatabase.SetString(30526, UWideString("The whole kind"));
  UResourceFile* const theSaved = gDBResource;
  gDBResource = &theDatabase;
  const uint8_t theSavedAdvanced = gPreferences.GetData().mUseAdvancedHelp;
  KDUnitClass* theSoldier = ListedClass(939, kFarmTech);
  KDUnitClass* theArcher = ListedClass(940, kScoutTech);
  SelectOnly(UnitsOf(theSoldier, 2));
  Frame();
  std::string theText;
  struct Case {
    uint8_t mAdvanced;
    const char* mText;
  };
  for (const Case theCase : {Case{0, "One unit"}, Case{1, "One unit, the rest let go"}}) {
    gPreferences.GetData().mUseAdvancedHelp = theCase.mAdvanced;
    EXPECT_TRUE(Entry(0)->SetHelpString(theText));
    EXPECT_EQ(theText, theCase.mText);
  }
  // 20 and 1 make 21 units, one more than the buttons, so the entries stand for classes. For those
  // the text is the same with plain and advanced help, while a single unit has two texts.
  std::vector<KDComplexUnit*> theMany = UnitsOf(theSoldier, 20);
  theMany.push_back(UnitsOf(theArcher, 1).front());
  SelectOnly(theMany);
  Frame();
  Panel().Update();
  ASSERT_EQ(Entry(0)->GetListMode(), 2);
  for (const uint8_t theAdvanced : {0, 1}) {
    gPreferences.GetData().mUseAdvancedHelp = theAdvanced;
    EXPECT_TRUE(Entry(0)->SetHelpString(theText));
    EXPECT_EQ(theText, "The whole kind");
  }
  gPreferences.GetData().mUseAdvancedHelp = theSavedAdvanced;
  gDBResource = theSaved;
}

// ---- The unit-improvement mode.

/// Improvement kDrill: the first effect of its research event names unit
/// set 3, which holds class 950 only.
class KDUnitImprovementTest : public KDCommandPanelTest {
 protected:
  static constexpr int32_t kDrill = 1120, kPlainImprovement = 1121;
  static constexpr int32_t kEvent = 1400, kEffect = 1990, kSet = 3;
  // The loaded set names 950 and 952, so kDrilledClass and kDrilledHall belong to it and
  // kOtherClass does not.
  static constexpr int32_t kDrilledClass = 950, kOtherClass = 951, kDrilledHall = 952;
  void SetUp() override {
    KDCommandPanelTest::SetUp();
    KDTestLoadTableText(kkdttUnitSet,
                        "table = DBUnitSet\n[record]\n[record]\n[record]\n[record]\nName = \"drilled\"\nIndex = 3\n"
                        "ClassIDs = 950 952\n");
    // The improvement is linked to its set in steps: the record names the event, the event's first
    // effect names the set. kPlainImprovement has -1 as its event, so for it the chain ends at
    // once.
    AddRecord(kDrill, 51, 0, -1, 8);
    mData.back().mResearchEventList = kEvent;
    AddRecord(kPlainImprovement, 51, 0, -1, 8);
    mData.back().mResearchEventList = -1;
    KDEvent& theEvent = gTechnologyEvents[kEvent];
    // The effect list is owned by the event in a global table. TearDown frees it, sets the count
    // back to 0 and empties the effect, so that no later test runs into them.
    theEvent.mEffectIDs = std::make_unique<int32_t[]>(1);
    theEvent.mEffectIDs[0] = kEffect;
    theEvent.mEffectCount = 1;
    gEventEffects[kEffect] = KDEventEffect{};
    gEventEffects[kEffect].mUnitSetIndex = kSet;
  }
  void TearDown() override {
    // The picker must not keep a unit that the base fixture is about to remove.
    mPicker.mUnit = nullptr;
    gTechnologyEvents[kEvent].mEffectIDs.reset();
    gTechnologyEvents[kEvent].mEffectCount = 0;
    gEventEffects[kEffect] = KDEventEffect{};
    gUnitSetManager.Release();
    KDCommandPanelTest::TearDown();
  }
  /// A complete unit of class inClassID (kind inKind) at (10, 10), its
  /// class marked in the sets as the class build marks it.
  KDComplexUnit* UnitOf(int32_t inClassID, int32_t inKind = 5, KDPlayer* inOwner = nullptr) {
    KDUnitClass* theClass = MakeClass(inClassID, inKind);
    theClass->mBaseHitPoints = 100;
    // Sized by the loaded sets, so the table has to be in place first, which SetUp sees to. Each
    // call makes the class anew under the same id, and the global table then leads to the newest
    // one.
    theClass->mUnitSetBits.Reset(gUnitSetManager.GetUnitSetCount());
    if (inClassID != kOtherClass) theClass->mUnitSetBits.Set(kSet);
    gUnitClasses[static_cast<size_t>(inClassID)] = theClass;
    mRegistered.push_back(inClassID);
    KDComplexUnit* theUnit = Placed(theClass, 10, 10, inOwner);
    theUnit->mHitPoints = 100;
    theUnit->mIsComplete = 1;
    return theUnit;
  }
  /// The pointer is over inUnit (or nothing) in the view for one pass;
  /// with inButton >= 0 that button goes down there.
  void Over(KDComplexUnit* inUnit, int32_t inButton = -1) {
    // What lies under the pointer is set directly, so unit and pixel need not match. The form gets
    // one Update with the button down and one after the release, so the mode can act on either.
    mPicker.mUnit = inUnit;
    const UIPoint theAt{512.0f, 384.0f};
    mManager->UpdateMouse(512, 384);
    if (inButton >= 0) mForm->MouseDown(theAt, static_cast<uint32_t>(inButton));
    mForm->Update();
    if (inButton >= 0) {
      mForm->MouseUp(theAt, static_cast<uint32_t>(inButton));
      mForm->Update();
    }
  }
};

TEST_F(KDUnitImprovementTest, TheCommandTakesTheUnitSetFromTheFirstEffectAndStaysBegunWhenPressedAgain) {
  SelectOnly({UnitOf(kDrilledClass)});
  RunCommand(51, kDrill);
  KDUIUnitImprovement& theMode = mForm->GetUnitImprovementMode();
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmUnitImprovement);
  EXPECT_TRUE(theMode.IsActive());
  EXPECT_EQ(theMode.mImprovementID, kDrill);
  EXPECT_EQ(theMode.mTargetValue, kSet);
  EXPECT_FALSE(theMode.AcceptsClass(kOtherClass));
  // The command again while its mode runs: the mode is set before the
  // object begins, so ending the old one does not end the new one.
  RunCommand(51, kPlainImprovement);
  EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmUnitImprovement);
  EXPECT_TRUE(theMode.IsActive());
  EXPECT_EQ(theMode.mImprovementID, kPlainImprovement);
  // The second improvement must clear the set that the first one left. Without a set no class is
  // turned away, and kOtherClass, refused before, is accepted.
  EXPECT_EQ(theMode.mTargetValue, KDUIUnitImprovement::kNoUnitSet) << "an improvement without effects keeps no old set";
  EXPECT_TRUE(theMode.AcceptsClass(kOtherClass));
}

TEST_F(KDUnitImprovementTest, OnlyTheLocalPlayersLivingUnitsOfTheSetWithAnOpenSlotTakeTheImprovement) {
  struct Case {
    const char* mName;
    std::function<KDComplexUnit*()> mUnit;
    bool mTaken;
  };
  // The units are made by functions and not in advance, because several cases use the same class
  // id and each needs its class made just before it runs. Apart from the empty one, each refused
  // case breaks one condition.
  const std::vector<Case> theCases = {
      {"nothing", [] { return nullptr; }, false},
      {"own unit of the set", [this] { return UnitOf(kDrilledClass); }, true},
      {"own unit outside the set", [this] { return UnitOf(kOtherClass); }, false},
      {"enemy unit of the set", [this] { return UnitOf(kDrilledClass, 5, mEnemy); }, false},
      {"dead unit", [this] {
         KDComplexUnit* theUnit = UnitOf(kDrilledClass);
         theUnit->mHitPoints = 0;
         return theUnit;
       }, false},
      {"slot already taken", [this] {
         KDComplexUnit* theUnit = UnitOf(kDrilledClass);
         theUnit->mClassUpgrade->mOptions = {kDrill, kkdNoTechnology};
         return theUnit;
       }, false},
      {"unfinished building of the set", [this] {
         KDComplexUnit* theUnit = UnitOf(kDrilledHall, 2);
         theUnit->mIsComplete = 0;
         return theUnit;
       }, false},
  };
  for (const Case& c : theCases) {
    SCOPED_TRACE(c.mName);
    // The recorded messages are held by reference, so they are released before the list is
    // emptied. Starting from none lets each case count its own orders.
    for (KDMessage* theMessage : mSent) theMessage->Dereference();
    mSent.clear();
    KDComplexUnit* theUnit = c.mUnit();
    RunCommand(51, kDrill);
    // One pass without a button comes first, so the mode has seen the unit under the pointer
    // before the click falls on it.
    Over(theUnit);
    Over(theUnit, 0);
    const auto theSent = SentOf<KDMResearchTechnology>();
    ASSERT_EQ(theSent.size(), c.mTaken ? 1u : 0u);
    if (c.mTaken) {
      EXPECT_EQ(theSent[0]->mBuildingID, theUnit->mUnitID);
      EXPECT_EQ(theSent[0]->mEntryID, static_cast<uint32_t>(kDrill));
      EXPECT_FALSE(theSent[0]->mFiveTimes);
      EXPECT_EQ(theSent[0]->mOptionValue, 0);
      // A click that is taken ends the mode at once and leaves the pointer free, so one command
      // improves one unit.
      EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
      EXPECT_FALSE(mForm->mPointerBusy);
    } else {
      EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmUnitImprovement) << "a refused click keeps the mode";
      // A right press gives up.
      Over(theUnit, 1);
      EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmNormal);
    }
    // Out of the next case's way: each case makes its class again.
    if (theUnit != nullptr) theUnit->mHitPoints = 0;
  }
}

TEST_F(KDUnitImprovementTest, TheClickIsCheckedAgainstTheWorldWhenItsEventRuns) {
  KDComplexUnit* theUnit = UnitOf(kDrilledClass);
  SelectOnly({theUnit});
  RunCommand(51, kDrill);
  struct Case {
    const char* mName;
    int32_t mUnitID;
    std::function<void()> mBefore;
  };
  const std::vector<Case> theCases = {
      {"a unit no one has", 987654, [] {}},
      {"the unit died meanwhile", static_cast<int32_t>(theUnit->mUnitID), [theUnit] { theUnit->mHitPoints = 0; }},
      {"its slot was filled meanwhile", static_cast<int32_t>(theUnit->mUnitID), [theUnit] {
         // Brings back the unit that the case before let die, so the filled slot is the only
         // reason left for refusing.
         theUnit->mHitPoints = 100;
         theUnit->mClassUpgrade->mOptions = {kPlainImprovement, kkdNoTechnology};
       }},
  };
  for (const Case& c : theCases) {
    c.mBefore();
    // Built directly, past the checks the mode makes at the click. The event has to find out for
    // itself that the unit is missing, dead or already improved; it then sends nothing and leaves
    // the mode running, so the player can choose another unit.
    KDUIEMGAddImprovement theEvent(kDrill, c.mUnitID);
    theEvent.ProcessEvent(mForm.get(), 0);
    EXPECT_TRUE(SentOf<KDMResearchTechnology>().empty()) << c.mName;
    EXPECT_EQ(mForm->GetPointerModeNumber(), kkdpmUnitImprovement) << c.mName;
  }
}
