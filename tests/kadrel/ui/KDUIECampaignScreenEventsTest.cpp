// The campaign screens: which scenario lines form 33 shows and which
// scenario each starts, the checksum rule, the chooser's package list, and
// the forms' paths that need no package (no package, an empty list).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fs/FSArchive.h"
#include "engine/fs/FSFile.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/ge/GESurface.h"
#include "engine/ne/NEMessage.h"
#include "engine/u/URegistry.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "kadrel/core/KDCampaign.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDCampaignFormManager.h"
#include "kadrel/core/KDCampaignProgress.h"
#include "kadrel/core/KDDataPathServices.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/persistent/KDPSaveGameHeader.h"
#include "kadrel/ui/KDFrontEndTestSupport.h"
#include "kadrel/ui/KDUIBMapBackground.h"
#include "kadrel/ui/KDUIECampaignScreenEvents.h"
#include "kadrel/ui/KDUIEPostGameEvents.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"
#include "kadrel/ui/KDUISCIFormManager.h"
#include "kadrel/ui/KDUISinglePlayerEvents.h"
#include "kadrel/world/KDGameSummary.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Untitled scenarios, so the file name serves as the line's text and as the name a completed entry
// is matched with.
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

// One row of the table. mLines and mScenarios run in parallel: the scenario index at a position is
// what that line would start.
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
  // No row expects -7, so a selection that was never set shows up.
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

// Without show-all the list holds the completed scenarios and the next one, whose index is the
// number of completed names: two done gives s3 at index 2. An unmatched name still counts, so
// three names with "gone" among them lead to s4 at index 3. With everything done there is no next
// one, and the selection stays on the last line, 4 and not 5.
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

// Progress can name scenarios that the campaign doesn't have. Even then the selection is set to 0
// and not left at its old value.
TEST(KDCampaignScenarioLines, EmptyCampaignSelectsLineZero) {
  int32_t theSelected = -7;
  EXPECT_TRUE(KDMakeCampaignScenarioLines({}, Names({"s1"}), false, " *", theSelected).empty());
  EXPECT_EQ(theSelected, 0);
}

// A scenario with a title is recorded as completed under that title, so "First" matches although
// its file is "a". The untitled one falls back on its file name.
TEST(KDCampaignScenarioLines, TitlesAreShownAndMatched) {
  int32_t theSelected = -7;
  const std::vector<KDCCScenario> theScenarios = {{UWideString("a"), UWideString("First")}, {UWideString("b"), UWideString()}};
  const auto theLines = KDMakeCampaignScenarioLines(theScenarios, Names({"First"}), false, " *", theSelected);
  ASSERT_EQ(theLines.size(), 2u);
  EXPECT_EQ(theLines[0].mText, "First *");
  EXPECT_EQ(theLines[1].mText, "b");
}

// An expected checksum of 0 or 1 accepts any package; any other value must match exactly. The
// exception holds only for the expected side: an actual 0 doesn't satisfy 1235.
TEST(KDCampaignChecksum, ExpectedZeroOneEqualOther) {
  EXPECT_TRUE(KDAcceptCampaignChecksum(0, 1234));
  EXPECT_TRUE(KDAcceptCampaignChecksum(1, 1234));
  EXPECT_TRUE(KDAcceptCampaignChecksum(1234, 1234));
  EXPECT_FALSE(KDAcceptCampaignChecksum(1235, 1234));
  EXPECT_FALSE(KDAcceptCampaignChecksum(1235, 0));
}

// Forms 33 and 34 and their control numbers come from this file. If it can't be read the text is
// empty and looking up a form fails.
std::string CampaignSampleForms() {
  std::ifstream theFile(std::string(ORVANE_SOURCE_DIR) + "/data/ui/forms.xml");
  std::ostringstream theText;
  theText << theFile.rdbuf();
  return theText.str();
}

