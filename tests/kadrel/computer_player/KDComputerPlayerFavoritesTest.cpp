// The computer player's favourite unit types: drawn among the classes of
// its current epoch at every epoch step, kept when there is none to choose,
// and chosen again after a load for a class that is gone.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDAIFOUnitScreeners.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/computer_player/KDCPEconomyFixture.h"

namespace {

class KDComputerPlayerFavoritesTest : public KDCPEconomyFixture {
 protected:
  static constexpr int32_t kEpoch = 2;
  static constexpr int32_t kSwordsman = 601;  ///< family 6
  static constexpr int32_t kRider = 602;      ///< family 7
  static constexpr int32_t kOldSpearman = 603;
  static constexpr int32_t kHero = 604;
  static constexpr int32_t kDrill = 605;  ///< not trainable
  static constexpr int32_t kBomber = 606;
  static constexpr int32_t kUnarmed = 607;
  static constexpr int32_t kConverter = 608;

  void SetUp() override {
    KDCPEconomyFixture::SetUp();
    mComputer->mTechTree->mCurrentEpoch = kEpoch;
    Kind(kBarracks, 2);
    Fighter(kSwordsman, kkdmdLand, 6);
    Fighter(kRider, kkdmdLand, 7);
    Fighter(kOldSpearman, kkdmdLand, 6)->mEpoch = kEpoch - 1;
    Fighter(kHero, kkdmdLand, 27);
    Fighter(kDrill, kkdmdLand, 8)->mFlags.Clear(1);
    Fighter(kBomber, kkdmdAir, 13);
    Fighter(kUnarmed, kkdmdLand, 9)->mBaseAttack = 0;
    Fighter(kConverter, kkdmdLand, 11)->mConversionRate = 0.05f;
  }
  /// A trainable, armed and moving class of the epoch made at the barracks.
  KDUnitClass* Fighter(int32_t inClassID, uint8_t inDomain, int32_t inFamily) {
    KDUnitClass* const theClass = Kind(inClassID, 5, {kBarracks});
    theClass->mEpoch = kEpoch;
    theClass->mMaxVelocity = 2.0f;
    theClass->mBaseAttack = 4;
    theClass->mMovementDomain = inDomain;
    theClass->mFamily = inFamily;
    theClass->mFlags.Set(1);
    return theClass;
  }
  KDTechTreeNode& Node(int32_t inClassID) {
    return *mComputer->mTechTree->GetDatabaseRecord(KDGetUnitClass(inClassID)->mTechTreeID);
  }
};

TEST_F(KDComputerPlayerFavoritesTest, ALandFavouriteIsDrawnAmongTheTrainableFightersOfTheEpoch) {
  std::set<int32_t> theDrawn;
  for (int i = 0; i < 24; ++i) {
    mComputer->ChooseLandFavorite();
    theDrawn.insert(mComputer->mLandFavorite);
  }
  // Older, hero, untrainable, unarmed, converting and air classes are never
  // drawn; over many draws both families come up.
  EXPECT_EQ(theDrawn, (std::set<int32_t>{kSwordsman, kRider}));
  ASSERT_EQ(mComputer->mFavoritesHistory.size(), 24u);
  EXPECT_EQ(mComputer->mFavoritesHistory.back(), std::make_pair(mComputer->mLandFavorite, kEpoch));
}

TEST_F(KDComputerPlayerFavoritesTest, WithoutAnAcceptableClassTheFavouriteKeepsItsValue) {
  mComputer->mSeaFavorite = KDComputerPlayer::kDefaultSeaFavorite;
  mComputer->ChooseSeaFavorite();
  EXPECT_EQ(mComputer->mSeaFavorite, KDComputerPlayer::kDefaultSeaFavorite);
  EXPECT_EQ(mComputer->mFavoritesHistory,
            (std::vector<std::pair<int32_t, int32_t>>{{KDComputerPlayer::kDefaultSeaFavorite, kEpoch}}));
  mComputer->ChooseAirFavorite();
  EXPECT_EQ(mComputer->mAirFavorite, kBomber);
}

TEST_F(KDComputerPlayerFavoritesTest, AClosedProducerNeedsABuildingStanding) {
  const KDAIFOFavoriteUnitScreener theScreener(mComputer, kEpoch, 0, false, false, true);
  EXPECT_TRUE(theScreener.Screen(KDGetUnitClass(kSwordsman)));
  Node(kBarracks).mIsAvailable = 0;
  EXPECT_FALSE(theScreener.Screen(KDGetUnitClass(kSwordsman))) << "neither open nor researched";
  Node(kBarracks).mIsResearched = 1;
  EXPECT_TRUE(theScreener.Screen(KDGetUnitClass(kSwordsman))) << "researched";
  Node(kBarracks).mIsResearched = 0;
  Own(KDGetUnitClass(kBarracks), 10, 10);
  EXPECT_TRUE(theScreener.Screen(KDGetUnitClass(kSwordsman))) << "one standing";
  // The class's own technology locked or obsolete: never.
  Node(kSwordsman).mResearchLock = 1;
  EXPECT_FALSE(theScreener.Screen(KDGetUnitClass(kSwordsman)));
  // A window of one epoch takes the older class too.
  const KDAIFOFavoriteUnitScreener theWide(mComputer, kEpoch, 1, false, false, true);
  EXPECT_TRUE(theWide.Screen(KDGetUnitClass(kOldSpearman)));
  EXPECT_FALSE(theScreener.Screen(KDGetUnitClass(kOldSpearman)));
}

TEST_F(KDComputerPlayerFavoritesTest, AnEpochStepTakesTheUnitUpgradesOfThatEpoch) {
  // A unit upgrade (kind 7) of the epoch reached, and one of the next.
  KDTechTreeNode* const theUpgrade = AddTech(3100, 7, 0, {});
  KDTechTreeNode* const theLater = AddTech(4100, 7, 0, {});
  ASSERT_NE(theUpgrade, nullptr);
  ASSERT_NE(theLater, nullptr);
  for (KDTechTreeNode* theNode : {theUpgrade, theLater}) {
    const_cast<KDTechTreeNodeData*>(theNode->mData)->mCivilizations.set();  // every civilization takes them
  }
  mComputer->OnEpochReached(kEpoch);
  EXPECT_EQ(theUpgrade->mIsResearched, 1);
  EXPECT_EQ(theLater->mIsResearched, 0);
}

TEST_F(KDComputerPlayerFavoritesTest, AnEpochStepDrawsTheFavouritesButNotWhileASavedGameIsRead) {
  const int32_t theSea = mComputer->mSeaFavorite;
  mComputer->OnEpochReached(kEpoch);
  // Land, sea, then air; no sea class, so the sea favourite keeps its value.
  EXPECT_TRUE(mComputer->mLandFavorite == kSwordsman || mComputer->mLandFavorite == kRider);
  EXPECT_EQ(mComputer->mSeaFavorite, theSea);
  EXPECT_EQ(mComputer->mAirFavorite, kBomber);
  const std::vector<std::pair<int32_t, int32_t>> theHistory{
      {mComputer->mLandFavorite, kEpoch}, {theSea, kEpoch}, {kBomber, kEpoch}};
  EXPECT_EQ(mComputer->mFavoritesHistory, theHistory);

  // The game is saved here; reading it back takes the tree through its
  // epochs again, which runs the epoch step: it draws nothing then, so the
  // record and the generator stand as they were saved.
  FSMemoryFile theSaved;
  ASSERT_EQ(mComputer->PersistComputerPlayer(2, kkdsgMinorVersion, theSaved), keseOK);
  const uint32_t theSeed = mRandom.GetSeed();
  gWorld.mLoadingSavedGame = true;
  for (int32_t e = 0; e <= kEpoch; ++e) mComputer->OnEpochReached(e);
  gWorld.mLoadingSavedGame = false;
  EXPECT_EQ(mRandom.GetSeed(), theSeed);
  EXPECT_EQ(mComputer->mFavoritesHistory, theHistory);
  FSMemoryFile theAgain;
  ASSERT_EQ(mComputer->PersistComputerPlayer(2, kkdsgMinorVersion, theAgain), keseOK);
  EXPECT_EQ(theAgain.GetBytes(), theSaved.GetBytes());

  // The next epoch reached in play draws again.
  mComputer->OnEpochReached(kEpoch);
  EXPECT_NE(mRandom.GetSeed(), theSeed);
  EXPECT_EQ(mComputer->mFavoritesHistory.size(), 6u);
}

TEST_F(KDComputerPlayerFavoritesTest, AVanishedFavouriteIsChosenAgainAfterALoadAirFirst) {
  constexpr int32_t kGone = 1999;
  mComputer->mLandFavorite = kGone;
  mComputer->mSeaFavorite = kGone;
  mComputer->mAirFavorite = kGone;
  ASSERT_EQ(mComputer->RepairComputerPlayer(2, 85), keseOK);
  EXPECT_EQ(mComputer->mAirFavorite, kBomber);
  EXPECT_TRUE(mComputer->mLandFavorite == kSwordsman || mComputer->mLandFavorite == kRider);
  // No sea class: the drawn favourite stays gone, and the default serves.
  EXPECT_EQ(mComputer->mSeaFavorite, KDComputerPlayer::kDefaultSeaFavorite);
  ASSERT_EQ(mComputer->mFavoritesHistory.size(), 3u);
  EXPECT_EQ(mComputer->mFavoritesHistory[0].first, kBomber);
  EXPECT_EQ(mComputer->mFavoritesHistory[1].first, mComputer->mLandFavorite);
  EXPECT_EQ(mComputer->mFavoritesHistory[2].first, kGone);

  // Favourites that exist are left alone, and so is a default the game
  // does not have: nothing vanished, so nothing is drawn again.
  const int32_t theLand = mComputer->mLandFavorite;
  ASSERT_EQ(mComputer->RepairComputerPlayer(2, 85), keseOK);
  EXPECT_EQ(mComputer->mLandFavorite, theLand);
  EXPECT_EQ(mComputer->mAirFavorite, kBomber);
  EXPECT_EQ(mComputer->mSeaFavorite, KDComputerPlayer::kDefaultSeaFavorite);
  EXPECT_EQ(mComputer->mFavoritesHistory.size(), 3u);
}

}  // namespace
