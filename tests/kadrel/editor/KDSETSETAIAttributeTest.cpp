// The computer players' attribute effect in the effect editor: the attributes
// the behaviour table offers, their value rows on sliders, filling a stored
// effect and reading it back, driven through the editor form.
#include <cstdint>
#include <set>
#include <string>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ui/UISlider.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/editor/KDSETSETAI.h"
#include "kadrel/editor/KDSETSEffect.h"
#include "kadrel/editor/KDSETSEffectType.h"
#include "kadrel/editor/KDSETriggerScreen.h"
#include "kadrel/editor/KDSETriggerTestSupport.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "tests/kadrel/database/KDDatabaseTestSupport.h"

namespace {

/// One behaviour record: its id, the ranges of the two whole values and of
/// the fraction, the fraction's scale and whether the editor offers it.
struct AIARecord {
  // Effects refer to the record by this id in mAIAttribute.
  int32_t mID;
  // Minimum and maximum of each value, in slider steps. The fraction's ends are divided by mScale:
  // 0 to 20 at scale 4 spans 0.0 to 5.0 in quarters. A range whose ends are equal, such as 5 to 5,
  // gives its row no slider to show, and a minimum above its maximum is accepted.
  int32_t mFirstMin, mFirstMax, mSecondMin, mSecondMax, mFractionMin, mFractionMax, mScale;
  bool mOffered;
};

// Runs each test on a small behaviour table of its own. Tests add an effect, open the editor on
// it, move the shared controls and commit; the effect pointer stays the manager's record, so
// results are read straight from it.
class KDSETSETAIAttributeFixture : public KDSEEffectEditorFixture {
 public:
  void SetUp() override {
    KDSEEffectEditorFixture::SetUp();
    // An attribute's name is the string at 28000 plus its id: 28003 names attribute 3 and 28020
    // names attribute 20.
    SetStrings({{30357, "Attribute"}, {28003, "Citizens"}, {28005, "Ships"}, {28007, "Hidden"}, {28020, "Defence"}});
    // Each record covers one shape: 3 has a first value and a fraction, 5 the same with its second
    // value pinned to 5, 7 is not offered, and 20 has two whole values without a fraction.
    LoadTable({{3, 0, 100, 0, 0, 0, 20, 4, true},
               {5, 1, 10, 5, 5, 0, 30, 10, true},
               {7, 0, 9, 0, 9, 0, 9, 1, false},
               {20, 10, 20, 30, 60, 0, 0, 0, true}});
  }
  void TearDown() override {
    // The table is reached through static calls and outlives the fixture object, so it is released
    // here to keep one test's records out of the next.
    KDComputerPlayerBehaviorTable::Release();
    KDSEEffectEditorFixture::TearDown();
  }
  // Writes the records as table source, compiles that and loads the bytes. It may be called again
  // in the middle of a test; an open editor takes up the new records when a line is next selected.
  static void LoadTable(const std::vector<AIARecord>& inRecords) {
    std::string theText = "table = DBComputerPlayerBehaviorTable\n";
    for (const AIARecord& r : inRecords) {
      // Values takes ten numbers, with fixed zeros after the first pair and two after the second.
      // Record 3 becomes "0 100 0 0 0 0 0 0 20 4".
      theText += "[record]\nID = " + std::to_string(r.mID) + "\nValues = " + std::to_string(r.mFirstMin) + " " +
                 std::to_string(r.mFirstMax) + " 0 " + std::to_string(r.mSecondMin) + " " + std::to_string(r.mSecondMax) +
                 " 0 0 " + std::to_string(r.mFractionMin) + " " + std::to_string(r.mFractionMax) + " " +
                 std::to_string(r.mScale) + "\nValue48 = 0\nFlag52 = " + (r.mOffered ? "1" : "0") + "\n";
    }
    const std::vector<uint8_t> theBytes = KDTestCompile(theText);
    FSMemoryFile theFile = KDTestMemoryFile(theBytes);
    // Drops the table loaded by SetUp or an earlier call, so that the new records replace the old
    // ones.
    KDComputerPlayerBehaviorTable::Release();
    ASSERT_EQ(KDComputerPlayerBehaviorTable::Load(theFile), keseOK);
  }
  // Adds a computer player effect of type 5, the index Editor() also asks for. The values are
  // stored as given, without a range check, so tests can pass ones the table does not allow.
  KDSMEffect* AddAttributeEffect(int32_t inAttribute, int32_t inFirst, int32_t inSecond, float inFraction) {
    KDSMEffect* theEffect = mManager->NewEffect(mManager->GetFirstCameraEffect());
    theEffect->mName = UWideString("Tune");
    theEffect->mCategory = kkdsmeComputerPlayer;
    theEffect->mAISubtype = 5;
    theEffect->mTargetPlayers = 8;
    theEffect->mAIAttribute = inAttribute;
    theEffect->mParam1 = inFirst;
    theEffect->mParam2 = inSecond;
    theEffect->mValue = inFraction;
    return theEffect;
  }
  /// The effect editor opened on the first effect.
  void ShowFirst() {
    OpenEffects();
    SelectLine(0);
  }
  // Null when the category or its type 5 is not the expected class, so a test should assert on the
  // result before using it.
  KDSETSETSetAIAttribute* Editor() {
    auto* theCategory = dynamic_cast<KDSETSETCategory*>(EffectEditor()->GetCategoryEditor(kkdsmeComputerPlayer));
    return theCategory != nullptr ? dynamic_cast<KDSETSETSetAIAttribute*>(theCategory->GetTypeEditor(5)) : nullptr;
  }
  // The position is set before the event is fired, so that a handler reading the slider sees the
  // new position.
  static void Slide(UISlider* inSlider, uint32_t inPosition) {
    inSlider->SetPosition(inPosition);
    inSlider->FireTrigger(kuitrChanged, inPosition);
  }
  // Rows take three labels each, starting at label 4: row 0 has 4 to 6, row 1 has 7 to 9, row 2
  // has 10 to 12. The last of each three holds the value, the middle one the range.
  std::string ValueText(size_t inRow) { return Controls().mLabels[6 + 3 * inRow]->GetText(); }
  // Answers from the slider and also expects the row's three labels to agree with it, so
  // EXPECT_FALSE(RowShown(r)) checks that the whole row is hidden.
  bool RowShown(size_t inRow) {
    const bool theShown = Controls().mSliders[inRow]->IsShown();
    EXPECT_EQ(Controls().mLabels[4 + 3 * inRow]->IsShown(), theShown);
    EXPECT_EQ(Controls().mLabels[5 + 3 * inRow]->IsShown(), theShown);
    EXPECT_EQ(Controls().mLabels[6 + 3 * inRow]->IsShown(), theShown);
    return theShown;
  }
};

TEST_F(KDSETSETAIAttributeFixture, OnlyOfferedAttributesAreListedByTheirNames) {
  AddAttributeEffect(20, 12, 40, 0.0f);
  ShowFirst();
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(Editor()->mCandidates, (std::vector<int32_t>{3, 5, 20}));
  KDSETSNameComboBox* theCombo = Controls().mCombos[1];
  ASSERT_TRUE(theCombo->IsShown());
  ASSERT_EQ(theCombo->GetLineCount(), 3u);
  EXPECT_EQ(theCombo->GetLine(0), "Citizens");
  EXPECT_EQ(theCombo->GetLine(2), "Defence");
  EXPECT_EQ(KDSETSEControlSet::Line(theCombo), 2);
  // Attribute 20 has two whole values and no fraction.
  EXPECT_TRUE(RowShown(0));
  EXPECT_TRUE(RowShown(1));
  EXPECT_FALSE(RowShown(2));
  EXPECT_EQ(Controls().mLabels[5]->GetText(), "10:20");
  EXPECT_EQ(Controls().mLabels[8]->GetText(), "30:60");
  EXPECT_EQ(Controls().mSliders[0]->GetPosition(), 2u);   // 12 over the minimum 10
  EXPECT_EQ(Controls().mSliders[1]->GetPosition(), 10u);  // 40 over 30
  EXPECT_EQ(ValueText(0), "12");
  EXPECT_EQ(ValueText(1), "40");
}

struct AIAFractionCase {
  int32_t mAttribute;
  float mStored;
  // The stored value times the scale, cut to a whole step, less the minimum: 1.25 * 4 = 5, and
  // 0.2999 * 10 = 2.999 gives 2.
  uint32_t mPosition;
  const char* mShown;
  uint32_t mMovedTo;
  // Once moved, the text comes from the slider: 7 / 4 = 1.75 and 3 / 10 = 0.3.
  const char* mMovedText;
  float mRead;
};

class KDSETSETAIFractionTest : public KDSETSETAIAttributeFixture, public ::testing::WithParamInterface<AIAFractionCase> {};

TEST_P(KDSETSETAIFractionTest, TheFractionIsScaledOntoTheSlider) {
  const AIAFractionCase& theCase = GetParam();
  KDSMEffect* theEffect = AddAttributeEffect(theCase.mAttribute, 5, 5, theCase.mStored);
  ShowFirst();
  ASSERT_TRUE(RowShown(2));
  EXPECT_EQ(Controls().mSliders[2]->GetPosition(), theCase.mPosition);
  // Before a move the text shows the stored digits. Taken from the slider, 0.2999 would appear as
  // 0.2.
  EXPECT_EQ(ValueText(2), theCase.mShown);
  Slide(Controls().mSliders[2], theCase.mMovedTo);
  EXPECT_EQ(ValueText(2), theCase.mMovedText);
  Screen()->Commit();
  EXPECT_FLOAT_EQ(theEffect->mValue, theCase.mRead);
  EXPECT_EQ(theEffect->mAIAttribute, theCase.mAttribute);
}

// Scale 4 over 0..20; scale 10 over 0..30, where 0.2999 truncates to 2.
INSTANTIATE_TEST_SUITE_P(Scales, KDSETSETAIFractionTest,
                         ::testing::Values(AIAFractionCase{3, 1.25f, 5, "1.25", 7, "1.75", 1.75f},
                                           AIAFractionCase{5, 0.2999f, 2, "0.2999", 3, "0.3", 0.3f}));

TEST_F(KDSETSETAIAttributeFixture, AnUnmovedFractionKeepsItsStoredDigits) {
  // The slider holds 0.2999 only as 0.2: looking at the effect and leaving
  // it, twice over, stores what was there.
  KDSMEffect* theEffect = AddAttributeEffect(5, 3, 5, 0.2999f);
  ShowFirst();
  SelectLine(0);
  Screen()->Commit();
  EXPECT_FLOAT_EQ(theEffect->mValue, 0.2999f);
  // Moved away and back to where it was filled: still the stored value.
  SelectLine(0);
  // Position 5 stands for 0.5; going back to 2, where the fill left the slider, must bring back
  // 0.2999 and not 0.2.
  Slide(Controls().mSliders[2], 5);
  Slide(Controls().mSliders[2], 2);
  Screen()->Commit();
  EXPECT_FLOAT_EQ(theEffect->mValue, 0.2999f);
}

TEST_F(KDSETSETAIAttributeFixture, AHiddenRowIsStillReadFromItsText) {
  // Attribute 5's second value runs 5..5: only two rows are shown.
  KDSMEffect* theEffect = AddAttributeEffect(5, 3, 77, 1.0f);
  ShowFirst();
  EXPECT_TRUE(RowShown(0));
  EXPECT_FALSE(RowShown(1));
  EXPECT_TRUE(RowShown(2));
  Slide(Controls().mSliders[0], 6);  // 1 + 6
  EXPECT_EQ(ValueText(0), "7");
  Screen()->Commit();
  EXPECT_EQ(theEffect->mParam1, 7);
  // 77 lies outside 5 to 5 and still survives, because the read takes the row's text and does not
  // force it into the range.
  EXPECT_EQ(theEffect->mParam2, 77);
  EXPECT_FLOAT_EQ(theEffect->mValue, 1.0f);
}

TEST_F(KDSETSETAIAttributeFixture, ChangingTheAttributeResetsTheRowsToItsMinimums) {
  KDSMEffect* theEffect = AddAttributeEffect(3, 50, 0, 2.5f);
  ShowFirst();
  EXPECT_EQ(Controls().mSliders[0]->GetPosition(), 50u);
  Choose(Controls().mCombos[1], 2);  // Defence
  EXPECT_EQ(Controls().mSliders[0]->GetPosition(), 0u);
  EXPECT_EQ(ValueText(0), "10");
  EXPECT_EQ(ValueText(1), "30");
  EXPECT_FALSE(RowShown(2));
  Screen()->Commit();
  EXPECT_EQ(theEffect->mAIAttribute, 20);
  EXPECT_EQ(theEffect->mParam1, 10);
  EXPECT_EQ(theEffect->mParam2, 30);
}

TEST_F(KDSETSETAIAttributeFixture, AnAttributeNoLongerOfferedShowsLineZeroAndIsReplacedOnRead) {
  KDSMEffect* theEffect = AddAttributeEffect(7, 4, 4, 0.0f);
  ShowFirst();
  EXPECT_EQ(KDSETSEControlSet::Line(Controls().mCombos[1]), 0);
  EXPECT_EQ(Controls().mLabels[5]->GetText(), "0:100");
  Screen()->Commit();
  EXPECT_EQ(theEffect->mAIAttribute, 3);
}

TEST_F(KDSETSETAIAttributeFixture, NoLineOrNoOfferedAttributeWritesNothing) {
  KDSMEffect* theEffect = AddAttributeEffect(20, 15, 45, 0.5f);
  ShowFirst();
  // With no line there is no attribute to take ranges from, so the commit leaves the attribute and
  // its values as they were.
  KDSETSESelect(Controls().mCombos[1], -1);
  Screen()->Commit();
  EXPECT_EQ(theEffect->mAIAttribute, 20);
  EXPECT_EQ(theEffect->mParam1, 15);
  EXPECT_EQ(theEffect->mParam2, 45);

  // A table that offers nothing: the combo is empty, no row is shown.
  LoadTable({{3, 0, 100, 0, 0, 0, 20, 4, false}});
  // Selecting the effect again refills the combo from the table just loaded.
  SelectLine(0);
  EXPECT_EQ(Controls().mCombos[1]->GetLineCount(), 0u);
  for (size_t r = 0; r < 3; ++r) EXPECT_FALSE(RowShown(r)) << r;
  Screen()->Commit();
  EXPECT_EQ(theEffect->mAIAttribute, 20);
  EXPECT_EQ(theEffect->mParam1, 15);
  EXPECT_FLOAT_EQ(theEffect->mValue, 0.5f);
}

TEST_F(KDSETSETAIAttributeFixture, AReversedRangeStillSpansItsValues) {
  LoadTable({{9, 8, 2, 0, 0, 0, 0, 0, true}});
  KDSMEffect* theEffect = AddAttributeEffect(9, 5, 0, 0.0f);
  ShowFirst();
  // The slider counts from the smaller end: 8 - 2 = 6 steps, the stored 5 sits at 5 - 2 = 3, and
  // position 6 reads back as 2 + 6 = 8.
  EXPECT_EQ(Controls().mSliders[0]->GetRangeMaximum(), 6u);
  EXPECT_EQ(Controls().mSliders[0]->GetPosition(), 3u);
  Slide(Controls().mSliders[0], 6);
  Screen()->Commit();
  EXPECT_EQ(theEffect->mParam1, 8);
}

TEST_F(KDSETSETAIAttributeFixture, TheWidestRangeReachesBothEnds) {
  LoadTable({{9, INT32_MIN, INT32_MAX, 0, 0, INT32_MIN, INT32_MAX, 1, true}});
  KDSMEffect* theEffect = AddAttributeEffect(9, INT32_MAX, 0, 0.0f);
  ShowFirst();
  // The span is 2147483647 + 2147483648 = 4294967295, which fits uint32_t but not int32_t; the
  // subtraction has to be done unsigned or wider.
  EXPECT_EQ(Controls().mSliders[0]->GetRangeMaximum(), UINT32_MAX);
  EXPECT_EQ(Controls().mSliders[0]->GetPosition(), UINT32_MAX);
  EXPECT_EQ(ValueText(0), "2147483647");
  Slide(Controls().mSliders[0], 0);
  // The fraction must be moved too, since an unmoved slider would keep the stored 0.0. Position 0
  // at scale 1 is INT32_MIN, a power of two that float holds exactly.
  Slide(Controls().mSliders[2], 0);
  EXPECT_EQ(ValueText(0), "-2147483648");
  Screen()->Commit();
  EXPECT_EQ(theEffect->mParam1, INT32_MIN);
  EXPECT_FLOAT_EQ(theEffect->mValue, static_cast<float>(INT32_MIN));
}

}  // namespace
