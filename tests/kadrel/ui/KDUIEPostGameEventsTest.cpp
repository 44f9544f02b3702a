// The post-game summary on the sample form 25: rows and their cells, gold
// stars, the epoch time line, tabs, Next graph, the player check boxes,
// Close and Exit; and the result report's datagrams, address file and the
// rule of when it is sent, received by a loopback listener.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ge/GESurface.h"
#include "engine/tm/TMTime.h"
#include "engine/u/URegistry.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "kadrel/core/KDActOnCommandLine.h"
#include "kadrel/core/KDCampaignFormManager.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/ui/KDPGSFormManager.h"
#include "kadrel/ui/KDPGSResultReport.h"
#include "kadrel/ui/KDUIBMapBackground.h"
#include "kadrel/ui/KDUIEPostGameEvents.h"
#include "kadrel/ui/KDUIManagerTestSupport.h"
#include "kadrel/ui/KDUIPGSLineGraph.h"
#include "kadrel/world/KDWorld.h"
#include "support/TestDatagramListener.h"

namespace {
// Reads the project's own data/ui/forms.xml, so the tests run against the real form definitions.
// The stream buffer is copied whole, line ends included. If the file cannot be opened the result
// is an empty string, and nothing fails at this point.
std::string PostGameSampleForms() {
  std::ifstream theFile(std::string(ORVANE_SOURCE_DIR) + "/data/ui/forms.xml");
  std::ostringstream theText;
  theText << theFile.rdbuf();
  return theText.str();
}

/// One shown player: statistic maxima by index, human or computer.
struct PlayerSpec {
  const char* mName;
  std::vector<std::pair<uint32_t, uint32_t>> mMaxima;  ///< (statistic, value)
  uint8_t mHuman = 1;
  // The screenshot cases below name the values: 1 for a win, 2 for a loss, 0 for a player still in
  // the game.
  int32_t mGameOverState = 1;
  // Players share this default unless a test sets it. The report tests do, because the local
  // player's ID decides whether a report goes out.
  uint8_t mID = 1;
};

KDPlayerStatisticsEntry MakeEntry(const PlayerSpec& inSpec) {
  KDPlayerStatisticsEntry theEntry;
  // Histories are switched on before the first Record below, so that no sample is taken while they
  // are off.
  for (KDPlayerStatistic& theStatistic : theEntry.mStats) theStatistic.mKeepHistory = 1;
  theEntry.mPlayerName = UWideString(inSpec.mName);
  theEntry.mIsHuman = inSpec.mHuman;
  theEntry.mGameOverState = inSpec.mGameOverState;
  theEntry.mPlayerID = inSpec.mID;
  // Times are in milliseconds, so this is one minute. The rate cell is worked out from this value,
  // which is why the test of the miscellaneous cells overwrites it.
  theEntry.mLeaveTime = 60000;
  // Record takes the value first and the time second. One sample, a second into the game, makes
  // the value the statistic's maximum.
  for (const auto& [theIndex, theValue] : inSpec.mMaxima) theEntry.mStats[theIndex].Record(theValue, 1000);
  return theEntry;
}

// Entry 0 belongs to nature, so the player at position i of inPlayers becomes entry i + 1. The
// form's records leave nature out and count from 0 again: entry 1 is record 0 and row 1.
KDGameSummary MakeSummary(const std::vector<PlayerSpec>& inPlayers) {
  KDGameSummary theSummary;
  theSummary.mEntries.emplace_back();  // nature
  for (const PlayerSpec& theSpec : inPlayers) theSummary.mEntries.push_back(MakeEntry(theSpec));
  // The first player passed in is the local one; tests that depend on the local player's state or
  // ID set them there.
  theSummary.mLocalEntryIndex = 1;
  theSummary.mEndTime = 60000;
  // This number and the end time above come back in the header that the report test expects.
  theSummary.mGameNumber = 77;
  return theSummary;
}


// The unnamed stream is destroyed at the end of its statement, so the text is flushed and the file
// closed before the path is returned. A file of the same name is overwritten. The caller removes
// it.
std::string WriteFile(const std::string& inName, const std::string& inText) {
  const std::string thePath = (std::filesystem::temp_directory_path() / inName).string();
  std::ofstream(thePath, std::ios::binary) << inText;
  return thePath;
}

// Opening the form reads and changes process-wide state: the world's summary, the preferences and
// the registry folders. SetUp keeps the old summary and page and TearDown puts them back, so that
// one test's game does not leak into the next.
class KDPostGameTest : public KDUIManagerFixture {
 public:
  std::string Forms() const override { return PostGameSampleForms(); }
  void SetUp() override {
    KDUIManagerFixture::SetUp();
    mSavedSummary = gWorld.mGameSummary;
    mSavedPage = gPreferences.GetData().mLastPostGamePage;
    // A fixed starting page keeps the tests independent of whatever page was open last. Tests
    // about remembered tabs set their own before calling Open.
    gPreferences.GetData().mLastPostGamePage = 1;
    // Close saves the preferences: into a folder of the test's own.
    mRegistry = std::filesystem::temp_directory_path() / ("orvane-post-game-" + std::to_string(::getpid()));
    URegistry::SetFolders((mRegistry / "user").string(), (mRegistry / "machine").string());
  }
  void TearDown() override {
    // Forms are popped while the summary they were opened over is still in gWorld; it is replaced
    // just after. The null check covers a fixture that has no manager.
    if (gUIManager != nullptr) {
      while (gUIManager->GetStackDepth() > 0) gUIManager->Pop(false);
    }
    gWorld.mGameSummary = mSavedSummary;
    gPreferences.GetData().mLastPostGamePage = mSavedPage;
    URegistry::SetFolders("", "");
    std::filesystem::remove_all(mRegistry);
    KDUIManagerFixture::TearDown();
  }
  /// Opens form 25 over the given block, as the end of a game does.
  UIForm& Open(const KDGameSummary& inSummary) {
    // The summary has to be in place before the push, because opening the form is what builds
    // records, rows and graphs from it.
    gWorld.mGameSummary = inSummary;
    UIForm* const theForm = gUIManager->GetFormByID(kkdpgsForm);
    EXPECT_NE(theForm, nullptr);
    gUIManager->Push(theForm, true);
    return *theForm;
  }
  // Runs an event directly on the form, without a mouse press or a control. The argument carries
  // what a control would pass, such as a check box's new state. The reference received from the
  // creating function is given back at the end. A failed assert leaves this helper, not the
  // calling test.
  void Fire(UIForm& ioForm, uint32_t inID, uintptr_t inArgument = 0) {
    UIEvent* const theEvent = KDCreatePostGameEvent(inID);
    ASSERT_NE(theEvent, nullptr);
    theEvent->ProcessEvent(&ioForm, inArgument);
    theEvent->Dereference();
  }
  static bool StarShown(const UIForm& inForm, uint32_t inCell) {
    // A star's ID is its cell's ID plus 709: cell 50 has star 759, cell 51 has 760. A star that
    // does not exist counts as not shown.
    const UIControl* const theStar = inForm.GetControlByID(inCell + 709);
    return theStar != nullptr && theStar->IsShown();
  }
  static KDUIPGSLineGraph& Graph(const UIForm& inForm) { return *inForm.GetControl<KDUIPGSLineGraph>(0); }

