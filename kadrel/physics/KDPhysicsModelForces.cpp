// The movement model base's force integration: units thrown about by force
// objects fly, land, bounce and settle on the ground.
#include "kadrel/physics/KDPhysicsModel.h"

#include <algorithm>
#include <cmath>

#include "engine/um/UMFastMath.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPForceObject.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Clamp-to-terrain counts after which a dead or living unit stops flying.
constexpr int32_t kDeadClampLimit = 10;
// The count is compared with <=, so a dead unit may still fly at a count of 10 and comes to rest
// at 11.
constexpr int32_t kLivingClampLimit = 10000;
/// The highest point a thrown unit reaches, map units.
constexpr float kCeiling = 5.0f;
// Roll is sampled at this distance, and pitch too, except that SnapToGround uses half the body's
// length for a dead unit.
constexpr float kSlopeSampleDistance = 0.65f;
/// Landing effect events: on water, on other ground.
constexpr int32_t kLandingOnWater = 5;
constexpr int32_t kLandingOnGround = 4;
/// A dead body's contact search.
constexpr int32_t kContactSearchSteps = 20;
// The search ends once the deepest corner is at most this far under the ground; the remaining
// depth is made up by lifting the body.
constexpr float kContactSearchDepth = 0.15f;
// Keeps repeated halving from shrinking the step to nothing: from 0.025, the twelfth halving would
// give about 0.000006 and is raised to this.
constexpr float kSmallestSearchStep = 0.00001f;
/// Actions of a unit let go by its forces.
constexpr int32_t kRecoverAction = 5001;

// Without a map the ground is level at height 0.
float GroundHeightAt(float inX, float inY) {
  return gWorld.mMap != nullptr ? gWorld.mMap->GetTerrainMesh().GetMeshZ(inX, inY) : 0.0f;
}

int32_t TerrainAt(const GE3DPoint& inPoint) {
  const RTSTile* theTile =
      gWorld.mMap != nullptr ? gWorld.mMap->GetTile(KDRoundHalfUp(inPoint.x), KDRoundHalfUp(inPoint.y)) : nullptr;
  return theTile != nullptr ? theTile->GetTerrainType() : 0;
}

// The translation goes in the fourth row, where PositionOf reads it back.
UMMatrix RotatedAt(const UMQuaternion& inRotation, const GE3DPoint& inPoint) {
  UMMatrix theMatrix = UMMatrixRotationQuaternion(inRotation);
  theMatrix(3, 0) = inPoint.x;
  theMatrix(3, 1) = inPoint.y;
  theMatrix(3, 2) = inPoint.z;
  return theMatrix;
}

GE3DPoint PositionOf(const UMMatrix& inMatrix) { return {inMatrix(3, 0), inMatrix(3, 1), inMatrix(3, 2)}; }

/// The Hamilton product a b.
UMQuaternion Product(const UMQuaternion& a, const UMQuaternion& b) {
  // The factors can't be swapped: the product depends on their order, and IntegrateRigidBody needs
  // the spin on the left.
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

/// The terrain's pitch and roll under a unit facing inYaw at the point; each
/// 0 unless the class follows the terrain on that axis.
void TerrainTilt(const KDComplexUnit* inUnit, const GE3DPoint& inPoint, float inYaw, float inPitchDistance,
                 float& outPitch, float& outRoll) {
  // Cleared before the early return, so a caller without a map or unit class gets a level pose.
  outPitch = outRoll = 0.0f;
  const auto* theMap = static_cast<const KDMap*>(gWorld.mMap);
  const KDUnitClass* theClass = inUnit->mUnitClass;
  if (theMap == nullptr || theClass == nullptr) return;
  // Built with no pitch or roll, so the slope is sampled along the heading alone and not along the
  // unit's present tilt.
  const UMMatrix theFacing = KDPhysicsModel::MakeTransformation(inYaw, 0.0f, 0.0f, inPoint);
  if (theClass->PitchFollowsTerrain()) outPitch = theMap->GetTerrainPitch(theFacing, inPitchDistance);
  if (theClass->RollFollowsTerrain()) outRoll = theMap->GetTerrainRoll(theFacing, kSlopeSampleDistance);
}

/// The largest of the class's three model extents.
float LargestExtent(const KDComplexUnit* inUnit) {
  const KDUnitClass* theClass = inUnit->mUnitClass;
  return theClass != nullptr ? std::max({theClass->mExtent[0], theClass->mExtent[1], theClass->mExtent[2]}) : 0.0f;
}

// The first test is on the squared length, so a force must be stronger than about 0.095: (0.09, 0,
// 0) gives 0.0081 and fails, (0.1, 0, 0) gives 0.01 and passes.
bool IsFlightForce(const GEVector& inVector) {
  return UMVec3LengthSq(inVector) > 0.009f &&
         (std::fabs(inVector.x) > 0.001f || std::fabs(inVector.y) > 0.001f || std::fabs(inVector.z) > 0.001f);
}

/// The state a flight step starts from and changes.
struct KDFlightState {
  GEVector mPositionalVelocity;
  GEVector mRotationalVelocity;
  GE3DPoint mPosition;
  UMQuaternion mRotation;
};

}  // namespace

