// Path sectors and sub-sectors: grid sizes, the partial last sector,
// diagonal-only borders, gates, and the hub's queries that read them
// (freed-grid fallback, chokepoints with forests, reachability).
#include <gtest/gtest.h>

#include "kadrel/ai/KDAIAStarPathGraphGoal.h"
#include "kadrel/ai/KDAIChokePoint.h"
#include "kadrel/ai/KDAIForest.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "tests/kadrel/ai/KDAIAreaStageFixtures.h"

namespace {

// The tests draw a small map as text, where a column is x and a row is y, run the area analysis
// over it and then question the global continent manager about single tiles. The size test is the
// exception: it calls two static functions and needs no map. Sectors come from a square grid,
// while sub-sectors are the connected pieces inside one sector, so the tests check both the grid
// arithmetic and the neighbour records between pieces. The managers are global and outlive a test,
// so an analysis has to come before the queries that depend on it.
class KDAIPathSectorTest : public KDAIAreaStageTest {};

TEST(KDAIPathSectorSizes, SideThresholdAndChokePointPassesByDimension) {
  struct Row {
    int32_t mDimension, mSide, mThreshold, mPasses;
  };
  // The pairs 48/49 and 106/107 lie on the two sides of a change, so an off-by-one in a limit
  // shows. The side does not simply grow with the map: 220 gives 21, but 250 falls back to 7 with
  // a threshold of 14, not the 8 that dimension 48 gets with the same side.
  for (const Row& theRow : {Row{48, 7, 8, 4}, Row{49, 10, 10, 5}, Row{76, 12, 12, 6}, Row{106, 15, 14, 6},
                            Row{107, 19, 16, 7}, Row{220, 21, 18, 7}, Row{250, 7, 14, 7}}) {
    // Both outputs start at zero, which no row expects, so a value left unwritten fails the
    // comparison.
    int32_t theSide = 0;
    int32_t theThreshold = 0;
    KDAIContinentManager::ChooseSectorSide(theRow.mDimension, theSide, theThreshold);
    EXPECT_EQ(theSide, theRow.mSide) << theRow.mDimension;
    EXPECT_EQ(theThreshold, theRow.mThreshold) << theRow.mDimension;
    EXPECT_EQ(KDAIContinentManager::ChokePointPassesFor(theRow.mDimension), theRow.mPasses) << theRow.mDimension;
  }
}

TEST_F(KDAIPathSectorTest, AnalysisHandsThePathManagerItsShortPathThreshold) {
  // The 5 is a marker: the 14 read back below can then come from the analysis alone and not from
  // an earlier test.
  gPathManager.SetShortPathThreshold(5);
  AnalyzeAll(std::vector<std::string>(17, std::string(17, '.')), 100);
  EXPECT_EQ(gContinentManager.GetShortPathThreshold(), 14);
  EXPECT_EQ(gPathManager.GetShortPathThreshold(), 14);
  // The path manager is global, so the 14 would otherwise stay in force for whichever test runs
  // next.
  gPathManager.SetShortPathThreshold(5);
}

TEST_F(KDAIPathSectorTest, PartialLastSectorEndsAtTheMapEdge) {
  AnalyzeAll(std::vector<std::string>(17, std::string(17, '.')));
  const int32_t theLast = mMap->GetTilesPerSide() - 1;
  const KDAIPathSectorRegionInformation& theInfo = gContinentManager.GetSectorInformation();
  EXPECT_EQ(theInfo.mSide, 7);
  // This is a division rounded up. With 17 tiles it gives (17 + 6) / 7 = 3 sectors per row,
  // covering 0 to 6, 7 to 13 and the shortened 14 to 16.
  EXPECT_EQ(theInfo.mPerRow, (theLast + 1 + 6) / 7);
  const KDAIPathSector* theSector = gContinentManager.GetPathSectorAtPoint(U2DPoint{theLast, theLast});
  ASSERT_NE(theSector, nullptr);
  EXPECT_EQ(theSector->GetBounds().mGreatestX, theLast);
  EXPECT_EQ(theSector->GetBounds().mGreatestY, theLast);
  // The sector in the far corner has an id equal to the number of sectors, so with three per row
  // it is 9 and ids count from 1, not 0.
  EXPECT_EQ(theSector->GetId(), theInfo.mPerRow * theInfo.mPerRow);
  // A full sector starting at 14 would reach tile 20, so the lookup must test the map edge as well
  // as divide by the side.
  EXPECT_EQ(gContinentManager.GetPathSectorAtPoint(U2DPoint{theLast + 1, 0}), nullptr);
  // No sub-sector leaves its square or spans two path areas.
  for (const KDAIPathSubSector* theSub : gContinentManager.GetPathSubSectors()) {
    // The list can hold empty slots, so each entry is tested before use.
    if (theSub == nullptr) continue;
    std::vector<U2DPoint> theTiles;
    theSub->GetTiles().BuildPointList(theTiles);
    for (const U2DPoint& theTile : theTiles) {
      EXPECT_TRUE(theSub->GetSector()->GetBounds().Contains(theTile));
      EXPECT_EQ(AreaAt(theTile.mX, theTile.mY)->GetPathAreaId(), theSub->GetPathAreaId());
    }
  }
}

// The step from (4, 4) to (5, 5) is diagonal and its flanks are (5, 4) and (4, 5), both buildings.
// Land alone therefore does not open the border, and adding buildings to the allowed kinds does,
// although both end tiles are land.
TEST_F(KDAIPathSectorTest, DiagonalOnlyBorderPassesOnlyWhereAFlankIsAllowed) {
  // Two land pockets walled in by buildings that meet at one corner.
  AnalyzeAll({".............",
              ".AAAAAA......",
              ".A...AA......",
              ".A...AA......",
              ".A...AA......",
              ".AAAA.BBBB...",
              ".AAAAB...B...",
              ".....B...B...",
              ".....B...B...",
              ".....BBBBB...",
              ".............",
              ".............",
              "............."});
  KDAIPathSubSector* theInner = SubAt(4, 4);
  KDAIPathSubSector* theOther = SubAt(5, 5);
  ASSERT_NE(theInner, nullptr);
  ASSERT_NE(theOther, nullptr);
  ASSERT_NE(theInner, theOther);
  ASSERT_TRUE(theInner->IsNeighbour(theOther));
  EXPECT_TRUE(theInner->HasLinksTo(theOther->GetId()));
  KDAIPassableKinds theLand;
  theLand.mKinds[kkdaipkLand] = 1;
  EXPECT_FALSE(theInner->IsBorderPassable(theOther, theLand));
  KDAIPassableKinds theBuildings = theLand;
  theBuildings.mKinds[kkdaipkBuilding] = 1;
  EXPECT_TRUE(theInner->IsBorderPassable(theOther, theBuildings));
  // A null neighbour and the sub-sector itself both count as passable, so callers need no special
  // case for a missing or unchanged step.
  EXPECT_TRUE(theInner->IsBorderPassable(nullptr, theLand));
  EXPECT_TRUE(theInner->IsBorderPassable(theInner, theLand));
  // Edge-sharing neighbours carry no links.
  KDAIPathSubSector* theWall = SubAt(4, 5);
  ASSERT_TRUE(theInner->IsNeighbour(theWall));
  EXPECT_FALSE(theInner->HasLinksTo(theWall->GetId()));
  // Removing a sub-sector that is no neighbour still drops links naming it.
  KDAIPathSubSector* theFar = SubAt(11, 11);
  ASSERT_NE(theFar, nullptr);
  // The link is planted by hand because (11, 11) does not touch the pocket around (4, 4). The
  // false return below speaks of the neighbour list, not of the links.
  theInner->AddLink(theFar->GetId(), {theWall, theWall});
  EXPECT_FALSE(theInner->RemoveNeighbour(theFar));
  EXPECT_FALSE(theInner->HasLinksTo(theFar->GetId()));
}

TEST_F(KDAIPathSectorTest, DestroyedGateIsPassable) {
  AnalyzeAll({".........",
              ".........",
              "...G.....",
              ".........",
              ".........",
              ".........",
              ".........",
              ".........",
              "........."});
  const KDAIPathSubSector* theGate = SubAt(3, 2);
  ASSERT_NE(theGate, nullptr);
  EXPECT_EQ(theGate->GetKind(), kkdaipkGate);
  EXPECT_TRUE(theGate->IsGatePassableFor(1));
  EXPECT_FALSE(theGate->IsGatePassableFor(2));
  // The analysis is not run again after this change, so the new answer for 2 must come from the
  // gate object's present hit points and not from something stored with the sub-sector.
  ObjectsAt(3, 2).front().mHitPoints = 0;
  EXPECT_TRUE(theGate->IsGatePassableFor(2));
}

TEST_F(KDAIPathSectorTest, RegionIdsSurviveTheFreedContinentGrid) {
  AnalyzeAll({".........",
              "..~~~....",
              "..~~~....",
              ".........",
              "....###..",
              ".........",
              ".........",
              ".........",
              "........."});
  const int32_t theSize = mMap->GetTilesPerSide();
  std::vector<uint16_t> theBefore;
  for (int32_t theX = 0; theX < theSize; ++theX) {
    for (int32_t theY = 0; theY < theSize; ++theY) theBefore.push_back(IdAt(theX, theY));
  }
  // The two stages are run again by hand with their own inputs, so that the continent grid is gone
  // when the ids are read a second time.
  gContinentManager.AnalyzeContinents(*mMap);
  KDAIAreaStageInputs theSmall;
  theSmall.mPlayerCount = 4;
  theSmall.mUnitLimit = 999;
  gContinentManager.AnalyzeAreas(*mMap, theSmall);
  // If the grid were still there, the comparison below would not exercise the fallback at all, so
  // the test stops here.
  ASSERT_FALSE(gContinentManager.HasContinentGrid());
  size_t i = 0;
  for (int32_t theX = 0; theX < theSize; ++theX) {
    // The index advances in the same order as the values were stored, x outside and y inside;
    // swapping the loops would compare different tiles.
    for (int32_t theY = 0; theY < theSize; ++theY) EXPECT_EQ(IdAt(theX, theY), theBefore[i++]) << theX << "," << theY;
  }
  EXPECT_EQ(IdAt(-1, 0), 0);
}

// The water fills columns 2 to 8 and the trees 13 to 18, which leaves a neck four tiles wide,
// columns 9 to 12, along rows 2 to 18. Tile (11, 10) lies halfway down that neck.
TEST_F(KDAIPathSectorTest, ChokePointBetweenTwoBasinsWithForests) {
  AnalyzeAll({".....................",
              ".....................",
              "..~~~~~~~....TTTTTT..",
              "..~~~~~~~....TTTTTT..",
              "..~~~~~~~....TTTTTT..",
              "..~~~~~~~....TTTTTT..",
              "..~~~~~~~....TTTTTT..",
              "..~~~~~~~....TTTTTT..",
              "..~~~~~~~....TTTTTT..",
              "..~~~~~~~....TTTTTT..",
              "..~~~~~~~....TTTTTT..",
              "..~~~~~~~....TTTTTT..",
              "..~~~~~~~....TTTTTT..",
              "..~~~~~~~....TTTTTT..",
              "..~~~~~~~....TTTTTT..",
              "..~~~~~~~....TTTTTT..",
              "..~~~~~~~....TTTTTT..",
              "..~~~~~~~....TTTTTT..",
              "..~~~~~~~....TTTTTT..",
              ".....................",
              "....................."});
  std::vector<KDAIChokePoint*> theChokePoints;
  gContinentManager.CollectChokePoints(theChokePoints, 0, true);
  ASSERT_FALSE(theChokePoints.empty());
  // Bordering areas are listed by serial, so the forest is looked up by a tile and compared by its
  // serial. The tile must lie within the drawn trees, since the result is used at once.
  const int32_t theForest = gContinentManager.GetForestAtPoint(U2DPoint{15, 10})->GetSerial();
  bool theNeckFound = false;
  // The drawing may yield several chokepoints, so one that both covers the neck and borders the
  // forest is enough.
  for (const KDAIChokePoint* theChokePoint : theChokePoints) {
    const std::vector<int32_t>& theBordering = theChokePoint->GetBorderingAreas();
    if (theChokePoint->ContainsPoint(U2DPoint{11, 10}) &&
        std::find(theBordering.begin(), theBordering.end(), theForest) != theBordering.end()) {
      theNeckFound = true;
    }
  }
  EXPECT_TRUE(theNeckFound);
}

// One unit and one unit class serve the whole test, which switches the class's movement domain
// between queries instead of building a unit per domain.
class KDAIReachTest : public KDAIAreaStageTest {
 protected:
  void SetUp() override {
    KDAIAreaStageTest::SetUp();
    mClass = KDMakeUnitClass(4, KDRecord(1936));
    ASSERT_NE(mClass, nullptr);
  }
  void TearDown() override {
    // The unit is a member and is destroyed after this method, so its borrowed pointers are
    // cleared before the class loses its reference.
    mUnit.mUnitClass = nullptr;
    mUnit.mPlayer = nullptr;
    // TearDown also runs when the assertion in SetUp failed, and then there is no class to
    // release.
    if (mClass != nullptr) mClass->Dereference();
    KDAIAreaStageTest::TearDown();
  }
  KDUnitClass* mClass = nullptr;
  KDUnit mUnit;
};

TEST_F(KDAIReachTest, LinkFlagsAndNavalReachThroughWaterGroups) {
  AnalyzeAll({".............",
              ".~~~~........",
              ".~~~~........",
              ".~~~~........",
              ".............",
              "......###....",
              "......###....",
              "......###....",
              "........~~~~.",
              "........~~~~.",
              "........~~~~.",
              ".............",
              "............."});
  mUnit.mUnitClass = mClass;
  // Any object stands in for the owner: the query asks only that one is set.
  mUnit.mPlayer = reinterpret_cast<RTSPlayer*>(&mUnit);
  mUnit.mTileX = 2;
  mUnit.mTileY = 2;
  mClass->mMovementDomain = kkdmdWater;
  EXPECT_TRUE(gContinentManager.IsTileReachableByUnit(&mUnit, 3, 3));
  // Tile (10, 9) is water too, so the refusal comes from the pools being separate, while (6, 6) is
  // refused because it is cliff.
  EXPECT_FALSE(gContinentManager.IsTileReachableByUnit(&mUnit, 10, 9));
  EXPECT_FALSE(gContinentManager.IsTileReachableByUnit(&mUnit, 6, 6));
  EXPECT_FALSE(gContinentManager.ArePointsInOneWaterGroup({U2DPoint{2, 2}, U2DPoint{10, 9}}));
  EXPECT_TRUE(gContinentManager.ArePointsInOneWaterGroup({U2DPoint{2, 2}, U2DPoint{4, 3}}));
  mClass->mMovementDomain = kkdmdAir;
  // The unit still stands at (2, 2); with nothing but the domain changed, the same cliff tile
  // becomes reachable by air and is closed again by land.
  EXPECT_TRUE(gContinentManager.IsTileReachableByUnit(&mUnit, 6, 6));
  mClass->mMovementDomain = kkdmdLand;
  EXPECT_FALSE(gContinentManager.IsTileReachableByUnit(&mUnit, 6, 6));
  EXPECT_FALSE(gContinentManager.IsTileReachableByUnit(&mUnit, -1, 6));
  // Link flags: two land tiles of different continents are not linked
  // without a class that crosses what separates them.
  KDAIContinent* theLand = At(0, 0);
  KDAIContinent* theCliff = At(7, 6);
  EXPECT_TRUE(gContinentManager.AreContinentsLinkedForUnit(&mUnit, theLand, theLand));
  // Without a unit there is no class that could cross the cliff, so the answer is no and the null
  // pointer is accepted.
  EXPECT_FALSE(gContinentManager.AreContinentsLinkedForUnit(nullptr, theLand, theCliff));
}

}  // namespace
