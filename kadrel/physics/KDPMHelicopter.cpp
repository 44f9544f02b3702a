// The helicopter movement model: travel with the vertical landing, engage,
// hover and coast, turning in place, sway, pushes between flying units and
// the spin and crash of a dead helicopter.
#include "kadrel/physics/KDPMHelicopter.h"

#include <algorithm>
#include <cmath>

#include "engine/es/ESDebugOut.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPMAirplane.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDParatrooperAirStrike.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

// Below this distance MoveStep treats the waypoint as reached: the distance becomes 0 and the
// target pitch stays level, which also avoids dividing by a tiny distance.
constexpr float kAtWaypoint = 0.05f;
constexpr int32_t kCrashEffect = 121;
constexpr int32_t kSplashEffect = 5;
constexpr int32_t kWreckEffect = 4;
/// A dead helicopter's steps run at 4/13 of the tick.
constexpr float kFallTimeShare = 0.30769232f;

float StepSeconds() { return KDPhysicsModel::GetTiming().mGameSecondsPerTick; }

// The class's cruise altitude, or 0 without a class. EngageStep uses the unit's own
// mCruiseAltitude instead.
float FlyingHeight(const KDComplexUnit* inUnit) {
  return inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mCruiseAltitude : 0.0f;
}

// Scales how fast the shown angles and the hover height approach their goals; 1 without a class,
// so those steps still work.
float SettleRate(const KDComplexUnit* inUnit) {
  return inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mSettleRate : 1.0f;
}

// Only a load or unload goal lets MoveStep descend vertically onto its last waypoint.
bool HasTransportGoal(const KDComplexUnit* inUnit) {
  const KDUnitGoal* theGoal = inUnit->mCurrentGoal;
  return theGoal != nullptr && (theGoal->mGoalType == kkdugtLoadTransport || theGoal->mGoalType == kkdugtUnloadTransport);
}

/// The height a helicopter keeps over a point: its class's travel height
/// there at inHeight.
float GroundHeight(const KDComplexUnit* inUnit, const GE3DPoint& inPoint, float inHeight) {
  if (inUnit->mUnitClass == nullptr) return inHeight;
  return const_cast<KDUnitClass*>(inUnit->mUnitClass)->GetTravelHeight(inUnit, UMVector3{inPoint.x, inPoint.y, inHeight}, false);
}

// Tiles are centred on whole coordinates and halves round up: 2.49 gives tile 2, 2.5 gives 3 and
// -0.5 gives 0.
int32_t TileOf(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }

// Null without a map, so callers test the result before using it.
const RTSTile* TileAt(float inX, float inY) {
  return gWorld.mMap != nullptr ? gWorld.mMap->GetTile(TileOf(inX), TileOf(inY)) : nullptr;
}

}  // namespace

GE3DPoint KDPMHelicopter::AboveGround(GE3DPoint inPoint) {
  // The steps turn the pitch at a limited rate: pitched down steeply after
  // a ridge, a helicopter would carry on into the slope below its waypoint.
  if (gWorld.mMap != nullptr && TileAt(inPoint.x, inPoint.y) != nullptr) {
    // The point is only ever raised, to the terrain mesh. A point without a tile comes back
    // unchanged, because the mesh is not asked there.
    inPoint.z = std::max(inPoint.z, gWorld.mMap->GetTerrainMesh().GetMeshZ(inPoint.x, inPoint.y));
  }
  return inPoint;
}

KDPMHelicopter::~KDPMHelicopter() = default;

// Runs the step of the current action, then the collisions. The action is read before the step, so
// a change made by the step cannot turn a death tick into a colliding one.
void KDPMHelicopter::UpdateMotion(KDComplexUnit* inUnit) {
  // A falling helicopter no longer collides.
  const int32_t theAction = inUnit->mPhysicsAction;
  // A living unit goes on to the collisions even when no step ran; one without hit points stops
  // here.
  if (!RunActionStep(inUnit) && inUnit->mHitPoints <= 0) return;
  if (theAction == kkdpaDeath) return;
  ResolveCollisions(inUnit);
}

void KDPMHelicopter::SetTransformation(KDComplexUnit* inUnit, const UMMatrix& inTransformation) {
  Place(inUnit, inTransformation);
}

