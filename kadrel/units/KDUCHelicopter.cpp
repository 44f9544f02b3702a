// Helicopters and helicopter priests: travel height, sound, creation at
// their height, routes, the actions they answer themselves and their tick.
#include "kadrel/units/KDUCHelicopter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/u/U2DPoint.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUCAirplane.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

// Decides how high these units fly, how their routes are laid and how they answer their actions.
// GetTravelHeight turns a way into a single height from the terrain and obstacles under it, and
// InitUnit lifts a new unit to that height. DispatchAction handles idling, dying, move planning
// and stopping, and hands other actions to KDUnitClass. A move goes through PlanMove, which lays
// the waypoints that MovePreparationComplete looks for. The priest kind builds on this and changes
// only sound, creation, tick and dying animation.
constexpr float kHighestFlight = 12.0f;
constexpr uint32_t kTallObstacleFlag = 26;
constexpr float kSimpleObstacleHeight = 0.95f;
constexpr int32_t kIdle = 5000;
constexpr int32_t kDying = 6000;
constexpr int32_t kPrepareToMove = 8000;
constexpr int32_t kStop = 10006;
constexpr int32_t kFlightAnimation = 13;
constexpr int32_t kDyingAnimation = 4;

// Rounds to the nearest tile with halves going up: 3.4 gives 3, 3.5 gives 4. The floor keeps this
// even below zero, where a bare cast would round towards zero: -0.6 gives -1.
int32_t TileOf(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }

// Tests height, not animation progress: true once the unit has sunk below its tile's elevation. A
// unit without a tile does not pass.
bool DyingAnimationFinished(KDUnit* inUnit, void*) {
  const KDComplexUnit* u = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  return u != nullptr && u->mTile != nullptr && u->mTile->GetElevation() > u->GetPosition().z;
}
// PlanMove clears the waypoints before it lays new ones, so a non-empty list means a route was
// laid.
bool MovePreparationComplete(KDUnit* inUnit, void*) {
  const KDComplexUnit* u = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  return u != nullptr && !u->mWaypoints.empty();
}

}  // namespace

bool KDUCHelicopter::CanAct(const KDUnit*) { return true; }
bool KDUCHelicopter::IsFlying(const KDUnit*) { return true; }
int32_t KDUCHelicopter::GetDyingAnimation() const { return kDyingAnimation; }
int32_t KDUCHelicopterPriest::GetDyingAnimation() const { return kFlightAnimation; }

// Takes the highest demand along the tile line from the unit to the point, so one height clears
// the whole way. With a cruise altitude of 3, a highest corner of 2 gives 5, and a corner of 10
// gives 13, cut to 12. Without a unit or a map only the point's own z counts.
float KDUCHelicopter::GetTravelHeight(const KDUnit* inUnit, const UMVector3& inPoint, bool inAvoidUnits) {
  float h = inPoint.z;
  if (inUnit != nullptr && gWorld.mMap != nullptr) {
    std::vector<U2DPoint> theTiles;
    KDGetTileLine(U2DPoint{inUnit->mTileX, inUnit->mTileY}, U2DPoint{TileOf(inPoint.x), TileOf(inPoint.y)}, theTiles,
                  true, true);
    const GETerrainMesh& theMesh = gWorld.mMap->GetTerrainMesh();
    for (const U2DPoint& p : theTiles) {
      const RTSTile* theTile = gWorld.mMap->GetTile(p.mX, p.mY);
      if (theTile == nullptr) continue;
      // A tile's surface slopes between its four corners, so the highest corner is what has to be
      // cleared.
      const float theCorner = std::max(std::max(theMesh.GetZ(p.mX, p.mY), theMesh.GetZ(p.mX + 1, p.mY)),
                                       std::max(theMesh.GetZ(p.mX, p.mY + 1), theMesh.GetZ(p.mX + 1, p.mY + 1)));
      h = std::max(h, theCorner + mCruiseAltitude);
      if (!inAvoidUnits) continue;
      for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
        const auto* theOther = dynamic_cast<const KDUnit*>(theNode->mUnit);
        // The unit itself and units of the air domain do not count as obstacles.
        if (theOther == nullptr || theOther == inUnit || theOther->mUnitClass == nullptr ||
            (theOther->mUnitClass->mMovementDomain & kkdmdAir) != 0) {
          continue;
        }
        if (theOther->mComplexUnit != nullptr) {
          h = std::max(h, KDGetUnitModelHeight(*theOther) + 0.2f);
        } else if (theOther->mUnitClass->TestFlag(kTallObstacleFlag)) {
          // Compared as an absolute height, not added to the terrain, so it matters only while h
          // is still below 0.95.
          h = std::max(h, kSimpleObstacleHeight);
        }
      }
    }
  }
  h = std::min(h, kHighestFlight);
  // Runs after the cap, so for the plain helicopter a class cruise altitude above 12 would win
  // over it. The negated test also catches a NaN height, for which h <= mCruiseAltitude would be
  // false.
  if (mRaisesToCruise && !(h > mCruiseAltitude)) h = mCruiseAltitude;
  return h;
}

