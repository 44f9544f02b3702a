// The ground-shadow layer (one flat textured quad under each record of
// batch 4) and the volumetric-shadow layer (stencil volumes of batch 5's
// records, then one fill that darkens what they marked).
#include <algorithm>
#include <cmath>

#include "engine/ge/GERasterizer.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDRenderLayers.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "rts/graphics/RTSEnvironment.h"
#include "rts/graphics/RTSUnitTechnique.h"

// Draws the two kinds of unit shadow from the records in the texture batches. Ground shadows place
// one shared quad, built once and reference counted, under each record. Volumetric shadows clear
// the low stencil bits, let each record with a model draw its volume, and darken the marked pixels
// with a single fill. Prepare has to run before Render in each frame, since it clears the flag
// that DrawRecordVolumes raises and the fill depends on.
GEModel* KDROGroundShadows::sShadowModel = nullptr;

namespace {

constexpr float kShadowPi = 3.14159265f;

uint32_t ShadowFrameTime() { return gGraphicsThread != nullptr ? gGraphicsThread->GetFrameStartTime() : 0; }

bool BatchHasEntries(uint32_t inBatch) { return !KDRenderObject::GetTextureBatch(inBatch).mEntries.empty(); }

}  // namespace

// Builds a one-node quad, 1 by 1 and centred on the origin, which each draw then sizes and places.
// A second call keeps the existing model; after a failed build the pointer stays null and Render
// draws nothing.
void KDROGroundShadows::CreateShadowModel() {
  if (sShadowModel != nullptr) return;
  std::vector<GEModelNodeData> theNodes(1);
  GEModelNodeData& theQuad = theNodes[0];
  theQuad.mName = UWideString("StaticShadow");
  theQuad.mTransformations.assign(1, UMMatrix{});
  const UMVector3 theUp{0.0f, 0.0f, 1.0f};
  // The texture's v runs against y: the edge at y = 0.5 has v = 0 and the edge at y = -0.5 has v =
  // 1.
  theQuad.mVertices = {GEModelVertex{UMVector3{-0.5f, 0.5f, 0.0f}, theUp, UMVector2{0.0f, 0.0f}},
                       GEModelVertex{UMVector3{0.5f, 0.5f, 0.0f}, theUp, UMVector2{1.0f, 0.0f}},
                       GEModelVertex{UMVector3{-0.5f, -0.5f, 0.0f}, theUp, UMVector2{0.0f, 1.0f}},
                       GEModelVertex{UMVector3{0.5f, -0.5f, 0.0f}, theUp, UMVector2{1.0f, 1.0f}}};
  // Both triangles share the diagonal from 0 to 3 and turn counterclockwise seen from +z, the side
  // the normals face. A changed index order must keep the same turn in both.
  theQuad.mTriangles = {GEModelTriangle{{0, 3, 1}, 0}, GEModelTriangle{{0, 2, 3}, 0}};
  theQuad.mBox = GEModelBox{UMVector3{-0.5f, -0.5f, 0.0f}, UMVector3{0.5f, 0.5f, 0.0f}};
  auto* theModel = new GEModel();
  // The nodes are moved into the model, so theQuad, which refers into them, must not be used from
  // here on.
  if (theModel->Build(UWideString("StaticShadow"), 1, {}, std::move(theNodes)) != keseOK) {
    theModel->Dereference();
    return;
  }
  sShadowModel = theModel;
}

void KDROGroundShadows::ReleaseShadowModel() {
  if (sShadowModel != nullptr) sShadowModel->Dereference();
  // Cleared so that Render skips the layer and CreateShadowModel can build the quad again.
  sShadowModel = nullptr;
}

void KDROGroundShadows::Prepare() { UpdateView(ShadowFrameTime()); }

