// The map orders of the interface: the right-click rules for a selection of
// 200 soldiers on an enemy unit (Prepare and Perform), and one mouse move
// of a box drag with the per-frame copy of the box.
#include <benchmark/benchmark.h>

#include "KDBenchUnitWorld.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/ui/KDALasso.h"
#include "kadrel/ui/KDAMouseClick.h"
#include "kadrel/ui/KDUICCommandUnits.h"
#include "kadrel/units/KDSelectedGroup.h"

namespace {

constexpr uint32_t kSelected = 200;

/// Always the same unit under the cursor.
class KDBenchPicker : public KDUnitPicker {
 public:
  KDUnit* GetPickedUnit(const GE2DPoint&, bool, int32_t, bool) override {
    if (mUnit != nullptr) mUnit->Reference();
    return mUnit;
  }
  KDUnit* mUnit = nullptr;
};

void BM_PrepareOnAnEnemy(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0);
  const int32_t theSavedLocal = gWorld.mLocalPlayerIndex;
  gWorld.mLocalPlayerIndex = 1;
  KDPlayer* thePlayer = theWorld.mPlayers[0];
  KDBenchPicker thePicker;
  for (KDComplexUnit* theUnit : theWorld.mUnits) {
    if (theUnit->mPlayer == thePlayer && thePlayer->mSelection->GetMemberCount() < kSelected) {
      thePlayer->mSelection->AddMember(theUnit);
    } else if (theUnit->mPlayer != thePlayer && thePicker.mUnit == nullptr) {
      thePicker.mUnit = theUnit;
    }
  }
  KDUnitPicker* const theSavedPicker = gUnitPicker;
  gUnitPicker = &thePicker;
  KDAMouseClick theClick;
  for (auto theRound : ioState) {
    theClick.Prepare(40.0f, 40.0f, true, 0, false, 0.0f, false);
    benchmark::DoNotOptimize(theClick.GetMessage());
    theClick.Perform();
  }
  gUnitPicker = theSavedPicker;
  thePlayer->mSelection->Clear();
  gWorld.mLocalPlayerIndex = theSavedLocal;
}
BENCHMARK(BM_PrepareOnAnEnemy)->Unit(benchmark::kMicrosecond);

void BM_BoxDragMoveAndCopy(benchmark::State& ioState) {
  GEViewport& theViewport = KDRenderObject::GetGameViewport();
  theViewport.SetViewRectangle({0, 0, 1024, 768});
  UMMatrix theCamera;
  theCamera(2, 2) = -1.0f;
  theCamera(3, 2) = 30.0f;
  theViewport.SetCamera(theCamera);
  auto* theClick = new KDAMouseClick();
  auto* theLasso = new KDALasso();
  {
    KDUICSelectUnits theControl(nullptr, 1007, theClick, theLasso);
    KDBeginUnitDragAtPoint(theControl, {100.0f, 100.0f});
    float theX = 300.0f;
    UIDrawList theItems;
    for (auto theRound : ioState) {
      theX = theX > 900.0f ? 300.0f : theX + 1.0f;
      theControl.MouseMove({theX, 500.0f});
      theControl.CopyDrawState();
      theItems.clear();
      theControl.CopyData(theItems);
      benchmark::DoNotOptimize(theItems.data());
    }
  }
  theClick->Dereference();
  theLasso->Dereference();
}
BENCHMARK(BM_BoxDragMoveAndCopy)->Unit(benchmark::kNanosecond);

}  // namespace
