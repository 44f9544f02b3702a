// The earthquake's cost per tick over a town of 300 buildings: the quake of
// radius 30 at the town's centre with its circle grown to 26 tiles, a
// damage step every tick (1 ms interval) and a camera shake request each
// tick, beside the shared unit world's 1,000 soldiers, which it collects
// and passes over.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "KDBenchUnitWorld.h"
#include "kadrel/calamities/KDCCEarthquake.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableLayout.h"

namespace {

constexpr float kTick = 25.0f;  ///< ms
constexpr int32_t kBuildings = 300;

void BM_EarthquakeOverATown(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0);
  KDParsedTable theTable;
  std::string theError;
  KDParseTable("table = DBUnits\n[record]\nName = \"house\"\nClassID = 21\nIsEnabled = 1\nKind = 2\n"
               "BaseHitPoints = 10\nFamily = 1\n",
               theTable, theError);
  KDUnitClass* const theHouse = KDMakeUnitClass(2, theTable.mRecords.at(0));
  auto theUpgrade = std::make_unique<KDUnitClassUpgrade>(*theHouse);
  for (KDPlayer* thePlayer : theWorld.mPlayers) thePlayer->mUnitClassUpgrades[21] = theUpgrade.get();
  std::vector<KDComplexUnit*> theTown;
  for (int32_t i = 0; i < kBuildings; ++i) {
    UMMatrix theTransformation;
    theTransformation(3, 0) = static_cast<float>(60 + 2 * (i % 20));
    theTransformation(3, 1) = static_cast<float>(60 + 2 * (i / 20));
    KDComplexUnit* theUnit = KDComplexUnit::CreateComplexUnit(theHouse, theTransformation, theWorld.mPlayers[1], false);
    theUnit->mHitPoints = 1 << 30;  // the town stands for every iteration
    theUnit->mUnitID = static_cast<uint32_t>(kkdBenchUnitCount + i + 1);
    theUnit->mTile->AddUnit(theUnit);
    theWorld.mMap->GetComplexUnitTable()->GetRegionOfTile(theUnit->mTileX, theUnit->mTileY)->Add(theUnit);
    gWorld.QueueUnit(theUnit, nullptr);
    theTown.push_back(theUnit);
  }
  gWorld.FlushQueuedUnits();
  gWorld.mLocalPlayerIndex = 1;

  using namespace KDCalamityLayout;
  KDRecord theRecord(kRecordSize);
  theRecord.SetInt32(kType.mOffset, 3);
  theRecord.SetInt32(kKind.mOffset, 3);
  theRecord.SetInt32(kButton.mOffset, -1);
  theRecord.SetInt32(kAttackerClass.mOffset, -1);
  theRecord.SetInt32(kEffects.mOffset, -1);
  theRecord.SetFloat(kKindParameters.GetElementOffset(3), 1.0f);   // base intensity
  theRecord.SetFloat(kKindParameters.GetElementOffset(4), 30.0f);  // radius
  theRecord.SetFloat(kKindIntegers.GetElementOffset(0), 100.0f);   // distance factor 1/100
  theRecord.SetInt32(kKindIntegers.GetElementOffset(1), 1);        // damage a step
  theRecord.SetInt32(kKindIntegers.GetElementOffset(2), 4);        // shake amplitude
  theRecord.SetFloat(kKindIntegers.GetElementOffset(3), 100.0f);   // shakes a second
  theRecord.SetInt32(kKindIntegers.GetElementOffset(4), 1);        // step interval, ms
  auto theClass = std::make_unique<KDCCEarthquake>();
  theClass->InitFromDatabaseRecord(theRecord);
  KDCCEarthquake* const theQuake = theClass.get();
  KDCalamityManager::Instance().SetCalamityClass(std::move(theClass));
  std::unique_ptr<KDCalamity> theCalamity = theQuake->MakeCalamity(GE3DPoint{80.0f, 74.0f, 0.0f}, nullptr, 1);
  KDCalamity* const theRunning = theCalamity.get();
  KDCalamityManager::Instance().AddCalamity(theCalamity);
  for (auto _ : ioState) {
    // Late in the quake: the circle is 26 tiles wide and the quake never
    // ends while it is measured.
    theRunning->mElapsedTime = 60000.0f;
    KDCalamityManager::Instance().Update(kTick);
  }
  KDCalamityManager::Instance().DeleteClasses();
  gWorld.mLocalPlayerIndex = -1;
  for (KDComplexUnit* theUnit : theTown) {
    theUnit->Invalidate();
    theUnit->Dereference();
  }
  theHouse->Dereference();
}
BENCHMARK(BM_EarthquakeOverATown)->Unit(benchmark::kMicrosecond);

}  // namespace
