// Game over, stance changes with their alliances and shared vision, and the
// tracked unit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/u/UResourceFile.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/tech_tree/KDTechTreeServices.h"
#include "kadrel/units/KDLineOfSightTable.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Stands in for the interface while a test runs: message texts are kept as UTF-8 in the order they
// were posted, and diplomacy refreshes are just counted. The fixture installs it through
// gTechInterfacePosts.
class KDRecordingPosts : public KDTechInterfacePosts {
 public:
  void PostGameMessage(float, float, float, const UWideString& inText, const UWideString& inExtraText, uint32_t,
                       int32_t, uint32_t) override {
    // The announcement is expected whole in the extra text. A post that put words in the first
    // text would fail here, before the recorded messages are compared.
    EXPECT_TRUE(inText.IsEmpty());
    mMessages.push_back(inExtraText.ToUTF8());
  }
  void PostRefreshDiplomacy() override { ++mRefreshes; }
  std::vector<std::string> mMessages;
  int32_t mRefreshes = 0;
};

// Adds nature in slot 0 and a third player in slot 3 to the base fixture's mOwner (slot 1) and
// mEnemy (slot 2), so stances are indexed by those numbers.
class KDDiplomacyTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(24, 4);
    KDLineOfSightTable::Build();
    mThird = new KDPlayer(3);
    mNature = new KDPlayer(0);
    gWorld.mPlayers[0] = mNature;
    gWorld.mPlayers[3] = mThird;
    gWorld.mNumberOfPlayers = 4;
    mSoldier = MakeClass(610, 5);
    // The players made here borrow the newest upgrade entry for class 610. mUpgrades keeps the
    // ownership, so they must not free it.
    for (KDPlayer* thePlayer : {mThird, mNature}) thePlayer->mUnitClassUpgrades[610] = mUpgrades.back().get();
    gTechInterfacePosts = &mPosts;
  }
  void TearDown() override {
    // The pointer leads to a member of this fixture and must not outlive it.
    gTechInterfacePosts = nullptr;
    gWorld.mLocalPlayerIndex = -1;
    gWorld.mSpecialRules = false;
    gWorld.mNetworkSession = false;
    // Players refer to one another and to units through these fields. The links are cut while the
    // four players and their units still exist.
    for (KDPlayer* thePlayer : {mOwner, mEnemy, mThird, mNature}) {
      thePlayer->SetTrackedUnit(nullptr, false);
      thePlayer->mSelection->RemoveAllMembers();
      thePlayer->mAllies.clear();
      thePlayer->mVisionSharers.clear();
    }
    // The world must not keep pointers to the two players deleted below.
    gWorld.mPlayers[0] = nullptr;
    gWorld.mPlayers[3] = nullptr;
    gWorld.mNumberOfPlayers = 0;
    KDUnitMapFixture::TearDown();
    // These two go after the base teardown, because units placed for them name them as their
    // player.
    delete mThird;
    delete mNature;
    // The game over tests install a table from their own stack, which no longer exists here, so
    // the pointer must not reach the next test.
    KDUnitClass::SetStringTables(nullptr, nullptr);
  }
  /// A live soldier of the player at the tile, in its unit list, seeing.
  KDComplexUnit* Soldier(KDPlayer* inOwner, int32_t inX, int32_t inY) {
    KDComplexUnit* theUnit = MakePlaced(mSoldier, inX, inY, inOwner);
    inOwner->AddUnit(theUnit, false);  // which adds its sight
    return theUnit;
  }
  /// The player's viewers summed over the map's tiles.
  uint32_t Viewers(const KDPlayer& inPlayer) const {
    uint32_t theSum = 0;
    for (int32_t y = 0; y < 24; ++y) {
      for (int32_t x = 0; x < 24; ++x) {
        // The count holds 1 for an explored tile, one more per viewer.
        const uint32_t theCount = mMap->GetTile(x, y) != nullptr ? mMap->GetTile(x, y)->GetPlayerValue(inPlayer.GetNumber()) & 0x0FFFu : 0u;
        // A count of 3 adds 2, while 1 (explored, nobody looking) and 0 add nothing. The test also
        // keeps the unsigned subtraction from wrapping at 0.
        theSum += theCount > 1 ? theCount - 1 : 0;
      }
    }
    return theSum;
  }

  KDPlayer* mThird = nullptr;
  KDPlayer* mNature = nullptr;
  KDUnitClass* mSoldier = nullptr;
  KDRecordingPosts mPosts;
};

