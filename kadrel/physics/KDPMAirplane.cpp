// The airplane movement model: travel, engage, coast and crash steps, the
// circling turn, the approach speeds, bank and flare, wobble, the roll
// manoeuvre and carrier planes on their moving airfield.
#include "kadrel/physics/KDPMAirplane.h"

#include <algorithm>
#include <cmath>

#include "engine/um/UMFastMath.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDCUPhysicsManeuverData.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDParatrooperAirStrike.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

// Values of mActionID that the steps below branch on. The animal model tests 1012 to 1015 as bare
// numbers, so a changed value has to be changed there too.
constexpr int32_t kTaxi = 1002;
constexpr int32_t kDescend = 1012;
constexpr int32_t kContinueToDescend = 1013;
constexpr int32_t kBrake = 1014;
constexpr int32_t kContinueToBrake = 1015;
constexpr int32_t kFaceEnemyUnit = 2012;
constexpr int32_t kCarrierKind = 2;
constexpr uint32_t kDeckPointList = 10;
/// Below this distance a plane is at its target.
constexpr float kAtTarget = 0.05f;
/// The nose raised at most this much while descending: 15 degrees.
constexpr float kFlarePitch = 0.2617994f;
// One over 0.9: it makes up for the dead band of 0.1 in GetBankAngle, so that a turn at the full
// rate still gives the full bank.
constexpr float kBankScale = 1.1111112f;
/// The lowest pitch of a diving wreck.
constexpr float kLowestDivePitch = -0.48332196f;
/// Within this height over its tile a diving wreck rolls.
constexpr float kRollHeight = 2.0f;
/// Squared distance from the airfield at which the touch-down starts.
constexpr float kTouchDownSquared = 25.0f;
constexpr int32_t kTouchDownEffect = 147;
constexpr int32_t kCrashEffect = 121;
constexpr int32_t kSplashEffect = 5;
constexpr int32_t kRollEffect = 154;
/// World-table entry: the percentage a carrier plane grows by at height.
constexpr int64_t kCarrierScaleEntry = 89;

float StepSeconds() { return KDPhysicsModel::GetTiming().mGameSecondsPerTick; }

bool ActionIs(const KDComplexUnit* inUnit, std::initializer_list<int32_t> inActions) {
  return std::find(inActions.begin(), inActions.end(), inUnit->mActionID) != inActions.end();
}

int32_t AirplaneKind(const KDComplexUnit* inUnit) {
  return inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mContainerValues.mAirTrafficIndex : 0;
}

float MeshHeight(float inX, float inY) {
  return gWorld.mMap != nullptr ? gWorld.mMap->GetTerrainMesh().GetMeshZ(inX, inY) : 0.0f;
}

// Tiles are centred on whole coordinates: 2.4 belongs to tile 2, 2.5 to tile 3. Null means off the
// map or no map, and DeathStep relies on that to keep a wreck from drifting over the edge.
const RTSTile* TileAt(const GE3DPoint& inPoint) {
  if (gWorld.mMap == nullptr) return nullptr;
  return gWorld.mMap->GetTile(static_cast<int32_t>(std::floor(inPoint.x + 0.5f)),
                              static_cast<int32_t>(std::floor(inPoint.y + 0.5f)));
}

float Distance3D(const GE3DPoint& a, const GE3DPoint& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float Distance2DSquared(const GE3DPoint& a, const GE3DPoint& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return dx * dx + dy * dy;
}

}  // namespace

KDPMAirplane::~KDPMAirplane() = default;

// ------------------------------------------------------------- dispatch
void KDPMAirplane::UpdateMotion(KDComplexUnit* inUnit) {
  RunActionStep(inUnit);
}

void KDPMAirplane::SetTransformation(KDComplexUnit* inUnit, const UMMatrix& inTransformation) {
  int32_t theX = 0, theY = 0;
  KDMoveUnitToTransformation(inTransformation, *inUnit, theX, theY);
}

// Airplanes never touch other units.
void KDPMAirplane::HandleCollision(KDComplexUnit*) {}
void KDPMAirplane::DetectCollisions(KDComplexUnit*) {}
void KDPMAirplane::Settle(KDComplexUnit*, int32_t) {}
void KDPMAirplane::ResolveCollisions(KDComplexUnit*) {}
void KDPMAirplane::SpareStep(KDComplexUnit*) {}
void KDPMAirplane::FaceHeadingStep(KDComplexUnit*) {}
void KDPMAirplane::UpdateIfMoving(KDComplexUnit* inUnit) { CoastStep(inUnit); }

// The angles are the shown pose, which may differ from the flight angles kept in mOrientation: a
// descending plane flies nose down but is shown nose up.
void KDPMAirplane::Place(KDComplexUnit* inUnit, float inYaw, float inPitch, float inRoll, const GE3DPoint& inPoint) {
  SetTransformation(inUnit, MakeTransformation(inYaw, inPitch, inRoll, inPoint));
}

