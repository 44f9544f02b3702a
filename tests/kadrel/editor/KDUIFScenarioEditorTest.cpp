// The editor form: tab switches and their panels, Deactivate around Open
// and test hand-overs, blocked input, the selection, player hot keys and
// letter-box mode.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine/fs/FSPath.h"
#include "engine/ge/GEInputEvents.h"
#include "engine/se/SESoundManager.h"
#include "engine/is/ISKeyboard.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/editor/KDEditorTestSupport.h"
#include "kadrel/core/KDDataPathServices.h"
#include "kadrel/editor/KDSEQuickSaveLoad.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/editor/KDSETSArea.h"
#include "kadrel/editor/KDUIFSEMainButton.h"
#include "kadrel/ui/KDUIFileComboBox.h"
#include "kadrel/units/KDUnit.h"

namespace {

// One row per kind of switch. mFrom only sets the starting state; every expectation describes the
// editor after the click on mTo. The mini map and brush bar are given as plain shown or hidden, so
// a panel left over from mFrom fails as surely as a missing one.
struct KDSETabSwitchCase {
  const char* mName;
  uint32_t mFrom, mTo;
  int mWorldLayers, mInterfaceOnly;  ///< rebuilds of the render list by the second switch
  bool mMiniMap, mBrushBar;          ///< shown afterwards
};

class KDSETabSwitchTest : public KDSEEditorFixture, public ::testing::WithParamInterface<KDSETabSwitchCase> {};

TEST_P(KDSETabSwitchTest, PanelsFollowTheTabKind) {
  const KDSETabSwitchCase& theCase = GetParam();
  OpenEditor();
  ClickTab(theCase.mFrom);
  // Opening the editor and the first click may rebuild the render list too. Resetting here leaves
  // only the second switch in the counters compared below.
  mServices.Reset();
  ClickTab(theCase.mTo);
  EXPECT_EQ(Editor()->GetCurrentTab(), theCase.mTo);
  EXPECT_EQ(Editor()->GetCurrentEntityGroup(), kSETabTable[theCase.mTo].mEntityGroup);
  EXPECT_EQ(mServices.mWorldLayers, theCase.mWorldLayers);
  EXPECT_EQ(mServices.mInterfaceOnly, theCase.mInterfaceOnly);
  EXPECT_EQ(Editor()->GetControlByID(kSEMiniMapControl)->IsShown(), theCase.mMiniMap);
  // The entity groups: the new tab's is on, the old tab's off (unless shared).
  EXPECT_TRUE(Editor()->GetEntityGroupEnabled(kSETabTable[theCase.mTo].mEntityGroup));
  // A new row needs two tabs with different mEntityGroup values, because the group of mTo is
  // expected on and the group of mFrom off.
  if (theCase.mFrom != theCase.mTo) {
    EXPECT_FALSE(Editor()->GetEntityGroupEnabled(kSETabTable[theCase.mFrom].mEntityGroup));
  }
  // Only one tab button is checked.
  for (uint32_t theTab = 0; theTab < kSETabCount; ++theTab) {
    // Compares every button, not just the new one, so an old tab whose button stays checked is
    // caught. The streamed index tells which button failed.
    EXPECT_EQ(Editor()->GetTabButton(theTab)->GetChecked(), theTab == theCase.mTo) << theTab;
  }
  // The brush bar's title (control 7) and its five brushes (2 to 6).
  for (uint32_t theID = 2; theID <= 7; ++theID) {
    EXPECT_EQ(Editor()->GetControlByID(theID)->IsShown(), theCase.mBrushBar) << theID;
  }
}

// Only a switch between a Full tab and a tab with the map view rebuilds the render list:
// FullToView expects one world-layers rebuild, ViewToFull one interface-only rebuild. The four
// rows that stay on one side expect none. The names become test name suffixes, so they must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Tabs, KDSETabSwitchTest,
    ::testing::Values(KDSETabSwitchCase{"FullToFull", kSETabPlayers, kSETabInstructions, 0, 0, false, false},
                      KDSETabSwitchCase{"FullToView", kSETabPlayers, kSETabUnits, 1, 0, true, false},
                      KDSETabSwitchCase{"ViewToFull", kSETabMap, kSETabInstructions, 0, 1, false, false},
                      KDSETabSwitchCase{"ViewToPaint", kSETabMap, kSETabElevation, 0, 0, true, true},
                      KDSETabSwitchCase{"PaintToPaint", kSETabElevation, kSETabTerrain, 0, 0, true, true},
                      KDSETabSwitchCase{"PaintToView", kSETabTerrain, kSETabTriggers, 0, 0, true, false}),
    [](const ::testing::TestParamInfo<KDSETabSwitchCase>& inInfo) { return std::string(inInfo.param.mName); });

