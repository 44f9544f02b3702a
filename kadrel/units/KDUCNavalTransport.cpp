// The transport ship: where it anchors to take units in and to let them out,
// the shore tile beside the anchor, crossings between continents, and which
// regions its passengers may come from and go to.
#include <algorithm>
#include <cmath>

#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUCShip.h"
#include "kadrel/units/KDUCTransport.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {

constexpr int32_t kNtKindNavalTransport = 18;
constexpr int32_t kNtTerrainWater = 1;
constexpr int32_t kNtTerrainImpassable = 9;
constexpr int32_t kNtTerrainShallows = 10;
constexpr int32_t kNtWaterAreaKind = 1;
constexpr int32_t kNtFallbackAreaKind = 7;
// Starting value for the best squared distance, 1000 times 1000. TestAnchorCandidate refuses a
// tile farther away than the best so far, so a tile more than 1000 tiles from the reference is not
// taken.
constexpr int32_t kNtFarBest = 1000000;
// Compared with >=, so the start tile must lie less than 5 tiles from the reference: an offset of
// (4, 2) gives 20 and passes, (3, 4) gives 25 and fails.
constexpr int32_t kNtStartTileReachSquared = 25;
constexpr uint16_t kNtBlockedCollision = 8;
constexpr float kNtStoppedSpeed = 0.05f;
constexpr int32_t kNtLocationGoal = 1;

const RTSTile* NtTile(const U2DPoint& inTile) {
  return gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inTile.mX, inTile.mY) : nullptr;
}

// A missing tile gives -1, which equals none of the terrain constants, so a test that asks for
// water or shallows fails on it. A test that excludes terrains must rule out the missing tile
// first, as IsUnloadTileValid does.
int32_t NtTerrain(const U2DPoint& inTile) {
  const RTSTile* theTile = NtTile(inTile);
  return theTile != nullptr ? theTile->GetTerrainType() : -1;
}

U2DPoint NtTileOf(const KDUnit& inUnit) { return U2DPoint{inUnit.mTileX, inUnit.mTileY}; }

int32_t NtSquaredDistance(const U2DPoint& inA, const U2DPoint& inB) {
  const int32_t dx = inA.mX - inB.mX, dy = inA.mY - inB.mY;
  return dx * dx + dy * dy;
}

// FindAnchorTile uses tile (0, 0) to mean that nothing was found yet; FindCrossingTile uses
// kNoTile for the same, so a result has to be translated when it passes from one to the other.
bool NtIsSet(const U2DPoint& inTile) { return !(inTile.mX == 0 && inTile.mY == 0); }

// Gives 0 for no continent, the id that AreRegionsLinked treats as linked to no other region.
uint16_t NtContinentId(const KDAIContinent* inContinent) { return inContinent != nullptr ? inContinent->GetId() : 0; }

bool NtAtRegion(const U2DPoint& inTile, uint16_t inRegion) {
  return gContinentManager.TileTouchesRegion(inTile.mX, inTile.mY, inRegion, true, false, nullptr);
}

/// One pass of the anchor search over a border list, last tile first.
/// True when the start tile was among the tiles tested with success.
bool NtAnchorPass(const KDComplexUnit& inTransport, const std::vector<U2DPoint>& inList, const U2DPoint& inStart,
                  const U2DPoint& inReference, bool inWaterOnly, uint16_t inRegion, bool inInRegionOnly,
                  uint16_t inTargetArea, int32_t inTargetKind, U2DPoint& ioA) {
  // The best distance is local, so each pass starts afresh and may replace an anchor that an
  // earlier pass left in ioA.
  int32_t theBest = kNtFarBest;
  bool theStartTaken = false;
  for (size_t i = inList.size(); i-- > 0;) {
    const U2DPoint& theTile = inList[i];
    // Either the tile must itself belong to the region, or it is enough that it touches the
    // region.
    const bool theNear = inInRegionOnly ? gContinentManager.GetRegionId(theTile) == inRegion : NtAtRegion(theTile, inRegion);
    if (!theNear) continue;
    const bool theTaken = KDUCNavalTransport::TestAnchorCandidate(inTransport, theTile, inReference, inWaterOnly,
                                                                 inTargetArea, inTargetKind, theBest, ioA);
    // With no target area TestAnchorCandidate returns false even for a tile it takes, so there the
    // start tile counts as soon as it is met in the list.
    if (theTile == inStart && (theTaken || inTargetArea == 0)) theStartTaken = true;
  }
  return theStartTaken;
}

}  // namespace