// Reads the angles of the pose last placed from the model matrix, by turning the local +y axis
// into the world. Yaw 0 faces +y and grows toward -x. The pitch is the arcsine of the z part,
// written through the arccosine: z = 0.5 gives 120 - 90 = 30 degrees.
void KDPMAirplane::GetForwardAngles(const KDComplexUnit* inUnit, float& outYaw, float& outPitch) {
  const UMVector3 theForward =
      UMVec3Normalize(UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, inUnit->mModelTransformation));
  outYaw = (theForward.x == 0.0f && theForward.y == 0.0f) ? inUnit->mOrientation.mYaw
                                                          : UMArcTan2(-theForward.x, theForward.y);
  outPitch = UMArcCos(-theForward.z) - kumHalfPi;
}

GE3DPoint KDPMAirplane::Advance(const GE3DPoint& inFrom, float inYaw, float inPitch, float inDistance) {
  const float theLevel = UMFastCosFullFunction(inPitch) * inDistance;
  return GE3DPoint{inFrom.x - UMFastSinFullFunction(inYaw) * theLevel, inFrom.y + UMFastCosFullFunction(inYaw) * theLevel,
                   inFrom.z + UMFastSinFullFunction(inPitch) * inDistance};
}

void KDPMAirplane::FlightPitch(KDComplexUnit* inUnit, const GE3DPoint& inFrom, const GE3DPoint& inTo, float inDistance,
                               float& outRate, float& outPitch) {
  // The flight pitch, not the shown one: a flaring nose must not hold the
  // plane up.
  const float theCurrent = inUnit->mOrientation.mPitch;
  if (inDistance == 0.0f) {
    outRate = 0.0f;
    outPitch = theCurrent;
    return;
  }
  // inDistance has to be the 3D distance between both points, so that the ratio stays within -1
  // and 1. A target 3 higher at distance 6 gives 0.5 and so 30 degrees, which StepPitch turns into
  // this tick's rate and pitch.
  const float theTarget = UMArcCos(-((inTo.z - inFrom.z) / inDistance)) - kumHalfPi;
  StepPitch(inUnit, theCurrent, theTarget, outRate, outPitch);
}

// ------------------------------------------------------ steering rules
void KDPMAirplane::GetHeadingTo(KDComplexUnit* inUnit, const GE3DPoint& inFrom, const GE3DPoint& inTo,
                                float& outRemaining, float& outRate, float& outYaw, bool inUseHeadingOffset,
                                bool inRateFromRemaining) {
  // Order 5 steers to the target with the base rules. Any other order ignores inTo and circles,
  // with 0 turning toward negative yaw and the rest toward positive.
  if (inUnit->mPhysicsOrder == 5) {
    KDPhysicsModel::GetHeadingTo(inUnit, inFrom, inTo, outRemaining, outRate, outYaw, inUseHeadingOffset,
                                 inRateFromRemaining);
    return;
  }
  // Circling: a constant turn without a target.
  const float dt = StepSeconds();
  float theLimit = inUnit->GetMaxAngularVelocity();
  if (inUnit->mActionID != kFaceEnemyUnit) theLimit = std::min(theLimit, kCirclingRateLimit);
  const float theDelta = inUnit->GetAngularAcceleration() * dt;
  const float theRate = inUnit->mAngularVelocity.mYaw;
  outRate = inUnit->mPhysicsOrder == 0 ? std::max(theRate - theDelta, -theLimit) : std::min(theRate + theDelta, theLimit);
  outYaw = KDWrapAngle(inUnit->mOrientation.mYaw + outRate * dt);
  // Reported as already on course, so the speed choice sees no heading error.
  outRemaining = 0.0f;
}

// Both conditions count: a carrier plane that descends with four or more waypoints left, or
// another plane with seven or more, still flies by the normal speed rules.
bool KDPMAirplane::IsOnApproach(const KDComplexUnit* inUnit) const {
  const size_t theMost = AirplaneKind(inUnit) == kCarrierKind ? 4 : 7;
  return inUnit->mWaypoints.size() < theMost && ActionIs(inUnit, {kDescend, kContinueToDescend, kBrake, kContinueToBrake});
}

// On approach the plane seeks three quarters of its move speed plus the airfield's own speed. A
// taxiing plane that is not a carrier plane follows the base rules. In the remaining cases it
// accelerates, so normal flight is not braked here.
int32_t KDPMAirplane::ChooseSpeedMode(KDComplexUnit* inUnit, float inDistance, float inHeadingError,
                                      float& outSlopeFactor, int32_t& outFirstMode) {
  outSlopeFactor = 1.0f;
  if (IsOnApproach(inUnit)) {
    KDPhysicsModel::ChooseSpeedMode(inUnit, inDistance, inHeadingError, outSlopeFactor, outFirstMode);
    outSlopeFactor = 1.0f;
    const float theAirfield = inUnit->mLandingAirfield != nullptr ? inUnit->mLandingAirfield->mVelocity : 0.0f;
    // With move speed 4 and an airfield moving at 0.5 the limit is 3.5: up to that the plane
    // accelerates, above it brakes. This replaces the mode the base picked.
    outFirstMode = inUnit->mVelocity <= 0.75f * inUnit->GetMoveSpeed() + theAirfield ? kkdrmAccelerate : kkdrmBrake;
    return outFirstMode;
  }
  if (inUnit->mActionID == kTaxi && AirplaneKind(inUnit) != kCarrierKind) {
    const int32_t theMode = KDPhysicsModel::ChooseSpeedMode(inUnit, inDistance, inHeadingError, outSlopeFactor, outFirstMode);
    outSlopeFactor = 1.0f;
    return theMode;
  }
  outFirstMode = kkdrmAccelerate;
  return kkdrmAccelerate;
}