// Gives each test an empty campaigns folder under a temporary startup directory. Scenarios, a
// player folder and the data path are added only by the derived fixture that writes real packages.
class KDCampaignScreensTest : public KDUIManagerFixture {
 public:
  std::string Forms() const override { return CampaignSampleForms(); }
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    mOldStartup = gStartupDirectory;
    mFolder = std::filesystem::temp_directory_path() / ("orvane-campaigns-" + std::to_string(::getpid()));
    std::filesystem::create_directories(mFolder / "data" / "Campaigns");
    // Paths are built by appending to this string, hence the closing slash.
    gStartupDirectory = mFolder.string() + "/";
  }
  void TearDown() override {
    // TearDown also runs when SetUp failed part of the way, so the manager may not be there.
    if (gUIManager != nullptr) {
      while (gUIManager->GetStackDepth() > 0) gUIManager->Pop(false);
    }
    gStartupDirectory = mOldStartup;
    std::filesystem::remove_all(mFolder);
    KDUIManagerFixture::TearDown();
  }
  // One byte is enough for the file to be listed but not to be read as a package, which is how the
  // tests get a broken one.
  void Touch(const std::string& inName) { std::ofstream(mFolder / "data" / "Campaigns" / inName) << "x"; }

  std::filesystem::path mFolder;
  std::string mOldStartup;
};
}  // namespace

TEST_F(KDCampaignScreensTest, CustomListLeavesOutBuiltInNamesInAnyCase) {
  // Built-in names are left out whatever their letter case. So are files without the package
  // extension, such as "abc" and "notes.txt". What remains is sorted and shown without the
  // extension, though "Zeta" was written before "Alpha".
  for (const char* theName : {"STORMCREST.kda", "tessu.KDA", "Grevane.kda", "Zeta.kda", "Alpha.kda", "abc", "notes.txt"}) {
    Touch(theName);
  }
  EXPECT_EQ(KDListCustomCampaigns(), (std::vector<std::string>{"Alpha", "Zeta"}));
}

TEST_F(KDCampaignScreensTest, ChooserWithoutPackageSaysSoAndCloses) {
  UIForm* const theChooser = gUIManager->GetFormByID(34);
  ASSERT_NE(theChooser, nullptr);
  // Installed before the push, so that the events are in place when the form opens and fills its
  // list.
  KDInstallCustomCampaignChooserEvents(*theChooser);
  gUIManager->Push(theChooser, true);
  Settle();
  auto* const theBox = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
  ASSERT_NE(theBox, nullptr);
  EXPECT_EQ(theBox->GetMessage(), KDGetString(kkdcssNoCustomCampaignString).ToUTF8());
  Click(theBox->GetOK());
  Settle();
  // Closing the box takes the chooser away too, since there is nothing in it to choose.
  EXPECT_FALSE(gUIManager->IsFormVisible(34u));
}

TEST_F(KDCampaignScreensTest, ChooserShowsAnUnreadablePackagesError) {
  Touch("Broken.kda");
  UIForm* const theChooser = gUIManager->GetFormByID(34);
  // Leftovers from an earlier choice are planted in the label and the form manager. Without them
  // the checks for emptied values would pass even if nothing were cleared.
  theChooser->GetControl<UITextLabel>(1)->SetText("an earlier description");
  KDGetCampaignFormManager()->mDescription = UWideString("an earlier description");
  KDGetCampaignFormManager()->mPackageName = UWideString("Earlier");
  KDInstallCustomCampaignChooserEvents(*theChooser);
  gUIManager->Push(theChooser, true);
  Settle();
  auto* const theList = theChooser->GetControl<UIListBoxBase>(2);
  // The package has its line although it can't be read; the error appears only in the description
  // of the selected line.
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
  // The form takes its package from here when it opens, so the name has to be set before the push.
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
  // Start is pressed with no line to start. Both buttons must stay enabled, or the player would be
  // stuck on a form with nothing to press.
  theForm->GetControl<UIButton>(7)->GetTriggerEvent(kuitrReleased)->ProcessEvent(theForm, 0);
  EXPECT_TRUE(theForm->GetControl<UIButton>(8)->GetEnabled());
  EXPECT_TRUE(theForm->GetControl<UIButton>(7)->GetEnabled());
}

