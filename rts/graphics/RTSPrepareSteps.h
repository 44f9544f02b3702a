// The render-state and texture steps of the unit and tree techniques: what
// one technique sets on the rasterizer and on the record's texture stages
// before its model is drawn, by family and quality level. Made once with
// their technique; graphics thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/um/UMTypes.h"

class GERasterizer;
struct RTSUnitParameters;

class RTSPrepareRenderStates {
 public:
  virtual ~RTSPrepareRenderStates() = default;
  /// Sets the states of one pass: inPassMode is the variant's pass mode, or
  /// 2 for the blended player-colour pass; inSecondPass marks that pass.
  virtual void Apply(RTSUnitParameters& ioRecord, GERasterizer& ioRasterizer, uint32_t inScreen,
                     uint32_t inPassMode, bool inSecondPass, uint32_t inMode) = 0;
  /// Puts back what Apply remembered.
  virtual void Restore(RTSUnitParameters& /*ioRecord*/, GERasterizer& /*ioRasterizer*/, uint32_t /*inScreen*/) {}
};

class RTSPrepareTextures {
 public:
  virtual ~RTSPrepareTextures() = default;
  /// Sets the stages of the record's texture (nothing without one).
  virtual void Apply(RTSUnitParameters& ioRecord, uint32_t inPassMode, bool inSecondPass, uint32_t inMode) = 0;
};

/// The steps of technique inID at level inLevel (null where it has none).
std::unique_ptr<RTSPrepareRenderStates> RTSMakeRenderStates(uint32_t inID, uint32_t inLevel);
std::unique_ptr<RTSPrepareTextures> RTSMakeTextures(uint32_t inID, uint32_t inLevel);

/// The damage constant: 0.5 at a hit-point ratio of 0.33 or less, else 0.
float RTSDamageConstant(float inHitPointRatio);
/// The highlight intensity inElapsed ms after the highlight started.
float RTSHighlightIntensity(uint32_t inElapsed);
/// The fire phase of register 62 (0 when the fire cycle is shorter than a
/// frame or the game speed is 0).
float RTSFirePhase(float inFireFrames, float inGameSpeed, uint32_t inFrameTime);
/// The caustic texture shown at inFrameTime among inCount (inCount > 0).
uint32_t RTSCausticFrame(uint32_t inFrameTime, uint32_t inCount);

/// The trees' shared wind vector (register 61), brought to frame time
/// inTime and to a model of size value inHeight.
const UMVector4& RTSUpdateTreeWind(uint32_t inTime, float inHeight);
/// The cloaked units' shared sweep direction at frame time inTime.
const UMVector3& RTSUpdateCloakSweep(uint32_t inTime);