// The velocities change first and the position then moves by the new velocity. No mass is divided
// out, so the force acts as an acceleration: with a step of 0.025, a z force of -10 and a z
// velocity of 2, the velocity becomes 1.75 and the height grows by 0.04375.
void KDPhysicsModel::IntegrateRigidBody(float inStep, const GEVector& inForce, const GEVector& inTorque,
                                        GEVector& ioPositionVelocity, GEVector& ioRotationVelocity,
                                        GE3DPoint& ioPosition, UMQuaternion& ioRotation) {
  ioPositionVelocity += GEAsUM(inForce) * inStep;
  ioRotationVelocity += GEAsUM(inTorque) * inStep;
  ioPosition += GEAsUM(ioPositionVelocity) * inStep;
  const UMQuaternion theSpin{ioRotationVelocity.x, ioRotationVelocity.y, ioRotationVelocity.z, 0.0f};
  const UMQuaternion theChange = Product(theSpin, ioRotation);
  const float theHalf = inStep * 0.5f;
  // Adding the change lengthens the quaternion a little each step; without normalizing, the error
  // would build up and distort the matrix made from it.
  ioRotation = UMQuaternionNormalize({ioRotation.x + theChange.x * theHalf, ioRotation.y + theChange.y * theHalf,
                                      ioRotation.z + theChange.z * theHalf, ioRotation.w + theChange.w * theHalf});
}

// Fills outContacts with the box corners that lie strictly below the terrain under them and
// returns their number. Earlier contents are dropped, so one vector can serve repeated searches.
uint32_t KDPhysicsModel::FindGroundContacts(const KDComplexUnit* inUnit, const UMQuaternion& inRotation,
                                            const GE3DPoint& inPosition, std::vector<GE3DPoint>& outContacts) {
  outContacts.clear();
  // The model's points: the corners of its box, the box standing on the
  // unit's origin; a unit without extents is its origin alone.
  const KDUnitClass* theClass = inUnit->mUnitClass;
  const float theHalfX = theClass != nullptr ? theClass->mExtent[0] * 0.5f : 0.0f;
  const float theHalfY = theClass != nullptr ? theClass->mExtent[1] * 0.5f : 0.0f;
  const float theHeight = theClass != nullptr ? theClass->mExtent[2] : 0.0f;
  const UMMatrix theRotation = RotatedAt(inRotation, inPosition);
  for (const float z : {0.0f, theHeight}) {
    for (const float y : {-theHalfY, theHalfY}) {
      for (const float x : {-theHalfX, theHalfX}) {
        const GE3DPoint thePoint = UMVec3TransformCoord(UMVector3{x, y, z}, theRotation);
        // Corners coincide where an extent is 0; a unit without extents yields the same point
        // eight times, and it is kept once.
        const bool theKnown = std::find(outContacts.begin(), outContacts.end(), thePoint) != outContacts.end();
        if (!theKnown && thePoint.z < GroundHeightAt(thePoint.x, thePoint.y)) outContacts.push_back(thePoint);
      }
    }
  }
  return static_cast<uint32_t>(outContacts.size());
}

