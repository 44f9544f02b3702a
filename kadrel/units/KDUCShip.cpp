// Ships, converting ships, submarines and sea animals: their placement on or
// under the water, creation, reached-waypoint tests, path thinning and
// swimming depths, dying and the sinking conditions, and their per-tick
// steps. Simulation thread, world lock.
#include "kadrel/units/KDUCShip.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

// Matched against the class ID in UpdateUnit: this one type runs only the rotting steps and skips
// the shared moving update.
constexpr int32_t kShipRotOnlyType = 315;
constexpr int32_t kShipSeaAnimalShallowType = 661;
constexpr uint16_t kShipBlocked = 8;
// At or below this speed a unit counts as arrived wherever it is, so a stopped one does not hold
// on to its waypoint.
constexpr float kShipStillSpeed = 0.05f;
constexpr int32_t kShipDyingAnimation = 3;
constexpr float kShipTileYaw = 3.1415927f;
/// A rotting cargo loses one unit this often, ms.
constexpr int32_t kShipResourceRotPeriod = 4000;

// Passes null through, so callers need a single test for both a null unit and a unit without a
// complex part. The result is mutable even from a const unit.
KDComplexUnit* ShipComplexOf(const KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }

/// The highest point of the unit's model box as it stands now.
float ShipModelTop(const KDComplexUnit& inUnit, float& outBoxHeight) {
  const KDUnitClass* theClass = inUnit.mUnitClass;
  // A scale of zero or less counts as 1, so an unset scale does not flatten the box.
  const float theScale = inUnit.mModelScale > 0.0f ? inUnit.mModelScale : 1.0f;
  const float hx = theClass != nullptr ? theClass->mExtent[0] * 0.5f * theScale : 0.0f;
  const float hy = theClass != nullptr ? theClass->mExtent[1] * 0.5f * theScale : 0.0f;
  const float h = theClass != nullptr ? theClass->mExtent[2] * theScale : 0.0f;
  const UMMatrix& t = inUnit.mModelTransformation;
  float theTop = -1.0e30f;
  for (const float z : {0.0f, h}) {
    for (const float y : {-hy, hy}) {
      // The box is centred in x and y and stands on its origin, so z runs from 0 to h. Column 2 of
      // the matrix gives each corner's world height and t(3, 2) the origin's, which keeps the
      // result right for a rolled or pitched wreck. With no class all corners fall on the origin.
      for (const float x : {-hx, hx}) theTop = std::max(theTop, x * t(0, 2) + y * t(1, 2) + z * t(2, 2) + t(3, 2));
    }
  }
  // This is the scaled height of the upright box and does not change as the wreck tilts.
  outBoxHeight = h;
  return theTop;
}

/// The wreck lies deeper than a quarter of its box under its tile's ground.
bool ShipSunkUnderGround(KDUnit* inUnit, void*) {
  const KDComplexUnit* theUnit = ShipComplexOf(inUnit);
  if (theUnit == nullptr) return false;
  float theHeight = 0.0f;
  const float theTop = ShipModelTop(*theUnit, theHeight);
  const float theGround = theUnit->mTile != nullptr ? theUnit->mTile->GetElevation() : 0.0f;
  // With ground at -2 and a box 4 high, the top has to drop below -3 before the condition holds. A
  // unit with no tile is measured against height 0.
  return theTop < theGround - 0.25f * theHeight;
}

/// The converting ship's wreck is gone once its box is under the water.
bool ShipSunkUnderWater(KDUnit* inUnit, void*) {
  const KDComplexUnit* theUnit = ShipComplexOf(inUnit);
  if (theUnit == nullptr) return false;
  float theHeight = 0.0f;
  return ShipModelTop(*theUnit, theHeight) < 0.0f;
}

