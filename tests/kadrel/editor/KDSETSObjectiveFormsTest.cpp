// The objective list and change forms opened from an objective effect:
// adding, editing, removing and moving objectives through the forms'
// controls and keys, with the interface thread's passes running the queued
// actions; objective effects keep pointing at the same objective.
#include <string>

#include "engine/tm/TMClock.h"

#include "kadrel/editor/KDEditorTestSupport.h"
#include "kadrel/editor/KDSETSEffect.h"
#include "kadrel/editor/KDSETSEffectType.h"
#include "kadrel/editor/KDSETSObjectiveForms.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/scenario/KDSMEffect.h"

namespace {

/// The forms the editor tests use, with forms 31 and 32 laid out as the game's.
std::string OFTestForms() {
  // Works on a copy, so the shared kSETestForms text stays unchanged for other tests.
  std::string theForms = kSETestForms;
  const std::string theObjectives = R"(
  <form id="31" name="Objective List">
    <control type="label" id="0" rect="240 130 320 20"/>
    <control type="listbox" id="1" rect="240 155 230 250" height="12"/>
    <control type="button" id="2" rect="480 155 80 26"/>
    <control type="button" id="3" rect="480 186 80 26"/>
    <control type="button" id="4" rect="480 217 80 26"/>
    <control type="button" id="5" rect="480 410 80 26"/>
    <control type="button" id="6" rect="480 260 80 26"/>
    <control type="button" id="7" rect="480 291 80 26"/>
  </form>
  <form id="32" name="Objective Change">
    <control type="label" id="0" rect="220 160 360 20"/>
    <control type="edit" id="1" rect="220 182 360 24" max="255"/>
    <control type="label" id="2" rect="220 212 360 20"/>
    <control type="edit" id="3" rect="220 234 360 120" max="1023"/>
    <control type="button" id="4" rect="480 390 100 28"/>
    <control type="checkbox" id="5" rect="220 365 20 20"/>
  </form>
)";
  // The two forms go in just before the last closing forms tag, so they become children of the
  // same root element. The text must contain that tag: without it rfind gives npos and insert
  // throws std::out_of_range.
  theForms.insert(theForms.rfind("</forms>"), theObjectives);
  return theForms;
}

// Sets objectives and effects directly in the scenario manager, then drives the forms and reads
// back both the model and the list. The accessors look their form or control up again on each call
// and don't check their casts, so call them only once the editor is open.
class KDSETSObjectiveFormsFixture : public KDSEEditorFixture {
 public:
  std::string Forms() const override { return OFTestForms(); }
  void SetUp() override {
    KDSEEditorFixture::SetUp();
    mStrings.SetString(13001, UWideString("<none>"));
    mStrings.SetString(30512, UWideString("<every>"));
    gWorld.mScenarioPlayerCount = 3;
  }

  KDSETriggerScreen* Screen() { return dynamic_cast<KDSETriggerScreen*>(Editor()->GetTabGroup(kSETabTriggers)); }
  KDSETSEControlSet& Controls() { return dynamic_cast<KDSETSEffect*>(Screen()->GetEditor(kSETSEffects))->GetControls(); }
  UIForm* Form(uint32_t inID) { return gUIManager->GetFormByID(inID); }
  UIListBoxBase* List() { return dynamic_cast<UIListBoxBase*>(Form(kSETSObjectiveListForm)->GetControlAt(kSETSOLList)); }
  /// A click as a pass makes it: the actions it queued run at the pass's end.
  void ClickAt(uint32_t inForm, uint32_t inPosition) {
    Click(*Form(inForm)->GetControlAt(inPosition));
    mInterface->PerformQueuedActions();
    Settle();
  }

