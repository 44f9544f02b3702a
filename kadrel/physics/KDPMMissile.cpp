// The flight of missiles and torpedoes: boost, homing, and the rising
// missile's climb, arc and dive.
#include "kadrel/physics/KDPMMissile.h"

#include <algorithm>
#include <cmath>

#include "engine/um/UMFastMath.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUCProjectile.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {

// Flies powered shots one tick at a time. UpdateMotion lets through only units whose physics
// action is move, and MoveStep picks the flight step from the class weapon kind and mFlightTime:
// Boost or Climb while that is at least 1, Home or Dive below it. The steps share the unit's
// velocity and model transformation, so a tick starts from the attitude and speed the last one
// left. Climb and level flight in Dive also override the height with one measured from the
// terrain. Home, Climb and Dive read the orientation back from the model transformation, so that
// read has to come after SetTransformation.
int32_t MsWeaponKind(const KDComplexUnit& inUnit) {
  const auto* theClass = dynamic_cast<const KDUCMissile*>(inUnit.mUnitClass);
  return theClass != nullptr ? theClass->mWeaponKind : 0;
}

float MsFlyingHeight(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mCruiseAltitude : 0.0f;
}

/// The launching class's missile delay (ms); the missile's own class without
/// a launcher.
float MsDelayTime(const KDComplexUnit& inUnit) {
  const KDComplexUnit* theLauncher = inUnit.mSourceUnit;
  // A launcher that has no class is treated like a missing launcher. The result is 0 only when
  // neither class exists or the delay itself is 0, a case Climb has to guard its divisions
  // against.
  const KDUnitClass* theClass = theLauncher != nullptr && theLauncher->mUnitClass != nullptr ? theLauncher->mUnitClass
                                                                                            : inUnit.mUnitClass;
  return theClass != nullptr ? static_cast<float>(theClass->mMissileDelayTime) : 0.0f;
}

/// The terrain height the rising missile flies over: the mesh where it is
/// valid and the tile is not below 0, else 0.
bool MsTerrainHeight(float inX, float inY, float& outHeight) {
  outHeight = 0.0f;
  if (gWorld.mMap == nullptr) return false;
  const GETerrainMesh& theMesh = gWorld.mMap->GetTerrainMesh();
  const RTSTile* theTile = gWorld.mMap->GetTile(KDRoundHalfUp(inX), KDRoundHalfUp(inY));
  // outHeight is still 0 when one of these tests fails. Climb relies on that, since it uses the
  // height without looking at the result, while Dive leaves such samples out of its mean.
  if (theTile == nullptr || theTile->GetElevation() < 0.0f || !theMesh.GetIsValidMeshZPoint(inX, inY)) return false;
  outHeight = theMesh.GetMeshZ(inX, inY);
  return std::isfinite(outHeight);
}

// The missile's nose is the local +Y axis. Transforming it as a normal ignores the translation
// row, and normalizing removes any scale, so a distance multiplied by this axis is a true length.
UMVector3 MsAxis(const UMMatrix& inTransformation) {
  return UMVec3Normalize(UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, inTransformation));
}

// Takes a copy so the caller's matrix keeps its translation. The unit length of the result matters
// to GetTurnFactor, which compares quaternions component by component.
UMQuaternion MsRotationOf(const UMMatrix& inTransformation) {
  UMMatrix theRotation = inTransformation;
  theRotation(3, 0) = theRotation(3, 1) = theRotation(3, 2) = 0.0f;
  return UMQuaternionNormalize(UMQuaternionRotationMatrix(theRotation));
}

// The inverse of taking a matrix apart: the translation lives in row 3, so the point is written
// there after the rotation has filled the rest.
UMMatrix MsPlaced(const UMQuaternion& inRotation, const GE3DPoint& inPoint) {
  UMMatrix theMatrix = UMMatrixRotationQuaternion(inRotation);
  theMatrix(3, 0) = inPoint.x;
  theMatrix(3, 1) = inPoint.y;
  theMatrix(3, 2) = inPoint.z;
  return theMatrix;
}

GE3DPoint MsAdvanced(const GE3DPoint& inPoint, const UMVector3& inAxis, float inDistance) {
  return GE3DPoint{inPoint.x + inAxis.x * inDistance, inPoint.y + inAxis.y * inDistance, inPoint.z + inAxis.z * inDistance};
}