// Measures each point against the ground under that point, not under the unit's origin. An empty
// list gives 0, which ends the contact search in ApplyForces.
float KDPhysicsModel::GetDeepestContact(const std::vector<GE3DPoint>& inContacts) {
  float theDeepest = 0.0f;
  for (const GE3DPoint& thePoint : inContacts) {
    theDeepest = std::max(theDeepest, GroundHeightAt(thePoint.x, thePoint.y) - thePoint.z);
  }
  return theDeepest;
}

// Returns true if the height was left alone. Only a lift out of the ground raises the clamp count;
// being held down at the ceiling does not.
bool KDPhysicsModel::ClampToTerrain(GE3DPoint& ioPoint, KDComplexUnit* inUnit) {
  bool theUnchanged = true;
  const float theGround = GroundHeightAt(ioPoint.x, ioPoint.y);
  if (ioPoint.z < theGround) {
    ioPoint.z = theGround;
    inUnit->mClampToTerrainCount += 1;
    theUnchanged = false;
  }
  const KDUnitClass* theClass = inUnit->mUnitClass;
  // Tested after the lift, so the height is already at or above the ground. A unit flying over
  // water above height 0 is spared, as are amphibious classes and those with a negative drowning
  // value.
  if (TerrainAt(ioPoint) == kRTSTerrainWater && inUnit->mHitPoints > 0 && theClass != nullptr &&
      theClass->mAmphibious == 0 && theClass->mDrowningValue >= 0 && ioPoint.z <= 0.0f) {
    inUnit->TakeDamage(nullptr, 100000, 0, true, false);
  }
  if (ioPoint.z > kCeiling) {
    ioPoint.z = kCeiling;
    theUnchanged = false;
  }
  return theUnchanged;
}

// Ends a flight: the unit keeps its yaw, takes the terrain's tilt and stands on the ground point
// below it. Both velocities are cleared so that a later throw doesn't start with the old motion.
void KDPhysicsModel::SnapToGround(const UMMatrix& inTransformation, KDComplexUnit* inUnit) {
  const GE3DPoint theGround = gWorld.GetGroundPoint(PositionOf(inTransformation));
  const float theYaw = inUnit->mOrientation.mYaw;
  // A dead body lies along its length.
  const float theLength = inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mExtent[1] : 0.0f;
  // A body 4 long samples the slope 2 away instead of 0.65, so its pitch fits the ground it
  // covers.
  const float theDistance = inUnit->mHitPoints < 1 && theLength > 0.0f ? theLength * 0.5f : kSlopeSampleDistance;
  float thePitch = 0.0f, theRoll = 0.0f;
  TerrainTilt(inUnit, theGround, theYaw, theDistance, thePitch, theRoll);
  const UMMatrix theTransformation = MakeTransformation(theYaw, thePitch, theRoll, theGround);
  // The orientation holds the roll negated and wrapped, while the matrix above takes it as
  // sampled; the two signs must stay opposite.
  inUnit->mOrientation = KDOrientation{theYaw, thePitch, KDWrapAngle(-theRoll)};
  inUnit->mForceRotation = UMQuaternionRotationMatrix(theTransformation);
  inUnit->mForcePositionVelocity = GEVector{};
  inUnit->mForceRotationVelocity = GEVector{};
  inUnit->SetTransformation(theTransformation, true);
}