using KDSEFormTest = KDSEEditorFixture;

// Activate can come twice in a row without a Deactivate between: the click brings mActivated to 1
// and the second opening to 2 while mDeactivated stays 0. A tab's Activate therefore must not rely
// on having been deactivated first.
TEST_F(KDSEFormTest, OpenAndTestHandOverDoNotDeactivateTheTab) {
  KDSECountingTab* theUnits = CountingTab(kSETabUnits);
  OpenEditor();
  ClickTab(kSETabUnits);
  ASSERT_EQ(theUnits->mActivated, 1);
  // Opening again (after a save screen, after a test) keeps the tab current.
  OpenEditor();
  EXPECT_EQ(theUnits->mDeactivated, 0);
  EXPECT_EQ(theUnits->mActivated, 2);
  EXPECT_EQ(theUnits->mRefreshed, 2);
  // The test hand-over commits the tab's pending edits once but skips Deactivate and leaves the
  // tab current. Input stays blocked afterwards, until one of the calls covered by
  // KDSEBlockedInputTest gives it back.
  ClickCommand(kSETestButton);
  EXPECT_EQ(theUnits->mDeactivated, 0);
  EXPECT_EQ(theUnits->mCommitted, 1);
  EXPECT_EQ(Editor()->GetCurrentTab(), kSETabUnits);
  EXPECT_TRUE(Editor()->GetInputBlocked());
  EXPECT_EQ(Editor()->GetLoadThread(), nullptr);
}

TEST_F(KDSEFormTest, LeavingMakesTheMapTabCurrentThroughDeactivate) {
  KDSECountingTab* theUnits = CountingTab(kSETabUnits);
  OpenEditor();
  ClickTab(kSETabUnits);
  {
    // The form is called directly here instead of through a click, so the test takes the UI lock
    // itself. The scope ends before the wait below, which therefore does not hold the lock.
    KDUILockGuard theGuard(gUIManager);
    Editor()->HandOverToLoadThread(false);
  }
  // Unlike the test hand-over, leaving deactivates the tab, and exactly once. The Map tab becomes
  // current, and its button has to follow.
  EXPECT_EQ(theUnits->mDeactivated, 1);
  EXPECT_EQ(Editor()->GetCurrentTab(), kSETabMap);
  EXPECT_TRUE(Editor()->GetTabButton(kSETabMap)->GetChecked());
  EXPECT_FALSE(Editor()->GetTabButton(kSETabUnits)->GetChecked());
  // The log entry may arrive after the hand-over has returned, so the test waits for it. The
  // ASSERT also keeps front() from being called on an empty log.
  ASSERT_TRUE(mLoad.WaitFor(1));
  EXPECT_EQ(mLoad.Log().front(), "leave");
}

/// What gives the input back after a hand-over.
struct KDSEUnblockCase {
  const char* mName;
  // A plain function pointer, so the lambdas in the rows cannot capture anything; the running
  // fixture is handed in instead. The members they use must be public in the fixture.
  void (*mUnblock)(KDSEEditorFixture& ioFixture);
};

class KDSEBlockedInputTest : public KDSEEditorFixture, public ::testing::WithParamInterface<KDSEUnblockCase> {};

