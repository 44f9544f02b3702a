// The editor's Test button and the way back: the scenario is saved as the
// test copy, a one-machine game opens on it through the game state, and the
// test game's return brings the editor back with the scenario as it was
// when the test began and a new loader thread.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDNetworkGame.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/editor/KDSETriggerTestSupport.h"
#include "kadrel/editor/KDSEInstructions.h"
#include "kadrel/editor/KDSELoadThread.h"
#include "kadrel/editor/KDSEPlayerScreen.h"
#include "engine/tm/TMTime.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveGame.h"
#include "kadrel/persistent/KDSaveGameFixtures.h"
#include "kadrel/ui/KDGameFlowServices.h"
#include "kadrel/ui/KDUIEOptionsMenu.h"
#include "kadrel/ui/KDUIFError.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"

namespace {

/// The loader thread's hand-overs, recorded and passed on to the interface
/// thread as the program's loader thread does.
class KDSEForwardingLoadServices : public KDSERecordingLoadServices {
 public:
  void PostTestFromCopy() override {
    KDSERecordingLoadServices::PostTestFromCopy();
    KDSELoadServices::PostTestFromCopy();
  }
};

class KDSETestGameTest : public KDSERoundTripFixture {
 public:
  void SetUp() override {
    KDSERoundTripFixture::SetUp();
    // As start-up does: the game opens from the set-up options.
    gWorld.mSetupOptions = &KDGetWorldSetupOptions();
    gWorld.mPlayers[0] = new KDHumanPlayer(UWideString("Nature"), 0);
    KDSELoadThread::SetServices(&mForwarding);
    mForwarding.mForward = true;
    mStrings.SetString(30682, UWideString("Scenario test"));
    std::filesystem::create_directories(mFolder / "data" / "Scenarios");
    KDGetScreenHooks().mGameFlow = [this](uint32_t inID, uintptr_t inA, uintptr_t inB) {
      mFlow.push_back(inID);
      mInterface->HandleGameFlow(inID, inA, inB);
    };
    // Every slot keeps its player in the editor, as its own world does.
    gGameState.mAllSlots = true;
  }
  void TearDown() override {
    KDEndNetworkGame();
    gWorld.mGameInProgress = false;
    gWorld.mSetupOptions = nullptr;
    KDSERoundTripFixture::TearDown();
  }
  /// Runs interface passes until inDone holds (a minute of clock at most).
  template <typename Condition>
  bool RunUntil(Condition inDone) {
    return KDUIManagerFixture::RunUntil(inDone, std::chrono::milliseconds(2));
  }
  bool Seen(uint32_t inID) const { return std::find(mFlow.begin(), mFlow.end(), inID) != mFlow.end(); }
  std::filesystem::path Copy() const { return mFolder / "data" / "Scenarios" / "Scenario test.scn"; }
  std::string ScenarioName() const {
    return gWorld.GetScenarioManager() != nullptr ? gWorld.GetScenarioManager()->mDescription.mScenarioName.ToUTF8()
                                                   : std::string();
  }
  KDSEInstructions* Instructions() {
    return dynamic_cast<KDSEInstructions*>(Editor()->GetTabGroup(kSETabInstructions));
  }
  /// The Test button with a name typed in the Instructions tab, run until
  /// the test game is open in the world.
  void StartTest(const char* inName) {
    ClickTab(kSETabInstructions);
    ASSERT_NE(Instructions(), nullptr);
    Instructions()->GetScenarioNameBox()->SetText(inName);
    ClickCommand(kSETestButton);
    // The host asks for the main screen (with or without a key wait).
    ASSERT_TRUE(RunUntil([this] { return Seen(kkduiShowLoadedMainScreen) || Seen(kkduiWaitForKeyBeforeMainScreen); }))
        << "the test game did not reach its main screen";
    Settle();
  }

