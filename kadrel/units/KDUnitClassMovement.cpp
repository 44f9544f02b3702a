// The unit class's side of moving units: tile registration, waypoints,
// route planning, stepping round what blocks the way, running from an
// attacker and the land kinds' per-tick update. Simulation thread, world
// lock held; draws from the synchronized generator.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/um/UMFastMath.h"
#include "kadrel/ai/KDAIPathGoalModifier.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Keeps the tiles' unit lists in step with where a unit stands, and fills and drains the unit's
// waypoint queue. PlanMove empties the queue and asks gPathManager for a route; HasReachedWaypoint
// judges when the front waypoint is done, and StepToNextWaypoint pops it. What stands on that
// waypoint is noted in mSecondaryTarget and mCollisionState, which RepathAroundObstacle reads to
// try a short detour, giving the unit another action when detours keep failing. The reactions to
// an attacker build no route themselves: they push a location goal and clear the last attacker.
constexpr float kStoppedSpeed = 0.05f;
// Values of mCollisionState. It carries over between calls: blocked makes the next failed detour
// final, and on-aim makes HasReachedWaypoint answer true at once.
constexpr uint16_t kCollisionNone = 0;
constexpr uint16_t kCollisionRepathed = 1;
constexpr uint16_t kCollisionBlocked = 2;
constexpr uint16_t kCollisionOnAim = 8;
// A bit number for SetStateBit, not a mask.
constexpr uint32_t kFlagGoalPending = 22;
constexpr int32_t kPhysicsStop = 4;
constexpr int32_t kPhysicsDead = 6;
constexpr int32_t kLocalSearchNodes = 50;
constexpr int32_t kLandWaypointReach = 7;
// Six tiles, squared, so that it compares with dx * dx + dy * dy without a square root.
constexpr float kFarWaypointSquared = 36.0f;
constexpr int32_t kActFindNewResource = 4006;
constexpr int32_t kRunDistance = 2;
// One less than the eight direction codes, so the search for a way to run leaves one direction
// untried.
constexpr int32_t kRunDirections = 7;

KDComplexUnit* ComplexOf(KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }

// Tile centres lie on whole coordinates: x = 4.4 belongs to tile 4 and x = 4.5 to tile 5.
U2DPoint TileOfPoint(float inX, float inY) { return U2DPoint{KDRoundHalfUp(inX), KDRoundHalfUp(inY)}; }

// Runs the new action's handler at once instead of leaving it to a later dispatch. A unit without
// a class only has its action set.
void SetAndDispatch(KDComplexUnit& ioUnit, int32_t inAction) {
  ioUnit.SetAction(inAction);
  if (ioUnit.mUnitClass != nullptr) ioUnit.mUnitClass->DispatchAction(&ioUnit);
}

/// Units that do not let the unit pass, on the tile: the one of lowest id
/// (a tile's list is in order of arrival, which a loaded game does not
/// repeat).
KDComplexUnit* LastBlockerOn(const KDComplexUnit& inUnit, int32_t inX, int32_t inY) {
  const RTSTile* theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inX, inY) : nullptr;
  if (theTile == nullptr) return nullptr;
  KDComplexUnit* theLast = nullptr;
  for (const RTSTUnitList* n = theTile->GetUnitList(); n != nullptr; n = n->mNext) {
    auto* theOther = dynamic_cast<KDUnit*>(n->mUnit);
    KDComplexUnit* theComplex = theOther != nullptr ? theOther->mComplexUnit : nullptr;
    // The walker itself and units without hit points never block.
    if (theComplex == nullptr || theComplex == &inUnit || theComplex->mHitPoints <= 0) continue;
    // An idle unit outside the walker's group stands in its way even when
    // its class lets others through.
    if (theComplex->IsPassableFor(false, &inUnit) &&
        (theComplex->mIsHidden != 0 || !KDStandsInTheWayOf(*theComplex, inUnit))) {
      // A passable unit is skipped when it is hidden or when KDStandsInTheWayOf says no. One that
      // is not passable blocks even while hidden.
      continue;
    }
    if (theLast == nullptr || theComplex->mUnitID < theLast->mUnitID) theLast = theComplex;
  }
  return theLast;
}

