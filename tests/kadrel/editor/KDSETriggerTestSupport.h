// The Triggers tab's tests: the tab's screen and effect editor reached
// through the editor form, presses and list choices as a click makes them,
// a small two-player world for quick save round trips, and the effect
// editor opened on a fixture with its strings and no calamity kinds.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/calamities/KDTestCalamityKinds.h"
#include "kadrel/editor/KDEditorTestSupport.h"
#include "kadrel/editor/KDSEQuickSaveLoad.h"
#include "kadrel/editor/KDSETSEffect.h"
#include "kadrel/editor/KDSETSEffectType.h"
#include "kadrel/editor/KDSETSTriggerUIComboBox.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveGameFixtures.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMObject.h"

/// The editor with the Triggers tab's screen and effect editor at hand.
class KDSETriggerTabFixture : public KDSEEditorFixture {
 public:
  KDSETriggerScreen* Screen() { return dynamic_cast<KDSETriggerScreen*>(Editor()->GetTabGroup(kSETabTriggers)); }
  KDSETSEffect* EffectEditor() { return dynamic_cast<KDSETSEffect*>(Screen()->GetEditor(kSETSEffects)); }
  KDSETSEControlSet& Controls() { return EffectEditor()->GetControls(); }

  /// Clicks the form's control inID, which must be there and shown.
  void Press(uint32_t inID) {
    UIControl* theControl = Editor()->GetControlByID(inID);
    ASSERT_NE(theControl, nullptr);
    ASSERT_TRUE(theControl->IsShown()) << inID;
    Click(*theControl);
  }
  /// The engine list's selection change, as a click on a line makes it.
  static void Choose(UIListBoxBase* inList, int32_t inLine) {
    inList->SetCurrentSelection(inLine);
    inList->FireTrigger(kuitrChanged, static_cast<uintptr_t>(inLine));
  }
  /// As Choose, on a list that must be shown (a person can click no other).
  static void ChooseShown(UIListBoxBase* inList, int32_t inLine) {
    ASSERT_TRUE(inList->IsShown()) << inList->GetID();
    Choose(inList, inLine);
  }
};

/// Two human players on an 8×8 map with game options, the loader thread's
/// posts forwarded, so that a quick save and a quick load run whole.
/// AddRecords puts the scenario's records in place before the editor opens.
class KDSERoundTripFixture : public KDSETriggerTabFixture {
 public:
  void SetUp() override {
    kdtest::RegisterSectionsOnce();
    KDSEEditorFixture::SetUp();
    gWorld.mPlayers[1] = new KDHumanPlayer(UWideString("A"), 1);
    gWorld.mPlayers[2] = new KDHumanPlayer(UWideString("B"), 2);
    gWorld.mNumberOfPlayers = 3;
    gWorld.mScenarioPlayerCount = 3;
    gWorld.mLocalPlayerIndex = 1;
    gWorld.mMap = new KDMap(8, 8, 3, 0);
    gWorld.mGameOptions = &mOptions;
    mLoad.mForward = true;
    AddRecords();
    OpenEditor();
  }
  void TearDown() override {
    KDCloseOpenDialogs(*this);
    for (RTSPlayer*& thePlayer : gWorld.mPlayers) {
      delete thePlayer;
      thePlayer = nullptr;
    }
    delete gWorld.mMap;
    gWorld.mMap = nullptr;
    gWorld.mNumberOfPlayers = 0;
    gWorld.mGameOptions = nullptr;
    gGameState.Reset();
    KDSEEditorFixture::TearDown();
  }
  virtual void AddRecords() {}
  /// The Quick Save button; the save must succeed.
  void QuickSave() {
    ClickCommand(kSEQuickSaveButton);
    ASSERT_EQ(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK) << Editor()->GetQuickSaveLoad()->GetLastError().ToUTF8();
  }
  /// The Quick Load button, run until the editor takes input again; the
  /// load must succeed.
  void QuickLoad() {
    ClickCommand(kSEQuickLoadButton);
    RunUntil([this] { return !Editor()->GetInputBlocked(); });
    ASSERT_FALSE(Editor()->GetInputBlocked());
    ASSERT_EQ(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK) << Editor()->GetQuickSaveLoad()->GetLastError().ToUTF8();
  }
  /// A new effect through the New button, then its category and action.
  void NewEffect(int32_t inCategory, int32_t inAction) {
    Press(kSETSNewButton);
    Choose(EffectEditor()->GetCategoryCombo(), inCategory - 1);
    Choose(Controls().mCombos[0], inAction);
  }
  /// Round trips choose only on shown lists.
  static void Choose(UIListBoxBase* inList, int32_t inLine) { ChooseShown(inList, inLine); }

  KDGameOptions mOptions;
};

/// The effect editor's tests: four scenario players, the strings the
/// fixture's lines show, and no calamity kinds but those a test adds.
class KDSEEffectEditorFixture : public KDSETriggerTabFixture {
 public:
  void SetUp() override {
    KDSEEditorFixture::SetUp();
    gWorld.mScenarioPlayerCount = 4;
    KDCalamityManager::Instance().DeleteClasses();
  }
  void TearDown() override {
    KDCalamityManager::Instance().DeleteClasses();
    KDSEEditorFixture::TearDown();
  }
  void SetStrings(const std::vector<std::pair<uint32_t, const char*>>& inStrings) {
    for (const auto& [theID, theText] : inStrings) mStrings.SetString(theID, UWideString(theText));
  }
  /// The editor opened on the Triggers tab's effect list.
  void OpenEffects() {
    OpenEditor();
    ClickTab(kSETabTriggers);
    ASSERT_NE(Screen(), nullptr);
    Press(kSETSFirstTabRadio + kSETSEffects);
  }
  /// Calamity kinds 5 "Storm" and 12 "Quake" offered in the editor, kind 6
  /// kept out of it.
  void AddCalamityKinds() {
    KDCalamityManager& theCalamities = KDCalamityManager::Instance();
    auto* theStorm = KDAddTestCalamityClass<KDTestGlobalKind>(theCalamities, KDMakeTestCalamityRecord(0, 5, 1000));
    auto* theHidden = KDAddTestCalamityClass<KDTestGlobalKind>(theCalamities, KDMakeTestCalamityRecord(1, 6, 1000));
    auto* theQuake = KDAddTestCalamityClass<KDTestGlobalKind>(theCalamities, KDMakeTestCalamityRecord(2, 12, 1000));
    theStorm->mListedInEditor = 1;
    theStorm->mNameStringID = 50001;
    theHidden->mListedInEditor = 0;
    theQuake->mListedInEditor = 1;
    theQuake->mNameStringID = 50002;
  }
  /// Objects Gate and Guards, areas Ford and Hill (each list has its
  /// built-in line 0).
  void AddEntries() {
    mManager->NewObject(1)->mName = UWideString("Gate");
    mManager->NewObject(2)->mName = UWideString("Guards");
    mManager->NewArea(2)->mName = UWideString("Ford");
    mManager->NewArea(3)->mName = UWideString("Hill");
  }
  /// A click on line inLine of the effect list.
  void SelectLine(int32_t inLine) { Choose(Screen()->GetComponentList(), inLine); }
  /// The effect editor opened on the list's first effect, its controls filled.
  KDSETSEControlSet& OpenFirstEffect() {
    OpenEffects();
    SelectLine(0);
    return Controls();
  }
};
