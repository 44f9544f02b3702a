// Flying animals: their height over the ground and the units below, the
// idle flight animation, the rotting of their carcass, the launch in place,
// the flight path and the dive.
#include <algorithm>
#include <cmath>

#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/units/KDCUPhysicsManeuverData.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUCAirplane.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

// Action ids as held in mActionID; DispatchAction switches on most of them, UpdateUnit on the two
// rotting ones.
constexpr int32_t kTakeoff = 1000;
constexpr int32_t kCircle = 1008;
constexpr int32_t kBrake = 1014;
constexpr int32_t kDying = 6000;
constexpr int32_t kResourcesRotting = 6001;
constexpr int32_t kUnitRotting = 6002;
constexpr int32_t kPrepareToMove = 8000;
// The two loops that UpdateUnit alternates between while the animal lives; takeoff and a new move
// both start with the flight loop.
constexpr int32_t kFlightAnimation = 13;
constexpr int32_t kGlideAnimation = 9;
/// A carcass loses one unit of its resource every this many ms.
constexpr int32_t kRotStep = 4000;
/// The dive happens at most this often, and only toward a route this high.
constexpr float kDiveChance = 0.2f;
constexpr float kDiveHeight = 7.0f;

// Takes one value from the synchronized generator, so adding, dropping or reordering a call shifts
// what later draws return.
float Draw() {
  float theValue = 0.0f;
  KDDrawSynchronizedRandom(theValue);
  return theValue;
}

/// A draw between the two times, ms.
uint32_t DrawTime(float inLeast, float inMost) {
  // The fraction is cut off: a draw of 0.5 between 3500 and 6500 gives 5000.
  return static_cast<uint32_t>(inLeast + (inMost - inLeast) * Draw());
}

}  // namespace

bool KDUCAirAnimal::CanAct(const KDUnit*) { return false; }

// Adds nothing of its own; animals get their different treatment of units below from the kind 28
// test inside the airplane's version.
float KDUCAirAnimal::GetTravelHeight(const KDUnit* inUnit, const UMVector3& inPoint, bool inAvoidUnits) {
  return KDUCAirplane::GetTravelHeight(inUnit, inPoint, inAvoidUnits);
}

// Goes straight to KDUnitClass and passes over the airplane's InitUnit, so an animal adds no
// weight to an air traffic control. All but the diving class start at altitude 0 and get their
// height from later actions.
void KDUCAirAnimal::InitUnit(KDUnit* inUnit) {
  KDUnitClass::InitUnit(inUnit);
  if (KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr) {
    theUnit->mCruiseAltitude = mClassID == kDivingClassID ? mCruiseAltitude : 0.0f;
  }
}

bool KDUCAirAnimal::HasReachedWaypoint(const KDUnit* inUnit, float inSpeed) {
  const KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  GE3DPoint theWaypoint;
  if (theUnit == nullptr || theUnit->GetCurrentWaypoint(theWaypoint) != keseOK) return false;
  // Braking on the last waypoint with traffic index 1 ends on a full stop, however near the point
  // is. In every other case being within half a tile (0.25 squared) is enough, measured flat,
  // without the height.
  if (theUnit->mActionID == kBrake && theUnit->mWaypoints.size() <= 1 && mContainerValues.mAirTrafficIndex == 1) {
    return inSpeed == 0.0f;
  }
  const GE3DPoint thePosition = theUnit->GetPosition();
  const float dx = theWaypoint.x - thePosition.x, dy = theWaypoint.y - thePosition.y;
  return dx * dx + dy * dy <= 0.25f;
}

void KDUCAirAnimal::LaunchInPlace(KDComplexUnit* inUnit) {
  // Kept across the airplane's launch so that the animal still faces the way it did before.
  const KDOrientation theOrientation = inUnit->mOrientation;
  KDUCAirplane::LaunchInPlace(inUnit);
  inUnit->mOrientation = theOrientation;
}

// The heights of both points are ignored; the line runs at the class's cruise altitude from end to
// end.
void KDUCAirAnimal::AddFlightPath(KDComplexUnit* inUnit, const GE3DPoint& inFrom, const GE3DPoint& inTo) {
  AddWaypointsAlongLine(inUnit, UMVector3{inFrom.x, inFrom.y, mCruiseAltitude}, UMVector3{inTo.x, inTo.y, mCruiseAltitude},
                        true, true);
}

