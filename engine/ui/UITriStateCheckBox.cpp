// The three-state check box: the click cycle and the drawing.
#include "engine/ui/UITriStateCheckBox.h"

#include <algorithm>

#include "engine/ui/UIMarkup.h"

// Keeps a state from 0 to 2 and a text, and turns them into draw items on request. A click goes
// through MouseUp to SetCheckState and then fires the trigger, while a direct SetCheckState call
// changes the state silently. CopyData only reads the members.
UITriStateCheckBox::UITriStateCheckBox(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
    : UIControl(inForm, inRecord, inRectangle), mText(inRecord.mText) {}

void UITriStateCheckBox::SetCheckState(uint32_t inState) {
  mState = inState <= 2 ? inState : 0;
  Invalidate();
}

void UITriStateCheckBox::SetText(const std::string& inText) {
  mText = inText;
  Invalidate();
}

bool UITriStateCheckBox::MouseUp(const UIPoint&, uint32_t inButton, bool inInside) {
  if (inButton != 0 || !inInside) return false;
  SetCheckState((mState + 1) % 3);
  // Fired after the state is stored, so the trigger's value and GetCheckState agree.
  FireTrigger(kuitrChanged, mState);
  return true;
}

void UITriStateCheckBox::CopyData(UIDrawList& outItems) const {
  // The box is a square of the shorter side. A control 100 wide and 16 high gets a 16 pixel box,
  // an inset of 4 and an 8 pixel mark.
  const float theSide = std::min(mRectangle.mHeight, mRectangle.mWidth);
  UIDrawItem theBack;
  theBack.mKind = UIDrawItem::kRectangle;
  theBack.mRectangle = UIRectangle{mRectangle.mLeft, mRectangle.mTop, theSide, theSide};
  theBack.mColour = mBackColour;
  outItems.push_back(theBack);
  const float theInset = theSide / 4.0f;
  if (mState == 1) {
    UIDrawItem theMark;
    theMark.mKind = UIDrawItem::kRectangle;
    theMark.mRectangle = UIRectangle{mRectangle.mLeft + theInset, mRectangle.mTop + theInset, theSide - 2 * theInset,
                                     theSide - 2 * theInset};
    theMark.mColour = mColour;
    outItems.push_back(theMark);
  } else if (mState == 2) {
    // The crossed state: a bar across the box, so it reads as "must not".
    UIDrawItem theBar;
    // With a side of 16 the bar is 12 wide, starts 2 in and 6.5 down, and its 3 pixel height
    // centres it.
    theBar.mKind = UIDrawItem::kRectangle;
    theBar.mRectangle = UIRectangle{mRectangle.mLeft + theInset / 2, mRectangle.mTop + theSide / 2 - 1.5f,
                                    theSide - theInset, 3.0f};
    theBar.mColour = UIColour{1.0f, 0.0f, 0.0f, 1.0f};
    outItems.push_back(theBar);
  }
  if (!mText.empty()) {
    // The text starts 3 pixels after the box and gets the remaining width: 81 of 100 for a side of
    // 16.
    AppendText(outItems, UIMarkup::Escape(mText),
               UIRectangle{mRectangle.mLeft + theSide + 3.0f, mRectangle.mTop, mRectangle.mWidth - theSide - 3.0f,
                           mRectangle.mHeight});
  }
}
