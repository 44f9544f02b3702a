// Searches around a unit: farms, own units two tiles away, flee points,
// attackers, enemies in sight, chain parts and category flags.
#include <gtest/gtest.h>

#include <vector>

#include "kadrel/units/KDTargetSearchFixture.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnitSearches.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "rts/map/RTSTile.h"
#include "tests/kadrel/units/KDUnitTestDoubles.h"

namespace {

class KDUnitSearchesTest : public KDTargetSearchFixture {};

TEST_F(KDUnitSearchesTest, AFarmLooksAtNinePlacesAndOtherClassesAtEight) {
  KDUnitClass* theFarm = MakeClass(370, 2);
  theFarm->mFootprintSize = 3;
  theFarm->mFlags.Set(55);
  KDUnitClass* theMill = MakeClass(371, 2);
  theMill->mFootprintSize = 3;
  KDComplexUnit* theCentre = MakePlaced(theFarm, 9, 9);
  std::vector<KDComplexUnit*> theRing;
  for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{-3, -3}, {-3, 0}, {-3, 3}, {0, -3}, {0, 3}, {3, -3}, {3, 0}, {3, 3}}) {
    theRing.push_back(MakePlaced(theFarm, 9 + dx, 9 + dy));
  }
  MakePlaced(theFarm, 9 + 3, 9 + 3, mEnemy);  // another owner's farm
  std::vector<KDUnit*> theFarms;
  EXPECT_TRUE(KDFindAdjacentFarms(*theCentre, theFarms));
  EXPECT_EQ(theFarms.size(), 9u);  // the eight around and itself
  KDComplexUnit* theMillUnit = MakePlaced(theMill, 9, 9);
  theFarms.clear();
  EXPECT_TRUE(KDFindAdjacentFarms(*theMillUnit, theFarms));
  EXPECT_EQ(theFarms.size(), 8u);
  KDComplexUnit* theLonely = MakePlaced(theMill, 25, 25);
  theFarms.clear();
  EXPECT_FALSE(KDFindAdjacentFarms(*theLonely, theFarms));
}

TEST_F(KDUnitSearchesTest, OwnUnitsTwoTilesAwayFromTheGivenCode) {
  KDUnitClass* theCamp = MakeClass(372, 2);
  theCamp->mFlags.Set(53);
  KDComplexUnit* theCitizen = MakePlaced(MakeClass(373, 6), 10, 10);
  KDComplexUnit* theCampUnit = MakePlaced(theCamp, 12, 10);  // code 5: (+2, 0)
  int32_t theCode = 1;
  EXPECT_EQ(KDFindNearestOwnUnitWithFlag(*theCitizen, false, theCode), theCampUnit);
  EXPECT_EQ(theCode, 6);
  theCode = 6;
  EXPECT_EQ(KDFindNearestOwnUnitWithFlag(*theCitizen, false, theCode), nullptr);
  EXPECT_EQ(theCode, 9);
  // Started past the last code nothing is examined.
  theCode = 9;
  EXPECT_EQ(KDFindNearestOwnUnitWithFlag(*theCitizen, false, theCode), nullptr);
  EXPECT_EQ(theCode, 9);
  // Busy while another gathers at it.
  gWorld.IncrementUnitCounter(theCampUnit);
  theCode = 1;
  EXPECT_EQ(KDFindNearestOwnUnitWithFlag(*theCitizen, true, theCode), nullptr);
  gWorld.mGatherCounts.clear();
}

TEST_F(KDUnitSearchesTest, CategoryFlagsSplitInTheirOwnOrder) {
  std::vector<uint32_t> theValues;
  KDSplitCategoryFlags(0x291, theValues);
  EXPECT_EQ(theValues, (std::vector<uint32_t>{1, 128, 16, 512}));
  KDSplitCategoryFlags(0, theValues);
  EXPECT_EQ(theValues.size(), 4u);
}

TEST_F(KDUnitSearchesTest, FleesAcrossTheWidestGap) {
  KDUnitClass* theSoldier = MakeFighter(374, 0, 0);
  mUpgrades.back()->mLineOfSight = 8.0f;
  KDComplexUnit* theUnit = MakePlaced(theSoldier, 15, 15);
  GE2DPoint thePoint;
  EXPECT_FALSE(KDFindFleePoint(*theUnit, thePoint));  // no enemy in sight
  MakePlaced(MakeFighter(375, 1, 0), 12, 15, mEnemy);
  MakePlaced(MakeFighter(375, 1, 0), 18, 15, mEnemy);
  ASSERT_TRUE(KDFindFleePoint(*theUnit, thePoint));
  // West at heading pi/2 and east at -pi/2: the gap between them opens to
  // +y (heading 0); the point lies sqrt(9^2 - 6^2) beyond their middle.
  EXPECT_NEAR(thePoint.x, 15.0f, 1e-4f);
  EXPECT_NEAR(thePoint.y, 15.0f + std::sqrt(45.0f), 1e-3f);
  // One enemy: opposite it, by half the sight.
  KDComplexUnit* theAlone = MakePlaced(theSoldier, 5, 25);
  MakePlaced(MakeFighter(375, 1, 0), 5, 28, mEnemy);
  ASSERT_TRUE(KDFindFleePoint(*theAlone, thePoint));
  EXPECT_NEAR(thePoint.x, 5.0f, 1e-4f);
  EXPECT_NEAR(thePoint.y, 21.0f, 1e-4f);
}

