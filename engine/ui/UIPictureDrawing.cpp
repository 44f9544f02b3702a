// Pictures over interface rectangles, drawn as textured effect quads.
#include "engine/ui/UIPictureDrawing.h"

#include "engine/ge/GEModel.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETexture.h"

UIPictureDrawing::~UIPictureDrawing() {
  for (Picture& thePicture : mPictures) {
    thePicture.mTexture->Dereference();
    thePicture.mQuad->Dereference();
  }
}

GEModel* UIPictureDrawing::MakeQuad(float inRight, float inBottom) {
  std::vector<GEModelNodeData> theNodes(1);
  GEModelNodeData& theQuad = theNodes[0];
  theQuad.mName = UWideString("Picture");
  theQuad.mTransformations.assign(1, UMMatrix{});
  const UMVector3 theFacing{0.0f, 0.0f, -1.0f};
  theQuad.mVertices = {GEModelVertex{UMVector3{0.0f, 0.0f, 0.0f}, theFacing, UMVector2{0.0f, 0.0f}},
                       GEModelVertex{UMVector3{1.0f, 0.0f, 0.0f}, theFacing, UMVector2{inRight, 0.0f}},
                       GEModelVertex{UMVector3{0.0f, 1.0f, 0.0f}, theFacing, UMVector2{0.0f, inBottom}},
                       GEModelVertex{UMVector3{1.0f, 1.0f, 0.0f}, theFacing, UMVector2{inRight, inBottom}}};
  theQuad.mTriangles = {GEModelTriangle{{0, 1, 3}, 0}, GEModelTriangle{{0, 3, 2}, 0}};
  theQuad.mBox = GEModelBox{UMVector3{0.0f, 0.0f, 0.0f}, UMVector3{1.0f, 1.0f, 0.0f}};
  auto* theModel = new GEModel();
  if (theModel->Build(UWideString("Picture"), 1, {}, std::move(theNodes)) != keseOK) {
    theModel->Dereference();
    return nullptr;
  }
  return theModel;
}

void UIPictureDrawing::Add(GEModel& inQuad, GETexture& inTexture, const UIRectangle& inRectangle, float inOpacity) {
  inQuad.Reference();
  inTexture.Reference();
  mPictures.push_back(Picture{&inQuad, &inTexture, inRectangle, inOpacity});
}

void UIPictureDrawing::Draw(GERasterizer& ioRasterizer, uint32_t inScreen) const {
  if (mPictures.empty() || !(mWindowWidth > 0.0f) || !(mWindowHeight > 0.0f)) return;
  GERasterizer& r = ioRasterizer;
  // Window pixels to clip space: x right, y down, every picture at one depth.
  UMMatrix theProjection;
  theProjection(0, 0) = 2.0f / mWindowWidth;
  theProjection(0, 3) = -1.0f;
  theProjection(1, 1) = -2.0f / mWindowHeight;
  theProjection(1, 3) = 1.0f;
  theProjection(2, 2) = 0.0f;
  r.SetEffectCamera(UMMatrix{}, theProjection, inScreen);
  const uint32_t theDepthTest = r.GetEffectFlushState(GEEffectFlushState::kDepthTest);
  const uint32_t theLighting = r.GetEffectFlushState(GEEffectFlushState::kLighting);
  const float theCulling = r.GetEffectState(GEEffectState::kCulling);
  r.SetEffectFlushState(GEEffectFlushState::kDepthTest, 0, inScreen);
  r.SetEffectFlushState(GEEffectFlushState::kLighting, 0, inScreen);
  r.SetEffectState(GEEffectState::kCulling, 2.0f, inScreen);
  r.SetVertexShader(0, inScreen);
  r.SetBlendFactors(kgeBlendSourceAlpha, kgeBlendInverseSourceAlpha, inScreen);
  for (const Picture& thePicture : mPictures) {
    const UIRectangle& d = thePicture.mRectangle;
    UMMatrix thePlacement;  // column vectors: the unit square onto the rectangle
    thePlacement(0, 0) = d.mWidth;
    thePlacement(0, 3) = d.mLeft;
    thePlacement(1, 1) = d.mHeight;
    thePlacement(1, 3) = d.mTop;
    GEModelDrawState theState;
    theState.mTexture = thePicture.mTexture;
    theState.mOpacity = thePicture.mOpacity;
    r.SetTexture(thePicture.mTexture, inScreen);
    r.DrawModel(*thePicture.mQuad, thePlacement, theState, 2, inScreen);
  }
  r.SetTexture(nullptr, inScreen);
  r.SetEffectState(GEEffectState::kCulling, theCulling, inScreen);
  r.SetEffectFlushState(GEEffectFlushState::kLighting, theLighting, inScreen);
  r.SetEffectFlushState(GEEffectFlushState::kDepthTest, theDepthTest, inScreen);
}
