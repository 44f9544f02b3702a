// The scene-pass states as the headless back-end has them: kept, so that
// the techniques and layers can read back and restore what they changed.
#include <algorithm>

#include "engine/ge/GEModel.h"
#include "engine/ge/GERasterizer.h"

// The screen argument is ignored here and in the setters below: one value is kept for all screens,
// so the last call wins whichever screen it names.
void GERasterizer::SetDepthMode(uint32_t inMode, uint32_t) { mDepthMode = inMode; }

void GERasterizer::SetVisibilityAlpha(float inAlpha, uint32_t) { mVisibilityAlpha = inAlpha; }

void GERasterizer::SetVertexShader(uint32_t inShader, uint32_t) { mVertexShader = inShader; }

void GERasterizer::SetPixelShader(uint32_t inShader, uint32_t) { mPixelShader = inShader; }

// A null pointer leaves the constants as they were. Values that would run past the last register
// are dropped: three vectors starting at register kShaderRegisters - 1 store only the first.
void GERasterizer::SetShaderConstants(uint32_t inRegister, const UMVector4* inValues, uint32_t inCount, uint32_t) {
  if (inValues == nullptr) return;
  for (uint32_t i = 0; i < inCount && inRegister + i < kShaderRegisters; ++i) mShaderConstants[inRegister + i] = inValues[i];
}

// A register out of range reads as a shared zero vector. One in range is returned by reference to
// the kept value, so a caller that wants to restore it later must copy it before setting the
// register again.
const UMVector4& GERasterizer::GetShaderConstant(uint32_t inRegister) const {
  static const UMVector4 sNone{0.0f, 0.0f, 0.0f, 0.0f};
  return inRegister < kShaderRegisters ? mShaderConstants[inRegister] : sNone;
}

// The register number is ignored, so there is a single colour constant, overwritten by each call.
void GERasterizer::SetColorConstant(uint32_t, const float (&inColor)[3], uint32_t) {
  std::copy(inColor, inColor + 3, mColorConstant);
}

void GERasterizer::SetColorConstantSwitch(bool inOn, uint32_t) { mColorConstantOn = inOn; }

void GERasterizer::SetIntensity(float inIntensity, uint32_t) { mIntensity = inIntensity; }

// Replaces the whole set, so a caller changing one field must pass the others too.
void GERasterizer::SetFogAttributes(const GEFogAttributes& inFog, uint32_t) { mFog = inFog; }

void GERasterizer::SetSwitchState(bool inOn, uint32_t) { mSwitchState = inOn; }

void GERasterizer::SetExtraState(uint32_t inValue, uint32_t) { mExtraState = inValue; }

// There is no device to refuse a state combination, so each validation passes. The recording
// subclass overrides this to let a test choose the answers.
bool GERasterizer::ValidateDevice(uint32_t) { return true; }

void GERasterizer::SetStencil(const GEStencilState& inStencil, uint32_t) { mStencil = inStencil; }

bool GERasterizer::HasStencilBuffer(uint32_t) { return true; }

void GERasterizer::SetDepthRange(float inNear, float inFar, uint32_t) {
  mDepthRange[0] = inNear;
  mDepthRange[1] = inFar;
}

void GERasterizer::SetLighting(bool inOn, uint32_t) { mLighting = inOn; }

// The intensity goes in the fourth slot and is not multiplied into the colour: (0.2, 0.2, 0.3) at
// 0.5 is kept as 0.2, 0.2, 0.3, 0.5.
void GERasterizer::SetAmbient(const float (&inColor)[3], float inIntensity, uint32_t) {
  std::copy(inColor, inColor + 3, mAmbient);
  mAmbient[3] = inIntensity;
}

void GERasterizer::SetBrightnessFactor(float inFactor, uint32_t) { mBrightnessFactor = inFactor; }

// This draw and those below do nothing and read none of their arguments, so they leave the kept
// states untouched. They give the recording subclass a base call to make after it has written the
// draw down.
void GERasterizer::DrawFullScreenQuad(const float (&)[3], float, float, uint32_t) {}

void GERasterizer::DrawShadowVolume(GEModel&, const UMMatrix&, const GEModelDrawState&, const GEShadowVolume&,
                                    uint32_t) {}

void GERasterizer::DrawShadowFill(const float (&)[3], float, uint32_t) {}

void GERasterizer::DrawEngineTechnique(uint32_t, uint32_t, const GETerrainParameters&, uint32_t) {}

void GERasterizer::DrawWaterStencil(uint32_t, const GETerrainParameters&, uint32_t) {}

void GERasterizer::DrawSelectionBoxes(const GEEffectVertex*, uint32_t, uint32_t) {}

void GERasterizer::DrawMarkerBoxes(const GEEffectVertex*, uint32_t, uint32_t) {}

void GERasterizer::DrawGroundArea(const GEEffectVertex*, uint32_t, uint32_t) {}
