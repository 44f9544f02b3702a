// The land movement model's steps: travel, engage, death and sinking, coast,
// turning on the spot, the terrain tilt they share and tile passability with
// sliding.
#include "kadrel/physics/KDPMLand.h"

#include <algorithm>
#include <cmath>

#include "engine/um/UMFastMath.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

/// A waypoint nearer than this counts as reached.
constexpr float kArrivalDistance = 0.05f;
constexpr float kSlopeSampleDistance = 0.65f;
/// Units tilt at least as fast as this share of their top speed would.
constexpr float kLeastTiltSpeedShare = 0.35f;
/// Animation slots of swimmers: swimming, floating still, wading out.
constexpr int32_t kSwimmingAnimation = 6;
constexpr int32_t kFloatingAnimation = 2;
constexpr int32_t kWadingAnimation = 13;
/// The unit effect event of a unit entering deep water.
constexpr int32_t kEnteringWaterEffect = 5;
/// Class flag: a dead unit of the class on water sinks like a ship.
constexpr uint32_t kSinksInWaterFlag = 54;
constexpr uint32_t kTiltsInstantlyFlag = 57;
/// Height of a dead swimmer that does not sink.
constexpr float kDeadSwimmerHeight = -0.05f;
/// The tilt speed of a dead unit of a class that cannot move.
constexpr float kStillDeathTiltSpeed = 0.605f;
/// Collision State of a unit stopped by a unit on its waypoint's tile.
constexpr uint16_t kBlockedOnWaypoint = 2;
/// Nearer targets (squared distance) do not turn an engaging unit.
constexpr float kLeastEngageDistanceSquared = 0.0001f;
/// Class kind of submerged ships, whose wrecks count as sunk deeper.
constexpr int32_t kKindSubmerged = 10;
/// A wreck settles on a posture only when it is this far off it, radians.
constexpr float kSinkTiltTolerance = 0.02f;

/// The unit's facing on the ground plane for a yaw (0 faces +y).
UMVector3 ForwardOf(float inYaw) { return {-UMFastSinFullFunction(inYaw), UMFastCosFullFunction(inYaw), 0.0f}; }

const KDMap* MapOf() { return static_cast<const KDMap*>(gWorld.mMap); }

float SwimDepthOf(const KDComplexUnit* inUnit) {
  return inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->GetSwimDepth() : 0.0f;
}

bool FollowsTerrain(const KDComplexUnit* inUnit) {
  const KDUnitClass* theClass = inUnit->mUnitClass;
  return theClass != nullptr && (theClass->PitchFollowsTerrain() || theClass->RollFollowsTerrain());
}

int32_t TileOf(float inCoordinate) { return KDRoundHalfUp(inCoordinate); }

}  // namespace

KDPMLand::~KDPMLand() = default;

// ----------------------------------------------------------------- helpers

bool KDPMLand::SwimsAt(const KDComplexUnit* inUnit, float inHeight) {
  const float theDepth = SwimDepthOf(inUnit);
  return theDepth < 0.0f && inHeight <= theDepth;
}

int32_t KDPMLand::GetTerrainUnder(const KDComplexUnit* inUnit) {
  const RTSTile* theTile = inUnit->mTile;
  if (theTile == nullptr && gWorld.mMap != nullptr) theTile = gWorld.mMap->GetTile(inUnit->mTileX, inUnit->mTileY);
  return theTile != nullptr ? theTile->GetTerrainType() : -1;
}

uint32_t KDPMLand::GetTurretCount(const KDComplexUnit* inUnit) {
  const RTSUnitDescriptor* theDescriptor = inUnit->GetDescriptor();
  return theDescriptor != nullptr ? static_cast<uint32_t>(theDescriptor->mTurrets[0].size()) : 0u;
}

KDPMLand::KDTiltCase KDPMLand::ChooseTravelTilt(const KDComplexUnit* inUnit, float inHeight) {
  if (!inUnit->mForceObjects.empty()) return KDTiltCase::kKeep;
  return FollowsTerrain(inUnit) && !SwimsAt(inUnit, inHeight) ? KDTiltCase::kFollow : KDTiltCase::kStraighten;
}

KDPMLand::KDTiltCase KDPMLand::ChooseLevelTilt(const KDComplexUnit* inUnit, float inHeight) {
  if (!inUnit->mForceObjects.empty()) return KDTiltCase::kKeep;
  return FollowsTerrain(inUnit) && !SwimsAt(inUnit, inHeight) ? KDTiltCase::kFollow : KDTiltCase::kLevel;
}

void KDPMLand::Tilt(const KDComplexUnit* inUnit, KDTiltCase inCase, float inYaw, const GE3DPoint& inPoint,
                    float inRate, float& outPitch, float& outRoll) {
  const KDOrientation& theReal = inUnit->mOrientation;
  // The stored roll is the negation of the roll in the transformation.
  const float theRoll = KDWrapAngle(-theReal.mRoll);
  const KDUnitClass* theClass = inUnit->mUnitClass;
  const bool thePitchByte = theClass != nullptr && theClass->PitchFollowsTerrain();
  const bool theRollByte = theClass != nullptr && theClass->RollFollowsTerrain();
  outPitch = 0.0f;
  outRoll = 0.0f;
  switch (inCase) {
    case KDTiltCase::kKeep:
      outPitch = theReal.mPitch;
      outRoll = theRoll;
      return;
    case KDTiltCase::kLevel: return;
    case KDTiltCase::kStraighten:
      if (thePitchByte) outPitch = KDApproachTiltAngle(inUnit, theReal.mPitch, 0.0f, inRate, false);
      if (theRollByte && !theClass->TestFlag(kTiltsInstantlyFlag)) {
        outRoll = KDApproachTiltAngle(inUnit, theRoll, 0.0f, inRate, true);
      }
      return;
    case KDTiltCase::kFollow: {
      const KDMap* theMap = MapOf();
      const UMMatrix theReference = MakeTransformation(inYaw, 0.0f, 0.0f, inPoint);
      const float theTargetPitch = theMap != nullptr ? theMap->GetTerrainPitch(theReference, kSlopeSampleDistance) : 0.0f;
      const float theTargetRoll = theMap != nullptr ? theMap->GetTerrainRoll(theReference, kSlopeSampleDistance) : 0.0f;
      if (thePitchByte) outPitch = KDApproachTiltAngle(inUnit, theReal.mPitch, theTargetPitch, inRate, false);
      if (theRollByte) outRoll = KDApproachTiltAngle(inUnit, theRoll, theTargetRoll, inRate, true);
      return;
    }
  }
}

bool KDPMLand::GroundWithSwimFloor(const KDComplexUnit* inUnit, const GE3DPoint& inPoint, GE3DPoint& outPoint) {
  outPoint = gWorld.GetGroundPoint(inPoint);
  const float theDepth = SwimDepthOf(inUnit);
  if (theDepth < 0.0f && outPoint.z <= theDepth) {
    outPoint.z = theDepth;
    return true;
  }
  return false;
}

void KDPMLand::PlayIfNotCurrent(KDComplexUnit* inUnit, int32_t inSlot) {
  if (inUnit->mAnimationState != inSlot) inUnit->PlayAnimation(inSlot, -1, 0, false);
}

void KDPMLand::ApplyPose(KDComplexUnit* inUnit, float inYaw, float inPitch, float inRoll, const GE3DPoint& inPoint,
                         bool inOrientationFirst) {
  const KDOrientation theOrientation{inYaw, inPitch, KDWrapAngle(-inRoll)};
  if (inOrientationFirst) inUnit->SetOrientation(theOrientation, true);
  SetTransformation(inUnit, MakeTransformation(inYaw, inPitch, inRoll, inPoint));
  if (!inOrientationFirst) inUnit->SetOrientation(theOrientation, true);
}

GE3DPoint KDPMLand::MoveForward(KDComplexUnit* inUnit, const GE3DPoint& inFrom, float inYaw, float inSpeed,
                                bool& outStood) {
  const float theStep = inSpeed * GetTiming().mGameSecondsPerTick;
  const GEVector theMovement = ForwardOf(inYaw) * theStep;
  GE3DPoint thePoint = GEAsUM(inFrom) + GEAsUM(theMovement);
  outStood = IntersectLine(inUnit, theMovement, thePoint, 0);
  return thePoint;
}

