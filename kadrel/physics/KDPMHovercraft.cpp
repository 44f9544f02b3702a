// The hovercraft movement model: its dispatch, the steps that differ from a
// land unit's, placement and bobbing.
#include "kadrel/physics/KDPMHovercraft.h"

#include <algorithm>
#include <cmath>

#include "engine/um/UMFastMath.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

// Tilt rates are based on at least this share of the top speed, so a craft standing still or
// turning on the spot still eases onto the slope. With a top speed of 2 the floor is 0.7.
constexpr float kLeastTiltSpeedShare = 0.35f;
constexpr int32_t kFloatingAnimation = 2;
/// Bob phase steps per game millisecond: a roll cycle of 9600 ms and a
/// pitch cycle of 4000 ms.
constexpr float kRollPhasePerMillisecond = kumPi / 4800.0f;
constexpr float kPitchPhasePerMillisecond = kumPi / 2000.0f;
/// A phase nearer 0 than this is 0.
constexpr float kLeastPhase = 0.001f;
/// How far the bob amplitude rocks the craft about each axis.
constexpr float kRollSwing = 2.5f;
constexpr float kPitchSwing = 0.5f;

// The -1 that GetTerrainUnder gives where there is no tile does not count as water here.
bool IsWaterTerrain(int32_t inTerrain) { return inTerrain == kRTSTerrainWater || inTerrain == kRTSTerrainShallowWater; }

/// A phase one step nearer 0, landing on 0 when nearer than a step.
float TowardZero(float inPhase, float inStep) {
  // With a step of 0.1, a phase of -0.5 becomes -0.4 and one of 0.05 becomes 0. Without the
  // landing on 0 a small phase would swing back and forth across it.
  float thePhase = std::fabs(inPhase) <= inStep ? 0.0f : inPhase - std::copysign(inStep, inPhase);
  // ApplyAppearance compares the phases with exactly 0 to end the bobbing, so no tiny remainder
  // may stay.
  if (std::fabs(thePhase) < kLeastPhase) thePhase = 0.0f;
  return thePhase;
}

}  // namespace

KDPMHovercraft::~KDPMHovercraft() = default;

void KDPMHovercraft::UpdateMotion(KDComplexUnit* inUnit) {
  // Read before the step runs, so the test below concerns the action this tick began with.
  const int32_t theAction = inUnit->mPhysicsAction;
  // A live craft goes on to its collisions even when no step ran; one without hit points stops
  // here.
  if (!RunActionStep(inUnit) && inUnit->mHitPoints <= 0) return;
  if (theAction == kkdpaDeath) {
    if (!inUnit->mForceObjects.empty()) ApplyForces(inUnit);
    return;
  }
  ResolveCollisions(inUnit);
}

// The class adjusts the height first, and the swim floor is tested on the result. With a swim
// depth of -0.3, a point at -1.2 is lifted to -0.3, while one at -0.1 stays. A depth of 0, or no
// class, means no floor.
GE3DPoint KDPMHovercraft::PlaceOnGround(KDComplexUnit* inUnit, const GE3DPoint& inPoint) {
  UMVector3 thePoint = gWorld.GetGroundPoint(inPoint);
  if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->AdjustPlacementHeight(thePoint);
  const float theDepth = inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->GetSwimDepth() : 0.0f;
  if (theDepth < 0.0f && thePoint.z <= theDepth) {
    thePoint.z = theDepth;
    PlayIfNotCurrent(inUnit, kFloatingAnimation);
  }
  return thePoint;
}

void KDPMHovercraft::TravelTilt(const KDComplexUnit* inUnit, float inYaw, const GE3DPoint& inPoint, float inRate,
                                bool inStood, float& outPitch, float& outRoll) {
  const KDTiltCase theCase = ChooseTravelTilt(inUnit, inPoint.z);
  Tilt(inUnit, theCase, inYaw, inPoint, inRate, outPitch, outRoll);
  // Only straightening is cut short by a blocked move; the kept tilt and the terrain-following
  // tilt stay as Tilt gave them.
  if (theCase == KDTiltCase::kStraighten && !inStood) outPitch = outRoll = 0.0f;
}