  KDGameSummary mSavedSummary;
  int32_t mSavedPage = 1;
  std::filesystem::path mRegistry;
};

// One player more than the form has rows, each with the value 1 in statistic 3.
std::vector<PlayerSpec> NinePlayers() {
  std::vector<PlayerSpec> thePlayers;
  static const char* const kNames[] = {"Ann", "Bo", "Cy", "Di", "Ed", "Fay", "Gus", "Hal", "Ivo"};
  for (const char* theName : kNames) thePlayers.push_back({theName, {{3, 1}}});
  return thePlayers;
}
}  // namespace

TEST_F(KDPostGameTest, NineEntriesGiveEightRowsAndNineRecords) {
  UIForm& theForm = Open(MakeSummary(NinePlayers()));
  for (uint32_t r = 1; r <= 8; ++r) {
    auto* theLabel = theForm.GetControl<UITextLabel>(r);
    ASSERT_NE(theLabel, nullptr);
    EXPECT_TRUE(theLabel->IsShown()) << r;
    // Row numbers start at 1 and players at 0, so label 1 must read "Ann" and label 8 "Hal".
    EXPECT_EQ(theLabel->GetText(), NinePlayers()[r - 1].mName);
    EXPECT_NE(theForm.GetControl<UIStatusBar>(50 + r - 1), nullptr) << r;
  }
  // The cells of the eight rows are 50 to 57; 58 would belong to a ninth.
  EXPECT_EQ(theForm.GetControlByID(50 + 8), nullptr);
  ASSERT_NE(KDGetPGSFormManager(), nullptr);
  EXPECT_EQ(KDGetPGSFormManager()->mRecords.size(), 9u);
  EXPECT_EQ(KDGetPGSFormManager()->mRecords[7].mName, "Hal");
  // The ninth player, Ivo, still has a record, but its name stays empty as there is no row for it.
  EXPECT_TRUE(KDGetPGSFormManager()->mRecords[8].mName.empty());
}

