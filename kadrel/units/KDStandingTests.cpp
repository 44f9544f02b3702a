// Whether a unit may occupy a tile or a point, and the scan of a tile for a
// free standing point.
#include "kadrel/units/KDStandingTests.h"

#include <algorithm>
#include <cmath>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDFindObjectScreens.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {
/// Movement-domain bits the test reads.
constexpr uint8_t kReachesEverywhere = kkdmdAir;  // bit 0
constexpr uint8_t kKeepsToWater = kkdmdWater;     // bit 2
/// Water states of a ship that a tile's weight admits or refuses.
constexpr int32_t kWaterStateShallow = 0;
constexpr int32_t kWaterStateDeep = 3;
constexpr int32_t kTreeResourceType = 3;
constexpr int32_t kMobileBuildingKind = 31;
constexpr int32_t kFallenClassID = 1514;       ///< may stand among units below 0 hit points
constexpr int32_t kAlwaysObstacleClassID = 240;
constexpr int32_t kGathererClassID = 878;
constexpr int32_t kGatherSpotClassID = 1107;
constexpr uint32_t kTreeTerrain = 14;          ///< the upgrade record's forest bit
constexpr uint32_t kAbilityIgnoresOthers = 53;
constexpr int32_t kGatherGoalType = 6;

bool IsTree(const KDUnitClass* inClass) { return inClass != nullptr && inClass->mResourceType == kTreeResourceType; }

bool IsFlyingClass(KDUnitClass* inClass, const KDUnit* inUnit) { return inClass != nullptr && inClass->IsFlying(inUnit); }

/// The mover may walk through a standing forest.
bool WalksThroughForest(const KDComplexUnit* inMover, KDUnitClass* inMoverClass) {
  if (inMover != nullptr) {
    if (inMover->mTreePassage != 0) return true;
    if (inMover->mClassUpgrade != nullptr && ((inMover->mClassUpgrade->mFlagWord >> kTreeTerrain) & 1u) != 0) return true;
  }
  // Citizens walk forests when their owner has the forest-walking ability;
  // the player record does not carry that ability yet, so none does.
  (void)inMoverClass;
  return false;
}

// Null both without a map and where the map has no such tile, so one test by the caller covers
// both cases.
const RTSTile* MapTile(int32_t inX, int32_t inY) {
  const RTSMap* theMap = gWorld.mMap;
  return theMap != nullptr ? theMap->GetTile(inX, inY) : nullptr;
}

// Uses the map unchecked: callers must first have got a tile from MapTile, which proves that there
// is a map.
bool IsEdgeTile(int32_t inX, int32_t inY) { return gWorld.mMap->GetTerrainMesh().GetIsEdgeTile(inX, inY); }

bool ClassUsesTerrain(KDUnitClass* inClass, const KDUnit* inUnit, const RTSTile& inTile) {
  const int32_t theTerrain = inTile.GetTerrainType();
  // A negative terrain type is refused before the cast, which would turn -1 into 4294967295 and
  // ask for a capability of that number.
  return theTerrain >= 0 && inClass->HasCapability(inUnit, static_cast<uint32_t>(theTerrain));
}

bool AllGiveClearance(const std::vector<KDUnit*>& inUnits, const KDComplexUnit* inMover, KDUnitClass* inClass,
                      const KDPlayer* inOwner, const GE2DPoint& inPoint) {
  // An empty list passes and null entries are skipped; one unit without clearance is enough to
  // refuse the point.
  return std::all_of(inUnits.begin(), inUnits.end(), [&](const KDUnit* inOther) {
    return inOther == nullptr || KDHasClearance(inMover, inClass, *inOther, inOwner, inPoint);
  });
}
}  // namespace

