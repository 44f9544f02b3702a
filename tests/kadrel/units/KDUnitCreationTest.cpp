// Replacing units: the hit-point ratio, a carried unit taken off the map,
// the riders of an upgraded carrier, the unpacking place's fall-back,
// reinforcement draws within a budget and the flagship refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "kadrel/map/KDTile.h"
#include "kadrel/units/KDDoppelganger.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "kadrel/units/KDUnitConversion.h"
#include "kadrel/units/KDUnitCreation.h"
#include "kadrel/units/KDUnitReplacementFixture.h"

namespace {

struct HitPointCase {
  int32_t mHitPoints, mOldMaximum, mNewMaximum, mExpected;
};

class KDReplacementHitPointCases : public ::testing::TestWithParam<HitPointCase> {};

TEST_P(KDReplacementHitPointCases, TheRatioRoundsHalfUpAndNeverBelowOne) {
  const HitPointCase& c = GetParam();
  EXPECT_EQ(KDReplacementHitPoints(c.mHitPoints, c.mOldMaximum, c.mNewMaximum), c.mExpected);
}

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
  KDComplexUnit* (*mReplace)(KDUnit* inOld, KDPlayer& inOwner, KDUnitClass* inClass);
};

class KDReplacementHolds : public KDUnitReplacementFixture, public ::testing::WithParamInterface<ReplacementHold> {};

TEST_P(KDReplacementHolds, OnlyTheOwnerAndTheWorldHoldTheNewUnit) {
  KDUnitClass* theSoldier = MakeActing(604, 5, 100);
  KDUnitClass* theVeteran = MakeActing(605, 5, 150);
  KDComplexUnit* theOld = MakePlaced(theSoldier, 5, 5, mEnemy);
  KDComplexUnit* theFresh = Keep(KDCreateUnitForPlayer(*mOwner, *theVeteran, 9, 9, 0.0f));
  ASSERT_NE(theFresh, nullptr);
  const int32_t theHeld = theFresh->GetReferenceCount() - 1;  // less the test's own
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
  SetSight(7, 8, mOwner->GetNumber(), GetParam().mSight);
  KDComplexUnit* theSite = Keep(KDCreateUnitForPlayer(*mOwner, *theHouse, 7, 8, 0.0f));
  ASSERT_NE(theSite, nullptr);
  const auto& theImages = mMap->GetKDTile(7, 8)->GetDoppelgangers();
  ASSERT_EQ(theImages.size(), GetParam().mImages);
  if (theImages.empty()) return;
  EXPECT_EQ(theImages.front()->GetUnit(), theSite);
  EXPECT_EQ(theImages.front()->GetViewer(), mOwner);
}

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
  theRider->mContainer = theCarrier;
  KDComplexUnit* theNew = Keep(KDReplaceUnit(theRider, mOwner->GetNumber(), theSoldier, false));
  theRider->mContainer = nullptr;
  ASSERT_NE(theNew, nullptr);
  EXPECT_FLOAT_EQ(theRider->GetPosition().x, kkdOffMapCoordinate);
  EXPECT_FLOAT_EQ(theRider->GetPosition().y, kkdOffMapCoordinate);
  // Without the container's ability the rider stays where it is.
  theShip->mFlags.Clear(42);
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
    ASSERT_EQ(theOld->LoadPassenger(theRiders.back(), false, false), 0);
  }
  KDComplexUnit* theNew = Keep(KDReplaceUnit(theOld, mOwner->GetNumber(), theBetterBoat, true));
  ASSERT_NE(theNew, nullptr);
  EXPECT_LT(theOld->mHitPoints, 1);
  EXPECT_TRUE(theOld->mPassengers.empty());
  ASSERT_EQ(theNew->mPassengers.size(), c.mCarried);
  for (KDComplexUnit* theRider : theRiders) {
    EXPECT_GE(theRider->mHitPoints, 1) << "a rider died with the old carrier";
    EXPECT_EQ(theRider->GetOwner(), mOwner);
    EXPECT_NE(theRider->mContainer, theOld);
    const bool theAboard = theNew->HasCargoUnit(theRider);
    EXPECT_EQ(theRider->mContainer, theAboard ? theNew : nullptr);
  }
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
  int32_t x = 12, y = 5;
  EXPECT_TRUE(KDFindUnpackTile(*theOld, *theCamp, x, y));
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 5);
  KDComplexUnit* theNew = Keep(KDReplaceUnit(theOld, mOwner->GetNumber(), theCamp, true));
  ASSERT_NE(theNew, nullptr);
  float theX = 0.0f, theY = 0.0f;
  theCamp->GetTileCenter(12, 5, theX, theY);
  EXPECT_FLOAT_EQ(theNew->GetPosition().x, theX);
  EXPECT_FLOAT_EQ(theNew->GetPosition().y, theY);
  EXPECT_EQ(theNew->mHitPoints, 300);
}

struct DrawCase {
  std::vector<std::pair<int32_t, int32_t>> mCandidates;
  int32_t mBudget;
  size_t mMinimum, mMaximum;  ///< how many classes the draw may give
};

class KDReinforcementDraws : public KDUnitCreationTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(KDReinforcementDraws, TheBudgetBoundsTheDrawAndTheLoopEnds) {
  const DrawCase& c = GetParam();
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
  EXPECT_LT(theSpent, c.mBudget + (theClasses.empty() ? 1 : 0));
  if (!theClasses.empty()) {
    // Nothing else would have fitted: the cheapest positive cost goes over.
    EXPECT_GE(theSpent + 100, c.mBudget);
  }
}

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
  mOwner->mPendingReinforcements = {5};
  KDChooseReinforcementUnits(*mOwner, 1000);
  EXPECT_TRUE(mOwner->mPendingReinforcements.empty());  // the player has no technology tree
}

TEST_F(KDUnitCreationTest, ASecondFlagshipDesignationIsRefused) {
  KDUnitClass* theShip = MakeActing(608, 5, 200);
  KDUnitClass* theFlagship = MakeActing(609, 5, 400);
  KDComplexUnit* theUnit = MakePlaced(theShip, 8, 8);
  EXPECT_EQ(KDDesignateFlagShip(theUnit), kkdFlagshipRefused);  // no flagship form
  theShip->mFlagshipPropertyBit = 33;
  theShip->mUnitSetBits.Reset(64);
  theShip->mUnitSetBits.Set(33);
  theShip->mPackedClass.Set(theFlagship);
  theUnit->mHitPoints = 100;
  ASSERT_EQ(KDDesignateFlagShip(theUnit), 0);
  EXPECT_EQ(mOwner->mFlagshipCount, 1);
  // The promoted ship waits for the owner's next update.
  ASSERT_FALSE(mOwner->GetPendingUnits().empty());
  KDComplexUnit* theNew = Keep(static_cast<KDUnit*>(mOwner->GetPendingUnits().back())->mComplexUnit);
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

}  // namespace