namespace {
// Takes the local host's place, so pressing Start can be checked by the message it sends without a
// game being started.
class KDRecordingCampaignHost : public KDLocalHost {
 public:
  bool Start(const UWideString&, bool) override { return true; }
  // The comparison adds 1 for a start-loading message and 0 for any other, so the tests can ask
  // for exactly one start, or none.
  void Send(NEMessage* inMessage) override { mStartLoading += dynamic_cast<KDMStartLoading*>(inMessage) != nullptr; }
  int mStartLoading = 0;
};

/// Form 33 over a package written in the data folder: three scenarios whose
/// headers name a sound and a picture, and the player's progress.
class KDCampaignSelectionTest : public KDCampaignScreensTest {
 public:
  void SetUp() override {
    KDCampaignScreensTest::SetUp();
    std::filesystem::create_directories(mFolder / "data" / "Scenarios");
    // Complete records its progress for the player "default", whose folder must exist first.
    std::filesystem::create_directories(mFolder / "Users" / "default");
    KDSetDataSearchPath();
    KDSetLocalHost(&mHost);
    // The form manager outlives a test, so a scenario file or campaign mark left by an earlier one
    // would spoil the checks made after Start.
    KDUISCIFormManager::Get()->Reset();
    KDUISCIFormManager::Get()->mCampaign = 0;
  }
  // Works from the top down: open dialogs go while host and data path are still there, then the
  // form manager is reset, as it may hold a scenario file opened from the package. Only after that
  // are the archives and the path released. The host is unset because mHost dies with the fixture.
  void TearDown() override {
    KDCloseOpenDialogs(*this);
    KDUISCIFormManager::Get()->Reset();
    KDUISCIFormManager::Get()->mCampaign = 0;
    KDSetLocalHost(nullptr);
    KDReleaseDataArchives();
    KDReleaseDataPath();
    KDCampaignScreensTest::TearDown();
  }