// Applies the mode from ChooseSpeedMode to the current speed for one tick, under a cap and, near
// the target, under the distance left. Storing the result is up to the caller.
float KDPMAirplane::ComputeSpeed(KDComplexUnit* inUnit, float inDistance, float inHeadingError) {
  const float dt = StepSeconds();
  float theSlope = 1.0f;
  int32_t theFirst = kkdrmAccelerate;
  const int32_t theMode = ChooseSpeedMode(inUnit, inDistance, inHeadingError, theSlope, theFirst);
  const float v = inUnit->mVelocity;
  const float a = inUnit->GetAcceleration();
  const bool theApproach = IsOnApproach(inUnit);
  const KDComplexUnit* theAirfield = inUnit->mLandingAirfield;
  float theCap = inUnit->GetMoveSpeed();
  if (theApproach) theCap = 0.75f * theCap + (theAirfield != nullptr ? theAirfield->mVelocity : 0.0f);
  // Over the deck the plane brakes harder the farther it still is.
  const bool theOverDeck = theApproach && inUnit->mActionID == kContinueToDescend && theAirfield != nullptr &&
                           Distance2DSquared(inUnit->GetPosition(), theAirfield->GetPosition()) < kTouchDownSquared;
  const float theDeckSquared = theOverDeck ? Distance2DSquared(inUnit->GetPosition(), theAirfield->GetPosition()) : 0.0f;
  const bool theLast = inUnit->mWaypoints.size() == 1;
  float theSpeed = 0.0f;
  switch (theMode) {
    case kkdrmHold: theSpeed = v; break;
    case kkdrmAccelerate:
      if (theOverDeck) {
        // Even in accelerate mode the plane slows down here. The factor falls from 2 at 5 units
        // from the airfield to 1 at its position: at a squared distance of 12.5 it is 1.5, so an
        // acceleration of 1 over 0.1 seconds takes off 0.15.
        theSpeed = v - (theDeckSquared / kTouchDownSquared + 1.0f) * dt * a;
        // The floor of 0.75 keeps the plane moving over the deck, unless on the last waypoint the
        // speed exceeds the distance left, which then becomes the speed.
        theSpeed = theLast && theSpeed > inDistance ? inDistance : std::max(theSpeed, 0.75f);
      } else {
        theSpeed = std::min(v + a * dt, theCap);
        if (theLast && theSpeed < theCap) theSpeed = std::min(theSpeed, inDistance);
      }
      break;
    case kkdrmBrake: {
      const float k = theOverDeck ? 0.04f * theDeckSquared + 1.0f : 1.0f;
      theSpeed = v - k * dt * a;
      if (theSpeed < 0.005f) theSpeed = 0.0f;
      break;
    }
    default: theSpeed = 0.0f; break;
  }
  const bool theKeepsSpeed = inUnit->mUnitClass != nullptr && (inUnit->mUnitClass->mMovementFlags & 1u) != 0;
  // A step that would pass the target is cut by returning the distance as the speed. Classes with
  // the lowest bit of mMovementFlags set keep their speed and may overshoot.
  if (std::fabs(inDistance) < std::fabs(theSpeed * dt) && !theKeepsSpeed) return inDistance;
  return theSpeed;
}

// A sinking plane is shown with its nose up by the same angle, at most 15 degrees: -10 is shown as
// 10, -30 as 15. Climbs and other actions show the pitch unchanged.
float KDPMAirplane::GetAppearancePitch(const KDComplexUnit* inUnit, float inPitch) {
  if (inPitch < 0.0f && ActionIs(inUnit, {kDescend, kContinueToDescend})) return std::min(-inPitch, kFlarePitch);
  return inPitch;
}

// Turns slower than a tenth of the greatest rate show no bank; from there it grows evenly to
// mMaxBankAngle. At 0.55 of the greatest rate, 0.45 * 1.11 gives half the bank.
float KDPMAirplane::GetBankAngle(const KDComplexUnit* inUnit, float inYawRate) {
  const float theMost = inUnit->GetMaxAngularVelocity();
  if (theMost == 0.0f || inUnit->mUnitClass == nullptr) return 0.0f;
  const float theShare = inYawRate / theMost;
  const float b = inYawRate >= 0.0f ? std::max(theShare - 0.1f, 0.0f) : std::min(theShare + 0.1f, 0.0f);
  return b * kBankScale * inUnit->mUnitClass->mMaxBankAngle;
}

