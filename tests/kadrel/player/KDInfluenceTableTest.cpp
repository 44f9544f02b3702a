// The influence grid: regions, entries clamped at 0, rectangle sums and the
// enemy sums by hostility.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kadrel/player/KDInfluenceTable.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"

// Checks a grid that sums unit influence per player in square regions of nine tiles, with one more
// layer, at the index equal to the player count, for the total. Influence goes in and out by tile
// and is read back by region, by rectangle of regions or tiles, or at one tile. Each test builds
// its own table; the hostility test also registers players in gWorld and has to take them out
// again.
TEST(KDInfluenceTable, RegionsCoverTheMap) {
  struct Case {
    int32_t mTiles;
    int32_t mRegions;
  };
  // Tiles / 9 rounded up: 63 gives exactly 7, while the one tile over in 64 or 10 needs a region
  // more.
  const Case theCases[] = {{64, 8}, {63, 7}, {9, 1}, {10, 2}, {0, 0}};
  for (const Case& theCase : theCases) {
    KDInfluenceTable theTable(theCase.mTiles, 3);
    EXPECT_EQ(theTable.GetRegionsX(), theCase.mRegions) << theCase.mTiles;
    EXPECT_EQ(theTable.GetRegionsY(), theCase.mRegions) << theCase.mTiles;
  }
  KDInfluenceTable theTable(64, 3);
  theTable.AddUnitInfluence(1, 4, 63, 0);
  EXPECT_EQ(theTable.GetRegionValue(1, 7, 0), 4);
  EXPECT_EQ(theTable.GetRegionValue(3, 7, 0), 4);  // the total
  EXPECT_EQ(theTable.GetRegionValue(1, 8, 0), 0);
}

TEST(KDInfluenceTable, EntriesNeverFallBelowZero) {
  KDInfluenceTable theTable(18, 3);
  theTable.AddUnitInfluence(1, 5, 2, 2);
  theTable.AddUnitInfluence(2, 3, 2, 2);
  theTable.RemoveUnitInfluence(1, 9, 2, 2);
  EXPECT_EQ(theTable.GetRegionValue(1, 0, 0), 0);
  EXPECT_EQ(theTable.GetRegionValue(3, 0, 0), 0);  // 8 − 9, clamped on its own
  // The total is now 0 although player 2 still holds 3, so after a clamp it need not equal the sum
  // of the players.
  EXPECT_EQ(theTable.GetRegionValue(2, 0, 0), 3);
  // Off the grid, negative tiles and unknown players change nothing.
  for (const U2DPoint& theTile : {U2DPoint{18, 0}, U2DPoint{0, 27}, U2DPoint{-1, 0}}) {
    theTable.AddUnitInfluence(1, 5, theTile.mX, theTile.mY);
  }
  // With three players, index 3 is the total's layer and must be refused as a player number.
  theTable.AddUnitInfluence(3, 5, 0, 0);
  theTable.AddUnitInfluence(-1, 5, 0, 0);
  EXPECT_EQ(theTable.GetPlayerInfluenceInRect(3, U2DRectangle{1, 0, 1, 0}), 0);
}

TEST(KDInfluenceTable, RectangleSums) {
  KDInfluenceTable theTable(27, 3);  // 3 × 3 regions
  theTable.AddUnitInfluence(1, 2, 0, 0);
  theTable.AddUnitInfluence(1, 3, 26, 26);
  theTable.AddUnitInfluence(2, 7, 13, 13);
  struct Case {
    U2DRectangle mRegions;  ///< greatest y, least x, greatest x, least y
    int32_t mPlayerOne;
    int32_t mOthersOfOne;
  };
  // Bounds past the grid are cut to it, so -3 to 5 equals the whole grid; the last case has least
  // x 2 above greatest x 1 and is empty.
  const Case theCases[] = {
      {{2, 0, 2, 0}, 5, 7},   {{0, 0, 0, 0}, 2, 0}, {{1, 1, 1, 1}, 0, 7},
      {{5, -3, 5, -3}, 5, 7}, {{9, 3, 9, 3}, 0, 0}, {{2, 2, 1, 0}, 0, 0},
  };
  for (const Case& theCase : theCases) {
    EXPECT_EQ(theTable.GetPlayerInfluenceInRect(1, theCase.mRegions), theCase.mPlayerOne);
    EXPECT_EQ(theTable.GetOthersInfluenceInRect(1, theCase.mRegions), theCase.mOthersOfOne);
  }
}

