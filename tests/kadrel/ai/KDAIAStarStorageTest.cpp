// Storages: the open window and its refill, partial clearing of the grids,
// sparse cells, flood result grids, path read-back and the node pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kadrel/ai/KDAIAStarFastStorage.h"
#include "kadrel/ai/KDAIAStarFloodStorage.h"
#include "kadrel/ai/KDAIAStarStorage.h"
#include "KDAIAStarFixtures.h"

namespace {

// The cost is written before AddToOpen because the storage files a node by that value, into the
// window or a bucket. The storage holds the node until a pop or extraction hands it to the caller.
KDAIAStarNode* OpenNode(KDAIAStarStorage& ioStorage, int32_t inX, int32_t inY, uint32_t inCost) {
  KDAIAStarNode* theNode = ioStorage.AllocateNode(inX, inY);
  theNode->mTotalCost = inCost;
  ioStorage.AddToOpen(theNode);
  return theNode;
}

}  // namespace

TEST(KDAIAStarStorage, PopBestOpenOnEmptyIsNull) {
  KDAIAStarStorage theStorage;
  theStorage.SetUp(8, 8);
  // Null is the end signal for an empty open set, and the draining loop in the refill test depends
  // on it to stop.
  EXPECT_EQ(theStorage.PopBestOpen(), nullptr);
  EXPECT_TRUE(theStorage.IsOpenSetEmpty());
}

TEST(KDAIAStarStorage, FewOpenNodesAllMoveIntoTheWindowInCostOrder) {
  KDAIAStarStorage theStorage;
  theStorage.SetUp(16, 16);
  const uint32_t theCosts[] = {50, 20, 40, 20, 90, 10};
  // Nodes lie on the diagonal, so a cost's index is also its tile: the cost 10 sits on (5, 5), and
  // the two 20s on (1, 1) and (3, 3).
  for (int32_t i = 0; i < 6; ++i) OpenNode(theStorage, i, i, theCosts[i]);
  KDAIAStarNode* theFirst = theStorage.PopBestOpen();
  ASSERT_NE(theFirst, nullptr);
  EXPECT_EQ(theFirst->mTotalCost, 10u);
  EXPECT_EQ(theStorage.GetWindowLength(), 5u);
  std::vector<uint32_t> theOrder;
  for (const KDAIAStarNode* theNode : theStorage.GetWindowInOrder()) theOrder.push_back(theNode->mTotalCost);
  EXPECT_EQ(theOrder, (std::vector<uint32_t>{20, 20, 40, 50, 90}));
  // Popping clears the tile's open flag at once, while a node that merely moved into the window,
  // such as (1, 1), still counts as open.
  EXPECT_EQ(theStorage.GetTileFlags(5, 5) & kkdaiCellOpen, 0);
  EXPECT_NE(theStorage.GetTileFlags(1, 1) & kkdaiCellOpen, 0);
  // A popped node is in neither set, so the test has to give it back to the pool itself.
  theStorage.ReleaseNode(theFirst);
}

TEST(KDAIAStarStorage, RefillKeepsTheFifteenCheapestAndInsertionGoesBeforeEqualCosts) {
  KDAIAStarStorage theStorage;
  theStorage.SetUp(64, 64);
  // Costs run from 100 to 129, so the fifteen cheapest are 100 to 114. Once 100 is popped, 114 is
  // the window's tail, which the next two insertions are measured against.
  for (int32_t i = 0; i < 30; ++i) OpenNode(theStorage, i, 0, static_cast<uint32_t>(100 + i));
  KDAIAStarNode* theBest = theStorage.PopBestOpen();
  EXPECT_EQ(theBest->mTotalCost, 100u);
  EXPECT_EQ(theStorage.GetWindowLength(), 14u);  // 15 kept, one taken
  // Equal to the window's tail: into the window, before the equal node.
  KDAIAStarNode* theEqual = OpenNode(theStorage, 40, 1, 114);
  EXPECT_EQ(theStorage.GetWindowLength(), 15u);
  const std::vector<KDAIAStarNode*> theWindow = theStorage.GetWindowInOrder();
  // The window ascends, so this finds the front one of the two nodes costing 114. Had the new node
  // gone in behind its equal, the search would stop at the older one from (14, 0).
  const auto theFirstOf114 = std::find_if(theWindow.begin(), theWindow.end(),
                                          [](const KDAIAStarNode* inNode) { return inNode->mTotalCost >= 114; });
  ASSERT_NE(theFirstOf114, theWindow.end());
  EXPECT_EQ(*theFirstOf114, theEqual);
  // Dearer than the tail: into a bucket, found again after the window empties.
  OpenNode(theStorage, 41, 1, 5000);
  EXPECT_EQ(theStorage.GetWindowLength(), 15u);
  std::vector<uint32_t> theCosts;
  while (KDAIAStarNode* thePopped = theStorage.PopBestOpen()) {
    theCosts.push_back(thePopped->mTotalCost);
    theStorage.ReleaseNode(thePopped);
  }
  // Thirty nodes minus the popped best plus the two later ones make 31. The sorted check then
  // shows that order holds across window refills, not just inside one window.
  ASSERT_EQ(theCosts.size(), 31u);
  EXPECT_TRUE(std::is_sorted(theCosts.begin(), theCosts.end()));
  EXPECT_EQ(theCosts.back(), 5000u);
  theStorage.ReleaseNode(theBest);
}

