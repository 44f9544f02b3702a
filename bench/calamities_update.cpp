// Calamities: the cost per tick of the calamity manager's update with 20
// spreading powers whose helpers reach through 2,000 units crowded on the
// shared unit world's map (spread radius 12, a spread every tick), and with
// 300 running powers that only count their time. The powers deal no damage,
// so that the measured set stays the same.
#include <benchmark/benchmark.h>

#include <memory>

#include "KDBenchCalamities.h"
#include "KDBenchUnitWorld.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/calamities/KDContagionFunctor.h"
#include "kadrel/calamities/KDContagionManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr float kTick = 25.0f;  ///< ms
constexpr int32_t kCrowd = 2000;
constexpr int32_t kSpreaders = 20;

/// The plague, for every class of the bench world.
class BenchPlague : public KDPlagueFunctor {
 public:
  using KDPlagueFunctor::KDPlagueFunctor;
  bool AcceptsUnit(const KDCalamity*, const KDUnit&) const override { return true; }
};

/// A unit power that keeps a contagion helper on the plague functor.
class BenchSpreadKind : public KDUnitCalamityClass {
 public:
  bool Start(KDCalamity& ioCalamity) override {
    ioCalamity.mInteger1 =
        gWorld.GetContagionManager()->CreateContagionHelper(mFunctor.get(), &ioCalamity, ioCalamity.mTargetUnit);
    return true;
  }
  void Finish(KDCalamity& ioCalamity) override { gWorld.GetContagionManager()->DestroyContagionHelper(ioCalamity.mInteger1); }
  void InitFromDatabaseRecord(const KDRecord& inRecord) override {
    CopyCommonFields(inRecord);
    mFunctor = std::make_unique<BenchPlague>(*this, inRecord);
  }
  KDContagionFunctor* GetContagionFunctor() const override { return mFunctor.get(); }
  void PrepareCalamity(KDCalamity& ioCalamity) override { ioCalamity.mInteger1 = -1; }
  void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) override {
    ioCalamity.ReplaceUnitReferences(inOld, inNew);
  }
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override {
    return AdvanceTime(ioCalamity, inElapsed, ioCalamity.mInteger1);
  }
  bool IsValidTargetUnit(KDComplexUnit*, KDUnit*) override { return true; }

  std::unique_ptr<BenchPlague> mFunctor;
};

/// A power over the whole map that only counts its time.
class BenchTimedKind : public KDGlobalCalamityClass {
 public:
  bool Start(KDCalamity&) override { return true; }
  void Finish(KDCalamity&) override {}
  void InitFromDatabaseRecord(const KDRecord& inRecord) override { CopyCommonFields(inRecord); }
  void PrepareCalamity(KDCalamity& ioCalamity) override { ioCalamity.mInteger1 = -1; }
  void ReplaceUnit(KDCalamity&, KDUnit*, KDUnit*) override {}
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override { return AdvanceTime(ioCalamity, inElapsed, -1); }
};

KDRecord Record(int32_t inType, int32_t inKind) {
  using namespace KDCalamityLayout;
  KDRecord theRecord = KDBenchCalamityRecord(inType, inKind);
  theRecord.SetInt32(kTargetUnitSet.mOffset, -1);
  theRecord.SetFloat(kKindParameters.GetElementOffset(0), 12.0f);  // spread radius
  theRecord.SetFloat(kKindParameters.GetElementOffset(1), 1.0f);   // chance a second
  theRecord.SetInt32(kKindIntegers.GetElementOffset(1), 1000);     // pulse period
  theRecord.SetInt32(kKindIntegers.GetElementOffset(2), 1000000);  // most infected
  return theRecord;
}

template <class T>
T* AddClass(int32_t inType, int32_t inKind) {
  return KDBenchAddCalamityClass<T>(Record(inType, inKind));
}

void BM_SpreadThroughTheUnits(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0, kCrowd);
  BenchSpreadKind* const theClass = AddClass<BenchSpreadKind>(7, 7);
  for (int32_t i = 0; i < kSpreaders; ++i) {
    std::unique_ptr<KDCalamity> theCalamity =
        theClass->MakeCalamity(theWorld.mUnits[static_cast<size_t>(i * (kCrowd / kSpreaders))], nullptr, 1);
    KDCalamityManager::Instance().AddCalamity(theCalamity);
  }
  // Each infection tells the unit's owner of an attack. Those notices are
  // the players' event lists' work, not the manager's, and with no player
  // update ageing them here they would pile up without end and each new one
  // would walk them all.
  gWorld.mSuppressAttackEvents = true;
  for (auto _ : ioState) KDCalamityManager::Instance().Update(kTick);
  gWorld.mSuppressAttackEvents = false;
  KDCalamityManager::Instance().DeleteClasses();
  gWorld.GetContagionManager()->Clear();
}
BENCHMARK(BM_SpreadThroughTheUnits)->Unit(benchmark::kMicrosecond);

void BM_ThreeHundredRunningPowers(benchmark::State& ioState) {
  BenchTimedKind* const theClass = AddClass<BenchTimedKind>(6, 28);
  for (int32_t i = 0; i < 300; ++i) {
    std::unique_ptr<KDCalamity> theCalamity = theClass->MakeCalamity(nullptr, 1);
    KDCalamityManager::Instance().AddCalamity(theCalamity);
  }
  for (auto _ : ioState) KDCalamityManager::Instance().Update(kTick);
  KDCalamityManager::Instance().DeleteClasses();
}
BENCHMARK(BM_ThreeHundredRunningPowers)->Unit(benchmark::kMicrosecond);

}  // namespace
