// The game's spreading and lasting calamity kinds: the cost per tick of a
// plague spreading through 2,000 crowded units (spread radius 12, a spread
// every second, no damage so that the set stays the same), and of a
// drifting-cloud area (type 107) keeping its helper equal to the roughly 500
// units inside its radius of 62 tiles; and the cost of one cast of a growing
// forest that lays out and plants 200 trees.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "KDBenchCalamities.h"
#include "KDBenchUnitWorld.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/calamities/KDCCContinuousAreaOfEffect.h"
#include "kadrel/calamities/KDCCEcology.h"
#include "kadrel/calamities/KDCCPlague.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/calamities/KDContagionHelper.h"
#include "kadrel/calamities/KDContagionManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDTableLayout.h"

namespace {

constexpr float kTick = 25.0f;  ///< ms
constexpr int32_t kBenchSet = 3;
constexpr int32_t kCrowd = 2000;
constexpr int32_t kForestTrees = 200;
constexpr int32_t kTreeClassID = 21;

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
  KDBenchUnitWorld theWorld(0, kCrowd);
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

/// Nature's tree kind on the bench map: one standing tree that the forest
/// copies.
struct KDBenchNature {
  KDBenchNature() {
    gWorld.mPlayers[0] = mPlayer;
    KDParsedTable theTable;
    std::string theError;
    KDParseTable("table = DBUnits\n[record]\nName = \"tree\"\nClassID = " + std::to_string(kTreeClassID) +
                     "\nIsEnabled = 1\nKind = 5\nBaseHitPoints = 10\nFamily = 1\n",
                 theTable, theError);
    mClass = KDMakeUnitClass(5, theTable.mRecords.at(0));
    mClass->mIsResourceType3 = 1;
    mClass->mResourceType = 3;
    mClass->mResourceAmount = 400;
    gUnitClasses[kTreeClassID] = mClass;
    mUpgrade = std::make_unique<KDUnitClassUpgrade>(*mClass);
    mUpgrade->mHitPoints = 10;
    mPlayer->mUnitClassUpgrades[kTreeClassID] = mUpgrade.get();
    UMMatrix theTransformation;
    theTransformation(3, 0) = 4.0f;
    theTransformation(3, 1) = 4.0f;
    mTree = KDComplexUnit::CreateComplexUnit(mClass, theTransformation, mPlayer, false);
    mTree->mHitPoints = 10;
    mTree->mUnitID = 1;
    mPlayer->AddUnit(mTree, false);
  }
  ~KDBenchNature() {
    mPlayer->ClearPendingUnits();
    mTree->Invalidate();
    mTree->Dereference();
    gUnitClasses[kTreeClassID] = nullptr;
    gWorld.mPlayers[0] = nullptr;
    delete mPlayer;
    mUpgrade.reset();
    mClass->Dereference();
  }
  KDPlayer* mPlayer = new KDPlayer(0);
  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mUpgrade;
  KDComplexUnit* mTree = nullptr;
};

/// One cast of a forest of exactly 200 trees in 8 clumps on a 20 x 20 area:
/// its layout, the planting and the first growth step. The trees planted
/// are thrown away between casts, outside the timing.
void BM_ForestOfTwoHundredTrees(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0, 0);
  KDBenchNature theNature;
  gContinentManager.AnalyzeContinents(*theWorld.mMap);
  using namespace KDCalamityLayout;
  KDRecord theRecord = Record(2, 2);
  theRecord.SetFloat(kKindParameters.GetElementOffset(0), 0.3f);           // clump spread
  theRecord.SetInt32(kKindIntegers.GetElementOffset(0), kForestTrees);     // fewest trees
  theRecord.SetInt32(kKindIntegers.GetElementOffset(1), kForestTrees);     // most trees
  theRecord.SetInt32(kKindIntegers.GetElementOffset(2), 20);               // height
  theRecord.SetInt32(kKindIntegers.GetElementOffset(3), 20);               // width
  theRecord.SetInt32(kKindIntegers.GetElementOffset(4), 8);                // clumps
  KDCCEcology* const theClass = KDBenchAddCalamityClass<KDCCEcology>(theRecord);
  int64_t thePlanted = 0;
  int64_t theCasts = 0;
  for (auto _ : ioState) {
    ioState.PauseTiming();
    std::unique_ptr<KDCalamity> theCalamity = theClass->MakeCalamity(GE3DPoint{80.0f, 80.0f, 0.0f}, nullptr, 1);
    const bool theStarted = theClass->Start(*theCalamity);
    ioState.ResumeTiming();
    theClass->Update(*theCalamity, kTick);
    ioState.PauseTiming();
    if (const KDContagionHelper* const theHelper = gWorld.GetContagionManager()->FindContagionHelper(theCalamity->mInteger1)) {
      thePlanted += static_cast<int64_t>(theHelper->mUnits.size());
    }
    theCasts += theStarted ? 1 : 0;
    theClass->Finish(*theCalamity);
    theCalamity.reset();
    theNature.mPlayer->ClearPendingUnits();
    std::vector<KDComplexUnit*> theTrees;
    gWorld.CollectQueuedComplexUnits(theTrees);
    for (KDComplexUnit* const theTree : theTrees) {
      theTree->Invalidate();
      theTree->Dereference();  // the reference the tree was made with
    }
    gWorld.ReleaseQueuedUnits();
    ioState.ResumeTiming();
  }
  // The trees each cast planted: 200 when the whole layout found room.
  ioState.counters["trees"] = theCasts > 0 ? static_cast<double>(thePlanted) / static_cast<double>(theCasts) : 0.0;
  KDCalamityManager::Instance().DeleteClasses();
  gWorld.GetContagionManager()->Clear();
  gContinentManager.ClearAll();
}
BENCHMARK(BM_ForestOfTwoHundredTrees)->Unit(benchmark::kMicrosecond);

}  // namespace
