// The movement model base: the per-tick dispatch, the angular steps and
// their rate modes, heading and speed control, the angle helpers and the
// table of the eleven models.
#include "kadrel/physics/KDPhysicsModel.h"

#include <algorithm>
#include <cmath>

#include "engine/um/UMFastMath.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPMAirAnimal.h"
#include "kadrel/physics/KDPMAirplane.h"
#include "kadrel/physics/KDPMBuilding.h"
#include "kadrel/physics/KDPMHelicopter.h"
#include "kadrel/physics/KDPMHovercraft.h"
#include "kadrel/physics/KDPMLand.h"
#include "kadrel/physics/KDPMMissile.h"
#include "kadrel/physics/KDPMNaval.h"
#include "kadrel/physics/KDPMProjectile.h"
#include "kadrel/physics/KDPMSeaAnimal.h"
#include "kadrel/physics/KDPMSubmergedNaval.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassTypes.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

// One shared object per movement model, indexed by the kkdpm constants. The slots are null until
// CreateModels fills them and again after DestroyModels, which owns and deletes them. A unit class
// holds only an index and looks its model up here, so one object serves many units: whatever
// belongs to a single unit, such as its rates, speed and orientation, has to live in the
// KDComplexUnit passed to each method and not in the model.
std::array<KDPhysicsModel*, kkdpmCount> gPhysicsModels{};
// The 0.5 holds until CreateModels finds a value in the world table.
float gCollisionDamageThreshold = 0.5f;

namespace {

/// World-table entry whose value is the collision-damage threshold.
constexpr int64_t kCollisionDamageEntry = 79;
/// |angle| from which KDWrapAngle reduces with fmod before stepping.
constexpr float kWrapByRemainderFrom = 87.9646f;
/// The class flag of classes that tilt to their target at once.
constexpr uint32_t kTiltInstantlyFlag = 57;
/// Sample distance of terrain slopes, map units.
constexpr float kSlopeSampleDistance = 0.65f;

/// What an angular step reads of the unit and the simulation.
struct KDAngularLimits {
  float mAcceleration;  ///< alpha
  float mMaxVelocity;   ///< Omega
  float mStep;          ///< dt
};

// The tick length is fetched anew for each step, so a change in the simulation's timing takes
// effect at the next step.
KDAngularLimits LimitsOf(const KDComplexUnit* inUnit) {
  return {inUnit->GetAngularAcceleration(), inUnit->GetMaxAngularVelocity(),
          KDPhysicsModel::GetTiming().mGameSecondsPerTick};
}

/// The new rate of an axis for a rate mode: accelerate toward the sign of
/// the remaining angle, brake toward 0 by the sign of inBrakeSign.
float NextRate(int32_t inMode, float inRate, float inRemaining, float inBrakeSign, const KDAngularLimits& inLimits) {
  // The most the rate can change in one tick. With an acceleration of 2 and a tick of 0.1 it is
  // 0.2.
  const float theDelta = inLimits.mAcceleration * inLimits.mStep;
  switch (inMode) {
    case kkdrmHold: return inRate;
    case kkdrmAccelerate:
      // The limit applies on both sides: at a rate of 0.9, a delta of 0.2 and a maximum of 1.0,
      // the new rate is 1.0, not 1.1. A rate that points away from the target is first worked back
      // through 0, one delta per tick.
      return inRemaining >= 0.0f ? std::min(inRate + theDelta, inLimits.mMaxVelocity)
                                 : std::max(inRate - theDelta, -inLimits.mMaxVelocity);
    case kkdrmBrake:
      // Braking stops at exactly 0 and does not swing to the other side: 0.1 less a delta of 0.2
      // gives 0. A rate whose sign is opposite to inBrakeSign becomes 0 at once, since the max or
      // min cuts it off.
      return inBrakeSign >= 0.0f ? std::max(inRate - theDelta, 0.0f) : std::min(inRate + theDelta, 0.0f);
    default: return 0.0f;
  }
}

/// One angular step of the remaining angle inRemaining from inCurrent:
/// the angle moves by rate x dt, or lands on the target when that is
/// nearer. Returns whether it landed.
bool TakeAngularStep(float inCurrent, float inRemaining, float inRate, float inStep, float& outAngle) {
  const float theStep = inRate * inStep;
  // Only the sizes are compared, so a rate pointing away from the target really moves the angle
  // away. With 0.05 remaining and a step of 0.1 the angle lands; with exactly 0.1 remaining it
  // takes the normal step and the result is false. The new angle is not wrapped.
  if (std::fabs(inRemaining) >= std::fabs(theStep)) {
    outAngle = inCurrent + theStep;
    return false;
  }
  outAngle = inCurrent + inRemaining;
  return true;
}

/// The rate-mode test shared by the three axes.
int32_t RateModeOf(const KDComplexUnit* inUnit, float inRate, float inRemaining) {
  const KDPhysicsModelTiming theTiming = KDPhysicsModel::GetTiming();
  // Estimates the angle still turned while braking to a stop. n is the number of ticks that takes,
  // and n(n+1)/2 adds up the shrinking moves of those ticks. With acceleration 2, tick 0.1, factor
  // 0.5 and rate 0.6, n is 3 and the angle is 2 x 0.01 x 6 = 0.12, the same as moves of 0.06, 0.04
  // and 0.02.
  const float n = inUnit->GetTurnBrakingFactor() * theTiming.mTicksPerGameSecond * std::fabs(inRate);
  const float theStep = theTiming.mGameSecondsPerTick;
  const float theBrakingAngle = inUnit->GetAngularAcceleration() * theStep * theStep * n * (n + 1.0f) * 0.5f;
  // Equality brakes, so a remaining angle of 0 gives braking at whatever rate. Hold is not an
  // outcome of this test.
  return theBrakingAngle >= std::fabs(inRemaining) ? kkdrmBrake : kkdrmAccelerate;
}

const KDMap* MapOf() { return static_cast<const KDMap*>(gWorld.mMap); }

}  // namespace

