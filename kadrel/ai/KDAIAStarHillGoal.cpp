// The hill flood's tile test and its finishing steps.
#include "kadrel/ai/KDAIAStarHillGoal.h"

#include <cmath>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIMarkFloodedTiles.h"
#include "kadrel/map/KDMap.h"

int32_t KDAIGetHeightLevel(const RTSTile& inTile, float inHeightStep) {
  // Levels are half a height step tall: with a step of 2, elevation 4 gives 4.00001 and so level
  // 4. The small addend keeps a quotient that rounding left just under a whole number from
  // dropping a level.
  const float theLevel = inTile.GetElevation() / (inHeightStep * 0.5f) + 0.00001f;
  return static_cast<int32_t>(std::floor(theLevel));
}

bool KDAIAStarHillGoal::IsTilePassable(int32_t inX, int32_t inY, bool /*inStrict*/) {
  const RTSTile* theTile = mMap != nullptr ? mMap->GetTile(inX, inY) : nullptr;
  if (theTile == nullptr || theTile->GetTerrainType() == kRTSTerrainCliff) return false;
  if (KDAIGetHeightLevel(*theTile, mMap->GetHeightStep()) <= kHighestLowLevel) return false;
  const uint16_t theRegion = gContinentManager.GetRegionId(inX, inY);
  // The machine asks about the start tile first, so a high start fixes the region; after a refused
  // start, the first high neighbour does.
  if (mRegionId == 0) {
    mRegionId = theRegion;
  } else if (theRegion != mRegionId) {
    return false;
  }
  // The machine caches each answer in the tile's flags, so expanding the flood counts a tile once.
  ++mTileCount;
  return true;
}

void KDAIAStarHillGoal::MarkFloodedTiles() {
  if (mStorage == nullptr) return;
  ::MarkFloodedTiles(*mStorage, KDAIAStarHillCell{mRegionId, mNextHillId}, mTileCount, mFloodedPoints);
}

void KDAIAStarHillGoal::MarkTiles(const std::vector<U2DPoint>& inTiles) {
  if (mStorage == nullptr) return;
  // Uses the region that the caller's earlier IsTilePassable calls settled, and the id CreateHill
  // will give out next.
  for (const U2DPoint& theTile : inTiles) mStorage->ResultAt(theTile.mX, theTile.mY) = KDAIAStarHillCell{mRegionId, mNextHillId};
  mFloodedPoints.insert(mFloodedPoints.end(), inTiles.begin(), inTiles.end());
}

KDAIHill* KDAIAStarHillGoal::CreateHill() {
  auto theHill = std::make_unique<KDAIHill>();
  theHill->SetHillId(mNextHillId);
  theHill->SetRegionId(mRegionId);
  KDAIHandOverFloodedTiles(*theHill, mStorage, mFloodedPoints);
  mTileCount = 0;
  // Taken before the move empties theHill; mHills owns the hill from then on.
  KDAIHill* theResult = theHill.get();
  mHills[mNextHillId] = std::move(theHill);
  ++mNextHillId;
  mRegionId = 0;
  return theResult;
}