bool KDCanUnitStandOnTile(const U2DPoint& inTile, const KDComplexUnit* inUnit, bool inIgnoreUnits) {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return false;
  KDUnitClass* theClass = inUnit->mUnitClass;
  // The tile is looked up first: off the map nobody stands, whatever the
  // class may reach.
  const RTSTile* theTile = MapTile(inTile.mX, inTile.mY);
  if (theTile == nullptr) return false;
  const bool theFlying = theClass->IsFlying(inUnit);
  // A class with the air bit whose unit is not flying is accepted on any map tile, ahead of the
  // edge, terrain and unit tests. A flying unit must still pass the edge and terrain tests, and
  // skips only those for water and other units.
  if ((theClass->mMovementDomain & kReachesEverywhere) != 0 && !theFlying) return true;
  if (IsEdgeTile(inTile.mX, inTile.mY)) return false;
  if (!ClassUsesTerrain(theClass, inUnit, *theTile)) return false;
  if (theFlying) return true;
  if ((theClass->mMovementDomain & kKeepsToWater) != 0) {
    const int8_t theWeight = gContinentManager.GetTileWeight(inTile.mX, inTile.mY);
    // The sign of the weight decides: a negative tile admits only water state 0, a positive one
    // refuses only state 3, and 0 admits every state. A unit in state 2 is thus refused at -1 and
    // admitted at 1.
    if (theWeight < 0 && inUnit->mWaterMode != kWaterStateShallow) return false;
    if (theWeight > 0 && inUnit->mWaterMode == kWaterStateDeep) return false;
  }
  if (inIgnoreUnits) return true;
  for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
    // A unit never stands in its own way.
    const auto* theOther = dynamic_cast<const KDUnit*>(theNode->mUnit);
    if (theOther == nullptr || theOther->mComplexUnit == nullptr || theOther->mComplexUnit == inUnit) continue;
    if (!theOther->mComplexUnit->IsPassableFor(false, inUnit)) return false;
  }
  return true;
}

// Decides in stages. Ordinary living blockers on the mover's own layer, ground or air, are
// measured by their distance to inPoint. Trees with resources left depend only on whether the
// mover may cross forest. The rest block as a whole, whatever the distance, unless they are no
// obstacle or can be passed. inMover may be null when only a class is tested.
bool KDHasClearance(const KDComplexUnit* inMover, KDUnitClass* inMoverClass, const KDUnit& inOther,
                    const KDPlayer* inOwner, const GE2DPoint& inPoint) {
  KDUnitClass* theOtherClass = inOther.mUnitClass;
  if (inMoverClass == nullptr || theOtherClass == nullptr) return true;
  const bool theIsMover = inMover != nullptr && &inOther == static_cast<const KDUnit*>(inMover);
  const float theMoverSize = inMoverClass->GetScaledRate(false);
  const bool theMoverFlies = IsFlyingClass(inMoverClass, inMover);
  const bool theOtherFlies = IsFlyingClass(theOtherClass, &inOther);
  // At exactly 0 hit points a unit is not alive here. Below 0 it still counts for a mover of class
  // 1514, which is then measured against it by distance; for other movers it goes on to the later
  // tests.
  const bool theAlive = inOther.mHitPoints > 0 || (inOther.mHitPoints < 0 && inMoverClass->mClassID == kFallenClassID);
  // A unit that fails one of these conditions is not cleared by that, but handed to the tests
  // below. A ground mover larger than 2.0 always takes that way, so distance plays no part for it.
  const bool theGeometric = theAlive && (!theOtherClass->IsBuilding() || theOtherClass->mKind == kMobileBuildingKind) &&
                            (theMoverSize <= 2.0f || theMoverFlies) && !theIsMover && theOtherClass->mPassThrough == 0 &&
                            theMoverFlies == theOtherFlies &&
                            (theOtherClass->mBlockingFlag != 0 || theOtherClass->mBlockingFlagB != 0) &&
                            !IsTree(theOtherClass);
  if (theGeometric) {
    const GE3DPoint theAt = inOther.GetPosition();
    const float theDX = theAt.x - inPoint.x, theDY = theAt.y - inPoint.y;
    const float theDistanceSquared = theDX * theDX + theDY * theDY;
    const float theHalf = (theOtherClass->GetScaledRate(false) + theMoverSize) * 0.5f;
    // Half the summed sizes is the distance to keep, with a slack that grows with the mover. For
    // two units of size 1 the limit is 1 squared: a squared distance of 0.95 passes, since 1 is
    // not above 1.05, while 0.8 fails against 0.9.
    return !(theHalf * theHalf > theDistanceSquared + 0.1f * theMoverSize);
  }
  if (IsTree(theOtherClass) && inOther.mResourceAmount > 0) return WalksThroughForest(inMover, inMoverClass);
  if (theIsMover) return true;
  const bool theRefuses = inOther.mComplexUnit != nullptr && !inOther.mComplexUnit->IsPassableFor(false, inMover);
  // Being hidden makes a unit an obstacle only when it belongs to inOwner; without an owner it has
  // no effect here.
  const bool theObstacle = theRefuses || (inOther.IsHidden() && inOwner != nullptr && inOther.GetOwner() == inOwner) ||
                           theOtherClass->mClassID == kAlwaysObstacleClassID ||
                           theOtherClass->mKind == kMobileBuildingKind;
  if (!theObstacle) return true;
  // Even an obstacle leaves the point free when its class can be passed through or carries flag
  // 53, or when exactly one of the two flies.
  return theOtherClass->mPassThrough != 0 || theOtherClass->TestFlag(kAbilityIgnoresOthers) ||
         theMoverFlies != theOtherFlies;
}