void KDUCHelicopter::ComputeSoundParameters(const KDUnit* inUnit, float& ioVolume, float& ioPan, float& ioPitch) {
  KDUnitClass::ComputeSoundParameters(inUnit, ioVolume, ioPan, ioPitch);
  // The base call has to come first, because the Doppler step works on the volume and pitch it
  // leaves behind.
  ioPitch = KDUCAirplane::ComputeDopplerPitch(inUnit != nullptr ? inUnit->mComplexUnit : nullptr, ioVolume, ioPitch);
}

void KDUCHelicopter::ComputeLoopSoundParameters(const KDUnit* inUnit, float& ioVolume, float& ioPan, float& ioPitch) {
  KDUnitClass::ComputeLoopSoundParameters(inUnit, ioVolume, ioPan, ioPitch);
  ioPitch = KDUCAirplane::ComputeDopplerPitch(inUnit != nullptr ? inUnit->mComplexUnit : nullptr, ioVolume, ioPitch);
}

void KDUCHelicopterPriest::ComputeSoundParameters(const KDUnit* inUnit, float& ioVolume, float& ioPan, float& ioPitch) {
  KDUCHelicopter::ComputeSoundParameters(inUnit, ioVolume, ioPan, ioPitch);
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  // Muting comes last so that the inherited steps cannot write a volume over it. Without a local
  // player the volume stays as computed.
  if (inUnit != nullptr && theLocal != nullptr && !KDIsUnitVisibleToPlayer(*inUnit, *theLocal, 1)) ioVolume = 0.0f;
}

void KDUCHelicopterPriest::ComputeLoopSoundParameters(const KDUnit* inUnit, float& ioVolume, float& ioPan,
                                                      float& ioPitch) {
  KDUCHelicopter::ComputeLoopSoundParameters(inUnit, ioVolume, ioPan, ioPitch);
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  if (inUnit != nullptr && theLocal != nullptr && !KDIsUnitVisibleToPlayer(*inUnit, *theLocal, 1)) ioVolume = 0.0f;
}

void KDUCHelicopter::InitUnit(KDUnit* inUnit) {
  KDUnitClass::InitUnit(inUnit);
  KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return;
  // It rises to its travel height over its own position.
  const GE3DPoint thePosition = theUnit->GetPosition();
  // Units standing below are left out here, so the starting height depends on the terrain alone.
  const float theHeight = GetTravelHeight(theUnit, UMVector3{thePosition.x, thePosition.y, thePosition.z}, false);
  UMMatrix theTransformation = theUnit->mModelTransformation;
  // Row 3 of the matrix holds the translation, so only z changes and the facing stays.
  theTransformation(3, 2) = theHeight;
  theUnit->SetTransformation(theTransformation, true);
  // This is the unit's own altitude; GetTravelHeight reads the class's field of the same name.
  theUnit->mCruiseAltitude = theHeight;
  theUnit->mAngularVelocity.mPitch = 0.0f;
}

