// A small button showing one of the sixteen player colours: the left button
// steps to the next colour, the right one to the one before, wrapping at
// both ends. The scenario editor's player rows make them. Interface thread.
#pragma once

#include <cstdint>

#include "engine/ui/UIControl.h"

class KDUIBColor : public UIButton {
 public:
  static constexpr int32_t kColorCount = 16;
  static constexpr float kSide = 24.0f;  ///< pixels

  /// A kSide × kSide button with its top left at inTopLeft.
  KDUIBColor(int32_t inColorIndex, uint32_t inID, const UIPoint& inTopLeft, UIForm* inForm);

  /// Above 15 becomes 0, below 0 becomes 15; the face shows the colour.
  void SetColorIndex(int32_t inIndex);
  int32_t GetColorIndex() const { return mColorIndex; }

  bool MouseDown(const UIPoint& inPoint, uint32_t inButton) override;
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;

 private:
  int32_t mColorIndex = 0;
};