bool KDCanUnitStandAtPoint(const GE2DPoint& inPoint, const KDComplexUnit* inUnit, KDUnitClass* inClass,
                           const KDPlayer* inOwner, const std::vector<KDUnit*>* inExtraUnits) {
  // The unit's own class takes precedence over inClass, the reverse of KDFindStandingPointOnTile;
  // inClass and inOwner serve only a test without a unit.
  KDUnitClass* theClass = inUnit != nullptr ? inUnit->mUnitClass : inClass;
  if (theClass == nullptr) return false;
  // Tiles are centred on whole coordinates, so tile 3 reaches from 2.5 up to, but not including,
  // 3.5. The floor matters below zero: -0.7 gives tile -1, while the cast alone would cut -0.2 to
  // 0.
  const int32_t theX = static_cast<int32_t>(std::floor(inPoint.x + 0.5f));
  const int32_t theY = static_cast<int32_t>(std::floor(inPoint.y + 0.5f));
  const RTSTile* theTile = MapTile(theX, theY);
  if (theTile == nullptr || IsEdgeTile(theX, theY)) return false;
  // A real unit gets the full tile test, while a class alone is asked only about the terrain. That
  // is why the edge test stands above, where it covers both.
  if (inUnit != nullptr ? !KDCanUnitStandOnTile({theX, theY}, inUnit) : !ClassUsesTerrain(theClass, nullptr, *theTile)) {
    return false;
  }
  const KDPlayer* theOwner = inUnit != nullptr ? inUnit->GetOwner() : inOwner;
  std::vector<KDUnit*> theNear;
  KDCollectUnitsOnTilesInCircle(inPoint.x, inPoint.y, 1.0f, theNear);
  if (!AllGiveClearance(theNear, inUnit, theClass, theOwner, inPoint)) return false;
  // Positions an active group has given out come with the groups.
  return inExtraUnits == nullptr || AllGiveClearance(*inExtraUnits, inUnit, theClass, theOwner, inPoint);
}

namespace {
enum class ScanCount : uint8_t { kLine, kOne, kGrid };
struct ScanCell {
  char mStartX, mStartY;  ///< 'L' or 'H'
  char mStep;             ///< '+' / '-' along x ('x','X'), y ('y','Y'), '0' none, 'h' half along y
  ScanCount mCount;
};
constexpr ScanCell G{'L', 'L', 'y', ScanCount::kGrid};
// The names spell the fields: start along x, start along y, the axis with p for plus or m for
// minus, and a final 1 when a single point is tried. LHxp starts low in x and high in y and moves
// up along x.
constexpr ScanCell HLyp1{'H', 'L', 'y', ScanCount::kOne}, HLxm{'H', 'L', 'X', ScanCount::kLine};
constexpr ScanCell HLym{'H', 'L', 'Y', ScanCount::kLine}, LLh1{'L', 'L', 'h', ScanCount::kOne};
constexpr ScanCell HHym{'H', 'H', 'Y', ScanCount::kLine}, LLyp{'L', 'L', 'y', ScanCount::kLine};
constexpr ScanCell HH01{'H', 'H', '0', ScanCount::kOne}, LHxp{'L', 'H', 'x', ScanCount::kLine};
constexpr ScanCell LHym1{'L', 'H', 'Y', ScanCount::kOne};
/// Rows dy = 4 down to -4, columns dx = -3 to 4: the scan starts on the side
/// that faces the reference tile.
constexpr ScanCell kScanTable[9][8] = {
    {HLyp1, HLxm, HLym, HLxm, HLxm, HLxm, HLxm, LLh1},
    {HHym, HLyp1, HLym, HLxm, HLxm, HLxm, LLh1, LLyp},
    {HHym, HHym, HLym, HLxm, HLxm, LLh1, LLyp, LLyp},
    {HHym, HHym, HLym, HLxm, LLh1, LLyp, LLyp, LLyp},
    {HHym, HHym, HHym, G, LLyp, LLyp, LLyp, LLyp},
    {HHym, HHym, HH01, LHxp, LHxp, LHxp, LHxp, LHxp},
    {HHym, HH01, LHxp, LHxp, LHxp, LHxp, LHym1, LLyp},
    {HH01, LHxp, LHxp, LHxp, LHxp, LHxp, LHxp, LHym1},
    {G, G, LHxp, G, G, G, G, G},
};
}  // namespace

