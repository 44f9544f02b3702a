// Long searches on generated 512 × 512 maps (open, 10 % and 25 % random
// obstacles, a maze, rooms) for each machine kind the path manager runs:
// sliced unit paths and bounded searches over the tiles, and routes over a
// graph of regions (one per 4 × 4 tiles with an open tile, linked to its
// eight neighbours); beside the tile storage's earlier form (the
// differential tests' reference) and a plain textbook A* with the same costs
// and estimate. One iteration is one search of a fixed seeded list; the
// time per iteration is the time per search.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "kadrel/ai/KDAIAStarBoundedPathGoal.h"
#include "kadrel/ai/KDAIAStarFastStorage.h"
#include "kadrel/ai/KDAIAStarGraphMachine.h"
#include "kadrel/ai/KDAIAStarPathGraphGoal.h"
#include "kadrel/ai/KDAIAStarMachine.h"
#include "kadrel/ai/KDAIAStarPathfindingGoal.h"
#include "tests/kadrel/ai/KDAIAStarOracleStorage.h"

namespace {

// Times complete path searches by five different searchers on the same generated maps and the same
// start and target pairs. BM_AStarLongPath builds both from fixed seeds and picks the searcher
// from its first argument: tile machines see the map through BenchUnit, the route machine sees it
// condensed into a BenchGraph, and TextbookAStar reads it directly. A reused machine must drop its
// last search before it gets new end points, then run, then give its path. The expansions are
// summed over the iterations and become the counters.
struct BenchMap {
  int32_t mSize = 0;
  std::vector<uint8_t> mBlocked;  // x + y × size
  int32_t GetTilesPerSide() const { return mSize; }
  bool IsOpen(int32_t inX, int32_t inY) const { return mBlocked[static_cast<size_t>(inX + inY * mSize)] == 0; }
};

// Reduces a unit to the map's open and blocked tiles: no occupants, no covered tiles, every tile
// clear. Holds the map by reference, so the map must outlive it.
class BenchUnit : public KDAIPathUnitQuery {
 public:
  explicit BenchUnit(const BenchMap& inMap) : mMap(inMap) {}
  KDAIPathUnitProfile GetProfile() const override { return {}; }
  bool IsTilePassable(int32_t inX, int32_t inY) const override { return mMap.IsOpen(inX, inY); }
  void GetOccupants(int32_t, int32_t, std::vector<KDAIPathOccupant>&) const override {}
  bool IsClearTile(int32_t, int32_t) const override { return true; }
  bool CanStandOnTile(int32_t inX, int32_t inY) const override { return mMap.IsOpen(inX, inY); }
  void GetBlockedTiles(std::vector<U2DPoint>&) const override {}
  void GetCoveredTiles(std::vector<U2DPoint>&) const override {}
  void GetNavalBlockingTiles(std::vector<U2DPoint>&) const override {}

