// The state codes the effect drawing gives the rasterizer: the nine states
// of the effect pass, the per-kind flush states, the blend factors and the
// capabilities, and what a model drawn as an effect is drawn with. Each
// back-end maps the codes to its own device.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/um/UMTypes.h"

class GETexture;

/// The nine states set, in this order, when effects start drawing.
enum class GEEffectState : uint32_t {
  kBlending,        ///< 1: blending on
  kDepthWrite,      ///< 0: depth is tested, not written
  kDepthFunction,   ///< 3: less or equal
  kCulling,         ///< 2: neither face culled
  kAlphaTest,       ///< 1: on
  kAlphaFunction,   ///< 5: greater
  kAlphaReference,  ///< 0.05: fragments at or below are dropped
  kVertexFormat,    ///< 38: position, normal, colour, index, texture
  kFog,             ///< 0: off
  kCount
};

/// The states a flush sets before it draws a range (values per render kind).
enum class GEEffectFlushState : uint32_t {
  kTransform,  ///< A: 0 sprite transforms from the constants, 1 a model, 2 world positions
  kLighting,   ///< B: 2 lit by the effect light, 0 unlit
  kDepthTest,  ///< C: 1 tested against the scene, 0 drawn over it
  kPrimitive,  ///< 1: triangle lists
  kStages,     ///< 2: two texture stages
  kCount
};

/// Blend factor codes.
enum : uint32_t {
  kgeBlendZero = 0,
  kgeBlendOne = 1,
  kgeBlendSourceColor = 2,
  kgeBlendInverseSourceColor = 3,
  kgeBlendSourceAlpha = 4,
  kgeBlendInverseSourceAlpha = 5,
  kgeBlendDestinationAlpha = 6,
  kgeBlendInverseDestinationAlpha = 7,
  kgeBlendDestinationColor = 8,
  kgeBlendInverseDestinationColor = 9,
};

/// Capabilities a screen can report: multiplying by the picture's colour as
/// the source factor (1) or the drawn colour as the destination factor (2).
inline constexpr uint32_t kgeCapabilityDestinationColorSource = 1;
inline constexpr uint32_t kgeCapabilitySourceColorDestination = 2;

/// One node's own movement in one drawing: a rotor, turret or wheel turned
/// about the node's origin, a track's texture scrolled. The turn is applied
/// in the node's space before its own transformation, so that the nodes
/// below it (a gun on a turret) turn with it.
struct GENodeTurn {
  uint32_t mNode = 0;            ///< index in the model
  UMMatrix mTurn;                ///< row vectors
  float mTextureScroll = 0.0f;   ///< added to the node's texture v
};

/// How a model is drawn as an effect: its frames and blend, its colour and
/// opacity, its size and texture, given with the call so that the shared
/// model itself is never changed for one drawing.
struct GEModelDrawState {
  uint32_t mFrame = 0;
  uint32_t mNextFrame = 0;
  float mFrameBlend = 0.0f;
  UMVector4 mColor{1.0f, 1.0f, 1.0f, 1.0f};
  float mOpacity = 1.0f;
  float mSize = 1.0f;
  GETexture* mTexture = nullptr;
  /// Node inOnlyNode alone (a wall's connection piece), or every node (-1)
  /// except those whose bit is set in mHiddenNodes (nodes 0..63).
  int32_t mOnlyNode = -1;
  uint64_t mHiddenNodes = 0;
  /// The nodes that move on their own in this drawing; empty for most.
  std::vector<GENodeTurn> mNodeTurns;
  /// Whether node inNode is drawn.
  bool DrawsNode(uint32_t inNode) const {
    if (mOnlyNode >= 0) return inNode == static_cast<uint32_t>(mOnlyNode);
    return inNode >= 64 || (mHiddenNodes & (uint64_t{1} << inNode)) == 0;
  }
  /// The turn of node inNode, or null when it keeps still.
  const GENodeTurn* FindNodeTurn(uint32_t inNode) const {
    for (const GENodeTurn& theTurn : mNodeTurns) {
      if (theTurn.mNode == inNode) return &theTurn;
    }
    return nullptr;
  }
  /// The texture v offset of node inNode (0 when it does not scroll).
  float GetTextureScroll(uint32_t inNode) const {
    const GENodeTurn* theTurn = FindNodeTurn(inNode);
    return theTurn != nullptr ? theTurn->mTextureScroll : 0.0f;
  }
};
