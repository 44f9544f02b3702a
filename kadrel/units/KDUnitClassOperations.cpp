// The base behaviour of the unit class's one-line virtual operations. The
// action dispatcher is in KDUnitClassActions.cpp, waypoints and movement
// reactions in KDUnitClassMovement.cpp, the common conditions in
// KDUnitClassConditions.cpp; placement, combat and media operations not
// yet part of the game leave the unit alone.
#include <algorithm>
#include <cmath>

#include "engine/um/UMTypes.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/units/KDUnitSound.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSRegionTable.h"

namespace {

/// Class 260's units are never entered in the map's sectors.
constexpr int32_t kClassWithoutSector = 260;
/// The tile x of a unit that stands on no tile.
constexpr int32_t kOffMapTileX = -10000;
/// Longest chain of parts a pick follows (a broken chain may loop).
constexpr uint32_t kPickChainLimit = 64;

/// The sector of the map's unit table holding the unit's tile; null for a
/// unit that is no complex unit or stands on no tile.
RTSRegion<KDComplexUnit>* SectorOf(const KDUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mComplexUnit == nullptr || inUnit->mTile == nullptr || gWorld.mMap == nullptr ||
      inUnit->mUnitClass == nullptr || inUnit->mUnitClass->mClassID == kClassWithoutSector) {
    return nullptr;
  }
  RTSRegionTable<KDComplexUnit>* theTable = static_cast<KDMap*>(gWorld.mMap)->GetComplexUnitTable();
  return theTable != nullptr ? theTable->GetRegionOfTile(inUnit->mTileX, inUnit->mTileY) : nullptr;
}

}  // namespace

void KDUnitClass::AdjustPlacementHeight(UMVector3&) {}
void KDUnitClass::AdjustTargetPoint(KDUnit*, UMVector3&) {}
void KDUnitClass::SnapPlacementYaw(float&) {}
bool KDUnitClass::CanBeSeen(const KDUnit*) { return true; }
bool KDUnitClass::CanAct(const KDUnit*) { return mRecordWord920 < 1; }
void KDUnitClass::OnPassengerEnter(KDUnit*, KDUnit*) {}
void KDUnitClass::OnPassengerLeave(KDUnit*, KDUnit*) {}
void KDUnitClass::OnPassengerUpdate(KDUnit*, KDUnit*) {}
void KDUnitClass::OnActionChanged(KDUnit*, int32_t, int32_t) {}
void KDUnitClass::CreateParts(KDUnit*, KDUnit*) {}
float KDUnitClass::GetTravelHeight(const KDUnit*, const UMVector3& inPoint, bool) { return inPoint.z; }
bool KDUnitClass::HasTechKind48(const KDUnit*) { return false; }
bool KDUnitClass::CanUseSuperSiege(const KDUnit*) { return false; }
void KDUnitClass::ComputeSoundParameters(const KDUnit* inUnit, float& ioVolume, float& ioPan, float& ioPitch) {
  // The unit's sound as the main camera hears it, the given volume at most.
  if (inUnit != nullptr) KDGetPositionalSoundParameters(ioVolume, inUnit->GetPosition(), ioVolume, ioPan, ioPitch);
}
void KDUnitClass::ComputeLoopSoundParameters(const KDUnit*, float& ioVolume, float&, float& ioPitch) {
  if (ioVolume < 0.0f) ioVolume = 0.0f;
  ioPitch = 1.0f;
}
KDUnit* KDUnitClass::CreateComplexUnit(KDPlayer*) { return nullptr; }
void KDUnitClass::CollectSurroundingTiles(const KDUnit* inUnit, std::vector<U2DPoint>& ioTiles, bool inKeep) {
  if (!inKeep) ioTiles.clear();
  if (inUnit == nullptr) return;
  // The ring just outside the footprint, its corners after it; a corner
  // closed by walls on both sides is no way out.
  KDGetTilesAroundSquareWithCorners(false, inUnit->mTileX, inUnit->mTileY, std::max(mFootprintSize, 1), ioTiles, true);
}
int32_t KDUnitClass::GetRecordWord812() { return mRecordWord812; }
bool KDUnitClass::IsNotWallOrGate() { return true; }
bool KDUnitClass::TestBuildingFlag() { return false; }
bool KDUnitClass::ReturnsFalse29() { return false; }
void KDUnitClass::EmptyHook30() {}
bool KDUnitClass::IsBuilding() { return false; }
void KDUnitClass::ApplyBuildPoints(KDUnit* inBuilding, int32_t inPoints, bool) {
  if (inBuilding == nullptr || inPoints <= 0 || inBuilding->mHitPoints <= 0) return;
  // Construction and repair both raise the hit points; the building is
  // finished by its builder's goal once they reach the maximum.
  const int32_t theMaximum = inBuilding->GetMaxHitPoints();
  inBuilding->mHitPoints = std::min(inBuilding->mHitPoints + inPoints, theMaximum);
}
bool KDUnitClass::CanOpenFor(const KDUnit*) { return false; }
bool KDUnitClass::IsFlying(const KDUnit*) { return false; }
bool KDUnitClass::CanBeConverted(const KDUnit*) { return true; }
bool KDUnitClass::CanDoSpecial(const KDUnit*) { return true; }
bool KDUnitClass::IsAttackable(const KDUnit*) { return !mFlags.Test(29); }
int32_t KDUnitClass::GetTargetCategory() { return 0; }
void KDUnitClass::AddToSector(KDUnit* inUnit) {
  // The target searches walk the map's sectors: every complex unit but
  // class 260's is entered in the sector of its tile.
  RTSRegion<KDComplexUnit>* theSector = SectorOf(inUnit);
  if (theSector != nullptr) theSector->Add(inUnit->mComplexUnit);
}
bool KDUnitClass::IsListedOnTheMap(const KDUnit*) { return true; }
bool KDUnitClass::TestTileForUnit(const KDUnit* inUnit, int32_t inTileX, int32_t inTileY) {
  if (gWorld.mMap == nullptr || gWorld.mMap->GetTile(inTileX, inTileY) == nullptr) return false;
  // A unit off the map is picked through the parts chained after it.
  for (uint32_t i = 0; i < kPickChainLimit && inUnit != nullptr; ++i) {
    if (inUnit->mTileX != kOffMapTileX) {
      const int32_t theSize = std::max(mFootprintSize, 1);
      return inTileX >= inUnit->mTileX && inTileX < inUnit->mTileX + theSize && inTileY >= inUnit->mTileY &&
             inTileY < inUnit->mTileY + theSize;
    }
    inUnit = inUnit->mComplexUnit != nullptr ? inUnit->mComplexUnit->mTargetState.mNextChainPart : nullptr;
  }
  return false;
}
void KDUnitClass::OnLoaded(KDUnit*) {}
void KDUnitClass::RemoveFromSector(KDUnit* inUnit) {
  RTSRegion<KDComplexUnit>* theSector = SectorOf(inUnit);
  if (theSector != nullptr) theSector->Remove(inUnit->mComplexUnit);
}
int32_t KDUnitClass::ReturnsZero52() { return 0; }
void KDUnitClass::OnMiningTick(KDUnit*) {}
bool KDUnitClass::OnImpact(KDUnit*) { return false; }
void KDUnitClass::UpdateUnit(KDUnit*) {}
bool KDUnitClass::IsExcludedFromSearch(const KDUnit*) { return false; }

