// The rectangle of tiles being dragged for a scenario area: from the tile
// where the drag began (the anchor) to the tile under the mouse. Performing
// it shows the rectangle as the editor's map outline. Not undoable; runs in
// the interface thread's action runner under the world write lock.
#pragma once

#include <cstdint>

#include "engine/ge/GETypes.h"
#include "kadrel/ui/KDAction.h"

class KDSEAPaintArea : public KDAction {
 public:
  /// A drag that begins on the tile; queued at once.
  KDSEAPaintArea(int32_t inColumn, int32_t inRow);
  /// The mouse is over the tile: the rectangle spans from the anchor to it
  /// and the action is queued again; the current tile does nothing.
  void Extend(int32_t inColumn, int32_t inRow);
  void Perform() override;
  void Undo() override {}

  /// Columns left..right and rows top..bottom, inclusive; top is the
  /// smaller row.
  GERectangle mRectangle{};
  int32_t mAnchorX = 0, mAnchorY = 0;
  int32_t mCurrentX = 0, mCurrentY = 0;
};
