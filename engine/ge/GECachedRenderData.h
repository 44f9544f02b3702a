// One cached copy of a model's placement for drawing: the world
// transformation, the corners of its bounds and the sub-parts' copies, kept
// from one frame to the next while nothing that moves it changed. The game
// makes and resets copies; the model's preparation fills or reads them.
// Presentation only: never saved, graphics thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETransformation.h"
#include "engine/ge/GETypes.h"

class GECachedRenderData {
 public:
  GECachedRenderData() = default;
  virtual ~GECachedRenderData() = default;
  GECachedRenderData(const GECachedRenderData&) = default;
  GECachedRenderData& operator=(const GECachedRenderData&) = default;

  /// Back to the state of a new copy: no parts, factor 1, fresh, neither
  /// valid nor filled.
  void ResetCache();

  std::vector<GECachedRenderData> mParts;  ///< the sub-parts' copies, in the model's order
  GETransformation mTransformation;        ///< scaled world transformation when filled
  GETransformation mSecondTransformation;
  GE3DPoint mCorners[8];                   ///< the transformed bounds' corners
  float mValues[3] = {0.0f, 0.0f, 0.0f};
  GE3DPoint mVector;
  GETransformation mPartTransformations[5];  ///< sub-part and attachment placements
  float mFactor = 1.0f;
  bool mFresh = true;
  /// This frame the copy may be filled and used.
  bool mValid = false;
  /// Holds data computed in an earlier frame.
  bool mFilled = false;
  uint8_t mExtra[2] = {0, 0};
};
