// The object and area editors of the Triggers tab, driven through the editor
// form: units picked on the map view (seen from above) by click and
// rectangle, the filter mode and its automatic names, category codes, area
// rectangles dragged with the mouse, reference tiles, combinations and the
// centre button; then a quick save and load brings the records back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ge/GEInputEvents.h"
#include "engine/is/ISMouse.h"
#include "engine/ui/UIRadioButton.h"
#include "engine/ui/UITriStateCheckBox.h"
#include "engine/fs/FSMemoryFile.h"
#include "kadrel/editor/KDSEControlReach.h"
#include "kadrel/editor/KDSEAPaintArea.h"
#include "kadrel/editor/KDSEBrushBar.h"
#include "kadrel/editor/KDSEQuickSaveLoad.h"
#include "kadrel/editor/KDSETSArea.h"
#include "kadrel/editor/KDSETSObject.h"
#include "kadrel/editor/KDSETSTriggerUIComboBox.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDSEUICTriggerSelectUnits.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMStrings.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "tests/kadrel/editor/KDSEUnitFixture.h"
#include "tests/kadrel/units/KDUnitTestSupport.h"

namespace {
// The class numbers are given to AddClass in SetUp. 51 also stands as text in the unit set table
// of the run-time category test, so a change here must be made there too.
constexpr int32_t kSoldierClass = 50, kArcherClass = 51;
// Handed straight to KeyPressed of a count box; no key event goes through the input queue.
constexpr uint32_t kEnterKey = 28;
}  // namespace

class KDSETSObjectAreaTest : public KDSEUnitFixture {
 protected:
  // The order matters: texts before the base set-up, classes and player count before the form is
  // opened, the camera after it, and the tab last. TearDown puts back the globals replaced here.
  void SetUp() override {
    // The editor's lists are built with the form, from these texts.
    const std::vector<std::pair<uint32_t, const char*>> theStrings{
        {13000, "Any type"}, {13001, "<No object>"}, {20531, "Units"},   {29050, "Any player"},
        {29051, "Every player"}, {29057, "Player %d"}, {30481, "Set: %s"}, {32005, "Epoch 4"},
        {32020, "Kind 5"},  {32500, "Group 0"},    {30541, "<Area %d>"}};
    for (const auto& [theID, theText] : theStrings) mStrings.SetString(theID, UWideString(theText));
    KDSEUnitFixture::SetUp();
    // A fatal failure inside the base SetUp only leaves that function, so without this test the
    // code below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    mSoldier = AddClass(kSoldierClass, 5, "Soldier");
    mArcher = AddClass(kArcherClass, 5, "Archer");
    ASSERT_NE(mSoldier, nullptr);
    ASSERT_NE(mArcher, nullptr);
    gWorld.mScenarioPlayerCount = 3;
    // The string source, the game viewport, the 3D view and the unit picker are globals that
    // outlive the test. Their old values are kept in members for TearDown.
    mSavedSource = gScenarioStringSource;
    gScenarioStringSource = &KDGetString;
    mSavedViewport = KDRenderObject::GetGameViewport();
    mSaved3DView = g3DViewport;
    // Opening turns the game camera home: the test's view is set after it.
    OpenEditor();
    // The view looks straight down on (20, 24): the tiles of the tests lie
    // in the upper part of the window, above the trigger panel.
    LookStraightDown(20.0f, 24.0f);
    // The map view is 357 pixels high here. A test that uses a new map point must keep it inside
    // this part of the window, or ScreenOf reports a failure.
    g3DViewport = KDViewRectangle{0, 0, 1024, 357};
    mSavedPicker = gUnitPicker;
    // The global now points into this fixture object, so it has to be put back before the fixture
    // is destroyed.
    gUnitPicker = &mPicker;
    ClickTab(kSETabTriggers);
    gISMouse->StartThread();
  }
  void TearDown() override {
    // The tile pick is static state of the class and would otherwise carry over into the next
    // test.
    KDSETSArea::SetTilePick(nullptr);
    // The picks are released while the fixture's world still stands; the base TearDown comes last.
    mPicker.ReleasePicks();
    gUnitPicker = mSavedPicker;
    KDRenderObject::GetGameViewport() = mSavedViewport;
    g3DViewport = mSaved3DView;
    gScenarioStringSource = mSavedSource;
    KDSEUnitFixture::TearDown();
  }

  // The three getters look the object up at each call. The casts give null if the tab or editor
  // has another type, and the tests use the result without a check.
  KDSETriggerScreen* Screen() { return dynamic_cast<KDSETriggerScreen*>(Editor()->GetTabGroup(kSETabTriggers)); }
  KDSETSObject* Objects() { return dynamic_cast<KDSETSObject*>(Screen()->GetEditor(kSETSObjects)); }
  KDSETSArea* Areas() { return dynamic_cast<KDSETSArea*>(Screen()->GetEditor(kSETSAreas)); }

  // Clicks a control by its ID, as a user would, and lets the form handle it. An ASSERT in a
  // helper leaves only the helper: the test is marked as failed but goes on with its next line.
  void Press(uint32_t inID) {
    UIControl* theControl = Editor()->GetControlByID(inID);
    ASSERT_NE(theControl, nullptr);
    ASSERT_TRUE(theControl->IsShown()) << inID;
    Click(*theControl);
    Settle();
  }
  void PressControl(UIControl* inControl) {
    ASSERT_TRUE(inControl->IsShown()) << inControl->GetID();
    Click(*inControl);
    Settle();
  }
  // The radio buttons of the component tabs have consecutive IDs in the order of the tab
  // constants, so the tab number is simply added to the first ID.
  void ShowComponent(int32_t inTab) { Press(kSETSFirstTabRadio + static_cast<uint32_t>(inTab)); }
  // Sets the line and then fires the change trigger by hand, so that the screen reacts as to a
  // user's choice. Changing the line also commits the entry shown before, which the combination
  // test relies on.
  void SelectLine(int32_t inLine) {
    Screen()->GetComponentList()->SetCurrentSelection(inLine);
    Screen()->GetComponentList()->FireTrigger(kuitrChanged, static_cast<uintptr_t>(inLine));
    Settle();
  }
  /// A click on a combo box steps to the next line: the click that lands on inLine.
  void ChooseByClick(UIComboBox* inCombo, int32_t inLine) {
    inCombo->SetCurrentSelection(inLine == 0 ? static_cast<int32_t>(inCombo->GetLineCount()) - 1 : inLine - 1);
    PressControl(inCombo);
    ASSERT_EQ(Selection(inCombo), inLine);
  }
  /// Clicks until the three-state box shows inState.
  void SetState(UITriStateCheckBox* inBox, uint32_t inState) {
    // Each click moves to another of the states 0, 1 and 2, so three clicks are enough to come
    // round. The limit keeps a box that does not react from looping for ever. State 1 is stored as
    // kMustHold and state 2 as kMustNotHold.
    for (int i = 0; i < 3 && inBox->GetCheckState() != inState; ++i) PressControl(inBox);
    ASSERT_EQ(inBox->GetCheckState(), inState);
  }
  // A non-zero result from GetCurrentSelection means that no line could be read, and is turned
  // into -1.
  static int32_t Selection(const UIListBoxBase* inBox) {
    int32_t theLine = -1;
    return inBox->GetCurrentSelection(theLine) == 0 ? theLine : -1;
  }
  // Text set in the box counts as typed only once the entered trigger fires; from then on the
  // automatic name no longer replaces it.
  void Rename(const char* inName) {
    Screen()->GetNameBox()->SetText(inName);
    Screen()->GetNameBox()->FireTrigger(kuitrEntered, 0);
    Settle();
  }
  /// A new object or area, selected.
  void NewEntry(int32_t inTab) {
    // The New button also commits the entry that was being shown. Many tests press it for that
    // reason alone and then read the earlier record.
    ShowComponent(inTab);
    Press(kSETSNewButton);
    ASSERT_GE(Screen()->GetSelectedLine(), 0);
  }
  std::string ShownName() { return Screen()->GetNameBox()->GetText(0); }
  // Reads through mManager at each call, so it follows the pointer when the save and load test
  // swaps the manager. The index must exist, as the result is dereferenced unchecked.
  KDSMObject& Object(int32_t inIndex) { return *mManager->GetObject(inIndex); }
  KDSMArea& Area(int32_t inIndex) { return *mManager->GetArea(inIndex); }

