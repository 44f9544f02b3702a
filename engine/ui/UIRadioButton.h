// A radio button: a check box that belongs to a group of its form; checking
// it unchecks the other buttons of the group, and a click on a checked
// button leaves it checked. Interface thread.
#pragma once

#include <cstdint>

#include "engine/ui/UIControl.h"

/// The form database's control type of radio buttons ("radio", with its
/// "radiogroup").
inline constexpr uint32_t kuictRadioButton = 12;

class UIRadioButton : public UICheckBox {
 public:
  UIRadioButton(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, uint32_t inGroup)
      : UICheckBox(inForm, inRecord, inRectangle), mGroup(inGroup) {}
  uint32_t GetGroup() const { return mGroup; }
  /// Checks this button and unchecks the rest of its group; fires the
  /// changed event.
  virtual void Check();
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;

 private:
  uint32_t mGroup;
};
