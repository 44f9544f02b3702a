// The chokepoint finder: block grid, owner diffusion, meeting marks and the
// flood of the marked tiles into chokepoints.
#include "kadrel/ai/KDAIChokePointFinder.h"

#include <algorithm>
#include <memory>

#include "kadrel/ai/KDAIAStarChokePointGoal.h"
#include "kadrel/ai/KDAIChokePoint.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/map/KDMap.h"

// Turns obstacles into chokepoints by spreading their owners over open ground and flooding the
// tiles where owners meet. FindChokePoints drives the order: PrepareGrids empties the block grid,
// BuildBlockGrid fills it along with the owners, DiffusionPass updates owners and marks, and
// BuildChokePointsFromMarks reads the marks before ReleaseGrids drops them. The three grids are
// shared state, indexed x times size plus y.
void KDAIChokePointFinder::PrepareGrids(int32_t inSize) {
  mSize = std::max(inSize, 0);
  const size_t theCells = static_cast<size_t>(mSize) * static_cast<size_t>(mSize);
  mBlockGrid.clear();
  mOwnerGrid.assign(theCells, 0);
  mMarkGrid.assign(theCells, 0);
}

void KDAIChokePointFinder::ReleaseGrids() {
  mBlockGrid = {};
  mOwnerGrid = {};
  mMarkGrid = {};
}

void KDAIChokePointFinder::FindChokePoints(KDMap& inMap, int32_t inPasses) {
  const int32_t theSize = inMap.GetTilesPerSide();
  const size_t theCells = static_cast<size_t>(std::max(theSize, 0)) * static_cast<size_t>(std::max(theSize, 0));
  std::vector<int32_t> thePrevious(theCells, 0);
  std::vector<int32_t> theCurrent(theCells, 0);
  PrepareGrids(theSize);
  BuildBlockGrid(inMap, thePrevious);
  // Runs inPasses - 1 passes. The first can mark nothing, since open tiles have no owner yet, so
  // marks need inPasses of at least 3.
  for (int32_t k = inPasses - 1; k >= 1; --k) {
    // Fresh copy each round: DiffusionPass recognises obstacles by kBlocked in this grid and
    // overwrites the open interior cells.
    BuildBlockGrid(inMap, theCurrent);
    DiffusionPass(thePrevious, theCurrent, theSize, theSize, k == inPasses - 1);
    thePrevious = theCurrent;
  }
  mGridWidth = theSize;
  mGridHeight = theSize;
  // Must run before ReleaseGrids, as GetMark answers 0 for a released grid and no flood would
  // start.
  BuildChokePointsFromMarks(inMap);
  ReleaseGrids();
}

// The continent is tested before the trees, so a tree on a tile of a blocking continent gets that
// continent's serial.
bool KDAIChokePointFinder::IsBlockingTile(const RTSTile* inTile, int32_t inX, int32_t inY, int32_t& outOwner) const {
  outOwner = 0;
  if (inTile == nullptr) {
    outOwner = -1;
    return true;
  }
  const KDAIContinent* theContinent = gContinentManager.GetContinentAtTile(inX, inY);
  if (theContinent != nullptr && theContinent->GetKind() != kkdaickLand && theContinent->GetKind() != kkdaickCliff) {
    outOwner = theContinent->GetSerial();
    return true;
  }
  if (mTrees == nullptr || mTrees->GetTreeVarietyOnTile(inTile) == 0) return false;
  const KDAIArea* theForest = mTrees->GetForestAtPoint(inX, inY);
  if (theForest == nullptr) {
    outOwner = theContinent != nullptr ? theContinent->GetSerial() : 0;
  } else if (theForest->GetPointCount() > kSmallForestTiles) {
    outOwner = theForest->GetSerial();
  }
  return true;
}

void KDAIChokePointFinder::BuildBlockGrid(const KDMap& inMap, std::vector<int32_t>& outCopy) {
  // An empty block grid is the signal to build; later calls in the same run only copy.
  if (mBlockGrid.empty()) {
    const size_t theCells = static_cast<size_t>(mSize) * static_cast<size_t>(mSize);
    mBlockGrid.assign(theCells, 0);
    if (mOwnerGrid.size() != theCells) mOwnerGrid.assign(theCells, 0);
    for (int32_t theX = mSize - 1; theX >= 0; --theX) {
      for (int32_t theY = mSize - 1; theY >= 0; --theY) {
        const size_t theCell = static_cast<size_t>(theX) * static_cast<size_t>(mSize) + static_cast<size_t>(theY);
        int32_t theOwner = 0;
        const bool theBlocking = IsBlockingTile(inMap.GetTile(theX, theY), theX, theY, theOwner);
        mOwnerGrid[theCell] = theBlocking ? theOwner : 0;
        mBlockGrid[theCell] = theBlocking ? kBlocked : 0;
      }
    }
  }
  outCopy = mBlockGrid;
}

