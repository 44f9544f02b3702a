// The unit picker over a full frame of 1,536 registered models: one point
// pick (ray, boxes, meshes, ratings) and one rectangle pick (frustum,
// spheres, meshes).
#include <benchmark/benchmark.h>

#include <vector>

#include "KDBenchUnitWorld.h"
#include "engine/ge/GEViewport.h"
#include "kadrel/graphics/KDUPSelectCandidate.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "rts/units/RTSUnitDescriptor.h"
#include "tests/support/TestBoxModel.h"

namespace {

/// The bench world's units, each shown by a small box, registered until
/// the picker is full, under a view looking down on the map's middle.
struct KDBenchPickerFrame {
  KDBenchPickerFrame() : mWorld(0) {
    mModel = MakeTestBoxModel({{{-0.4f, -0.4f, 0}, {0.4f, 0.4f, 1}}});
    // One descriptor with one model serves all the units, so the models differ only in their
    // placement.
    mDescriptor = new RTSUnitDescriptor();
    mDescriptor->mAnimationMedia[0].mModelData = new RTSUnitDescriptor::UnitDescModelData();
    mDescriptor->mAnimationMedia[0].mModelData->mModels[0] = mModel;
    for (KDComplexUnit* theUnit : mWorld.mUnits) theUnit->SetDescriptorOverride(mDescriptor);
    mViewport.SetViewRectangle({0, 0, 1024, 768});
    mViewport.SetAspectRatio(1024.0f / 768.0f);
    mViewport.SetRearClippingDistance(400.0f);
    // Here the position is in row 3, and the -1 turns the view to look straight down from a height
    // of 200. The rear clipping distance of 400 leaves the ground well inside the view.
    UMMatrix theCamera;
    theCamera(2, 2) = -1.0f;
    theCamera(3, 0) = 80.0f;
    theCamera(3, 1) = 80.0f;
    theCamera(3, 2) = 200.0f;
    mViewport.SetCamera(theCamera);
    mPicker.SetReady(true);
    // The frame begins after the camera is set and before the first model is added.
    mPicker.BeginFrame(mViewport);
    for (uint32_t i = 0; i < kkdUnitPickerCapacity; ++i) {
      // The index wraps round when the picker holds more models than there are units: with 1,000
      // units and 1,536 places, place 1,000 takes unit 0 again. The world must have at least one
      // unit, or the remainder would divide by zero.
      KDComplexUnit* const theUnit = mWorld.mUnits[i % mWorld.mUnits.size()];
      GETransformation thePlacement;
      thePlacement.Set(theUnit->GetPosition(), 0.0f, 0.0f, 0.0f);
      mPicker.AddModel(theUnit, thePlacement, 1.0f, theUnit->GetPosition().z);
    }
  }
  ~KDBenchPickerFrame() {
    // The picker lets go of its picks and models first, then the units drop the override, and only
    // then are the model data, the descriptor and the model released. The units still exist here
    // because members are destroyed after this body.
    mPicker.ReleasePicks();
    mPicker.ClearModels();
    for (KDComplexUnit* theUnit : mWorld.mUnits) theUnit->SetDescriptorOverride(nullptr);
    mDescriptor->mAnimationMedia[0].mModelData->Dereference();
    mDescriptor->mAnimationMedia[0].mModelData = nullptr;
    mDescriptor->Dereference();
    mModel->Dereference();
  }
  // The world is declared first, so it is built before the picker and destroyed after it.
  KDBenchUnitWorld mWorld;
  GEModel* mModel = nullptr;
  RTSUnitDescriptor* mDescriptor = nullptr;
  GEViewport mViewport;
  KDUnitPicker mPicker;
};

void BM_PointPick1536Models(benchmark::State& ioState) {
  KDBenchPickerFrame theFrame;
  const KDUPCPSLocal theStrategy;
  GE2DPoint thePoint;
  // The point is unit 0's own position seen through the picker's viewport, so the pick is aimed at
  // a registered model.
  theFrame.mViewport.ConvertWorldToPixel(theFrame.mWorld.mUnits[0]->GetPosition(), thePoint);
  for (auto theTurn : ioState) {
    KDUnit* const theUnit = theFrame.mPicker.PickAt(thePoint, false, theStrategy);
    benchmark::DoNotOptimize(theUnit);
    // A picked unit comes with a reference that must be given back each turn, or the count would
    // grow with the iterations. Nothing picked gives null.
    if (theUnit != nullptr) theUnit->Dereference();
  }
  ioState.SetItemsProcessed(ioState.iterations());
}
BENCHMARK(BM_PointPick1536Models)->Unit(benchmark::kMicrosecond);

void BM_RectanglePick1536Models(benchmark::State& ioState) {
  KDBenchPickerFrame theFrame;
  std::vector<uint32_t> theIDs;
  for (auto theTurn : ioState) {
    // The rectangle is the middle half of the view in each direction, a quarter of its area.
    theFrame.mPicker.PickUnitsInRectangle({256, 192, 768, 576}, 0, theIDs, false);
    benchmark::DoNotOptimize(theIDs.data());
  }
  ioState.SetItemsProcessed(ioState.iterations());
}
BENCHMARK(BM_RectanglePick1536Models)->Unit(benchmark::kMicrosecond);

}  // namespace