// Turns the spacing and the tile's offset from the reference tile into a start, a step and a
// number of points. inSpacing must be above 0, and above 1 the computed counts drop to 0, so
// KDFindStandingPointOnTile keeps it within that range. A spacing of 0.5 gives start offsets of
// -0.25 and 0.25 and two points per axis.
KDTileScanPattern KDGetTileScanPattern(float inSpacing, int32_t inFootprint, int32_t inDX, int32_t inDY,
                                       bool inFullGrid) {
  const float theHalf = inSpacing / 2.0f;
  const float theLow = theHalf - 0.5f, theHigh = 0.5f - theHalf;
  // The two counts can differ and must not be merged: for 0.1f the float quotient rounds to 10,
  // while the double one, just under 10, is cut to 9. Grid cells use theM, the others theN.
  const int32_t theN = static_cast<int32_t>(static_cast<float>(1.0f / inSpacing));
  const int32_t theM = static_cast<int32_t>(1.0 / static_cast<double>(inSpacing));
  ScanCell theCell = G;
  // The offset (1, 0), one tile to the right of the reference, reads row 4, column 4 and starts
  // low in x, on the side next to the reference. Offsets outside the table keep the grid.
  if (inDX >= -3 && inDX <= 4 && inDY >= -4 && inDY <= 4) theCell = kScanTable[4 - inDY][inDX + 3];
  KDTileScanPattern thePattern;
  thePattern.mStartX = theCell.mStartX == 'H' ? theHigh : theLow;
  thePattern.mStartY = theCell.mStartY == 'H' ? theHigh : theLow;
  switch (theCell.mStep) {
    case 'x': thePattern.mStepX = inSpacing; break;
    case 'X': thePattern.mStepX = -inSpacing; break;
    case 'y': thePattern.mStepY = inSpacing; break;
    case 'Y': thePattern.mStepY = -inSpacing; break;
    case 'h': thePattern.mStepY = theHalf; break;
    default: break;
  }
  // For a footprint of 2 these are the offsets (2, -1) and (-1, 2). They get a single point even
  // with inFullGrid; only a grid cell in the table comes before this rule.
  const bool theFootprintCorner = inFootprint >= 1 && inFootprint <= 4 &&
                                  ((inDX == inFootprint && inDY == -1) || (inDX == -1 && inDY == inFootprint));
  if (theCell.mCount == ScanCount::kGrid) {
    thePattern.mCount = theM * theM;
  } else if (theFootprintCorner) {
    thePattern.mCount = 1;
  } else if (inFullGrid) {
    thePattern.mCount = theN * theN;
  } else {
    thePattern.mCount = theCell.mCount == ScanCount::kLine ? theN : 1;
  }
  return thePattern;
}

namespace {
/// The units a point on the tile must keep clear of.
void CollectUnitsToKeepClearOf(const KDComplexUnit* inUnit, const KDUnitClass& inClass, float inSpacing,
                               int32_t inTileX, int32_t inTileY, std::vector<KDUnit*>& outUnits) {
  outUnits.clear();
  if (inClass.mClassID == kGathererClassID) {
    KDCollectUnitsOnTile(inTileX, inTileY, outUnits, true);
    const KDUnitGoal* theGoal = inUnit != nullptr ? inUnit->mCurrentGoal : nullptr;
    const bool theGathering = theGoal != nullptr && theGoal->mGoalType == kGatherGoalType &&
                              (inUnit->GetActionID() == 4023 || inUnit->GetActionID() == 8000);
    // Only a gatherer at work must also keep clear of the living units of class 1107 in the square
    // around the tile.
    if (!theGathering) return;
    std::vector<U2DPoint> theSquare;
    KDGetTilesInSquare(inTileX, inTileY, 1, true, theSquare);
    for (const U2DPoint& theTile : theSquare) {
      if (KDUnit* theSpot = KDFindLivingUnitOfClassOnTile(theTile, kGatherSpotClassID)) outUnits.push_back(theSpot);
    }
    return;
  }
  // A unit no wider than a tile is tested against the units of that tile. A larger one reaches
  // over the border, so units within 1.5 of the centre are collected as well.
  if (inSpacing <= 1.0f) {
    KDCollectUnitsOnTile(inTileX, inTileY, outUnits, true);
    return;
  }
  KDCollectUnitsOnTilesInCircle(static_cast<float>(inTileX), static_cast<float>(inTileY), 1.5f, outUnits);
  KDCollectUnitsOnTile(inTileX, inTileY, outUnits, false);
}

/// Wraps an offset back into the tile.
float WrapIntoTile(float inOffset) {
  while (inOffset > 0.5f) inOffset -= 1.0f;
  while (inOffset < -0.5f) inOffset += 1.0f;
  return inOffset;
}
}  // namespace

