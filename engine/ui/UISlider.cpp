// The slider control.
#include "engine/ui/UISlider.h"

#include <algorithm>
#include <cmath>
#include <string>

// A slider turns the x of a click into a whole position, and UIESliderChange turns a position into
// label text. MouseUp runs PositionAt, then SetPosition, and only then fires the changed event, so
// the event carries the stored, clamped position. Both setters keep the position within a range of
// at least 1, which lets CopyData divide by it.
UISlider::UISlider(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
    : UIControl(inForm, inRecord, inRectangle) {
  SetRangeMaximum(inRecord.mMaxLength);
}

void UISlider::SetRangeMaximum(uint32_t inMaximum) {
  mRangeMaximum = std::max<uint32_t>(inMaximum, 1);
  mPosition = std::min(mPosition, mRangeMaximum);
  Invalidate();
}

void UISlider::SetPosition(uint32_t inPosition) {
  mPosition = std::min(inPosition, mRangeMaximum);
  Invalidate();
}

uint32_t UISlider::PositionAt(float inX) const {
  const UIRectangle& theRectangle = GetRectangle();
  if (theRectangle.mWidth <= 0.0f) return 0;
  // With left 100, width 200 and maximum 10, x = 155 gives 0.275, then 2.75, which rounds to
  // position 3.
  const float theFraction = std::clamp((inX - theRectangle.mLeft) / theRectangle.mWidth, 0.0f, 1.0f);
  return static_cast<uint32_t>(std::lround(theFraction * static_cast<float>(mRangeMaximum)));
}

bool UISlider::MouseDown(const UIPoint&, uint32_t inButton) { return inButton == 0; }

bool UISlider::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  if (inButton != 0 || !inInside) return false;
  SetPosition(PositionAt(inPoint.mX));
  FireTrigger(kuitrChanged, mPosition);
  return true;
}

void UISlider::CopyData(UIDrawList& outItems) const {
  AppendBack(outItems);
  const UIRectangle& theRectangle = GetRectangle();
  const float theThumbWidth = std::min(8.0f, theRectangle.mWidth);
  const float theFraction = static_cast<float>(mPosition) / static_cast<float>(mRangeMaximum);
  UIDrawItem theThumb;
  // The thumb travels the width less its own, so at the maximum its right edge meets the
  // control's.
  theThumb.mRectangle = UIRectangle{theRectangle.mLeft + (theRectangle.mWidth - theThumbWidth) * theFraction,
                                    theRectangle.mTop, theThumbWidth, theRectangle.mHeight};
  theThumb.mColour = UIColour{0.85f, 0.8f, 0.55f, 1.0f};
  outItems.push_back(theThumb);
}

std::string UIESliderChange::TextFor(uint32_t inValue) const {
  // Widened to 64 bits before multiplying, so no position, scale and offset can overflow. Scale 5
  // and offset -10 show position 4 as 10.
  const int64_t theValue = static_cast<int64_t>(inValue) * mScale + mOffset;
  // A named value wins over the zero text, and the zero text over the format.
  if (const auto theName = mNames.find(theValue); theName != mNames.end()) return theName->second;
  const std::string theNumber = std::to_string(theValue);
  if (theValue == 0 && !mZeroText.empty()) return mZeroText;
  if (mFormat.empty()) return theNumber;
  std::string theText = mFormat;
  // "%u" is looked for only when the format has no "%d"; a format with neither is shown unchanged.
  size_t theAt = theText.find("%d");
  if (theAt == std::string::npos) theAt = theText.find("%u");
  if (theAt != std::string::npos) theText.replace(theAt, 2, theNumber);
  return theText;
}

int32_t UIESliderChange::ProcessEvent(UIForm*, uintptr_t inArgument) {
  if (mLabel != nullptr) mLabel->SetText(TextFor(static_cast<uint32_t>(inArgument)));
  return kuieDone;
}
