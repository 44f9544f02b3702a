// Candidate rings, footprint rectangles and nearest footprint tiles.
#include "kadrel/units/KDPlacementPositions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/um/UMFastMath.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDFindObjectScreens.h"
#include "kadrel/units/KDPlacementTests.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

// Finds tiles and points where units can stand, be placed or be set down, and tests whether a tile
// is open to a unit. Searches by tile go outwards ring by ring and take the first candidate that
// passes its tests. KDFindUnloadPosition instead scans angles on a circle round a transport and
// keeps the next start angle in the transport's mPlacementValue, so its result depends on earlier
// calls. The map in gWorld and the areas and continents in gContinentManager decide which tiles
// count, and the footprint helpers supply distances and reference tiles.
void KDCollectTilesAroundSquare(int32_t inX, int32_t inY, int32_t inFootprint, int32_t inRing, bool inWithCorners,
                                bool inForceCorners, const GE2DPoint& inReference, std::vector<U2DPoint>& outTiles) {
  outTiles.clear();
  // Ring 0 is the given tile alone, whatever the footprint.
  if (inRing < 1) {
    outTiles.push_back({inX, inY});
    return;
  }
  // The square grows by one tile on each side per ring, and the tiles round it are collected.
  // Footprint 1 at ring 1 gives the tile itself with edge 1; at ring 2 the corner moves by -1 and
  // the edge is 3. Footprint 3 at ring 1 also has edge 3, with its corner on the unit's own tile.
  const int32_t theCornerX = inX - inRing + 1, theCornerY = inY - inRing + 1;
  const int32_t theEdge = inFootprint - 2 + 2 * inRing;
  KDGetTilesAroundSquare(theCornerX, theCornerY, theEdge, outTiles);
  if (inWithCorners) {
    std::vector<U2DPoint> theCorners;
    KDGetCornerTilesOfSquare(inForceCorners, theCornerX, theCornerY, theEdge, theCorners);
    outTiles.insert(outTiles.end(), theCorners.begin(), theCorners.end());
  }
  const U2DPoint theFrom{static_cast<int32_t>(std::floor(inReference.x + 0.5f)),
                         static_cast<int32_t>(std::floor(inReference.y + 0.5f))};
  // The sort is stable, so tiles equally far away keep the order they were collected in, with the
  // sides before the corners.
  std::stable_sort(outTiles.begin(), outTiles.end(), KDCompareTilesByDistanceFromPoint{theFrom});
}

// Returns the squared distance, so callers must compare it with squared limits. The nearest tile
// goes to outX and outY, which start as the unit's own tile.
float KDGetNearestFootprintTileToPoint(const KDUnit& inUnit, const GE3DPoint& inPoint, int32_t& outX, int32_t& outY) {
  outX = inUnit.mTileX;
  outY = inUnit.mTileY;
  const int32_t theSize = inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mFootprintSize : 0;
  const auto Squared = [&](float inX, float inY, float inZ) {
    const float theDX = inPoint.x - inX, theDY = inPoint.y - inY, theDZ = inPoint.z - inZ;
    return theDX * theDX + theDY * theDY + theDZ * theDZ;
  };
  // A footprint below 2, or a unit without a class, has a single tile to offer; its height is
  // taken as 0.
  if (theSize < 2) return Squared(static_cast<float>(outX), static_cast<float>(outY), 0.0f);
  float theBest = std::numeric_limits<float>::max();
  for (int32_t x = inUnit.mTileX; x < inUnit.mTileX + theSize; ++x) {
    for (int32_t y = inUnit.mTileY; y < inUnit.mTileY + theSize; ++y) {
      const auto theX = static_cast<float>(x), theY = static_cast<float>(y);
      // For larger footprints the terrain height counts in the distance, so a tile on a hill can
      // lose to one farther off in the plane.
      const float theZ = gWorld.mMap != nullptr ? gWorld.mMap->GetTerrainMesh().GetMeshZ(theX, theY) : 0.0f;
      const float theDistance = Squared(theX, theY, theZ);
      // On a tie the first tile stays, the one with the lower x and then the lower y.
      if (theDistance < theBest) {
        theBest = theDistance;
        outX = x;
        outY = y;
      }
    }
  }
  return theBest;
}

