// The effect manager of a three-dimensional menu scene: the game's effect
// manager, kept apart from the world's so that menu effects never mix with
// it, told which scene owns it, and lit at full ambient intensity without
// the world's light or fog. Its instances are interface instances on the
// scene's models or free at scene points.
#pragma once

#include "kadrel/graphics/KDFXManager.h"

class UIBackground;

class KDUIB3DFXManager : public KDFXManager {
 public:
  KDUIB3DFXManager() = default;
  void SetRenderStates(int32_t inBlendMode, int32_t inKind, GERasterizer* inRasterizer, uint32_t inScreen) override;
  void SetScene(UIBackground* inScene) { mScene = inScene; }
  UIBackground* GetScene() const { return mScene; }

 private:
  UIBackground* mScene = nullptr;  ///< the owner
};
