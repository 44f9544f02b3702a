// Land units, priests and heroes; scenery and resource deposits, which are
// simple units standing on their footprint. Simulation thread, world lock.
#include <algorithm>
#include <cmath>

#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

// Creates scenery and deposits as simple units and sets up and ticks land units. The three ways to
// create a simple unit, by tile, point or matrix, all end in LandMakeSimpleUnit, which needs just
// a position and a yaw. It calls the class's ResetHitPoints before queueing the unit, and through
// that override a deposit receives its resource. Land units instead get their wading depth and
// resource in InitUnit and share RunLandUpdate for their tick.
constexpr float kLandNonBuildingYaw = 3.1415927f;
constexpr uint32_t kLandUnconvertibleFlag = 63;  ///< flag word 1, bit 31
constexpr int32_t kLandNoSpecialClassA = 780;
constexpr int32_t kLandNoSpecialClassB = 1502;
constexpr int32_t kLandNoSpecialClassC = 1503;

/// A simple unit of the class on the ground at (x, y) facing inYaw, set up
/// and queued for the world and its owner as the acting kinds' units are.
KDUnit* LandMakeSimpleUnit(KDUnitClass& inClass, KDPlayer* inOwner, float inX, float inY, float inYaw) {
  // Nothing here frees the unit: the same pointer goes to the world's queue, to the owner's
  // pending list and back to the caller.
  auto* theUnit = new KDUnit();
  theUnit->InitializeSimple(&inClass, inX, inY, inOwner);
  theUnit->mPosition = gWorld.GetGroundPoint(GE3DPoint{inX, inY, 0.0f});
  // A ground query without a finite height falls back to 0, so no NaN or infinity enters the
  // position.
  if (!std::isfinite(theUnit->mPosition.z)) theUnit->mPosition.z = 0.0f;
  theUnit->mYaw = inYaw;
  // Virtual, and called before queueing, so a deposit already carries its resource type and amount
  // when it is queued.
  inClass.ResetHitPoints(theUnit);
  ++inClass.mLiveUnitCount;
  gWorld.QueueUnit(theUnit, nullptr);
  // An owner is optional; without one the unit is queued for the world alone.
  if (inOwner != nullptr) inOwner->QueuePendingUnit(theUnit);
  return theUnit;
}

KDUnit* LandMakeSimpleUnitAtTile(KDUnitClass& inClass, KDPlayer* inOwner, int32_t inTileX, int32_t inTileY) {
  float theX = 0.0f, theY = 0.0f;
  inClass.GetTileCenter(inTileX, inTileY, theX, theY);
  return LandMakeSimpleUnit(inClass, inOwner, theX, theY, kLandNonBuildingYaw);
}

KDUnit* LandMakeSimpleUnitWithTransformation(KDUnitClass& inClass, KDPlayer* inOwner, const UMMatrix& inTransformation) {
  // Only x, y and yaw are taken from the matrix. Its height, pitch and roll are dropped, since the
  // unit is put on the ground.
  return LandMakeSimpleUnit(inClass, inOwner, inTransformation(3, 0), inTransformation(3, 1),
                        KDComplexUnit::GetOrientationOf(inTransformation).mYaw);
}

bool LandIsWaterTerrain(const RTSTile* inTile) {
  const int32_t theType = inTile != nullptr ? inTile->GetTerrainType() : -1;
  return theType == kRTSTerrainWater || theType == kRTSTerrainShallowWater;
}

}  // namespace

// ---------------------------------------------------------------- ambient

bool KDUCAmbient::CanBeConverted(const KDUnit*) { return false; }
bool KDUCAmbient::CanDoSpecial(const KDUnit*) { return false; }
// The unnamed last argument is ignored: a unit made by tile faces kLandNonBuildingYaw, half a
// turn.
KDUnit* KDUCAmbient::CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float) {
  return LandMakeSimpleUnitAtTile(*this, inOwner, inTileX, inTileY);
}
KDUnit* KDUCAmbient::CreateUnitAt(KDPlayer* inOwner, const UMVector3& inPoint, float inYaw) {
  return LandMakeSimpleUnit(*this, inOwner, inPoint.x, inPoint.y, inYaw);
}
KDUnit* KDUCAmbient::CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation) {
  return LandMakeSimpleUnitWithTransformation(*this, inOwner, inTransformation);
}
void KDUCAmbient::AddToTile(KDUnit* inUnit) { AddFootprintToTiles(inUnit); }
// Has to undo what AddToTile entered, so both must go on using the same footprint.
void KDUCAmbient::RemoveFromTile(KDUnit* inUnit) { RemoveFootprintFromTiles(inUnit); }