// All placing in this model goes through here. The tile coordinates that the move reports are not
// needed.
void KDPMHelicopter::Place(KDComplexUnit* inUnit, const UMMatrix& inTransformation) {
  int32_t theX = 0, theY = 0;
  KDMoveUnitToTransformation(inTransformation, *inUnit, theX, theY);
}

void KDPMHelicopter::ApplyManoeuvre(KDComplexUnit*, float) {}
void KDPMHelicopter::SpareStep(KDComplexUnit*) {}
// Needs no test for movement: CoastStep itself separates drifting from hovering.
void KDPMHelicopter::UpdateIfMoving(KDComplexUnit* inUnit) { CoastStep(inUnit); }

// The base call is made for outFirstMode; its return value is dropped and its slope factor is
// overwritten with 1.
int32_t KDPMHelicopter::ChooseSpeedMode(KDComplexUnit* inUnit, float inDistance, float inHeadingError,
                                        float& outSlopeFactor, int32_t& outFirstMode) {
  // Slopes never slow a flying unit: the mode before the slope rule holds.
  KDPhysicsModel::ChooseSpeedMode(inUnit, inDistance, inHeadingError, outSlopeFactor, outFirstMode);
  outSlopeFactor = 1.0f;
  return outFirstMode;
}

// The shown pitch grows with speed: a flight pitch of 0.2 at half the top speed shows as 0.1, and
// a standing helicopter is level. A top speed of 0 returns early, before the division.
float KDPMHelicopter::GetAppearancePitch(const KDComplexUnit* inUnit, float inPitch) {
  const float theTop = inUnit->GetMoveSpeed();
  if (!(inUnit->mUnitClass != nullptr && inUnit->mUnitClass->PitchFollowsTerrain()) || theTop == 0.0f) return 0.0f;
  return inPitch * inUnit->mVelocity / theTop;
}

float KDPMHelicopter::GetBankAngle(const KDComplexUnit* inUnit, float inYawRate) {
  const float theMost = inUnit->GetMaxAngularVelocity();
  if (inUnit->mUnitClass == nullptr || !inUnit->mUnitClass->RollFollowsTerrain() || theMost == 0.0f) return 0.0f;
  const float theShare = inYawRate / theMost;
  // The first tenth of the maximum yaw rate shows no bank, and the rest is stretched by 1/0.9 to
  // reach the full angle. A share of 0.55 gives 0.45 × 1.111 = 0.5 of the maximum bank, a share of
  // 1 gives all of it, and negative rates mirror this.
  const float b = inYawRate >= 0.0f ? std::max(theShare - 0.1f, 0.0f) : std::min(theShare + 0.1f, 0.0f);
  return b * 1.1111112f * inUnit->mUnitClass->mMaxBankAngle;
}

// Places the unit with the shown angles, which trail the flight angles in mOrientation. Pitch and
// roll move toward their goals by a limited step, while yaw is taken over at once. Since the
// transformation then holds the shown pitch, callers step the flight pitch from mOrientation and
// not from the transformation.
void KDPMHelicopter::ShowAngles(KDComplexUnit* inUnit, float inYaw, float inPitch, float inYawRate, float inShare,
                                const GE3DPoint& inPoint) {
  // With a share of 0.5, a settle rate of 1 and a tick of 0.1 seconds, the angles move by at most
  // 0.05 radians.
  const float theStep = inShare * SettleRate(inUnit) * StepSeconds();
  KDOrientation& theShown = inUnit->mAppearanceOrientation;
  theShown.mPitch = KDApproachAngle(theShown.mPitch, GetAppearancePitch(inUnit, inPitch), theStep, true);
  theShown.mRoll = KDApproachAngle(theShown.mRoll, GetBankAngle(inUnit, inYawRate), theStep, true);
  theShown.mYaw = inYaw;
  Place(inUnit, MakeTransformation(inYaw, theShown.mPitch, theShown.mRoll, inPoint));
}