/// The submerged wreck has reached the sea floor.
bool ShipOnSeaFloor(KDUnit* inUnit, void*) {
  const KDComplexUnit* theUnit = ShipComplexOf(inUnit);
  if (theUnit == nullptr) return false;
  const GE3DPoint thePosition = theUnit->GetPosition();
  // Tests the unit's origin, not its box, and strictly: a wreck lying exactly at floor height has
  // not arrived yet.
  return KDUCSubmergedNaval::GetFloorHeight(thePosition.x, thePosition.y) > thePosition.z;
}

/// The moving kinds' steps; the submerged kinds leave out the healer step.
void ShipRunCommonUpdate(KDUnitClass& inClass, KDUnit* inUnit) { inClass.RunLandUpdate(inUnit); }

/// A unit of the class at the point, its height as given, facing inYaw.
KDUnit* ShipMakeAt(KDUnitClass& inClass, KDPlayer* inOwner, const GE3DPoint& inPoint, float inYaw) {
  return inClass.MakeUnit(inOwner, inPoint, inYaw, false);
}

// Each call takes one value from the synchronized generator, so adding, dropping or reordering
// calls shifts the values of every later draw.
float ShipDraw() {
  float theDraw = 0.0f;
  KDDrawSynchronizedRandom(theDraw);
  return theDraw;
}

}  // namespace

// ------------------------------------------------------------ surface ships

void KDUCNaval::AdjustPlacementHeight(UMVector3& ioPoint) { ioPoint.z = std::max(ioPoint.z, 0.0f); }

void KDUCNaval::AdjustTargetPoint(KDUnit*, UMVector3& ioPoint) { ioPoint.z = 0.0f; }

bool KDUCNaval::CanAct(const KDUnit*) { return true; }

KDUnit* KDUCNaval::CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation) {
  const float theYaw = KDComplexUnit::GetOrientationOf(inTransformation).mYaw;
  // Only x, y and the yaw survive from the transformation; its height, pitch and roll are dropped
  // so the ship starts level on the water plane.
  return ShipMakeAt(*this, inOwner, GE3DPoint{inTransformation(3, 0), inTransformation(3, 1), 0.0f}, theYaw);
}

// The yaw argument is ignored: units made by tile face kShipTileYaw.
KDUnit* KDUCNaval::CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float) {
  float theX = 0.0f, theY = 0.0f;
  GetTileCenter(inTileX, inTileY, theX, theY);
  return ShipMakeAt(*this, inOwner, GE3DPoint{theX, theY, 0.0f}, kShipTileYaw);
}

// Static and free of class data, because the submerged class does not derive from this one and
// calls it for its own dying step.
void KDUCNaval::StartSinking(KDUnit* inUnit) {
  KDComplexUnit* theUnit = ShipComplexOf(inUnit);
  if (theUnit == nullptr) return;
  theUnit->mPhysicsAction = kkdpaDeath;
  theUnit->mAngularVelocity = KDOrientation{};
  theUnit->SetCurrentSpeed(0.0f);
  theUnit->PlayAnimation(kShipDyingAnimation, -1, 0, false);
  theUnit->ClearWaypoints();
}

void KDUCNaval::DispatchAction(KDUnit* inUnit) {
  const KDComplexUnit* theUnit = ShipComplexOf(inUnit);
  // Dying is handled here in full and never reaches the base dispatch; all other actions go there
  // unchanged.
  if (theUnit != nullptr && theUnit->mAction != nullptr && theUnit->mActionID == kkdaidDying) {
    StartSinking(inUnit);
    return;
  }
  KDUnitClass::DispatchAction(inUnit);
}

void KDUCNaval::InitUnit(KDUnit* inUnit) {
  KDUnitClass::InitUnit(inUnit);
  KDComplexUnit* theUnit = ShipComplexOf(inUnit);
  if (theUnit == nullptr) return;
  const GE3DPoint theAt = theUnit->GetPosition();
  const float theYaw = KDComplexUnit::GetOrientationOf(theUnit->mModelTransformation).mYaw;
  // Runs after the base set-up so that it overrides whatever height and tilt that left; position
  // and yaw are kept.
  theUnit->SetTransformation(KDPhysicsModel::MakeTransformation(theYaw, 0.0f, 0.0f, GE3DPoint{theAt.x, theAt.y, 0.0f}),
                             true);
  theUnit->mResourceType = mResourceType;
  // A class without a resource type leaves the unit's amount as the base set-up left it.
  if (mResourceType != 0) theUnit->mResourceAmount = mResourceAmount;
}