// Tells whether more travel follows the last waypoint: exploring always counts, a location goal
// only while the first goal queue holds more than one goal. HasReachedWaypoint uses it to let such
// units roll on without stopping.
bool IsMultiGoalMove(const KDComplexUnit& inUnit) {
  const KDUnitGoal* theGoal = inUnit.mCurrentGoal;
  if (theGoal == nullptr) return false;
  if (theGoal->mGoalType == kkdugtExplore) return true;
  return theGoal->mGoalType == kkdugtLocation && inUnit.mGoalQueues[0].GetCount() > 1;
}

}  // namespace

// An empty vector gives 0 without a draw, and 0 is no valid index there, so the caller has to test
// for emptiness. Since a draw depends on the size, the size must be the same on every machine that
// shares the generator's sequence.
int32_t KDRandomVectorIndex(size_t inSize) {
  if (inSize == 0) return 0;
  return KDSynchronizedRandomInt(0, static_cast<int32_t>(inSize) - 1);
}

GE2DPoint KDClosestPointOnSegment(const GE2DPoint& inPoint, const GE2DPoint& inA, const GE2DPoint& inB) {
  const auto theSame = [](const GE2DPoint& a, const GE2DPoint& b) { return a.x == b.x && a.y == b.y; };
  // Equal points would make theAp or theAb zero, and the divisions below would yield NaN.
  if (theSame(inPoint, inA) || theSame(inPoint, inB) || theSame(inA, inB)) return inPoint;
  const float theApX = inPoint.x - inA.x, theApY = inPoint.y - inA.y;
  const float theAbX = inB.x - inA.x, theAbY = inB.y - inA.y;
  const float theAp = std::sqrt(theApX * theApX + theApY * theApY);
  const float theAb = std::sqrt(theAbX * theAbX + theAbY * theAbY);
  // Cosine of the angle at inA between the directions to the point and to inB. With inA (0,0), inB
  // (10,0) and the point (3,4), theAp is 5 and the cosine 0.6, so the foot lies 5 * 0.6 = 3 along
  // the line, at (3,0).
  const float theDot = (theApX / theAp) * (theAbX / theAb) + (theApY / theAp) * (theAbY / theAb);
  if (theDot >= 0.0f) {
    const float theLength = theAp * theDot;
    return GE2DPoint{inA.x + theLength * theAbX / theAb, inA.y + theLength * theAbY / theAb};
  }
  const float theBpX = inPoint.x - inB.x, theBpY = inPoint.y - inB.y;
  return theAp < std::sqrt(theBpX * theBpX + theBpY * theBpY) ? inA : inB;
}

namespace {

// Tolerates a null tile, which a footprint reaching over the map's edge produces, and keeps a unit
// from being listed twice on one tile.
void FootprintTileAdd(KDUnit* inUnit, RTSTile* inTile) {
  if (inTile != nullptr && !inTile->ContainsUnit(inUnit)) inTile->AddUnit(inUnit);
}

}  // namespace

void KDUnitClass::AddToTile(KDUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mTile == nullptr || inUnit->mTile->ContainsUnit(inUnit)) return;
  inUnit->mTile->AddUnit(inUnit);
}

// Works from mTile, so it has to run before the unit is given another tile; otherwise the old tile
// would keep the entry.
void KDUnitClass::RemoveFromTile(KDUnit* inUnit) {
  if (inUnit != nullptr && inUnit->mTile != nullptr) inUnit->mTile->RemoveUnit(inUnit);
}

// The footprint grows from the anchor tile towards higher x and y: size 3 at (10,20) covers
// (10,20) to (12,22). A size below 1 counts as 1. The anchor is entered first, through mTile, and
// the loop then passes over it.
void KDUnitClass::AddFootprintToTiles(KDUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mTile == nullptr || gWorld.mMap == nullptr) return;
  FootprintTileAdd(inUnit, inUnit->mTile);
  const int32_t theSize = std::max(mFootprintSize, 1);
  for (int32_t dx = 0; dx < theSize; ++dx) {
    for (int32_t dy = 0; dy < theSize; ++dy) {
      if (dx == 0 && dy == 0) continue;
      FootprintTileAdd(inUnit, gWorld.mMap->GetTile(inUnit->mTileX + dx, inUnit->mTileY + dy));
    }
  }
}