float KDGetNearestFootprintTileToTile(const KDUnit& inUnit, int32_t inX, int32_t inY, int32_t& outX, int32_t& outY) {
  return KDGetNearestFootprintTileToPoint(inUnit, GE3DPoint{static_cast<float>(inX), static_cast<float>(inY), 0.0f},
                                          outX, outY);
}

namespace {
// Covers inX0 up to but not including inX0 + inWidth, and likewise for y: start 4 and width 2 test
// 4 and 5. It stops at the first tile that fails, and an empty rectangle passes without a test.
template <typename TileTest>
bool EveryTileOfRect(int32_t inX0, int32_t inY0, int32_t inWidth, int32_t inHeight, TileTest inTest) {
  for (int32_t x = inX0; x < inX0 + inWidth; ++x) {
    for (int32_t y = inY0; y < inY0 + inHeight; ++y) {
      if (!inTest(x, y)) return false;
    }
  }
  return true;
}
}  // namespace

// The form for an existing unit: its owner is the player, and the unit itself is handed to the
// test of each tile. KDCanPlaceOnTileRect does the same walk for a player without a unit.
bool KDCanPlaceFootprintAt(const KDComplexUnit& inUnit, int32_t inClassID, int32_t inX0, int32_t inY0, int32_t inWidth,
                           int32_t inHeight, int32_t inMode, bool inNeedExplored) {
  const KDPlayer* theOwner = inUnit.GetOwner();
  return EveryTileOfRect(inX0, inY0, inWidth, inHeight, [&](int32_t inX, int32_t inY) {
    // The test needs somewhere to write a byte; it is fresh for each tile and nobody reads it.
    uint8_t theScratch = 0;
    return KDCanPlaceClassAt(theOwner, &inUnit, inClassID, inX, inY, false, inMode, &theScratch, inNeedExplored,
                             kkdDefaultLevelTolerance);
  });
}

bool KDCanPlaceOnTileRect(const KDPlayer* inPlayer, int32_t inClassID, int32_t inX0, int32_t inY0, int32_t inWidth,
                          int32_t inHeight, int32_t inMode, bool inNeedExplored) {
  return EveryTileOfRect(inX0, inY0, inWidth, inHeight, [&](int32_t inX, int32_t inY) {
    uint8_t theScratch = 0;
    return KDCanPlaceClassAtWithDefaults(inPlayer, inClassID, inX, inY, false, inMode, &theScratch, inNeedExplored);
  });
}

// Tries ring after ring up to inRadius and takes the first tile with suitable terrain where the
// unit can stand. outPoint is written on success only.
bool KDFindPlacementNearPoint(const KDComplexUnit& inUnit, int32_t inTileX, int32_t inTileY, int32_t inRadius,
                              GE3DPoint& outPoint) {
  if (gWorld.mMap == nullptr || inUnit.mUnitClass == nullptr) return false;
  const GE2DPoint theCentre{static_cast<float>(inTileX), static_cast<float>(inTileY)};
  std::vector<U2DPoint> theTiles;
  // A negative radius counts as 0, so the given tile itself is tried in any case.
  for (int32_t theRing = 0; theRing <= std::max(inRadius, 0); ++theRing) {
    KDCollectTilesAroundSquare(inTileX, inTileY, 1, theRing, true, false, theCentre, theTiles);
    for (const U2DPoint& theTile : theTiles) {
      const RTSTile* const theMapTile = gWorld.mMap->GetTile(theTile.mX, theTile.mY);
      // Rings near the edge reach off the map, so the tile may be null and must be tested before
      // its terrain is read.
      if (theMapTile == nullptr ||
          !inUnit.mUnitClass->HasCapability(&inUnit, static_cast<uint32_t>(theMapTile->GetTerrainType()))) {
        continue;
      }
      const GE2DPoint thePoint{static_cast<float>(theTile.mX), static_cast<float>(theTile.mY)};
      if (!KDCanUnitStandAtPoint(thePoint, &inUnit, nullptr, nullptr, nullptr)) continue;
      // The height comes from the ground at the chosen tile, not from the caller.
      outPoint = gWorld.GetGroundPoint(GE3DPoint{thePoint.x, thePoint.y, 0.0f});
      return true;
    }
  }
  return false;
}

