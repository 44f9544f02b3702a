// The player-colour button.
#include "kadrel/ui/KDUIBColor.h"

#include "kadrel/database/KDColor.h"
#include "kadrel/database/KDGameplayTables.h"

namespace {
// Only the id and type are filled in; the button's place goes to UIButton as a separate rectangle.
UIControlRecord ColorButtonRecord(uint32_t inID) {
  UIControlRecord theRecord;
  theRecord.mID = inID;
  theRecord.mType = kuictButton;
  return theRecord;
}
}  // namespace

KDUIBColor::KDUIBColor(int32_t inColorIndex, uint32_t inID, const UIPoint& inTopLeft, UIForm* inForm)
    : UIButton(inForm, ColorButtonRecord(inID), UIRectangle{inTopLeft.mX, inTopLeft.mY, kSide, kSide}) {
  // Going through SetColorIndex wraps a starting index that is out of range and colours the face
  // at once.
  SetColorIndex(inColorIndex);
}

void KDUIBColor::SetColorIndex(int32_t inIndex) {
  if (inIndex > kColorCount - 1) inIndex = 0;
  if (inIndex < 0) inIndex = kColorCount - 1;
  mColorIndex = inIndex;
  // The wrap comes first, so the table is asked only for 0 to 15. MouseUp relies on this when it
  // passes the index plus or minus one unchecked.
  const KDColor theColor = KDColorTable::GetColor(inIndex);
  SetColours(mColour, UIColour{theColor.mRed, theColor.mGreen, theColor.mBlue, 1.0f});
  Invalidate();
}

bool KDUIBColor::MouseDown(const UIPoint& inPoint, uint32_t inButton) {
  // The right button presses the button like the left.
  return UIButton::MouseDown(inPoint, inButton == 1 ? 0 : inButton);
}

bool KDUIBColor::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  if (inButton == 0) {
    SetColorIndex(mColorIndex + 1);
    return UIButton::MouseUp(inPoint, 0, inInside);
  }
  if (inButton == 1) {
    SetColorIndex(mColorIndex - 1);
    // MouseDown reported this press to the base as button 0, so the release must be reported as 0
    // too.
    UIButton::MouseUp(inPoint, 0, inInside);
    return true;
  }
  return UIButton::MouseUp(inPoint, inButton, inInside);
}
