// The recording rasterizer's scene-pass states: each is written down with
// its values, then the base keeps it as the headless back-end does.
#include <cstdio>

#include "engine/ge/GERecordingRasterizer.h"

#include "engine/ge/GEBitmap.h"
#include "engine/ge/GETexture.h"

namespace {

// Puts a space before each value, so the result can be joined straight to a call name or to
// another list: {0.5, 0, 1} gives " 0.5 0 1". An empty list gives an empty text.
std::string StateValues(std::initializer_list<float> inValues) {
  std::string theText;
  for (float theValue : inValues) {
    char thePart[32];
    std::snprintf(thePart, sizeof(thePart), " %g", static_cast<double>(theValue));
    theText += thePart;
  }
  return theText;
}

// Whole numbers are kept apart from the floats because %g would shorten large ones: 1234567 stays
// as it is here but would become 1.23457e+06 there.
std::string StateWholes(std::initializer_list<uint32_t> inValues) {
  std::string theText;
  for (uint32_t theValue : inValues) theText += " " + std::to_string(theValue);
  return theText;
}

}  // namespace

// The state setters here call Record directly, not RecordEffect, so SetRecordEffects(false) does
// not silence them. The text is written first and the base class then stores the value for reading
// back.
void GERecordingRasterizer::SetDepthMode(uint32_t inMode, uint32_t inScreen) {
  Record("SetDepthMode" + StateWholes({inMode}));
  GERasterizer::SetDepthMode(inMode, inScreen);
}

void GERecordingRasterizer::SetVisibilityAlpha(float inAlpha, uint32_t inScreen) {
  Record("SetVisibilityAlpha" + StateValues({inAlpha}));
  GERasterizer::SetVisibilityAlpha(inAlpha, inScreen);
}

// The number is whatever the caller passed, a registered handle or a fixed program code:
// kgeVertexPlainBlended gives "SetVertexShader 36".
void GERecordingRasterizer::SetVertexShader(uint32_t inShader, uint32_t inScreen) {
  Record("SetVertexShader" + StateWholes({inShader}));
  GERasterizer::SetVertexShader(inShader, inScreen);
}

void GERecordingRasterizer::SetPixelShader(uint32_t inShader, uint32_t inScreen) {
  Record("SetPixelShader" + StateWholes({inShader}));
  GERasterizer::SetPixelShader(inShader, inScreen);
}

// One call makes one text, however many vectors it sets: the first register, then four values for
// each vector. The count itself is not written, so two vectors show as eight values. With null
// values just the register appears.
void GERecordingRasterizer::SetShaderConstants(uint32_t inRegister, const UMVector4* inValues, uint32_t inCount,
                                               uint32_t inScreen) {
  std::string theText = "SetShaderConstants" + StateWholes({inRegister});
  for (uint32_t i = 0; inValues != nullptr && i < inCount; ++i) {
    theText += StateValues({inValues[i].x, inValues[i].y, inValues[i].z, inValues[i].w});
  }
  Record(theText);
  // The base class drops vectors beyond its last register, so the text can show values that were
  // not kept.
  GERasterizer::SetShaderConstants(inRegister, inValues, inCount, inScreen);
}

// The register is visible only in the text, since the base class keeps one colour whatever the
// register.
void GERecordingRasterizer::SetColorConstant(uint32_t inRegister, const float (&inColor)[3], uint32_t inScreen) {
  Record("SetColorConstant" + StateWholes({inRegister}) + StateValues({inColor[0], inColor[1], inColor[2]}));
  GERasterizer::SetColorConstant(inRegister, inColor, inScreen);
}

// Switches are written as 1 or 0, so turning this on gives "SetColorConstantSwitch 1".
void GERecordingRasterizer::SetColorConstantSwitch(bool inOn, uint32_t inScreen) {
  Record("SetColorConstantSwitch" + StateWholes({inOn ? 1u : 0u}));
  GERasterizer::SetColorConstantSwitch(inOn, inScreen);
}

void GERecordingRasterizer::SetIntensity(float inIntensity, uint32_t inScreen) {
  Record("SetIntensity" + StateValues({inIntensity}));
  GERasterizer::SetIntensity(inIntensity, inScreen);
}

