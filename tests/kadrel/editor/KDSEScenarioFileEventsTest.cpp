// Save, test and exit of the editor: the exit question's three answers, a
// cancelled save after "save and exit", a finished one, the test road by
// the manager's mode, and the commit before a test.
#include "engine/ui/UIFileListBox.h"
#include "kadrel/editor/KDEditorTestSupport.h"
#include "kadrel/editor/KDSEInstructions.h"
#include "kadrel/ui/KDUIESaveLoadEvents.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/ui/KDUIFError.h"

namespace {

// The result RecordSave hands back. A test sets it just before a save to choose how that save
// ends, and SetUp puts it back to keseOK.
ESResult sSaveResult = keseOK;
std::vector<std::string> sSaved;

// Joins folder, name and extension without adding a separator, so the folder must end in one:
// "data\\Scenarios\\", "mine" and ".scn" are kept as one path. The path is recorded even when the
// result is a failure.
ESResult RecordSave(const std::string& inName, const std::string& inExtension, const std::string& inFolder) {
  sSaved.push_back(inFolder + inName + inExtension);
  return sSaveResult;
}

class KDSEFileEventsTest : public KDSEEditorFixture {
 public:
  void SetUp() override {
    KDSEEditorFixture::SetUp();
    // Both statics outlive a test, so they are reset here or one test would see the saves and the
    // failure of another.
    sSaved.clear();
    sSaveResult = keseOK;
    KDGetScenarioEditorHooks().mSaveScenario = &RecordSave;
    OpenEditor();
  }
  // Null when the current form is not such a dialog, so a test can use it both to ask whether a
  // dialog is up and to reach its buttons.
  KDUIFError* Box() { return dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm()); }
  /// Answers the exit question with the dialog's button inButton (0, 1, 2).
  void AnswerExit(int inButton) {
    ClickCommand(kSEExitButton);
    KDUIFError* theBox = Box();
    // A fatal assertion in a helper leaves the helper, not the test that called it, so the
    // caller's own checks still run.
    ASSERT_NE(theBox, nullptr);
    EXPECT_EQ(theBox->GetDialogKind(), kkdDialogThreeButtons);
    // The order gives inButton its meaning: 0 saves and exits, 1 leaves without saving, 2 stays.
    // The index is not checked, so it must be one of these.
    UIButton* theButtons[] = {&theBox->GetOK(), &theBox->GetNo(), &theBox->GetCancel()};
    Click(*theButtons[inButton]);
    Settle();
  }
  /// Types a name into the save screen and presses Save as its button does.
  void SaveAs(const std::string& inName) {
    // The save screen must already be open, by the save button or by answer 0, since its name box
    // is written without a null check.
    Form(3)->GetControl<UIEditBox>(5)->SetText(inName);
    auto* theSave = new KDUIESLESaveFile(".scn", "data\\Scenarios\\", Editor());
    theSave->ProcessEvent(Form(3), 0);
    // Gives back the reference that came with new, once the event has been processed.
    theSave->Dereference();
    Settle();
  }
  void CancelSave() {
    auto* theCancel = new KDUIESLECancelSave();
    theCancel->ProcessEvent(Form(3), 0);
    theCancel->Dereference();
    Settle();
  }
};

TEST_F(KDSEFileEventsTest, LeaveWithoutSavingEndsTheEditor) {
  AnswerExit(1);
  // The hand-over may come from another thread, so the log is compared after the wait for its
  // first entry.
  ASSERT_TRUE(mLoad.WaitFor(1));
  EXPECT_EQ(mLoad.Log(), std::vector<std::string>{"leave"});
  EXPECT_TRUE(Editor()->GetInputBlocked());
  EXPECT_EQ(Editor()->GetCurrentTab(), kSETabMap);
}