float KDPMLand::CoastSpeed(const KDComplexUnit* inUnit) {
  const float theVelocity = inUnit->mVelocity;
  if (!(theVelocity > 0.0f)) return 0.0f;
  const float theSpeed = theVelocity - inUnit->GetAcceleration() * GetTiming().mGameSecondsPerTick;
  return std::clamp(theSpeed, 0.0f, std::max(inUnit->GetMoveSpeed(), 0.0f));
}

GE3DPoint KDPMLand::GetEngageTarget(const KDComplexUnit* inUnit) {
  const KDUnitGoal* theGoal = inUnit->mCurrentGoal;
  GE3DPoint theTarget = inUnit->GetPosition();
  if (theGoal == nullptr) return theTarget;
  const KDUnit* theUnit = theGoal->GetWorkTarget();
  if (theGoal->mGoalType == kkdugtAttackUnit && theUnit != nullptr) {
    // A target without a complex body stands for its tile.
    if (theUnit->mComplexUnit != nullptr) return theUnit->GetPosition();
    return {static_cast<float>(theUnit->mTileX), static_cast<float>(theUnit->mTileY), 0.0f};
  }
  if (theGoal->mGoalType == kkdugtCastCalamity && theUnit != nullptr && theUnit->mIsValid) return theUnit->GetPosition();
  // The heal goal's point is its healee's position.
  theGoal->GetTargetPoint(theTarget);
  return theTarget;
}

bool KDPMLand::CanEnterTile(const KDComplexUnit* inUnit, int32_t inX, int32_t inY, const KDComplexUnit** outBlocker) {
  if (inX == inUnit->mTileX && inY == inUnit->mTileY) return true;
  const RTSMap* theMap = gWorld.mMap;
  const RTSTile* theTile = theMap != nullptr ? theMap->GetTile(inX, inY) : nullptr;
  const KDUnitClass* theClass = inUnit->mUnitClass;
  if (theTile == nullptr || theClass == nullptr) return false;
  const int32_t theTerrain = theTile->GetTerrainType();
  if (theTerrain < 0 || !theClass->HasCapability(inUnit, static_cast<uint32_t>(theTerrain))) return false;
  if (theMap->GetTerrainMesh().GetIsEdgeTile(inX, inY)) return false;
  // The blocker named is the one of lowest id: a tile lists its units in the
  // order they came, which a loaded game does not repeat, and the unit's AI
  // acts on the blocker it is given.
  const KDComplexUnit* theBlocker = nullptr;
  for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
    const auto* theOther = dynamic_cast<const KDUnit*>(theNode->mUnit);
    const KDComplexUnit* theComplex = theOther != nullptr ? theOther->mComplexUnit : nullptr;
    if (theComplex == nullptr || theComplex == inUnit) continue;
    // A unit whose class lets others cross its tile still keeps a walker
    // off it while it stands idle outside the walker's group: the walker
    // steps round it as round anything else that holds its tile, instead of
    // walking through it. The hidden and the dead are no obstacle.
    if (theComplex->IsPassableFor(false, inUnit) &&
        (theComplex->mIsHidden != 0 || theComplex->mHitPoints <= 0 || !KDStandsInTheWayOf(*theComplex, *inUnit))) {
      continue;
    }
    // A building site does not stop units yet.
    if (theComplex->mUnitClass != nullptr && theComplex->mUnitClass->IsBuilding() && theComplex->mIsComplete == 0) continue;
    if (theBlocker == nullptr || theComplex->mUnitID < theBlocker->mUnitID) theBlocker = theComplex;
  }
  if (theBlocker != nullptr) {
    if (outBlocker != nullptr) *outBlocker = theBlocker;
    return false;
  }
  // A diagonal step needs room on one side of the corner it passes.
  if (inX == inUnit->mTileX || inY == inUnit->mTileY) return true;
  return KDCanUnitStandOnTile(U2DPoint{inX, inUnit->mTileY}, inUnit) ||
         KDCanUnitStandOnTile(U2DPoint{inUnit->mTileX, inY}, inUnit);
}

// ------------------------------------------------------------------- steps

