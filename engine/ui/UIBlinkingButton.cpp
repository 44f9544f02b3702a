// The blinking button.
#include "engine/ui/UIBlinkingButton.h"

#include <algorithm>

#include "engine/tm/TMTime.h"
#include "engine/ui/UIForm.h"

// Adds a blink to the plain button: UpdateBlink asks for a redraw only when the phase has turned,
// and CopyData works out the phase again from the clock as it draws.
void UIBlinkingButton::SetIsBlinking(bool inBlinking) {
  if (mBlinking == inBlinking) return;
  mBlinking = inBlinking;
  Invalidate();
}

void UIBlinkingButton::UpdateBlink(uint32_t inNow) {
  const bool theLit = IsLitAt(inNow);
  if (theLit == mShownLit) return;
  mShownLit = theLit;
  Invalidate();
}

void UIBlinkingButton::CopyData(UIDrawList& outItems) const {
  // The list may already hold other controls' items, so the button's back is found by where its
  // own begin.
  const size_t theFirst = outItems.size();
  UIButton::CopyData(outItems);
  if (!IsLitAt(TMGetTime()) || theFirst >= outItems.size()) return;
  // Lit: the button's back brightened towards white.
  UIColour& theBack = outItems[theFirst].mColour;
  theBack = UIColour{std::min(1.0f, theBack.mRed + 0.35f), std::min(1.0f, theBack.mGreen + 0.35f),
                     std::min(1.0f, theBack.mBlue + 0.35f), theBack.mAlpha};
}
