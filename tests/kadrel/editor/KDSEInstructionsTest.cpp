// The Instructions tab: the "///" find text and what Refresh and Commit keep.
#include <fstream>

#include "kadrel/editor/KDEditorTestSupport.h"
#include "kadrel/editor/KDSEInstructions.h"
#include "kadrel/ui/KDUIFileComboBox.h"

namespace {

// Runs the Instructions tab against the scenario description. The find cases go through the number
// parser first and then through the box, where Enter swaps a "///" list for the strings with those
// ids. The other tests follow texts from the description into the boxes on a refresh and back on a
// commit or a change of tab, including values that the boxes cannot show.
struct KDSEFindCase {
  const char* mName;
  const char* mText;
  // What the parser returns: true as soon as the prefix is there, even if no number has a string.
  bool mFind;
  std::vector<uint32_t> mNumbers;
  const char* mResult;  ///< the box afterwards
};

class KDSEFindTextTest : public KDSEEditorFixture, public ::testing::WithParamInterface<KDSEFindCase> {};

TEST_P(KDSEFindTextTest, NumbersBecomeTheirTexts) {
  const KDSEFindCase& theCase = GetParam();
  std::vector<uint32_t> theNumbers;
  // The parser is checked by itself first, so a failure shows whether the reading or the replacing
  // went wrong.
  EXPECT_EQ(KDSEFindTextNumbers(theCase.mText, theNumbers), theCase.mFind);
  EXPECT_EQ(theNumbers, theCase.mNumbers);
  // Through the box's Enter, as the designer does it.
  OpenEditor();
  ClickTab(kSETabInstructions);
  auto* theTab = dynamic_cast<KDSEInstructions*>(Editor()->GetTabGroup(kSETabInstructions));
  ASSERT_NE(theTab, nullptr);
  theTab->GetInstructionsBox()->SetText(theCase.mText);
  theTab->GetInstructionsBox()->FireTrigger(kuitrEntered, 0);
  EXPECT_EQ(theTab->GetInstructionsBox()->GetText(0), theCase.mResult);
}

// Reading stops at the first odd character, so "200x,300" still gives 200 but loses 300, while a
// line break after a comma is passed over. Numbers without a string are left out of the result; if
// none has one, the box keeps what was typed. A run of digits too long for 32 bits becomes
// 4294967295 and does not wrap round to some other id.
INSTANTIATE_TEST_SUITE_P(
    Texts, KDSEFindTextTest,
    ::testing::Values(KDSEFindCase{"TwoNumbers", "///100,200", true, {100, 200}, "<100><200>"},
                      KDSEFindCase{"LetterStops", "///100,200x,300", true, {100, 200}, "<100><200>"},
                      KDSEFindCase{"TrailingComma", "///300,", true, {300}, "<300>"},
                      KDSEFindCase{"SeveralLines", "///100,\n200,\n300", true, {100, 200, 300}, "<100><200><300>"},
                      KDSEFindCase{"NoPrefix", "100,200", false, {}, "100,200"},
                      KDSEFindCase{"UnknownOnly", "///999", true, {999}, "///999"},
                      KDSEFindCase{"LongDigitRun", "///99999999999999999999,100", true, {4294967295u, 100}, "<100>"}),
    [](const ::testing::TestParamInfo<KDSEFindCase>& inInfo) { return std::string(inInfo.param.mName); });

using KDSEInstructionsTest = KDSEEditorFixture;

TEST_F(KDSEInstructionsTest, HiddenAndMissingFilesSurviveRefreshAndCommit) {
  std::filesystem::create_directories(mFolder / "data" / "Scenarios");
  // Only the name matters for the list, so the content need not be a picture.
  std::ofstream(mFolder / "data" / "Scenarios" / "present.jpg") << "jpg";
  KDPScenarioDescription& theDescription = mManager->mDescription;
  theDescription.mScenarioName = UWideString("Coast");
  theDescription.mInstructions = UWideString("Take the fort.");
  // There is no such file, so the list has no line for it, and a commit that read the list alone
  // would lose the name.
  theDescription.mPicture = UWideString("missing");
  theDescription.mMovie = UWideString("intro");
  theDescription.mSound = UWideString("briefing");
  OpenEditor();
  ClickTab(kSETabInstructions);
  auto* theTab = dynamic_cast<KDSEInstructions*>(Editor()->GetTabGroup(kSETabInstructions));
  ASSERT_NE(theTab, nullptr);
  EXPECT_EQ(theTab->GetScenarioNameBox()->GetText(0), "Coast");
  EXPECT_EQ(theTab->GetInstructionsBox()->GetText(0), "Take the fort.");
  // The hidden boxes must not overwrite the movie and the sound with nothing on commit.
  EXPECT_FALSE(theTab->GetBriefingMovieBox()->IsShown());
  EXPECT_FALSE(theTab->GetBriefingSoundBox()->IsShown());
  EXPECT_TRUE(theTab->GetBriefingImageBox()->IsShown());
  // A copy, since theDescription refers to the very object the commit writes to.
  const KDPScenarioDescription theBefore = theDescription;
  Editor()->CommitCurrentTab();
  EXPECT_EQ(theDescription, theBefore);
  // A file that is in the folder is chosen from the list.
  theDescription.mPicture = UWideString("present");
  Editor()->RefreshCurrentTab();
  int32_t theLine = 0;
  ASSERT_EQ(theTab->GetBriefingImageBox()->GetCurrentSelection(theLine), 0);
  // theLine starts at 0, so a higher value shows that the list really found the file.
  EXPECT_GT(theLine, 0);
  Editor()->CommitCurrentTab();
  EXPECT_EQ(theDescription.mPicture.ToUTF8(), "present");
}

TEST_F(KDSEInstructionsTest, LeavingTheTabKeepsWhatWasTyped) {
  OpenEditor();
  ClickTab(kSETabInstructions);
  auto* theTab = dynamic_cast<KDSEInstructions*>(Editor()->GetTabGroup(kSETabInstructions));
  ASSERT_NE(theTab, nullptr);
  theTab->GetInstructionsBox()->SetText("Typed");
  // No commit is called here: changing the tab has to do it.
  ClickTab(kSETabPlayers);
  EXPECT_EQ(mManager->mDescription.mInstructions.ToUTF8(), "Typed");
  EXPECT_FALSE(theTab->GetInstructionsBox()->IsShown());
}

// The test opens nothing itself, so the folders have to be there from the set-up alone.
TEST_F(KDSEInstructionsTest, TheFoldersAreMade) {
  for (const char* theFolder : {"Scenarios", "Sounds", "Movies"}) {
    EXPECT_TRUE(std::filesystem::is_directory(mFolder / "data" / theFolder)) << theFolder;
  }
}

}  // namespace