TEST_P(KDSEBlockedInputTest, NothingReactsUntilUnblocked) {
  KDSECountingTab* theMap = CountingTab(kSETabMap);
  OpenEditor();
  Editor()->SetInputBlocked(true);
  ClickTab(kSETabInstructions);
  EXPECT_EQ(Editor()->GetCurrentTab(), kSETabMap);
  PressKey(39, {});  // the quick-save hot key
  EXPECT_TRUE(mLoad.Log().empty());
  // Taken as a snapshot rather than expected to be zero, since opening the editor may already have
  // passed the keyboard to the tab. What counts is that Settle adds nothing while input is
  // blocked.
  const int theKeyboard = theMap->mKeyboard;
  Settle();
  EXPECT_EQ(theMap->mKeyboard, theKeyboard);
  GetParam().mUnblock(*this);
  EXPECT_FALSE(Editor()->GetInputBlocked());
  // The same click that was refused above now works, which shows that the block was the cause and
  // not the tab or the click.
  ClickTab(kSETabInstructions);
  EXPECT_EQ(Editor()->GetCurrentTab(), kSETabInstructions);
}

// Three separate calls must each lift the block on their own. Any new way back from a hand-over
// belongs here, because an editor that stays blocked ignores tabs and hot keys.
INSTANTIATE_TEST_SUITE_P(
    Unblocks, KDSEBlockedInputTest,
    ::testing::Values(KDSEUnblockCase{"Open", [](KDSEEditorFixture& ioFixture) { ioFixture.OpenEditor(); }},
                      KDSEUnblockCase{"RefreshCurrentTab",
                                      [](KDSEEditorFixture& ioFixture) { ioFixture.Editor()->RefreshCurrentTab(); }},
                      KDSEUnblockCase{"AfterQuickLoadCurrentTab",
                                      [](KDSEEditorFixture& ioFixture) {
                                        ioFixture.Editor()->AfterQuickLoadCurrentTab();
                                      }}),
    [](const ::testing::TestParamInfo<KDSEUnblockCase>& inInfo) { return std::string(inInfo.param.mName); });

// Follows one count through the selection: the test's own Reference makes it 1, AddToSelection 2,
// and removal brings it back to 1. The mEditorSelected mark has to change together with the
// reference.
TEST_F(KDSEFormTest, SelectionHoldsReferencesAndMarksUnits) {
  OpenEditor();
  auto* theFirst = new KDUnit();
  auto* theSecond = new KDUnit();
  theFirst->Reference();
  theSecond->Reference();
  Editor()->AddToSelection(theFirst);
  Editor()->AddToSelection(theSecond);
  EXPECT_EQ(Editor()->GetSelectionCount(), 2u);
  EXPECT_EQ(theFirst->GetReferenceCount(), 2);
  EXPECT_EQ(theFirst->mEditorSelected, 1);
  // The selection keeps the order of adding: theFirst leads, and once it is removed theSecond
  // moves up.
  EXPECT_EQ(Editor()->GetFirstSelectedUnit(), theFirst);
  Editor()->RemoveFirstFromSelection();
  EXPECT_EQ(theFirst->mEditorSelected, 0);
  EXPECT_EQ(theFirst->GetReferenceCount(), 1);
  EXPECT_EQ(Editor()->GetFirstSelectedUnit(), theSecond);
  Editor()->RemoveFromSelection(theFirst);  // not selected: nothing changes
  EXPECT_EQ(theFirst->GetReferenceCount(), 1);
  Editor()->ClearSelection();
  EXPECT_EQ(Editor()->GetSelectionCount(), 0u);
  EXPECT_EQ(theSecond->mEditorSelected, 0);
  EXPECT_EQ(theSecond->GetReferenceCount(), 1);
  EXPECT_EQ(Editor()->GetCargoSelectedCount(), 0);
  // The test's own references go last, because the checks above read the units after the selection
  // has let go of them.
  theFirst->Dereference();
  theSecond->Dereference();
}