// Finds the tiles again from mTileX, mTileY and the footprint size, so all three must still be
// what they were when the unit was added, or entries stay behind on the old tiles.
void KDUnitClass::RemoveFootprintFromTiles(KDUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mTile == nullptr || gWorld.mMap == nullptr) return;
  const int32_t theSize = std::max(mFootprintSize, 1);
  for (int32_t dx = 0; dx < theSize; ++dx) {
    for (int32_t dy = 0; dy < theSize; ++dy) {
      if (RTSTile* theTile = gWorld.mMap->GetTile(inUnit->mTileX + dx, inUnit->mTileY + dy); theTile != nullptr) {
        theTile->RemoveUnit(inUnit);
      }
    }
  }
}

// Queues one waypoint at inHeight above the ground. A point off the map is dropped unless inClamp
// is set.
void KDUnitClass::AddWaypoint(KDUnit* inUnit, float inX, float inY, float inHeight, bool inClamp) {
  KDComplexUnit* theUnit = ComplexOf(inUnit);
  if (theUnit == nullptr || gWorld.mMap == nullptr) return;
  int32_t theX = KDRoundHalfUp(inX), theY = KDRoundHalfUp(inY);
  RTSTile* theTile = gWorld.mMap->GetTile(theX, theY);
  if (theTile == nullptr) {
    if (!inClamp) return;
    // The closest tile only lends its elevation here: the waypoint below is still built from inX
    // and inY, with inClamp passed on to the unit.
    theTile = gWorld.mMap->GetClosestTile(GE3DPoint{inX, inY, 0.0f}, theX, theY);
    if (theTile == nullptr) return;
  }
  // Ground below zero counts as zero. With inHeight 2, an elevation of 3 gives 5, and an elevation
  // of -1.5 gives 2.
  const float theGround = theTile->GetElevation();
  theUnit->AddWaypoint(GE3DPoint{inX, inY, theGround >= 0.0f ? theGround + inHeight : inHeight}, inClamp);
}

// Splits a straight line into legs the unit can turn within, and queues them behind the waypoints
// it already has. The start point itself is not queued.
void KDUnitClass::AddWaypointsAlongLine(KDUnit* inUnit, const UMVector3& inFrom, const UMVector3& inTo, bool inClamp,
                                        bool inKeepHeights) {
  KDComplexUnit* theUnit = ComplexOf(inUnit);
  if (theUnit == nullptr) return;
  const float theTurnRate = theUnit->GetMaxAngularVelocity();
  // Speed over turn rate is the radius of the tightest turn, so a step is that circle's diameter.
  // A speed of 0 makes the step 0, which also ends in the single leg below.
  const float theStep = 2.0f * theUnit->GetMoveSpeed() / theTurnRate;
  const float theDx = inTo.x - inFrom.x, theDy = inTo.y - inFrom.y;
  const float theDistance = std::sqrt(theDx * theDx + theDy * theDy);
  // A turn rate of 0 or below gives no usable step: the line is one leg.
  if (theDistance <= 0.0001f || !std::isfinite(theStep) || !(theStep > 0.0f)) {
    AddWaypoint(theUnit, inTo.x, inTo.y, inTo.z, inClamp);
    return;
  }
  // Rounding up makes the last leg the short one. A distance of 10 with a step of 3 gives four
  // points, at t = 0.3, 0.6, 0.9 and, capped from 1.2, exactly 1.0 on the end point.
  const auto theCount = static_cast<int32_t>(std::ceil(theDistance / theStep));
  for (int32_t i = 1; i <= theCount; ++i) {
    const float t = std::min(1.0f, static_cast<float>(i) * theStep / theDistance);
    const float theZ = inFrom.z + (inTo.z - inFrom.z) * t;
    AddWaypoint(theUnit, inFrom.x + theDx * t, inFrom.y + theDy * t, inKeepHeights ? theZ : mCruiseAltitude, inClamp);
  }
}