void KDROGroundShadows::Render() {
  GERasterizer* const theRasterizer = GetRasterizer();
  if (theRasterizer == nullptr || sShadowModel == nullptr || !BatchHasEntries(kGroundShadowBatch)) return;
  const uint32_t theScreen = GetScreen();
  RTSGetCurrentEnvironment().ApplyFog(*theRasterizer, theScreen);
  // The shadow quads are flat textured effects, not unit programs.
  theRasterizer->SetVertexShader(0, theScreen);
  theRasterizer->SetPixelShader(0, theScreen);
  theRasterizer->SetBlendFactors(kgeBlendSourceAlpha, kgeBlendInverseSourceAlpha, theScreen);
  KDWalkTextureBatch(kGroundShadowBatch, [&](RTSUnitParameters& ioRecord) {
    const UMMatrix& theMatrix = ioRecord.mTransformation.GetMatrix();
    // A record without captured state has its heading worked out from its matrix.
    const float theHeading =
        ioRecord.mStateCaptured != 0 ? ioRecord.mHeading : UMArcTan2(theMatrix(1, 0), theMatrix(0, 0));
    const GE3DPoint thePosition = ioRecord.mTransformation.GetPosition();
    GETransformation thePlacement;
    // Uses the ground height and not the record's own z, so a record at z 5 over ground at 2 gets
    // its shadow at 2.01. The 0.01 keeps the quad from lying in the same plane as the ground, and
    // the two zero angles keep it flat when the unit tilts.
    thePlacement.Set(GE3DPoint(thePosition.x, thePosition.y, ioRecord.mGroundHeight + 0.01f), theHeading, 0.0f, 0.0f);
    GEModelDrawState theState;
    // Despite its name, mShadowStrength goes in as the size of the quad; the fading comes from the
    // opacity and the visibility alpha.
    theState.mSize = ioRecord.mShadowStrength;
    theState.mTexture = ioRecord.mLook.mShadowTexture;
    theState.mOpacity = ioRecord.mOpacity;
    theRasterizer->SetTexture(ioRecord.mLook.mShadowTexture, theScreen);
    theRasterizer->SetVisibilityAlpha(ioRecord.mVisibilityAlpha, theScreen);
    theRasterizer->DrawModel(*sShadowModel, thePlacement.GetMatrix(), theState, 2, theScreen);
  });
}

// Length along the light from the top of a model down to height 0, plus 1 to reach past it. With a
// top of 4, scale 1, z 0 and the sun at 30 degrees the sine is 0.5, so the result is 4.001 / 0.5 +
// 1 = 9.002. The elevation is in degrees, and 0 means that no volume can be drawn.
float KDROVolumetricShadows::ComputeExtrusion(float inTopHeight, float inScale, float inZ, float inSunElevation) {
  // cos(π/2 − elevation) is the sine of the elevation: a sun on the horizon
  // (or below it) would stretch the volumes without end.
  const float theDivisor = UMFastCosFullFunction(kShadowPi * 0.5f - inSunElevation * kShadowPi / 180.0f);
  // Written as a negated test so that a NaN is caught as well.
  if (!(theDivisor > 1e-6f)) return 0.0f;
  return (inTopHeight * inScale + inZ + 0.001f) / theDivisor + 1.0f;
}

void KDROVolumetricShadows::Prepare() {
  mDrewVolume = false;
  UpdateView(ShadowFrameTime());
}

// Draws the body without its connection pieces, then each connected piece on its own. Render has
// already checked the rasterizer, which is used here without a test.
void KDROVolumetricShadows::DrawRecordVolumes(RTSUnitParameters& ioRecord, const GEShadowVolume& inVolume) {
  GEModel* const theModel = ioRecord.mLook.mModel;
  if (theModel == nullptr) return;
  GERasterizer& r = *GetRasterizer();
  const uint32_t theScreen = GetScreen();
  mDrewVolume = true;
  GEModelDrawState theState;
  theState.mFrame = ioRecord.mAnimation;
  theState.mNextFrame = ioRecord.mNextAnimation;
  theState.mFrameBlend = ioRecord.mAnimationBlend;
  theState.mOpacity = ioRecord.mOpacity;
  theState.mSize = ioRecord.mScale;
  theState.mHiddenNodes = RTSConnectionPieceMask(ioRecord, *theModel);
  // Copied because length and caps differ from record to record, while colour, direction and
  // strength are shared by the whole batch.
  GEShadowVolume theVolume = inVolume;
  const GE3DPoint thePosition = ioRecord.mTransformation.GetPosition();
  theVolume.mLength = ComputeExtrusion(theModel->GetBoundingBox().mMax.z, ioRecord.mScale, thePosition.z,
                                       RTSGetCurrentEnvironment().mSunElevation);
  // Only a standing building that is neither blended nor ruined closes its
  // volume with caps.
  theVolume.mCapped = ioRecord.mModelFlag != 0 && ioRecord.mHitPointRatio != 0.0f;
  r.DrawShadowVolume(*theModel, ioRecord.mTransformation.GetMatrix(), theState, theVolume, theScreen);
  // An empty mask means that no nodes were held back, so the body already covered the whole model.
  if (theState.mHiddenNodes == 0) return;
  // A negative z axis in the record's matrix marks a mirrored record. theBase keeps only that
  // mirroring and the position, as each piece brings its own yaw.
  const float theMirror = ioRecord.mTransformation.GetMatrix()(2, 2) < 0.0f ? -1.0f : 1.0f;
  const UMMatrix theBase =
      UMMatrixScaling(1.0f, 1.0f, theMirror) * UMMatrixTranslation(thePosition.x, thePosition.y, thePosition.z);
  RTSForEachConnection(ioRecord.mConnectionMask, [&](uint32_t inPiece, float inYaw) {
    const GEModelNode* const theRoot = theModel->GetRoot();
    // The piece number counts the children of the root, so a model with fewer children skips the
    // piece.
    if (theRoot == nullptr || inPiece >= theRoot->GetChildren().size()) return;
    GEModelDrawState thePiece = theState;
    // The draw state wants the node's index in the model, which need not equal its place among the
    // root's children.
    thePiece.mOnlyNode = static_cast<int32_t>(theRoot->GetChildren()[inPiece]->GetIndex());
    thePiece.mSize = 1.0f;
    r.DrawShadowVolume(*theModel, UMMatrixRotationZ(inYaw) * theBase, thePiece, theVolume, theScreen);
  });
}

