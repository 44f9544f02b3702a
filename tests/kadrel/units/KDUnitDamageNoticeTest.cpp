// Notices that damage raises: the hurt unit's owner hears of the attack
// (where it was hit and where the shot came from), and the local player
// hears of a friend's building under attack.
#include <gtest/gtest.h>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Damage is dealt through TakeDamage, and the newest point event in a player's list then shows who
// was told, of which kind and with which tiles. The fixture makes mOwner the local player and sets
// both stances to 1, which counts as hostile here, while 0 counts as friendly. A test clears the
// events between steps, since an older notice would otherwise be taken for a new one. The local
// player index and the hold on attack reports live in gWorld and are put back after use.
constexpr int32_t kNoticeAttacked = 1;
constexpr int32_t kNoticeAttackedBlind = 17;
constexpr int32_t kNoticeFriendHurt = 15;
constexpr uint32_t kNoticeWallFlag = 26;

class KDUnitDamageNoticeTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(24);
    // The index is saved before it is overwritten, because gWorld is shared with other tests and
    // TearDown has to restore it.
    mSavedLocal = gWorld.mLocalPlayerIndex;
    gWorld.mLocalPlayerIndex = static_cast<int32_t>(mOwner->GetNumber());
    mOwner->mStance[mEnemy->GetNumber()] = 1;
    mEnemy->mStance[mOwner->GetNumber()] = 1;
  }
  void TearDown() override {
    mOwner->mEvents.Clear(nullptr);
    mEnemy->mEvents.Clear(nullptr);
    gWorld.mLocalPlayerIndex = mSavedLocal;
    KDUnitMapFixture::TearDown();
  }
  // The newest event stands at the front of the list, and null means there is none. The list keeps
  // ownership, so the pointer must not be used after the events are cleared.
  static const KDPPlayerEvent* Newest(const KDPlayer& inPlayer) {
    const auto& theEvents = inPlayer.mEvents.GetPointEvents();
    return theEvents.empty() ? nullptr : theEvents.front().get();
  }

  int32_t mSavedLocal = 0;
};

TEST_F(KDUnitDamageNoticeTest, AnAttackedUnitsOwnerIsToldWhereItWasHitAndWhereTheShotCameFrom) {
  KDComplexUnit* const theVictim = MakePlaced(MakeClass(301, 5), 5, 6, mOwner);
  KDComplexUnit* const theShooter = MakePlaced(MakeClass(302, 5), 9, 6, mEnemy);
  theVictim->TakeDamage(theShooter, 3, mEnemy->GetNumber(), false, false);
  const KDPPlayerEvent* theNotice = Newest(*mOwner);
  ASSERT_NE(theNotice, nullptr);
  EXPECT_EQ(theNotice->mType, kNoticeAttacked);
  EXPECT_EQ(theNotice->mTile1, (KDEventTile{5, 6}));
  EXPECT_EQ(theNotice->mTile2, (KDEventTile{9, 6}));
  // The attacker's owner hears nothing of it.
  EXPECT_EQ(Newest(*mEnemy), nullptr);
}

TEST_F(KDUnitDamageNoticeTest, TheNoticeNamesTheShootersContainerAndABlindedTargetsKind) {
  KDComplexUnit* const theVictim = MakePlaced(MakeClass(311, 5), 4, 4, mOwner);
  theVictim->mBlinded = 1;
  KDComplexUnit* const theTower = MakePlaced(MakeClass(312, 2), 12, 3, mEnemy);
  KDComplexUnit* const thePassenger = MakeUnit(MakeClass(313, 5), 0.0f, 0.0f, mEnemy);
  // The passenger itself has no tile on the map. The second tile of the notice can therefore only
  // be right, (12, 3), if it is taken from the tower that holds it.
  thePassenger->mTileX = thePassenger->mTileY = kRTSOffMap;
  thePassenger->mContainer = theTower;
  theVictim->TakeDamage(thePassenger, 3, mEnemy->GetNumber(), false, false);
  thePassenger->mContainer = nullptr;
  const KDPPlayerEvent* theNotice = Newest(*mOwner);
  ASSERT_NE(theNotice, nullptr);
  EXPECT_EQ(theNotice->mType, kNoticeAttackedBlind);
  EXPECT_EQ(theNotice->mTile2, (KDEventTile{12, 3}));
}

TEST_F(KDUnitDamageNoticeTest, OnlyAFriendsBuildingWallOrReportedClassTellsTheLocalPlayer) {
  // The enemy becomes a friend of the local player for these cases: the
  // local player is told of its hurt buildings and walls.
  mOwner->mStance[mEnemy->GetNumber()] = 0;
  struct Case {
    const char* mName;
    bool mWall;
    int32_t mKind;
    bool mHostile;
    bool mTold;
  };
  // The wall piece and the soldier share kind 5 and differ only in the wall flag, so that flag
  // alone decides between them. The two buildings differ only in the stance.
  const Case theCases[] = {
      {"friend's building", false, 2, false, true},
      {"friend's wall piece", true, 5, false, true},
      {"friend's soldier", false, 5, false, false},
      {"enemy's building", false, 2, true, false},
  };
  int32_t theClassID = 320;
  for (const Case& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    mOwner->mEvents.Clear(nullptr);
    mOwner->mStance[mEnemy->GetNumber()] = theCase.mHostile ? 1 : 0;
    KDUnitClass* const theClass = MakeClass(++theClassID, theCase.mKind);
    if (theCase.mWall) theClass->mFlags.Set(kNoticeWallFlag);
    KDComplexUnit* const theUnit = MakePlaced(theClass, 7, 8, mEnemy);
    // No attacker is given, so the notice to a friend must not depend on a known shooter.
    theUnit->TakeDamage(nullptr, 2, 0, false, false);
    const KDPPlayerEvent* const theNotice = Newest(*mOwner);
    ASSERT_EQ(theNotice != nullptr, theCase.mTold);
    if (theNotice == nullptr) continue;
    EXPECT_EQ(theNotice->mType, kNoticeFriendHurt);
    EXPECT_EQ(theNotice->mTile1, (KDEventTile{7, 8}));
  }
  // Nature's buildings belong to no friend.
  mOwner->mEvents.Clear(nullptr);
  KDPlayer theNature(0);
  KDComplexUnit* const theRuin = MakePlaced(MakeClass(329, 2), 9, 9, mEnemy);
  // The owner is swapped by hand for this one hit and put back right after it, since theNature is
  // a local object that ends with the test.
  theRuin->mPlayer = &theNature;
  theRuin->TakeDamage(nullptr, 2, 0, false, false);
  theRuin->mPlayer = mEnemy;
  EXPECT_EQ(Newest(*mOwner), nullptr);
  // While attack reports are held back nobody is told.
  mOwner->mEvents.Clear(nullptr);
  // The last case of the loop left the stance hostile, which would silence the building by itself.
  // It is made friendly again so that only the hold on reports can explain the silence.
  mOwner->mStance[mEnemy->GetNumber()] = 0;
  gWorld.mSuppressAttackEvents = true;
  MakePlaced(MakeClass(330, 2), 3, 3, mEnemy)->TakeDamage(nullptr, 2, 0, false, false);
  // The second hit covers the other kind of notice, the one to the owner of the hurt unit. Both
  // must be held back.
  MakePlaced(MakeClass(331, 5), 3, 5, mOwner)->TakeDamage(nullptr, 2, 0, false, false);
  gWorld.mSuppressAttackEvents = false;
  EXPECT_EQ(Newest(*mOwner), nullptr);
}

}  // namespace
