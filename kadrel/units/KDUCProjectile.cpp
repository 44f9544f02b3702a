// Ballistic shots and bombs: launch, set-up, the ground and water hit tests,
// the strike, the conditions of their behaviour script and their per-tick
// steps. Simulation thread, world lock.
#include "kadrel/units/KDUCProjectile.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/um/UMFastMath.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPUnitStateChange.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

constexpr int32_t kShotHitTarget = 6007;
constexpr int32_t kShotSelectNewTarget = 14000;
constexpr int32_t kShotAdvance = 10003;
/// A shot launched this high above the ground or more is not armed early.
constexpr float kShotHighLaunch = 3.0f;
/// Flag word 1, bit 20: the shot is killed outright when it strikes.
constexpr uint32_t kShotKilledOnImpactFlag = 52;
/// Carried calamities that strike as the shot's own direct damage.
bool ShotDealsDirectDamage(int32_t inCalamity) {
  return inCalamity == 0 || inCalamity == 2 || inCalamity == 80 || inCalamity == 84;
}

// Null for a null unit, so the conditions and methods below need only one check before they use
// the shot.
KDComplexUnit* ShotOf(const KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }

// Falls back to the front of the first queue, so a shot whose goal is queued but not yet current
// still has an aim.
KDUnitGoal* ShotGoal(const KDComplexUnit& inShot) {
  if (inShot.mCurrentGoal != nullptr) return inShot.mCurrentGoal;
  return inShot.mGoalQueues.empty() ? nullptr : inShot.GetFrontGoal(0);
}

// Null unless the goal is an attack on a unit; a shot sent at the ground has no target here, and
// the strike relies on that.
KDUnit* ShotTarget(const KDComplexUnit& inShot) {
  const KDUnitGoal* theGoal = ShotGoal(inShot);
  return theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit ? theGoal->GetTargetUnit() : nullptr;
}

/// The point the shot is sent to: its target's position, or its goal's point.
bool ShotAimPoint(const KDComplexUnit& inShot, GE3DPoint& outPoint) {
  const KDUnitGoal* theGoal = ShotGoal(inShot);
  // outPoint stays untouched without a goal, so the caller's preset value remains as the aim.
  if (theGoal == nullptr) return false;
  if (const KDUnit* theTarget = ShotTarget(inShot); theTarget != nullptr) {
    outPoint = theTarget->GetPosition();
    return true;
  }
  theGoal->GetTargetPoint(outPoint);
  return true;
}

bool ShotIsWaterTerrain(const RTSTile* inTile) {
  const int32_t theType = inTile != nullptr ? inTile->GetTerrainType() : -1;
  return theType == kRTSTerrainWater || theType == kRTSTerrainShallowWater;
}

const RTSTile* ShotTile(const KDComplexUnit& inShot) {
  if (inShot.mTile != nullptr) return inShot.mTile;
  return gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inShot.mTileX, inShot.mTileY) : nullptr;
}

/// The height a shot strikes at under the point: the ground, or the water
/// surface over water; 0 off the map.
float ShotSurfaceHeight(const GE3DPoint& inPoint) {
  if (gWorld.mMap == nullptr) return 0.0f;
  float theHeight = gWorld.GetGroundPoint(GE3DPoint{inPoint.x, inPoint.y, 0.0f}).z;
  if (!std::isfinite(theHeight)) theHeight = 0.0f;
  const RTSTile* theTile = gWorld.mMap->GetTile(KDRoundHalfUp(inPoint.x), KDRoundHalfUp(inPoint.y));
  // A sea bed at -2 gives 0 over water, while a hollow at -2 on land keeps -2.
  return ShotIsWaterTerrain(theTile) ? std::max(theHeight, 0.0f) : theHeight;
}

