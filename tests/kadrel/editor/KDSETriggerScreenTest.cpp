// The Triggers tab: the component lists and their operations, the trigger
// editor's wrapper lists, the choosers, the condition editor, the jumps and
// the usage form, driven through the editor form's controls.
#include <algorithm>
#include <functional>

#include "engine/ui/UIRadioButton.h"
#include "kadrel/editor/KDEditorTestSupport.h"
#include "kadrel/editor/KDSETSComponentUsageForm.h"
#include "kadrel/editor/KDSETSCondition.h"
#include "kadrel/editor/KDSETSConditionType.h"
#include "kadrel/editor/KDSETSTextCheckBox.h"
#include "kadrel/editor/KDSETSTrigger.h"
#include "kadrel/editor/KDSETSTriggerUIComboBox.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDUILBCondition.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCameraPath.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"

namespace {

// Drives the Triggers tab of the editor form through its controls and compares three things: the
// scenario data, the lists on the screen and the controls that show the selected entry. The
// fixture holds the common steps, and a test usually adds its scenario entries first, then opens
// the tab, then presses, chooses or types. Edits in the entry editors are pending until a commit,
// which comes from Commit() or from selecting another line, so many tests check the data both
// before and after it. Some lists and boxes are also built alone and drawn into a draw list.
class KDSETriggerScreenFixture : public KDSEEditorFixture {
 public:
  // Runs the base set-up first, because the string table it fills belongs to the base fixture. The
  // texts are in place before a test opens the editor, and tests compare against them literally:
  // "(none)" for an operator box without a selection, "NOT" before a negated condition, "Player
  // %d" inside automatic names.
  void SetUp() override {
    KDSEEditorFixture::SetUp();
    const std::vector<std::pair<uint32_t, const char*>> theStrings{
        {30397, "(none)"},   {30502, "NOT"},        {29051, "Every player"}, {29057, "Player %d"},
        {29302, "Player defeated"}, {29303, "Trigger attribute"}, {29307, "Chat message"},
        {29300, "Player resource"}, {29304, "Diplomacy"}, {30299, "Triggers"}, {30300, "Conditions"},
        {30301, "Effects"},  {30302, "Objects"},    {30303, "Areas"},        {30304, "Cameras"}};
    for (const auto& [theID, theText] : theStrings) mStrings.SetString(theID, UWideString(theText));
    gWorld.mScenarioPlayerCount = 4;
  }

  // Looks the tab up afresh on each call and gives null if the group there is of another class.
  // The two helpers below use the result without a check, so call them only after OpenTriggers()
  // has succeeded.
  KDSETriggerScreen* Screen() { return dynamic_cast<KDSETriggerScreen*>(Editor()->GetTabGroup(kSETabTriggers)); }
  KDSETSTrigger* TriggerEditor() { return dynamic_cast<KDSETSTrigger*>(Screen()->GetEditor(kSETSTriggers)); }
  KDSETSCondition* ConditionEditor() { return dynamic_cast<KDSETSCondition*>(Screen()->GetEditor(kSETSConditions)); }

  // Call this after the scenario entries are made, as the tests here do, so that the tab opens on
  // them. A failed ASSERT leaves only this helper, not the test that called it.
  void OpenTriggers() {
    OpenEditor();
    ClickTab(kSETabTriggers);
    ASSERT_NE(Screen(), nullptr);
  }
  /// A click on a screen control (through the form, as the mouse does it).
  void Press(uint32_t inID) {
    UIControl* theControl = Editor()->GetControlByID(inID);
    // The assertions guard the dereference and the click, but a failure returns from Press() alone
    // and the calling test runs on. The visibility check makes every press also a statement that
    // the tab offers this control at that moment.
    ASSERT_NE(theControl, nullptr);
    ASSERT_TRUE(theControl->IsShown()) << inID;
    Click(*theControl);
  }
  // The radio's ID is the first radio's ID plus the component constant, so the radios' IDs must
  // run in the same order as the kSETS component constants.
  void ShowComponent(int32_t inTab) { Press(kSETSFirstTabRadio + static_cast<uint32_t>(inTab)); }
  /// The engine list's selection change, as a click on a line makes it.
  static void Choose(UIListBoxBase* inList, int32_t inLine) {
    // The selection is set before the trigger fires, so a handler that reads the list instead of
    // the argument already finds the new line.
    inList->SetCurrentSelection(inLine);
    inList->FireTrigger(kuitrChanged, static_cast<uintptr_t>(inLine));
  }
  void SelectLine(int32_t inLine) { Choose(Screen()->GetComponentList(), inLine); }
  // Reads whatever component list is on the screen, with any serial prefix included, so the result
  // depends on the tab shown last.
  std::vector<std::string> Lines() {
    std::vector<std::string> theLines;
    for (uint32_t i = 0; i < Screen()->GetComponentList()->GetLineCount(); ++i) theLines.push_back(Screen()->GetComponentList()->GetLine(i));
    return theLines;
  }