TEST_F(KDSEFileEventsTest, TheThirdAnswerStaysInTheEditor) {
  // Leaves the map tab first: the tab check at the end then shows that staying keeps the tab,
  // where leaving ends on the map.
  ClickTab(kSETabInstructions);
  AnswerExit(2);
  EXPECT_EQ(gUIManager->GetCurrentForm(), Editor());
  EXPECT_FALSE(Editor()->GetExitAfterSave());
  EXPECT_FALSE(Editor()->GetInputBlocked());
  EXPECT_EQ(Editor()->GetCurrentTab(), kSETabInstructions);
  EXPECT_TRUE(mLoad.Log().empty());
}

TEST_F(KDSEFileEventsTest, CancellingTheSaveOfSaveAndExitStays) {
  AnswerExit(0);
  ASSERT_EQ(gUIManager->GetCurrentForm(), Form(3));
  // Answer 0 sets this flag to remember that a finished save shall leave. The cancel below has to
  // clear it.
  EXPECT_TRUE(Editor()->GetExitAfterSave());
  CancelSave();
  EXPECT_EQ(gUIManager->GetCurrentForm(), Editor());
  EXPECT_FALSE(Editor()->GetExitAfterSave());
  EXPECT_FALSE(Editor()->GetInputBlocked());
  EXPECT_TRUE(mLoad.Log().empty());
  // A later plain save and its close do not leave either.
  ClickCommand(kSESaveButton);
  // If the flag were still set, this successful save would log "leave", so the empty log proves
  // the cancel took full effect.
  SaveAs("later");
  EXPECT_EQ(gUIManager->GetCurrentForm(), Editor());
  EXPECT_TRUE(mLoad.Log().empty());
}

TEST_F(KDSEFileEventsTest, AFinishedSaveOfSaveAndExitLeaves) {
  AnswerExit(0);
  SaveAs("mine");
  EXPECT_EQ(sSaved, std::vector<std::string>{"data\\Scenarios\\mine.scn"});
  ASSERT_TRUE(mLoad.WaitFor(1));
  EXPECT_EQ(mLoad.Log(), std::vector<std::string>{"leave"});
}

TEST_F(KDSEFileEventsTest, AFailedSaveKeepsTheScreenAndThenTheCancelStays) {
  AnswerExit(0);
  // Set before the save is pressed, so this one fails with a write error although SetUp chose
  // success.
  sSaveResult = keseWriteFailed;
  SaveAs("mine");
  ASSERT_NE(Box(), nullptr);  // the failure is told
  // The message is the current form while it is open, so it has to go before the save screen can
  // be checked.
  KDCloseOpenDialogs(*this);
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(3));
  CancelSave();
  EXPECT_EQ(gUIManager->GetCurrentForm(), Editor());
  EXPECT_TRUE(mLoad.Log().empty());
}

struct KDSETestRoadCase {
  const char* mName;
  bool mEditorMode;
  const char* mHandOver;
};

class KDSETestRoadTest : public KDSEFileEventsTest, public ::testing::WithParamInterface<KDSETestRoadCase> {};