namespace {

constexpr int32_t kSubmergedKind = 10;
constexpr int32_t kNeverBlocksFamily = 18;
constexpr uint32_t kFlagIgnoresOthers = 53;
constexpr uint32_t kFlagAlwaysBlocks = 44;
constexpr int32_t kUnloadPasses = 5;
// About one degree in radians. It shifts each new pass so that it doesn't try the same angles
// again.
constexpr float kUnloadNudge = 0.0174f;
constexpr float kUnloadFullTurn = 6.2831855f;
constexpr float kUnloadQuarterTurn = 1.5707964f;

// A tile reaches half a tile to each side of its whole coordinate: 2.5 goes to tile 3 and -0.4 to
// tile 0.
int32_t NearestTile(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }

/// The class's body size in tiles: the length its units are drawn with
/// (extent 1), as the unit's model size reads it.
float BodySizeOf(const KDUnitClass& inClass) { return inClass.mExtent[1]; }

/// Sorted by id without repeats, so that the list does not depend on the
/// order the tiles were walked in.
void SortUniqueById(std::vector<KDUnit*>& ioUnits) {
  std::sort(ioUnits.begin(), ioUnits.end(), [](const KDUnit* inA, const KDUnit* inB) {
    // The address decides between units with the same id. Repeats of one unit then end up side by
    // side, which std::unique needs to remove them.
    return inA->mUnitID != inB->mUnitID ? inA->mUnitID < inB->mUnitID : inA < inB;
  });
  ioUnits.erase(std::unique(ioUnits.begin(), ioUnits.end()), ioUnits.end());
}

/// A unit standing where a unit of the class would be put down. The class
/// record's occupies-space bit is not read; a class that is not pass-through
/// stands in for it. The transport, which the sweep from its centre always
/// meets, never stands in its own passenger's way.
bool BlocksUnload(const KDUnit& inUnit, const KDUnitClass& inClass, const KDComplexUnit& inTransport) {
  const KDUnitClass* theClass = inUnit.mUnitClass;
  // A unit without a class blocks nothing.
  if (theClass == nullptr || &inUnit == static_cast<const KDUnit*>(&inTransport)) return false;
  // A submerged unit is no obstacle to a passenger of another kind, but it is one to a submerged
  // passenger.
  const bool theSubmergedPast = theClass->mKind == kSubmergedKind && inClass.mKind != kSubmergedKind;
  if (inUnit.mHitPoints > 0 && theClass->mPassThrough == 0 && !theClass->TestFlag(kFlagIgnoresOthers) &&
      theClass->mFamily != kNeverBlocksFamily && !theSubmergedPast) {
    return true;
  }
  // Reached by units that the test above let through, among them those without hit points. This
  // flag makes them block all the same.
  return theClass->TestFlag(kFlagAlwaysBlocks);
}

}  // namespace

void KDCollectUnitsAlongFacing(const UMMatrix& inTransformation, const KDUnitClass& inClass,
                               std::vector<KDUnit*>& ioUnits) {
  // The facing is the transformation's turn of (0, 1, 0): a direction, so
  // the position does not enter it.
  float theX = inTransformation(1, 0), theY = inTransformation(1, 1);
  // Measured in the plane, because a tilted transformation shortens the facing there. With length
  // 0 the scaling is left out, which avoids a division by zero.
  const float theLength = std::sqrt(theX * theX + theY * theY);
  if (theLength > 0.0f) {
    // The line is one tile longer than the class's scaled rate. A rate of 1 gives length 2, which
    // reaches one tile ahead of the position and one behind it.
    const float theScale = (inClass.GetScaledRate(false) + 1.0f) / theLength;
    theX *= theScale;
    theY *= theScale;
  }
  const float thePX = inTransformation(3, 0), thePY = inTransformation(3, 1);
  const U2DPoint theFront{NearestTile(thePX + 0.5f * theX), NearestTile(thePY + 0.5f * theY)};
  const U2DPoint theBack{NearestTile(thePX - 0.5f * theX), NearestTile(thePY - 0.5f * theY)};
  std::vector<U2DPoint> theTiles;
  KDGetTileLine(theFront, theBack, theTiles, true, false);
  std::vector<KDUnit*> theFound;
  KDCollectUnitsOnTiles(theTiles, theFound);
  // With nothing found the caller's list stays as it was, unsorted if it came that way.
  if (theFound.empty()) return;
  ioUnits.insert(ioUnits.end(), theFound.begin(), theFound.end());
  // Sorts the whole list, including the units the caller had put in, since a unit may have been
  // found both ways.
  if (ioUnits.size() >= 2) SortUniqueById(ioUnits);
}

