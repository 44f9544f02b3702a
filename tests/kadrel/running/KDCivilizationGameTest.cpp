// End to end: the program starts on the sample data (its start-up reads the
// attribute catalogue and the powers), a new game of three players is
// opened through the game state, and on a turn of the lock-step the first
// person buys attack, hit points, a power of its own epoch and one of a
// later epoch, as its orders would. The later power waits; the editor's
// rebuild of its technologies later leaves its class values and media as
// they were. The game is played twice and gives the same checksums.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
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

// ------------------------------------------------ a power of the next epoch
// Player 1 has a soldier of the army set, buys attack, hit points and a
// power of the epoch after its own, then researches that epoch over the
// ticks through its own research queue: the power comes with the epoch,
// and the soldier's hit points followed the bought ones.
// The editor's rebuild then leaves technologies, class values and media
// holds as they were.
namespace epochpower {

constexpr uint8_t kRate = 40;
constexpr uint32_t kSetupTurns = 4;
constexpr uint32_t kPlayTurns = 200;
constexpr uint32_t kBuyTurn = 1;
constexpr uint32_t kResearchTurn = 3;
constexpr uint32_t kRebuildTurn = 150;
constexpr int32_t kPowerCategory = 3;
constexpr int32_t kLaterPowers[] = {46, 48, 63, 68, 81, 90};

struct Record {
  bool mStarted = false;
  bool mQueued = false;            ///< the epoch's research was taken
  int32_t mStartEpoch = -1;
  int32_t mPower = 0;              ///< the power of the next epoch bought
  bool mBought = false;
  bool mWaitedAfterBuying = false; ///< the power was pending and not held
  int32_t mSoldierHitPointsBefore = 0, mSoldierHitPointsAfter = 0;
  int32_t mClassHitPointsBefore = 0, mClassHitPointsAfter = 0;
  int32_t mEpochAtEnd = -1;
  bool mHeldAtEnd = false;
  bool mPendingAtEnd = true;
  std::vector<int32_t> mResearchedBefore, mResearchedAfter;
  float mAttackBefore = 0, mAttackAfter = -1;
  int32_t mHitPointsBefore = 0, mHitPointsAfter = -1;
  int32_t mMediaBefore = -1, mMediaAfter = -2;
  std::vector<uint32_t> mChecksums;
};

Record* sRecord = nullptr;  ///< written on the simulation thread while the clock runs

KDComplexUnit* FirstUnitOfClass(const KDPlayer& inPlayer, int32_t inClassID) {
  for (RTSUnit* u = inPlayer.GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    auto* theUnit = static_cast<KDUnit*>(u);
    if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == inClassID && theUnit->mComplexUnit != nullptr) {
      return theUnit->mComplexUnit;
    }
  }
  return nullptr;
}

int32_t EpochOfTechnology(int32_t inID) { return inID <= 13 ? inID : inID / 1000 - 1; }

/// The scenario's set-up: a soldier for player 1.
class PlaceMessage : public NEMessage {
 public:
  PlaceMessage() : NEMessage(221, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
    if (thePlayer == nullptr) return;
    if (KDUnitClass* const theClass = KDGetUnitClass(kArmyClass)) {
      // What the set-up places is held as the editor's placing holds it.
      thePlayer->PreloadUnitClass(kArmyClass);
      if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, UMVector3{26.0f, 20.0f, 0.0f}, 0.0f)) theUnit->Dereference();
    }
    // The scenario's purse.
    for (int32_t k = KDPlayer::kFirstResource; k <= KDPlayer::kLastResource; ++k) thePlayer->SetResourceAmount(k, 1000);
  }
};

/// Player 1's purchases, as its orders would make them.
class BuyMessage : public NEMessage {
 public:
  BuyMessage() : NEMessage(222, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
    if (thePlayer == nullptr || sRecord == nullptr) return;
    Record& r = *sRecord;
    r.mStartEpoch = thePlayer->mTechTree->mCurrentEpoch;
    for (int32_t thePower : kLaterPowers) {
      KDCivPowerRecord theInfo;
      if (gCivPowersManager.GetPowerInfo(thePower, theInfo) &&
          EpochOfTechnology(theInfo.mTechnology) == r.mStartEpoch + 1) {
        r.mPower = thePower;
        break;
      }
    }
    KDComplexUnit* const theSoldier = FirstUnitOfClass(*thePlayer, kArmyClass);
    if (theSoldier == nullptr || r.mPower == 0) return;
    // A wounded soldier: its share of the maximum is what it keeps.
    theSoldier->SetHitPoints(theSoldier->GetMaxHitPoints() / 2, false);
    r.mSoldierHitPointsBefore = theSoldier->mHitPoints;
    r.mClassHitPointsBefore = thePlayer->GetClassUpgrade(kArmyClass)->mHitPoints;
    thePlayer->mCivilization.SetPoints(100);
    r.mBought = true;
    for (uint16_t theID : {kAttack, kHitPoints, static_cast<uint16_t>(kPowerCategory * 128 + r.mPower)}) {
      r.mBought = thePlayer->mCivilization.AddAttribute(theID, 1, true) && r.mBought;
    }
    r.mSoldierHitPointsAfter = theSoldier->mHitPoints;
    r.mClassHitPointsAfter = thePlayer->GetClassUpgrade(kArmyClass)->mHitPoints;
    const std::vector<int32_t>& thePending = thePlayer->mPendingCivPowers;
    r.mWaitedAfterBuying = !thePlayer->TestCivFlag(static_cast<uint32_t>(r.mPower - 38)) &&
                           std::find(thePending.begin(), thePending.end(), r.mPower) != thePending.end();
  }
};