 private:
  const BenchMap& mMap;
};

enum MapKind { kOpen = 0, kRandom10 = 1, kRandom25 = 2, kMaze = 3, kRooms = 4 };
enum MachineKind { kUnitPaths = 0, kBounded = 1, kRoutes = 2, kEarlierStorage = 3, kTextbook = 4 };

/// A deterministic generator for maps and queries.
struct Sequence {
  uint32_t mState;
  // The state wraps at 32 bits. Its low bits are weak, the lowest one simply alternating as both
  // constants are odd, so the bottom eight are dropped and 24 bits come back.
  uint32_t Next() {
    mState = mState * 1664525u + 1013904223u;
    return mState >> 8;
  }
};

// Each random kind draws once per tile in the same order from the same seed, so every tile blocked
// at 10 % is also blocked at 25 %.
BenchMap MakeMap(MapKind inKind, int32_t inSize) {
  BenchMap theMap;
  theMap.mSize = inSize;
  theMap.mBlocked.assign(static_cast<size_t>(inSize) * static_cast<size_t>(inSize), 0);
  Sequence theRandom{12345u};
  for (int32_t y = 0; y < inSize; ++y) {
    for (int32_t x = 0; x < inSize; ++x) {
      uint8_t& theTile = theMap.mBlocked[static_cast<size_t>(x + y * inSize)];
      switch (inKind) {
        case kOpen: break;
        case kRandom10: theTile = theRandom.Next() % 100 < 10; break;
        case kRandom25: theTile = theRandom.Next() % 100 < 25; break;
        // At size 512 row 2 is blocked up to x 508 and open from 509 to 511, while row 6 is open
        // from 0 to 2, so a way down crosses nearly the whole width between walls.
        case kMaze:
          // Walls every fourth row with a gap alternating between the ends,
          // and scattered pillars.
          if (y % 4 == 2) theTile = ((y / 4) % 2 == 0) ? (x < inSize - 3) : (x > 2);
          if (y % 4 == 0 && x % 7 == 3) theTile = 1;
          break;
        // Where two walls cross both halves are true, so corners stay shut. Tile (16, 8) is a
        // door; the inside of a room measures 15 × 15.
        case kRooms:
          // Rooms of 16 tiles, each wall pierced by one door.
          theTile = (x % 16 == 0 && y % 16 != 8) || (y % 16 == 0 && x % 16 != 8);
          break;
      }
    }
  }
  return theMap;
}

/// Start and target pairs on open tiles at least half the map apart.
std::vector<std::pair<U2DPoint, U2DPoint>> MakeQueries(const BenchMap& inMap, int32_t inCount) {
  // The seed is fixed, so each searcher gets the same pairs on the same map. Tiles are redrawn
  // until an open one is found; a map without one would loop forever.
  Sequence theRandom{777u};
  auto RandomOpenTile = [&]() {
    for (;;) {
      // Braces evaluate left to right, so x is drawn before y and the pairs stay reproducible.
      const U2DPoint theTile{static_cast<int32_t>(theRandom.Next() % static_cast<uint32_t>(inMap.mSize)),
                             static_cast<int32_t>(theRandom.Next() % static_cast<uint32_t>(inMap.mSize))};
      if (inMap.IsOpen(theTile.mX, theTile.mY)) return theTile;
    }
  };
  std::vector<std::pair<U2DPoint, U2DPoint>> theQueries;
  while (static_cast<int32_t>(theQueries.size()) < inCount) {
    const U2DPoint theStart = RandomOpenTile();
    const U2DPoint theTarget = RandomOpenTile();
    // Manhattan distance: at size 512 a pair needs at least 256. Whether a path exists isn't
    // tested, so on random maps a search may run until its reachable tiles are used up.
    if (std::abs(theStart.mX - theTarget.mX) + std::abs(theStart.mY - theTarget.mY) < inMap.mSize / 2) continue;
    theQueries.emplace_back(theStart, theTarget);
  }
  return theQueries;
}

/// A plain A*: one binary heap with stale entries skipped, costs 10 and 14
/// with the corner check, the estimate 10 × Manhattan, g per tile stamped by
/// search.
class TextbookAStar {
 public:
  explicit TextbookAStar(const BenchMap& inMap)
      : mMap(inMap), mCost(static_cast<size_t>(inMap.mSize) * inMap.mSize, 0),
        mStamp(static_cast<size_t>(inMap.mSize) * inMap.mSize, 0),
        mClosed(static_cast<size_t>(inMap.mSize) * inMap.mSize, 0) {}