void KDPMLand::MoveStep(KDComplexUnit* inUnit) {
  GE3DPoint theWaypoint;
  if (inUnit->GetCurrentWaypoint(theWaypoint) != keseOK) return;
  const float dt = GetTiming().mGameSecondsPerTick;
  const GE3DPoint thePosition = inUnit->GetPosition();
  const GE3DPoint theStart{thePosition.x, thePosition.y, 0.0f};
  const float theDx = theWaypoint.x - theStart.x;
  const float theDy = theWaypoint.y - theStart.y;
  float theDistance = std::sqrt(theDx * theDx + theDy * theDy);
  if (theDistance < kArrivalDistance) theDistance = 0.0f;

  float theRemaining = 0.0f, theRate = 0.0f, theYaw = 0.0f;
  GetHeadingTo(inUnit, theStart, theWaypoint, theRemaining, theRate, theYaw, false, false);
  inUnit->mAngularVelocity = KDOrientation{theRate, 0.0f, 0.0f};
  const float theSpeed = ComputeSpeed(inUnit, theDistance, theRemaining);

  const float theDepth = SwimDepthOf(inUnit);
  if (SwimsAt(inUnit, thePosition.z)) {
    PlayIfNotCurrent(inUnit, theSpeed > 0.0f ? kSwimmingAnimation : kFloatingAnimation);
  } else if (theDepth < 0.0f &&
             (inUnit->mAnimationState == kSwimmingAnimation || inUnit->mAnimationState == kFloatingAnimation)) {
    inUnit->PlayAnimation(kWadingAnimation, -1, 0, false);
  }
  // Arriving at an intermediate waypoint keeps the speed the unit has.
  const bool theKeepsSpeed = theSpeed == theDistance && inUnit->mWaypoints.size() >= 2 && !(theSpeed > inUnit->mVelocity);
  if (!theKeepsSpeed) inUnit->SetCurrentSpeed(theSpeed);

  bool theStood = true;
  GE3DPoint thePoint;
  const bool theFloats = GroundWithSwimFloor(inUnit, MoveForward(inUnit, theStart, theYaw, theSpeed, theStood), thePoint);
  if (theFloats && theDepth < thePosition.z) {
    // Into deep water: the splash. The splash sound plays once sound
    // objects can be played from the simulation.
    inUnit->StartEffect(kEnteringWaterEffect, 0, inUnit);
  }

  const KDTiltCase theCase = ChooseTravelTilt(inUnit, thePoint.z);
  float thePitch = 0.0f, theRoll = 0.0f;
  const float theTiltRate = std::max(theSpeed, kLeastTiltSpeedShare * inUnit->GetMoveSpeed()) * dt;
  Tilt(inUnit, theCase, theYaw, thePoint, theTiltRate, thePitch, theRoll);
  if (theCase == KDTiltCase::kStraighten && !theStood) thePitch = theRoll = 0.0f;
  inUnit->SetOrientation(KDOrientation{theYaw, thePitch, KDWrapAngle(-theRoll)}, true);

  if (inUnit->mUnitClass != nullptr) {
    // A unit still turning towards its waypoint stands, but has not
    // arrived: the class judges the speed it would go at facing the point.
    const float theFacingSpeed = ComputeSpeed(inUnit, theDistance, 0.0f);
    const uint8_t theArrived = inUnit->mUnitClass->HasReachedWaypoint(inUnit, theFacingSpeed) ? 1 : 0;
    if (theArrived != inUnit->mArrivedAtWaypoint) inUnit->mArrivedAtWaypoint = theArrived;
  }
  SetTransformation(inUnit, MakeTransformation(theYaw, thePitch, theRoll, thePoint));
  ApplyAppearance(inUnit, inUnit->mOrientation);
}

GE3DPoint KDPMLand::EngageMove(KDComplexUnit* inUnit, bool inLeastDistance, float& outYaw, float& outSpeed,
                               bool& outStood) {
  const float dt = GetTiming().mGameSecondsPerTick;
  const GE3DPoint thePosition = inUnit->GetPosition();
  const GE3DPoint theTarget = GetEngageTarget(inUnit);
  const float theDx = theTarget.x - thePosition.x;
  const float theDy = theTarget.y - thePosition.y;
  const bool theFar = !inLeastDistance || theDx * theDx + theDy * theDy >= kLeastEngageDistanceSquared;
  float theRemaining = 0.0f, theRate = 0.0f;
  // A turreted unit turns its turrets, not its body.
  if (GetTurretCount(inUnit) == 0 && theFar) {
    GetHeadingTo(inUnit, thePosition, theTarget, theRemaining, theRate, outYaw, true, false);
  } else {
    DecayYawRate(inUnit, theRate, outYaw);
  }
  inUnit->mAngularVelocity = KDOrientation{theRate, 0.0f, 0.0f};
  outSpeed = std::max(inUnit->mVelocity - inUnit->GetAcceleration() * dt, 0.0f);
  inUnit->SetCurrentSpeed(outSpeed);
  GE3DPoint thePoint;
  GroundWithSwimFloor(inUnit, MoveForward(inUnit, thePosition, outYaw, outSpeed, outStood), thePoint);
  return thePoint;
}