// Looks for a free point on a circle round the transport, starting towards inDirection or where
// the last scan left off. outTransformation is read as well as written: its height is kept, so the
// caller must set it. Its position changes even when the result is false, and the caller must go
// by the return value.
bool KDFindUnloadPosition(const GE3DPoint& inDirection, const KDUnitClass& inClass, KDComplexUnit& ioTransport,
                          bool inUseDirection, UMMatrix& outTransformation) {
  // 1. The centre of the transport's footprint.
  const int32_t theFootprint = ioTransport.mUnitClass != nullptr ? ioTransport.mUnitClass->mFootprintSize : 1;
  GE2DPoint theCentre{static_cast<float>(ioTransport.mTileX), static_cast<float>(ioTransport.mTileY)};
  if (theFootprint > 1) {
    // Tiles are centred on whole coordinates, so a footprint of 3 has its centre 1 tile from its
    // first tile, and one of 2 has it half a tile away, between tiles.
    const float theShift = static_cast<float>(theFootprint) * 0.5f - 0.5f;
    theCentre.x += theShift;
    theCentre.y += theShift;
  }
  const U2DPoint theCentreTile{NearestTile(theCentre.x), NearestTile(theCentre.y)};
  // 2, 3. Circle and step from the passenger's size.
  const float theClassSize = BodySizeOf(inClass);
  const float theSize = inClass.mKind == kSubmergedKind ? theClassSize + 1.5f : theClassSize;
  const float theHalf = theSize * 0.5f;
  const float theSpacing = std::max(theClassSize * 0.5f, 1.0f);
  // For a size of 2 that isn't submerged, the half size is 1, the radius 1.5 + 0.5 + 0.5 = 2.5 and
  // the spacing 1. For sizes of 0 and up the radius is at least 2, so the division below is sound.
  const float theRadius = std::max(theHalf, 1.5f) + theHalf * 0.5f + 0.5f;
  // Spacing divided by radius is the angle of one step, of which half is kept. In the example the
  // half step is 0.2 and a step 0.4, so a full turn takes 16 tries.
  float theHalfStep = theSpacing / theRadius * 0.5f;
  // 4. Start and end of the scan.
  float theAngle = inUseDirection ? UMArcTan2(inDirection.y - theCentre.y, inDirection.x - theCentre.x)
                                  : ioTransport.mPlacementValue + theHalfStep;
  // The end stays fixed over the passes; the angle is what gets wound back.
  const float theEnd = theAngle + kUnloadFullTurn;
  // 5. The transport's own areas.
  const uint16_t theAreaId = ioTransport.GetPathAreaId();
  const uint16_t theContinentId = ioTransport.GetContinentId();
  std::vector<U2DPoint> theOwnTiles;
  // The tiles the transport covers, taken out of each line below.
  KDGetUnitTiles(ioTransport, theOwnTiles, true, false);
  const int32_t theSweepLines = static_cast<int32_t>(std::floor(3.0f * theSize + 0.5f));
  std::vector<U2DPoint> theLine;
  std::vector<KDUnit*> theUnits, theOnTile;
  bool theFound = false;
  // 6. Up to five passes round the circle.
  for (int32_t thePass = 0; thePass < kUnloadPasses && !theFound; ++thePass) {
    // Angles refused by a continue still move on by one step, because the step is in the loop
    // header.
    for (; theAngle < theEnd; theAngle += 2.0f * theHalfStep) {
      const float theCos = theAngle == 0.0f ? 1.0f : UMFastCosFullFunction(theAngle);
      // The sine is taken as the cosine of the remaining quarter turn.
      const float theSin = UMFastCosFullFunction(kUnloadQuarterTurn - theAngle);
      const GE2DPoint thePoint{theCentre.x + theCos * theRadius, theCentre.y + theSin * theRadius};
      // Written before the tests, so a scan that fails leaves the last point tried in the matrix.
      outTransformation(3, 0) = thePoint.x;
      outTransformation(3, 1) = thePoint.y;
      const U2DPoint theTile{NearestTile(thePoint.x), NearestTile(thePoint.y)};
      // The outer edge of the passenger's body, half its size beyond the point, so that the line
      // checked below covers the whole body.
      const U2DPoint theFar{NearestTile(theCentre.x + theCos * (theRadius + theHalf)),
                            NearestTile(theCentre.y + theSin * (theRadius + theHalf))};
      const uint16_t theTileArea = gContinentManager.GetPathAreaIdAtPoint(theTile, 1);
      // Area 0 is refused outright. Otherwise the tile must belong to the transport's own path
      // area or to its continent.
      if (theTileArea == 0 || (theTileArea != theAreaId && theTileArea != theContinentId)) continue;
      KDGetTileLine(theCentreTile, theFar, theLine, true, true);
      // What remains is the way from the edge of the transport to the far side of the passenger.
      // The transport's own tiles are taken out so that they don't affect the water group test.
      theLine.erase(std::remove_if(theLine.begin(), theLine.end(),
                                   [&](const U2DPoint& inTile) {
                                     return std::find(theOwnTiles.begin(), theOwnTiles.end(), inTile) !=
                                            theOwnTiles.end();
                                   }),
                    theLine.end());
      if (!gContinentManager.ArePointsInOneWaterGroup(theLine)) continue;
      theUnits.clear();
      // The sector is one step wide with the angle in its middle, so neighbouring tries cover the
      // circle without a gap. It reaches 2.5 tiles beyond the circle.
      KDCollectUnitsInSweep(theCentre.x, theCentre.y, theRadius + 2.5f, theAngle - theHalfStep,
                            theAngle + theHalfStep, theSweepLines, theUnits);
      KDCollectUnitsOnTile(theTile.mX, theTile.mY, theOnTile, true);
      const bool theBoth = !theUnits.empty() && !theOnTile.empty();
      theUnits.insert(theUnits.end(), theOnTile.begin(), theOnTile.end());
      if (theBoth && theUnits.size() >= 2) SortUniqueById(theUnits);
      const GE3DPoint thePosition{thePoint.x, thePoint.y, outTransformation(3, 2)};
      // The angle is measured from the x axis and the facing from the y axis, hence the quarter
      // turn taken off. The matrix has to be ready here, as the next call reads position and
      // facing from it.
      outTransformation = KDPhysicsModel::MakeTransformation(theAngle - kUnloadQuarterTurn, 0.0f, 0.0f, thePosition);
      KDCollectUnitsAlongFacing(outTransformation, inClass, theUnits);
      // A single blocking unit refuses the angle; an empty list accepts it.
      theFound = std::none_of(theUnits.begin(), theUnits.end(), [&](const KDUnit* inUnit) {
        return inUnit != nullptr && BlocksUnload(*inUnit, inClass, ioTransport);
      });
      // Leaves before the loop header adds a step, so theAngle is still the accepted one.
      if (theFound) break;
    }
    // Starts the next pass a full turn back plus the nudge. A pass from 0 in steps of 0.4 ends at
    // 6.4, so the next begins at about 0.134 and falls between the earlier angles.
    if (!theFound) theAngle = theAngle + kUnloadNudge - kUnloadFullTurn;
  }
  // 7, 8. Where the next scan starts.
  while (theAngle > kUnloadFullTurn) theAngle -= kUnloadFullTurn;
  // The position is copied out because the assignment below replaces the matrix.
  const GE3DPoint thePosition{outTransformation(3, 0), outTransformation(3, 1), outTransformation(3, 2)};
  if (theFound) {
    outTransformation = KDPhysicsModel::MakeTransformation(theAngle - kUnloadQuarterTurn, 0.0f, 0.0f, thePosition);
  } else {
    // After a failure the wider half step moves the stored angle, so the next scan starts at a
    // different place.
    theHalfStep += kUnloadNudge;
  }
  // The next scan without a direction adds its own half step to this. An accepted angle of 0.4
  // with a half step of 0.2 stores 0.6, and a passenger of the same size starts at 0.8, one step
  // further round, so passengers spread along the circle.
  if (ioTransport.mPlacementValue != theAngle + theHalfStep) ioTransport.mPlacementValue = theAngle + theHalfStep;
  return theFound;
}