  /// Packs "Saga" with the scenarios inFiles (titles empty); inLeaveOut names
  /// a listed scenario whose file is not packed.
  /// inPicture names the campaign's map picture, packed as a small TGA.
  void WritePackage(const std::vector<std::string>& inFiles, const std::string& inLeaveOut = "",
                    const std::string& inPicture = "") {
    const std::string theData = mFolder.string() + "/data/";
    FSMemoryFile theList;
    // Names inside the package are relative to the data folder and use backslashes. The scenario
    // list is entry 0, and the clean-up loop below starts at 1 because the list is stored
    // elsewhere on disk and removed on its own.
    std::vector<std::string> thePacked = {"Campaigns\\kdn1ve1s_ScenarioList.txt"};
    if (!inPicture.empty()) {
      // An unusual size, which the map test looks for to recognise this picture.
      GESurface theSurface(300, 40);
      FSMemoryFile thePicture;
      ASSERT_EQ(theSurface.SaveAsTGA(thePicture), keseOK);
      // The picture is packed under the "kdn1ve1s_" prefix while the campaign's tag holds the bare
      // name. Scenarios work the same way: the list says "a.scn" and the package holds
      // "kdn1ve1s_a.scn".
      std::ofstream(mFolder / "data" / "Scenarios" / ("kdn1ve1s_" + inPicture), std::ios::binary)
          .write(reinterpret_cast<const char*>(thePicture.GetBytes().data()),
                 static_cast<std::streamsize>(thePicture.GetBytes().size()));
      thePacked.push_back("Scenarios\\kdn1ve1s_" + inPicture);
    }
    for (const std::string& theFile : inFiles) {
      // A list entry is two strings, the file name and then the title, here empty.
      UWideString(theFile + ".scn").Save(theList);
      UWideString().Save(theList);
      // The entry is already in the list at this point, so the campaign names a scenario that its
      // package lacks.
      if (theFile == inLeaveOut) continue;
      KDPSaveGameHeader theHeader;
      // Has to agree with the version passed to Save below.
      theHeader.mMajorVersion = 2;
      theHeader.mMinorVersion = 25;
      // Instructions, sound and picture all carry the file's name, so a test can tell from any of
      // them which scenario was started.
      theHeader.mScenarioDescription.mInstructions = UWideString("Brief of " + theFile);
      theHeader.mScenarioDescription.mSound = UWideString(theFile + ".wav");
      theHeader.mScenarioDescription.mPicture = UWideString(theFile + ".tga");
      FSMemoryFile theBytes(1024, true, 1000);
      ASSERT_EQ(theHeader.Save(2, 25, theBytes), keseOK);
      std::ofstream theOut(mFolder / "data" / "Scenarios" / ("kdn1ve1s_" + theFile + ".scn"), std::ios::binary);
      theOut.write(reinterpret_cast<const char*>(theBytes.GetBytes().data()),
                   static_cast<std::streamsize>(theBytes.GetBytes().size()));
      thePacked.push_back("Scenarios\\kdn1ve1s_" + theFile + ".scn");
    }
    std::ofstream(mFolder / "data" / "Campaigns" / "kdn1ve1s_ScenarioList.txt", std::ios::binary)
        .write(reinterpret_cast<const char*>(theList.GetData()), theList.GetLength());
    FSArchive theArchive(FSFileSpec("", theData, "Campaigns\\Saga.kda"));
    for (const auto& theTag : std::vector<std::pair<std::string, std::string>>{
             {"CampaignName", "Saga"}, {"CampaignDescription", "Told"}, {"AuthorName", "Ana"}, {"AuthorEmail", "a@b.c"}}) {
      // The description "Told" is what the chooser and the form manager should show once this
      // package has been read.
      theArchive.SetTag(theTag.first, theTag.second);
    }
    // With mPictureTag set, the tag names a picture other than the packed one, which gives a
    // campaign whose map picture can't be found.
    if (!inPicture.empty()) theArchive.SetTag(kkdTagBackgroundImage, mPictureTag.empty() ? inPicture : mPictureTag);
    ASSERT_EQ(keseOK, theArchive.Create(theData, thePacked, kkdCampaignArchiveBlockSize));
    // Closed before the loose files go and before the tests open the package by its own path.
    theArchive.Close();
    // The scenarios are found only inside the package, as a player has them.
    for (size_t i = 1; i < thePacked.size(); ++i) {
      std::string theName = thePacked[i];
      // The archive's backslashes are no folder separators to the file system on Linux, so without
      // this the loose files would stay behind.
      std::replace(theName.begin(), theName.end(), '\\', '/');
      std::filesystem::remove(mFolder / "data" / theName);
    }
    std::filesystem::remove(mFolder / "data" / "Campaigns" / "kdn1ve1s_ScenarioList.txt");
  }
  // Records the names one at a time in order. Each round reads the progress written so far before
  // adding its name, so {"a", "gone"} ends with both; the first read must succeed with nothing
  // recorded yet. The checksum is taken from the package, so WritePackage has to come first.
  void Complete(const std::vector<std::string>& inNames) {
    const auto theChecksum = static_cast<int32_t>(KDGetCampaignPackageChecksum(UWideString("Campaigns\\Saga.kda")));
    for (const std::string& theName : inNames) {
      KDCampaignProgress theProgress;
      ASSERT_EQ(theProgress.Read(UWideString("default"), UWideString("Saga"), theChecksum), keseOK);
      ASSERT_EQ(theProgress.Write(UWideString("default"), UWideString("Saga"), UWideString(theName), theChecksum, {}),
                keseOK);
    }
  }
  UIForm& OpenSelection() {
    UIForm* const theForm = gUIManager->GetFormByID(33);
    KDGetCampaignFormManager()->mPackageName = UWideString("Saga");
    // Keeps the list to the completed scenarios and the next one, whatever an earlier test chose.
    KDGetCampaignFormManager()->mShowAllScenarios = 0;
    KDInstallCampaignScenarioSelectEvents(*theForm);
    gUIManager->Push(theForm, true);
    Settle();
    return *theForm;
  }
  std::vector<std::string> Lines(UIForm& inForm) {
    std::vector<std::string> theLines;
    auto* const theList = inForm.GetControl<UIListBoxBase>(2);
    for (uint32_t i = 0; i < theList->GetLineCount(); ++i) theLines.emplace_back(theList->GetLine(i));
    return theLines;
  }
  // Button 7 starts whatever line is selected; the callers don't select one, so this also tests
  // the line the form chose by itself.
  void PressStart(UIForm& ioForm) {
    ioForm.GetControl<UIButton>(7)->GetTriggerEvent(kuitrReleased)->ProcessEvent(&ioForm, 0);
    Settle();
  }

