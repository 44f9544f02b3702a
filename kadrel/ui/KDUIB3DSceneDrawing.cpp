// A menu scene's frame on the renderer.
#include "kadrel/ui/KDUIB3DSceneDrawing.h"

#include "engine/ge/GEModel.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GETransformation.h"
#include "rts/graphics/RTSEffectInstanceManager.h"

KDUIB3DSceneDrawing::~KDUIB3DSceneDrawing() {
  for (Model& theEntry : mModels) {
    if (theEntry.mState.mTexture != nullptr) theEntry.mState.mTexture->Dereference();
    theEntry.mModel->Dereference();
  }
}

void KDUIB3DSceneDrawing::AddModel(GEModel& inModel, const Model& inEntry) {
  inModel.Reference();
  if (inEntry.mState.mTexture != nullptr) inEntry.mState.mTexture->Reference();
  mModels.push_back(inEntry);
  mModels.back().mModel = &inModel;
}

UMMatrix KDUIB3DSceneDrawing::ComputeProjection() const {
  // The view fills its rectangle only: clip space is scaled and moved onto
  // the rectangle's part of the window (the move scaled by w, so that it
  // holds after the division).
  UMMatrix theViewport;
  if (mWindowWidth > 0.0f && mWindowHeight > 0.0f) {
    const UIRectangle& v = mViewRectangle;
    theViewport(0, 0) = v.mWidth / mWindowWidth;
    theViewport(0, 3) = (2.0f * v.mLeft + v.mWidth) / mWindowWidth - 1.0f;
    theViewport(1, 1) = v.mHeight / mWindowHeight;
    theViewport(1, 3) = 1.0f - (2.0f * v.mTop + v.mHeight) / mWindowHeight;
  }
  return UMMatrixMultiply(theViewport, UMMatrixTranspose(mProjection));
}

void KDUIB3DSceneDrawing::Draw(GERasterizer& ioRasterizer, uint32_t inScreen) const {
  if (mModels.empty() && mEffects == nullptr) return;
  GERasterizer& r = ioRasterizer;
  const GEFogAttributes theStoredFog = r.GetFogAttributes();
  const GEStencilState theStoredStencil = r.GetStencil();
  // The interface's polygons before the scene (its clear colour) leave no
  // depth: the scene starts on an empty depth and stencil buffer.
  r.ClearDepthStencil(1.0f, 0, inScreen);
  r.SetEffectCamera(UMMatrixTranspose(mWorldToCamera), ComputeProjection(), inScreen);
  r.SetFogAttributes(mFog, inScreen);
  r.SetBrightnessFactor(1.0f, inScreen);
  r.SetVisibilityAlpha(1.0f, inScreen);
  r.SetBlendFactors(kgeBlendSourceAlpha, kgeBlendInverseSourceAlpha, inScreen);
  r.SetPixelShader(0, inScreen);
  r.SetLighting(true, inScreen);
  bool theShadows = false;
  for (const Model& theEntry : mModels) {
    r.SetAmbient(theEntry.mAmbient, theEntry.mAmbientIntensity, inScreen);
    r.SetEffectLight(theEntry.mLight, inScreen);
    r.SetVertexShader(theEntry.mState.mFrameBlend != 0.0f ? kgeVertexUnitBlended : kgeVertexUnit, inScreen);
    r.SetTexture(theEntry.mState.mTexture, inScreen);
    // Without the depth test a model shows over every other: drawn at the
    // front of the depth range, leaving the depth as it was.
    r.SetDepthMode(theEntry.mInFront ? kgeDepthTestOnly : kgeDepthTestAndWrite, inScreen);
    if (theEntry.mInFront) r.SetDepthRange(0.0f, 0.0f, inScreen);
    r.DrawModel(*theEntry.mModel, theEntry.mPlacement, theEntry.mState, 2, inScreen);
    if (theEntry.mInFront) r.SetDepthRange(0.0f, 1.0f, inScreen);
    theShadows = theShadows || theEntry.mShadow;
  }
  if (theShadows && mShadowStrength > 0.0f) {
    r.SetDepthMode(kgeDepthTestOnly, inScreen);
    for (const Model& theEntry : mModels) {
      if (theEntry.mShadow) r.DrawShadowVolume(*theEntry.mModel, theEntry.mPlacement, theEntry.mState, theEntry.mVolume, inScreen);
    }
    r.DrawShadowFill(mShadowColour, mShadowStrength, inScreen);
  }
  if (mReflections) DrawReflections(r, inScreen);
  if (mEffects != nullptr) {
    for (int32_t theKind = 0; theKind < static_cast<int32_t>(RTSEffectInstanceManager::kRenderKinds); ++theKind) {
      mEffects->Draw(&r, GETransformation{}, theKind, inScreen);
    }
  }
  // The interface after the scene draws flat, unlit and without fog.
  GEStencilState theOff = theStoredStencil;
  theOff.mEnabled = false;
  r.SetStencil(theOff, inScreen);
  r.SetVertexShader(0, inScreen);
  r.SetTexture(nullptr, inScreen);
  r.SetLighting(false, inScreen);
  const float theWhite[3] = {1.0f, 1.0f, 1.0f};
  r.SetAmbient(theWhite, 1.0f, inScreen);
  r.SetDepthMode(kgeDepthTestOnly, inScreen);
  r.SetFogAttributes(theStoredFog, inScreen);
}

void KDUIB3DSceneDrawing::DrawReflections(GERasterizer& ioRasterizer, uint32_t inScreen) const {
  GERasterizer& r = ioRasterizer;
  // Mirror images are unlit, unfogged and in a white ambient light.
  r.SetFogAttributes(GEFogAttributes{}, inScreen);
  const float theWhite[3] = {1.0f, 1.0f, 1.0f};
  r.SetAmbient(theWhite, 1.0f, inScreen);
  r.SetDepthMode(kgeDepthTestAndWrite, inScreen);
  for (const Model& theEntry : mModels) {
    if (!theEntry.mReflection) continue;
    // Mirrored in the ground plane z = 0: the placement's z row negated.
    UMMatrix theMirrored = theEntry.mPlacement;
    for (int c = 0; c < 4; ++c) theMirrored(2, c) = -theMirrored(2, c);
    GEModelDrawState theState = theEntry.mState;
    theState.mTexture = nullptr;
    r.SetTexture(nullptr, inScreen);
    r.SetVertexShader(theState.mFrameBlend != 0.0f ? kgeVertexPlainBlended : kgeVertexPlain, inScreen);
    r.DrawModel(*theEntry.mModel, theMirrored, theState, 2, inScreen);
  }
}
