// Tile regions: rings, squares, circles, footprints, sweeps, wall lines and
// placement candidates, with the compass-direction helpers.
#include "kadrel/units/KDTileRegions.h"

#include <algorithm>
#include <cmath>

#include "engine/um/UMFastMath.h"
#include "engine/um/UMTypes.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/physics/RTSPhysics.h"

namespace {

// LetsPass lets units of this kind and the next through without asking whether they are passable
// or hidden.
constexpr int32_t kkdKindCitizen = 6;
constexpr int32_t kkdKindNavalCitizen = 22;
constexpr int32_t kkdClassWithPlacementFootprint = 52;


// Clamped to at least 1, so a unit without a class, or with a footprint size of 0, still covers
// its own tile.
int32_t FootprintOf(const KDUnit& inUnit) {
  return inUnit.mUnitClass != nullptr ? std::max(inUnit.mUnitClass->mFootprintSize, 1) : 1;
}

// Both upper bounds are exclusive and tiles are appended column by column, x outermost. Equal or
// reversed bounds append nothing.
void AppendRectangle(int32_t inX0, int32_t inX1, int32_t inY0, int32_t inY1, std::vector<U2DPoint>& ioTiles) {
  for (int32_t x = inX0; x < inX1; ++x) {
    for (int32_t y = inY0; y < inY1; ++y) ioTiles.push_back({x, y});
  }
}

/// The tiles ahead of the tile centre under the transformation's rotation.
void AppendTilesAhead(UMMatrix inTransformation, int32_t inX, int32_t inY, int32_t inSize,
                      std::vector<U2DPoint>& outTiles) {
  // The matrix is a by-value copy, so its translation can be replaced with the tile centre while
  // the caller's matrix stays intact. The samples lie 1, 2 and 3 footprints along the local +Y
  // axis. For size 2 at tile (10, 10) without rotation they fall at y 12.5, 14.5 and 16.5, giving
  // (10, 12), (10, 14) and (10, 16). The list always has three entries, which KDGetUnitTileBounds
  // relies on.
  outTiles.clear();
  inTransformation(3, 0) = static_cast<float>(inX) + 0.5f;
  inTransformation(3, 1) = static_cast<float>(inY) + 0.5f;
  inTransformation(3, 2) = 0.0f;
  for (int32_t k = 1; k <= 3; ++k) {
    const UMVector3 thePoint = UMVec3TransformCoord(UMVector3{0.0f, static_cast<float>(k * inSize), 0.0f},
                                                    inTransformation);
    // Floor, not a bare cast, because a cast truncates toward zero: -0.5 must land on tile -1, not
    // 0.
    outTiles.push_back({static_cast<int32_t>(std::floor(thePoint.x)), static_cast<int32_t>(std::floor(thePoint.y))});
  }
}

// Only the rotation matters to AppendTilesAhead, which overwrites the translation; a unit without
// a complex unit is turned by its yaw alone.
UMMatrix TransformationOf(const KDUnit& inUnit) {
  if (inUnit.mComplexUnit != nullptr) return inUnit.mComplexUnit->mModelTransformation;
  return UMMatrixRotationZ(inUnit.mYaw);
}

/// One synchronized draw as an integer of [low, high]; low while no
/// generator is installed.
int32_t SynchronizedInt(int32_t inLow, int32_t inHigh) {
  float theDraw = 0.0f;
  KDDrawSynchronizedRandom(theDraw);
  return RTSPhysics::RandomIntFromDraw(theDraw, inLow, inHigh);
}

// Anything standing there that is not a KDUnit lets the searcher pass, a null pointer included.
// Apart from the two exempt kinds, a unit without a complex unit blocks, and one with it must be
// both passable for the searcher and not hidden.
bool LetsPass(const RTSUnit* inStanding, const KDUnit& inSearcher) {
  const auto* theUnit = dynamic_cast<const KDUnit*>(inStanding);
  if (theUnit == nullptr) return true;
  if (theUnit->mUnitClass != nullptr &&
      (theUnit->mUnitClass->mKind == kkdKindCitizen || theUnit->mUnitClass->mKind == kkdKindNavalCitizen)) {
    return true;
  }
  if (theUnit->mComplexUnit == nullptr) return false;
  return theUnit->mComplexUnit->IsPassableFor(false, inSearcher.mComplexUnit) && !theUnit->IsHidden();
}

}  // namespace