// The text has the switch, start and end: fog on from 10 to 50 gives "SetFogAttributes 1 10 50".
// The colour is left out, so a test of it must read the kept state instead.
void GERecordingRasterizer::SetFogAttributes(const GEFogAttributes& inFog, uint32_t inScreen) {
  Record("SetFogAttributes" + StateWholes({inFog.mEnabled ? 1u : 0u}) + StateValues({inFog.mStart, inFog.mEnd}));
  GERasterizer::SetFogAttributes(inFog, inScreen);
}

void GERecordingRasterizer::SetSwitchState(bool inOn, uint32_t inScreen) {
  Record("SetSwitchState" + StateWholes({inOn ? 1u : 0u}));
  GERasterizer::SetSwitchState(inOn, inScreen);
}

void GERecordingRasterizer::SetExtraState(uint32_t inValue, uint32_t inScreen) {
  Record("SetExtraState" + StateWholes({inValue}));
  GERasterizer::SetExtraState(inValue, inScreen);
}

bool GERecordingRasterizer::ValidateDevice(uint32_t) {
  // Must come before the lock below, because Record takes the same mutex and locking it twice on
  // one thread would hang or worse.
  Record("ValidateDevice");
  std::lock_guard theGuard(mLock);
  // Uses up one answer per call, and the index moves only while answers remain. After {false,
  // true} the first call gives false, the second true, and each later one true because the list
  // has run out.
  return mValidationNext >= mValidationAnswers.size() || mValidationAnswers[mValidationNext++];
}

// Replaces the list and rewinds the index under one lock, so a validation on another thread cannot
// pair the new answers with the old position. Answers not yet used are dropped.
void GERecordingRasterizer::SetValidationAnswers(std::vector<bool> inAnswers) {
  std::lock_guard theGuard(mLock);
  mValidationAnswers = std::move(inAnswers);
  mValidationNext = 0;
}

// The order is reference, read mask, write mask, comparison, then the fail, depth-fail and pass
// operations. Reference 1 with full masks, always comparing and replacing on pass, gives
// "SetStencil 1 255 255 8 1 1 3". A disabled stencil is written as "off" whatever its other fields
// hold, though the base class still stores them all.
void GERecordingRasterizer::SetStencil(const GEStencilState& inStencil, uint32_t inScreen) {
  Record(inStencil.mEnabled ? "SetStencil" + StateWholes({inStencil.mReference, inStencil.mReadMask, inStencil.mWriteMask,
                                                    inStencil.mComparison, inStencil.mFail, inStencil.mDepthFail,
                                                    inStencil.mPass})
                            : std::string("SetStencil off"));
  GERasterizer::SetStencil(inStencil, inScreen);
}

// Unlike ValidateDevice, this query leaves no text, so asking it does not disturb an expected call
// sequence.
bool GERecordingRasterizer::HasStencilBuffer(uint32_t) { return mStencilAvailable; }

void GERecordingRasterizer::SetDepthRange(float inNear, float inFar, uint32_t inScreen) {
  Record("SetDepthRange" + StateValues({inNear, inFar}));
  GERasterizer::SetDepthRange(inNear, inFar, inScreen);
}

void GERecordingRasterizer::SetLighting(bool inOn, uint32_t inScreen) {
  Record("SetLighting" + StateWholes({inOn ? 1u : 0u}));
  GERasterizer::SetLighting(inOn, inScreen);
}

// Writes the colour and then the intensity, the order in which the base class keeps them.
void GERecordingRasterizer::SetAmbient(const float (&inColor)[3], float inIntensity, uint32_t inScreen) {
  Record("SetAmbient" + StateValues({inColor[0], inColor[1], inColor[2], inIntensity}));
  GERasterizer::SetAmbient(inColor, inIntensity, inScreen);
}

void GERecordingRasterizer::SetBrightnessFactor(float inFactor, uint32_t inScreen) {
  Record("SetBrightnessFactor" + StateValues({inFactor}));
  GERasterizer::SetBrightnessFactor(inFactor, inScreen);
}

// The three colour parts come first, then opacity and depth: black at half opacity and depth 1
// gives "DrawFullScreenQuad 0 0 0 0.5 1".
void GERecordingRasterizer::DrawFullScreenQuad(const float (&inColor)[3], float inOpacity, float inDepth,
                                               uint32_t inScreen) {
  Record("DrawFullScreenQuad" + StateValues({inColor[0], inColor[1], inColor[2], inOpacity, inDepth}));
  GERasterizer::DrawFullScreenQuad(inColor, inOpacity, inDepth, inScreen);
}

