// Airplanes and flying animals: flight height, sound, flight time and the
// turn decision of each tick, the reached-waypoint tests, and the launches,
// approaches and the way off the map.
#include "kadrel/units/KDUCAirplane.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/u/U2DPoint.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDAirTrafficControl.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitConversion.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitSound.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

/// No aircraft flies higher above the map's zero.
constexpr float kHighestFlight = 12.0f;
/// Class flag of obstacles that stand tall under a flight.
constexpr uint32_t kTallObstacleFlag = 26;
// A distance of 2.5, squared to match GetDistanceSquared3D.
constexpr float kNearUnitSquared = 6.25f;
constexpr float kSimpleObstacleHeight = 0.95f;
constexpr int32_t kDying = 6000;
constexpr int32_t kIdle = 5000;
constexpr int32_t kCircle = 1008;
constexpr int32_t kWaitForLandingClearance = 1009;
constexpr int32_t kCircleAirtrafficController = 1022;
constexpr int32_t kFaceEnemyUnit = 2012;
constexpr int32_t kStraight = 5;
// Compared with the class's mAirTrafficIndex when a braking aircraft nears its waypoint.
constexpr int32_t kCarrierKind = 2;

KDComplexUnit* Complex(KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }
const KDComplexUnit* Complex(const KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }

// Rounds to the nearest tile, as tiles are centred on whole coordinates. The floor keeps this
// right below zero, where a plain cast would go toward zero: -0.8 gives -1.
int32_t TileOf(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }

/// The highest corner of a tile; false off the map.
bool HighestCorner(int32_t inX, int32_t inY, float& outHeight) {
  // The tile test comes before the mesh is read, so heights are asked only for corners of existing
  // tiles.
  if (gWorld.mMap == nullptr || gWorld.mMap->GetTile(inX, inY) == nullptr) return false;
  const GETerrainMesh& theMesh = gWorld.mMap->GetTerrainMesh();
  outHeight = std::max(std::max(theMesh.GetZ(inX, inY), theMesh.GetZ(inX + 1, inY)),
                       std::max(theMesh.GetZ(inX, inY + 1), theMesh.GetZ(inX + 1, inY + 1)));
  return true;
}

bool IsAttackGoal(const KDUnitGoal* inGoal) {
  return inGoal != nullptr && (inGoal->mGoalType == kkdugtAttackUnit || inGoal->mGoalType == kkdugtAttackGround);
}

}  // namespace

// ------------------------------------------------------------- geometry
bool KDUCAirplane::CanAct(const KDUnit*) { return true; }

float KDUCAirplane::GetTurnRadius(const KDComplexUnit* inUnit) {
  // A class that cannot turn circles on no radius at all: the radius is 0,
  // never infinite or undefined.
  const float theRate = inUnit->GetMaxAngularVelocity();
  // Written as a negated comparison so that a rate that is not a number also ends here. A speed of
  // 2 at a rate of 0.5 gives a radius of 4.
  if (!(theRate > 0.0f)) return 0.0f;
  const float theRadius = inUnit->mVelocity / theRate;
  return std::isfinite(theRadius) ? theRadius : 0.0f;
}

KDAirTrafficControl* KDUCAirplane::GetControl(const KDComplexUnit* inUnit) {
  const KDPlayer* theOwner = inUnit != nullptr ? inUnit->GetOwner() : nullptr;
  // Null without an owner, so callers must test the result, as InitUnit does.
  return theOwner != nullptr ? theOwner->GetAirTrafficControl(KDGetAirplaneKind(inUnit)) : nullptr;
}

