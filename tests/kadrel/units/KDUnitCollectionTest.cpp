// Unit collection: tile lists, squares, rectangles of the region table,
// player lists, the deterministic shuffle and the target gathering.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {

using Units = std::vector<KDUnit*>;

// Three classes on a map of 64: a soldier, a house of 2 by 2 tiles and a hall of 3 by 3. The
// larger footprints put one unit on several tiles and cells, which is where duplicates and
// overlaps arise. The tests ask for the soldier class by its number, 320.
class KDUnitCollectionTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(64);
    mSoldier = MakeClass(320, 5);
    mHouse = MakeClass(321, 2);
    mHouse->mFootprintSize = 2;
    mHall = MakeClass(322, 2);
    mHall->mFootprintSize = 3;
  }
  KDUnitClass* mSoldier = nullptr;
  KDUnitClass* mHouse = nullptr;
  KDUnitClass* mHall = nullptr;
};

/// Accepts every unit and counts them.
class AcceptAll : public KDFOFindNewTargetScreenBase {
 public:
  // Accepting everything leaves the rectangle and the duplicate handling as the sole influences on
  // the result.
  bool Accept(KDUnit&) override {
    ++mOffered;
    return true;
  }
  int32_t mOffered = 0;
};

TEST_F(KDUnitCollectionTest, ALargeUnitOnSeveralTilesIsListedOnce) {
  // The house covers 8..9 x 8..9: four tiles and four cells of three tiles.
  KDComplexUnit* theHouse = MakePlaced(mHouse, 8, 8);
  KDComplexUnit* theSoldier = MakePlaced(mSoldier, 9, 10);
  const std::vector<U2DPoint> theTiles{{8, 8}, {9, 8}, {8, 9}, {9, 9}, {9, 10}};
  Units theUnits;
  // The house is reported for each of its four tiles and the soldier once: 4 + 1 = 5.
  EXPECT_EQ(KDCollectUnitsOnTiles(theTiles, theUnits), 5u);  // no de-duplication here
  theUnits.clear();
  // The same tiles through the list version give two units, sorted by id, so the result does not
  // depend on the order of the tiles.
  EXPECT_EQ(KDCollectUnitsOnTileList(theTiles, theUnits), 2u);
  EXPECT_EQ(theUnits, (Units{theHouse, theSoldier}));  // by unit id
  AcceptAll theScreen;
  theUnits.clear();
  EXPECT_EQ(KDCollectUnitsInTileRectangle({6, 20, 6, 20}, theUnits, theScreen, true), 2u);
  EXPECT_EQ(theUnits, (Units{theHouse, theSoldier}));
  theUnits.clear();
  // The last argument asks for duplicates to be dropped. Without it the house comes back once for
  // each of its four cells, plus the soldier.
  EXPECT_EQ(KDCollectUnitsInTileRectangle({6, 20, 6, 20}, theUnits, theScreen, false), 5u);
}

TEST_F(KDUnitCollectionTest, ARectangleFindsABuildingByItsOverlap) {
  KDComplexUnit* theHall = MakePlaced(mHall, 20, 20);  // covers 20..22
  MakePlaced(mSoldier, 30, 30);
  AcceptAll theScreen;
  Units theUnits;
  // Rectangles hold a lowest and highest tile per axis, both included. The hall ends at 22 and the
  // rectangle starts there, so a single shared tile is enough.
  EXPECT_EQ(KDCollectUnitsInTileRectangle({22, 25, 22, 25}, theUnits, theScreen, true), 1u);
  EXPECT_EQ(theUnits, (Units{theHall}));
  theUnits.clear();
  // Tile 23 shares the three-tile cell 21..23 with the hall's last column, so looking at cells
  // alone would still find the hall; the check against its footprint is what rules it out.
  EXPECT_EQ(KDCollectUnitsInTileRectangle({23, 25, 22, 25}, theUnits, theScreen, true), 0u);
}

