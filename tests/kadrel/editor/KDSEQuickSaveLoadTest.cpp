// The editor's quick save and quick load: a load with no file yet, the
// pause bracket, the volume, drawing that cannot stop, drawing started again
// after a failed load, and a failed write.
#include <fstream>

#include "engine/se/SESoundManager.h"
#include "kadrel/editor/KDEditorTestSupport.h"
#include "kadrel/editor/KDSEMapTestSupport.h"
#include "kadrel/editor/KDSEPlayerScreen.h"
#include "kadrel/editor/KDSEQuickSaveLoad.h"
#include "kadrel/ui/KDUIFError.h"

namespace {

/// The game the quick action brackets, as the test sets it.
class KDSERecordingLink : public KDQuickSaveLoadLink {
 public:
  bool IsPaused() const override { return mPaused; }
  bool IsServer() const override { return mServer; }
  void Pause(bool inPause) override { mCalls.push_back(inPause); }
  bool mPaused = false, mServer = true;
  std::vector<bool> mCalls;
};

class KDSEQuickTest : public KDSEEditorFixture {
 public:
  void SetUp() override {
    KDSEEditorFixture::SetUp();
    KDAQuickSaveLoad::SetLink(&mLink);
    mLoad.mForward = true;  // quick loads go on to the interface thread
    OpenEditor();
  }
  void TearDown() override {
    KDAQuickSaveLoad::SetLink(nullptr);
    KDSEEditorFixture::TearDown();
  }
  KDUIFError* Box() { return dynamic_cast<KDUIFError*>(gUIManager->GetCurrentForm()); }
  /// Runs passes until the editor takes input again.
  void SettleUntilUnblocked() {
    RunUntil([this] { return !Editor()->GetInputBlocked(); });
    Settle();
  }
  KDSERecordingLink mLink;
};

TEST_F(KDSEQuickTest, TheQuickFileIsNamedForTheEditor) {
  EXPECT_EQ(Editor()->GetQuickSaveLoad()->GetFileName().ToUTF8(), "KDQuickSave.scn");
}

TEST_F(KDSEQuickTest, LoadBeforeAnySaveIsToldAndTheEditorStaysUsable) {
  KDSECountingTab* theMap = CountingTab(kSETabMap);
  ClickCommand(kSEQuickLoadButton);
  SettleUntilUnblocked();
  EXPECT_FALSE(Editor()->GetInputBlocked());
  EXPECT_NE(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK);
  ASSERT_NE(Box(), nullptr);
  EXPECT_EQ(theMap->mAfterQuickLoad, 1);
  KDCloseOpenDialogs(*this);
  ClickTab(kSETabInstructions);
  EXPECT_EQ(Editor()->GetCurrentTab(), kSETabInstructions);
}

TEST_F(KDSEQuickTest, AFileThatIsNoSavedGameChangesNothing) {
  std::ofstream(mFolder / "KDQuickSave.scn") << "not a saved game";
  mManager->mDescription.mScenarioName = UWideString("Kept");
  ClickCommand(kSEQuickLoadButton);
  SettleUntilUnblocked();
  EXPECT_NE(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK);
  ASSERT_NE(Box(), nullptr);
  // The world is the same: the scenario manager was not replaced.
  EXPECT_EQ(gWorld.GetScenarioManager(), mManager);
  EXPECT_EQ(mManager->mDescription.mScenarioName.ToUTF8(), "Kept");
}

TEST_F(KDSEQuickTest, DrawingThatCannotStopLeavesTheEditorUsable) {
  mLoad.mForward = false;
  ClickCommand(kSEQuickLoadButton);
  ASSERT_TRUE(mLoad.WaitFor(1));
  ASSERT_TRUE(Editor()->GetInputBlocked());
  // What the interface thread's 1036 does when the graphics thread refuses
  // to stop drawing: the action is dropped and the editor told.
  KDGetScenarioEditorHooks().mLoadedActionDropped(Editor()->GetQuickSaveLoad());
  Settle();
  EXPECT_FALSE(Editor()->GetInputBlocked());
  ASSERT_NE(Box(), nullptr);
}

// The interface thread stops drawing before it queues a load; a load that
// could not read its file starts it again all the same (the loaded case is
// in the round trip).
TEST_F(KDSEQuickTest, DrawingStartsAgainAfterAFailedQuickLoad) {
  KDSEInstalledMapGraphics theGraphics;
  ClickCommand(kSEQuickLoadButton);
  SettleUntilUnblocked();
  EXPECT_NE(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK) << "no file yet";
  EXPECT_EQ(theGraphics.mCalls, (std::vector<std::string>{"start"}));
  KDCloseOpenDialogs(*this);
}

TEST_F(KDSEQuickTest, AFailedWriteIsToldAndTheVolumeComesBack) {
  SESoundManager theSound(nullptr, gConductor, 4, 0);
  gSoundManager = &theSound;
  theSound.SetMasterVolume(0.75f);
  // The start-up folder is a file: nothing can be written below it.
  std::filesystem::remove_all(mFolder);
  std::ofstream(mFolder) << "a file";
  ClickCommand(kSEQuickSaveButton);
  EXPECT_NE(Editor()->GetQuickSaveLoad()->GetLastResult(), keseOK);
  EXPECT_NE(Box(), nullptr);
  EXPECT_FLOAT_EQ(theSound.GetMasterVolume(), 0.75f);
  gSoundManager = nullptr;
  std::filesystem::remove(mFolder);
}

struct KDSEPauseCase {
  const char* mName;
  bool mPaused, mServer;
  std::vector<bool> mCalls;
};

class KDSEQuickPauseTest : public KDSEQuickTest, public ::testing::WithParamInterface<KDSEPauseCase> {};

TEST_P(KDSEQuickPauseTest, TheGameIsPausedOnlyWhenRunningOnThisHost) {
  mLink.mPaused = GetParam().mPaused;
  mLink.mServer = GetParam().mServer;
  ClickCommand(kSEQuickSaveButton);
  EXPECT_EQ(mLink.mCalls, GetParam().mCalls);
  KDCloseOpenDialogs(*this);
}

INSTANTIATE_TEST_SUITE_P(Games, KDSEQuickPauseTest,
                         ::testing::Values(KDSEPauseCase{"RunningHost", false, true, {true, false}},
                                           KDSEPauseCase{"PausedHost", true, true, {}},
                                           KDSEPauseCase{"Client", false, false, {}}),
                         [](const ::testing::TestParamInfo<KDSEPauseCase>& inInfo) {
                           return std::string(inInfo.param.mName);
                         });

}  // namespace