GE3DPoint MsAimPoint(KDComplexUnit& ioUnit) {
  // The call needs a variable to report the target in, but only the returned point is used here.
  KDUnit* theTarget = nullptr;
  return KDGetAttackAimPoint(ioUnit, theTarget, nullptr, false);
}

}  // namespace

KDPMMissile::~KDPMMissile() = default;

// The wanted speed falls with the square of the angle. Dead ahead gives the full top speed, a
// right angle gives 1 - 0.25 = 0.75 of it, and a target straight behind would give 0, which the
// floor raises to 0.25.
float KDPMMissile::GetHomingSpeed(float inAngle, float inTopSpeed) {
  const float theRatio = inAngle / kumPi;
  return std::max(kLeastSpeedShare, 1.0f - theRatio * theRatio) * inTopSpeed;
}

// The turn is measured by the largest component difference, not by an angle. With a difference of
// 0.2 and a limit of 0.05 the factor is 0.25, a quarter of the way this tick. Two equal rotations
// return 1 before the division, so m is never 0 there.
float KDPMMissile::GetTurnFactor(const UMQuaternion& inFrom, const UMQuaternion& inTo, float inMostTurn) {
  const float m = std::max({std::fabs(inFrom.x - inTo.x), std::fabs(inFrom.y - inTo.y), std::fabs(inFrom.z - inTo.z),
                            std::fabs(inFrom.w - inTo.w)});
  if (m <= inMostTurn) return 1.0f;
  return inMostTurn / m;
}

void KDPMMissile::UpdateMotion(KDComplexUnit* inUnit) {
  if (inUnit != nullptr && inUnit->mPhysicsAction == kkdpaMove) MoveStep(inUnit);
}

void KDPMMissile::MoveStep(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  const float dt = GetTiming().mGameSecondsPerTick;
  // A class that is not a KDUCMissile reports kind 0 and so takes the Boost and Home path.
  const bool theRising = MsWeaponKind(*inUnit) == kRisingKind;
  if (inUnit->mFlightTime >= 1) {
    if (theRising) {
      Climb(inUnit, dt);
    } else {
      Boost(inUnit, dt);
    }
  } else if (theRising) {
    Dive(inUnit, dt);
  } else {
    Home(inUnit, dt);
  }
}

void KDPMMissile::Boost(KDComplexUnit* inUnit, float inDt) {
  // The new speed already applies to this tick's travel. A velocity above the top speed is cut to
  // it at once, not slowed by the acceleration.
  const float theSpeed = std::min(inUnit->mVelocity + inUnit->GetAcceleration() * inDt, inUnit->GetMoveSpeed());
  inUnit->SetCurrentSpeed(theSpeed);
  const UMMatrix& theTransformation = inUnit->mModelTransformation;
  // Only the translation of the copy changes, so a boosting missile keeps the exact attitude it
  // was launched with.
  UMMatrix theMoved = theTransformation;
  const GE3DPoint thePoint = MsAdvanced(inUnit->GetPosition(), MsAxis(theTransformation), theSpeed * inDt);
  theMoved(3, 0) = thePoint.x;
  theMoved(3, 1) = thePoint.y;
  theMoved(3, 2) = thePoint.z;
  SetTransformation(inUnit, theMoved);
}