  /// Expansions until the target is taken.
  int64_t Search(const U2DPoint& inStart, const U2DPoint& inTarget) {
    // A new number makes every older cost and closed mark invalid at once, without clearing the
    // arrays.
    ++mSearch;
    const int32_t theSize = mMap.mSize;
    // A diagonal costs 14 but can cut this estimate by 20, so a tile may be closed before its
    // cheapest way is found; the loop reopens such tiles.
    auto Estimate = [&](int32_t inX, int32_t inY) {
      return static_cast<uint32_t>(10 * (std::abs(inTarget.mX - inX) + std::abs(inTarget.mY - inY)));
    };
    using Entry = std::pair<uint64_t, uint32_t>;  // f << 32 | g, cell
    // Smallest key first: lower f, then lower g, then lower cell.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> theOpen;
    const uint32_t theStartCell = static_cast<uint32_t>(inStart.mX + inStart.mY * theSize);
    Touch(theStartCell);
    theOpen.emplace(static_cast<uint64_t>(Estimate(inStart.mX, inStart.mY)) << 32, theStartCell);
    int64_t theExpansions = 0;
    // The four straight directions (N, W, E, S) have to come before the diagonals, which read the
    // sides found open earlier in the same pass.
    static constexpr int32_t kDx[] = {0, -1, 1, 0, -1, 1, 1, -1};
    static constexpr int32_t kDy[] = {-1, 0, 0, 1, -1, -1, 1, 1};
    while (!theOpen.empty()) {
      const auto [theKey, theCell] = theOpen.top();
      theOpen.pop();
      const uint32_t theG = static_cast<uint32_t>(theKey);
      // The queue can't lower a key, so an improved tile is queued again. If g fell from 28 to 24,
      // the entry with 28 no longer matches mCost and is dropped here.
      if (mClosed[theCell] == mSearch || theG != mCost[theCell]) continue;
      mClosed[theCell] = mSearch;
      ++theExpansions;
      const int32_t theX = static_cast<int32_t>(theCell % static_cast<uint32_t>(theSize));
      const int32_t theY = static_cast<int32_t>(theCell / static_cast<uint32_t>(theSize));
      // The search stops when the target is taken, not when it is first seen, and the target
      // counts as an expansion.
      if (theX == inTarget.mX && theY == inTarget.mY) break;
      bool theSideOpen[4] = {};
      for (int k = 0; k < 8; ++k) {
        const int32_t theNx = theX + kDx[k];
        const int32_t theNy = theY + kDy[k];
        if (theNx < 0 || theNy < 0 || theNx >= theSize || theNy >= theSize || !mMap.IsOpen(theNx, theNy)) continue;
        if (k < 4) {
          theSideOpen[k] = true;
        } else {
          // NW needs W or N, NE needs N or E, SE needs E or S, SW needs S or W.
          static constexpr int kSideA[] = {1, 0, 2, 3};
          static constexpr int kSideB[] = {0, 2, 3, 1};
          // A diagonal is refused only when both sides are blocked: k 6 (SE) looks at E and S.
          if (!theSideOpen[kSideA[k - 4]] && !theSideOpen[kSideB[k - 4]]) continue;
        }
        const uint32_t theNext = static_cast<uint32_t>(theNx + theNy * theSize);
        const uint32_t theNewG = theG + (k < 4 ? 10u : 14u);
        // Has to precede the reads of mCost, which may still hold an earlier search's value.
        Touch(theNext);
        // A cost of 0 counts as not reached yet; otherwise only a strictly lower g goes on.
        if (mCost[theNext] != 0 && theNewG >= mCost[theNext]) continue;
        mCost[theNext] = theNewG;
        // Reopens a closed tile, as its new entry would otherwise be skipped when taken.
        mClosed[theNext] = 0;
        // With g 14 and an estimate of 1000 the key holds 1014 in its upper half and 14 in its
        // lower.
        theOpen.emplace((static_cast<uint64_t>(theNewG + Estimate(theNx, theNy)) << 32) | theNewG, theNext);
      }
    }
    return theExpansions;
  }

 private:
  // mClosed needs no reset here because it holds the search number itself.
  void Touch(uint32_t inCell) {
    if (mStamp[inCell] != mSearch) {
      mStamp[inCell] = mSearch;
      mCost[inCell] = 0;
    }
  }

  const BenchMap& mMap;
  std::vector<uint32_t> mCost;
  std::vector<uint32_t> mStamp;
  std::vector<uint32_t> mClosed;
  uint32_t mSearch = 0;
};

/// A region of the route graph: 4 × 4 tiles, one path sector each.
class BenchRegion : public AStarGraphableObjectBase {
 public:
  static constexpr int32_t kSide = 4;
  const std::vector<BenchRegion*>& GetGraphNeighbours() const { return mNeighbours; }
  uint32_t GetGraphId() const { return mId; }
  U2DPoint GetGraphPoint() const { return mPoint; }
  int32_t GetSectorX() const { return mPoint.mX; }
  int32_t GetSectorY() const { return mPoint.mY; }
  // Has to be the kind that RunRouteSearches marks passable in the goal.
  int32_t GetKind() const { return 1; }
  bool IsGatePassableFor(int32_t) const { return false; }
  bool HasBorderLinks() const { return false; }
  void GetLinkEndKindsTo(const BenchRegion&, std::vector<int32_t>&) const {}
  bool IsNeighbour(const BenchRegion* inOther) const {
    return std::find(mNeighbours.begin(), mNeighbours.end(), inOther) != mNeighbours.end();
  }

