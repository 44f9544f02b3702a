// Replacing units: the hit-point ratio, a carried unit taken off the map,
// the riders of an upgraded carrier, the unpacking place's fall-back,
// reinforcement draws within a budget and their landing, the flagship
// refusal, and carcasses cleared from under a new building.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "kadrel/map/KDTile.h"
#include "kadrel/units/KDDoppelganger.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitConversion.h"
#include "kadrel/units/KDUnitCreation.h"
#include "kadrel/units/KDUnitReplacementFixture.h"

namespace {

// These tests build small unit classes and placed units through the fixture, run one replacement,
// creation, draw, landing or marking call, and read back the resulting units, players and tiles.
// Units handed back by a call go through Keep, while units made by the landing calls are collected
// from the world's queue. Several tests borrow shared state, such as entries of gUnitClasses and
// the loading flag of gWorld, and put it back themselves. Container and packed-class links set by
// hand are likewise undone inside the test.
struct HitPointCase {
  int32_t mHitPoints, mOldMaximum, mNewMaximum, mExpected;
};

class KDReplacementHitPointCases : public ::testing::TestWithParam<HitPointCase> {};

TEST_P(KDReplacementHitPointCases, TheRatioRoundsHalfUpAndNeverBelowOne) {
  const HitPointCase& c = GetParam();
  EXPECT_EQ(KDReplacementHitPoints(c.mHitPoints, c.mOldMaximum, c.mNewMaximum), c.mExpected);
}

// The dead cases take the new maximum whatever the old one was, so -4 of 100 becomes 80 when the
// class has 80. An exact ratio needs no rounding: 50 of 100 against 150 is 75.
INSTANTIATE_TEST_SUITE_P(Ratios, KDReplacementHitPointCases,
                         ::testing::Values(HitPointCase{1, 100, 150, 2},    // floor(1.5 + 0.5)
                                           HitPointCase{1, 300, 100, 1},    // 0.33 rounds to 0: 1
                                           HitPointCase{0, 100, 150, 150},  // dead: full
                                           HitPointCase{-4, 100, 80, 80},
                                           HitPointCase{50, 100, 150, 75}, HitPointCase{100, 100, 150, 150}));

class KDUnitCreationTest : public KDUnitReplacementFixture {};

TEST_F(KDUnitCreationTest, AReplacementKeepsPlaceHeadingAndRatioAndTheOldUnitDies) {
  KDUnitClass* theSoldier = MakeActing(600, 5, 100);
  KDUnitClass* theVeteran = MakeActing(601, 5, 150);
  KDComplexUnit* theOld = MakePlaced(theSoldier, 7, 9);
  theOld->mHitPoints = 1;
  theOld->mOrientation.mYaw = 1.25f;
  // The new owner is passed by number and differs from the old one, so this one call checks the
  // change of owner together with the change of class.
  KDComplexUnit* theNew = Keep(KDReplaceUnit(theOld, mEnemy->GetNumber(), theVeteran, true));
  ASSERT_NE(theNew, nullptr);
  EXPECT_EQ(theNew->mUnitClass, theVeteran);
  EXPECT_EQ(theNew->GetOwner(), mEnemy);
  EXPECT_EQ(theNew->mHitPoints, 2);
  EXPECT_EQ(theNew->mTileX, 7);
  EXPECT_EQ(theNew->mTileY, 9);
  EXPECT_LT(theOld->mHitPoints, 1);
  EXPECT_EQ(gUnitCreationMarker, 1);
}

// A replacement is held by its owner and the world only, as a unit the game
// makes anew is: otherwise it never goes back to the pool.
struct ReplacementHold {
  const char* mName;
  // Both paths share this signature so that one test body can drive them. A plain function pointer
  // is enough because the lambdas below capture nothing, and the conversion path ignores the class
  // it is given.
  KDComplexUnit* (*mReplace)(KDUnit* inOld, KDPlayer& inOwner, KDUnitClass* inClass);
};

class KDReplacementHolds : public KDUnitReplacementFixture, public ::testing::WithParamInterface<ReplacementHold> {};

TEST_P(KDReplacementHolds, OnlyTheOwnerAndTheWorldHoldTheNewUnit) {
  KDUnitClass* theSoldier = MakeActing(604, 5, 100);
  KDUnitClass* theVeteran = MakeActing(605, 5, 150);
  // The old unit belongs to the enemy, so both paths really hand a unit over to mOwner and the
  // conversion is not asked for the owner it already has.
  KDComplexUnit* theOld = MakePlaced(theSoldier, 5, 5, mEnemy);
  // A unit made by the ordinary creation call gives the yardstick: its reference count is
  // measured, not written as a number, so the test still holds if creation itself comes to take
  // more or fewer references.
  KDComplexUnit* theFresh = Keep(KDCreateUnitForPlayer(*mOwner, *theVeteran, 9, 9, 0.0f));
  ASSERT_NE(theFresh, nullptr);
  const int32_t theHeld = theFresh->GetReferenceCount() - 1;  // less the test's own
  // The result must not go through Keep yet. The test's own reference would raise the count by one
  // and the comparison with theHeld would fail; Keep follows once the count has been read.
  KDComplexUnit* theNew = GetParam().mReplace(theOld, *mOwner, theVeteran);
  ASSERT_NE(theNew, nullptr);
  EXPECT_EQ(theNew->GetReferenceCount(), theHeld);
  Keep(theNew);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, KDReplacementHolds,
    ::testing::Values(ReplacementHold{"Replace",
                                      [](KDUnit* inOld, KDPlayer& inOwner, KDUnitClass* inClass) {
                                        return KDReplaceUnit(inOld, inOwner.GetNumber(), inClass, true);
                                      }},
                      ReplacementHold{"Convert",
                                      [](KDUnit* inOld, KDPlayer& inOwner, KDUnitClass*) {
                                        return KDConvertUnitToPlayer(inOld, inOwner.GetNumber(), false, false, false);
                                      }}),
    [](const ::testing::TestParamInfo<ReplacementHold>& inInfo) { return inInfo.param.mName; });

TEST_F(KDUnitCreationTest, ADeadUnitsReplacementHasFullHitPoints) {
  KDUnitClass* theSoldier = MakeActing(602, 5, 100);
  KDUnitClass* theVeteran = MakeActing(603, 5, 150);
  KDComplexUnit* theOld = MakePlaced(theSoldier, 4, 4);
  theOld->mHitPoints = 0;
  KDComplexUnit* theNew = Keep(KDReplaceUnit(theOld, mOwner->GetNumber(), theVeteran, false));
  ASSERT_NE(theNew, nullptr);
  EXPECT_EQ(theNew->mHitPoints, 150);
}

// A site laid where its owner has explored but does not look now is shown
// to the owner as its remembered image; in sight, or on ground never
// explored, it is not.
struct SiteImageCase {
  const char* mName;
  uint32_t mSight;  ///< the owner's count on the site's tile
  size_t mImages;
};

class KDSiteImage : public KDUnitReplacementFixture, public ::testing::WithParamInterface<SiteImageCase> {
 protected:
  // The manager is global and outlives the test, and its images point at a unit and a viewing
  // player. They are removed before the base class takes those down.
  void TearDown() override {
    gDoppelgangerManager.RemovePlayerImages(mOwner);
    KDUnitReplacementFixture::TearDown();
  }
};

TEST_P(KDSiteImage, TheOwnerKeepsAnImageOfASiteLaidInItsFog) {
  KDUnitClass* theHouse = MakeActing(606, 2, 100);
  theHouse->mRecordFloat236 = 1.0f;  // drawn
  theHouse->mTargetValues.mBuildingState = 1;
  mOwner->mHasVision = 1;
  // The sight count has to be in place before the site is created, because the image is expected
  // straight after the creation call, with no update in between.
  SetSight(7, 8, mOwner->GetNumber(), GetParam().mSight);
  KDComplexUnit* theSite = Keep(KDCreateUnitForPlayer(*mOwner, *theHouse, 7, 8, 0.0f));
  ASSERT_NE(theSite, nullptr);
  const auto& theImages = mMap->GetKDTile(7, 8)->GetDoppelgangers();
  ASSERT_EQ(theImages.size(), GetParam().mImages);
  // In the cases without an image the test ends here, since front() on an empty list is undefined.
  if (theImages.empty()) return;
  EXPECT_EQ(theImages.front()->GetUnit(), theSite);
  EXPECT_EQ(theImages.front()->GetViewer(), mOwner);
}

// The count separates three states: 0 is ground never explored, 1 is explored but not looked at
// now, and 2 is in sight. Only the middle one leaves an image.
INSTANTIATE_TEST_SUITE_P(Sight, KDSiteImage,
                         ::testing::Values(SiteImageCase{"Explored", 1, 1}, SiteImageCase{"InSight", 2, 0},
                                           SiteImageCase{"Unexplored", 0, 0}),
                         [](const ::testing::TestParamInfo<SiteImageCase>& inInfo) { return inInfo.param.mName; });

TEST_F(KDUnitCreationTest, ACarriedUnitIsTakenOffTheMapBeforeItIsReplaced) {
  KDUnitClass* theShip = MakeActing(604, 5, 100);
  theShip->mFlags.Set(42);
  KDUnitClass* theSoldier = MakeActing(605, 5, 100);
  KDComplexUnit* theCarrier = MakePlaced(theShip, 10, 10);
  KDComplexUnit* theRider = MakePlaced(theSoldier, 10, 10);
  // Only the rider's own link is set; the carrier's passenger list stays empty. The replacement
  // therefore has to learn from mContainer and the container's class that the unit is carried.
  theRider->mContainer = theCarrier;
  KDComplexUnit* theNew = Keep(KDReplaceUnit(theRider, mOwner->GetNumber(), theSoldier, false));
  // The link is undone before the assertion, which would leave the test at once on failure and
  // keep the rider tied to the carrier.
  theRider->mContainer = nullptr;
  ASSERT_NE(theNew, nullptr);
  EXPECT_FLOAT_EQ(theRider->GetPosition().x, kkdOffMapCoordinate);
  EXPECT_FLOAT_EQ(theRider->GetPosition().y, kkdOffMapCoordinate);
  // Without the container's ability the rider stays where it is.
  theShip->mFlags.Clear(42);
  // The first replacement moved the rider off the map, so it is put back at (10, 10). Otherwise
  // the second half could not tell staying in place from having been moved earlier.
  theRider->SetPositionXY(10.0f, 10.0f, false);
  theRider->mContainer = theCarrier;
  Keep(KDReplaceUnit(theRider, mOwner->GetNumber(), theSoldier, false));
  theRider->mContainer = nullptr;
  EXPECT_FLOAT_EQ(theRider->GetPosition().x, 10.0f);
}

// A carrier turned into another class (an upgrade) keeps its riders: they
// ride on in the new one while it has room, and step out alive otherwise.
struct CarrierUpgradeCase {
  const char* mName;
  int32_t mNewCapacity;
  size_t mCarried;  ///< riders in the new carrier
};

class KDCarrierUpgrade : public KDUnitReplacementFixture, public ::testing::WithParamInterface<CarrierUpgradeCase> {};

// Three riders of size 1 fill half of the old boat's 6 places, so the old carrier never limits the
// result and the new capacity alone decides how many stay aboard.
TEST_P(KDCarrierUpgrade, TheRidersGoOnInTheNewCarrierOrStepOutAlive) {
  const CarrierUpgradeCase& c = GetParam();
  KDUnitClass* theBoat = MakeActing(830, 16, 200);
  theBoat->mContainerValues.mPassengerCapacity = 6;
  KDUnitClass* theBetterBoat = MakeActing(831, 16, 300);
  theBetterBoat->mContainerValues.mPassengerCapacity = c.mNewCapacity;
  KDUnitClass* theSoldier = MakeActing(832, 5, 80);
  theSoldier->mPassengerSize = 1;
  KDComplexUnit* theOld = MakePlaced(theBoat, 10, 10);
  std::vector<KDComplexUnit*> theRiders;
  for (int32_t i = 0; i < 3; ++i) {
    theRiders.push_back(MakePlaced(theSoldier, 10, 10));
    // A result of 0 means the rider was taken aboard. Without this check a failed loading would
    // look later like a rider that stepped out.
    ASSERT_EQ(theOld->LoadPassenger(theRiders.back(), false, false), 0);
  }
  KDComplexUnit* theNew = Keep(KDReplaceUnit(theOld, mOwner->GetNumber(), theBetterBoat, true));
  ASSERT_NE(theNew, nullptr);
  EXPECT_LT(theOld->mHitPoints, 1);
  EXPECT_TRUE(theOld->mPassengers.empty());
  ASSERT_EQ(theNew->mPassengers.size(), c.mCarried);
  // Which riders stay aboard is left open. With room for two, any one of the three may be outside,
  // but each must be alive, keep its owner and point either at the new carrier or at nothing.
  for (KDComplexUnit* theRider : theRiders) {
    EXPECT_GE(theRider->mHitPoints, 1) << "a rider died with the old carrier";
    EXPECT_EQ(theRider->GetOwner(), mOwner);
    EXPECT_NE(theRider->mContainer, theOld);
    const bool theAboard = theNew->HasCargoUnit(theRider);
    EXPECT_EQ(theRider->mContainer, theAboard ? theNew : nullptr);
  }
  // The free places must match the riders moved over: 6 - 3 leaves 3, and 2 - 2 leaves 0. A
  // replacement that moved riders without booking their size would fail here.
  EXPECT_EQ(theNew->mFreePassengerCapacity, std::max(c.mNewCapacity - static_cast<int32_t>(c.mCarried), 0));
}

INSTANTIATE_TEST_SUITE_P(Carriers, KDCarrierUpgrade,
                         ::testing::Values(CarrierUpgradeCase{"RoomForAll", 6, 3}, CarrierUpgradeCase{"RoomForTwo", 2, 2},
                                           CarrierUpgradeCase{"NoRoom", 0, 0}),
                         [](const ::testing::TestParamInfo<CarrierUpgradeCase>& inInfo) { return inInfo.param.mName; });

TEST_F(KDUnitCreationTest, AMobileBuildingOutsideAnyAnalysedRegionUnpacksWhereItStands) {
  KDUnitClass* theWagon = MakeActing(606, 31, 100);
  KDUnitClass* theCamp = MakeActing(607, 2, 300);
  theCamp->mFootprintSize = 2;
  KDComplexUnit* theOld = MakePlaced(theWagon, 12, 5);
  // The tile goes in as the wished place and comes back through the same two variables. The search
  // succeeds and leaves (12, 5) as it was.
  int32_t x = 12, y = 5;
  EXPECT_TRUE(KDFindUnpackTile(*theOld, *theCamp, x, y));
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 5);
  KDComplexUnit* theNew = Keep(KDReplaceUnit(theOld, mOwner->GetNumber(), theCamp, true));
  ASSERT_NE(theNew, nullptr);
  float theX = 0.0f, theY = 0.0f;
  // The expected position is asked of the camp's class, not of the wagon's, because the new unit
  // stands as its own class places it on that tile.
  theCamp->GetTileCenter(12, 5, theX, theY);
  EXPECT_FLOAT_EQ(theNew->GetPosition().x, theX);
  EXPECT_FLOAT_EQ(theNew->GetPosition().y, theY);
  EXPECT_EQ(theNew->mHitPoints, 300);
}