void KDPMMissile::Home(KDComplexUnit* inUnit, float inDt) {
  const GE3DPoint thePosition = inUnit->GetPosition();
  const GE3DPoint theAim = MsAimPoint(*inUnit);
  const float dx = theAim.x - thePosition.x, dy = theAim.y - thePosition.y, dz = theAim.z - thePosition.z;
  const float theHorizontal = std::sqrt(dx * dx + dy * dy);
  const UMQuaternion theCurrent = MsRotationOf(inUnit->mModelTransformation);
  UMQuaternion theRotation = theCurrent;
  // With the aim point exactly at the missile there is no direction to turn to. The current
  // rotation stays, and the angle below stays 0, so the wanted speed is the top speed.
  if (theHorizontal > 0.0f || dz != 0.0f) {
    // Yaw 0 points along +Y and grows toward -X, hence the negated dx: an aim point due +X gives
    // -pi/2. The pitch is positive for a target above.
    const float theYaw = UMArcTan2(-dx, dy);
    const float thePitch = UMArcTan2(dz, theHorizontal);
    const UMQuaternion theWanted = MsRotationOf(MakeTransformation(theYaw, thePitch, 0.0f, GE3DPoint{}));
    const float theFactor = GetTurnFactor(theCurrent, theWanted, inUnit->GetMaxAngularVelocity() * inDt);
    theRotation = UMQuaternionNormalize(UMQuaternionSlerp(theCurrent, theWanted, theFactor));
  }
  const UMMatrix theTurned = MsPlaced(theRotation, thePosition);
  // The axis is taken after the turn, so both the angle still to make and the travel use the new
  // heading.
  const UMVector3 theAxis = MsAxis(theTurned);
  // The sharper the turn still to make, the slower it flies.
  float theAngle = 0.0f;
  const float theLength = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (theLength > 0.0f) {
    const float theCosine = (theAxis.x * dx + theAxis.y * dy + theAxis.z * dz) / theLength;
    // Rounding can push the cosine just past 1 or -1, where the arc cosine has no value.
    theAngle = UMArcCos(std::clamp(theCosine, -1.0f, 1.0f));
  }
  const float theWantedSpeed = GetHomingSpeed(theAngle, inUnit->GetMoveSpeed());
  const float theStep = inUnit->GetAcceleration() * inDt;
  // The speed moves toward the wanted one by at most one tick of acceleration, up or down. At
  // velocity 10 with a step of 1, a wanted 7.5 gives 9 this tick.
  const float theSpeed = std::clamp(theWantedSpeed, inUnit->mVelocity - theStep, inUnit->mVelocity + theStep);
  inUnit->SetCurrentSpeed(theSpeed);
  SetTransformation(inUnit, MsPlaced(theRotation, MsAdvanced(thePosition, theAxis, theSpeed * inDt)));
  const KDOrientation theShown = KDComplexUnit::GetOrientationOf(inUnit->mModelTransformation);
  inUnit->SetOrientation(KDOrientation{theShown.mYaw, theShown.mPitch, 0.0f}, true);
}

void KDPMMissile::Climb(KDComplexUnit* inUnit, float inDt) {
  const float D = MsDelayTime(*inUnit);
  const float T = static_cast<float>(inUnit->mFlightTime);
  GE3DPoint thePosition = inUnit->GetPosition();
  UMMatrix theTransformation = inUnit->mModelTransformation;
  // While more than half the delay is left, rotation, x, y and speed stay as they are and only the
  // height below changes. The test for D also keeps the division by D * 0.5 valid.
  if (D > 0.0f && T <= D * 0.5f) {
    // From straight up to level on the appearance yaw as the first half of
    // the delay runs out.
    const UMQuaternion theUp = MsRotationOf(MakeTransformation(inUnit->mOrientation.mYaw, kumHalfPi, 0.0f, GE3DPoint{}));
    const UMQuaternion theLevel =
        MsRotationOf(MakeTransformation(inUnit->mAppearanceOrientation.mYaw, 0.0f, 0.0f, GE3DPoint{}));
    // Runs from 0 at T = D / 2 to 1 at T = 0. With D = 1000 and T = 250 it is 0.5, halfway between
    // upright and level.
    const float theFactor = std::clamp((D * 0.5f - T) / (D * 0.5f), 0.0f, 1.0f);
    const UMQuaternion theRotation = UMQuaternionNormalize(UMQuaternionSlerp(theUp, theLevel, theFactor));
    const float theSpeed = std::min(inUnit->mVelocity + inUnit->GetAcceleration() * inDt, inUnit->GetMoveSpeed());
    inUnit->SetCurrentSpeed(theSpeed);
    theTransformation = MsPlaced(theRotation, thePosition);
    thePosition = MsAdvanced(thePosition, MsAxis(theTransformation), theSpeed * inDt);
  }
  float theGround = 0.0f;
  MsTerrainHeight(thePosition.x, thePosition.y, theGround);
  // A smooth rise from 0 at T = D to 1 at T = 0. With D = 1000, T = 500 gives 0.5 and T = 250
  // about 0.85. Without a delay the missile is at its full flying height at once.
  const float s = D > 0.0f ? (UMFastSinFullFunction(kumPi * (D - T) / D - kumHalfPi) + 1.0f) * 0.5f : 1.0f;
  // This replaces the z gained by moving along the axis; it amounts to ground plus s times the
  // flying height.
  thePosition.z = theGround * (1.0f - s) + (theGround + MsFlyingHeight(*inUnit)) * s;
  theTransformation(3, 0) = thePosition.x;
  theTransformation(3, 1) = thePosition.y;
  theTransformation(3, 2) = thePosition.z;
  SetTransformation(inUnit, theTransformation);
  inUnit->SetOrientation(KDComplexUnit::GetOrientationOf(inUnit->mModelTransformation), true);
}

