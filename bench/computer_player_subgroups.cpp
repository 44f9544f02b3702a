// A computer player's attack subgroups in a fight: 40 subgroups holding 500
// soldiers in all against 500 enemy soldiers on a 160-tile map. One turn of
// the subgroups scans round every subgroup and lets every unit controller
// think once; beside it the scan alone and the thinks alone, so that each
// reads as a share of the turn.
#include <benchmark/benchmark.h>

#include <vector>

#include "KDBenchUnitWorld.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {

constexpr int32_t kSubGroups = 40;

struct SubGroupFight {
  SubGroupFight() : mWorld(0) {
    // The computer player in slot 3 commands player 2's soldiers against
    // player 1's; it sees every unit on its level.
    mComputer = new KDComputerPlayer(UWideString("computer"), 3);
    mComputer->mDifficultyLevel = 2;
    mComputer->mStance[1] = 1;
    mComputer->mUnitClassUpgrades[20] = mWorld.mUpgrade.get();
    gWorld.mPlayers[3] = mComputer;
    gWorld.mNumberOfPlayers = 4;
    mGroup = std::make_unique<KDCPAttackGroup>(mComputer->mCombatManager->mAttackCommander.get());
    mGroup->mTask.mTargetPlayer = gWorld.GetKDPlayer(1);
    for (int32_t i = 0; i < kSubGroups; ++i) mSubGroups.push_back(mGroup->MakeSubGroup(KDCPAttackSubGroup::kLand));
    int32_t theNext = 0;
    for (KDComplexUnit* theUnit : mWorld.mUnits) {
      if (theUnit->mPlayer != gWorld.GetKDPlayer(2)) continue;
      mSubGroups[static_cast<size_t>(theNext++ % kSubGroups)]->AddUnit(theUnit);
    }
  }
  ~SubGroupFight() {
    for (KDCPAttackSubGroup* theSub : mSubGroups) {
      theSub->Shutdown();
      theSub->Dereference();
    }
    mGroup.reset();
    gWorld.mPlayers[3] = nullptr;
    delete mComputer;
  }
  void Scan(uint32_t inNow) {
    for (KDCPAttackSubGroup* theSub : mSubGroups) theSub->ScanForTargets(false, inNow);
  }
  void Think(uint32_t inNow) {
    for (KDCPAttackSubGroup* theSub : mSubGroups) theSub->UpdateUnits(inNow);
  }

  KDBenchUnitWorld mWorld;
  KDComputerPlayer* mComputer = nullptr;
  std::unique_ptr<KDCPAttackGroup> mGroup;
  std::vector<KDCPAttackSubGroup*> mSubGroups;
};

void BM_SubGroupTurn(benchmark::State& ioState) {
  SubGroupFight theFight;
  uint32_t theClock = 0;
  for (auto _ : ioState) {
    theClock += 1000;
    gSimulationSeam.mGameTime = theClock;
    theFight.Scan(theClock);
    theFight.Think(theClock);
  }
  ioState.counters["subgroups"] = kSubGroups;
}
BENCHMARK(BM_SubGroupTurn);

void BM_SubGroupScans(benchmark::State& ioState) {
  SubGroupFight theFight;
  uint32_t theClock = 0;
  size_t theTargets = 0;
  for (auto _ : ioState) {
    theClock += 1000;
    theFight.Scan(theClock);
  }
  for (const KDCPAttackSubGroup* theSub : theFight.mSubGroups) theTargets += theSub->mTargets.size();
  ioState.counters["targets"] = static_cast<double>(theTargets);
}
BENCHMARK(BM_SubGroupScans);

void BM_SubGroupControllerThinks(benchmark::State& ioState) {
  SubGroupFight theFight;
  theFight.Scan(1000);
  uint32_t theClock = 1000;
  for (auto _ : ioState) {
    theClock += 1000;
    gSimulationSeam.mGameTime = theClock;
    theFight.Think(theClock);
  }
}
BENCHMARK(BM_SubGroupControllerThinks);

}  // namespace