  std::vector<BenchRegion*> mNeighbours;
  U2DPoint mPoint;
  uint32_t mId = 0;
};

/// Regions of the squares that hold an open tile, linked to the regions of
/// the eight squares around.
struct BenchGraph {
  // At size 512 this gives 128 × 128 squares; those without an open tile get no region and stay
  // null.
  explicit BenchGraph(const BenchMap& inMap) : mSquares(inMap.mSize / BenchRegion::kSide) {
    mBySquare.assign(static_cast<size_t>(mSquares * mSquares), nullptr);
    for (int32_t x = 0; x < mSquares; ++x) {
      for (int32_t y = 0; y < mSquares; ++y) {
        bool theOpen = false;
        for (int32_t k = 0; k < BenchRegion::kSide * BenchRegion::kSide; ++k) {
          theOpen |= inMap.IsOpen(x * BenchRegion::kSide + k % BenchRegion::kSide, y * BenchRegion::kSide + k / BenchRegion::kSide);
        }
        if (!theOpen) continue;
        // Regions are held by pointer because the raw pointers to them must survive the vector's
        // growth.
        auto& theRegion = mRegions.emplace_back(std::make_unique<BenchRegion>());
        theRegion->mPoint = U2DPoint{x, y};
        theRegion->mId = static_cast<uint32_t>(mRegions.size() - 1);
        mBySquare[static_cast<size_t>(x * mSquares + y)] = theRegion.get();
      }
    }
    // A second pass, since a link needs both regions to exist. Links follow position alone:
    // regions count as neighbours even with blocked tiles between them.
    for (auto& theRegion : mRegions) {
      for (int32_t k = 0; k < 9; ++k) {
        BenchRegion* theOther = At(theRegion->mPoint.mX + k % 3 - 1, theRegion->mPoint.mY + k / 3 - 1);
        if (theOther != nullptr && theOther != theRegion.get()) theRegion->mNeighbours.push_back(theOther);
      }
    }
  }
  BenchRegion* At(int32_t inX, int32_t inY) const {
    if (inX < 0 || inY < 0 || inX >= mSquares || inY >= mSquares) return nullptr;
    return mBySquare[static_cast<size_t>(inX * mSquares + inY)];
  }
  BenchRegion* AtTile(const U2DPoint& inTile) const { return At(inTile.mX / BenchRegion::kSide, inTile.mY / BenchRegion::kSide); }

