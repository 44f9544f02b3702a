// The OpenGL side of effect drawing, owned by the OpenGL rasterizer: one
// program that places sprites from an array of twenty transforms or takes
// world positions, the device copies of the dynamic vertex buffers and of
// effect textures, and the effect states mapped to GL state. Every call runs
// on the thread that has the context current. No GL type shows here.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/ge/GEEffectStates.h"
#include "engine/ge/GERenderStates.h"
#include "engine/ge/GETextureStageModes.h"
#include "engine/um/UMTypes.h"
#include "engine/u/UWideString.h"

class GEModel;
class GETexture;
class GEVertexBuffer;
struct GEEffectVertex;

class GEOpenGLEffects {
 public:
  /// Forgets every device object (the context that held them is going).
  void Forget();
  void SetEffectState(GEEffectState inState, float inValue);
  void SetFlushState(GEEffectFlushState inState, uint32_t inValue);
  void SetBlendFactors(uint32_t inSource, uint32_t inDestination);
  void SetCamera(const UMMatrix& inWorldToView, const UMMatrix& inProjection);
  /// World to clip space (column vectors), as the last camera set it.
  const UMMatrix& GetViewProjection() const { return mViewProjection; }
  void SetLight(const UMVector3& inDirection) { mLight = inDirection; }
  int32_t DrawBuffer(GEVertexBuffer& inBuffer, uint32_t inFirstVertex, uint32_t inPrimitives, GETexture* inTexture);
  int32_t DrawModel(GEModel& inModel, const UMMatrix& inTransformation, const GEModelDrawState& inState);
  void SetStencil(const GEStencilState& inStencil);
  void SetDepthRange(float inNear, float inFar);
  /// A quad over the whole viewport at depth inDepth (0..1), blended as set.
  void DrawScreenQuad(const float (&inColor)[3], float inOpacity, float inDepth);
  /// Boxes of eight world-space corners each (corner k: x high with bit 0,
  /// z low with bit 1, y high with bit 2), twelve triangles a box, in the
  /// corners' colours, blended as set.
  void DrawBoxes(const GEEffectVertex* inCorners, uint32_t inBoxes);
  /// inCount world-space vertices, three a triangle, in their colours,
  /// unlit and without culling, blended as set.
  void DrawTriangles(const GEEffectVertex* inVertices, uint32_t inCount);
  /// The device copy of inTexture (white for null), made on first use; 0
  /// when the program cannot be built.
  uint32_t GetTextureName(GETexture* inTexture) { return EnsureProgram() ? BindTexture(inTexture) : 0; }

 private:
  struct TextureEntry {
    uint32_t mName = 0;
    UWideString mTextureName;
    GESamplerModes mSampler;  ///< as last set on the device copy
    bool mMipmapped = false;  ///< the device copy has its levels
    uint32_t mSerial = 0;     ///< of a raw-pixel texture, as last sent
    uint32_t mRevision = 0;
  };
  bool EnsureProgram();
  uint32_t BindTexture(GETexture* inTexture);
  /// Sets the bound device copy's sampler, making its levels when asked.
  void ApplySampler(TextureEntry& ioEntry, const GESamplerModes& inModes);
  /// Whether anisotropic filtering is there (asked of the context once).
  bool HasAnisotropy();
  void UseProgram(uint32_t inTransformMode, GETexture* inTexture);
  void DrawVertices(uint32_t inBuffer, uint32_t inFirstVertex, uint32_t inCount);

  uint32_t mProgram = 0;
  uint32_t mVertexArray = 0;
  uint32_t mScratchBuffer = 0;
  uint32_t mWhiteTexture = 0;
  bool mProgramFailed = false;
  /// Device copies by buffer serial; a released buffer's copy stays until
  /// the context goes (buffers are made at start-up and device resets only).
  std::map<uint64_t, uint32_t> mBuffers;
  std::map<const GETexture*, TextureEntry> mTextures;
  UMMatrix mViewProjection;
  UMVector3 mLight{0.0f, 0.0f, -1.0f};
  float mAlphaReference = 0.0f;
  bool mAlphaTest = false;
  uint32_t mTransformMode = 0;
  bool mLit = false;
  bool mAnisotropyKnown = false;
  float mMaxAnisotropy = 1.0f;  ///< the context's largest; 1 without the extension
};
