// Location and target screens, tile records and the sort orders of the
// shared unit searches.
#include "kadrel/units/KDFindObjectScreens.h"

#include <algorithm>
#include <cmath>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIPathArea.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {
constexpr int32_t kForestAreaKind = 4;
constexpr int32_t kTreeResourceType = 3;
// Selectors for GetPathAreaIdAtPoint: the path overlay screen chooses between them by mLandGroups,
// KDMakeTileRecord by its mode.
constexpr int32_t kWaterGroup = 1, kLandGroup = 2;
constexpr uint8_t kBuildGoalType = 4;

bool HasTile(const U2DPoint& inTile) {
  return gWorld.mMap != nullptr && gWorld.mMap->GetTile(inTile.mX, inTile.mY) != nullptr;
}

/// Inside the grid the map analysis covers.
bool InsideGrid(const U2DPoint& inTile) {
  // The upper bounds are exclusive: a grid 100 wide accepts x from 0 to 99. The screens test this
  // before asking the continent manager about a tile.
  return inTile.mX >= 0 && inTile.mY >= 0 && inTile.mX < gContinentManager.GetGridWidth() &&
         inTile.mY < gContinentManager.GetGridHeight();
}

// 0 stands for "no area here". The screens read a wanted id of 0 as "no limit" before comparing,
// so a tile without an area never matches a real wanted id.
uint16_t PathAreaIdAt(const U2DPoint& inTile) {
  const KDAIPathArea* theArea = gContinentManager.GetPathAreaAtPoint(inTile);
  return theArea != nullptr ? theArea->GetPathAreaId() : 0;
}

bool HoldsFelledTree(const U2DPoint& inTile) {
  const RTSTile* theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inTile.mX, inTile.mY) : nullptr;
  if (theTile == nullptr) return false;
  for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
    const auto* theUnit = dynamic_cast<const KDUnit*>(theNode->mUnit);
    // A felled tree is a unit of the tree resource type whose amount is exactly 0; a tree with
    // anything left does not count.
    if (theUnit != nullptr && theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mResourceType == kTreeResourceType &&
        theUnit->mResourceAmount == 0) {
      return true;
    }
  }
  return false;
}
}  // namespace

bool KDFOLocationScreenBase::AcceptPoint(const GE2DPoint& inPoint) const {
  // Rounds to the nearest tile: 4.4 gives 4 and 4.5 gives 5. floor is needed below zero, where a
  // plain cast would turn -0.7 + 0.5 into 0 instead of -1.
  return Accept({static_cast<int32_t>(std::floor(inPoint.x + 0.5f)), static_cast<int32_t>(std::floor(inPoint.y + 0.5f))});
}

bool KDFOLocationScreenBase::AcceptTileAndContinent(const U2DPoint& inTile) const {
  // The two limits are independent: a tile missing from the map is refused only when mNeedsTile is
  // set, and a tile outside the grid only when a continent is wanted.
  if (mNeedsTile != 0 && !HasTile(inTile)) return false;
  if (mContinentId == 0) return true;
  return InsideGrid(inTile) && gContinentManager.GetRegionId(inTile) == mContinentId;
}

bool KDFOLocationScreenEnsureContinentAndPathArea::Accept(const U2DPoint& inTile) const {
  if (!AcceptTileAndContinent(inTile)) return false;
  return mAreaId == 0 || (InsideGrid(inTile) && PathAreaIdAt(inTile) == mAreaId);
}

bool KDFOLocationScreenEnsureContinentAndPathOverlay::Accept(const U2DPoint& inTile) const {
  if (!AcceptTileAndContinent(inTile)) return false;
  // Compares the id from the chosen land or water group, where the path area screen compares the
  // area found at the point itself.
  return mAreaId == 0 || (InsideGrid(inTile) &&
                          gContinentManager.GetPathAreaIdAtPoint(inTile, mLandGroups != 0 ? kLandGroup : kWaterGroup) ==
                              mAreaId);
}

KDFOFindNewTargetNearOldTarget::KDFOFindNewTargetNearOldTarget(const KDComplexUnit& inOldTarget,
                                                               float inMaxDistanceSquared)
    : mOldTarget(inOldTarget), mMaxDistanceSquared(inMaxDistanceSquared) {
  mOldWasBuilding = inOldTarget.mUnitClass != nullptr && inOldTarget.mUnitClass->IsBuilding();
}

