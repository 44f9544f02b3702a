// The game and media effect types of the effect editor, driven through the
// editor form: sliders and their labels, typed seconds, kept file names,
// calamity kinds, placing radios, the counter's operations, the dialog's
// camera and view rows, the question form's answers and the scenario text.
#include <cfloat>
#include <climits>
#include <filesystem>
#include <fstream>

#include "engine/ui/UISlider.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/calamities/KDTestCalamityKinds.h"
#include "kadrel/editor/KDSETriggerTestSupport.h"
#include "kadrel/editor/KDSEESliderChange.h"
#include "kadrel/editor/KDSETSEffect.h"
#include "kadrel/editor/KDSETSEffectType.h"
#include "kadrel/editor/KDSETSETGame.h"
#include "kadrel/editor/KDSETSETMedia.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/ui/KDUIFileComboBox.h"

namespace {

/// The editor tests' forms with the question form laid out as the game's.
std::string GMTestForms() {
  // Works on a copy of the shared layout, so the test form can be added without changing
  // kSETestForms for other fixtures.
  std::string theForms = kSETestForms;
  std::string theQuestion = "\n  <form id=\"36\" name=\"Question Answers\">\n    <control type=\"button\" id=\"1\" rect=\"480 430 100 28\"/>\n";
  // Each pass lays out one answer row, 50 units below the last: row 2 gets y 300, edit box 12 and
  // combo box 22. The ids have to stay consecutive, because KDSETSQuestionFormTest reaches a row's
  // controls by adding the row number to the first id.
  for (int k = 0; k < 4; ++k) {
    const std::string theY = std::to_string(200 + 50 * k);
    theQuestion += "    <control type=\"edit\" id=\"" + std::to_string(10 + k) + "\" rect=\"220 " + theY + " 220 24\" max=\"255\"/>\n";
    theQuestion += "    <control type=\"combobox\" id=\"" + std::to_string(20 + k) + "\" rect=\"450 " + theY + " 130 22\" height=\"12\"/>\n";
  }
  theQuestion += "  </form>\n";
  // The form goes in front of the last closing tag so that it stays inside the root element. The
  // shared layout must contain that tag: without it rfind returns npos and insert throws
  // std::out_of_range.
  theForms.insert(theForms.rfind("</forms>"), theQuestion);
  return theForms;
}

// Base of the tests below. It supplies the extended forms and the strings they expect, and adds
// helpers that act on the controls as a user would and put effects and files in place before the
// editor opens.
class KDSETSGameMediaFixture : public KDSEEffectEditorFixture {
 public:
  std::string Forms() const override { return GMTestForms(); }
  void SetUp() override {
    KDSEEffectEditorFixture::SetUp();
    // The expected labels and effect names are built from these strings, so changing one means
    // changing the expectations too. "Change text" and "Aftermath", for example, end up in the
    // name "<Change Aftermath>".
    SetStrings({
        {13001, "<none>"},   {29050, "Nobody"},     {29051, "Every player"}, {29057, "Player %d"},
        {29525, "Play graphic"}, {29526, "Change text"}, {29527, "Send dialog"}, {29529, "Ask question"}, {29550, "Hints"},
        {29551, "Aftermath"}, {20573, "One step"}, {30462, "Off"}, {20572, "Camera scroll"},
        {30672, "View effect"}, {30302, "Object"}, {30303, "Area"}, {50001, "Storm"}, {50002, "Quake"}});
  }
  /// A slider moved as a click on it moves it.
  static void Slide(UISlider* inSlider, uint32_t inPosition) {
    // The position is set before the event runs, so a handler sees the same number whether it
    // reads the slider or takes the event's value.
    inSlider->SetPosition(inPosition);
    inSlider->FireTrigger(kuitrChanged, inPosition);
  }
  /// A radio clicked: it is checked, the others of its set not, its event runs.
  void PickRadio(size_t inRadio, std::initializer_list<size_t> inGroup) {
    // inGroup has to hold the whole radio set, inRadio included. A member left out keeps its old
    // check mark, and a picked radio left out is never checked although its event still runs.
    for (const size_t r : inGroup) Controls().mRadios[r]->SetChecked(r == inRadio);
    Controls().mRadios[inRadio]->FireTrigger(kuitrChanged, 1);
  }
  // Adds an effect in front of the camera effects, so successive calls give the order in which
  // SelectLine counts them. inAction goes to the media subtype for every category but the game
  // one; an effect of another category needs its own subtype set by the caller.
  KDSMEffect* AddEffect(const char* inName, int32_t inCategory, int32_t inAction) {
    KDSMEffect* theEffect = mManager->NewEffect(mManager->GetFirstCameraEffect());
    theEffect->mName = UWideString(inName);
    theEffect->mCategory = inCategory;
    (inCategory == kkdsmeGame ? theEffect->mGameSubtype : theEffect->mMediaSubtype) = inAction;
    return theEffect;
  }
  // Creates a small file below the test folder, with its parent folders, since ofstream does not
  // make them. The stream is a temporary and closes at the end of its statement, so the file is
  // complete on return.
  void WriteFile(const std::string& inPath) {
    const std::filesystem::path thePath = mFolder / inPath;
    std::filesystem::create_directories(thePath.parent_path());
    std::ofstream(thePath) << "x";
  }
};

// ---- Sliders -------------------------------------------------------------------------------

struct GMSliderCase {
  int32_t mAction;
  // Both the slider position to set and the amount expected in the effect: the raw position is
  // stored, not the number on the label.
  uint32_t mPosition;
  const char* mLabel;
};

class KDSETSGameSliderTest : public KDSETSGameMediaFixture, public ::testing::WithParamInterface<GMSliderCase> {};

// Goes from slider to label, then through Commit into the effect, and back by selecting the line
// again. The second half shows that the position and label are rebuilt from the stored amount.
TEST_P(KDSETSGameSliderTest, LabelShowsTheValueAndThePositionIsStored) {
  const GMSliderCase& theCase = GetParam();
  KDSMEffect* theEffect = AddEffect("<Time>", kkdsmeGame, theCase.mAction);
  // Differs from every position in the table, so a Commit that stored nothing would fail the test.
  theEffect->mAmount = 5;
  OpenEffects();
  SelectLine(0);
  Slide(Controls().mSliders[0], theCase.mPosition);
  EXPECT_EQ(Controls().mLabels[3]->GetText(), theCase.mLabel);
  Screen()->Commit();
  EXPECT_EQ(theEffect->mAmount, static_cast<int32_t>(theCase.mPosition));
  SelectLine(0);
  EXPECT_EQ(Controls().mSliders[0]->GetPosition(), theCase.mPosition);
  EXPECT_EQ(Controls().mLabels[3]->GetText(), theCase.mLabel);
}

// Action 0 shows the position itself, padded to two characters. Action 4 shows tenths starting at
// 0.1, so position 29 reads 29 * 0.1 + 0.1 = 3.0 while 29 is stored.
INSTANTIATE_TEST_SUITE_P(HoursAndSpeeds, KDSETSGameSliderTest,
                         ::testing::Values(GMSliderCase{0, 0, " 0"}, GMSliderCase{0, 23, "23"}, GMSliderCase{4, 0, "0.1"},
                                           GMSliderCase{4, 29, "3.0"}));

// ---- Typed seconds ---------------------------------------------------------------------------

struct GMSecondsCase {
  const char* mTyped;
  int32_t mStored;
};

class KDSETSWeatherSecondsTest : public KDSETSGameMediaFixture, public ::testing::WithParamInterface<GMSecondsCase> {};

// The edit box takes seconds and mAmount2 holds whole milliseconds, with anything that is not a
// finite number stored as 0.
TEST_P(KDSETSWeatherSecondsTest, TypedSecondsAreStoredAsWholeMilliseconds) {
  KDSMEffect* theEffect = AddEffect("Rain", kkdsmeGame, 7);
  OpenEffects();
  SelectLine(0);
  Controls().mNumberEdit3->SetText(GetParam().mTyped);
  Screen()->Commit();
  EXPECT_EQ(theEffect->mAmount2, GetParam().mStored);
}

// 0.0015 s is 1.5 ms and is stored as 1, so fractions are cut, not rounded. 4.1 has no exact
// binary form; a product just short of 4100 would be cut to 4099. Finite values outside the int
// range go to the nearest limit, since converting them directly is undefined in C++, whereas "inf"
// gives 0.
INSTANTIATE_TEST_SUITE_P(Seconds, KDSETSWeatherSecondsTest,
                         ::testing::Values(GMSecondsCase{"2.5", 2500}, GMSecondsCase{"0.0015", 1}, GMSecondsCase{"4.1", 4100},
                                           GMSecondsCase{"nan", 0}, GMSecondsCase{"inf", 0}, GMSecondsCase{"abc", 0},
                                           GMSecondsCase{"1e30", INT_MAX}, GMSecondsCase{"-1e30", INT_MIN}));

struct GMScaleCase {
  const char* mTyped;
  float mStored;
};

class KDSETSGraphicScaleTest : public KDSETSGameMediaFixture, public ::testing::WithParamInterface<GMScaleCase> {};

TEST_P(KDSETSGraphicScaleTest, TypedScaleIsAFiniteFloat) {
  KDSMEffect* theEffect = AddEffect("Sparks", kkdsmeGame, 3);
  // A start value that no case expects, so an unchanged effect cannot pass. It also shows that a
  // whole number appears without decimals.
  theEffect->mValue = 7.0f;
  OpenEffects();
  SelectLine(0);
  EXPECT_EQ(Controls().mNumberEdit3->GetText(0), "7");
  Controls().mNumberEdit3->SetText(GetParam().mTyped);
  Screen()->Commit();
  // Exact comparison works here because 2.5, 0 and the float limits are all represented exactly.
  EXPECT_EQ(theEffect->mValue, GetParam().mStored);
}

// 1e300 fits a double but not a float, so these cases check that the value is limited to the float
// range before it is narrowed instead of turning infinite.
INSTANTIATE_TEST_SUITE_P(Scales, KDSETSGraphicScaleTest,
                         ::testing::Values(GMScaleCase{"2.5", 2.5f}, GMScaleCase{"nan", 0.0f}, GMScaleCase{"1e300", FLT_MAX},
                                           GMScaleCase{"-1e300", -FLT_MAX}));

// ---- Files ------------------------------------------------------------------------------------

TEST_F(KDSETSGameMediaFixture, UnknownFileNameStaysShownAndIsKeptWhileListedOnesAreChosen) {
  WriteFile("data/environments/Fog.env");
  WriteFile("data/environments/Snow.env");
  // No file of this name is written, so the effect refers to something the list cannot offer.
  KDSMEffect* theMissing = AddEffect("Mist", kkdsmeGame, 7);
  theMissing->mText = UWideString("Mist");
  KDSMEffect* theListed = AddEffect("Snow", kkdsmeGame, 7);
  theListed->mText = UWideString("Snow");
  OpenEffects();
  SelectLine(0);
  KDUIFileComboBox* theFiles = Controls().mFileCombo;
  EXPECT_EQ(theFiles->GetLineCount(), 3u);
  EXPECT_EQ(KDSETSEControlSet::Line(theFiles), 0);
  EXPECT_EQ(theFiles->GetShownText(), "Mist");
  Screen()->Commit();
  EXPECT_EQ(theMissing->mText.ToUTF8(), "Mist");

  SelectLine(1);
  EXPECT_EQ(theFiles->GetShownText(), "Snow");
  Choose(theFiles, 1);
  Screen()->Commit();
  EXPECT_EQ(theListed->mText.ToUTF8(), "Fog");
}

struct GMArchiveCase {
  int32_t mAction;
  // The folder as the archive spells it; loose files lie in the same folder below "data/".
  const char* mFolder;
  // Includes the dot, as it is joined directly to the file name.
  const char* mExtension;
};

class KDSETSFileArchiveTest : public KDSETSGameMediaFixture, public ::testing::WithParamInterface<GMArchiveCase> {};

// Alpha exists only in the archive, Delta only as a loose file and Beta in both, so the list must
// merge the two sources and drop the duplicate. Gamma lies in another folder and notes.txt has
// another extension; neither may appear. With the leading line that makes four.
TEST_P(KDSETSFileArchiveTest, ArchivedAndLooseFilesOfTheRunTimesFolderAreListedOnce) {
  const GMArchiveCase& c = GetParam();
  const std::string theFolder = c.mFolder, theExtension = c.mExtension;
  // The archive's own copy of "Beta" and one in another folder, which the
  // run time would not look up under this folder.
  UseDataArchive({theFolder + "/Alpha" + theExtension, theFolder + "/Beta" + theExtension, "other/Gamma" + theExtension});
  WriteFile("data/" + theFolder + "/Beta" + theExtension);
  WriteFile("data/" + theFolder + "/Delta" + theExtension);
  WriteFile("data/" + theFolder + "/notes.txt");
  KDSMEffect* theEffect = AddEffect("E", kkdsmeGame, c.mAction);
  theEffect->mText = UWideString("Alpha");
  OpenEffects();
  SelectLine(0);
  const KDUIFileComboBox* theFiles = Controls().mFileCombo;
  ASSERT_EQ(theFiles->GetLineCount(), 4u);
  EXPECT_EQ(theFiles->GetLine(1), "Alpha");
  EXPECT_EQ(theFiles->GetLine(2), "Beta");
  EXPECT_EQ(theFiles->GetLine(3), "Delta");
  // The archived name is chosen, not kept as an unknown one.
  EXPECT_EQ(KDSETSEControlSet::Line(theFiles), 1);
}

// Each action has its own folder and extension, so a mix-up of the two would leave the list
// without the expected names.
INSTANTIATE_TEST_SUITE_P(GraphicAndWeather, KDSETSFileArchiveTest,
                         ::testing::Values(GMArchiveCase{3, "effects", ".edf"}, GMArchiveCase{7, "environments", ".env"}));

// ---- Calamities and places ---------------------------------------------------------------------

TEST_F(KDSETSGameMediaFixture, VanishedCalamityShowsTheFirstKindAndCommitStoresIt) {
  AddEntries();
  AddCalamityKinds();
  KDSMEffect* theGone = AddEffect("Gone", kkdsmeGame, 2);
  theGone->mCalamity = 6;  // not offered in the editor
  KDSMEffect* theKept = AddEffect("Kept", kkdsmeGame, 2);
  // This kind is offered, as the second line. It guards against a Commit that replaces valid kinds
  // as well.
  theKept->mCalamity = 12;
  OpenEffects();
  SelectLine(0);
  KDSETSNameComboBox* theKinds = Controls().mCombos[1];
  ASSERT_EQ(theKinds->GetLineCount(), 2u);
  EXPECT_EQ(theKinds->GetName(0), "Storm");
  EXPECT_EQ(theKinds->GetName(1), "Quake");
  EXPECT_EQ(theKinds->GetSelectedLine(), 0);
  Screen()->Commit();
  EXPECT_EQ(theGone->mCalamity, 5);
  SelectLine(1);
  EXPECT_EQ(theKinds->GetSelectedLine(), 1);
  Screen()->Commit();
  EXPECT_EQ(theKept->mCalamity, 12);
}

TEST_F(KDSETSGameMediaFixture, PlaceRadiosListAreasOrObjectsAndObjectRowsFollow) {
  AddEntries();
  KDSMEffect* theEffect = AddEffect("Sparks", kkdsmeGame, 3);
  // 0 selects the object radio and 1 the area radio. The object, the area and the two parameters
  // all have different values, so reading one field in place of another shows up.
  theEffect->mAtArea = 0;
  theEffect->mTargetObject = 2;
  theEffect->mArea = 3;
  theEffect->mParam1 = 4;
  theEffect->mParam2 = 6;
  KDSETSEControlSet& c = OpenFirstEffect();
  EXPECT_TRUE(c.mRadios[1]->GetChecked());
  EXPECT_EQ(c.mCombos[2]->GetName(2), "Guards");
  EXPECT_EQ(c.mCombos[2]->GetSelectedLine(), 2);
  for (UIControl* theRow : std::initializer_list<UIControl*>{c.mLabels[5], c.mLabels[6], c.mCombos[3], c.mNumberEdits[1]}) {
    EXPECT_TRUE(theRow->IsShown()) << theRow->GetID();
  }

  PickRadio(0, {0, 1});
  EXPECT_EQ(c.mLabels[3]->GetText(), "Area");
  EXPECT_EQ(c.mCombos[2]->GetName(3), "Hill");
  EXPECT_EQ(c.mCombos[2]->GetSelectedLine(), 0);
  for (UIControl* theRow : std::initializer_list<UIControl*>{c.mLabels[5], c.mLabels[6], c.mCombos[3], c.mNumberEdits[1]}) {
    EXPECT_FALSE(theRow->IsShown()) << theRow->GetID();
  }
  Choose(c.mCombos[2], 2);
  // Typed into a row that is hidden by now. Commit still stores it in mParam2, unlike the
  // counter's hidden rows, which keep their earlier values.
  c.mNumberEdits[1]->SetText("9");
  Screen()->Commit();
  EXPECT_EQ(theEffect->mAtArea, 1);
  EXPECT_EQ(theEffect->mArea, 2);
  EXPECT_EQ(theEffect->mTargetObject, 2);  // the other place stays
  EXPECT_EQ(theEffect->mParam1, 4);        // hidden rows are still read
  EXPECT_EQ(theEffect->mParam2, 9);
}

// ---- The counter ---------------------------------------------------------------------------------

TEST_F(KDSETSGameMediaFixture, CounterOperationsOtherThanStartKeepTheStartValues) {
  KDSMEffect* theEffect = AddEffect("Count", kkdsmeGame, 6);
  // mAmount holds the counter's operation: 0 is start, chosen by radio 4, and radio 6 stores 2.
  theEffect->mAmount = 0;
  theEffect->mAmount2 = 120;
  theEffect->mExtraText = UWideString("Hold the ford");
  theEffect->mAtArea = 1;
  theEffect->mSwitch = 0;
  KDSETSEControlSet& c = OpenFirstEffect();
  EXPECT_TRUE(c.mLineEdit->IsShown());
  PickRadio(6, {4, 5, 6, 7});
  EXPECT_FALSE(c.mLineEdit->IsShown());
  EXPECT_FALSE(c.mNumberEdits[0]->IsShown());
  EXPECT_FALSE(c.mCheckBoxes[0]->IsShown());
  EXPECT_TRUE(c.mCheckBoxes[1]->IsShown());
  // Changes a control of the start operation after it was hidden. If Commit read it, the stored
  // text would be overwritten.
  c.mLineEdit->SetText("typed while hidden");
  c.mCheckBoxes[1]->SetChecked(true);
  Screen()->Commit();
  EXPECT_EQ(theEffect->mAmount, 2);
  EXPECT_EQ(theEffect->mAmount2, 120);
  EXPECT_EQ(theEffect->mExtraText.ToUTF8(), "Hold the ford");
  EXPECT_EQ(theEffect->mAtArea, 1);
  EXPECT_EQ(theEffect->mSwitch, 0);

  SelectLine(0);
  EXPECT_TRUE(c.mRadios[6]->GetChecked());
  EXPECT_FALSE(c.mLineEdit->IsShown());
  // Going back to start shows the rows again and makes Commit read them, so the 30 typed next
  // replaces the 120 kept until now.
  PickRadio(4, {4, 5, 6, 7});
  EXPECT_TRUE(c.mLineEdit->IsShown());
  c.mNumberEdits[0]->SetText("30");
  Screen()->Commit();
  EXPECT_EQ(theEffect->mAmount, 0);
  EXPECT_EQ(theEffect->mAmount2, 30);
}

// ---- Dialogs -------------------------------------------------------------------------------------

struct GMCameraCase {
  uint32_t mPosition;
  const char* mLabel;
  int32_t mStored;
};

class KDSETSDialogCameraTest : public KDSETSGameMediaFixture, public ::testing::WithParamInterface<GMCameraCase> {};

// The slider runs one ahead of the stored scroll to make room for "Off": position 0 stores -1,
// position 1 stores 0 and position 5 stores 4. The opening checks cover the other direction, from
// a stored 7 to position 8.
TEST_P(KDSETSDialogCameraTest, CameraSliderTextsAndStoredScroll) {
  KDSMEffect* theEffect = AddEffect("Talk", kkdsmeMedia, 2);
  theEffect->mParam1 = 7;
  OpenEffects();
  SelectLine(0);
  EXPECT_EQ(Controls().mSliders[0]->GetPosition(), 8u);
  EXPECT_EQ(Controls().mLabels[8]->GetText(), "7");
  Slide(Controls().mSliders[0], GetParam().mPosition);
  EXPECT_EQ(Controls().mLabels[8]->GetText(), GetParam().mLabel);
  Screen()->Commit();
  EXPECT_EQ(theEffect->mParam1, GetParam().mStored);
}

INSTANTIATE_TEST_SUITE_P(Positions, KDSETSDialogCameraTest,
                         ::testing::Values(GMCameraCase{0, "Off", -1}, GMCameraCase{1, "One step", 0}, GMCameraCase{5, "4", 4}));

// Follows one dialog through three states: view chosen with nothing to view, view chosen with one
// effect available, and back to the camera. The mini map is hidden while the dialog is edited and
// returns after Commit.
TEST_F(KDSETSGameMediaFixture, DialogViewRadioStoresTheChosenViewEffectOrNone) {
  AddEntries();
  KDSMEffect* theDialog = AddEffect("Talk", kkdsmeMedia, 2);
  KDSETSEControlSet& c = OpenFirstEffect();
  EXPECT_FALSE(Editor()->GetControlByID(kSEMiniMapControl)->IsShown());
  EXPECT_TRUE(c.mRadios[0]->GetChecked());
  EXPECT_FALSE(c.mCombos[2]->IsShown());
  PickRadio(1, {0, 1});
  EXPECT_TRUE(c.mCombos[2]->IsShown());
  EXPECT_FALSE(c.mSliders[0]->IsShown());
  EXPECT_EQ(c.mLabels[7]->GetText(), "View effect");
  Screen()->Commit();
  EXPECT_EQ(theDialog->mFollowUpEffect, -1);  // no view effect exists
  EXPECT_TRUE(Editor()->GetControlByID(kSEMiniMapControl)->IsShown());

  // Is not a view effect, so it must not appear in the view list; the line count of 1 below
  // depends on that.
  KDSMEffect* theOther = AddEffect("Other", kkdsmeMedia, 3);
  KDSMEffect* theView = AddEffect("Look", kkdsmePlayer, 0);
  // Set by hand because AddEffect writes its action to the media subtype for this category.
  theView->mPlayerSubtype = 1;
  // AddEffect inserts just before the first camera effect, so the newest effect sits one place
  // ahead of it. The index is computed after the last insertion, since each one moves the camera
  // effects along.
  const int32_t theViewIndex = mManager->GetFirstCameraEffect() - 1;
  ASSERT_EQ(mManager->GetEffect(theViewIndex), theView);
  ASSERT_NE(theOther, nullptr);
  SelectLine(0);
  ASSERT_EQ(c.mCombos[2]->GetLineCount(), 1u);
  // Needed again: the first Commit stored -1, so the dialog opens with the camera radio checked.
  PickRadio(1, {0, 1});
  Choose(c.mCombos[2], 0);
  Screen()->Commit();
  // The effect's index in the manager is stored, not its line in the filtered list, which is 0
  // here.
  EXPECT_EQ(theDialog->mFollowUpEffect, theViewIndex);

  SelectLine(0);
  EXPECT_TRUE(c.mRadios[1]->GetChecked());
  EXPECT_EQ(c.mCombos[2]->GetSelectedLine(), 0);
  PickRadio(0, {0, 1});
  Screen()->Commit();
  EXPECT_EQ(theDialog->mFollowUpEffect, -1);
}

TEST_F(KDSETSGameMediaFixture, DialogTextsLongerThanAFewCharactersAreKept) {
  KDSMEffect* theEffect = AddEffect("Talk", kkdsmeMedia, 2);
  OpenEffects();
  SelectLine(0);
  // Long enough to be cut if the edit box had a small length limit; a short word would pass either
  // way.
  const std::string theText = "The bridge is out; take the ford to the east.";
  Controls().mTextEdits[1]->SetText(theText);
  Screen()->Commit();
  EXPECT_EQ(theEffect->mText.ToUTF8(), theText);
}

// ---- Questions -----------------------------------------------------------------------------------

class KDSETSQuestionFormTest : public KDSETSGameMediaFixture {
 public:
  UIForm* QuestionForm() { return gUIManager->GetFormByID(kSETSQuestionForm); }
  // Rows count from 0. The ids used here must agree with those GMTestForms gives the edit and
  // combo boxes.
  UIEditBox* AnswerText(int32_t inRow) { return QuestionForm()->GetControl<UIEditBox>(kSETSQFFirstText + static_cast<uint32_t>(inRow)); }
  UIListBoxBase* AnswerEffect(int32_t inRow) {
    return QuestionForm()->GetControl<UIListBoxBase>(kSETSQFFirstEffect + static_cast<uint32_t>(inRow));
  }
  // Expects a question to be selected, as its button is hidden otherwise. A failed ASSERT leaves
  // only this helper, so the calling test runs on and may report further failures.
  void OpenForm() {
    ASSERT_TRUE(Controls().mButtons[0]->IsShown());
    Click(*Controls().mButtons[0]);
    Settle();
    ASSERT_EQ(gUIManager->GetCurrentForm(), QuestionForm());
  }
  void CloseForm() {
    Click(*QuestionForm()->GetControlByID(kSETSQFClose));
    Settle();
    ASSERT_NE(gUIManager->GetCurrentForm(), QuestionForm());
  }
};

TEST_F(KDSETSQuestionFormTest, OpeningAndClosingANewQuestionStoresFourEmptyAnswers) {
  KDSMEffect* theQuestion = AddEffect("Ask", kkdsmeMedia, 4);
  OpenEffects();
  SelectLine(0);
  // A Commit without a visit to the question form must not create answers; the list stays empty
  // until the form has been closed once.
  Screen()->Commit();
  EXPECT_TRUE(theQuestion->mQuestionAnswers.empty());
  SelectLine(0);
  OpenForm();
  for (int32_t r = 0; r < kSETSQFRows; ++r) {
    EXPECT_EQ(AnswerText(r)->GetText(0), "");
    EXPECT_EQ(AnswerEffect(r)->GetLineCount(), 2u);  // none, then the one effect
    EXPECT_EQ(KDSETSEControlSet::Line(AnswerEffect(r)), 0);
  }
  CloseForm();
  Screen()->Commit();
  ASSERT_EQ(theQuestion->mQuestionAnswers.size(), 4u);
  for (const KDSMEQuestionAnswer& theAnswer : theQuestion->mQuestionAnswers) {
    EXPECT_EQ(theAnswer.mAnswerText.ToUTF8(), "");
    EXPECT_EQ(theAnswer.mAnswerEffect, 0);
  }
}

TEST_F(KDSETSQuestionFormTest, AnswersShowTheirEffectsAndTakeTheRowsOnClose) {
  KDSMEffect* theQuestion = AddEffect("Ask", kkdsmeMedia, 4);
  AddEffect("Yes effect", kkdsmeMedia, 3);
  AddEffect("No effect", kkdsmeMedia, 3);
  theQuestion->mQuestionAnswers = {{UWideString("Yes"), 2}, {UWideString("Far"), 40}};
  OpenEffects();
  SelectLine(0);
  // Typed but not committed before the form opens, to check that the round trip through the form
  // keeps pending edits.
  Controls().mTextEdits[1]->SetText("Shall we cross?");
  OpenForm();
  EXPECT_EQ(AnswerText(0)->GetText(0), "Yes");
  EXPECT_EQ(KDSETSEControlSet::Line(AnswerEffect(0)), 2);
  EXPECT_EQ(AnswerText(1)->GetText(0), "Far");
  EXPECT_EQ(KDSETSEControlSet::Line(AnswerEffect(1)), 0);  // past the list: none shown
  EXPECT_EQ(AnswerText(2)->GetText(0), "");
  // Leaving the form unclosed changes nothing yet.
  EXPECT_EQ(theQuestion->mQuestionAnswers[1].mAnswerEffect, 40);
  AnswerText(2)->SetText("Maybe");
  AnswerEffect(2)->SetCurrentSelection(3);
  // Closing writes all four rows to the effect without a Commit. The 40 becomes 0 because its row
  // showed no effect, and the untouched last row is added as an empty answer.
  CloseForm();
  const std::vector<KDSMEQuestionAnswer> theExpected{
      {UWideString("Yes"), 2}, {UWideString("Far"), 0}, {UWideString("Maybe"), 3}, {UWideString(), 0}};
  // The editor filled its tab again when the form closed: nothing typed is lost.
  EXPECT_EQ(theQuestion->mQuestionAnswers, theExpected);
  EXPECT_EQ(Controls().mTextEdits[1]->GetText(0), "Shall we cross?");
  Screen()->Commit();
  EXPECT_EQ(theQuestion->mQuestionAnswers, theExpected);
  EXPECT_EQ(theQuestion->mText.ToUTF8(), "Shall we cross?");
}

// ---- Scenario texts and names ------------------------------------------------------------------------

TEST_F(KDSETSGameMediaFixture, ClearingAScenarioTextKeepsTheEarlierLine) {
  KDSMEffect* theEffect = AddEffect("Text", kkdsmeMedia, 1);
  theEffect->mReplaceText = 0;
  theEffect->mExtraText = UWideString("Cross at dawn");
  theEffect->mTextTarget = 1;
  KDSETSEControlSet& c = OpenFirstEffect();
  EXPECT_EQ(c.mTextEdits[0]->GetText(0), "Cross at dawn");
  // Radio 0 is the clearing choice: it hides the edit box and is stored as mReplaceText 1. The
  // text typed afterwards is ignored, so the earlier line is still there if clearing is undone.
  PickRadio(0, {0, 1});
  EXPECT_FALSE(c.mTextEdits[0]->IsShown());
  c.mTextEdits[0]->SetText("typed, then cleared");
  Screen()->Commit();
  EXPECT_EQ(theEffect->mReplaceText, 1);
  EXPECT_EQ(theEffect->mTextTarget, 1);
  EXPECT_EQ(theEffect->mExtraText.ToUTF8(), "Cross at dawn");
}

TEST_F(KDSETSGameMediaFixture, MediaNamesTakeTheActionWordAndTheFileTextKindOrRecipients) {
  KDSMEffect* theSound = AddEffect("<old>", kkdsmeMedia, 0);
  KDSMEffect* theText = AddEffect("<old>", kkdsmeMedia, 1);
  theText->mTextTarget = 1;
  KDSMEffect* theDialog = AddEffect("<old>", kkdsmeMedia, 2);
  theDialog->mPlayers = 1;
  OpenEffects();
  SelectLine(0);
  // Selecting the line is enough to rewrite the bracketed name; no Commit runs in this test. The
  // name joins the first word of the action with its subject, and as this effect has no file, only
  // the space remains.
  EXPECT_EQ(theSound->mName.ToUTF8(), "<Play >");
  SelectLine(1);
  EXPECT_EQ(theText->mName.ToUTF8(), "<Change Aftermath>");
  SelectLine(2);
  EXPECT_EQ(theDialog->mName.ToUTF8(), "<Send Every player>");
  // A new action is stored at once, with the category.
  Choose(Controls().mCombos[0], 4);
  EXPECT_EQ(theDialog->mMediaSubtype, 4);
  EXPECT_EQ(theDialog->mName.ToUTF8(), "<Ask Every player>");
}

// Checks the label text alone, which needs no slider, hence the null pointers. Position 14 gives
// 14 * 0.1 + 0.1 = 1.5, and the width of 2 in the first format pads 7 with a space.
TEST(KDSEESliderChange, FormatsThePositionTimesTheFactorPlusTheOffset) {
  const KDSEESliderChange theHour(nullptr, "%2.0f", 1.0, 0.0);
  const KDSEESliderChange theSpeed(nullptr, "%#2.1f", 0.1, 0.1);
  EXPECT_EQ(theHour.TextFor(7), " 7");
  EXPECT_EQ(theSpeed.TextFor(9), "1.0");
  EXPECT_EQ(theSpeed.TextFor(14), "1.5");
}

}  // namespace
