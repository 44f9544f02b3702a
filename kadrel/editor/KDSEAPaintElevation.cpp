// Height painting.
#include "kadrel/editor/KDSEAPaintElevation.h"

#include <algorithm>
#include <cmath>

#include "engine/ge/GETerrainMesh.h"
#include "kadrel/editor/KDUIFScenarioEditor.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/graphics/KDROUnitCopyingManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Paints terrain heights in whole levels and corrects slopes. The free functions turn a height
// into a level of the chosen tool and check its range. Prepare queues a brush rectangle when it
// would change something; Perform empties the queue, and for each rectangle sets the heights
// first, then refreshes the terrain, tile models and minimap that depend on them.
constexpr float kPEFineToLevel = 4.8989797f;    ///< 1 / kSEFineStep
constexpr float kPECoarseToLevel = 1.2247449f;  ///< 1 / kSECoarseStep
constexpr float kPEFineSlope = 0.40824829f, kPECoarseSlope = 1.6329931f;

KDMap* PECurrentMap() { return dynamic_cast<KDMap*>(gWorld.mMap); }
}  // namespace

int32_t KDSELevelOfHeight(float inHeight, KDSEElevationTool inTool) {
  const float theScale = inTool == kSEToolCoarse ? kPECoarseToLevel : kPEFineToLevel;
  // The small addend keeps a height that lies exactly on a level from falling to the one below
  // through float rounding. A height of 1.0 is level 4 for the fine tool (4.89) and level 1 for
  // the coarse one (1.22).
  const float theLevel = std::floor(inHeight * theScale + 0.00001f);
  if (!std::isfinite(theLevel)) return 0;
  // The clamp keeps the value within what int32_t can hold, since converting a larger float is
  // undefined.
  return static_cast<int32_t>(std::clamp(theLevel, -1.0e6f, 1.0e6f));
}

bool KDSELevelInRange(int32_t inLevel, KDSEElevationTool inTool) {
  if (inTool == kSEToolCoarse) return inLevel >= kSECoarseLowest && inLevel <= kSECoarseHighest;
  return inLevel >= kSEFineLowest && inLevel <= kSEFineHighest;
}

int32_t KDSESpaceBarLevel(float inHeight, float inHeightStep, KDSEElevationTool inTool, int32_t inFallback) {
  const float theQuotient = inHeight / (inHeightStep * 0.5f) + 0.00001f;
  // Catches a height step of 0 as well, because the division then gives infinity or NaN.
  if (!std::isfinite(theQuotient)) return inFallback;
  const float theLowest = inTool == kSEToolCoarse ? kSECoarseLowest : kSEFineLowest;
  const float theHighest = inTool == kSEToolCoarse ? kSECoarseHighest : kSEFineHighest;
  float theLevel = std::floor(theQuotient);
  // Four half steps make one coarse level, cut towards zero: 7 becomes 1 and -3 becomes 0.
  if (inTool == kSEToolCoarse) theLevel = std::trunc(theLevel * 0.25f);
  // Clamped before the conversion, so a far height cannot wrap.
  return static_cast<int32_t>(std::clamp(theLevel, theLowest, theHighest));
}

float KDSEAPaintElevation::GetHeight() const {
  return static_cast<float>(mLevel) * (mTool == kSEToolCoarse ? kSECoarseStep : kSEFineStep);
}

bool KDSEAPaintElevation::Prepare(int32_t inFirstColumn, int32_t inTopRow, int32_t inLastColumn, int32_t inBottomRow) {
  const KDMap* theMap = PECurrentMap();
  if (theMap == nullptr) return false;
  // The slope tool has no target height to compare with, so its rectangles are queued without a
  // look at the map.
  bool theChanged = mTool == kSEToolSlopes;
  // Compared with the height the level stands for: Perform is idempotent, so
  // an area already at that height needs no rectangle.
  const float theHeight = GetHeight();
  const GETerrainMesh& theMesh = theMap->GetTerrainMesh();
  // The search covers one vertex more on each side than the brush: columns 4 to 6 test vertices 3
  // to 7. Those outside the map are skipped, and the first difference ends both loops.
  for (int32_t y = inBottomRow - 1; y <= inTopRow + 1 && !theChanged; ++y) {
    for (int32_t x = inFirstColumn - 1; x <= inLastColumn + 1 && !theChanged; ++x) {
      if (theMap->GetVertexExists(x, y) && theMesh.GetZ(x, y) != theHeight) theChanged = true;
    }
  }
  // The stored rectangle grows by one at its low sides only: columns 4 to 6 and rows 8 to 10
  // become 3 to 6 and 7 to 10.
  if (theChanged) mPending.push_back(KDSEPaintRectangle{inFirstColumn - 1, inTopRow, inLastColumn, inBottomRow - 1});
  return theChanged;
}

void KDSEAPaintElevation::Perform() {
  KDInvalidateRenderCaches();
  KDMap* theMap = PECurrentMap();
  if (theMap == nullptr) {
    mPending.clear();
    return;
  }
  float theHeight = 0.0f, theLower = 0.0f, theUpper = 0.0f, theFactor = 1.0f;
  bool theSetHeights = true, theRefreshModels = false;
  switch (mTool) {
    case kSEToolFine:
      theHeight = GetHeight();
      theUpper = kPEFineSlope;
      break;
    case kSEToolCoarse:
      theHeight = GetHeight();
      theUpper = kPECoarseSlope;
      // Coarse level 1, about 0.82 high, uses 0.4; level 3, about 2.45, uses 0.26.
      theFactor = theHeight >= kPECoarseSlope ? 0.26f : 0.4f;
      theRefreshModels = true;
      break;
    default:
      // The slope tool only corrects the steps between neighbours.
      theLower = kPEFineSlope;
      theUpper = kPECoarseSlope;
      theSetHeights = false;
      break;
  }
  KDSEPaintRectangle theLast{};
  bool theAny = false;
  while (!mPending.empty()) {
    const KDSEPaintRectangle theRectangle = mPending.front();
    mPending.pop_front();
    theLast = theRectangle;
    theAny = true;
    int32_t theFirstColumn = theRectangle.mFirstColumn, theLastColumn = theRectangle.mLastColumn;
    int32_t theTopRow = theRectangle.mTopRow, theBottomRow = theRectangle.mBottomRow;
    theMap->SetElevationInArea(theFirstColumn, theLastColumn, theTopRow, theBottomRow, theHeight, theLower, theUpper,
                               theFactor, theSetHeights);
    const int32_t x0 = theRectangle.mFirstColumn, x1 = theRectangle.mLastColumn;
    const int32_t yTop = theRectangle.mTopRow, yBottom = theRectangle.mBottomRow;
    theMap->RefreshTerrainAfterHeightChange(x0, x1 + 1, yBottom, yTop + 1);
    // Models are updated over a wider area than was painted: stored columns 3 to 6 reach from 1 to
    // 9.
    theMap->UpdateTileModels(x0 - 2, x1 + 3, yBottom - 2, yTop + 3, theRefreshModels);
    if (gMiniMap != nullptr) {
      gMiniMap->DrawRegion(static_cast<float>(x0), static_cast<float>(x1), static_cast<float>(yTop),
                           static_cast<float>(yBottom));
    }
  }
  if (theAny) {
    theMap->GetTerrainMesh().ComputeShoreLines(theLast.mFirstColumn - 1, theLast.mTopRow + 1,
                                               theLast.mLastColumn + 1, theLast.mBottomRow - 1);
  }
  if (gMiniMap != nullptr) gMiniMap->UpdateViewFrameIfShown();
}
