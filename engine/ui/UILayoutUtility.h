// Placing a rectangle on the screen from fractions and anchor codes.
#pragma once

#include <cstdint>

#include "engine/ui/UITypes.h"

/// Anchor codes: what a value is measured from.
enum UIAnchor : uint32_t {
  kuiaLeadingEdge = 0,   ///< pixels from the left (top) edge
  kuiaTrailingEdge = 1,  ///< pixels from the right (bottom) edge
  kuiaCentre = 2,        ///< pixels from the centre
  kuiaFraction = 4,      ///< a fraction of the screen's width (height)
};

class UILayoutUtility {
 public:
  /// inLeft and inWidth are measured along the screen's width, inTop and
  /// inHeight along its height; each by its anchor code. An unknown code
  /// counts as a fraction.
  static UIRectangle CalculateRectangle(float inLeft, float inTop, float inWidth, float inHeight,
                                        uint32_t inLeftAnchor, uint32_t inTopAnchor, uint32_t inWidthAnchor,
                                        uint32_t inHeightAnchor, const UIRectangle& inScreen);
};
