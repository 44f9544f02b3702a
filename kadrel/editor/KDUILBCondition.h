// The trigger editor's two wrapper lists: the condition list (KDUILBCondition,
// lines of KDUILBCData) and the effect list (KDUILBEffect, lines of
// KDUILBEData). Beyond the engine list they keep one record per line, a
// first visible line, the line the editor's controls show, and draw the OR
// groups as green separators, NOT flags as a prefix and effect delays
// right-aligned in seconds. A right click selects the line under the cursor
// and jumps to the entry the line refers to. Interface thread; CopyData on
// the graphics thread under the manager's lock.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/UIControl.h"

class KDSETSTrigger;

/// One condition line.
struct KDUILBCData {
  std::string mText;
  int32_t mOperator = 0;  ///< 0 none, 1 AND, 2 OR
  uint8_t mNot = 0;
  bool operator==(const KDUILBCData&) const = default;
};

/// One effect line.
struct KDUILBEData {
  std::string mText;
  int32_t mOperator = 0;
  int32_t mDelay = 0;  ///< hundredths of a second
  bool operator==(const KDUILBEData&) const = default;
};

/// The record list both lists share; Line is KDUILBCData or KDUILBEData.
template <class Line>
class KDUILBRecordList : public UIListBoxBase {
 public:
  KDUILBRecordList(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle)
      : UIListBoxBase(inForm, inRecord, inRectangle) {}

  void AppendLine(const Line& inLine) {
    mRecords.push_back(inLine);
    UIListBoxBase::AppendLine(inLine.mText);
  }
  void DeleteAllEntries() {
    mRecords.clear();
    mFirstVisible = 0;
    UIListBoxBase::DeleteAllEntries();
  }
  /// A line before the selected one gone moves the selection up; the
  /// selected last line gone selects the new last line.
  void DeleteLine(int32_t inLine) {
    if (inLine < 0 || inLine >= Count()) return;
    mRecords.erase(mRecords.begin() + inLine);
    mLines.erase(mLines.begin() + inLine);
    if (mSelection > inLine || (mSelection == inLine && mSelection >= Count())) --mSelection;
    if (mSelection >= Count()) mSelection = Count() - 1;
    mFirstVisible = std::clamp(mFirstVisible, 0, std::max(0, Count() - 1));
    Invalidate();
  }
  /// Inserts before line inLine (past the end: appends); a selection at or
  /// after it moves down with its record when the list has more than one line.
  void InsertLine(const Line& inLine, int32_t inAt) {
    inAt = std::clamp(inAt, 0, Count());
    mRecords.insert(mRecords.begin() + inAt, inLine);
    mLines.insert(mLines.begin() + inAt, inLine.mText);
    if (mSelection >= inAt && Count() > 1) ++mSelection;
    Invalidate();
  }
  void SwapLines(int32_t inA, int32_t inB) {
    if (inA < 0 || inB < 0 || inA >= Count() || inB >= Count()) return;
    std::swap(mRecords[static_cast<size_t>(inA)], mRecords[static_cast<size_t>(inB)]);
    std::swap(mLines[static_cast<size_t>(inA)], mLines[static_cast<size_t>(inB)]);
    Invalidate();
  }
  /// Selects inLine clamped to the last line; fires the selection event
  /// when asked and the selection changed; scrolls it into view when asked.
  void ChangeSelectionIndex(int32_t inLine, bool inRaiseEvent, bool inScroll) {
    if (Count() == 0) return;
    inLine = std::clamp(inLine, 0, Count() - 1);
    const bool theChanged = mSelection != inLine;
    mSelection = inLine;
    if (inScroll) ScrollTo(inLine);
    if (theChanged) {
      Invalidate();
      if (inRaiseEvent) FireTrigger(kuitrChanged, static_cast<uintptr_t>(inLine));
    }
  }
  int32_t GetNumLines() const { return Count(); }
  /// -1 when nothing is selected.
  int32_t GetSelectedLine() const { return mSelection; }
  const Line& GetRecord(int32_t inLine) const { return mRecords.at(static_cast<size_t>(inLine)); }
  void SetRecord(int32_t inLine, const Line& inRecord) {
    if (inLine < 0 || inLine >= Count()) return;
    mRecords[static_cast<size_t>(inLine)] = inRecord;
    mLines[static_cast<size_t>(inLine)] = inRecord.mText;
    Invalidate();
  }