struct DrawCase {
  // Each pair is a class ID followed by its cost.
  std::vector<std::pair<int32_t, int32_t>> mCandidates;
  int32_t mBudget;
  size_t mMinimum, mMaximum;  ///< how many classes the draw may give
};

class KDReinforcementDraws : public KDUnitCreationTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(KDReinforcementDraws, TheBudgetBoundsTheDrawAndTheLoopEnds) {
  const DrawCase& c = GetParam();
  // The list starts with a stale entry. The cases that expect no class at all fail if the draw
  // adds to the list and does not empty it first.
  std::vector<int32_t> theClasses{99};
  KDDrawReinforcements(c.mCandidates, c.mBudget, theClasses);
  EXPECT_GE(theClasses.size(), c.mMinimum);
  EXPECT_LE(theClasses.size(), c.mMaximum);
  int32_t theSpent = 0;
  for (int32_t theClass : theClasses) {
    for (const auto& [theID, theCost] : c.mCandidates) {
      if (theID == theClass) theSpent += theCost;
    }
  }
  // The budget is a strict bound: the cost drawn must stay below it, never equal it. When nothing
  // was drawn the sum is 0, and the added 1 only lets a budget of 0 pass.
  EXPECT_LT(theSpent, c.mBudget + (theClasses.empty() ? 1 : 0));
  if (!theClasses.empty()) {
    // Nothing else would have fitted: the cheapest positive cost goes over.
    EXPECT_GE(theSpent + 100, c.mBudget);
  }
}

