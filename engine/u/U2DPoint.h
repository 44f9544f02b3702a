// An integer 2-D point (tile coordinates x, y) of the map analysis and path
// finding.
#pragma once

#include <compare>
#include <cstdint>

template <class T>
struct U2DPointOf {
  T mX = 0;
  T mY = 0;

  friend bool operator==(const U2DPointOf&, const U2DPointOf&) = default;
  /// Ascending x, then y.
  friend auto operator<=>(const U2DPointOf&, const U2DPointOf&) = default;
};

/// Two 32-bit coordinates, the form the game keeps and saves.
using U2DPoint = U2DPointOf<int32_t>;