TEST_F(KDPostGameTest, ComputerNamesAreNumberedAmongComputersOnly) {
  // The third field of a player is the human flag, so both players called Bot are computers.
  UIForm& theForm = Open(MakeSummary({{"Me", {}}, {"Bot", {}, 0}, {"You", {}}, {"Bot", {}, 0}}));
  (void)theForm;
  const auto& theRecords = KDGetPGSFormManager()->mRecords;
  ASSERT_EQ(theRecords.size(), 4u);
  EXPECT_EQ(theRecords[0].mName, "Me");
  EXPECT_EQ(theRecords[1].mName, "Bot01");
  // The second computer is the fourth player, yet gets 02 and not 04: humans do not use up
  // numbers, and they keep their own names unchanged.
  EXPECT_EQ(theRecords[3].mName, "Bot02");
}

struct StarCase {
  const char* mName;
  // Row i + 1 has the cell mCell + i, so with three players 82 stands for cells 82, 83 and 84.
  uint32_t mCell;  ///< the column's template
  uint32_t mStatistic;
  std::vector<uint32_t> mValues;   ///< one per player
  std::vector<bool> mStarred;      ///< one per player
};

class KDPostGameStars : public KDPostGameTest, public ::testing::WithParamInterface<StarCase> {};

// Each player gets one value in the statistic under test, in row order. Every row's star is then
// compared, so a star too many fails just like a missing one.
TEST_P(KDPostGameStars, BestValuesEarnTheStar) {
  std::vector<PlayerSpec> thePlayers;
  static const char* const kNames[] = {"Ann", "Bo", "Cy"};
  for (size_t i = 0; i < GetParam().mValues.size(); ++i) {
    thePlayers.push_back({kNames[i], {{GetParam().mStatistic, GetParam().mValues[i]}}});
  }
  UIForm& theForm = Open(MakeSummary(thePlayers));
  for (size_t i = 0; i < GetParam().mStarred.size(); ++i) {
    EXPECT_EQ(StarShown(theForm, GetParam().mCell + static_cast<uint32_t>(i)), GetParam().mStarred[i]) << "row " << i + 1;
  }
}