// ------------------------------------------------------------ angle helpers

float KDWrapAngle(float inAngle) {
  // An infinite angle would keep the loops below running forever, because subtracting a full turn
  // leaves it infinite.
  if (!std::isfinite(inAngle)) return inAngle;
  // Keeps the loops short for large angles: 1000 becomes about 0.97 in one go instead of by 159
  // subtractions. fmod keeps the sign and may leave a value beyond half a turn, so the loops are
  // still needed afterwards.
  if (std::fabs(inAngle) >= kWrapByRemainderFrom) inAngle = std::fmod(inAngle, kumTwoPi);
  while (inAngle > kumPi) inAngle -= kumTwoPi;
  while (inAngle < -kumPi) inAngle += kumTwoPi;
  // Both ends of the range are possible results: pi stays pi and -pi stays -pi.
  return inAngle;
}

// Moves inCurrent toward inTarget by at most the size of inStep, whose sign is ignored, and never
// past the target.
float KDApproachAngle(float inCurrent, float inTarget, float inStep, bool inWrap) {
  float theDifference = inTarget - inCurrent;
  const bool theAcrossSeam = (inCurrent > kumHalfPi && inTarget < -kumHalfPi) ||
                             (inCurrent < -kumHalfPi && inTarget > kumHalfPi);
  // Makes the turn go through the seam at pi instead of all the way round. From 3.0 to -3.0 the
  // plain difference is -6.0; wrapped it is about 0.28, so a step of 0.1 leads to 3.1 and not to
  // 2.9.
  if (inWrap && theAcrossSeam) theDifference = KDWrapAngle(theDifference);
  const float theStep = std::min(std::fabs(inStep), std::fabs(theDifference));
  const float theResult = inCurrent + (theDifference >= 0.0f ? theStep : -theStep);
  // The step itself can cross the seam: 3.1 plus 0.1 comes back as about -3.08.
  return inWrap ? KDWrapAngle(theResult) : theResult;
}

float KDApproachTiltAngle(const KDComplexUnit* inUnit, float inCurrent, float inTarget, float inStep, bool inWrap) {
  // Classes with the flag skip the gradual approach and get inTarget exactly as given, without
  // wrapping. A missing unit or class takes the gradual way.
  if (inUnit != nullptr && inUnit->mUnitClass != nullptr && inUnit->mUnitClass->TestFlag(kTiltInstantlyFlag)) {
    return inTarget;
  }
  return KDApproachAngle(inCurrent, inTarget, inStep, inWrap);
}