bool KDFOFindNewTargetNearOldTarget::Accept(KDUnit& inUnit) {
  if (inUnit.mHitPoints <= 0) return false;
  // One-sided rule: after a unit only units are accepted, after a building both units and
  // buildings.
  if (!mOldWasBuilding && inUnit.mUnitClass != nullptr && inUnit.mUnitClass->IsBuilding()) return false;
  // The limit is a squared distance and is exclusive: for a radius of 5 pass 25, and a unit
  // exactly 5 away is refused.
  return mOldTarget.DistanceSquaredTo(inUnit) < mMaxDistanceSquared;
}

KDFOFindNewTargetInMeleeRange::KDFOFindNewTargetInMeleeRange(const KDComplexUnit& inSearcher, const KDUnit* inTarget,
                                                             float inDistance)
    : mSearcher(inSearcher), mTarget(inTarget), mDistance(inDistance) {
  // Without a target the flag is false, so PreTest then refuses buildings.
  mTargetIsBuilding = inTarget != nullptr && inTarget->mUnitClass != nullptr && inTarget->mUnitClass->IsBuilding();
}

bool KDFOFindNewTargetInMeleeRange::PreTest(const KDUnit& inUnit) const {
  if (inUnit.mHitPoints <= 0) return false;
  if (!mTargetIsBuilding && inUnit.mUnitClass != nullptr && inUnit.mUnitClass->IsBuilding()) return false;
  // Measure returns a squared distance, so mDistance has to be squared as well: a range of 3 is
  // passed as 9.
  return Measure(inUnit) < mDistance;
}

float KDFOFindNewTargetInMeleeRange::Measure(const KDUnit& inUnit) const { return mSearcher.DistanceSquaredTo(inUnit); }

float KDFOFindNewTargetInMeleeRangeForCollisionAttack::Measure(const KDUnit& inUnit) const {
  return KDGetSquaredDistanceToTarget(mSearcher, const_cast<KDUnit*>(&inUnit), -10000.0f, -10000.0f);
}

KDTileRecord KDMakeTileRecord(const KDTileRecordMaker& inMaker, const U2DPoint& inTile) {
  KDTileRecord theRecord;
  theRecord.mX = inTile.mX;
  theRecord.mY = inTile.mY;
  theRecord.mMode = inMaker.mMode;
  // Mode 2 asks for the land group; every other mode asks for the water group.
  const int32_t theSelector = inMaker.mMode == 2 ? kLandGroup : kWaterGroup;
  const KDAIPathArea* theArea = gContinentManager.GetPathAreaAtPoint(inTile);
  theRecord.mPathAreaId = theArea != nullptr ? theArea->GetPathAreaId() : 0;
  theRecord.mGroupId = gContinentManager.GetPathAreaIdAtPoint(inTile, theSelector);
  // Most work ends here: unless the tile lies in a forest area and holds a felled tree, the record
  // keeps the ids looked up above.
  if (theArea == nullptr || theArea->GetKind() != kForestAreaKind || !HoldsFelledTree(inTile)) return theRecord;
  // A felled tree leaves a gap in the forest: the tile joins the wanted area
  // when a tile beside it belongs there (a diagonal one only through an edge
  // neighbour that does too).
  const auto IsWanted = [&](int32_t inX, int32_t inY) { return PathAreaIdAt({inX, inY}) == inMaker.mWantedPathAreaId; };
  for (int32_t x = inTile.mX - 1; x <= inTile.mX + 1; ++x) {
    for (int32_t y = inTile.mY - 1; y <= inTile.mY + 1; ++y) {
      if ((x == inTile.mX && y == inTile.mY) || !IsWanted(x, y)) continue;
      const bool theDiagonal = x != inTile.mX && y != inTile.mY;
      // For tile (5, 5) the diagonal (4, 4) counts only if (4, 5) or (5, 4) is wanted too. In
      // effect one of the four edge neighbours decides, and the first match found ends the search.
      if (theDiagonal && !IsWanted(x, inTile.mY) && !IsWanted(inTile.mX, y)) continue;
      // Both ids change together, so the record never pairs the wanted area with the group of the
      // old one.
      theRecord.mPathAreaId = inMaker.mWantedPathAreaId;
      theRecord.mGroupId = inMaker.mWantedGroupId;
      return theRecord;
    }
  }
  return theRecord;
}