  // The selector is the line in the effect's combo: 0 is no objective, 1 is every objective, and n
  // + 2 is the objective at index n. So 4 points at index 2, the third objective.
  KDSMEffect* AddObjectiveEffect(int32_t inSelector) {
    KDSMEffect* theEffect = mManager->NewEffect(mManager->GetFirstCameraEffect());
    theEffect->mName = UWideString("Goal");
    theEffect->mCategory = kkdsmePlayer;
    theEffect->mPlayerSubtype = 11;
    theEffect->mObjectiveSelector = inSelector;
    return theEffect;
  }
  // Adds to the model without going through the forms. The tests call it before OpenList, so the
  // list shows these objectives from the start.
  void AddObjectives(std::initializer_list<const char*> inNames) {
    for (const char* theName : inNames) mManager->AddObjective(KDPScenarioObjective{UWideString(theName), UWideString(), 0});
  }
  /// The Triggers tab on the effects, the first effect shown, form 31 opened.
  void OpenList() {
    OpenEditor();
    ClickTab(kSETabTriggers);
    Click(*Screen()->GetTabRadio(kSETSEffects));
    Choose(Screen()->GetComponentList(), 0);
    // A failed ASSERT here ends only this helper, not the test that called it.
    ASSERT_TRUE(Controls().mButtons[0]->IsShown());
    Click(*Controls().mButtons[0]);
    Settle();
    ASSERT_EQ(gUIManager->GetCurrentForm(), Form(kSETSObjectiveListForm));
  }
  // Setting the selection alone doesn't stand for a user's choice, so the changed trigger is fired
  // by hand with the line as its argument. On the objective list the tests only set the selection,
  // because its buttons act on the line that is current when they are clicked.
  static void Choose(UIListBoxBase* inList, int32_t inLine) {
    inList->SetCurrentSelection(inLine);
    inList->FireTrigger(kuitrChanged, static_cast<uintptr_t>(inLine));
  }
  // Reads the scenario's own objectives in order, not the list box, so a test can check the model
  // apart from what is displayed.
  std::vector<std::string> Names() {
    std::vector<std::string> theNames;
    for (const KDPScenarioObjective& o : mManager->mDescription.mObjectives) theNames.push_back(o.mName.ToUTF8());
    return theNames;
  }
  // GetCurrentSelection returns 0 on success and fills in the line; any other result is reported
  // as -1.
  int32_t ListLine() {
    int32_t theLine = -1;
    return List()->GetCurrentSelection(theLine) == 0 ? theLine : -1;
  }
};

TEST_F(KDSETSObjectiveFormsFixture, AddingToAnEmptyListOpensTheChangeFormOnTheNewObjective) {
  // Points at no objective; it is here only to give OpenList an effect to show.
  AddObjectiveEffect(0);
  OpenList();
  EXPECT_EQ(List()->GetLineCount(), 0u);
  ClickAt(kSETSObjectiveListForm, kSETSOLAdd);
  ASSERT_EQ(gUIManager->GetCurrentForm(), Form(kSETSObjectiveChangeForm));
  // The objective is already in the scenario while the change form is still open; OK then fills in
  // its name and help.
  ASSERT_EQ(mManager->mDescription.mObjectives.size(), 1u);
  UIForm* theChange = Form(kSETSObjectiveChangeForm);
  EXPECT_EQ(dynamic_cast<UIEditBox*>(theChange->GetControlAt(kSETSOCName))->GetText(0), "");
  EXPECT_TRUE(dynamic_cast<UICheckBox*>(theChange->GetControlAt(kSETSOCState))->GetChecked());
  dynamic_cast<UIEditBox*>(theChange->GetControlAt(kSETSOCName))->SetText("Cross the river");
  dynamic_cast<UIEditBox*>(theChange->GetControlAt(kSETSOCHelp))->SetText("Use the ford");
  ClickAt(kSETSObjectiveChangeForm, kSETSOCOK);
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(kSETSObjectiveListForm));
  EXPECT_EQ(Names(), std::vector<std::string>{"Cross the river"});
  EXPECT_EQ(mManager->mDescription.mObjectives[0].mHelp.ToUTF8(), "Use the ford");
  ASSERT_EQ(List()->GetLineCount(), 1u);
  // Looks for the name within the line, so other text around it doesn't matter.
  EXPECT_NE(List()->GetLine(0).find("Cross the river"), std::string::npos);
  EXPECT_EQ(ListLine(), 0);
}

