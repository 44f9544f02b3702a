// A stance change between two players of 1,000 units each on a 256-tile
// map: each alliance formed or ended takes away and gives back the sight of
// every unit of both players twice. Time per change (an alliance formed,
// then ended, per two iterations).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/u/URandom.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLineOfSightTable.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kUnitsPerPlayer = 1000;
constexpr int32_t kMapSide = 256;

/// Two players with vision, one scout class of sight 6, their units spread
/// over the map and seeing.
struct StanceWorld {
  StanceWorld() {
    KDLineOfSightTable::Build();
    KDComplexUnit::SetUpComplexUnitPool(250, 10);
    mMap = std::make_unique<KDMap>(kMapSide, kMapSide, 3, 0);
    gWorld.mMap = mMap.get();
    gWorld.mNumberOfPlayers = 3;
    KDParsedTable theTable;
    std::string theError;
    KDParseTable("table = DBUnits\n[record]\nName = \"scout\"\nClassID = 10\nIsEnabled = 1\nKind = 5\nBaseHitPoints = 10\n",
                 theTable, theError);
    mClass = KDMakeUnitClass(5, theTable.mRecords.at(0));
    mUpgrade = std::make_unique<KDUnitClassUpgrade>(*mClass);
    mUpgrade->mHitPoints = 10;
    mUpgrade->mLineOfSight = 6.0f;
    URandomIntegers theRandom(1103515245u, 0u, 12345u, 99u);
    const int32_t theLast = mMap->GetTilesPerSide() - 3;
    for (uint32_t p = 1; p <= 2; ++p) {
      auto* thePlayer = new KDPlayer(p);
      thePlayer->mUnitClassUpgrades[10] = mUpgrade.get();
      gWorld.mPlayers[p] = thePlayer;
      mPlayers.push_back(thePlayer);
      for (int32_t i = 0; i < kUnitsPerPlayer; ++i) {
        UMMatrix theTransformation;
        theTransformation(3, 0) = static_cast<float>(theRandom.Generate(2, theLast));
        theTransformation(3, 1) = static_cast<float>(theRandom.Generate(2, theLast));
        KDComplexUnit* theUnit = KDComplexUnit::CreateComplexUnit(mClass, theTransformation, thePlayer, false);
        theUnit->mHitPoints = 10;
        thePlayer->AddUnit(theUnit, false);
        mUnits.push_back(theUnit);
      }
    }
    // Player 2 is friendly toward player 1 throughout: each change of
    // player 1's stance forms or ends the alliance.
    mPlayers[1]->mStance[1] = 0;
  }
  ~StanceWorld() {
    for (KDPlayer* thePlayer : mPlayers) {
      thePlayer->RemoveAllVision();
      thePlayer->mAllies.clear();
      thePlayer->mVisionSharers.clear();
    }
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->GetOwner()->ScheduleUnitRemoval(theUnit, true);
    }
    for (KDPlayer* thePlayer : mPlayers) {
      thePlayer->RemoveScheduledUnits();
      gWorld.mPlayers[thePlayer->GetNumber()] = nullptr;
      delete thePlayer;
    }
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->Invalidate();
      theUnit->Dereference();
    }
    mUpgrade.reset();
    mClass->Dereference();
    gWorld.mMap = nullptr;
    gWorld.mNumberOfPlayers = 0;
  }

  std::unique_ptr<KDMap> mMap;
  std::vector<KDPlayer*> mPlayers;
  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mUpgrade;
  std::vector<KDComplexUnit*> mUnits;
};

void BM_StanceChange(benchmark::State& ioState) {
  StanceWorld theWorld;
  int32_t theStance = 1;
  for (auto _ : ioState) {
    theStance = 1 - theStance;
    theWorld.mPlayers[0]->SetDiplomaticStance(theWorld.mPlayers[1], theStance, true);
  }
  benchmark::DoNotOptimize(theWorld.mPlayers[0]->mAllies.size());
}
BENCHMARK(BM_StanceChange)->Unit(benchmark::kMillisecond);

}  // namespace