void KDPMHovercraft::EngageStep(KDComplexUnit* inUnit) {
  // The craft turns to any target, however near.
  float theYaw = 0.0f, theSpeed = 0.0f;
  bool theStood = true;
  // Passing false drops EngageMove's least target distance. A craft with turrets still only lets
  // its yaw rate decay.
  const GE3DPoint thePoint = EngageMove(inUnit, false, theYaw, theSpeed, theStood);
  float thePitch = 0.0f, theRoll = 0.0f;
  const float theTiltRate = std::max(theSpeed, kLeastTiltSpeedShare * inUnit->GetMoveSpeed()) * GetTiming().mGameSecondsPerTick;
  TravelTilt(inUnit, theYaw, thePoint, theTiltRate, theStood, thePitch, theRoll);
  ApplyPose(inUnit, theYaw, thePitch, theRoll, thePoint, true);
  // Must follow ApplyPose: the bobbing starts from the orientation and position just stored and
  // rebuilds the transformation on top of them.
  ApplyAppearance(inUnit, inUnit->mOrientation);
}

void KDPMHovercraft::CoastStep(KDComplexUnit* inUnit) {
  float theRate = 0.0f, theYaw = 0.0f;
  DecayYawRate(inUnit, theRate, theYaw);
  inUnit->mAngularVelocity = KDOrientation{theRate, 0.0f, 0.0f};
  const float theSpeed = CoastSpeed(inUnit);
  inUnit->SetCurrentSpeed(theSpeed);
  // The craft settles on the ground or the water every tick, moving or not.
  bool theStood = true;
  // MoveForward may slide or hold back the move, so the ground is looked up at the point it really
  // reached; theStood then decides the tilt.
  const GE3DPoint thePoint = PlaceOnGround(inUnit, MoveForward(inUnit, inUnit->GetPosition(), theYaw, theSpeed, theStood));
  float thePitch = 0.0f, theRoll = 0.0f;
  const float theTiltRate = std::max(theSpeed, kLeastTiltSpeedShare * inUnit->GetMoveSpeed()) * GetTiming().mGameSecondsPerTick;
  TravelTilt(inUnit, theYaw, thePoint, theTiltRate, theStood, thePitch, theRoll);
  ApplyPose(inUnit, theYaw, thePitch, theRoll, thePoint, true);
  ApplyAppearance(inUnit, inUnit->mOrientation);
}

void KDPMHovercraft::FaceHeadingStep(KDComplexUnit* inUnit) {
  float theRate = 0.0f, theYaw = 0.0f;
  // On false nothing is left to do: either the goal is not a location, or the craft was still
  // moving and TurnToGoalFacing has already run CoastStep for this tick.
  if (!TurnToGoalFacing(inUnit, theYaw, theRate)) return;
  const GE3DPoint thePoint = PlaceOnGround(inUnit, inUnit->GetPosition());
  float thePitch = 0.0f, theRoll = 0.0f;
  const float theTiltRate =
      std::max(inUnit->mVelocity, kLeastTiltSpeedShare * inUnit->GetMoveSpeed()) * GetTiming().mGameSecondsPerTick;
  TravelTilt(inUnit, theYaw, thePoint, theTiltRate, true, thePitch, theRoll);
  ApplyPose(inUnit, theYaw, thePitch, theRoll, thePoint, true);
  if (inUnit->mHitPoints > 0 && SwimsAt(inUnit, thePoint.z)) PlayIfNotCurrent(inUnit, kFloatingAnimation);
  ApplyAppearance(inUnit, inUnit->mOrientation);
}

void KDPMHovercraft::UpdateIfMoving(KDComplexUnit* inUnit) {
  // CoastSpeed clamps to exactly 0, so the comparison does end the coasting.
  if (inUnit->mVelocity != 0.0f || inUnit->mAngularVelocity.mYaw != 0.0f) {
    CoastStep(inUnit);
    return;
  }
  // Standing still the craft keeps bobbing.
  ApplyAppearance(inUnit, inUnit->mOrientation);
}

