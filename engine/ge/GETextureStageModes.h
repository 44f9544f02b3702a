// What a texture stage's mode numbers mean on this renderer: the sampler
// (filters, mipmap levels, bias, anisotropy, edges) and how stage 0 joins
// the texture with the colour of what is drawn. Device-free, so that the
// numbers are read the same by every back-end and by tests; the OpenGL
// effect drawing maps the result to its sampler state and program.
#pragma once

#include <cstdint>

struct GETextureStage;

/// Which mipmap levels a minified texture reads.
enum class GEMipSelection : uint8_t {
  kNone,          ///< the full-size picture only: no levels are made
  kNearestLevel,  ///< the nearest level
  kBlendedLevels  ///< the two nearest levels blended
};

struct GESamplerModes {
  bool mSmoothMinify = true;   ///< filtered; false: the nearest texel
  bool mSmoothMagnify = true;
  GEMipSelection mMip = GEMipSelection::kNone;
  float mLodBias = 0.0f;       ///< levels added to the chosen level (negative: sharper)
  float mMaxAnisotropy = 1.0f; ///< 1: isotropic
  bool mRepeat = false;        ///< false: clamped at the edges
  bool operator==(const GESamplerModes&) const = default;
};

/// What stage 0 gives for a colour or alpha channel.
enum class GEStageOperation : int32_t {
  kModulate = 0,  ///< texture × drawn colour
  kColour = 1,    ///< the drawn colour alone (the stage is off)
  kTexture = 2,   ///< the texture alone
  kAdd = 3        ///< texture + drawn colour, at most 1
};

/// The sampler of inStage. Filter modes: 1 nearest texel, anything else
/// filtered (2 linear, 3 anisotropic, 0 unset). Mip filter: 0 none, 1
/// nearest level, 2 and 3 blended levels (3, or an anisotropic
/// minification, takes the stage's maximum anisotropy). Addressing 0
/// clamps, any other repeats.
GESamplerModes GESamplerModesOf(const GETextureStage& inStage);

/// The operation of a packed colour or alpha mode (GETexture::PackStageMode:
/// operation in the low byte, first argument in the next, second in the
/// third; flags above are ignored). Operations: 1 off, 2 the first
/// argument, 3 the second, 4 add, 5 modulate; 0 (unset) and any other
/// modulate, and the end marker 999 is off. Arguments of 2 and 3: 1 the
/// colour so far (on stage 0 the drawn colour), 2 the texture, 0 or any
/// other the default (the texture for the first, the colour for the second).
GEStageOperation GEStageOperationOf(uint32_t inPackedMode);
