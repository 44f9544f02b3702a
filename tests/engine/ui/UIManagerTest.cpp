// The interface framework: the form database reader, the form stack, input
// reaching controls and hot keys, the frame's copy, markup and layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

#include "engine/ge/GEFont.h"
#include "engine/ge/GEInputEvents.h"
#include "engine/ge/GEPointerDevice.h"
#include "engine/ge/GERecordingRasterizer.h"
#include "engine/is/ISKeyboard.h"
#include "engine/is/ISMouse.h"
#include "engine/ui/UIFontTable.h"
#include "engine/ui/UIFormDatabase.h"
#include "engine/ui/UILayoutUtility.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIRadioButton.h"
#include "engine/ui/UIBlinkingButton.h"
#include "engine/ui/UIEPolledEvent.h"
#include "engine/ui/UIMarkup.h"

namespace {

// Takes the form manager from database text to input and drawn items. The tests load either the
// sample file, which SampleForms reads from the source tree (an empty string if it cannot be
// opened), or a few lines of XML of their own. They push a form, then send events through the
// fixture's Pass or call the form's mouse methods directly, and read the outcome from the form
// stack, an event log or a draw list. Events are reference counted: a test hands one over and then
// drops its own reference.
std::string SampleForms() {
  std::ifstream theFile(std::string(ORVANE_SOURCE_DIR) + "/data/ui/forms.xml");
  std::ostringstream theText;
  theText << theFile.rdbuf();
  return theText.str();
}

TEST(UIFormDatabase, TheSampleFormsHoldWhatTheGameLooksFor) {
  std::map<uint32_t, UIFormRecord> theRecords;
  std::string theError;
  ASSERT_EQ(UIFormDatabase::Read(SampleForms(), theRecords, theError), keseOK) << theError;
  ASSERT_EQ(theRecords.count(12), 1u);
  const UIFormRecord& theLoading = theRecords.at(23);
  std::set<uint32_t> theIDs;
  std::map<uint32_t, float> theLefts;
  // One walk over the loading form gathers the identifiers of its status bars and the left edge of
  // each control, which the checks below look up by identifier.
  for (const UIControlRecord& theControl : theLoading.mControls) {
    if (theControl.mType == kuictStatusBar) theIDs.insert(theControl.mID);
    theLefts[theControl.mID] = theControl.mRectangle.mLeft;
    if (theControl.mID == 3) EXPECT_EQ(theControl.mType, kuictTextLabel);
  }
  EXPECT_EQ(theIDs.count(2), 1u);
  // A loaded game's rows (20 to 35), a new game's players in two columns
  // of four (36 to 39 on the left, 40 to 43 on the right).
  for (uint32_t theBar = 20; theBar <= 43; ++theBar) EXPECT_EQ(theIDs.count(theBar), 1u) << "bar " << theBar;
  // Pairs each left player bar with the one beside it, 36 with 40 up to 39 with 43. The left
  // column must also share one exact left edge.
  for (uint32_t theRow = 0; theRow < 4; ++theRow) {
    EXPECT_LT(theLefts[36 + theRow], theLefts[40 + theRow]) << "row " << theRow;
    EXPECT_EQ(theLefts[36 + theRow], theLefts[36]) << "row " << theRow;
  }
  std::set<uint32_t> theTypes;
  for (const UIControlRecord& theControl : theRecords.at(90).mControls) theTypes.insert(theControl.mType);
  // Form 90 has to show each built-in control type. The loop walks the numeric range of the
  // constants, so a type added between the first and the last also needs a control in that form.
  for (uint32_t theType = kuictButton; theType <= kuictPicture; ++theType) {
    EXPECT_EQ(theTypes.count(theType), 1u) << "type " << theType;
  }
  EXPECT_EQ(theTypes.count(1003), 1u) << "a game control type";
  // The screens and tables the game's own forms are built from.
  for (uint32_t theForm : {11u, 46u, 61u, 75u, 91u}) EXPECT_EQ(theRecords.count(theForm), 1u) << "form " << theForm;
  UIDatabaseTables theTables;
  // This reading also fills the background and font tables. It goes into the map the first reading
  // filled and still succeeds, so a form counts as a duplicate only within one text.
  ASSERT_EQ(UIFormDatabase::Read(SampleForms(), theRecords, theTables, theError), keseOK) << theError;
  for (uint32_t theTable : {13u, 195u}) EXPECT_EQ(theTables.mBackgrounds.count(theTable), 1u) << "background " << theTable;
  for (uint32_t theFont : {4u, 28u}) EXPECT_EQ(theTables.mFonts.count(theFont), 1u) << "font " << theFont;
  EXPECT_TRUE(theTables.mFonts.at(4).mBold);
}

// One text the reader must refuse. The name becomes part of the test's name, so it has to be
// unique and made of letters, digits or underscores.
struct BadDatabase {
  const char* mName;
  const char* mText;
};

class UIFormDatabaseRefusal : public ::testing::TestWithParam<BadDatabase> {};

TEST_P(UIFormDatabaseRefusal, RefusesTheWholeFile) {
  // Form 7 stands for records read earlier. Some of the texts hold a good form before the bad
  // part, such as the first form 1 in FormTwice, so a size of 1 afterwards shows that nothing is
  // stored until the whole text has passed.
  std::map<uint32_t, UIFormRecord> theRecords{{7, UIFormRecord{}}};
  std::string theError;
  EXPECT_EQ(UIFormDatabase::Read(GetParam().mText, theRecords, theError), keseCorruptData);
  EXPECT_FALSE(theError.empty());
  EXPECT_EQ(theRecords.size(), 1u) << "the old records stay";
}

// Several texts sit just past a limit: 4294967296 is 2 to the 32nd, one more than an identifier
// can hold, and 256 is one more than the largest opacity. In FontTwice the two entries differ in
// their attributes, yet the shared identifier alone makes them duplicates.
INSTANTIATE_TEST_SUITE_P(
    Files, UIFormDatabaseRefusal,
    ::testing::Values(
        BadDatabase{"NotXML", "<forms><form id=\"1\">"}, BadDatabase{"NoRoot", "<other/>"},
        BadDatabase{"FormWithoutID", "<forms><form/></forms>"},
        BadDatabase{"FormTwice", "<forms><form id=\"1\"/><form id=\"1\"/></forms>"},
        BadDatabase{"ControlTwice",
                    "<forms><form id=\"1\"><control type=\"button\" id=\"2\" rect=\"0 0 1 1\"/>"
                    "<control type=\"label\" id=\"2\" rect=\"0 0 1 1\"/></form></forms>"},
        BadDatabase{"UnknownType", "<forms><form id=\"1\"><control type=\"knob\" id=\"2\" rect=\"0 0 1 1\"/></form></forms>"},
        BadDatabase{"TypePastTheGame", "<forms><form id=\"1\"><control type=\"1027\" id=\"2\" rect=\"0 0 1 1\"/></form></forms>"},
        BadDatabase{"TypeBelowTheGame", "<forms><form id=\"1\"><control type=\"999\" id=\"2\" rect=\"0 0 1 1\"/></form></forms>"},
        BadDatabase{"ThreeNumbers", "<forms><form id=\"1\"><control type=\"button\" id=\"2\" rect=\"0 0 1\"/></form></forms>"},
        BadDatabase{"NotANumber", "<forms><form id=\"1\"><control type=\"button\" id=\"2\" rect=\"0 0 nan 1\"/></form></forms>"},
        BadDatabase{"FarOut", "<forms><form id=\"1\"><control type=\"button\" id=\"2\" rect=\"0 0 1e9 1\"/></form></forms>"},
        BadDatabase{"NegativeSize", "<forms><form id=\"1\"><control type=\"button\" id=\"2\" rect=\"0 0 -1 1\"/></form></forms>"},
        BadDatabase{"IDPast32Bits", "<forms><form id=\"4294967296\"/></forms>"},
        BadDatabase{"HeightPast128",
                    "<forms><form id=\"1\"><control type=\"label\" id=\"2\" rect=\"0 0 1 1\" height=\"129\"/></form></forms>"},
        BadDatabase{"UnknownTrigger",
                    "<forms><form id=\"1\"><control type=\"button\" id=\"2\" rect=\"0 0 1 1\">"
                    "<event trigger=\"hover\" pop=\"1\"/></control></form></forms>"},
        BadDatabase{"KeyPastNone", "<forms><form id=\"1\"><hotkey key=\"0x8000\"/></form></forms>"},
        BadDatabase{"StrayElement", "<forms><form id=\"1\"><widget/></form></forms>"},
        BadDatabase{"TableWithoutID", "<forms><backgroundtable colour=\"1 2 3\"/></forms>"},
        BadDatabase{"TableTwice", "<forms><backgroundtable id=\"13\"/><backgroundtable id=\"13\"/></forms>"},
        BadDatabase{"OpacityPast255", "<forms><backgroundtable id=\"13\" opacity=\"256\"/></forms>"},
        BadDatabase{"FontTwice", "<forms><font id=\"4\"/><font id=\"4\" bold=\"1\"/></forms>"}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

class UIManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // When a fatal check fails in SetUp, the test body does not run, so the tests can rely on the
    // sample forms being loaded.
    ASSERT_EQ(mManager.LoadDatabaseText(SampleForms()), keseOK);
    // UpdateUI is given only the pointer's position, so keys and buttons reach the forms through
    // these globals. They point at members of the fixture, and TearDown clears them before those
    // members are destroyed.
    gISKeyboard = &mKeyboard;
    gISMouse = &mMouse;
    mKeyboard.StartThread();
    mMouse.StartThread();
  }
  void TearDown() override {
    gISKeyboard = nullptr;
    gISMouse = nullptr;
  }
  /// One pass of input: the events, then the manager's update.
  void Pass(std::vector<GEInputEvent> inEvents) {
    // The whole batch goes to the keyboard, mouse events included, and the mouse gets its share
    // through it. The mouse must be updated before its position is read for UpdateUI, or the forms
    // would be given the position of the pass before.
    mKeyboard.Apply(inEvents);
    mMouse.Update();
    mManager.UpdateUI(mMouse.GetX(), mMouse.GetY());
  }
  // Leaves the button number at its default, which the tests use as the left button; a test that
  // needs another one sets mButton afterwards. It also serves for pointer moves.
  static GEInputEvent Button(GEInputEvent::Kind inKind, int32_t inX, int32_t inY, uint32_t inTime = 0) {
    GEInputEvent theEvent;
    theEvent.mKind = inKind;
    theEvent.mX = inX;
    theEvent.mY = inY;
    theEvent.mTime = inTime;
    return theEvent;
  }
  static GEInputEvent Key(uint32_t inKey, bool inDown = true) {
    GEInputEvent theEvent;
    theEvent.mKind = inDown ? GEInputEvent::kKeyDown : GEInputEvent::kKeyUp;
    theEvent.mKey = inKey;
    return theEvent;
  }

  // At 1024 × 768 the forms, designed for 800 × 600, are scaled by 1.28, so positions given to
  // Pass are window pixels and not the numbers in the XML. There is no rasterizer: these tests
  // stop at the draw list.
  UIManager mManager{nullptr, nullptr, 1024, 768, nullptr, 0};
  ISKeyboard mKeyboard;
  ISMouse mMouse;
};

TEST_F(UIManagerTest, TheStackPushesPopsAndPopsDownToAForm) {
  UIForm* theMain = mManager.GetFormByID(12);
  UIForm* theLoading = mManager.GetFormByID(23);
  UIForm* theSample = mManager.GetFormByID(90);
  ASSERT_NE(theMain, nullptr);
  // Asking twice gives the same object, so a form keeps its state while it is off the stack and a
  // pointer to it can be pushed again later.
  EXPECT_EQ(mManager.GetFormByID(12), theMain) << "made once";
  EXPECT_EQ(mManager.GetFormByID(9999), nullptr) << "a form the database lacks";
  mManager.Push(theMain, true);
  mManager.Push(theLoading, true);
  mManager.Push(theSample, true);
  EXPECT_TRUE(mManager.IsFormVisible(90));
  EXPECT_TRUE(mManager.IsFormOnStack(theMain));
  // The stack holds 12, 23 and 90. Popping to 12 removes the two above it and keeps 12 itself.
  mManager.PopTo(theMain, true);
  EXPECT_EQ(mManager.GetStackDepth(), 1u);
  mManager.PopTo(theSample, true);  // not on the stack: nothing
  EXPECT_EQ(mManager.GetCurrentForm(), theMain);
  // Swapping replaces the top form, so the depth stays at 1 and the main form is no longer
  // beneath: the next pop empties the stack.
  mManager.SwapForm(theLoading, true);
  EXPECT_EQ(mManager.GetStackDepth(), 1u);
  EXPECT_EQ(mManager.GetCurrentForm(), theLoading);
  mManager.Pop(true);
  EXPECT_FALSE(mManager.GetHasCurrentForm());
  mManager.Pop(true);  // an empty stack stays empty
  EXPECT_EQ(mManager.GetCurrentForm(), nullptr);
}

TEST_F(UIManagerTest, AClickedButtonOpensTheSampleFormWhereTypingGoesToTheEditBox) {
  // The button's scaled area runs from 384 to 640 across and from 320 to 371.2 down, which puts
  // the point 512, 345 used below well inside it.
  mManager.Push(mManager.GetFormByID(12), true);
  // Button 2 of the main screen: design 300,250 200x40, scaled by 1.28.
  Pass({Button(GEInputEvent::kButtonDown, 512, 345)});
  EXPECT_EQ(mManager.GetCurrentForm()->GetID(), 12u) << "a press alone does nothing";
  // The click counts only at the release, and only because the press before it, one pass earlier,
  // landed on the same button.
  Pass({Button(GEInputEvent::kButtonUp, 512, 345)});
  ASSERT_EQ(mManager.GetCurrentForm()->GetID(), 90u);
  // Clicks into the edit box, which gives it the typing that follows. Press and release in a
  // single batch still make a full click.
  Pass({Button(GEInputEvent::kButtonDown, 200, 170), Button(GEInputEvent::kButtonUp, 200, 170)});
  // Characters arrive already translated through UpdateTranslatedKey, while backspace comes as a
  // plain key event. The box has to take both routes: five letters less one leaves "hell".
  for (char theCharacter : std::string("hello")) mManager.UpdateTranslatedKey(static_cast<uint8_t>(theCharacter), 0);
  Pass({Key(kgeKeyBackspace)});
  auto* theEdit = mManager.GetCurrentForm()->GetControl<UIEditBox>(2);
  EXPECT_EQ(theEdit->GetText(), "hell");
  // Fifty more characters on top of the four would make 54; those past the limit are dropped and
  // the text stays as it was.
  for (int i = 0; i < 50; ++i) theEdit->CharacterTyped('x');
  EXPECT_EQ(theEdit->GetText().size(), 40u) << "the box's limit";
  // A press let go outside the button does nothing.
  Pass({Button(GEInputEvent::kButtonDown, 700, 170), Button(GEInputEvent::kButtonUp, 10, 10)});
  EXPECT_EQ(mManager.GetCurrentForm()->GetID(), 90u);
  // Escape is the sample form's hot key back.
  Pass({Key(kgeKeyEscape)});
  EXPECT_EQ(mManager.GetCurrentForm()->GetID(), 12u);
}

TEST_F(UIManagerTest, HotKeysMatchTheirExactModifiers) {
  mManager.Push(mManager.GetFormByID(12), true);
  // The main screen's F2 opens the sample form.
  constexpr uint32_t kF2 = 60;
  // Order within the batch matters: Ctrl goes down first, so it is already held when F2 arrives.
  Pass({Key(kgeKeyControl), Key(kF2)});
  EXPECT_EQ(mManager.GetCurrentForm()->GetID(), 12u) << "F2 with Ctrl is another key";
  // F2 is let go before it is pressed again, so the last event is a new press, and Ctrl is up by
  // then, which leaves F2 without modifiers.
  Pass({Key(kF2, false), Key(kgeKeyControl, false), Key(kF2)});
  EXPECT_EQ(mManager.GetCurrentForm()->GetID(), 90u);
}

// A new display mode: forms made at the old size take the new one, and a
// form made afterwards is laid out for it too.
TEST(UIControls, FormsAreLaidOutAgainForANewWindowSize) {
  UIManager theManager{nullptr, nullptr, 1024, 768, nullptr, 0};
  ASSERT_EQ(theManager.LoadDatabaseText(R"(<forms>
    <form id="1" name="Made before">
      <background id="3" rect="40 80 720 440"/>
      <background id="4"/>
      <control type="button" id="1" rect="100 500 200 50"/>
    </form>
    <form id="2" name="Made after">
      <control type="slider" id="7" rect="300 90 300 18" max="100"/>
    </form>
  </forms>)"),
            keseOK);
  UIForm* const theBefore = theManager.GetFormByID(1);
  ASSERT_NE(theBefore, nullptr);
  // The design position 100 times 1.28.
  EXPECT_EQ(theBefore->GetControlByID(1)->GetRectangle().mLeft, 128.0f);
  // Setting the size and laying the forms out are two calls, made in this order so that the layout
  // works with the new size.
  theManager.SetWindowSize(800, 600);
  theManager.LayOutFormsAgain();
  // At 800 × 600 the scale is 1, so the expected rectangles are the very numbers of the XML. They
  // are read after the new layout.
  const UIRectangle& theButton = theBefore->GetControlByID(1)->GetRectangle();
  EXPECT_EQ((std::array<float, 4>{theButton.mLeft, theButton.mTop, theButton.mWidth, theButton.mHeight}),
            (std::array<float, 4>{100, 500, 200, 50}));
  const UIRectangle& thePanel = theBefore->GetBackgroundByID(3)->GetRectangle();
  EXPECT_EQ((std::array<float, 4>{thePanel.mLeft, thePanel.mTop, thePanel.mWidth, thePanel.mHeight}),
            (std::array<float, 4>{40, 80, 720, 440}));
  const UIRectangle& theWhole = theBefore->GetBackgroundByID(4)->GetRectangle();
  EXPECT_EQ((std::array<float, 2>{theWhole.mWidth, theWhole.mHeight}), (std::array<float, 2>{800, 600}))
      << "a background without a size covers the new window";
  // This form is first made here, after the change of size. Laid out for the old window its slider
  // would start at 300 × 1.28 = 384.
  EXPECT_EQ(theManager.GetFormByID(2)->GetControlByID(7)->GetRectangle().mLeft, 300.0f);
}

TEST(UIControls, PopWithPushSwapsTheTopFormAndPushAlonePilesOnIt) {
  UIManager theManager{nullptr, nullptr, 800, 600, nullptr, 0};
  ASSERT_EQ(theManager.LoadDatabaseText(R"(<forms>
    <form id="1" name="Base"/>
    <form id="2" name="First">
      <control type="button" id="1" rect="0 0 100 40"><event trigger="released" pop="1" push="3"/></control>
      <control type="button" id="2" rect="0 50 100 40"><event trigger="released" push="3"/></control>
    </form>
    <form id="3" name="Second"/>
  </forms>)"),
            keseOK);
  theManager.Push(theManager.GetFormByID(1), true);
  UIForm* const theFirst = theManager.GetFormByID(2);
  // The first button swaps First for Second over Base, a depth of 2; the second button leaves
  // First in place under Second, a depth of 3.
  const struct {
    UIPoint mAt;
    uint32_t mDepth;
  } theCases[] = {{{50, 20}, 2u}, {{50, 70}, 3u}};
  for (const auto& theCase : theCases) {
    theManager.Push(theFirst, true);
    theFirst->MouseDown(theCase.mAt, 0);
    theFirst->MouseUp(theCase.mAt, 0);
    // In the swap this also shows the order: were the push done before the pop, the pop would take
    // away the new form instead of First.
    EXPECT_EQ(theManager.GetCurrentForm()->GetID(), 3u);
    EXPECT_EQ(theManager.GetStackDepth(), theCase.mDepth) << theCase.mAt.mY;
    while (theManager.GetStackDepth() > 1) theManager.Pop(false);
  }
}

TEST(UIControls, RightReleaseFiresItsOwnTriggerAndADisabledBoxIgnoresClicks) {
  UIManager theManager{nullptr, nullptr, 800, 600, nullptr, 0};
  ASSERT_EQ(theManager.LoadDatabaseText(R"(<forms>
    <form id="1" name="Buttons">
      <control type="button" id="1" rect="0 0 100 40"><event trigger="rightreleased" push="2"/></control>
      <control type="checkbox" id="2" rect="0 100 20 20"/>
    </form>
    <form id="2" name="Pushed"/>
  </forms>)"),
            keseOK);
  UIForm* const theForm = theManager.GetFormByID(1);
  theManager.Push(theForm, true);
  // The mouse calls go straight to the form, in design coordinates since the window is 800 × 600.
  // Button 0 is the left one and 1 the right one.
  theForm->MouseDown({50, 20}, 0);
  theForm->MouseUp({50, 20}, 0);
  EXPECT_EQ(theManager.GetCurrentForm(), theForm) << "a left click is not the right release";
  // Let go off the button: nothing.
  theForm->MouseDown({50, 20}, 1);
  theForm->MouseUp({500, 500}, 1);
  EXPECT_EQ(theManager.GetCurrentForm(), theForm);
  // Both halves of a right click are needed on the button itself; the attempt before this one was
  // let go at 500, 500 and did nothing.
  theForm->MouseDown({50, 20}, 1);
  theForm->MouseUp({50, 20}, 1);
  EXPECT_EQ(theManager.GetCurrentForm()->GetID(), 2u);
  theManager.Pop(false);
  auto* const theBox = theForm->GetControl<UICheckBox>(2);
  // The same click is made twice, first on the disabled box and then on the enabled one, so the
  // only difference between the two results is the enabled state.
  theBox->SetEnabled(false);
  theForm->MouseDown({10, 110}, 0);
  theForm->MouseUp({10, 110}, 0);
  EXPECT_FALSE(theBox->GetChecked());
  theBox->SetEnabled(true);
  theForm->MouseDown({10, 110}, 0);
  theForm->MouseUp({10, 110}, 0);
  EXPECT_TRUE(theBox->GetChecked());
}

TEST(UIControls, RadioButtonsOfTheDatabaseCheckOneOfTheirGroupAtATime) {
  UIManager theManager{nullptr, nullptr, 800, 600, nullptr, 0};
  ASSERT_EQ(theManager.LoadDatabaseText(R"(<forms>
    <form id="1" name="Radios">
      <control type="radio" id="1" rect="0 0 20 20" radiogroup="1"/>
      <control type="radio" id="2" rect="0 40 20 20" radiogroup="1"/>
      <control type="radio" id="3" rect="0 80 20 20" radiogroup="2"/>
    </form>
  </forms>)"),
            keseOK);
  UIForm* const theForm = theManager.GetFormByID(1);
  theManager.Push(theForm, true);
  // Gives one digit for each button in order of identifier, so a single comparison covers the
  // clicked button, the rest of its group and the other group. "101" means that the first and the
  // third are checked.
  const auto Checked = [theForm] {
    std::string theChecked;
    for (uint32_t theID : {1u, 2u, 3u}) theChecked += theForm->GetControl<UIRadioButton>(theID)->GetChecked() ? '1' : '0';
    return theChecked;
  };
  struct Click {
    float mY;
    const char* mChecked;
  };
  // The second of group 1, the third alone in group 2, the first of group
  // 1, and the first again (a click on a checked button leaves it checked).
  for (const Click& theClick : {Click{50, "010"}, Click{90, "011"}, Click{10, "101"}, Click{10, "101"}}) {
    theForm->MouseDown({10, theClick.mY}, 0);
    theForm->MouseUp({10, theClick.mY}, 0);
    EXPECT_EQ(Checked(), theClick.mChecked) << theClick.mY;
  }
}

// A click steps a combo box to its next line and a right click to the one
// before, both wrapping round and both firing its change; a click outside
// or of the middle button does nothing.
TEST(UIControls, AComboBoxStepsForwardOnAClickAndBackOnARightClick) {
  UIManager theManager{nullptr, nullptr, 800, 600, nullptr, 0};
  ASSERT_EQ(theManager.LoadDatabaseText(R"(<forms>
    <form id="1" name="Combo"><control type="combobox" id="1" rect="0 0 100 20"/></form>
  </forms>)"),
            keseOK);
  UIForm* const theForm = theManager.GetFormByID(1);
  theManager.Push(theForm, true);
  auto* const theCombo = theForm->GetControl<UIComboBox>(1);
  ASSERT_NE(theCombo, nullptr);
  for (const char* theLine : {"new", "saved", "scenario"}) theCombo->AppendLine(theLine);
  struct Step {
    int32_t mFrom;
    uint32_t mButton;
    UIPoint mAt;
    int32_t mTo;
  };
  // Three lines have the indexes 0 to 2, and -1 means that none is chosen. From -1 a left click
  // goes to 0 and a right click to 2, so both directions enter the list at their own end. From 2
  // forward gives 0, and from 0 back gives 2.
  const Step kSteps[] = {{-1, 0, {50, 10}, 0}, {0, 0, {50, 10}, 1},  {2, 0, {50, 10}, 0},  {0, 1, {50, 10}, 2},
                         {2, 1, {50, 10}, 1},  {-1, 1, {50, 10}, 2}, {1, 1, {500, 500}, 1}, {1, 2, {50, 10}, 1}};
  for (const Step& theStep : kSteps) {
    SCOPED_TRACE(::testing::Message() << theStep.mFrom << " button " << theStep.mButton);
    // Each step sets its own starting line, so the steps do not depend on one another and can be
    // reordered.
    theCombo->SetCurrentSelection(theStep.mFrom);
    theForm->MouseDown(theStep.mAt, theStep.mButton);
    theForm->MouseUp(theStep.mAt, theStep.mButton);
    int32_t theSelection = -1;
    theCombo->GetCurrentSelection(theSelection);
    EXPECT_EQ(theSelection, theStep.mTo);
  }
}

// A button's pictures lie over its face and under its text: the normal one
// while it rests, the pressed one while held (the normal one when it has
// none); a combo box shows its empty text only while no line is chosen.
TEST(UIControls, AButtonDrawsItsPictureForItsStateAndAComboBoxItsEmptyText) {
  // The hook draws nothing: the test only asks which hook is in the list and where.
  struct Hook : UIDrawHook {
    void Draw(GERasterizer&, uint32_t) const override {}
  };
  const auto theNormal = std::make_shared<Hook>();
  const auto thePressed = std::make_shared<Hook>();
  UIControlRecord theRecord;
  theRecord.mText = "Map";
  UIButton theButton(nullptr, theRecord, {0, 0, 80, 40});
  // Returns the kinds of the items in drawing order, and the hook of the second item if it has
  // one. The size is checked first, because a list with a single item has no second one to look
  // at.
  const auto Drawn = [&theButton] {
    UIDrawList theItems;
    theButton.CopyData(theItems);
    std::vector<std::string> theKinds;
    for (const UIDrawItem& theItem : theItems) {
      theKinds.push_back(theItem.mKind == UIDrawItem::kHook ? "hook" : theItem.mKind == UIDrawItem::kText ? "text" : "back");
    }
    return std::make_pair(theKinds, theItems.size() > 1 && theItems[1].mKind == UIDrawItem::kHook ? theItems[1].mHook : nullptr);
  };
  EXPECT_EQ(Drawn().first, (std::vector<std::string>{"back", "text"}));
  theButton.SetPictures(theNormal, thePressed);
  EXPECT_EQ(Drawn().first, (std::vector<std::string>{"back", "hook", "text"}));
  EXPECT_EQ(Drawn().second, theNormal);
  // The button stays held until the MouseUp further down, so the pictures are changed under a held
  // button and the very next copy has to follow.
  theButton.MouseDown({10, 10}, 0);
  EXPECT_EQ(Drawn().second, thePressed);
  theButton.SetPictures(theNormal, nullptr);
  EXPECT_EQ(Drawn().second, theNormal) << "held without a pressed picture";
  // The button is let go and both pictures are taken away, which must bring back the plain list of
  // back and text rather than leave an empty hook in it.
  theButton.MouseUp({10, 10}, 0, true);
  theButton.SetPictures(nullptr, nullptr);
  EXPECT_EQ(Drawn().first, (std::vector<std::string>{"back", "text"}));

  UIComboBox theCombo(nullptr, theRecord, {0, 0, 100, 20});
  theCombo.AppendLine("Plains");
  theCombo.SetEmptyText("Other maps");
  // Joins the texts of all the items, so an unexpected extra text would fail the comparison too.
  // The record's own text "Map" is not expected: the combo box does not draw it.
  const auto Texts = [&theCombo] {
    UIDrawList theItems;
    theCombo.CopyData(theItems);
    std::string theText;
    for (const UIDrawItem& theItem : theItems) {
      if (theItem.mKind == UIDrawItem::kText) theText += theItem.mText;
    }
    return theText;
  };
  // Adding a line does not choose it, so the box still shows its empty text here.
  EXPECT_EQ(Texts(), "Other maps");
  theCombo.SetCurrentSelection(0);
  EXPECT_EQ(Texts(), "Plains");
  theCombo.SetCurrentSelection(-1);
  theCombo.SetEmptyText("");
  EXPECT_EQ(Texts(), "");
}

// A typed character walks the lines that start with it, from the one after
// the selection round to the selection, letters in either case and colour
// codes not counted; each line found fires the list's change as a click
// does, and a character no line starts with changes and fires nothing.
TEST(UIControls, ATypedCharacterSelectsTheNextLineThatStartsWithItAndFiresTheChange) {
  UIManager theManager{nullptr, nullptr, 800, 600, nullptr, 0};
  ASSERT_EQ(theManager.LoadDatabaseText(R"(<forms>
    <form id="1" name="List"><control type="listbox" id="1" rect="0 0 100 200"/></form>
  </forms>)"),
            keseOK);
  UIForm* const theForm = theManager.GetFormByID(1);
  theManager.Push(theForm, true);
  auto* const theList = theForm->GetControl<UIListBox>(1);
  ASSERT_NE(theList, nullptr);
  // The É is written as its two UTF-8 bytes. The string is split after them because a hex escape
  // takes every hex digit that follows and would swallow the "c" of "claireur".
  for (const char* theLine : {"Spearman", "archer", "/r255/g0/b0#Scout", "Bowman", "\xC3\x89" "claireur", "2: Sapper"}) {
    theList->AppendLine(theLine);
  }
  std::vector<int32_t> theFired;
  // Logs the argument of each firing, which for this list is the index of the line now selected.
  struct UIChangeLog : UIEvent {
    explicit UIChangeLog(std::vector<int32_t>& inLog) : mLog(inLog) {}
    int32_t ProcessEvent(UIForm*, uintptr_t inArgument) override {
      mLog.push_back(static_cast<int32_t>(inArgument));
      return kuieDone;
    }
    std::vector<int32_t>& mLog;
  };
  auto* const theEvent = new UIChangeLog(theFired);
  // The list keeps a reference of its own, so the test can release its one at once.
  theList->SetTriggerEvent(kuitrChanged, theEvent);
  theEvent->Dereference();
  struct Key {
    int32_t mFrom;
    uint32_t mCharacter;
    int32_t mTo;   ///< the selection after the key
    bool mTaken;
  };
  const Key kKeys[] = {
      {-1, 's', 0, true},   // nothing selected: the search starts at the first line
      {0, 'S', 2, true},    // the next one, upper case alike, its colour code skipped
      {2, 's', 0, true},    // past the last "s" line round to the first
      {3, 'a', 1, true},    // a lower-case line for a lower-case letter
      {1, 'A', 1, true},    // the only line of its letter is found again
      {0, 0xE9, 4, true},   // a Latin-1 capital found by its small letter
      {0, '2', 5, true},    // a sorted line's number
      {3, 'z', 3, false},   // no line: the selection stays
      {3, ' ', 3, false},   // a space names no line
      {3, 0x7F, 3, false},  // nor a control code
  };
  for (const Key& theKey : kKeys) {
    SCOPED_TRACE(::testing::Message() << theKey.mFrom << " '" << theKey.mCharacter << "'");
    // The log is cleared after the selection is set, so that only what the key itself fires is
    // compared.
    theList->SetCurrentSelection(theKey.mFrom);
    theFired.clear();
    EXPECT_EQ(theList->CharacterTyped(theKey.mCharacter), theKey.mTaken);
    int32_t theSelection = -1;
    theList->GetCurrentSelection(theSelection);
    EXPECT_EQ(theSelection, theKey.mTo);
    EXPECT_EQ(theFired, theKey.mTaken ? std::vector<int32_t>{theKey.mTo} : std::vector<int32_t>{});
  }
  theList->DeleteAllEntries();
  EXPECT_FALSE(theList->CharacterTyped('s')) << "an empty list";
  EXPECT_TRUE(theFired.empty());
}

/// Writes what it ran for into a shared log.
class UILoggingEvent : public UIEvent {
 public:
  // The log is held by reference and must outlive the event. A name is given so that several
  // events can share one log.
  UILoggingEvent(std::vector<std::string>& inLog, std::string inName) : mLog(inLog), mName(std::move(inName)) {}
  // An entry is the name, the form's identifier and the argument, such as "first 12 5". An event
  // run without a form writes 0 for the identifier.
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override {
    mLog.push_back(mName + " " + std::to_string(inForm != nullptr ? inForm->GetID() : 0) + " " +
                   std::to_string(inArgument));
    return kuieDone;
  }

