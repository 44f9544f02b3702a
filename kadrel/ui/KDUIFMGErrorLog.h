// The game screen's notice list: the recent notices in white, shadowed
// text over the map, with no back of its own. A left click picks a line
// and lets go of the mouse at once, so that the release and what follows
// go to the map rather than staying on the log. Interface thread, except
// CopyData.
#pragma once

#include <cstdint>

#include "engine/ui/UIControl.h"

class KDUIFMGErrorLog : public UIListBox {
 public:
  static constexpr uint32_t kControlType = 1003;
  KDUIFMGErrorLog(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle);

  bool MouseDown(const UIPoint& inPoint, uint32_t inButton) override;
  void CopyData(UIDrawList& outItems) const override;
};