// Finds the height needed over one tile: the largest of the height asked for, the elevation, and
// 0.7 above the top of the units counted on it. Off the map the asked height comes back unchanged.
float KDPMAirplane::GetClearanceHeight(int32_t inTileX, int32_t inTileY, float inHeight, const KDComplexUnit* inUnit) {
  const RTSTile* theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inTileX, inTileY) : nullptr;
  if (theTile == nullptr) return inHeight;
  const float theElevation = theTile->GetElevation();
  float theHeight = std::max(theElevation, inHeight);
  for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
    const auto* theUnit = dynamic_cast<const KDUnit*>(theNode->mUnit);
    // Units whose class has the lowest movement flag, the one that also lets ComputeSpeed keep its
    // speed, do not raise the height. Neither does inUnit itself, which would otherwise have to
    // clear its own model.
    if (theUnit == nullptr || theUnit == inUnit || theUnit->mUnitClass == nullptr ||
        (theUnit->mUnitClass->mMovementFlags & 1u) != 0) {
      continue;
    }
    theHeight = std::max(theHeight, KDGetUnitModelHeight(*theUnit) + 0.7f + theElevation);
  }
  return theHeight;
}

// --------------------------------------------------------- deck and scale
bool KDPMAirplane::GetDeckPoints(const KDComplexUnit* inAirfield, GE3DPoint& outStart, GE3DPoint& outEnd) {
  // A list of fewer than three points has no point 2: the deck counts as
  // absent rather than reading past the list.
  if (KDGetUnitAttachmentCount(*inAirfield, kDeckPointList) < 3 ||
      !KDGetUnitAttachmentPoint(*inAirfield, kDeckPointList, 0, outStart) ||
      !KDGetUnitAttachmentPoint(*inAirfield, kDeckPointList, 2, outEnd)) {
    const GE3DPoint thePosition = inAirfield->GetPosition();
    outStart = outEnd = GE3DPoint{thePosition.x, thePosition.y, 1.0f};
    return false;
  }
  return true;
}

// Keeps a carrier plane in place on a moving deck: when the deck's end has left the plane's
// waypoint, the plane is set back onto the deck axis and the waypoint follows. This applies only
// while taxiing or braking with clearance granted.
void KDPMAirplane::FollowAirfield(KDComplexUnit* inUnit) {
  KDComplexUnit* theAirfield = inUnit->mLandingAirfield;
  if (AirplaneKind(inUnit) != kCarrierKind || theAirfield == nullptr || theAirfield->mTile == nullptr ||
      !ActionIs(inUnit, {kTaxi, kBrake}) || inUnit->mClearanceGranted == 0) {
    return;
  }
  GE3DPoint theStart, theEnd, theWaypoint;
  const bool theHasDeck = GetDeckPoints(theAirfield, theStart, theEnd);
  if (inUnit->GetCurrentWaypoint(theWaypoint) != keseOK) theWaypoint = theEnd;
  // Exact comparison works because the last line of this function stores the deck's end itself in
  // the waypoint.
  bool theMoved = theEnd.x != theWaypoint.x || theEnd.y != theWaypoint.y || theEnd.z != theWaypoint.z;
  if (inUnit->mActionID == kBrake && theEnd.x == theWaypoint.x && theEnd.y == theWaypoint.y) {
    theMoved = std::fabs(theEnd.z - theWaypoint.z) >= 1.0f;
  }
  if (!theMoved) return;
  inUnit->mOrientation.mRoll = inUnit->mStoredRoll;
  if (!theHasDeck) return;
  // The plane keeps its distance to go along the deck.
  const float theDeck = Distance3D(theStart, theEnd);
  // Measured to the old waypoint, where the deck's end was before, so this must come before the
  // waypoint is updated. On a deck of length 10 with 4 to go the plane is put 6 from the new
  // start.
  const float theToGo = Distance3D(inUnit->GetPosition(), theWaypoint);
  const KDOrientation& theCarrier = theAirfield->mOrientation;
  const UMVector3 theAxis =
      UMVec3Normalize(UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, theAirfield->mModelTransformation));
  const float theAlong = theDeck - theToGo;
  const GE3DPoint thePoint{theStart.x + theAxis.x * theAlong, theStart.y + theAxis.y * theAlong,
                           theStart.z + theAxis.z * theAlong};
  Place(inUnit, theCarrier.mYaw, theCarrier.mPitch, inUnit->mStoredRoll, thePoint);
  inUnit->mOrientation.mYaw = theCarrier.mYaw;
  // The deck's end is the plane's waypoint again.
  if (!inUnit->mWaypoints.empty()) inUnit->mWaypoints.front().mPoint = theEnd;
}

void KDPMAirplane::UpdateModelScale(KDComplexUnit* inUnit) {
  const KDUnitClass* theClass = inUnit->mUnitClass;
  if (theClass == nullptr || inUnit->mModelExtra == 999999) return;
  const float theBase = theClass->GetModelScale();
  if (theClass->mContainerValues.mAirTrafficIndex != kCarrierKind || theClass->mCruiseAltitude <= 0.0f) {
    inUnit->mModelScale = theBase;
    return;
  }
  float theHeight = inUnit->GetPosition().z;
  if (inUnit->mLandingAirfield != nullptr) theHeight -= inUnit->mLandingAirfield->GetPosition().z;
  const float theGrowth = KDWorldTable::GetValue(kCarrierScaleEntry) / 100.0f;
  // Height counts from the carrier when there is one, and growth stops at the cruise altitude.
  // With a table value of 50, half that altitude gives 1.25 times the base scale.
  inUnit->mModelScale = theBase * (1.0f + theGrowth * std::min(1.0f, theHeight / theClass->mCruiseAltitude));
}