bool KDCanUnitPassTile(const U2DPoint& inTile, const KDComplexUnit& inUnit) {
  constexpr int32_t kWaterModeShallow = 0;
  constexpr int32_t kWaterModeDeep = 3;
  KDUnitClass* const theClass = inUnit.mUnitClass;
  if (theClass == nullptr) return false;
  // The tile is looked up first: no unit passes off the map, whatever its
  // class may reach.
  const RTSTile* const theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inTile.mX, inTile.mY) : nullptr;
  if (theTile == nullptr) return false;
  const bool theFlying = theClass->IsFlying(&inUnit);
  if ((theClass->mMovementDomain & kkdmdAir) != 0 && !theFlying) return true;
  // From here on edge tiles are closed, to flying units as well.
  if (gWorld.mMap->GetTerrainMesh().GetIsEdgeTile(inTile.mX, inTile.mY)) return false;
  const int32_t theTerrain = theTile->GetTerrainType();
  // The sign is tested before the cast, which would turn a negative terrain into a huge capability
  // number.
  if (theTerrain < 0 || !theClass->HasCapability(&inUnit, static_cast<uint32_t>(theTerrain))) return false;
  // Flying units are bound by terrain alone; the water modes and the units on the tile don't
  // concern them.
  if (theFlying) return true;
  // The record's occupies-space bit is not read: a class that is not
  // pass-through takes up room.
  if (theClass->mPassThrough == 0) {
    // The sign of the weight decides: a negative one closes the tile to units in any mode but 0, a
    // positive one closes it to mode 3, and 0 leaves it open to all.
    const int8_t thePassage = gContinentManager.GetTileWeight(inTile.mX, inTile.mY);
    if (thePassage < 0 && inUnit.mWaterMode != kWaterModeShallow) return false;
    if (thePassage > 0 && inUnit.mWaterMode == kWaterModeDeep) return false;
  }
  for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
    // Entries that aren't a KDUnit or have no complex unit are passed over, and so is the unit
    // itself, which may already be on the tile.
    const auto* const theOther = dynamic_cast<const KDUnit*>(theNode->mUnit);
    const KDComplexUnit* const theComplex = theOther != nullptr ? theOther->mComplexUnit : nullptr;
    if (theComplex == nullptr || theComplex == &inUnit) continue;
    // Two separate reasons close the tile: the other unit can't be passed, or it stands idle in
    // the way.
    if (!theComplex->IsPassableFor(false, &inUnit) || KDStandsInTheWayOf(*theComplex, inUnit)) return false;
  }
  return true;
}

