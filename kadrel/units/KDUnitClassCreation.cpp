// The unit class's four ways of making a unit: at a tile, at a point, with
// a whole transformation, and at the origin. Each new unit is set up by its
// class, counted, and queued for the world's unit list and its owner, who
// take it at the tick's next settling step. Simulation thread, world lock.
#include "kadrel/map/KDMap.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Yaw ranges are held in whole degrees while orientations are in radians, so a draw of 10 becomes
// about 0.1745.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kNonBuildingTileYaw = 3.1415927f;
constexpr int32_t kFixedYawClassA = 359;
constexpr int32_t kFixedYawClassB = 1781;
constexpr int32_t kEventCreated = 6;
constexpr int32_t kEventCreatedOnMap = 29;
constexpr int32_t kEventTransformed = 122;
constexpr float kTerrainSlopeDistance = 0.65f;
constexpr uint32_t kCreationFitsGround = 53;

}  // namespace

// A zero range returns before the generator is touched. A draw made here without need would shift
// the synchronized sequence for everything drawn after it.
float KDUnitClass::DrawBuildingYawOffset() {
  if (mRandomYawRange == 0) return 0.0f;
  return static_cast<float>(KDSynchronizedRandomInt(-mRandomYawRange, mRandomYawRange)) * kDegreesToRadians;
}

// The slopes are measured through a level frame already turned to the yaw, so pitch and roll
// follow the unit's own heading. Without a KDMap, or with neither flag set, the unit stays level;
// the yaw passes through unchanged.
KDOrientation KDUnitClass::GetGroundOrientation(const GE3DPoint& inPoint, float inYaw) const {
  KDOrientation theOrientation{inYaw, 0.0f, 0.0f};
  const auto* theMap = dynamic_cast<const KDMap*>(gWorld.mMap);
  if (theMap == nullptr || (!PitchFollowsTerrain() && !RollFollowsTerrain())) return theOrientation;
  const UMMatrix theFrame = KDPhysicsModel::MakeTransformation(inYaw, 0.0f, 0.0f, inPoint);
  if (PitchFollowsTerrain()) theOrientation.mPitch = theMap->GetTerrainPitch(theFrame, kTerrainSlopeDistance);
  if (RollFollowsTerrain()) theOrientation.mRoll = theMap->GetTerrainRoll(theFrame, kTerrainSlopeDistance);
  return theOrientation;
}

// The match is on the same class object and the same owner, so a null owner matches units without
// one. A missing map or tile counts as no twin.
bool KDUnitClass::HasOwnTwinOnTile(const KDPlayer* inOwner, int32_t inTileX, int32_t inTileY) const {
  const RTSTile* theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inTileX, inTileY) : nullptr;
  if (theTile == nullptr) return false;
  for (const RTSTUnitList* theEntry = theTile->GetUnitList(); theEntry != nullptr; theEntry = theEntry->mNext) {
    const auto* theOther = dynamic_cast<const KDUnit*>(theEntry->mUnit);
    if (theOther != nullptr && theOther->mUnitClass == this && theOther->GetOwner() == inOwner) return true;
  }
  return false;
}