bool KDFindStandingPointOnTile(const KDComplexUnit* inUnit, KDUnitClass* inClass, const KDPlayer* inPlayer,
                               int32_t inRefX, int32_t inRefY, int32_t inFootprint, int32_t inTileX, int32_t inTileY,
                               bool inFullGrid, GE2DPoint& outPoint, const std::vector<KDUnit*>* inExtraUnits,
                               float inSpacing) {
  KDUnitClass* theClass = inClass != nullptr ? inClass : (inUnit != nullptr ? inUnit->mUnitClass : nullptr);
  if (theClass == nullptr) return false;
  float theSpacing = inSpacing != 0.0f ? inSpacing : theClass->GetScaledRate(false);
  if (theClass->mClassID == kGathererClassID && inUnit == nullptr) {
    // Without a unit, twice the class's size is used, but at most half a tile: a size of 0.2 gives
    // 0.4 and a size of 0.3 gives 0.5.
    theSpacing = std::min(2.0f * theClass->GetScaledRate(false), 0.5f);
  }
  // A class without size has no scan step: its one point is the centre.
  if (!(theSpacing > 0.0f)) theSpacing = 1.0f;
  std::vector<KDUnit*> theUnits;
  CollectUnitsToKeepClearOf(inUnit, *theClass, theSpacing, inTileX, inTileY, theUnits);
  // The scan spacing is capped at 1 so that a large class still gets one point, the tile's centre.
  // The collection above was given the uncapped size, which decides how far it looks.
  const KDTileScanPattern thePattern = KDGetTileScanPattern(std::min(theSpacing, 1.0f), inFootprint,
                                                            inTileX - inRefX, inTileY - inRefY, inFullGrid);
  float theCX = thePattern.mStartX, theCY = thePattern.mStartY;
  // A grid with spacing 0.5 starts at (-0.25, -0.25) and tries (-0.25, 0.25) next. The following
  // step in y would reach 0.75, so y returns to its start and x moves on, giving (0.25, -0.25) and
  // (0.25, 0.25).
  for (int32_t k = 0; k < thePattern.mCount; ++k) {
    outPoint = GE2DPoint(static_cast<float>(inTileX) + theCX, static_cast<float>(inTileY) + theCY);
    // Positions an active group has given out come with the groups.
    if (AllGiveClearance(theUnits, inUnit, theClass, inPlayer, outPoint) &&
        (inExtraUnits == nullptr || AllGiveClearance(*inExtraUnits, inUnit, theClass, inPlayer, outPoint))) {
      return true;
    }
    const float theT = theCY + thePattern.mStepY;
    if (theT > 0.5f) {
      theCY = thePattern.mStartY;
      theCX += thePattern.mStepY;
    } else {
      const float theU = theCX + thePattern.mStepX;
      if (theU > 0.5f) {
        theCX = thePattern.mStartX;
        theCY += thePattern.mStepX;
      } else {
        theCX = theU;
        theCY = theT;
      }
    }
    theCX = WrapIntoTile(theCX);
    theCY = WrapIntoTile(theCY);
  }
  // outPoint now holds the last point tried, so after false it must not be read as a result.
  return false;
}