void KDUCAmbient::UpdateUnit(KDUnit* inUnit) {
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  // The tick only counts down rotting; units in another action, or without a complex part, are
  // left alone.
  if (theUnit == nullptr || theUnit->mActionID != kkdaidUnitRotting) return;
  // Clamped at zero: with 30 ms left and a tick of 50 the result is 0, not -20.
  const int32_t theLeft = std::max(theUnit->mRottingTime - static_cast<int32_t>(gSimulationSeam.mTickLength), 0);
  theUnit->mRottingTime = theLeft;
  // Attached units rot with the unit they hang on.
  for (KDComplexUnit* theAttached : theUnit->mAttachedUnits) {
    // They are given the holder's value rather than a countdown of their own, so they reach zero
    // in the same tick.
    if (theAttached != nullptr) theAttached->mRottingTime = theLeft;
  }
}

// ---------------------------------------------------------------- resources

KDUnit* KDUCResource::CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float) {
  return LandMakeSimpleUnitAtTile(*this, inOwner, inTileX, inTileY);
}
KDUnit* KDUCResource::CreateUnitAt(KDPlayer* inOwner, const UMVector3& inPoint, float inYaw) {
  return LandMakeSimpleUnit(*this, inOwner, inPoint.x, inPoint.y, inYaw);
}
KDUnit* KDUCResource::CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation) {
  return LandMakeSimpleUnitWithTransformation(*this, inOwner, inTransformation);
}
int32_t KDUCResource::GetTargetCategory() { return 2; }

// Also restores the resource to the class's full amount, so calling it on a partly used deposit
// refills it.
void KDUCResource::ResetHitPoints(KDUnit* inUnit) {
  if (inUnit == nullptr) return;
  KDUnitClass::ResetHitPoints(inUnit);
  inUnit->mResourceType = mResourceType;
  inUnit->mResourceAmount = mResourceAmount;
}

void KDUCResource::AddToTile(KDUnit* inUnit) { AddFootprintToTiles(inUnit); }
void KDUCResource::RemoveFromTile(KDUnit* inUnit) { RemoveFootprintFromTiles(inUnit); }

// ---------------------------------------------------------------- land units

bool KDUCLand::CanAct(const KDUnit*) { return true; }

// In an editor game the flag is ignored and every land unit can be converted.
bool KDUCLand::CanBeConverted(const KDUnit*) { return gWorld.mEditorGame || !TestFlag(kLandUnconvertibleFlag); }

bool KDUCLand::CanDoSpecial(const KDUnit*) {
  return mClassID != kLandNoSpecialClassA && mClassID != kLandNoSpecialClassB && mClassID != kLandNoSpecialClassC;
}

void KDUCLand::InitUnit(KDUnit* inUnit) {
  KDUnitClass::InitUnit(inUnit);
  KDComplexUnit* theUnit = KDComplexOf(inUnit);
  if (theUnit == nullptr) return;
  const RTSTile* theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(theUnit->mTileX, theUnit->mTileY) : nullptr;
  // Only a negative class depth marks a wader; at zero or above the unit keeps the height it was
  // given, even in water.
  if (mDepth < 0.0f && LandIsWaterTerrain(theTile)) {
    // Waders stand in water at their class depth, upright.
    const GE3DPoint theAt = theUnit->GetPosition();
    const float theYaw = KDComplexUnit::GetOrientationOf(theUnit->mModelTransformation).mYaw;
    // The depth serves as the world height itself, not as an offset: -0.4 puts the unit at z =
    // -0.4 whatever its z was before. Pitch and roll are zeroed and only the yaw is kept.
    theUnit->SetTransformation(KDPhysicsModel::MakeTransformation(theYaw, 0.0f, 0.0f, GE3DPoint{theAt.x, theAt.y, mDepth}), true);
  }
  const KDPlayer* theOwner = theUnit->GetOwner();
  // Only units owned by player number 0 take the class's resource here; for other owners both
  // fields stay as they were.
  if (theOwner != nullptr && theOwner->GetNumber() == 0) {
    theUnit->mResourceType = mResourceType;
    theUnit->mResourceAmount = mResourceAmount;
  }
}

void KDUCLand::UpdateUnit(KDUnit* inUnit) { RunLandUpdate(inUnit); }

void KDUCLandPriest::ComputeLoopSoundParameters(const KDUnit* inUnit, float& ioVolume, float& ioPan, float& ioPitch) {
  KDUnitClass::ComputeLoopSoundParameters(inUnit, ioVolume, ioPan, ioPitch);
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  // Muted after the base computation, which could otherwise set the volume again. Pan and pitch
  // keep their computed values.
  if (inUnit != nullptr && theLocal != nullptr && !KDIsUnitVisibleToPlayer(*inUnit, *theLocal, 1)) ioVolume = 0.0f;
}