bool KDTileRecordHasId(uint16_t inKey, const KDTileRecord& inA, const KDTileRecord& inB) {
  // As a sort order this puts records with the key first. Two records that both have it, or both
  // lack it, compare false each way and so count as equal, as a sort requires.
  return inA.mPathAreaId == inKey && inB.mPathAreaId != inKey;
}

bool KDAnyZeroEntry(const std::vector<int32_t>& inValues) {
  for (const int32_t theValue : inValues) {
    if (theValue == 0) return true;
  }
  return false;
}

// Searches goal list 0 only; a unit without that list has no such goal.
bool KDHasGoalOfType4(KDComplexUnit& inUnit) {
  const KDGoalQueueContainer* theList = inUnit.GetGoalList(0);
  if (theList == nullptr) return false;
  for (size_t i = 0; i < theList->GetCount(); ++i) {
    if (theList->GetAt(i)->mGoalType == kBuildGoalType) return true;
  }
  return false;
}

KDCompareTilesByDistanceFromUnit::KDCompareTilesByDistanceFromUnit(const KDUnit& inUnit)
    : mFrom(inUnit.GetPosition2D()) {}

bool KDCompareTilesByDistanceFromUnit::operator()(const U2DPoint& inA, const U2DPoint& inB) const {
  // A tile is measured at its whole-number position with no half-tile shift, so (3, 4) becomes
  // (3.0, 4.0), matching the rounding in AcceptPoint.
  return (*this)(GE2DPoint(static_cast<float>(inA.mX), static_cast<float>(inA.mY)),
                 GE2DPoint(static_cast<float>(inB.mX), static_cast<float>(inB.mY)));
}

bool KDCompareTilesByDistanceFromUnit::operator()(const GE2DPoint& inA, const GE2DPoint& inB) const {
  // Squared distances sort in the same order as real ones, so no square root is needed.
  return mFrom.DistanceToSquared(inA) < mFrom.DistanceToSquared(inB);
}

bool KDCompareTilesByDistanceFromPoint::operator()(const U2DPoint& inA, const U2DPoint& inB) const {
  const auto Squared = [this](const U2DPoint& inP) {
    const int32_t theDX = inP.mX - mFrom.mX, theDY = inP.mY - mFrom.mY;
    // Whole-number arithmetic; the sum fits in 32 bits as long as neither difference exceeds
    // 32767.
    return theDX * theDX + theDY * theDY;
  };
  return Squared(inA) < Squared(inB);
}

bool KDUnitClassGathererHasCalamityTypeScreen::Accept(const KDUnitClass* inClass) const {
  constexpr int32_t kPowerKind = 5;
  if (inClass == nullptr || mCommands == nullptr) return false;
  // Goes from the last tech id to the first and stops at the first match. The order affects only
  // how soon a match is found, not the answer; an empty mTypes always gives false.
  for (auto theID = inClass->mTechIDs.rbegin(); theID != inClass->mTechIDs.rend(); ++theID) {
    const KDTechTreeNode* theRecord = mCommands->GetDatabaseRecord(*theID);
    if (theRecord == nullptr || theRecord->mData == nullptr || theRecord->mData->mKind != kPowerKind) continue;
    if (std::find(mTypes.begin(), mTypes.end(), theRecord->mData->mCommandValue) != mTypes.end()) return true;
  }
  return false;
}

bool KDCompareDirectionsByKeyThenDistance::operator()(const KDDirectionKey& inA, const KDDirectionKey& inB) const {
  // The key decides first and distance only breaks ties; mReverse turns both comparisons round.
  if (inA.mKey != inB.mKey) return mReverse ? inA.mKey > inB.mKey : inA.mKey < inB.mKey;
  if (inA.mDirection == inB.mDirection) return false;
  const auto SquaredDistance = [this](int32_t inDirection) {
    // Measures from the tile one step away from mReference in that direction. With the target at
    // (9, 5), a step landing on (6, 5) gives 9 and one landing on (5, 6) gives 17, so the first
    // sorts ahead unless mReverse is set.
    const U2DPoint theStep = KDOffsetTilePointByDirection(mReference, inDirection, 1);
    const float theDX = static_cast<float>(theStep.mX) - mTarget.x, theDY = static_cast<float>(theStep.mY) - mTarget.y;
    return theDX * theDX + theDY * theDY;
  };
  const float theA = SquaredDistance(inA.mDirection), theB = SquaredDistance(inB.mDirection);
  return mReverse ? theA > theB : theA < theB;
}