// With a cost of 100 and a budget of 1000, nine draws come to 900 and a tenth would reach 1000,
// which is no longer below the budget. With 450, four draws make 400 and a fifth goes over. Free
// classes do not enter the list, or the exact sizes expected beside them could not hold.
INSTANTIATE_TEST_SUITE_P(
    Budgets, KDReinforcementDraws,
    ::testing::Values(DrawCase{{}, 500, 0, 0},                            // no candidate: nothing
                      DrawCase{{{10, 100}, {11, 300}}, 100, 0, 0},        // budget not above the cheapest
                      DrawCase{{{10, 100}, {11, 300}}, 50, 0, 0},
                      DrawCase{{{10, 0}, {11, 0}}, 500, 0, 0},             // nothing costs: nothing drawn
                      DrawCase{{{10, 0}, {11, 400}}, 500, 1, 1},           // one dear draw, then only misses
                      DrawCase{{{10, 0}, {11, 100}}, 450, 4, 4},          // free classes never end the loop
                      DrawCase{{{10, 100}, {11, 100}}, 1000, 9, 9}));

TEST_F(KDUnitCreationTest, ReinforcementsAreChosenOnlyFromThePlayersTree) {
  // An old entry is put in first, so the empty list afterwards shows that choosing clears what was
  // pending even when there is nothing to choose from.
  mOwner->mPendingReinforcements = {5};
  KDChooseReinforcementUnits(*mOwner, 1000);
  EXPECT_TRUE(mOwner->mPendingReinforcements.empty());  // the player has no technology tree
}

