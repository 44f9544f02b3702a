// A horizontal slider: a position from 0 to its range maximum. A click sets
// the position from where it lands and fires the control's changed event
// with the new position. Interface thread (CopyData: graphics thread, manager
// lock held).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/ui/UIControl.h"

/// The form database's control type of a slider ("slider"; its `max` is the
/// range maximum).
inline constexpr uint32_t kuictSlider = 10;

class UISlider : public UIControl {
 public:
  UISlider(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle);
  /// At least 1, so that a position over the range is always defined.
  void SetRangeMaximum(uint32_t inMaximum);
  uint32_t GetRangeMaximum() const { return mRangeMaximum; }
  /// Moves the thumb without firing; a position past the range takes the
  /// range maximum.
  void SetPosition(uint32_t inPosition);
  uint32_t GetPosition() const { return mPosition; }
  /// The position a point at inX of the control stands for (clamped).
  uint32_t PositionAt(float inX) const;
  bool MouseDown(const UIPoint& inPoint, uint32_t inButton) override;
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  void CopyData(UIDrawList& outItems) const override;

 private:
  uint32_t mRangeMaximum = 100;
  uint32_t mPosition = 0;
};

/// The engine's slider-change event: shows the moved slider's position in a
/// label. A position of 0 shows inZeroText when it is not empty; any other
/// shows inFormat with its first "%d" or "%u" replaced by the position (no
/// other formatting is read from the text). An empty format shows the plain
/// number.
class UIESliderChange : public UIEvent {
 public:
  UIESliderChange(UITextLabel* inLabel, std::string inFormat, std::string inZeroText = {})
      : mLabel(inLabel), mFormat(std::move(inFormat)), mZeroText(std::move(inZeroText)) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  /// The text shown for position inValue.
  std::string TextFor(uint32_t inValue) const;
  /// Shows position p as the value p * inScale + inOffset (1 and 0 unless set).
  void SetScale(int32_t inScale, int32_t inOffset) {
    mScale = inScale;
    mOffset = inOffset;
  }
  /// Shows inText instead of the shown value inValue.
  void NameValue(int32_t inValue, std::string inText) { mNames[inValue] = std::move(inText); }

 private:
  UITextLabel* mLabel;  ///< a control of the same form, which outlives the event's use
  std::string mFormat;
  std::string mZeroText;
  int32_t mScale = 1;
  int32_t mOffset = 0;
  std::map<int64_t, std::string> mNames;  ///< by shown value
};
