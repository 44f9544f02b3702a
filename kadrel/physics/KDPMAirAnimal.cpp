// The flying-animal movement model: flight toward waypoints or straight
// ahead over the ground, the swoop, and the fall.
#include "kadrel/physics/KDPMAirAnimal.h"

#include <algorithm>
#include <cmath>

#include "engine/um/UMFastMath.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDCUPhysicsManeuverData.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

constexpr float kAtTarget = 0.05f;
/// Free flight looks this many tiles around the point ahead.
constexpr int32_t kFreeFlightReach = 1;

float ClassAltitude(const KDComplexUnit* inUnit) {
  return inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mCruiseAltitude : 0.0f;
}

float GroundUnder(float inX, float inY) {
  const float theMesh = gWorld.mMap != nullptr ? gWorld.mMap->GetTerrainMesh().GetMeshZ(inX, inY) : 0.0f;
  return std::max(theMesh, 0.0f);
}

// The comparison is exact, so the swoop's start point has to be an unrounded copy of a waypoint's
// coordinates.
bool SamePoint(const GE3DPoint& a, const GE3DPoint& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

float Squared(const GE3DPoint& a, const GE3DPoint& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

KDPMAirAnimal::~KDPMAirAnimal() = default;

// There is no limit on the waypoint count here, unlike in the airplane version. Returning true
// makes ComputeSpeed cap the speed at three quarters of the move speed plus the landing airfield's
// speed.
bool KDPMAirAnimal::IsOnApproach(const KDComplexUnit* inUnit) const {
  const int32_t a = inUnit->mActionID;
  return a == 1012 || a == 1013 || a == 1014 || a == 1015;
}

// Left empty so that the airplane wobble is not laid over the pose FlyToward has just placed.
void KDPMAirAnimal::ApplyAppearance(KDComplexUnit*, const KDOrientation&) {}

// A waypoint's own height is replaced by mCruiseAltitude, which the swoop and free flight rewrite,
// so their height from one tick steers the pitch in the next.
void KDPMAirAnimal::MoveStep(KDComplexUnit* inUnit) {
  GE3DPoint theTarget;
  const bool theFree = inUnit->GetCurrentWaypoint(theTarget) != keseOK;
  if (!theFree) theTarget.z = inUnit->mCruiseAltitude;
  FlyToward(inUnit, theTarget, theFree, true, true);
}

// Heading, pitch and speed are settled first, then the unit is placed. The manoeuvre comes after
// because the swoop corrects the height of the placed pose, and arrival is tested last, on the
// final position.
void KDPMAirAnimal::FlyToward(KDComplexUnit* inUnit, const GE3DPoint& inTarget, bool inFree, bool inAppearance,
                              bool inManoeuvre) {
  const float dt = GetTiming().mGameSecondsPerTick;
  const GE3DPoint thePosition = inUnit->GetPosition();
  GE3DPoint theTarget = inTarget;
  float theDistance = 0.0f;
  if (inFree) {
    theTarget = Advance(thePosition, inUnit->mOrientation.mYaw, 0.0f, 1.0f);
    if (std::fabs(theTarget.x - thePosition.x) < 0.001f && std::fabs(theTarget.y - thePosition.y) < 0.001f) {
      theTarget.x += 0.5f;
    }
    const int32_t theX = static_cast<int32_t>(std::floor(theTarget.x + 0.5f));
    const int32_t theY = static_cast<int32_t>(std::floor(theTarget.y + 0.5f));
    float theHeight = ClassAltitude(inUnit);
    // The highest clearance of the nine tiles around the point ahead wins, so the animal begins to
    // climb before it reaches an obstacle.
    for (int32_t x = theX - kFreeFlightReach; x <= theX + kFreeFlightReach; ++x) {
      for (int32_t y = theY - kFreeFlightReach; y <= theY + kFreeFlightReach; ++y) {
        theHeight = std::max(theHeight, GetClearanceHeight(x, y, ClassAltitude(inUnit), inUnit));
      }
    }
    inUnit->mCruiseAltitude = theHeight;
    theTarget.z = theHeight;
  }
  const float dx = theTarget.x - thePosition.x, dy = theTarget.y - thePosition.y, dz = theTarget.z - thePosition.z;
  theDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Zero makes FlightPitch hold its pitch instead of dividing by a tiny distance.
  if (!inFree && theDistance < kAtTarget) theDistance = 0.0f;
  float theRemaining = 0.0f, theYawRate = 0.0f, theYaw = 0.0f, thePitchRate = 0.0f, thePitch = 0.0f;
  GetHeadingTo(inUnit, thePosition, theTarget, theRemaining, theYawRate, theYaw, false, true);
  FlightPitch(inUnit, thePosition, theTarget, theDistance, thePitchRate, thePitch);
  inUnit->mAngularVelocity = KDOrientation{theYawRate, thePitchRate, 0.0f};
  inUnit->mOrientation = KDOrientation{theYaw, thePitch, 0.0f};
  const float theSpeed = ComputeSpeed(inUnit, theDistance, theRemaining);
  inUnit->SetCurrentSpeed(theSpeed);
  const GE3DPoint thePoint = Advance(thePosition, theYaw, thePitch, theSpeed * dt);
  Place(inUnit, theYaw, GetAppearancePitch(inUnit, thePitch), GetBankAngle(inUnit, theYawRate), thePoint);
  if (inAppearance) ApplyAppearance(inUnit, inUnit->mOrientation);
  if (inManoeuvre) ApplyManoeuvre(inUnit, dt);
  if (inUnit->mUnitClass != nullptr) {
    inUnit->mArrivedAtWaypoint = inUnit->mUnitClass->HasReachedWaypoint(inUnit, theSpeed) ? 1 : 0;
  }
}

void KDPMAirAnimal::SwoopManoeuvre(KDComplexUnit* inUnit, const KDOrientation&) {
  KDCUPhysicsManeuverData& m = *inUnit->mManeuverData;
  const auto theEnd = [&]() {
    m.Reset();
    inUnit->mCruiseAltitude = ClassAltitude(inUnit);
  };
  const GE3DPoint* theStart = nullptr;
  // The swoop lasts only while its start point is still among the waypoints; once that waypoint is
  // gone, the class altitude is restored.
  for (const KDWaypoint& theWaypoint : inUnit->mWaypoints) {
    if (SamePoint(theWaypoint.mPoint, m.mStartPoint)) {
      theStart = &theWaypoint.mPoint;
      break;
    }
  }
  if (theStart == nullptr) {
    theEnd();
    return;
  }
  const GE3DPoint thePosition = inUnit->GetPosition();
  const float theFromStart = Squared(m.mTargetPoint, *theStart);
  // With the target point 10 away from the start point and the animal 8 away, f is 1 - 64/100 =
  // 0.36. It reaches 1 at the start point. Equal points give 1 outright, which avoids a division
  // by zero and ends the swoop.
  float f = theFromStart == 0.0f ? 1.0f : std::min(1.0f - Squared(thePosition, *theStart) / theFromStart, 1.0f);
  // The range is written negated so that a NaN also ends the swoop.
  if (!(f > -0.2f && f < 1.0f) || inUnit->mWaypoints.empty() || inUnit->mTile == nullptr) {
    theEnd();
    return;
  }
  const float theAltitude = ClassAltitude(inUnit);
  const float theGround = GroundUnder(thePosition.x, thePosition.y);
  float theWanted = 0.0f;
  if (f >= 0.5f) {
    theWanted = std::min(thePosition.z, theAltitude);
  } else {
    // Below zero the sine would pass its peak and lift the animal again.
    f = std::max(f, 0.0f);
    const float theTop = theAltitude + 0.2f;
    // At f = 0 the sine is 1 and the height is 0.2 over the ground; at 0.5 it is 0 and the height
    // is theTop. With altitude 5, ground 1 and f = 0.36 the sine is about 0.43, giving 5.2 - 4.0 *
    // 0.43, about 3.5.
    theWanted = theTop - (theTop - (theGround + 0.2f)) * UMFastSinFullFunction(kumHalfPi - kumPi * f);
  }
  const GE3DPoint theFirst = inUnit->mWaypoints.front().mPoint;
  const float theCruise = inUnit->mUnitClass != nullptr
                              ? inUnit->mUnitClass->GetTravelHeight(inUnit, UMVector3{theFirst.x, theFirst.y, theWanted}, false)
                              : theWanted;
  const float theStep = inUnit->mVelocity * GetTiming().mGameSecondsPerTick;
  // The climb or dip per tick is limited to the distance flown, but the floor over the ground
  // overrides that limit.
  const float theHeight = std::max(KDApproachValue(thePosition.z, theCruise, theStep), theGround + 0.2f);
  inUnit->mCruiseAltitude = theCruise;
  // Only the height element changes, so the heading, pitch and bank from Place survive.
  UMMatrix theTransformation = inUnit->mModelTransformation;
  theTransformation(3, 2) = theHeight;
  SetTransformation(inUnit, theTransformation);
}

void KDPMAirAnimal::DeathStep(KDComplexUnit* inUnit) {
  const float dt = GetTiming().mGameSecondsPerTick;
  const float a = inUnit->GetAngularAcceleration();
  const float theMost = inUnit->GetMaxAngularVelocity();
  const GE3DPoint thePosition = inUnit->GetPosition();
  GE3DPoint thePoint = thePosition;
  float theYaw = inUnit->mOrientation.mYaw, thePitch = inUnit->mOrientation.mPitch, theRoll = inUnit->mOrientation.mRoll;
  if (thePosition.z <= 0.0f) {
    theYaw = 0.0f;
    thePitch = -kumHalfPi;
    thePoint.z -= 0.5f * dt;
  } else {
    const float thePitchRate = std::max(inUnit->mAngularVelocity.mPitch - a * dt, -theMost);
    // Only the size of the rate counts: the body levels out, faster as the rate builds up toward
    // theMost.
    thePitch = KDApproachValue(thePitch, 0.0f, std::fabs(thePitchRate) * dt);
    const float theSide = inUnit->mAngularVelocity.mYaw >= 0.0f ? 1.0f : -1.0f;
    const float theRollRate = std::clamp(inUnit->mAngularVelocity.mRoll + theSide * 4.0f * a * dt, -4.0f * theMost, 4.0f * theMost);
    theRoll = KDApproachValue(theRoll, 0.0f, std::fabs(theRollRate) * dt);
    inUnit->mAngularVelocity = KDOrientation{inUnit->mAngularVelocity.mYaw, thePitchRate, theRollRate};
    inUnit->mOrientation = KDOrientation{KDWrapAngle(theYaw), KDWrapAngle(thePitch), KDWrapAngle(theRoll)};
    inUnit->mStoredRoll = theRoll;
    const float theSpeed = std::min(inUnit->mVelocity + inUnit->GetAcceleration() * dt, inUnit->GetMoveSpeed());
    inUnit->SetCurrentSpeed(theSpeed);
    // Forward and down in the animal's own frame.
    const float theForward = 0.5f * theSpeed * dt;
    // The minimum drop keeps a body without speed falling. At speed 2 and a 0.05 second tick it
    // moves 0.05 forward and 0.14 down.
    const float theDown = std::min(-1.4f * theSpeed * dt, -0.0125f);
    thePoint = Advance(thePosition, theYaw, 0.0f, theForward);
    thePoint.z += theDown;
    const int32_t theX = static_cast<int32_t>(std::floor(thePoint.x + 0.5f));
    const int32_t theY = static_cast<int32_t>(std::floor(thePoint.y + 0.5f));
    // Off the map the sideways move is dropped and the fall goes on in place.
    if (gWorld.mMap == nullptr || gWorld.mMap->GetTile(theX, theY) == nullptr) thePoint.x = thePosition.x, thePoint.y = thePosition.y;
  }
  bool theStopped = false;
  Crash(inUnit, thePosition.z, thePoint, theStopped);
  Place(inUnit, theYaw, thePitch, theRoll, thePoint);
}