void ShotPost(KDComplexUnit& ioShot, int32_t inAction) {
  // The action is handed to the owner as a state change, not set on the shot here. A shot without
  // an owner posts nothing.
  if (KDPlayer* theOwner = ioShot.GetOwner(); theOwner != nullptr) {
    theOwner->AddUnitStateChange(KDPUnitStateChange(1, &ioShot, inAction));
  }
}

/// The shot's goal becomes an attack on the point, in front.
void ShotStrikeGround(KDComplexUnit& ioShot, const GE3DPoint& inPoint) {
  ioShot.PushGoalFront(std::make_unique<KDUGAttackGround>(inPoint, 0), false, 0);
}

/// The attack-unit target is gone: dead, or inside another unit.
bool ShotTargetLost(const KDComplexUnit& inShot) {
  const KDUnitGoal* theGoal = ShotGoal(inShot);
  // A shot at the ground can't lose its target, as it has none.
  if (theGoal == nullptr || theGoal->mGoalType != kkdugtAttackUnit) return false;
  const KDUnit* theTarget = theGoal->GetTargetUnit();
  if (theTarget == nullptr || !theTarget->mIsValid || theTarget->mHitPoints <= 0) return true;
  const KDComplexUnit* theComplex = theTarget->mComplexUnit;
  return theComplex != nullptr && theComplex->mContainer != nullptr;
}

// Null for a unit of another class, so the conditions answer false for it instead of calling a
// projectile method.
KDUCProjectile* ShotClass(const KDUnit* inUnit) {
  return inUnit != nullptr ? dynamic_cast<KDUCProjectile*>(inUnit->mUnitClass) : nullptr;
}

// More than a question: when it answers true, HasHitGround may have put a ground attack in front
// of the shot's goals.
bool ShotHitGround(KDUnit* u, void*) {
  KDUCProjectile* theClass = ShotClass(u);
  return theClass != nullptr && theClass->HasHitGround(u);
}
bool ShotHitWater(KDUnit* u, void*) {
  KDUCProjectile* theClass = ShotClass(u);
  return theClass != nullptr && theClass->HasHitWater(u);
}
// True for every unit; no target is chosen here.
bool ShotNewTargetSelected(KDUnit*, void*) { return true; }
bool ShotTargetNoLongerValid(KDUnit* u, void*) {
  const KDComplexUnit* theShot = ShotOf(u);
  return theShot != nullptr && ShotTargetLost(*theShot);
}
/// While the shot flies: a strike on the ground or the water ends its
/// flight, a lost target sends it to choose anew.
bool ShotShouldStopAdvancing(KDUnit* u, void* g) {
  KDComplexUnit* theShot = ShotOf(u);
  if (theShot == nullptr) return false;
  // The strike is tested before the loss of the target, so a shot that lands in the same tick as
  // its target dies still hits. The water test is skipped after a ground hit, so no second ground
  // goal is pushed.
  if (ShotHitGround(u, g) || ShotHitWater(u, g)) {
    ShotPost(*theShot, kShotHitTarget);
    return true;
  }
  if (ShotTargetLost(*theShot)) {
    ShotPost(*theShot, kShotSelectNewTarget);
    return true;
  }
  return false;
}

}  // namespace

// ------------------------------------------------------------------ launch

bool KDUCProjectile::SolveLaunchPitch(float inSpeed, float inGravity, float inDistance, float inRise, float& outPitch) {
  // Preset to 45 degrees, which the caller gets together with false when the aim can't be reached.
  outPitch = kumPi / 4.0f;
  if (!(inSpeed > 0.0f) || !(inGravity > 0.0f)) return false;
  const float theSquare = inSpeed * inSpeed;
  // The root of the ballistic equation, negative when the aim is out of reach. With speed 10,
  // gravity 10 and no rise, a distance of 8 gives 10000 - 6400 = 3600, but 12 gives 10000 - 14400
  // = -4400 and fails.
  const float theRoot = theSquare * theSquare - inGravity * (inGravity * inDistance * inDistance + 2.0f * inRise * theSquare);
  if (theRoot < 0.0f) return false;
  // An aim straight above or below has no horizontal distance to work with, so the pitch is set to
  // vertical directly.
  if (inDistance <= 0.0f) {
    outPitch = inRise >= 0.0f ? kumHalfPi : -kumHalfPi;
    return true;
  }
  // Subtracting the root picks the flatter of the two arcs. For the distance of 8 above: (100 -
  // 60) over 80, about 26.6 degrees.
  outPitch = UMArcTan2(theSquare - std::sqrt(theRoot), inGravity * inDistance);
  return true;
}

