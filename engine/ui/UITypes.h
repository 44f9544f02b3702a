// Small shared types of the interface framework: points, rectangles, colours
// and the draw list that a frame copies from the forms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class GERasterizer;

/// A key code that stands for "no key" in hot keys and modifier slots.
inline constexpr uint32_t kuiNoKey = 0x7fff;
/// The mouse buttons as the forms number them.
inline constexpr uint32_t kuiLeftButton = 0, kuiRightButton = 1, kuiMiddleButton = 2, kuiSideButton = 3;
/// Two presses of one hot key this close (ms) make a double press.
inline constexpr uint32_t kuiDoublePressTime = 400;

struct UIPoint {
  float mX = 0.0f;
  float mY = 0.0f;
};

struct UIRectangle {
  float mLeft = 0.0f;
  float mTop = 0.0f;
  float mWidth = 0.0f;
  float mHeight = 0.0f;
  bool Contains(const UIPoint& inPoint) const {
    return inPoint.mX >= mLeft && inPoint.mY >= mTop && inPoint.mX < mLeft + mWidth && inPoint.mY < mTop + mHeight;
  }
  bool operator==(const UIRectangle&) const = default;
};

/// Channels 0..1.
struct UIColour {
  float mRed = 1.0f;
  float mGreen = 1.0f;
  float mBlue = 1.0f;
  float mAlpha = 1.0f;
  bool operator==(const UIColour&) const = default;
};

/// Drawing that a background does itself in its place among the polygons
/// (a menu scene's models): made under the manager's lock with everything
/// it needs, then run by the graphics thread, which owns the device.
class UIDrawHook {
 public:
  virtual ~UIDrawHook() = default;
  virtual void Draw(GERasterizer& ioRasterizer, uint32_t inScreen) const = 0;
};

/// One thing to draw, copied from a control under the manager's lock so that
/// the graphics thread draws without touching the forms.
struct UIDrawItem {
  enum Kind : uint8_t { kRectangle, kText, kPicture, kHook };
  Kind mKind = kRectangle;
  UIRectangle mRectangle;
  UIColour mColour;
  std::string mText;         ///< UTF-8; kText only
  std::string mFace;         ///< font face; kText only
  uint32_t mPixelHeight = 0; ///< kText only
  uint32_t mStyle = 0;       ///< font style bits of markup "/sN#"; kText only
  std::string mPicture;      ///< picture name; kPicture only
  UIRectangle mSource;       ///< the part of the picture in its pixels; zero width: all of it (kPicture only)
  std::shared_ptr<const UIDrawHook> mHook;  ///< kHook only
};
using UIDrawList = std::vector<UIDrawItem>;

/// The draw-list item that runs inHook in its place, over inRectangle.
inline UIDrawItem UIMakeHookItem(std::shared_ptr<const UIDrawHook> inHook, const UIRectangle& inRectangle) {
  UIDrawItem theItem;
  theItem.mKind = UIDrawItem::kHook;
  theItem.mRectangle = inRectangle;
  theItem.mHook = std::move(inHook);
  return theItem;
}