float KDUCAirplane::GetTravelHeight(const KDUnit* inUnit, const UMVector3& inPoint, bool inAvoidUnits) {
  const KDComplexUnit* theUnit = Complex(inUnit);
  float h = inPoint.z;
  if (theUnit == nullptr || gWorld.mMap == nullptr) return std::min(h, kHighestFlight);
  const RTSTile* thePointTile = gWorld.mMap->GetTile(TileOf(inPoint.x), TileOf(inPoint.y));
  const float theGround = thePointTile != nullptr ? thePointTile->GetElevation() : -1.0f;
  // The clearance the point has over its own ground, to be kept over every tile on the way. A
  // point at 6 over ground at 2 has 4, so a tile with its highest corner at 3 raises the flight to
  // 7. Off the map, or over ground below zero, the whole height counts as clearance.
  const float c = theGround >= 0.0f ? inPoint.z - theGround : inPoint.z;
  std::vector<U2DPoint> theTiles;
  const GE3DPoint thePosition = theUnit->GetPosition();
  // In a turn the aircraft does not follow the line to the point, so the tiles under its turning
  // circle are looked at instead.
  if (theUnit->mPhysicsOrder == 0 || theUnit->mPhysicsOrder == 1) {
    const float r = GetTurnRadius(theUnit);
    const float theSide = theUnit->mPhysicsOrder == 1 ? -r : r;
    // The centre lies one radius to the side in the unit's own space; the model transformation
    // carries it into the world.
    const UMVector3 theCentre = UMVec3TransformCoord(UMVector3{theSide, 0.0f, 0.0f}, theUnit->mModelTransformation);
    // Two tiles more than the radius, so that ground just outside the circle counts too.
    const float theReach = r + 2.0f;
    for (int32_t x = TileOf(theCentre.x - theReach); x <= TileOf(theCentre.x + theReach); ++x) {
      for (int32_t y = TileOf(theCentre.y - theReach); y <= TileOf(theCentre.y + theReach); ++y) {
        const float dx = static_cast<float>(x) - theCentre.x, dy = static_cast<float>(y) - theCentre.y;
        // Drops the corners of the box, leaving the tiles within reach of the centre.
        if (dx * dx + dy * dy <= theReach * theReach) theTiles.push_back(U2DPoint{x, y});
      }
    }
  } else {
    KDGetTileLine(U2DPoint{theUnit->mTileX, theUnit->mTileY}, U2DPoint{TileOf(inPoint.x), TileOf(inPoint.y)}, theTiles,
                  true, true);
  }
  const bool theAnimal = mKind == 28;
  for (const U2DPoint& theTile : theTiles) {
    float theCorner = 0.0f;
    // Skips tiles off the map, which also ensures that GetTile below gives a tile whose unit list
    // can be read.
    if (!HighestCorner(theTile.mX, theTile.mY, theCorner)) continue;
    h = std::max(h, theCorner + c);
    if (!inAvoidUnits) continue;
    for (const RTSTUnitList* theNode = gWorld.mMap->GetTile(theTile.mX, theTile.mY)->GetUnitList(); theNode != nullptr;
         theNode = theNode->mNext) {
      const auto* theOther = dynamic_cast<const KDUnit*>(theNode->mUnit);
      if (theOther == nullptr || theOther == inUnit || theOther->mUnitClass == nullptr) continue;
      if (theAnimal) {
        // An animal rises over every unit below that does not move in the air, at whatever
        // distance.
        if ((theOther->mUnitClass->mMovementDomain & kkdmdAir) == 0) h = std::max(h, KDGetUnitModelHeight(*theOther) + 0.2f);
      } else if (theOther->mComplexUnit != nullptr) {
        // An airplane minds complex units only when they are within 2.5 of its present position,
        // height included, even if they stand further along the way.
        if (theOther->GetDistanceSquared3D(thePosition) <= kNearUnitSquared) {
          h = std::max(h, KDGetUnitModelHeight(*theOther) + 0.2f);
        }
      } else if (theOther->mUnitClass->TestFlag(kTallObstacleFlag)) {
        // Units without a complex part count by their class flag alone and share one fixed height.
        h = std::max(h, kSimpleObstacleHeight);
      }
    }
  }
  // The limit comes last and wins over terrain and units, so over very high ground the clearance
  // shrinks.
  return std::min(h, kHighestFlight);
}

// ---------------------------------------------------------------- sound
float KDUCAirplane::ComputeDopplerPitch(const KDComplexUnit* inUnit, float inVolume, float inPitch) {
  // Starts as the given pitch, which is what a silent or null unit gets back.
  float thePitch = inPitch;
  if (inUnit != nullptr && inVolume > 0.0f) KDGetDopplerFactor(*inUnit, inVolume, thePitch);
  return thePitch;
}

