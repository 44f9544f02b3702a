// The game's spreading and lasting calamity kinds: the cost per tick of a
// plague spreading through the 1,000 crowded units of the shared unit world
// (spread radius 12, a spread every second, no damage so that the set stays
// the same), and of a drifting-cloud area (type 107) keeping its helper
// equal to the roughly 500 units inside its radius of 62 tiles.
#include <benchmark/benchmark.h>

#include <memory>

#include "KDBenchCalamities.h"
#include "KDBenchUnitWorld.h"
#include "kadrel/calamities/KDCCContinuousAreaOfEffect.h"
#include "kadrel/calamities/KDCCPlague.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/calamities/KDContagionManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableLayout.h"

namespace {

constexpr float kTick = 25.0f;  ///< ms
constexpr int32_t kBenchSet = 3;

KDRecord Record(int32_t inType, int32_t inKind) {
  using namespace KDCalamityLayout;
  KDRecord theRecord(kRecordSize);
  theRecord.SetInt32(kType.mOffset, inType);
  theRecord.SetInt32(kKind.mOffset, inKind);
  theRecord.SetInt32(kDuration.mOffset, 1 << 30);
  theRecord.SetInt32(kButton.mOffset, -1);
  theRecord.SetInt32(kAttackerClass.mOffset, -1);
  theRecord.SetInt32(kEffects.mOffset, -1);
  theRecord.SetInt32(kTargetUnitSet.mOffset, kBenchSet);
  theRecord.SetInt32(kTargetRelation.mOffset, 4);
  return theRecord;
}

void InSet(KDBenchUnitWorld& ioWorld) {
  ioWorld.mClass->mUnitSetBits.Reset(8);
  ioWorld.mClass->mUnitSetBits.Set(kBenchSet, true);
}

void BM_PlagueThroughACrowd(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0);
  InSet(theWorld);
  using namespace KDCalamityLayout;
  KDRecord theRecord = Record(7, 7);
  theRecord.SetFloat(kKindParameters.GetElementOffset(0), 12.0f);  // spread radius
  theRecord.SetFloat(kKindParameters.GetElementOffset(1), 1.0f);   // chance a second
  theRecord.SetInt32(kKindIntegers.GetElementOffset(1), 1000);     // pulse period
  theRecord.SetInt32(kKindIntegers.GetElementOffset(2), 1000000);  // most infected
  KDCCPlague* const theClass = KDBenchAddCalamityClass<KDCCPlague>(theRecord);
  std::unique_ptr<KDCalamity> theCalamity = theClass->MakeCalamity(theWorld.mUnits[0], nullptr, 1);
  KDCalamityManager::Instance().AddCalamity(theCalamity);
  for (auto _ : ioState) KDCalamityManager::Instance().Update(kTick);
  KDCalamityManager::Instance().DeleteClasses();
  gWorld.GetContagionManager()->Clear();
}
BENCHMARK(BM_PlagueThroughACrowd)->Unit(benchmark::kMicrosecond);

void BM_CloudKeepsItsUnits(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0);
  InSet(theWorld);
  using namespace KDCalamityLayout;
  KDRecord theRecord = Record(107, 16);
  theRecord.SetFloat(kKindParameters.GetElementOffset(2), 62.0f);  // radius
  theRecord.SetInt32(kKindIntegers.GetElementOffset(2), 1000);     // pulse period
  KDCCContinuousAreaOfEffect* const theClass = KDBenchAddCalamityClass<KDCCContinuousAreaOfEffect>(theRecord);
  std::unique_ptr<KDCalamity> theCalamity =
      theClass->MakeCalamity(GE3DPoint{80.0f, 80.0f, 0.0f}, theWorld.mUnits[1], 1);
  KDCalamityManager::Instance().AddCalamity(theCalamity);
  for (auto _ : ioState) KDCalamityManager::Instance().Update(kTick);
  KDCalamityManager::Instance().DeleteClasses();
  gWorld.GetContagionManager()->Clear();
}
BENCHMARK(BM_CloudKeepsItsUnits)->Unit(benchmark::kMicrosecond);

}  // namespace