// The same limited step for plain values, with no wrapping: from 2 toward 5 with a step of 1 or -1
// the result is 3.
float KDApproachValue(float inCurrent, float inTarget, float inStep) {
  const float theDifference = inTarget - inCurrent;
  const float theStep = std::min(std::fabs(inStep), std::fabs(theDifference));
  return inCurrent + (theDifference >= 0.0f ? theStep : -theStep);
}

// ---------------------------------------------------------- transformation

UMMatrix KDPhysicsModel::MakeTransformation(float inYaw, float inPitch, float inRoll, const GE3DPoint& inPoint) {
  // A rotation of +a about y lowers the right side, so the roll goes in
  // negated.
  UMMatrix theMatrix = UMMatrixRotationY(-inRoll) * UMMatrixRotationX(inPitch) * UMMatrixRotationZ(inYaw);
  // The position goes into the fourth row, so points are row vectors multiplied from the left. The
  // product above therefore applies roll first, then pitch, then yaw.
  theMatrix(3, 0) = inPoint.x;
  theMatrix(3, 1) = inPoint.y;
  theMatrix(3, 2) = inPoint.z;
  return theMatrix;
}

// The roll is negated here and once more in the overload it calls, so mRoll reaches the rotation
// about y with its own sign. The two overloads thus take roll with opposite signs, and a caller
// that switches from one to the other must flip it.
UMMatrix KDPhysicsModel::MakeTransformation(const KDOrientation& inOrientation, const GE3DPoint& inPoint) {
  return MakeTransformation(inOrientation.mYaw, inOrientation.mPitch, -inOrientation.mRoll, inPoint);
}

// ------------------------------------------------------------------- table

void KDPhysicsModel::CreateModels() {
  // One slot is enough to test, since all slots are filled together here and cleared together in
  // DestroyModels. A second call makes no new models but still reads the threshold again.
  if (gPhysicsModels[kkdpmLand] == nullptr) {
    // The place in this list is the index, so the order has to agree with the kkdpm constants.
    gPhysicsModels = {new KDPMLand(),      new KDPMAirplane(),       new KDPMHelicopter(), new KDPMHovercraft(),
                      new KDPMNaval(),     new KDPMSubmergedNaval(), new KDPMProjectile(), new KDPMMissile(),
                      new KDPMBuilding(),  new KDPMSeaAnimal(),      new KDPMAirAnimal()};
  }
  // A world table without the entry reads as 0; the threshold keeps its
  // start-up value then.
  if (KDWorldTable::GetCount() > kCollisionDamageEntry) {
    gCollisionDamageThreshold = KDWorldTable::GetValue(kCollisionDamageEntry);
  }
}

// Clearing each slot makes GetModel return null afterwards and lets CreateModels build the table
// again. The collision threshold keeps its last value.
void KDPhysicsModel::DestroyModels() {
  for (KDPhysicsModel*& theModel : gPhysicsModels) {
    delete theModel;
    theModel = nullptr;
  }
}

int32_t KDPhysicsModel::GetModelIndex(KDMovementModelType inType) {
  // There is no default label, so a compiler can warn when an enumerator is added without a case.
  // kNone and values outside the enumeration end at kkdpmNone.
  switch (inType) {
    case KDMovementModelType::kLand: return kkdpmLand;
    case KDMovementModelType::kAirplane: return kkdpmAirplane;
    case KDMovementModelType::kHelicopter: return kkdpmHelicopter;
    case KDMovementModelType::kHovercraft: return kkdpmHovercraft;
    case KDMovementModelType::kNaval: return kkdpmNaval;
    case KDMovementModelType::kSubmergedNaval: return kkdpmSubmergedNaval;
    case KDMovementModelType::kProjectile: return kkdpmProjectile;
    case KDMovementModelType::kMissile: return kkdpmMissile;
    case KDMovementModelType::kBuilding: return kkdpmBuilding;
    case KDMovementModelType::kSeaAnimal: return kkdpmSeaAnimal;
    case KDMovementModelType::kAirAnimal: return kkdpmAirAnimal;
    case KDMovementModelType::kNone: break;
  }
  return kkdpmNone;
}