TEST_F(KDSETSObjectiveFormsFixture, EditRenamesTheSelectedObjective) {
  AddObjectiveEffect(0);
  AddObjectives({"A", "B"});
  OpenList();
  List()->SetCurrentSelection(1);
  ClickAt(kSETSObjectiveListForm, kSETSOLEdit);
  UIForm* theChange = Form(kSETSObjectiveChangeForm);
  ASSERT_EQ(gUIManager->GetCurrentForm(), theChange);
  auto* theName = dynamic_cast<UIEditBox*>(theChange->GetControlAt(kSETSOCName));
  EXPECT_EQ(theName->GetText(0), "B");
  theName->SetText("Bee");
  ClickAt(kSETSObjectiveChangeForm, kSETSOCOK);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "Bee"}));
  // The selection survives the trip through the change form.
  EXPECT_EQ(ListLine(), 1);
}

TEST_F(KDSETSObjectiveFormsFixture, RemovingTheLastOfThreeSelectsLineOne) {
  AddObjectiveEffect(0);
  AddObjectives({"A", "B", "C"});
  OpenList();
  List()->SetCurrentSelection(2);
  ClickAt(kSETSObjectiveListForm, kSETSOLRemove);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(ListLine(), 1);
  List()->SetCurrentSelection(0);
  ClickAt(kSETSObjectiveListForm, kSETSOLRemove);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B"}));
  EXPECT_EQ(ListLine(), 0);
}

TEST_F(KDSETSObjectiveFormsFixture, ObjectiveEffectsFollowRemovals) {
  KDSMEffect* theEffect = AddObjectiveEffect(4);  // objective 2
  KDSMEffect* theEvery = AddObjectiveEffect(1);
  AddObjectives({"A", "B", "C"});
  OpenList();
  List()->SetCurrentSelection(1);
  ClickAt(kSETSObjectiveListForm, kSETSOLRemove);
  // Removing B shifts C from index 1 + 1 to index 1, so the selector drops from 4 to 3 and still
  // means C.
  EXPECT_EQ(theEffect->mObjectiveSelector, 3);
  List()->SetCurrentSelection(1);
  ClickAt(kSETSObjectiveListForm, kSETSOLRemove);
  // This time C itself is removed, so its effect falls back to 0, no objective. The selector 1
  // isn't tied to an index and stays.
  EXPECT_EQ(theEffect->mObjectiveSelector, 0);
  EXPECT_EQ(theEvery->mObjectiveSelector, 1);
}