void KDPMHovercraft::SetPosition(KDComplexUnit* inUnit, const GE3DPoint& inPoint) {
  GE3DPoint thePoint = PlaceOnGround(inUnit, inPoint);
  const float theYaw = inUnit->mOrientation.mYaw;
  const float theTiltRate =
      std::max(kLeastTiltSpeedShare * inUnit->GetMoveSpeed(), inUnit->mVelocity) * GetTiming().mGameSecondsPerTick;
  float thePitch = 0.0f, theRoll = 0.0f;
  TravelTilt(inUnit, theYaw, thePoint, theTiltRate, true, thePitch, theRoll);
  // The stored roll is negated, while the transformation below takes it as it is.
  inUnit->SetOrientation(KDOrientation{theYaw, thePitch, KDWrapAngle(-theRoll)}, true);
  // A wreck does not float above the water level.
  if (inUnit->mHitPoints <= 0) thePoint.z = std::min(thePoint.z, 0.0f);
  SetTransformation(inUnit, MakeTransformation(theYaw, thePitch, theRoll, thePoint));
  ApplyAppearance(inUnit, inUnit->mOrientation);
}

void KDPMHovercraft::ApplyAppearance(KDComplexUnit* inUnit, const KDOrientation& inOrientation) {
  // Both are needed to start bobbing: water terrain and a height at or below the swim depth. Once
  // begun, it runs on until both phases are 0, which lets a craft that came ashore level out.
  const bool theFloats = IsWaterTerrain(GetTerrainUnder(inUnit)) && SwimsAt(inUnit, inUnit->GetPosition().z);
  if (theFloats || inUnit->mBobPitchPhase != 0.0f || inUnit->mBobRollPhase != 0.0f) BobStep(inUnit, inOrientation);
}

void KDPMHovercraft::BobStep(KDComplexUnit* inUnit, const KDOrientation& inOrientation) {
  const float theMilliseconds = GetTiming().mTickGameMilliseconds;
  const float theRollStep = kRollPhasePerMillisecond * theMilliseconds;
  const float thePitchStep = kPitchPhasePerMillisecond * theMilliseconds;
  const int32_t theTerrain = GetTerrainUnder(inUnit);
  // Unknown terrain (-1) takes the other branch, so the phases advance there as on water.
  if (theTerrain >= 0 && !IsWaterTerrain(theTerrain)) {
    // On land the craft eases back to level.
    inUnit->mBobRollPhase = TowardZero(inUnit->mBobRollPhase, theRollStep);
    inUnit->mBobPitchPhase = TowardZero(inUnit->mBobPitchPhase, thePitchStep);
  } else {
    // At 40 ms a tick the roll phase grows by pi/120, a full turn in 240 ticks; wrapping keeps it
    // from growing without bound.
    inUnit->mBobRollPhase = KDWrapAngle(inUnit->mBobRollPhase + theRollStep);
    inUnit->mBobPitchPhase = KDWrapAngle(inUnit->mBobPitchPhase + thePitchStep);
  }
  const float theAmplitude = inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mBobAmplitude : 0.0f;
  // The orientation comes in the stored form: its roll is the negation of
  // the roll the transformation takes.
  const float theRoll = -inOrientation.mRoll + kRollSwing * theAmplitude * UMFastSinFullFunction(inUnit->mBobRollPhase);
  // An amplitude of 0.02 rocks the pitch by up to 0.01 and the roll by up to 0.05.
  const float thePitch = inOrientation.mPitch + kPitchSwing * theAmplitude * UMFastSinFullFunction(inUnit->mBobPitchPhase);
  // Holds the whole shown roll, the tilt included, not just the swing.
  inUnit->mBobRoll = theRoll;
  const float theYaw = KDComplexUnit::GetOrientationOf(inUnit->mModelTransformation).mYaw;
  // This step leaves mOrientation unwritten, so each tick's swing is added to the unrocked pose
  // and does not pile up.
  SetTransformation(inUnit, MakeTransformation(theYaw, thePitch, theRoll, inUnit->GetPosition()));
}