KDPhysicsModel* KDPhysicsModel::GetModel(int32_t inIndex) {
  // Out-of-range indices give null, and so does a valid index while the table is empty; callers
  // have to expect both.
  if (inIndex < 0 || inIndex >= kkdpmCount) return nullptr;
  return gPhysicsModels[static_cast<size_t>(inIndex)];
}

// Prefers the timing of the running simulation, then the tick length of gSimulationSeam, and
// otherwise returns the defaults of KDPhysicsModelTiming. The tests for values above 0 keep a zero
// tick length out of the divisions that follow.
KDPhysicsModelTiming KDPhysicsModel::GetTiming() {
  KDPhysicsModelTiming theTiming;
  if (gPhysicsThread != nullptr && gPhysicsThread->mGameSecondsPerTick > 0.0f) {
    theTiming.mGameSecondsPerTick = gPhysicsThread->mGameSecondsPerTick;
    theTiming.mTicksPerGameSecond = gPhysicsThread->mTicksPerGameSecond;
    theTiming.mTickGameMilliseconds = gPhysicsThread->mTickGameMilliseconds;
    // A period of 0 is raised to 1, so that dividing by it or taking a remainder stays defined.
    theTiming.mCollisionCheckPeriod = std::max<uint32_t>(1, gPhysicsThread->mCollisionCheckPeriod);
  } else if (gSimulationSeam.mTickLength > 0) {
    // No simulation runs (tools, tests): the published tick length at
    // normal speed.
    theTiming.mTickGameMilliseconds = static_cast<float>(gSimulationSeam.mTickLength);
    // A tick length of 50 gives 0.05 seconds per tick and 20 ticks per second.
    theTiming.mGameSecondsPerTick = theTiming.mTickGameMilliseconds * 0.001f;
    theTiming.mTicksPerGameSecond = 1.0f / theTiming.mGameSecondsPerTick;
  }
  return theTiming;
}

KDPhysicsModel* KDUnitClass::GetPhysicsModel() const { return KDPhysicsModel::GetModel(mPhysicsModelIndex); }

// ---------------------------------------------------------------- dispatch

bool KDPhysicsModel::RunActionStep(KDComplexUnit* inUnit) {
  // Runs just the step of the current action, without the forces and collisions that UpdateMotion
  // adds. False tells the caller that the action has no step here. Unlike UpdateMotion, it does
  // not look for a goal before EngageStep.
  switch (inUnit->mPhysicsAction) {
    case kkdpaMove: MoveStep(inUnit); return true;
    case kkdpaEngage: EngageStep(inUnit); return true;
    case kkdpaDeath: DeathStep(inUnit); return true;
    case kkdpaUpdateIfMoving: UpdateIfMoving(inUnit); return true;
    case kkdpaCoast: CoastStep(inUnit); return true;
    case kkdpaFaceHeading: FaceHeadingStep(inUnit); return true;
    default: return false;
  }
}

// One tick of a unit: first the step of its action, then the forces, and last the collisions, so
// that collisions are resolved for the place the unit ended up in. Two cases leave early with an
// order of their own, dying units and units whose action has no step.
void KDPhysicsModel::UpdateMotion(KDComplexUnit* inUnit) {
  switch (inUnit->mPhysicsAction) {
    case kkdpaMove: MoveStep(inUnit); break;
    case kkdpaEngage:
      if (inUnit->mCurrentGoal != nullptr) {
        EngageStep(inUnit);
      } else {
        // Without a goal there is nothing to engage. The unit is set to idle and the action
        // dispatched right away, so the change takes effect in this same tick; forces and
        // collisions still follow below.
        inUnit->SetAction(kkdaidIdle);
        if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->DispatchAction(inUnit);
      }
      break;
    case kkdpaDeath:
      DeathStep(inUnit);
      // A dying unit is still pushed by forces but skips the collision step.
      if (!inUnit->mForceObjects.empty()) ApplyForces(inUnit);
      return;
    case kkdpaUpdateIfMoving: UpdateIfMoving(inUnit); break;
    case kkdpaCoast: CoastStep(inUnit); break;
    case kkdpaFaceHeading: FaceHeadingStep(inUnit); break;
    default:
      // Here collisions come before forces, the reverse of the usual order, and a unit without hit
      // points is left out of them.
      if (inUnit->mHitPoints > 0) ResolveCollisions(inUnit);
      if (!inUnit->mForceObjects.empty()) ApplyForces(inUnit);
      return;
  }
  if (!inUnit->mForceObjects.empty()) ApplyForces(inUnit);
  ResolveCollisions(inUnit);
}