TEST_F(KDUnitCollectionTest, SquaresAroundAPointIncludeTheFarEdgeOnlyNearTheTileCorner) {
  // The block of 5 by 5 soldiers reaches past the squares tested below, so a square that takes in
  // too much gives a higher count.
  for (int32_t x = 3; x <= 7; ++x) {
    for (int32_t y = 3; y <= 7; ++y) MakePlaced(mSoldier, x, y);
  }
  Units theUnits;
  // The square spans 4.1 to 6.1 and takes tiles 4..6, 3 * 3 = 9. Around 5.4 it spans 4.4 to 6.4,
  // yet tile 6 drops out and 2 * 2 = 4 remain. The far edge therefore does not follow from simply
  // rounding the upper bound down.
  EXPECT_EQ(KDCollectUnitsOnTilesInSquare(5.1f, 5.1f, 1.0f, theUnits), 9u);  // 4..6
  theUnits.clear();
  EXPECT_EQ(KDCollectUnitsOnTilesInSquare(5.4f, 5.4f, 1.0f, theUnits), 4u);  // 4..5
  // The list still holds the four units found before, and the result is 9, not 13: earlier entries
  // do not enter the count.
  EXPECT_EQ(KDCollectUnitsInSquare(5.1f, 5.1f, 1.0f, theUnits), 9u);
  EXPECT_EQ(KDCollectUnitsInSquare(5.4f, 5.4f, 1.0f, theUnits), 4u);
  // A negative size finds nothing instead of being taken as its absolute value.
  EXPECT_EQ(KDCollectUnitsInSquare(5.4f, 5.4f, -1.0f, theUnits), 0u);
}

TEST_F(KDUnitCollectionTest, CirclesKeepUnitsWithinTheRadius) {
  KDComplexUnit* theNear = MakePlaced(mSoldier, 10, 10);
  MakePlaced(mSoldier, 13, 10);
  // The list starts with an entry so that a call which failed to clear it would leave the near
  // unit in twice.
  Units theUnits{theNear};
  EXPECT_EQ(KDCollectUnitsOnTilesInCircle(10.0f, 10.0f, 2.5f, theUnits), 1u);  // cleared first
  // From x = 11 the two soldiers are 1 and 2 tiles away. A radius of 2.0 takes both, so the limit
  // itself is included; 1.5 loses the farther one.
  EXPECT_EQ(KDCollectUnitsInCircle(GE2DPoint{11.0f, 10.0f}, 2.0f, theUnits), 2u);
  EXPECT_EQ(KDCollectUnitsInCircle(GE2DPoint{11.0f, 10.0f}, 1.5f, theUnits), 1u);
}

TEST_F(KDUnitCollectionTest, LivingUnitsOfAClassOnATile) {
  KDComplexUnit* theDead = MakePlaced(mSoldier, 4, 4);
  theDead->mHitPoints = 0;
  EXPECT_EQ(KDFindLivingUnitOfClassOnTile({4, 4}, 320), nullptr);
  // This class setting makes a unit without hit points count as living, so the same dead soldier
  // is now found.
  mSoldier->mTargetValues.mCountsWithoutHitPoints = 1;
  EXPECT_EQ(KDFindLivingUnitOfClassOnTile({4, 4}, 320), theDead);
  EXPECT_EQ(KDFindLivingUnitOfClassAndOwnerOnTile({4, 4}, mEnemy, 320), nullptr);
  // A tile off the map gives null, so callers need not check the coordinates first.
  EXPECT_EQ(KDFindLivingUnitOfClassOnTile({-1, 4}, 320), nullptr);
}

// The two flags ask for the pending list as well and for stopping at the first match. Stopping
// works in the main list alone: with the main list empty both pending units come back, and with
// one match there the pending list is not reached. Without stopping, the main unit and both
// pending ones make 3.
TEST_F(KDUnitCollectionTest, PlayerUnitsOfAClassStopAtFirstOnlyInTheMainList) {
  KDComplexUnit* theMain = MakeUnit(mSoldier, 3.0f, 3.0f);
  KDComplexUnit* thePendingA = MakeUnit(mSoldier, 4.0f, 3.0f);
  KDComplexUnit* thePendingB = MakeUnit(mSoldier, 5.0f, 3.0f);
  mOwner->QueuePendingUnit(thePendingA);
  mOwner->QueuePendingUnit(thePendingB);
  Units theUnits;
  // Nothing of the class in the main list: every match of the second list.
  EXPECT_EQ(KDCollectPlayerUnitsOfClass(320, 1, theUnits, true, true), 2u);
  EXPECT_EQ(theUnits, (Units{thePendingA, thePendingB}));
  mOwner->AddUnit(theMain, false);
  theUnits.clear();
  EXPECT_EQ(KDCollectPlayerUnitsOfClass(320, 1, theUnits, true, true), 1u);
  EXPECT_EQ(theUnits, (Units{theMain}));
  theUnits.clear();
  EXPECT_EQ(KDCollectPlayerUnitsOfClass(320, 1, theUnits, true, false), 3u);
  theUnits.clear();
  EXPECT_EQ(KDCollectPlayerUnitsOfClass(320, 1, theUnits, false, false), 1u);
  // A player number that does not exist gives 0 rather than an error.
  EXPECT_EQ(KDCollectPlayerUnitsOfClass(320, 99, theUnits, true, false), 0u);
  mOwner->ClearPendingUnits();
}