TEST_F(KDUnitCreationTest, ASecondFlagshipDesignationIsRefused) {
  KDUnitClass* theShip = MakeActing(608, 5, 200);
  KDUnitClass* theFlagship = MakeActing(609, 5, 400);
  KDComplexUnit* theUnit = MakePlaced(theShip, 8, 8);
  EXPECT_EQ(KDDesignateFlagShip(theUnit), kkdFlagshipRefused);  // no flagship form
  // A class has a flagship form when the bit named here is set in its unit set and its packed
  // class names the form. The set is sized to 64 first so that bit 33 lies inside it.
  theShip->mFlagshipPropertyBit = 33;
  theShip->mUnitSetBits.Reset(64);
  theShip->mUnitSetBits.Set(33);
  theShip->mPackedClass.Set(theFlagship);
  // Half of the 200 maximum, so the promoted ship must show the same half of 400, which is 200.
  theUnit->mHitPoints = 100;
  ASSERT_EQ(KDDesignateFlagShip(theUnit), 0);
  EXPECT_EQ(mOwner->mFlagshipCount, 1);
  // The promoted ship waits for the owner's next update.
  ASSERT_FALSE(mOwner->GetPendingUnits().empty());
  KDComplexUnit* theNew = Keep(static_cast<KDUnit*>(mOwner->GetPendingUnits().back())->mComplexUnit);
  // The two classes are later linked the other way round as well. This link is dropped first, and
  // ahead of the assertion that could end the test.
  theShip->mPackedClass.Reset();
  ASSERT_NE(theNew, nullptr);
  EXPECT_EQ(theNew->mUnitClass, theFlagship);
  EXPECT_TRUE(theNew->TestStateBit(15));
  EXPECT_EQ(theNew->mHitPoints, 200);
  // The flagship class can be promoted again only when it is no flagship yet.
  theFlagship->mFlagshipPropertyBit = 33;
  theFlagship->mUnitSetBits.Reset(64);
  theFlagship->mUnitSetBits.Set(33);
  theFlagship->mPackedClass.Set(theShip);
  EXPECT_EQ(KDDesignateFlagShip(theNew), kkdFlagshipRefused);
  EXPECT_EQ(mOwner->mFlagshipCount, 1);
  theFlagship->mPackedClass.Reset();
}