TEST_F(KDSEFormTest, ControlDigitSelectsAPlayerOnlyWhileTheComboBoxShows) {
  OpenEditor();
  UIComboBox* theBox = Editor()->GetPlayerComboBox();
  for (const char* theLine : {"one", "two", "three"}) theBox->AppendLine(theLine);
  theBox->SetCurrentSelection(0);
  // The key code is the digit plus one, and the line index is the digit minus one: code 3 is
  // Ctrl+2 and picks index 1. The box is still hidden here, so index 0 must stay.
  PressKey(3, {kgeKeyControl});  // Ctrl+2
  // Starts at a value no line has, so the 0 expected below must have been written by
  // GetCurrentSelection. Its return value is a status, with 0 for success.
  int32_t theIndex = -1;
  ASSERT_EQ(theBox->GetCurrentSelection(theIndex), 0);
  EXPECT_EQ(theIndex, 0);
  Editor()->SetControlShown(theBox, true);
  PressKey(3, {kgeKeyControl});
  ASSERT_EQ(theBox->GetCurrentSelection(theIndex), 0);
  EXPECT_EQ(theIndex, 1);
  // Ctrl+8 would be index 7 of a box with three lines. The key is ignored rather than clamped to
  // the last line, so index 1 stays.
  PressKey(9, {kgeKeyControl});  // Ctrl+8: no eighth line
  ASSERT_EQ(theBox->GetCurrentSelection(theIndex), 0);
  EXPECT_EQ(theIndex, 1);
}

// The box works the other way round from its name: checked means the panel is shown, cleared means
// it is hidden. The steps below rely on it starting checked, so that the first click clears it.
TEST_F(KDSEFormTest, TheHideUIBoxClearedHidesTheTriggerPanelAndGivesTheFullView) {
  OpenEditor();
  ClickTab(kSETabTriggers);
  auto* theBox = Editor()->GetControl<UICheckBox>(kSEHideUICheckBox);
  ASSERT_NE(theBox, nullptr);
  ASSERT_TRUE(theBox->IsShown());
  ASSERT_TRUE(theBox->GetChecked()) << "the Triggers tab opens with its panel shown";
  // Counts the shown controls instead of naming them, so the test survives changes to the panel's
  // contents. Hiding only has to lower the count, but showing again must restore it exactly.
  const auto theShownCount = [this] {
    uint32_t theCount = 0;
    for (uint32_t i = 0; i < Editor()->GetControlCount(); ++i) theCount += Editor()->GetControlAt(i)->IsShown() ? 1 : 0;
    return theCount;
  };
  const uint32_t theWithPanel = theShownCount();
  struct Step {
    bool mChecked;
    bool mHidden;
    int32_t mBottom;  ///< the view's bottom, layout pixels
  };
  // Two clicks on the box, as the designer makes them.
  for (const Step& theStep : {Step{false, true, 438}, Step{true, false, 279}}) {
    // Empties the recorded views, so back() below can only be a view set by this click. With an
    // older view left in, a click that did nothing could pass.
    mServices.Reset();
    Click(*theBox);
    Settle();
    EXPECT_EQ(theBox->GetChecked(), theStep.mChecked);
    EXPECT_EQ(Editor()->GetTabUIHidden(), theStep.mHidden);
    ASSERT_FALSE(mServices.mViews.empty());
    EXPECT_EQ(mServices.mViews.back().mBottom, theStep.mBottom);
    if (theStep.mHidden) {
      EXPECT_LT(theShownCount(), theWithPanel) << "the trigger panel's controls are hidden";
      EXPECT_TRUE(theBox->IsShown()) << "the box stays to bring them back";
    } else {
      EXPECT_EQ(theShownCount(), theWithPanel);
    }
  }
}

// Rows with mEnters false leave mBottomAfter at 0; the test returns before reading it.
struct KDSELetterBoxCase {
  const char* mName;
  uint32_t mTab;
  bool mCameraEditor;
  bool mHideUIChecked;  ///< the hide-UI box at the time letter-box mode ends
  bool mEnters;
  int32_t mBottomAfter;  ///< the view's bottom once letter-box mode ends
};

class KDSELetterBoxTest : public KDSEEditorFixture, public ::testing::WithParamInterface<KDSELetterBoxCase> {};