bool KDUCNaval::ShipHasReachedWaypoint(const KDUnitClass& inClass, const KDUnit* inUnit, float inSpeed) {
  const KDComplexUnit* theUnit = ShipComplexOf(inUnit);
  if (theUnit == nullptr) return false;
  // Tested before the waypoints, so a blocked or nearly still ship reports true even with an empty
  // path.
  if (theUnit->mCollisionState == kShipBlocked || inSpeed <= kShipStillSpeed) return true;
  if (theUnit->mWaypoints.empty()) return false;
  const GE3DPoint& theWaypoint = theUnit->mWaypoints.front().mPoint;
  // Coordinates round half up to a tile: 12.4 matches tile 12, 12.5 matches tile 13.
  if (KDRoundHalfUp(theWaypoint.x) != theUnit->mTileX || KDRoundHalfUp(theWaypoint.y) != theUnit->mTileY) return false;
  const float theArrivalSpeed = inClass.mExtent[4];
  // On the last waypoint, a class with an arrival speed under 2 must slow to kShipStillSpeed
  // unless more orders wait. At speed 1.2 and arrival speed 1.5, the ship has reached an
  // intermediate waypoint but not a final one.
  if (theUnit->mWaypoints.size() < 2 && theArrivalSpeed < 2.0f) {
    // Only a move with more orders behind it passes its last waypoint at speed.
    const KDUnitGoal* theGoal = theUnit->mCurrentGoal;
    const bool theMoreOrders = theGoal != nullptr && theGoal->mGoalType == kkdugtLocation &&
                               !theUnit->mGoalQueues.empty() && theUnit->mGoalQueues[0].GetCount() > 1;
    if (!theMoreOrders) return false;
  }
  return inSpeed <= theArrivalSpeed;
}

bool KDUCNaval::HasReachedWaypoint(const KDUnit* inUnit, float inSpeed) {
  return ShipHasReachedWaypoint(*this, inUnit, inSpeed);
}

KDUnitConditionFunction KDUCNaval::GetConditionFunction(int32_t inConditionID) {
  const KDUnitConditionFunction theOwn = KDFindNavalCondition(inConditionID);
  return theOwn != nullptr ? theOwn : KDUnitClass::GetConditionFunction(inConditionID);
}

void KDUCNaval::UpdateUnit(KDUnit* inUnit) {
  KDComplexUnit* theUnit = ShipComplexOf(inUnit);
  if (theUnit == nullptr) return;
  if (mClassID != kShipRotOnlyType) {
    ShipRunCommonUpdate(*this, inUnit);
    return;
  }
  // The same mRottingTime counts up while cargo rots and down to 0 while the unit itself rots.
  const int32_t theTick = static_cast<int32_t>(gSimulationSeam.mTickLength);
  if (theUnit->mActionID == kkdaidResourcesRotting) {
    // The cargo rots away one unit per period.
    theUnit->mRottingTime += theTick;
    // A loop rather than a single test, so a long tick loses several units: 3900 ms plus a tick of
    // 4200 makes 8100, which costs two units and carries 100 ms over.
    while (theUnit->mRottingTime >= kShipResourceRotPeriod && theUnit->mResourceAmount > 0) {
      theUnit->mRottingTime -= kShipResourceRotPeriod;
      --theUnit->mResourceAmount;
    }
  } else if (theUnit->mActionID == kkdaidUnitRotting) {
    theUnit->mRottingTime = std::max(theUnit->mRottingTime - theTick, 0);
  }
}