 private:
  std::vector<std::string>& mLog;
  std::string mName;
};

// The form's pressed event fires for its own button wherever the press
// lands, before the control under it takes the press, and knows the point.
TEST(UIControls, AFormsPressedEventSeesEveryPressOfItsButtonFirst) {
  UIManager theManager{nullptr, nullptr, 800, 600, nullptr, 0};
  ASSERT_EQ(theManager.LoadDatabaseText(R"(<forms>
    <form id="1" name="Box"><control type="checkbox" id="2" rect="0 100 20 20"/></form>
  </forms>)"),
            keseOK);
  UIForm* const theForm = theManager.GetFormByID(1);
  theManager.Push(theForm, true);
  std::vector<std::string> theLog;
  auto* const theEvent = new UILoggingEvent(theLog, "pressed");
  theForm->SetMouseButtonPressedEvent(0, theEvent);
  theEvent->Dereference();
  theForm->MouseDown({10, 110}, 0);
  theForm->MouseUp({10, 110}, 0);
  EXPECT_TRUE(theForm->GetControl<UICheckBox>(2)->GetChecked()) << "the control still takes the press";
  // A right click in the same form adds no entry, since the event was set for button 0 alone.
  theForm->MouseDown({400, 300}, 1);
  theForm->MouseUp({400, 300}, 1);
  theForm->MouseDown({400, 300}, 0);
  EXPECT_EQ(theLog, (std::vector<std::string>{"pressed 1 0", "pressed 1 0"})) << "the right button has no event";
  // The form remembers the latest press, at 400, 300, and no longer the first one at 10, 110. An
  // event that needs the place can ask its form, as the argument it receives is 0.
  EXPECT_EQ(theForm->GetPressPoint().mX, 400.0f);
  EXPECT_EQ(theForm->GetPressPoint().mY, 300.0f);
  // Null takes the event away: the press that follows leaves the log at two entries.
  theForm->SetMouseButtonPressedEvent(0, nullptr);
  theForm->MouseUp({400, 300}, 0);
  theForm->MouseDown({400, 300}, 0);
  EXPECT_EQ(theLog.size(), 2u);
}

/// A label's rolling text: it comes in at the bottom edge at the first tick,
/// only lines wholly inside the label are drawn, and the label fires its
/// end once, when the last line has left the top edge.
TEST(UIControls, ARollingLabelRisesWithTheClockAndFiresItsEndOnce) {
  UIControlRecord theRecord;
  theRecord.mPixelHeight = 8;  // lines 10 pixels apart
  theRecord.mBackColour.mAlpha = 0.0f;
  UITextLabel theLabel(nullptr, theRecord, {0, 100, 200, 40});
  theLabel.SetText("one\ntwo\nthree\nfour");
  std::vector<std::string> theLog;
  auto* const theEnd = new UILoggingEvent(theLog, "end");
  theLabel.SetTriggerEvent(kuitrScrollFinished, theEnd);
  theEnd->Dereference();
  const auto Drawn = [&theLabel] {
    UIDrawList theItems;
    theLabel.CopyData(theItems);
    std::vector<std::pair<std::string, float>> theLines;
    for (const UIDrawItem& theItem : theItems) {
      if (theItem.mKind == UIDrawItem::kText) theLines.emplace_back(theItem.mText, theItem.mRectangle.mTop);
    }
    return theLines;
  };
  using Lines = std::vector<std::pair<std::string, float>>;
  EXPECT_EQ(Drawn().size(), 4u) << "not rolling: the whole text from the top";

  // From "two": 40 pixels of label and 3 lines of 10, 70 pixels in 7 s.
  theLabel.ScrollText(7000, 1);
  // The first tick fixes the start of the roll, whatever the clock shows, and later times count
  // from it. The text then begins at the label's bottom edge, 100 + 40 = 140.
  theLabel.Tick(5000, {});
  EXPECT_TRUE(Drawn().empty()) << "at the bottom edge when the roll starts";
  // "four" would lie from 135 to 145, past the bottom edge at 140, so it is left out until it
  // fits.
  theLabel.Tick(5000 + 2500, {});  // risen 25 pixels: "two" at 115, "three" at 125
  EXPECT_EQ(Drawn(), (Lines{{"two", 115.0f}, {"three", 125.0f}}));
  // "two" is now at 140 - 47 = 93, above the top edge at 100, while "three" and "four" follow at
  // 103 and 113.
  theLabel.Tick(5000 + 4700, {});  // risen 47: "two" is cut at the top edge
  EXPECT_EQ(Drawn(), (Lines{{"three", 103.0f}, {"four", 113.0f}}));
  EXPECT_TRUE(theLog.empty());
  EXPECT_TRUE(theLabel.IsScrolling());
  theLabel.Tick(5000 + 7000, {});
  EXPECT_EQ(theLog, (std::vector<std::string>{"end 0 0"}));
  EXPECT_FALSE(theLabel.IsScrolling());
  // A finished roll leaves the label empty; the text does not come back by itself.
  EXPECT_TRUE(Drawn().empty());
  theLabel.Tick(5000 + 9000, {});
  EXPECT_EQ(theLog.size(), 1u) << "the end fires once";
  // A time of 0 ends the rolling state, and the label goes back to drawing all its lines from the
  // top.
  theLabel.ScrollText(0, 0);
  EXPECT_EQ(Drawn().size(), 4u) << "a stopped roll shows the text again";
}

/// Queues a further event while the queue runs.
class UIRequeueingEvent : public UILoggingEvent {
 public:
  // Keeps its own reference to the log, because the one in the base class is private.
  UIRequeueingEvent(UIManager& inManager, std::vector<std::string>& inLog) : UILoggingEvent(inLog, "first"),
                                                                             mManager(inManager), mLog(inLog) {}
  // Adds to the queue from inside the queue's own run, so UpdateUI has to cope with a queue that
  // grows while it works through it. The new event belongs to the queue once this method has
  // released it.
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override {
    UILoggingEvent::ProcessEvent(inForm, inArgument);
    UIEvent* const theLater = new UILoggingEvent(mLog, "later");
    mManager.QueuePendingEvent(theLater, nullptr, 0);
    theLater->Dereference();
    return kuieDone;
  }