TEST_P(KDSELetterBoxTest, AltCOnlyWithTheCameraEditor) {
  const KDSELetterBoxCase& theCase = GetParam();
  OpenEditor();
  ClickTab(theCase.mTab);
  mServices.mCameraEditor = theCase.mCameraEditor;
  // The box starts checked, so only the cleared case needs work. SetChecked is followed by the
  // Changed trigger, fired by hand with the new state as its value, so that the form's handler
  // runs as it would after a click.
  if (!theCase.mHideUIChecked) {
    auto* theBox = Editor()->GetControl<UICheckBox>(kSEHideUICheckBox);
    theBox->SetChecked(false);
    theBox->FireTrigger(kuitrChanged, 0);
    Settle();
  }
  // Must come after the setup, since the view counts below are exact. It also has to leave
  // mCameraEditor as set above, or the two entering cases could not enter.
  mServices.Reset();
  const uint32_t theShown = [&] {
    uint32_t theCount = 0;
    for (uint32_t i = 0; i < Editor()->GetControlCount(); ++i) theCount += Editor()->GetControlAt(i)->IsShown() ? 1 : 0;
    return theCount;
  }();
  PressKey(46, {kgeKeyAlt});
  EXPECT_EQ(Editor()->GetLetterBoxMode(), theCase.mEnters);
  // A refused key must not touch the view at all, not even to set the same rectangle again.
  if (!theCase.mEnters) {
    EXPECT_TRUE(mServices.mViews.empty());
    return;
  }
  ASSERT_EQ(mServices.mViews.size(), 1u);
  // The band is centred in the 600-pixel layout height: 85 pixels above it and 600 - 515 = 85
  // below.
  EXPECT_EQ(mServices.mViews[0].mTop, 85);
  EXPECT_EQ(mServices.mViews[0].mBottom, 515);
  EXPECT_EQ(mServices.mBars.size(), 2u);
  EXPECT_EQ(Editor()->DrawBackground(nullptr), 0);
  EXPECT_FALSE(Editor()->GetTabButton(kSETabTriggers)->IsShown());
  PressKey(46, {kgeKeyAlt});
  EXPECT_FALSE(Editor()->GetLetterBoxMode());
  ASSERT_EQ(mServices.mViews.size(), 2u);
  // Leaving restores the view that suits the hide-UI box, not a fixed one: 279 with the panel
  // shown, 438 with it hidden.
  EXPECT_EQ(mServices.mViews[1].mBottom, theCase.mBottomAfter);
  uint32_t theShownAfter = 0;
  for (uint32_t i = 0; i < Editor()->GetControlCount(); ++i) theShownAfter += Editor()->GetControlAt(i)->IsShown() ? 1 : 0;
  // Controls that were hidden before must stay hidden. In the HideUICleared case, showing
  // everything again would bring the trigger panel back and raise the count.
  EXPECT_EQ(theShownAfter, theShown);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, KDSELetterBoxTest,
    ::testing::Values(KDSELetterBoxCase{"TriggersWithoutCameraEditor", kSETabTriggers, false, true, false, 0},
                      KDSELetterBoxCase{"OtherTabWithCameraEditor", kSETabMap, true, true, false, 0},
                      KDSELetterBoxCase{"HideUIChecked", kSETabTriggers, true, true, true, 279},
                      KDSELetterBoxCase{"HideUICleared", kSETabTriggers, true, false, true, 438}),
    [](const ::testing::TestParamInfo<KDSELetterBoxCase>& inInfo) { return std::string(inInfo.param.mName); });

/// The real view and bars, so that the window's own pixels can be checked.
class KDSEWindowViewServices : public KDSERecordingFormServices {
 public:
  // Calls both base versions by name: the first really moves g3DViewport, the second records the
  // call for the checks. Recording alone would leave the global viewport unchanged.
  void SetViewRectangle(const KDViewRectangle& inRectangle, bool inReference) override {
    KDSEFormServices::SetViewRectangle(inRectangle, inReference);
    KDSERecordingFormServices::SetViewRectangle(inRectangle, inReference);
  }
};