void KDAIChokePointFinder::DiffusionPass(const std::vector<int32_t>& inPrevious, std::vector<int32_t>& ioCurrent,
                                         int32_t inWidth, int32_t inHeight, bool inFirstPass) {
  // New marks go into a copy, so a mark made in this pass can't spread further in the same scan.
  // Marks widen by at most one tile per pass.
  std::vector<uint8_t> theMarks = mMarkGrid;
  const auto CellOf = [inWidth](int32_t inX, int32_t inY) {
    return static_cast<size_t>(inX) * static_cast<size_t>(inWidth) + static_cast<size_t>(inY);
  };
  // The outermost rows and columns are left out so that the 3 × 3 block stays inside the grid.
  for (int32_t theX = 1; theX <= inWidth - 2; ++theX) {
    for (int32_t theY = 1; theY <= inHeight - 2; ++theY) {
      const size_t p = CellOf(theX, theY);
      if (ioCurrent[p] == kBlocked) continue;
      int32_t theSum = 0;
      int32_t theCount = 0;
      int32_t theOwner = 0;
      bool theMeeting = false;
      for (int32_t theQx = theX - 1; theQx <= theX + 1; ++theQx) {
        for (int32_t theQy = theY - 1; theQy <= theY + 1; ++theQy) {
          const size_t q = CellOf(theQx, theQy);
          const int32_t theValue = inPrevious[q];
          // Obstacles feed the mean in the first pass only: three blocked neighbours give 3 × 54 /
          // 9 = 18. Later passes average open cells alone.
          if (theValue != kBlocked || inFirstPass) {
            theSum += theValue;
            ++theCount;
          }
          // Cells the spread has not reached have no say in ownership, but blocked ones still do
          // in later passes.
          if (theValue == 0) continue;
          theOwner = mOwnerGrid[q];
          if (theOwner != 0 && mOwnerGrid[p] != 0 && (mMarkGrid[q] != 0 || theOwner != mOwnerGrid[p])) {
            theMeeting = true;
          }
        }
      }
      if (theMeeting) theMarks[p] = 1;
      // An owner once set stays. The one taken is that of the last nonzero cell in scan order.
      if (theSum != 0 && mOwnerGrid[p] == 0) mOwnerGrid[p] = theOwner;
      // Integer division lets the spread die out: a lone neighbour of 6 gives 6 / 9 = 0.
      ioCurrent[p] = theCount != 0 ? theSum / theCount : 0;
    }
  }
  mMarkGrid.swap(theMarks);
}

void KDAIChokePointFinder::BuildChokePointsFromMarks(KDMap& inMap) {
  auto theMachine = std::make_unique<KDAIChokePointSearchMachine>(KDAIAStarChokePointGoal::kMachineType, &inMap);
  theMachine->SetDiagonalMoves(KDAIAStarDiagonals::kNone);
  KDAIAStarChokePointGoal& theGoal = theMachine->GetGoal();
  theGoal.SetFinder(this);
  theMachine->GetStorage().SetUp(mSize, mSize);
  for (int32_t theX = mSize - 1; theX >= 0; --theX) {
    for (int32_t theY = mSize - 1; theY >= 0; --theY) {
      const uint32_t theCell = static_cast<uint32_t>(theX) * static_cast<uint32_t>(mSize) + static_cast<uint32_t>(theY);
      if (GetMark(theCell) == 0 || GetBlock(theCell) == kBlocked) continue;
      // A tile with a stored result is not used as a start again.
      if (theMachine->GetStorage().GetResult(theX, theY) != 0) continue;
      theMachine->SetStartPoint(theX, theY);
      theMachine->Run();
      theGoal.MarkFloodedTiles();
      theGoal.CreateChokePoint();
    }
  }
  std::vector<KDAIChokePoint*>& theTable = gContinentManager.GetChokePoints();
  // The former chokepoints are unregistered while their pointers are still valid, then deleted.
  for (KDAIChokePoint* theOld : theTable) {
    if (theOld == nullptr) continue;
    gContinentManager.UnregisterArea(theOld);
    delete theOld;
  }
  // A next id of 4 gives four null slots, 0 to 3.
  theTable.assign(theGoal.GetNextChokePointId(), nullptr);
  for (auto& [theId, theChokePoint] : theGoal.GetChokePoints()) {
    // Ends the ownership held by the goal's table, so the clear below does not delete the
    // chokepoint.
    KDAIChokePoint* theOwned = theChokePoint.release();
    theOwned->SetSerial(gContinentManager.NextAreaSerial());
    gContinentManager.RegisterChokePoint(theOwned);
  }
  theGoal.GetChokePoints().clear();
}
