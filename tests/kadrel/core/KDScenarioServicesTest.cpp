// A scenario's end records the campaign progress; the attack order sets the
// computer players at war with a player upon it.
#include "kadrel/core/KDScenarioServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "engine/ts/TSScheduler.h"
#include "engine/ts/TSThread.h"
#include "kadrel/core/KDCampaignProgress.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDCampaignFixture.h"

namespace {

// Ends scenarios and campaign games against the global world, then checks what reached the saved
// progress and the interface's mailbox; a second fixture sends attack orders to players that
// record them. The first fixture puts a local player in slot 1 of gWorld, and each test sets
// gCampaignInPlay before the call, because the services take their input from those globals.
// Progress is read back through a fresh KDCampaignProgress, so a test sees what was written and
// not what an object remembers. As the globals outlive a test, each fixture clears what it placed
// there.
class KDFinishScenarioTest : public KDCampaignFixture {
 protected:
  void SetUp() override {
    KDCampaignFixture::SetUp();
    mLocal = std::make_unique<KDPlayer>(UWideString("local"), 1);
    // The world holds a plain pointer while mLocal keeps ownership, so the slot must be emptied
    // before the player is destroyed.
    gWorld.mPlayers[1] = mLocal.get();
    gWorld.mNumberOfPlayers = 2;
    gWorld.mLocalPlayerIndex = 1;
  }
  void TearDown() override {
    // The campaign in play and the mailbox are globals; left set, they would make the next test
    // record or post under this test's names.
    gCampaignInPlay = KDCampaignInPlay{};
    KDSetScenarioEndMailbox(nullptr);
    gWorld.mPlayers[1] = nullptr;
    gWorld.mNumberOfPlayers = 0;
    gWorld.mLocalPlayerIndex = -1;
    mLocal.reset();
    KDCampaignFixture::TearDown();
  }
  std::unique_ptr<KDPlayer> mLocal;
};

TEST_F(KDFinishScenarioTest, ACampaignScenarioEndWritesProgressWithTheLocalVariables) {
  gCampaignInPlay = KDCampaignInPlay{UWideString("Saga"), UWideString("First"), 77};
  // The variables become 10, 11 and so on up to 19, all different, so the comparison below also
  // catches a wrong order or a wrong count.
  std::iota(mLocal->mCampaignVariables.begin(), mLocal->mCampaignVariables.end(), 10);
  ASSERT_EQ(KDFinishScenario(1), keseOK);
  // Both the name and the variables change between the two ends, so an entry that was overwritten
  // or shared its variables with the other would show.
  gCampaignInPlay.mScenario = UWideString("Second");
  mLocal->mCampaignVariables.fill(5);
  ASSERT_EQ(KDFinishScenario(1), keseOK);

  // The earlier scenario stays recorded beside the new one.
  KDCampaignProgress theProgress;
  ASSERT_EQ(theProgress.Read(UWideString("default"), UWideString("Saga"), 77), keseOK);
  ASSERT_EQ(theProgress.GetCount(), 2);
  EXPECT_EQ(theProgress.GetScenarioNames()[0].ToUTF8(), "First");
  EXPECT_EQ(theProgress.GetScenarioNames()[1].ToUTF8(), "Second");
  EXPECT_EQ(theProgress.GetVariables(0), (std::vector<int32_t>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
  EXPECT_EQ(theProgress.GetVariables(1), std::vector<int32_t>(10, 5));
}

TEST_F(KDFinishScenarioTest, OutsideACampaignNothingIsWritten) {
  // The names are filled in but the checksum is 0, and it is the 0 that means no campaign is in
  // play.
  gCampaignInPlay = KDCampaignInPlay{UWideString("Saga"), UWideString("First"), 0};
  ASSERT_EQ(KDFinishScenario(1), keseOK);
  KDCampaignProgress theProgress;
  // Reading progress that was never written still answers keseOK; the empty count below is what
  // shows that nothing was recorded.
  ASSERT_EQ(theProgress.Read(UWideString("default"), UWideString("Saga"), 0), keseOK);
  EXPECT_EQ(theProgress.GetCount(), 0);
}

TEST_F(KDFinishScenarioTest, ACampaignNameThatLeavesTheUserFolderIsRefused) {
  // The literal holds a single backslash, so the name is a step to the parent folder followed by
  // Saga.
  gCampaignInPlay = KDCampaignInPlay{UWideString("..\\Saga"), UWideString("First"), 77};
  EXPECT_EQ(KDFinishScenario(1), keseInvalidName);
}

TEST_F(KDFinishScenarioTest, TheInterfaceHearsOfTheOutcome) {
  // The test's own thread serves as the mailbox, so the message can be fetched here as soon as the
  // call has returned.
  TSThread* theMailbox = TSScheduler::GetCurrentThread();
  KDSetScenarioEndMailbox(theMailbox);
  gCampaignInPlay = KDCampaignInPlay{UWideString("Saga"), UWideString("First"), 77};
  ASSERT_EQ(KDFinishScenario(2), keseOK);
  uint32_t theID = 0;
  uintptr_t theA = 0, theB = 0;
  ASSERT_EQ(theMailbox->Receive(theID, theA, theB), keseOK);
  EXPECT_EQ(theID, kkduiScenarioFinished);
  // The first value is the game-over state and the second the number handed to KDFinishScenario:
  // here 1 and 2, which differ so that a swap would be noticed.
  EXPECT_EQ(theA, 1u);
  EXPECT_EQ(theB, 2u);
}

struct GameEndCase {
  const char* mName;
  int32_t mNumber;           ///< the campaign in play's checksum; 0: none in play
  const char* mWorldCampaign;  ///< the campaign the world's options name
  int32_t mLocalState;       ///< the local player's game-over state
  bool mRecorded;            ///< "Second" joins the progress after "First"
  bool mTold;                ///< the interface hears (1050, state, ask)
};

class KDFinishCampaignGameTest : public KDFinishScenarioTest, public ::testing::WithParamInterface<GameEndCase> {};

TEST_P(KDFinishCampaignGameTest, AWonCampaignGameIsRecordedAndTheInterfaceHearsOfIt) {
  const GameEndCase& theCase = GetParam();
  TSThread* theMailbox = TSScheduler::GetCurrentThread();
  KDSetScenarioEndMailbox(theMailbox);
  // An earlier scenario of the same package is already recorded.
  gCampaignInPlay = KDCampaignInPlay{UWideString("Saga"), UWideString("First"), 77};
  // This first end also posts to the mailbox. The loop below empties it, or the message for
  // "First" would be taken for the answer of the case under test.
  ASSERT_EQ(KDFinishScenario(1), keseOK);
  uint32_t theID = 0;
  uintptr_t theA = 0, theB = 0;
  while (theMailbox->Receive(theID, theA, theB) == keseOK) {
  }

  // Only the checksum varies by case. The progress is later read under 77 even when the case uses
  // 0, so "First" is found either way.
  gCampaignInPlay = KDCampaignInPlay{UWideString("Saga"), UWideString("Second"), theCase.mNumber};
  mLocal->mCampaignVariables.fill(9);
  // The call answers keseOK in each case, also when it neither records nor posts, so the result
  // alone does not tell what happened.
  EXPECT_EQ(KDFinishCampaignGame(theCase.mLocalState, UWideString(theCase.mWorldCampaign)), keseOK);

  KDCampaignProgress theProgress;
  ASSERT_EQ(theProgress.Read(UWideString("default"), UWideString("Saga"), 77), keseOK);
  ASSERT_EQ(theProgress.GetCount(), theCase.mRecorded ? 2 : 1);
  EXPECT_EQ(theProgress.GetScenarioNames()[0].ToUTF8(), "First");
  if (theCase.mRecorded) {
    EXPECT_EQ(theProgress.GetScenarioNames()[1].ToUTF8(), "Second");
    EXPECT_EQ(theProgress.GetVariables(1), std::vector<int32_t>(10, 9));
  }
  const bool theTold = theMailbox->Receive(theID, theA, theB) == keseOK;
  ASSERT_EQ(theTold, theCase.mTold);
  if (theTold) {
    EXPECT_EQ(theID, kkduiScenarioFinished);
    EXPECT_EQ(theA, static_cast<uintptr_t>(theCase.mLocalState));
    // The second value is 1 for a won and for a lost game alike; only the first value tells them
    // apart.
    EXPECT_EQ(theB, 1u);
  }
}

// Recording and telling are separate outcomes: a lost game (state 2) is told but not recorded,
// while a game of the campaign "Epic" is neither, though "Saga" is still in play.
INSTANTIATE_TEST_SUITE_P(
    Ends, KDFinishCampaignGameTest,
    ::testing::Values(GameEndCase{"Won", 77, "Saga", 1, true, true},
                      GameEndCase{"Lost", 77, "Saga", 2, false, true},
                      // A campaign chosen earlier does not make another game one of its own.
                      GameEndCase{"AnotherCampaignsGame", 77, "Epic", 1, false, false},
                      GameEndCase{"NoCampaignInPlay", 0, "Saga", 1, false, false}),
    [](const ::testing::TestParamInfo<GameEndCase>& inInfo) { return std::string(inInfo.param.mName); });

/// A computer player that records the orders it is given.
class TestComputerPlayer : public KDPlayer {
 public:
  TestComputerPlayer(uint32_t inNumber) : KDPlayer(UWideString("cpu"), inNumber) {}
  bool IsComputerPlayer() const override { return true; }
  // Neither override calls the base class, so an order leaves no trace but its entry in the list.
  void AttackPlayer(uint32_t inTarget) override { mAttacked.push_back(inTarget); }
  void StopAttackingPlayer(uint32_t inTarget) override { mStopped.push_back(inTarget); }
  std::vector<uint32_t> mAttacked, mStopped;
};

struct AttackCase {
  const char* mName;
  bool mAlsoAllies;
  std::vector<uint32_t> mAttacking;  ///< players 1..4 told to attack player 2
  std::vector<uint32_t> mStopping;   ///< players told to stop attacking it
};

class KDAttackPlayerTest : public ::testing::TestWithParam<AttackCase> {
 protected:
  void SetUp() override {
    // Player 1 is human; 3 and 4 are computers at war with player 2; 5 is a
    // computer allied with it; 6 is a defeated computer at war with it.
    mHuman = std::make_unique<KDPlayer>(UWideString("human"), 1);
    gWorld.mPlayers[1] = mHuman.get();
    // Player 2, the target, is a recording computer as well, so an order sent to the target itself
    // would show up in the lists.
    for (uint32_t theNumber = 2; theNumber <= 6; ++theNumber) {
      mComputers.push_back(std::make_unique<TestComputerPlayer>(theNumber));
      // The world gets the address of the player and not of the vector's element, so it stays
      // valid while the vector grows.
      gWorld.mPlayers[theNumber] = mComputers.back().get();
    }
    // Stance 1 is war and 0 is alliance. All start at war, then only player 5's stance towards 2
    // is changed; player 2 still holds 1 towards 5, so the alliance is one-sided.
    for (uint32_t theNumber = 1; theNumber <= 6; ++theNumber) Player(theNumber).mStance.fill(1);
    Player(5).mStance[2] = 0;
    Player(6).mGameOverState = 2;
    // The count includes slot 0, which makes it 7 for players 1 to 6.
    gWorld.mNumberOfPlayers = 7;
  }
  void TearDown() override {
    // The players themselves are freed with the fixture after this method, so the world must let
    // go of them here.
    for (uint32_t theNumber = 1; theNumber <= 6; ++theNumber) gWorld.mPlayers[theNumber] = nullptr;
    gWorld.mNumberOfPlayers = 0;
  }
  KDPlayer& Player(uint32_t inNumber) { return *static_cast<KDPlayer*>(gWorld.mPlayers[inNumber]); }
  // Computers start at player 2, so player 2 is at index 0 and player 6 at index 4. The number
  // must lie in 2 to 6; player 1 is human and not in this list.
  TestComputerPlayer& Computer(uint32_t inNumber) { return *mComputers[inNumber - 2]; }
  std::unique_ptr<KDPlayer> mHuman;
  std::vector<std::unique_ptr<TestComputerPlayer>> mComputers;
};

TEST_P(KDAttackPlayerTest, OrdersTheComputersAtWarAndReleasesTheAllies) {
  const AttackCase& theCase = GetParam();
  KDAttackPlayer(2, theCase.mAlsoAllies);
  std::vector<uint32_t> theAttacking, theStopping;
  for (uint32_t theNumber = 2; theNumber <= 6; ++theNumber) {
    // A player counts once however often it was ordered; the loops below check that each order
    // named player 2.
    if (!Computer(theNumber).mAttacked.empty()) theAttacking.push_back(theNumber);
    if (!Computer(theNumber).mStopped.empty()) theStopping.push_back(theNumber);
    for (uint32_t theTarget : Computer(theNumber).mAttacked) EXPECT_EQ(theTarget, 2u);
    for (uint32_t theTarget : Computer(theNumber).mStopped) EXPECT_EQ(theTarget, 2u);
  }
  EXPECT_EQ(theAttacking, theCase.mAttacking);
  EXPECT_EQ(theStopping, theCase.mStopping);
}

// The flag changes only what the ally 5 hears. Player 6, defeated, gets no order in either case,
// although its stance is war.
INSTANTIATE_TEST_SUITE_P(Cases, KDAttackPlayerTest,
                         ::testing::Values(AttackCase{"WarOnly", false, {3, 4}, {}},
                                           AttackCase{"AlliesStop", true, {3, 4}, {5}}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace
