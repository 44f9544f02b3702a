// The ship movement model's steps: travel, engage, coast, idle, turning in
// place, levelling, bobbing and the sinking of wrecks.
#include "kadrel/physics/KDPMNaval.h"

#include <algorithm>
#include <cmath>

#include "engine/um/UMFastMath.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/units/KDUnitClass.h"

namespace {

/// A waypoint nearer than this counts as reached.
constexpr float kNavalArrivalDistance = 0.05f;
/// Bob phase steps per game millisecond: a roll cycle of 9600 ms and a
/// pitch cycle of 4000 ms.
constexpr float kNavalRollPhasePerMillisecond = kumPi / 4800.0f;
constexpr float kNavalPitchPhasePerMillisecond = kumPi / 2000.0f;
/// How far the bob amplitude rolls the ship.
constexpr float kNavalRollSwing = 2.5f;
/// Headings this close (radians, 5 degrees) count as side by side.
constexpr float kNavalSideAngle = 0.0872664675f;
/// How long (ms) a ship that gave way to a stopped one keeps way.
constexpr uint32_t kNavalYieldMilliseconds = 5000;
// A push just large enough to be non-zero, for two ships that both stand still.
constexpr float kNavalNudge = 0.001f;
// The action set when CollideLarge stops a ship whose gather goal works on a target of resource
// type 3; other stopped ships go idle.
constexpr int32_t kNavalGatherAfterStop = 4006;
constexpr int32_t kNavalTreeResource = 3;

UMVector3 NavalForward(const KDComplexUnit* inUnit) {
  return UMVec3Normalize(UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, inUnit->mModelTransformation));
}

/// Where two ground lines meet: inA + t1 x inDirA = inB + t2 x inDirB;
/// false for parallel lines.
bool NavalLinesMeet(const GE3DPoint& inA, const UMVector3& inDirA, const GE3DPoint& inB, const UMVector3& inDirB,
                    float& outT1, float& outT2) {
  // Solves the two line equations by Cramer's rule. For A at (0, 0) along (0, 2) and B at (3, 1)
  // along (1, 0) the determinant is 2, t1 is 0.5 and t2 is -3, and both lines reach (0, 1). The
  // parameters count in lengths of the directions passed in. For parallel lines the outputs are
  // not written.
  const float theDeterminant = inDirA.y * inDirB.x - inDirA.x * inDirB.y;
  if (std::fabs(theDeterminant) < 1.0e-12f) return false;
  const float theWx = inB.x - inA.x, theWy = inB.y - inA.y;
  outT1 = (theWy * inDirB.x - theWx * inDirB.y) / theDeterminant;
  outT2 = (inDirA.x * theWy - inDirA.y * theWx) / theDeterminant;
  return true;
}

}  // namespace

KDPMNaval::~KDPMNaval() = default;

void KDPMNaval::UpdateMotion(KDComplexUnit* inUnit) {
  // RunActionStep has to stay the first operand, since it does the tick's movement and must run
  // for living ships too. Collisions are skipped only when it returns false and the ship has no
  // hit points left.
  if (!RunActionStep(inUnit) && inUnit->mHitPoints <= 0) return;
  ResolveCollisions(inUnit);
}

void KDPMNaval::PlaceLevel(KDComplexUnit* inUnit, float inYaw, const GE3DPoint& inPoint) {
  // The point's own z is dropped for the travel height. The level transformation has to be stored
  // before ApplyAppearance, which reads heading and position from it and then lays the bob on top.
  const GE3DPoint theAt{inPoint.x, inPoint.y, GetTravelHeight(inUnit, inPoint)};
  SetTransformation(inUnit, MakeTransformation(inYaw, 0.0f, 0.0f, theAt));
  inUnit->SetOrientation(KDOrientation{inYaw, 0.0f, 0.0f}, true);
  ApplyAppearance(inUnit, inUnit->mOrientation);
}

// Ships travel on the plane at height 0 wherever they are.
float KDPMNaval::GetTravelHeight(const KDComplexUnit*, const GE3DPoint&) { return 0.0f; }