void KDPhysicsModel::SetTransformation(KDComplexUnit* inUnit, const UMMatrix& inTransformation) {
  inUnit->SetTransformation(inTransformation, true);
}

void KDPhysicsModel::SetPosition(KDComplexUnit* inUnit, const GE3DPoint& inPoint) {
  inUnit->SetPosition(inPoint, true);
  // Has to follow SetPosition, because it passes on the unit's matrix as it stands after that
  // call.
  inUnit->SetTransformation(inUnit->mModelTransformation, true);
}

void KDPhysicsModel::UpdateIfMoving(KDComplexUnit* inUnit) {
  // Comparing with exactly 0 works because braking ends on a true 0: ComputeSpeed drops small
  // speeds to 0 and the rate steps clamp there. Pitch and roll rates alone do not start a coast.
  if (inUnit->mVelocity != 0.0f || inUnit->mAngularVelocity.mYaw != 0.0f) CoastStep(inUnit);
}

// The steps that do nothing in the base; the concrete models give them
// their bodies.
void KDPhysicsModel::MoveStep(KDComplexUnit*) {}
void KDPhysicsModel::ApplyAppearance(KDComplexUnit*, const KDOrientation&) {}
void KDPhysicsModel::ApplyManoeuvre(KDComplexUnit*, float) {}
void KDPhysicsModel::EngageStep(KDComplexUnit*) {}
void KDPhysicsModel::DeathStep(KDComplexUnit*) {}
void KDPhysicsModel::Settle(KDComplexUnit*, int32_t) {}
void KDPhysicsModel::CoastStep(KDComplexUnit*) {}
void KDPhysicsModel::SpareStep(KDComplexUnit*) {}
void KDPhysicsModel::FaceHeadingStep(KDComplexUnit*) {}

// ----------------------------------------------------------- angular steps

int32_t KDPhysicsModel::GetRollRateMode(KDComplexUnit* inUnit, float inRate, float inRemaining) {
  return RateModeOf(inUnit, inRate, inRemaining);
}

int32_t KDPhysicsModel::GetPitchRateMode(KDComplexUnit* inUnit, float inRate, float inRemaining) {
  return RateModeOf(inUnit, inRate, inRemaining);
}

int32_t KDPhysicsModel::GetYawRateMode(KDComplexUnit* inUnit, float inRate, float inRemaining) {
  return RateModeOf(inUnit, inRate, inRemaining);
}

// Computes the new pitch rate and angle but stores neither in the unit. The next step starts from
// mAngularVelocity again, so the caller must write the rate back for the acceleration to build up.
// The roll and yaw steps work the same way.
void KDPhysicsModel::StepPitch(KDComplexUnit* inUnit, float inCurrent, float inTarget, float& outRate,
                               float& outAngle) {
  const KDAngularLimits theLimits = LimitsOf(inUnit);
  // Not wrapped, unlike roll and yaw. The angles PitchTowardPoint supplies lie within a quarter
  // turn of level, so their difference cannot exceed half a turn.
  const float theRemaining = inTarget - inCurrent;
  const float theRate = inUnit->mAngularVelocity.mPitch;
  const int32_t theMode = GetPitchRateMode(inUnit, theRate, theRemaining);
  // Pitch brakes by the side the target lies on, not by the rate's sign.
  outRate = NextRate(theMode, theRate, theRemaining, theRemaining, theLimits);
  if (TakeAngularStep(inCurrent, theRemaining, outRate, theLimits.mStep, outAngle)) outRate = theRemaining;
}