bool KDStandsInTheWayOf(const KDComplexUnit& inStanding, const KDComplexUnit& inMover) {
  if (&inStanding == &inMover || inStanding.mUnitClass == nullptr) return false;
  // Units of one group don't hold each other up. The null test matters, as two units without a
  // group would otherwise count as members of the same one.
  if (inStanding.mActiveGroup != nullptr && inStanding.mActiveGroup == inMover.mActiveGroup) return false;
  // A unit's size is its class's spacing: the sample soldier is one tile
  // across. No goal marks a unit as holding its place, so only idle units
  // stand in the way.
  return inStanding.mUnitClass->GetScaledRate(false) >= 1.0f && inStanding.GetActionID() == kkdaidIdle;
}

namespace {

// Beside a unit of this class the obstacle test runs even when the search goes no further than
// ring 1.
constexpr int32_t kObstacleCheckedBesideClassID = 606;
constexpr float kTiltProbe = 0.65f;
// The heading of a placement that has neither a point to face nor a unit to stand beside.
constexpr float kPlacementHalfTurn = 3.1415927f;

/// Whether the candidate tile is one the search may look at: its terrain,
/// the edge, its continent against the start continent.
bool IsCandidateTile(const KDPlacementSearch& inSearch, KDUnitClass& inClass, const KDAIContinent* inStart,
                     uint32_t inMoveFlags, const U2DPoint& inTile) {
  const RTSTile* const theTile = gWorld.mMap->GetTile(inTile.mX, inTile.mY);
  if (theTile == nullptr) return false;
  const int32_t theTerrain = theTile->GetTerrainType();
  if (theTerrain < 0 || !inClass.HasCapability(inSearch.mUnit, static_cast<uint32_t>(theTerrain))) return false;
  if (gWorld.mMap->GetTerrainMesh().GetIsEdgeTile(inTile.mX, inTile.mY)) return false;
  // A map the analysis has not divided into continents (the editor's, before
  // a game starts) has no regions to keep to.
  if (gContinentManager.GetMap() != gWorld.mMap) return true;
  // A search that starts on a tile without a continent finds nothing on a divided map.
  if (inStart == nullptr) return false;
  const KDAIContinent* const theContinent = gContinentManager.GetContinentAtTile(inTile.mX, inTile.mY);
  if (theContinent == nullptr) return false;
  // The same continent will do, or one linked to it for the class's terrain mask.
  if (theContinent == inStart || gContinentManager.AreContinentsLinked(inStart, theContinent, inMoveFlags)) return true;
  // The record's occupies-space bit is not read: a class that is not
  // pass-through takes up room.
  const bool theTakesRoom = inClass.mPassThrough == 0;
  // A pass-through class may go over to a neighbouring region only if the search allows crossing;
  // a class that takes up room goes straight to the adjacency test.
  if (!theTakesRoom && !inSearch.mCrossRegion) return false;
  return gContinentManager.AreRegionsAdjacent(inStart->GetId(), theContinent->GetId());
}

}  // namespace