  // ---- The mouse over the map view.
  void Push(GEInputEvent::Kind inKind, const GE2DPoint& inAt, uint32_t inButton) {
    // Every event is stamped 1000 later than the one before, so two clicks in a row are not taken
    // for a double click. The double-click gesture winds mTime back to get round this.
    GEInputEvent theEvent;
    theEvent.mKind = inKind;
    theEvent.mX = static_cast<int32_t>(inAt.x);
    theEvent.mY = static_cast<int32_t>(inAt.y);
    theEvent.mButton = inButton;
    theEvent.mTime = mTime += 1000;
    GEPushInputEvent(theEvent);
  }
  // Takes map coordinates at height 0 and gives the pixel under the present camera. It uses EXPECT
  // because gtest's ASSERT macros cannot be used in a function that returns a value.
  GE2DPoint ScreenOf(float inX, float inY) {
    GE2DPoint thePoint;
    EXPECT_TRUE(KDRenderObject::GetGameViewport().ConvertWorldToPixel({inX, inY, 0.0f}, thePoint));
    EXPECT_TRUE(KDSETSMouseInView(thePoint)) << inX << ", " << inY << " at " << thePoint.x << ", " << thePoint.y;
    return thePoint;
  }
  void MoveTo(const GE2DPoint& inPoint) {
    Push(GEInputEvent::kMouseMove, inPoint, 0);
    Settle();
  }
  // The pointer is moved first, and the form settles between press and release so that each is
  // handled on its own. Button 0 is the left one, 1 the right.
  void ClickAt(float inX, float inY, uint32_t inButton = 0) {
    const GE2DPoint thePoint = ScreenOf(inX, inY);
    MoveTo(thePoint);
    Push(GEInputEvent::kButtonDown, thePoint, inButton);
    Settle();
    Push(GEInputEvent::kButtonUp, thePoint, inButton);
    Run();
  }
  /// A press at one map point, a move to another and the release there.
  void DragOnMap(float inX0, float inY0, float inX1, float inY1, uint32_t inButton = 0) {
    // Both ends are converted before the first event, so they refer to the same camera position
    // even if the drag were to move the view.
    const GE2DPoint theFrom = ScreenOf(inX0, inY0), theTo = ScreenOf(inX1, inY1);
    MoveTo(theFrom);
    Push(GEInputEvent::kButtonDown, theFrom, inButton);
    Settle();
    MoveTo(theTo);
    Push(GEInputEvent::kButtonUp, theTo, inButton);
    Run();
  }
  /// The map outline as (left, bottom, right, top), or empty when hidden.
  std::vector<int32_t> Outline() {
    // The order is the same as in a GERectangle initialiser, so the expected values of both can be
    // compared by eye.
    const KDSEBrushBar& b = *Editor()->GetBrushBar();
    if (b.mVisible == 0) return {};
    return {b.mBrushLeft, b.mBrushBottom, b.mBrushRight, b.mBrushTop};
  }

  KDUnitClass* mSoldier = nullptr;
  KDUnitClass* mArcher = nullptr;
  GEViewport mSavedViewport;
  KDViewRectangle mSaved3DView;
  KDSMStringSource mSavedSource = nullptr;
  KDUnitPicker mPicker;
  KDUnitPicker* mSavedPicker = nullptr;
  // Time stamp of the last event pushed. It is a member so that time runs on through all the
  // gestures of a test.
  uint32_t mTime = 100000;
};

// ---- Objects: the unit list ----------------------------------------------------------------

TEST_F(KDSETSObjectAreaTest, PickedUnitsNameTheObjectUntilANameIsTyped) {
  // The automatic name ends in the unit's ID modulo 1000, so the serial is fixed first: 12345
  // gives 345. It must be set before the first MakeUnit for player 0.
  mPlayers[0]->mNextUnitSerial = 12345;
  KDComplexUnit* a = MakeUnit(mSoldier, 14.0f, 30.0f, 0);
  KDComplexUnit* b = MakeUnit(mArcher, 18.0f, 30.0f, 0);
  KDComplexUnit* c = MakeUnit(mSoldier, 22.0f, 30.0f, 0);
  ASSERT_EQ(a->mUnitID, 12345u);
  NewEntry(kSETSObjects);
  EXPECT_EQ(ShownName(), "<No object>");
  ASSERT_TRUE(Objects()->mUnitListRadio->GetChecked());
  EXPECT_TRUE(Objects()->mUnitList->IsShown());
  EXPECT_FALSE(Objects()->mCategoryComboBox->IsShown());

  ClickAt(14.0f, 30.0f);
  EXPECT_EQ(ShownName(), "<Soldier345>");
  ClickAt(18.0f, 30.0f);
  ClickAt(22.0f, 30.0f);
  // The list keeps the order of picking, and its first unit gives the name. With more than one
  // unit a plus sign follows the number.
  EXPECT_EQ(Objects()->mSelectedUnitIds, (std::vector<uint32_t>{a->mUnitID, b->mUnitID, c->mUnitID}));
  EXPECT_EQ(ShownName(), "<Soldier345+>");
  // The automatic name reaches the record at once, without a commit.
  EXPECT_EQ(Object(1).mName.ToUTF8(), "<Soldier345+>");
  ASSERT_EQ(Objects()->mUnitList->GetLineCount(), 3u);
  EXPECT_EQ(Objects()->mUnitList->GetLine(1), "Archer");

  // Choosing a line of the unit list centres the camera on that unit.
  Objects()->mUnitList->ChangeSelectionIndex(2, false);
  Settle();
  // The camera has moved away from the position of SetUp. The later click still meets its unit
  // because ScreenOf converts the point again.
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().x, 22.0f);
  EXPECT_FLOAT_EQ(gCameraControl.GetLookAt().y, 30.0f);

  Rename("Guards");
  // A right click takes a unit out again; the typed name stays.
  ClickAt(18.0f, 30.0f, 1);
  EXPECT_EQ(Objects()->mSelectedUnitIds, (std::vector<uint32_t>{a->mUnitID, c->mUnitID}));
  EXPECT_EQ(ShownName(), "Guards");
  // Adds a second object, and by doing so writes the first one's units and mode to its record.
  Press(kSETSNewButton);
  EXPECT_EQ(Object(1).mName.ToUTF8(), "Guards");
  EXPECT_EQ(Object(1).mUnitIds, (std::vector<uint32_t>{a->mUnitID, c->mUnitID}));
  EXPECT_EQ(Object(1).mExplicit, 1);
  // Showing the object again loads its units into the editor selection.
  SelectLine(0);
  EXPECT_EQ(SelectedIDs(), (std::vector<uint32_t>{a->mUnitID, c->mUnitID}));
}