TEST(KDAIAStarStorage, FindAndUpdateOpenNodes) {
  KDAIAStarStorage theStorage;
  theStorage.SetUp(16, 16);
  // Twenty nodes fill row 0 and the first four tiles of row 1, with costs falling from 200 to 181.
  // Tile (3, 0) is index 3 and so costs 197.
  for (int32_t i = 0; i < 20; ++i) OpenNode(theStorage, i % 16, i / 16, static_cast<uint32_t>(200 - i));
  KDAIAStarNode* theNode = theStorage.FindOpen(3, 0);
  ASSERT_NE(theNode, nullptr);
  EXPECT_EQ(theNode->mTotalCost, 197u);
  EXPECT_EQ(theStorage.FindOpen(3, 5), nullptr);
  // At 197 sixteen open nodes were cheaper, 181 to 196. Changing the field alone does not move the
  // node, so UpdateOpenNode must follow for the storage to place it by its new cost.
  theNode->mTotalCost = 1;
  theStorage.UpdateOpenNode(theNode);
  EXPECT_EQ(theStorage.PopBestOpen(), theNode);
  // The node is popped before it is closed. From then on its tile answers to FindClosed and no
  // longer to FindOpen.
  theStorage.AddToClosed(theNode);
  EXPECT_EQ(theStorage.FindClosed(3, 0), theNode);
  EXPECT_EQ(theStorage.FindOpen(3, 0), nullptr);
}

TEST(KDAIAStarStorage, NearestExtractionByManhattanDistance) {
  KDAIAStarStorage theStorage;
  theStorage.SetUp(16, 16);
  OpenNode(theStorage, 1, 1, 10);
  OpenNode(theStorage, 9, 9, 10);
  KDAIAStarNode* theNear = OpenNode(theStorage, 6, 5, 10);
  // All costs are equal, so only distance decides: (6, 5) is 1 + 2 = 3 away, (9, 9) is 4 and (1,
  // 1) is 12. Extraction also takes the node out of the open set.
  EXPECT_EQ(theStorage.ExtractNearestOpen({7, 7}), theNear);
  EXPECT_EQ(theStorage.GetTileFlags(6, 5) & kkdaiCellOpen, 0);
  EXPECT_EQ(theStorage.ExtractNearestClosed({7, 7}), nullptr);
  theStorage.ReleaseNode(theNear);
}

TEST(KDAIAStarStorage, PathReadBack) {
  KDAIAStarStorage theStorage;
  theStorage.SetUp(8, 8);
  int32_t theX = -1;
  int32_t theY = -1;
  // With no result node set the call returns false and leaves the outputs alone, which the −1
  // makes visible.
  EXPECT_FALSE(theStorage.GetFirstPathPoint(theX, theY));
  EXPECT_EQ(theX, -1);
  KDAIAStarNode* theStart = theStorage.AllocateNode(2, 3);
  theStorage.AddToClosed(theStart);
  theStorage.SetResultNode(theStart);
  ASSERT_TRUE(theStorage.GetFirstPathPoint(theX, theY));
  EXPECT_EQ((U2DPoint{theX, theY}), (U2DPoint{2, 3}));
  // The result node has no parent, so the path is that single tile and there is no next point.
  EXPECT_FALSE(theStorage.GetNextPathPoint(theX, theY));
}