// Lists the row at y + distance, then the two side columns in pairs, then the row at y - distance;
// the side loop leaves out the corners, so distance 1 gives 3 + 2 + 3 = 8 tiles. Distance 0 lists
// the centre twice, once per row, hence the minimum reserve of 2.
void KDGetTileRing(int32_t inX, int32_t inY, int32_t inDistance, std::vector<U2DPoint>& outTiles) {
  outTiles.clear();
  outTiles.reserve(static_cast<size_t>(std::max(8 * inDistance, 2)));
  for (int32_t x = inX - inDistance; x <= inX + inDistance; ++x) outTiles.push_back({x, inY + inDistance});
  for (int32_t y = inY + inDistance - 1; y >= inY - inDistance + 1; --y) {
    outTiles.push_back({inX - inDistance, y});
    outTiles.push_back({inX + inDistance, y});
  }
  for (int32_t x = inX - inDistance; x <= inX + inDistance; ++x) outTiles.push_back({x, inY - inDistance});
}

// Appends without clearing. Half size 1 gives 3 x 3 tiles with the far edge and 2 x 2 without it,
// from x - 1 to x. Half size 0 gives the centre tile with the far edge and nothing without it.
void KDGetTilesInSquare(int32_t inX, int32_t inY, int32_t inHalfSize, bool inIncludeFarEdge,
                        std::vector<U2DPoint>& ioTiles) {
  if (inHalfSize < 0) return;
  const int32_t theFar = inIncludeFarEdge ? inHalfSize : inHalfSize - 1;
  for (int32_t x = inX - inHalfSize; x <= inX + theFar; ++x) {
    for (int32_t y = inY - inHalfSize; y <= inY + theFar; ++y) ioTiles.push_back({x, y});
  }
}

// Uses the class's size unclamped, so a footprint of 0 adds no tile here, unlike in
// KDGetUnitTiles.
void KDGetClassFootprintTiles(const KDUnitClass& inClass, int32_t inX, int32_t inY, bool inClear,
                              std::vector<U2DPoint>& ioTiles) {
  if (inClear) ioTiles.clear();
  AppendRectangle(inX, inX + inClass.mFootprintSize, inY, inY + inClass.mFootprintSize, ioTiles);
}

// A null class answers false, so KDGetUnitTiles can pass a unit's class unchecked.
bool KDUnitClassIsBuildingInState1(KDUnitClass* inClass) {
  return inClass != nullptr && inClass->IsBuilding() && inClass->mTargetValues.mBuildingState == 1;
}

void KDGetUnitTiles(const KDUnit& inUnit, std::vector<U2DPoint>& ioTiles, bool inClear, bool inIgnoreBuildingBounds) {
  KDUnitClass* const theClass = inUnit.mUnitClass;
  if (theClass != nullptr && theClass->mKind == kkdKindChainGate) {
    if (inClear) ioTiles.clear();
    // A chain gate is represented by the tiles of its whole chain, whichever part is asked. The
    // walk goes back to the first part and then forward, so the links must end in null at both
    // ends or it would not finish.
    const KDComplexUnit* thePart = inUnit.mComplexUnit;
    if (thePart == nullptr) {
      ioTiles.push_back({inUnit.mTileX, inUnit.mTileY});
      return;
    }
    while (thePart->mTargetState.mPreviousChainPart != nullptr) thePart = thePart->mTargetState.mPreviousChainPart;
    for (; thePart != nullptr; thePart = thePart->mTargetState.mNextChainPart) {
      ioTiles.push_back({thePart->mTileX, thePart->mTileY});
    }
    return;
  }
  int32_t theX0 = inUnit.mTileX;
  int32_t theY0 = inUnit.mTileY;
  int32_t theX1 = theX0 + FootprintOf(inUnit);
  int32_t theY1 = theY0 + FootprintOf(inUnit);
  // A building in state 1 covers the whole rectangle out to its third tile ahead, unless the
  // caller asks for the plain footprint.
  if (!inIgnoreBuildingBounds && KDUnitClassIsBuildingInState1(theClass)) {
    KDGetUnitTileBounds(inUnit, theX0, theX1, theY0, theY1);
  }
  if (inClear) ioTiles.clear();
  AppendRectangle(theX0, theX1, theY0, theY1, ioTiles);
}

