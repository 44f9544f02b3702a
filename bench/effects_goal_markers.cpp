// Goal markers of a large selection: 200 selected soldiers with four
// queued moves each, in shift mode, carried over from tick to tick.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/KDBenchUnitWorld.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDGraphicalGoalManager.h"
#include "kadrel/graphics/KDTileEffectCounts.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDUGLocation.h"
#include "rts/graphics/RTSEffect.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

// Times the goal marker manager's Update over one unchanging selection. The setup starts the
// world's effects, turns the effect budget off, and gives the chosen units one shared descriptor
// and four location goals each. Teardown runs the other way: markers are cleared before the
// world's effect manager is taken away, and units let go of the descriptor before its reference is
// dropped.
constexpr size_t kSelected = 200;
constexpr int kGoalsEach = 4;

void BM_GoalMarkerUpdate(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(1);
  KDStartWorldEffects(nullptr, gWorld.mMap, false);
  gFXManager->mBudgetEnabled = false;
  auto* const theDescriptor = new RTSUnitDescriptor();
  auto* const theMarker = new RTSEffect();
  theMarker->mEndless = 1;
  theMarker->mStartOutOfView = 1;
  KDGraphicalGoalManager theMarkers;
  theMarkers.SetDefaultMarker(theMarker);
  std::vector<KDUnit*> theSelection;
  // Stops early if the world has fewer than 200 units.
  for (size_t i = 0; i < kSelected && i < theWorld.mUnits.size(); ++i) {
    KDComplexUnit* const theUnit = theWorld.mUnits[i];
    theUnit->SetDescriptorOverride(theDescriptor);
    for (int g = 0; g < kGoalsEach; ++g) {
      // Coordinates fall between 5 and 154. Unit 1, goal 2 gets x = 5 + 33 = 38 and y = 5 + 11 =
      // 16; a unit's four goals share their y.
      const GE3DPoint thePoint(static_cast<float>(5 + (i * 7 + g * 13) % 150), static_cast<float>(5 + (i * 11) % 150),
                               0.0f);
      theUnit->mGoalQueues.at(0).Append(std::make_unique<KDUGLocation>(thePoint, 1, 0, 0, 0.0f, 0, 0, 0, 0, 0));
    }
    theSelection.push_back(theUnit);
  }
  for (auto _ : ioState) theMarkers.Update(theSelection, true, 25);
  // Read before Clear, while the markers are still live.
  ioState.counters["markers"] = static_cast<double>(gFXManager->GetInstanceCount());
  theMarkers.Clear();
  KDSetWorldFXManager(nullptr);
  gTileEffectCounts.Clear();
  for (KDUnit* theUnit : theSelection) static_cast<KDComplexUnit*>(theUnit)->SetDescriptorOverride(nullptr);
  theMarker->Dereference();
  theDescriptor->Dereference();
}
BENCHMARK(BM_GoalMarkerUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