// ------------------------------------------------------------- stances
struct StanceCase {
  const char* mName;
  bool mOtherFriendly;    ///< player 2 is not hostile toward player 1 beforehand
  // Passed on as the third argument of SetDiplomaticStance.
  bool mUpdateVision;
  bool mSeesBuildings;    ///< player 1 holds ability kind 5 beforehand
  bool mAllied;           ///< each lists the other as ally afterwards
  size_t mAlliesOfOne;    ///< player 1's allies afterwards
  // Whether player 2's mBuildingsSeenBy still has an entry after the call.
  bool mStillSeesBuildings;
};

class KDStanceCases : public KDDiplomacyTest, public ::testing::WithParamInterface<StanceCase> {};

TEST_P(KDStanceCases, FormAlliancesOnlyBothWays) {
  const StanceCase& c = GetParam();
  // Gives player 2 some sight of its own. Without it, player 1's viewer sum could not rise when
  // vision is shared.
  Soldier(mEnemy, 18, 18);
  // Written straight into the field, not through SetDiplomaticStance, so the single refresh
  // expected below comes from the call under test.
  if (c.mOtherFriendly) mEnemy->mStance[1] = 0;
  if (c.mSeesBuildings) {
    mOwner->mAbilityKinds.push_back(5);
    mEnemy->AddBuildingsSeenBy(mOwner);
  }
  const uint32_t theBefore = Viewers(*mOwner);
  // Stance 0 is the friendly one and 1 the hostile one.
  mOwner->SetDiplomaticStance(mEnemy, 0, c.mUpdateVision);
  EXPECT_EQ(mOwner->mStance[2], 0) << c.mName;
  EXPECT_EQ(mOwner->mAllies.size(), c.mAlliesOfOne) << c.mName;
  EXPECT_EQ(mEnemy->mAllies.size(), c.mAllied ? 1u : 0u) << c.mName;
  EXPECT_EQ(mOwner->SharesVisionOf(mEnemy), c.mAllied) << c.mName;
  // The sum must rise when the alliance is formed and must not rise otherwise, even in the case
  // where player 1 alone lists an ally.
  EXPECT_EQ(Viewers(*mOwner) > theBefore, c.mAllied) << c.mName;
  const bool theSeesBuildings = !mEnemy->mBuildingsSeenBy.empty();
  EXPECT_EQ(theSeesBuildings, c.mStillSeesBuildings) << c.mName;
  EXPECT_EQ(mPosts.mRefreshes, 1) << c.mName;
}

// Without a vision update, player 1 lists its ally at once, whatever the other side thinks. With
// the update, the entry stays only if player 2 is friendly too, and the view of its buildings ends
// in both update cases.
INSTANTIATE_TEST_SUITE_P(
    Stances, KDStanceCases,
    ::testing::Values(StanceCase{"one side, no vision update", false, false, true, false, 1, true},
                      StanceCase{"one side, vision update", false, true, true, false, 0, false},
                      StanceCase{"both sides, no vision update", true, false, false, false, 1, false},
                      StanceCase{"both sides, vision update", true, true, true, true, 1, false}),
    [](const auto& inInfo) {
      std::string theName = inInfo.param.mName;
      // Test names may hold only letters, digits and underscores: "one side, no vision update"
      // becomes "one_side__no_vision_update". The cast is needed because std::isalnum is undefined
      // for negative values.
      for (char& c : theName) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return theName;
    });