// Spans the footprint at the unit's tile and the one at its third tile ahead, the farthest
// sampled; upper bounds are exclusive. Size 2 at (10, 10) without rotation has its third tile at
// (10, 16), so x runs from 10 to 12 and y from 10 to 18. Min and max keep the bounds ordered when
// the unit faces toward lower coordinates.
void KDGetUnitTileBounds(const KDUnit& inUnit, int32_t& outX0, int32_t& outX1, int32_t& outY0, int32_t& outY1) {
  const int32_t theSize = FootprintOf(inUnit);
  std::vector<U2DPoint> theAhead;
  KDGetTilesAheadOfUnit(inUnit, theAhead);
  const U2DPoint theThird = theAhead.back();
  outX0 = std::min(inUnit.mTileX, theThird.mX);
  outY0 = std::min(inUnit.mTileY, theThird.mY);
  outX1 = std::max(inUnit.mTileX, theThird.mX) + theSize;
  outY1 = std::max(inUnit.mTileY, theThird.mY) + theSize;
}

// Appends without clearing. A radius of 1 or less, negative included, gives just the rounded tile.
// Otherwise distance is measured to a tile's integer coordinates, not its centre: around (5, 5)
// with radius 1.5 the limit is 2.25, so diagonal neighbours at squared distance 2 are in and tiles
// two away, at 4, are out.
void KDGetTilesInCircle(float inX, float inY, float inRadius, std::vector<U2DPoint>& ioTiles) {
  if (inRadius <= 1.0f) {
    ioTiles.push_back({KDRoundHalfUp(inX), KDRoundHalfUp(inY)});
    return;
  }
  const float theLimit = inRadius * inRadius;
  const auto theX1 = static_cast<int32_t>(std::ceil(inX + inRadius));
  const auto theY1 = static_cast<int32_t>(std::ceil(inY + inRadius));
  for (auto x = static_cast<int32_t>(std::floor(inX - inRadius)); x <= theX1; ++x) {
    for (auto y = static_cast<int32_t>(std::floor(inY - inRadius)); y <= theY1; ++y) {
      const float theDx = inX - static_cast<float>(x);
      const float theDy = inY - static_cast<float>(y);
      if (theDx * theDx + theDy * theDy <= theLimit) ioTiles.push_back({x, y});
    }
  }
}

// The size is not clamped here: a footprint of 0 yields the unit's own tile three times.
void KDGetTilesAheadOfUnit(const KDUnit& inUnit, std::vector<U2DPoint>& outTiles) {
  const int32_t theSize = inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mFootprintSize : 1;
  AppendTilesAhead(TransformationOf(inUnit), inUnit.mTileX, inUnit.mTileY, theSize, outTiles);
}

void KDGetTilesAheadOfTile(const KDUnitClass& inClass, int32_t inX, int32_t inY, float inYaw,
                           std::vector<U2DPoint>& outTiles) {
  AppendTilesAhead(UMMatrixRotationZ(inYaw), inX, inY, inClass.mFootprintSize, outTiles);
}