// Decides whether the front waypoint is done, from the speed passed in and the unit's tile. It
// changes nothing; popping is left to StepToNextWaypoint.
bool KDUnitClass::HasReachedWaypoint(const KDUnit* inUnit, float inSpeed) {
  const KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return false;
  if (theUnit->mCollisionState == kCollisionOnAim) return true;
  // On the final waypoint of a move with nothing after it, only coming to a stop counts, so merely
  // entering the tile does not end the move early.
  if (theUnit->mWaypoints.size() <= 1 && !IsMultiGoalMove(*theUnit)) {
    return !theUnit->mWaypoints.empty() && inSpeed < kStoppedSpeed;
  }
  if (theUnit->mWaypoints.empty()) return false;
  // With more travel ahead, a unit faster than mExtent[4] has not arrived even if it is on the
  // tile. Below that limit, a standstill counts as arrival wherever it happens, so a halted unit
  // does not wait for a tile it is not moving towards.
  if (inSpeed > mExtent[4]) return false;
  if (inSpeed < kStoppedSpeed) return true;
  const GE3DPoint& theWaypoint = theUnit->mWaypoints.front().mPoint;
  return KDRoundHalfUp(theWaypoint.x) == theUnit->mTileX && KDRoundHalfUp(theWaypoint.y) == theUnit->mTileY;
}

// Pops the front waypoint, after land units have looked for a blocker on its tile. A blocker is
// only recorded for RepathAroundObstacle; the waypoint is popped either way.
void KDUnitClass::StepToNextWaypoint(KDUnit* inUnit) {
  KDComplexUnit* theUnit = ComplexOf(inUnit);
  if (theUnit == nullptr || theUnit->mWaypoints.empty()) return;
  if ((mMovementDomain & kkdmdLand) != 0) {
    const U2DPoint theNext = TileOfPoint(theUnit->mWaypoints.front().mPoint.x, theUnit->mWaypoints.front().mPoint.y);
    KDComplexUnit* theBlocker = LastBlockerOn(*theUnit, theNext.mX, theNext.mY);
    const int32_t theDx = theNext.mX - theUnit->mTileX, theDy = theNext.mY - theUnit->mTileY;
    // A diagonal step squeezes between two side tiles, so these are tested as well. Going from
    // (5,5) to (6,6) checks (6,5) and then (5,6).
    if (theBlocker == nullptr && std::abs(theDx) == 1 && std::abs(theDy) == 1) {
      theBlocker = LastBlockerOn(*theUnit, theNext.mX, theUnit->mTileY);
      if (theBlocker == nullptr) theBlocker = LastBlockerOn(*theUnit, theUnit->mTileX, theNext.mY);
    }
    if (theBlocker != nullptr) {
      theUnit->mSecondaryTarget = theBlocker;
      theUnit->mCollisionState = kCollisionBlocked;
    }
  }
  theUnit->PopWaypoint();
  // The last leg ends on the goal's exact point where that lies on its tile.
  if (theUnit->mWaypoints.size() == 1) theUnit->SnapLastWaypointToGoal();
}