// In columns 50 and 271 the highest value wins, in 66 and 98 the lowest, and ties share the star.
// Zero depends on the column: three tied zeros in column 82 earn nothing, while in column 98 both
// zeros of {0, 4, 0} are starred.
INSTANTIATE_TEST_SUITE_P(
    Columns, KDPostGameStars,
    ::testing::Values(StarCase{"TiesAreBothStarred", 50, 3, {5, 5, 2}, {true, true, false}},
                      StarCase{"ZeroIsNeverStarred", 82, 2, {0, 0, 0}, {false, false, false}},
                      StarCase{"LowerWinsStarsTheLowest", 66, 4, {3, 1, 2}, {false, true, false}},
                      StarCase{"LowerWinsStarsZero", 98, 1, {0, 4, 0}, {true, false, true}},
                      StarCase{"SocietyColumn", 271, 16, {1, 9, 3}, {false, true, false}}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDPostGameTest, ScenarioHidesTheEconomyTabAndOpensTheSummaryInstead) {
  // The remembered page is the very one a scenario hides, so the form has to fall back to another
  // page, here page 1.
  gPreferences.GetData().mLastPostGamePage = 4;
  KDGameSummary theSummary = MakeSummary({{"Ann", {}}, {"Bo", {}}});
  theSummary.mScenarioOrCampaign = 1;
  UIForm& theForm = Open(theSummary);
  EXPECT_FALSE(theForm.GetControlByID(37)->IsShown());
  EXPECT_TRUE(theForm.GetEntityGroupEnabled(1));
  EXPECT_FALSE(theForm.GetEntityGroupEnabled(4));
  // The summary tab's cells are live, the military ones are not.
  EXPECT_TRUE(theForm.IsControlLive(*theForm.GetControlByID(440)));
  // Controls of a disabled group stay on the form but are not live, so cell 50 is found here and
  // still must not react.
  EXPECT_FALSE(theForm.IsControlLive(*theForm.GetControlByID(50)));
}

// For the two pages used here the group has the page's number and the tab's check box is 33 plus
// it: 37 for page 4, 36 for page 3.
TEST_F(KDPostGameTest, RememberedTabOpensAndTabsSwitchGroups) {
  gPreferences.GetData().mLastPostGamePage = 4;
  UIForm& theForm = Open(MakeSummary({{"Ann", {}}, {"Bo", {}}}));
  EXPECT_TRUE(theForm.GetEntityGroupEnabled(4));
  EXPECT_TRUE(theForm.GetControl<UICheckBox>(37)->GetChecked());
  Fire(theForm, 146);  // military
  EXPECT_TRUE(theForm.GetEntityGroupEnabled(3));
  EXPECT_FALSE(theForm.GetEntityGroupEnabled(4));
  // The page is remembered at the moment of the switch, while the form is still open.
  EXPECT_EQ(gPreferences.GetData().mLastPostGamePage, 3);
  EXPECT_TRUE(theForm.GetControl<UICheckBox>(36)->GetChecked());
  EXPECT_FALSE(theForm.GetControl<UICheckBox>(37)->GetChecked());
}

TEST_F(KDPostGameTest, NextGraphCyclesFromTheCombinedGraph) {
  // Bo has no value in statistic 14, so the sum is also tried for a player who is missing from one
  // of the two graphs.
  UIForm& theForm = Open(MakeSummary({{"Ann", {{13, 4}, {14, 6}}}, {"Bo", {{13, 1}}}}));
  EXPECT_EQ(Graph(theForm).GetShownIndex(), 23u);
  // Graph 23 is graph 14 with graph 13 added, player by player.
  EXPECT_FLOAT_EQ(Graph(theForm).GetGraph(23)->GetSeriesHighestValue(0), 10.0f);
  // Ann's 4 and 6 add up to the 10 above; Bo's 1 from graph 13 stands alone.
  EXPECT_FLOAT_EQ(Graph(theForm).GetGraph(23)->GetSeriesHighestValue(1), 1.0f);
  std::vector<uint32_t> theShown;
  // Four steps over a cycle of three graphs, so that the wrap is seen too: from 23 to 13, 14, back
  // to 23, then 13 again.
  for (int i = 0; i < 4; ++i) {
    Fire(theForm, 184);
    theShown.push_back(Graph(theForm).GetShownIndex());
  }
  EXPECT_EQ(theShown, (std::vector<uint32_t>{13, 14, 23, 13}));
}

TEST_F(KDPostGameTest, PlayerCheckBoxHidesTheSeriesOnEveryGraph) {
  UIForm& theForm = Open(MakeSummary({{"Ann", {{3, 2}}}, {"Bo", {{3, 1}}}}));
  Fire(theForm, 168 + 1);  // player 1 (the second row) unchecked
  // All graphs are checked, not just the one on show, because a hidden player has to stay hidden
  // when Next graph moves on.
  for (uint32_t u = 1; u <= 30; ++u) {
    EXPECT_TRUE(Graph(theForm).GetGraph(u)->GetIsSeriesEnabled(0)) << u;
    EXPECT_FALSE(Graph(theForm).GetGraph(u)->GetIsSeriesEnabled(1)) << u;
  }
  EXPECT_FALSE(Graph(theForm).GetShownGraph().GetIsSeriesEnabled(1));
  // The row's check box fires the checked event with its new state.
  Fire(theForm, 152 + 1, 1);
  // Event 168 + 1 ran with argument 0 and hid the series; 152 + 1 carries the state, here 1, and
  // brings the same series back.
  EXPECT_TRUE(Graph(theForm).GetGraph(3)->GetIsSeriesEnabled(1));
}

struct RateCase {
  // The first two are the maxima of statistics 20 and 21, the third is a time in milliseconds.
  uint32_t mMax20, mMax21, mEndTime;
  int32_t mRate;
};

class KDPostGameRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(KDPostGameRate, RateOfTheGamesSeconds) {
  EXPECT_EQ(KDPGSFormManager::ComputeRate(GetParam().mMax20, GetParam().mMax21, GetParam().mEndTime), GetParam().mRate);
}

// The values fit (3 × mMax20 + mMax21) × 1000 / seconds: 10 and 5 over 5 seconds give 35 × 1000 /
// 5 = 7000, and 0 and 1 over 3 seconds give 333. A time of 0 yields 0 instead of a division.
INSTANTIATE_TEST_SUITE_P(Values, KDPostGameRate,
                         ::testing::Values(RateCase{10, 5, 5000, 7000}, RateCase{1, 0, 3000, 1000},
                                           RateCase{0, 1, 3000, 333}, RateCase{10, 5, 0, 0}));

TEST(KDPostGamePercentage, MapShareInWholePercentAndZeroForNoMap) {
  EXPECT_EQ(KDPGSFormManager::ComputePercentage(50, 200), 25);
  EXPECT_EQ(KDPGSFormManager::ComputePercentage(1, 3), 33);
  // The share is rounded to the nearest whole: 66.67 becomes 67, where cutting off would give 66,
  // and 33.33 above becomes 33.
  EXPECT_EQ(KDPGSFormManager::ComputePercentage(2, 3), 67);
  EXPECT_EQ(KDPGSFormManager::ComputePercentage(50, 0), 0);
}

TEST_F(KDPostGameTest, MiscellaneousCellsShowThePercentageAndTheRate) {
  KDGameSummary theSummary = MakeSummary({{"Ann", {{24, 50}, {20, 10}, {21, 5}}}});
  // The game's end time stays at 60000, so a rate of 7000 in cell 419 shows that the player's own
  // leave time is the divisor.
  theSummary.mEntries[1].mLeaveTime = 5000;
  // Statistic 24 holds 50, and 50 of 200 is the 25% expected in cell 371.
  theSummary.mMapValue = 200;
  UIForm& theForm = Open(theSummary);
  EXPECT_EQ(theForm.GetControl<UIStatusBar>(371)->GetText(), "25%");
  EXPECT_EQ(theForm.GetControl<UIStatusBar>(419)->GetText(), "7000");
  // Both divisors are now zero, and the cells must show a plain zero.
  theSummary.mMapValue = 0;
  theSummary.mEntries[1].mLeaveTime = 0;
  // Open pushes the form again, so the first showing has to come off the stack before the rows are
  // rebuilt from the changed summary.
  gUIManager->Pop(false);
  UIForm& theAgain = Open(theSummary);
  EXPECT_EQ(theAgain.GetControl<UIStatusBar>(371)->GetText(), "0%");
  EXPECT_EQ(theAgain.GetControl<UIStatusBar>(419)->GetText(), "0");
}

TEST_F(KDPostGameTest, EpochTimeLineKeepsToTheFormsColumns) {
  PlayerSpec theRiser{"Ann", {}};
  PlayerSpec theShort{"Bo", {}};
  KDGameSummary theSummary = MakeSummary({theRiser, theShort});
  // Statistic 12 is the epoch history; entry 1 is Ann.
  KDPlayerStatistic& theEpochs = theSummary.mEntries[1].mStats[12];
  // Ann starts in epoch 2, enters epoch 3 after 61 seconds and jumps to 20 after 3723 seconds,
  // passing over everything between.
  theEpochs.Record(2, 0);
  theEpochs.Record(3, 61000);
  theEpochs.Record(20, 3723000);  // an epoch the form has no column for
  UIForm& theForm = Open(theSummary);
  // Bo's history has a single sample: the time line starts at epoch 0.
  EXPECT_EQ(KDGetPGSFormManager()->mLowestStartingEpoch, 0);
  // The manager keeps the real highest epoch, although the columns on the form end at 13.
  EXPECT_EQ(KDGetPGSFormManager()->mHighestEpoch, 20);
  // The column controls have the IDs 520 to 533, one for each epoch from 0 to 13.
  for (uint32_t e = 0; e <= 13; ++e) EXPECT_TRUE(theForm.GetControlByID(520 + e)->IsShown()) << e;
  // A time cell's ID is 534 + 16 × epoch + row, with rows from 0. Ann's cell for epoch 3 is
  // therefore 582, and 61000 ms reads as one minute and one second.
  EXPECT_EQ(theForm.GetControl<UIStatusBar>(534 + 16 * 3)->GetText(), "0:01:01");
  // Ann has no sample for epoch 5, so cell 614 shows the text of string 31280 in place of a time.
  EXPECT_EQ(theForm.GetControl<UIStatusBar>(534 + 16 * 5)->GetText(), KDGetString(31280).ToUTF8());
  for (uint32_t i = 0; i < theForm.GetControlCount(); ++i) {
    const uint32_t theID = theForm.GetControlAt(i)->GetID();
    // Both comparisons are strict: the IDs that must not turn up run from 1466 to 1515. Going
    // through every control by position finds such an ID wherever it was added.
    EXPECT_FALSE(theID > 1465 && theID < 1516) << theID;
  }
}

TEST_F(KDPostGameTest, CloseDeletesEverythingOpenMade) {
  UIForm& theForm = Open(MakeSummary(NinePlayers()));
  // A copy is needed, since closing empties the manager's own list and the IDs are looked up
  // afterwards.
  const std::vector<uint32_t> theCreated = KDGetPGSFormManager()->mCreatedPositions;
  ASSERT_FALSE(theCreated.empty());
  gUIManager->Pop(false);
  // The form is already off the stack; Fire hands it to event 14 directly.
  Fire(theForm, 14);
  for (uint32_t thePosition : theCreated) EXPECT_EQ(theForm.GetControlByID(thePosition), nullptr) << thePosition;
  EXPECT_TRUE(KDGetPGSFormManager()->mCreatedPositions.empty());
  // A second opening makes them again over the templates.
  Open(MakeSummary(NinePlayers()));
  // The same summary has to yield as many controls as the first time, so the form can be opened
  // and closed again and again.
  EXPECT_EQ(KDGetPGSFormManager()->mCreatedPositions.size(), theCreated.size());
}

// Exit goes back a form, or ends a program started to host or join one game.
TEST_F(KDPostGameTest, ExitAfterACommandLineStartQuits) {
  // Both starts run in one test: without the command line the form goes and the program carries
  // on, with it the quit flag is set and the form stays up.
  for (const bool theCommandLine : {false, true}) {
    SCOPED_TRACE(theCommandLine);
    gStartedFromCommandLine = theCommandLine;
    UIForm& theForm = Open(MakeSummary({{"Ann", {}}, {"Bo", {}}}));
    Fire(theForm, 151);
    Settle();
    EXPECT_EQ(mInterface->GetQuit(), theCommandLine);
    EXPECT_EQ(gUIManager->IsFormVisible(kkdpgsForm), theCommandLine);
    // After the quit case the form is still current and has to be popped here; in the other case
    // Exit has already taken it away.
    if (gUIManager->GetCurrentForm() == &theForm) gUIManager->Pop(false);
  }
  // The flag is global and TearDown does not touch it, so it is put back here for the tests that
  // follow.
  gStartedFromCommandLine = false;
}

TEST_F(KDPostGameTest, ExitAfterACampaignWhosePackageIsMissingEmptiesTheCampaignTexts) {
  KDGameSummary theSummary = MakeSummary({{"Ann", {}}});
  theSummary.mCampaign = 1;
  theSummary.mCampaignName = UWideString("No Such Campaign");
  KDCampaignFormManager* const theManager = KDGetCampaignFormManager();
  // Texts left from an earlier campaign are planted first; otherwise empty fields at the end would
  // prove nothing.
  theManager->mPackageName = UWideString("Earlier");
  theManager->mDescription = UWideString("Earlier text");
  UIForm& theForm = Open(theSummary);
  Fire(theForm, 151);
  // Checked before Settle: the texts are emptied within the event itself, while the form's
  // disappearance is checked after it. A package that cannot be found does not keep the player on
  // the form.
  EXPECT_TRUE(theManager->mPackageName.IsEmpty());
  EXPECT_TRUE(theManager->mDescription.IsEmpty());
  Settle();
  EXPECT_FALSE(gUIManager->IsFormVisible(kkdpgsForm));
}

struct ScreenshotCase {
  const char* mName;
  int32_t mState;   ///< the local player's game-over state
  bool mAllowed;    ///< "Allow Screenshots"
  bool mToday;      ///< the pictures carry today's date
  uint32_t mWidth;  ///< the picture shown behind the summary, 0 for none
};

class KDPostGameScreenshot : public KDPostGameTest, public ::testing::WithParamInterface<ScreenshotCase> {
 public:
  void SetUp() override {
    // The base has to run first, because it sets mRegistry, under which this folder is made.
    KDPostGameTest::SetUp();
    mSavedStartup = gStartupDirectory;
    mSavedAllowed = gPreferences.GetData().mAllowScreenshots;
    mFolder = mRegistry / "start";
    std::filesystem::create_directories(mFolder);
    gStartupDirectory = mFolder.string() + "/";
  }
  void TearDown() override {
    // The global directory is put back before the base TearDown deletes the folder it points to.
    gStartupDirectory = mSavedStartup;
    gPreferences.GetData().mAllowScreenshots = mSavedAllowed;
    KDPostGameTest::TearDown();
  }
  /// A picture of inWidth × 20 pixels named as the end of a game names it.
  void WritePicture(const TMTimeOfDay& inDate, uint32_t inNumber, uint32_t inWidth) {
    char theName[64];
    // Months count from 0, hence the + 1. Only the picture number is padded: number 1 on 7 March
    // 2004 gives "KDPostGame-3-7-2004-001.jpg".
    std::snprintf(theName, sizeof theName, "KDPostGame-%u-%u-%u-%.3u.jpg", static_cast<unsigned>(inDate.mMonth + 1),
                  static_cast<unsigned>(inDate.mDay), static_cast<unsigned>(inDate.mYear), inNumber);
    FSMemoryFile theBytes;
    // The picture is blank; its width is what tells one file from another later on.
    ASSERT_EQ(GESurface(inWidth, 20).SaveAsJPEG(theBytes), keseOK);
    std::ofstream(mFolder / theName, std::ios::binary)
        .write(reinterpret_cast<const char*>(theBytes.GetBytes().data()),
               static_cast<std::streamsize>(theBytes.GetBytes().size()));
  }

  std::filesystem::path mFolder;
  std::string mSavedStartup;
  uint8_t mSavedAllowed = 1;
};

TEST_P(KDPostGameScreenshot, TodaysLastPictureIsShownAfterAWinOrALoss) {
  TMTimeOfDay theDate;
  TMGetTimeOfDay(theDate);
  // Same day and month, one year back, so that the year alone has to rule the picture out.
  if (!GetParam().mToday) theDate.mYear -= 1;
  // Two pictures of one day with different widths: a width of 64 behind the summary proves that
  // the higher number was chosen, 40 would mean the first.
  WritePicture(theDate, 0, 40);
  WritePicture(theDate, 1, 64);
  gPreferences.GetData().mAllowScreenshots = GetParam().mAllowed ? 1 : 0;
  KDGameSummary theSummary = MakeSummary({{"Ann", {}, 1, GetParam().mState}, {"Bo", {}}});
  UIForm& theForm = Open(theSummary);
  auto* const thePicture = dynamic_cast<KDUIBMapBackground*>(theForm.GetBackgroundByID(0xFFFFFFFEu));
  if (GetParam().mWidth == 0) {
    EXPECT_EQ(thePicture, nullptr);
  } else {
    ASSERT_NE(thePicture, nullptr);
    EXPECT_EQ(thePicture->GetPictureWidth(), GetParam().mWidth);
  }
  // A second opening replaces the picture rather than adding another.
  gUIManager->Pop(false);
  Open(theSummary);
  uint32_t theCount = 0;
  // Backgrounds are counted by position up to the first null, since a lookup by ID would not
  // reveal a second one with the same ID.
  for (uint32_t i = 0; theForm.GetBackgroundAt(i) != nullptr; ++i) theCount += theForm.GetBackgroundAt(i)->GetID() == 0xFFFFFFFEu;
  EXPECT_EQ(theCount, GetParam().mWidth == 0 ? 0u : 1u);
}

// Each of the last three cases differs from Won in a single field, so each shows that this one
// condition is enough to keep the picture away.
INSTANTIATE_TEST_SUITE_P(States, KDPostGameScreenshot,
                         ::testing::Values(ScreenshotCase{"Won", 1, true, true, 64},
                                           ScreenshotCase{"Lost", 2, true, true, 64},
                                           ScreenshotCase{"StillPlaying", 0, true, true, 0},
                                           ScreenshotCase{"NotAllowed", 1, false, true, 0},
                                           ScreenshotCase{"AnotherDay", 1, true, false, 0}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST(KDPostGameReport, HeaderBytes) {
  const std::vector<uint8_t> theBytes = KDPGSPackHeader(0x01020304, 90000, 3, 2);
  // Five 32-bit words, lowest byte first: the packet kind 1000 (0x03E8), the game number, the time
  // 90000 (0x00015F90), then 3 and 2. The uneven game number exposes a wrong byte order.
  const std::vector<uint8_t> theGolden = {0xE8, 0x03, 0, 0, 0x04, 0x03, 0x02, 0x01, 0x90, 0x5F, 0x01, 0,
                                          3,    0,    0, 0, 2,    0,    0,    0};
  EXPECT_EQ(theBytes, theGolden);
}

TEST(KDPostGameReport, PlayerBytesCarryTheMultibyteName) {
  KDPGSPlayerRecord theRecord;
  // The ë takes two bytes in UTF-8, 0xC3 0xAB, so a packer that counted characters would cut the
  // name short.
  theRecord.mName = UWideString(u"Zo\u00eb").ToUTF8();
  theRecord.mGameStartStamp = 7;
  theRecord.mMilitaryGraph4 = 3;
  theRecord.mMilitaryGraph3 = 258;
  theRecord.mGameOverState = 2;
  theRecord.mHuman = 1;
  // Kind 1001, start stamp 7, then mMilitaryGraph4 ahead of mMilitaryGraph3, whose 258 is 0x0102
  // and so starts with 2, 1. The state follows as a word, the human flag as a single byte, and the
  // name ends with a zero byte.
  const std::vector<uint8_t> theGolden = {0xE9, 0x03, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 2, 1, 0, 0, 2, 0, 0, 0,
                                          1,    'Z',  'o', 0xC3, 0xAB, 0};
  EXPECT_EQ(KDPGSPackPlayer(theRecord), theGolden);
}

struct AddressCase {
  const char* mName;
  std::string mText;
  bool mRead;
  // Compared only when the file is accepted; refused cases leave it at 0.
  uint16_t mPort;
};

class KDPostGameAddressFile : public ::testing::TestWithParam<AddressCase> {};

TEST_P(KDPostGameAddressFile, ReadsBoundedWordsAndAPortInRange) {
  const std::string thePath = WriteFile("orvane-address-test.txt", GetParam().mText);
  // Starting values that none of the files contain, so that a refused file can be seen to leave
  // the caller's address alone.
  std::string theAddress = "unchanged";
  uint16_t thePort = 9;
  EXPECT_EQ(KDPGSReadAddressFile(thePath, theAddress, thePort), GetParam().mRead);
  if (GetParam().mRead) {
    EXPECT_EQ(theAddress, "127.0.0.1");
    EXPECT_EQ(thePort, GetParam().mPort);
  } else {
    EXPECT_EQ(theAddress, "unchanged");
  }
  std::remove(thePath.c_str());
}

// Blanks and line ends both separate the two words, and leading blanks are skipped. The port must
// be a whole number from 1 to 65535: 65536 is refused rather than wrapped to 0, and "50x" is not
// read as 50.
INSTANTIATE_TEST_SUITE_P(
    Files, KDPostGameAddressFile,
    ::testing::Values(AddressCase{"Plain", "127.0.0.1 5000\n", true, 5000},
                      AddressCase{"OnTwoLines", "  127.0.0.1\n65535", true, 65535},
                      AddressCase{"PortZero", "127.0.0.1 0", false, 0},
                      AddressCase{"PortTooLarge", "127.0.0.1 65536", false, 0},
                      AddressCase{"PortNotANumber", "127.0.0.1 50x", false, 0},
                      AddressCase{"NoPort", "127.0.0.1", false, 0},
                      AddressCase{"WordTooLong", std::string(300, 'a') + " 5000", false, 0}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST(KDPostGameReport, MissingAddressFileIsNotRead) {
  std::string theAddress;
  uint16_t thePort = 0;
  EXPECT_FALSE(KDPGSReadAddressFile("/nonexistent/orvane/address.txt", theAddress, thePort));
}

struct ReportRuleCase {
  const char* mName;
  uint8_t mFlag;
  uint8_t mSecondHuman;
  // The ID of the local player. Reports go out for 254, the host's ID in these cases, and not for
  // 3.
  uint8_t mLocalID;
  int32_t mSecondState;
  bool mSent;
};

class KDPostGameReportRule : public ::testing::TestWithParam<ReportRuleCase> {};

TEST_P(KDPostGameReportRule, SentOnlyByTheHostOfAFinishedGameOfHumans) {
  const ReportRuleCase& theCase = GetParam();
  KDGameSummary theSummary =
      MakeSummary({{"Host", {{3, 4}, {4, 1}}, 1, 1, theCase.mLocalID}, {"Guest", {}, theCase.mSecondHuman, theCase.mSecondState, 3}});
  theSummary.mReportResults = theCase.mFlag;
  // The records are built straight from the summary; no form is opened, so the rule is tested
  // without the interface.
  KDPGSFormManager theManager;
  theManager.BuildRecords(theSummary);
  // Filled in by hand, so that the first player's datagram carries a value other than zero in this
  // field.
  theManager.mRecords[0].mMilitaryGraph3 = 4;
  // The listener has to exist before the address file is written, because its port goes into the
  // file.
  TestDatagramListener theListener;
  const std::string thePath = WriteFile("orvane-report-address.txt", "127.0.0.1 " + std::to_string(theListener.mPort));
  const uint32_t theSent = KDPGSSendResultReport(theSummary, theManager.mRecords, true, thePath);
  std::remove(thePath.c_str());
  if (!theCase.mSent) {
    EXPECT_EQ(theSent, 0u);
    return;
  }
  // One header and one datagram per player: 1 + 2 = 3.
  ASSERT_EQ(theSent, 3u);
  // The order matters to the receiver: the header comes first, then the players in record order.
  EXPECT_EQ(theListener.ReceiveBytes(), KDPGSPackHeader(77, 60000, 2, 2));
  EXPECT_EQ(theListener.ReceiveBytes(), KDPGSPackPlayer(theManager.mRecords[0]));
  EXPECT_EQ(theListener.ReceiveBytes(), KDPGSPackPlayer(theManager.mRecords[1]));
}

// AllHold meets every condition and each other case breaks exactly one. The host's own state is 1
// throughout, so StillPlaying shows that a guest who is not finished holds the report back.
INSTANTIATE_TEST_SUITE_P(Rules, KDPostGameReportRule,
                         ::testing::Values(ReportRuleCase{"AllHold", 1, 1, 254, 2, true},
                                           ReportRuleCase{"NoFlag", 0, 1, 254, 2, false},
                                           ReportRuleCase{"OneHuman", 1, 0, 254, 2, false},
                                           ReportRuleCase{"NotTheHost", 1, 1, 3, 2, false},
                                           ReportRuleCase{"StillPlaying", 1, 1, 254, 0, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST(KDPostGameReport, NothingWithoutCommunicationsOrAddressFile) {
  // The summary meets all the conditions of the AllHold case, so a count of 0 can come only from
  // the communications flag or the address file.
  KDGameSummary theSummary = MakeSummary({{"Host", {}, 1, 1, 254}, {"Guest", {}, 1, 2, 3}});
  theSummary.mReportResults = 1;
  KDPGSFormManager theManager;
  theManager.BuildRecords(theSummary);
  TestDatagramListener theListener;
  const std::string thePath = WriteFile("orvane-report-address2.txt", "127.0.0.1 " + std::to_string(theListener.mPort));
  EXPECT_EQ(KDPGSSendResultReport(theSummary, theManager.mRecords, false, thePath), 0u);
  std::remove(thePath.c_str());
  // Communications are on this time, but the file has just been removed.
  EXPECT_EQ(KDPGSSendResultReport(theSummary, theManager.mRecords, true, thePath), 0u);
}
