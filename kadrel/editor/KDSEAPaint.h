// The base of the editor's paint actions: a queue of brush rectangles that
// Prepare appends to and Perform empties from the front. One action serves a
// whole stroke; queuing it again before the runner got to it only adds a
// runner entry whose Perform finds nothing pending. Interface thread.
#pragma once

#include <cstdint>
#include <deque>

#include "kadrel/ui/KDAction.h"

/// Tile columns mFirstColumn..mLastColumn and rows mBottomRow..mTopRow.
struct KDSEPaintRectangle {
  int32_t mFirstColumn = 0;
  int32_t mTopRow = 0;
  int32_t mLastColumn = 0;
  int32_t mBottomRow = 0;
  bool operator==(const KDSEPaintRectangle&) const = default;
};

class KDSEAPaint : public KDAction {
 public:
  explicit KDSEAPaint(bool inUndoable) : KDAction(inUndoable) {}
  /// Adds the rectangle when painting it changes something; true then.
  virtual bool Prepare(int32_t inFirstColumn, int32_t inTopRow, int32_t inLastColumn, int32_t inBottomRow) = 0;
  size_t GetPendingCount() const { return mPending.size(); }
  const std::deque<KDSEPaintRectangle>& GetPending() const { return mPending; }

 protected:
  std::deque<KDSEPaintRectangle> mPending;
};