// Lifts a point below the water surface to height 0, the height at which both creation methods
// place the ship; higher points stay as they are.
void KDUCNavalTransport::AdjustPlacementHeight(UMVector3& ioPoint) {
  if (ioPoint.z < 0.0f) ioPoint.z = 0.0f;
}

// Without these steps a transport ship never moved: its movement model was
// never run, so it kept its waypoints and stood where it was made.
void KDUCNavalTransport::UpdateUnit(KDUnit* inUnit) { RunLandUpdate(inUnit); }

// The shared naval conditions are asked first, and ids they don't know go to the base class.
KDUnitConditionFunction KDUCNavalTransport::GetConditionFunction(int32_t inConditionID) {
  if (KDUnitConditionFunction theSunk = KDFindNavalCondition(inConditionID)) return theSunk;
  return KDUnitClass::GetConditionFunction(inConditionID);
}

// Decides from speed more than from place. A blocked ship counts as arrived at any speed, so it
// can go on to its next step. On the waypoint's tile with more of the route ahead it may still be
// moving at up to mExtent[4]; otherwise it must have slowed to 0.05 or less.
bool KDUCNavalTransport::HasReachedWaypoint(const KDUnit* inUnit, float inSpeed) {
  const KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return false;
  if (theUnit->mCollisionState == kNtBlockedCollision) return true;
  if (!theUnit->mWaypoints.empty()) {
    const GE3DPoint& theWaypoint = theUnit->mWaypoints.front().mPoint;
    const bool theOnTile = KDRoundHalfUp(theWaypoint.x) == theUnit->mTileX && KDRoundHalfUp(theWaypoint.y) == theUnit->mTileY;
    // More to go means a second waypoint, or a further goal in the first queue while the current
    // one is a location goal.
    const bool theMoreToGo = theUnit->mWaypoints.size() > 1 ||
                             (!theUnit->mGoalQueues.empty() && theUnit->mGoalQueues[0].GetCount() > 1 &&
                              theUnit->mCurrentGoal != nullptr && theUnit->mCurrentGoal->mGoalType == kNtLocationGoal);
    if (theOnTile && theMoreToGo) return inSpeed <= mExtent[4];
  }
  return inSpeed <= kNtStoppedSpeed;
}

KDUnit* KDUCNavalTransport::CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation) {
  // Works on a copy, since the caller's matrix is const; element (3, 2) is the height, and a ship
  // starts at the water surface whatever height was passed.
  UMMatrix theOnWater = inTransformation;
  theOnWater(3, 2) = 0.0f;
  return KDUnitClass::CreateUnitWithTransformation(inOwner, theOnWater);
}

// The height parameter is unnamed because it is ignored: the ship is put at height 0. Tile numbers
// serve directly as world coordinates, which agrees with HasReachedWaypoint rounding a waypoint to
// get its tile.
KDUnit* KDUCNavalTransport::CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float) {
  UMMatrix theTransformation;
  theTransformation(3, 0) = static_cast<float>(inTileX);
  theTransformation(3, 1) = static_cast<float>(inTileY);
  theTransformation(3, 2) = 0.0f;
  return KDUnitClass::CreateUnitWithTransformation(inOwner, theTransformation);
}

uint16_t KDUCNavalTransport::GetAreaOfKindNear(const U2DPoint& inTile, int32_t inKind) {
  return gContinentManager.FindPathAreaIdOfTypeNear(inTile, inKind, 1, true);
}

// Looks for kind 1 first and falls back to kind 7. The kind found goes out with the id because a
// later lookup must use the same kind for the two ids to be comparable; 0 for both means neither
// was found.
uint16_t KDUCNavalTransport::GetWaterAreaNear(const U2DPoint& inTile, int32_t& outKind) {
  if (const uint16_t theArea = GetAreaOfKindNear(inTile, kNtWaterAreaKind); theArea != 0) {
    outKind = kNtWaterAreaKind;
    return theArea;
  }
  const uint16_t theArea = GetAreaOfKindNear(inTile, kNtFallbackAreaKind);
  outKind = theArea != 0 ? kNtFallbackAreaKind : 0;
  return theArea;
}