// ------------------------------------------------------------------ steps
void KDPMAirplane::MoveStep(KDComplexUnit* inUnit) {
  // Has to run before the position and waypoint are read, as it may change both.
  FollowAirfield(inUnit);
  UpdateModelScale(inUnit);
  const GE3DPoint thePosition = inUnit->GetPosition();
  GE3DPoint theTarget;
  if (inUnit->GetCurrentWaypoint(theTarget) != keseOK) {
    theTarget = Advance(thePosition, inUnit->mOrientation.mYaw, 0.0f, 1.0f);
    theTarget.z = inUnit->mCruiseAltitude;
  } else if (!(inUnit->mWaypoints.size() < 7 && inUnit->mFlightTime == 0 &&
               ActionIs(inUnit, {kDescend, kContinueToDescend, kBrake}))) {
    // The waypoint's own height counts only in the landing: fewer than seven waypoints left, a
    // flight time of zero, and a descending or braking action. Otherwise the cruise altitude
    // replaces it.
    theTarget.z = inUnit->mCruiseAltitude;
  }
  FlyStep(inUnit, theTarget, false, true);
}

// Flies at the goal's target unit, or five units straight ahead at the present height when there
// is none. Arrival is not recorded: FlyStep leaves mArrivedAtWaypoint alone while engaging.
void KDPMAirplane::EngageStep(KDComplexUnit* inUnit) {
  UpdateModelScale(inUnit);
  const GE3DPoint thePosition = inUnit->GetPosition();
  GE3DPoint theTarget;
  const KDUnitGoal* theGoal = inUnit->mCurrentGoal;
  const KDUnit* theEnemy = theGoal != nullptr ? theGoal->GetTargetUnit() : nullptr;
  if (theEnemy != nullptr) {
    theTarget = theEnemy->GetPosition();
    if (theEnemy->mComplexUnit == nullptr) theTarget = GE3DPoint{static_cast<float>(theEnemy->mTileX), static_cast<float>(theEnemy->mTileY), 0.0f};
    theTarget.z = inUnit->mCruiseAltitude;
  } else {
    theTarget = Advance(thePosition, inUnit->mOrientation.mYaw, 0.0f, 5.0f);
    theTarget.z = thePosition.z;
  }
  // Only with a cruise altitude above the class value is the terrain height under the plane added,
  // and ground below zero adds nothing.
  if (inUnit->mUnitClass != nullptr && inUnit->mUnitClass->mCruiseAltitude < inUnit->mCruiseAltitude) {
    theTarget.z += std::max(MeshHeight(thePosition.x, thePosition.y), 0.0f);
  }
  FlyStep(inUnit, theTarget, true, false);
}

// Common step of travel and attack. The flight pitch moves the plane while a separate shown pitch
// goes into the model, so the raised nose of a descent does not stop it from sinking. Arrival is
// tested last, after the plane has been placed.
void KDPMAirplane::FlyStep(KDComplexUnit* inUnit, const GE3DPoint& inTarget, bool inEngaging, bool inDescent) {
  const float dt = StepSeconds();
  const GE3DPoint thePosition = inUnit->GetPosition();
  float theDistance = Distance3D(thePosition, inTarget);
  if (theDistance < kAtTarget) theDistance = 0.0f;
  float theRemaining = 0.0f, theYawRate = 0.0f, theYaw = 0.0f, thePitchRate = 0.0f, thePitch = 0.0f;
  GetHeadingTo(inUnit, thePosition, inTarget, theRemaining, theYawRate, theYaw, inEngaging, true);
  FlightPitch(inUnit, thePosition, inTarget, theDistance, thePitchRate, thePitch);
  inUnit->mAngularVelocity = KDOrientation{theYawRate, thePitchRate, 0.0f};
  const float theRoll = inUnit->mOrientation.mRoll;
  inUnit->SetOrientation(KDOrientation{theYaw, thePitch, theRoll}, false);
  float theSpeed = ComputeSpeed(inUnit, theDistance, theRemaining);
  inUnit->SetCurrentSpeed(theSpeed);
  GE3DPoint thePoint = Advance(thePosition, theYaw, thePitch, theSpeed * dt);
  if (inDescent && ActionIs(inUnit, {kDescend, kContinueToDescend})) {
    const GE3DPoint theGround{thePoint.x, thePoint.y, 0.0f};
    const float theMesh = gWorld.mMap != nullptr && TileAt(theGround) != nullptr ? MeshHeight(thePoint.x, thePoint.y) : 0.0f;
    thePoint.z = std::max(thePoint.z, theMesh);
  }
  if (inDescent && inUnit->mActionID == kContinueToDescend && inUnit->mWaypoints.size() < 5 &&
      inUnit->mLandingAirfield != nullptr) {
    const GE3DPoint theAirfield = inUnit->mLandingAirfield->GetPosition();
    const auto theSquared = [&theAirfield](const GE3DPoint& p) {
      const float dx = p.x - theAirfield.x, dy = p.y - theAirfield.y, dz = p.z - theAirfield.z;
      return dx * dx + dy * dy + dz * dz;
    };
    // True only in the tick that crosses the 5-unit radius from outside, so the effect starts once
    // per entry. thePoint was already computed at the old speed, so the cut takes hold with the
    // next tick's movement.
    if (theSquared(thePosition) > kTouchDownSquared && theSquared(thePoint) <= kTouchDownSquared) {
      if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->StartUnitEffects(kTouchDownEffect, 0, inUnit, nullptr, false);
      theSpeed = std::min(0.25f * inUnit->mVelocity, 0.1f);
      inUnit->SetCurrentSpeed(theSpeed);
    }
  }
  float theShownYaw = 0.0f, theShownPitch = 0.0f;
  GetForwardAngles(inUnit, theShownYaw, theShownPitch);
  // Eased from the pitch now shown, by the distance flown, so the nose rises gradually when a
  // descent begins.
  theShownPitch = KDApproachValue(theShownPitch, GetAppearancePitch(inUnit, thePitch), theSpeed * dt);
  const float theRollStep = (inEngaging ? 0.2f : 0.5f) * theSpeed * dt;
  const float theNewRoll = KDApproachAngle(theRoll, GetBankAngle(inUnit, theYawRate), theRollStep, true);
  inUnit->SetOrientation(KDOrientation{theYaw, thePitch, theNewRoll}, false);
  Place(inUnit, theYaw, theShownPitch, theNewRoll, thePoint);
  // The wobble keeps the shown pitch: the flare must survive it.
  ApplyAppearance(inUnit, KDOrientation{theYaw, theShownPitch, theNewRoll});
  // Comes after the wobble, so that a roll's pose is the one that remains.
  ApplyManoeuvre(inUnit, dt);
  inUnit->mStoredRoll = theNewRoll;
  if (!inEngaging && inUnit->mUnitClass != nullptr) {
    inUnit->mArrivedAtWaypoint = inUnit->mUnitClass->HasReachedWaypoint(inUnit, theSpeed) ? 1 : 0;
  }
}