// ------------------------------------------------------------------ travel
void KDPMHelicopter::MoveStep(KDComplexUnit* inUnit) {
  const float dt = StepSeconds();
  const GE3DPoint thePosition = inUnit->GetPosition();
  const bool theTransport = HasTransportGoal(inUnit);
  // Without a waypoint the target is the unit's own position at distance 0 with a level pitch.
  GE3DPoint theWaypoint = thePosition;
  float theDistance = 0.0f;
  float theTargetPitch = 0.0f;
  const bool theHasWaypoint = inUnit->GetCurrentWaypoint(theWaypoint) == keseOK;
  bool theVertical = false;
  if (theHasWaypoint) {
    const float dx = theWaypoint.x - thePosition.x, dy = theWaypoint.y - thePosition.y;
    // The waypoint is raised to the travel height at the unit's present position. A transport
    // closer than about 1.41 tiles is exempt, as it could otherwise not come down to a waypoint on
    // the ground.
    if (dx * dx + dy * dy >= 2.0f || !theTransport) {
      theWaypoint.z = std::max(theWaypoint.z, GroundHeight(inUnit, thePosition, FlyingHeight(inUnit)));
    }
    const float dz = theWaypoint.z - thePosition.z;
    theDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (theDistance < kAtWaypoint) {
      theDistance = 0.0f;
    } else {
      // This is the arc sine of dz / distance, positive for climbing: dz 3 at distance 5 gives
      // arccos(-0.6) - pi/2, about 0.64 radians.
      theTargetPitch = UMArcCos(-(dz / theDistance)) - kumHalfPi;
    }
    // The vertical landing needs a transport goal, the last waypoint within one tile and below the
    // unit, and a height other than the flying height. Within one tile the waypoint was not raised
    // above, so its z is still the landing height.
    theVertical = theTransport && dx * dx + dy * dy <= 1.0f && theWaypoint.z < thePosition.z &&
                  inUnit->mWaypoints.size() == 1 && theWaypoint.z != FlyingHeight(inUnit);
  }
  float theYaw = 0.0f, thePitch = 0.0f, theYawRate = 0.0f, thePitchRate = 0.0f, theRemaining = 0.0f;
  if (theVertical) {
    // The heading is held during the vertical landing, and both turn rates stay 0.
    KDPMAirplane::GetForwardAngles(inUnit, theYaw, thePitch);
  } else {
    GetHeadingTo(inUnit, thePosition, theWaypoint, theRemaining, theYawRate, theYaw, false, false);
    StepPitch(inUnit, inUnit->mOrientation.mPitch, theTargetPitch, thePitchRate, thePitch);
  }
  inUnit->mAngularVelocity = KDOrientation{theYawRate, thePitchRate, 0.0f};
  // The flight orientation carries no roll; bank and sway exist only in the appearance.
  inUnit->SetOrientation(KDOrientation{theYaw, thePitch, 0.0f}, true);
  float theSpeed = 0.0f;
  if (!theVertical) {
    theSpeed = ComputeSpeed(inUnit, theDistance, theRemaining);
    // With more waypoints to come, a speed equal to the distance is not stored unless it exceeds
    // the current velocity, so the helicopter keeps its pace past intermediate points. With
    // velocity 4 and distance 1.5, mVelocity stays 4 while this step advances at 1.5.
    const bool theKeeps = theSpeed == theDistance && inUnit->mWaypoints.size() >= 2 && !(theSpeed > inUnit->mVelocity);
    if (!theKeeps) inUnit->SetCurrentSpeed(theSpeed);
  } else {
    inUnit->SetCurrentSpeed(0.0f);
  }
  GE3DPoint thePoint = KDPMAirplane::Advance(thePosition, theYaw, thePitch, theSpeed * dt);
  if (theVertical) {
    const float theTop = inUnit->GetMoveSpeed();
    const float theSpan = FlyingHeight(inUnit) - theWaypoint.z;
    // The descent slows with the height left. With flying height 4, waypoint height 0 and top
    // speed 2, the rate is 1.5 at height 3; at height 1 it would be 0.5, but the floor of half the
    // top speed makes it 1, so the landing does not creep.
    float theRate = theSpan != 0.0f ? (thePosition.z - theWaypoint.z) / theSpan * theTop : theTop;
    theRate = std::max(theRate, 0.5f * theTop);
    // The waypoint height is the lower bound, so a long tick cannot overshoot the landing.
    thePoint.z = std::max(thePosition.z - theRate * dt, theWaypoint.z);
  }
  ShowAngles(inUnit, theYaw, thePitch, theYawRate, 0.5f, AboveGround(thePoint));
  if (inUnit->mUnitClass != nullptr) {
    // Asked after ShowAngles has placed the unit. It gets this step's speed, which can be lower
    // than mVelocity when the old speed was kept.
    inUnit->mArrivedAtWaypoint = inUnit->mUnitClass->HasReachedWaypoint(inUnit, theSpeed) ? 1 : 0;
  }
  ApplyAppearance(inUnit, inUnit->mAppearanceOrientation);
}