TEST(KDInfluenceTable, EnemySumsFollowHostility) {
  std::vector<std::unique_ptr<KDPlayer>> thePlayers;
  for (uint32_t i = 1; i <= 3; ++i) {
    thePlayers.push_back(std::make_unique<KDPlayer>(i));
    gWorld.mPlayers[i] = thePlayers.back().get();
  }
  thePlayers[0]->mStance[3] = 0;  // 1 is at peace with 3
  KDInfluenceTable theTable(18, 4);
  theTable.AddUnitInfluence(0, 1, 0, 0);
  theTable.AddUnitInfluence(1, 10, 0, 0);
  theTable.AddUnitInfluence(2, 100, 0, 0);
  theTable.AddUnitInfluence(3, 1000, 9, 0);
  const U2DRectangle theAll{1, 0, 1, 0};
  // The flag adds player 0: 1 + 100, without the 1000 of player 3, who is at peace.
  EXPECT_EQ(theTable.GetEnemyInfluenceInRect(1, theAll, true), 101);
  EXPECT_EQ(theTable.GetEnemyInfluenceInRect(1, theAll, false), 100);
  EXPECT_EQ(theTable.GetEnemyInfluenceInRect(2, theAll, false), 1010);
  EXPECT_EQ(theTable.GetEnemyInfluenceAt(2, U2DPoint{10, 3}, false), 1000);
  EXPECT_EQ(theTable.GetEnemyInfluenceAt(2, U2DPoint{3, 3}, true), 11);
  // A player that does not exist has no enemies.
  EXPECT_EQ(theTable.GetEnemyInfluenceInRect(5, theAll, true), 0);
  EXPECT_EQ(theTable.GetEnemyInfluenceInRect(-1, theAll, true), 0);
  // gWorld keeps plain pointers, which would dangle once thePlayers is destroyed.
  for (uint32_t i = 1; i <= 3; ++i) gWorld.mPlayers[i] = nullptr;
}

TEST(KDInfluenceTable, TileRectangleSumsCoverEveryTouchedCell) {
  KDInfluenceTable theTable(64, 3);
  theTable.AddUnitInfluence(1, 5, 8, 8);     // cell (0, 0)
  theTable.AddUnitInfluence(1, 7, 9, 9);     // cell (1, 1)
  theTable.AddUnitInfluence(1, 11, 40, 40);  // cell (4, 4)
  theTable.AddUnitInfluence(2, 13, 9, 0);    // another player
  EXPECT_EQ(theTable.SumInRectangle(1, 8, 9, 8, 9), 12);  // both ends included
  EXPECT_EQ(theTable.SumInRectangle(1, -20, 8, -20, 8), 5);  // low bounds from 0
  // Whole cells count: tiles 10 to 17 lie in cell 1, so the 7 placed on tile 9 is included.
  EXPECT_EQ(theTable.SumInRectangle(1, 10, 17, 10, 17), 7);
  EXPECT_EQ(theTable.SumInRectangle(1, 0, 63, 0, 63), 23);
  // A plain -1 / 9 gives 0 in C++, which would wrongly take in cell (0, 0) and its 5.
  EXPECT_EQ(theTable.SumInRectangle(1, -9, -1, 0, 63), 0);
  EXPECT_EQ(theTable.SumInRectangle(2, 0, 63, 0, 63), 13);
}
