// Opponents' armies: joining, merging and the nearest border point.
#include "kadrel/ai/KDCPIArmy.h"

#include <vector>

#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassTypes.h"

namespace {
constexpr int32_t kArmyOffMap = -10000;

/// The unit that stands for a member: its carrier when carried.
const KDComplexUnit& ArmyStanding(const KDComplexUnit& inUnit) {
  return inUnit.mContainer != nullptr ? *inUnit.mContainer : inUnit;
}

int64_t ArmySquaredDistance(const U2DPoint& inA, const U2DPoint& inB) { return KDAISquaredDistance(inA, inB); }

/// The projection of the tile onto the edge from the corner toward the
/// other end; the nearer end when the tile lies behind the corner. The
/// rectangle's edges run along the axes, so the projection is exact in
/// whole tiles (a float cosine would truncate 5 to 4 now and then).
U2DPoint ArmyProjectOntoEdge(const U2DPoint& inTile, const U2DPoint& inCorner, const U2DPoint& inEnd) {
  if (inTile == inCorner) return inCorner;
  if (inTile == inEnd) return inEnd;
  const int32_t theUx = inEnd.mX > inCorner.mX ? 1 : (inEnd.mX < inCorner.mX ? -1 : 0);
  const int32_t theUy = inEnd.mY > inCorner.mY ? 1 : (inEnd.mY < inCorner.mY ? -1 : 0);
  if (theUx != 0 || theUy != 0) {
    const int32_t theAlong = (inTile.mX - inCorner.mX) * theUx + (inTile.mY - inCorner.mY) * theUy;
    if (theAlong >= 0) return U2DPoint{inCorner.mX + theUx * theAlong, inCorner.mY + theUy * theAlong};
  }
  return ArmySquaredDistance(inEnd, inTile) < ArmySquaredDistance(inCorner, inTile) ? inEnd : inCorner;
}
}  // namespace

uint8_t KDCPGetMovementFlag(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr && (inUnit.mUnitClass->mMovementDomain & kkdmdLand) != 0 ? 1 : 0;
}

KDCPIArmy::KDCPIArmy() { SetAreaKind(kkdaiakArmy); }

int32_t KDCPIArmy::Clear() {
  mPoints.Clear();
  mOutline.SetPoints({}, true);
  mAttackSum = 0;
  mInfluenceSum = 0;
  mJoinDistanceSquared = kJoinDistanceSquared;
  mMovementFlag = 1;
  return 0;
}

void KDCPIArmy::AddUnit(const KDComplexUnit& inUnit) {
  if (inUnit.mTileX == kArmyOffMap) return;
  const KDComplexUnit& theStanding = ArmyStanding(inUnit);
  const U2DPoint theTile{theStanding.mTileX, theStanding.mTileY};
  if (GetPointCount() == 0) {
    mTileBounds.SetToPoint(theTile);
    mMovementFlag = KDCPGetMovementFlag(theStanding);
  } else {
    mTileBounds.Extend(theTile);
  }
  AddPoints({theTile}, false);
  mInfluenceSum += KDGetPlayerClassValues(theStanding.mUnitClass).mInfluence;
  mAttackSum += theStanding.GetAttackDamage();
}

void KDCPIArmy::Absorb(const KDCPIArmy& inOther) {
  std::vector<U2DPoint> theTiles;
  inOther.AppendTiles(theTiles);
  AddPoints(theTiles, false);
  mInfluenceSum += inOther.mInfluenceSum;
  mAttackSum += inOther.mAttackSum;
}

bool KDCPIArmy::CanAcceptUnit(const KDComplexUnit& inUnit) const {
  const KDComplexUnit& theStanding = ArmyStanding(inUnit);
  if (GetPointCount() == 0) return true;
  if (KDCPGetMovementFlag(theStanding) != mMovementFlag) return false;
  const U2DPoint theTile{theStanding.mTileX, theStanding.mTileY};
  if (mTileBounds.Contains(theTile)) return true;
  return ArmySquaredDistance(GetNearestBorderPoint(theTile), theTile) <= mJoinDistanceSquared;
}

U2DPoint KDCPIArmy::GetNearestBorderPoint(const U2DPoint& inTile) const {
  const U2DRectangle& r = mTileBounds;
  // Corners in the order they are tried, each with its two neighbours.
  const U2DPoint theCorners[4] = {{r.mLeastX, r.mLeastY}, {r.mLeastX, r.mGreatestY},
                                  {r.mGreatestX, r.mLeastY}, {r.mGreatestX, r.mGreatestY}};
  size_t theBest = 0;
  for (size_t i = 1; i < 4; ++i) {
    if (ArmySquaredDistance(theCorners[i], inTile) < ArmySquaredDistance(theCorners[theBest], inTile)) theBest = i;
  }
  const U2DPoint& theCorner = theCorners[theBest];
  // The edge along y keeps the corner's x; the edge along x keeps its y.
  const U2DPoint theYEnd{theCorner.mX, theCorner.mY == r.mLeastY ? r.mGreatestY : r.mLeastY};
  const U2DPoint theXEnd{theCorner.mX == r.mLeastX ? r.mGreatestX : r.mLeastX, theCorner.mY};
  const U2DPoint theFirst = ArmyProjectOntoEdge(inTile, theCorner, theYEnd);
  const U2DPoint theSecond = ArmyProjectOntoEdge(inTile, theCorner, theXEnd);
  return ArmySquaredDistance(theFirst, inTile) < ArmySquaredDistance(theSecond, inTile) ? theFirst : theSecond;
}
