// Check boxes and radio buttons of the trigger screen that show their text:
// the box is a square at the left of the control, the text follows it.
// Interface thread (CopyData: graphics thread, manager lock held).
#pragma once

#include <algorithm>
#include <string>
#include <utility>

#include "engine/ui/UIMarkup.h"
#include "engine/ui/UIRadioButton.h"

template <class Box>
class KDSETSTextBox : public Box {
 public:
  template <class... Arguments>
  explicit KDSETSTextBox(Arguments&&... inArguments) : Box(std::forward<Arguments>(inArguments)...) {}

  void SetText(const std::string& inText) {
    mText = inText;
    this->Invalidate();
  }
  const std::string& GetText() const { return mText; }

  void CopyData(UIDrawList& outItems) const override {
    const UIRectangle& r = this->GetRectangle();
    const float theSide = std::min(r.mHeight, r.mWidth);
    UIDrawItem theBack;
    theBack.mKind = UIDrawItem::kRectangle;
    theBack.mRectangle = UIRectangle{r.mLeft, r.mTop, theSide, theSide};
    theBack.mColour = this->GetBackColour();
    outItems.push_back(theBack);
    if (this->GetChecked()) {
      const float theInset = theSide / 4.0f;
      UIDrawItem theMark;
      theMark.mKind = UIDrawItem::kRectangle;
      theMark.mRectangle = UIRectangle{r.mLeft + theInset, r.mTop + theInset, theSide - 2 * theInset, theSide - 2 * theInset};
      theMark.mColour = this->mColour;
      outItems.push_back(theMark);
    }
    if (!mText.empty()) {
      this->AppendText(outItems, UIMarkup::Escape(mText), UIRectangle{r.mLeft + theSide + 3.0f, r.mTop, r.mWidth - theSide - 3.0f, r.mHeight});
    }
  }

 private:
  std::string mText;
};

using KDSETSTextCheckBox = KDSETSTextBox<UICheckBox>;
using KDSETSTextRadioButton = KDSETSTextBox<UIRadioButton>;