// Starts the route for the current goal from scratch. The old waypoints go first, so every way out
// that yields no new ones ends in the stop at the bottom.
void KDUnitClass::PlanMove(KDUnit* inUnit) {
  KDComplexUnit* theUnit = ComplexOf(inUnit);
  if (theUnit == nullptr || theUnit->mCurrentGoal == nullptr) return;
  KDUnitGoal* theGoal = theUnit->mCurrentGoal;
  theUnit->ClearWaypoints();
  GE3DPoint theTarget;
  if (theGoal->mGoalType == kkdugtLoadTransport) {
    // A passenger walks to its own meeting point and a free place there,
    // worked out afresh on each try, rather than to the transport's anchor.
    theGoal->ReportTargetToGroup(theUnit, theTarget);
  } else {
    theGoal->GetTargetPoint(theTarget);
  }
  theUnit->SetStateBit(kFlagGoalPending, true);
  const GE3DPoint thePosition = theUnit->GetPosition();
  // A unit off the map (carried, or in no game) has no tile to start from.
  if (theUnit->GetMoveSpeed() > 0.0f && theUnit->IsPlacedOnMap() && gWorld.mMap != nullptr) {
    // Already exactly at the target: waiting requests are withdrawn, since a late route would send
    // the unit off again.
    if (thePosition.x == theTarget.x && thePosition.y == theTarget.y && thePosition.z == theTarget.z) {
      gPathManager.RemoveUnitPaths(theUnit, true);
    } else {
      // -10000 marks a facing not yet stored. The model's y axis supplies the present one, and
      // mStoredPoint's z then holds that angle rather than a height.
      if (KDStoredFacing(*theUnit) == -10000.0f) {
        const UMVector3 theAxis = UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, theUnit->mModelTransformation);
        theUnit->mStoredPoint = GE3DPoint{thePosition.x, thePosition.y, UMArcTan2(-theAxis.x, theAxis.y)};
      }
      bool theDirectFirst = theGoal->mPathRequested == 0;
      bool theFewWaypoints = false;
      // For a location goal mAutoWaypoint also rules out the direct attempt, and theFewWaypoints
      // is the exact opposite of theDirectFirst. Other goals leave theFewWaypoints false.
      if (theGoal->mGoalType == kkdugtLocation) {
        const auto* theMove = static_cast<const KDUGLocation*>(theGoal);
        theDirectFirst = theMove->mAutoWaypoint == 0 && theGoal->mPathRequested == 0;
        theFewWaypoints = !theDirectFirst;
      }
      theGoal->SetAuxValue(theGoal->mAuxValue + 1);
      // Cleared before the request, so that a value set during the call is not wiped out.
      theUnit->mPathDelivered = 0;
      gPathManager.RequestPath(theUnit, U2DPoint{theUnit->mTileX, theUnit->mTileY},
                               TileOfPoint(theTarget.x, theTarget.y), false, nullptr, nullptr, nullptr, nullptr, -1,
                               theDirectFirst, theFewWaypoints, false, 1.0f);
    }
  }
  // Holds the unit still until there is something to follow. If waypoints were added during the
  // request, its physics action is left alone.
  if (theUnit->mWaypoints.empty()) theUnit->mPhysicsAction = kPhysicsStop;
}

