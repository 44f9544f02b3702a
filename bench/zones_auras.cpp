// Zones: the cost per tick of the zones when 2,000 units walk over a
// 160-tile map through 300 healing auras that 300 of them carry (every unit
// steps a fifth of a tile, so the walkers and the auras' bearers move each
// tick, and the due auras pulse), and the cost of one place query
// (`FindZones`) on that map.
#include <benchmark/benchmark.h>

#include <vector>

#include "KDBenchUnitWorld.h"
#include "kadrel/calamities/KDAreaEffectTemplate.h"
#include "kadrel/calamities/KDZoneBase.h"
#include "kadrel/calamities/KDZoneGatherer.h"
#include "kadrel/calamities/KDZoneManager.h"

namespace {

constexpr int32_t kWalkers = 2000;
constexpr int32_t kAuras = 300;
constexpr uint32_t kTick = 50;  ///< ms: 20 ticks a second
constexpr float kStep = 0.2f;   ///< tiles a tick
constexpr float kFirst = 2.0f;
constexpr float kLast = static_cast<float>(kkdBenchMapSide - 3);

/// The zones of the bench world: the manager's region table and a healing
/// aura of radius 3 around every 2,000 / 300th unit.
struct BenchAuraWorld {
  BenchAuraWorld() : mWorld(0, kWalkers) {
    gZoneManager.Reset();
    gZoneManager.CreateRegionTable(kkdBenchMapSide, KDZoneManager::kRegionCellSize);
    gZoneManager.Start();
    mTemplate.mIndex = 1;
    mTemplate.mKind = 1;
    mTemplate.mShapeKind = 2;
    mTemplate.mRelationCode = 4;
    mTemplate.mRadiusFactor = 3.0f;
    mTemplate.mParams[1] = 5;
    mTemplate.mParams[2] = 1000;
    for (int32_t i = 0; i < kAuras; ++i) {
      KDComplexUnit* const theBearer = mWorld.mUnits[static_cast<size_t>(i * kWalkers / kAuras)];
      KDZoneBase* const theZone = gZoneManager.CreateAreaEffectZone(&mTemplate, theBearer, 1);
      if (theZone == nullptr) continue;
      gZoneManager.AddZone(theZone, true);
      theBearer->AddGeneratedZone(theZone);
      theZone->Dereference();
    }
  }
  ~BenchAuraWorld() {
    for (KDComplexUnit* theUnit : mWorld.mUnits) theUnit->ReleaseAllZones();
    gZoneManager.Reset();
  }

  /// The unit a step on, east for even ids and north for odd ones, back to
  /// the first tile past the last: its tile lists and cell when it changes
  /// tile, then its zones as a movement model moves them.
  void Step(KDComplexUnit* ioUnit) {
    GE3DPoint thePoint = ioUnit->GetPosition();
    float& theAxis = (ioUnit->mUnitID % 2) == 0 ? thePoint.x : thePoint.y;
    theAxis += kStep;
    if (theAxis > kLast) theAxis = kFirst;
    const int32_t theX = static_cast<int32_t>(thePoint.x);
    const int32_t theY = static_cast<int32_t>(thePoint.y);
    if (theX != ioUnit->mTileX || theY != ioUnit->mTileY) {
      auto* const theTable = mWorld.mMap->GetComplexUnitTable();
      if (RTSTile* theTile = mWorld.mMap->GetTile(ioUnit->mTileX, ioUnit->mTileY)) theTile->RemoveUnit(ioUnit);
      if (auto* theCell = theTable->GetRegionOfTile(ioUnit->mTileX, ioUnit->mTileY)) theCell->Remove(ioUnit);
      ioUnit->mTileX = theX;
      ioUnit->mTileY = theY;
      ioUnit->mTile = mWorld.mMap->GetTile(theX, theY);
      if (ioUnit->mTile != nullptr) ioUnit->mTile->AddUnit(ioUnit);
      if (auto* theCell = theTable->GetRegionOfTile(theX, theY)) theCell->Add(ioUnit);
    }
    ioUnit->mPosition = thePoint;
    ioUnit->mModelTransformation(3, 0) = thePoint.x;
    ioUnit->mModelTransformation(3, 1) = thePoint.y;
    ioUnit->UpdateZonesOnMove(theX, theY, thePoint, false);
  }

  KDBenchUnitWorld mWorld;
  KDAreaEffectTemplate mTemplate;
};

/// Accepts every zone.
class BenchAnyZone : public KDZFOZoneGathererBase {
 public:
  bool Accept(KDZoneBase*) override {
    mFound = 1;
    return true;
  }
};

void BM_TwoThousandUnitsWalkThroughThreeHundredAuras(benchmark::State& ioState) {
  BenchAuraWorld theWorld;
  uint32_t theNow = 0;
  for (auto _ : ioState) {
    theNow += kTick;
    for (KDComplexUnit* theUnit : theWorld.mWorld.mUnits) theWorld.Step(theUnit);
    if (gZoneManager.IsDue(theNow)) gZoneManager.Update(theNow);
  }
  ioState.counters["zones"] = static_cast<double>(gZoneManager.GetZoneCount());
}
BENCHMARK(BM_TwoThousandUnitsWalkThroughThreeHundredAuras)->Unit(benchmark::kMicrosecond);

void BM_FindZonesAtATile(benchmark::State& ioState) {
  BenchAuraWorld theWorld;
  URandomIntegers thePlaces(1103515245u, 0u, 12345u, 3u);
  std::vector<KDZoneBase*> theFound;
  size_t theTotal = 0;
  for (auto _ : ioState) {
    const int32_t theX = thePlaces.Generate(0, kkdBenchMapSide - 1);
    const int32_t theY = thePlaces.Generate(0, kkdBenchMapSide - 1);
    BenchAnyZone theGatherer;
    theFound.clear();
    theTotal += gZoneManager.FindZones(theX, theY, theGatherer, theFound, true, false);
    benchmark::DoNotOptimize(theFound.data());
  }
  ioState.counters["zones found"] = benchmark::Counter(static_cast<double>(theTotal), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FindZonesAtATile)->Unit(benchmark::kNanosecond);

}  // namespace
