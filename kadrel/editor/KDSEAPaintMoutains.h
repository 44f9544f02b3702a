// One stroke of the Terrain tab's remove tool: kills every unit standing in
// each brush rectangle (a carried or attached unit through the unit it
// belongs to, class 359 never) and removes the effect instances there. Not
// undoable. Interface thread, in the action runner.
#pragma once

#include <cstdint>

#include "kadrel/editor/KDSEAPaint.h"

/// The class the remove tool never takes.
inline constexpr int32_t kSERemoveKeepsClass = 359;

class KDSEAPaintMoutains : public KDSEAPaint {
 public:
  KDSEAPaintMoutains() : KDSEAPaint(false) {}
  /// Always queues: a rectangle off the map finds nothing.
  bool Prepare(int32_t inFirstColumn, int32_t inTopRow, int32_t inLastColumn, int32_t inBottomRow) override;
  void Perform() override;
  void Undo() override {}
};