void KDUCHelicopterPriest::InitUnit(KDUnit* inUnit) {
  // Read before the inherited set-up, which zeroes the pitch rate, and written back after it, so
  // the priest keeps the rate it came with.
  const float theRate = inUnit != nullptr && inUnit->mComplexUnit != nullptr ? inUnit->mComplexUnit->mAngularVelocity.mPitch : 0.0f;
  KDUCHelicopter::InitUnit(inUnit);
  if (inUnit != nullptr && inUnit->mComplexUnit != nullptr) inUnit->mComplexUnit->mAngularVelocity.mPitch = theRate;
}

KDUnitConditionFunction KDUCHelicopter::GetConditionFunction(int32_t inConditionID) {
  switch (inConditionID) {
    // These are condition ids, although the numbers equal the action ids kDying and
    // kPrepareToMove.
    case 6000: return DyingAnimationFinished;
    case 8000: return MovePreparationComplete;
    default: return KDUnitClass::GetConditionFunction(inConditionID);
  }
}

void KDUCHelicopter::UpdateUnit(KDUnit* inUnit) { RunLandUpdate(inUnit); }

// The priest's tick is its goals' and its actions' alone.
void KDUCHelicopterPriest::UpdateUnit(KDUnit*) {}

void KDUCHelicopter::RepathAroundObstacle(KDUnit* inUnit) {
  if (inUnit != nullptr && inUnit->mTile != nullptr) KDUnitClass::RepathAroundObstacle(inUnit);
}

bool KDUCHelicopter::AutoAcquireTarget(KDUnit* inUnit, KDUnitGoal* inGoal) {
  // Off the map tiles there is nothing to search from.
  if (inUnit == nullptr || inUnit->mTile == nullptr) return false;
  return KDUnitClass::AutoAcquireTarget(inUnit, inGoal);
}

void KDUCHelicopter::PlanMove(KDUnit* inUnit) {
  KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return;
  // Set before the goal is checked: a unit without a goal ends up halted with no waypoints, and
  // MovePreparationComplete stays false for it.
  theUnit->mPhysicsAction = kkdpaStoppedByCollision;
  theUnit->ClearWaypoints();
  KDUnitGoal* theGoal = theUnit->mCurrentGoal;
  if (theGoal == nullptr) return;
  GE3DPoint theTarget;
  theGoal->GetTargetPoint(theTarget);
  if (theGoal->mGoalType == kkdugtAttackUnit) {
    // The enemy's current position replaces the goal's own point when the target unit still
    // exists.
    if (const KDUnit* theEnemy = theGoal->GetTargetUnit()) theTarget = theEnemy->GetPosition();
  }
  // An explore goal's height is replaced by the class cruise altitude before the route is laid.
  if (theGoal->mGoalType == kkdugtExplore) theTarget.z = mCruiseAltitude;
  const GE3DPoint thePosition = theUnit->GetPosition();
  AddWaypointsAlongLine(theUnit, UMVector3{thePosition.x, thePosition.y, thePosition.z},
                        UMVector3{theTarget.x, theTarget.y, theTarget.z}, false, false);
  theUnit->mPhysicsAction = kkdpaMove;
  theUnit->PlayAnimation(kFlightAnimation, -1, 0, false);
}

void KDUCHelicopter::DispatchAction(KDUnit* inUnit) {
  KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return;
  switch (theUnit->mActionID) {
    case kIdle:
      KDUnitClass::DispatchAction(theUnit);
      // Played after the base handling, so the flight animation is the last one requested.
      theUnit->PlayAnimation(kFlightAnimation, -1, 0, false);
      return;
    case kDying:
      theUnit->mPhysicsAction = kkdpaDeath;
      // The virtual call picks slot 4 for the plain helicopter and the flight slot 13 for the
      // priest.
      theUnit->PlayAnimation(GetDyingAnimation(), -1, 0, false);
      theUnit->ClearWaypoints();
      return;
    case kPrepareToMove: PlanMove(theUnit); return;
    case kStop:
      theUnit->mPhysicsAction = kkdpaCoast;
      theUnit->PlayAnimation(kFlightAnimation, -1, 0, false);
      return;
    default: KDUnitClass::DispatchAction(theUnit); return;
  }
}
