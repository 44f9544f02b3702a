// Unit powers: the cost per tick of the calamity manager's update with 300
// units of the shared unit world each under one power: 100 frenzies, 100
// morale raises and 100 time warps (which send their units away after three
// seconds and keep them away). The powers never run out while measured.
#include <benchmark/benchmark.h>

#include <memory>

#include "KDBenchCalamities.h"
#include "KDBenchUnitWorld.h"
#include "kadrel/calamities/KDCCBanzai.h"
#include "kadrel/calamities/KDCCMorale.h"
#include "kadrel/calamities/KDCCTimeWarp.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityManager.h"

namespace {

constexpr float kTick = 25.0f;  ///< ms

/// A power that never runs out: a quarter of exhaustion and half a reload
/// rate for the frenzy, a return within 4 tiles for the warp.
template <class T>
T* AddPower(int32_t inType, int32_t inKind) {
  using namespace KDCalamityLayout;
  KDRecord theRecord = KDBenchCalamityRecord(inType, inKind);
  theRecord.SetInt32(kEffects.mOffset, -1);
  theRecord.SetFloat(kKindParameters.GetElementOffset(0), 0.25f);
  theRecord.SetFloat(kKindParameters.GetElementOffset(1), 0.5f);
  theRecord.SetInt32(kKindIntegers.GetElementOffset(0), 4);
  return KDBenchAddCalamityClass<T>(theRecord);
}

void BM_ThreeHundredUnitsUnderPowers(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0);
  KDCalamityManager& theManager = KDCalamityManager::Instance();
  KDCCBanzai* const theFrenzy = AddPower<KDCCBanzai>(21, 21);
  KDCCMorale* const theMorale = AddPower<KDCCMorale>(13, 13);
  KDCCTimeWarp* const theWarp = AddPower<KDCCTimeWarp>(14, 14);
  for (size_t i = 0; i < 100; ++i) {
    KDComplexUnit* const theHero = theWorld.mUnits[i];
    std::unique_ptr<KDCalamity> theCalamity = theFrenzy->MakeCalamity(theHero, 1 + static_cast<uint32_t>(i % 2));
    theManager.AddCalamity(theCalamity);
    theCalamity = theMorale->MakeCalamity(theWorld.mUnits[100 + i], nullptr, 1);
    theManager.AddCalamity(theCalamity);
    theCalamity = theWarp->MakeCalamity(theWorld.mUnits[200 + i], nullptr, 1);
    theManager.AddCalamity(theCalamity);
  }
  for (auto _ : ioState) theManager.Update(kTick);
  ioState.counters["powers"] = static_cast<double>(theManager.GetActiveCalamities().size());
  theManager.DeleteClasses();
  gWorld.ReleaseActiveUnits();
}
BENCHMARK(BM_ThreeHundredUnitsUnderPowers)->Unit(benchmark::kMicrosecond);

}  // namespace