// Despite its name, inExcluded is handed on as the extra units the point must keep clear of, not
// as units to ignore.
bool KDTestPlacementAt(const KDComplexUnit* inUnit, KDUnitClass* inClass, const KDPlayer* inPlayer, int32_t inRefX,
                       int32_t inRefY, int32_t inFootprint, int32_t inTileX, int32_t inTileY, bool inFullGrid,
                       GE2DPoint& outPoint, const std::vector<KDUnit*>* inExcluded, float inSpacing) {
  // Restricting zones come with the zone effects; no point is restricted yet.
  return KDFindStandingPointOnTile(inUnit, inClass, inPlayer, inRefX, inRefY, inFootprint, inTileX, inTileY,
                                   inFullGrid, outPoint, inExcluded, inSpacing);
}

namespace {
constexpr float kLargeSpacing = 0.6f;
constexpr uint32_t kWaterCapability = 1;

/// Whether the candidate's continent is one the passenger reaches from the
/// transport's. A map the analysis has not divided has no continents.
bool IsContinentReachable(const KDComplexUnit& inPassenger, const KDUnit& inTransport, const U2DPoint& inTile) {
  if (gContinentManager.GetMap() != gWorld.mMap) return true;
  // The map exists here because KDCanUnloadAtAnyTile first asks KDCanUnitStandOnTile, which
  // refuses without one. A transport off the map has no continent to start from, so the tile is
  // accepted.
  if (gWorld.mMap->GetTile(inTransport.mTileX, inTransport.mTileY) == nullptr) return true;
  const KDAIContinent* const theFrom = gContinentManager.GetContinentAtTile(inTransport.mTileX, inTransport.mTileY);
  const KDAIContinent* const theTo = gContinentManager.GetContinentAtTile(inTile.mX, inTile.mY);
  return theFrom == theTo || gContinentManager.AreContinentsLinkedForUnit(&inPassenger, theFrom, theTo);
}
}  // namespace

// The first tile that passes wins, so the order of inTiles is the order of preference. The scan
// takes the transport's tile as its reference and so starts on the side facing it. outPoint may
// have been overwritten even when the result is false.
bool KDCanUnloadAtAnyTile(const std::vector<U2DPoint>& inTiles, const KDComplexUnit& inPassenger,
                          const KDUnit& inTransport, bool inSkipLineTest, GE2DPoint& outPoint, float inSpacing) {
  const int32_t theFootprint = inTransport.mUnitClass != nullptr ? inTransport.mUnitClass->mFootprintSize : 1;
  const U2DPoint theTransportTile{inTransport.mTileX, inTransport.mTileY};
  for (const U2DPoint& theTile : inTiles) {
    if (!KDCanUnitStandOnTile(theTile, &inPassenger) || !IsContinentReachable(inPassenger, inTransport, theTile)) {
      continue;
    }
    if (!KDFindStandingPointOnTile(&inPassenger, nullptr, inPassenger.GetOwner(), theTransportTile.mX,
                                   theTransportTile.mY, theFootprint, theTile.mX, theTile.mY, false, outPoint, nullptr,
                                   inSpacing)) {
      continue;
    }
    KDUnit* theBlocker = nullptr;
    int32_t theX = 0, theY = 0;
    if (inSkipLineTest || !KDFindObstacleOnTileLine(theTile, theTransportTile, theBlocker, theX, theY)) return true;
  }
  return false;
}

void KDCollectFootprintRing(const KDUnit& inRequester, const KDUnit* inUnit, int32_t inX, int32_t inY, int32_t inSize,
                            int32_t inRing, bool inUseClassRing, std::vector<U2DPoint>& outTiles) {
  outTiles.clear();
  KDUnitClass* const theClass = inUnit != nullptr ? inUnit->mUnitClass : nullptr;
  if (theClass == nullptr) {
    // Ring 1 around a footprint of 2 at (10, 10) passes the corner (10, 10) and size 2, the
    // footprint itself; ring 2 passes (9, 9) and size 4.
    KDGetTilesAroundSquareWithCorners(false, inX - inRing + 1, inY - inRing + 1, inSize - 2 + 2 * inRing, outTiles,
                                      false);
  } else if (inUseClassRing) {
    theClass->CollectSurroundingTiles(inUnit, outTiles, false);
  } else {
    // The qualified name calls KDUnitClass's own version, so a ring defined by a derived class is
    // bypassed.
    theClass->KDUnitClass::CollectSurroundingTiles(inUnit, outTiles, false);
  }
  // The sort is stable, so tiles at equal distance from the requester keep the order in which they
  // were collected.
  std::stable_sort(outTiles.begin(), outTiles.end(), KDCompareTilesByDistanceFromUnit{inRequester});
  // A unit small enough to share its own tile may stop there too.
  const bool theKeepsOwnTile = theClass == nullptr || (theClass->GetScaledRate(false) < kLargeSpacing &&
                                                       !IsTree(theClass) && !theClass->TestFlag(kAbilityIgnoresOthers));
  // Inserted after the sort, so the own tile is tried first however far the requester is.
  if (theKeepsOwnTile) outTiles.insert(outTiles.begin(), U2DPoint{inX, inY});
}

