// The states the scene's layers set on the rasterizer around their draws:
// stencil test, fog, depth modes and the codes of the fixed vertex
// programs. Each back-end maps the codes to its own device.
#pragma once

#include <cstdint>

/// Stencil comparisons and operations.
enum : uint32_t {
  kgeCompareNever = 1,
  kgeCompareLess = 2,
  kgeCompareEqual = 3,
  kgeCompareLessEqual = 4,
  kgeCompareGreater = 5,
  kgeCompareNotEqual = 6,
  kgeCompareGreaterEqual = 7,
  kgeCompareAlways = 8,
};
enum : uint32_t {
  kgeStencilKeep = 1,
  kgeStencilZero = 2,
  kgeStencilReplace = 3,
  kgeStencilIncrementSaturate = 4,
  kgeStencilDecrementSaturate = 5,
  kgeStencilInvert = 6,
};

/// Depth modes of the model passes: tested only, or tested and written.
inline constexpr uint32_t kgeDepthTestOnly = 2;
inline constexpr uint32_t kgeDepthTestAndWrite = 3;

/// Fixed vertex programs (the codes the techniques pass in place of a
/// named program's handle); the second of each pair blends two frames.
inline constexpr uint32_t kgeVertexPlain = 32;
inline constexpr uint32_t kgeVertexHighlight = 33;
inline constexpr uint32_t kgeVertexUnit = 34;
inline constexpr uint32_t kgeVertexPlainBlended = 36;
inline constexpr uint32_t kgeVertexHighlightBlended = 37;
inline constexpr uint32_t kgeVertexUnitBlended = 38;
inline constexpr uint32_t kgeVertexBumpmapped = 40;
inline constexpr uint32_t kgeVertexBumpmappedBlended = 41;
/// The fixed pixel program a bump-mapped pass falls back to.
inline constexpr uint32_t kgePixelFixedBump = 3;

struct GEStencilState {
  bool mEnabled = false;
  uint32_t mReference = 0;
  uint32_t mReadMask = 255;
  uint32_t mWriteMask = 255;
  uint32_t mComparison = kgeCompareAlways;
  uint32_t mFail = kgeStencilKeep;
  uint32_t mDepthFail = kgeStencilKeep;
  uint32_t mPass = kgeStencilKeep;
  bool operator==(const GEStencilState&) const = default;
};

struct GEFogAttributes {
  bool mEnabled = false;
  float mColor[3] = {0.0f, 0.0f, 0.0f};
  float mStart = 0.0f;
  float mEnd = 0.0f;
  bool operator==(const GEFogAttributes&) const = default;
};

/// A shadow volume's look: colour, light direction, strength and extrusion.
struct GEShadowVolume {
  float mColor[3] = {0.0f, 0.0f, 0.0f};
  float mDirection[3] = {0.0f, 0.0f, -1.0f};
  float mStrength = 0.0f;
  float mLength = 0.0f;
  bool mCapped = false;
};
