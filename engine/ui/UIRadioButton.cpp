// Radio buttons: one checked button per group of a form.
#include "engine/ui/UIRadioButton.h"

#include "engine/ui/UIForm.h"

// Check unchecks the form's other radio buttons with the same group number before it checks itself
// and fires the changed event; MouseUp calls it only for button 0 released inside an enabled
// control.
void UIRadioButton::Check() {
  if (mForm != nullptr) {
    for (uint32_t i = 0; i < mForm->GetControlCount(); ++i) {
      auto* theOther = dynamic_cast<UIRadioButton*>(mForm->GetControlAt(i));
      if (theOther != nullptr && theOther != this && theOther->mGroup == mGroup) theOther->SetChecked(false);
    }
  }
  SetChecked(true);
  FireTrigger(kuitrChanged, 1);
}

bool UIRadioButton::MouseUp(const UIPoint&, uint32_t inButton, bool inInside) {
  if (inButton != 0 || !inInside || !GetEnabled()) return false;
  Check();
  return true;
}