  // Passing the current count as the index appends the trigger, so triggers get indices 0, 1, 2 in
  // the order of the calls, the same as their lines in the tab.
  KDSMTrigger* AddTrigger(const char* inName) {
    KDSMTrigger* theTrigger = mManager->NewTrigger(static_cast<int32_t>(mManager->mTriggers.size()));
    theTrigger->mName = UWideString(inName);
    return theTrigger;
  }
  KDSMCondition* AddCondition(const char* inName, int32_t inType = kkdsmcPlayerResource) {
    KDSMCondition* theCondition = mManager->NewCondition(static_cast<int32_t>(mManager->mConditions.size()));
    theCondition->mName = UWideString(inName);
    theCondition->mType = inType;
    return theCondition;
  }
  /// Wrappers of trigger t: (condition, operator) pairs.
  static std::vector<std::pair<int32_t, int32_t>> Wrappers(const KDSMTrigger& inTrigger) {
    std::vector<std::pair<int32_t, int32_t>> theWrappers;
    for (const auto& w : inTrigger.mConditionWrappers) theWrappers.emplace_back(w->mConditionIndex, w->mOperator);
    return theWrappers;
  }
  // Reads what the trigger editor shows, while Wrappers() reads what the trigger stores. The two
  // can differ while an edit is pending.
  std::vector<std::string> ConditionLineTexts() {
    std::vector<std::string> theTexts;
    KDUILBCondition* theList = TriggerEditor()->GetConditionList();
    for (int32_t i = 0; i < theList->GetNumLines(); ++i) theTexts.push_back(theList->GetRecord(i).mText);
    return theTexts;
  }
  std::vector<int32_t> ConditionLineOperators() {
    std::vector<int32_t> theOperators;
    KDUILBCondition* theList = TriggerEditor()->GetConditionList();
    for (int32_t i = 0; i < theList->GetNumLines(); ++i) theOperators.push_back(theList->GetRecord(i).mOperator);
    return theOperators;
  }
  /// A right click on a control's point (through the form).
  void RightClick(UIControl& inControl, const UIPoint& inPoint) {
    // A point outside the control would send the click to something else on the form, so the
    // position is checked first.
    ASSERT_TRUE(inControl.GetRectangle().Contains(inPoint));
    Editor()->MouseDown(inPoint, 1);
    Editor()->MouseUp(inPoint, 1);
  }
  /// The middle of line inLine of a wrapper list.
  template <class List>
  static UIPoint LinePoint(const List& inList, int32_t inLine) {
    const UIRectangle& r = inList.GetRectangle();
    const float theRow = static_cast<float>(inList.GetPixelHeight()) + 1.0f;
    return UIPoint{r.mLeft + r.mWidth / 2, r.mTop + theRow * (static_cast<float>(inLine - inList.GetFirstVisibleLine()) + 0.5f)};
  }
};

// ---- Component list operations -------------------------------------------------------------

struct KDTSListCase {
  // Becomes the last part of the test's name through the generator at the instantiation, so it
  // must be unique within the suite and made of letters, digits or underscores.
  const char* mName;
  int32_t mTriggers;   ///< named C, A, B, D… in this order
  int32_t mSelected;   ///< -1: the selection cleared
  // Also picks the tab: the sort button makes the case run on conditions, any other button on
  // triggers.
  uint32_t mButton;
  // Expected both in the list on the screen and in the scenario's own order.
  std::vector<std::string> mLines;
  // A value of -1 means that no line is selected; the checks that index mLines with it are then
  // skipped.
  int32_t mSelectedAfter;
  // One flag for the name box, the delete button and the duplicate button, which are expected to
  // show and hide together.
  bool mNameShown;
};

class KDTSListTest : public KDSETriggerScreenFixture, public ::testing::WithParamInterface<KDTSListCase> {};

// Builds the entries, sets the selection, presses one button and then compares the list, the
// scenario, the selection and the controls. Comparing the list with the scenario catches an
// operation that changes only one of them.
TEST_P(KDTSListTest, ButtonActsOnTheList) {
  const KDTSListCase& theCase = GetParam();
  // Sorting is offered for conditions (triggers hide the button).
  const bool theConditions = theCase.mButton == kSETSSortButton;
  // Deliberately out of order, so that sorting three or more entries changes something. There are
  // four names, so a case can ask for at most four entries.
  const char* const kNames[] = {"C", "A", "B", "D"};
  for (int32_t i = 0; i < theCase.mTriggers; ++i) {
    if (theConditions) {
      AddCondition(kNames[i]);
    } else {
      AddTrigger(kNames[i]);
    }
  }
  OpenTriggers();
  if (theConditions) ShowComponent(kSETSConditions);
  if (theCase.mSelected >= 0) {
    SelectLine(theCase.mSelected);
  } else {
    // Clears the list's selection without firing its change trigger. The name box therefore stays
    // up, which is why SortWithoutSelection expects the line -1 together with a shown name.
    Screen()->GetComponentList()->SetCurrentSelection(-1);
  }
  Press(theCase.mButton);
  std::vector<std::string> theNames;
  if (theConditions) {
    // Skips the three built-in conditions, which the tab does not list, so that the names line up
    // with the list's lines.
    for (size_t i = 3; i < mManager->mConditions.size(); ++i) theNames.push_back(mManager->mConditions[i]->mName.ToUTF8());
  } else {
    for (const auto& t : mManager->mTriggers) theNames.push_back(t->mName.ToUTF8());
  }
  EXPECT_EQ(Lines(), theCase.mLines);
  EXPECT_EQ(theNames, theCase.mLines);
  EXPECT_EQ(Screen()->GetSelectedLine(), theCase.mSelectedAfter);
  EXPECT_EQ(Screen()->GetNameBox()->IsShown(), theCase.mNameShown);
  EXPECT_EQ(Editor()->GetControlByID(kSETSDeleteButton)->IsShown(), theCase.mNameShown);
  EXPECT_EQ(Editor()->GetControlByID(kSETSDuplicateButton)->IsShown(), theCase.mNameShown);
  // Without this guard the -1 of DeleteOnly would be cast to a huge index.
  if (theCase.mSelectedAfter >= 0) {
    EXPECT_EQ(Screen()->GetNameBox()->GetText(0), theCase.mLines[static_cast<size_t>(theCase.mSelectedAfter)]);
    // The editor's index is the line in the list, not the index in the scenario: after
    // SortSelectsTheFirstLine it is 0, although that line is condition 3.
    EXPECT_EQ(Screen()->GetCurrentEditor()->mCurrentIndex, theCase.mSelectedAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, KDTSListTest,
    ::testing::Values(KDTSListCase{"NewOnEmpty", 0, -1, kSETSNewButton, {""}, 0, true},
                      KDTSListCase{"NewAfterSelected", 2, 0, kSETSNewButton, {"C", "", "A"}, 1, true},
                      KDTSListCase{"DeleteLast", 3, 2, kSETSDeleteButton, {"C", "A"}, 1, true},
                      KDTSListCase{"DeleteMiddle", 3, 1, kSETSDeleteButton, {"C", "B"}, 1, true},
                      KDTSListCase{"DeleteOnly", 1, 0, kSETSDeleteButton, {}, -1, false},
                      KDTSListCase{"MoveUpAtTop", 3, 0, kSETSMoveUpButton, {"C", "A", "B"}, 0, true},
                      KDTSListCase{"MoveDownAtBottom", 3, 2, kSETSMoveDownButton, {"C", "A", "B"}, 2, true},
                      KDTSListCase{"MoveDown", 3, 0, kSETSMoveDownButton, {"A", "C", "B"}, 1, true},
                      KDTSListCase{"MoveUp", 3, 2, kSETSMoveUpButton, {"C", "B", "A"}, 1, true},
                      KDTSListCase{"SortWithoutSelection", 3, -1, kSETSSortButton, {"C", "A", "B"}, -1, true},
                      KDTSListCase{"SortSelectsTheFirstLine", 4, 3, kSETSSortButton, {"A", "B", "C", "D"}, 0, true}),
    [](const ::testing::TestParamInfo<KDTSListCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDSETriggerScreenFixture, EachComponentTabRemembersItsLine) {
  for (int i = 0; i < 7; ++i) AddCondition(("K" + std::to_string(i)).c_str());
  mManager->NewArea(2);
  OpenTriggers();
  ShowComponent(kSETSConditions);
  EXPECT_EQ(Lines().size(), 7u);
  SelectLine(5);
  ShowComponent(kSETSAreas);
  EXPECT_EQ(Screen()->GetCurrentComponent(), kSETSAreas);
  EXPECT_EQ(Screen()->GetSelectedLine(), 0);
  ShowComponent(kSETSConditions);
  EXPECT_EQ(Screen()->GetSelectedLine(), 5);
  EXPECT_EQ(Screen()->GetNameBox()->GetText(0), "K5");
  // The remembered line is gone: the last line is taken.
  ShowComponent(kSETSAreas);
  mManager->DeleteCondition(8);
  mManager->DeleteCondition(7);
  ShowComponent(kSETSConditions);
  EXPECT_EQ(Screen()->GetSelectedLine(), 4);
  EXPECT_EQ(Screen()->GetNameBox()->GetText(0), "K6");
}

TEST_F(KDSETriggerScreenFixture, ShowIDsPutsSerialsBeforeNamesExceptForCameraPaths) {
  AddTrigger("Open gate");
  AddTrigger("Close gate");
  mManager->NewCameraPath(0)->mName = UWideString("Pan");
  OpenTriggers();
  SelectLine(1);
  Press(kSETSShowIDsBox);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"[1]Open gate", "[2]Close gate"}));
  EXPECT_EQ(Screen()->GetSelectedLine(), 1);
  EXPECT_TRUE(Screen()->GetShowIDsBox()->GetChecked());
  ShowComponent(kSETSCameras);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Pan"}));
  ShowComponent(kSETSTriggers);
  Press(kSETSShowIDsBox);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Open gate", "Close gate"}));
  EXPECT_EQ(Screen()->GetSelectedLine(), 1);
}

TEST_F(KDSETriggerScreenFixture, RenameTakesTheNameBoxOnEnter) {
  AddTrigger("Old");
  OpenTriggers();
  SelectLine(0);
  // The text is put in first and the enter trigger fired after it, since the trigger carries no
  // text and its handler has to find the new name in the box.
  Screen()->GetNameBox()->SetText("Ambush");
  Screen()->GetNameBox()->FireTrigger(kuitrEntered, 0);
  EXPECT_EQ(mManager->mTriggers[0]->mName.ToUTF8(), "Ambush");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Ambush"}));
  EXPECT_EQ(Screen()->GetSelectedLine(), 0);
}

// ---- Renumbering seen through the trigger editor ------------------------------------------------

TEST_F(KDSETriggerScreenFixture, TriggerLinesFollowTheirConditionsThroughDeleteMoveAndSort) {
  // Built-in entry 0 gets a name of its own so that a wrapper reset to it can be told from an
  // empty line.
  mManager->mConditions[0]->mName = UWideString("Always");
  AddCondition("Wood");    // 3
  AddCondition("Stone");   // 4
  AddCondition("Gold");    // 5
  KDSMTrigger* theTrigger = AddTrigger("Reward");
  theTrigger->SetConditionWrapper(0, false, 3);
  theTrigger->SetConditionOperator(0, kkdsmoAnd);
  theTrigger->SetConditionWrapper(1, false, 5);
  OpenTriggers();
  // Going back to the tab and selecting the line fills the trigger editor again from the trigger,
  // so the texts come from the renumbered wrappers and not from lines filled earlier.
  const auto TriggerLines = [&] {
    ShowComponent(kSETSTriggers);
    SelectLine(0);
    return ConditionLineTexts();
  };
  EXPECT_EQ(TriggerLines(), (std::vector<std::string>{"Wood", "Gold"}));
  // Delete condition 4, which the trigger does not use.
  ShowComponent(kSETSConditions);
  SelectLine(1);
  Press(kSETSDeleteButton);
  // Stone was condition 4, so Gold moves from 5 to 4 and its wrapper has to follow, while Wood
  // stays at 3. The second numbers are the operators: 1 is AND and 0 is none.
  EXPECT_EQ(Wrappers(*theTrigger), (std::vector<std::pair<int32_t, int32_t>>{{3, 1}, {4, 0}}));
  EXPECT_EQ(TriggerLines(), (std::vector<std::string>{"Wood", "Gold"}));
  // Move Gold above Wood.
  ShowComponent(kSETSConditions);
  SelectLine(1);
  Press(kSETSMoveUpButton);
  // Gold and Wood change places, Gold to 3 and Wood to 4. Both wrappers swap their indices but
  // keep their order and operators, so the trigger still reads Wood AND Gold.
  EXPECT_EQ(Wrappers(*theTrigger), (std::vector<std::pair<int32_t, int32_t>>{{4, 1}, {3, 0}}));
  EXPECT_EQ(TriggerLines(), (std::vector<std::string>{"Wood", "Gold"}));
  // Sort by name: Gold, Wood.
  ShowComponent(kSETSConditions);
  SelectLine(0);
  Press(kSETSSortButton);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Gold", "Wood"}));
  EXPECT_EQ(TriggerLines(), (std::vector<std::string>{"Wood", "Gold"}));
  // A deleted condition becomes the built-in entry 0.
  ShowComponent(kSETSConditions);
  SelectLine(1);
  Press(kSETSDeleteButton);
  EXPECT_EQ(TriggerLines(), (std::vector<std::string>{"Always", "Gold"}));
  EXPECT_EQ(theTrigger->mConditionWrappers[0]->mConditionIndex, 0);
}

// ---- The trigger editor's wrapper lists -------------------------------------------------------------

enum class KDTTAction { kAnd, kOr, kDelete, kUp, kDown, kInsert };

// One edit of a trigger's condition wrappers, given as the lists before and after. In the pairs
// the operator is 0 for none, 1 for AND and 2 for OR, and the last pair has 0 because no line
// follows it. The conditions are 0 or 3 to 5, the only ones the test can map back from their
// texts.
struct KDTTCase {
  const char* mName;
  std::vector<std::pair<int32_t, int32_t>> mWrappers;  ///< (condition, operator)
  // The line selected before the action, which is also the line the action works on.
  int32_t mShown;
  KDTTAction mAction;
  std::vector<std::pair<int32_t, int32_t>> mAfter;
  // Must be a valid line of mAfter, as the test indexes the list with it unchecked.
  int32_t mSelectedAfter;
};

class KDTTListTest : public KDSETriggerScreenFixture, public ::testing::WithParamInterface<KDTTCase> {};

// Sets up the wrappers, performs one action on the shown line and then compares the same expected
// pairs with the trigger, with the list's lines and with the controls, so that an edit which
// leaves one of the three behind is noticed.
TEST_P(KDTTListTest, WrapperListEdits) {
  const KDTTCase& theCase = GetParam();
  mManager->mConditions[0]->mName = UWideString("Always");
  AddCondition("A");  // 3
  AddCondition("B");  // 4
  AddCondition("C");  // 5
  KDSMTrigger* theTrigger = AddTrigger("T");
  for (size_t i = 0; i < theCase.mWrappers.size(); ++i) {
    const auto theIndex = static_cast<int32_t>(i);
    theTrigger->SetConditionWrapper(theIndex, false, theCase.mWrappers[i].first);
    theTrigger->SetConditionOperator(theIndex, theCase.mWrappers[i].second);
  }
  // The start list is built through the trigger's setters, so it is verified first; with a wrong
  // start the comparison after the action would mean nothing.
  ASSERT_EQ(Wrappers(*theTrigger), theCase.mWrappers);
  OpenTriggers();
  SelectLine(0);
  KDSETSTrigger* theEditor = TriggerEditor();
  Choose(theEditor->GetConditionList(), theCase.mShown);
  ASSERT_EQ(theEditor->GetConditionList()->mShownLine, theCase.mShown);
  switch (theCase.mAction) {
    case KDTTAction::kAnd: Choose(theEditor->GetConditionOperatorBox(), 0); break;
    case KDTTAction::kOr: Choose(theEditor->GetConditionOperatorBox(), 1); break;
    case KDTTAction::kDelete: Press(kSETTDeleteCondition); break;
    case KDTTAction::kUp: Press(kSETTConditionUp); break;
    case KDTTAction::kDown: Press(kSETTConditionDown); break;
    case KDTTAction::kInsert: Press(kSETTInsertCondition); break;
  }
  EXPECT_EQ(Wrappers(*theTrigger), theCase.mAfter);
  // The list shows the trigger as it now is.
  std::vector<std::pair<int32_t, int32_t>> theShown;
  for (int32_t i = 0; i < theEditor->GetConditionList()->GetNumLines(); ++i) {
    const KDUILBCData& theLine = theEditor->GetConditionList()->GetRecord(i);
    // Turns a line's text back into its condition index: "Always" is 0, and "A", "B" and "C" are
    // 3, 4 and 5. "C" gives 3 + 2 = 5.
    const int32_t theCondition = theLine.mText == "Always" ? 0 : 3 + (theLine.mText[0] - 'A');
    theShown.emplace_back(theCondition, theLine.mOperator);
  }
  EXPECT_EQ(theShown, theCase.mAfter);
  EXPECT_EQ(theEditor->GetConditionList()->GetSelectedLine(), theCase.mSelectedAfter);
  EXPECT_EQ(theEditor->GetConditionList()->mShownLine, theCase.mSelectedAfter);
  // The controls show the selected wrapper.
  const int32_t theOperator = theCase.mAfter[static_cast<size_t>(theCase.mSelectedAfter)].second;
  // The last wrapper has operator 0, which gives -1, an operator box with nothing selected.
  EXPECT_EQ(theEditor->GetConditionOperatorBox()->GetSelectedLine(), theOperator - 1);
  // The chooser offers the built-in conditions too, so its line equals the condition's index
  // without the offset of 3 that the component list has.
  EXPECT_EQ(theEditor->GetConditionChooser()->GetSelectedLine(), theCase.mAfter[static_cast<size_t>(theCase.mSelectedAfter)].first);
}

// Operators travel with their conditions: in MoveDownKeepsOperators 3 OR, 4 AND, 5 becomes 4 AND,
// 3 OR, 5. The last line is the exception. In MoveLastUpTakesAnd the 5 had no operator and gets
// AND, while the 4 becomes last and loses its OR. Likewise a deletion clears the operator of the
// new last line. Choosing an operator on the last line appends a wrapper of condition 0, and an
// insertion puts condition 0 with AND before the shown line.
INSTANTIATE_TEST_SUITE_P(
    Edits, KDTTListTest,
    ::testing::Values(
        KDTTCase{"AndOnLastAppendsAndSelects", {{3, 1}, {4, 0}}, 1, KDTTAction::kAnd, {{3, 1}, {4, 1}, {0, 0}}, 2},
        KDTTCase{"OrOnMiddleAddsNothing", {{3, 1}, {4, 1}, {5, 0}}, 1, KDTTAction::kOr, {{3, 1}, {4, 2}, {5, 0}}, 1},
        KDTTCase{"DeleteLastClearsTheNewLast", {{3, 1}, {4, 2}, {5, 0}}, 2, KDTTAction::kDelete, {{3, 1}, {4, 0}}, 1},
        KDTTCase{"DeleteMiddle", {{3, 1}, {4, 2}, {5, 0}}, 1, KDTTAction::kDelete, {{3, 1}, {5, 0}}, 1},
        KDTTCase{"DeleteOnlyLineDoesNothing", {{4, 0}}, 0, KDTTAction::kDelete, {{4, 0}}, 0},
        KDTTCase{"MoveLastUpTakesAnd", {{3, 1}, {4, 2}, {5, 0}}, 2, KDTTAction::kUp, {{3, 1}, {5, 1}, {4, 0}}, 1},
        KDTTCase{"MoveFirstUpDoesNothing", {{3, 1}, {4, 0}}, 0, KDTTAction::kUp, {{3, 1}, {4, 0}}, 0},
        KDTTCase{"MoveLastDownDoesNothing", {{3, 1}, {4, 0}}, 1, KDTTAction::kDown, {{3, 1}, {4, 0}}, 1},
        KDTTCase{"MoveDownKeepsOperators", {{3, 2}, {4, 1}, {5, 0}}, 0, KDTTAction::kDown, {{4, 1}, {3, 2}, {5, 0}}, 1},
        KDTTCase{"InsertBeforeTheShownLine", {{3, 1}, {4, 0}}, 1, KDTTAction::kInsert, {{3, 1}, {0, 1}, {4, 0}}, 1},
        KDTTCase{"InsertAtTheTop", {{5, 0}}, 0, KDTTAction::kInsert, {{0, 1}, {5, 0}}, 0}),
    [](const ::testing::TestParamInfo<KDTTCase>& inInfo) { return std::string(inInfo.param.mName); });

// A new trigger starts with one condition wrapper and one effect wrapper, both pointing to entry
// 0, so naming those entries makes the lines recognisable. The third value of a condition record
// is its NOT flag, that of an effect record its delay.
TEST_F(KDSETriggerScreenFixture, NewTriggerShowsOneLineEachWithNoOperator) {
  mManager->mConditions[0]->mName = UWideString("Always");
  mManager->mEffects[0]->mName = UWideString("Nothing");
  OpenTriggers();
  Press(kSETSNewButton);
  KDSETSTrigger* theEditor = TriggerEditor();
  ASSERT_EQ(theEditor->GetConditionList()->GetNumLines(), 1);
  ASSERT_EQ(theEditor->GetEffectList()->GetNumLines(), 1);
  EXPECT_EQ(theEditor->GetConditionList()->GetRecord(0), (KDUILBCData{"Always", 0, 0}));
  EXPECT_EQ(theEditor->GetEffectList()->GetRecord(0), (KDUILBEData{"Nothing", 0, 0}));
  EXPECT_EQ(theEditor->GetConditionOperatorBox()->GetSelectedLine(), -1);
  // "(none)" is what the box displays without a selection. It is not a line of its own, as the
  // selected line is -1.
  EXPECT_EQ(theEditor->GetConditionOperatorBox()->GetShownText(), "(none)");
  EXPECT_EQ(theEditor->GetEffectOperatorBox()->GetShownText(), "(none)");
}

// The chooser and the NOT box change the shown line first, and the wrapper follows only when
// another line is selected or the screen commits.
TEST_F(KDSETriggerScreenFixture, ChooserAndNotStayOnTheLineUntilCommittedAndDeleteDropsThem) {
  AddCondition("A");
  AddCondition("B");
  KDSMTrigger* theTrigger = AddTrigger("T");
  // Both wrappers start on condition 3, so that a changed index shows which of them was written.
  theTrigger->SetConditionWrapper(0, false, 3);
  theTrigger->SetConditionOperator(0, kkdsmoOr);
  theTrigger->SetConditionWrapper(1, false, 3);
  OpenTriggers();
  SelectLine(0);
  KDSETSTrigger* theEditor = TriggerEditor();
  // Edited: the line shows B with NOT, the wrapper is unchanged.
  Choose(theEditor->GetConditionChooser(), 4);
  Click(*theEditor->GetConditionNotBox());
  EXPECT_EQ(theEditor->GetConditionList()->GetRecord(0), (KDUILBCData{"B", kkdsmoOr, 1}));
  EXPECT_EQ(theTrigger->mConditionWrappers[0]->mConditionIndex, 3);
  EXPECT_EQ(theTrigger->mConditionWrappers[0]->mNot, 0);
  // Another line selected: committed.
  Choose(theEditor->GetConditionList(), 1);
  EXPECT_EQ(theTrigger->mConditionWrappers[0]->mConditionIndex, 4);
  EXPECT_EQ(theTrigger->mConditionWrappers[0]->mNot, 1);
  // Edited and deleted: the pending choice goes with the line.
  Choose(theEditor->GetConditionChooser(), 4);
  Press(kSETTDeleteCondition);
  ASSERT_EQ(theTrigger->GetConditionWrapperCount(), 1);
  EXPECT_EQ(theTrigger->mConditionWrappers[0]->mConditionIndex, 4);
  // The surviving wrapper was joined with OR to the deleted one. As the last line it must have no
  // operator.
  EXPECT_EQ(theTrigger->mConditionWrappers[0]->mOperator, kkdsmoNone);
}

// Indices outside the lists, here 999 and -7, must survive being shown and committed. The choosers
// have no line for them and stay at -1, and a commit with nothing selected leaves the stored index
// as it is.
TEST_F(KDSETriggerScreenFixture, WrapperIndexWithNoEntryShowsEmptyAndIsKept) {
  KDSMTrigger* theTrigger = AddTrigger("T");
  theTrigger->SetConditionWrapper(0, false, 999);
  // The delay comes before the effect here: wrapper 0 gets a delay of 5 and the effect index -7.
  theTrigger->SetEffectWrapper(0, 5, -7);
  OpenTriggers();
  SelectLine(0);
  KDSETSTrigger* theEditor = TriggerEditor();
  EXPECT_EQ(theEditor->GetConditionList()->GetRecord(0).mText, "");
  EXPECT_EQ(theEditor->GetConditionChooser()->GetSelectedLine(), -1);
  EXPECT_EQ(theEditor->GetEffectChooser()->GetSelectedLine(), -1);
  Screen()->Commit();
  EXPECT_EQ(theTrigger->mConditionWrappers[0]->mConditionIndex, 999);
  EXPECT_EQ(theTrigger->mEffectWrappers[0]->mEffectIndex, -7);
  EXPECT_EQ(theTrigger->mEffectWrappers[0]->mEffectDelay, 5u);
}

// ---- Typed numbers ---------------------------------------------------------------------------------

enum class KDTTField { kEffectDelay, kCheckInterval, kTriggerDelay };

struct KDTTNumberCase {
  const char* mName;
  KDTTField mField;
  const char* mText;
  // A double, because the check interval keeps its fraction, as in 750.6; the two delays are cast
  // to whole numbers for the comparison.
  double mStored;
  // The text after the trigger is selected again, which can differ from the typed one: "200" comes
  // back as "500".
  const char* mShownAfterRefill;
};

class KDTTNumberTest : public KDSETriggerScreenFixture, public ::testing::WithParamInterface<KDTTNumberCase> {};

// Types a text into one field, commits, fills the editor again from the trigger and checks the
// stored value and the text shown. The refill matters, since without it the box would still hold
// what was typed.
TEST_P(KDTTNumberTest, TypedTextIsStoredAndShown) {
  const KDTTNumberCase& theCase = GetParam();
  KDSMTrigger* theTrigger = AddTrigger("T");
  OpenTriggers();
  SelectLine(0);
  KDSETSTrigger* theEditor = TriggerEditor();
  switch (theCase.mField) {
    case KDTTField::kEffectDelay:
      theEditor->GetEffectDelayBox()->SetText(theCase.mText);
      // The effect delay belongs to the selected line of the effect list, so its box reports the
      // change to reach that line. The other two fields are plain settings of the trigger and are
      // simply read by the commit.
      theEditor->GetEffectDelayBox()->FireTrigger(kuitrChanged, 0);
      break;
    case KDTTField::kCheckInterval: theEditor->GetCheckIntervalBox()->SetText(theCase.mText); break;
    case KDTTField::kTriggerDelay:
      // The delay counts only with its box checked. After the refill the box is checked exactly if
      // the stored delay is not 0, so typing "0" clears it.
      theEditor->GetDelayCheckBox()->SetChecked(true);
      theEditor->GetDelayBox()->SetText(theCase.mText);
      break;
  }
  Screen()->Commit();
  // Filled again from the trigger, as selecting it does.
  SelectLine(0);
  switch (theCase.mField) {
    case KDTTField::kEffectDelay:
      EXPECT_EQ(theTrigger->mEffectWrappers[0]->mEffectDelay, static_cast<uint32_t>(theCase.mStored));
      EXPECT_EQ(KDUILBEffect::DelayText(theEditor->GetEffectList()->GetRecord(0).mDelay), theCase.mShownAfterRefill);
      break;
    case KDTTField::kCheckInterval:
      EXPECT_FLOAT_EQ(theTrigger->mCheckInterval, static_cast<float>(theCase.mStored));
      EXPECT_EQ(theEditor->GetCheckIntervalBox()->GetText(0), theCase.mShownAfterRefill);
      break;
    case KDTTField::kTriggerDelay:
      EXPECT_EQ(theTrigger->mDelay, static_cast<uint32_t>(theCase.mStored));
      EXPECT_EQ(theEditor->GetDelayBox()->GetText(0), theCase.mShownAfterRefill);
      EXPECT_EQ(theEditor->GetDelayCheckBox()->GetChecked(), theCase.mStored != 0);
      break;
  }
}

// Effect delays are stored in hundredths: "2.5" becomes 250, and "0.015" is 1.5 hundredths and
// rounds up to 2, shown as "0.02". The trigger's own delay is stored unscaled, so "-5" gives 5.
// Both drop a minus sign. Text that is no number, or not a finite one, gives 0 for the effect
// delay. The interval has a minimum of 500, which also replaces "inf", and it is rounded only for
// display: 750.6 is kept but shows as "751".
INSTANTIATE_TEST_SUITE_P(
    Texts, KDTTNumberTest,
    ::testing::Values(KDTTNumberCase{"EffectDelayHundredths", KDTTField::kEffectDelay, "2.5", 250, "2.50"},
                      KDTTNumberCase{"NegativeEffectDelay", KDTTField::kEffectDelay, "-1.25", 125, "1.25"},
                      KDTTNumberCase{"EffectDelayHalfRoundsUp", KDTTField::kEffectDelay, "0.015", 2, "0.02"},
                      KDTTNumberCase{"EffectDelayNoNumber", KDTTField::kEffectDelay, "soon", 0, "0.00"},
                      KDTTNumberCase{"EffectDelayNotFinite", KDTTField::kEffectDelay, "nan", 0, "0.00"},
                      KDTTNumberCase{"IntervalBelowMinimum", KDTTField::kCheckInterval, "200", 500, "500"},
                      KDTTNumberCase{"IntervalFraction", KDTTField::kCheckInterval, "750.6", 750.6, "751"},
                      KDTTNumberCase{"IntervalNotFinite", KDTTField::kCheckInterval, "inf", 500, "500"},
                      KDTTNumberCase{"NegativeTriggerDelay", KDTTField::kTriggerDelay, "-5", 5, "5"},
                      KDTTNumberCase{"ZeroTriggerDelayClearsTheBox", KDTTField::kTriggerDelay, "0", 0, "0"}),
    [](const ::testing::TestParamInfo<KDTTNumberCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDSETriggerScreenFixture, PlayerChooserListsTheMaskAndThePlayers) {
  OpenTriggers();
  KDSETSUICBPlayer theChooser(Editor(), KDSETriggerScreen::Record(1, kuictComboBox, std::string()), UIRectangle{0, 0, 10, 10}, nullptr);
  theChooser.mEntryMask = 130;
  theChooser.mPlayerCount = 4;
  theChooser.Fill();
  ASSERT_EQ(theChooser.GetLineCount(), 4u);
  EXPECT_EQ(theChooser.GetLine(0), "Every player");
  EXPECT_EQ(theChooser.GetLine(3), "Player 3");
  std::vector<int32_t> theValues;
  for (int32_t i = 0; i < 4; ++i) {
    theChooser.SetCurrentSelection(i);
    theValues.push_back(theChooser.GetValue());
  }
  EXPECT_EQ(theValues, (std::vector<int32_t>{1, 7, 8, 9}));
  theChooser.SelectValue(8);
  int32_t theLine = -1;
  // The return value 0 reports success, and the line itself comes back through the argument, which
  // starts at -1 so that an untouched argument is noticed.
  ASSERT_EQ(theChooser.GetCurrentSelection(theLine), 0);
  EXPECT_EQ(theLine, 2);
  theChooser.SetCurrentSelection(-1);
  // A chooser without a selection gives 0, which none of its lines carries.
  EXPECT_EQ(theChooser.GetValue(), 0);
}

// ---- Drawing the wrapper lists ----------------------------------------------------------------------

std::vector<float> SeparatorRows(const UIDrawList& inItems) {
  std::vector<float> theRows;
  for (const UIDrawItem& theItem : inItems) {
    // Separators are told from other rectangles, such as the selection or the scroll bar, by their
    // colour alone, so nothing else in the list may be drawn in that colour. The tops are returned
    // in drawing order.
    if (theItem.mKind == UIDrawItem::kRectangle && theItem.mColour == kUILBSeparatorColour) theRows.push_back(theItem.mRectangle.mTop);
  }
  return theRows;
}

// Collects the texts in drawing order, so for a list they read from top to bottom, and on an
// effect line the name comes before the delay.
std::vector<std::string> Texts(const UIDrawList& inItems) {
  std::vector<std::string> theTexts;
  for (const UIDrawItem& theItem : inItems) {
    if (theItem.mKind == UIDrawItem::kText) theTexts.push_back(theItem.mText);
  }
  return theTexts;
}

TEST_F(KDSETriggerScreenFixture, ConditionListDrawsOrSeparatorsAndNot) {
  OpenTriggers();
  KDUILBCondition theList(Editor(), KDSETriggerScreen::Record(1, kuictListBox, std::string()), UIRectangle{0, 100, 100, 30}, nullptr);
  const float theRow = static_cast<float>(theList.GetPixelHeight()) + 1.0f;
  theList.AppendLine(KDUILBCData{"Wood", kkdsmoAnd, 0});
  theList.AppendLine(KDUILBCData{"Stone", kkdsmoOr, 1});
  theList.AppendLine(KDUILBCData{"Gold", kkdsmoNone, 0});
  UIDrawList theItems;
  theList.CopyData(theItems);
  // Two rows fit: one separator, under the OR line.
  ASSERT_EQ(theList.GetVisibleLineCount(), 2);
  // The OR stands on the second line, so its separator takes the last pixel row of that line: 100
  // + 2 * row - 1. With a row of 16 that is 131. The AND after Wood draws none.
  EXPECT_EQ(SeparatorRows(theItems), (std::vector<float>{100 + 2 * theRow - 1}));
  EXPECT_EQ(Texts(theItems), (std::vector<std::string>{"Wood", "NOT Stone"}));
  // Scrolled so that the OR line sits just above the first visible line.
  theList.SetFirstVisibleLine(2);
  // Three lines with two visible leave 3 - 2 = 1 as the highest first line, so the requested 2 is
  // cut back.
  ASSERT_EQ(theList.GetFirstVisibleLine(), 1);
  theList.SetRecord(0, KDUILBCData{"Wood", kkdsmoOr, 0});
  theList.SetRecord(1, KDUILBCData{"Stone", kkdsmoAnd, 0});
  theItems.clear();
  theList.CopyData(theItems);
  EXPECT_EQ(theList.mOperatorAboveTop, kkdsmoOr);
  // The line with OR is scrolled out, but its separator still belongs to the border with the first
  // visible line. It is drawn at 100 - 1 = 99, one pixel above the list's box.
  EXPECT_EQ(SeparatorRows(theItems), (std::vector<float>{99}));
}

TEST_F(KDSETriggerScreenFixture, EffectListDrawsDelaysAtTheRightEdge) {
  OpenTriggers();
  KDUILBEffect theList(Editor(), KDSETriggerScreen::Record(1, kuictListBox, std::string()), UIRectangle{0, 100, 200, 60}, nullptr);
  theList.AppendLine(KDUILBEData{"Gift", kkdsmoNone, 250});
  theList.AppendLine(KDUILBEData{"Horn", kkdsmoNone, 5});
  UIDrawList theItems;
  theList.CopyData(theItems);
  EXPECT_EQ(Texts(theItems), (std::vector<std::string>{"Gift", "2.50", "Horn", "0.05"}));
  for (const UIDrawItem& theItem : theItems) {
    // The list is 200 wide and starts at 0, so the right edge of the delay's rectangle must meet
    // 200.
    if (theItem.mText == "2.50") EXPECT_FLOAT_EQ(theItem.mRectangle.mLeft + theItem.mRectangle.mWidth, 200.0f);
  }
  EXPECT_TRUE(SeparatorRows(theItems).empty());
}

// A trigger with more wrappers than its list shows: the scroll bar at the
// right brings the lines pushed out of view back one at a time, without
// choosing a line; a list whose lines all fit has none and its right edge
// chooses lines.
TEST_F(KDSETriggerScreenFixture, WrapperListScrollBarBringsHiddenLinesBack) {
  OpenTriggers();
  KDUILBCondition theList(Editor(), KDSETriggerScreen::Record(1, kuictListBox, std::string()), UIRectangle{0, 100, 100, 30}, nullptr);
  const float theRow = static_cast<float>(theList.GetPixelHeight()) + 1.0f;
  // Both points lie at 95 of 100 pixels across, where the scroll bar stands once there is one: the
  // first in the top row, the second at the lower edge of the second row.
  const UIPoint theBarTop{95, 101}, theBarBottom{95, 100 + 2 * theRow - 1};
  // Hides the fixture's Click() within this test, because the list stands alone and the form would
  // not pass it the mouse.
  const auto Click = [&](const UIPoint& inPoint) {
    ASSERT_TRUE(theList.MouseDown(inPoint, 0));
    theList.MouseUp(inPoint, 0, true);
  };
  theList.AppendLine(KDUILBCData{"Wood", kkdsmoAnd, 0});
  theList.AppendLine(KDUILBCData{"Stone", kkdsmoNone, 0});
  ASSERT_EQ(theList.GetVisibleLineCount(), 2);
  EXPECT_FALSE(theList.HasScrollBar());
  // With both lines in view there is no bar, so the same point near the right edge chooses the
  // second line.
  Click(theBarBottom);
  EXPECT_EQ(theList.GetSelectedLine(), 1);
  for (const char* theName : {"Gold", "Iron", "Food"}) theList.AppendLine(KDUILBCData{theName, kkdsmoAnd, 0});
  // AND on the last line selects the new line and scrolls to it.
  theList.ChangeSelectionIndex(4, false, true);
  ASSERT_EQ(theList.GetFirstVisibleLine(), 3);
  UIDrawList theItems;
  theList.CopyData(theItems);
  const UIRectangle theThumb = theList.GetScrollThumb();
  EXPECT_FLOAT_EQ(theThumb.mHeight, 30.0f * 2 / 5);
  EXPECT_FLOAT_EQ(theThumb.mTop, 100 + 30.0f * 3 / 5);
  EXPECT_EQ(std::count_if(theItems.begin(), theItems.end(), [&](const UIDrawItem& inItem) {
              return inItem.mKind == UIDrawItem::kRectangle && inItem.mRectangle == theThumb;
            }), 1);
  // Up a line at a time to the top, where the bar stops; the selection stays.
  for (const int32_t theFirst : {2, 1, 0, 0}) {
    Click(theBarTop);
    EXPECT_EQ(theList.GetFirstVisibleLine(), theFirst);
  }
  EXPECT_EQ(theList.GetSelectedLine(), 4);
  EXPECT_EQ(Texts(theItems).size(), 2u);
  // Now the first line can be chosen; then down again to the bottom.
  Click(UIPoint{20, 101});
  EXPECT_EQ(theList.GetSelectedLine(), 0);
  // The highest first line is 5 - 2 = 3, so the last click stays there.
  for (const int32_t theFirst : {1, 2, 3, 3}) {
    Click(theBarBottom);
    EXPECT_EQ(theList.GetFirstVisibleLine(), theFirst);
  }
  EXPECT_EQ(theList.GetSelectedLine(), 0);
}

TEST_F(KDSETriggerScreenFixture, TextBoxesDrawTheirSquareAndName) {
  OpenTriggers();
  KDSETSTextCheckBox theBox(Editor(), KDSETriggerScreen::Record(1, kuictCheckBox, std::string()), UIRectangle{10, 20, 100, 16});
  theBox.SetText("Active");
  for (const bool theChecked : {false, true}) {
    theBox.SetChecked(theChecked);
    UIDrawList theItems;
    theBox.CopyData(theItems);
    EXPECT_EQ(Texts(theItems), (std::vector<std::string>{"Active"}));
    ASSERT_FALSE(theItems.empty());
    // The square is the first item drawn. Its side is the box's height, 16, so it ends at 10 + 16
    // = 26; the text has to start there or further right, and whatever lies left of 26 is the
    // square or its mark.
    EXPECT_EQ(theItems[0].mRectangle, (UIRectangle{10, 20, 16, 16}));
    // The mark inside the square only while checked.
    const size_t theSquares = std::count_if(theItems.begin(), theItems.end(), [](const UIDrawItem& inItem) {
      return inItem.mKind == UIDrawItem::kRectangle && inItem.mRectangle.mLeft < 26.0f;
    });
    EXPECT_EQ(theSquares, theChecked ? 2u : 1u);
    for (const UIDrawItem& theItem : theItems) {
      if (theItem.mKind == UIDrawItem::kText) EXPECT_GE(theItem.mRectangle.mLeft, 26.0f);
    }
  }
}

TEST_F(KDSETriggerScreenFixture, RecordListSelectionFollowsInsertDeleteAndSwap) {
  OpenTriggers();
  KDUILBCondition theList(Editor(), KDSETriggerScreen::Record(1, kuictListBox, std::string()), UIRectangle{0, 0, 100, 100}, nullptr);
  for (const char* theName : {"A", "B", "C"}) theList.AppendLine(KDUILBCData{theName, 0, 0});
  theList.ChangeSelectionIndex(1, false, false);
  theList.InsertLine(KDUILBCData{"X", 0, 0}, 0);
  EXPECT_EQ(theList.GetSelectedLine(), 2);  // still on B
  theList.DeleteLine(0);
  EXPECT_EQ(theList.GetSelectedLine(), 1);  // still on B
  theList.ChangeSelectionIndex(9, false, false);
  EXPECT_EQ(theList.GetSelectedLine(), 2);  // clamped to the last line
  theList.DeleteLine(2);
  EXPECT_EQ(theList.GetSelectedLine(), 1);  // the new last line
  theList.SwapLines(0, 1);
  EXPECT_EQ(theList.GetRecord(0).mText, "B");
  EXPECT_EQ(theList.GetLine(1), "A");
}

// ---- Jumps ---------------------------------------------------------------------------------------------

TEST_F(KDSETriggerScreenFixture, RightClickOnLinesJumpsToWhatTheyReferTo) {
  // Wood is made before the objects, so it is condition 3. Each object also brings a condition of
  // its own, and those come after Wood.
  AddCondition("Wood");
  mManager->NewObject(1)->mName = UWideString("Gate");
  mManager->NewObject(2)->mName = UWideString("Tower");
  mManager->NewCameraPath(0)->mName = UWideString("Pan");
  mManager->NewCameraPath(1)->mName = UWideString("Zoom");
  KDSMTrigger* theTrigger = AddTrigger("T");
  const int32_t theTowerCondition = mManager->GetObjectConditionIndex(2);
  // Makes sure that the object's condition lies beyond Wood; otherwise the first jump below would
  // not tell an object's condition from an ordinary one.
  ASSERT_GT(theTowerCondition, 3);
  theTrigger->SetConditionWrapper(0, false, theTowerCondition);
  theTrigger->SetConditionOperator(0, kkdsmoAnd);
  theTrigger->SetConditionWrapper(1, false, 3);
  // Sets the operators that join three effect wrappers before the second and third are filled. The
  // first is left on effect 0, for the line that jumps nowhere.
  theTrigger->SetEffectOperator(0, kkdsmoAnd);
  theTrigger->SetEffectOperator(1, kkdsmoAnd);
  theTrigger->SetEffectWrapper(1, 0, mManager->GetCameraEffectIndex(0));
  theTrigger->SetEffectWrapper(2, 0, mManager->GetCameraEffectIndex(1));
  OpenTriggers();
  // Returns to the trigger first, since the previous jump may have left the Triggers tab, and
  // gives back the tab and line where the right click ended.
  const auto Jump = [&](bool inEffect, int32_t inLine) {
    ShowComponent(kSETSTriggers);
    SelectLine(0);
    KDSETSTrigger* theEditor = TriggerEditor();
    if (inEffect) {
      RightClick(*theEditor->GetEffectList(), LinePoint(*theEditor->GetEffectList(), inLine));
    } else {
      RightClick(*theEditor->GetConditionList(), LinePoint(*theEditor->GetConditionList(), inLine));
    }
    return std::make_pair(Screen()->GetCurrentComponent(), Screen()->GetSelectedLine());
  };
  // The second object's own condition opens the object editor on its line.
  EXPECT_EQ(Jump(false, 0), std::make_pair<int32_t>(kSETSObjects, 1));
  EXPECT_EQ(Jump(false, 1), std::make_pair<int32_t>(kSETSConditions, 0));
  // Effect 0 selects and shows its line but jumps nowhere.
  EXPECT_EQ(Jump(true, 0), std::make_pair<int32_t>(kSETSTriggers, 0));
  EXPECT_EQ(TriggerEditor()->GetEffectList()->mShownLine, 0);
  EXPECT_EQ(Jump(true, 1), std::make_pair<int32_t>(kSETSCameras, 0));
  EXPECT_EQ(Jump(true, 2), std::make_pair<int32_t>(kSETSCameras, 1));
}

TEST_F(KDSETriggerScreenFixture, RightClickOnAChooserJumpsToItsEntry) {
  AddCondition("Wood");
  AddCondition("Stone");
  mManager->NewEffect(1)->mName = UWideString("Gift");
  AddTrigger("T");
  OpenTriggers();
  SelectLine(0);
  KDSETSTriggerUIComboBox* theConditions = TriggerEditor()->GetConditionChooser();
  Choose(theConditions, 4);
  RightClick(*theConditions, UIPoint{theConditions->GetRectangle().mLeft + 3, theConditions->GetRectangle().mTop + 3});
  EXPECT_EQ(Screen()->GetCurrentComponent(), kSETSConditions);
  EXPECT_EQ(Screen()->GetNameBox()->GetText(0), "Stone");
  // A built-in condition jumps nowhere.
  ShowComponent(kSETSTriggers);
  Choose(theConditions, 1);
  RightClick(*theConditions, UIPoint{theConditions->GetRectangle().mLeft + 3, theConditions->GetRectangle().mTop + 3});
  EXPECT_EQ(Screen()->GetCurrentComponent(), kSETSTriggers);
  KDSETSTriggerUIComboBox* theEffects = TriggerEditor()->GetEffectChooser();
  Choose(theEffects, 1);
  RightClick(*theEffects, UIPoint{theEffects->GetRectangle().mLeft + 3, theEffects->GetRectangle().mTop + 3});
  EXPECT_EQ(Screen()->GetCurrentComponent(), kSETSEffects);
  EXPECT_EQ(Screen()->GetNameBox()->GetText(0), "Gift");
}

// Camera paths have no built-in entries before them, so a path's index is also its line. Starting
// each round from the Triggers tab makes sure that the tab change comes from the jump.
TEST_F(KDSETriggerScreenFixture, ScenarioComboJumpsToTheCameraPathOnItsOwnLine) {
  mManager->NewCameraPath(0)->mName = UWideString("Pan");
  mManager->NewCameraPath(1)->mName = UWideString("Zoom");
  mManager->NewCameraPath(2)->mName = UWideString("Sweep");
  OpenTriggers();
  KDSETSEScenarioComboBox theCombo(Editor(), KDSETriggerScreen::Record(1, kuictComboBox, std::string()), UIRectangle{0, 0, 10, 10},
                                   kSETSCameras, kSETSEffects, Screen());
  for (const int32_t thePath : {0, 1, 2}) {
    ShowComponent(kSETSTriggers);
    theCombo.JumpTo(thePath);
    EXPECT_EQ(Screen()->GetCurrentComponent(), kSETSCameras);
    EXPECT_EQ(Screen()->GetSelectedLine(), thePath);
    EXPECT_EQ(Screen()->GetNameBox()->GetText(0), mManager->mCameraPaths[static_cast<size_t>(thePath)]->mName.ToUTF8());
  }
}

// ---- The condition editor ----------------------------------------------------------------------------

TEST_F(KDSETriggerScreenFixture, TypeChangeShowsTheStoredValuesAndIsStoredOnCommit) {
  KDSMCondition* theCondition = AddCondition("Rich");
  theCondition->mThreshold = 100;
  theCondition->mComparison = 3;
  theCondition->mStance = 1;
  OpenTriggers();
  ShowComponent(kSETSConditions);
  SelectLine(0);
  KDSETSCondition* theEditor = ConditionEditor();
  KDSETSCControlSet& theControls = theEditor->GetControls();
  ASSERT_EQ(theEditor->GetCurrentType(), kkdsmcPlayerResource);
  EXPECT_EQ(theControls.mNumberEdits[0]->GetText(0), "100");
  theControls.mNumberEdits[0]->SetText("250");
  // The type list starts at type 2, so a type's line is its number minus 2.
  Choose(theEditor->GetTypeCombo(), kkdsmcDiplomacy - 2);
  EXPECT_EQ(theCondition->mType, kkdsmcPlayerResource);
  EXPECT_EQ(theControls.mCombos[0]->GetSelectedLine(), 1);  // the stance
  Choose(theEditor->GetTypeCombo(), kkdsmcPlayerResource - 2);
  EXPECT_EQ(theCondition->mType, kkdsmcPlayerResource);
  // The 250 was typed but not committed before the type changed, so coming back to the type shows
  // the stored 100.
  EXPECT_EQ(theControls.mNumberEdits[0]->GetText(0), "100");
  EXPECT_EQ(theControls.mCombos[1]->GetSelectedLine(), 3);
  // Only the commit stores the type.
  Choose(theEditor->GetTypeCombo(), kkdsmcDiplomacy - 2);
  Screen()->Commit();
  EXPECT_EQ(theCondition->mType, kkdsmcDiplomacy);
  EXPECT_EQ(theCondition->mThreshold, 100);
}

// Values that a list does not offer leave it without a selection, and the commit must then keep
// the stored value instead of writing -1 or the first line.
TEST_F(KDSETriggerScreenFixture, ChooserWithNothingSelectedKeepsTheStoredValues) {
  KDSMCondition* theCondition = AddCondition("Rich");
  theCondition->mValueCode = 70;  // no line of the attribute list
  theCondition->mComparison = 9;
  // A technology the list does not offer.
  KDSMCondition* theResearch = AddCondition("Lore", kkdsmcPlayerResearch);
  theResearch->mEpochOrTech = 123456;
  OpenTriggers();
  ShowComponent(kSETSConditions);
  SelectLine(0);
  KDSETSCControlSet& theControls = ConditionEditor()->GetControls();
  EXPECT_EQ(theControls.mCombos[0]->GetSelectedLine(), -1);
  Screen()->Commit();
  EXPECT_EQ(theCondition->mValueCode, 70);
  EXPECT_EQ(theCondition->mComparison, 9);
  SelectLine(1);
  EXPECT_EQ(theControls.mCombos[0]->GetSelectedLine(), -1);
  Screen()->Commit();
  EXPECT_EQ(theResearch->mEpochOrTech, 123456);
}

TEST_F(KDSETriggerScreenFixture, GameAndCounterConditionsReadTheirBoxes) {
  KDSMCondition* theGame = AddCondition("Clock", kkdsmcGame);
  KDSMCondition* theCounter = AddCondition("Count", kkdsmcGameCounter);
  theCounter->mTimeFrom = 2;
  theCounter->mTimeTo = 9;
  theCounter->mTestTime = 1;
  mManager->NewObject(1)->mName = UWideString("Gate");
  OpenTriggers();
  ShowComponent(kSETSConditions);
  // Built-in and object conditions are not listed.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Clock", "Count"}));
  SelectLine(0);
  KDSETSCControlSet& theControls = ConditionEditor()->GetControls();
  // A maximum typed below the minimum: both become the maximum.
  Click(*theControls.mCheckBoxes[1]);
  ASSERT_TRUE(theControls.mNumberEdits[1]->IsShown());
  theControls.mNumberEdits[0]->SetText("40");
  theControls.mNumberEdits[1]->SetText("25");
  // Selecting another line commits the one being left, so the game condition is stored here
  // without a call of Commit().
  SelectLine(1);
  EXPECT_EQ(theGame->mTestTime, 1);
  // The minimum of 40 exceeds the maximum of 25, and the maximum wins: both are stored as 25.
  EXPECT_EQ(theGame->mTimeFrom, 25u);
  EXPECT_EQ(theGame->mTimeTo, 25u);
  // The counter compared with 5, then switched to the other radio.
  ASSERT_TRUE(theControls.mRadios[0]->GetChecked());
  theControls.mNumberEdits[0]->SetText("5");
  Screen()->Commit();
  EXPECT_EQ(theCounter->mTestTime, 1);
  // The number box is shared between the types. For the game type the first box holds the lower
  // bound mTimeFrom, but for a counter compared with a number it holds mTimeTo, so 5 goes there
  // and mTimeFrom keeps its 2.
  EXPECT_EQ(theCounter->mTimeTo, 5u);
  EXPECT_EQ(theCounter->mTimeFrom, 2u);
  Click(*theControls.mRadios[1]);
  EXPECT_FALSE(theControls.mNumberEdits[0]->IsShown());
  Screen()->Commit();
  EXPECT_EQ(theCounter->mTestTime, 0);
  // The box is hidden for this radio, so the commit changes mTestTime but leaves the number stored
  // before.
  EXPECT_EQ(theCounter->mTimeTo, 5u);
}

// Every condition type with all its boxes checked shows its controls apart,
// and a type shown after another finds the shared controls where they were
// made: a click reaches the control it aims at.
TEST_F(KDSETriggerScreenFixture, EachConditionTypeShowsItsControlsApart) {
  AddCondition("C");
  OpenTriggers();
  ShowComponent(kSETSConditions);
  SelectLine(0);
  KDSETSCondition* theEditor = ConditionEditor();
  KDSETSCControlSet& theControls = theEditor->GetControls();
  // Strict comparisons, so two controls that merely share an edge do not count as overlapping.
  const auto Overlap = [](const UIRectangle& a, const UIRectangle& b) {
    return a.mLeft < b.mLeft + b.mWidth && b.mLeft < a.mLeft + a.mWidth && a.mTop < b.mTop + b.mHeight &&
           b.mTop < a.mTop + a.mHeight;
  };
  // Each type after the game's state, whose time boxes move, and again.
  for (const int32_t theType : {7, 2, 3, 4, 5, 6, 7, 8, 9, 7, 2}) {
    Choose(theEditor->GetTypeCombo(), theType - 2);
    ASSERT_EQ(theEditor->GetCurrentType(), theType);
    // Checking a box can bring up further controls, so the shown ones are collected only after
    // this loop, when the type displays as much as it can.
    for (KDSETSTextCheckBox* theBox : theControls.mCheckBoxes) {
      if (theBox->IsShown() && !theBox->GetChecked()) Click(*theBox);
    }
    std::vector<UIControl*> theShown;
    for (UIControl* theControl : theControls.All()) {
      if (theControl->IsShown()) theShown.push_back(theControl);
    }
    for (size_t i = 0; i < theShown.size(); ++i) {
      for (size_t j = i + 1; j < theShown.size(); ++j) {
        EXPECT_FALSE(Overlap(theShown[i]->GetRectangle(), theShown[j]->GetRectangle()))
            << "type " << theType << ": controls " << theShown[i]->GetID() << " and " << theShown[j]->GetID();
      }
    }
  }
}

// A condition's settings and the name expected once it is shown. A name that starts with "<"
// counts as automatic and is made anew from the settings; any other name belongs to the user and
// stays.
struct KDTCNameCase {
  const char* mName;
  int32_t mType;
  std::function<void(KDSMCondition&)> mSetUp;
  const char* mStartName;
  const char* mExpected;
};

class KDTCNameTest : public KDSETriggerScreenFixture, public ::testing::WithParamInterface<KDTCNameCase> {};

// Selecting the line is enough to rename the condition: nothing is typed or committed. The new
// name has to reach the scenario, the name box and the list, and the selection must survive the
// list's update.
TEST_P(KDTCNameTest, AutomaticNameFollowsTheSettings) {
  const KDTCNameCase& theCase = GetParam();
  AddTrigger("Open gate");
  KDSMCondition* theCondition = AddCondition(theCase.mStartName, theCase.mType);
  theCase.mSetUp(*theCondition);
  OpenTriggers();
  ShowComponent(kSETSConditions);
  SelectLine(0);
  EXPECT_EQ(theCondition->mName.ToUTF8(), theCase.mExpected);
  EXPECT_EQ(Screen()->GetNameBox()->GetText(0), theCase.mExpected);
  EXPECT_EQ(Lines(), (std::vector<std::string>{theCase.mExpected}));
  EXPECT_EQ(Screen()->GetSelectedLine(), 0);
}

// The player value 9 stands for player 3, as 9 - 6 = 3, and trigger 0 is "Open gate". The start
// names "<old>", "<x" and "<" show that the opening bracket alone marks a name as automatic, while
// "Doom" has none and is kept.
INSTANTIATE_TEST_SUITE_P(
    Types, KDTCNameTest,
    ::testing::Values(
        KDTCNameCase{"PlayerDefeated", kkdsmcPlayerDefeated, [](KDSMCondition& c) { c.mPlayers = 9; }, "<old>", "<Player Player 3>"},
        KDTCNameCase{"ChatMessage", kkdsmcChatMessage, [](KDSMCondition& c) { c.mText = UWideString("hello"); }, "<x",
                     "<Chat=\"hello\">"},
        KDTCNameCase{"TriggerAttribute", kkdsmcTriggerAttribute, [](KDSMCondition& c) { c.mTrigger = 0; }, "<",
                     "<TriggerOpen gate>"},
        KDTCNameCase{"OwnNameNeverChanges", kkdsmcPlayerDefeated, [](KDSMCondition& c) { c.mPlayers = 9; }, "Doom", "Doom"}),
    [](const ::testing::TestParamInfo<KDTCNameCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDSETriggerScreenFixture, UsageFormPanelHoldsItsControlsInALargerWindow) {
  // The panel is scaled with its list and OK button: in a window twice the
  // layout's size all of them stand on it.
  gUIManager->SetWindowSize(1600, 1200);
  KDSETSComponentUsageForm theForm(gUIManager, nullptr);
  // The form takes its scale when it is made, so the window size can be put back at once for the
  // rest of the fixture; the checks below still expect the doubled panel.
  gUIManager->SetWindowSize(800, 600);
  const UIBackground* thePanel = theForm.GetBackgroundByID(1);
  ASSERT_NE(thePanel, nullptr);
  const UIRectangle& p = thePanel->GetRectangle();
  EXPECT_FLOAT_EQ(p.mLeft, 400.0f);
  EXPECT_FLOAT_EQ(p.mTop, 50.0f);
  EXPECT_FLOAT_EQ(p.mWidth, 800.0f);
  EXPECT_FLOAT_EQ(p.mHeight, 450.0f);
  for (const UIControl* theControl : {static_cast<const UIControl*>(theForm.GetList()), static_cast<const UIControl*>(theForm.GetOKButton())}) {
    const UIRectangle& r = theControl->GetRectangle();
    EXPECT_TRUE(r.mLeft >= p.mLeft && r.mTop >= p.mTop && r.mLeft + r.mWidth <= p.mLeft + p.mWidth &&
                r.mTop + r.mHeight <= p.mTop + p.mHeight)
        << theControl->GetID();
  }
}

// The automatic name follows the chooser at once, but the player itself is stored only by the
// commit. Until then the name already says player 2 while mPlayers is still 7, player 1.
TEST_F(KDSETriggerScreenFixture, PlayerChoiceRenamesAtOnce) {
  KDSMCondition* theCondition = AddCondition("<x>", kkdsmcPlayerDefeated);
  theCondition->mPlayers = 7;
  OpenTriggers();
  ShowComponent(kSETSConditions);
  SelectLine(0);
  EXPECT_EQ(theCondition->mName.ToUTF8(), "<Player Player 1>");
  KDSETSUICBPlayer* theChooser = ConditionEditor()->GetControls().mPlayerCombos[0];
  ASSERT_TRUE(theChooser->IsShown());
  Click(*theChooser);  // steps to the next line: player 2
  EXPECT_EQ(theCondition->mName.ToUTF8(), "<Player Player 2>");
  EXPECT_EQ(theCondition->mPlayers, 7);  // stored on commit
  Screen()->Commit();
  EXPECT_EQ(theCondition->mPlayers, 8);
}

// ---- The usage form -------------------------------------------------------------------------------------

struct KDTUCase {
  const char* mName;
  int32_t mComponent;  ///< looked up: line 0 of this tab
  // Compared in order, with the triggers listed before the effects. Lines are positions in the
  // tabs, not scenario indices.
  std::vector<std::pair<int32_t, int32_t>> mUsers;  ///< (tab, line)
};

class KDTUsageTest : public KDSETriggerScreenFixture, public ::testing::WithParamInterface<KDTUCase> {
 public:
  /// Two triggers, a condition testing trigger 0, an object used by trigger 1
  /// and by an effect, an area an effect names, a camera path trigger 0 plays.
  void Build() {
    AddTrigger("Open gate");
    KDSMTrigger* theSecond = AddTrigger("Close gate");
    KDSMCondition* theTest = AddCondition("Opened", kkdsmcTriggerAttribute);
    theTest->mTrigger = 0;
    AddCondition("Unused");
    mManager->NewObject(1)->mName = UWideString("Gate");
    mManager->NewArea(2)->mName = UWideString("Yard");
    KDSMEffect* theOrder = mManager->NewEffect(1);
    theOrder->mName = UWideString("Push");
    theOrder->mCategory = kkdsmeObject;
    theOrder->mObject = 1;
    KDSMEffect* theAttack = mManager->NewEffect(2);
    theAttack->mName = UWideString("Storm");
    theAttack->mCategory = kkdsmeComputerPlayer;
    theAttack->mAISubtype = 0;
    theAttack->mTargetArea = 2;
    // Object 0 keeps this effect from counting as a user of object 1, so only "Push" is expected
    // there.
    theAttack->mAIObject = 0;
    mManager->NewCameraPath(0)->mName = UWideString("Pan");
    theSecond->SetConditionWrapper(0, false, mManager->GetObjectConditionIndex(1));
    // A camera path is played through an effect of its own. The usage form is expected to name the
    // trigger that holds this effect, not the effect.
    mManager->mTriggers[0]->SetEffectWrapper(0, 0, mManager->GetCameraEffectIndex(0));
  }
};

// Opens the usage form by a double click on the entry, compares the users it lists, then clicks
// the last of them and checks where the screen goes. The form must stay open until its OK button
// is clicked.
TEST_P(KDTUsageTest, ListsEveryUserAndJumpsToIt) {
  const KDTUCase& theCase = GetParam();
  Build();
  OpenTriggers();
  ShowComponent(theCase.mComponent);
  // Line 1 of the conditions is the one nothing uses.
  const int32_t theLine = theCase.mComponent == kSETSConditions ? 1 : 0;
  SelectLine(theLine);
  const UIRectangle& theList = Screen()->GetComponentList()->GetRectangle();
  // The component list's rows are its pixel height plus 4 high, unlike the wrapper lists with plus
  // 1.
  const float theRow = static_cast<float>(Screen()->GetComponentList()->GetPixelHeight()) + 4.0f;
  Editor()->DoubleClick(UIPoint{theList.mLeft + 5, theList.mTop + theRow * (static_cast<float>(theLine) + 0.5f)}, 0);
  Settle();
  KDSETSComponentUsageForm* theForm = Screen()->GetUsageForm();
  ASSERT_TRUE(gUIManager->IsFormOnStack(theForm));
  std::vector<std::pair<int32_t, int32_t>> theUsers;
  for (const KDSETSUIComponentData& theData : theForm->GetList()->GetData()) theUsers.emplace_back(theData.mComponent, theData.mListIndex);
  EXPECT_EQ(theUsers, theCase.mUsers);
  if (theUsers.empty()) return;
  // A click on the last line jumps there; the form stays.
  const UIRectangle& r = theForm->GetList()->GetRectangle();
  const float theUsageRow = static_cast<float>(theForm->GetList()->GetPixelHeight()) + 4.0f;
  // The middle of the last user's line: with two users it lies 1.5 rows below the top.
  const UIPoint thePoint{r.mLeft + 5, r.mTop + theUsageRow * (static_cast<float>(theUsers.size()) - 0.5f)};
  theForm->MouseDown(thePoint, 0);
  theForm->MouseUp(thePoint, 0);
  EXPECT_EQ(Screen()->GetCurrentComponent(), theUsers.back().first);
  EXPECT_EQ(Screen()->GetSelectedLine(), theUsers.back().second);
  Settle();
  EXPECT_TRUE(gUIManager->IsFormOnStack(theForm));
  Click(*theForm->GetOKButton());
  Settle();
  EXPECT_FALSE(gUIManager->IsFormOnStack(theForm));
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, KDTUsageTest,
    ::testing::Values(KDTUCase{"TriggerTestedByACondition", kSETSTriggers, {{kSETSConditions, 0}}},
                      KDTUCase{"ObjectUsedByTriggersAndEffects", kSETSObjects, {{kSETSTriggers, 1}, {kSETSEffects, 0}}},
                      KDTUCase{"AreaUsedByEffects", kSETSAreas, {{kSETSEffects, 1}}},
                      KDTUCase{"CameraPathPlayedByTriggers", kSETSCameras, {{kSETSTriggers, 0}}},
                      KDTUCase{"NothingRefers", kSETSConditions, {}}),
    [](const ::testing::TestParamInfo<KDTUCase>& inInfo) { return std::string(inInfo.param.mName); });

// More users than the form's list shows: choosing its last shown line brings
// the next one into view, so that every user can be reached.
TEST_F(KDSETriggerScreenFixture, UsageListScrollsToUsersBeyondItsBox) {
  AddCondition("Watched");  // 3
  constexpr int32_t kUsers = 20;
  for (int32_t i = 0; i < kUsers; ++i) AddTrigger(("T" + std::to_string(i)).c_str())->SetConditionWrapper(0, false, 3);
  OpenTriggers();
  ShowComponent(kSETSConditions);
  SelectLine(0);
  const UIRectangle& theComponents = Screen()->GetComponentList()->GetRectangle();
  const float theComponentRow = static_cast<float>(Screen()->GetComponentList()->GetPixelHeight()) + 4.0f;
  Editor()->DoubleClick(UIPoint{theComponents.mLeft + 5, theComponents.mTop + theComponentRow * 0.5f}, 0);
  Settle();
  KDSETSComponentUsageForm* theForm = Screen()->GetUsageForm();
  ASSERT_TRUE(gUIManager->IsFormOnStack(theForm));
  ASSERT_EQ(theForm->GetList()->GetData().size(), static_cast<size_t>(kUsers));
  const uint32_t theShown = theForm->GetList()->GetShownLineCount();
  // A condition of the test itself: if all 20 users fitted, the clicks would prove nothing about
  // scrolling.
  ASSERT_LT(theShown, static_cast<uint32_t>(kUsers));
  const UIRectangle& r = theForm->GetList()->GetRectangle();
  const float theRow = static_cast<float>(theForm->GetList()->GetPixelHeight()) + 4.0f;
  const UIPoint theLastShown{r.mLeft + 5, r.mTop + theRow * (static_cast<float>(theShown) - 0.5f)};
  // Clicks the same point again and again; a click there jumps to the user shown and scrolls the
  // next one in. The count of 20 ends the loop even if the list stops moving, and the checks below
  // then fail.
  for (int32_t i = 0; i < kUsers && Screen()->GetSelectedLine() != kUsers - 1; ++i) {
    theForm->MouseDown(theLastShown, 0);
    theForm->MouseUp(theLastShown, 0);
  }
  EXPECT_EQ(Screen()->GetCurrentComponent(), kSETSTriggers);
  EXPECT_EQ(Screen()->GetSelectedLine(), kUsers - 1);
}

struct KDTUGameCase {
  const char* mName;
  int32_t mAction;
  bool mAtArea;
  bool mObjectUses, mAreaUses;  ///< whether object 1 and area 2 list the effect
};

class KDTUGameUsageTest : public KDSETriggerScreenFixture, public ::testing::WithParamInterface<KDTUGameCase> {};

// Asks the lookup directly on the scenario, with no editor open. The effect names an object and an
// area at the same time, so a lookup that looked at the fields alone, without the action and its
// radio, would list it too often.
TEST_P(KDTUGameUsageTest, AGameEffectIsListedOnlyForThePlaceItUses) {
  const KDTUGameCase& c = GetParam();
  mManager->NewObject(1)->mName = UWideString("Gate");
  mManager->NewArea(2)->mName = UWideString("Yard");
  KDSMEffect* theEffect = mManager->NewEffect(1);
  theEffect->mName = UWideString("Game");
  theEffect->mCategory = kkdsmeGame;
  theEffect->mGameSubtype = c.mAction;
  theEffect->mAtArea = c.mAtArea ? 1 : 0;
  // Every place field names the two entries: only the one the action and
  // its radio use counts.
  theEffect->mArea = 2;
  theEffect->mTargetObject = 1;
  // Only action 4 gets a destination area. For the others it stays 0, so that an area match can
  // come from mArea alone.
  theEffect->mDestinationArea = c.mAction == 4 ? 2 : 0;
  const auto Users = [&](int32_t inComponent, int32_t inIndex) {
    std::vector<std::pair<int32_t, int32_t>> theUsers;
    for (const KDSETSUIComponentData& d : KDSETSComponentUsageForm::FindUsers(*mManager, inComponent, inIndex)) {
      theUsers.emplace_back(d.mComponent, d.mListIndex);
    }
    return theUsers;
  };
  const std::vector<std::pair<int32_t, int32_t>> theListed{{kSETSEffects, 0}}, theNone;
  EXPECT_EQ(Users(kSETSObjects, 1), c.mObjectUses ? theListed : theNone);
  EXPECT_EQ(Users(kSETSAreas, 2), c.mAreaUses ? theListed : theNone);
  // Another object or area is never listed.
  EXPECT_TRUE(Users(kSETSObjects, 2).empty());
  EXPECT_TRUE(Users(kSETSAreas, 3).empty());
}

// Actions 2 and 3 follow mAtArea: with it set the area is used, otherwise the object. Action 4
// uses its destination area although mAtArea is off. Actions 1 and 7 use no place, so neither
// entry lists them even though both fields are filled.
INSTANTIATE_TEST_SUITE_P(
    Places, KDTUGameUsageTest,
    ::testing::Values(KDTUGameCase{"CalamityInAnArea", 2, true, false, true},
                      KDTUGameCase{"CalamityAtAnObject", 2, false, true, false},
                      KDTUGameCase{"GraphicEffectInAnArea", 3, true, false, true},
                      KDTUGameCase{"GraphicEffectAtAnObject", 3, false, true, false},
                      KDTUGameCase{"CinematicOnItsArea", 4, false, false, true},
                      KDTUGameCase{"CycleTimeUsesNoPlace", 1, true, false, false},
                      KDTUGameCase{"WeatherUsesNoPlace", 7, false, false, false}),
    [](const ::testing::TestParamInfo<KDTUGameCase>& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace
