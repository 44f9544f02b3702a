// The continent flood's tile test and its finishing steps.
#include "kadrel/ai/KDAIAStarContinentGoal.h"

#include "kadrel/ai/KDAIMarkFloodedTiles.h"
#include "kadrel/map/KDMap.h"

// Floods one connected region whose kind is fixed by the first tile tested, counting tiles as they
// are accepted. The tiles are then written to the result grid under the current kind and next id,
// and CreateContinent builds and stores the object. Marking must precede creation, which advances
// the id and sets the kind back to undecided.
bool KDAIAStarContinentGoal::IsTilePassable(int32_t inX, int32_t inY, bool /*inStrict*/) {
  const RTSTile* theTile = mMap != nullptr ? mMap->GetTile(inX, inY) : nullptr;
  if (theTile == nullptr) return false;
  const int32_t theType = theTile->GetTerrainType();
  const bool theEdge = mMap->GetTerrainMesh().GetIsEdgeTile(inX, inY);
  if (mKind == 0) {
    // Edge is asked first, so a water tile on the map edge starts an edge continent, not a water
    // one.
    if (theEdge) {
      mKind = kkdaickEdge;
    } else if (theType == kRTSTerrainWater) {
      mKind = kkdaickWater;
    } else if (theType == kRTSTerrainCliff) {
      mKind = kkdaickCliff;
    } else {
      mKind = kkdaickLand;
    }
  }
  bool theAccepted = false;
  switch (mKind) {
    // In a land flood an edge tile with land terrain passes this case, but the edge comparison
    // below refuses it.
    case kkdaickLand: theAccepted = theType != kRTSTerrainWater && theType != kRTSTerrainCliff; break;
    case kkdaickWater: theAccepted = theType == kRTSTerrainWater; break;
    case kkdaickCliff: theAccepted = theType == kRTSTerrainCliff; break;
    case kkdaickEdge: theAccepted = theEdge; break;
    default: break;
  }
  // Edge tiles and inner tiles never share a continent.
  if (!theAccepted || theEdge != (mKind == kkdaickEdge)) return false;
  ++mTileCount;
  return true;
}

void KDAIAStarContinentGoal::MarkFloodedTiles() {
  if (mStorage == nullptr) return;
  ::MarkFloodedTiles(*mStorage, KDAIAStarContinentCell{mKind, mNextContinentId}, mTileCount, mFloodedPoints);
}

void KDAIAStarContinentGoal::MarkTiles(const std::vector<U2DPoint>& inTiles) {
  if (mStorage == nullptr) return;
  for (const U2DPoint& theTile : inTiles) mStorage->ResultAt(theTile.mX, theTile.mY) = KDAIAStarContinentCell{mKind, mNextContinentId};
  // Appends without touching mTileCount, since IsTilePassable already counted these tiles.
  mFloodedPoints.insert(mFloodedPoints.end(), inTiles.begin(), inTiles.end());
}

KDAIContinent* KDAIAStarContinentGoal::CreateContinent() {
  auto theContinent = std::make_unique<KDAIContinent>();
  theContinent->SetId(mNextContinentId);
  theContinent->SetKind(mKind);
  theContinent->SetAreaKind(kkdaiakContinent);
  KDAIHandOverFloodedTiles(*theContinent, mStorage, mFloodedPoints);
  mTileCount = 0;
  KDAIContinent* theResult = theContinent.get();
  mContinents[mNextContinentId] = std::move(theContinent);
  ++mNextContinentId;
  mKind = 0;
  return theResult;
}
