// Terrain types, cell flags and rounding the random map's stages share.
#pragma once

#include <cmath>
#include <cstdint>

inline constexpr int32_t kkdrmCliffType = 9;
inline constexpr int32_t kkdrmWaterType = 1;
inline constexpr int32_t kkdrmShallowType = 10;
inline constexpr int32_t kkdrmHighestClassID = 2048;
inline constexpr const char* kkdrmScriptFolder = "data\\Random Map Scripts\\";

/// ⌊v + 0.5⌋, the rounding of every map point.
inline int32_t KDRMRound(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }
/// Walls are not built on water, class 315 stands only on it.
inline bool KDRMIsWaterType(int32_t inType) { return inType == kkdrmWaterType || inType == kkdrmShallowType; }