void KDPMAirplane::CoastStep(KDComplexUnit* inUnit) {
  FollowAirfield(inUnit);
  UpdateModelScale(inUnit);
  const float dt = StepSeconds();
  const float theDelta = inUnit->GetAngularAcceleration() * dt;
  float theRate = inUnit->mAngularVelocity.mYaw;
  theRate = theRate >= 0.0f ? std::max(theRate - theDelta, 0.0f) : std::min(theRate + theDelta, 0.0f);
  inUnit->mAngularVelocity = KDOrientation{theRate, 0.0f, 0.0f};
  float theHeading = 0.0f, thePitch = 0.0f;
  GetForwardAngles(inUnit, theHeading, thePitch);
  theHeading = KDWrapAngle(theHeading + theRate * dt);
  float theSpeed = 0.0f;
  if (inUnit->mVelocity > 0.0f) {
    theSpeed = std::clamp(inUnit->mVelocity - inUnit->GetAcceleration() * dt, 0.0f, inUnit->GetMoveSpeed());
  }
  inUnit->SetCurrentSpeed(theSpeed);
  // At rest the plane is not placed again, so its last pose stays.
  if (theRate == 0.0f && theSpeed == 0.0f) return;
  const GE3DPoint thePoint = Advance(inUnit->GetPosition(), theHeading, 0.0f, theSpeed * dt);
  Place(inUnit, theHeading, GetAppearancePitch(inUnit, 0.0f), GetBankAngle(inUnit, theRate), thePoint);
}

// inOldHeight limits the effects to the tick in which the wreck passes height zero; the splash is
// added over tiles with an elevation below zero. outStopped can also be true above zero, inside
// higher ground.
void KDPMAirplane::Crash(KDComplexUnit* inUnit, float inOldHeight, GE3DPoint& ioPoint, bool& outStopped) {
  const RTSTile* theTile = TileAt(ioPoint);
  if (ioPoint.z <= 0.0f && inOldHeight > 0.0f && inUnit->mUnitClass != nullptr) {
    inUnit->mUnitClass->StartUnitEffects(kCrashEffect, 0, inUnit, nullptr, true);
    if (theTile != nullptr && theTile->GetElevation() < 0.0f) {
      inUnit->mUnitClass->StartUnitEffects(kSplashEffect, 0, inUnit, nullptr, true);
    }
  }
  outStopped = (theTile != nullptr && ioPoint.z < theTile->GetElevation()) || ioPoint.z <= 0.0f;
  if (outStopped) inUnit->SetCurrentSpeed(0.0f);
}

