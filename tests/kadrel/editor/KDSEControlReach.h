// Which shown controls of a form a click at their centre cannot reach,
// because another shown control lies over that point.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"

/// "id under id" for each live control of inForm whose centre another live
/// control takes, among the controls whose top lies at inFromTop or below.
inline std::vector<std::string> KDSECoveredControls(const UIForm& inForm, float inFromTop) {
  std::vector<std::string> theCovered;
  for (uint32_t i = 0; i < inForm.GetControlCount(); ++i) {
    const UIControl* theControl = inForm.GetControlAt(i);
    if (!inForm.IsControlLive(*theControl)) continue;
    const UIRectangle& theBox = theControl->GetRectangle();
    if (theBox.mTop < inFromTop || theBox.mWidth <= 0.0f || theBox.mHeight <= 0.0f) continue;
    const UIPoint theCentre{theBox.mLeft + theBox.mWidth / 2, theBox.mTop + theBox.mHeight / 2};
    const UIControl* theHit = inForm.FindControlAt(theCentre);
    if (theHit != theControl) {
      theCovered.push_back(std::to_string(theControl->GetID()) + " under " + (theHit != nullptr ? std::to_string(theHit->GetID()) : "nothing"));
    }
  }
  return theCovered;
}
