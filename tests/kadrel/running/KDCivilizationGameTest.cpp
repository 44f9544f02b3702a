// End to end: the program starts on the sample data (its start-up reads the
// attribute catalogue and the powers), a new game of three players is
// opened through the game state, and on a turn of the lock-step the first
// person buys attack, hit points, a power of its own epoch and one of a
// later epoch, as its orders would. The later power waits; the editor's
// rebuild of its technologies later leaves its class values and media as
// they were. The game is played twice and gives the same checksums.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/es/ESRecording.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/u/URegistry.h"
#include "engine/u/UShutdown.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/core/KDStartupManager.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDCivilizationManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"
#include "engine/ne/NEMessage.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"


namespace {

constexpr uint32_t kCivTurns = 120;
constexpr uint32_t kBuyTurn = 3;
constexpr uint32_t kRebuildTurn = 60;
constexpr int32_t kArmyClass = 12;  ///< family 1: in the army category's unit set 1
// Sample attribute ids: category 0 is the army (type 1 attack, 2 hit
// points); the powers category is the fourth (index 3).
constexpr uint16_t kAttack = 1;
constexpr uint16_t kHitPoints = 2;
constexpr uint16_t kWorkersPower = 3 * 128 + 64;  ///< technology 1002, epoch 0
constexpr uint16_t kLatePower = 3 * 128 + 95;     ///< technology 13001, epoch 12

struct KDCivGameRecord {
  bool mStarted = false;
  bool mBought = false;
  uint32_t mCategories = 0;
  float mAttackGain = 0;      ///< player 1's attack over player 2's, army class
  int32_t mHitPointGain = 0;
  int32_t mWorkers = 0;
  std::vector<int32_t> mPending;
  int32_t mEpoch = -1;
  std::vector<int32_t> mResearchedBefore;
  std::vector<int32_t> mResearchedAfter;
  bool mLatePowerHeld = true;
  bool mRebuilt = false;
  float mAttackAfterRebuild = 0;
  float mAttackBeforeRebuild = -1;
  int32_t mMediaBefore = -1;
  int32_t mMediaAfter = -2;
  std::vector<uint32_t> mChecksums;
};

KDTurnChecksums sCivChecksums;
KDCivGameRecord* sCivCurrent = nullptr;  ///< written on the simulation thread while the clock runs
std::vector<KDCivGameRecord> sCivGames;

/// Player 1's purchases, as its orders would make them on the simulation thread.
class KDBuyAttributesMessage : public NEMessage {
 public:
  KDBuyAttributesMessage() : NEMessage(211, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const theBuyer = gWorld.GetKDPlayer(1);
    KDPlayer* const theOther = gWorld.GetKDPlayer(2);
    if (theBuyer == nullptr || theOther == nullptr || sCivCurrent == nullptr) return;
    theBuyer->mCivilization.SetPoints(100);
    bool theBought = true;
    for (uint16_t theID : {kAttack, kHitPoints, kWorkersPower, kLatePower}) {
      theBought = theBuyer->mCivilization.AddAttribute(theID, 1, true) && theBought;
    }
    KDCivGameRecord& r = *sCivCurrent;
    r.mBought = theBought;
    r.mCategories = gCivilizationManager.GetCategoryCount();
    r.mAttackGain = theBuyer->GetClassUpgrade(kArmyClass)->mAttack - theOther->GetClassUpgrade(kArmyClass)->mAttack;
    r.mHitPointGain =
        theBuyer->GetClassUpgrade(kArmyClass)->mHitPoints - theOther->GetClassUpgrade(kArmyClass)->mHitPoints;
    r.mWorkers = theBuyer->mMaxWorkersPerTarget;
    r.mPending = theBuyer->mPendingCivPowers;
    r.mEpoch = theBuyer->mTechTree->mCurrentEpoch;
    r.mLatePowerHeld = theBuyer->TestCivFlag(95 - 38);
    theBuyer->PreloadUnitClass(kArmyClass);
  }
};

std::vector<int32_t> Researched(const KDPlayer& inPlayer) {
  std::vector<int32_t> theIDs;
  std::vector<int32_t> theResearched;
  inPlayer.mTechTree->CollectTechIDs(theIDs);
  for (int32_t theID : theIDs) {
    bool theDone = false, theObsolete = false, theDisabled = false;
    if (inPlayer.mTechTree->GetTechIDState(theID, theDone, theObsolete, theDisabled) && theDone) {
      theResearched.push_back(theID);
    }
  }
  return theResearched;
}

/// The scenario editor rebuilds player 1's technologies.
class KDRebuildMessage : public NEMessage {
 public:
  KDRebuildMessage() : NEMessage(212, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
    if (thePlayer == nullptr || sCivCurrent == nullptr) return;
    KDCivGameRecord& r = *sCivCurrent;
    r.mAttackBeforeRebuild = thePlayer->GetClassUpgrade(kArmyClass)->mAttack;
    r.mMediaBefore = thePlayer->GetClassUpgrade(kArmyClass)->GetMediaUseCount();
    r.mResearchedBefore = Researched(*thePlayer);
    thePlayer->RebuildTechnologies(false);
    r.mResearchedAfter = Researched(*thePlayer);
    r.mRebuilt = true;
    r.mAttackAfterRebuild = thePlayer->GetClassUpgrade(kArmyClass)->mAttack;
    r.mMediaAfter = thePlayer->GetClassUpgrade(kArmyClass)->GetMediaUseCount();
    thePlayer->ReleaseUnitClass(kArmyClass);
  }
};

KDGameOptions ThreeCivilizedPersons() {
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkNewScenarioLike;
  theOptions.mMapSize = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    KDPlayerSlotOptions& theSlot = theOptions.mPlayerSlots[i];
    theSlot.mState = 1;
    theSlot.mName = UWideString("C" + std::to_string(i));
    theSlot.mValueD = static_cast<int32_t>(i);
  }
  theOptions.mPlayerSlots[0].mFlag1 = 1;
  return theOptions;
}