// The path-area kinds (0 … 16) the class may enter, one byte each: land 1,
// water 2, terrain class 9 as kind 3, shallow kinds 7 to 9 by terrain class
// 10, the deep kinds by the hull, kind 4 by the owner's record of the class,
// gates for the classes of unit set 98. Flying classes enter everything.
void KDUnitClass::GetPassableTerrains(const KDUnit* inUnit, uint8_t* outPathTypes) {
  constexpr size_t kKinds = 17;
  constexpr uint32_t kOwnRecordBit = 14;
  constexpr int64_t kGateUnitSet = 98;
  if (outPathTypes == nullptr) return;
  std::fill_n(outPathTypes, kKinds, 0);
  if ((mMovementDomain & kkdmdAir) != 0) {
    std::fill_n(outPathTypes, kKinds, 1);
    return;
  }
  const uint8_t theLand = HasCapability(inUnit, 0) ? 1 : 0;
  const uint8_t theWater = HasCapability(inUnit, 1) ? 1 : 0;
  const uint8_t theCliff = HasCapability(inUnit, 9) ? 1 : 0;
  const uint8_t theShallow = HasCapability(inUnit, 10) ? 1 : 0;
  outPathTypes[1] = theLand;
  outPathTypes[7] = outPathTypes[8] = outPathTypes[9] = theShallow;
  outPathTypes[3] = theCliff;
  outPathTypes[2] = theWater;
  if (theWater != 0) {
    const bool theNotHull12 = mHullClass != 1 && mHullClass != 2;
    outPathTypes[10] = theNotHull12 ? 1 : 0;
    outPathTypes[8] = theShallow != 0 && theNotHull12 ? 1 : 0;
    outPathTypes[11] = mHullClass != 2 ? 1 : 0;
    outPathTypes[9] = theShallow != 0 && mHullClass != 2 ? 1 : 0;
  }
  if (inUnit != nullptr && inUnit->mClassUpgrade != nullptr) {
    outPathTypes[4] = (inUnit->mClassUpgrade->mFlagWord >> kOwnRecordBit & 1u) != 0 ? 1 : 0;
  } else {
    outPathTypes[4] = HasCapability(kOwnRecordBit) ? 1 : 0;
  }
  outPathTypes[14] = gUnitSetManager.UnitSetContainsClass(mClassID, kGateUnitSet) ? 1 : 0;
}