// Takes one easing step per call and returns true once the body lies. Each step covers a fifth of
// the remaining way: from 1 above the ground it goes to 0.8, then 0.64, and within 0.1 it is put
// on the ground itself.
bool KDPhysicsModel::SettleDeadUnit(KDComplexUnit* inUnit) {
  const GE3DPoint thePosition = inUnit->GetPosition();
  const GE3DPoint theGround = gWorld.GetGroundPoint(thePosition);
  const bool theReached = thePosition.DistanceToSquared(theGround) <= 0.01f;
  const GE3DPoint theNext = theReached ? theGround : GE3DPoint(GEAsUM(theGround) * 0.2f + GEAsUM(thePosition) * 0.8f);
  float thePitch = 0.0f, theRoll = 0.0f;
  TerrainTilt(inUnit, theGround, inUnit->mOrientation.mYaw, kSlopeSampleDistance, thePitch, theRoll);
  const UMQuaternion theTarget =
      UMQuaternionRotationMatrix(MakeTransformation(inUnit->mOrientation.mYaw, thePitch, theRoll, theGround));
  const UMQuaternion theRotation = UMQuaternionSlerp(inUnit->mForceRotation, theTarget, 0.2f);
  // The angle between the two rotations.
  const float theDot = std::min(1.0f, std::fabs(UMQuaternionDot(theRotation, theTarget)));
  // A quaternion and its negative are the same rotation, hence the absolute value above, and the
  // cap at 1 keeps rounding from pushing the arc cosine out of its range. The limit is 0.1
  // radians, about 5.7 degrees.
  const bool theAligned = 2.0f * UMArcCos(theDot) <= 0.1f;
  inUnit->mForceRotation = theRotation;
  inUnit->mForcePositionVelocity = GEVector{};
  inUnit->mForceRotationVelocity = GEVector{};
  inUnit->SetTransformation(RotatedAt(theRotation, theNext), true);
  return theReached && theAligned;
}