  KDRecordingCampaignHost mHost;
  std::string mPictureTag;  ///< the map picture's tag when it differs from the packed file
};

// One row: the names recorded as completed, the lines they should give, and the scenario that
// Start should open.
struct StartCase {
  const char* mName;
  std::vector<std::string> mCompleted;
  std::vector<std::string> mLines;  ///< without the completed suffix's text
  const char* mStarted;             ///< the scenario file Start opens
};

class KDCampaignSelectionStarts : public KDCampaignSelectionTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(KDCampaignSelectionStarts, TheSelectedLinesOwnScenarioStarts) {
  WritePackage({"a", "b", "c"});
  Complete(GetParam().mCompleted);
  UIForm& theForm = OpenSelection();
  // The suffix is looked up and not written out, so the test doesn't depend on its wording.
  const std::string theSuffix = " " + KDGetString(kkdcssCompletedString).ToUTF8();
  std::vector<std::string> theExpected = GetParam().mLines;
  for (std::string& theLine : theExpected) {
    // A closing star in the table stands for the suffix: "a*" becomes "a", a space and the
    // looked-up text. The line must not be empty, since back() is called on it.
    if (theLine.back() == '*') theLine = theLine.substr(0, theLine.size() - 1) + theSuffix;
  }
  EXPECT_EQ(Lines(theForm), theExpected);
  PressStart(theForm);
  KDUISCIFormManager* const theInformation = KDUISCIFormManager::Get();
  // The file is used in the next checks, so a null here has to end the test.
  ASSERT_NE(theInformation->GetScenarioFile(), nullptr);
  const std::string theStarted = GetParam().mStarted;
  EXPECT_NE(theInformation->GetScenarioFile()->GetFileName().find("kdn1ve1s_" + theStarted + ".scn"), std::string::npos)
      << theInformation->GetScenarioFile()->GetFileName();
  EXPECT_EQ(theInformation->mDescription.mInstructions.ToUTF8(), "Brief of " + theStarted);
  // The header says "b.wav", but after Start the name has the prefix, so that it names the file as
  // packed. The picture's name is changed in the same way, while the instructions stay as written.
  EXPECT_EQ(theInformation->mDescription.mSound.ToUTF8(), "kdn1ve1s_" + theStarted + ".wav");
  EXPECT_EQ(theInformation->mDescription.mPicture.ToUTF8(), "kdn1ve1s_" + theStarted + ".tga");
  EXPECT_EQ(theInformation->mCampaign, 1);
  EXPECT_EQ(mHost.mStartLoading, 1);
}

// Nothing is selected by hand, so each row also shows that the next scenario is chosen in advance:
// with "a" recorded, Start opens "b".
INSTANTIATE_TEST_SUITE_P(
    Progress, KDCampaignSelectionStarts,
    ::testing::Values(StartCase{"NoneDone", {}, {"a"}, "a"}, StartCase{"OneDone", {"a"}, {"a*", "b"}, "b"},
                      // "gone" names no scenario: its line is left out and
                      // the last line still starts the third scenario.
                      StartCase{"UnmatchedName", {"a", "gone"}, {"a*", "c"}, "c"}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCampaignSelectionTest, StartWithTheScenarioFileMissingNamesIt) {
  WritePackage({"a", "b"}, "a");
  UIForm& theForm = OpenSelection();
  // The line is there although the file isn't, because the lines come from the package's scenario
  // list; only Start finds the gap.
  ASSERT_EQ(Lines(theForm), std::vector<std::string>{"a"});
  PressStart(theForm);
  auto* const theBox = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
  ASSERT_NE(theBox, nullptr);
  // The message adds the scenario's name in quotes on a second line, as the list shows it, without
  // ".scn".
  EXPECT_EQ(theBox->GetMessage(), KDGetString(kkdsCampaignNotFound).ToUTF8() + "\n\"a\"");
  // The failure comes before anything is sent, and the form manager isn't marked as being in a
  // campaign.
  EXPECT_EQ(mHost.mStartLoading, 0);
  EXPECT_EQ(KDUISCIFormManager::Get()->mCampaign, 0);
}

// One row: which picture is packed, which one the tag names, and whether it should be shown.
struct MapCase {
  const char* mName;
  const char* mPicture;  ///< the tag's picture, packed
  const char* mTag;      ///< the tag when it differs from the packed picture
  bool mShown;
};

class KDCampaignSelectionMap : public KDCampaignSelectionTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(KDCampaignSelectionMap, TheMapPictureCoversTheSceneUntilTheNextRefresh) {
  if (GetParam().mTag != nullptr) mPictureTag = GetParam().mTag;
  WritePackage({"a"}, "", GetParam().mPicture);
  UIForm& theForm = OpenSelection();
  // Null if there is no background with this id or if it is of another type; either way the map
  // picture isn't shown.
  auto* const theMap = dynamic_cast<KDUIBMapBackground*>(theForm.GetBackgroundByID(0xFFFFFFFEu));
  UIBackground* const theScene = theForm.GetBackgroundByID(150);
  ASSERT_NE(theScene, nullptr);
  if (GetParam().mShown) {
    ASSERT_NE(theMap, nullptr);
    EXPECT_EQ(theMap->GetPictureWidth(), 300u);
    EXPECT_EQ(theMap->GetPictureHeight(), 40u);
    // The scene, background 150, is hidden while the map is shown, and comes back when the map
    // goes.
    EXPECT_FALSE(theScene->GetShown());
  } else {
    EXPECT_EQ(theMap, nullptr);
    EXPECT_TRUE(theScene->GetShown());
  }
  // Another campaign taken from control 9 refreshes without the picture.
  auto* const theCampaigns = theForm.GetControl<UIListBoxBase>(9);
  // List 9 is filled by hand with the same campaign. The package is unchanged, so it must be the
  // refresh itself that takes the picture away.
  theCampaigns->DeleteAllEntries();
  theCampaigns->AppendLine("Saga");
  theCampaigns->SetCurrentSelection(0);
  theCampaigns->FireTrigger(kuitrChanged, 0);
  EXPECT_EQ(theForm.GetBackgroundByID(0xFFFFFFFEu), nullptr);
  EXPECT_TRUE(theScene->GetShown());
  EXPECT_EQ(Lines(theForm), std::vector<std::string>{"a"});
}

// In "NotInThePackage" the tag names other.tga while map.tga is packed. In "None" the empty name
// means that neither picture nor tag is written. Both leave the scene showing.
INSTANTIATE_TEST_SUITE_P(Pictures, KDCampaignSelectionMap,
                         ::testing::Values(MapCase{"Packed", "map.tga", nullptr, true},
                                           MapCase{"NotInThePackage", "map.tga", "other.tga", false},
                                           MapCase{"None", "", nullptr, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCampaignSelectionTest, ChooserOkOpensTheSelectionOfTheChosenPackage) {
  WritePackage({"a", "b"});
  Touch("Broken.kda");
  UIForm* const theChooser = gUIManager->GetFormByID(34);
  KDInstallCustomCampaignChooserEvents(*theChooser);
  gUIManager->Push(theChooser, true);
  Settle();
  auto* const theList = theChooser->GetControl<UIListBoxBase>(2);
  ASSERT_EQ(theList->GetLineCount(), 2u);
  // "Broken" sorts first: its error is shown and OK still goes on.
  EXPECT_EQ(theChooser->GetControl<UITextLabel>(1)->GetText(), KDGetString(kkdsCampaignNotFound).ToUTF8());
  theList->SetCurrentSelection(1);
  theChooser->GetControl<UIListBoxBase>(2)->FireTrigger(kuitrChanged, 0);
  EXPECT_EQ(theChooser->GetControl<UITextLabel>(1)->GetText(), "Told");
  theChooser->GetControl<UIButton>(4)->GetTriggerEvent(kuitrReleased)->ProcessEvent(theChooser, 0);
  Settle();
  KDCloseOpenDialogs(*this);
  ASSERT_EQ(gUIManager->GetCurrentForm(), gUIManager->GetFormByID(33));
  // No progress was recorded, so only the first of the two scenarios is offered.
  EXPECT_EQ(Lines(*gUIManager->GetFormByID(33)), std::vector<std::string>{"a"});
}

TEST_F(KDCampaignSelectionTest, ExitFromACampaignGamesSummaryOpensTheSelectionAnew) {
  // Keeps settings written during the test inside the temporary folder; the last line of the test
  // sets the folders back to empty.
  URegistry::SetFolders((mFolder / "user").string(), (mFolder / "machine").string());
  // The summary belongs to the global world, so it is copied here and put back at the end for
  // later tests.
  const KDGameSummary theSaved = gWorld.mGameSummary;
  WritePackage({"a", "b", "c"});
  UIForm& theSelection = OpenSelection();
  ASSERT_EQ(Lines(theSelection), std::vector<std::string>{"a"});
  // The game started from "a" is won and recorded, then ends to the summary.
  Complete({"a"});
  // Wrong values are planted here, so finding "Saga" and "Told" after the exit proves that they
  // were set anew from the summary and the package.
  KDGetCampaignFormManager()->mPackageName = UWideString("Elsewhere");
  KDGetCampaignFormManager()->mDescription = UWideString("stale");
  KDGameSummary theSummary;
  theSummary.mEntries.resize(3);
  theSummary.mEntries[1].mPlayerName = UWideString("Ann");
  theSummary.mEntries[2].mPlayerName = UWideString("Bo");
  // Makes "Ann" the local player; entry 0 stays blank.
  theSummary.mLocalEntryIndex = 1;
  theSummary.mScenarioOrCampaign = 1;
  theSummary.mCampaign = 1;
  // Exit has only this name to tell which campaign's selection to open.
  theSummary.mCampaignName = UWideString("Saga");
  gWorld.mGameSummary = theSummary;
  UIForm* const theSummaryForm = gUIManager->GetFormByID(kkdpgsForm);
  gUIManager->Push(theSummaryForm, true);
  Settle();
  UIEvent* const theExit = KDCreatePostGameEvent(151);
  theExit->ProcessEvent(theSummaryForm, 0);
  theExit->Dereference();
  Settle();
  // The selection form from before is used again and not a second one, and the summary has left
  // the stack.
  EXPECT_EQ(gUIManager->GetCurrentForm(), &theSelection);
  EXPECT_FALSE(gUIManager->IsFormOnStack(theSummaryForm));
  EXPECT_EQ(KDGetCampaignFormManager()->mPackageName.ToUTF8(), "Saga");
  EXPECT_EQ(KDGetCampaignFormManager()->mDescription.ToUTF8(), "Told");
  // The list was built again on return: "a" now carries the suffix and "b" is offered, where
  // before the game there was only "a".
  EXPECT_EQ(Lines(theSelection),
            (std::vector<std::string>{"a " + KDGetString(kkdcssCompletedString).ToUTF8(), "b"}));
  gWorld.mGameSummary = theSaved;
  URegistry::SetFolders("", "");
}
}  // namespace
