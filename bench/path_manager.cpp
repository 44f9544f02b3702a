// 200 and 3,200 units on a 160 × 160 map ask in one tick for paths across
// the map: the cost of the requests (each runs its short bounded search and
// the first slice of its tile search), the heap the waiting searches hold,
// the number of ticks until every search is delivered, and the cost of each
// tick. The manager spends a budget of 32
// revolutions per queue and tick (a tick's last search may run to its own
// limit, so a tick does between 32 and 63); the work the queue has to do is
// measured by running every queued search alone to its end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#include "engine/u/URandom.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/ai/KDPathManagerMachines.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDComplexUnitPathQuery.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

constexpr int32_t kSide = 160;
constexpr int32_t kMostUnits = 3200;
constexpr int32_t kLandTerrain = 3;
constexpr int32_t kRockTerrain = 9;
constexpr int32_t kClassId = 10;
constexpr uint32_t kTickMilliseconds = 100;

/// Land with scattered rocks (one tile in eight), the units in the western
/// strip and their targets in the eastern one.
struct CrossMapWorld {
  explicit CrossMapWorld(int32_t inUnits) {
    KDComplexUnit::SetUpComplexUnitPool(250, (kMostUnits + 249) / 250 + 1);
    mMap = std::make_unique<KDMap>(kSide + 1, kSide + 1, 1, 0);
    URandom theRandom;
    for (int32_t y = 0; y < kSide; ++y) {
      for (int32_t x = 0; x < kSide; ++x) {
        RTSTile* theTile = mMap->GetTile(x, y);
        if (theTile == nullptr) continue;
        const bool theStrip = x < 8 || x >= kSide - 8;
        const bool theRock = !theStrip && theRandom.Generate() < 0.125f;
        theTile->SetTerrainType(theRock ? kRockTerrain : kLandTerrain, x, y, *mMap);
      }
    }
    gWorld.mMap = mMap.get();
    mPlayer = new KDPlayer(1);
    gWorld.mPlayers[1] = mPlayer;
    gWorld.mNumberOfPlayers = 2;
    KDParsedTable theTable;
    std::string theError;
    KDParseTable("table = DBUnits\n[record]\nName = \"walker\"\nClassID = 10\nIsEnabled = 1\nKind = 5\nBaseHitPoints = 10\n",
                 theTable, theError);
    mClass = KDMakeUnitClass(5, theTable.mRecords.at(0));
    mClass->mTerrainPassable.fill(0);
    mClass->mTerrainPassable[0] = 1;
    mClass->mTerrainPassable[kLandTerrain] = 1;
    mUpgrade = std::make_unique<KDUnitClassUpgrade>(*mClass);
    mPlayer->mUnitClassUpgrades[kClassId] = mUpgrade.get();
    for (int32_t i = 0; i < inUnits; ++i) {
      const U2DPoint theStart{2 + i % 5, 2 + (i * 7) % (kSide - 4)};
      const U2DPoint theTarget{kSide - 3 - i % 5, 2 + (i * 13 + 40) % (kSide - 4)};
      UMMatrix theTransformation;
      theTransformation(3, 0) = static_cast<float>(theStart.mX);
      theTransformation(3, 1) = static_cast<float>(theStart.mY);
      KDComplexUnit* theUnit = KDComplexUnit::CreateComplexUnit(mClass, theTransformation, mPlayer, false);
      theUnit->mHitPoints = 10;
      theUnit->mUnitID = 0x01000000u + static_cast<uint32_t>(i);
      mUnits.push_back(theUnit);
      mStarts.push_back(theStart);
      mTargets.push_back(theTarget);
    }
  }
  ~CrossMapWorld() {
    gPathManager.Reset();
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->Invalidate();
      theUnit->Dereference();
    }
    gWorld.mPlayers[1] = nullptr;
    gWorld.mNumberOfPlayers = 0;
    delete mPlayer;
    mUpgrade.reset();
    mClass->Dereference();
    gWorld.mMap = nullptr;
  }

  /// The revolutions each queued search still needs: the same search run
  /// alone from where the queued one started.
  int64_t MeasureQueuedWork() {
    int64_t theWork = 0;
    KDAIPathfindingMachine theMachine(1, mMap.get());
    theMachine.SetDiagonalMoves(KDAIAStarDiagonals::kCornerChecked);
    for (const KDPathManagerNode* theNode : gPathManager.GetPathQueue()) {
      const auto& theQueued = *static_cast<const KDAIPathfindingMachine*>(theNode->mTileMachine);
      theMachine.Reset();
      theMachine.AbandonSearch();
      theMachine.GetGoal().SetUnit(KDMakePathUnitQuery(theNode->mUnit));
      theMachine.SetStartPoint(theQueued.GetGoal().mStart);
      theMachine.SetDestinationPoint(theQueued.GetGoal().mTarget);
      theMachine.SetTileCap(theQueued.GetTileCap());
      theMachine.SetSearchLimit(-1);
      theMachine.Run();
      // The slice already run in the request is not the queue's work.
      theWork += theMachine.GetTotalRevolutions() - theQueued.GetTotalRevolutions();
    }
    theMachine.GetGoal().SetUnit(nullptr);
    theMachine.Reset();
    return theWork;
  }

  std::unique_ptr<KDMap> mMap;
  KDPlayer* mPlayer = nullptr;
  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mUpgrade;
  std::vector<KDComplexUnit*> mUnits;
  std::vector<U2DPoint> mStarts;
  std::vector<U2DPoint> mTargets;
};