void KDPMAirplane::DeathStep(KDComplexUnit* inUnit) {
  UpdateModelScale(inUnit);
  const float dt = StepSeconds();
  const float a = inUnit->GetAngularAcceleration();
  const float theMost = inUnit->GetMaxAngularVelocity();
  GE3DPoint thePosition = inUnit->GetPosition();
  float thePitch = inUnit->mOrientation.mPitch;
  float theRoll = inUnit->mOrientation.mRoll;
  KDCUPhysicsManeuverData* theManoeuvre = inUnit->mManeuverData;
  // A wreck takes over the pose of the manoeuvre it was in, so that ending the manoeuvre does not
  // make the model jump. Reset comes after the angles are read.
  if (theManoeuvre != nullptr && theManoeuvre->mManeuverKind != KDCUPhysicsManeuverData::kNone) {
    thePitch = theManoeuvre->mCurrentOrientation.mPitch;
    theRoll = theManoeuvre->mCurrentOrientation.mRoll;
    theManoeuvre->Reset();
  }
  const float theHeading = inUnit->mOrientation.mYaw;
  GE3DPoint thePoint = thePosition;
  // From height zero down the wreck only sinks, 0.15 per second, while its nose turns slowly to
  // straight down.
  if (thePosition.z <= 0.0f) {
    thePitch = KDApproachValue(thePitch, -kumHalfPi, 0.04f * dt);
    thePoint.z -= 0.15f * dt;
  } else {
    const float thePitchRate = std::max(inUnit->mAngularVelocity.mPitch - 0.035f * a * dt, -theMost);
    // The pitch stops at about -27.7 degrees, so the dive stays shallow.
    thePitch = std::max(thePitch + thePitchRate * dt, kLowestDivePitch);
    float theRollRate = inUnit->mAngularVelocity.mRoll;
    const RTSTile* theTile = TileAt(thePosition);
    const float theElevation = theTile != nullptr ? theTile->GetElevation() : 0.0f;
    // Higher up the wreck keeps the roll rate it has; within 2 units of its tile the rate builds
    // up toward the side of its last turn.
    if (thePosition.z - theElevation <= kRollHeight) {
      const float theSide = inUnit->mAngularVelocity.mYaw >= 0.0f ? 1.0f : -1.0f;
      theRollRate = std::clamp(theRollRate + theSide * 1.01f * a * dt, -1.01f * theMost, 1.01f * theMost);
    }
    theRoll = KDWrapAngle(theRoll + theRollRate * dt);
    inUnit->mAngularVelocity = KDOrientation{inUnit->mAngularVelocity.mYaw, thePitchRate, theRollRate};
    inUnit->SetOrientation(KDOrientation{theHeading, KDWrapAngle(thePitch), theRoll}, false);
    inUnit->mStoredRoll = theRoll;
    const float theSpeed = std::min(inUnit->mVelocity + inUnit->GetAcceleration() * dt, inUnit->GetMoveSpeed());
    inUnit->SetCurrentSpeed(theSpeed);
    thePoint = Advance(thePosition, theHeading, thePitch, theSpeed * dt);
    if (TileAt(thePoint) == nullptr) thePoint.x = thePosition.x, thePoint.y = thePosition.y;
  }
  bool theStopped = false;
  Crash(inUnit, thePosition.z, thePoint, theStopped);
  Place(inUnit, theHeading, thePitch, theRoll, thePoint);
  if (!theStopped) ApplyAppearance(inUnit, KDOrientation{theHeading, thePitch, theRoll});
}

// ------------------------------------------------- appearance, manoeuvres
void KDPMAirplane::ApplyAppearance(KDComplexUnit* inUnit, const KDOrientation& inOrientation) {
  const float theAmplitude = inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mWobbleAmplitude : 0.0f;
  // Half a cycle takes 7200 ms of game time, a full one 14.4 seconds. The phase also runs on
  // during a roll, when the wobble is not shown.
  inUnit->mWobblePhase = KDWrapAngle(inUnit->mWobblePhase + GetTiming().mTickGameMilliseconds * (kumPi / 7200.0f));
  const float theRoll = inOrientation.mRoll + 3.0f * theAmplitude * UMFastSinFullFunction(inUnit->mWobblePhase);
  const KDCUPhysicsManeuverData* theManoeuvre = inUnit->mManeuverData;
  if (theManoeuvre != nullptr && theManoeuvre->mManeuverKind == KDCUPhysicsManeuverData::kRoll) return;
  float theHeading = 0.0f, thePitch = 0.0f;
  GetForwardAngles(inUnit, theHeading, thePitch);
  // The flag is cleared for this Place and then restored, so a purely visual change leaves it as
  // it was.
  const uint8_t theZones = inUnit->mZoneUpdateFlag;
  inUnit->mZoneUpdateFlag = 0;
  Place(inUnit, theHeading, inOrientation.mPitch, theRoll, inUnit->GetPosition());
  inUnit->mZoneUpdateFlag = theZones;
}

void KDPMAirplane::ApplyManoeuvre(KDComplexUnit* inUnit, float) {
  const KDCUPhysicsManeuverData* theManoeuvre = inUnit->mManeuverData;
  if (theManoeuvre == nullptr) return;
  const KDOrientation theOrientation = inUnit->mOrientation;
  if (theManoeuvre->mManeuverKind == KDCUPhysicsManeuverData::kSwoop) SwoopManoeuvre(inUnit, theOrientation);
  if (theManoeuvre->mManeuverKind == KDCUPhysicsManeuverData::kRoll) RollManoeuvre(inUnit, theOrientation);
}