TEST_P(KDSETestRoadTest, TheTestGoesThroughTheLoaderThread) {
  Manager().SetScenarioEditorActive(GetParam().mEditorMode);
  ClickCommand(kSETestButton);
  ASSERT_TRUE(mLoad.WaitFor(1));
  EXPECT_EQ(mLoad.Log(), std::vector<std::string>{GetParam().mHandOver});
  // Stops the loader and waits for it, so that no thread of this test runs on while the fixture is
  // torn down.
  KDSELoadThread::StopAndWait(nullptr, 2000);
  EXPECT_EQ(KDSELoadThread::GetLiveCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, KDSETestRoadTest,
                         ::testing::Values(KDSETestRoadCase{"Editor", true, "copy"},
                                           KDSETestRoadCase{"Game", false, "in place"}),
                         [](const ::testing::TestParamInfo<KDSETestRoadCase>& inInfo) {
                           return std::string(inInfo.param.mName);
                         });

TEST_F(KDSEFileEventsTest, ATestCommitsWhatWasTypedInTheInstructions) {
  ClickTab(kSETabInstructions);
  auto* theTab = dynamic_cast<KDSEInstructions*>(Editor()->GetTabGroup(kSETabInstructions));
  ASSERT_NE(theTab, nullptr);
  theTab->GetScenarioNameBox()->SetText("Harbour");
  theTab->GetInstructionsBox()->SetText("Hold the bridge.");
  // The two texts were put into the boxes without firing a change trigger, so the press of Test is
  // what must carry them into the description.
  ClickCommand(kSETestButton);
  EXPECT_EQ(mManager->mDescription.mScenarioName.ToUTF8(), "Harbour");
  EXPECT_EQ(mManager->mDescription.mInstructions.ToUTF8(), "Hold the bridge.");
}

TEST_F(KDSEFileEventsTest, LoadBlocksInputAndHandsTheScreenOver) {
  ClickCommand(kSELoadButton);
  EXPECT_TRUE(Editor()->GetInputBlocked());
  // Load logs two entries and their order counts: "ghosts" first, then "event". Input is checked
  // before the wait because it must be blocked from the press on.
  ASSERT_TRUE(mLoad.WaitFor(2));
  EXPECT_EQ(mLoad.Log(), (std::vector<std::string>{"ghosts", "event"}));
}

struct KDSEForgetCase {
  const char* mName;
  bool mEditorMode;
  uint32_t mExploredAfter;  ///< the explored-but-unseen tile's value after the save
};

class KDSEForgetTest : public KDSEFileEventsTest, public ::testing::WithParamInterface<KDSEForgetCase> {
 public:
  void SetUp() override {
    // The base opens the editor first, and the player and map are added to the world after it.
    // TearDown takes them away in the reverse order.
    KDSEFileEventsTest::SetUp();
    gWorld.mPlayers[1] = new KDHumanPlayer(UWideString("A"), 1);
    gWorld.mNumberOfPlayers = 2;
    gWorld.mMap = new KDMap(8, 8, 3, 0);
  }
  void TearDown() override {
    // The test owns the map and the player as raw pointers. Each is set to null after its delete
    // so that the base's TearDown meets no dangling pointer.
    delete gWorld.mMap;
    gWorld.mMap = nullptr;
    delete gWorld.mPlayers[1];
    gWorld.mPlayers[1] = nullptr;
    gWorld.mNumberOfPlayers = 0;
    KDSEFileEventsTest::TearDown();
  }
};

TEST_P(KDSEForgetTest, ExploredButUnseenTilesAreForgottenOnlyInTheEditor) {
  Manager().SetScenarioEditorActive(GetParam().mEditorMode);
  auto* theMap = static_cast<KDMap*>(gWorld.mMap);
  const uint32_t theIndex = gWorld.mPlayers[1]->GetIndex();
  theMap->GetKDTile(2, 3)->SetPlayerValue(1, theIndex);  // explored, not in view
  theMap->GetKDTile(4, 4)->SetPlayerValue(2, theIndex);  // in view
  // Pressing Save is enough to forget the tile: no name is entered and nothing is written yet. In
  // the editor the value 1 drops to 0, in the game it stays 1, and a tile in view keeps its 2 in
  // both.
  ClickCommand(kSESaveButton);
  EXPECT_EQ(theMap->GetKDTile(2, 3)->GetPlayerValue(theIndex), GetParam().mExploredAfter);
  EXPECT_EQ(theMap->GetKDTile(4, 4)->GetPlayerValue(theIndex), 2u);
  EXPECT_EQ(gUIManager->GetCurrentForm(), Form(3));  // the save screen is open
}

INSTANTIATE_TEST_SUITE_P(Modes, KDSEForgetTest,
                         ::testing::Values(KDSEForgetCase{"Editor", true, 0}, KDSEForgetCase{"Game", false, 1}),
                         [](const ::testing::TestParamInfo<KDSEForgetCase>& inInfo) {
                           return std::string(inInfo.param.mName);
                         });

}  // namespace
