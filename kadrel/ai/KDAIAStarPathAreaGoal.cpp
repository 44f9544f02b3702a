// The path-area flood: tile classification, the tile tests of both modes and
// the making of path areas, forests and group numbers.
#include "kadrel/ai/KDAIAStarPathAreaGoal.h"

#include <algorithm>

#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIMarkFloodedTiles.h"
#include "kadrel/ai/KDAITileObjects.h"
#include "kadrel/map/KDMap.h"

namespace {

// Picks one of three values by the sign of the weight, so only the sign matters and not the size:
// a weight of -3 gives inBelow, 0 gives inZero and 7 gives inAbove.
int32_t BySign(int32_t inWeight, int32_t inZero, int32_t inBelow, int32_t inAbove) {
  return inWeight == 0 ? inZero : inWeight < 0 ? inBelow : inAbove;
}

/// Group numbering kinds of the first tile.
constexpr int32_t kGroupLand = 1;
// These kinds start at 1 because an mGroupKind of 0 means that the flood has not met its first
// tile yet.
constexpr int32_t kGroupWater = 2;
constexpr int32_t kGroupCliff = 3;
constexpr int32_t kGroupEdge = 5;

}  // namespace

// Works out which area a tile calls for. The result depends on the tile alone and not on the
// running flood, so IsTilePassable can compare it with the class of the first tile. A tile off the
// map or without a continent yields the default class.
KDAITileClass KDAIAStarPathAreaGoal::ClassifyTile(const KDMap& inMap, int32_t inX, int32_t inY) {
  KDAITileClass theClass;
  const RTSTile* theTile = inMap.GetTile(inX, inY);
  const KDAIContinent* theContinent = theTile != nullptr ? gContinentManager.GetContinentAtTile(inX, inY) : nullptr;
  if (theContinent == nullptr) return theClass;
  theClass.mContinentId = theContinent->GetId();
  theClass.mContinentKind = static_cast<uint8_t>(theContinent->GetKind());
  theClass.mEdge = inMap.GetTerrainMesh().GetIsEdgeTile(inX, inY);
  const int32_t theWeight = gContinentManager.GetTileWeight(inX, inY);
  switch (theContinent->GetKind()) {
    case kkdaickLand: {
      // Shallow water belongs to a land continent here, and its weight splits it into three kinds;
      // a weight of -2 gives kkdaipkShallowLow. Objects found below may replace this kind.
      theClass.mKind = theTile->GetTerrainType() == kRTSTerrainShallowWater
                           ? BySign(theWeight, kkdaipkShallow, kkdaipkShallowLow, kkdaipkShallowHigh)
                           : kkdaipkLand;
      // Asked for every tile of every flood: one buffer, no allocation.
      static thread_local std::vector<KDAITileObject> sObjects;
      std::vector<KDAITileObject>& theObjects = sObjects;
      gContinentManager.GetTileObjects(theTile, theObjects);
      // Trees are looked at before gates, walls and buildings, so a tile that holds a tree never
      // takes its kind or owner from another object.
      const bool theHoldsTree = std::any_of(theObjects.begin(), theObjects.end(),
                                            [](const KDAITileObject& inObject) { return inObject.IsTree(); });
      if (theHoldsTree) {
        if (std::any_of(theObjects.begin(), theObjects.end(),
                        [](const KDAITileObject& inObject) { return inObject.IsStandingTree(); })) {
          theClass.mKind = kkdaipkTrees;
        }
        // With trees but none standing, the tile keeps the land or shallow kind set above.
        break;
      }
      // The first deciding object in list order wins; later ones on the same tile have no
      // influence.
      const auto theDecider = std::find_if(theObjects.begin(), theObjects.end(),
                                           [](const KDAITileObject& inObject) { return inObject.DecidesBlockedKind(); });
      if (theDecider == theObjects.end()) break;
      theClass.mOwner = theDecider->mOwner;
      if (theDecider->IsGate()) {
        theClass.mKind = kkdaipkGate;
        theClass.mObjectId = theDecider->mUnitId;
      } else if (theDecider->mWall) {
        // No object id is stored here, unlike for gates and buildings. Two neighbouring walls of
        // one owner therefore get equal classes, while two neighbouring buildings differ by their
        // unit ids.
        theClass.mKind = kkdaipkWall;  // one area for the touching walls of one owner
      } else {
        theClass.mKind = kkdaipkBuilding;
        theClass.mObjectId = theDecider->mUnitId;
      }
      break;
    }
    case kkdaickWater: theClass.mKind = BySign(theWeight, kkdaipkWater, kkdaipkWaterLow, kkdaipkWaterHigh); break;
    case kkdaickCliff: theClass.mKind = kkdaipkCliff; break;
    case kkdaickEdge: theClass.mKind = kkdaipkEdge; break;
    default: break;
  }
  return theClass;
}

