// Layout from fractions and anchors.
#include "engine/ui/UILayoutUtility.h"

#include <cmath>

namespace {
// Places a rectangle on the screen from four values, each with its own anchor code.
// CalculateRectangle sends left and top through Position, which adds the screen's origin, and
// width and height through Size, then rounds each result to a whole pixel.
float Position(float inValue, uint32_t inAnchor, float inOrigin, float inSize) {
  switch (inAnchor) {
    case kuiaLeadingEdge: return inOrigin + inValue;
    // The value runs inward and gives the rectangle's left or top, not its far side: 100 on a
    // screen 800 wide from 0 gives 700.
    case kuiaTrailingEdge: return inOrigin + inSize - inValue;
    case kuiaCentre: return inOrigin + inSize / 2.0f + inValue;
    default: return inOrigin + inValue * inSize;
  }
}

float Size(float inValue, uint32_t inAnchor, float inSize) {
  return inAnchor == kuiaLeadingEdge || inAnchor == kuiaTrailingEdge || inAnchor == kuiaCentre ? inValue
                                                                                                : inValue * inSize;
}
}  // namespace

UIRectangle UILayoutUtility::CalculateRectangle(float inLeft, float inTop, float inWidth, float inHeight,
                                                uint32_t inLeftAnchor, uint32_t inTopAnchor, uint32_t inWidthAnchor,
                                                uint32_t inHeightAnchor, const UIRectangle& inScreen) {
  // Halves go up, below zero too: 10.5 gives 11 and -10.5 gives -10.
  const auto Round = [](float inValue) { return std::floor(inValue + 0.5f); };
  return UIRectangle{Round(Position(inLeft, inLeftAnchor, inScreen.mLeft, inScreen.mWidth)),
                     Round(Position(inTop, inTopAnchor, inScreen.mTop, inScreen.mHeight)),
                     Round(Size(inWidth, inWidthAnchor, inScreen.mWidth)),
                     Round(Size(inHeight, inHeightAnchor, inScreen.mHeight))};
}