// Sets the shot off on its arc: takes the aim from its goal, the speed from the launcher's range,
// and solves for the pitch. Flight time and start point are reset together, since HasHitGround
// judges arming by both. False means the aim is out of reach; the shot is sent off all the same.
bool KDUCProjectile::OnImpact(KDUnit* inUnit) {
  KDComplexUnit* theShot = ShotOf(inUnit);
  if (theShot == nullptr) return false;
  const GE3DPoint theStart = theShot->GetPosition();
  // Without a goal the aim stays at the start.
  GE3DPoint theAim = theStart;
  ShotAimPoint(*theShot, theAim);
  const KDComplexUnit* theLauncher = theShot->mSourceUnit != nullptr ? theShot->mSourceUnit : theShot;
  const float theSpeed = KDLaunchSpeedForRange(mBaseAcceleration, theLauncher->GetAttackRange());
  const float theDx = theAim.x - theStart.x, theDy = theAim.y - theStart.y;
  float thePitch = 0.0f;
  const bool theReaches =
      SolveLaunchPitch(theSpeed, mBaseAcceleration, std::sqrt(theDx * theDx + theDy * theDy), theAim.z - theStart.z, thePitch);
  // Yaw 0 points along +y, and an aim along +x gives -90 degrees.
  const float theYaw = UMArcTan2(theStart.x - theAim.x, theAim.y - theStart.y);
  theShot->mFlightTime = 0;
  theShot->mProjectileStart = theStart;
  // Only the horizontal part becomes the current speed: 10 at a pitch of 60 degrees leaves 5.
  theShot->SetCurrentSpeed(theSpeed * UMFastCosFullFunction(thePitch));
  theShot->SetOrientation(KDOrientation{theYaw, thePitch, 0.0f}, true);
  theShot->SetTransformation(KDPhysicsModel::MakeTransformation(theYaw, thePitch, 0.0f, theStart), true);
  return theReaches;
}

// A bomb has no arc to solve: it takes its heading from the way its model points and its speed
// from the launcher's movement. It also resets flight time and start point.
bool KDUCBomb::OnImpact(KDUnit* inUnit) {
  KDComplexUnit* theBomb = ShotOf(inUnit);
  if (theBomb == nullptr) return false;
  const UMVector3 theDirection =
      UMVec3Normalize(UMVec3TransformNormal(UMVector3{0.0f, 0.0f, 1.0f}, theBomb->mModelTransformation));
  const float theYaw = UMArcTan2(-theDirection.x, theDirection.y);
  // Measures the tilt from level: pointing straight down (z = -1) gives -90 degrees, z = -0.5
  // gives -30 and level gives 0. The clamp keeps a slightly overlong z within the range of the arc
  // cosine.
  const float theTilt = UMArcCos(std::clamp(-theDirection.z, -1.0f, 1.0f)) - kumHalfPi;
  // A bomb pointing upwards is released level.
  const float thePitch = theTilt > 0.0f ? 0.0f : theTilt;
  const KDComplexUnit* theLauncher = theBomb->mSourceUnit != nullptr ? theBomb->mSourceUnit : theBomb;
  theBomb->SetCurrentSpeed(theLauncher->GetMoveSpeed() * UMFastCosFullFunction(thePitch));
  theBomb->mFlightTime = 0;
  theBomb->mProjectileStart = theBomb->GetPosition();
  theBomb->SetOrientation(KDOrientation{theYaw, thePitch, 0.0f}, true);
  return true;
}

