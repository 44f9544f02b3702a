// The command panel's bar control (hit points, special energy, timed
// values): a frame, a filled bar with its value text over it, and an
// upgrade count. When the bar stands for an improvement kind it is also a
// button: pressing it sinks its inner picture by a pixel until let go, and
// the improvement's click goes to the upgrade base. Interface thread,
// except CopyData.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kadrel/ui/KDUIBUpgrade.h"

class UIStatusBar;
class UITextLabel;

/// Turns the text items of outItems from inFirst on into white text with a
/// black shadow one pixel down and right.
void KDShadowTextItems(UIDrawList& outItems, size_t inFirst);

class KDUIFMGStatusBar : public KDUIBUpgrade {
 public:
  static constexpr uint32_t kControlType = 1006;
  /// Share of the control's height the bar fills; the alternative layout
  /// (the constructor's inAlternative) has the shorter bar.
  static constexpr float kBarHeight = 0.46f;
  static constexpr float kAlternativeBarHeight = 0.43f;

  KDUIFMGStatusBar(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle,
                   bool inAlternative = false);
  ~KDUIFMGStatusBar() override;

  /// The bar's fill, a percent clamped to 0..100.
  void SetValue(int32_t inPercent);
  int32_t GetValue() const;
  /// The value text over the bar ("150/300").
  void SetText(const std::string& inText);
  const std::string& GetText() const;
  void SetBarColour(const UIColour& inColour);
  const UIColour& GetBarColour() const;
  /// The upgrade count drawn at the corner when at least 1.
  void SetNumber(int32_t inNumber);
  int32_t GetNumber() const { return mNumber; }
  /// Whether the bar stands for an improvement that can be clicked.
  bool IsPressable() const { return GetKind() != kNoKind; }
  /// Whether the inner picture is sunk by the press offset.
  bool IsSunk() const { return mSunk; }
  /// Where the bar is drawn.
  UIRectangle GetBarRectangle() const;

  bool MouseDown(const UIPoint& inPoint, uint32_t inButton) override;
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  void CopyData(UIDrawList& outItems) const override;

 private:
  void Sink(bool inSunk);

  std::unique_ptr<UIStatusBar> mBar;
  std::unique_ptr<UITextLabel> mValue;
  float mBarHeight;
  int32_t mNumber = 0;
  bool mSunk = false;
  mutable bool mDrawnPressable = false;  ///< latched by CopyData for drawing
};