// Tests one tile and, if it beats or equals the best so far, writes outA and ioBest together. The
// return value is narrower than "taken": it is true only when a target area was asked for and
// matched. Callers that pass area 0 must look at outA instead.
bool KDUCNavalTransport::TestAnchorCandidate(const KDComplexUnit& inTransport, const U2DPoint& inTile,
                                             const U2DPoint& inReference, bool inWaterOnly, uint16_t inTargetArea,
                                             int32_t inTargetKind, int32_t& ioBest, U2DPoint& outA) {
  if (NtTile(inTile) == nullptr || inTransport.mUnitClass == nullptr) return false;
  if (inWaterOnly) {
    const int32_t theTerrain = NtTerrain(inTile);
    if (inTransport.mUnitClass->mKind != kNtKindNavalTransport ||
        (theTerrain != kNtTerrainWater && theTerrain != kNtTerrainShallows)) {
      return false;
    }
  }
  if (KDIsTileBlockedForClass(inTile, *inTransport.mUnitClass)) return false;
  const int32_t theDistance = NtSquaredDistance(inTile, inReference);
  // An equal distance is let through, so the tile tested later wins a tie. As the searches walk
  // their lists from the back, that is the one nearer the front of the list.
  if (theDistance > ioBest) return false;
  if (inTargetArea == 0) {
    outA = inTile;
    ioBest = theDistance;
    return false;
  }
  // Uses the kind that GetWaterAreaNear found for the target, so both ids come from the same sort
  // of area.
  if (GetAreaOfKindNear(inTile, inTargetKind) != inTargetArea) return false;
  outA = inTile;
  ioBest = theDistance;
  return true;
}

// Applies the tests of TestAnchorCandidate to the tile the ship starts from, but with a fixed
// reach in place of a best distance. When it passes it overwrites outA, even if a nearer anchor
// was found, so the ship can stay where it is.
bool KDUCNavalTransport::TestStartTile(const KDComplexUnit& inTransport, const U2DPoint& inStart,
                                       const U2DPoint& inReference, bool inWaterOnly, U2DPoint& outA) {
  if (NtTile(inStart) == nullptr || inTransport.mUnitClass == nullptr) return false;
  if (inWaterOnly) {
    const int32_t theTerrain = NtTerrain(inStart);
    if (inTransport.mUnitClass->mKind != kNtKindNavalTransport ||
        (theTerrain != kNtTerrainWater && theTerrain != kNtTerrainShallows)) {
      return false;
    }
  }
  if (KDIsTileBlockedForClass(inStart, *inTransport.mUnitClass)) return false;
  if (NtSquaredDistance(inStart, inReference) >= kNtStartTileReachSquared) return false;
  outA = inStart;
  return true;
}