// Casts rays from the rounded origin to points on the arc, stepping through inSteps + 1 angles
// with both end angles included. The rays get connector tiles, so consecutive tiles of a ray share
// an edge.
void KDGetTilesInSweep(float inX, float inY, float inLength, float inStartAngle, float inEndAngle, int32_t inSteps,
                       std::vector<U2DPoint>& ioTiles) {
  const U2DPoint theOrigin{KDRoundHalfUp(inX), KDRoundHalfUp(inY)};
  // No steps walks the start angle alone instead of dividing by zero.
  const int32_t theSteps = std::max(inSteps, 0);
  const float theStep = theSteps > 0 ? (inEndAngle - inStartAngle) / static_cast<float>(theSteps) : 0.0f;
  U2DPoint theLastEnd{0, 0};
  std::vector<U2DPoint> theLine;
  float theAngle = inStartAngle;
  for (int32_t i = 0; i <= theSteps; ++i, theAngle += theStep) {
    // Angle zero takes a cosine of exactly 1 instead of calling the fast cosine.
    const float theCos = theAngle == 0.0f ? 1.0f : UMFastCosFullFunction(theAngle);
    const float theEndX = static_cast<float>(theOrigin.mX) + inLength * theCos;
    const float theEndY = static_cast<float>(theOrigin.mY) + inLength * UMFastSinFullFunction(theAngle);
    const U2DPoint theEnd{KDRoundHalfUp(theEndX), KDRoundHalfUp(theEndY)};
    if (theEnd.mX == theLastEnd.mX || theEnd.mY == theLastEnd.mY) continue;
    theLastEnd = theEnd;
    KDGetTileLine(theOrigin, theEnd, theLine, true, false);
    ioTiles.insert(ioTiles.end(), theLine.begin(), theLine.end());
  }
  // Rays share tiles near the origin, and std::unique drops only adjacent repeats, so the sort has
  // to come first. It covers the whole list, so tiles the caller had already put in are reordered
  // and deduplicated too.
  std::sort(ioTiles.begin(), ioTiles.end(), [](const U2DPoint& inA, const U2DPoint& inB) {
    return inA.mY != inB.mY ? inA.mY < inB.mY : inA.mX > inB.mX;
  });
  ioTiles.erase(std::unique(ioTiles.begin(), ioTiles.end()), ioTiles.end());
}

// Continues past B in steps of B - A until a tile has no matching living unit; A and B themselves
// are not added. With A (3, 4) and B (4, 4), units on (5, 4) and (6, 4) but not (7, 4) add those
// two tiles.
void KDCollectTilesAlongUnitLine(const U2DPoint& inA, const U2DPoint& inB, const KDPlayer* inPlayer, int32_t inClassID,
                                 std::vector<U2DPoint>& ioTiles) {
  const U2DPoint theStep{inB.mX - inA.mX, inB.mY - inA.mY};
  // Equal ends give no direction: stepping by zero would never leave B.
  if (theStep.mX == 0 && theStep.mY == 0) return;
  U2DPoint theTile{inB.mX + theStep.mX, inB.mY + theStep.mY};
  while (KDFindLivingUnitOfClassAndOwnerOnTile(theTile, inPlayer, inClassID) != nullptr) {
    // Inserting at the front puts the farthest tile first and keeps the caller's earlier tiles
    // behind the new ones.
    ioTiles.insert(ioTiles.begin(), theTile);
    theTile.mX += theStep.mX;
    theTile.mY += theStep.mY;
  }
}

void KDGetWallLineTiles(const U2DPoint& inA, const U2DPoint& inB, std::vector<U2DPoint>& outTiles) {
  outTiles.clear();
  if (inA == inB) {
    outTiles.push_back(inA);
    return;
  }
  KDGetTileLine(inA, inB, outTiles, true, true);
  KDPruneWallTileList(outTiles);
  KDRemoveConsecutiveDuplicateTiles(outTiles);
}