 private:
  UIManager& mManager;
  std::vector<std::string>& mLog;
};

TEST_F(UIManagerTest, PendingEventsRunAtTheNextUpdateInOrderAndWhatTheyQueueWaitsAPass) {
  std::vector<std::string> theLog;
  UIEvent* const theFirst = new UIRequeueingEvent(mManager, theLog);
  UIEvent* const theSecond = new UILoggingEvent(theLog, "second");
  // Queued with a form and an argument, both of which come back in the log as "12 5"; the second
  // event has neither and logs zeros.
  mManager.QueuePendingEvent(theFirst, mManager.GetFormByID(12), 5);
  mManager.QueuePendingEvent(theSecond, nullptr, 0);
  // The queue keeps its own references: the callers' go at once.
  theFirst->Dereference();
  theSecond->Dereference();
  EXPECT_TRUE(theLog.empty()) << "nothing runs before the update";
  EXPECT_EQ(mManager.GetPendingEventCount(), 2u);
  Pass({});
  // If the event queued during the run were taken in the same pass, a third entry would stand
  // here.
  EXPECT_EQ(theLog, (std::vector<std::string>{"first 12 5", "second 0 0"}));
  EXPECT_EQ(mManager.GetPendingEventCount(), 1u) << "queued while the queue ran";
  Pass({});
  EXPECT_EQ(theLog.back(), "later 0 0");
  EXPECT_EQ(mManager.GetPendingEventCount(), 0u);
  Pass({});
  EXPECT_EQ(theLog.size(), 3u) << "each ran once";
}

TEST_F(UIManagerTest, APendingEventLeftAtTheEndIsLetGo) {
  std::vector<std::string> theLog;
  UIEvent* const theEvent = new UILoggingEvent(theLog, "never");
  // The count goes from 1 to 2 here and to 3 with the queue's reference. The manager's end takes
  // it back to 2, so the release after the block reports 1. Without this extra reference the event
  // could not be looked at that late.
  theEvent->Reference();
  {
    UIManager theManager{nullptr, nullptr, 800, 600, nullptr, 0};
    theManager.QueuePendingEvent(theEvent, nullptr, 0);
  }
  // Only this test's own reference is left: a second release frees it.
  EXPECT_EQ(theEvent->Dereference(), 1);
  EXPECT_TRUE(theLog.empty());
  theEvent->Dereference();
}

/// Counts its polls.
class UICountingPoll : public UIEPolledEvent {
 public:
  // Poll is protected, so the test reaches it through ProcessEvent, which decides at each firing
  // whether a poll is due.
  explicit UICountingPoll(uint32_t inInterval) : UIEPolledEvent(inInterval) {}
  uint32_t mPolls = 0;

