// Reach tests and attack-position choices of 1,000 attackers of two
// players on a 160-tile map, each against a unit of the other player that
// moves every tick; the cost is per tick (all 1,000 attackers), melee and
// ranged.
#include <benchmark/benchmark.h>

#include "KDBenchUnitWorld.h"
#include "kadrel/units/KDUnitReach.h"
#include "kadrel/units/KDUnitWorkPoints.h"

namespace {

constexpr float kStep = 0.05f;  ///< how far a target moves in a tick, tiles

void RunTicks(benchmark::State& ioState, bool inMelee) {
  KDBenchUnitWorld theWorld(0);
  theWorld.mClass->mExtent[0] = 0.4f;
  theWorld.mClass->mTerrainPassable.fill(1);
  theWorld.mClass->mTargetValues.mMelee = inMelee ? 1 : 0;
  const size_t theCount = theWorld.mUnits.size();
  int64_t theInReach = 0;
  float theDirection = kStep;
  for (auto _ : ioState) {
    // The targets walk: every unit steps along x and back each tick.
    for (KDComplexUnit* theUnit : theWorld.mUnits) {
      const GE3DPoint p = theUnit->GetPosition();
      theUnit->mModelTransformation(3, 0) = p.x + theDirection;
      theUnit->mPosition.x = p.x + theDirection;
      theUnit->mCurrentSpeed = 1.0f;
    }
    theDirection = -theDirection;
    for (size_t i = 0; i < theCount; ++i) {
      KDComplexUnit& theAttacker = *theWorld.mUnits[i];
      KDComplexUnit& theTarget = *theWorld.mUnits[(i + 1) % theCount];
      if (KDIsTargetInReach(theAttacker, theTarget)) {
        ++theInReach;
        continue;
      }
      GE3DPoint thePoint;
      KDChooseAttackPosition(theAttacker, theTarget, thePoint);
      benchmark::DoNotOptimize(thePoint);
    }
  }
  ioState.counters["in_reach"] = benchmark::Counter(static_cast<double>(theInReach), benchmark::Counter::kAvgIterations);
}

void BM_ReachTickMelee(benchmark::State& ioState) { RunTicks(ioState, true); }
void BM_ReachTickRanged(benchmark::State& ioState) { RunTicks(ioState, false); }

BENCHMARK(BM_ReachTickMelee)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReachTickRanged)->Unit(benchmark::kMicrosecond);

}  // namespace