/// The processor time of this thread, so that a busy shared machine that
/// preempts the benchmark does not count against the requests and ticks.
struct Clock {
  using time_point = double;  // µs
  static time_point now() {
    timespec theTime{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &theTime);
    return static_cast<double>(theTime.tv_sec) * 1e6 + static_cast<double>(theTime.tv_nsec) / 1e3;
  }
};

double MicrosecondsSince(Clock::time_point inStart) { return Clock::now() - inStart; }

/// Bytes the heap has handed out and not taken back.
double HeapInUse() { return static_cast<double>(mallinfo2().uordblks); }

void BM_PathManagerCrossMapRequests(benchmark::State& ioState) {
  const int32_t theUnits = static_cast<int32_t>(ioState.range(0));
  CrossMapWorld theWorld(theUnits);
  double theHeldBytes = 0.0;
  double theRequestMicroseconds = 0.0;
  double theTickMicroseconds = 0.0;
  double theWorstTick = 0.0;
  int64_t theTicks = 0;
  int64_t theQueuedWork = 0;
  int64_t theRuns = 0;
  for (auto _ : ioState) {
    ioState.PauseTiming();
    gPathManager.Reset();
    gSimulationSeam.mGameTime = 1000;
    for (KDComplexUnit* theUnit : theWorld.mUnits) theUnit->ClearWaypoints();
    ioState.ResumeTiming();

    const double theHeapBefore = HeapInUse();
    const Clock::time_point theRequestsStart = Clock::now();
    for (int32_t i = 0; i < theUnits; ++i) {
      gPathManager.RequestPath(theWorld.mUnits[static_cast<size_t>(i)], theWorld.mStarts[static_cast<size_t>(i)],
                               theWorld.mTargets[static_cast<size_t>(i)], false, nullptr, nullptr, nullptr, nullptr, 0,
                               false, false, false, 1.0f);
    }
    theRequestMicroseconds += MicrosecondsSince(theRequestsStart);
    theHeldBytes += HeapInUse() - theHeapBefore;

    ioState.PauseTiming();
    theQueuedWork += theWorld.MeasureQueuedWork();
    ioState.ResumeTiming();

    while (gPathManager.GetPathQueueLength() > 0) {
      gSimulationSeam.mGameTime += kTickMilliseconds;
      const Clock::time_point theTickStart = Clock::now();
      gPathManager.Update();
      const double theTick = MicrosecondsSince(theTickStart);
      theTickMicroseconds += theTick;
      theWorstTick = std::max(theWorstTick, theTick);
      ++theTicks;
    }
    ++theRuns;
  }
  const auto theRunCount = static_cast<double>(std::max<int64_t>(theRuns, 1));
  const auto theTickCount = static_cast<double>(std::max<int64_t>(theTicks, 1));
  ioState.counters["ticks_to_serve_all"] = static_cast<double>(theTicks) / theRunCount;
  ioState.counters["queued_revolutions"] = static_cast<double>(theQueuedWork) / theRunCount;
  ioState.counters["revolutions_per_tick"] = static_cast<double>(theQueuedWork) / theTickCount;
  ioState.counters["budget_ticks"] = static_cast<double>(theQueuedWork) / theRunCount / KDPathManager::kRevolutionBudget;
  ioState.counters["tick_us_mean"] = theTickMicroseconds / theTickCount;
  ioState.counters["tick_us_worst"] = theWorstTick;
  ioState.counters["request_us_mean"] = theRequestMicroseconds / theRunCount / theUnits;
  // What the waiting searches (machines, nodes, cells) hold after the
  // requests, per search and in all.
  ioState.counters["queued_bytes_per_request"] = theHeldBytes / theRunCount / theUnits;
  ioState.counters["queued_MB"] = theHeldBytes / theRunCount / (1024.0 * 1024.0);
}

BENCHMARK(BM_PathManagerCrossMapRequests)->ArgNames({"units"})->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(5);
// Thousands of waiting searches take many ticks to serve at 32 revolutions
// a tick; one run shows the request cost and the memory they hold.
BENCHMARK(BM_PathManagerCrossMapRequests)->ArgNames({"units"})->Arg(kMostUnits)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