TEST_F(KDUnitSearchesTest, EnemiesInSightAndTheNearestAttacker) {
  KDComplexUnit* theUnit = MakePlaced(MakeFighter(376, 0, 0), 10, 10);
  KDComplexUnit* theFar = MakePlaced(MakeFighter(377, 1, 0), 14, 10, mEnemy);
  EXPECT_TRUE(KDIsEnemyInSight(*theUnit));
  theFar->mHitPoints = 1;  // exactly one hit point does not count
  EXPECT_FALSE(KDIsEnemyInSight(*theUnit));
  std::vector<KDUnit*> theEnemies;
  KDCollectEnemiesInSight(*theUnit, theEnemies);
  EXPECT_EQ(theEnemies.size(), 1u);
  EXPECT_EQ(KDFindNearestAttacker(*theUnit), nullptr);
  KDComplexUnit* theNear = MakePlaced(MakeFighter(377, 1, 0), 12, 10, mEnemy);
  theFar->AddGoal(std::make_unique<KDAimedTestGoal>(kkdugtAttackUnit, theUnit), 0);
  theFar->UpdateCurrentGoal();
  EXPECT_EQ(KDFindNearestAttacker(*theUnit), theFar);
  theNear->AddGoal(std::make_unique<KDAimedTestGoal>(kkdugtGather, theUnit), 0);
  theNear->UpdateCurrentGoal();
  EXPECT_EQ(KDFindNearestAttacker(*theUnit), theNear);
  // The unit's current attacker comes first: the last one to hurt it, while
  // it still aims at it from within its range.
  KDComplexUnit* theArcher = MakePlaced(MakeFighter(379, 1, 0, 6.0f), 15, 10, mEnemy);
  theArcher->AddGoal(std::make_unique<KDAimedTestGoal>(kkdugtAttackUnit, theUnit), 0);
  theArcher->UpdateCurrentGoal();
  theUnit->SetLastAttacker(theArcher);
  EXPECT_EQ(KDFindNearestAttacker(*theUnit), theArcher);
  theUnit->SetLastAttacker(nullptr);
}

TEST_F(KDUnitSearchesTest, TheNearestChainPartSkipsNothingItNeedNot) {
  KDUnitClass* theGate = MakeClass(378, 25);
  std::vector<KDComplexUnit*> theParts;
  for (int32_t x = 5; x <= 9; ++x) theParts.push_back(MakePlaced(theGate, x, 5));
  for (size_t i = 0; i + 1 < theParts.size(); ++i) {
    theParts[i]->mTargetState.mNextChainPart = theParts[i + 1];
    theParts[i + 1]->mTargetState.mPreviousChainPart = theParts[i];
  }
  KDComplexUnit* theVisitor = MakePlaced(MakeFighter(379, 0, 0), 8, 8);
  EXPECT_EQ(KDFindNearestChainPart(*theParts[0], *theVisitor), theParts[3]);
  EXPECT_EQ(KDFindNearestChainPart(*theParts[4], *theVisitor), theParts[3]);
}

}  // namespace

