// A button that can blink to call the player's eye to it (a scenario's
// briefing changed, for one). Interface thread; drawn by the graphics
// thread under the manager's lock.
#pragma once

#include <cstdint>

#include "engine/ui/UIControl.h"

/// The form database's control type of a blinking button.
inline constexpr uint32_t kuictBlinkingButton = 11;

class UIBlinkingButton : public UIButton {
 public:
  using UIButton::UIButton;
  void SetIsBlinking(bool inBlinking);
  bool GetIsBlinking() const { return mBlinking; }
  /// Whether the button shows lit at inNow (ms of TMGetTime): only while
  /// blinking, every other phase.
  bool IsLitAt(uint32_t inNow) const { return mBlinking && IsBlinkPhaseLit(inNow); }
  /// Redraws the button when its phase changed by inNow (each update of
  /// the form on top).
  void UpdateBlink(uint32_t inNow);
  void CopyData(UIDrawList& outItems) const override;

 private:
  bool mBlinking = false;
  bool mShownLit = false;  ///< the phase last drawn
};
