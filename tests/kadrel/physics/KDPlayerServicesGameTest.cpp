// End to end, in a 64 x 64 game of three players run by ticks with its
// orders arriving as turns: player 1 tracks a unit of player 3 until it
// walks out of sight; players 1 and 2 ally both ways and share their
// vision, and once the alliance ends every viewer count is as before; a
// selected soldier kept as saved group 2 and replaced by a soldier of
// another class stays selected and in the group; a fallen soldier rots and
// leaves the world. A second run of the same game gives the same checksum
// at every tick.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/units/KDLineOfSightTable.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitCreation.h"
#include "tests/kadrel/physics/KDScriptedGameFixture.h"

namespace kdplayerservicesgame {

constexpr int32_t kServicesGameSide = 65;  ///< 64 tiles a side
constexpr int32_t kServicesSoldierClassID = 130;
constexpr int32_t kServicesGuardClassID = 131;
constexpr int32_t kServicesMostTicks = 3000;

/// A blow that fells the unit, as combat deals it.
class KDFellingMessage : public NEMessage {
 public:
  explicit KDFellingMessage(KDComplexUnit* inUnit) : NEMessage(213, kNEAddressAll, 1, 0), mUnit(inUnit) {}
  void Execute() override { mUnit->TakeDamage(nullptr, 100000, 2, false, false); }
  KDComplexUnit* mUnit;
};

/// An order of the game, as a message the turn carries.
class KDOrderMessage : public NEMessage {
 public:
  explicit KDOrderMessage(std::function<void()> inOrder) : NEMessage(212, kNEAddressAll, 1, 0), mOrder(std::move(inOrder)) {}
  void Execute() override { mOrder(); }
  std::function<void()> mOrder;
};

struct ServicesResult {
  std::vector<uint32_t> mChecksums;
  bool mTrackedAtFirst = false;
  bool mDroppedOutOfSight = false;
  uint32_t mViewersBefore = 0, mViewersAllied = 0, mViewersAfter = 0;
  uint32_t mEnemyViewersBefore = 0, mEnemyViewersAfter = 0;
  bool mAlliedBothWays = false;
  bool mReplacementSelected = false;
  bool mReplacementInGroupTwo = false;
  bool mCorpseRotted = false;     ///< seen rotting in the world
  bool mCorpseLeftWorld = false;
};

class KDPlayerServicesGameTest : public KDScriptedGameFixture {
 protected:
  NEMessage* Order(std::function<void()> inOrder) { return new KDOrderMessage(std::move(inOrder)); }
  /// The player's own message that keeps its selection as a saved group.
  NEMessage* SavedGroupCreate(uint8_t inGroup) {
    auto* theMessage = new KDMSavedGroupCreate(inGroup);
    theMessage->mSource = mOwner->mCommID;
    return theMessage;
  }
  /// The player's viewers summed over the map's tiles.
  uint32_t Viewers(const KDPlayer& inPlayer) const {
    uint32_t theSum = 0;
    for (int32_t y = 0; y < kServicesGameSide; ++y) {
      for (int32_t x = 0; x < kServicesGameSide; ++x) {
        const RTSTile* theTile = mMap->GetTile(x, y);
        const uint32_t theCount = theTile != nullptr ? theTile->GetPlayerValue(inPlayer.GetNumber()) & 0x0FFFu : 0u;
        theSum += theCount > 1 ? theCount - 1 : 0;
      }
    }
    return theSum;
  }

  /// A unit of the third player, which the test lets go with that player
  /// (the fixture's own units go with players 1 and 2).
  KDComplexUnit* MakeThirdPlayersUnit(KDUnitClass* inClass, const GE3DPoint& inAt) {
    KDUnit* theUnit = inClass->CreateUnitAt(mThird.get(), UMVector3{inAt.x, inAt.y, 0.0f}, 0.0f);
    EXPECT_NE(theUnit, nullptr);
    return theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
  }
  /// The third player's unit leaves the map and the world, the player goes
  /// and lets it go, and the test gives up the reference it made it with.
  void LetThirdPlayerGo(KDComplexUnit* inUnit) {
    if (inUnit != nullptr) {
      inUnit->mUnitClass->RemoveFromTile(inUnit);
      if (inUnit->mLink != nullptr && inUnit->mLink->mPrevious != nullptr) inUnit->UnlinkFromWorldList();
    }
    gWorld.mPlayers[3] = nullptr;
    gWorld.mNumberOfPlayers = 3;
    mThird.reset();
    if (inUnit != nullptr) inUnit->Dereference();
  }