void KDPMLand::EngageStep(KDComplexUnit* inUnit) {
  float theYaw = 0.0f, theSpeed = 0.0f;
  bool theStood = true;
  const GE3DPoint thePoint = EngageMove(inUnit, true, theYaw, theSpeed, theStood);
  float thePitch = 0.0f, theRoll = 0.0f;
  const float theTiltRate = std::max(theSpeed, kLeastTiltSpeedShare * inUnit->GetMoveSpeed()) * GetTiming().mGameSecondsPerTick;
  Tilt(inUnit, ChooseLevelTilt(inUnit, thePoint.z), theYaw, thePoint, theTiltRate, thePitch, theRoll);
  ApplyPose(inUnit, theYaw, thePitch, theRoll, thePoint, false);
  ApplyAppearance(inUnit, inUnit->mOrientation);
}

void KDPMLand::DeathStep(KDComplexUnit* inUnit) {
  if (inUnit->mUnitClass != nullptr && inUnit->mUnitClass->TestFlag(kSinksInWaterFlag) &&
      GetTerrainUnder(inUnit) == kRTSTerrainWater) {
    SinkStep(inUnit);
    return;
  }
  inUnit->SetCurrentSpeed(0.0f);
  inUnit->mAngularVelocity = KDOrientation{};
  if (!inUnit->mForceObjects.empty()) return;
  const float theTopSpeed = inUnit->GetMoveSpeed();
  const float theRate = (theTopSpeed != 0.0f ? theTopSpeed : kStillDeathTiltSpeed) * GetTiming().mGameSecondsPerTick;
  const UMMatrix& theTransformation = inUnit->mModelTransformation;
  // A body lies along its length; a class without a length samples the
  // usual distance (a distance of 0 would give no slope at all).
  const float theLength = inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mExtent[1] : 0.0f;
  const float theDistance = theLength > 0.0f ? theLength * 0.5f : kSlopeSampleDistance;
  const KDMap* theMap = MapOf();
  const float theTargetPitch = theMap != nullptr ? theMap->GetTerrainPitch(theTransformation, theDistance) : 0.0f;
  const float theTargetRoll = theMap != nullptr ? theMap->GetTerrainRoll(theTransformation, kSlopeSampleDistance) : 0.0f;
  const KDOrientation theReal = inUnit->mOrientation;
  const float thePitch = KDApproachTiltAngle(inUnit, theReal.mPitch, theTargetPitch, theRate, false);
  const float theRoll = KDApproachTiltAngle(inUnit, KDWrapAngle(-theReal.mRoll), theTargetRoll, theRate, true);
  GE3DPoint thePosition = inUnit->GetPosition();
  if (SwimsAt(inUnit, thePosition.z)) thePosition.z = kDeadSwimmerHeight;
  ApplyPose(inUnit, theReal.mYaw, thePitch, theRoll, thePosition, false);
}