  // ---- Scrolling.
  int32_t GetVisibleLineCount() const {
    return std::max(1, static_cast<int32_t>(mRectangle.mHeight / RowHeight()));
  }
  int32_t GetFirstVisibleLine() const { return mFirstVisible; }
  void SetFirstVisibleLine(int32_t inLine) {
    mFirstVisible = std::clamp(inLine, 0, std::max(0, Count() - GetVisibleLineCount()));
    Invalidate();
  }
  bool HasScrollBar() const { return Count() > GetVisibleLineCount(); }
  void ScrollTo(int32_t inLine) {
    if (inLine < mFirstVisible) SetFirstVisibleLine(inLine);
    if (inLine >= mFirstVisible + GetVisibleLineCount()) SetFirstVisibleLine(inLine - GetVisibleLineCount() + 1);
  }
  /// The width of the scroll bar at the right, in the list's units.
  static constexpr float kScrollBarWidth = 12.0f;
  /// Whether a point lies on the scroll bar (there is none when every line
  /// fits).
  bool OnScrollBar(const UIPoint& inPoint) const {
    return HasScrollBar() && mRectangle.Contains(inPoint) && inPoint.mX >= mRectangle.mLeft + mRectangle.mWidth - kScrollBarWidth;
  }
  /// The scroll bar's thumb: its height is the shown part of the lines, its
  /// place the first visible line's.
  UIRectangle GetScrollThumb() const {
    const float theCount = static_cast<float>(std::max(1, Count()));
    const float theHeight = mRectangle.mHeight * static_cast<float>(GetVisibleLineCount()) / theCount;
    return UIRectangle{mRectangle.mLeft + mRectangle.mWidth - kScrollBarWidth,
                       mRectangle.mTop + mRectangle.mHeight * static_cast<float>(mFirstVisible) / theCount, kScrollBarWidth,
                       std::min(theHeight, mRectangle.mHeight)};
  }
  /// The line under a point, or -1 (the scroll bar has none).
  int32_t LineAt(const UIPoint& inPoint) const {
    if (!mRectangle.Contains(inPoint) || OnScrollBar(inPoint)) return -1;
    const int32_t theLine = mFirstVisible + static_cast<int32_t>((inPoint.mY - mRectangle.mTop) / RowHeight());
    return theLine < Count() ? theLine : -1;
  }

  /// The operator of the line just above the first visible one, or 1 (AND)
  /// at the top or without a scroll bar: an OR group that ended just out
  /// of view still shows its separator at the top.
  int32_t GetOperatorAboveTop() const {
    return HasScrollBar() && mFirstVisible > 0 ? mRecords[static_cast<size_t>(mFirstVisible - 1)].mOperator : 1;
  }

  /// Both buttons hold the mouse, so that the release comes back here.
  bool MouseDown(const UIPoint&, uint32_t inButton) override { return inButton == 0 || inButton == 1; }
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override {
    if (!inInside) return false;
    if (inButton == 1) {
      RightClicked(inPoint);
      return true;
    }
    if (inButton != 0) return false;
    if (OnScrollBar(inPoint)) {
      // Above the thumb one line up, below it one line down: lines that a
      // long trigger pushed out of view come back without changing the
      // selection or the line the editor's controls show.
      const UIRectangle theThumb = GetScrollThumb();
      if (inPoint.mY < theThumb.mTop) SetFirstVisibleLine(mFirstVisible - 1);
      if (inPoint.mY >= theThumb.mTop + theThumb.mHeight) SetFirstVisibleLine(mFirstVisible + 1);
      return true;
    }
    const int32_t theLine = LineAt(inPoint);
    if (theLine >= 0) ChangeSelectionIndex(theLine, true, false);
    return true;
  }

  /// The editor's controls show this line's wrapper.
  int32_t mShownLine = 0;
  /// Recomputed every frame from GetOperatorAboveTop (presentation only).
  mutable int32_t mOperatorAboveTop = 1;

 protected:
  virtual void RightClicked(const UIPoint& inPoint) = 0;
  /// The text drawn for a line (the list's own prefix and the name).
  virtual std::string DrawnText(const Line& inLine) const = 0;
  /// A right-aligned text of a line; empty for none.
  virtual std::string RightText(const Line& /*inLine*/) const { return std::string(); }
  float RowHeight() const { return static_cast<float>(mPixelHeight) + 1.0f; }
  int32_t Count() const { return static_cast<int32_t>(mRecords.size()); }
  /// Background, selection, separators and lines.
  void DrawRecords(UIDrawList& outItems) const;

  std::vector<Line> mRecords;
  int32_t mFirstVisible = 0;
};

class KDUILBCondition : public KDUILBRecordList<KDUILBCData> {
 public:
  KDUILBCondition(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, KDSETSTrigger* inEditor)
      : KDUILBRecordList(inForm, inRecord, inRectangle), mEditor(inEditor) {}
  void CopyData(UIDrawList& outItems) const override { DrawRecords(outItems); }

 protected:
  void RightClicked(const UIPoint& inPoint) override;
  std::string DrawnText(const KDUILBCData& inLine) const override;

 private:
  KDSETSTrigger* mEditor;  ///< not owned
};

class KDUILBEffect : public KDUILBRecordList<KDUILBEData> {
 public:
  KDUILBEffect(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, KDSETSTrigger* inEditor)
      : KDUILBRecordList(inForm, inRecord, inRectangle), mEditor(inEditor) {}
  void CopyData(UIDrawList& outItems) const override { DrawRecords(outItems); }
  /// A delay in hundredths as the list shows it: seconds with two decimals.
  static std::string DelayText(int32_t inDelay);

 protected:
  void RightClicked(const UIPoint& inPoint) override;
  std::string DrawnText(const KDUILBEData& inLine) const override;
  std::string RightText(const KDUILBEData& inLine) const override { return DelayText(inLine.mDelay); }

 private:
  KDSETSTrigger* mEditor;  ///< not owned
};

/// The colour of the OR separators.
inline constexpr UIColour kUILBSeparatorColour{0.0f, 1.0f, 0.0f, 1.0f};
