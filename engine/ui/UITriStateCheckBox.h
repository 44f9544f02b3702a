// A check box with three states: 0 clear, 1 checked, 2 crossed. A click
// steps 0 -> 1 -> 2 -> 0 and fires the changed trigger with the new state.
// Its text, when given, follows the box. Interface thread (CopyData:
// graphics thread, manager lock held).
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/UIControl.h"

class UITriStateCheckBox : public UIControl {
 public:
  UITriStateCheckBox(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle);
  /// A state above 2 is taken as 0.
  void SetCheckState(uint32_t inState);
  uint32_t GetCheckState() const { return mState; }
  void SetText(const std::string& inText);
  const std::string& GetText() const { return mText; }
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  void CopyData(UIDrawList& outItems) const override;

 private:
  uint32_t mState = 0;
  std::string mText;
};