void KDPMMissile::Dive(KDComplexUnit* inUnit, float inDt) {
  const GE3DPoint thePosition = inUnit->GetPosition();
  const GE3DPoint theAim = MsAimPoint(*inUnit);
  const float dx = theAim.x - thePosition.x, dy = theAim.y - thePosition.y;
  const float theSquared = dx * dx + dy * dy;
  // Straight above the aim point there is no horizontal direction, so the present heading is kept.
  const float theYaw = theSquared > 0.0f ? UMArcTan2(-dx, dy) : KDComplexUnit::GetOrientationOf(inUnit->mModelTransformation).mYaw;
  const float theSpeed = std::min(inUnit->mVelocity + inUnit->GetAcceleration() * inDt, inUnit->GetMoveSpeed());
  inUnit->SetCurrentSpeed(theSpeed);
  UMMatrix theTurned;
  GE3DPoint theNext;
  if (theSquared <= kDiveDistanceSquared) {
    // The nose goes straight down without the turn limit, and the height then follows from the
    // travel along the axis. The threshold of 12 is squared, so this starts about 3.46 units from
    // the aim point.
    theTurned = MakeTransformation(theYaw, -kumHalfPi, 0.0f, thePosition);
    theNext = MsAdvanced(thePosition, MsAxis(theTurned), theSpeed * inDt);
  } else {
    const UMQuaternion theCurrent = MsRotationOf(inUnit->mModelTransformation);
    const UMQuaternion theWanted = MsRotationOf(MakeTransformation(theYaw, 0.0f, 0.0f, GE3DPoint{}));
    const float theFactor = GetTurnFactor(theCurrent, theWanted, inUnit->GetMaxAngularVelocity() * inDt);
    theTurned = MsPlaced(UMQuaternionNormalize(UMQuaternionSlerp(theCurrent, theWanted, theFactor)), thePosition);
    theNext = MsAdvanced(thePosition, MsAxis(theTurned), theSpeed * inDt);
    // Level flight at the flying height over the mean of three terrain
    // samples one unit apart ahead.
    const float theLength = std::sqrt(theSquared);
    // The squared distance is above 12 in this branch, so the length cannot be 0. The samples lie
    // 0, 1 and 2 units from the new point toward the aim point, not along the nose, which may
    // still be turning.
    const float ux = dx / theLength, uy = dy / theLength;
    float theSum = 0.0f;
    int32_t theCount = 0;
    for (int32_t i = 0; i < 3; ++i) {
      float theHeight = 0.0f;
      if (MsTerrainHeight(theNext.x + ux * static_cast<float>(i), theNext.y + uy * static_cast<float>(i), theHeight)) {
        theSum += theHeight;
        ++theCount;
      }
    }
    float theGround = 0.0f;
    // Failed samples count neither in the sum nor in the divisor, so heights of 4 and 6 with one
    // miss give 5. With no valid sample, the elevation of the tile under the new point is used, or
    // 0 off the map.
    if (theCount > 0) {
      theGround = theSum / static_cast<float>(theCount);
    } else if (gWorld.mMap != nullptr) {
      const RTSTile* theTile = gWorld.mMap->GetTile(KDRoundHalfUp(theNext.x), KDRoundHalfUp(theNext.y));
      theGround = theTile != nullptr ? theTile->GetElevation() : 0.0f;
    }
    theNext.z = theGround + MsFlyingHeight(*inUnit);
  }
  theTurned(3, 0) = theNext.x;
  theTurned(3, 1) = theNext.y;
  theTurned(3, 2) = theNext.z;
  SetTransformation(inUnit, theTurned);
  inUnit->SetOrientation(KDComplexUnit::GetOrientationOf(inUnit->mModelTransformation), true);
}

// These empty overrides replace the base model's handling; without them missiles would get what
// the base class does.
void KDPMMissile::HandleCollision(KDComplexUnit*) {}
void KDPMMissile::DetectCollisions(KDComplexUnit*) {}
void KDPMMissile::ResolveCollisions(KDComplexUnit*) {}