TEST(KDAIAStarStorage, BoundedStorageStartsEverySearchClearIncludingTheLastRow) {
  // The bounded storage keeps its cells in blocks made on first touch like
  // the unit path storage: a new search sees no mark of the last one, in the
  // map's last row and column too, nor one written without touching a tile.
  KDAIAStarBoundedStorage theStorage;
  ASSERT_TRUE(theStorage.HasSparseCells());
  theStorage.SetUp(32, 32);
  theStorage.SetTilePassability(31, 31, false);
  theStorage.SetTilePassability(30, 31, true);
  theStorage.SetTilePassability(31, 28, true);
  theStorage.SetCellFlags(theStorage.CellOf(20, 20), kkdaiCellBlocked);
  KDAIAStarNode* theNode = theStorage.AllocateNode(31, 30);
  theStorage.AddToClosed(theNode);
  EXPECT_EQ(theStorage.FindClosed(31, 30), theNode);
  // Setting up again with the same size is what begins a new search. It must drop the closed node
  // as well as the flags.
  theStorage.SetUp(32, 32);
  for (int32_t x = 0; x < 32; ++x) {
    for (int32_t y = 0; y < 32; ++y) EXPECT_EQ(theStorage.GetTileFlags(x, y), 0) << x << "," << y;
  }
  EXPECT_EQ(theStorage.FindClosed(31, 30), nullptr);
  // A size change fits the cells to it.
  theStorage.SetUp(16, 16);
  EXPECT_EQ(theStorage.GetCellCount(), 16u * 16u);
  EXPECT_EQ(theStorage.GetTileFlags(15, 15), 0);
}

TEST(KDAIAStarStorage, SparseCellsStartEverySearchClearAndHoldOnlyTouchedBlocks) {
  KDAIAStarStorage theStorage;
  ASSERT_TRUE(theStorage.HasSparseCells());
  theStorage.SetUp(512, 512);
  // SetUp alone makes no blocks, even for 262,144 cells; they appear as tiles are written.
  EXPECT_EQ(theStorage.GetCellBlocksInUse(), 0u);
  theStorage.SetTilePassability(511, 511, false);
  theStorage.SetTilePassability(0, 0, true);
  KDAIAStarNode* theNode = theStorage.AllocateNode(0, 1);
  theStorage.AddToClosed(theNode);
  EXPECT_EQ(theStorage.GetCellBlocksInUse(), 2u);  // (0, 0) and (0, 1) share a block
  EXPECT_EQ(theStorage.GetTileFlags(511, 511), kkdaiCellBlocked);
  EXPECT_EQ(theStorage.FindClosed(0, 1), theNode);
  EXPECT_EQ(theStorage.FindOpen(0, 1), nullptr);
  EXPECT_EQ(theStorage.FindClosed(1, 0), nullptr);  // a cell of no block
  // The next search sees none of it, and the node went back to the pool.
  const uint32_t theLent = KDAIAStarNodePool<KDAIAStarNode>::Get().GetLentCount();
  // The closed node goes back to the pool here, so theNode must not be used after this call. The
  // lent count is read beforehand to show the drop of exactly one.
  theStorage.SetUp(512, 512);
  EXPECT_EQ(KDAIAStarNodePool<KDAIAStarNode>::Get().GetLentCount(), theLent - 1);
  EXPECT_EQ(theStorage.GetCellBlocksInUse(), 0u);
  EXPECT_EQ(theStorage.GetTileFlags(511, 511), 0);
  EXPECT_EQ(theStorage.GetTileFlags(0, 0), 0);
  EXPECT_EQ(theStorage.FindClosed(0, 1), nullptr);
  // Cells outside the grid answer nothing and hold nothing.
  EXPECT_EQ(theStorage.GetCellFlags(512u * 512u), 0);
  // The last valid index is 512 * 512 - 1 = 262143, so this one is the first past the grid.
  EXPECT_EQ(theStorage.GetCellNode(512u * 512u), nullptr);
}

TEST(KDAIAStarStorage, FloodResultGridSurvivesFloodsUntilTheSizeChanges) {
  KDAIAStarContinentStorage theStorage;
  theStorage.SetUp(8, 8);
  theStorage.ResultAt(7, 7) = KDAIAStarContinentCell{2, 9};
  theStorage.SetTilePassability(7, 7, true);
  theStorage.SetTilePassability(0, 0, true);
  // The area is set before SetUp, which uses it to choose the flags to clear. Results are kept
  // apart from flags, so the cell at (7, 7) keeps its result although its flag is wiped.
  theStorage.SetAreaRectangle(U2DRectangle{7, 7, 7, 7});
  theStorage.SetUp(8, 8);
  EXPECT_EQ(theStorage.GetResult(7, 7), (KDAIAStarContinentCell{2, 9}));
  EXPECT_EQ(theStorage.GetTileFlags(7, 7), 0);                   // inside the area, cleared
  EXPECT_EQ(theStorage.GetTileFlags(0, 0), kkdaiCellPassable);  // outside it, kept
  // Going from 8 to 9 tiles a side discards the results, and the cell reads as a default one
  // again.
  theStorage.SetUp(9, 9);
  EXPECT_EQ(theStorage.GetResult(7, 7), KDAIAStarContinentCell{});
}