// Goes through the rings, drops tiles by ever narrower tests and takes the first that
// KDTestPlacementAt accepts, then turns and tilts the result. The outputs are written on success
// only. A class given in the search goes before the class of its unit.
bool KDFindPlacementNearPoint(const KDPlacementSearch& inSearch, int32_t inX, int32_t inY, UMMatrix& outTransformation,
                              KDOrientation* outAngles) {
  KDUnitClass* const theClass =
      inSearch.mClass != nullptr ? inSearch.mClass : inSearch.mUnit != nullptr ? inSearch.mUnit->mUnitClass : nullptr;
  if (theClass == nullptr || gWorld.mMap == nullptr) return false;
  const uint32_t theMoveFlags = theClass->GetTerrainMask(inSearch.mUnit);
  const KDAIContinent* const theStart = gContinentManager.GetContinentAtTile(inX, inY);
  // The owner is that of the unit to stand beside, not of the unit being placed, and it is null
  // when there is no such unit.
  const KDPlayer* const theOwner = inSearch.mOther != nullptr ? inSearch.mOther->GetOwner() : nullptr;
  // Forced corners switch the obstacle test off altogether. Otherwise it runs for searches beyond
  // ring 1 or beside the class above.
  const bool theObstacleTest =
      !inSearch.mForceCorners &&
      (inSearch.mLastRing > 1 || (inSearch.mOther != nullptr && inSearch.mOther->mUnitClass != nullptr &&
                                  inSearch.mOther->mUnitClass->mClassID == kObstacleCheckedBesideClassID));
  std::vector<U2DPoint> theTiles;
  GE2DPoint theFound;
  bool theHasPlace = false;
  // With a last ring below the first one no tile is looked at and the result is false.
  for (int32_t theRing = inSearch.mIncludeRingZero ? 0 : 1; theRing <= inSearch.mLastRing && !theHasPlace; ++theRing) {
    if (inSearch.mPointOrdered) {
      KDGetRingTilesByDistance(inX, inY, inSearch.mFootprint, theRing, true, inSearch.mForceCorners,
                               GE2DPoint{inSearch.mPoint.x, inSearch.mPoint.y}, theTiles);
    } else {
      KDGetPlacementCandidateTiles(inX, inY, inSearch.mFootprint, theRing, inSearch.mForceCorners, theTiles);
    }
    for (const U2DPoint& theTile : theTiles) {
      // Tiles already given away are passed over, so several units can be placed in turn if the
      // caller adds each tile to the list.
      if (inSearch.mTaken != nullptr &&
          std::find(inSearch.mTaken->begin(), inSearch.mTaken->end(), theTile) != inSearch.mTaken->end()) {
        continue;
      }
      if (!IsCandidateTile(inSearch, *theClass, theStart, theMoveFlags, theTile)) continue;
      if (theObstacleTest) {
        U2DPoint theReference{inX, inY};
        if (inSearch.mOther != nullptr) {
          // The line runs to the nearest tile of the other unit's footprint. Its corner tile would
          // send the line across the unit's own body.
          KDGetNearestFootprintTileToTile(*inSearch.mOther, theTile.mX, theTile.mY, theReference.mX, theReference.mY);
        }
        KDUnit* theBlocker = nullptr;
        int32_t theBlockX = 0, theBlockY = 0;
        // Whether something is in the way is all that counts; the blocker and its tile aren't
        // used.
        if (KDFindObstacleOnTileLine(theTile, theReference, theBlocker, theBlockX, theBlockY)) continue;
      }
      // When ring 0 is part of the search, each candidate serves as its own reference instead of
      // the start tile.
      const U2DPoint theReference = inSearch.mIncludeRingZero ? theTile : U2DPoint{inX, inY};
      if (KDTestPlacementAt(inSearch.mUnit, theClass, theOwner, theReference.mX, theReference.mY, inSearch.mFootprint,
                            theTile.mX, theTile.mY, inSearch.mIncludeRingZero, theFound, inSearch.mExcluded, 0.0f)) {
        theHasPlace = true;
        break;
      }
    }
  }
  if (!theHasPlace) return false;
  float theYaw = kPlacementHalfTurn;
  if (inSearch.mPointOrdered) {
    // A search ordered by a point turns the unit towards that point.
    theYaw = KDGetHeadingBetweenPoints(theFound, GE2DPoint{inSearch.mPoint.x, inSearch.mPoint.y});
  } else if (inSearch.mOther != nullptr) {
    // Beside another unit the heading runs from that unit to the new place, so the placed unit
    // faces away from it.
    theYaw = KDGetHeadingBetweenPoints(inSearch.mOther->GetPosition2D(), theFound);
  }
  const GE3DPoint theGround = gWorld.GetGroundPoint(GE3DPoint{theFound.x, theFound.y, 0.0f});
  // A level matrix is made first, because the slope functions read position and heading from it.
  // If the class follows the terrain, it is made again with the angles they return.
  outTransformation = KDPhysicsModel::MakeTransformation(theYaw, 0.0f, 0.0f, theGround);
  float thePitch = 0.0f, theRoll = 0.0f;
  if (theClass->PitchFollowsTerrain() || theClass->RollFollowsTerrain()) {
    const auto& theMap = *static_cast<KDMap*>(gWorld.mMap);
    thePitch = theMap.GetTerrainPitch(outTransformation, kTiltProbe);
    theRoll = theMap.GetTerrainRoll(outTransformation, kTiltProbe);
    outTransformation = KDPhysicsModel::MakeTransformation(theYaw, thePitch, theRoll, theGround);
  }
  // The angles are optional. For a class that doesn't follow the terrain, pitch and roll are 0.
  if (outAngles != nullptr) *outAngles = KDOrientation{theYaw, thePitch, theRoll};
  return true;
}