// Length comes before strength, the reverse of their order in GEShadowVolume, followed by the
// capped switch and the node. A capped volume of length 100 and strength 0.5 starts
// "DrawShadowVolume 100 0.5 1 node". The model is not added to the drawn models, which only
// DrawModel fills.
void GERecordingRasterizer::DrawShadowVolume(GEModel& inModel, const UMMatrix& inTransformation,
                                             const GEModelDrawState& inState, const GEShadowVolume& inVolume,
                                             uint32_t inScreen) {
  Record("DrawShadowVolume" + StateValues({inVolume.mLength, inVolume.mStrength}) + StateWholes({inVolume.mCapped ? 1u : 0u}) +
         " node " + std::to_string(inState.mOnlyNode));
  GERasterizer::DrawShadowVolume(inModel, inTransformation, inState, inVolume, inScreen);
}

// Only the strength is written; fills that differ just in colour have the same text.
void GERecordingRasterizer::DrawShadowFill(const float (&inColor)[3], float inStrength, uint32_t inScreen) {
  Record("DrawShadowFill" + StateValues({inStrength}));
  GERasterizer::DrawShadowFill(inColor, inStrength, inScreen);
}

// Level and terrain parameters are not in the text, so draws of one technique at different levels
// count as the same call.
void GERecordingRasterizer::DrawEngineTechnique(uint32_t inID, uint32_t inLevel, const GETerrainParameters& inParameters,
                                                uint32_t inScreen) {
  Record("DrawEngineTechnique" + StateWholes({inID}));
  GERasterizer::DrawEngineTechnique(inID, inLevel, inParameters, inScreen);
}

void GERecordingRasterizer::DrawWaterStencil(uint32_t inValue, const GETerrainParameters& inParameters,
                                             uint32_t inScreen) {
  Record("DrawWaterStencil" + StateWholes({inValue}));
  GERasterizer::DrawWaterStencil(inValue, inParameters, inScreen);
}

// Records the number of boxes and never reads the corners, so a test can check how many were drawn
// but not where.
void GERecordingRasterizer::DrawMarkerBoxes(const GEEffectVertex* inCorners, uint32_t inBoxes, uint32_t inScreen) {
  Record("DrawMarkerBoxes" + StateWholes({inBoxes}));
  GERasterizer::DrawMarkerBoxes(inCorners, inBoxes, inScreen);
}

// The number is a count of triangles, not of vertices.
void GERecordingRasterizer::DrawGroundArea(const GEEffectVertex* inVertices, uint32_t inTriangles,
                                           uint32_t inScreen) {
  Record("DrawGroundArea" + StateWholes({inTriangles}));
  GERasterizer::DrawGroundArea(inVertices, inTriangles, inScreen);
}

void GERecordingRasterizer::DrawSelectionBoxes(const GEEffectVertex* inCorners, uint32_t inBoxes, uint32_t inScreen) {
  Record("DrawSelectionBoxes" + StateWholes({inBoxes}));
  GERasterizer::DrawSelectionBoxes(inCorners, inBoxes, inScreen);
}

void GERecordingRasterizer::DrawBitmap(const GEBitmap& inBitmap, uint32_t inScreen) {
  // A bitmap without a texture is written as "none", which also avoids asking a null texture for
  // its name.
  const std::string theName = inBitmap.GetTexture() != nullptr ? inBitmap.GetTexture()->GetName().ToUTF8() : "none";
  // The eight values are left, top, width and height, then the two texture corners. An untextured
  // 64 by 32 bitmap at (10, 20) with corners (0, 0) and (1, 1) gives "DrawBitmap none 10 20 64 32
  // 0 0 1 1".
  Record("DrawBitmap " + theName +
         StateValues({inBitmap.mLeft, inBitmap.mTop, inBitmap.mWidth, inBitmap.mHeight, inBitmap.mU0, inBitmap.mV0,
                      inBitmap.mU1, inBitmap.mV1}));
  GERasterizer::DrawBitmap(inBitmap, inScreen);
}