// The object is put into the manager before the tab is shown, so the editor loads it as it would a
// record from a file. The missing unit is left out of the editor's list on loading, and the next
// commit writes that shorter list back in the same order.
TEST_F(KDSETSObjectAreaTest, UnitsGoneFromTheWorldAreDroppedAtTheNextCommit) {
  KDComplexUnit* a = MakeUnit(mSoldier, 14.0f, 30.0f, 1);
  KDComplexUnit* b = MakeUnit(mSoldier, 18.0f, 30.0f, 1);
  // A scenario read from a file lists a unit the world no longer has.
  KDSMObject* theObject = mManager->NewObject(1);
  // The middle ID lies 500 past the last unit made, so no unit in this world has it.
  theObject->mUnitIds = {a->mUnitID, b->mUnitID + 500, b->mUnitID};
  ShowComponent(kSETSObjects);
  ASSERT_EQ(Screen()->GetSelectedLine(), 0);
  EXPECT_EQ(Objects()->mSelectedUnitIds, (std::vector<uint32_t>{a->mUnitID, b->mUnitID}));
  Press(kSETSNewButton);
  EXPECT_EQ(Object(1).mUnitIds, (std::vector<uint32_t>{a->mUnitID, b->mUnitID}));
}

// The two radio buttons choose between a fixed list of units and a filter. Going to the filter
// drops the picked units, and coming back does not restore them.
TEST_F(KDSETSObjectAreaTest, TheFilterRadioStoresAnEmptyListAndTheUnitListStartsEmptyAgain) {
  MakeUnit(mSoldier, 14.0f, 30.0f, 1);
  NewEntry(kSETSObjects);
  ClickAt(14.0f, 30.0f);
  ASSERT_EQ(Objects()->mSelectedUnitIds.size(), 1u);
  PressControl(Objects()->mFilterRadio);
  EXPECT_TRUE(Objects()->mCategoryComboBox->IsShown());
  EXPECT_FALSE(Objects()->mUnitList->IsShown());
  // The selection on the map is emptied by the switch itself, before a commit.
  EXPECT_EQ(Editor()->GetSelectionCount(), 0u);
  // Clicks on the map pick nothing in filter mode.
  ClickAt(14.0f, 30.0f);
  EXPECT_EQ(Editor()->GetSelectionCount(), 0u);
  Press(kSETSNewButton);
  EXPECT_TRUE(Object(1).mUnitIds.empty());
  // mExplicit is 1 for a list of picked units and 0 for a filter. The editor chooses its radio
  // button from the record when the object is shown again.
  EXPECT_EQ(Object(1).mExplicit, 0);
  SelectLine(0);
  EXPECT_TRUE(Objects()->mFilterRadio->GetChecked());
  PressControl(Objects()->mUnitListRadio);
  EXPECT_EQ(Objects()->mUnitList->GetLineCount(), 0u);
  // With no unit in the list there is nothing to name the object after, so the text for an empty
  // object returns.
  EXPECT_EQ(ShownName(), "<No object>");
}

// ---- Objects: the map control's gestures ----------------------------------------------------

/// Three units at x 14, 18 and 22 (y 30), soldier, archer, soldier; the
/// first two start selected. A gesture, then the unit list's units.
struct KDTOMapGestureCase {
  const char* mName;
  enum Gesture { kClick, kDoubleClick, kDrag } mGesture;
  // 0 for left, 1 for right. The double-click gesture does not read it and uses the left button.
  uint32_t mButton;
  // A click or double click reads the first pair alone. A drag may run in either direction: one
  // case goes from (24, 32) to (12, 28) and still takes in all three units.
  float mX0, mY0, mX1, mY1;  ///< the click's point, or the drag's ends
  // Given in the order of the list. A double click on the soldier at 14 expects 0, 1, 2: the
  // soldier at 22 joins at the end, and the archer picked earlier stays.
  std::vector<int32_t> mExpected;  ///< indexes of the units listed after
};

class KDTOMapGestureTest : public KDSETSObjectAreaTest, public ::testing::WithParamInterface<KDTOMapGestureCase> {};

