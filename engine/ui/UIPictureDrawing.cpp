// Pictures over interface rectangles, drawn as textured effect triangles.
#include "engine/ui/UIPictureDrawing.h"

#include <algorithm>
#include <memory>

#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GETypes.h"
#include "engine/ge/GEVertexBuffer.h"

namespace {
/// The vertex-buffer slot of the interface's pictures (the effects use 0 .. 5).
constexpr uint32_t kPictureSlot = 16;
}  // namespace

// Gives back the reference Add took for each entry; Add turns null textures away, so none needs
// checking here.
UIPictureDrawing::~UIPictureDrawing() {
  for (Picture& thePicture : mPictures) thePicture.mTexture->Dereference();
}

void UIPictureDrawing::Add(const Picture& inPicture) {
  if (inPicture.mTexture == nullptr) return;
  inPicture.mTexture->Reference();
  mPictures.push_back(inPicture);
}

// Writes exactly six vertices, so outVertices must have room for them. The four arrays share one
// corner order, and an index must mean the same corner in all of them.
void UIPictureDrawing::MakeVertices(const Picture& inPicture, GEEffectVertex* outVertices) {
  const UIRectangle& d = inPicture.mRectangle;
  const UIColour& c = inPicture.mColour;
  // Alpha goes in the top byte, then red, green and blue; the clamp keeps an out-of-range channel
  // from reaching the byte conversion.
  const uint32_t thePacked = (GEColor::ChannelToByte(std::clamp(c.mAlpha, 0.0f, 1.0f)) << 24) |
                             (GEColor::ChannelToByte(std::clamp(c.mRed, 0.0f, 1.0f)) << 16) |
                             (GEColor::ChannelToByte(std::clamp(c.mGreen, 0.0f, 1.0f)) << 8) |
                             GEColor::ChannelToByte(std::clamp(c.mBlue, 0.0f, 1.0f));
  // Corners: top left, top right, bottom right; top left, bottom right, bottom left.
  const float theX[6] = {d.mLeft, d.mLeft + d.mWidth, d.mLeft + d.mWidth, d.mLeft, d.mLeft + d.mWidth, d.mLeft};
  const float theY[6] = {d.mTop, d.mTop, d.mTop + d.mHeight, d.mTop, d.mTop + d.mHeight, d.mTop + d.mHeight};
  // The coordinates follow the corners, so swapping the ends mirrors the picture: with mU0 = 1 and
  // mU1 = 0 the left edge shows the texture's right side.
  const float theU[6] = {inPicture.mU0, inPicture.mU1, inPicture.mU1, inPicture.mU0, inPicture.mU1, inPicture.mU0};
  const float theV[6] = {inPicture.mV0, inPicture.mV0, inPicture.mV1, inPicture.mV0, inPicture.mV1, inPicture.mV1};
  for (int i = 0; i < 6; ++i) {
    GEEffectVertex& v = outVertices[i];
    // Resets the whole vertex first, so that fields not set below hold their defaults and not what
    // the locked memory contained.
    v = GEEffectVertex{};
    v.mX = theX[i];
    v.mY = theY[i];
    v.mNormalZ = -1.0f;
    v.mColor = thePacked;
    v.mU = theU[i];
    v.mV = theV[i];
  }
}

void UIPictureDrawing::Draw(GERasterizer& ioRasterizer, uint32_t inScreen) const {
  // Written as a negated comparison so that a NaN size is refused along with zero and negative
  // ones; both sizes are divisors below.
  if (mPictures.empty() || !(mWindowWidth > 0.0f) || !(mWindowHeight > 0.0f)) return;
  GERasterizer& r = ioRasterizer;
  const uint32_t theCount = static_cast<uint32_t>(mPictures.size()) * 6;
  const std::unique_ptr<GEVertexBuffer> theBuffer(r.CreateVertexBuffer(theCount, kPictureSlot, 0));
  if (theBuffer == nullptr) return;
  GEEffectVertex* const theVertices = theBuffer->Lock(0, theCount, true);
  if (theVertices == nullptr) return;
  // Picture i fills vertices 6 * i to 6 * i + 5, the same block the draw loop below starts from.
  for (size_t i = 0; i < mPictures.size(); ++i) MakeVertices(mPictures[i], theVertices + 6 * i);
  theBuffer->Unlock();
  // Window pixels to clip space: x right, y down, every picture at one depth.
  UMMatrix theProjection;
  // Scale and shift map the window onto -1 to 1: at 800 by 600, x = 0 gives -1 and x = 800 gives
  // 1, while y = 0 gives 1 and y = 600 gives -1.
  theProjection(0, 0) = 2.0f / mWindowWidth;
  theProjection(0, 3) = -1.0f;
  theProjection(1, 1) = -2.0f / mWindowHeight;
  theProjection(1, 3) = 1.0f;
  theProjection(2, 2) = 0.0f;
  r.SetEffectCamera(UMMatrix{}, theProjection, inScreen);
  // These three flush states and the culling are read before they are changed and put back after
  // the loop, so a state added to the changes below needs its own save and restore.
  const uint32_t theStored[3] = {r.GetEffectFlushState(GEEffectFlushState::kTransform),
                                 r.GetEffectFlushState(GEEffectFlushState::kLighting),
                                 r.GetEffectFlushState(GEEffectFlushState::kDepthTest)};
  const float theCulling = r.GetEffectState(GEEffectState::kCulling);
  r.SetEffectFlushState(GEEffectFlushState::kTransform, 2, inScreen);
  r.SetEffectFlushState(GEEffectFlushState::kLighting, 0, inScreen);
  r.SetEffectFlushState(GEEffectFlushState::kDepthTest, 0, inScreen);
  r.SetEffectState(GEEffectState::kCulling, 2.0f, inScreen);
  r.SetVertexShader(0, inScreen);
  r.SetBlendFactors(kgeBlendSourceAlpha, kgeBlendInverseSourceAlpha, inScreen);
  // One call of two triangles per picture, since each may have its own texture; they go out in the
  // order they were added.
  for (size_t i = 0; i < mPictures.size(); ++i) {
    r.DrawVertexBuffer(theBuffer.get(), static_cast<uint32_t>(6 * i), 2, mPictures[i].mTexture, inScreen);
  }
  r.SetEffectState(GEEffectState::kCulling, theCulling, inScreen);
  r.SetEffectFlushState(GEEffectFlushState::kTransform, theStored[0], inScreen);
  r.SetEffectFlushState(GEEffectFlushState::kLighting, theStored[1], inScreen);
  r.SetEffectFlushState(GEEffectFlushState::kDepthTest, theStored[2], inScreen);
}