/// Dead and living animals and a dead soldier, some on a 2 x 2 square at
/// (4, 4), one beside it.
class KDMarkDeadUnitsTest : public KDUnitCreationTest {
 protected:
  // The square covers tiles 4 to 5 both ways, so (5, 5) is its far corner and (6, 4) lies just
  // past its edge. The soldier differs from the animals in having no animal value set.
  void SetUp() override {
    KDUnitCreationTest::SetUp();
    // Units that are marked are expected in action 6002, so it is entered in the action table
    // before a test marks anything.
    mActions[6002] = std::make_unique<KDUnitAction>(6002);
    mAnimal = MakeActing(640, 5, 50);
    mAnimal->mAnimalValue = 3;
    mAnimal->mRottingDuration = 30000;
    mSoldier = MakeActing(641, 5, 50);
    mCarcass = MakePlaced(mAnimal, 5, 5);
    mLiving = MakePlaced(mAnimal, 4, 4);
    mFallen = MakePlaced(mSoldier, 4, 5);
    mOutside = MakePlaced(mAnimal, 6, 4);
    // The living animal is left out of this loop. The three dead ones get a resource amount and a
    // rotting time above zero, so that a drop to 0 shows they were marked.
    for (KDComplexUnit* u : {mCarcass, mFallen, mOutside}) {
      u->mHitPoints = 0;
      u->mResourceAmount = 120;
      u->mRottingTime = 9000;
    }
  }
  /// Whether the unit rots away at once with nothing left to take.
  static bool GoesAtOnce(const KDComplexUnit* inUnit) {
    return inUnit->mActionID == 6002 && inUnit->mRottingTime == 0 && inUnit->mResourceAmount == 0;
  }
  KDUnitClass* mAnimal = nullptr;
  KDUnitClass* mSoldier = nullptr;
  KDComplexUnit *mCarcass = nullptr, *mLiving = nullptr, *mFallen = nullptr, *mOutside = nullptr;
};