void KDUCNaval::ThinPath(const KDUnitClass& inClass, KDUnit* inUnit) {
  KDComplexUnit* theUnit = ShipComplexOf(inUnit);
  if (theUnit == nullptr || theUnit->mWaypoints.size() < 3) return;
  // The minimum of 1 also keeps the modulo below from dividing by zero. A rate of 2.6 gives step
  // 3, so eight waypoints keep indices 0, 3, 6 and 7.
  const auto theStep = static_cast<size_t>(std::max(1L, std::lround(inClass.GetScaledRate(true))));
  std::deque<KDWaypoint> theKept;
  const size_t theLast = theUnit->mWaypoints.size() - 1;
  for (size_t i = 0; i <= theLast; ++i) {
    if (i == 0 || i == theLast || i % theStep == 0) theKept.push_back(theUnit->mWaypoints[i]);
  }
  theUnit->mWaypoints = std::move(theKept);
}

// ---------------------------------------------------------- converting ships

void KDUCNavalPriest::RefinePath(KDUnit* inUnit) {
  // Thinning comes first, so the base refinement works on the reduced path.
  ThinPath(*this, inUnit);
  KDUnitClass::RefinePath(inUnit);
}

KDUnitConditionFunction KDUCNavalPriest::GetConditionFunction(int32_t inConditionID) {
  const KDUnitConditionFunction theOwn = KDFindNavalPriestCondition(inConditionID);
  // Falls back to the base class directly, passing over the surface ship's own lookup.
  return theOwn != nullptr ? theOwn : KDUnitClass::GetConditionFunction(inConditionID);
}

// --------------------------------------------------------------- submarines

float KDUCSubmergedNaval::GetFloorHeight(float inX, float inY) {
  if (gWorld.mMap == nullptr) return 0.0f;
  const float theFloor = gWorld.GetGroundPoint(GE3DPoint{inX, inY, 0.0f}).z;
  // A ground height that is not finite becomes 0, so it cannot spread into the max and min calls
  // that use the floor.
  return std::isfinite(theFloor) ? theFloor : 0.0f;
}

void KDUCSubmergedNaval::AdjustPlacementHeight(UMVector3& ioPoint) {
  ioPoint.z = std::max(ioPoint.z, GetFloorHeight(ioPoint.x, ioPoint.y));
}

void KDUCSubmergedNaval::AdjustTargetPoint(KDUnit*, UMVector3& ioPoint) {
  // With a cruise altitude of 2, a floor at -5 gives -2, while a floor at -1.5 gives -1.5. The
  // incoming height is ignored.
  ioPoint.z = std::max(-mCruiseAltitude, GetFloorHeight(ioPoint.x, ioPoint.y));
}

void KDUCSubmergedNaval::RefinePath(KDUnit* inUnit) {
  KDUCNaval::ThinPath(*this, inUnit);
  KDUnitClass::RefinePath(inUnit);
}

bool KDUCSubmergedNaval::CanAct(const KDUnit*) { return true; }

KDUnit* KDUCSubmergedNaval::CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation) {
  UMVector3 thePoint{inTransformation(3, 0), inTransformation(3, 1), inTransformation(3, 2)};
  // Only raises the point: a height above the floor is kept as given, with no upper limit at the
  // water plane.
  AdjustPlacementHeight(thePoint);
  const float theYaw = KDComplexUnit::GetOrientationOf(inTransformation).mYaw;
  return ShipMakeAt(*this, inOwner, GE3DPoint{thePoint.x, thePoint.y, thePoint.z}, theYaw);
}

KDUnit* KDUCSubmergedNaval::CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float) {
  float theX = 0.0f, theY = 0.0f;
  GetTileCenter(inTileX, inTileY, theX, theY);
  UMVector3 thePoint{theX, theY, GetFloorHeight(theX, theY)};
  AdjustPlacementHeight(thePoint);
  return ShipMakeAt(*this, inOwner, GE3DPoint{thePoint.x, thePoint.y, thePoint.z}, kShipTileYaw);
}