void KDROVolumetricShadows::Render() {
  GERasterizer* const theRasterizer = GetRasterizer();
  // Returns before any rasterizer state is touched, so there is nothing to restore on this path.
  if (theRasterizer == nullptr || !BatchHasEntries(kVolumetricShadowBatch)) return;
  GERasterizer& r = *theRasterizer;
  const uint32_t theScreen = GetScreen();
  const RTSEnvironment& theEnvironment = RTSGetCurrentEnvironment();
  // Volumes seen along the light look weaker than those seen across it.
  const UMVector3 theViewUp =
      UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, GetSceneViewport().GetWorldToCamera());
  const float theDot = theViewUp.x * theEnvironment.mShadowDirection[0] + theViewUp.y * theEnvironment.mShadowDirection[1] +
                       theViewUp.z * theEnvironment.mShadowDirection[2];
  // Maps the dot product from -1..1 to 0..1, given unit vectors: 0 becomes 0.5 and -1 removes the
  // shadow altogether.
  const float theViewFactor = (theDot + 1.0f) * 0.5f;
  const GEStencilState theStored = r.GetStencil();
  const uint32_t theSource = r.GetBlendSource(), theDestination = r.GetBlendDestination();
  // The mask 127 zeroes the low seven bits and spares bit 128, which the effects layer tests to
  // keep off the selection rings.
  r.SetStencil(GEStencilState{true, 1, 127, 127, kgeCompareAlways, kgeStencilZero, kgeStencilZero, kgeStencilZero},
               theScreen);
  // Zero times the source plus one times the destination leaves the picture as it was, so the
  // full-screen quad changes only the stencil.
  r.SetBlendFactors(kgeBlendZero, kgeBlendOne, theScreen);
  const float theWhite[3] = {1.0f, 1.0f, 1.0f};
  r.DrawFullScreenQuad(theWhite, 1.0f, 1.0f, theScreen);
  r.SetStencil(theStored, theScreen);
  r.SetBlendFactors(theSource, theDestination, theScreen);
  r.SetBrightnessFactor(1.0f, theScreen);
  GEShadowVolume theVolume;
  std::copy(theEnvironment.mShadowColor, theEnvironment.mShadowColor + 3, theVolume.mColor);
  std::copy(theEnvironment.mShadowDirection, theEnvironment.mShadowDirection + 3, theVolume.mDirection);
  theVolume.mStrength = theEnvironment.mShadowStrength * theViewFactor;
  // Serves only as a test of the sun: at 30 degrees it gives about 1.002, at -10 degrees 0, and
  // then the batch is not walked.
  if (ComputeExtrusion(0.0f, 1.0f, 0.0f, theEnvironment.mSunElevation) > 0.0f) {
    KDWalkTextureBatch(kVolumetricShadowBatch, [&](RTSUnitParameters& ioRecord) { DrawRecordVolumes(ioRecord, theVolume); });
  }
  // One fill after all the volumes, so overlapping shadows are not darkened once per record. It is
  // skipped when no record had a model.
  if (mDrewVolume) r.DrawShadowFill(theEnvironment.mShadowColor, theEnvironment.mShadowStrength * theViewFactor, theScreen);
  GEStencilState theOff = r.GetStencil();
  theOff.mEnabled = false;
  r.SetStencil(theOff, theScreen);
  r.SetBrightnessFactor(KDGetRenderSettings().mBrightnessFactor, theScreen);
}