  KDSEForwardingLoadServices mForwarding;
  std::vector<uint32_t> mFlow;
};

TEST_F(KDSETestGameTest, TheTestGameOpensTheCopyOfWhatWasEdited) {
  StartTest("Harbour");
  EXPECT_TRUE(Seen(kkduiTestScenarioFromCopy));
  EXPECT_TRUE(std::filesystem::is_regular_file(Copy()));
  // The set-up options name the copy, and the world is the game opened on it.
  {
    const KDGameOptions& theOptions = KDGetWorldSetupOptions();
    TSReadLockGuard theGuard(*theOptions.GetLock());
    EXPECT_EQ(theOptions.mMapType.ToUTF8(), "Scenario test.scn");
    EXPECT_EQ(theOptions.mGameKind, kkdgkScenario);
  }
  EXPECT_TRUE(gWorld.mGameInProgress);
  EXPECT_EQ(ScenarioName(), "Harbour") << "the Instructions tab was committed before the copy";
  EXPECT_NE(dynamic_cast<KDServer*>(gCommunications), nullptr) << "a one-machine host runs the test game";
  EXPECT_FALSE(gUIManager->IsFormOnStack(Editor())) << "the editor left the stack for the test";
}

TEST_F(KDSETestGameTest, TheReturnBringsTheEditorBackWithItsScenarioAndANewLoaderThread) {
  StartTest("Harbour");
  ASSERT_TRUE(gWorld.mGameInProgress);
  // The test game changes its world; the editor gets the copy back.
  gWorld.GetScenarioManager()->mDescription.mScenarioName = UWideString("Played");
  gWorld.mPlayers[1]->mName = UWideString("Played");
  ASSERT_EQ(mInterface->PostRestartOrReturnToEditor(true), keseOK);
  ASSERT_TRUE(RunUntil([this] { return gUIManager->GetCurrentForm() == Editor() && !Editor()->GetInputBlocked(); }))
      << "the editor did not come back";
  EXPECT_FALSE(gWorld.mGameInProgress);
  EXPECT_EQ(ScenarioName(), "Harbour");
  EXPECT_EQ(gWorld.mPlayers[1]->mName.ToUTF8(), "A");
  EXPECT_EQ(KDSELoadThread::GetLiveCount(), 1) << "the editor's Open makes a new loader thread";
  EXPECT_EQ(dynamic_cast<KDServer*>(gCommunications), nullptr) << "the test game's host is gone";
  EXPECT_TRUE(gGameState.mAllSlots) << "the editor's world keeps a player in every slot";
}

// The load screen's choice in the editor: the scenario file is read into
// the editor's own world (no game is hosted) and the editor shows again,
// taking input with a new loader thread.
TEST_F(KDSETestGameTest, AScenarioChosenOnTheLoadScreenOpensInTheEditor) {
  gWorld.GetScenarioManager()->mDescription.mScenarioName = UWideString("Ford of the Vell");
  {
    KDWorldLockGuard theWrite(gWorld.GetLock(), true);
    ASSERT_EQ(KDSaveGameFile(UWideString("Ford.scn"), TMGetTime(), true, UWideString("data/Scenarios/"), true), keseOK);
  }
  gWorld.GetScenarioManager()->mDescription.mScenarioName = UWideString("Edited since");
  gWorld.mPlayers[1]->mName = UWideString("Edited since");
  ClickCommand(kSELoadButton);
  ASSERT_TRUE(Editor()->GetInputBlocked());
  FSFileSpec theFile("", (mFolder / "data" / "Scenarios").string(), "Ford.scn");
  ASSERT_EQ(mInterface->PostLoadGameFile(theFile), keseOK);
  ASSERT_TRUE(RunUntil([this] { return gUIManager->GetCurrentForm() == Editor() && !Editor()->GetInputBlocked(); }))
      << "the editor did not come back";
  EXPECT_EQ(ScenarioName(), "Ford of the Vell");
  EXPECT_EQ(gWorld.mPlayers[1]->mName.ToUTF8(), "A");
  EXPECT_FALSE(gWorld.mGameInProgress);
  EXPECT_EQ(dynamic_cast<KDServer*>(gCommunications), nullptr) << "the editor's load hosts no game";
  EXPECT_TRUE(gGameState.mAllSlots) << "the editor's world keeps a player in every slot";
  EXPECT_EQ(KDSELoadThread::GetLiveCount(), 1);
}

TEST_F(KDSETestGameTest, TheOptionsMenusRestartPlaysTheCopyAgainAndTheEditorStillComesBack) {
  StartTest("Harbour");
  ASSERT_TRUE(gWorld.mGameInProgress);
  gWorld.GetScenarioManager()->mDescription.mScenarioName = UWideString("Played");
  gWorld.mPlayers[1]->mName = UWideString("Played");
  mFlow.clear();
  // Restart in the options menu, then Yes.
  KDUIEMGOEEvent theRestart(KDUIEMGOEEvent::kRestartGame);
  theRestart.Reference();
  theRestart.ProcessEvent(nullptr, 0);
  Settle();
  auto* const theQuestion = dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm());
  ASSERT_NE(theQuestion, nullptr) << "the restart asks first";
  Click(theQuestion->GetOK());
  ASSERT_TRUE(RunUntil([this] { return Seen(kkduiShowLoadedMainScreen) || Seen(kkduiWaitForKeyBeforeMainScreen); }))
      << "the game played again did not reach its main screen";
  Settle();
  EXPECT_TRUE(Seen(kkduiHostNewSession));
  EXPECT_TRUE(Seen(kkduiOpenLoadingScreen)) << "a game, not the editor's load";
  EXPECT_TRUE(gWorld.mGameInProgress);
  EXPECT_EQ(ScenarioName(), "Harbour") << "the copy was opened again";
  EXPECT_EQ(gWorld.mPlayers[1]->mName.ToUTF8(), "A");
  EXPECT_NE(dynamic_cast<KDServer*>(gCommunications), nullptr) << "a one-machine host runs the game again";
  EXPECT_FALSE(gUIManager->IsFormOnStack(Editor()));
  EXPECT_EQ(KDSELoadThread::GetLiveCount(), 0) << "the editor stays closed while the game runs";
  // The return after a restart still brings the editor back.
  ASSERT_EQ(mInterface->PostRestartOrReturnToEditor(true), keseOK);
  ASSERT_TRUE(RunUntil([this] { return gUIManager->GetCurrentForm() == Editor() && !Editor()->GetInputBlocked(); }))
      << "the editor did not come back";
  EXPECT_FALSE(gWorld.mGameInProgress);
  EXPECT_EQ(ScenarioName(), "Harbour");
  EXPECT_EQ(KDSELoadThread::GetLiveCount(), 1);
}