TEST_F(KDDiplomacyTest, AnEndedAllianceLeavesEveryCountAsBefore) {
  Soldier(mOwner, 4, 4);
  Soldier(mEnemy, 18, 18);
  const uint32_t theOwnerBefore = Viewers(*mOwner), theEnemyBefore = Viewers(*mEnemy);
  // The first call is one-sided; the second, from the other side, completes the alliance.
  mEnemy->SetDiplomaticStance(mOwner, 0, true);
  mOwner->SetDiplomaticStance(mEnemy, 0, true);
  ASSERT_EQ(mOwner->mAllies, std::vector<KDPlayer*>{mEnemy});
  // Shared sight is added as further viewers per tile, so the sums simply add up, even where two
  // areas overlap.
  EXPECT_EQ(Viewers(*mOwner), theOwnerBefore + theEnemyBefore);
  // One side turning hostile is enough to undo both ally lists and both sets of added viewers. A
  // viewer removed twice, or not at all, would show in the sums below.
  mOwner->SetDiplomaticStance(mEnemy, 1, true);
  EXPECT_TRUE(mOwner->mAllies.empty());
  EXPECT_TRUE(mEnemy->mAllies.empty());
  EXPECT_TRUE(mOwner->mVisionSharers.empty());
  EXPECT_EQ(Viewers(*mOwner), theOwnerBefore);
  EXPECT_EQ(Viewers(*mEnemy), theEnemyBefore);
}

TEST_F(KDDiplomacyTest, TurningOnATrackedAllyDropsItAndTheSelection) {
  KDComplexUnit* theOwn = Soldier(mOwner, 4, 4);
  KDComplexUnit* theAlly = Soldier(mEnemy, 6, 4);
  mEnemy->SetDiplomaticStance(mOwner, 0, true);
  mOwner->SetDiplomaticStance(mEnemy, 0, true);
  mOwner->SetTrackedUnit(theAlly, false);
  mOwner->mSelection->Add(theOwn);
  mOwner->SetDiplomaticStance(mEnemy, 1, true);
  EXPECT_EQ(mOwner->mTrackedUnit, nullptr);
  EXPECT_TRUE(mOwner->mSelection->GetMembers().empty());
}

TEST_F(KDDiplomacyTest, ARepeatedStanceDoesNothing) {
  // Stance 1 is already in force at the start, so the call must end before it posts a refresh.
  mOwner->SetDiplomaticStance(mEnemy, 1, true);
  EXPECT_EQ(mPosts.mRefreshes, 0);
  EXPECT_TRUE(mOwner->mAllies.empty());
}

TEST_F(KDDiplomacyTest, AStanceTowardNatureIsOnlyStored) {
  // With both sides friendly and a vision update, two ordinary players would become allies. Nature
  // must not, although the refresh is still posted.
  mNature->mStance[1] = 0;
  mOwner->SetDiplomaticStance(mNature, 0, true);
  EXPECT_EQ(mOwner->mStance[0], 0);
  EXPECT_TRUE(mOwner->mAllies.empty());
  EXPECT_EQ(mPosts.mRefreshes, 1);
}

TEST_F(KDDiplomacyTest, SharingIsSwitchedForEveryAlly) {
  mEnemy->SetDiplomaticStance(mOwner, 0, true);
  mOwner->SetDiplomaticStance(mEnemy, 0, true);
  ASSERT_TRUE(mOwner->SharesVisionOf(mEnemy));
  // One player's switch works in both directions: it stops seeing through its ally, and the ally
  // stops seeing through it.
  mEnemy->SetSharesAlliedVision(0);
  EXPECT_FALSE(mOwner->SharesVisionOf(mEnemy));
  EXPECT_FALSE(mEnemy->SharesVisionOf(mOwner));
  mEnemy->SetSharesAlliedVision(1);
  EXPECT_TRUE(mOwner->SharesVisionOf(mEnemy));
  EXPECT_TRUE(mEnemy->SharesVisionOf(mOwner));
}

// ------------------------------------------------------------ game over
TEST_F(KDDiplomacyTest, AnOutcomeIsAnnouncedOnceWithTheNameOnly) {
  UResourceFile theStrings;
  // Just %s is replaced by the name; "%d%%" reaches the message unformatted, as the expected text
  // below shows.
  theStrings.SetString(31814, UWideString("%s was defeated at %d%%"));
  theStrings.SetString(31815, UWideString("%s won"));
  KDUnitClass::SetStringTables(nullptr, &theStrings);
  mEnemy->mName = UWideString("Ada");
  mEnemy->SetGameOverState(2);
  // The repeated outcome adds no second message, yet each of the five calls posts a refresh.
  mEnemy->SetGameOverState(2);
  mEnemy->SetGameOverState(0);
  mEnemy->SetGameOverState(3);
  EXPECT_EQ(mEnemy->mGameOverState, 3);
  mEnemy->SetGameOverState(1);
  EXPECT_EQ(mPosts.mMessages, (std::vector<std::string>{"Ada was defeated at %d%%", "Ada won"}));
  EXPECT_EQ(mPosts.mRefreshes, 5);
}