void KDPhysicsModel::StepRoll(KDComplexUnit* inUnit, float inCurrent, float inTarget, float& outRate,
                              float& outAngle) {
  const KDAngularLimits theLimits = LimitsOf(inUnit);
  // Wrapping picks the shorter way round: from 3.0 to -3.0 the unit rolls by about 0.28 and not by
  // -6.0.
  const float theRemaining = KDWrapAngle(inTarget - inCurrent);
  const float theRate = inUnit->mAngularVelocity.mRoll;
  const int32_t theMode = GetRollRateMode(inUnit, theRate, theRemaining);
  // The rate is passed as the brake sign too, so braking slows the roll in whichever direction it
  // is going.
  outRate = NextRate(theMode, theRate, theRemaining, theRate, theLimits);
  if (TakeAngularStep(inCurrent, theRemaining, outRate, theLimits.mStep, outAngle)) outRate = theRemaining;
}

void KDPhysicsModel::StepYaw(KDComplexUnit* inUnit, float inCurrent, float inTarget, float& outRemaining,
                             float& outRate, float& outYaw, bool inUseHeadingOffset, bool inRateFromRemaining) {
  const KDAngularLimits theLimits = LimitsOf(inUnit);
  float theRemaining = KDWrapAngle(inTarget - inCurrent);
  const KDUnitClass* theClass = inUnit->mUnitClass;
  if (inUseHeadingOffset && theClass != nullptr) {
    // The offset turns the side the unit steers with, not the unit: the
    // step below still starts from the unit's own yaw.
    const float theFacing = KDWrapAngle(inCurrent + theClass->GetHeadingOffset());
    // The remaining angle is measured from the side that faces the target. With an offset of a
    // quarter turn, yaw 0 and the target at a quarter turn, nothing remains and the unit stays as
    // it is.
    theRemaining = KDWrapAngle(inTarget - theFacing);
    if (theClass->HasReverseHeading()) {
      // A class with a reverse heading may also present its opposite side, and the smaller turn
      // wins. With facing 0 and target 3.0, the front needs 3.0 but the back only about -0.14, so
      // the unit turns by -0.14. On a tie the front is kept.
      const float theBackwards = KDWrapAngle(inTarget - KDWrapAngle(theFacing + kumPi));
      if (std::fabs(theBackwards) < std::fabs(theRemaining)) theRemaining = theBackwards;
    }
  }
  // This is the angle before the step is taken, so it still includes what this tick turns.
  outRemaining = theRemaining;
  const float theRate = inUnit->mAngularVelocity.mYaw;
  const int32_t theMode = GetYawRateMode(inUnit, theRate, theRemaining);
  outRate = NextRate(theMode, theRate, theRemaining, theRate, theLimits);
  // inRateFromRemaining decides what a landed step reports: the remaining angle, or the rate it
  // had worked out. outYaw can lie slightly beyond half a turn, since it is not wrapped here.
  if (TakeAngularStep(inCurrent, theRemaining, outRate, theLimits.mStep, outYaw) && inRateFromRemaining) {
    outRate = theRemaining;
  }
}

// Lets the turn run out without a target: the rate loses one delta per tick until it is 0, and the
// yaw moves on with the reduced rate. At 0.3 with a delta of 0.2 the rates are 0.1 and then 0. The
// yaw returned here is wrapped, unlike the one from StepYaw.
void KDPhysicsModel::DecayYawRate(KDComplexUnit* inUnit, float& outRate, float& outYaw) {
  const KDAngularLimits theLimits = LimitsOf(inUnit);
  const float theDelta = theLimits.mAcceleration * theLimits.mStep;
  float theRate = inUnit->mAngularVelocity.mYaw;
  theRate = theRate >= 0.0f ? std::max(theRate - theDelta, 0.0f) : std::min(theRate + theDelta, 0.0f);
  // fabs keeps the lower bound from exceeding the upper one if the maximum is negative; std::clamp
  // is undefined for swapped bounds.
  theRate = std::clamp(theRate, -std::fabs(theLimits.mMaxVelocity), std::fabs(theLimits.mMaxVelocity));
  outRate = theRate;
  outYaw = KDWrapAngle(inUnit->mOrientation.mYaw + theRate * theLimits.mStep);
}