// Looks for a short way round whatever stopped the unit. It picks a waypoint further along, bars
// the tiles in the way, searches a few nodes and splices the result in front of the remaining
// waypoints. One failure marks the unit blocked; failing while already blocked ends the move.
void KDUnitClass::RepathAroundObstacle(KDUnit* inUnit) {
  KDComplexUnit* theUnit = ComplexOf(inUnit);
  if (theUnit == nullptr) return;
  KDUnitGoal* theGoal = theUnit->mCurrentGoal;
  // Makes an attacker's next target search due at once, so it may choose a target it can reach.
  if (theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit) theUnit->mNextTargetSearchTime = 0;
  const bool theFloats = (mMovementDomain & (kkdmdAir | kkdmdWater)) != 0;
  const GE3DPoint thePosition = theUnit->GetPosition();
  const std::deque<KDWaypoint>& theWaypoints = theUnit->mWaypoints;
  GE3DPoint theAim = thePosition;
  // Water units with fewer than three waypoints left take the goal's target as aim instead of the
  // front waypoint.
  if (!theWaypoints.empty() && ((mMovementDomain & kkdmdWater) == 0 || theWaypoints.size() >= 3)) {
    theAim = theWaypoints.front().mPoint;
  } else if (theGoal != nullptr) {
    theGoal->GetTargetPoint(theAim);
  }
  const U2DPoint theTile{theUnit->mTileX, theUnit->mTileY};
  const U2DPoint theAimTile = TileOfPoint(theAim.x, theAim.y);
  // Nothing lies between the unit and its aim. The on-aim state lets HasReachedWaypoint accept the
  // waypoint whatever the speed.
  if (theAimTile == theTile) {
    theUnit->mArrivedAtWaypoint = 1;
    theUnit->mCollisionResolutionCount = 0.0f;
    theUnit->mSecondaryTarget = nullptr;
    theUnit->mCollisionState = kCollisionOnAim;
    return;
  }
  // The waypoint the local search aims for.
  int32_t theIndex = -1;
  const auto theCount = static_cast<int32_t>(theWaypoints.size());
  if (theCount > 0) {
    // Air and water units rejoin the route at the first waypoint at least six tiles away, or at
    // the last if none is that far.
    if (theFloats) {
      theIndex = theCount - 1;
      for (int32_t i = 0; i < theCount; ++i) {
        const float dx = theWaypoints[static_cast<size_t>(i)].mPoint.x - thePosition.x;
        const float dy = theWaypoints[static_cast<size_t>(i)].mPoint.y - thePosition.y;
        if (dx * dx + dy * dy >= kFarWaypointSquared) {
          theIndex = i;
          break;
        }
      }
    } else {
      // Land units rejoin at index 7 at most: 12 waypoints give index 7, and 5 give index 4.
      theIndex = std::min(theCount - 1, kLandWaypointReach);
    }
  }
  std::vector<U2DPoint> theCollected;
  // The blocker's tile has to be taken now, because mSecondaryTarget is cleared just below.
  if (KDComplexUnit* theBlocker = theUnit->mSecondaryTarget; theBlocker != nullptr) {
    theCollected.push_back(U2DPoint{theBlocker->mTileX, theBlocker->mTileY});
  }
  theUnit->mCollisionResolutionCount = 0.0f;
  theUnit->mSecondaryTarget = nullptr;
  std::vector<U2DPoint> theLine;
  KDGetTileLine(theTile, theAimTile, theLine, false, false);
  theCollected.insert(theCollected.end(), theLine.begin(), theLine.end());
  // A diagonal aim also bars both side tiles, the same pair StepToNextWaypoint tests, so the
  // detour cannot cut the corner.
  if (std::abs(theAimTile.mX - theTile.mX) == 1 && std::abs(theAimTile.mY - theTile.mY) == 1) {
    theCollected.push_back(U2DPoint{theAimTile.mX, theTile.mY});
    theCollected.push_back(U2DPoint{theTile.mX, theAimTile.mY});
  }
  if (theCount >= 2) theCollected.push_back(TileOfPoint(theWaypoints.front().mPoint.x, theWaypoints.front().mPoint.y));
  const GE3DPoint theEnd = theIndex >= 0 ? theWaypoints[static_cast<size_t>(theIndex)].mPoint : thePosition;
  const U2DPoint theEndTile = TileOfPoint(theEnd.x, theEnd.y);
  // The unit's own blocked-tile list keeps this search, and its later ones
  // until the next detour, off the tiles that stopped it.
  theUnit->mBlockedTiles.clear();
  for (const U2DPoint& t : theCollected) {
    // The search starts on one of these tiles and ends on the other, so barring either would leave
    // it no path.
    if (!(t == theEndTile) && !(t == theTile)) theUnit->mBlockedTiles.push_back(t);
  }
  std::vector<U2DPoint> thePath;  // end first
  if (theIndex >= 0 && gWorld.mMap != nullptr) {
    gPathManager.FindBoundedPathNow(theUnit, static_cast<KDMap*>(gWorld.mMap), theTile, theEndTile, U2DRectangle{}, thePath,
                                    (mMovementDomain & kkdmdWater) != 0 ? 2 : 1, kLocalSearchNodes, nullptr, nullptr);
  }
  // A path that stops short of the end tile is not used, as the remaining waypoints would not join
  // on to it.
  if (thePath.size() >= 2 && thePath.front() == theEndTile) {
    // The detour replaces the waypoints up to the aim; the rest follow.
    std::vector<GE3DPoint> theRest;
    // theWaypoints refers to the unit's own queue, so the tail must be copied before
    // ClearWaypoints empties it. theEnd and theCount are copies already.
    for (int32_t i = theIndex + 1; i < theCount; ++i) theRest.push_back(theWaypoints[static_cast<size_t>(i)].mPoint);
    theUnit->ClearWaypoints();
    // Runs from the start back to index 1. For a path of end, B, A, start it queues A and B; index
    // 0 is left out because theEnd follows with the waypoint's exact point instead of its tile
    // centre.
    for (size_t i = thePath.size(); i-- > 1;) {
      const U2DPoint& t = thePath[i];
      if (t == theTile) continue;
      AddWaypoint(theUnit, static_cast<float>(t.mX), static_cast<float>(t.mY), 0.0f, false);
    }
    theUnit->AddWaypoint(theEnd, false);
    for (const GE3DPoint& p : theRest) theUnit->AddWaypoint(p, false);
    theUnit->mArrivedAtWaypoint = 0;
    theUnit->mCollisionState = kCollisionRepathed;
    return;
  }
  // StepToNextWaypoint sets the blocked state too, so after it has found a blocker a single failed
  // search is enough to give up.
  if (theUnit->mCollisionState != kCollisionBlocked) {
    theUnit->mCollisionState = kCollisionBlocked;  // the next obstacle tries again
    return;
  }
  theUnit->mSecondaryTarget = nullptr;
  theUnit->mCollisionResolutionCount = 0.0f;
  theUnit->SetCurrentSpeed(0.0f);
  theUnit->mPhysicsAction = kPhysicsDead;
  const KDUnit* theResource = theGoal != nullptr && theGoal->mGoalType == kkdugtGather ? theGoal->GetTargetUnit() : nullptr;
  // A gatherer whose target is of resource type 3 goes on to kActFindNewResource instead of
  // falling idle.
  const bool theTree = theResource != nullptr && theResource->mUnitClass != nullptr && theResource->mUnitClass->mResourceType == 3;
  SetAndDispatch(*theUnit, theTree ? kActFindNewResource : kkdaidIdle);
  // Reset after the dispatch, so that the next obstacle again gets one failure before the move is
  // given up.
  theUnit->mCollisionState = kCollisionNone;
}