TEST_F(KDMarkDeadUnitsTest, OnlyDeadAnimalsOnTheSquareRotAwayAtOnce) {
  // Three units stand on the square, but one is alive and one is no animal, so the count returned
  // is 1.
  EXPECT_EQ(KDMarkDeadUnitsInSquare(4, 4, 2), 1u);
  EXPECT_TRUE(GoesAtOnce(mCarcass));
  EXPECT_FALSE(GoesAtOnce(mLiving));
  EXPECT_EQ(mFallen->mResourceAmount, 120) << "no animal";
  EXPECT_EQ(mOutside->mResourceAmount, 120) << "beside the square";
}

TEST_F(KDMarkDeadUnitsTest, ABuildingEnteredOverCarcassesClearsItsFootprintButNotWhileLoading) {
  KDUnitClass* theHouse = MakeActing(642, 2, 400);
  theHouse->mFootprintSize = 2;
  KDComplexUnit* theHouseUnit = MakePlaced(theHouse, 4, 4);
  // The flag is global. It is set for the first entry only and cleared before the second, so that
  // the same house on the same tiles shows both outcomes.
  gWorld.mLoadingSavedGame = true;
  theHouse->AddToSector(theHouseUnit);
  EXPECT_FALSE(GoesAtOnce(mCarcass)) << "a saved game keeps what it saved";
  gWorld.mLoadingSavedGame = false;
  theHouse->AddToSector(theHouseUnit);
  EXPECT_TRUE(GoesAtOnce(mCarcass));
  EXPECT_FALSE(GoesAtOnce(mOutside));
  theHouse->RemoveFromSector(theHouseUnit);
}