// The order matters: the ground point comes first, because orientation, tile, levelling and
// creation all read it. The result is null for a class without an active kind, so callers must
// test it.
KDUnit* KDUnitClass::MakeUnit(KDPlayer* inOwner, const GE3DPoint& inPoint, float inYaw, bool inOnGround) {
  // Classes without their own behaviour (ambient objects and resources)
  // are made by their kinds.
  if (mIsActiveKind == 0) return nullptr;
  GE3DPoint theGround = inOnGround ? gWorld.GetGroundPoint(inPoint) : inPoint;
  const KDOrientation theOrientation = GetGroundOrientation(theGround, inYaw);
  // A building levels its ground and stands on it, unless a unit of its
  // class and owner already holds the tile (the ground is levelled then).
  int32_t theTileX = 0, theTileY = 0;
  GetFootprintOrigin(theGround.x, theGround.y, theTileX, theTileY);
  const bool theBuilding = IsBuilding();
  const bool theReused = theBuilding && HasOwnTwinOnTile(inOwner, theTileX, theTileY);
  // The twin test is made once, before the new unit exists, and its result also decides the
  // LevelFootprint call further down.
  if (theBuilding && mClassID != kFixedYawClassA && !theReused && gWorld.mMap != nullptr) {
    FlattenTerrainUnderBuilding(*gWorld.mMap, KDPhysicsModel::MakeTransformation(theOrientation, theGround), theTileX,
                                theTileY, theGround.z);
  }
  // The transformation is built afresh here, after the levelling call that was handed theGround,
  // not reused from before it.
  KDComplexUnit* theUnit =
      KDComplexUnit::CreateComplexUnit(this, KDPhysicsModel::MakeTransformation(theOrientation, theGround), inOwner, false);
  theUnit->SetPosition(theGround, false);
  InitUnit(theUnit);
  if (TestFlag(kCreationFitsGround)) FitBuildingToTerrain(theUnit, true);
  // The orientation follows class set-up and the optional terrain fit, so the creation effects
  // start on a unit that already stands as intended.
  theUnit->SetOrientation(theOrientation, true);
  StartUnitEffects(kEventCreated, 0, theUnit, nullptr, false);
  if (gWorld.mMap != nullptr) StartUnitEffects(kEventCreatedOnMap, 0, theUnit, nullptr, false);
  if (KDUnitClassIsBuildingInState1(this)) {
    CreateGateSegments(theUnit, inOwner, false);
    if (!theReused) LevelFootprint(theUnit, theGround.z, theTileX, theTileY);
  }
  // Zones wait for completeness: a unit created unfinished gets none here.
  if (mZoneValue > 0 && theUnit->mIsComplete != 0) CreateUnitZones(theUnit);
  // Count and queues come last, when the unit is fully set up. A unit without an owner is queued
  // for the world alone.
  ++mLiveUnitCount;
  gWorld.QueueUnit(theUnit, nullptr);
  if (inOwner != nullptr) inOwner->QueuePendingUnit(theUnit);
  return theUnit;
}

// The given yaw counts for buildings, with the random offset added. Other units ignore it and face
// the fixed tile yaw.
KDUnit* KDUnitClass::CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float inYaw) {
  float theX = 0.0f, theY = 0.0f;
  GetTileCenter(inTileX, inTileY, theX, theY);
  const float theYaw = IsBuilding() ? inYaw + DrawBuildingYawOffset() : kNonBuildingTileYaw;
  return MakeUnit(inOwner, GE3DPoint{theX, theY, 0.0f}, theYaw);
}

KDUnit* KDUnitClass::CreateUnitAt(KDPlayer* inOwner, const UMVector3& inPoint, float inYaw) {
  // Exactly 0 means no chosen heading for a building and brings a random one; a yaw of 0.5 is kept
  // as given.
  const float theYaw = IsBuilding() && inYaw == 0.0f ? DrawBuildingYawOffset() : inYaw;
  return MakeUnit(inOwner, GE3DPoint{inPoint.x, inPoint.y, inPoint.z}, theYaw);
}

// The matrix supplies yaw and position (row 3) and nothing else: its pitch and roll are dropped,
// and MakeUnit takes new ones from the terrain.
KDUnit* KDUnitClass::CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation) {
  float theYaw = KDComplexUnit::GetOrientationOf(inTransformation).mYaw;
  // In an editor game other units get the offset too, while the two fixed-yaw classes keep the
  // matrix's heading exactly.
  const bool theOffset = (IsBuilding() || gWorld.mEditorGame) && mClassID != kFixedYawClassA && mClassID != kFixedYawClassB;
  if (theOffset) theYaw += DrawBuildingYawOffset();
  KDUnit* theUnit =
      MakeUnit(inOwner, GE3DPoint{inTransformation(3, 0), inTransformation(3, 1), inTransformation(3, 2)}, theYaw);
  if (theUnit != nullptr) StartUnitEffects(kEventTransformed, 0, theUnit, nullptr, mIsActiveKind != 0);
  return theUnit;
}