void KDUCAirplane::ComputeSoundParameters(const KDUnit* inUnit, float& ioVolume, float& ioPan, float& ioPitch) {
  KDUnitClass::ComputeSoundParameters(inUnit, ioVolume, ioPan, ioPitch);
  const KDComplexUnit* theUnit = Complex(inUnit);
  if (theUnit == nullptr) return;
  ioPitch = ComputeDopplerPitch(theUnit, ioVolume, ioPitch);
  // The altitude test also guards the division below. Animals of kind 28 fall without this effect.
  if (mKind != 28 && theUnit->mActionID == kDying && theUnit->mCruiseAltitude > 0.0f) {
    // A falling plane screams louder and higher as it nears the ground.
    const float q = theUnit->GetPosition().z / theUnit->mCruiseAltitude;
    // At cruise altitude q is 1 and both factors are 1. Halfway down they are 1.15 for pitch and
    // 1.25 for volume, at the ground 1.3 and 1.5, with the volume held to 1.
    ioPitch *= 1.3f - 0.3f * q;
    ioVolume = std::clamp(ioVolume * (1.5f - 0.5f * q), 0.0f, 1.0f);
  }
}

void KDUCAirplane::ComputeLoopSoundParameters(const KDUnit* inUnit, float& ioVolume, float& ioPan, float& ioPitch) {
  KDUnitClass::ComputeLoopSoundParameters(inUnit, ioVolume, ioPan, ioPitch);
  ioPitch = ComputeDopplerPitch(Complex(inUnit), ioVolume, ioPitch);
}

// ------------------------------------------------------------ lifecycle
void KDUCAirplane::InitUnit(KDUnit* inUnit) {
  KDUnitClass::InitUnit(inUnit);
  KDComplexUnit* theUnit = Complex(inUnit);
  if (theUnit == nullptr) return;
  // The new aircraft's weight is counted with its owner's control for its kind; without such a
  // control nothing is counted.
  if (KDAirTrafficControl* theControl = GetControl(theUnit)) theControl->AddUsedWeight(KDGetAircraftWeight(theUnit));
  theUnit->mCruiseAltitude = 0.0f;
}

void KDUCAirplane::StopUnit(KDUnit* inUnit) {
  KDComplexUnit* theUnit = Complex(inUnit);
  if (theUnit == nullptr) return;
  // An idle aircraft stays idle and any other starts circling. The action must be set first
  // because DispatchAction switches on it; being virtual, that call reaches an animal's own
  // version.
  theUnit->SetAction(theUnit->mActionID == kIdle ? kIdle : kCircle);
  DispatchAction(theUnit);
}

bool KDUCAirplane::HasReachedWaypoint(const KDUnit* inUnit, float inSpeed) {
  const KDComplexUnit* theUnit = Complex(inUnit);
  GE3DPoint theWaypoint;
  if (theUnit == nullptr || theUnit->GetCurrentWaypoint(theWaypoint) != keseOK) return false;
  const GE3DPoint thePosition = theUnit->GetPosition();
  const float dx = theWaypoint.x - thePosition.x, dy = theWaypoint.y - thePosition.y;
  const float theSquared = dx * dx + dy * dy;
  if (theUnit->mActionID != 1014) return theSquared <= std::ceil(GetTurnRadius(theUnit));
  // While braking, waypoints before the last, and all of them for the carrier kind, count as
  // reached within half a tile.
  if (theUnit->mWaypoints.size() > 1 || mContainerValues.mAirTrafficIndex == kCarrierKind) return theSquared <= 0.25f;
  // The last braking waypoint is a matter of speed alone: the aircraft has arrived once it has all
  // but stopped.
  return inSpeed <= 0.05f;
}

