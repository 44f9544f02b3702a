// Scenario effects over a large area: a unit calamity cast by a script at an
// area of 100 x 100 tiles holding 2,000 units of the shared unit world, and
// the same area revealed to the local player and hidden again.
#include <benchmark/benchmark.h>

#include <memory>

#include "KDBenchCalamities.h"
#include "KDBenchUnitWorld.h"
#include "kadrel/calamities/KDCCMorale.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDScenarioManager.h"

namespace {

constexpr int32_t kUnits = 2000;
constexpr int32_t kFirstTile = 30;
constexpr int32_t kLastTile = kFirstTile + 99;
constexpr int32_t kMorale = 13;

/// A script whose one area covers the benchmark's 100 x 100 tiles.
std::unique_ptr<KDScenarioManager> MakeScript(int32_t& outArea) {
  auto theManager = std::make_unique<KDScenarioManager>();
  auto theArea = std::make_unique<KDSMArea>(UWideString("field"), kFirstTile, kFirstTile);
  const auto theFirst = static_cast<float>(kFirstTile), theLast = static_cast<float>(kLastTile);
  theArea->SetRectangle(KDSMRectangle{theLast, theFirst, theLast, theFirst});
  theManager->mAreas.push_back(std::move(theArea));
  outArea = static_cast<int32_t>(theManager->mAreas.size()) - 1;
  return theManager;
}

/// The units join their owners' lists, where the effect looks for them.
void ListUnitsWithOwners(KDBenchUnitWorld& ioWorld) {
  for (KDComplexUnit* theUnit : ioWorld.mUnits) theUnit->GetOwner()->AddUnit(theUnit, false);
}

/// Takes the units off their owners' lists again before the world goes.
void UnlistUnits(KDBenchUnitWorld& ioWorld) {
  for (KDPlayer* thePlayer : ioWorld.mPlayers) {
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      thePlayer->ScheduleUnitRemoval(theUnit, true);
    }
    thePlayer->RemoveScheduledUnits();
  }
}

void BM_UnitCalamityAtAnAreaOfTwoThousandUnits(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0, kUnits, kFirstTile, kLastTile);
  ListUnitsWithOwners(theWorld);
  gWorld.mNumberOfPlayers = 3;
  // The caster sees the whole area, and the power aims at any player's units.
  theWorld.mPlayers[0]->mSeesAll = 1;
  KDCalamityManager& theCalamities = KDCalamityManager::Instance();
  KDBenchAddCalamityClass<KDCCMorale>(KDBenchCalamityRecord(kMorale, kMorale))->mTargetRelation = 4;
  // The soldiers are in the power's target set (set 0).
  if (!theWorld.mClass->IsInUnitSet(0)) {
    theWorld.mClass->mUnitSetBits.Reset(1);
    theWorld.mClass->mUnitSetBits.Set(0);
  }
  int32_t theArea = 0;
  const std::unique_ptr<KDScenarioManager> theScript = MakeScript(theArea);
  KDSMEffect theEffect(UWideString("calamity"), kkdsmeGame);
  theEffect.mGameSubtype = 2;
  theEffect.mCalamity = kMorale;
  theEffect.mPlayers = 7;  // cast by player 1
  theEffect.mAtArea = 1;
  theEffect.mArea = theArea;
  size_t theCast = 0;
  for (auto _ : ioState) {
    theScript->ExecuteEffect(theEffect, 0);
    ioState.PauseTiming();
    theCast = theCalamities.GetActiveCalamities().size() + theCalamities.GetPendingCalamities().size();
    theCalamities.DeleteActiveCalamities();
    ioState.ResumeTiming();
  }
  ioState.counters["calamities"] = static_cast<double>(theCast);
  theCalamities.DeleteClasses();
  UnlistUnits(theWorld);
  gWorld.ReleaseActiveUnits();
  gWorld.mNumberOfPlayers = 0;
}
BENCHMARK(BM_UnitCalamityAtAnAreaOfTwoThousandUnits)->Unit(benchmark::kMillisecond);

void BM_RevealAndHideAnAreaOfTenThousandTiles(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0, kUnits, kFirstTile, kLastTile);
  gWorld.mNumberOfPlayers = 3;
  // The local player's view shows the explored marks too.
  gWorld.mLocalPlayerIndex = 1;
  int32_t theArea = 0;
  const std::unique_ptr<KDScenarioManager> theScript = MakeScript(theArea);
  KDSMEffect theReveal(UWideString("reveal"), kkdsmePlayer);
  theReveal.mPlayerSubtype = 9;
  theReveal.mTargetPlayers = 7;
  theReveal.mChoice = 0;  // an area, not the whole map
  theReveal.mZoneArea = theArea;
  KDSMEffect theHide = theReveal;
  theReveal.mParam1 = 2;
  theHide.mParam1 = 3;
  for (auto _ : ioState) {
    theScript->ExecuteEffect(theReveal, 0);
    theScript->ExecuteEffect(theHide, 0);
  }
  gWorld.mLocalPlayerIndex = -1;
  gWorld.ReleaseActiveUnits();
  gWorld.mNumberOfPlayers = 0;
}
BENCHMARK(BM_RevealAndHideAnAreaOfTenThousandTiles)->Unit(benchmark::kMillisecond);

}  // namespace