// ------------------------------------------------------------------ set-up

void KDUCProjectile::AddToSector(KDUnit*) {}
// Empty like AddToSector; the two have to stay a pair, or a shot would be entered without being
// removed.
void KDUCProjectile::RemoveFromSector(KDUnit*) {}

// The base set-up runs first. The start point is set here already so the arming test has one
// before launch, and the action must be set before it is dispatched.
void KDUCProjectile::InitUnit(KDUnit* inUnit) {
  KDUnitClass::InitUnit(inUnit);
  KDComplexUnit* theShot = ShotOf(inUnit);
  if (theShot == nullptr) return;
  theShot->mProjectileStart = theShot->GetPosition();
  const float theSpeed = theShot->GetMoveSpeed();
  theShot->SetCurrentSpeed(theSpeed);
  theShot->SetAction(theSpeed > 0.0f ? kShotAdvance : kkdaidIdle);
  DispatchAction(theShot);
}

// ---------------------------------------------------------------- hit tests

bool KDUCProjectile::HasReachedGround(KDUnit* inUnit) {
  KDComplexUnit* theShot = ShotOf(inUnit);
  if (theShot == nullptr) return false;
  const GE3DPoint thePosition = theShot->GetPosition();
  const float theSurface = ShotSurfaceHeight(thePosition);
  if (thePosition.z > theSurface) return false;
  if (KDUnit* theTarget = ShotTarget(*theShot); theTarget != nullptr && theTarget->mUnitClass != nullptr &&
                                               theTarget->mUnitClass->IsBuilding()) {
    // A building is struck where the shot comes down inside its footprint.
    const int32_t theHalf = std::max(theTarget->mUnitClass->mFootprintSize, 1) / 2;
    // Half the footprint, rounded down, is allowed either way: size 5 gives 2 tiles, size 1 only
    // the building's own tile. The goal is left alone here, so the strike still finds the building
    // as its target.
    if (std::abs(theShot->mTileX - theTarget->mTileX) <= theHalf && std::abs(theShot->mTileY - theTarget->mTileY) <= theHalf) {
      return true;
    }
  }
  // Anywhere else the goal is replaced by an attack on the point of impact, so the strike has no
  // unit target and only its surroundings are hit.
  ShotStrikeGround(*theShot, GE3DPoint{thePosition.x, thePosition.y, theSurface});
  return true;
}

bool KDUCProjectile::HasHitGround(KDUnit* inUnit) {
  const KDComplexUnit* theShot = ShotOf(inUnit);
  if (theShot == nullptr) return false;
  // Until the arming time has passed, a shot launched 3 or more above the surface can't hit the
  // ground. One launched lower is tested at once: from height 5 over ground at 1 it waits, from
  // 3.5 it doesn't.
  if (GetArmingTime() > 0 && theShot->mFlightTime <= GetArmingTime()) {
    const GE3DPoint& theStart = theShot->mProjectileStart;
    if (theStart.z - ShotSurfaceHeight(theStart) >= kShotHighLaunch) return false;
  }
  return HasReachedGround(inUnit);
}

bool KDUCProjectile::HasHitWater(KDUnit* inUnit) {
  KDComplexUnit* theShot = ShotOf(inUnit);
  // Unlike the ground test, this waits for the arming time whatever the launch height.
  if (theShot == nullptr || theShot->mFlightTime < GetArmingTime()) return false;
  const GE3DPoint thePosition = theShot->GetPosition();
  const RTSTile* theTile = ShotTile(*theShot);
  if (thePosition.z > 0.0f || !ShotIsWaterTerrain(theTile)) return false;
  // A shot with the capability for this water terrain isn't stopped by it. The tile can't be null
  // here, as the line above already answered for that.
  if (HasCapability(theShot, static_cast<uint32_t>(theTile->GetTerrainType()))) return false;
  ShotStrikeGround(*theShot, GE3DPoint{thePosition.x, thePosition.y, 0.0f});
  return true;
}

