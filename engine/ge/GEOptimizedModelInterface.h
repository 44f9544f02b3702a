// A model prepared for one rasterizer and one of its screens. Made through
// CreateInterface and shared by reference: the maker's reference comes with
// it, holders add and give back their own.
#pragma once

#include <cstdint>

#include "engine/u/UReferenceCounter.h"

class GEModel;
class GERasterizer;

class GEOptimizedModelInterface : public UReferenceCounter {
 public:
  /// A new interface holding one reference, its maker's. The model and the
  /// rasterizer are not referenced: the model's own cache holds its
  /// interfaces, and a reference back would keep both alive for ever.
  static GEOptimizedModelInterface* CreateInterface(GEModel* inModel, GERasterizer* inRasterizer,
                                                    uint32_t inScreenNumber);

  GEModel* GetModel() const { return mModel; }
  GERasterizer* GetRasterizer() const { return mRasterizer; }
  uint32_t GetScreenNumber() const { return mScreenNumber; }

 private:
  GEOptimizedModelInterface(GEModel* inModel, GERasterizer* inRasterizer, uint32_t inScreenNumber)
      : mModel(inModel), mRasterizer(inRasterizer), mScreenNumber(inScreenNumber) {}

  GEModel* mModel;
  GERasterizer* mRasterizer;
  uint32_t mScreenNumber;
};