  ServicesResult Play() {
    ServicesResult theResult;
    StartGame(kServicesGameSide, [](int32_t, int32_t) { return false; });
    KDLineOfSightTable::Build();
    KDUnitClass* theSoldier = MakeScriptedClass(kServicesSoldierClassID, 5, "Soldier", {"Common.tai", "Soldier.tai"});
    KDUnitClass* theGuard = MakeScriptedClass(kServicesGuardClassID, 5, "Soldier", {"Common.tai", "Soldier.tai"});
    // The third player plays the soldier's class as the other two do.
    mThird = std::make_unique<KDPlayer>(3);
    mThird->mUnitClassUpgrades[kServicesSoldierClassID] = mOwner->mUnitClassUpgrades[kServicesSoldierClassID];
    gWorld.mPlayers[3] = mThird.get();
    gWorld.mNumberOfPlayers = 4;
    KDComplexUnit* theOwn = Make(theSoldier, GE3DPoint{10.0f, 10.0f, 0.0f}, mOwner);
    KDComplexUnit* theWalker = MakeThirdPlayersUnit(theSoldier, GE3DPoint{12.0f, 10.0f, 0.0f});
    KDComplexUnit* theFallen = Make(theSoldier, GE3DPoint{40.0f, 12.0f, 0.0f}, mEnemy);
    mChecksums.clear();
    Tick();

    // Player 1 tracks player 3's walker, which walks away out of its sight.
    SendOrders({Order([&] { mOwner->SetTrackedUnit(theWalker, true); }),
                Order([&] {
                  mThird->AddUnitStateChange(KDPUnitStateChange(
                      1, theWalker, kkdaidPrepareToMove, 0,
                      std::make_unique<KDUGLocation>(GE3DPoint{55.0f, 55.0f, 0.0f}, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0)));
                })});
    theResult.mTrackedAtFirst = mOwner->mTrackedUnit == theWalker;
    theResult.mDroppedOutOfSight = TickUntil([&] { return mOwner->mTrackedUnit == nullptr; }, kServicesMostTicks);

    // The two ally both ways, then player 1 ends the alliance, in one turn.
    SendOrders({Order([&] {
                  theResult.mViewersBefore = Viewers(*mOwner);
                  theResult.mEnemyViewersBefore = Viewers(*mEnemy);
                }),
                Order([] { gWorld.SetDiplomaticStance(1, 2, 0); }), Order([] { gWorld.SetDiplomaticStance(2, 1, 0); }),
                Order([&] {
                  theResult.mViewersAllied = Viewers(*mOwner);
                  theResult.mAlliedBothWays = mOwner->mAllies == std::vector<KDPlayer*>{mEnemy} &&
                                              mEnemy->mAllies == std::vector<KDPlayer*>{mOwner} &&
                                              mOwner->SharesVisionOf(mEnemy);
                }),
                Order([] { gWorld.SetDiplomaticStance(1, 2, 1); }), Order([&] {
                  theResult.mViewersAfter = Viewers(*mOwner);
                  theResult.mEnemyViewersAfter = Viewers(*mEnemy);
                })});

    // Player 1's selected soldier, kept as group 2, becomes a guard in its
    // place.
    KDComplexUnit* theGuardUnit = nullptr;
    SendOrders({Order([&] { mOwner->SelectUnitByID(theOwn->mUnitID, false, true); }),
                SavedGroupCreate(2),
                Order([&] { theGuardUnit = KDReplaceUnit(theOwn, 1, theGuard, true); })});
    if (theGuardUnit != nullptr) {
      theGuardUnit->Reference();
      mUnits.push_back(theGuardUnit);
    }
    Tick();
    theResult.mReplacementSelected = theGuardUnit != nullptr && mOwner->mSelection->Contains(theGuardUnit) &&
                                     !mOwner->mSelection->Contains(theOwn);
    theResult.mReplacementInGroupTwo = theGuardUnit != nullptr && mOwner->mSavedGroups[2]->IsMember(theGuardUnit) &&
                                       !mOwner->mSavedGroups[2]->IsMember(theOwn);
    for (int32_t i = 0; i < 40; ++i) Tick();

    // A soldier of player 2 falls; its corpse rots and leaves the world.
    const uint32_t theFallenID = theFallen->mUnitID;
    SendOrders({new KDFellingMessage(theFallen)});
    theResult.mCorpseLeftWorld = TickUntil(
        [&] {
          const KDComplexUnit* theCorpse = FindUnitByID(theFallenID);
          if (theCorpse != nullptr && theCorpse->mActionID == kkdaidUnitRotting) theResult.mCorpseRotted = true;
          return theCorpse == nullptr;
        },
        kServicesMostTicks);
    mOwner->mSelection->RemoveAllMembers();
    mOwner->mSelectionCopy->RemoveAllMembers();
    for (KDSavedGroupRef& theGroup : mOwner->mSavedGroups) theGroup->Clear();
    LetThirdPlayerGo(theWalker);
    theResult.mChecksums = mChecksums;
    return theResult;
  }

  /// The unit of the id in the world's list (the dead too, while there).
  static KDComplexUnit* FindUnitByID(uint32_t inUnitID) {
    for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->mLink->mNext) {
      auto* theUnit = static_cast<KDUnit*>(u);
      if (theUnit->mUnitID == inUnitID) return theUnit->mComplexUnit;
    }
    return nullptr;
  }

  std::unique_ptr<KDPlayer> mThird;
};

TEST_F(KDPlayerServicesGameTest, AlliancesTrackingAndReplacementsPlayOutTheSameWayTwice) {
  const ServicesResult theFirst = Play();
  EXPECT_TRUE(theFirst.mTrackedAtFirst);
  EXPECT_TRUE(theFirst.mDroppedOutOfSight);
  EXPECT_TRUE(theFirst.mAlliedBothWays);
  EXPECT_GT(theFirst.mViewersAllied, theFirst.mViewersBefore);
  EXPECT_EQ(theFirst.mViewersAfter, theFirst.mViewersBefore);
  EXPECT_EQ(theFirst.mEnemyViewersAfter, theFirst.mEnemyViewersBefore);
  EXPECT_TRUE(theFirst.mReplacementSelected);
  EXPECT_TRUE(theFirst.mReplacementInGroupTwo);
  EXPECT_TRUE(theFirst.mCorpseRotted);
  EXPECT_TRUE(theFirst.mCorpseLeftWorld);

  RestartFixture();
  const ServicesResult theSecond = Play();
  EXPECT_EQ(theFirst.mChecksums, theSecond.mChecksums);
}

}  // namespace kdplayerservicesgame