 protected:
  int32_t Poll(UIForm*, uintptr_t) override {
    ++mPolls;
    return kuieDone;
  }
};

TEST(UIEPolledEvent, PollsAtTheFirstFiringThenEveryIntervalFirings) {
  // Seven firings with an interval of 3 poll at the first, fourth and seventh, three times. An
  // interval of 10 polls at the first firing only, and 0 behaves like 1, with a poll at each
  // firing.
  const struct {
    uint32_t mInterval;
    uint32_t mPollsInSeven;
  } theCases[] = {{0, 7}, {1, 7}, {3, 3}, {10, 1}};
  for (const auto& theCase : theCases) {
    UICountingPoll theEvent(theCase.mInterval);
    for (int i = 0; i < 7; ++i) theEvent.ProcessEvent(nullptr, 0);
    EXPECT_EQ(theEvent.mPolls, theCase.mPollsInSeven) << "interval " << theCase.mInterval;
  }
}

/// A screen's state that notes when it goes.
class UINotingFormManager : public UIFormManager {
 public:
  // The counter is held by reference and raised in the destructor, so it has to outlive the form
  // that owns this object.
  explicit UINotingFormManager(int& inGone) : mGone(inGone) {}
  ~UINotingFormManager() override { ++mGone; }

 private:
  int& mGone;
};

TEST(UIForm, TheFormKeepsItsManagerUntilReplacedOrGone) {
  // Declared outside the block, so it can still be read after the manager and its form are gone.
  int theGone = 0;
  {
    UIManager theManager{nullptr, nullptr, 800, 600, nullptr, 0};
    ASSERT_EQ(theManager.LoadDatabaseText(R"(<forms><form id="1" name="Base"/></forms>)"), keseOK);
    UIForm* const theForm = theManager.GetFormByID(1);
    EXPECT_EQ(theForm->GetFormManager(), nullptr);
    theForm->SetFormManager(std::make_unique<UINotingFormManager>(theGone));
    auto theSecond = std::make_unique<UINotingFormManager>(theGone);
    // The plain pointer is taken before the move, since theSecond is empty afterwards.
    UIFormManager* const theKept = theSecond.get();
    theForm->SetFormManager(std::move(theSecond));
    EXPECT_EQ(theGone, 1) << "the one replaced";
    EXPECT_EQ(theForm->GetFormManager(), theKept);
  }
  EXPECT_EQ(theGone, 2) << "the form's own went with it";
}

TEST_F(UIManagerTest, TheFrameCopiesTheStackAndKnowsWhatChanged) {
  UIForm* theLoading = mManager.GetFormByID(23);
  mManager.Push(theLoading, true);
  // Each copy rebuilds the draw list and works out what has changed since the copy before. The
  // first covers the whole window, as the form is new.
  mManager.CopyData();
  ASSERT_EQ(mManager.GetDirtyRectangles().size(), 1u);
  EXPECT_EQ(mManager.GetDirtyRectangles()[0], (UIRectangle{0, 0, 1024, 768})) << "a new form draws whole";
  EXPECT_FALSE(mManager.GetDrawList().empty());
  // Nothing has changed since the last copy, so no rectangle needs to be drawn again.
  mManager.CopyData();
  EXPECT_TRUE(mManager.GetDirtyRectangles().empty());
  auto* theBar = theLoading->GetControl<UIStatusBar>(2);
  // 150 is above the bar's range and is cut to 100. That change alone makes the bar's own
  // rectangle, and nothing else of the form, due for drawing.
  theBar->SetValue(150);
  EXPECT_EQ(theBar->GetValue(), 100);
  mManager.CopyData();
  ASSERT_EQ(mManager.GetDirtyRectangles().size(), 1u);
  EXPECT_EQ(mManager.GetDirtyRectangles()[0], theBar->GetRectangle());
  // The full bar is drawn over its back at its whole width.
  int theFull = 0;
  for (const UIDrawItem& theItem : mManager.GetDrawList()) {
    // Looks for the bar's filled part by its colour and by a rectangle equal to the whole bar. At
    // a lower value the filled part would be narrower and not match, so a count of 1 means full
    // and drawn once.
    if (theItem.mRectangle == theBar->GetRectangle() && theItem.mColour == UIColour{80 / 255.0f, 180 / 255.0f, 80 / 255.0f, 1}) {
      ++theFull;
    }
  }
  EXPECT_EQ(theFull, 1);
}

TEST_F(UIManagerTest, AFormThatCoversTheWindowHidesTheFormsUnderIt) {
  // The main screen's texts would otherwise be drawn over the covering
  // form, as every text is drawn after every polygon.
  UIForm* theMain = mManager.GetFormByID(12);
  UIForm* theLoading = mManager.GetFormByID(23);
  ASSERT_NE(theMain, nullptr);
  ASSERT_NE(theLoading, nullptr);
  mManager.Push(theMain, true);
  mManager.Push(theLoading, true);
  // Makes a fresh copy at each call, so the count reflects the stack and the flags as they are at
  // that moment.
  const auto Count = [this] {
    mManager.CopyData();
    return mManager.GetDrawList().size();
  };
  UIDrawList theMainAlone;
  // Each form's own list gives its item count. The manager's list can then be checked as a sum,
  // without fixed numbers that would break when the sample forms change.
  theMain->CopyData(theMainAlone);
  ASSERT_FALSE(theMainAlone.empty());
  UIDrawList theLoadingAlone;
  theLoading->CopyData(theLoadingAlone);
  EXPECT_EQ(Count(), theMainAlone.size() + theLoadingAlone.size()) << "both drawn, bottom first";
  // The flag is set on the covering form, not on the one beneath, and clearing it further down
  // brings the main form back.
  theLoading->SetCoversFormsBelow(true);
  EXPECT_EQ(Count(), theLoadingAlone.size()) << "the covered form is left out";
  // A form over the covering one still lets it show through.
  mManager.Push(mManager.GetFormByID(90), true);
  UIDrawList theSampleAlone;
  mManager.GetFormByID(90)->CopyData(theSampleAlone);
  // The top form and the covering one are both drawn, while the main form stays hidden two levels
  // down.
  EXPECT_EQ(Count(), theLoadingAlone.size() + theSampleAlone.size());
  mManager.Pop(true);
  theLoading->SetCoversFormsBelow(false);
  EXPECT_EQ(Count(), theMainAlone.size() + theLoadingAlone.size());
}

/// The interface's flat drawing in order: "fill <left> <top>" and "text <text>".
class UIRecordingPainter : public GEInterfacePainter {
 public:
  // Registers itself as the painter for all rasterizers while it lives, and the destructor sets
  // that back to none. Two of these at once would disturb each other, so a test makes just one.
  UIRecordingPainter() { GERasterizer::SetInterfacePainter(this); }
  ~UIRecordingPainter() override { GERasterizer::SetInterfacePainter(nullptr); }
  void FillRectangle(float inLeft, float inTop, float, float, const float (&)[4]) override {
    // The position is cut to whole pixels, so that the text of a call can be compared exactly.
    // Size and colour are not recorded.
    mCalls.push_back("fill " + std::to_string(static_cast<int>(inLeft)) + " " + std::to_string(static_cast<int>(inTop)));
  }
  void DrawText(const std::string& inText, const std::string&, uint32_t, float, float, const float (&)[4]) override {
    mCalls.push_back("text " + inText);
  }
  std::vector<std::string> mCalls;
};

// A form opened over another hides what it covers of the one beneath, texts
// as well as panels: the lower form's texts come before the upper form's
// panel, the top form's texts after every polygon of the frame.
TEST(UIControls, AFormOverAnotherHidesItsTextsUnderItsPanel) {
  // The rasterizer and the painter are declared before the manager and so are destroyed after it,
  // which keeps both usable for as long as the manager may draw.
  GERecordingRasterizer theRasterizer;
  UIRecordingPainter thePainter;
  UIManager theManager{&theRasterizer, nullptr, 800, 600, nullptr, 0};
  ASSERT_EQ(theManager.LoadDatabaseText(R"(<forms>
    <form id="1" name="Beneath">
      <background id="1" rect="0 0 800 600" colour="10 10 10"/>
      <control type="label" id="1" rect="100 100 200 20" text="Beneath" back="none"/>
    </form>
    <form id="2" name="Over">
      <background id="1" rect="50 50 400 300" colour="30 34 58"/>
      <control type="label" id="1" rect="60 60 200 20" text="Over" back="none"/>
    </form>
  </forms>)"),
            keseOK);
  // Runs one full frame in its fixed order: the copy first, because the two drawing calls work
  // from it, then the polygons, then the texts of the top form. The calls are cleared first, so
  // each result holds one frame only.
  const auto Frame = [&] {
    thePainter.mCalls.clear();
    theManager.CopyData();
    theManager.DrawPolygons();
    theManager.DrawTextA();
    return thePainter.mCalls;
  };
  const auto At = [](const std::vector<std::string>& inCalls, const std::string& inCall) {
    // Gives the place of a call in the frame. One that is missing gives the length of the list,
    // and so counts as later than each call that is there.
    return std::find(inCalls.begin(), inCalls.end(), inCall) - inCalls.begin();
  };
  theManager.Push(theManager.GetFormByID(1), true);
  const std::vector<std::string> theAlone = Frame();
  EXPECT_EQ(theAlone, (std::vector<std::string>{"fill 0 0", "text Beneath"}));
  theManager.Push(theManager.GetFormByID(2), true);
  const std::vector<std::string> theBoth = Frame();
  ASSERT_EQ(theBoth.size(), 4u);
  EXPECT_LT(At(theBoth, "fill 0 0"), At(theBoth, "text Beneath"));
  // The upper panel covers 50 to 450 across and 50 to 350 down, and so hides the text at 100, 100.
  // For that the lower form's text has to be drawn along with the polygons, before the panel.
  EXPECT_LT(At(theBoth, "text Beneath"), At(theBoth, "fill 50 50")) << "the lower text shows through the panel";
  EXPECT_LT(At(theBoth, "fill 50 50"), At(theBoth, "text Over"));
  // Back on the lower form alone, its texts are the top form's again.
  theManager.Pop(true);
  EXPECT_EQ(Frame(), theAlone);
}

TEST(UIMarkup, ColoursAlignmentAndDefault) {
  const UIColour kWhite{1, 1, 1, 1};
  // "/r255/g0/b0#" turns "b" red and "/fd" returns to the default for "c". The second line begins
  // with the code "/ar" followed by the word "right"; as 300 is no valid channel, the whole colour
  // code after it stays in the text.
  const auto theLines = UIMarkup::Parse("a/r255/g0/b0#b/fdc\n/arright/r300/g0/b0#x", kWhite);
  ASSERT_EQ(theLines.size(), 2u);
  const std::vector<UIMarkupSpan> theFirst{{"a", kWhite}, {"b", UIColour{1, 0, 0, 1}}, {"c", kWhite}};
  EXPECT_EQ(theLines[0].mSpans, theFirst);
  EXPECT_FALSE(theLines[0].mAlignRight);
  EXPECT_TRUE(theLines[1].mAlignRight);
  EXPECT_EQ(UIMarkup::StripMarkup("/r1/g2/b3#Hi/fd there"), "Hi there");
  EXPECT_EQ(theLines[1].mSpans[0].mText, "right/r300/g0/b0#x") << "a channel past 255 is text";
  // A summary line: the name on the left, the value from "/ar" on the right.
  const auto theSummary = UIMarkup::Parse("/alMap:/arCaspian Sea\n/alUnits:/ar/r255/g0/b0#450", kWhite);
  ASSERT_EQ(theSummary.size(), 2u);
  for (const UIMarkupLine& theLine : theSummary) {
    EXPECT_FALSE(theLine.mAlignRight);
    // The index of the first span that goes to the right. The name is span 0 and the value span 1;
    // the colour code in front of "450" adds no empty span in between.
    EXPECT_EQ(theLine.mRightFrom, 1u);
  }
  EXPECT_EQ(theSummary[0].mSpans, (std::vector<UIMarkupSpan>{{"Map:", kWhite}, {"Caspian Sea", kWhite}}));
  EXPECT_EQ(theSummary[1].mSpans, (std::vector<UIMarkupSpan>{{"Units:", kWhite}, {"450", UIColour{1, 0, 0, 1}}}));
  // The largest size_t marks a line without a right part.
  EXPECT_EQ(theLines[0].mRightFrom, static_cast<size_t>(-1));
}

TEST(UIMarkup, StyleBitsLastUntilTheDefault) {
  const UIColour kWhite{1, 1, 1, 1};
  // Style 32 covers "b" and the picture after it until "/fd" ends style and colour together.
  // "/s256#" is past the limit and stays as text, and the doubled slash in "//s32#" stands for a
  // single one, so both join the plain text around them.
  const auto theLines = UIMarkup::Parse("a/s32#b/t[p]/fdc /s256#d //s32#e", kWhite);
  ASSERT_EQ(theLines.size(), 1u);
  const std::vector<UIMarkupSpan> theSpans{
      {"a", kWhite}, {"b", kWhite, "", 32}, {"", kWhite, "p", 32}, {"c /s256#d /s32#e", kWhite}};
  EXPECT_EQ(theLines[0].mSpans, theSpans) << "a style past 255 or an escaped one is text";
  // A label hands the style to the renderer with its text, line by line
  // under the pointer.
  UIControlRecord theRecord;
  theRecord.mPixelHeight = 10;
  UITextLabel theLabel(nullptr, theRecord, {0, 0, 200, 40});
  theLabel.SetText("plain\n/s32#done");
  UIDrawList theItems;
  theLabel.CopyData(theItems);
  std::vector<std::pair<std::string, uint32_t>> theTexts;
  for (const UIDrawItem& theItem : theItems) {
    if (theItem.mKind == UIDrawItem::kText) theTexts.emplace_back(theItem.mText, theItem.mStyle);
  }
  EXPECT_EQ(theTexts, (std::vector<std::pair<std::string, uint32_t>>{{"plain", 0}, {"done", 32}}));
  for (const auto& [theY, theLine] : {std::pair{0.0f, 0}, std::pair{11.9f, 0}, std::pair{12.0f, 1}, std::pair{23.9f, 1},
                                      std::pair{24.0f, -1}, std::pair{-1.0f, -1}}) {
    EXPECT_EQ(theLabel.GetLineFromMousePosition({5.0f, theY}), theLine) << theY;
  }
}


/// What a label of ten-pixel text in inRectangle draws for inText.
UIDrawList DrawnLabel(const std::string& inText, const UIRectangle& inRectangle) {
  UIControlRecord theRecord;
  theRecord.mPixelHeight = 10;
  UITextLabel theLabel(nullptr, theRecord, inRectangle);
  theLabel.SetText(inText);
  UIDrawList theItems;
  theLabel.CopyData(theItems);
  return theItems;
}

TEST(UIBlinkingButton, LitEveryOtherPhaseOnlyWhileBlinking) {
  UIControlRecord theRecord;
  UIBlinkingButton theButton(nullptr, theRecord, {0, 0, 80, 20});
  struct Moment {
    uint32_t mNow;
    bool mLit;
  };
  // A phase lasts 500 ms and the first is lit: 499 / 500 gives phase 0, 500 gives phase 1, which
  // is dark, and 1000 gives phase 2, lit again. The phase comes from the clock alone and not from
  // when blinking was switched on.
  for (const Moment& theMoment : {Moment{0, true}, Moment{499, true}, Moment{500, false}, Moment{999, false},
                                  Moment{1000, true}, Moment{1500, false}}) {
    EXPECT_FALSE(theButton.IsLitAt(theMoment.mNow)) << "still: " << theMoment.mNow;
    theButton.SetIsBlinking(true);
    EXPECT_EQ(theButton.IsLitAt(theMoment.mNow), theMoment.mLit) << theMoment.mNow;
    theButton.SetIsBlinking(false);
  }
}

TEST(UIMarkup, ColumnsStartTheirTextAtAShareOfTheWidth) {
  const UIColour kWhite{1, 1, 1, 1};
  const UIColour kRed{1, 0, 0, 1};
  // The number is the share of the width in percent. "/co101#" is past 100 and "/co5y" lacks its
  // closing sign, so both stay as text in the span they stand in.
  const auto theLines = UIMarkup::Parse("Map/co37#Ford/fd\n/co50#/r255/g0/b0#late/co101#x/co5y\nnext", kWhite);
  ASSERT_EQ(theLines.size(), 3u);
  EXPECT_EQ(theLines[0].mSpans, (std::vector<UIMarkupSpan>{{"Map", kWhite}, {"Ford", kWhite, "", 0, 37}}));
  EXPECT_EQ(theLines[1].mSpans, (std::vector<UIMarkupSpan>{{"late/co101#x/co5y", kRed, "", 0, 50}}))
      << "a column before a colour still starts the text; a wrong one is text";
  EXPECT_EQ(theLines[2].mSpans, (std::vector<UIMarkupSpan>{{"next", kRed}})) << "a column ends with its line, a colour not";
  EXPECT_EQ(UIMarkup::StripMarkup("Map/co37#Ford/fd"), "MapFord");
  // A label starts the column's text there, whatever came before it.
  std::vector<float> theValues;
  for (const UIDrawItem& theItem : DrawnLabel("A long label/co50#v\nB/co50#w", {10, 0, 200, 40})) {
    if (theItem.mKind == UIDrawItem::kText && (theItem.mText == "v" || theItem.mText == "w")) {
      theValues.push_back(theItem.mRectangle.mLeft);
    }
  }
  // Half of the 200 pixels added to the left edge at 10 gives 110 on both lines, although the
  // texts before the columns differ in length.
  EXPECT_EQ(theValues, (std::vector<float>{110.0f, 110.0f}));
}

TEST(UIMarkup, InlinePicturesAndEscapes) {
  const UIColour kWhite{1, 1, 1, 1};
  // The doubled slash gives one plain slash, and a tag without its closing bracket is kept as
  // written. Both join the text before them, so the third span holds all the rest of the line.
  const auto theLines = UIMarkup::Parse("Cost /t[textures\\gold] 50 //t[x] /t[open", kWhite);
  ASSERT_EQ(theLines.size(), 1u);
  const std::vector<UIMarkupSpan> theSpans{{"Cost ", kWhite}, {"", kWhite, "textures\\gold"}, {" 50 /t[x] /t[open", kWhite}};
  EXPECT_EQ(theLines[0].mSpans, theSpans) << "an escaped or unclosed tag is text";
  // Escaping and then stripping must return the same text, even when it holds a tag and doubled
  // slashes of its own.
  EXPECT_EQ(UIMarkup::StripMarkup(UIMarkup::Escape("/t[a]//")), "/t[a]//");
  // A label lays the picture out one line high, between the texts.
  std::vector<UIDrawItem::Kind> theKinds;
  for (const UIDrawItem& theItem : DrawnLabel("a/t[p]b", {0, 0, 200, 20})) {
    if (theItem.mKind != UIDrawItem::kRectangle) theKinds.push_back(theItem.mKind);
    if (theItem.mKind == UIDrawItem::kPicture) {
      EXPECT_EQ(theItem.mPicture, "p");
      // The picture is as wide as a line is high: 12 pixels for text of 10.
      EXPECT_FLOAT_EQ(theItem.mRectangle.mWidth, 12.0f);
    }
  }
  EXPECT_EQ(theKinds, (std::vector<UIDrawItem::Kind>{UIDrawItem::kText, UIDrawItem::kPicture, UIDrawItem::kText}));
}

TEST(UILayoutUtility, AnchorsPlaceOnTheScreen) {
  const UIRectangle theScreen{0, 0, 1000, 500};
  // The first four numbers are position and size, and the next four say how to read each. Mode 4
  // takes a share of the screen: 0.1 of 1000 is 100, 0.2 of 500 is 100, and half of each gives 500
  // by 250.
  EXPECT_EQ(UILayoutUtility::CalculateRectangle(0.1f, 0.2f, 0.5f, 0.5f, 4, 4, 4, 4, theScreen),
            (UIRectangle{100, 100, 500, 250}));
  // Mode 0 takes plain pixels. Mode 1 counts the top back from the far edge, 500 - 20 = 480,
  // without taking off the rectangle's own height.
  EXPECT_EQ(UILayoutUtility::CalculateRectangle(10, 20, 30, 40, 0, 1, 0, 0, theScreen), (UIRectangle{10, 480, 30, 40}));
  // Mode 2 measures from the middle of the screen: 500 - 50 = 450 across and 250 + 0 down. It is
  // the rectangle's corner that is placed, not its centre.
  EXPECT_EQ(UILayoutUtility::CalculateRectangle(-50, 0, 100, 10, 2, 2, 0, 0, theScreen), (UIRectangle{450, 250, 100, 10}));
}

TEST(UIFontTable, TheClosestFontScalesWithTheWindow) {
  UIManager theManager(nullptr, nullptr, 1600, 1200, nullptr, 0);
  GEFont* theFont = UIFontTable::CreateClosestFont(&theManager, UIFontEntry{"DejaVu Sans", 12, true}, 14);
  ASSERT_NE(theFont, nullptr);
  // The window is twice the 600-pixel design height, so the wanted size of 14 becomes 28.
  EXPECT_EQ(theFont->GetSize(), 28u);
  EXPECT_TRUE(theFont->GetBold());
  // A wanted size of 0 falls back to the entry's own 12, which scales to 24.
  EXPECT_EQ(UIFontTable::CreateClosestFont(&theManager, UIFontEntry{"DejaVu Sans", 12, true}, 0)->GetSize(), 24u);
}

}  // namespace

