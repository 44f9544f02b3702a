// The route work of land armies: sixteen land subgroups, one for each
// player of a 16-player game, on a 160-tile map split by a strait. Beside
// the subgroups' turn (their scans and unit thinks) it measures the route
// requests (each planned and run by the path manager to its end), the route
// checks and the wall re-checks, so that each reads as a share of the turn.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "KDBenchUnitWorld.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPASGLand.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/ai/KDPathRequest.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "rts/map/RTSTile.h"

namespace {

constexpr int32_t kArmies = 16;
constexpr int32_t kStraitFirst = 76;
constexpr int32_t kStraitLast = 83;

struct RouteArmies {
  RouteArmies() : mWorld(0) {
    for (int32_t x = kStraitFirst; x <= kStraitLast; ++x) {
      for (int32_t y = 0; y < kkdBenchMapSide; ++y) {
        if (RTSTile* const theTile = mWorld.mMap->GetTile(x, y)) {
          theTile->SetTerrainType(kRTSTerrainWater, x, y, *mWorld.mMap);
        }
      }
    }
    gContinentManager.AnalyzeContinents(*mWorld.mMap);
    KDAIAreaStageInputs theInputs;
    theInputs.mPlayerCount = kArmies;
    gContinentManager.AnalyzeAreas(*mWorld.mMap, theInputs);
    // The computer player in slot 3 commands player 2's soldiers west of
    // the strait against player 1.
    mComputer = new KDComputerPlayer(UWideString("computer"), 3);
    mComputer->mDifficultyLevel = 2;
    mComputer->mStance[1] = 1;
    mComputer->mUnitClassUpgrades[20] = mWorld.mUpgrade.get();
    gWorld.mPlayers[3] = mComputer;
    gWorld.mNumberOfPlayers = 4;
    mGroup = std::make_unique<KDCPAttackGroup>(mComputer->mCombatManager->mAttackCommander.get());
    mGroup->mTask.mTargetPlayer = gWorld.GetKDPlayer(1);
    for (int32_t i = 0; i < kArmies; ++i) {
      mArmies.push_back(static_cast<KDCPASGLand*>(mGroup->MakeSubGroup(KDCPAttackSubGroup::kLand)));
    }
    int32_t theNext = 0;
    for (KDComplexUnit* theUnit : mWorld.mUnits) {
      if (theUnit->mPlayer != gWorld.GetKDPlayer(2) || theUnit->mTileX >= kStraitFirst) continue;
      mArmies[static_cast<size_t>(theNext++ % kArmies)]->AddUnit(theUnit);
    }
    for (int32_t i = 0; i < kArmies; ++i) {
      KDCPAGTask theTask;
      theTask.mKind = 2;
      theTask.mValid = 1;
      theTask.mLocation.mPoint = U2DPoint{kStraitFirst - 6, 8 + i * 9};
      mArmies[static_cast<size_t>(i)]->AssignTask(theTask);
    }
  }
  ~RouteArmies() {
    for (KDCPAttackSubGroup* theSub : mArmies) {
      theSub->Shutdown();
      theSub->Dereference();
    }
    mGroup.reset();
    gPathManager.Reset();
    gContinentManager.ClearAll();
    gWorld.mPlayers[3] = nullptr;
    delete mComputer;
  }
  /// Every army asks for a route to its task; the path manager runs until
  /// each request is done.
  void RequestRoutes() {
    for (KDCPASGLand* theArmy : mArmies) {
      U2DPoint theCentre{0, 0};
      theArmy->ComputeCentre(theCentre, true, true);
      theArmy->PlanRoute(theCentre, theArmy->GetTask().mLocation.mPoint);
    }
    for (int32_t i = 0; i < 1000 && Pending(); ++i) gPathManager.Update();
    // Each army takes its finished route over as its think does.
    for (KDCPASGLand* theArmy : mArmies) theArmy->TestCondition(1004, gSimulationSeam.mGameTime);
  }
  bool Pending() const {
    for (const KDCPASGLand* theArmy : mArmies) {
      if (theArmy->GetPathRequest() != nullptr && !theArmy->GetPathRequest()->mDone) return true;
    }
    return false;
  }

  KDBenchUnitWorld mWorld;
  KDComputerPlayer* mComputer = nullptr;
  std::unique_ptr<KDCPAttackGroup> mGroup;
  std::vector<KDCPASGLand*> mArmies;
};

void BM_ArmiesTurn(benchmark::State& ioState) {
  RouteArmies theArmies;
  uint32_t theClock = 0;
  for (auto _ : ioState) {
    theClock += 1000;
    gSimulationSeam.mGameTime = theClock;
    for (KDCPASGLand* theArmy : theArmies.mArmies) {
      theArmy->ScanForTargets(false, theClock);
      theArmy->UpdateUnits(theClock);
    }
  }
  size_t theUnits = 0;
  for (const KDCPASGLand* theArmy : theArmies.mArmies) theUnits += theArmy->GetUnits().size();
  ioState.counters["armies"] = kArmies;
  ioState.counters["units"] = static_cast<double>(theUnits);
}
BENCHMARK(BM_ArmiesTurn);

void BM_ArmiesRouteRequests(benchmark::State& ioState) {
  RouteArmies theArmies;
  for (auto _ : ioState) theArmies.RequestRoutes();
  size_t thePoints = 0;
  for (const KDCPASGLand* theArmy : theArmies.mArmies) thePoints += theArmy->GetRoute().size();
  ioState.counters["pending"] = theArmies.Pending() ? 1 : 0;
  ioState.counters["route points"] = static_cast<double>(thePoints);
}
BENCHMARK(BM_ArmiesRouteRequests);

void BM_ArmiesRouteChecks(benchmark::State& ioState) {
  RouteArmies theArmies;
  theArmies.RequestRoutes();
  size_t thePoints = 0;
  for (const KDCPASGLand* theArmy : theArmies.mArmies) thePoints += theArmy->GetRoute().size();
  for (auto _ : ioState) {
    for (KDCPASGLand* theArmy : theArmies.mArmies) benchmark::DoNotOptimize(theArmy->CheckRoute());
  }
  ioState.counters["route points"] = static_cast<double>(thePoints);
}
BENCHMARK(BM_ArmiesRouteChecks);

void BM_ArmiesWallRechecks(benchmark::State& ioState) {
  RouteArmies theArmies;
  uint32_t theClock = 0;
  for (auto _ : ioState) {
    // Past the re-check period each time, so every army looks again.
    theClock += KDCPASGLand::kWallRecheckPeriod + 1;
    for (KDCPASGLand* theArmy : theArmies.mArmies) benchmark::DoNotOptimize(theArmy->RecheckWall(theClock));
  }
}
BENCHMARK(BM_ArmiesWallRechecks);

}  // namespace
