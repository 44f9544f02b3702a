// A technique: how one kind of object is drawn (its textures, states and
// shaders), registered once with an id and a quality level. Level L serves
// "Graphics Quality" settings up to L (0 is the richest setting, 100 the
// plainest). Techniques live in GETechniqueManager until exit.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"

class GERasterizer;

class GETechnique {
 public:
  GETechnique(uint32_t inID, uint32_t inLevel, uint32_t inModeCount = 1)
      : mID(inID), mLevel(inLevel), mModeCount(inModeCount) {}
  virtual ~GETechnique() = default;
  GETechnique(const GETechnique&) = delete;
  GETechnique& operator=(const GETechnique&) = delete;

  uint32_t GetID() const { return mID; }
  uint32_t GetLevel() const { return mLevel; }
  /// How many stage modes Validate may try.
  uint32_t GetModeCount() const { return mModeCount; }
  /// The stage mode Validate kept.
  uint32_t GetMode() const { return mMode; }

  /// keseOK when the rasterizer can run the technique on inScreen, else
  /// keseNotFound. The shell answers OK: the stage recipes that a device may
  /// refuse come with the drawing steps.
  virtual ESResult Validate(GERasterizer* inRasterizer, uint32_t inScreen);
  /// Prepares per-frame textures; nothing to do by default.
  virtual ESResult PrepareTextures() { return keseOK; }

  /// The engine's own value of a technique, which the game only reads:
  /// above 10 the unit techniques draw without the model's base colour.
  uint32_t mEngineValue = 0;

 protected:
  uint32_t mMode = 0;

 private:
  uint32_t mID;
  uint32_t mLevel;
  uint32_t mModeCount;
};
