// Fractal noise over a square grid (diamond-square midpoint displacement),
// used to choose terrain by region when a random map is painted. The same
// size, base, roughness and seed give the same samples on every machine: the
// draws come from a URandom in a fixed order and only +, −, × and ÷ of
// single-precision floats are used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class U2DFractal {
 public:
  /// The largest side accepted; a larger one is reduced to it.
  static constexpr int32_t kMaxSize = 4096;

  /// A grid of (inSize + 1) × (inSize + 1) samples. The four corners start at
  /// inBase; each halving of the cell size multiplies the random
  /// displacement by inRoughness (clamped to [0, 1]: 0 is smooth, 1 keeps
  /// full detail at every scale). The samples are then scaled to [0, 1]
  /// (all 0 when they are all equal).
  U2DFractal(int32_t inSize, float inBase, float inRoughness, uint32_t inSeed);

  int32_t GetSize() const { return mSize; }
  /// The sample at row inRow, column inColumn, both in [0, size]; a position
  /// outside is reported and clamped to the edge.
  float GetValue(int32_t inRow, int32_t inColumn) const;

 private:
  float& At(int32_t inRow, int32_t inColumn) { return mValues[static_cast<size_t>(inRow) * (mSide + 1) + inColumn]; }

  int32_t mSize;   ///< the side asked for
  int32_t mSide;   ///< the power of two at or above it, on which the grid is built
  std::vector<float> mValues;
};