// The first two units are picked by real clicks, so each gesture starts from a selection made by
// the map control itself. Adding and removing can then both be seen in one list.
TEST_P(KDTOMapGestureTest, TheMapControlAddsWithTheLeftButtonAndRemovesWithTheRight) {
  const KDTOMapGestureCase& theCase = GetParam();
  const std::vector<KDComplexUnit*> theUnits{MakeUnit(mSoldier, 14.0f, 30.0f, 1), MakeUnit(mArcher, 18.0f, 30.0f, 1),
                                             MakeUnit(mSoldier, 22.0f, 30.0f, 1)};
  NewEntry(kSETSObjects);
  ClickAt(14.0f, 30.0f);
  ClickAt(18.0f, 30.0f);
  ASSERT_EQ(Objects()->mSelectedUnitIds, (std::vector<uint32_t>{theUnits[0]->mUnitID, theUnits[1]->mUnitID}));
  switch (theCase.mGesture) {
    case KDTOMapGestureCase::kClick: ClickAt(theCase.mX0, theCase.mY0, theCase.mButton); break;
    case KDTOMapGestureCase::kDrag: DragOnMap(theCase.mX0, theCase.mY0, theCase.mX1, theCase.mY1, theCase.mButton); break;
    case KDTOMapGestureCase::kDoubleClick: {
      const GE2DPoint thePoint = ScreenOf(theCase.mX0, theCase.mY0);
      MoveTo(thePoint);
      // Winding back 990 after each event leaves steps of 10. With the first press at T, the
      // release comes at T+10, the second press at T+20 and its release at T+30.
      for (int i = 0; i < 2; ++i) {
        Push(GEInputEvent::kButtonDown, thePoint, 0);
        mTime -= 990;  // the second press follows within the double-press time
        Settle();
        Push(GEInputEvent::kButtonUp, thePoint, 0);
        mTime -= 990;
        Settle();
      }
      Run();
      break;
    }
  }
  std::vector<uint32_t> theExpected;
  for (int32_t theIndex : theCase.mExpected) theExpected.push_back(theUnits[static_cast<size_t>(theIndex)]->mUnitID);
  // The editor's own list and the form's map selection are separate and must agree in content and
  // order after the gesture.
  EXPECT_EQ(Objects()->mSelectedUnitIds, theExpected);
  EXPECT_EQ(SelectedIDs(), theExpected);
  // The gesture is over: the control holds the mouse no longer.
  EXPECT_FALSE(Objects()->mMapControl->GetHasMouseCapture());
  EXPECT_FALSE(Objects()->mMapControl->GetRightDrag());
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, KDTOMapGestureTest,
    ::testing::Values(
        KDTOMapGestureCase{"LeftClickOnAnUnselectedUnitAddsIt", KDTOMapGestureCase::kClick, 0, 22, 30, 0, 0, {0, 1, 2}},
        KDTOMapGestureCase{"LeftClickOnEmptyGroundChangesNothing", KDTOMapGestureCase::kClick, 0, 28, 30, 0, 0, {0, 1}},
        KDTOMapGestureCase{"RightClickOnEmptyGroundClearsTheSelection", KDTOMapGestureCase::kClick, 1, 28, 30, 0, 0, {}},
        KDTOMapGestureCase{"RightClickOnAnUnselectedUnitChangesNothing", KDTOMapGestureCase::kClick, 1, 22, 30, 0, 0, {0, 1}},
        KDTOMapGestureCase{"RightClickOnASelectedUnitRemovesIt", KDTOMapGestureCase::kClick, 1, 14, 30, 0, 0, {1}},
        KDTOMapGestureCase{"LeftBoxAddsTheUnitsInside", KDTOMapGestureCase::kDrag, 0, 16, 28, 24, 32, {0, 1, 2}},
        KDTOMapGestureCase{"RightBoxRemovesTheUnitsInside", KDTOMapGestureCase::kDrag, 1, 12, 28, 16, 32, {1}},
        KDTOMapGestureCase{"RightBoxOverEveryUnitEmptiesTheList", KDTOMapGestureCase::kDrag, 1, 24, 32, 12, 28, {}},
        KDTOMapGestureCase{"DoubleClickAddsEveryUnitOfTheClassInView", KDTOMapGestureCase::kDoubleClick, 0, 14, 30, 0, 0,
                           {0, 1, 2}}),
    [](const ::testing::TestParamInfo<KDTOMapGestureCase>& inInfo) { return std::string(inInfo.param.mName); });

// ---- Objects: filters ----------------------------------------------------------------------

struct KDTOFilterNameCase {
  const char* mName;
  // The state wanted for the recompute box; when it is set, the name gets an asterisk before the
  // closing bracket.
  bool mRecompute;
  bool mSource;        ///< the source object is the first object ("Scouts")
  int32_t mTypeLine;   ///< 0 any
  int32_t mCategory;   ///< a category line; 0 none
  const char* mExpected;
};

class KDTOFilterNameTest : public KDSETSObjectAreaTest, public ::testing::WithParamInterface<KDTOFilterNameCase> {};

// The first object, named Scouts, is there to serve as a source. The New button then makes the
// second, Object(2), whose name is tested.
TEST_P(KDTOFilterNameTest, TheAutomaticNameFollowsTheFilters) {
  const KDTOFilterNameCase& theCase = GetParam();
  NewEntry(kSETSObjects);
  Rename("Scouts");
  Press(kSETSNewButton);
  ASSERT_EQ(Screen()->GetSelectedLine(), 1);
  KDSETSObject& e = *Objects();
  PressControl(e.mFilterRadio);
  // The player chooser's first line is "Any player".
  ChooseByClick(e.mPlayerComboBox, 0);
  // A press toggles the box, so it is pressed only if its state differs from the wanted one.
  if (e.mRecomputeCheckBox->GetChecked() != theCase.mRecompute) PressControl(e.mRecomputeCheckBox);
  // The filters are set from the weakest to the strongest. Each later choice has to take the name
  // over from the earlier one.
  if (theCase.mCategory != 0) ChooseByClick(e.mCategoryComboBox, theCase.mCategory);
  if (theCase.mTypeLine != 0) ChooseByClick(e.mUnitTypeComboBox, theCase.mTypeLine);
  if (theCase.mSource) ChooseByClick(e.mSourceObjectComboBox, 1);
  EXPECT_EQ(ShownName(), theCase.mExpected);
  EXPECT_EQ(Object(2).mName.ToUTF8(), theCase.mExpected);
}

