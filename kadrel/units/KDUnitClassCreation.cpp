// The unit class's four ways of making a unit: at a tile, at a point, with
// a whole transformation, and at the origin. Each new unit is set up by its
// class, counted, and queued for the world's unit list and its owner, who
// take it at the tick's next settling step. Simulation thread, world lock.
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kNonBuildingTileYaw = 3.1415927f;
constexpr int32_t kFixedYawClassA = 359;
constexpr int32_t kFixedYawClassB = 1781;
constexpr int32_t kEventCreated = 6;
constexpr int32_t kEventCreatedOnMap = 29;
constexpr int32_t kEventTransformed = 122;

}  // namespace

float KDUnitClass::DrawBuildingYawOffset() {
  if (mRandomYawRange == 0) return 0.0f;
  return static_cast<float>(KDSynchronizedRandomInt(-mRandomYawRange, mRandomYawRange)) * kDegreesToRadians;
}

KDUnit* KDUnitClass::MakeUnit(KDPlayer* inOwner, const GE3DPoint& inPoint, float inYaw, bool inOnGround) {
  // Classes without their own behaviour (ambient objects and resources)
  // are made by their kinds.
  if (mIsActiveKind == 0) return nullptr;
  const GE3DPoint theGround = inOnGround ? gWorld.GetGroundPoint(inPoint) : inPoint;
  KDComplexUnit* theUnit =
      KDComplexUnit::CreateComplexUnit(this, KDPhysicsModel::MakeTransformation(inYaw, 0.0f, 0.0f, theGround), inOwner, false);
  theUnit->SetPosition(theGround, false);
  InitUnit(theUnit);
  theUnit->SetOrientation(KDOrientation{inYaw, 0.0f, 0.0f}, true);
  StartUnitEffects(kEventCreated, 0, theUnit, nullptr, false);
  if (gWorld.mMap != nullptr) StartUnitEffects(kEventCreatedOnMap, 0, theUnit, nullptr, false);
  ++mLiveUnitCount;
  gWorld.QueueUnit(theUnit, nullptr);
  if (inOwner != nullptr) inOwner->QueuePendingUnit(theUnit);
  return theUnit;
}

KDUnit* KDUnitClass::CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float inYaw) {
  float theX = 0.0f, theY = 0.0f;
  GetTileCenter(inTileX, inTileY, theX, theY);
  const float theYaw = IsBuilding() ? inYaw + DrawBuildingYawOffset() : kNonBuildingTileYaw;
  return MakeUnit(inOwner, GE3DPoint{theX, theY, 0.0f}, theYaw);
}

KDUnit* KDUnitClass::CreateUnitAt(KDPlayer* inOwner, const UMVector3& inPoint, float inYaw) {
  const float theYaw = IsBuilding() && inYaw == 0.0f ? DrawBuildingYawOffset() : inYaw;
  return MakeUnit(inOwner, GE3DPoint{inPoint.x, inPoint.y, inPoint.z}, theYaw);
}

KDUnit* KDUnitClass::CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation) {
  float theYaw = KDComplexUnit::GetOrientationOf(inTransformation).mYaw;
  const bool theOffset = (IsBuilding() || gWorld.mEditorGame) && mClassID != kFixedYawClassA && mClassID != kFixedYawClassB;
  if (theOffset) theYaw += DrawBuildingYawOffset();
  KDUnit* theUnit =
      MakeUnit(inOwner, GE3DPoint{inTransformation(3, 0), inTransformation(3, 1), inTransformation(3, 2)}, theYaw);
  if (theUnit != nullptr) StartUnitEffects(kEventTransformed, 0, theUnit, nullptr, mIsActiveKind != 0);
  return theUnit;
}