void KDPMLand::SinkStep(KDComplexUnit* inUnit) {
  const float dt = GetTiming().mGameSecondsPerTick;
  const KDUnitClass* theClass = inUnit->mUnitClass;
  // Every wreck takes its own posture, the same on every machine.
  float theTargetPitch = (static_cast<float>(inUnit->mUnitID % 15u) * 0.14285715f - 1.0f) * 0.9424779f;
  const float theTargetRoll = (static_cast<float>(inUnit->mUnitID % 13u) * 0.16666667f - 1.0f) * kumHalfPi;

  // The model box, standing on the unit's origin, against the water.
  const UMMatrix& theTransformation = inUnit->mModelTransformation;
  const float theScale = inUnit->mModelScale;
  const float theHalfX = theClass != nullptr ? theClass->mExtent[0] * 0.5f * theScale : 0.0f;
  const float theHalfY = theClass != nullptr ? theClass->mExtent[1] * 0.5f * theScale : 0.0f;
  const float theHeight = theClass != nullptr ? theClass->mExtent[2] * theScale : 0.0f;
  float theTop = -1.0e30f;
  for (const float z : {0.0f, theHeight}) {
    for (const float y : {-theHalfY, theHalfY}) {
      for (const float x : {-theHalfX, theHalfX}) {
        theTop = std::max(theTop, UMVec3TransformCoord(UMVector3{x, y, z}, theTransformation).z);
      }
    }
  }
  const float theElevation = inUnit->mTile != nullptr ? inUnit->mTile->GetElevation() : 0.0f;
  const float theShare = theClass != nullptr && theClass->mKind == kKindSubmerged ? 0.1f : 0.05f;
  if (inUnit->mSunk != 0 || theTop < theElevation - theShare * theHeight) {
    theTargetPitch = 0.0f;
    inUnit->mSunk = 1;
  }

  const UMVector3 theForward = UMVec3Normalize(UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, theTransformation));
  const float thePitch = UMArcCos(-theForward.z) - kumHalfPi;
  float theNewPitch = thePitch, thePitchRate = 0.0f;
  if (std::fabs(theTargetPitch - thePitch) > kSinkTiltTolerance) {
    StepPitch(inUnit, thePitch, theTargetPitch, thePitchRate, theNewPitch);
  }
  const float theRoll = inUnit->mAppearanceOrientation.mRoll;
  float theNewRoll = theRoll, theRollRate = 0.0f;
  if (std::fabs(KDWrapAngle(theTargetRoll - theRoll)) > kSinkTiltTolerance) {
    StepRoll(inUnit, theRoll, theTargetRoll, theRollRate, theNewRoll);
  }
  inUnit->mAngularVelocity.mRoll = theRollRate * 0.25f;
  inUnit->mAppearanceOrientation.mRoll = theNewRoll;

  GE3DPoint thePosition = inUnit->GetPosition();
  thePosition.z -= (theClass != nullptr ? theClass->mSettleRate : 0.0f) * dt * 0.1f;
  const float theHeading = KDComplexUnit::GetOrientationOf(theTransformation).mYaw;
  SetTransformation(inUnit, MakeTransformation(theHeading, theNewPitch, theNewRoll, thePosition));
  inUnit->SetOrientation(KDOrientation{theHeading, theNewPitch, theNewRoll}, false);
}

void KDPMLand::CoastStep(KDComplexUnit* inUnit) {
  float theRate = 0.0f, theYaw = 0.0f;
  DecayYawRate(inUnit, theRate, theYaw);
  inUnit->mAngularVelocity = KDOrientation{theRate, 0.0f, 0.0f};
  const float theSpeed = CoastSpeed(inUnit);
  inUnit->SetCurrentSpeed(theSpeed);
  const GE3DPoint thePosition = inUnit->GetPosition();
  if (theRate != 0.0f || theSpeed != 0.0f) {
    bool theStood = true;
    GE3DPoint thePoint;
    if (GroundWithSwimFloor(inUnit, MoveForward(inUnit, thePosition, theYaw, theSpeed, theStood), thePoint)) {
      PlayIfNotCurrent(inUnit, kFloatingAnimation);
    }
    float thePitch = 0.0f, theRoll = 0.0f;
    const float theTiltRate = theSpeed * GetTiming().mGameSecondsPerTick;
    Tilt(inUnit, ChooseLevelTilt(inUnit, thePoint.z), theYaw, thePoint, theTiltRate, thePitch, theRoll);
    ApplyPose(inUnit, theYaw, thePitch, theRoll, thePoint, true);
  } else if (SwimsAt(inUnit, thePosition.z)) {
    PlayIfNotCurrent(inUnit, kFloatingAnimation);
  }
  ApplyAppearance(inUnit, inUnit->mOrientation);
}