/// The turns as the communications deliver them: one tick each, every turn
/// asking for the checksum, until the last turn's tick ran.
void RunCivTurns() {
  for (uint32_t t = 0; t < kCivTurns; ++t) {
    std::vector<NEMessage*> theMessages;
    if (t == kBuyTurn) theMessages.push_back(new KDBuyAttributesMessage);
    if (t == kRebuildTurn) theMessages.push_back(new KDRebuildMessage);
    gPhysicsThread->QueueServerMessage(new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, 200, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
  sCivChecksums.RunUntil(kCivTurns);
}

KDCivGameRecord PlayCivilizedGame() {
  KDCivGameRecord theRecord;
  gGameState.mSessionSeed = 17;
  UWideString theError;
  theRecord.mStarted = gGameState.StartGame(ThreeCivilizedPersons(), theError);
  if (!theRecord.mStarted || gPhysicsThread == nullptr) return theRecord;
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  gPhysicsThread->SeedRandom(gWorld.mGameSeed);
  sCivCurrent = &theRecord;
  sCivChecksums.Listen();
  RunCivTurns();
  sCivCurrent = nullptr;
  theRecord.mChecksums = sCivChecksums.Sums();
  sCivChecksums.Stop();
  return theRecord;
}

void PlayCivilizedTwice() {
  sCivGames.push_back(PlayCivilizedGame());
  sCivGames.push_back(PlayCivilizedGame());
}

class KDCivilizationGameTest : public KDEntryGameTest {
 protected:
  KDCivilizationGameTest() : KDEntryGameTest("kdcivgame") {}
  void SetUp() override {
    KDEntryGameTest::SetUp();
    sCivGames.clear();
  }
};

TEST_F(KDCivilizationGameTest, BoughtAttributesAndPowersActAndTheRebuildKeepsThem) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface(PlayCivilizedTwice));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);

  ASSERT_EQ(sCivGames.size(), 2u);
  for (const KDCivGameRecord& r : sCivGames) {
    ASSERT_TRUE(r.mStarted);
    EXPECT_EQ(r.mCategories, 4u) << "start-up read the sample catalogue";
    EXPECT_TRUE(r.mBought);
    EXPECT_FLOAT_EQ(r.mAttackGain, 1.0f);  // base attack 5 x 0.1, at least 1
    EXPECT_GT(r.mHitPointGain, 0);
    EXPECT_EQ(r.mWorkers, 9);
    // The late power waits while the player's epoch is below its
    // technology's (epoch 12); it is held at once from that epoch on.
    ASSERT_GE(r.mEpoch, 0);
    EXPECT_EQ(r.mPending, r.mEpoch < 12 ? std::vector<int32_t>{95} : std::vector<int32_t>{});
    EXPECT_EQ(r.mLatePowerHeld, r.mEpoch >= 12);
    EXPECT_TRUE(r.mRebuilt);
    EXPECT_FALSE(r.mResearchedBefore.empty());
    EXPECT_EQ(r.mResearchedAfter, r.mResearchedBefore);
    // The bought attack survives the re-derivation.
    EXPECT_GE(r.mAttackAfterRebuild, r.mAttackBeforeRebuild);
    EXPECT_EQ(r.mMediaAfter, r.mMediaBefore);
    ASSERT_EQ(r.mChecksums.size(), kCivTurns);
  }
  for (uint32_t t = 0; t < kCivTurns; ++t) {
    ASSERT_EQ(sCivGames[0].mChecksums[t], sCivGames[1].mChecksums[t]) << "turn " << t;
  }
}

}  // namespace