// Turns toward the goal's target while braking and levelling out. The helicopter still drifts
// along its heading until the speed is used up.
void KDPMHelicopter::EngageStep(KDComplexUnit* inUnit) {
  const float dt = StepSeconds();
  const GE3DPoint thePosition = inUnit->GetPosition();
  GE3DPoint theTarget = thePosition;
  if (const KDUnitGoal* theGoal = inUnit->mCurrentGoal) {
    if (const KDUnit* theEnemy = theGoal->GetTargetUnit()) {
      // An enemy without a complex unit is aimed at by its tile coordinates.
      theTarget = theEnemy->mComplexUnit != nullptr
                      ? theEnemy->GetPosition()
                      : GE3DPoint{static_cast<float>(theEnemy->mTileX), static_cast<float>(theEnemy->mTileY), 0.0f};
    } else {
      theGoal->GetTargetPoint(theTarget);
    }
  }
  // Replaces whatever height the target had; the pitch below goes to level regardless of it.
  theTarget.z = inUnit->mCruiseAltitude;
  float theYaw = 0.0f, thePitch = 0.0f, theYawRate = 0.0f, thePitchRate = 0.0f, theRemaining = 0.0f;
  GetHeadingTo(inUnit, thePosition, theTarget, theRemaining, theYawRate, theYaw, false, false);
  StepPitch(inUnit, inUnit->mOrientation.mPitch, 0.0f, thePitchRate, thePitch);
  inUnit->mAngularVelocity = KDOrientation{theYawRate, thePitchRate, 0.0f};
  inUnit->SetOrientation(KDOrientation{theYaw, thePitch, 0.0f}, true);
  // Stops at exactly 0: with acceleration 2 and a tick of 0.1 seconds, 0.3 becomes 0.1 and then 0.
  const float theSpeed = std::max(inUnit->mVelocity - inUnit->GetAcceleration() * dt, 0.0f);
  inUnit->SetCurrentSpeed(theSpeed);
  const GE3DPoint thePoint = AboveGround(KDPMAirplane::Advance(thePosition, theYaw, thePitch, theSpeed * dt));
  ShowAngles(inUnit, theYaw, thePitch, theYawRate, 0.5f, thePoint);
  if (inUnit->mUnitClass != nullptr) {
    inUnit->mArrivedAtWaypoint = inUnit->mUnitClass->HasReachedWaypoint(inUnit, theSpeed) ? 1 : 0;
  }
  ApplyAppearance(inUnit, inUnit->mAppearanceOrientation);
}

void KDPMHelicopter::CoastStep(KDComplexUnit* inUnit) {
  const float dt = StepSeconds();
  GE3DPoint thePosition = inUnit->GetPosition();
  // The exact comparison with 0 works for the speed because the clamp in the other branch ends at
  // exactly 0.
  if (inUnit->mVelocity == 0.0f && inUnit->mAngularVelocity.mYaw == 0.0f) {
    // Hovering: level out and settle to the hover height.
    const float theStep = 0.1f * SettleRate(inUnit) * dt;
    KDOrientation& theShown = inUnit->mAppearanceOrientation;
    float theHeading = 0.0f, thePitch = 0.0f;
    KDPMAirplane::GetForwardAngles(inUnit, theHeading, thePitch);
    theShown = KDOrientation{theHeading, KDApproachAngle(theShown.mPitch, 0.0f, theStep, true),
                             KDApproachAngle(theShown.mRoll, 0.0f, theStep, true)};
    // The height is asked for with 0 here, not with the flying height as in travel.
    thePosition.z = KDApproachValue(thePosition.z, GroundHeight(inUnit, thePosition, 0.0f), theStep);
    Place(inUnit, MakeTransformation(theShown.mYaw, theShown.mPitch, theShown.mRoll, thePosition));
  } else {
    float theRate = 0.0f, theYaw = 0.0f, thePitchRate = 0.0f, thePitch = 0.0f;
    DecayYawRate(inUnit, theRate, theYaw);
    StepPitch(inUnit, inUnit->mOrientation.mPitch, 0.0f, thePitchRate, thePitch);
    inUnit->mAngularVelocity = KDOrientation{theRate, thePitchRate, 0.0f};
    // The upper bound is kept at 0 or more because std::clamp needs its bounds in order.
    const float theSpeed =
        std::clamp(inUnit->mVelocity - inUnit->GetAcceleration() * dt, 0.0f, std::max(inUnit->GetMoveSpeed(), 0.0f));
    inUnit->SetCurrentSpeed(theSpeed);
    ShowAngles(inUnit, theYaw, thePitch, theRate, 0.5f,
               AboveGround(KDPMAirplane::Advance(thePosition, theYaw, thePitch, theSpeed * dt)));
  }
  ApplyAppearance(inUnit, inUnit->mAppearanceOrientation);
}