TEST(KDShuffleBySeed, PermutesTheSameWayForTheSameSeed) {
  // Lengths 0 and 1 are included because there is nothing to swap, and the shuffle must neither
  // divide by a zero length nor step outside the list.
  for (const size_t theCount : {0u, 1u, 2u, 3u, 8u, 13u}) {
    for (const uint32_t theSeed : {0u, 1u, 7u, 1000003u}) {
      std::vector<int32_t> theList(theCount);
      std::iota(theList.begin(), theList.end(), 0);
      std::vector<int32_t> theOther = theList;
      KDShuffleBySeed(theList, theSeed);
      KDShuffleBySeed(theOther, theSeed);
      EXPECT_EQ(theList, theOther);
      // Sorting a copy and comparing it with 0..n-1 shows that no element was lost or doubled.
      std::vector<int32_t> theSorted = theList;
      std::sort(theSorted.begin(), theSorted.end());
      std::vector<int32_t> theAll(theCount);
      std::iota(theAll.begin(), theAll.end(), 0);
      EXPECT_EQ(theSorted, theAll) << theCount << " " << theSeed;
    }
  }
  // Three elements, seed 1: a = 1, i = 2: swap 2 and 1; c = 1, swap 1 and 1
  // (same); a = 0, i = 0; a = 0 ends without a swap.
  std::vector<int32_t> theThree{0, 1, 2};
  KDShuffleBySeed(theThree, 1);
  EXPECT_EQ(theThree, (std::vector<int32_t>{0, 2, 1}));
}

/// A search screen of the test's own: it takes every unit, records the
/// order, and says done after a given number.
class RecordingScreen : public KDTargetSearchScreen {
 public:
  RecordingScreen(KDComplexUnit& inSearcher, size_t inEnough) : KDTargetSearchScreen(inSearcher), mEnough(inEnough) {}
  // The candidate is recorded before the limit is checked, so a limit of 2 leaves exactly two
  // entries. Setting mDone tells the gathering to stop; a limit of 100 is never reached in these
  // tests.
  bool Evaluate(KDComplexUnit& inCandidate) override {
    mOrder.push_back(&inCandidate);
    if (mOrder.size() >= mEnough) mDone = 1;
    return true;
  }
  size_t mEnough;
  Units mOrder;
};