// The wheel's turns of one pass reach the current form once, whatever their
// number; a pass without a turn fires nothing.
TEST_F(UIManagerTest, TheWheelsTurnsOfAPassFireTheFormsWheelEventOnce) {
  UIForm* theMain = mManager.GetFormByID(12);
  ASSERT_NE(theMain, nullptr);
  mManager.Push(theMain, true);
  std::vector<std::string> theLog;
  auto* theEvent = new UILoggingEvent(theLog, "wheel");
  theMain->SetMouseWheelMoveEvent(theEvent);
  theEvent->Dereference();
  // A turn carries its number of steps in mY, with the sign giving the direction.
  const auto Wheel = [](int32_t inSteps) {
    GEInputEvent theTurn;
    theTurn.mKind = GEInputEvent::kWheel;
    theTurn.mY = inSteps;
    return theTurn;
  };
  Pass({Wheel(1), Wheel(2)});
  // The two turns add up to three steps but fire once. The argument is 0, so the event does not
  // learn the number of steps from it.
  EXPECT_EQ(theLog, std::vector<std::string>{"wheel 12 0"});
  Pass({Button(GEInputEvent::kMouseMove, 10, 10)});
  EXPECT_EQ(theLog.size(), 1u) << "a pass without a turn";
  // The steps are summed before anything fires: 2 - 2 leaves 0, which counts as no turn.
  Pass({Wheel(2), Wheel(-2)});
  EXPECT_EQ(theLog.size(), 1u) << "turns that cancel out";
}

