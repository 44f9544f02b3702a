// The sea animals' travel height.
#include "kadrel/physics/KDPMSeaAnimal.h"

#include <algorithm>
#include <cmath>

#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUCShip.h"
#include "kadrel/units/KDUnitActionHelpers.h"

// Lets a sea animal follow the heights of its waypoints and gather speed for a leap out of the
// water. The height closes on the front waypoint in limited steps, and the speed follows the
// base's rules unless GetLeapBoost gives more than 1. The boost is worked out afresh on each call
// and stored nowhere.
KDPMSeaAnimal::~KDPMSeaAnimal() = default;

float KDPMSeaAnimal::GetTravelHeight(const KDComplexUnit* inUnit, const GE3DPoint& inPoint) {
  if (inUnit->mWaypoints.empty()) return KDPMSubmergedNaval::GetTravelHeight(inUnit, inPoint);
  const float theFloor = KDUCSubmergedNaval::GetFloorHeight(inPoint.x, inPoint.y);
  const float theWanted = inUnit->mWaypoints.front().mPoint.z;
  const float theCurrent = inUnit->GetPosition().z;
  // The depth step is a least rate, so an animal with no speed still changes height.
  const float theStep = std::max(inUnit->mVelocity, kkdSubmergedDepthStep) * GetTiming().mGameSecondsPerTick;
  return std::max(theCurrent + std::clamp(theWanted - theCurrent, -theStep, theStep), theFloor);
}

float KDPMSeaAnimal::GetLeapBoost(const KDComplexUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mWaypoints.size() < 2) return 1.0f;
  const float theWaypointHeight = inUnit->mWaypoints.front().mPoint.z;
  const float theHeight = inUnit->GetPosition().z;
  if (!(theWaypointHeight > 0.0f) || !(theHeight < 0.3f)) return 1.0f;
  // A waypoint at 3 seen from -1 gives 2 x 1.15 x 4 = 9.2. The result here is at least 2, so
  // ComputeSpeed can test for exactly 1.
  return 2.0f * std::max(1.0f, 1.15f * (theWaypointHeight - theHeight));
}

float KDPMSeaAnimal::ComputeSpeed(KDComplexUnit* inUnit, float inDistance, float inHeadingError) {
  const float theBoost = GetLeapBoost(inUnit);
  if (theBoost == 1.0f) return KDPMSubmergedNaval::ComputeSpeed(inUnit, inDistance, inHeadingError);
  const float dt = GetTiming().mGameSecondsPerTick;
  const float theTop = inUnit->GetMoveSpeed() * theBoost;
  const float theAcceleration = inUnit->GetAcceleration() * theBoost;
  float theSlope = 1.0f;
  int32_t theFirstMode = kkdrmAccelerate;
  const int32_t theMode = ChooseSpeedMode(inUnit, inDistance, inHeadingError, theSlope, theFirstMode);
  const float v = inUnit->mVelocity;
  float theSpeed = 0.0f;
  switch (theMode) {
    case kkdrmHold: theSpeed = v; break;
    case kkdrmAccelerate: theSpeed = std::min(v + theAcceleration * dt, theTop); break;
    case kkdrmBrake:
      theSpeed = v - theAcceleration * dt;
      if (theSpeed < 0.005f) theSpeed = 0.0f;
      break;
    default: break;
  }
  // The distance itself is returned, sign included, when the speed would exceed it.
  if (std::fabs(inDistance) < std::fabs(theSpeed)) return inDistance;
  return theSpeed;
}