void KDPhysicsModel::PitchTowardPoint(KDComplexUnit* inUnit, const GE3DPoint& inFrom, const GE3DPoint& inTo,
                                      float inDistance, float& outRate, float& outPitch) {
  const UMMatrix& theTransformation = inUnit->mModelTransformation;
  const UMVector3 theForward =
      UMVec3Normalize(UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, theTransformation));
  // Turns the height part of the forward direction into a pitch, equal to its arc sine: 0 is
  // level, and a z of 0.5 gives about 0.52, or 30 degrees up. The vector is normalised above so
  // that a scale in the matrix does not distort the angle.
  const float theCurrent = UMArcCos(-theForward.z) - kumHalfPi;
  // A distance of 0 has no direction and would divide by 0 below, so the pitch is kept and the
  // rate stopped.
  if (inDistance == 0.0f) {
    outRate = 0.0f;
    outPitch = theCurrent;
    return;
  }
  // inDistance has to be the straight-line distance, height included, so that the quotient stays
  // between -1 and 1. A rise of 3 over a distance of 6 gives a target of about 0.52.
  const float theTarget = UMArcCos(-((inTo.z - inFrom.z) / inDistance)) - kumHalfPi;
  StepPitch(inUnit, theCurrent, theTarget, outRate, outPitch);
}

void KDPhysicsModel::GetHeadingTo(KDComplexUnit* inUnit, const GE3DPoint& inFrom, const GE3DPoint& inTo,
                                  float& outRemaining, float& outRate, float& outYaw, bool inUseHeadingOffset,
                                  bool inRateFromRemaining) {
  const float theCurrent = KDWrapAngle(inUnit->mOrientation.mYaw);
  const float theDx = inTo.x - inFrom.x;
  const float theDy = inTo.y - inFrom.y;
  // Yaw 0 looks along +y and grows toward -x: a point straight along -x gives a quarter turn, one
  // along +x minus a quarter turn. When both points coincide in the plane there is no direction,
  // so the current yaw serves as the target.
  const float theTarget = (theDx == 0.0f && theDy == 0.0f) ? theCurrent : UMArcTan2(-theDx, theDy);
  StepYaw(inUnit, theCurrent, theTarget, outRemaining, outRate, outYaw, inUseHeadingOffset, inRateFromRemaining);
}

// ------------------------------------------------------------------- speed

int32_t KDPhysicsModel::ChooseSpeedMode(KDComplexUnit* inUnit, float inDistance, float inHeadingError,
                                        float& outSlopeFactor, int32_t& outFirstMode) {
  // Picks the speed mode in steps, where a later rule overrides an earlier one: sharp turns, then
  // the braking distance, then the slope. outFirstMode keeps the choice made before the slope,
  // which lets ComputeSpeed tell braking for a slope from braking for a turn or the goal.
  const KDPhysicsModelTiming theTiming = GetTiming();
  const float dt = theTiming.mGameSecondsPerTick;
  const float v = inUnit->mVelocity;
  const float a = inUnit->GetAcceleration();
  const float n = inUnit->GetBrakingFactor() * theTiming.mTicksPerGameSecond * v;
  // The same sum of shrinking moves as for the turn rate, here for distance. At speed 0.6,
  // acceleration 2, tick 0.1 and factor 0.5, n is 3 and the unit needs 0.12 to stop.
  float theBrakingDistance = n * (n + 1.0f) * 0.5f * dt * dt * a;
  if (theBrakingDistance < 0.0001f) theBrakingDistance = 0.0f;

  int32_t theMode = kkdrmAccelerate;
  const float theTurnDistance = std::fabs(inUnit->mAngularVelocity.mYaw * std::min(inDistance, 0.5f) * 0.5f * dt);
  const float kQuarterPi = kumPi * 0.25f;
  if (inHeadingError < -kQuarterPi || inHeadingError > kQuarterPi) {
    // Applies when the target is more than 45 degrees off. With a tick of 0.1, a yaw rate of 1 and
    // a far target, the turn distance is 0.025: speed 0.3 brakes, and speed 0.2 with acceleration
    // 1 holds, since the next tick would cover 0.03. With a yaw rate of 0 the turn distance is 0,
    // so the unit brakes until it has begun to turn.
    if (v * dt >= theTurnDistance) {
      theMode = kkdrmBrake;
    } else if ((v + a * dt) * dt >= theTurnDistance) {
      theMode = kkdrmHold;
    }
  }
  float theRemaining = inDistance;
  // With more waypoints ahead the length of the whole remaining path counts, so the unit does not
  // brake for each waypoint on the way.
  if (inUnit->mWaypoints.size() > 1) inUnit->GetRemainingPathLength(theRemaining);
  if (theRemaining <= theBrakingDistance) theMode = kkdrmBrake;
  outFirstMode = theMode;

  const float f = inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mSlopeFactor : 1.0f;
  // A factor of 1 or more, or a missing class, skips the terrain lookup and leaves the speed limit
  // whole.
  if (f >= 1.0f) {
    outSlopeFactor = 1.0f;
    return theMode;
  }
  const KDMap* theMap = MapOf();
  const float thePitch = theMap != nullptr ? theMap->GetTerrainPitch(inUnit->mModelTransformation, kSlopeSampleDistance)
                                           : 0.0f;
  // The loss grows with the pitch up to 30 degrees and stays there; a negative pitch costs
  // nothing. With a factor of 0.5, a pitch of 15 degrees gives 0.75, and 30 degrees or more gives
  // 0.5.
  outSlopeFactor = 1.0f - f * std::clamp(thePitch * 6.0f / kumPi, 0.0f, 1.0f);
  if (v > inUnit->GetMoveSpeed() * outSlopeFactor) theMode = kkdrmBrake;
  return theMode;
}

