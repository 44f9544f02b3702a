// The ballistic flight and the sinking of shots.
#include "kadrel/physics/KDPMProjectile.h"

#include <algorithm>
#include <cmath>

#include "engine/um/UMFastMath.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Places a ballistic shot each tick, either on its arc or sinking in water. The flight is computed
// in closed form from the start point, the orientation and the total flight time, while the
// sinking steps on from the shot's present position and transformation. Both take their speed from
// mVelocity, which is a forward speed and must be divided by the cosine of the pitch, and both
// finish by setting a whole new transformation.
constexpr float kShotLeastSpeed = 0.001f;

/// The divisor that turns a forward speed back into the speed along the
/// pitch: its cosine, or 1 where the cosine is 0 (straight up or down),
/// where the forward speed says nothing of it.
float ShotCosineDivisor(float inPitch) {
  const float theCosine = UMFastCosFullFunction(inPitch);
  // At a pitch of 60 degrees the cosine is 0.5, so a forward speed of 10 stands for 20 along the
  // pitch.
  return std::fabs(theCosine) < 1.0e-6f ? 1.0f : theCosine;
}

}  // namespace

KDPMProjectile::~KDPMProjectile() = default;

float KDPMProjectile::GetGravity(const KDComplexUnit* inUnit) {
  return inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mBaseAcceleration : 0.0f;
}

float KDPMProjectile::GetLaunchSpeed(const KDComplexUnit* inUnit) {
  const float theSpeed = inUnit->mVelocity / ShotCosineDivisor(inUnit->mOrientation.mPitch);
  // Zero, tiny and negative speeds all fall through to the speed worked out from the attack range.
  if (theSpeed > kShotLeastSpeed) return theSpeed;
  return KDLaunchSpeedForRange(GetGravity(inUnit), inUnit->GetAttackRange());
}

void KDPMProjectile::UpdateMotion(KDComplexUnit* inUnit) {
  // A shot's other steps do nothing: it only flies or sinks.
  if (inUnit->mPhysicsAction == kkdpaMove) MoveStep(inUnit);
  if (inUnit->mPhysicsAction == kkdpaDeath) DeathStep(inUnit);
}

void KDPMProjectile::MoveStep(KDComplexUnit* inUnit) {
  const float t = static_cast<float>(inUnit->mFlightTime) / 1000.0f;
  const float thePitch = inUnit->mOrientation.mPitch;
  const float theYaw = inUnit->mOrientation.mYaw;
  const float theGravity = GetGravity(inUnit);
  const float theSpeed = GetLaunchSpeed(inUnit);
  const float theForward = theSpeed * UMFastCosFullFunction(thePitch);
  const float theUpward = theSpeed * UMFastSinFullFunction(thePitch);
  const GE3DPoint& theStart = inUnit->mProjectileStart;
  // Yaw 0 flies toward +y. At speed 20, pitch 45 degrees, gravity 10 and t = 1, the shot is 14.1
  // forward and 14.1 - 5 = 9.1 up.
  const GE3DPoint thePoint{theStart.x - UMFastSinFullFunction(theYaw) * theForward * t,
                           theStart.y + UMFastCosFullFunction(theYaw) * theForward * t,
                           theStart.z + theUpward * t - theGravity * t * t * 0.5f};
  // The nose follows the direction of flight.
  const float theShownPitch = UMArcTan2(theUpward - theGravity * t, theForward);
  SetTransformation(inUnit, MakeTransformation(theYaw, theShownPitch, 0.0f, thePoint));
}

void KDPMProjectile::DeathStep(KDComplexUnit* inUnit) {
  const GE3DPoint thePosition = inUnit->GetPosition();
  if (thePosition.z > 0.0f || gWorld.mMap == nullptr) return;
  const float theGround = gWorld.GetGroundPoint(thePosition).z;
  // At or under the ground the shot is left as it lies.
  if (!(theGround < thePosition.z)) return;
  const float dt = GetTiming().mGameSecondsPerTick;
  const UMMatrix& theTransformation = inUnit->mModelTransformation;
  const UMVector3 theAxis = UMVec3Normalize(UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, theTransformation));
  // Equals the arcsine of the axis's z: -0.5 gives 60 - 90 = -30 degrees. The clamp keeps a
  // rounding excess out of the arc cosine.
  const float thePitch = UMArcCos(std::clamp(-theAxis.z, -1.0f, 1.0f)) - kumHalfPi;
  const float theSpeed = inUnit->mVelocity / ShotCosineDivisor(thePitch) * 0.1f;
  UMVector3 theDirection = theAxis * (theSpeed * dt);
  const GE3DPoint thePoint{thePosition.x + theDirection.x, thePosition.y + theDirection.y,
                           std::max(thePosition.z + theDirection.z, theGround)};
  // Done after the point is fixed, so gravity tips only the nose now and bends the path next tick,
  // when the axis is read again. A level shot sinking at 2 under gravity 10 next points 45 degrees
  // down.
  theDirection.z -= dt * GetGravity(inUnit) * 0.2f;
  const float theHorizontal = std::sqrt(theDirection.x * theDirection.x + theDirection.y * theDirection.y);
  const float theNewPitch = UMArcTan2(theDirection.z, theHorizontal);
  const float theHeading = KDComplexUnit::GetOrientationOf(theTransformation).mYaw;
  SetTransformation(inUnit, MakeTransformation(theHeading, theNewPitch, 0.0f, thePoint));
}

void KDPMProjectile::HandleCollision(KDComplexUnit*) {}
void KDPMProjectile::DetectCollisions(KDComplexUnit*) {}
void KDPMProjectile::ResolveCollisions(KDComplexUnit*) {}