// Picks the anchor by where ship and target lie. On one continent it searches that continent's
// border along the ship's water; on two it tries a crossing to the target's border, and failing
// that the own border facing the target. Distances are measured from inReference, which also
// serves as the answer when a search finds nothing.
void KDUCNavalTransport::FindAnchorTile(const KDComplexUnit& inTransport, const U2DPoint& inFrom,
                                        const U2DPoint& inTarget, const U2DPoint& inReference, bool inWaterOnly,
                                        U2DPoint& outA) {
  outA = U2DPoint{0, 0};
  int32_t theKind = 0;
  const uint16_t theTargetArea = GetWaterAreaNear(inTarget, theKind);
  const uint16_t thePathArea = gContinentManager.GetPathAreaIdAtPoint(inFrom, 1);
  const KDAIContinent* theStartContinent = gContinentManager.GetContinentAtPoint(inFrom);
  const KDAIContinent* theTargetContinent = gContinentManager.GetContinentAtPoint(inTarget);
  if (theStartContinent == nullptr) {
    outA = inReference;
    return;
  }
  std::vector<U2DPoint> theList;
  // Runs one pass over theList, then lets the start tile replace the result if the pass accepted
  // it or no area was asked for. The list must be filled before the call, and theKind is read by
  // reference.
  const auto thePass = [&](uint16_t inRegion, bool inInRegionOnly, uint16_t inArea) {
    if (NtAnchorPass(inTransport, theList, inFrom, inReference, inWaterOnly, inRegion, inInRegionOnly, inArea, theKind,
                     outA) ||
        inArea == 0) {
      TestStartTile(inTransport, inFrom, inReference, inWaterOnly, outA);
    }
  };
  if (theStartContinent == theTargetContinent) {
    // Without a water area at the start there is no border to search, so only the target tile
    // itself can serve, provided it touches the continent.
    if (thePathArea == 0) {
      if (NtAtRegion(inTarget, NtContinentId(theTargetContinent))) outA = inTarget;
      return;
    }
    theStartContinent->CollectBorderPointsTouching(thePathArea, theList);
    thePass(NtContinentId(theTargetContinent), false, theTargetArea);
    if (!NtIsSet(outA)) outA = inReference;
    return;
  }
  if (thePathArea == 0) {
    outA = inReference;
    return;
  }
  // The target's border is collected here only to learn whether the ship's own water reaches it;
  // FindCrossingTile collects its own list.
  if (theTargetContinent != nullptr) {
    std::vector<U2DPoint> theTargetBorder;
    theTargetContinent->CollectBorderPointsTouching(thePathArea, theTargetBorder);
    if (!theTargetBorder.empty()) {
      U2DPoint theCrossing{kNoTile, kNoTile};
      FindCrossingTile(inTransport, inFrom, inTarget, inReference, inWaterOnly, theCrossing);
      // Turns the kNoTile mark into the reference, so callers don't receive it as an anchor.
      outA = theCrossing.mX != kNoTile ? theCrossing : inReference;
      return;
    }
  }
  theStartContinent->CollectBorderPointsTouching(thePathArea, theList);
  const uint16_t theStartId = NtContinentId(theStartContinent), theTargetId = NtContinentId(theTargetContinent);
  // If the two regions adjoin, the anchor must touch the target's region; if not, the ship is kept
  // to the border of its own.
  const uint16_t theRegion = gContinentManager.AreRegionsAdjacent(theStartId, theTargetId) ? theTargetId : theStartId;
  thePass(theRegion, false, theTargetArea);
  // The second pass gives up the target area but demands that the tile lie inside the region.
  // Passing area 0 also makes the start tile test run unconditionally.
  if (outA.mX <= 0) thePass(theRegion, true, 0);
  if (outA.mX <= 0) outA = inReference;
}

