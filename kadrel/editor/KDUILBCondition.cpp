// Drawing of the trigger editor's wrapper lists and their right-click jumps.
#include "kadrel/editor/KDUILBCondition.h"

#include <cstdio>

#include "engine/ui/UIMarkup.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/editor/KDSETSTrigger.h"

namespace {
constexpr uint32_t kLBNotString = 30502;
constexpr UIColour kLBSelection{0.0f, 0.0f, 1.0f, 1.0f};
// The scroll bar's strip is as see-through as the list's back (0.4); its
// thumb stands out in the text's yellow.
constexpr UIColour kLBScrollBar{0.0f, 0.0f, 0.0f, 0.4f};
constexpr UIColour kLBScrollThumb{254.0f / 255.0f, 247.0f / 255.0f, 32.0f / 255.0f, 0.6f};
}  // namespace

// Items are appended back to front: the list's back, the scroll bar, then for each visible record
// its selection mark, its text and its separator. Text pushed before the mark would end up under
// the opaque blue.
template <class Line>
void KDUILBRecordList<Line>::DrawRecords(UIDrawList& outItems) const {
  AppendBack(outItems);
  mOperatorAboveTop = GetOperatorAboveTop();
  const float theRow = RowHeight();
  const float theTop = mRectangle.mTop;
  // The scroll bar takes its width from the separators' right end.
  const float theWidth = mRectangle.mWidth - (HasScrollBar() ? kScrollBarWidth : 0.0f);
  if (HasScrollBar()) {
    UIDrawItem theBar;
    theBar.mKind = UIDrawItem::kRectangle;
    theBar.mRectangle = UIRectangle{mRectangle.mLeft + theWidth, theTop, kScrollBarWidth, mRectangle.mHeight};
    theBar.mColour = kLBScrollBar;
    outItems.push_back(theBar);
    theBar.mRectangle = GetScrollThumb();
    theBar.mColour = kLBScrollThumb;
    outItems.push_back(theBar);
  }
  const auto Separator = [&](float inY) {
    UIDrawItem theLine;
    theLine.mKind = UIDrawItem::kRectangle;
    theLine.mRectangle = UIRectangle{mRectangle.mLeft + 1.0f, inY, theWidth - 2.0f, 1.0f};
    theLine.mColour = kUILBSeparatorColour;
    outItems.push_back(theLine);
  };
  // A record with operator 2 draws its line on the last pixel of its own row. When that record is
  // scrolled just above the top, its line falls at theTop - 1, which is what the loop's formula
  // gives for v = -1.
  if (mOperatorAboveTop == 2) Separator(theTop - 1.0f);
  const int32_t theVisible = GetVisibleLineCount();
  // Both bounds are needed: the box may have room for more rows than there are records left after
  // mFirstVisible.
  for (int32_t v = 0; v < theVisible && mFirstVisible + v < Count(); ++v) {
    const int32_t theIndex = mFirstVisible + v;
    const Line& theRecord = mRecords[static_cast<size_t>(theIndex)];
    const UIRectangle theBox{mRectangle.mLeft, theTop + static_cast<float>(v) * theRow, theWidth, theRow};
    if (theIndex == mSelection) {
      UIDrawItem theMark;
      theMark.mKind = UIDrawItem::kRectangle;
      theMark.mRectangle = theBox;
      theMark.mColour = kLBSelection;
      outItems.push_back(theMark);
    }
    AppendText(outItems, DrawnText(theRecord), theBox);
    const std::string theRight = RightText(theRecord);
    // The right text shares the row's box with the left one. It is not escaped here, so RightText
    // must return text that can stand as markup.
    if (!theRight.empty()) AppendText(outItems, "/ar" + theRight, theBox);
    // With theTop 100, rows of 20 and v = 2 the line stands at 100 + 60 - 1 = 159, inside the
    // record's own row.
    if (theRecord.mOperator == 2) Separator(theTop + static_cast<float>(v + 1) * theRow - 1.0f);
  }
}

// The template's body is in this source file, so a list of another record type needs its own
// instantiation here to link.
template class KDUILBRecordList<KDUILBCData>;
template class KDUILBRecordList<KDUILBEData>;

std::string KDUILBCondition::DrawnText(const KDUILBCData& inLine) const {
  // Names come from scenario files: never markup.
  const std::string theName = UIMarkup::Escape(inLine.mText);
  return inLine.mNot != 0 ? UIMarkup::Escape(KDGetString(kLBNotString).ToUTF8()) + " " + theName : theName;
}

std::string KDUILBEffect::DrawnText(const KDUILBEData& inLine) const { return UIMarkup::Escape(inLine.mText); }

// The delay counts hundredths: 250 gives "2.50". The longest int32_t result, "-21474836.48", fits
// the buffer easily.
std::string KDUILBEffect::DelayText(int32_t inDelay) {
  char theText[32];
  std::snprintf(theText, sizeof theText, "%.2f", static_cast<double>(inDelay) * 0.01);
  return theText;
}

// ReadControls runs first, while mSelection and mShownLine still name the old line, and it runs
// even when the click hits no line. mShownLine is set before the editor shows the line, and the
// jump comes last.
void KDUILBCondition::RightClicked(const UIPoint& inPoint) {
  if (mEditor == nullptr) return;
  mEditor->ReadControls();
  const int32_t theLine = LineAt(inPoint);
  if (theLine < 0) return;
  ChangeSelectionIndex(theLine, false, false);
  mShownLine = theLine;
  mEditor->ShowConditionLine(theLine);
  mEditor->JumpFromConditionLine(theLine);
}

// Keeps the same order of steps as the condition list's handler; a change to one usually belongs
// in both.
void KDUILBEffect::RightClicked(const UIPoint& inPoint) {
  if (mEditor == nullptr) return;
  mEditor->ReadControls();
  const int32_t theLine = LineAt(inPoint);
  if (theLine < 0) return;
  ChangeSelectionIndex(theLine, false, false);
  mShownLine = theLine;
  mEditor->ShowEffectLine(theLine);
  mEditor->JumpFromEffectLine(theLine);
}