// Tests a tile and also records it: an accepted tile raises the counts and grows the rectangle. A
// second call for the same accepted tile would count it twice. Rejected tiles change none of these
// totals.
bool KDAIAStarPathAreaGoal::IsTilePassable(int32_t inX, int32_t inY, bool /*inStrict*/) {
  if (mMap == nullptr || mMap->GetTile(inX, inY) == nullptr) return false;
  if (mSelector != kBuildAreas) return IsGroupTilePassable(inX, inY);
  const KDAITileClass theClass = ClassifyTile(*mMap, inX, inY);
  // The first tile sets the class that the rest of the flood must match. The diagonal rule is
  // chosen here because it depends on that tile's kind, which is not known before.
  if (mFlood.mContinentId == 0) {
    mFlood = theClass;
    if (mMachine != nullptr) {
      mMachine->SetDiagonalMoves(KDAIPathAreaKindGrowsByEdgesOnly(theClass.mKind) ? KDAIAStarDiagonals::kNone
                                                                                 : KDAIAStarDiagonals::kCornerChecked);
    }
    // The id is only borrowed here; CreateArea advances mNextForestId once the forest is made.
    if (theClass.mKind == kkdaipkTrees) mCurrentForestId = mNextForestId;
  } else if (!(theClass == mFlood)) {
    // Every further tile must call for the same area: same continent, kind,
    // object or owner, and edge status.
    return false;
  }
  if (theClass.mKind == kkdaipkTrees) {
    const int32_t theVariety = gContinentManager.GetTreeVarietyOnTile(mMap->GetTile(inX, inY));
    // Varieties 1 to 3 map to slots 0 to 2, so variety 2 raises mTreeCounts[1]. Other values are
    // left out of the counts, but the tile still joins the area.
    if (theVariety >= 1 && theVariety <= 3) ++mTreeCounts[theVariety - 1];
  }
  if (mTileCount == 0) {
    mFloodedRectangle.SetToPoint({inX, inY});
  } else {
    mFloodedRectangle.Extend({inX, inY});
  }
  ++mTileCount;
  return true;
}

// Returns null without a grid or outside it. The unsigned casts turn a negative coordinate into a
// huge number, so one comparison covers both ends of the range.
KDAIPathArea* KDAIAStarPathAreaGoal::PathAreaAt(int32_t inX, int32_t inY) const {
  if (mPathAreaGrid == nullptr || static_cast<uint32_t>(inX) >= static_cast<uint32_t>(mGridSize) ||
      static_cast<uint32_t>(inY) >= static_cast<uint32_t>(mGridSize)) {
    return nullptr;
  }
  // The grid is stored by x first: with a size of 100, tile (2, 5) is at index 205.
  return (*mPathAreaGrid)[static_cast<size_t>(inX) * static_cast<size_t>(mGridSize) + static_cast<size_t>(inY)];
}

// The test for group floods, which goes by terrain rather than by tile class. The caller has
// already checked that the map and the tile exist.
bool KDAIAStarPathAreaGoal::IsGroupTilePassable(int32_t inX, int32_t inY) {
  const RTSTile* theTile = mMap->GetTile(inX, inY);
  const int32_t theType = theTile->GetTerrainType();
  const bool theEdge = mMap->GetTerrainMesh().GetIsEdgeTile(inX, inY);
  bool thePasses = false;
  if (mGroupKind == 0) {
    if (theEdge) {
      mGroupKind = kGroupEdge;
    } else if (theType == kRTSTerrainWater) {
      mGroupKind = kGroupWater;
    } else if (theType == kRTSTerrainCliff) {
      mGroupKind = kGroupCliff;
    } else if (theType == kRTSTerrainShallowWater) {
      // Shallow water can belong to both numberings: it starts a water group in the water pass and
      // a land group otherwise.
      mGroupKind = mSelector == kWaterGroups ? kGroupWater : kGroupLand;
    } else {
      mGroupKind = kGroupLand;
    }
    // The first tile is accepted without the tests below, so a land group may start on a tree tile
    // although later tree tiles are refused.
    thePasses = true;
  } else {
    switch (mGroupKind) {
      case kGroupLand:
        thePasses = theType != kRTSTerrainWater && theType != kRTSTerrainCliff && !theEdge &&
                    gContinentManager.GetTreeVarietyOnTile(theTile) == 0;
        break;
      case kGroupWater: {
        thePasses = (theType == kRTSTerrainWater || theType == kRTSTerrainShallowWater) && !theEdge;
        if (thePasses && theType == kRTSTerrainShallowWater && theTile->GetUnitList() != nullptr) {
          const KDAIPathArea* theArea = PathAreaAt(inX, inY);
          const int32_t theKind = theArea != nullptr ? theArea->GetKind() : 0;
          // The range check relies on the order of the kind values from kkdaipkShallow to
          // kkdaipkWaterHigh. Shallow tiles with units whose area has another kind block the
          // group, unless it is a building area with a visible, living object standing in water.
          if (theArea != nullptr && theKind != kkdaipkWater && !(theKind >= kkdaipkShallow && theKind <= kkdaipkWaterHigh)) {
            std::vector<KDAITileObject> theObjects;
            gContinentManager.GetTileObjects(theTile, theObjects);
            thePasses = theKind == kkdaipkBuilding &&
                        std::any_of(theObjects.begin(), theObjects.end(), [](const KDAITileObject& inObject) {
                          return inObject.mStandsInWater && inObject.mHitPoints > 0 && !inObject.mHidden;
                        });
          }
        }
        break;
      }
      case kGroupCliff: thePasses = theType == kRTSTerrainCliff && !theEdge; break;
      case kGroupEdge: thePasses = theEdge; break;
      default: break;
    }
  }
  if (!thePasses) return false;
  if (mTileCount == 0) {
    mFloodedRectangle.SetToPoint({inX, inY});
  } else {
    mFloodedRectangle.Extend({inX, inY});
  }
  ++mTileCount;
  return true;
}

// Gathers the flooded tiles for CreateArea. Group floods only need the points, while area floods
// also pass on the id that the new area will receive.
void KDAIAStarPathAreaGoal::MarkFloodedTiles() {
  if (mStorage == nullptr) return;
  if (mSelector != kBuildAreas) {
    mStorage->ForEachClosedThenOpenListNode(
        [&](const KDAIAStarPathAreaStorage::Node& inNode) { mFloodedPoints.push_back(U2DPoint{inNode.mX, inNode.mY}); });
    return;
  }
  ::MarkFloodedTiles(*mStorage, mNextPathAreaId, mTileCount, mFloodedPoints);
}

// Adds tiles supplied by the caller to the current flood, leaving the tile count and rectangle as
// they are. It must run before CreateArea, which uses up the points and moves mNextPathAreaId on.
void KDAIAStarPathAreaGoal::MarkTiles(const std::vector<U2DPoint>& inTiles) {
  if (mStorage == nullptr) return;
  mFloodedPoints.insert(mFloodedPoints.end(), inTiles.begin(), inTiles.end());
  if (mSelector != kBuildAreas) return;
  for (const U2DPoint& theTile : inTiles) mStorage->ResultAt(theTile.mX, theTile.mY) = mNextPathAreaId;
}

// Turns the gathered points into a result, then clears the flood. In group mode it numbers
// existing areas; otherwise it makes a new area, plus a forest for trees.
void KDAIAStarPathAreaGoal::CreateArea() {
  if (mSelector != kBuildAreas) {
    ++mLastGroupNumber;
    const auto theNumber = static_cast<uint16_t>(mLastGroupNumber);
    std::vector<KDAIPathArea*> theReached;
    for (const U2DPoint& thePoint : mFloodedPoints) {
      KDAIPathArea* theArea = PathAreaAt(thePoint.mX, thePoint.mY);
      if (theArea == nullptr) continue;
      theArea->SetGroupId(mSelector, theNumber);
      // Many points share an area, so each area is kept once for the continent step below.
      if (std::find(theReached.begin(), theReached.end(), theArea) == theReached.end()) theReached.push_back(theArea);
    }
    for (KDAIPathArea* theArea : theReached) {
      KDAIContinent* theContinent = gContinentManager.GetContinentById(theArea->GetContinentId());
      if (theContinent == nullptr) continue;
      std::vector<uint16_t>& theGroups =
          mSelector == kWaterGroups ? theContinent->GetWaterGroupIds() : theContinent->GetLandGroupIds();
      // Several reached areas can lie on one continent, so the number is added only if absent:
      // group 4 over two areas of one continent is listed once.
      if (std::find(theGroups.begin(), theGroups.end(), theNumber) == theGroups.end()) theGroups.push_back(theNumber);
    }
  } else {
    auto theArea = std::make_unique<KDAIPathArea>();
    theArea->SetPathAreaId(mNextPathAreaId);
    theArea->SetContinentId(mFlood.mContinentId);
    theArea->SetKind(mFlood.mKind);
    theArea->SetObjectId(mFlood.mObjectId);
    theArea->SetOwner(mFlood.mOwner);
    theArea->SetPoints(mFloodedPoints);
    if (mFlood.mKind == kkdaipkTrees) {
      auto theForest = std::make_unique<KDAIForest>();
      theForest->SetForestId(mCurrentForestId);
      theForest->SetContinentId(mFlood.mContinentId);
      theForest->SetPoints(mFloodedPoints);
      theForest->SetVarietyCounts(mTreeCounts[0], mTreeCounts[1], mTreeCounts[2]);
      theForest->DetermineVariety();
      mForests[mCurrentForestId] = std::move(theForest);
      ++mNextForestId;
    }
    mPathAreas[mNextPathAreaId] = std::move(theArea);
    ++mNextPathAreaId;
  }
  // The rectangle is only set by an accepted tile, so with a count of zero it would still be that
  // of an earlier flood.
  if (mStorage != nullptr && mTileCount != 0) mStorage->SetAreaRectangle(mFloodedRectangle);
  ResetFlood();
}

// Clears what belongs to one flood but keeps the running id and group counters, so that numbers
// continue across floods. The rectangle needs no reset, because a count of zero makes the next
// accepted tile start it afresh.
void KDAIAStarPathAreaGoal::ResetFlood() {
  mFloodedPoints.clear();
  mFlood = KDAITileClass{};
  mTileCount = 0;
  mTreeCounts[0] = mTreeCounts[1] = mTreeCounts[2] = 0;
  mCurrentForestId = 0;
  mGroupKind = 0;
}