// Airplanes do not swoop, so the request is dropped; the animal model overrides this.
void KDPMAirplane::SwoopManoeuvre(KDComplexUnit* inUnit, const KDOrientation&) {
  if (inUnit->mManeuverData != nullptr) inUnit->mManeuverData->Reset();
}

// Turns the model once around its long axis while the flight goes on underneath, then eases the
// roll back to the normal bank. Progress p runs from 0 to 1, or from 1 to 0 when mDirection is
// set, and adds p full turns to the roll the plane started with.
void KDPMAirplane::RollManoeuvre(KDComplexUnit* inUnit, const KDOrientation& inOrientation) {
  KDCUPhysicsManeuverData& m = *inUnit->mManeuverData;
  const float dt = StepSeconds();
  float theHeading = 0.0f, thePitch = 0.0f;
  GetForwardAngles(inUnit, theHeading, thePitch);
  if (m.mDone != 0) {
    m.mCurrentRoll = KDApproachAngle(m.mCurrentRoll, inOrientation.mRoll, 0.45f * inUnit->mVelocity * dt, true);
    if (m.mCurrentRoll == inOrientation.mRoll) {
      m.Reset();
      return;
    }
    m.mCurrentOrientation = KDOrientation{theHeading, inOrientation.mPitch, m.mCurrentRoll};
    Place(inUnit, theHeading, inOrientation.mPitch, m.mCurrentRoll, inUnit->GetPosition());
    return;
  }
  GE3DPoint theWaypoint;
  const bool theHasWaypoint = inUnit->GetCurrentWaypoint(theWaypoint) == keseOK;
  float theRemaining = 0.0f, theRate = 0.0f, theYaw = 0.0f;
  if (theHasWaypoint) {
    const KDOrientation theAngular = inUnit->mAngularVelocity;
    // The base version is called directly because the airplane one would report nothing left while
    // circling. The angular velocity is put back so that this query leaves the plane's turn
    // unchanged.
    KDPhysicsModel::GetHeadingTo(inUnit, inUnit->GetPosition(), theWaypoint, theRemaining, theRate, theYaw, false, false);
    inUnit->mAngularVelocity = theAngular;
  }
  if (m.mStarted == 0) {
    // The sine starts at its lowest point, so p starts at 0, or at 1 with the angle negated.
    m.mPhaseAngle = -kumHalfPi;
    m.mStartRoll = inOrientation.mRoll;
    m.mDone = m.mDirection = 0;
    m.mProgress = 0.0f;
    m.mSpeedUp = 0.0f;
    m.mRestPercent = 0.0f;
    m.mStarted = 1;
    if (theRemaining <= 0.0f) {
      m.mDirection = 1;
      m.mProgress = 1.0f;
    }
    if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->StartUnitEffects(kRollEffect, 0, inUnit, nullptr, false);
  }
  // Without speed-up half a cycle, which is one whole roll, takes 7600 ms; a speed-up of 1 doubles
  // the pace.
  m.mPhaseAngle = KDWrapAngle(m.mPhaseAngle + GetTiming().mTickGameMilliseconds * (m.mSpeedUp + 1.0f) * (kumPi / 7600.0f));
  const float theAngle = m.mDirection != 0 ? -m.mPhaseAngle : m.mPhaseAngle;
  const float p = (UMFastSinFullFunction(theAngle) + 1.0f) * 0.5f;
  // The sine turning back after its extreme means the full turn is complete. The test needs
  // mProgress from the tick before, so it has to come ahead of the update below.
  if (m.mDirection == 0 ? p < m.mProgress : p > m.mProgress) m.mDone = 1;
  // Records once how far the roll was when the remaining heading changed sign. Upward, p = 0.437
  // gives 43, downward 44. Zero means not recorded, so an upward 100 is stored as 0 and a downward
  // value below 1 as 100.
  if (m.mRestPercent == 0.0f && (m.mDirection == 0 ? theRemaining <= 0.0f : theRemaining > 0.0f)) {
    const float thePercent = m.mDirection == 0 ? std::floor(p * 100.0f) : std::ceil(p * 100.0f);
    m.mRestPercent = m.mDirection == 0 ? (thePercent >= 100.0f ? 0.0f : thePercent) : (thePercent < 1.0f ? 100.0f : thePercent);
  }
  const float q = m.mRestPercent / 100.0f;
  // The ends are excluded because 1 would divide by zero upward and 0 downward. The speed-up is 0
  // at q, 1 halfway through the rest and 0 at the end: upward with q = 0.4, p = 0.7 gives sin(pi /
  // 2) = 1.
  if (q > 0.0f && q < 1.0f) {
    m.mSpeedUp = m.mDirection == 0 ? UMFastSinFullFunction(kumPi * (p - q) / (1.0f - q))
                                   : UMFastSinFullFunction(kumPi * (q - p) / q);
  }
  m.mProgress = p;
  m.mCurrentRoll = KDWrapAngle(m.mStartRoll + kumTwoPi * p);
  // Kept so that DeathStep can take over the pose if the plane dies in mid-roll.
  m.mCurrentOrientation = KDOrientation{theHeading, inOrientation.mPitch, m.mCurrentRoll};
  Place(inUnit, theHeading, inOrientation.mPitch, m.mCurrentRoll, inUnit->GetPosition());
}
