// Which shown controls of a form a click at their centre cannot reach,
// because another shown control lies over that point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"

/// "id under id" for each live control of inForm whose centre (or, with
/// inCorners, a point just inside one of its corners) another live control
/// takes, among the controls whose top lies at inFromTop or below; a control
/// with an id below inFirstID under another such one is not reported.
inline std::vector<std::string> KDSECoveredControls(const UIForm& inForm, float inFromTop, bool inCorners = false,
                                                    uint32_t inFirstID = 0) {
  std::vector<std::string> theCovered;
  for (uint32_t i = 0; i < inForm.GetControlCount(); ++i) {
    const UIControl* theControl = inForm.GetControlAt(i);
    if (!inForm.IsControlLive(*theControl)) continue;
    const UIRectangle& theBox = theControl->GetRectangle();
    if (theBox.mTop < inFromTop || theBox.mWidth <= 0.0f || theBox.mHeight <= 0.0f) continue;
    std::vector<UIPoint> thePoints{{theBox.mLeft + theBox.mWidth / 2, theBox.mTop + theBox.mHeight / 2}};
    if (inCorners) {
      const float theRight = theBox.mLeft + theBox.mWidth - 2, theBottom = theBox.mTop + theBox.mHeight - 2;
      thePoints.insert(thePoints.end(), {{theBox.mLeft + 1, theBox.mTop + 1}, {theRight, theBox.mTop + 1},
                                         {theBox.mLeft + 1, theBottom}, {theRight, theBottom}});
    }
    for (const UIPoint& thePoint : thePoints) {
      const UIControl* theHit = inForm.FindControlAt(thePoint);
      if (theHit == theControl) continue;
      if (theControl->GetID() < inFirstID && (theHit == nullptr || theHit->GetID() < inFirstID)) continue;
      theCovered.push_back(std::to_string(theControl->GetID()) + " under " + (theHit != nullptr ? std::to_string(theHit->GetID()) : "nothing"));
      break;
    }
  }
  return theCovered;
}