struct KDSEWindowViewCase {
  const char* mName;
  uint32_t mWidth, mHeight;
  KDViewRectangle mView, mReducedView;  ///< window pixels
  int32_t mTopBarBottom, mLowerBarTop;  ///< letter-box bars, window pixels
};

class KDSEWindowViewTest : public KDSEEditorFixture, public ::testing::WithParamInterface<KDSEWindowViewCase> {
 public:
  // The base SetUp runs first, so that the services set here are the ones in place when the editor
  // opens. The viewport is a global that the real services change, so it is saved before any test
  // body runs and put back in TearDown.
  void SetUp() override {
    KDSEEditorFixture::SetUp();
    mOldView = g3DViewport;
    KDUIFScenarioEditor::SetServices(&mWindowServices);
  }
  void TearDown() override {
    g3DViewport = mOldView;
    KDSEEditorFixture::TearDown();
  }
  // Returns a plain bool, so a failed check cannot show the rectangles by itself; the callers
  // stream the viewport's edges for that.
  static bool Same(const KDViewRectangle& inA, const KDViewRectangle& inB) {
    return inA.mLeft == inB.mLeft && inA.mTop == inB.mTop && inA.mRight == inB.mRight && inA.mBottom == inB.mBottom;
  }
  KDSEWindowViewServices mWindowServices;
  KDViewRectangle mOldView{};
};

TEST_P(KDSEWindowViewTest, TheViewCoversTheWindowAboveThePanel) {
  const KDSEWindowViewCase& theCase = GetParam();
  // Set before opening, so the form lays itself out for this window from the start.
  gUIManager->SetWindowSize(theCase.mWidth, theCase.mHeight);
  OpenEditor();
  ClickTab(kSETabMap);
  EXPECT_TRUE(Same(g3DViewport, theCase.mView)) << g3DViewport.mRight << " x " << g3DViewport.mBottom;
  // The view's lower-right corner takes map input; the panel below does not.
  const float theRight = static_cast<float>(theCase.mWidth) - 4.0f;
  // Probes two pixels either side of the view's lower edge. In the 800 by 600 case the point (796,
  // 436) is in the view and (796, 440) is not.
  EXPECT_TRUE(KDSETSMouseInView(GE2DPoint{theRight, static_cast<float>(theCase.mView.mBottom) - 2.0f}));
  EXPECT_FALSE(KDSETSMouseInView(GE2DPoint{theRight, static_cast<float>(theCase.mView.mBottom) + 2.0f}));
  // The Triggers tab's view ends above its panel; the hide-UI box gives the
  // full view back and takes it again.
  ClickTab(kSETabTriggers);
  EXPECT_TRUE(Same(g3DViewport, theCase.mReducedView)) << g3DViewport.mBottom;
  auto* theBox = Editor()->GetControl<UICheckBox>(kSEHideUICheckBox);
  theBox->SetChecked(false);
  theBox->FireTrigger(kuitrChanged, 0);
  Settle();
  EXPECT_TRUE(Same(g3DViewport, theCase.mView)) << g3DViewport.mBottom;
  theBox->SetChecked(true);
  theBox->FireTrigger(kuitrChanged, 1);
  Settle();
  EXPECT_TRUE(Same(g3DViewport, theCase.mReducedView)) << g3DViewport.mBottom;
  // Letter-box bars meet the band's edges in the window.
  mWindowServices.mCameraEditor = true;
  mWindowServices.Reset();
  PressKey(46, {kgeKeyAlt});
  ASSERT_TRUE(Editor()->GetLetterBoxMode());
  ASSERT_EQ(mWindowServices.mBars.size(), 2u);
  EXPECT_EQ(mWindowServices.mBars[0].mBottom, theCase.mTopBarBottom);
  // Bars name their last pixel while views name the edge after it: at 800 by 600 a bar ends at 799
  // and 599, but the view's right is 800.
  EXPECT_EQ(mWindowServices.mBars[0].mRight, static_cast<int32_t>(theCase.mWidth) - 1);
  EXPECT_EQ(mWindowServices.mBars[1].mTop, theCase.mLowerBarTop);
  EXPECT_EQ(mWindowServices.mBars[1].mBottom, static_cast<int32_t>(theCase.mHeight) - 1);
  EXPECT_EQ(g3DViewport.mTop, theCase.mTopBarBottom);
  EXPECT_EQ(g3DViewport.mBottom, theCase.mLowerBarTop);
  PressKey(46, {kgeKeyAlt});
  EXPECT_TRUE(Same(g3DViewport, theCase.mReducedView)) << g3DViewport.mBottom;
}

