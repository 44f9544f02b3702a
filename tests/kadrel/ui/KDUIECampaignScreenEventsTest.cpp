// The campaign screens: which scenario lines form 33 shows and which
// scenario each starts, the checksum rule, the chooser's package list, and
// the forms' paths that need no package (no package, an empty list).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "kadrel/core/KDCampaign.h"
#include "kadrel/core/KDCampaignFormManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDFrontEndTestSupport.h"
#include "kadrel/ui/KDUIECampaignScreenEvents.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"

namespace {
std::vector<KDCCScenario> FiveUntitled() {
  std::vector<KDCCScenario> theScenarios;
  for (const char* theName : {"s1", "s2", "s3", "s4", "s5"}) theScenarios.push_back({UWideString(theName), UWideString()});
  return theScenarios;
}

std::vector<UWideString> Names(std::initializer_list<const char*> inNames) {
  std::vector<UWideString> theNames;
  for (const char* theName : inNames) theNames.emplace_back(theName);
  return theNames;
}

struct LinesCase {
  const char* mName;
  std::vector<UWideString> mCompleted;
  bool mShowAll;
  std::vector<std::string> mLines;
  std::vector<uint32_t> mScenarios;
  int32_t mSelected;
};

class KDCampaignScenarioLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(KDCampaignScenarioLines, LinesSuffixesAndSelection) {
  int32_t theSelected = -7;
  const std::vector<KDCSSLine> theLines =
      KDMakeCampaignScenarioLines(FiveUntitled(), GetParam().mCompleted, GetParam().mShowAll, " *", theSelected);
  std::vector<std::string> theTexts;
  std::vector<uint32_t> theScenarios;
  for (const KDCSSLine& theLine : theLines) {
    theTexts.push_back(theLine.mText);
    theScenarios.push_back(theLine.mScenario);
  }
  EXPECT_EQ(theTexts, GetParam().mLines);
  EXPECT_EQ(theScenarios, GetParam().mScenarios);
  EXPECT_EQ(theSelected, GetParam().mSelected);
}

INSTANTIATE_TEST_SUITE_P(
    Progress, KDCampaignScenarioLines,
    ::testing::Values(
        LinesCase{"NoneDone", {}, false, {"s1"}, {0}, 0},
        LinesCase{"TwoDone", Names({"s1", "s2"}), false, {"s1 *", "s2 *", "s3"}, {0, 1, 2}, 2},
        LinesCase{"AllDone", Names({"s1", "s2", "s3", "s4", "s5"}), false, {"s1 *", "s2 *", "s3 *", "s4 *", "s5 *"},
                  {0, 1, 2, 3, 4}, 4},
        LinesCase{"NoneDoneShowAll", {}, true, {"s1", "s2", "s3", "s4", "s5"}, {0, 1, 2, 3, 4}, 0},
        LinesCase{"TwoDoneShowAll", Names({"s1", "s2"}), true, {"s1 *", "s2 *", "s3", "s4", "s5"}, {0, 1, 2, 3, 4}, 2},
        LinesCase{"AllDoneShowAll", Names({"s1", "s2", "s3", "s4", "s5"}), true,
                  {"s1 *", "s2 *", "s3 *", "s4 *", "s5 *"}, {0, 1, 2, 3, 4}, 4},
        // A completed name of no scenario leaves its line out; the later
        // lines still start their own scenarios.
        LinesCase{"UnmatchedNameKeepsIndexes", Names({"s1", "gone", "s3"}), false, {"s1 *", "s3 *", "s4"}, {0, 2, 3}, 2}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST(KDCampaignScenarioLines, EmptyCampaignSelectsLineZero) {
  int32_t theSelected = -7;
  EXPECT_TRUE(KDMakeCampaignScenarioLines({}, Names({"s1"}), false, " *", theSelected).empty());
  EXPECT_EQ(theSelected, 0);
}

TEST(KDCampaignScenarioLines, TitlesAreShownAndMatched) {
  int32_t theSelected = -7;
  const std::vector<KDCCScenario> theScenarios = {{UWideString("a"), UWideString("First")}, {UWideString("b"), UWideString()}};
  const auto theLines = KDMakeCampaignScenarioLines(theScenarios, Names({"First"}), false, " *", theSelected);
  ASSERT_EQ(theLines.size(), 2u);
  EXPECT_EQ(theLines[0].mText, "First *");
  EXPECT_EQ(theLines[1].mText, "b");
}

TEST(KDCampaignChecksum, ExpectedZeroOneEqualOther) {
  EXPECT_TRUE(KDAcceptCampaignChecksum(0, 1234));
  EXPECT_TRUE(KDAcceptCampaignChecksum(1, 1234));
  EXPECT_TRUE(KDAcceptCampaignChecksum(1234, 1234));
  EXPECT_FALSE(KDAcceptCampaignChecksum(1235, 1234));
  EXPECT_FALSE(KDAcceptCampaignChecksum(1235, 0));
}

std::string CampaignSampleForms() {
  std::ifstream theFile(std::string(ORVANE_SOURCE_DIR) + "/data/ui/forms.xml");
  std::ostringstream theText;
  theText << theFile.rdbuf();
  return theText.str();
}

class KDCampaignScreensTest : public KDUIManagerFixture {
 public:
  std::string Forms() const override { return CampaignSampleForms(); }
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    mOldStartup = gStartupDirectory;
    mFolder = std::filesystem::temp_directory_path() / ("orvane-campaigns-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mFolder / "data" / "Campaigns");
    gStartupDirectory = mFolder.string() + "/";
  }
  void TearDown() override {
    if (gUIManager != nullptr) {
      while (gUIManager->GetStackDepth() > 0) gUIManager->Pop(false);
    }
    gStartupDirectory = mOldStartup;
    std::filesystem::remove_all(mFolder);
    KDUIManagerFixture::TearDown();
  }
  void Touch(const std::string& inName) { std::ofstream(mFolder / "data" / "Campaigns" / inName) << "x"; }

  std::filesystem::path mFolder;
  std::string mOldStartup;
};
}  // namespace

TEST_F(KDCampaignScreensTest, CustomListLeavesOutBuiltInNamesInAnyCase) {
  for (const char* theName : {"STORMCREST.kda", "tessu.KDA", "Grevane.kda", "Zeta.kda", "Alpha.kda", "abc", "notes.txt"}) {
    Touch(theName);
  }
  EXPECT_EQ(KDListCustomCampaigns(), (std::vector<std::string>{"Alpha", "Zeta"}));
}

TEST_F(KDCampaignScreensTest, ChooserWithoutPackageSaysSoAndCloses) {
  UIForm* const theChooser = gUIManager->GetFormByID(34);
  ASSERT_NE(theChooser, nullptr);
  KDInstallCustomCampaignChooserEvents(*theChooser);
  gUIManager->Push(theChooser, true);
  Settle();
  auto* const theBox = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
  ASSERT_NE(theBox, nullptr);
  EXPECT_EQ(theBox->GetMessage(), KDGetString(kkdcssNoCustomCampaignString).ToUTF8());
  Click(theBox->GetOK());
  Settle();
  EXPECT_FALSE(gUIManager->IsFormVisible(34u));
}

TEST_F(KDCampaignScreensTest, ChooserShowsAnUnreadablePackagesError) {
  Touch("Broken.kda");
  UIForm* const theChooser = gUIManager->GetFormByID(34);
  theChooser->GetControl<UITextLabel>(1)->SetText("an earlier description");
  KDGetCampaignFormManager()->mDescription = UWideString("an earlier description");
  KDGetCampaignFormManager()->mPackageName = UWideString("Earlier");
  KDInstallCustomCampaignChooserEvents(*theChooser);
  gUIManager->Push(theChooser, true);
  Settle();
  auto* const theList = theChooser->GetControl<UIListBoxBase>(2);
  ASSERT_EQ(theList->GetLineCount(), 1u);
  int32_t theSelected = -1;
  EXPECT_EQ(theList->GetCurrentSelection(theSelected), 0);
  EXPECT_EQ(theSelected, 0);
  EXPECT_EQ(theChooser->GetControl<UITextLabel>(1)->GetText(), KDGetString(kkdsCampaignNotFound).ToUTF8());
  EXPECT_TRUE(KDGetCampaignFormManager()->mPackageName.IsEmpty());
  EXPECT_TRUE(KDGetCampaignFormManager()->mDescription.IsEmpty());
}

TEST_F(KDCampaignScreensTest, StartWithAnEmptyListLeavesBackUsable) {
  UIForm* const theForm = gUIManager->GetFormByID(33);
  ASSERT_NE(theForm, nullptr);
  KDGetCampaignFormManager()->mPackageName = UWideString("Missing");
  KDInstallCampaignScenarioSelectEvents(*theForm);
  gUIManager->Push(theForm, true);
  Settle();
  // The missing package's box names its path.
  auto* const theBox = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
  ASSERT_NE(theBox, nullptr);
  EXPECT_NE(theBox->GetMessage().find("Campaigns\\Missing.kda"), std::string::npos);
  KDCloseOpenDialogs(*this);
  ASSERT_EQ(gUIManager->GetCurrentForm(), theForm);
  ASSERT_EQ(theForm->GetControl<UIListBoxBase>(2)->GetLineCount(), 0u);
  theForm->GetControl<UIButton>(7)->GetTriggerEvent(kuitrReleased)->ProcessEvent(theForm, 0);
  EXPECT_TRUE(theForm->GetControl<UIButton>(8)->GetEnabled());
  EXPECT_TRUE(theForm->GetControl<UIButton>(7)->GetEnabled());
}