// Each extra unit of distance moves the square's corner out by one tile and widens its side by
// two: size 2 at distance 1 gives side 2 at (x, y), at distance 2 side 4 at (x - 1, y - 1). Below
// distance 1 the given tile is the only candidate.
void KDGetPlacementCandidateTiles(int32_t inX, int32_t inY, int32_t inSize, int32_t inDistance, bool inForceCorners,
                                  std::vector<U2DPoint>& outTiles) {
  outTiles.clear();
  if (inDistance < 1) {
    outTiles.push_back({inX, inY});
  } else {
    const int32_t theSide = inSize + 2 * inDistance - 2;
    const int32_t theCornerX = inX - inDistance + 1;
    const int32_t theCornerY = inY - inDistance + 1;
    std::vector<U2DPoint> theRing;
    std::vector<U2DPoint> theCorners;
    KDGetTilesAroundSquare(theCornerX, theCornerY, theSide, theRing);
    KDGetCornerTilesOfSquare(inForceCorners, theCornerX, theCornerY, theSide, theCorners);
    theRing.insert(theRing.end(), theCorners.begin(), theCorners.end());
    // Fixed visiting orders, each naming every index once. They index the ring followed by its
    // corners, so they depend on the order in which the two helpers list their tiles. Lists of
    // other sizes keep their order.
    static constexpr size_t kTwelve[12] = {4, 6, 10, 1, 3, 11, 7, 5, 9, 2, 0, 8};
    static constexpr size_t kNine[9] = {8, 2, 6, 1, 7, 3, 5, 0, 4};
    if (theRing.size() == 12) {
      for (size_t theIndex : kTwelve) outTiles.push_back(theRing[theIndex]);
    } else if (theRing.size() == 8) {
      // The given tile becomes entry 8, which kNine visits first.
      theRing.push_back({inX, inY});
      for (size_t theIndex : kNine) outTiles.push_back(theRing[theIndex]);
    } else {
      outTiles = std::move(theRing);
    }
  }
  // Filtering comes last because the orders above are chosen by the list's size; dropping tiles
  // earlier would pick another branch or shift the indices.
  KDRemoveInvalidOrEdgeTiles(outTiles);
}

// Appends the surrounding tiles whose standing units all let this unit pass; a tile with no units
// is free and one off the map is skipped. A size 2 unit at (10, 10) asks for the square at (9, 9)
// with side 4.
void KDGetFreeTilesAroundUnit(const KDUnit& inUnit, std::vector<U2DPoint>& ioTiles) {
  const RTSMap* theMap = gWorld.mMap;
  if (theMap == nullptr) return;
  std::vector<U2DPoint> theCandidates;
  KDGetTilesAroundSquareWithCorners(false, inUnit.mTileX - 1, inUnit.mTileY - 1, FootprintOf(inUnit) + 2, theCandidates,
                                    false);
  for (const U2DPoint& theCandidate : theCandidates) {
    const RTSTile* theTile = theMap->GetTile(theCandidate.mX, theCandidate.mY);
    if (theTile == nullptr) continue;
    bool theFree = true;
    for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr && theFree; theNode = theNode->mNext) {
      theFree = LetsPass(theNode->mUnit, inUnit);
    }
    if (theFree) ioTiles.push_back(theCandidate);
  }
}

// Without a map every tile is removed. The null check precedes the edge query, so the mesh is
// asked only about tiles that exist.
void KDRemoveInvalidOrEdgeTiles(std::vector<U2DPoint>& ioTiles) {
  const RTSMap* theMap = gWorld.mMap;
  std::erase_if(ioTiles, [theMap](const U2DPoint& inTile) {
    return theMap == nullptr || theMap->GetTile(inTile.mX, inTile.mY) == nullptr ||
           theMap->GetTerrainMesh().GetIsEdgeTile(inTile.mX, inTile.mY);
  });
}