// Vertical values are the layout's, scaled by window height over 600 and rounded to the nearest
// pixel; the width always fills the window. For Larger the factor is 1.28: 438 gives 560.64, so
// 561, and 85 gives 108.8, so 109. For Wide it is 1.2: 279 gives 334.8, so 335.
INSTANTIATE_TEST_SUITE_P(
    Windows, KDSEWindowViewTest,
    ::testing::Values(KDSEWindowViewCase{"Layout", 800, 600, {0, 0, 800, 438}, {0, 0, 800, 279}, 85, 515},
                      KDSEWindowViewCase{"Larger", 1024, 768, {0, 0, 1024, 561}, {0, 0, 1024, 357}, 109, 659},
                      KDSEWindowViewCase{"Wide", 1280, 720, {0, 0, 1280, 526}, {0, 0, 1280, 335}, 102, 618}),
    [](const ::testing::TestParamInfo<KDSEWindowViewCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDSEFormTest, StatusTextShowsAndHidesTheLabel) {
  OpenEditor();
  UIControl* theLabel = Editor()->GetControlByID(kSEStatusLabel);
  Editor()->SetStatusText("loading");
  EXPECT_TRUE(theLabel->IsShown());
  EXPECT_EQ(Editor()->GetStatusText(), "loading");
  Editor()->SetStatusText("");
  EXPECT_FALSE(theLabel->IsShown());
}

// The rule depends on the editor being on the form stack, not on top of it. It starts with
// opening, holds under a pushed form and ends once the editor is swapped out.
TEST_F(KDSEFormTest, TheEditorUpdateHoldsTheWorldForWriting) {
  EXPECT_FALSE(KDEditorNeedsWorldWrite());
  OpenEditor();
  EXPECT_TRUE(KDEditorNeedsWorldWrite());
  // Under a pushed form (the save screen) the rule holds as well.
  {
    KDUILockGuard theGuard(gUIManager);
    gUIManager->Push(Form(3), true);
  }
  EXPECT_TRUE(KDEditorNeedsWorldWrite());
  {
    // The save screen closes, then the menus replace the editor.
    KDUILockGuard theGuard(gUIManager);
    // The pop has to come first: it puts the editor back on top, so that the swap replaces the
    // editor and not the save screen.
    gUIManager->Pop(true);
    gUIManager->SwapForm(Form(12), true);
  }
  EXPECT_FALSE(KDEditorNeedsWorldWrite());
}

// The editor's sound box lists the files the game's sound manager can play,
// also after the manager's folders change while the editor is covered.
TEST_F(KDSEFormTest, TheSoundBoxListsTheGamesSoundFolders) {
  SESoundManager theSound(nullptr, nullptr, 4, 0);
  gSoundManager = &theSound;
  // Clears the global on every way out, including an early return from a failed ASSERT. Declared
  // after theSound, it is destroyed before it, so gSoundManager never points at a dead manager.
  struct Release {
    ~Release() { gSoundManager = nullptr; }
  } theRelease;
  const std::filesystem::path theSounds = mFolder / "data" / "Sounds";
  std::filesystem::create_directories(theSounds);
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // before anything lists them. notes.txt is there to be left out.
  for (const char* theName : {"horn.wav", "drum.mp3", "notes.txt"}) std::ofstream(theSounds / theName) << "x";
  KDSetSoundSearchPath(nullptr);
  const auto Lines = [this] {
    const KDUIFileComboBox* theBox = Editor()->GetSoundFileComboBox();
    std::vector<std::string> theLines;
    for (uint32_t i = 1; i < theBox->GetLineCount(); ++i) theLines.push_back(theBox->GetLine(i));
    return theLines;
  };
  EXPECT_TRUE(Lines().empty());
  OpenEditor();
  // Names come without extension and in sorted order: horn.wav was written first, yet drum leads.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"drum", "horn"}));
  const std::filesystem::path theOther = mFolder / "other";
  std::filesystem::create_directories(theOther);
  std::ofstream(theOther / "bell.wav") << "x";
  auto* thePath = new FSPath();
  ASSERT_EQ(thePath->AddDirectory("", theOther.string() + "/", true), keseOK);
  {
    KDUILockGuard theGuard(gUIManager);
    gUIManager->Push(Form(3), true);
    // The path changes while another form covers the editor, so the list can only catch up when
    // the Pop below uncovers it. The test drops its own reference right after handing the path
    // over. Expecting bell alone shows that the old names are replaced, not added to.
    theSound.SetSearchPath(thePath);
    thePath->Dereference();
    gUIManager->Pop(true);
  }
  EXPECT_EQ(Lines(), (std::vector<std::string>{"bell"}));
}

}  // namespace