// Chooses a border tile for going from one continent to another and returns its straight distance
// from inFrom: from (2, 3) to (5, 7) is 5. A return of 0 may mean no tile or the start tile
// itself, so outA.mX against kNoTile is what tells them apart.
float KDUCNavalTransport::FindCrossingTile(const KDComplexUnit& inTransport, const U2DPoint& inFrom,
                                           const U2DPoint& inTarget, const U2DPoint& inReference, bool inWaterOnly,
                                           U2DPoint& outA) {
  outA = U2DPoint{kNoTile, kNoTile};
  const KDAIContinent* theStart = gContinentManager.GetContinentAtPoint(inFrom);
  const KDAIContinent* theTarget = gContinentManager.GetContinentAtPoint(inTarget);
  if (theStart == nullptr) return 0.0f;
  const uint16_t theStartArea = gContinentManager.GetPathAreaIdAtPoint(inFrom, 1);
  const uint16_t theTargetArea = gContinentManager.GetPathAreaIdAtPoint(inTarget, 1);
  const uint16_t theStartId = theStart->GetId(), theTargetId = NtContinentId(theTarget);
  std::vector<U2DPoint> theList;
  uint16_t theJoining = theTargetId;
  bool theStartTested = false;
  // The ship's water is known and the target is land: the target's border along that same water is
  // wanted.
  if (theStartArea != 0 && theTarget != nullptr && theTarget->GetAreaKind() == kkdaickLand) {
    theTarget->CollectBorderPointsTouching(theStartArea, theList);
    // The water doesn't reach the target's border, but the regions adjoin, so own border tiles
    // touching the target are tried. The common loop below goes through this list again with a
    // fresh best; what is found here stands unless that loop or the start test takes a tile.
    if (theList.empty() && gContinentManager.AreRegionsAdjacent(theStartId, theTargetId)) {
      theStart->CollectBorderPointsTouching(theStartArea, theList);
      int32_t theBest = kNtFarBest;
      for (size_t i = theList.size(); i-- > 0;) {
        if (!NtAtRegion(theList[i], theTargetId)) continue;
        TestAnchorCandidate(inTransport, theList[i], inReference, inWaterOnly, 0, 0, theBest, outA);
        if (theList[i] == inFrom) theStartTested = true;
      }
      if (theStartTested) TestStartTile(inTransport, inFrom, inReference, inWaterOnly, outA);
    }
  } else if (theTargetArea == 0 || theStart->GetAreaKind() != kkdaickLand) {
    // Border tiles come from the start continent if it is land or there is no target, otherwise
    // from the target. In the second case theJoining is switched too, because the tiles must touch
    // the opposite side.
    if (theStart->GetAreaKind() == kkdaickLand || theTarget == nullptr) {
      theStart->CollectBorderPointsNear(theTargetId, theList, false);
    } else {
      theTarget->CollectBorderPointsNear(theStartId, theList, false);
      theJoining = theStartId;
    }
  } else if (theTarget != nullptr) {
    theTarget->CollectBorderPointsTouching(theTargetArea, theList);
  }
  const uint16_t theTargetLandArea = gContinentManager.GetPathAreaIdAtPoint(inTarget, 2);
  int32_t theBest = kNtFarBest;
  // Remembers a tile found by the adjoining-regions search, so that the fallback to the front of
  // the list doesn't discard it.
  bool theTaken = outA.mX != kNoTile;
  theStartTested = false;
  for (size_t i = theList.size(); i-- > 0;) {
    const U2DPoint& theTile = theList[i];
    if (!NtAtRegion(theTile, theJoining)) continue;
    if (!inWaterOnly && gContinentManager.GetPathAreaIdAtPoint(theTile, 2) != theTargetLandArea) continue;
    // With area 0 the test returns false even on success, so a copy is handed in and a change in
    // it shows that the tile was taken.
    U2DPoint theCandidate = outA;
    TestAnchorCandidate(inTransport, theTile, inReference, inWaterOnly, 0, 0, theBest, theCandidate);
    if (!(theCandidate == outA)) {
      outA = theCandidate;
      theTaken = true;
    }
    if (theTile == inFrom) theStartTested = true;
  }
  if (theStartTested && TestStartTile(inTransport, inFrom, inReference, inWaterOnly, outA)) theTaken = true;
  // Nothing passed, yet there is a border: its first tile is used without any of the tests, so the
  // caller still gets a point to head for.
  if (!theTaken && !theList.empty()) outA = theList.front();
  if (outA.mX == kNoTile) return 0.0f;
  return std::sqrt(static_cast<float>(NtSquaredDistance(inFrom, outA)));
}

