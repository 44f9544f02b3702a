// One stroke (or one drag step) of the Elevation tab: sets the vertex heights
// under each brush rectangle to a level, shapes the slopes around them and
// refreshes cliffs, the minimap and the terrain's effects. Levels are signed
// steps: fine levels of 1 / (2 sqrt 6) world units, -24..40; coarse levels
// of four fine steps, -6..10. Interface thread, in the action runner.
#pragma once

#include <cstdint>

#include "kadrel/editor/KDSEAPaint.h"

class KDMap;

/// The Elevation tab's tools.
enum KDSEElevationTool : uint32_t { kSEToolFine = 0, kSEToolCoarse, kSEToolSlopes, kSEToolDrag };

inline constexpr float kSEFineStep = 0.20412414f;    ///< 1 / (2 sqrt 6)
inline constexpr float kSECoarseStep = 0.81649655f;  ///< 2 / sqrt 6
inline constexpr int32_t kSEFineLowest = -24, kSEFineHighest = 40, kSECoarseLowest = -6, kSECoarseHighest = 10;

/// The level a height stands for in the tool's unit (coarse for the coarse
/// tool, fine otherwise).
int32_t KDSELevelOfHeight(float inHeight, KDSEElevationTool inTool);
/// Whether a level lies in the tool's range.
bool KDSELevelInRange(int32_t inLevel, KDSEElevationTool inTool);
/// The space bar's level: the height under the cursor over half the map's
/// height step, in the tool's range; a height or step that gives no finite
/// quotient takes inFallback.
int32_t KDSESpaceBarLevel(float inHeight, float inHeightStep, KDSEElevationTool inTool, int32_t inFallback);

class KDSEAPaintElevation : public KDSEAPaint {
 public:
  KDSEAPaintElevation(int32_t inLevel, KDSEElevationTool inTool) : KDSEAPaint(false), mLevel(inLevel), mTool(inTool) {}
  bool Prepare(int32_t inFirstColumn, int32_t inTopRow, int32_t inLastColumn, int32_t inBottomRow) override;
  void Perform() override;
  void Undo() override {}
  int32_t GetLevel() const { return mLevel; }
  /// The height the level stands for with this action's tool.
  float GetHeight() const;

 private:
  int32_t mLevel;
  KDSEElevationTool mTool;
};