void KDPMHelicopter::FaceHeadingStep(KDComplexUnit* inUnit) {
  // The cast also yields null when there is no goal, so only a location goal, which carries a
  // heading, turns the unit.
  const auto* theGoal = dynamic_cast<const KDUGLocation*>(inUnit->mCurrentGoal);
  if (theGoal == nullptr) return;
  // Turning in place starts from a standstill; until then each call only coasts.
  if (inUnit->mVelocity != 0.0f) {
    CoastStep(inUnit);
    return;
  }
  float thePitchRate = 0.0f, thePitch = 0.0f, theHeading = 0.0f, theForwardPitch = 0.0f;
  StepPitch(inUnit, inUnit->mOrientation.mPitch, 0.0f, thePitchRate, thePitch);
  KDPMAirplane::GetForwardAngles(inUnit, theHeading, theForwardPitch);
  float theRemaining = 0.0f, theRate = 0.0f, theYaw = 0.0f;
  // The turn starts from the heading the unit is placed with, and ends at the goal's yaw.
  StepYaw(inUnit, theHeading, theGoal->mYaw, theRemaining, theRate, theYaw, false, true);
  inUnit->mAngularVelocity = KDOrientation{theRate, thePitchRate, 0.0f};
  inUnit->SetOrientation(KDOrientation{theYaw, thePitch, 0.0f}, true);
  ShowAngles(inUnit, theYaw, thePitch, theRate, 0.5f, inUnit->GetPosition());
  ApplyAppearance(inUnit, inUnit->mAppearanceOrientation);
}

// Adds the sway as the last part of a step. It takes the heading from the transformation just
// placed, the pitch from the argument and the roll from a sine of the wobble phase, then places
// the unit again at the same position.
void KDPMHelicopter::ApplyAppearance(KDComplexUnit* inUnit, const KDOrientation& inOrientation) {
  const float theAmplitude = inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mWobbleAmplitude : 0.0f;
  // The phase gains pi per 4200 game milliseconds, so a full sway takes 8400. Wrapping keeps it
  // small over a long game.
  inUnit->mWobblePhase = KDWrapAngle(inUnit->mWobblePhase + GetTiming().mTickGameMilliseconds * (kumPi / 4200.0f));
  const float theRoll = 3.6f * theAmplitude * UMFastSinFullFunction(inUnit->mWobblePhase);
  float theHeading = 0.0f, thePitch = 0.0f;
  KDPMAirplane::GetForwardAngles(inUnit, theHeading, thePitch);
  inUnit->mAppearanceOrientation = KDOrientation{theHeading, inOrientation.mPitch, theRoll};
  // The flag is cleared for this second placement and restored afterwards; a return in between
  // would leave it cleared.
  const uint8_t theZones = inUnit->mZoneUpdateFlag;
  inUnit->mZoneUpdateFlag = 0;
  Place(inUnit, MakeTransformation(theHeading, inOrientation.mPitch, theRoll, inUnit->GetPosition()));
  inUnit->mZoneUpdateFlag = theZones;
}

// -------------------------------------------------------------- collisions
void KDPMHelicopter::ResolveCollisions(KDComplexUnit* inUnit) {
  // Flying units find each other by their tiles, not by contact lists.
  if (inUnit->mCollisionFlag == 0) {
    // Restarts the count of milliseconds that HandleCollision adds up.
    inUnit->mCollisionResolutionCount = 0.0f;
    return;
  }
  const uint32_t thePeriod = GetTiming().mCollisionCheckPeriod;
  // Collisions run only on every thePeriod-th tick. Without a physics thread there is no tick
  // count, and each call checks.
  if (thePeriod > 1 && gPhysicsThread != nullptr && gPhysicsThread->mTicksExecuted % thePeriod != 0) return;
  // HandleCollision spends and clears the pushes held by the unit, so detection has to come first.
  DetectCollisions(inUnit);
  HandleCollision(inUnit);
}