void KDCollectFootprintRingOfUnit(const KDUnit& inRequester, const KDUnit& inUnit, bool inUseClassRing,
                                  std::vector<U2DPoint>& outTiles) {
  // A missing class or a footprint below 1 counts as a single tile.
  const int32_t theSize = inUnit.mUnitClass != nullptr ? std::max(inUnit.mUnitClass->mFootprintSize, 1) : 1;
  KDCollectFootprintRing(inRequester, &inUnit, inUnit.mTileX, inUnit.mTileY, theSize, 1, inUseClassRing, outTiles);
}

bool KDGetRectangleOfUnits(const std::vector<KDUnit*>& inUnits, GE2DPoint& outLow, GE2DPoint& outHigh,
                           int32_t inFilter) {
  bool theFirst = true;
  for (const KDUnit* theUnit : inUnits) {
    if (theUnit == nullptr || theUnit->mUnitClass == nullptr) continue;
    const bool theOnWater = theUnit->mUnitClass->HasCapability(theUnit, kWaterCapability);
    // Filter 1 leaves out units with capability 1, filter 2 those without it; other values take
    // both.
    if ((inFilter == 1 && theOnWater) || (inFilter == 2 && !theOnWater)) continue;
    const GE2DPoint theTile(static_cast<float>(theUnit->mTileX), static_cast<float>(theUnit->mTileY));
    // The first accepted unit sets both corners, so their incoming values do not matter. If no
    // unit is accepted they stay untouched and the result is false.
    if (theFirst) {
      outLow = outHigh = theTile;
      theFirst = false;
      continue;
    }
    outLow = GE2DPoint(std::min(outLow.x, theTile.x), std::min(outLow.y, theTile.y));
    outHigh = GE2DPoint(std::max(outHigh.x, theTile.x), std::max(outHigh.y, theTile.y));
  }
  return !theFirst;
}

bool KDIsSameClassOrTwin(int32_t inA, int32_t inB) {
  constexpr int32_t kTwinA = 1074, kTwinB = 1451;
  return inA == inB || (inA == kTwinA && inB == kTwinB) || (inA == kTwinB && inB == kTwinA);
}

const KDUnitClassUpgrade* KDGetFootprintClassValue(const KDPlayer* inPlayer, KDUnitClass* inClass) {
  if (inPlayer == nullptr || inClass == nullptr) return nullptr;
  int32_t theSubstitute = 360;
  // The order of the cases matters: a class that equals the player's class for 38 gets 1941 even
  // when its footprint is 1, which alone would give 310. Sizes outside 1 to 4 keep 360.
  if (KDUnitClassIsBuildingInState1(inClass)) {
    theSubstitute = 717;
  } else if (const int32_t theCivUnit = inPlayer->GetCivSpecificUnitClassID(38);
             theCivUnit > 0 && theCivUnit == inClass->mClassID) {
    theSubstitute = 1941;
  } else if (inClass->mFootprintSize == 1) {
    theSubstitute = 310;
  } else if (inClass->mFootprintSize == 2) {
    theSubstitute = 306;
  } else if (inClass->mFootprintSize == 3 || inClass->mFootprintSize == 4) {
    theSubstitute = 307;
  }
  // The player's table is range-checked and null where the data lacks the
  // class: the caller gets null instead of a record that does not exist.
  return inPlayer->GetClassUpgrade(theSubstitute);
}

bool KDIsTileBlockedForClass(const U2DPoint& inTile, KDUnitClass&) {
  const RTSTile* theTile = MapTile(inTile.mX, inTile.mY);
  // Off the map the answer is "not blocked", so a caller that needs a real tile must check for one
  // itself.
  if (theTile == nullptr) return false;
  KDUnit* theBlocker = nullptr;
  return KDIsTileBlockingAtHeight(inTile.mX, inTile.mY, theTile->GetElevation(), theBlocker, true);
}
