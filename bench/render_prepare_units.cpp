// The frame's render records: PrepareUnits on a 160 × 160 map with 1,000
// units and 1,500 trees in view, under a still camera and a moving one.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "kadrel/database/KDTableLayout.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Measures StartFrame and PrepareUnits over a world assembled by hand. RenderWorld puts a map and
// one local player into gWorld, sets 2,500 units directly on tiles and then creates the render
// scene. Run points the camera with Look, advances the clock by 16 for each frame and, in the
// moving case, shifts the camera before preparing the records. The record counts are published as
// counters, which shows whether the expected units were really in view.
constexpr int32_t kSide = 160;

struct RenderWorld {
  RenderWorld() {
    gWorld.mMap = new KDMap(kSide, kSide, 3, 0);
    mPlayer = std::make_unique<KDPlayer>(1);
    mPlayer->mSeesAll = 1;
    gWorld.mPlayers[1] = mPlayer.get();
    gWorld.mNumberOfPlayers = 2;
    gWorld.mLocalPlayerIndex = 1;
    mUnitClass = std::make_unique<KDUnitClass>(false, KDRecord(1936), KDMovementModelType::kNone);
    mUnitClass->mKind = 5;
    mUnitClass->mFootprintSize = 1;
    mTreeClass = std::make_unique<KDUnitClass>(false, KDRecord(1936), KDMovementModelType::kNone);
    mTreeClass->mKind = 1;
    mTreeClass->mFootprintSize = 1;
    // Indices 0 to 999 become units and 1000 to 2499 trees.
    for (int32_t i = 0; i < 2500; ++i) Place(i < 1000 ? mUnitClass.get() : mTreeClass.get(), i);
    KDRenderObject::CreateScene();
  }
  // The map is deleted before mUnits is cleared, because its tiles refer to the units. The unique
  // pointers free the units whatever their reference count, so the other order would leave the
  // tiles with dangling pointers.
  ~RenderWorld() {
    KDRenderObject::ReleaseScene();
    delete gWorld.mMap;
    gWorld.mMap = nullptr;
    mUnits.clear();
    gWorld.mPlayers[1] = nullptr;
    gWorld.mNumberOfPlayers = 0;
    gWorld.mLocalPlayerIndex = -1;
  }
  void Place(KDUnitClass* inClass, int32_t inIndex) {
    // Spread over the middle 50 × 50 tiles, which the camera sees whole.
    const int32_t theX = 55 + (inIndex * 7) % 50;
    // The product is divided by 7 in whole numbers before the remainder is taken, so the row
    // doesn't repeat along with the column. Indices 10 and 60 both get x = 75, but y = 73 and y =
    // 66.
    const int32_t theY = 55 + (inIndex * 13 / 7) % 50;
    auto theUnit = std::make_unique<KDUnit>();
    theUnit->SetReferenceCount(1);  // this owner's; the tiles add theirs
    theUnit->mUnitClass = inClass;
    theUnit->mUnitID = 0x01000001u + static_cast<uint32_t>(inIndex);
    theUnit->mPlayer = mPlayer.get();
    theUnit->mHitPoints = 10;
    // The half tile puts the unit at the centre of its tile.
    theUnit->mPosition = GE3DPoint(static_cast<float>(theX) + 0.5f, static_cast<float>(theY) + 0.5f, 0.0f);
    KDTile* const theTile = static_cast<KDMap*>(gWorld.mMap)->GetKDTile(theX, theY);
    // The link is made from both sides by hand: the unit names its tile, and the tile lists the
    // unit.
    theUnit->mTile = theTile;
    theTile->AddUnit(theUnit.get());
    mUnits.push_back(std::move(theUnit));
  }
  // The first three rows give the orientation, with the third axis pointing down, and the last row
  // the position. At inX = 80 the camera is above the centre of the unit area, which spans tiles
  // 55 to 104.
  static void Look(float inX) {
    UMMatrix theCamera;
    const float theRows[4][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {inX, 80, 70}};
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 3; ++c) theCamera(r, c) = theRows[r][c];
    }
    KDRenderObject::SetViewCamera(theCamera);
  }
  std::unique_ptr<KDPlayer> mPlayer;
  std::unique_ptr<KDUnitClass> mUnitClass, mTreeClass;
  std::vector<std::unique_ptr<KDUnit>> mUnits;
};

void Run(benchmark::State& ioState, bool inMoving) {
  RenderWorld theWorld;
  uint32_t theTime = 1000;
  float theX = 80.0f;
  RenderWorld::Look(theX);
  for (auto theFrame : ioState) {
    if (inMoving) {
      // The camera creeps from 80 to about 81, jumps back to 79 and repeats, so it moves on each
      // frame but stays within about a tile of the centre.
      theX = theX >= 81.0f ? 79.0f : theX + 0.05f;
      RenderWorld::Look(theX);
    }
    theTime += 16;
    KDRenderObject::StartFrame();
    KDRenderObject::PrepareUnits(static_cast<const KDMap*>(gWorld.mMap), theTime);
  }
  ioState.counters["units"] = KDRenderObject::GetUnitRecordCount();
  ioState.counters["trees"] = KDRenderObject::GetTreeRecordCount();
}

void BM_PrepareUnitsStillCamera(benchmark::State& ioState) { Run(ioState, false); }
void BM_PrepareUnitsMovingCamera(benchmark::State& ioState) { Run(ioState, true); }
BENCHMARK(BM_PrepareUnitsStillCamera)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrepareUnitsMovingCamera)->Unit(benchmark::kMicrosecond);

}  // namespace
