// The complex unit's target memory: the ignored-target list that keeps a
// target it could not reach out of its searches for a while.
#include <algorithm>

#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {
constexpr uint32_t kkdIgnoreTargetTime = 30000;  ///< ms
}  // namespace

bool KDComplexUnit::IsIgnoredTarget(const KDUnit* inTarget) const {
  if (inTarget == nullptr) return false;
  const uint32_t theNow = KDGetGameClock();
  return std::any_of(mIgnoredTargets.begin(), mIgnoredTargets.end(), [&](const KDIgnoredTarget& inEntry) {
    return inEntry.mTargetID == inTarget->mUnitID && theNow < inEntry.mExpiry;
  });
}

void KDComplexUnit::AddIgnoredTarget(const KDUnit* inTarget) {
  if (inTarget == nullptr) return;
  const uint32_t theExpiry = KDGetGameClock() + kkdIgnoreTargetTime;
  // Expired entries go first, so that the list stays as long as the targets
  // currently ignored.
  const uint32_t theNow = KDGetGameClock();
  std::erase_if(mIgnoredTargets, [&](const KDIgnoredTarget& inEntry) { return inEntry.mExpiry <= theNow; });
  for (KDIgnoredTarget& theEntry : mIgnoredTargets) {
    if (theEntry.mTargetID == inTarget->mUnitID) {
      theEntry.mExpiry = theExpiry;
      return;
    }
  }
  KDIgnoredTarget theEntry;
  theEntry.mOwnTile = U2DPoint{mTileX, mTileY};
  theEntry.mTargetTile = U2DPoint{inTarget->mTileX, inTarget->mTileY};
  theEntry.mTargetID = inTarget->mUnitID;
  theEntry.mExpiry = theExpiry;
  mIgnoredTargets.push_back(theEntry);
}

float KDComplexUnit::DistanceSquaredTo(const KDUnit& inOther) const {
  const GE2DPoint theOwn = GetPosition2D();
  const GE2DPoint theOther = inOther.GetPosition2D();
  const float theDx = theOwn.x - theOther.x;
  const float theDy = theOwn.y - theOther.y;
  return theDx * theDx + theDy * theDy;
}
