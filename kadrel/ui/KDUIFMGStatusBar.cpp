// The command panel's bar control: its parts, the press offset and drawing.
#include "kadrel/ui/KDUIFMGStatusBar.h"

#include <algorithm>

#include "engine/es/ESVerify.h"
#include "engine/ui/UIControl.h"

// Rewrites the list from inFirst to its end, leaving earlier items alone. Each text item there
// becomes two, a black copy and then the text itself, while other kinds pass through in their
// order. With inFirst 1, a bar followed by one text comes out as bar, shadow, text.
void KDShadowTextItems(UIDrawList& outItems, size_t inFirst) {
  if (inFirst >= outItems.size()) return;
  UIDrawList theItems;
  theItems.reserve((outItems.size() - inFirst) * 2);
  for (size_t i = inFirst; i < outItems.size(); ++i) {
    UIDrawItem theItem = std::move(outItems[i]);
    if (theItem.mKind == UIDrawItem::kText) {
      // The shadow first, so that the text is drawn over it.
      UIDrawItem theShadow = theItem;
      // The shadow keeps the text's alpha, so a half-transparent text gets an equally faint
      // shadow.
      theShadow.mColour = UIColour{0.0f, 0.0f, 0.0f, theItem.mColour.mAlpha};
      theShadow.mRectangle.mLeft += 1.0f;
      theShadow.mRectangle.mTop += 1.0f;
      theItems.push_back(std::move(theShadow));
      // The text's own red, green and blue are dropped here: whatever colour it was appended with,
      // it is drawn white.
      theItem.mColour = UIColour{1.0f, 1.0f, 1.0f, theItem.mColour.mAlpha};
    }
    theItems.push_back(std::move(theItem));
  }
  // The items from inFirst on have been moved from, so they are cut off before the rebuilt ones
  // are appended.
  outItems.resize(inFirst);
  for (UIDrawItem& theItem : theItems) outItems.push_back(std::move(theItem));
}

KDUIFMGStatusBar::KDUIFMGStatusBar(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle,
                                   bool inAlternative)
    : KDUIBUpgrade(inForm, inRecord, inRectangle, false),
      mBarHeight(inAlternative ? kAlternativeBarHeight : kBarHeight) {
  UIControlRecord theBarRecord = inRecord;
  theBarRecord.mText.clear();
  theBarRecord.mColour = UIColour{0.0f, 1.0f, 0.0f, 1.0f};
  theBarRecord.mBackColour = UIColour{0.5f, 0.5f, 0.5f, 1.0f};
  mBar = std::make_unique<UIStatusBar>(inForm, theBarRecord, GetBarRectangle());
  UIControlRecord theValueRecord = inRecord;
  theValueRecord.mText.clear();
  theValueRecord.mColour = UIColour{1.0f, 1.0f, 1.0f, 1.0f};
  // Zero alpha in the background, since the label covers the whole control and is drawn over the
  // bar.
  theValueRecord.mBackColour = UIColour{0.0f, 0.0f, 0.0f, 0.0f};
  // The value text is as tall as the bar's figures fit.
  theValueRecord.mPixelHeight = std::max(6u, static_cast<uint32_t>(inRectangle.mHeight) - 2u);
  mValue = std::make_unique<UITextLabel>(inForm, theValueRecord, inRectangle);
  ESVerify(this->mBar);
  ESVerify(this->mValue);
}

KDUIFMGStatusBar::~KDUIFMGStatusBar() = default;

UIRectangle KDUIFMGStatusBar::GetBarRectangle() const {
  // mBarHeight is a fraction of the control's height, and the bar is centred vertically. For a
  // height of 20 and a fraction of 0.5, the bar is 10 high and starts 5 below the top.
  const float theHeight = mRectangle.mHeight * mBarHeight;
  return UIRectangle{mRectangle.mLeft + 1.0f, mRectangle.mTop + (mRectangle.mHeight - theHeight) / 2.0f,
                     std::max(0.0f, mRectangle.mWidth - 2.0f), theHeight};
}

void KDUIFMGStatusBar::SetValue(int32_t inPercent) {
  mBar->SetValue(inPercent);
  Invalidate();
}

int32_t KDUIFMGStatusBar::GetValue() const { return mBar->GetValue(); }

void KDUIFMGStatusBar::SetText(const std::string& inText) {
  mValue->SetText(inText);
  Invalidate();
}

const std::string& KDUIFMGStatusBar::GetText() const { return mValue->GetText(); }

void KDUIFMGStatusBar::SetBarColour(const UIColour& inColour) {
  mBar->SetBarColour(inColour);
  Invalidate();
}

const UIColour& KDUIFMGStatusBar::GetBarColour() const { return mBar->GetBarColour(); }

void KDUIFMGStatusBar::SetNumber(int32_t inNumber) {
  // An unchanged number causes no redraw. CopyData draws numbers from 1 up, so 0 or less shows
  // none.
  if (inNumber == mNumber) return;
  mNumber = inNumber;
  Invalidate();
}

void KDUIFMGStatusBar::Sink(bool inSunk) {
  // Each way only once: a second press or release leaves the offset.
  if (mSunk == inSunk) return;
  mSunk = inSunk;
  Invalidate();
}

bool KDUIFMGStatusBar::MouseDown(const UIPoint& inPoint, uint32_t inButton) {
  if (inButton > 1) return false;
  if (IsPressable()) Sink(true);
  return KDUIBUpgrade::MouseDown(inPoint, inButton);
}

bool KDUIFMGStatusBar::MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) {
  // Raised whatever the button, the pointer's place or IsPressable, so a bar that stops being
  // pressable while held down does not stay sunk.
  Sink(false);
  return KDUIBUpgrade::MouseUp(inPoint, inButton, inInside);
}

void KDUIFMGStatusBar::CopyData(UIDrawList& outItems) const {
  mDrawnPressable = IsPressable();
  // The form lays its controls out again for the window after they are
  // made: the bar and its value follow the control's rectangle.
  if (!(mBar->GetRectangle() == GetBarRectangle())) mBar->SetRectangle(GetBarRectangle());
  if (!(mValue->GetRectangle() == mRectangle)) mValue->SetRectangle(mRectangle);
  // The button frame only for a bar that can be clicked.
  if (mDrawnPressable) KDUIBUpgrade::CopyData(outItems);
  const float theOffset = mSunk ? 1.0f : 0.0f;
  // Taken after the frame's items, so the press offset moves the bar and its texts but not the
  // frame.
  const size_t theFirst = outItems.size();
  mBar->CopyData(outItems);
  // The value text and the number are appended from here on, so both get shadows and the bar's own
  // items do not.
  const size_t theText = outItems.size();
  mValue->CopyData(outItems);
  if (mNumber >= 1) {
    UIControl::AppendText(outItems, std::to_string(mNumber),
                          UIRectangle{mRectangle.mLeft + 2.0f, mRectangle.mTop + 2.0f, mRectangle.mWidth, mRectangle.mHeight});
  }
  // Must precede the offset loop, which runs to the list's new end and so shifts the added shadows
  // too. With theFirst 2, theText 3 and one text, the list grows from 4 items to 5 and items 2 to
  // 4 move.
  KDShadowTextItems(outItems, theText);
  for (size_t i = theFirst; i < outItems.size(); ++i) {
    outItems[i].mRectangle.mLeft += theOffset;
    outItems[i].mRectangle.mTop += theOffset;
  }
}