void KDPMNaval::MoveStep(KDComplexUnit* inUnit) {
  GE3DPoint theWaypoint;
  if (inUnit->GetCurrentWaypoint(theWaypoint) != keseOK) return;
  const GE3DPoint thePosition = inUnit->GetPosition();
  // The bob moves the ship's z, so the start is put back on the water plane before distance and
  // heading are measured.
  const GE3DPoint theStart{thePosition.x, thePosition.y, 0.0f};
  const float theDx = theWaypoint.x - theStart.x;
  const float theDy = theWaypoint.y - theStart.y;
  float theDistance = std::sqrt(theDx * theDx + theDy * theDy);
  if (theDistance < kNavalArrivalDistance) theDistance = 0.0f;

  float theRemaining = 0.0f, theRate = 0.0f, theYaw = 0.0f;
  GetHeadingTo(inUnit, theStart, GE3DPoint{theWaypoint.x, theWaypoint.y, 0.0f}, theRemaining, theRate, theYaw, false,
               false);
  inUnit->mAngularVelocity = KDOrientation{theRate, 0.0f, 0.0f};
  const float theSpeed = ComputeSpeed(inUnit, theDistance, theRemaining);
  // Arriving at an intermediate waypoint keeps the speed the ship has.
  const bool theKeepsSpeed = theSpeed == theDistance && inUnit->mWaypoints.size() >= 2 && !(theSpeed > inUnit->mVelocity);
  // Only the stored velocity is kept; the move below still uses theSpeed. With velocity 4,
  // distance 3 and two waypoints left, a computed speed of 3 moves the ship by 3 while its
  // velocity stays 4.
  if (!theKeepsSpeed) inUnit->SetCurrentSpeed(theSpeed);
  bool theStood = true;
  const GE3DPoint thePoint = MoveForward(inUnit, theStart, theYaw, theSpeed, theStood);

  if (inUnit->mUnitClass != nullptr) {
    // The arrival test gets the speed for a ship with no turn left to make. It runs before
    // PlaceLevel stores the new place.
    const float theFacingSpeed = ComputeSpeed(inUnit, theDistance, 0.0f);
    const uint8_t theArrived = inUnit->mUnitClass->HasReachedWaypoint(inUnit, theFacingSpeed) ? 1 : 0;
    if (theArrived != inUnit->mArrivedAtWaypoint) inUnit->mArrivedAtWaypoint = theArrived;
  }
  PlaceLevel(inUnit, theYaw, thePoint);
}

void KDPMNaval::EngageStep(KDComplexUnit* inUnit) {
  float theYaw = 0.0f, theSpeed = 0.0f;
  bool theStood = true;
  // The engage move's ground point is replaced by the water plane.
  const GE3DPoint thePoint = EngageMove(inUnit, false, theYaw, theSpeed, theStood);
  PlaceLevel(inUnit, theYaw, thePoint);
}

void KDPMNaval::CoastStep(KDComplexUnit* inUnit) {
  float theRate = 0.0f, theYaw = 0.0f;
  DecayYawRate(inUnit, theRate, theYaw);
  inUnit->mAngularVelocity = KDOrientation{theRate, 0.0f, 0.0f};
  const float theSpeed = CoastSpeed(inUnit);
  inUnit->SetCurrentSpeed(theSpeed);
  // Once both turn and speed have died away the ship is only levelled and bobbed. The early return
  // matters because PlaceLevel would run ApplyAppearance a second time and advance the bob twice
  // in a tick.
  if (theRate == 0.0f && theSpeed == 0.0f) {
    Settle(inUnit, 0);
    ApplyAppearance(inUnit, inUnit->mOrientation);
    return;
  }
  bool theStood = true;
  const GE3DPoint thePoint = MoveForward(inUnit, inUnit->GetPosition(), theYaw, theSpeed, theStood);
  PlaceLevel(inUnit, theYaw, thePoint);
}

// A ship with speed or turn left coasts, and a resting one still bobs. CoastStep applies the
// appearance itself, hence the return.
void KDPMNaval::UpdateIfMoving(KDComplexUnit* inUnit) {
  if (inUnit->mVelocity != 0.0f || inUnit->mAngularVelocity.mYaw != 0.0f) {
    CoastStep(inUnit);
    return;
  }
  Settle(inUnit, 0);
  ApplyAppearance(inUnit, inUnit->mOrientation);
}

void KDPMNaval::FaceHeadingStep(KDComplexUnit* inUnit) {
  float theRate = 0.0f, theYaw = 0.0f;
  // On false there is nothing to place: the goal gives no facing, or the ship has coasted instead
  // and is already placed.
  if (!TurnToGoalFacing(inUnit, theYaw, theRate)) return;
  PlaceLevel(inUnit, theYaw, inUnit->GetPosition());
}

void KDPMNaval::Settle(KDComplexUnit* inUnit, int32_t) {
  // The heading comes from the transformation, not the stored orientation, so levelling cannot
  // turn the ship.
  const float theHeading = KDComplexUnit::GetOrientationOf(inUnit->mModelTransformation).mYaw;
  const GE3DPoint thePosition = inUnit->GetPosition();
  SetTransformation(inUnit, MakeTransformation(theHeading, 0.0f, 0.0f, GE3DPoint{thePosition.x, thePosition.y, 0.0f}));
  inUnit->SetOrientation(KDOrientation{theHeading, 0.0f, 0.0f}, true);
}