// Sends the unit to a free tile roughly opposite the attacker and returns whether a place was
// found. Without an attacker the choice is left to ChoosePositionAwayFromThreat. The last attacker
// is cleared either way, so one hit is answered once.
bool KDUnitClass::ChoosePositionAwayFromAttacker(KDUnit* inUnit, const KDUnit* inAttacker) {
  KDComplexUnit* theUnit = ComplexOf(inUnit);
  if (theUnit == nullptr) return false;
  bool theMoved = false;
  if (inAttacker == nullptr) {
    theMoved = ChoosePositionAwayFromThreat(theUnit, nullptr);
  } else {
    const KDPlayer* theOwner = theUnit->GetOwner();
    const bool theNature = theOwner == nullptr || theOwner->GetNumber() == 0;
    // All random draws come before the tiles are tested, so their number depends on the owner
    // alone and not on what stands nearby.
    const int32_t theDistance = theNature ? KDSynchronizedRandomInt(1, 2) : kRunDistance;
    const int32_t theSpread = theNature ? 0 : 1;
    // Eight codes make a full circle, so 4 is straight away. Units of player 0 or of no owner turn
    // by 4 or 5, others by 3 to 6, to either side according to theSense.
    const int32_t theTurn = 4 - theSpread + KDSynchronizedRandomInt(0, 2 * theSpread + 1);
    const int32_t theSense = KDSynchronizedRandomInt(0, 1) == 0 ? 1 : -1;
    const U2DPoint theTile{theUnit->mTileX, theUnit->mTileY};
    // The remainder of a negative number is negative in C++, hence the added 8: an attacker in
    // direction 1 with a turn of -5 gives -4, which becomes 4.
    int32_t theDirection =
        ((KDGetDirectionCodeBetweenTiles(theTile.mX, theTile.mY, inAttacker->mTileX, inAttacker->mTileY) +
          theSense * theTurn) % 8 + 8) % 8;
    int32_t theAction = kkdaidIdle;
    // Tries the following codes in turn when the first tile will not do. If none will, the unit
    // goes idle and the result is false.
    for (int32_t i = 0; i < kRunDirections; ++i, theDirection = (theDirection + 1) % 8) {
      const U2DPoint theCandidate = KDOffsetTilePointByDirection(theTile, theDirection, theDistance);
      if (!KDCanUnitStandOnTile(theCandidate, theUnit)) continue;
      const GE2DPoint thePosition = theUnit->GetPosition2D();
      const bool theKeep = theUnit->mCurrentGoal != nullptr && theUnit->mCurrentGoal->mGoalType == kkdugtExplore;
      // The tile offset is added to the exact position, so the unit keeps its place within the
      // tile.
      theUnit->PushGoalFront(std::make_unique<KDUGLocation>(thePosition.x + static_cast<float>(theCandidate.mX - theTile.mX),
                                                            thePosition.y + static_cast<float>(theCandidate.mY - theTile.mY),
                                                            0.0f, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0),
                             theKeep, 0);
      theAction = kkdaidPrepareToMove;
      theMoved = true;
      break;
    }
    SetAndDispatch(*theUnit, theAction);
  }
  theUnit->SetLastAttacker(nullptr);
  return theMoved;
}