// ------------------------------------------------------------------- strike

void KDUCProjectile::DispatchAction(KDUnit* inUnit) {
  KDComplexUnit* theShot = ShotOf(inUnit);
  // Only the hit action is handled here; the rest goes to the base class.
  if (theShot == nullptr || theShot->mAction == nullptr || theShot->mActionID != kShotHitTarget) {
    KDUnitClass::DispatchAction(inUnit);
    return;
  }
  theShot->mPhysicsAction = kkdpaDeath;
  theShot->ClearWaypoints();
  KDUnit* const theTarget = ShotTarget(*theShot);
  if (ShotDealsDirectDamage(theShot->mCombatState.mPendingCalamity)) {
    // A shot that strikes the ground, or whose target fell meanwhile, still
    // splashes the units around where it lands.
    const bool theLiving = theTarget != nullptr && theTarget->mIsValid && theTarget->mHitPoints > 0;
    DealDamage(theShot, theLiving ? theTarget : nullptr);
  } else {
    CastCarriedCalamity(theShot);
  }
  // Returns after the kill, so the hiding and the closing action below don't apply to such a shot.
  if (TestFlag(kShotKilledOnImpactFlag)) {
    theShot->Kill(true, false, false, false, nullptr);
    return;
  }
  theShot->SetHiddenFlag(true);
  theShot->mHitPoints = 0;
  // No class spawns where a shot strikes, so a shot that struck a unit
  // leaves nothing and one that struck the ground dies there.
  const KDUnitGoal* theGoal = ShotGoal(*theShot);
  // Goes by the kind of goal, not by whether the target still lives, so a shot whose target died
  // on the way can still count as having struck a unit.
  const bool theStruckUnit = theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit;
  theShot->SetAction(theStruckUnit ? kkdaidDead : kkdaidDying);
  KDUnitClass::DispatchAction(theShot);
}

// Projectile conditions take precedence; a null from their table passes the id on to the base
// class.
KDUnitConditionFunction KDUCProjectile::GetConditionFunction(int32_t inConditionID) {
  const KDUnitConditionFunction theOwn = KDFindProjectileCondition(inConditionID);
  return theOwn != nullptr ? theOwn : KDUnitClass::GetConditionFunction(inConditionID);
}

void KDUCProjectile::UpdateUnit(KDUnit* inUnit) {
  KDComplexUnit* theShot = ShotOf(inUnit);
  if (theShot == nullptr) return;
  // At least 1, so flight time advances even when the tick length is 0.
  const int32_t theTick = std::max(static_cast<int32_t>(gSimulationSeam.mTickLength), 1);
  RunMovementModel(theShot);
  UpdateSound(theShot);
  // Counts down only while rotting and stops at 0: with 30 left and a tick of 50 the result is 0,
  // not -20.
  if (theShot->mActionID == kkdaidUnitRotting) theShot->mRottingTime = std::max(theShot->mRottingTime - theTick, 0);
  // Added after the movement, so the movement model sees the flight time as it was at the start of
  // the tick.
  theShot->mFlightTime += theTick;
}

// Maps script condition ids to the functions above. Null means the id isn't a projectile's own,
// which GetConditionFunction relies on.
KDUnitConditionFunction KDFindProjectileCondition(int32_t inConditionID) {
  switch (inConditionID) {
    case 8015: return &ShotShouldStopAdvancing;
    case 14001: return &ShotHitGround;
    case 14002: return &ShotHitWater;
    case 14003: return &ShotTargetNoLongerValid;
    case 14004: return &ShotNewTargetSelected;
    default: return nullptr;
  }
}