void KDPMNaval::DeathStep(KDComplexUnit* inUnit) { SinkStep(inUnit); }

void KDPMNaval::ApplyAppearance(KDComplexUnit* inUnit, const KDOrientation&) {
  const float theMilliseconds = GetTiming().mTickGameMilliseconds;
  // Wrapping keeps the phases small however long the ship lives, so the sine keeps its precision.
  inUnit->mBobRollPhase = KDWrapAngle(inUnit->mBobRollPhase + kNavalRollPhasePerMillisecond * theMilliseconds);
  inUnit->mBobPitchPhase = KDWrapAngle(inUnit->mBobPitchPhase + kNavalPitchPhasePerMillisecond * theMilliseconds);
  const KDUnitClass* theClass = inUnit->mUnitClass;
  const float theAmplitude = theClass != nullptr ? theClass->mBobAmplitude : 0.0f;
  const float theDraught = theClass != nullptr ? theClass->mBobDraught : 0.0f;
  const float theRoll = kNavalRollSwing * theAmplitude * UMFastSinFullFunction(inUnit->mBobRollPhase);
  // The lift runs from 0 to 1. Pitch swings half the amplitude either way and the hull sinks
  // between 0 and its draught. With amplitude 0.02, draught 0.1 and both phases at pi/2, roll is
  // 0.05, pitch 0.01 and z -0.1.
  const float theLift = (UMFastSinFullFunction(inUnit->mBobPitchPhase) + 1.0f) * 0.5f;
  const float thePitch = theAmplitude * (theLift - 0.5f);
  inUnit->mBobRoll = theRoll;
  inUnit->mAppearanceOrientation.mRoll = theRoll;
  const float theHeading = KDComplexUnit::GetOrientationOf(inUnit->mModelTransformation).mYaw;
  const GE3DPoint thePosition = inUnit->GetPosition();
  const GE3DPoint theAt{thePosition.x, thePosition.y, -(theDraught * theLift)};
  // Pitch, roll and z are replaced, not added to, so the bob cannot build up from tick to tick.
  // The stored orientation takes the roll with the opposite sign to the transformation.
  SetTransformation(inUnit, MakeTransformation(theHeading, thePitch, theRoll, theAt));
  inUnit->SetOrientation(KDOrientation{theHeading, thePitch, KDWrapAngle(-theRoll)}, true);
}