bool KDPMLand::TurnToGoalFacing(KDComplexUnit* inUnit, float& outYaw, float& outRate) {
  const auto* theGoal = dynamic_cast<const KDUGLocation*>(inUnit->mCurrentGoal);
  if (theGoal == nullptr) return false;
  if (inUnit->mVelocity != 0.0f) {
    CoastStep(inUnit);
    return false;
  }
  float theRemaining = 0.0f;
  StepYaw(inUnit, KDWrapAngle(inUnit->mOrientation.mYaw), theGoal->mYaw, theRemaining, outRate, outYaw, false, false);
  inUnit->mAngularVelocity = KDOrientation{outRate, 0.0f, 0.0f};
  return true;
}

void KDPMLand::FaceHeadingStep(KDComplexUnit* inUnit) {
  float theRate = 0.0f, theYaw = 0.0f;
  if (!TurnToGoalFacing(inUnit, theYaw, theRate)) return;
  const GE3DPoint thePosition = inUnit->GetPosition();
  float thePitch = 0.0f, theRoll = 0.0f;
  const float theTiltRate = std::fabs(theRate) * GetTiming().mGameSecondsPerTick;
  Tilt(inUnit, ChooseLevelTilt(inUnit, thePosition.z), theYaw, thePosition, theTiltRate, thePitch, theRoll);
  ApplyPose(inUnit, theYaw, thePitch, theRoll, thePosition, true);
  ApplyAppearance(inUnit, inUnit->mOrientation);
}

void KDPMLand::HandleCollision(KDComplexUnit* inUnit) {
  KDPhysicsModel::HandleCollision(inUnit);
  const float theDepth = SwimDepthOf(inUnit);
  UMMatrix theTransformation = inUnit->mModelTransformation;
  if (theDepth < 0.0f && theDepth > theTransformation(3, 2)) {
    theTransformation(3, 2) = theDepth;
    SetTransformation(inUnit, theTransformation);
  }
}

bool KDPMLand::IntersectLine(KDComplexUnit* inUnit, const GEVector& inMovement, GE3DPoint& ioPoint,
                             int32_t inIgnored) {
  const RTSMap* theMap = gWorld.mMap;
  const int32_t theX = TileOf(ioPoint.x);
  const int32_t theY = TileOf(ioPoint.y);
  if (theMap == nullptr || theMap->GetTile(theX, theY) == nullptr) {
    ioPoint -= GEAsUM(inMovement);
    return false;
  }
  const KDComplexUnit* theBlocker = nullptr;
  if (CanEnterTile(inUnit, theX, theY, &theBlocker)) {
    return KDPhysicsModel::IntersectLine(inUnit, inMovement, ioPoint, inIgnored);
  }
  GE3DPoint theWaypoint;
  if (theBlocker != nullptr && inUnit->GetCurrentWaypoint(theWaypoint) == keseOK && TileOf(theWaypoint.x) == theX &&
      TileOf(theWaypoint.y) == theY) {
    // A unit stands on the tile the unit is going to: it gives up and its
    // AI decides what to do about the blocker.
    inUnit->mSecondaryTarget = const_cast<KDComplexUnit*>(theBlocker);
    inUnit->mCollisionState = kBlockedOnWaypoint;
    ioPoint -= GEAsUM(inMovement);
    return false;
  }
  // Slide: keep the part of the move along y, else the part along x.
  const GE3DPoint theFrom = GEAsUM(ioPoint) - GEAsUM(inMovement);
  GEVector theKept{0.0f, inMovement.y, inMovement.z};
  GE3DPoint theSlid{theFrom.x, ioPoint.y, ioPoint.z};
  bool theStands = CanEnterTile(inUnit, TileOf(theSlid.x), TileOf(theSlid.y), nullptr);
  if (!theStands) {
    theKept = GEVector{inMovement.x, 0.0f, inMovement.z};
    theSlid = GE3DPoint{ioPoint.x, theFrom.y, ioPoint.z};
    theStands = CanEnterTile(inUnit, TileOf(theSlid.x), TileOf(theSlid.y), nullptr);
  }
  inUnit->mCollisionResolutionCount += GetTiming().mTickGameMilliseconds;
  if (!theStands) {
    ioPoint = GE3DPoint{theFrom.x, theFrom.y, ioPoint.z};
    return false;
  }
  ioPoint = theSlid;
  return KDPhysicsModel::IntersectLine(inUnit, theKept, ioPoint, inIgnored);
}