float KDPhysicsModel::ComputeSpeed(KDComplexUnit* inUnit, float inDistance, float inHeadingError) {
  const float dt = GetTiming().mGameSecondsPerTick;
  const float theMaximum = inUnit->GetMoveSpeed();
  // True only with exactly one waypoint left; an empty list does not count as being on the last
  // leg.
  const bool theLastWaypoint = inUnit->mWaypoints.size() == 1;
  float theSpeed = 0.0f;
  float theSwimDepth = 0.0f;
  if (inUnit->IsAtSwimDepth(theSwimDepth)) {
    const float theFactor = inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mSwimSpeedFactor : 1.0f;
    // At swim depth the unit takes its full swimming speed at once, with no acceleration and no
    // speed mode.
    theSpeed = theMaximum * theFactor;
    // On the last leg the speed may not exceed the distance left, so the unit eases in: with 2 to
    // go it moves at 2 at most, then slower as the distance shrinks.
    if (theLastWaypoint) theSpeed = std::min(theSpeed, inDistance);
  } else {
    float theSlope = 1.0f;
    int32_t theFirstMode = kkdrmAccelerate;
    const int32_t theMode = ChooseSpeedMode(inUnit, inDistance, inHeadingError, theSlope, theFirstMode);
    const float theLimit = theMaximum * theSlope;
    const float v = inUnit->mVelocity;
    const float a = inUnit->GetAcceleration();
    switch (theMode) {
      case kkdrmHold: theSpeed = v; break;
      case kkdrmAccelerate:
        theSpeed = std::min(v + a * dt, theLimit);
        if (theLastWaypoint) theSpeed = std::min(theSpeed, inDistance);
        break;
      case kkdrmBrake:
        // True when the slope alone asked for braking. If the unit was already braking or holding
        // for another reason, it slows by its normal deceleration instead.
        if (theFirstMode == kkdrmAccelerate && theSlope != 1.0f) {
          // The unit slows to what the slope allows at once.
          theSpeed = theLimit;
          if (theLastWaypoint) theSpeed = std::min(theSpeed, inDistance);
        } else {
          theSpeed = v - a * dt;
          // Catches negative results as well as tiny ones, so the speed ends at exactly 0, the
          // value UpdateIfMoving tests for.
          if (theSpeed < 0.005f) theSpeed = 0.0f;
        }
        break;
      default: theSpeed = 0.0f; break;
    }
  }
  // Within one step of the goal the distance itself is the speed: the
  // caller moves speed x dt.
  if (std::fabs(inDistance) < std::fabs(theSpeed * dt)) return inDistance;
  return theSpeed;
}