// Returns true only when this ship was stopped and given a new action. False does not mean no
// contact: the ships may have been pushed or slowed.
bool KDPMNaval::CollideLarge(KDComplexUnit* inUnit, KDComplexUnit* inOther) {
  const float rA = inUnit->GetCollisionRadius(), rB = inOther->GetCollisionRadius();
  const UMVector3 fA = NavalForward(inUnit), fB = NavalForward(inOther);
  float theAngle = std::fabs(UMArcCos(std::clamp(UMVec3Dot(fA, fB), -1.0f, 1.0f)));
  // Opposite headings count as parallel: 176 degrees becomes 4.
  if (theAngle > kumHalfPi) theAngle = kumPi - theAngle;
  const GE3DPoint thePositionA = inUnit->GetPosition(), thePositionB = inOther->GetPosition();
  // The lines are as long as the collision radii, so c1, c2 and t count in radii from a ship's
  // centre, positive ahead.
  const UMVector3 theLineA = fA * rA, theLineB = fB * rB;

  // 1. The heading lines and the push sides.
  float c1 = 0.0f, c2 = 0.0f, s1 = 1.0f, s2 = 1.0f;
  const bool theMeet = NavalLinesMeet(thePositionA, theLineA, thePositionB, theLineB, c1, c2);
  if (theMeet) {
    // A crossing less than a quarter radius ahead is treated as behind. So 0.2 pushes the ship
    // forward (s = 1), while 0.6 pushes it back (s = -1). The signs are taken before the absolute
    // values, which the contact test needs.
    if (c1 > 0.0f && c1 < 0.25f) c1 = -c1;
    if (c2 > 0.0f && c2 < 0.25f) c2 = -c2;
    s1 = c1 > 0.0f ? -1.0f : 1.0f;
    s2 = c2 > 0.0f ? -1.0f : 1.0f;
    c1 = std::fabs(c1);
    c2 = std::fabs(c2);
  }
  // 2. Side contact: this ship's line meets the other's side line near it.
  const UMVector3 theSideB{theLineB.y, -theLineB.x, 0.0f};
  float t = 0.0f, u = 0.0f;
  // u times rB is the sideways distance in map units, so with rB = 3 a u of 0.2 is 0.6 and counts.
  // The other ship must lie ahead unless this one stands still.
  bool theSide = NavalLinesMeet(thePositionA, theLineA, thePositionB, theSideB, t, u) && std::fabs(u) * rB <= 0.75f &&
                 (t > 0.0f || inUnit->mVelocity == 0.0f) && theAngle <= kNavalSideAngle;
  if (theSide) c1 = t > 0.0f ? 0.5f : -0.5f;
  // 3. Contact.
  if (!theSide && !(theMeet && c1 < 0.75f && c2 < 0.75f)) return false;

  // 4. Who gives way.
  const KDUnitGoal* theOtherGoal = inOther->mCurrentGoal;
  // The smaller ship gives way; with equal radii and no other reason this one pushes. A ship
  // inside its own yield time makes the other one yield, and side contact always yields.
  const bool theYields = rA < rB || KDGetGameClock() < inOther->mYieldUntilTime ||
                         (theOtherGoal != nullptr && theOtherGoal->mGoalType == kkdugtAttackUnit) || theSide;
  if (!theYields) {
    // 7. The other is pushed aside.
    const float thePush = inOther->GetMoveSpeed() * s2;
    inOther->mCollisionPushX += thePush * theLineB.x;
    inOther->mCollisionPushY += thePush * theLineB.y;
    // The other is being held back and this ship is nearer the crossing, so it stops as well.
    if (s2 < 0.0f && c1 < c2) {
      inUnit->SetCurrentSpeed(0.0f);
      inUnit->mAngularVelocity = KDOrientation{};
    }
    return false;
  }
  float r = 0.75f;
  // 5. Moving side-on.
  if (inUnit->mVelocity > 0.0f && theSide) {
    // In state 2 the ship gives up its move. The collision fields are reset and the new action set
    // before DispatchAction, so that the dispatch finds them, and the return skips any push.
    if (inUnit->mCollisionState == 2) {
      const KDUnitGoal* theGoal = inUnit->mCurrentGoal;
      const KDUnit* theTarget =
          theGoal != nullptr && theGoal->mGoalType == kkdugtGather ? theGoal->GetWorkTarget() : nullptr;
      const bool theTree = theTarget != nullptr && theTarget->mResourceType == kNavalTreeResource;
      inUnit->mSecondaryTarget = nullptr;
      inUnit->mCollisionResolutionCount = 0.0f;
      inUnit->SetCurrentSpeed(0.0f);
      inUnit->mPhysicsAction = kkdpaStoppedByCollision;
      inUnit->mCollisionState = 0;
      inUnit->SetAction(theTree ? kNavalGatherAfterStop : kkdaidIdle);
      if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->DispatchAction(inUnit);
      return true;
    }
    if (inUnit->mCollisionState == 0 && inOther->mVelocity == 0.0f) {
      inUnit->mSecondaryTarget = inOther;
    } else {
      // In side contact c1 is 0.5 or -0.5, so a velocity of 0.8 gives r = 0.3, and one of 0.5 or
      // less gives r at or below 0, which stops the ship further down.
      r = std::max(c1, inUnit->mVelocity) - 0.5f;
    }
  }
  // 6. Giving way.
  const bool theBothStill = inUnit->mVelocity == 0.0f && inOther->mVelocity == 0.0f &&
                            inUnit->mAngularVelocity.mYaw == 0.0f && inOther->mAngularVelocity.mYaw == 0.0f;
  if (theBothStill) {
    // Assigned, not added, so pushes collected before are dropped. The yield time makes the other
    // ship give way when it tests against this one.
    inUnit->mCollisionPushX = kNavalNudge;
    inUnit->mCollisionPushY = kNavalNudge;
    inUnit->mYieldUntilTime = KDGetGameClock() + kNavalYieldMilliseconds;
  } else {
    // The nearer the crossing, the stronger the push: with r = 0.75, c1 = 0.35 gives 0.9 of the
    // top speed and c1 = 0.7 gives 0.55, each times the radius held in theLineA.
    const float thePush = (r + 0.5f - c1) * inUnit->GetMoveSpeed() * s1;
    inUnit->mCollisionPushX += thePush * theLineA.x;
    inUnit->mCollisionPushY += thePush * theLineA.y;
    if (s1 < 0.0f) {
      inUnit->SetCurrentSpeed(0.0f);
      inUnit->mAngularVelocity = KDOrientation{};
    }
  }
  if (r <= 0.0f) {
    inUnit->SetCurrentSpeed(0.0f);
    // Adds up the game time spent blocked; the stop in state 2 sets it back to 0.
    inUnit->mCollisionResolutionCount += GetTiming().mTickGameMilliseconds;
  } else {
    inUnit->SetCurrentSpeed(inUnit->mVelocity * 0.5f);
  }
  return false;
}