TEST_F(KDSETestGameTest, AReturnWithoutTheCopyKeepsTheTestGamesWorld) {
  StartTest("Harbour");
  gWorld.GetScenarioManager()->mDescription.mScenarioName = UWideString("Played");
  ASSERT_EQ(mInterface->PostRestartOrReturnToEditor(false), keseOK);
  ASSERT_TRUE(RunUntil([this] { return gUIManager->GetCurrentForm() == Editor() && !Editor()->GetInputBlocked(); }))
      << "the editor did not come back";
  EXPECT_FALSE(gWorld.mGameInProgress);
  EXPECT_EQ(ScenarioName(), "Played");
  EXPECT_EQ(dynamic_cast<KDServer*>(gCommunications), nullptr) << "the test game's host is gone";
}

TEST_F(KDSETestGameTest, ACopyGoneDuringTheTestLeavesTheEditorTheTestGamesWorld) {
  StartTest("Harbour");
  ASSERT_TRUE(gWorld.mGameInProgress);
  gWorld.GetScenarioManager()->mDescription.mScenarioName = UWideString("Played");
  std::filesystem::remove(Copy());
  ASSERT_EQ(mInterface->PostRestartOrReturnToEditor(true), keseOK);
  ASSERT_TRUE(RunUntil([this] { return gUIManager->IsFormOnStack(Editor()) && !Editor()->GetInputBlocked(); }))
      << "the editor did not come back";
  Settle();
  EXPECT_FALSE(gWorld.mGameInProgress);
  EXPECT_EQ(ScenarioName(), "Played") << "nothing replaced the world";
  EXPECT_NE(gUIManager->GetCurrentForm(), Editor()) << "a message box tells the designer";
}

TEST_F(KDSETestGameTest, ACopyThatCannotBeSavedIsReportedAndTheEditorStays) {
  // A file where the scenario folder should be: the copy cannot be made.
  std::filesystem::remove_all(mFolder / "data" / "Scenarios");
  { std::ofstream(mFolder / "data" / "Scenarios") << "not a folder"; }
  ClickCommand(kSETestButton);
  ASSERT_TRUE(RunUntil([this] { return Seen(kkduiTestScenarioFromCopy); }));
  Settle();
  EXPECT_FALSE(gWorld.mGameInProgress);
  EXPECT_EQ(dynamic_cast<KDServer*>(gCommunications), nullptr) << "no test game was hosted";
  EXPECT_TRUE(gUIManager->IsFormOnStack(Editor()));
  EXPECT_FALSE(Editor()->GetInputBlocked()) << "the editor takes input again";
  EXPECT_NE(gUIManager->GetCurrentForm(), Editor()) << "a message box tells the designer";
}

}  // namespace