void KDUCNavalTransport::FindShoreTile(const KDComplexUnit& inTransport, const U2DPoint& inAnchor,
                                       const U2DPoint& inTarget, U2DPoint& outB) {
  // If the anchor is off the map outB is left as it was, so callers set outB to the anchor before
  // the call.
  const RTSTile* theTile = NtTile(inAnchor);
  if (theTile == nullptr) return;
  // Only an anchor in deep water needs a search. Shallows and ordinary ground serve as their own
  // shore tile, and impassable ground gives the ship's present tile.
  switch (theTile->GetTerrainType()) {
    case kNtTerrainShallows: outB = inAnchor; return;
    case kNtTerrainImpassable: outB = NtTileOf(inTransport); return;
    case kNtTerrainWater: break;
    default: outB = inAnchor; return;
  }
  // Straight neighbours come before diagonal ones, and on equal distance the later entry replaces
  // the earlier. The order of this table therefore affects the tile chosen.
  static constexpr int32_t kOrder[8][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  const uint16_t theRegion = NtContinentId(gContinentManager.GetContinentAtPoint(inAnchor));
  int32_t theBest = 0;
  U2DPoint theChoice = inAnchor;
  for (const auto& theStep : kOrder) {
    const U2DPoint theNeighbour{inAnchor.mX + theStep[0], inAnchor.mY + theStep[1]};
    const RTSTile* theGround = NtTile(theNeighbour);
    if (theGround == nullptr) continue;
    const int32_t theTerrain = theGround->GetTerrainType();
    if (theTerrain == kNtTerrainWater || theTerrain == kNtTerrainImpassable) continue;
    if (!NtAtRegion(theNeighbour, theRegion)) continue;
    if (inTransport.mUnitClass != nullptr && KDIsTileBlockedForClass(theNeighbour, *inTransport.mUnitClass)) continue;
    KDUnit* theBlocker = nullptr;
    int32_t theX = 0, theY = 0;
    // The way from anchor to neighbour must be clear; the blocker and its position are asked for
    // only because the call needs somewhere to put them.
    if (KDFindObstacleOnTileLine(inAnchor, theNeighbour, theBlocker, theX, theY)) continue;
    const int32_t theDistance = NtSquaredDistance(theNeighbour, inTarget);
    if (theDistance <= theBest || theBest == 0) {
      theBest = theDistance;
      theChoice = theNeighbour;
    }
  }
  outB = theChoice;
}

// Regions are linked if they are the same, adjoin, or have one region between them. That middle
// region must not be a cliff, though inB itself may be one when it adjoins inA directly.
bool KDUCNavalTransport::AreRegionsLinked(uint16_t inA, uint16_t inB) {
  if (inA == inB) return true;
  if (inA == 0 || inB == 0) return false;
  std::vector<uint16_t> theNeighbours;
  gContinentManager.GetAdjacentRegionIdsExcludingSelf(inA, theNeighbours);
  for (size_t i = theNeighbours.size(); i-- > 0;) {
    const uint16_t theRegion = theNeighbours[i];
    const KDAIContinent* theContinent = gContinentManager.GetContinentById(theRegion);
    if (theContinent == nullptr) continue;
    if (theRegion == inB) return true;
    if (theContinent->GetAreaKind() != kkdaickCliff && gContinentManager.AreRegionsAdjacent(theRegion, inB)) return true;
  }
  return false;
}

// Adds to the general transport rule that ship and unit must stand in linked regions. Either of
// them without a tile is refused first, as the region lookup needs both places.
bool KDUCNavalTransport::AcceptsPassengerClass(const KDComplexUnit& inTransport, const KDComplexUnit& inUnit) {
  if (inTransport.mTileX == kNoTile || inUnit.mTileX == kNoTile) return false;
  if (!KDUCTransport::AcceptsPassengerClass(inTransport, inUnit)) return false;
  return AreRegionsLinked(gContinentManager.GetRegionId(NtTileOf(inTransport)),
                          gContinentManager.GetRegionId(NtTileOf(inUnit)));
}

bool KDUCNavalTransport::IsUnloadTileValid(const KDUnit* inTransport, const U2DPoint& inTile) {
  if (inTransport == nullptr || NtTile(inTile) == nullptr) return false;
  const int32_t theTerrain = NtTerrain(inTile);
  if (theTerrain == kNtTerrainWater || theTerrain == kNtTerrainImpassable) return false;
  const KDAIContinent* theOwn = gContinentManager.GetContinentAtPoint(NtTileOf(*inTransport));
  const KDAIContinent* theOther = gContinentManager.GetContinentAtPoint(inTile);
  if (theOwn == nullptr || theOther == nullptr) return false;
  if (!KDUCTransport::IsUnloadTileValid(inTransport, inTile)) return false;
  // A ship on a land continent may put units out across one region in between; one on water only
  // into a region that adjoins its own. Other kinds add no demand beyond the tests above.
  switch (theOwn->GetAreaKind()) {
    case kkdaickLand: return AreRegionsLinked(theOwn->GetId(), theOther->GetId());
    case kkdaickWater: return gContinentManager.AreRegionsAdjacent(theOwn->GetId(), theOther->GetId());
    default: return true;
  }
}

// Gives the anchor in outA and the boarding tile in outB. Units in the ship's own region and on
// the same water are left to the general transport rule; for others an anchor is searched first
// and a shore tile beside it.
void KDUCNavalTransport::GetLoadPoint(const std::vector<KDComplexUnit*>& inUnits, const KDComplexUnit& inTransport,
                                      U2DPoint& outA, U2DPoint& outB) {
  const U2DPoint theOwnTile = NtTileOf(inTransport);
  // With nobody to load both points are the ship's own tile, so it stays put.
  if (inUnits.empty() || inUnits.front() == nullptr) {
    outA = outB = theOwnTile;
    return;
  }
  const KDComplexUnit& theFirst = *inUnits.front();
  const U2DPoint theFirstTile = NtTileOf(theFirst);
  U2DPoint theNearest = theFirstTile;
  CanLoad(inUnits, theOwnTile, theNearest);
  int32_t theKind = 0;
  const uint16_t theUnitWater = GetWaterAreaNear(theNearest, theKind);
  // Asks for the kind found near the units, so the two water ids can be compared.
  const uint16_t theOwnWater = GetAreaOfKindNear(theOwnTile, theKind);
  if (gContinentManager.GetRegionId(theFirstTile) == gContinentManager.GetRegionId(theOwnTile) &&
      theUnitWater == theOwnWater) {
    KDUCTransport::GetLoadPoint(inUnits, inTransport, outA, outB);
    return;
  }
  FindAnchorTile(inTransport, theOwnTile, theFirstTile, theOwnTile, true, outA);
  // The first search prefers an anchor near the ship. If that lies by other ground than the units
  // stand on, the search is repeated with distances measured from the first unit, and
  // FindAnchorTile starts outA anew.
  if (gContinentManager.GetPathAreaIdAtPoint(outA, 2) != gContinentManager.GetPathAreaIdAtPoint(theNearest, 2)) {
    FindAnchorTile(inTransport, theOwnTile, theFirstTile, theFirstTile, true, outA);
  }
  outB = outA;
  FindShoreTile(inTransport, outA, theFirstTile, outB);
  RefineBoardingPoint(inTransport, theFirst, outA, outB);
}

// Finds the anchor in outA, the shore tile in outB and the tile to unload at in outC. The target
// itself is used if it is in range; otherwise the tile line from the shore to the target is walked
// as far as it stays usable.
void KDUCNavalTransport::FindUnloadTile(const KDComplexUnit& inTransport, const U2DPoint& inTarget, U2DPoint& outA,
                                        U2DPoint& outB, U2DPoint& outC) {
  const float theRange = mRecordFloat948;
  const float theRangeSquared = theRange * theRange;
  FindAnchorTile(inTransport, NtTileOf(inTransport), inTarget, inTarget, true, outA);
  outB = outA;
  FindShoreTile(inTransport, outA, inTarget, outB);
  // Only the first passenger's range is checked, on behalf of them all; an empty ship skips that
  // check.
  KDComplexUnit* const theFirst = inTransport.mPassengers.empty() ? nullptr : inTransport.mPassengers.front();
  if (static_cast<float>(NtSquaredDistance(outA, inTarget)) < theRangeSquared &&
      (theFirst == nullptr || IsWithinUnloadRange(*this, nullptr, *theFirst, outA, outB, inTarget))) {
    outC = inTarget;
    return;
  }
  std::vector<U2DPoint> theLine;
  KDGetTileLine(outB, inTarget, theLine, true, true);
  if (theLine.empty()) {
    outC = outB;
    return;
  }
  size_t theStop = theLine.size();
  for (size_t i = 0; i < theLine.size(); ++i) {
    const U2DPoint& theTile = theLine[i];
    // A tile exactly at the range still passes here, while the target test above requires less
    // than the range.
    if (NtTile(theTile) == nullptr || static_cast<float>(NtSquaredDistance(theTile, outA)) > theRangeSquared ||
        KDIsTileBlockedForClass(theTile, *this) ||
        (theFirst != nullptr && !IsWithinUnloadRange(*this, nullptr, *theFirst, outA, outB, theTile))) {
      theStop = i;
      break;
    }
  }
  // Takes the last tile before the first failure: if index 4 fails, the result is index 3, and if
  // none of 6 fails, index 5. A failure at index 0 gives that tile itself, which keeps the index
  // from going below zero.
  outC = theLine[theStop == 0 ? 0 : theStop - 1];
}
