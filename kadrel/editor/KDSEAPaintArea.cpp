// The dragged area rectangle and its outline on the map.
#include "kadrel/editor/KDSEAPaintArea.h"

#include <algorithm>

#include "kadrel/editor/KDSEBrushBar.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/ui/KDAMouseClick.h"

// Keeps the tile rectangle of a drag between a fixed anchor and the current tile, and queues
// itself at the start and on each change so that Perform copies the latest rectangle to the brush
// bar's outline.
KDSEAPaintArea::KDSEAPaintArea(int32_t inColumn, int32_t inRow)
    : KDAction(false), mRectangle{inColumn, inRow, inColumn, inRow}, mAnchorX(inColumn), mAnchorY(inRow),
      mCurrentX(inColumn), mCurrentY(inRow) {
  KDQueueInterfaceAction(this);
}

void KDSEAPaintArea::Extend(int32_t inColumn, int32_t inRow) {
  if (inColumn == mCurrentX && inRow == mCurrentY) return;
  mCurrentX = inColumn;
  mCurrentY = inRow;
  // Ordering each axis lets the drag go any way: anchor (5, 9) and mouse (2, 12) give columns 2 to
  // 5 and rows 9 to 12.
  mRectangle = GERectangle{std::min(mAnchorX, inColumn), std::min(mAnchorY, inRow), std::max(mAnchorX, inColumn),
                           std::max(mAnchorY, inRow)};
  KDQueueInterfaceAction(this);
}

void KDSEAPaintArea::Perform() {
  KDUIFScenarioEditor* theForm = KDGetScenarioEditorForm();
  KDSEBrushBar* theBar = theForm != nullptr ? theForm->GetBrushBar() : nullptr;
  if (theBar == nullptr) return;
  // The outline keeps the map's convention: bottom is the smaller row.
  theBar->mBrushLeft = mRectangle.mLeft;
  theBar->mBrushRight = mRectangle.mRight;
  theBar->mBrushBottom = mRectangle.mTop;
  theBar->mBrushTop = mRectangle.mBottom;
  theBar->mVisible = 1;
}
