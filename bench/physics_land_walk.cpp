// One tick of 1,000 land units walking across a 160 x 160 map with gentle
// hills: each unit runs the land model's step toward its waypoint and turns
// back at the far side, so that every measured tick moves every unit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/database/KDTableText.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPMLand.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "KDBenchWalker.h"

namespace {

constexpr int32_t kSide = 160;
constexpr int32_t kClassID = 11;
constexpr float kWest = 6.0f;
constexpr float kEast = 152.0f;

struct WalkWorld {
  explicit WalkWorld(int32_t inUnits) {
    KDComplexUnit::SetUpComplexUnitPool(250, 10);
    gSimulationSeam = KDSimulationSeam{};
    mMap = KDMakeBenchHillsMap(kSide);
    gWorld.mMap = mMap.get();
    mPlayer = new KDPlayer(1);
    gWorld.mPlayers[1] = mPlayer;
    gWorld.mNumberOfPlayers = 2;
    mClass = KDMakeBenchWalkerClass(kClassID, "walker", mUpgrade);
    mClass->mTerrainPlacementA = 1;
    mClass->mTerrainPlacementB = 1;
    mPlayer->mUnitClassUpgrades[kClassID] = mUpgrade.get();
    for (int32_t i = 0; i < inUnits; ++i) {
      // Rows 4 .. 155, a few columns deep at the west side.
      const float theX = kWest + static_cast<float>(i / 152) * 0.5f;
      const float theY = 4.0f + static_cast<float>(i % 152);
      UMMatrix theTransformation;
      theTransformation(3, 0) = theX;
      theTransformation(3, 1) = theY;
      KDComplexUnit* theUnit = KDComplexUnit::CreateComplexUnit(mClass, theTransformation, mPlayer, false);
      theUnit->mHitPoints = 10;
      theUnit->mPhysicsAction = 0;
      theUnit->AddWaypoint(GE3DPoint{kEast, theY, 0.0f}, true);
      mUnits.push_back(theUnit);
    }
  }
  ~WalkWorld() {
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->Invalidate();
      theUnit->Dereference();
    }
    gWorld.mPlayers[1] = nullptr;
    gWorld.mNumberOfPlayers = 0;
    gWorld.mMap = nullptr;
    delete mPlayer;
    mUpgrade.reset();
    mClass->Dereference();
  }
  void Tick() {
    for (KDComplexUnit* theUnit : mUnits) {
      mModel.UpdateMotion(theUnit);
      // The behaviour script's step on arrival.
      if (theUnit->mArrivedAtWaypoint != 0) mClass->StepToNextWaypoint(theUnit);
      if (theUnit->mWaypoints.empty()) {
        // Arrived: walk back across the map.
        const GE3DPoint thePosition = theUnit->GetPosition();
        theUnit->AddWaypoint(GE3DPoint{thePosition.x < 80.0f ? kEast : kWest, thePosition.y, 0.0f}, true);
      }
    }
  }

  KDPMLand mModel;
  std::unique_ptr<KDMap> mMap;
  KDPlayer* mPlayer = nullptr;
  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mUpgrade;
  std::vector<KDComplexUnit*> mUnits;
};

void BM_LandWalkTick(benchmark::State& ioState) {
  WalkWorld theWorld(static_cast<int32_t>(ioState.range(0)));
  // The units are under way before measuring.
  for (int i = 0; i < 20; ++i) theWorld.Tick();
  for (auto _ : ioState) theWorld.Tick();
  ioState.counters["units"] = static_cast<double>(ioState.range(0));
  ioState.counters["per_unit"] =
      benchmark::Counter(static_cast<double>(ioState.iterations()) * static_cast<double>(ioState.range(0)),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LandWalkTick)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