// The middle button's press and release reach the current form's own two
// events wherever the pointer is; a pass in which the pointer moved fires
// its move event once, after the buttons.
TEST_F(UIManagerTest, TheMiddleButtonAndThePointersMovementFireTheFormsEvents) {
  UIForm* theMain = mManager.GetFormByID(12);
  ASSERT_NE(theMain, nullptr);
  mManager.Push(theMain, true);
  std::vector<std::string> theLog;
  // Pairs each name in the log with the form's method that sets the event, so one loop can fill
  // all three slots.
  const std::pair<const char*, void (UIForm::*)(UIEvent*)> theSlots[] = {
      {"middle down", &UIForm::SetMouseMiddleButtonPressedEvent},
      {"middle up", &UIForm::SetMouseMiddleButtonUnpressedEvent},
      {"moved", &UIForm::SetMouseMoveEvent}};
  for (const auto& [theName, theSet] : theSlots) {
    auto* theEvent = new UILoggingEvent(theLog, theName);
    (theMain->*theSet)(theEvent);
    theEvent->Dereference();
  }
  const auto Of = [](GEInputEvent::Kind inKind, uint32_t inButton) {
    GEInputEvent theEvent = Button(inKind, 10, 10);
    theEvent.mButton = inButton;
    return theEvent;
  };
  GEInputEvent theMove = Button(GEInputEvent::kMouseMove, 40, 30);
  // The move carries a relative distance as well as its new position.
  theMove.mRelativeX = 3;
  Pass({Of(GEInputEvent::kButtonDown, 2), theMove});
  EXPECT_EQ(theLog, (std::vector<std::string>{"middle down 12 0", "moved 12 0"}));
  theLog.clear();
  // These events lie at 10, 10 while the last move ended at 40, 30. A button event at another
  // place still does not count as movement.
  Pass({Of(GEInputEvent::kButtonDown, 0), Of(GEInputEvent::kButtonUp, 0)});
  EXPECT_TRUE(theLog.empty()) << "the left button, without movement";
  Pass({Of(GEInputEvent::kButtonUp, 2)});
  EXPECT_EQ(theLog, std::vector<std::string>{"middle up 12 0"});
}
