// Terrain painting and the decoration scatter.
#include "kadrel/editor/KDSEAPaintTerrain.h"

#include <algorithm>
#include <cmath>

#include "engine/tm/TMTime.h"
#include "engine/u/URandom.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/graphics/KDROUnitCopyingManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDPlacementTests.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {
KDMap* PTCurrentMap() { return dynamic_cast<KDMap*>(gWorld.mMap); }

/// The rectangle's columns and rows clamped to the tile grid; false when
/// nothing of it is left.
bool PTClampToGrid(const KDMap& inMap, const KDSEPaintRectangle& inRectangle, int32_t& outX0, int32_t& outX1,
                   int32_t& outY0, int32_t& outY1) {
  // The outputs are written even when the answer is false. On a map 128 tiles wide, columns
  // 120..135 become 120..127, while -5..-2 become 0..-2, which is empty and gives false.
  const int32_t theLast = inMap.GetTilesPerSide() - 1;
  outX0 = std::max(inRectangle.mFirstColumn, 0);
  outX1 = std::min(inRectangle.mLastColumn, theLast);
  outY0 = std::max(inRectangle.mBottomRow, 0);
  outY1 = std::min(inRectangle.mTopRow, theLast);
  return outX0 <= outX1 && outY0 <= outY1;
}
}  // namespace

URandom* gTerrainPaintRandom = nullptr;

URandom& KDSETerrainPaintRandom() {
  if (gTerrainPaintRandom == nullptr) {
    const uint32_t theTime = TMGetTime();
    // Lives for the whole run, as the strokes' scatter does.
    gTerrainPaintRandom = new URandom(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, theTime != 0 ? theTime : 1);
  }
  return *gTerrainPaintRandom;
}

bool KDSEAPaintTerrain::Prepare(int32_t inFirstColumn, int32_t inTopRow, int32_t inLastColumn, int32_t inBottomRow) {
  const KDMap* theMap = PTCurrentMap();
  // Rows in the wrong order are refused here; columns in the wrong order stay reversed through the
  // clamp and fail there.
  if (theMap == nullptr || inTopRow < inBottomRow) return false;
  const KDSEPaintRectangle theRectangle{inFirstColumn, inTopRow, inLastColumn, inBottomRow};
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (!PTClampToGrid(*theMap, theRectangle, x0, x1, y0, y1)) return false;
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) {
      if (theMap->GetTile(x, y) != nullptr) {
        // One existing tile is enough. The rectangle is queued as given, not clamped, so Perform
        // still knows the full brush and ScatterDecorations clamps again for itself.
        mPending.push_back(theRectangle);
        return true;
      }
    }
  }
  return false;
}

uint32_t KDSEAPaintTerrain::ScatterDecorations(const KDSEPaintRectangle& inRectangle) {
  const KDTerrainEntry* theEntry = KDTerrainTable::Get(mTerrain);
  KDMap* theMap = PTCurrentMap();
  KDPlayer* theNature = gWorld.GetKDPlayer(0);
  if (theEntry == nullptr || theMap == nullptr || theNature == nullptr) return 0;
  const int32_t theDensity = theEntry->GetDecorationDensity();
  const std::vector<int32_t>& theClasses = theEntry->GetDecorationClasses();
  // Returns before the generator is touched, so a terrain without decorations uses up no random
  // draws.
  if (theDensity <= 0) return 0;
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (!PTClampToGrid(*theMap, inRectangle, x0, x1, y0, y1)) return 0;
  URandom& theRandom = KDSETerrainPaintRandom();
  uint32_t theMade = 0;
  for (int32_t y = y1; y >= y0; --y) {
    for (int32_t x = x0; x <= x1; ++x) {
      const RTSTile* theTile = theMap->GetTile(x, y);
      if (theTile == nullptr) continue;
      // The roll is a whole number from 0 to 100. With a density of 30, rolls 0..29 pass, which
      // means draws below 0.295.
      const auto theRoll = static_cast<int32_t>(std::lround(theRandom.Generate() * 100.0f));
      // The roll comes before the test for units, so an occupied tile uses one draw just as a free
      // one does. A tile that passes uses a second draw to choose the class.
      if (theRoll >= theDensity || theClasses.empty() || theTile->GetUnitList() != nullptr) continue;
      // With four classes the divisor is 0.25, so a draw of 0.6 gives 2.4 and picks index 2. The
      // minimum catches a quotient that rounds up to the count.
      const auto theCount = static_cast<float>(theClasses.size());
      // Generate stays below 1, so the index stays below the count.
      const auto theIndex = std::min(static_cast<size_t>(std::floor(theRandom.Generate() / (1.0f / theCount))),
                                     theClasses.size() - 1);
      const int32_t theClassID = theClasses[theIndex];
      KDUnitClass* theClass = KDGetUnitClass(theClassID);
      if (theClass == nullptr) continue;
      // The class was chosen without regard to the place. If it cannot stand here, the tile stays
      // bare and no other class is tried.
      if (!KDCanPlaceClassAtWithDefaults(theNature, theClassID, x, y, false, 0, nullptr, false)) continue;
      // Counts units that were really created; Perform updates the nature player and flushes the
      // world's queue when the total is above 0.
      if (theClass->CreateUnitAtTile(theNature, x, y, 0.0f) != nullptr) ++theMade;
    }
  }
  return theMade;
}

void KDSEAPaintTerrain::Perform() {
  const KDTerrainEntry* theEntry = KDTerrainTable::Get(mTerrain);
  KDInvalidateRenderCaches();
  KDMap* theMap = PTCurrentMap();
  // Without a map or a terrain entry the queue is dropped, so these rectangles cannot be painted
  // by a later call.
  if (theMap == nullptr || theEntry == nullptr) {
    mPending.clear();
    return;
  }
  while (!mPending.empty()) {
    const KDSEPaintRectangle theRectangle = mPending.front();
    mPending.pop_front();
    const int32_t x0 = theRectangle.mFirstColumn, x1 = theRectangle.mLastColumn;
    const int32_t yTop = theRectangle.mTopRow, yBottom = theRectangle.mBottomRow;
    // Painting comes before the scatter, so the placement tests meet the new terrain and not the
    // old one.
    if (!theEntry->GetDecorationOnly()) theMap->PaintTerrainInRectangle(x0, x1, yTop, yBottom, mTerrain, true, 0);
    if (ScatterDecorations(theRectangle) > 0) {
      // The nature player takes the new units in now (they get their ids)
      // and the world inserts them: the editor runs no ticks that would.
      if (KDPlayer* theNature = gWorld.GetKDPlayer(0)) theNature->Update(false, true);
      gWorld.FlushQueuedUnits();
    }
    // Reaches past the brush because neighbouring tiles are refreshed too: columns 10..12 are
    // passed as 8..15. It also runs for terrains that only decorate.
    theMap->UpdateTileModels(x0 - 2, x1 + 3, yBottom - 2, yTop + 3, false);
    if (gMiniMap != nullptr) {
      // Two tiles wider on each side: columns 10..12 are drawn as 8..14.
      gMiniMap->DrawRegion(static_cast<float>(x0 - 2), static_cast<float>(x1 + 2), static_cast<float>(yTop + 2),
                           static_cast<float>(yBottom - 2));
    }
  }
  // Once per stroke, after the last rectangle has been drawn.
  if (gMiniMap != nullptr) gMiniMap->UpdateViewFrameIfShown();
}