/// Player 1 researches the next epoch in its own research queue, as the
/// research order of a technology of the player as a whole does.
class ResearchMessage : public NEMessage {
 public:
  ResearchMessage() : NEMessage(224, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
    if (thePlayer == nullptr || sRecord == nullptr) return;
    sRecord->mQueued = thePlayer->QueueResearch(thePlayer->mTechTree->mCurrentEpoch + 1);
  }
};

/// The scenario editor rebuilds player 1's technologies.
class RebuildMessage : public NEMessage {
 public:
  RebuildMessage() : NEMessage(223, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
    if (thePlayer == nullptr || sRecord == nullptr) return;
    Record& r = *sRecord;
    const KDUnitClassUpgrade& theUpgrade = *thePlayer->GetClassUpgrade(kArmyClass);
    r.mResearchedBefore = Researched(*thePlayer);
    r.mAttackBefore = theUpgrade.mAttack;
    r.mHitPointsBefore = theUpgrade.mHitPoints;
    r.mMediaBefore = theUpgrade.GetMediaUseCount();
    thePlayer->RebuildTechnologies(false);
    r.mResearchedAfter = Researched(*thePlayer);
    r.mAttackAfter = theUpgrade.mAttack;
    r.mHitPointsAfter = theUpgrade.mHitPoints;
    r.mMediaAfter = theUpgrade.GetMediaUseCount();
  }
};

Record Play() {
  Record theRecord;
  sRecord = &theRecord;
  theRecord.mStarted = KDStartSeededGame(23, ThreeCivilizedPersons());
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  theSums.Listen();
  KDQueueTurns(kSetupTurns, kRate, {{1, new PlaceMessage}});
  theSums.RunUntil(kSetupTurns);
  KDQueueTurns(kPlayTurns, kRate,
               {{kBuyTurn, new BuyMessage}, {kResearchTurn, new ResearchMessage}, {kRebuildTurn, new RebuildMessage}});
  theSums.RunUntil(kSetupTurns + kPlayTurns);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    if (const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1); thePlayer != nullptr && theRecord.mPower != 0) {
      theRecord.mEpochAtEnd = thePlayer->mTechTree->mCurrentEpoch;
      theRecord.mHeldAtEnd = thePlayer->TestCivFlag(static_cast<uint32_t>(theRecord.mPower - 38));
      const std::vector<int32_t>& thePending = thePlayer->mPendingCivPowers;
      theRecord.mPendingAtEnd = std::find(thePending.begin(), thePending.end(), theRecord.mPower) != thePending.end();
    }
  }
  sRecord = nullptr;
  return theRecord;
}

}  // namespace epochpower

TEST_F(KDCivilizationGameTest, APowerOfTheNextEpochComesWithItsResearchTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<epochpower::Record> theGames = PlayTwiceInProgram<epochpower::Record>(&epochpower::Play);
  ASSERT_EQ(theGames.size(), 2u);
  for (const epochpower::Record& r : theGames) {
    ASSERT_TRUE(r.mStarted);
    ASSERT_NE(r.mPower, 0) << "the sample has a power of epoch " << r.mStartEpoch + 1;
    EXPECT_TRUE(r.mBought);
    EXPECT_TRUE(r.mWaitedAfterBuying) << "power " << r.mPower << " waits for its epoch";
    // The bought hit points raise the class, and the wounded soldier keeps
    // its share of the new maximum.
    EXPECT_GT(r.mClassHitPointsAfter, r.mClassHitPointsBefore);
    ASSERT_GT(r.mClassHitPointsBefore, 0);
    EXPECT_GT(r.mSoldierHitPointsAfter, r.mSoldierHitPointsBefore);
    EXPECT_NEAR(r.mSoldierHitPointsAfter,
                static_cast<double>(r.mSoldierHitPointsBefore) * r.mClassHitPointsAfter / r.mClassHitPointsBefore, 1.0);
    EXPECT_TRUE(r.mQueued);
    EXPECT_EQ(r.mEpochAtEnd, r.mStartEpoch + 1) << "the player researched the next epoch";
    EXPECT_TRUE(r.mHeldAtEnd) << "the power came with its epoch";
    EXPECT_FALSE(r.mPendingAtEnd);
    EXPECT_FALSE(r.mResearchedBefore.empty());
    EXPECT_EQ(r.mResearchedAfter, r.mResearchedBefore);
    EXPECT_FLOAT_EQ(r.mAttackAfter, r.mAttackBefore);
    EXPECT_EQ(r.mHitPointsAfter, r.mHitPointsBefore);
    EXPECT_EQ(r.mMediaAfter, r.mMediaBefore);
    ASSERT_EQ(r.mChecksums.size(), epochpower::kSetupTurns + epochpower::kPlayTurns);
  }
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace
