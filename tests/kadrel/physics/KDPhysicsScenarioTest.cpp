// The scenario's place in the tick: the manager's update, the victory check
// it keeps the result of, and the dialog-end message.
#include "tests/kadrel/physics/KDPhysicsFixture.h"

#include "kadrel/communications/KDCommunications.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/scenario/KDScenarioTypes.h"

namespace {

class KDPhysicsScenarioTest : public KDPhysicsFixture {
 protected:
  void SetUp() override {
    KDPhysicsFixture::SetUp();
    mManager = new KDScenarioManager();
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset(mManager);
  }
  void TearDown() override {
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
    gCinematicMode = 0;
    KDPhysicsFixture::TearDown();
  }
  KDScenarioManager* mManager = nullptr;
};

struct KDOutcomeCase {
  const char* mName;
  int32_t mPreset;       ///< the manager's outcome before the tick
  uint8_t mCinematic;
  int32_t mOutcome;      ///< after the tick
  uint32_t mGamesEnded;
};

class KDPhysicsOutcomeTest : public KDPhysicsScenarioTest, public ::testing::WithParamInterface<KDOutcomeCase> {};

// Two computer players and no person: the victory check ends the game as a
// win for the remaining players, unless the scenario already has an outcome
// or a cinematic plays.
TEST_P(KDPhysicsOutcomeTest, TheTickUpdatesTheScenarioThenChecksTheGameEnd) {
  const KDOutcomeCase& c = GetParam();
  mManager->mGameOutcome = c.mPreset;
  gCinematicMode = c.mCinematic;
  gWorld.mGameInProgress = true;
  mPhysics->mRunning = true;
  QueueTurn(2, 10);
  mPhysics->Tick();
  EXPECT_FLOAT_EQ(mManager->mClock, 100.0f);
  EXPECT_EQ(mManager->mGameOutcome, c.mOutcome);
  EXPECT_EQ(mPhysics->mEndGameCount, c.mGamesEnded);
  mPhysics->Tick();
  EXPECT_EQ(mPhysics->mEndGameCount, c.mGamesEnded) << "a game ends once";
}

INSTANTIATE_TEST_SUITE_P(Outcomes, KDPhysicsOutcomeTest,
                         ::testing::Values(KDOutcomeCase{"Checked", 0, 0, 1, 1},
                                           KDOutcomeCase{"AlreadyDecided", 2, 0, 2, 0},
                                           KDOutcomeCase{"InCinematic", 0, 1, 0, 0}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDPhysicsScenarioTest, TheDialogEndMessageClearsTheBusyFlag) {
  KDCommunications theCommunications;
  KDCommunications* const theSaved = gCommunications;
  gCommunications = &theCommunications;
  mManager->mDialogBusy = 1;
  mManager->QueueDialogMessage(KDSMDialogMessage(UWideString("next"), 0));
  mPhysics->HandleThreadMessage(kKDPhysicsDialogEnded, 1, 0);
  EXPECT_EQ(mManager->mDialogBusy, 1) << "showing the next message leaves it busy";
  EXPECT_EQ(mManager->GetDialogMessageCount(), 0);
  mPhysics->HandleThreadMessage(kKDPhysicsDialogEnded, 0, 0);
  EXPECT_EQ(mManager->mDialogBusy, 0);
  // With nothing waiting, showing the next leaves it clear.
  mManager->mDialogBusy = 1;
  mPhysics->HandleThreadMessage(kKDPhysicsDialogEnded, 1, 0);
  EXPECT_EQ(mManager->mDialogBusy, 0);
  gCommunications = theSaved;
}

struct KDIdleCameraCase {
  const char* mName;
  bool mEditor;
  uint8_t mCinematic;
  bool mMoves;  ///< the idle update takes the camera to its new focus
};

class KDPhysicsIdleCameraTest : public KDPhysicsScenarioTest, public ::testing::WithParamInterface<KDIdleCameraCase> {
 protected:
  void SetUp() override {
    KDPhysicsScenarioTest::SetUp();
    gWorld.mMap = new KDMap(16, 16, 3, 0);
  }
  void TearDown() override {
    gScenarioEditorOpen = false;
    gCameraControl.FinishMove();
    delete gWorld.mMap;
    gWorld.mMap = nullptr;
    KDPhysicsScenarioTest::TearDown();
  }
};

// No tick runs in the editor: its camera moves in the idle update, unless a
// cinematic plays; outside the editor the idle update leaves it alone.
TEST_P(KDPhysicsIdleCameraTest, TheEditorsIdleUpdateMovesTheCamera) {
  const KDIdleCameraCase& c = GetParam();
  gScenarioEditorOpen = c.mEditor;
  gCinematicMode = c.mCinematic;
  gCameraControl.CenterOnPoint(GE3DPoint(4.0f, 4.0f, 0.0f), true);
  gCameraControl.Update(0.0f);
  const GE3DPoint theBefore = gCameraControl.GetTransformation().GetPosition();
  gCameraControl.CenterOnPoint(GE3DPoint(12.0f, 10.0f, 0.0f), true);
  mPhysics->IdleUpdate();
  const GE3DPoint theAfter = gCameraControl.GetTransformation().GetPosition();
  EXPECT_EQ(theAfter.x != theBefore.x || theAfter.y != theBefore.y, c.mMoves);
  if (c.mMoves) {
    EXPECT_NEAR(theAfter.x - theBefore.x, 8.0f, 1e-3f);
    EXPECT_NEAR(theAfter.y - theBefore.y, 6.0f, 1e-3f);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, KDPhysicsIdleCameraTest,
                         ::testing::Values(KDIdleCameraCase{"Editor", true, 0, true},
                                           KDIdleCameraCase{"EditorInCinematic", true, 1, false},
                                           KDIdleCameraCase{"Game", false, 0, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace
