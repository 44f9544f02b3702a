// The path-sector flood: the tile tests of its two modes and the making of
// sub-sectors.
#include "kadrel/ai/KDAIAStarPathSectorGoal.h"

#include <algorithm>

#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIMarkFloodedTiles.h"
#include "kadrel/ai/KDAIPathSector.h"
#include "kadrel/map/KDMap.h"

// Gathers connected tiles of one kind into a sub-sector, with the tile test itself holding the
// flood's state. The first accepted tile fixes the kind and the diagonal rule, and later tiles
// must match it and lie in the sector. The search runs first, then MarkFloodedTiles or MarkTiles
// takes an id and writes it into the result grid, and CreateSubSector last turns the gathered
// state into an object and resets it for the next flood.
bool KDAIAStarPathSectorGoal::GrowsByEdgesOnly(int32_t inKind) {
  // Trees are cut by edges only too, as their areas are, so that a repaired
  // sector cuts them exactly as a full analysis does.
  return inKind == kkdaipkCliff || inKind == kkdaipkTrees || inKind == 5 || inKind == kkdaipkEdge ||
         (inKind >= kkdaipkBuilding && inKind <= kkdaipkGate);
}

void KDAIAStarPathSectorGoal::SetSector(KDAIPathSector* inSector) {
  mSector = inSector;
  mSectorRectangle = inSector != nullptr ? inSector->GetBounds() : U2DRectangle{};
}

// An accepting call is more than a query: it counts the tile and widens the flooded rectangle, and
// the first one also fixes what later tiles must match.
bool KDAIAStarPathSectorGoal::IsTilePassable(int32_t inX, int32_t inY, bool /*inStrict*/) {
  if (mMap == nullptr || mMap->GetTile(inX, inY) == nullptr) return false;
  if (mStarted && !mSectorRectangle.Contains(inX, inY)) return false;
  if (mMode == kFollowPathAreas) {
    const uint16_t theId = mPathAreaStorage != nullptr && mPathAreaStorage->IsInside(inX, inY)
                               ? mPathAreaStorage->GetResult(inX, inY)
                               : 0;
    if (!mStarted) {
      mPathAreaId = theId;
      const KDAIPathArea* theArea = gContinentManager.GetPathAreaById(theId);
      mKind = theArea != nullptr ? theArea->GetKind() : 0;
      mFlood.mContinentId = theArea != nullptr ? theArea->GetContinentId() : 0;
      mFlood.mOwner = theArea != nullptr ? theArea->GetOwner() : 0;
    } else if (theId != mPathAreaId) {
      return false;
    }
  } else {
    const KDAITileClass theClass = KDAIAStarPathAreaGoal::ClassifyTile(*mMap, inX, inY);
    if (!mStarted) {
      mFlood = theClass;
      mKind = theClass.mKind;
      // The area id is only recorded here. Later tiles are matched on their class alone, so tiles
      // of different existing areas can join one sub-sector.
      const KDAIPathArea* theArea = gContinentManager.GetPathAreaAtPoint(U2DPoint{inX, inY});
      mPathAreaId = theArea != nullptr ? theArea->GetPathAreaId() : 0;
    } else if (!(theClass == mFlood)) {
      return false;
    }
    // A tile whose recorded area disagrees with its present class is still flooded, but is also
    // listed. Owners are compared for walls only.
    const KDAIPathArea* theOwn = gContinentManager.GetPathAreaAtPoint(U2DPoint{inX, inY});
    if (theOwn == nullptr || theOwn->GetKind() != theClass.mKind || theOwn->GetObjectId() != theClass.mObjectId ||
        (theClass.mKind == kkdaipkWall && theOwn->GetOwner() != theClass.mOwner)) {
      mOffKindTiles.push_back(U2DPoint{inX, inY});
    }
  }
  if (!mStarted) {
    mStarted = true;
    mFloodedRectangle.SetToPoint({inX, inY});
    if (mMachine != nullptr) {
      // The choice needs the first tile's kind, so it cannot be made before the flood starts.
      mMachine->SetDiagonalMoves(GrowsByEdgesOnly(mKind) ? KDAIAStarDiagonals::kNone
                                                         : KDAIAStarDiagonals::kCornerChecked);
    }
  } else {
    mFloodedRectangle.Extend({inX, inY});
  }
  ++mTileCount;
  return true;
}

void KDAIAStarPathSectorGoal::MarkFloodedTiles() {
  if (mStorage == nullptr) return;
  mSubSectorId = gContinentManager.NewSubSectorId();
  ::MarkFloodedTiles(*mStorage, mSubSectorId, mTileCount, mFloodedPoints);
}

// The tile count is left alone, because the tile test has already counted.
void KDAIAStarPathSectorGoal::MarkTiles(const std::vector<U2DPoint>& inTiles) {
  if (mStorage == nullptr) return;
  mSubSectorId = gContinentManager.NewSubSectorId();
  for (const U2DPoint& theTile : inTiles) mStorage->ResultAt(theTile.mX, theTile.mY) = mSubSectorId;
  mFloodedPoints.insert(mFloodedPoints.end(), inTiles.begin(), inTiles.end());
}

KDAIPathSubSector* KDAIAStarPathSectorGoal::CreateSubSector() {
  auto* theSubSector = new KDAIPathSubSector();
  theSubSector->SetId(mSubSectorId);
  theSubSector->SetContinentId(mFlood.mContinentId);
  theSubSector->SetPathAreaId(mPathAreaId);
  theSubSector->SetTileCount(static_cast<int32_t>(mTileCount));
  theSubSector->SetKind(mKind);
  if (mKind >= kkdaipkBuilding && mKind <= kkdaipkGate) theSubSector->SetOwnerIndex(mFlood.mOwner);
  theSubSector->SetTiles(mFloodedPoints);  // the set sorts them
  if (mSector != nullptr) {
    mSector->AddSubSector(theSubSector);
  } else {
    theSubSector->SetSector(nullptr);
  }
  // This map keeps a plain pointer under the id taken by marking, so marking must come first.
  mSubSectors[mSubSectorId] = theSubSector;
  // ResetFlood leaves the rectangle as it was, so with a count of zero it could still be that of
  // an earlier flood.
  if (mStorage != nullptr && mTileCount != 0) mStorage->SetAreaRectangle(mFloodedRectangle);
  ResetFlood();
  return theSubSector;
}

void KDAIAStarPathSectorGoal::ResetFlood() {
  mFloodedPoints.clear();
  mFlood = KDAITileClass{};
  mTileCount = 0;
  mPathAreaId = 0;
  mSubSectorId = 0;
  mKind = 0;
  mStarted = false;
}