INSTANTIATE_TEST_SUITE_P(Names, KDTOFilterNameTest,
                         ::testing::Values(KDTOFilterNameCase{"PlayerRecomputed", true, false, 0, 0, "<Any player Units*>"},
                                           KDTOFilterNameCase{"PlayerOnce", false, false, 0, 0, "<Any player Units>"},
                                           KDTOFilterNameCase{"Category", false, false, 0, 4, "<Epoch 4>"},
                                           KDTOFilterNameCase{"TypeBeforeCategory", true, false, 2, 4, "<Soldier*>"},
                                           KDTOFilterNameCase{"SourceFirst", false, true, 2, 4, "<#:Scouts>"},
                                           KDTOFilterNameCase{"SourceRecomputed", true, true, 0, 0, "<#:Scouts*>"}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

struct KDTOCategoryCase {
  const char* mName;
  // Up to 133 the code equals its line. A unit set is stored as 137 plus its index, so set 1 is
  // 138 and set 3 is 140.
  int32_t mStored;      ///< the code in the record before it is shown
  int32_t mShownLine;   ///< the category line shown
  int32_t mCommitted;   ///< the code after the commit
};

class KDTOCategoryTest : public KDSETSObjectAreaTest, public ::testing::WithParamInterface<KDTOCategoryCase> {
 protected:
  // The table has to be loaded before the base SetUp, because the editor collects the listed sets
  // when the form is built.
  void SetUp() override {
    // Sets 1 and 3 are listed, 2 is not, 0 is an empty record.
    KDTestLoadTableText(kkdttUnitSet,
                        "table = DBUnitSet\n[record]\n[record]\nName = \"Cavalry\"\nIndex = 1\nEditorListed = 1\n"
                        "[record]\nName = \"Hidden\"\nIndex = 2\n"
                        "[record]\nName = \"Ships\"\nIndex = 3\nEditorListed = 1\n");
    KDSETSObjectAreaTest::SetUp();
  }
  void TearDown() override {
    // The unit sets are released only after the form that was built from them has been taken down.
    KDSETSObjectAreaTest::TearDown();
    gUnitSetManager.Release();
  }
};

// The code is stored before the tab is shown, so loading turns it into a line and the New button
// turns the line back into a code.
TEST_P(KDTOCategoryTest, CodesShowTheirLineAndComeBack) {
  const KDTOCategoryCase& theCase = GetParam();
  mManager->NewObject(1)->mCategory = theCase.mStored;
  ShowComponent(kSETSObjects);
  ASSERT_EQ(Screen()->GetSelectedLine(), 0);
  KDSETSObject& e = *Objects();
  ASSERT_EQ(e.mListedUnitSets, (std::vector<int64_t>{1, 3}));
  ASSERT_EQ(e.mCategoryComboBox->GetLineCount(), 136u);
  EXPECT_EQ(Selection(e.mCategoryComboBox), theCase.mShownLine);
  Press(kSETSNewButton);
  EXPECT_EQ(Object(1).mCategory, theCase.mCommitted);
}

INSTANTIATE_TEST_SUITE_P(Codes, KDTOCategoryTest,
                         ::testing::Values(KDTOCategoryCase{"None", 0, 0, 0}, KDTOCategoryCase{"Epoch", 5, 5, 5},
                                           KDTOCategoryCase{"LastFixed", 95, 95, 95},
                                           KDTOCategoryCase{"FirstGroup", 96, 96, 96},
                                           KDTOCategoryCase{"LastGroup", 133, 133, 133},
                                           KDTOCategoryCase{"GroupWithNoLine", 135, 0, 0},
                                           KDTOCategoryCase{"FirstListedSet", 138, 134, 138},
                                           KDTOCategoryCase{"SecondListedSet", 140, 135, 140},
                                           KDTOCategoryCase{"UnlistedSet", 139, 0, 0},
                                           KDTOCategoryCase{"EmptySetRecord", 137, 0, 0},
                                           KDTOCategoryCase{"SetBeyondTheList", 9000, 0, 0},
                                           KDTOCategoryCase{"Negative", -4, 0, 0}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// Joins the two sides of the category code: the editor makes it from a line, and KDSMObject
// matches a unit class against it.
TEST_F(KDSETSObjectAreaTest, TheStoredCategoryOfTheSetLineMatchesTheSetAtRunTime) {
  // The run time reads the code the editor writes for a set line as that set.
  KDTestLoadTableText(kkdttUnitSet, "table = DBUnitSet\n[record]\n[record]\nName = \"Archers\"\nIndex = 1\n"
                                    "ClassIDs = 51\nEditorListed = 1\n");
  // The class build marks each class's sets (the classes here were made first).
  mArcher->mUnitSetBits.Reset(gUnitSetManager.GetUnitSetCount());
  // Bit 1 is the index of the Archers set. The soldier class gets no bit, so it must not match.
  mArcher->mUnitSetBits.Set(1);
  // The form's own editor was built before this table was loaded. A new one is made so that its
  // list is taken from the new sets.
  KDSETSObject theEditor(Screen());
  ASSERT_EQ(theEditor.mListedUnitSets, (std::vector<int64_t>{1}));
  KDSMObject theObject;
  theObject.mCategory = theEditor.CategoryCodeOfLine(kSETOFirstSetLine);
  EXPECT_EQ(theEditor.LineOfCategoryCode(theObject.mCategory), kSETOFirstSetLine);
  EXPECT_TRUE(theObject.MatchesClass(kArcherClass));
  EXPECT_FALSE(theObject.MatchesClass(kSoldierClass));
  // The plain fixture does not release the unit sets, so the test that loaded them does.
  gUnitSetManager.Release();
}

TEST_F(KDSETSObjectAreaTest, FilterBoxesShowTheirControlsAndAnAreaFilterWithoutAnAreaIsOff) {
  NewEntry(kSETSObjects);
  KDSETSObject& e = *Objects();
  PressControl(e.mFilterRadio);
  EXPECT_FALSE(e.mAreaComboBox->IsShown());
  SetState(e.mAreaCheckBox, 1);
  EXPECT_TRUE(e.mAreaComboBox->IsShown());
  SetState(e.mAttributeCheckBox, 2);
  EXPECT_TRUE(e.mAttributeMaximumEditBox->IsShown());
  SetState(e.mVisibilityCheckBox, 1);
  // No area is chosen although the area box is in state 1. The commit then stores kOff, while the
  // other two filters keep their states.
  e.mAreaComboBox->SelectLine(-1);
  Press(kSETSNewButton);
  EXPECT_EQ(Object(1).mAreaMode, KDSMObject::kOff);
  EXPECT_EQ(Object(1).mAttributeMode, KDSMObject::kMustNotHold);
  EXPECT_EQ(Object(1).mVisibilityMode, KDSMObject::kMustHold);
  // With an area chosen the filter is kept, and the area index stored.
  SelectLine(0);
  SetState(e.mAreaCheckBox, 2);
  ChooseByClick(e.mAreaComboBox, 1);
  Press(kSETSNewButton);
  EXPECT_EQ(Object(1).mAreaMode, KDSMObject::kMustNotHold);
  EXPECT_EQ(Object(1).mArea, 1);
}

// KDSECoveredControls must return an empty list in unit list mode, in filter mode with the three
// optional filters open, and in the area editor. A control added to one of these editors is
// included in this test.
TEST_F(KDSETSObjectAreaTest, EveryShownControlOfTheObjectAndAreaEditorsTakesAClickAtItsCentre) {
  // Neither the screen's name row nor another control of the editor lies
  // over one, in either mode, every filter shown.
  NewEntry(kSETSObjects);
  KDSETSObject& e = *Objects();
  EXPECT_EQ(KDSECoveredControls(*Editor(), 280.0f, true, 2000), std::vector<std::string>{});
  PressControl(e.mFilterRadio);
  for (UITriStateCheckBox* theBox : {e.mAreaCheckBox, e.mAttributeCheckBox, e.mVisibilityCheckBox}) SetState(theBox, 1);
  EXPECT_EQ(KDSECoveredControls(*Editor(), 280.0f, true, 2000), std::vector<std::string>{});
  NewEntry(kSETSAreas);
  EXPECT_EQ(KDSECoveredControls(*Editor(), 280.0f, true, 2000), std::vector<std::string>{});
  // The area editor stays clear of the description box, with a location
  // (the centre button shows) and without.
  const UIControl* theDescription = Editor()->GetControlByID(kSETSDescriptionBox);
  ASSERT_TRUE(Editor()->IsControlLive(*theDescription));
  const UIRectangle theBox = theDescription->GetRectangle();
  // The pass without a location has to come first, since a reference tile stays set once it is
  // given.
  for (const bool theLocated : {false, true}) {
    if (theLocated) Areas()->SetReferenceTileAt(3, 4);
    for (uint32_t theID = kSETAKindCombo; theID <= kSETACombineOperationCombo; ++theID) {
      const UIControl* theControl = Editor()->GetControlByID(theID);
      // The ID range may have gaps and includes controls that are hidden in the present state;
      // both are passed over.
      if (theControl == nullptr || !Editor()->IsControlLive(*theControl)) continue;
      const UIRectangle& r = theControl->GetRectangle();
      // Two rectangles are apart when one ends at or before the start of the other, across or
      // down. Touching edges are allowed: a control with left 10 and width 20 is clear of a box
      // that starts at 30.
      const bool theApart = r.mLeft + r.mWidth <= theBox.mLeft || theBox.mLeft + theBox.mWidth <= r.mLeft ||
                            r.mTop + r.mHeight <= theBox.mTop || theBox.mTop + theBox.mHeight <= r.mTop;
      EXPECT_TRUE(theApart) << theID << (theLocated ? " with a location" : "");
    }
  }
}

struct KDTORangeCase {
  // The limits are text, as typed into the boxes, so a case can hold a number too large for 32
  // bits.
  const char* mMinimum;
  const char* mMaximum;
  int32_t mStoredMinimum, mStoredMaximum;
  const char* mShownMaximum;
};

class KDTORangeTest : public KDSETSObjectAreaTest, public ::testing::WithParamInterface<KDTORangeCase> {};

// The correction goes to the record and also back to the edit box, so the user sees the value that
// was stored.
TEST_P(KDTORangeTest, AMaximumBelowTheMinimumIsRaised) {
  const KDTORangeCase& theCase = GetParam();
  NewEntry(kSETSObjects);
  KDSETSObject& e = *Objects();
  PressControl(e.mFilterRadio);
  SetState(e.mAttributeCheckBox, 1);
  e.mAttributeMinimumEditBox->SetText(theCase.mMinimum);
  e.mAttributeMaximumEditBox->SetText(theCase.mMaximum);
  // Enter in a count box commits the object in place.
  e.mMinimumCountEditBox->KeyPressed(kEnterKey, 0);
  // Read without pressing New: the Enter key alone has written the record.
  EXPECT_EQ(Object(1).mAttributeMinimum, theCase.mStoredMinimum);
  EXPECT_EQ(Object(1).mAttributeMaximum, theCase.mStoredMaximum);
  EXPECT_EQ(e.mAttributeMaximumEditBox->GetText(0), theCase.mShownMaximum);
}

// 5 and 3 become 5 and 5, and the same holds below zero: -4 and -7 become -4 and -4. 99999999999
// is held at INT32_MAX, and the maximum of 0 is then raised to that. No name function is given, so
// gtest numbers these cases.
INSTANTIATE_TEST_SUITE_P(Ranges, KDTORangeTest,
                         ::testing::Values(KDTORangeCase{"5", "3", 5, 5, "5"}, KDTORangeCase{"2", "9", 2, 9, "9"},
                                           KDTORangeCase{"-4", "-7", -4, -4, "-4"},
                                           KDTORangeCase{"99999999999", "0", INT32_MAX, INT32_MAX, "2147483647"}));

TEST_F(KDSETSObjectAreaTest, EnterInACountBoxCommitsAndRenames) {
  NewEntry(kSETSObjects);
  KDSETSObject& e = *Objects();
  PressControl(e.mFilterRadio);
  e.mMinimumCountEditBox->SetText("3");
  e.mMaximumCountEditBox->SetText("7");
  // The box is first brought to on, whatever its default. The press after it is then sure to
  // switch it off.
  if (!e.mRecomputeCheckBox->GetChecked()) PressControl(e.mRecomputeCheckBox);
  PressControl(e.mRecomputeCheckBox);  // now off: the name loses its "*" at the commit
  e.mMaximumCountEditBox->KeyPressed(kEnterKey, 0);
  // The counts are kept as text in the record, unlike the attribute limits.
  EXPECT_EQ(Object(1).mMinimumCount.ToUTF8(), "3");
  EXPECT_EQ(Object(1).mMaximumCount.ToUTF8(), "7");
  EXPECT_EQ(Object(1).mRecompute, 0);
  EXPECT_EQ(Object(1).mExplicit, 0);
  EXPECT_EQ(Object(1).mName.ToUTF8().find('*'), std::string::npos);
  EXPECT_EQ(ShownName(), Object(1).mName.ToUTF8());
}

// ---- Areas ---------------------------------------------------------------------------------

TEST_F(KDSETSObjectAreaTest, ADragOnTheMapGivesTheRectangleAndItsOutline) {
  NewEntry(kSETSAreas);
  KDSETSArea& e = *Areas();
  EXPECT_TRUE(e.mNoLocationLabel->IsShown());
  EXPECT_FALSE(e.mCenterButton->IsShown());
  EXPECT_TRUE(Outline().empty());
  // The drag runs left and up from (10, 34) to (7, 39). The corners are sorted, so left is 7 and
  // right is 10, whichever came first.
  DragOnMap(10.0f, 34.0f, 7.0f, 39.0f);
  EXPECT_EQ(e.mRectangle, (GERectangle{7, 34, 10, 39}));
  EXPECT_EQ(Outline(), (std::vector<int32_t>{7, 34, 10, 39}));
  EXPECT_FALSE(e.mNoLocationLabel->IsShown());
  EXPECT_TRUE(e.mCenterButton->IsShown());
  Press(kSETSNewButton);
  const KDSMArea& a = Area(2);
  EXPECT_EQ(a.mHasRectangle, 1);
  EXPECT_FLOAT_EQ(a.mRectangle.mLeft, 7.0f);
  EXPECT_FLOAT_EQ(a.mRectangle.mRight, 10.0f);
  EXPECT_FLOAT_EQ(a.mRectangle.mBottom, 34.0f);
  EXPECT_FLOAT_EQ(a.mRectangle.mTop, 39.0f);
  // The edges belong to the area: the corner tile (7, 39) is inside, and column 11, one past the
  // right edge, is outside.
  EXPECT_TRUE(a.ContainsTile(U2DPoint{7, 39}));
  EXPECT_FALSE(a.ContainsTile(U2DPoint{11, 36}));
  // Leaving the tab hides the outline.
  ShowComponent(kSETSObjects);
  EXPECT_TRUE(Outline().empty());
}

// Calls the drag steps directly, without mouse or camera. The rectangle spans the first tile and
// the latest one, so the step to (12, 2) leaves no trace: from (10, 4) to (7, 9) gives 7, 4, 10,
// 9.
TEST_F(KDSETSObjectAreaTest, TheDragStepsGiveTheRectangleFromEitherCorner) {
  NewEntry(kSETSAreas);
  KDSETSArea& e = *Areas();
  e.BeginDrag(10, 4);
  e.ExtendDrag(12, 2);
  e.ExtendDrag(7, 9);
  e.EndDrag();
  EXPECT_EQ(e.mRectangle, (GERectangle{7, 4, 10, 9}));
  EXPECT_EQ(e.mHasRectangle, 1);
  // The paint action lives only as long as the drag and must be gone once it ends.
  EXPECT_EQ(e.mPaintAction, nullptr);
}

// An area record can hold a rectangle and a reference tile together. The kind decides which one a
// click sets and which one is outlined.
TEST_F(KDSETSObjectAreaTest, KindOneSetsTheReferenceTileAndKeepsTheRectangle) {
  NewEntry(kSETSAreas);
  KDSETSArea& e = *Areas();
  DragOnMap(10.0f, 34.0f, 12.0f, 36.0f);
  ChooseByClick(e.mKindComboBox, 1);
  EXPECT_EQ(e.mRectangleMode, 0);
  // In tile mode without a tile there is nothing to show.
  EXPECT_TRUE(Outline().empty());
  EXPECT_TRUE(e.mNoLocationLabel->IsShown());
  ClickAt(15.0f, 33.0f);
  // A single tile is outlined as a rectangle whose opposite corners are the same tile.
  EXPECT_EQ(Outline(), (std::vector<int32_t>{15, 33, 15, 33}));
  Press(kSETSNewButton);
  const KDSMArea& a = Area(2);
  EXPECT_EQ(a.mKind, KDSMArea::kContinent);
  EXPECT_EQ(a.mHasReferenceTile, 1);
  EXPECT_EQ(a.mReferenceX, 15);
  EXPECT_EQ(a.mReferenceY, 33);
  // The rectangle dragged before the change of kind is still stored, though the editor no longer
  // shows it.
  EXPECT_EQ(a.mHasRectangle, 1);
  EXPECT_FLOAT_EQ(a.mRectangle.mLeft, 10.0f);
  EXPECT_FLOAT_EQ(a.mRectangle.mTop, 36.0f);
  // Shown again after the new area (a rectangle), clicks set its tile.
  EXPECT_EQ(e.mRectangleMode, 1);
  SelectLine(0);
  EXPECT_EQ(e.mRectangleMode, 0);
  EXPECT_EQ(Selection(e.mKindComboBox), 1);
}

struct KDTACenterCase {
  const char* mName;
  bool mRectangleMode;
  GERectangle mRectangle;
  // The reference point for the cases in tile mode; fractions are allowed. Rectangle cases leave
  // it at 0.
  float mX, mY;
  // The tile the camera must look at. The middle of 27 to 30 is 28.5 and of 30 to 35 is 32.5;
  // halves go up, so the result is 29, 33.
  int32_t mColumn, mRow;
};

class KDTACenterTest : public KDSETSObjectAreaTest, public ::testing::WithParamInterface<KDTACenterCase> {};

TEST_P(KDTACenterTest, TheCentreButtonCentresTheCameraOnTheNearestTile) {
  const KDTACenterCase& theCase = GetParam();
  // The mouse rests inside the view, away from the scrolling edges.
  MoveTo(GE2DPoint{512, 200});
  NewEntry(kSETSAreas);
  KDSETSArea& e = *Areas();
  if (theCase.mRectangleMode) {
    // Begins at the left top corner and ends at the right bottom one, opposite corners that the
    // drag sorts again.
    e.BeginDrag(theCase.mRectangle.mLeft, theCase.mRectangle.mTop);
    e.ExtendDrag(theCase.mRectangle.mRight, theCase.mRectangle.mBottom);
    e.EndDrag();
  } else {
    ChooseByClick(e.mKindComboBox, 1);
    // Setting a tile gives the area a location, without which the centre button stays hidden and
    // PressControl would fail. The coordinates are then overwritten with the values of the case,
    // which may have fractions.
    e.SetReferenceTileAt(0, 0);
    e.mReferenceX = theCase.mX;
    e.mReferenceY = theCase.mY;
  }
  PressControl(e.mCenterButton);
  const GE3DPoint& theLook = gCameraControl.GetLookAt();
  EXPECT_FLOAT_EQ(theLook.x, static_cast<float>(theCase.mColumn));
  EXPECT_FLOAT_EQ(theLook.y, static_cast<float>(theCase.mRow));
}

INSTANTIATE_TEST_SUITE_P(Centres, KDTACenterTest,
                         ::testing::Values(KDTACenterCase{"Tile", false, {}, 12.0f, 30.0f, 12, 30},
                                           KDTACenterCase{"TileRoundsHalfUp", false, {}, 12.5f, 29.4f, 13, 29},
                                           KDTACenterCase{"Rectangle", true, {27, 30, 30, 35}, 0, 0, 29, 33},
                                           KDTACenterCase{"OneTile", true, {20, 21, 20, 21}, 0, 0, 20, 21}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

struct KDTACombineCase {
  const char* mName;
  // Written straight into the records, because the cases include loops that the editor itself
  // would refuse to store.
  std::vector<std::pair<int32_t, int32_t>> mLinks;  ///< (area, linked area) set before, with union
  int32_t mChosen;    ///< the combination chosen for area 2 (the first user area, "A")
  // The linked area after the commit; 0 stands for no combination.
  int32_t mStored;
};

class KDTACombineTest : public KDSETSObjectAreaTest, public ::testing::WithParamInterface<KDTACombineCase> {};

// The chain of links is followed from the chosen area. If it comes back to the area being edited,
// or runs in a loop of its own, the link is stored as 0.
TEST_P(KDTACombineTest, ACombinationThatClosesACycleIsStoredAsNone) {
  const KDTACombineCase& theCase = GetParam();
  // Areas 2 (A), 3 (B), 4 (C), 5 (D), 6 (E).
  for (int32_t i = 0; i < 5; ++i) ASSERT_NE(mManager->NewArea(2 + i), nullptr);
  for (const auto& [theArea, theLinked] : theCase.mLinks) {
    Area(theArea).mLinkedArea = theLinked;
    Area(theArea).mOperator = KDSMArea::kUnion;
  }
  ShowComponent(kSETSAreas);
  SelectLine(0);
  KDSETSArea& e = *Areas();
  ChooseByClick(e.mCombineOperationComboBox, 2);
  ChooseByClick(e.mCombineAreaComboBox, theCase.mChosen);
  // Going to another line commits area 2.
  SelectLine(1);
  EXPECT_EQ(Area(2).mLinkedArea, theCase.mStored);
  // The operator is stored as chosen even when the link itself has been refused.
  EXPECT_EQ(Area(2).mOperator, KDSMArea::kIntersection);
}

// In ThreeAreaRing, 4 leads to 3 and 3 to area 2, so choosing 4 would close a ring. In
// ChainWithoutA the way from 4 goes over 3 to 5 and ends, so 4 is kept. The last two cases never
// reach area 2 but have no end either, and also give 0.
INSTANTIATE_TEST_SUITE_P(
    Cycles, KDTACombineTest,
    ::testing::Values(KDTACombineCase{"Plain", {}, 3, 3}, KDTACombineCase{"Itself", {}, 2, 0},
                      KDTACombineCase{"BackFromB", {{3, 2}}, 3, 0},
                      KDTACombineCase{"ThreeAreaRing", {{4, 3}, {3, 2}}, 4, 0},
                      KDTACombineCase{"ChainWithoutA", {{4, 3}, {3, 5}}, 4, 4},
                      KDTACombineCase{"LoadedCycleElsewhere", {{3, 4}, {4, 3}}, 3, 0},
                      KDTACombineCase{"LoadedSelfLinkElsewhere", {{5, 5}}, 5, 0}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// PickTile's second argument allows the flat pick. A drag needs it to go on beyond the map, while
// a pick limited to the terrain must fail there.
TEST_F(KDSETSObjectAreaTest, TheFlatPickGoesOnPastTheTerrain) {
  // Past the map's edge the terrain pick finds nothing; the flat pick meets
  // the pick line at the height of the nearest tile.
  GE2DPoint thePoint;
  ASSERT_TRUE(KDRenderObject::GetGameViewport().ConvertWorldToPixel({-3.0f, 30.0f, 0.0f}, thePoint));
  // 99 is far from the tiles expected below, so a pick that reported success without setting them
  // would be noticed.
  int32_t theColumn = 99, theRow = 99;
  EXPECT_FALSE(KDSETSArea::PickTile(thePoint, false, theColumn, theRow));
  ASSERT_TRUE(KDSETSArea::PickTile(thePoint, true, theColumn, theRow));
  EXPECT_EQ(theColumn, -3);
  EXPECT_EQ(theRow, 30);
  ASSERT_TRUE(KDRenderObject::GetGameViewport().ConvertWorldToPixel({12.2f, 30.7f, 0.0f}, thePoint));
  ASSERT_TRUE(KDSETSArea::PickTile(thePoint, false, theColumn, theRow));
  // The nearest tile is taken, not the one below: 12.2 gives 12 and 30.7 gives 31.
  EXPECT_EQ(theColumn, 12);
  EXPECT_EQ(theRow, 31);
}

// The press falls on the terrain and the release beyond its left edge. The rectangle keeps the
// negative column and is not cut off at 0.
TEST_F(KDSETSObjectAreaTest, ADragThatLeavesTheTerrainEndsOnTheFlatPick) {
  NewEntry(kSETSAreas);
  const GE2DPoint theFrom = ScreenOf(2.0f, 34.0f), theTo = ScreenOf(-2.0f, 36.0f);
  MoveTo(theFrom);
  Push(GEInputEvent::kButtonDown, theFrom, 0);
  Settle();
  MoveTo(theTo);
  Push(GEInputEvent::kButtonUp, theTo, 0);
  Run();
  EXPECT_EQ(Areas()->mRectangle, (GERectangle{-2, 34, 2, 36}));
}

// ---- End to end ------------------------------------------------------------------------------

TEST_F(KDSETSObjectAreaTest, AnObjectAndAnAreaMadeOnTheMapComeBackFromTheSavedScenario) {
  // The units belong to the world and not to the scenario manager, so they are still there to be
  // selected after the manager has been replaced.
  KDComplexUnit* a = MakeUnit(mSoldier, 14.0f, 30.0f, 1);
  KDComplexUnit* b = MakeUnit(mArcher, 18.0f, 30.0f, 2);
  // An area dragged on the map, combined with built-in area 1.
  NewEntry(kSETSAreas);
  DragOnMap(10.0f, 34.0f, 7.0f, 39.0f);
  ChooseByClick(Areas()->mCombineOperationComboBox, 1);
  ChooseByClick(Areas()->mCombineAreaComboBox, 1);
  // The area is not committed by New here; moving to the object tab afterwards writes it to its
  // record.
  Rename("Camp");
  // An object of two units picked by clicks, filtered by that area.
  NewEntry(kSETSObjects);
  ClickAt(14.0f, 30.0f);
  ClickAt(18.0f, 30.0f);
  SetState(Objects()->mAreaCheckBox, 1);
  ChooseByClick(Objects()->mAreaComboBox, 2);
  const std::string theName = ShownName();
  EXPECT_EQ(theName, "<Soldier" + std::to_string(a->mUnitID % 1000) + "+>");
  Press(kSETSNewButton);
  // Index 0, the object just finished at 1, and the new one at 2.
  ASSERT_EQ(mManager->mObjects.size(), 3u);

  // The scenario is written and read into a fresh manager, which the tab
  // then shows.
  FSMemoryFile theOut;
  // Persist and Restore must be given the same two numbers, as here, for the bytes to be read in
  // the form they were written in.
  ASSERT_EQ(mManager->Persist(2, 25, theOut), keseOK);
  auto* theLoaded = new KDScenarioManager();
  FSMemoryFile theIn(theOut.GetBytes().data(), static_cast<uint32_t>(theOut.GetBytes().size()));
  ASSERT_EQ(theLoaded->Restore(2, 25, theIn), keseOK);
  // Emptied before the swap, so that the selection found at the end can only have come from the
  // loaded record.
  Editor()->ClearSelection();
  // The world takes ownership of the loaded manager, and the reset destroys the old one.
  gWorld.mPerGameObjects[kkdpgScenarioManager].reset(theLoaded);
  // The fixture's pointer has to follow at once, as it would otherwise still point to the
  // destroyed manager.
  mManager = theLoaded;

  const KDSMObject* theObject = theLoaded->GetObject(1);
  ASSERT_NE(theObject, nullptr);
  EXPECT_EQ(theObject->mName.ToUTF8(), theName);
  EXPECT_EQ(theObject->mExplicit, 1);
  EXPECT_EQ(theObject->mUnitIds, (std::vector<uint32_t>{a->mUnitID, b->mUnitID}));
  EXPECT_EQ(theObject->mAreaMode, KDSMObject::kMustHold);
  EXPECT_EQ(theObject->mArea, 2);
  const KDSMArea* theArea = theLoaded->GetArea(2);
  ASSERT_NE(theArea, nullptr);
  EXPECT_EQ(theArea->mName.ToUTF8(), "Camp");
  EXPECT_EQ(theArea->mHasRectangle, 1);
  EXPECT_FLOAT_EQ(theArea->mRectangle.mLeft, 7.0f);
  EXPECT_FLOAT_EQ(theArea->mRectangle.mRight, 10.0f);
  EXPECT_FLOAT_EQ(theArea->mRectangle.mBottom, 34.0f);
  EXPECT_FLOAT_EQ(theArea->mRectangle.mTop, 39.0f);
  EXPECT_EQ(theArea->mOperator, KDSMArea::kUnion);
  EXPECT_EQ(theArea->mLinkedArea, 1);

  // The tab shows the read records: the object's units are selected on the
  // map again, and the area's rectangle is outlined.
  Screen()->AfterQuickLoad();
  ShowComponent(kSETSAreas);
  SelectLine(0);
  EXPECT_EQ(Outline(), (std::vector<int32_t>{7, 34, 10, 39}));
  EXPECT_EQ(ShownName(), "Camp");
  ShowComponent(kSETSObjects);
  SelectLine(0);
  EXPECT_EQ(SelectedIDs(), (std::vector<uint32_t>{a->mUnitID, b->mUnitID}));
  EXPECT_EQ(ShownName(), theName);
  EXPECT_EQ(Objects()->mAreaCheckBox->GetCheckState(), 1u);
  EXPECT_EQ(Objects()->mAreaComboBox->GetSelectedLine(), 2);
}