TEST_F(KDUnitCreationTest, PendingReinforcementsLandOnSeparatePlacesAndAreCounted) {
  KDUnitClass* theSoldier = MakeActing(650, 5, 60);
  // A body a tile across that others keep clear of.
  theSoldier->mBlockingFlag = 1;
  theSoldier->mExtent[0] = 1.0f;
  // Pending reinforcements are class IDs looked up in this global table. The entry is taken out
  // right after the call so that no later test finds this test's class under 650.
  gUnitClasses[650] = theSoldier;
  mOwner->mPendingReinforcements = {650, 650, 650};
  KDSpawnReinforcementUnits(*mOwner, 10, 10, false);
  gUnitClasses[650] = nullptr;
  EXPECT_TRUE(mOwner->mPendingReinforcements.empty());
  EXPECT_EQ(mOwner->mStatistics.GetStat(23), 3);
  std::vector<KDComplexUnit*> theMade;
  // The new units are still waiting in the world's queue at this point, so they are read from
  // there.
  gWorld.CollectQueuedComplexUnits(theMade);
  ASSERT_EQ(theMade.size(), 3u);
  std::set<std::pair<int32_t, int32_t>> theTiles;
  for (const KDComplexUnit* u : theMade) {
    EXPECT_EQ(u->mUnitClass, theSoldier);
    EXPECT_LE(std::abs(u->mTileX - 10), 4);
    EXPECT_LE(std::abs(u->mTileY - 10), 4);
    // The square of tiles 10 to 11 both ways stays free. Together with the limit of 4 tiles this
    // keeps the units in a ring around the landing place.
    EXPECT_FALSE(u->mTileX >= 10 && u->mTileX <= 11 && u->mTileY >= 10 && u->mTileY <= 11) << "off the landing square";
    theTiles.insert({u->mTileX, u->mTileY});
  }
  EXPECT_EQ(theTiles.size(), 3u) << "each clear of the ones before";
  AdoptMade();
}

TEST_F(KDUnitCreationTest, TheFirstGrantedBatchComesOutNearTheTileAndLeavesTheQueue) {
  EXPECT_EQ(KDCreatePlayerUnitsNear(*mOwner, 10, 10), 0) << "no batch, nothing made";
  KDUnitClass* theSoldier = MakeActing(651, 5, 60);
  theSoldier->mBlockingFlag = 1;
  theSoldier->mExtent[0] = 1.0f;
  gUnitClasses[651] = theSoldier;
  // The second batch names a class the database lacks: it waits untouched.
  mOwner->mPreloadQueue = {{651, 651}, {652}};
  // One call takes only the front batch. Both entries of 651 become units, and {652} moves up to
  // the front.
  const int32_t theMade = KDCreatePlayerUnitsNear(*mOwner, 10, 10);
  gUnitClasses[651] = nullptr;
  EXPECT_EQ(theMade, 2);
  ASSERT_EQ(mOwner->mPreloadQueue.size(), 1u);
  EXPECT_EQ(mOwner->mPreloadQueue.front(), std::vector<int32_t>{652});
  EXPECT_EQ(mOwner->mStatistics.GetStat(23), 0) << "granted units are no reinforcements";
  std::vector<KDComplexUnit*> theUnits;
  gWorld.CollectQueuedComplexUnits(theUnits);
  ASSERT_EQ(theUnits.size(), 2u);
  for (const KDComplexUnit* u : theUnits) {
    EXPECT_EQ(u->mUnitClass, theSoldier);
    EXPECT_EQ(u->GetOwner(), mOwner);
    EXPECT_LE(std::abs(u->mTileX - 10), 4);
    EXPECT_LE(std::abs(u->mTileY - 10), 4);
  }
  EXPECT_NE(std::make_pair(theUnits[0]->mTileX, theUnits[0]->mTileY),
            std::make_pair(theUnits[1]->mTileX, theUnits[1]->mTileY));
  AdoptMade();
  // The table has no class 652, so the result is 0 as for an empty queue. The batch is used up all
  // the same; if it stayed, it would block each batch behind it.
  EXPECT_EQ(KDCreatePlayerUnitsNear(*mOwner, 10, 10), 0) << "the class that is gone makes nothing";
  EXPECT_TRUE(mOwner->mPreloadQueue.empty()) << "but its batch still leaves";
}

}  // namespace