void KDPMHelicopter::DetectCollisions(KDComplexUnit* inUnit) {
  if (gWorld.mMap == nullptr || inUnit->mUnitClass == nullptr) return;
  float r = inUnit->mUnitClass->GetScaledRate(false);
  // Search radius by example: 4 gives 2, 10 is doubled first and gives 10, and 0.6 is lifted to
  // the minimum of 0.5.
  if (r >= 10.0f) r *= 2.0f;
  r = std::max(r * 0.5f, 0.5f);
  const GE3DPoint thePosition = inUnit->GetPosition();
  // Covers the square of tiles touched by the radius: x = 5.2 with r = 2 searches tiles 3 to 7.
  for (int32_t x = TileOf(thePosition.x - r); x <= TileOf(thePosition.x + r); ++x) {
    for (int32_t y = TileOf(thePosition.y - r); y <= TileOf(thePosition.y + r); ++y) {
      const RTSTile* theTile = gWorld.mMap->GetTile(x, y);
      if (theTile == nullptr) continue;
      for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
        auto* theUnit = dynamic_cast<KDUnit*>(theNode->mUnit);
        KDComplexUnit* theOther = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
        // Only living, flying units that take part in collisions themselves are considered.
        if (theOther == nullptr || theOther == inUnit || theOther->mUnitClass == nullptr ||
            !theOther->mUnitClass->IsFlying(theOther) || theOther->mCollisionFlag == 0 || theOther->mHitPoints <= 0) {
          continue;
        }
        // The first hit ends the whole search, so at most one contact is accepted per check, in
        // tile order.
        if (CollideWith(inUnit, theOther)) return;
      }
    }
  }
}

void KDPMHelicopter::HandleCollision(KDComplexUnit* inUnit) {
  const KDPhysicsModelTiming theTiming = GetTiming();
  const float dt = theTiming.mGameSecondsPerTick;
  // The push speed is capped at the current velocity, but a slow or hovering unit may still move
  // 0.005 per step.
  const float theLimit = std::max(0.005f / dt, inUnit->mVelocity);
  const auto thePeriod = static_cast<float>(theTiming.mCollisionCheckPeriod);
  // Makes up for the ticks between checks: with a period of 4, a push of 0.5 counts as 2.
  float px = thePeriod * inUnit->mCollisionPushX;
  float py = thePeriod * inUnit->mCollisionPushY;
  // Cleared before the early returns, so a push that is too small or blocked does not pile up for
  // the next check.
  inUnit->mCollisionPushX = inUnit->mCollisionPushY = 0.0f;
  if (std::fabs(px) + std::fabs(py) < 0.02f) return;
  const float theLargest = std::max(std::fabs(px), std::fabs(py));
  if (theLargest > theLimit) {
    // Both axes shrink by the same factor, which keeps the direction: a push of (6, 3) with limit
    // 2 becomes (2, 1).
    px = px / theLargest * theLimit;
    py = py / theLargest * theLimit;
  }
  const GE3DPoint thePosition = inUnit->GetPosition();
  const GE3DPoint thePoint{thePosition.x + dt * px, thePosition.y + dt * py, thePosition.z};
  // A push onto a tile where the unit cannot stand is dropped whole, not shortened.
  if (!KDCanUnitStandOnTile(U2DPoint{TileOf(thePoint.x), TileOf(thePoint.y)}, inUnit)) return;
  // Only x and y of the transformation change; rotation and height remain.
  UMMatrix theTransformation = inUnit->mModelTransformation;
  theTransformation(3, 0) = thePoint.x;
  theTransformation(3, 1) = thePoint.y;
  Place(inUnit, theTransformation);
  if (inUnit->mPhysicsAction == kkdpaFaceHeading && inUnit->mUnitClass->GetScaledRate(false) >= 10.0f) {
    inUnit->mAngularVelocity = KDOrientation{};
    ESDebugOut("Collision: Turning Unit %d angular velocity set to %f\n", static_cast<int>(inUnit->mUnitID), 0.0);
  }
  // Counts game time only for checks that really moved the unit.
  inUnit->mCollisionResolutionCount += theTiming.mTickGameMilliseconds;
}