TEST_F(KDSETSObjectiveFormsFixture, MovingDownSwapsTheObjectivesAndTheirEffects) {
  KDSMEffect* theFirst = AddObjectiveEffect(2);
  KDSMEffect* theSecond = AddObjectiveEffect(3);
  AddObjectives({"A", "B", "C"});
  OpenList();
  List()->SetCurrentSelection(0);
  ClickAt(kSETSObjectiveListForm, kSETSOLDown);
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "A", "C"}));
  // A went from index 0 to 1, so its effect goes from 2 to 3, while B's goes from 3 to 2. The
  // selection moves along with A, which lets the next click on Up undo the move.
  EXPECT_EQ(theFirst->mObjectiveSelector, 3);
  EXPECT_EQ(theSecond->mObjectiveSelector, 2);
  EXPECT_EQ(ListLine(), 1);
  ClickAt(kSETSObjectiveListForm, kSETSOLUp);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(ListLine(), 0);
  ClickAt(kSETSObjectiveListForm, kSETSOLUp);  // line 0: nothing
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
  List()->SetCurrentSelection(2);
  ClickAt(kSETSObjectiveListForm, kSETSOLDown);  // the last line: nothing
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(KDSETSObjectiveFormsFixture, HeldMoveRepeatsAfterASecondThenFourTimesASecond) {
  AddObjectives({"A", "B", "C", "D", "E"});
  AddObjectiveEffect(2);
  TMManualClock theClock(5000000);
  TMSetClock(&theClock);
  // The destructor unsets the clock however the test body ends. Declared after theClock, it is
  // destroyed first, so the global clock never points at a dead object.
  struct ClockBack {
    ~ClockBack() { TMSetClock(nullptr); }
  } theClockBack;
  OpenList();
  List()->SetCurrentSelection(0);
  UIControl* theDown = Form(kSETSObjectiveListForm)->GetControlAt(kSETSOLDown);
  const UIRectangle& r = theDown->GetRectangle();
  const UIPoint theMiddle{r.mLeft + r.mWidth / 2, r.mTop + r.mHeight / 2};
  // One interface pass: time advances, UpdateUI lets the held button notice it, and the queued
  // actions then carry out the moves. The result is the selected line, which follows the moved
  // objective.
  const auto Pass = [&](uint64_t inMilliseconds) {
    theClock.AdvanceMilliseconds(inMilliseconds);
    gUIManager->UpdateUI(0, 0);
    mInterface->PerformQueuedActions();
    return ListLine();
  };
  // The button is pressed through the form at its middle point and not released, since a complete
  // click couldn't show the repeat. Moves are expected at 0, 1000, 1250 and 1500 ms.
  Form(kSETSObjectiveListForm)->MouseDown(theMiddle, 0);
  EXPECT_EQ(Pass(0), 1);  // the press moves at once
  EXPECT_EQ(Pass(999), 1);
  EXPECT_EQ(Pass(1), 2);  // first repeat after 1000 ms
  EXPECT_EQ(Pass(249), 2);
  EXPECT_EQ(Pass(1), 3);  // then every 250 ms
  EXPECT_EQ(Pass(250), 4);
  Form(kSETSObjectiveListForm)->MouseUp(theMiddle, 0);
  EXPECT_EQ(Pass(1000), 4);  // let go: no more moves
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "C", "D", "E", "A"}));
}

// The parameter is a key code, with 0 standing for a click on the Exit button.
class KDSETSObjectiveExitTest : public KDSETSObjectiveFormsFixture, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(KDSETSObjectiveExitTest, EnterKeysLeaveLikeTheExitButton) {
  KDSMEffect* theEffect = AddObjectiveEffect(3);
  AddObjectives({"A", "B"});
  OpenList();
  // A new objective, to see the effect's combo refilled on leaving.
  ClickAt(kSETSObjectiveListForm, kSETSOLAdd);
  // The new objective is accepted without a name; it only has to raise the count to three.
  ClickAt(kSETSObjectiveChangeForm, kSETSOCOK);
  List()->SetCurrentSelection(0);
  ClickAt(kSETSObjectiveListForm, kSETSOLDown);  // B moves up: the effect follows
  ASSERT_EQ(theEffect->mObjectiveSelector, 2);
  if (GetParam() == 0) {
    ClickAt(kSETSObjectiveListForm, kSETSOLExit);
  } else {
    PressKey(GetParam(), {});
  }
  EXPECT_EQ(gUIManager->GetCurrentForm(), Editor());
  EXPECT_EQ(Controls().mCombos[1]->GetLineCount(), 5u);  // none, every, three objectives
  // B is now at index 0, so both the selector and the combo line are 0 + 2 = 2.
  EXPECT_EQ(Controls().mCombos[1]->GetSelectedLine(), 2);
  EXPECT_EQ(Controls().mCombos[1]->GetName(2), "B");
}

// The whole test runs once for each value, each time on a fresh fixture.
INSTANTIATE_TEST_SUITE_P(Keys, KDSETSObjectiveExitTest, ::testing::Values(0u, kSETSEnterKey, kSETSKeypadEnterKey));

}  // namespace