namespace {

TEST_F(KDUnitSearchesTest, AWaitingGathererIsFoundOnTheFreeTilesTwoAway) {
  URandom theRandom;
  gSimulationSeam.mSynchronizedRandom = &theRandom;
  KDComplexUnit* theResource = MakePlaced(MakeClass(380, 1), 10, 10);
  KDUnitClass* theCitizen = MakeClass(381, 6);
  KDComplexUnit* theNear = MakePlaced(theCitizen, 11, 10);  // beside: not on the ring two away
  KDComplexUnit* theWaiting = MakePlaced(theCitizen, 12, 10);
  for (KDComplexUnit* theUnit : {theNear, theWaiting}) {
    theUnit->AddGoal(std::make_unique<KDAimedTestGoal>(kkdugtGather, theResource), 0);
    theUnit->UpdateCurrentGoal();
    theUnit->mActionID = 4026;
  }
  std::vector<U2DPoint> theFree;
  KDGetFreeTilesAroundUnit(*theResource, theFree);
  EXPECT_EQ(theFree.size(), 16u);  // citizens never take a tile
  const uint32_t theState = theRandom.GetSeed();
  EXPECT_EQ(KDFindWaitingGatherer(*theResource), theWaiting);
  EXPECT_NE(theRandom.GetSeed(), theState);  // one synchronized draw
  theWaiting->mActionID = 5000;
  EXPECT_EQ(KDFindWaitingGatherer(*theResource), nullptr);
  // A blocking unit takes its tile off the free ring.
  KDUnitClass* theRock = MakeClass(382, 1);
  MakePlaced(theRock, 8, 8);
  KDGetFreeTilesAroundUnit(*theResource, theFree);
  EXPECT_EQ(theFree.size(), 31u);
  gSimulationSeam.mSynchronizedRandom = nullptr;
}

TEST_F(KDUnitSearchesTest, AimPointsAndDistancesFollowTheGoalAndTheGivenPoint) {
  KDComplexUnit* theAttacker = MakePlaced(MakeFighter(383, 0, 0), 10, 10);
  KDComplexUnit* theTarget = MakePlaced(MakeFighter(384, 1, 0), 13, 14, mEnemy);
  KDUnit* theUsed = nullptr;
  // No target and no goal: nothing aimed at.
  EXPECT_EQ(KDGetAttackAimPoint(*theAttacker, theUsed, nullptr, false), (GE3DPoint{0, 0, 0}));
  EXPECT_EQ(theUsed, nullptr);
  // A unit without a model is aimed at its tile's corner on the ground.
  const GE3DPoint thePoint = KDGetAttackAimPoint(*theAttacker, theUsed, theTarget, false);
  EXPECT_EQ(theUsed, theTarget);
  EXPECT_EQ(thePoint.x, 13.0f);
  EXPECT_EQ(thePoint.y, 14.0f);
  EXPECT_EQ(thePoint.z, mMap->GetTile(13, 14)->GetElevation());
  // An attack goal names the target.
  theAttacker->AddGoal(std::make_unique<KDAimedTestGoal>(kkdugtAttackUnit, theTarget), 0);
  theAttacker->UpdateCurrentGoal();
  KDGetAttackAimPoint(*theAttacker, theUsed, nullptr, false);
  EXPECT_EQ(theUsed, theTarget);
  EXPECT_FLOAT_EQ(KDGetSquaredDistanceToTarget(*theAttacker, theTarget, -10000.0f, 0.0f), 9.0f + 16.0f);
  EXPECT_FLOAT_EQ(KDGetSquaredDistanceToTarget(*theAttacker, theTarget, 13.0f, 10.0f), 16.0f);
}

TEST_F(KDUnitSearchesTest, AUnitOnTheWaterIsAimedAtWhereItFloatsNotAtTheSeaFloor) {
  KDComplexUnit* theAttacker = MakePlaced(MakeFighter(383, 0, 0), 10, 10);
  KDComplexUnit* theShip = MakePlaced(MakeFighter(384, 1, 0), 13, 14, mEnemy);
  RTSTile* theTile = mMap->GetTile(13, 14);
  theTile->SetTerrainType(kRTSTerrainWater, 13, 14, *mMap);
  theTile->SetElevation(-2.0f);
  KDUnit* theUsed = nullptr;
  struct Case {
    float mHeight, mAimed;
  };
  // Afloat at the surface, under it, and (a damaged file) below the floor.
  for (const Case c : {Case{0.0f, 0.0f}, Case{-0.7f, -0.7f}, Case{-3.0f, -2.0f}}) {
    theShip->SetPosition(GE3DPoint{13.0f, 14.0f, c.mHeight}, false);
    const GE3DPoint thePoint = KDGetAttackAimPoint(*theAttacker, theUsed, theShip, false);
    EXPECT_EQ(thePoint.x, 13.0f);
    EXPECT_EQ(thePoint.y, 14.0f);
    EXPECT_FLOAT_EQ(thePoint.z, c.mAimed) << "at " << c.mHeight;
  }
}

TEST_F(KDUnitSearchesTest, TargetTilesOfSmallLargeAndElongatedUnits) {
  KDUnitClass* theSmall = MakeClass(385, 5);
  theSmall->mExtent[0] = 0.5f;
  KDComplexUnit* theUnit = MakePlaced(theSmall, 10, 10);
  std::vector<U2DPoint> theTiles;
  KDGetUnitTargetTiles(*theUnit, theTiles, 0.0f);
  EXPECT_EQ(theTiles, (std::vector<U2DPoint>{{10, 10}}));  // radius 0.5: the nearest tile
  theTiles.clear();
  KDGetUnitTargetTiles(*theUnit, theTiles, 1.0f);  // radius 1.5: nine tiles
  EXPECT_EQ(theTiles.size(), 9u);
  // Elongated along its facing (+y): a line through its length.
  theSmall->mTargetValues.mShapeFlags = 4;
  theTiles.clear();
  KDGetUnitTargetTiles(*theUnit, theTiles, 3.5f);  // length 4: from +2 to -2
  EXPECT_EQ(theTiles, (std::vector<U2DPoint>{{10, 12}, {10, 11}, {10, 10}, {10, 9}, {10, 8}}));
  KDUnitClass* theLarge = MakeClass(386, 2);
  theLarge->mFootprintSize = 2;
  KDGetUnitTargetTiles(*MakePlaced(theLarge, 4, 4), theTiles, 0.0f);
  EXPECT_EQ(theTiles.size(), 4u);  // cleared first
  theUnit->mTileX = kRTSOffMap;
  theTiles.clear();
  KDGetUnitTargetTiles(*theUnit, theTiles, 1.0f);
  EXPECT_TRUE(theTiles.empty());
}

}  // namespace