// Clears the last attacker in every case, even when nothing is done about it.
void KDUnitClass::RetaliateAgainstAttacker(KDUnit* inUnit, KDUnit* inAttacker) {
  KDComplexUnit* theUnit = ComplexOf(inUnit);
  if (theUnit == nullptr) return;
  const KDPlayer* theOwner = theUnit->GetOwner();
  // A player's unit that can move goes to where an unseen attacker stood.
  // The attack on a seen attacker, conversion and the call for help come
  // with the targeting goals: until then a seen attacker is let go.
  if (inAttacker != nullptr && theOwner != nullptr && theOwner->GetNumber() != 0 && theUnit->GetMoveSpeed() != 0.0f &&
      !KDIsUnitVisibleToPlayer(*inAttacker, *theOwner, 0)) {
    // The goal gets the coordinates of this moment and not the attacker, so the unit does not
    // follow if the attacker moves on.
    const GE3DPoint theAt = inAttacker->GetPosition();
    theUnit->PushGoalFront(std::make_unique<KDUGLocation>(theAt.x, theAt.y, 0.0f, 0, 1, 0, 0.0f, 0, 0, 0, 0, 1), true, 0);
  }
  theUnit->SetLastAttacker(nullptr);
}

// Brings a unit to the centre of its own tile. With a goal it is turned and set there directly,
// keeping its height and its goal; without one it gets a location goal and moves there.
void KDUnitClass::MoveToValidMapLocation(KDUnit* inUnit) {
  KDComplexUnit* theUnit = ComplexOf(inUnit);
  if (theUnit == nullptr) return;
  const GE3DPoint thePosition = theUnit->GetPosition();
  const GE3DPoint theCentre{static_cast<float>(theUnit->mTileX), static_cast<float>(theUnit->mTileY), thePosition.z};
  if (theUnit->mCurrentGoal != nullptr) {
    const float theYaw = UMArcTan2(-(theCentre.x - thePosition.x), theCentre.y - thePosition.y);
    theUnit->SetOrientation(KDOrientation{theYaw, 0.0f, 0.0f}, true);
    theUnit->SetPosition(theCentre, true);
    return;
  }
  theUnit->mPhysicsAction = 0;
  theUnit->ClearWaypoints();
  // The goal's height is the cruise altitude when mRecordByte172 is 1, and otherwise the ground at
  // the centre.
  const float theHeight = mRecordByte172 == 1 ? mCruiseAltitude : gWorld.GetGroundPoint(theCentre).z;
  theUnit->PushGoalFront(
      std::make_unique<KDUGLocation>(theCentre.x, theCentre.y, theHeight, 0, 1, 0, 0.0f, 0, 0, 0, 0, 0), false, 0);
}

// KDUnitClass::UpdateUnit does nothing, so a kind whose units act on each tick needs an override
// of its own.
void KDUCLandTransport::UpdateUnit(KDUnit* inUnit) { RunLandUpdate(inUnit); }