  int32_t mSquares;
  std::vector<std::unique_ptr<BenchRegion>> mRegions;
  std::vector<BenchRegion*> mBySquare;
};

int64_t RunRouteSearches(benchmark::State& ioState, const BenchMap& inMap,
                         const std::vector<std::pair<U2DPoint, U2DPoint>>& inQueries) {
  const BenchGraph theGraph(inMap);
  using Machine = KDAIAStarGraphMachine<KDAIAStarGraphStorage, KDAIAStarPathGraphGoalOf<BenchRegion>, BenchRegion>;
  auto theMachine = std::make_unique<Machine>(1, static_cast<int32_t>(theGraph.mRegions.size()));
  theMachine->GetGoal().mPassableKinds.mKinds[1] = 1;
  int64_t theExpansions = 0;
  size_t theNext = 0;
  std::vector<int32_t> theIds;
  for (auto _ : ioState) {
    const auto& [theStartTile, theTargetTile] = inQueries[theNext++ % inQueries.size()];
    // Query tiles are open, so at size 512 their squares have regions and neither pointer is null.
    BenchRegion* theStart = theGraph.AtTile(theStartTile);
    BenchRegion* theTarget = theGraph.AtTile(theTargetTile);
    theMachine->AbandonSearch();
    // The end points are given twice, as regions to the goal and as point and id to the machine,
    // and both must name the same regions.
    theMachine->GetGoal().mStartSubSector = theStart;
    theMachine->GetGoal().mTargetSubSector = theTarget;
    theMachine->SetStart(theStart->mPoint, static_cast<int32_t>(theStart->mId));
    theMachine->SetDestination(theTarget->mPoint, static_cast<int32_t>(theTarget->mId));
    theMachine->SetTileCap(static_cast<int32_t>(theGraph.mRegions.size()));
    theMachine->SetSearchLimit(-1);
    theMachine->Run();
    theExpansions += theMachine->GetTotalRevolutions();
    theIds.clear();
    theMachine->GetPathNodeIds(theIds);
    benchmark::DoNotOptimize(theIds.data());
  }
  theMachine->Reset();
  return theExpansions;
}

template <class Storage, class Goal>
int64_t RunMachineSearches(benchmark::State& ioState, const BenchMap& inMap,
                           const std::vector<std::pair<U2DPoint, U2DPoint>>& inQueries) {
  using Machine = KDAIAStarMachine<Storage, Goal, BenchMap>;
  // The machine takes a non-const pointer, yet the map is a const object in BM_AStarLongPath, so
  // nothing may write through it.
  auto theMachine = std::make_unique<Machine>(1, const_cast<BenchMap*>(&inMap));
  theMachine->SetDiagonalMoves(KDAIAStarDiagonals::kCornerChecked);
  theMachine->GetGoal().SetUnit(std::make_shared<BenchUnit>(inMap));
  // Only some goals have bounds; the check at compile time lets one template serve the others too.
  if constexpr (requires { theMachine->GetGoal().mBounds; }) {
    theMachine->GetGoal().mBounds = U2DRectangle{inMap.mSize - 1, 0, inMap.mSize - 1, 0};
  }
  int64_t theExpansions = 0;
  size_t theNext = 0;
  std::vector<U2DPoint> thePath;
  for (auto _ : ioState) {
    const auto& [theStart, theTarget] = inQueries[theNext++ % inQueries.size()];
    theMachine->AbandonSearch();
    theMachine->SetStartPoint(theStart);
    theMachine->SetDestinationPoint(theTarget);
    theMachine->SetTileCap(inMap.mSize * inMap.mSize);
    theMachine->SetSearchLimit(-1);
    theMachine->Run();
    theExpansions += theMachine->GetTotalRevolutions();
    thePath.clear();
    theMachine->GetPathTiles(thePath);
    benchmark::DoNotOptimize(thePath.data());
  }
  theMachine->Reset();
  return theExpansions;
}

void BM_AStarLongPath(benchmark::State& ioState) {
  const BenchMap theMap = MakeMap(static_cast<MapKind>(ioState.range(1)), static_cast<int32_t>(ioState.range(2)));
  const auto theQueries = MakeQueries(theMap, 16);
  int64_t theExpansions = 0;
  // Exactly one case runs, and each has its own loop over ioState, which may be walked only once
  // per run.
  switch (static_cast<MachineKind>(ioState.range(0))) {
    case kUnitPaths:
      theExpansions = RunMachineSearches<KDAIAStarStorage, KDAIAStarPathfindingGoalOf<BenchMap>>(ioState, theMap, theQueries);
      break;
    case kBounded:
      theExpansions =
          RunMachineSearches<KDAIAStarBoundedStorage, KDAIAStarBoundedPathGoalOf<BenchMap>>(ioState, theMap, theQueries);
      break;
    case kRoutes:
      theExpansions = RunRouteSearches(ioState, theMap, theQueries);
      break;
    case kEarlierStorage:
      theExpansions = RunMachineSearches<KDAIAStarOracleStorage, KDAIAStarUnitGoalOf<KDAIAStarOracleStorage, BenchMap>>(
          ioState, theMap, theQueries);
      break;
    case kTextbook: {
      // Counts expansions without building a path, unlike the machines' runners, which read theirs
      // back inside the timed loop.
      TextbookAStar theSearch(theMap);
      size_t theNext = 0;
      for (auto _ : ioState) {
        const auto& [theStart, theTarget] = theQueries[theNext++ % theQueries.size()];
        theExpansions += theSearch.Search(theStart, theTarget);
      }
      break;
    }
  }
  ioState.counters["expansions/s"] = benchmark::Counter(static_cast<double>(theExpansions), benchmark::Counter::kIsRate);
  // The lower limit of 1 avoids dividing by zero when no iteration ran.
  ioState.counters["expansions/search"] =
      static_cast<double>(theExpansions) / static_cast<double>(std::max<int64_t>(ioState.iterations(), 1));
}

}  // namespace

// machine: 0 unit paths, 1 bounded, 2 routes, 3 earlier tile storage,
// 4 textbook A*;
// map: 0 open, 1 random 10 %, 2 random 25 %, 3 maze, 4 rooms.
BENCHMARK(BM_AStarLongPath)
    ->ArgNames({"machine", "map", "size"})
    ->ArgsProduct({{kUnitPaths, kBounded, kRoutes, kEarlierStorage, kTextbook}, {kOpen, kRandom10, kRandom25, kMaze, kRooms}, {512}})
    ->Unit(benchmark::kMicrosecond);