// Runs one tick: gathers the forces, then either rests the unit or integrates a step, resolves its
// contact with the ground and stores the velocities and rotation from which the next tick goes on.
void KDPhysicsModel::ApplyForces(KDComplexUnit* inUnit) {
  const UMMatrix theStart = inUnit->mModelTransformation;
  const bool theDead = inUnit->mHitPoints < 1;
  const int32_t theClampLimit = theDead ? kDeadClampLimit : kLivingClampLimit;
  // Read before any force object is removed, because losing the last one ends force control and
  // the resting branch must still know of it.
  const bool theHeld = inUnit->IsUnderForceControl();
  GEVector theForce, theTorque;
  // Spent objects leave the unit; the last one gone frees it from force
  // control.
  for (size_t i = inUnit->mForceObjects.size(); i-- > 0;) {
    KDPForceObject* theObject = inUnit->mForceObjects[i];
    if (theObject != nullptr && theObject->UpdateLifetime(*inUnit)) {
      theObject->ApplyForce(*inUnit, inUnit->mForcePositionVelocity, inUnit->mForceRotationVelocity, theForce,
                            theTorque);
    } else {
      // The loop runs from the last index down, so a removal doesn't disturb the indexes still to
      // be visited.
      inUnit->RemoveForceObject(i);
    }
  }
  if (inUnit->mForceObjects.empty()) {
    SnapToGround(inUnit->mModelTransformation, inUnit);
    return;
  }

  const float theHalf = 0.5f * LargestExtent(inUnit);
  // Half the tick's length in seconds: 50 game milliseconds give 0.025.
  const float h = GetTiming().mTickGameMilliseconds * 0.0005f;
  const KDFlightState theFrom{inUnit->mForcePositionVelocity, inUnit->mForceRotationVelocity, PositionOf(theStart),
                              inUnit->mForceRotation};
  const float theGroundBelow = GroundHeightAt(theFrom.mPosition.x, theFrom.mPosition.y);
  // The clamp count overrides the rest: past the limit a unit rests even if a force still pushes
  // it, which stops a body from bouncing on without end.
  const bool theAirborne = inUnit->mClampToTerrainCount <= theClampLimit &&
                           (IsFlightForce(theForce) || IsFlightForce(theTorque) ||
                            std::fabs(theFrom.mPosition.z - theGroundBelow) > 0.1f);
  if (!theAirborne) {
    // Resting: a living unit is let go at once, a dead one once it lies.
    if (!theDead || SettleDeadUnit(inUnit)) {
      SnapToGround(inUnit->mModelTransformation, inUnit);
      inUnit->ClearForceObjects();
      if (!theDead && theHeld) {
        inUnit->SetAction(kkdaidIdle);
        inUnit->SetAction(kRecoverAction);
        if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->DispatchAction(inUnit);
      }
    }
    // A dead body not yet settled keeps its force objects and takes its next easing step in a
    // later tick.
    return;
  }

  KDFlightState theState = theFrom;
  IntegrateRigidBody(h, theForce, theTorque, theState.mPositionalVelocity, theState.mRotationalVelocity,
                     theState.mPosition, theState.mRotation);
  const float theGround = GroundHeightAt(theState.mPosition.x, theState.mPosition.y);
  std::vector<GE3DPoint> theContacts;
  // A rising unit skips the contact test, since one thrown from the ground may still have corners
  // below it and would be landed at once. So does a unit more than half its largest extent plus
  // 0.1 above the ground.
  const bool theRising = theState.mPositionalVelocity.z > 0.0f || theState.mPosition.z > theGround + theHalf + 0.1f;
  if (theRising || FindGroundContacts(inUnit, theState.mRotation, theState.mPosition, theContacts) == 0) {
    IntersectLine(inUnit, GEAsUM(theState.mPosition) - GEAsUM(theFrom.mPosition), theState.mPosition, 0);
    ClampToTerrain(theState.mPosition, inUnit);
  } else {
    float theDepth = 0.0f;
    if (theDead) {
      // Look for the moment of contact: integrate again from the start with
      // a step that grows while the body sinks deeper and shrinks otherwise.
      theDepth = GetDeepestContact(theContacts);
      float theStep = h;
      float thePrevious = theDepth;
      for (int32_t k = 0; k < kContactSearchSteps && theDepth > kContactSearchDepth; ++k) {
        // The first pass has no earlier depth to compare with, so it halves the step: 0.025
        // becomes 0.0125.
        theStep = std::max(theDepth > thePrevious ? theStep * 1.5f : theStep * 0.5f, kSmallestSearchStep);
        thePrevious = theDepth;
        // Every try starts again from the untouched start state; otherwise the trial steps would
        // add up.
        theState = theFrom;
        IntegrateRigidBody(theStep, theForce, theTorque, theState.mPositionalVelocity, theState.mRotationalVelocity,
                           theState.mPosition, theState.mRotation);
        FindGroundContacts(inUnit, theState.mRotation, theState.mPosition, theContacts);
        theDepth = GetDeepestContact(theContacts);
      }
    } else {
      float theSwimDepth = 0.0f;
      const bool theSwims = inUnit->IsAtSwimDepth(theSwimDepth);
      // Measured from the origin, not the corners, so it can be negative: on a slope a corner may
      // be buried while the origin is above the surface, and the unit is then lowered.
      theDepth = (theSwims ? theSwimDepth : GroundHeightAt(theState.mPosition.x, theState.mPosition.y)) -
                 theState.mPosition.z;
    }
    IntersectLine(inUnit, GEAsUM(theState.mPosition) - GEAsUM(theFrom.mPosition), theState.mPosition, 0);
    // A living unit loses its downward speed on contact. A dead one keeps it, so it can strike
    // again in later ticks and use up its clamp count.
    if (!theDead) theState.mPositionalVelocity.z = std::max(theState.mPositionalVelocity.z, 0.0f);
    // Read before the count goes up, so the landing effect starts only if nothing has raised the
    // count before, including a lift by ClampToTerrain in flight.
    const bool theFirstContact = inUnit->mClampToTerrainCount == 0;
    inUnit->mClampToTerrainCount += 1;
    theState.mPosition.z += theDepth;
    if (theFirstContact) {
      const int32_t theTerrain = TerrainAt(theState.mPosition);
      const bool theWater = theTerrain == kRTSTerrainWater || theTerrain == kRTSTerrainShallowWater;
      inUnit->StartEffect(theWater ? kLandingOnWater : kLandingOnGround, 0);
    }
  }

  inUnit->mForcePositionVelocity = theState.mPositionalVelocity;
  inUnit->mForceRotationVelocity = theState.mRotationalVelocity;
  inUnit->mForceRotation = theState.mRotation;
  // A dead body shows its tumbling rotation; a living unit keeps its own orientation and only its
  // position follows the flight.
  if (theDead) {
    SetTransformation(inUnit, RotatedAt(theState.mRotation, theState.mPosition));
  } else {
    SetTransformation(inUnit, MakeTransformation(inUnit->mOrientation, theState.mPosition));
  }
}