TEST_F(KDUnitCollectionTest, TheGatheringOffersNearCellsFirstAndStopsWhenDone) {
  mOwner->mStance[2] = 1;
  // Positions are worked out from the cell size so that the groups fall into chosen cells. With
  // cells of three tiles the searcher stands at 7, 7, the near enemies at 6..8, 9 in the next
  // cell, and the far ones at 12..14, 12.
  const int32_t theCell = mMap->GetComplexUnitTable()->GetCellSize();
  KDComplexUnit* theSearcher = MakePlaced(mSoldier, 2 * theCell + 1, 2 * theCell + 1);
  Units theNear, theFar;
  for (int32_t i = 0; i < 3; ++i) {
    theNear.push_back(MakePlaced(mSoldier, 2 * theCell + i, 3 * theCell, mEnemy));
    theFar.push_back(MakePlaced(mSoldier, 4 * theCell + i, 4 * theCell, mEnemy));
  }
  MakePlaced(mSoldier, 2 * theCell + 2, 2 * theCell + 2);  // own: no candidate
  const KDTileRect theRect{0, 6 * theCell, 0, 6 * theCell};
  URandom theRandom;
  // The seam keeps a plain pointer to this local generator, so it is set back to null before the
  // test ends.
  gSimulationSeam.mSynchronizedRandom = &theRandom;
  RecordingScreen theAll(*theSearcher, 100);
  Units theAccepted;
  EXPECT_EQ(KDGatherTargetCandidates({theSearcher->mTileX, theSearcher->mTileY}, theRect, theAccepted, theAll), 6u);
  ASSERT_EQ(theAll.mOrder.size(), 6u);
  // Near units must come before far ones, but their order among themselves is left open, so this
  // looks for membership and not position.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(std::find(theNear.begin(), theNear.end(), theAll.mOrder[i]), theNear.end()) << i;
  }
  RecordingScreen theTwo(*theSearcher, 2);
  theAccepted.clear();
  EXPECT_EQ(KDGatherTargetCandidates({theSearcher->mTileX, theSearcher->mTileY}, theRect, theAccepted, theTwo), 2u);
  EXPECT_EQ(theTwo.mOrder.size(), 2u);
  // By distance: the near units are offered nearest first and not appended.
  RecordingScreen theByDistance(*theSearcher, 100);
  theAccepted.clear();
  KDGatherTargetCandidatesByDistance(theSearcher->GetPosition2D(), {theSearcher->mTileX, theSearcher->mTileY}, theRect,
                                     theAccepted, theByDistance);
  ASSERT_EQ(theByDistance.mOrder.size(), 6u);
  // The middle near unit stands straight below the searcher, 2 tiles away; its neighbours are one
  // tile to the side, about 2.24 away.
  EXPECT_EQ(theByDistance.mOrder[0], theNear[1]);
  // The three far units; the near ones were offered to the screen but not added to the list.
  EXPECT_EQ(theAccepted.size(), 3u);
  // Allies are candidates only for a searcher with a positive count.
  theSearcher->mTargetState.mTargetCount = 1;
  RecordingScreen theCounting(*theSearcher, 100);
  theAccepted.clear();
  KDGatherTargetCandidates({theSearcher->mTileX, theSearcher->mTileY}, theRect, theAccepted, theCounting);
  // The six enemies and the searcher's own comrade. The searcher itself is not offered, or there
  // would be 8.
  EXPECT_EQ(theCounting.mOrder.size(), 7u);
  gSimulationSeam.mSynchronizedRandom = nullptr;
}

// A building standing in four cells is offered to the search once, by
// both gatherings, and whichever cells come first.
TEST_F(KDUnitCollectionTest, TheGatheringOffersABuildingInSeveralCellsOnce) {
  mOwner->mStance[2] = 1;
  const int32_t theCell = mMap->GetComplexUnitTable()->GetCellSize();
  // With cells of one tile the hall would cover nine cells instead of four. From two tiles up, its
  // tiles 2c-1 to 2c+1 fall into cells 1 and 2 on both axes.
  ASSERT_GE(theCell, 2);
  KDComplexUnit* theSearcher = MakePlaced(mSoldier, 1, 1);
  KDComplexUnit* theHall = MakePlaced(mHall, 2 * theCell - 1, 2 * theCell - 1, mEnemy);  // corner of four cells
  const KDTileRect theRect{0, 4 * theCell, 0, 4 * theCell};
  URandom theRandom;
  gSimulationSeam.mSynchronizedRandom = &theRandom;
  // Different seeds vary the random draws, so the result must not depend on which of the four
  // cells is visited first.
  for (uint32_t theSeed = 1; theSeed < 5; ++theSeed) {
    theRandom.SetSeed(theSeed);
    RecordingScreen theAll(*theSearcher, 100);
    Units theAccepted;
    KDGatherTargetCandidates({theSearcher->mTileX, theSearcher->mTileY}, theRect, theAccepted, theAll);
    EXPECT_EQ(theAll.mOrder, (Units{theHall})) << theSeed;
    EXPECT_EQ(theAccepted, (Units{theHall})) << theSeed;
    RecordingScreen theByDistance(*theSearcher, 100);
    theAccepted.clear();
    // This search starts from the hall's middle tile, not from the searcher, so the hall lies in
    // the starting cell. Near units are not appended by this gathering, which is why the order
    // offered is what gets compared.
    KDGatherTargetCandidatesByDistance({static_cast<float>(2 * theCell), static_cast<float>(2 * theCell)},
                                       {2 * theCell, 2 * theCell}, theRect, theAccepted, theByDistance);
    EXPECT_EQ(theByDistance.mOrder, (Units{theHall})) << theSeed;
  }
  gSimulationSeam.mSynchronizedRandom = nullptr;
}

}  // namespace