// ------------------------------------------------------------ each tick
int32_t KDUCAirplane::ChooseTurnDirection(const KDComplexUnit* inUnit) const {
  GE3DPoint theTarget;
  // The current waypoint comes first; the goal is asked only when there is none. Without a usable
  // target the aircraft flies straight.
  if (inUnit->GetCurrentWaypoint(theTarget) != keseOK) {
    const KDUnitGoal* theGoal = inUnit->mCurrentGoal;
    if (theGoal == nullptr) return kStraight;
    switch (theGoal->mGoalType) {
      case kkdugtLocation:
      case kkdugtAttackGround:
      case kkdugtExplore: theGoal->GetTargetPoint(theTarget); break;
      case kkdugtAttackUnit: {
        const KDUnit* theEnemy = theGoal->GetTargetUnit();
        if (theEnemy == nullptr) return kStraight;
        // A unit without a complex part is placed by its tile. The height of 0 does no harm, as
        // the turn is worked out flat.
        theTarget = theEnemy->mComplexUnit != nullptr
                        ? theEnemy->GetPosition()
                        : GE3DPoint{static_cast<float>(theEnemy->mTileX), static_cast<float>(theEnemy->mTileY), 0.0f};
        break;
      }
      default: return kStraight;
    }
  }
  // The target in the aircraft's own frame.
  const float r = GetTurnRadius(inUnit);
  const float theYaw = inUnit->mOrientation.mYaw;
  const GE3DPoint thePosition = inUnit->GetPosition();
  // Turns the offset by the yaw, so that the tests below need no heading. At yaw 0 ahead is +y,
  // and a target at offset (1, 1) stays at x 1, y 1.
  const float dx = theTarget.x - thePosition.x, dy = theTarget.y - thePosition.y;
  const float c = UMFastCosFullFunction(theYaw), s = UMFastSinFullFunction(theYaw);
  const float x = dx * c + dy * s;    // to the right
  const float y = -dx * s + dy * c;   // ahead
  const auto theWithin = [&](float inX, float inY) {
    return (x - inX) * (x - inX) + (y - inY) * (y - inY) <= r * r;
  };
  // Tests three circles of the turning radius: one to each side and one behind. With radius 2, a
  // target at (1, 1) lies in the right one and gives 1, while one at (0, 5) lies in none and gives
  // straight flight. A target dead astern within the rear circle has x 0 and also gives 1.
  if (theWithin(-r, 0.0f) || theWithin(r, 0.0f) || theWithin(0.0f, -r)) return x >= 0.0f ? 1 : 0;
  return kStraight;
}

void KDUCAirplane::UpdateFlightTime(KDComplexUnit* inUnit) {
  const int32_t theTick = static_cast<int32_t>(gSimulationSeam.mTickLength);
  // Taken before the countdown, so that the gate below can tell whether this tick passed a whole
  // second.
  const int32_t theBefore = inUnit->mFlightTime;
  const KDPlayer* theOwner = inUnit->GetOwner();
  const bool theAnimal = mKind == 28;
  // Nature's aircraft, idle ones and all during a cinematic keep their time.
  const bool theCounts = inUnit->mActionID != kIdle && !gWorld.mCinematic &&
                         (theAnimal || (theOwner != nullptr && theOwner->GetNumber() != 0));
  // Stops at 0 and does not go negative.
  if (theCounts) inUnit->mFlightTime = std::max(0, inUnit->mFlightTime - theTick);
  const int32_t theAction = inUnit->mActionID;
  // These actions keep the physics order they have; only the flight time runs on.
  if (theAction == kCircle || theAction == kWaitForLandingClearance || theAction == kCircleAirtrafficController) return;
  // The whole-second gate: turns change on whole seconds only.
  const bool G = inUnit->mFlightTime / 1000 == theBefore / 1000 && inUnit->mFlightTime != 0;
  const int32_t h = ChooseTurnDirection(inUnit);
  int32_t& theOrder = inUnit->mPhysicsOrder;
  const bool theAttack = IsAttackGoal(inUnit->mCurrentGoal);
  const bool theFacing = theAction == kFaceEnemyUnit;
  if (theAnimal) {
    // An animal leaves a turn for straight flight at once; starting a turn or changing sides waits
    // for the gate.
    if ((theOrder == 0 || theOrder == 1) && h == kStraight) {
      theOrder = kStraight;
    } else if (h != theOrder && !G) {
      theOrder = h;
    }
    return;
  }
  if (theOrder == kStraight) {
    // An airplane starts a turn at once, except when facing its enemy under an attack goal, where
    // it waits for the gate so that it does not waver between turning and straight flight.
    if (h != kStraight && !(theAttack && theFacing && G)) theOrder = h;
  } else if (h == kStraight) {
    // Leaving a turn follows the same rule as starting one.
    if (!(theAttack && theFacing && G)) theOrder = kStraight;
  } else if (h != theOrder && !theFacing && !G) {
    // Changing from one side to the other is stricter: it waits for the gate and does not happen
    // at all while facing an enemy.
    theOrder = h;
  }
}

void KDUCAirplane::UpdateUnit(KDUnit* inUnit) {
  KDComplexUnit* theUnit = Complex(inUnit);
  if (theUnit == nullptr) return;
  // Comes first, so that the update below runs with this tick's flight time and turn decision.
  UpdateFlightTime(theUnit);
  RunLandUpdate(theUnit);
}