// Collapses runs only: A, A, B, A becomes A, B, A.
void KDRemoveConsecutiveDuplicateTiles(std::vector<U2DPoint>& ioTiles) {
  U2DPoint thePrevious{1000, 1000};
  // The previous tile is captured by reference, so copies of the predicate made by the algorithm
  // share one state.
  std::erase_if(ioTiles, [&thePrevious](const U2DPoint& inTile) {
    if (inTile == thePrevious) return true;
    thePrevious = inTile;
    return false;
  });
}

// Moves the rounded tile and puts the signed remainder back, keeping the position within the tile.
// For example 7.75 splits into 8 and -0.25, and a shift of 3 tiles gives 10.75.
GE2DPoint KDOffsetPointByDirection(const GE2DPoint& inPoint, int32_t inCode, int32_t inDistance) {
  const int32_t theX = KDRoundHalfUp(inPoint.x);
  const int32_t theY = KDRoundHalfUp(inPoint.y);
  const float theFractionX = inPoint.x - static_cast<float>(theX);
  const float theFractionY = inPoint.y - static_cast<float>(theY);
  int32_t theNewX = theX;
  int32_t theNewY = theY;
  KDOffsetTileByDirection(theX, theY, theNewX, theNewY, inCode, inDistance);
  return GE2DPoint{static_cast<float>(theNewX) + theFractionX, static_cast<float>(theNewY) + theFractionY};
}

// Codes here run from 1 to 8, unlike the 0 to 7 of KDRotateDirectionCode; others return the tile
// unchanged. Diagonals move two tiles on both axes: code 1 takes (10, 10) to (8, 12).
U2DPoint KDOffsetTileTwoSteps(const U2DPoint& inTile, int32_t inCode) {
  static constexpr int32_t kSteps[8][2] = {{-2, 2}, {0, 2}, {2, 2}, {-2, 0}, {2, 0}, {-2, -2}, {0, -2}, {2, -2}};
  if (inCode < 1 || inCode > 8) return inTile;
  return {inTile.mX + kSteps[inCode - 1][0], inTile.mY + kSteps[inCode - 1][1]};
}

// Each step is one table lookup along the cycle 0, 1, 2, 3, 7, 6, 5, 4 and back to 0; the backward
// table is its exact inverse. Two forward steps from 3 give 7, then 6. The range check also
// protects the table index, and zero or negative steps change nothing.
int32_t KDRotateDirectionCode(int32_t inCode, int32_t inSteps, bool inReverse) {
  static constexpr int32_t kForward[8] = {1, 2, 3, 7, 0, 4, 5, 6};
  static constexpr int32_t kBackward[8] = {4, 0, 1, 2, 5, 6, 7, 3};
  if (inCode < 0 || inCode > 7) return inCode;
  for (int32_t i = 0; i < inSteps; ++i) inCode = inReverse ? kBackward[inCode] : kForward[inCode];
  return inCode;
}

int32_t KDChooseRandomFleeDirection(int32_t inCode, int32_t inSpread) {
  // Both draws are made before the early return, so each call uses the same number of synchronized
  // draws whatever the outcome. Making the second conditional would shift the sequence for later
  // draws.
  const int32_t theOffset = SynchronizedInt(0, 2 * inSpread + 1);
  const int32_t theSense = SynchronizedInt(0, 1);
  // Four of the eight steps is a half turn, and the spread widens the choice around it. With
  // spread 1 and offset 1 the turn is 4, taking code 0 to 7 in either sense.
  const int32_t theTurn = theOffset + 4 - inSpread;
  if (theTurn == 0) return inCode;
  return KDRotateDirectionCode(inCode, theTurn % 8, theSense != 0);
}

// outSize reports the class's own size, or 0 without the class, while the result uses a side of at
// least 3: size 0 returns 8, size 5 returns 24.
int32_t KDGetClass52Footprint(int32_t& outSize) {
  const KDUnitClass* theClass = KDGetUnitClass(kkdClassWithPlacementFootprint);
  outSize = theClass != nullptr ? theClass->mFootprintSize : 0;
  const int32_t theSide = std::max(outSize, 3);
  return theSide * theSide - 1;
}
