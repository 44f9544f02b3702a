// Rectangle areas: their tiles, the continent they stand on and random
// points that stay on the map.
#include "kadrel/ai/KDAIRectangleArea.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "engine/u/URandom.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/map/KDMap.h"

// Builds an area's tile set from inclusive bounds, counts the land and water under it and draws
// random points that prefer tiles on the map. SetRectangle has to come before ComputeContinent,
// which walks the stored bounds and reads the shared continent manager. Random choices go through
// KDRandomIndex, which scales one generator value to an index: with count 4 and modulus 2^32, a
// value of 3000000000 gives 2.
int32_t KDRandomIndex(int32_t inCount, URandom& ioRandom) {
  // The integer draw of the synchronized generator: low + ⌊value × range ÷ modulus⌋.
  const uint64_t theRange = static_cast<uint64_t>(std::max(inCount, 1));
  // A modulus of 0 stands for the full 32-bit range, and 2^32 only fits in 64 bits; this also
  // keeps the division below from dividing by zero.
  const uint64_t theModulus = ioRandom.GetModulus() == 0 ? (uint64_t{1} << 32) : ioRandom.GetModulus();
  return static_cast<int32_t>(uint64_t{ioRandom.NextInSeries()} * theRange / theModulus);
}

void KDAIRectangleArea::SetRectangle(const U2DRectangle& inBounds) {
  mBounds = inBounds;
  std::vector<U2DPoint> theTiles;
  for (int32_t theX = inBounds.mLeastX; theX <= inBounds.mGreatestX; ++theX) {
    for (int32_t theY = inBounds.mLeastY; theY <= inBounds.mGreatestY; ++theY) theTiles.push_back(U2DPoint{theX, theY});
  }
  SetPoints(theTiles);
}

uint16_t KDAIRectangleArea::ComputeContinent(const KDMap* inMap) {
  mLandTiles = 0;
  mWaterTiles = 0;
  std::map<uint16_t, int32_t> theTilesByContinent;
  for (int32_t theX = mBounds.mLeastX; theX <= mBounds.mGreatestX; ++theX) {
    for (int32_t theY = mBounds.mLeastY; theY <= mBounds.mGreatestY; ++theY) {
      if (inMap == nullptr || inMap->GetTile(theX, theY) == nullptr) continue;
      const KDAIContinent* theContinent = gContinentManager.GetContinentAtTile(theX, theY);
      if (theContinent == nullptr) continue;
      if (theContinent->GetKind() == kkdaickLand) ++mLandTiles;
      if (theContinent->GetKind() == kkdaickWater) ++mWaterTiles;
      ++theTilesByContinent[theContinent->GetId()];
    }
  }
  // The map is ordered by id, so its last key is the highest id, whatever the tile counts: 20
  // tiles of continent 3 and one of continent 7 give 7.
  mContinentId = theTilesByContinent.empty() ? 0 : theTilesByContinent.rbegin()->first;
  return mContinentId;
}

U2DPoint KDAIRectangleArea::GetRawRandomPoint(URandom& ioRandom) const { return KDAIArea::GetRandomPoint(ioRandom); }

U2DPoint KDAIRectangleArea::GetRandomPoint(URandom& ioRandom) const {
  const U2DPoint theDrawn = KDAIArea::GetRandomPoint(ioRandom);
  const KDMap* theMap = gContinentManager.GetMap();
  if (theMap == nullptr || theMap->GetTile(theDrawn.mX, theDrawn.mY) != nullptr) return theDrawn;
  std::vector<U2DPoint> theBorder;
  mPoints.BuildPointList(theBorder, true);
  std::erase_if(theBorder, [theMap](const U2DPoint& inPoint) { return theMap->GetTile(inPoint.mX, inPoint.mY) == nullptr; });
  if (theBorder.empty()) return theDrawn;
  // Each step swaps entry k with one at 0 to k, itself included. A border of 5 usable tiles costs
  // 4 further draws, so the generator's position afterwards depends on the map.
  for (size_t k = 1; k < theBorder.size(); ++k) {
    std::swap(theBorder[k], theBorder[static_cast<size_t>(KDRandomIndex(static_cast<int32_t>(k) + 1, ioRandom))]);
  }
  return theBorder.front();
}