TEST(KDAIAStarNodePool, ReusedRecordsComeBackZeroed) {
  KDAIAStarStorage theStorage;
  theStorage.SetUp(4, 4);
  KDAIAStarNode* theNode = theStorage.AllocateNode(1, 2);
  theNode->mTotalCost = 77;
  // Pointing the node at itself leaves a stale parent behind, so a record that was not zeroed on
  // reuse would show it.
  theNode->mParent = theNode;
  // The pool is shared by every storage of this node type, so its counters are compared with an
  // earlier reading, not with fixed numbers.
  const uint64_t theReused = KDAIAStarNodePool<KDAIAStarNode>::Get().GetReusedCount();
  theStorage.ReleaseNode(theNode);
  KDAIAStarNode* theAgain = theStorage.AllocateNode(3, 3);
  EXPECT_EQ(theAgain, theNode);
  EXPECT_EQ(KDAIAStarNodePool<KDAIAStarNode>::Get().GetReusedCount(), theReused + 1);
  EXPECT_EQ(theAgain->mParent, nullptr);
  EXPECT_EQ(theAgain->mNext, nullptr);
  EXPECT_EQ(theAgain->mTotalCost, 0u);
  EXPECT_EQ(theAgain->mX, 3);
  theStorage.ReleaseNode(theAgain);
}

TEST(KDAIAStarNodePool, ResetGivesEveryNodeBack) {
  const uint32_t theLent = KDAIAStarNodePool<KDAIAStarNode>::Get().GetLentCount();
  {
    KDAIAStarStorage theStorage;
    theStorage.SetUp(8, 8);
    for (int32_t i = 0; i < 8; ++i) {
      KDAIAStarNode* theNode = theStorage.AllocateNode(i, 1);
      theNode->mTotalCost = static_cast<uint32_t>(i);
      if (i % 2 == 0) theStorage.AddToOpen(theNode); else theStorage.AddToClosed(theNode);
    }
    // Four nodes are open and four closed; the current node is in neither set, which makes nine.
    // Reset has to return that one too.
    theStorage.SetCurrentNode(theStorage.AllocateNode(0, 0));
    EXPECT_EQ(KDAIAStarNodePool<KDAIAStarNode>::Get().GetLentCount(), theLent + 9);
    // Reset is called while the storage is still alive, so the count checks Reset itself and not
    // the destructor.
    theStorage.Reset();
    EXPECT_EQ(KDAIAStarNodePool<KDAIAStarNode>::Get().GetLentCount(), theLent);
  }
}

TEST(KDAIAStarNodePool, SearchesBorrowWholeBlocksAndThePoolStopsGrowing) {
  KDAIAStarNodePool<KDAIAStarNode>& thePool = KDAIAStarNodePool<KDAIAStarNode>::Get();
  // Both baselines are read before the search object exists, so anything it borrows counts as a
  // difference.
  const uint32_t theBlocksLent = thePool.GetBlocksLent();
  const uint32_t theLent = thePool.GetLentCount();
  std::vector<std::string> theRows(32, std::string(32, '.'));
  theRows[0][0] = 'S';
  theRows[31][31] = 'T';
  // The wall covers x 0 to 29 of row 16, leaving a gap at 30 and 31. The route must go round by
  // the right edge, which makes the search spread and use more nodes.
  for (int32_t x = 0; x < 30; ++x) theRows[16][static_cast<size_t>(x)] = '#';
  KDTestSearch theSearch(theRows);
  theSearch.mMachine.SetTileCap(5000);
  size_t theBlocksAfterFirst = 0;
  std::vector<U2DPoint> theFirstPath;
  for (int32_t theRun = 0; theRun < 12; ++theRun) {
    theSearch.mMachine.AbandonSearch();
    RunToEnd(theSearch.mMachine);
    const std::vector<U2DPoint> thePath = PathOf(theSearch.mMachine);
    if (theRun == 0) {
      // The first run sets the pool's size for this search; the eleven later runs must fit in the
      // same blocks.
      theBlocksAfterFirst = thePool.GetBlockCount();
      theFirstPath = thePath;
      // A search of this size needs several blocks.
      EXPECT_GT(thePool.GetBlocksLent(), theBlocksLent + 1);
    }
    // The next search gives the last one's blocks back and borrows them again.
    EXPECT_EQ(thePool.GetBlockCount(), theBlocksAfterFirst) << theRun;
    // An identical path on each run shows that reused records carry nothing over from the previous
    // search.
    EXPECT_EQ(thePath, theFirstPath) << theRun;
    EXPECT_EQ(thePath.back(), (U2DPoint{31, 31}));
  }
  // The machine still holds the last run's blocks, so it is reset before the counts are compared
  // with the baselines.
  theSearch.mMachine.Reset();
  EXPECT_EQ(thePool.GetBlocksLent(), theBlocksLent);
  EXPECT_EQ(thePool.GetLentCount(), theLent);
}
