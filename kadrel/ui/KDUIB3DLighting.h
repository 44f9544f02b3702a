// The lights of a menu scene or of one of its models: engine lights and an
// ambient light. A model with its own lighting is lit by it alone. Interface
// thread, inside the frame.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GELight.h"
#include "engine/um/UMTypes.h"

class GERasterizer;

class KDUIB3DLighting {
 public:
  virtual ~KDUIB3DLighting() = default;
  /// Lighting on with these lights and this ambient light on inScreen of
  /// inRasterizer (null: nothing to set).
  virtual void Apply(GERasterizer* inRasterizer, uint32_t inScreen) const;

  std::vector<GELight> mLights;
  float mAmbient[3] = {1.0f, 1.0f, 1.0f};
  float mAmbientIntensity = 0.2f;
};

/// The direction the light of inLighting travels at inAt, for a renderer
/// with one light: its first light's direction (a point light's from its
/// position to inAt); straight down without lights or without a direction.
UMVector3 KDUIB3DLightDirection(const KDUIB3DLighting& inLighting, const GE3DPoint& inAt);
