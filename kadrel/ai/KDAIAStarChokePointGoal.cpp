// The chokepoint flood's tile test and its finishing steps.
#include "kadrel/ai/KDAIAStarChokePointGoal.h"

#include "kadrel/ai/KDAIChokePointFinder.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIMarkFloodedTiles.h"
#include "kadrel/map/KDMap.h"

// Grows one chokepoint at a time from tiles the finder marked. Each accepted tile raises the count
// and adds its owner to a set. After the flood, MarkFloodedTiles writes the next id into the
// result grid, and CreateChokePoint turns the gathered state into an object. Marking must come
// first, because creation advances the id.
void KDAIAStarChokePointGoal::AttachToMachine(KDMap* inMap, KDAIAStarChokePointStorage* inStorage,
                                              KDAIAStarMachineBase* inMachine) {
  KDAIAStarGoalBase::AttachToMachine(inMap, inStorage, inMachine);
  mGridWidth = inMap != nullptr ? inMap->GetTilesPerSide() : 0;
  mGridHeight = mGridWidth;
}

bool KDAIAStarChokePointGoal::IsTilePassable(int32_t inX, int32_t inY, bool /*inStrict*/) {
  if (mFinder == nullptr || inX < 0 || inY < 0 || inX >= mGridWidth || inY >= mGridHeight) return false;
  // Cells run along Y first: with a width of 64, tile (2, 3) is cell 2 * 64 + 3 = 131.
  const uint32_t theCell = static_cast<uint32_t>(inX) * static_cast<uint32_t>(mGridWidth) + static_cast<uint32_t>(inY);
  if (mFinder->GetMark(theCell) == 0 || mFinder->GetBlock(theCell) == KDAIChokePointFinder::kBlocked) return false;
  // Accepting a tile changes state: testing it twice counts it twice, though the owner set ignores
  // the repeat.
  ++mTileCount;
  mBorderingAreas.insert(mFinder->GetOwner(theCell));
  return true;
}

void KDAIAStarChokePointGoal::MarkFloodedTiles() {
  if (mStorage == nullptr) return;
  ::MarkFloodedTiles(*mStorage, mNextChokePointId, mTileCount, mFloodedPoints);
}

KDAIChokePoint* KDAIAStarChokePointGoal::CreateChokePoint() {
  auto theChokePoint = std::make_unique<KDAIChokePoint>();
  theChokePoint->SetChokePointId(mNextChokePointId);
  theChokePoint->SetAreaKind(kkdaiakChokePoint);
  // The set keeps the serials ascending and without repeats.
  theChokePoint->AddBorderingAreas(std::vector<int32_t>(mBorderingAreas.begin(), mBorderingAreas.end()));
  if (!mFloodedPoints.empty()) theChokePoint->SetContinentId(gContinentManager.GetRegionId(mFloodedPoints.front()));
  KDAIHandOverFloodedTiles(*theChokePoint, mStorage, mFloodedPoints);
  mTileCount = 0;
  mBorderingAreas.clear();
  KDAIChokePoint* theResult = theChokePoint.get();
  // The map owns the chokepoint; the raw pointer taken above stays valid after the move.
  mChokePoints[mNextChokePointId] = std::move(theChokePoint);
  ++mNextChokePointId;
  return theResult;
}