void KDUCAirAnimal::UpdateUnit(KDUnit* inUnit) {
  KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return;
  UpdateFlightTime(theUnit);
  const uint32_t theNow = KDGetGameClock();
  // mAnimationTime is the clock time of the next change, not a duration. Without the hit point
  // test a dead animal would go back to flapping or gliding.
  if (theNow >= static_cast<uint32_t>(theUnit->mAnimationTime) && theUnit->mHitPoints >= 1) {
    if (theUnit->mAnimation == kGlideAnimation) {
      theUnit->PlayAnimation(kFlightAnimation, -1, 0, false);
      theUnit->mAnimationTime = static_cast<int32_t>(theNow + DrawTime(3500.0f, 6500.0f));
    } else if (Draw() > 0.75f) {
      // About one draw in four keeps the flight loop going for another 3.5 seconds; otherwise the
      // animal glides for 3.2 to 12 seconds.
      theUnit->mAnimationTime = static_cast<int32_t>(theNow + 3500u);
    } else {
      theUnit->PlayAnimation(kGlideAnimation, -1, 0, false);
      theUnit->mAnimationTime = static_cast<int32_t>(theNow + DrawTime(3200.0f, 12000.0f));
    }
  }
  // Runs after UpdateFlightTime, which may have changed the physics order for this tick.
  RunMovementModel(theUnit);
  AdvanceAnimation(theUnit, gSimulationSeam.mTickLength);
  const int32_t theTick = static_cast<int32_t>(gSimulationSeam.mTickLength);
  if (theUnit->mActionID == kResourcesRotting) {
    theUnit->mRottingTime += theTick;
    // A loop, so that a long tick loses nothing: 9000 ms gathered take two units and leave 1000 ms
    // for the next tick. The amount stops at 0.
    while (theUnit->mRottingTime >= kRotStep) {
      theUnit->mRottingTime -= kRotStep;
      theUnit->mCarriedAmount = std::max(theUnit->mCarriedAmount - 1, 0);
    }
  } else if (theUnit->mActionID == kUnitRotting) {
    // Here the same field runs the other way, down to 0.
    theUnit->mRottingTime = std::max(theUnit->mRottingTime - theTick, 0);
  }
}

void KDUCAirAnimal::DispatchAction(KDUnit* inUnit) {
  KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return;
  KDComplexUnit& u = *theUnit;
  switch (u.mActionID) {
    case kTakeoff:
      // Order 5 is straight flight, for which GetTravelHeight looks at the tiles on the line ahead
      // and not at a turning circle.
      u.mPhysicsOrder = 5;
      LaunchInPlace(&u);
      u.mFlightTime = u.mClassUpgrade != nullptr ? u.mClassUpgrade->mFlightTime : mBaseFlightTime;
      u.mAmmunition = mAmmunition;
      u.PlayAnimation(kFlightAnimation, -1, 0, false);
      CruiseAtWaypoint(&u);
      return;
    case kCircle: {
      KDUCAirplane::DispatchAction(&u);
      const GE3DPoint thePosition = u.GetPosition();
      // Set after the airplane's circle action, so this altitude is the one that stands. It starts
      // from the class altitude and rises over terrain only, as units are not asked for.
      u.mCruiseAltitude = GetTravelHeight(&u, UMVector3{thePosition.x, thePosition.y, mCruiseAltitude}, false);
      return;
    }
    case kDying:
    case 1002: case 1004: case 1006: case 1012: case kBrake:
    case 1003: case 1005: case 1007: case 1013: case 1015: case 1020:
    case 1011: case 1019: KDUCAirplane::DispatchAction(&u); return;
    case kPrepareToMove: {
      u.mPhysicsAction = kkdpaMove;
      u.mPhysicsOrder = 5;
      // Without a goal the route stays empty, and the size test below then rules out a dive.
      u.ClearWaypoints();
      u.mStoredPoint = u.GetPosition();
      if (KDUnitGoal* theGoal = u.mCurrentGoal) {
        GE3DPoint theTarget;
        theGoal->GetTargetPoint(theTarget);
        AddFlightPath(&u, u.GetPosition(), theTarget);
      }
      // The dive: now and then toward a high route with nothing tall below.
      if (mClassID == kDivingClassID && u.mWaypoints.size() >= 2 && u.mWaypoints.back().mPoint.z >= kDiveHeight &&
          Draw() <= kDiveChance) {
        // The draw stands last in the condition, so one is taken only when class and route
        // qualify. The last waypoint is known to be high enough, so the search finds one, and the
        // first such waypoint is used.
        for (const KDWaypoint& theWaypoint : u.mWaypoints) {
          if (theWaypoint.mPoint.z < kDiveHeight) continue;
          KDCUPhysicsManeuverData* theData = u.GetManeuverData(true);
          theData->Reset();
          theData->mStartPoint = theWaypoint.mPoint;
          theData->mTargetPoint = u.GetPosition();
          theData->mManeuverKind = KDCUPhysicsManeuverData::kSwoop;
          break;
        }
      }
      u.PlayAnimation(kFlightAnimation, -1, 0, false);
      // Needs the new route in place, since the altitude comes from the current waypoint.
      CruiseAtWaypoint(&u);
      return;
    }
    // Other ids go to the common class and not to the airplane, among them 1009, the airplane's
    // wait for landing clearance.
    default: KDUnitClass::DispatchAction(&u); return;
  }
}