// ------------------------------------------------------------ level, death
void KDPMHelicopter::Settle(KDComplexUnit* inUnit, int32_t) {
  // This class keeps its tilt; all others are set level at once, with heading and position
  // unchanged.
  if (inUnit->mUnitClass != nullptr && inUnit->mUnitClass->mClassID == kTurningClassID) return;
  float theHeading = 0.0f, thePitch = 0.0f;
  KDPMAirplane::GetForwardAngles(inUnit, theHeading, thePitch);
  Place(inUnit, MakeTransformation(theHeading, 0.0f, 0.0f, inUnit->GetPosition()));
}

// Above height 0 the dead helicopter spins, speeds up and falls; at or below 0 it only sinks, at
// 0.5 per scaled second with its heading held.
void KDPMHelicopter::DeathStep(KDComplexUnit* inUnit) {
  const float dt = StepSeconds() * kFallTimeShare;
  const float a = inUnit->GetAngularAcceleration();
  const GE3DPoint thePosition = inUnit->GetPosition();
  GE3DPoint thePoint = thePosition;
  float theHeading = 0.0f, thePitch = 0.0f;
  KDPMAirplane::GetForwardAngles(inUnit, theHeading, thePitch);
  if (thePosition.z <= 0.0f) {
    thePoint.z -= 0.5f * dt;
  } else {
    // The spin has no limit: the yaw rate becomes more negative with each falling step.
    const float theYawRate = inUnit->mAngularVelocity.mYaw - 1.375f * a * dt;
    const float theDive = std::max(inUnit->mAngularVelocity.mPitch - 0.25f * a * dt, -kumHalfPi);
    inUnit->mAngularVelocity = KDOrientation{theYawRate, theDive, 0.0f};
    theHeading = KDWrapAngle(theHeading + theYawRate * dt);
    thePitch = theDive;
    // Gains speed at 65% of the normal acceleration up to 95% of the top speed; a faster unit is
    // cut to that at once.
    const float theSpeed = std::min(inUnit->mVelocity + 0.65f * inUnit->GetAcceleration() * dt, 0.95f * inUnit->GetMoveSpeed());
    inUnit->SetCurrentSpeed(theSpeed);
    const bool theHeavy = inUnit->mUnitClass != nullptr && inUnit->mUnitClass->mClassID == kTurningClassID;
    // Forward in its own frame, and down.
    thePoint = KDPMAirplane::Advance(thePosition, theHeading, 0.0f, theSpeed * dt);
    // This drop is a fixed amount per step and is not multiplied by dt.
    thePoint.z -= theHeavy ? 0.0049f : 0.0035f;
    // At the map's edge the horizontal move is undone while the fall goes on. The tile is looked
    // up after this, so it belongs to the final point.
    if (TileAt(thePoint.x, thePoint.y) == nullptr) thePoint.x = thePosition.x, thePoint.y = thePosition.y;
  }
  const RTSTile* theTile = TileAt(thePoint.x, thePoint.y);
  // True only in the step that crosses height 0, as from 0.002 to -0.0015; the next step starts
  // below it, so the crash effect is started once.
  if (thePoint.z <= 0.0f && thePosition.z > 0.0f && inUnit->mUnitClass != nullptr) {
    inUnit->mUnitClass->StartUnitEffects(kCrashEffect, 0, inUnit, nullptr, true);
    if (theTile != nullptr && theTile->GetElevation() < 0.0f) {
      inUnit->mUnitClass->StartUnitEffects(kSplashEffect, 0, inUnit, nullptr, true);
    }
  }
  // Compares with the tile's own elevation, so on high ground it can hold while the height is
  // still above 0. The wreck effect is for tiles at elevation 0 or higher.
  if (theTile != nullptr && thePoint.z < theTile->GetElevation()) {
    inUnit->SetCurrentSpeed(0.0f);
    if (theTile->GetElevation() >= 0.0f && inUnit->mUnitClass != nullptr) {
      inUnit->mUnitClass->StartUnitEffects(kWreckEffect, 0, inUnit, nullptr, false);
    }
  }
  // Pitch and roll stay as last shown in life; only heading and position change during the fall.
  const KDOrientation& theShown = inUnit->mAppearanceOrientation;
  Place(inUnit, MakeTransformation(theHeading, theShown.mPitch, theShown.mRoll, thePoint));
}
