// The ship movement model's steps: travel, engage, coast, idle, turning in
// place, levelling, bobbing and the sinking of wrecks.
#include "kadrel/physics/KDPMNaval.h"

#include <algorithm>
#include <cmath>

#include "engine/um/UMFastMath.h"
#include "kadrel/units/KDComplexUnit.h"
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

}  // namespace

KDPMNaval::~KDPMNaval() = default;

void KDPMNaval::UpdateMotion(KDComplexUnit* inUnit) {
  if (!RunActionStep(inUnit) && inUnit->mHitPoints <= 0) return;
  ResolveCollisions(inUnit);
}

void KDPMNaval::PlaceLevel(KDComplexUnit* inUnit, float inYaw, const GE3DPoint& inPoint) {
  const GE3DPoint theAt{inPoint.x, inPoint.y, GetTravelHeight(inUnit, inPoint)};
  SetTransformation(inUnit, MakeTransformation(inYaw, 0.0f, 0.0f, theAt));
  inUnit->SetOrientation(KDOrientation{inYaw, 0.0f, 0.0f}, true);
  ApplyAppearance(inUnit, inUnit->mOrientation);
}

float KDPMNaval::GetTravelHeight(const KDComplexUnit*, const GE3DPoint&) { return 0.0f; }

void KDPMNaval::MoveStep(KDComplexUnit* inUnit) {
  GE3DPoint theWaypoint;
  if (inUnit->GetCurrentWaypoint(theWaypoint) != keseOK) return;
  const GE3DPoint thePosition = inUnit->GetPosition();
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
  if (!theKeepsSpeed) inUnit->SetCurrentSpeed(theSpeed);
  bool theStood = true;
  const GE3DPoint thePoint = MoveForward(inUnit, theStart, theYaw, theSpeed, theStood);

  if (inUnit->mUnitClass != nullptr) {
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
  if (theRate == 0.0f && theSpeed == 0.0f) {
    Settle(inUnit, 0);
    ApplyAppearance(inUnit, inUnit->mOrientation);
    return;
  }
  bool theStood = true;
  const GE3DPoint thePoint = MoveForward(inUnit, inUnit->GetPosition(), theYaw, theSpeed, theStood);
  PlaceLevel(inUnit, theYaw, thePoint);
}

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
  if (!TurnToGoalFacing(inUnit, theYaw, theRate)) return;
  PlaceLevel(inUnit, theYaw, inUnit->GetPosition());
}

void KDPMNaval::Settle(KDComplexUnit* inUnit, int32_t) {
  const float theHeading = KDComplexUnit::GetOrientationOf(inUnit->mModelTransformation).mYaw;
  const GE3DPoint thePosition = inUnit->GetPosition();
  SetTransformation(inUnit, MakeTransformation(theHeading, 0.0f, 0.0f, GE3DPoint{thePosition.x, thePosition.y, 0.0f}));
  inUnit->SetOrientation(KDOrientation{theHeading, 0.0f, 0.0f}, true);
}

void KDPMNaval::DeathStep(KDComplexUnit* inUnit) { SinkStep(inUnit); }

void KDPMNaval::ApplyAppearance(KDComplexUnit* inUnit, const KDOrientation&) {
  const float theMilliseconds = GetTiming().mTickGameMilliseconds;
  inUnit->mBobRollPhase = KDWrapAngle(inUnit->mBobRollPhase + kNavalRollPhasePerMillisecond * theMilliseconds);
  inUnit->mBobPitchPhase = KDWrapAngle(inUnit->mBobPitchPhase + kNavalPitchPhasePerMillisecond * theMilliseconds);
  const KDUnitClass* theClass = inUnit->mUnitClass;
  const float theAmplitude = theClass != nullptr ? theClass->mBobAmplitude : 0.0f;
  const float theDraught = theClass != nullptr ? theClass->mBobDraught : 0.0f;
  const float theRoll = kNavalRollSwing * theAmplitude * UMFastSinFullFunction(inUnit->mBobRollPhase);
  const float theLift = (UMFastSinFullFunction(inUnit->mBobPitchPhase) + 1.0f) * 0.5f;
  const float thePitch = theAmplitude * (theLift - 0.5f);
  inUnit->mBobRoll = theRoll;
  inUnit->mAppearanceOrientation.mRoll = theRoll;
  const float theHeading = KDComplexUnit::GetOrientationOf(inUnit->mModelTransformation).mYaw;
  const GE3DPoint thePosition = inUnit->GetPosition();
  const GE3DPoint theAt{thePosition.x, thePosition.y, -(theDraught * theLift)};
  SetTransformation(inUnit, MakeTransformation(theHeading, thePitch, theRoll, theAt));
  inUnit->SetOrientation(KDOrientation{theHeading, thePitch, KDWrapAngle(-theRoll)}, true);
}
