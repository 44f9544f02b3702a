// Front-end button looks.
#include "kadrel/ui/KDButtonLook.h"

#include "engine/ui/UIControl.h"

void SetButtonEnabledLook(UIButton* inButton, bool inEnabled) {
  if (inButton == nullptr) return;
  const float theShade = inEnabled ? 1.0f : 0.4f;
  const UIColour& theOld = inButton->GetTextColour();
  // Only red, green and blue change; the text's alpha and the back colour are passed on as they
  // were.
  inButton->SetColours(UIColour{theShade, theShade, theShade, theOld.mAlpha}, inButton->GetBackColour());
  inButton->Invalidate();
}