TEST_F(KDDiplomacyTest, TheLocalPlayersOwnOutcomeAndSpecialRulesAreSilent) {
  UResourceFile theStrings;
  theStrings.SetString(31815, UWideString("%s won"));
  KDUnitClass::SetStringTables(nullptr, &theStrings);
  gWorld.mLocalPlayerIndex = 1;
  mOwner->SetGameOverState(1);
  // Special rules silence the outcomes of other players too. In a network session they are
  // announced again, so the one message counted below is the third player's.
  gWorld.mSpecialRules = true;
  mEnemy->SetGameOverState(1);
  EXPECT_TRUE(mPosts.mMessages.empty());
  gWorld.mNetworkSession = true;
  mThird->SetGameOverState(1);
  EXPECT_EQ(mPosts.mMessages.size(), 1u);
  EXPECT_EQ(mOwner->mGameOverState, 1);
}

// --------------------------------------------------------- tracked unit
TEST_F(KDDiplomacyTest, TrackingNothingKeepsTheSelectionAndClearingEmptiesIt) {
  KDComplexUnit* theOwn = Soldier(mOwner, 4, 4);
  mOwner->mSelection->Add(theOwn);
  mOwner->SetTrackedUnit(nullptr, true);
  EXPECT_EQ(mOwner->mSelection->GetMembers().size(), 1u);
  mOwner->SetTrackedUnit(Soldier(mThird, 5, 5), false);
  // The tracked unit belongs to player 3, so bit 3 (value 8) must be set in the mask.
  EXPECT_EQ(mOwner->mPlayerMask & (1u << 3), 1u << 3);
  mOwner->ClearTrackedUnit();
  EXPECT_EQ(mOwner->mTrackedUnit, nullptr);
  EXPECT_TRUE(mOwner->mSelection->GetMembers().empty());
}

TEST_F(KDDiplomacyTest, AnEnemyOutOfSightIsDroppedAtTheNextTick) {
  Soldier(mOwner, 4, 4);
  KDComplexUnit* theEnemy = Soldier(mThird, 5, 4);
  mOwner->SetTrackedUnit(theEnemy, true);
  mOwner->UpdateTick(25.0f, 25, 25);
  EXPECT_EQ(mOwner->mTrackedUnit, theEnemy);
  // Moves the unit 16 tiles from the watching soldier on both axes, far out of its sight, so the
  // second tick must let go of it.
  theEnemy->SetPosition(GE3DPoint{20.0f, 20.0f, 0.0f}, true);
  mOwner->UpdateTick(25.0f, 25, 50);
  EXPECT_EQ(mOwner->mTrackedUnit, nullptr);
}

TEST_F(KDDiplomacyTest, ADeadAnimalOfNatureStaysTracked) {
  Soldier(mOwner, 4, 4);
  // Both units below share this class and its rotting time, so the differing result comes from the
  // owner: nature's dead unit stays tracked, the third player's is dropped.
  mSoldier->mRottingDuration = 30000;
  KDComplexUnit* theAnimal = MakePlaced(mSoldier, 5, 4, mNature);
  KDComplexUnit* theSoldier = Soldier(mThird, 6, 4);
  theAnimal->mHitPoints = 0;
  mOwner->SetTrackedUnit(theAnimal, true);
  mOwner->UpdateTick(25.0f, 25, 25);
  EXPECT_EQ(mOwner->mTrackedUnit, theAnimal);
  theSoldier->mHitPoints = 0;
  mOwner->SetTrackedUnit(theSoldier, true);
  mOwner->UpdateTick(25.0f, 25, 50);
  EXPECT_EQ(mOwner->mTrackedUnit, nullptr);
}

}  // namespace
