// The connection meter's columns.
#include "kadrel/ui/KDUICPing.h"

#include <algorithm>
#include <cmath>

// Draws a level as a row of columns: SetLevel stores it and asks for a redraw only on a change,
// and CopyData adds the columns GetColumnRectangle lays out.
void KDUICPing::SetLevel(uint32_t inLevel) {
  if (inLevel == mLevel) return;
  mLevel = inLevel;
  Invalidate();
}

UIRectangle KDUICPing::GetColumnRectangle(uint32_t inIndex) const {
  // At left 0 and width 100 a slot is 20 wide; column 1 runs from 20 to 36.
  const float theWidth = mRectangle.mWidth * 0.2f;
  const float theLeft = std::floor(mRectangle.mLeft + static_cast<float>(inIndex) * theWidth);
  const float theRight = std::floor(theLeft + theWidth * 0.8333333f);
  return {theLeft, mRectangle.mTop, theRight - theLeft, mRectangle.mHeight};
}

void KDUICPing::CopyData(UIDrawList& outItems) const {
  AppendBack(outItems);
  // Level 0 lights one column; 4 and above light five.
  const uint32_t theLast = std::min(mLevel, kColumnCount - 1);
  for (uint32_t i = 0; i <= theLast; ++i) {
    UIDrawItem theColumn;
    theColumn.mKind = UIDrawItem::kRectangle;
    theColumn.mRectangle = GetColumnRectangle(i);
    theColumn.mColour = {0.0f, 1.0f, 0.0f, 1.0f};
    outItems.push_back(theColumn);
  }
}
