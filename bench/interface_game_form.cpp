// The game form's per-update and per-frame work over a large selection:
// the pointer shape with 200 units selected and an enemy under the
// pointer, the minimap's way-point marks of 200 units with five orders
// each, and the frame's data copy.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/KDBenchUnitWorld.h"
#include "engine/ui/UIForm.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUGLocation.h"

namespace {
constexpr uint32_t kSelected = 200;

/// Always the same enemy under the pointer.
class KDBenchPicker : public KDUnitPicker {
 public:
  KDUnit* GetPickedUnit(const GE2DPoint&, bool, int32_t, bool) override {
    mUnit->Reference();
    return mUnit;
  }
  KDUnit* mUnit = nullptr;
};

/// The unit world with player 1 local, 200 of its units selected, each
/// with five move orders, and a game form over a 1024 x 768 view.
struct KDBenchGameForm {
  KDBenchGameForm() : mWorld(1) {
    gWorld.mLocalPlayerIndex = 1;
    GEViewport& theViewport = KDRenderObject::GetGameViewport();
    theViewport.SetViewRectangle({0, 0, 1024, 768});
    theViewport.SetAspectRatio(1024.0f / 768.0f);
    KDSelectedGroup& theSelection = *mWorld.mPlayers[0]->mSelection;
    for (KDComplexUnit* theUnit : mWorld.mUnits) {
      if (theUnit->mPlayer != mWorld.mPlayers[0]) continue;
      if (theSelection.GetMemberCount() == kSelected) break;
      for (int32_t i = 0; i < 5; ++i) {
        const GE2DPoint thePoint{theUnit->mPosition.x + 10.0f * static_cast<float>(i), theUnit->mPosition.y};
        theUnit->GetGoalList(0)->Append(std::make_unique<KDUGLocation>(thePoint, 1, 0, 0, 0.0f, 0, 0, 0, 0, 0));
      }
      theSelection.AddMember(theUnit);
    }
    for (KDComplexUnit* theUnit : mWorld.mUnits) {
      if (theUnit->mPlayer == mWorld.mPlayers[1]) mPicker.mUnit = theUnit;
    }
    gUnitPicker = &mPicker;
    gMiniMap = &mMiniMap;
    UIFormRecord theRecord;
    theRecord.mID = 11;
    mForm = std::make_unique<KDUIFMainGame>(nullptr, theRecord);
    mForm->MouseDown({512.0f, 384.0f}, 3);
  }
  ~KDBenchGameForm() {
    mForm.reset();
    for (KDComplexUnit* theUnit : mWorld.mUnits) {
      if (KDGoalQueueContainer* theList = theUnit->GetGoalList(0)) theList->Clear();
    }
    mWorld.mPlayers[0]->mSelection->Clear();
    gUnitPicker = nullptr;
    gMiniMap = nullptr;
    gWorld.mLocalPlayerIndex = -1;
  }
  KDBenchUnitWorld mWorld;
  KDBenchPicker mPicker;
  KDMiniMap mMiniMap{nullptr, nullptr};
  std::unique_ptr<KDUIFMainGame> mForm;
};

void BM_UpdateContextPointer(benchmark::State& ioState) {
  KDBenchGameForm theBench;
  for (auto _ : ioState) {
    theBench.mForm->UpdateContextPointer();
    benchmark::DoNotOptimize(theBench.mForm->GetContextPointer());
  }
}
BENCHMARK(BM_UpdateContextPointer);

void BM_RebuildWaypointMarkers(benchmark::State& ioState) {
  KDBenchGameForm theBench;
  for (auto _ : ioState) {
    theBench.mForm->RebuildWaypointMarkers();
    benchmark::DoNotOptimize(theBench.mMiniMap.GetWaypoints().data());
  }
}
BENCHMARK(BM_RebuildWaypointMarkers);

void BM_GameFormCopyData(benchmark::State& ioState) {
  KDBenchGameForm theBench;
  UIDrawList theItems;
  for (auto _ : ioState) {
    theBench.mForm->SetErrorLine("A notice", 3);
    theItems.clear();
    theBench.mForm->CopyData(theItems);
    benchmark::DoNotOptimize(theItems.data());
  }
}
BENCHMARK(BM_GameFormCopyData);
}  // namespace