void KDUCSubmergedNaval::DispatchAction(KDUnit* inUnit) {
  const KDComplexUnit* theUnit = ShipComplexOf(inUnit);
  if (theUnit != nullptr && theUnit->mAction != nullptr && theUnit->mActionID == kkdaidDying) {
    KDUCNaval::StartSinking(inUnit);
    return;
  }
  KDUnitClass::DispatchAction(inUnit);
}

bool KDUCSubmergedNaval::HasReachedWaypoint(const KDUnit* inUnit, float inSpeed) {
  return KDUCNaval::ShipHasReachedWaypoint(*this, inUnit, inSpeed);
}

KDUnitConditionFunction KDUCSubmergedNaval::GetConditionFunction(int32_t inConditionID) {
  const KDUnitConditionFunction theOwn = KDFindSubmergedCondition(inConditionID);
  return theOwn != nullptr ? theOwn : KDUnitClass::GetConditionFunction(inConditionID);
}

void KDUCSubmergedNaval::UpdateUnit(KDUnit* inUnit) { ShipRunCommonUpdate(*this, inUnit); }

// ---------------------------------------------------------------- sea animals

void KDUCSeaAnimal::RefinePath(KDUnit* inUnit) {
  KDComplexUnit* theUnit = ShipComplexOf(inUnit);
  if (theUnit == nullptr || theUnit->mWaypoints.empty()) return;
  const bool theShallow = mClassID == kShipSeaAnimalShallowType;
  const float theCeiling = theShallow ? -0.1f : -0.6f;
  float theHeight = theUnit->GetPosition().z;
  const size_t theCount = theUnit->mWaypoints.size();
  // The height carries over from one waypoint to the next, starting at the unit's present depth
  // and the last waypoint. The direction therefore shapes the path as well as the draw order.
  for (size_t k = theCount; k-- > 0;) {
    GE3DPoint& thePoint = theUnit->mWaypoints[k].mPoint;
    const float theFloor = GetFloorHeight(thePoint.x, thePoint.y);
    // With a floor at -4 and a draw of 0.5 the factor is 0.455 and the target -1.82; the target is
    // never shallower than -0.6.
    float theTarget = std::min(theFloor * (0.1f + 0.71f * ShipDraw()), -0.6f);
    const bool theInner = k != 0 && k != theCount - 1;
    // The draws here depend on the branch: only inner waypoints of the shallow type take the test
    // draw, and a further one follows only when that is under 0.35.
    if (theShallow && theInner && ShipDraw() < 0.35f) theTarget = theFloor * (0.45f + 0.4f * ShipDraw());
    const float theStep = 0.2f + ShipDraw() * (theShallow ? 1.0f : 0.28f);
    // The target sets only the direction; the height moves one drawn step and may pass it. From -1
    // toward -1.82, a draw of 0.5 gives other types a step of 0.34 and a height of -1.34.
    theHeight = theTarget <= theHeight ? theHeight - theStep : theHeight + theStep;
    // Never out of the water nor onto the floor.
    theHeight = std::max(std::min(theHeight, theCeiling), theFloor + 0.09f);
    // The limited height is stored and is also the start for the next waypoint. The floor limit is
    // applied last, so over a floor at -0.3 the result is -0.21, above the -0.6 ceiling.
    thePoint.z = theHeight;
  }
}

// ------------------------------------------------------------- conditions

KDUnitConditionFunction KDFindNavalCondition(int32_t inConditionID) {
  // Null for any other ID tells the caller to ask the base class.
  return inConditionID == kkdaidDying ? &ShipSunkUnderGround : nullptr;
}

KDUnitConditionFunction KDFindNavalPriestCondition(int32_t inConditionID) {
  return inConditionID == kkdaidDying ? &ShipSunkUnderWater : nullptr;
}

KDUnitConditionFunction KDFindSubmergedCondition(int32_t inConditionID) {
  // Submerged wrecks end on touching the floor, whereas surface wrecks must sink well into it.
  return inConditionID == kkdaidDying ? &ShipOnSeaFloor : nullptr;
}