TEST_F(KDSEFormTest, TheEditorHidesTheMenusUnderItAndClearsEachFrameWhileOpen) {
  // The menus stay on the stack under the editor for the way back; neither
  // they nor an old frame may show through the editor's view.
  EXPECT_TRUE(Editor()->GetCoversFormsBelow());
  EXPECT_FALSE(gScenarioEditorOpen);
  OpenEditor();
  ASSERT_FALSE(mServices.mClears.empty());
  EXPECT_TRUE(mServices.mClears.back());
  // The drawing and the simulation work as in the editor while it is open.
  EXPECT_TRUE(gScenarioEditorOpen);
  {
    // Popping the editor must undo both effects of opening it: the clearing of each frame and the
    // global flag.
    KDUILockGuard theGuard(gUIManager);
    gUIManager->Pop(true);
  }
  ASSERT_FALSE(mServices.mClears.empty());
  EXPECT_FALSE(mServices.mClears.back()) << "the menus' own frames are left as they were";
  EXPECT_FALSE(gScenarioEditorOpen);
}

namespace {

using KDSEFormCameraTest = KDSEEditorFixture;

// Reads the heading from the first row of the camera matrix; a common scale in both entries
// cancels out in atan2. The result lies between -pi and pi, so two nearly equal headings on either
// side of that limit would differ by about 2 pi.
float CameraYaw() {
  const GETransformation& theCamera = gCameraControl.GetTransformation();
  return std::atan2(theCamera.GetMatrix()(0, 1), theCamera.GetMatrix()(0, 0));
}

TEST_F(KDSEFormCameraTest, OpeningTurnsTheCameraHomeOnTheEditorsViewAndATestGoesBackToTheGameCamera) {
  gCameraControl.ResetView();
  const float theHomeYaw = CameraYaw();
  // A camera left turned, zoomed and on the game's view by a game.
  gCameraControl.mViewRecordIndex = 0;
  gCameraControl.SetViewMode(0);
  gCameraControl.Rotate(1.0f, -0.4f);
  gCameraControl.SetZoom(0.2f);
  // Finishing the move and updating with zero elapsed time brings the rotation into the matrix
  // that CameraYaw reads.
  gCameraControl.FinishMove();
  gCameraControl.Update(0.0f);
  // Guards the test itself: if the camera had not really turned, the later check for the home yaw
  // would pass without proving anything.
  ASSERT_GT(std::fabs(CameraYaw() - theHomeYaw), 0.1f);
  OpenEditor();
  EXPECT_EQ(gCameraControl.mViewRecordIndex, 1);
  EXPECT_EQ(gCameraControl.mViewMode, 2);
  EXPECT_FLOAT_EQ(gCameraControl.mZoom, 1.0f);
  EXPECT_NEAR(CameraYaw(), theHomeYaw, 1e-4f);
  ClickCommand(kSETestButton);
  // Record 1 is the editor's view and record 0 the game's, so the test hand-over has to switch
  // back before the game runs.
  EXPECT_EQ(gCameraControl.mViewRecordIndex, 0);
}

}  // namespace
