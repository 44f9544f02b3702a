// The game state's holding of a prepared game: start values, reset, detach
// and the settling of pending objects.
#include <gtest/gtest.h>

#include "engine/fs/FSPersistent.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/player/KDHumanPlayer.h"

namespace {

/// A section object that counts its repairs and its deletion.
class KDCountingObject : public FSPersistent {
 public:
  // The counts belong to the test, because a deletion can only be checked once the object itself
  // is gone.
  KDCountingObject(int& ioDeleted, int& ioRepaired) : FSPersistent(6), mDeleted(ioDeleted), mRepaired(ioRepaired) {}
  ~KDCountingObject() override { ++mDeleted; }
  ESResult Restore(uint32_t, uint32_t, FSBasicFile&) override { return keseOK; }
  ESResult Persist(uint32_t, uint32_t, FSBasicFile&) override { return keseOK; }
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override {
    ++mRepaired;
    // Keeps the version pair it was handed, so that a test can see which one the state passed on.
    mMajor = inMajor;
    mMinor = inMinor;
    return keseOK;
  }
  FSPersistent* CreateInstance() const override { return nullptr; }
  int& mDeleted;
  int& mRepaired;
  uint32_t mMajor = 0;
  uint32_t mMinor = 0;
};

// Fixture holding one game state and the counts shared by the counting objects placed in it.
class KDGameStateTest : public ::testing::Test {
 protected:
  // Puts something into each kind of holding that Reset and Detach must clear. Three of the
  // objects count their deletion: the two managers and the pending object.
  void Fill() {
    mState.mMap = new KDMap(8, 8, 3, 0);
    mState.mScenarioManager = new KDCountingObject(mDeleted, mRepaired);
    mState.mZoneManager = new KDCountingObject(mDeleted, mRepaired);
    mState.mPlayers.push_back(new KDHumanPlayer(UWideString("World"), 0));
    mState.mDiscardedPlayers.push_back(new KDHumanPlayer(UWideString("Gone"), 5));
    // The flag beside a pending object says whether the list owns it: true means it is deleted
    // with the list, false that someone else holds it.
    mState.mPendingObjects.emplace_back(new KDCountingObject(mDeleted, mRepaired), true);
    mState.mRubbleAmounts[7] = 3;
    mState.mGameSeed = 99;
    mState.mIsLoadedGame = true;
  }
  KDGameState mState;
  int mDeleted = 0;
  int mRepaired = 0;
};

TEST_F(KDGameStateTest, InitializeSetsTheStartValuesAndAnEmptyQuietChecksum) {
  EXPECT_TRUE(mState.mChecksum.GetIsVerboseMode());
  // This and the next lines move the state away from its start values, so that Initialize has
  // something to set back.
  mState.mChecksum.AddChecksum("x", 5);
  mState.mTimeOfDay = 0.9f;
  mState.mScenarioPlayerCount = 9;
  mState.mTeams.emplace_back();
  mState.Initialize();
  EXPECT_FALSE(mState.mChecksum.GetIsVerboseMode());
  EXPECT_EQ(mState.mChecksum.GetTotalChecksum(), 0u);
  EXPECT_FLOAT_EQ(mState.mTimeOfDay, 0.25f);
  EXPECT_FLOAT_EQ(mState.mGameSpeed, 1.0f);
  EXPECT_EQ(mState.mScenarioPlayerCount, 3);
  EXPECT_TRUE(mState.mInterfaceFlag1);
  EXPECT_TRUE(mState.mTeams.empty());
}

TEST_F(KDGameStateTest, ResetDeletesEverythingHeldAndTwiceIsHarmless) {
  Fill();
  mState.mGameOptions.mMapSize = 4;
  mState.Reset();
  EXPECT_EQ(mDeleted, 3);  // two managers and the owned pending object
  EXPECT_EQ(mState.mMap, nullptr);
  EXPECT_EQ(mState.mScenarioManager, nullptr);
  EXPECT_TRUE(mState.mPlayers.empty());
  EXPECT_TRUE(mState.mDiscardedPlayers.empty());
  EXPECT_TRUE(mState.mPendingObjects.empty());
  EXPECT_TRUE(mState.mRubbleAmounts.empty());
  EXPECT_EQ(mState.mGameSeed, 0u);
  EXPECT_FALSE(mState.mIsLoadedGame);
  EXPECT_EQ(mState.mGameOptions.mMapSize, 4) << "the options outlive the game";
  // A pointer left standing by the first Reset would be deleted again here and raise the count
  // past 3.
  mState.Reset();
  EXPECT_EQ(mDeleted, 3);
}

TEST_F(KDGameStateTest, DetachForgetsWithoutDeleting) {
  Fill();
  // The pointers are taken before Detach, since afterwards the state no longer knows the objects
  // and deleting them is up to the caller.
  KDMap* const theMap = mState.mMap;
  FSPersistent* const theScenario = mState.mScenarioManager;
  FSPersistent* const theZones = mState.mZoneManager;
  KDPlayer* const theNature = mState.mPlayers[0];
  mState.Detach();
  EXPECT_EQ(mState.mMap, nullptr);
  EXPECT_TRUE(mState.mPlayers.empty());
  EXPECT_EQ(mDeleted, 0);
  delete theMap;
  delete theScenario;
  delete theZones;
  delete theNature;
}

TEST_F(KDGameStateTest, SettlingRepairsWithTheVersionPairAndDeletesOnlyOwnedObjects) {
  auto* const theKept = new KDCountingObject(mDeleted, mRepaired);
  mState.mScenarioManager = theKept;
  // Listed as not owned, because the state already holds the same object as its scenario manager;
  // deleting it from the list as well would leave that pointer dangling.
  mState.mPendingObjects.emplace_back(theKept, false);
  mState.mPendingObjects.emplace_back(new KDCountingObject(mDeleted, mRepaired), true);
  mState.mVersionMajor = 2;
  mState.mVersionMinor = 24;
  EXPECT_EQ(mState.SettlePendingObjects(), keseOK);
  // Ownership makes no difference to the repair: both objects get it, while only the second is
  // deleted afterwards.
  EXPECT_EQ(mRepaired, 2);
  EXPECT_EQ(mDeleted, 1);
  EXPECT_EQ(theKept->mMajor, 2u);
  EXPECT_EQ(theKept->mMinor, 24u);
  EXPECT_TRUE(mState.mPendingObjects.empty());
}

TEST_F(KDGameStateTest, ReplacingAHeldManagerDeletesTheOldOneOnly) {
  auto* const theFirst = new KDCountingObject(mDeleted, mRepaired);
  mState.SetZoneManager(theFirst);
  // Setting the manager that is already held must not delete it, or the state would keep a pointer
  // to a dead object.
  mState.SetZoneManager(theFirst);
  EXPECT_EQ(mDeleted, 0);
  // Queues the held manager for repair, so replacing it must also take its entry off the list.
  mState.mPendingObjects.emplace_back(mState.mZoneManager, false);
  mState.SetZoneManager(new KDCountingObject(mDeleted, mRepaired));
  EXPECT_EQ(mDeleted, 1);
  EXPECT_TRUE(mState.mPendingObjects.empty()) << "the deleted object is not repaired later";
}

}  // namespace
