// The connection meter of the game form (control type 1017): five green
// columns of which the first level + 1 are lit. Interface thread, except
// CopyData.
#pragma once

#include <cstdint>

#include "engine/ui/UIControl.h"

class KDUICPing : public UIControl {
 public:
  static constexpr uint32_t kControlType = 1017;
  static constexpr uint32_t kColumnCount = 5;

  using UIControl::UIControl;
  void SetLevel(uint32_t inLevel);
  uint32_t GetLevel() const { return mLevel; }
  /// Column inIndex's rectangle (0..4).
  UIRectangle GetColumnRectangle(uint32_t inIndex) const;
  void CopyData(UIDrawList& outItems) const override;

 private:
  uint32_t mLevel = 0;
};
