// The default description of the units on a tile.
#include "kadrel/ai/KDAITileObjects.h"

#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "rts/map/RTSTile.h"

namespace {

constexpr int32_t kTreeResourceType = 3;
constexpr int32_t kNavalBuildingKind = 21;

}  // namespace

int32_t KDAIUnitTileObjects::TreeVarietyOfClass(int32_t inClassId) {
  if (gUnitSetManager.UnitSetContainsClass(inClassId, 431)) return 3;
  if (gUnitSetManager.UnitSetContainsClass(inClassId, 430)) return 1;
  return 2;
}

KDAITileObject KDAIUnitTileObjects::Describe(const KDUnit& inUnit) {
  KDAITileObject theObject;
  theObject.mUnitId = static_cast<int32_t>(inUnit.mUnitID);
  theObject.mOwner = static_cast<int32_t>(inUnit.mUnitID >> 24);
  theObject.mResourceAmount = inUnit.mResourceAmount;
  theObject.mHitPoints = inUnit.mHitPoints;
  theObject.mHidden = inUnit.IsHidden();
  KDUnitClass* theClass = inUnit.mUnitClass;
  if (theClass == nullptr) return theObject;
  theObject.mClassKind = theClass->mKind;
  if (theClass->mResourceType == kTreeResourceType) theObject.mTreeVariety = TreeVarietyOfClass(theClass->mClassID);
  theObject.mResourceFlag = theClass->mResourceType != 0;
  // The class record does not yet carry its occupies-tile, wall and
  // stand-in-water bytes: buildings occupy their tiles, classes that say
  // they are walls or gates and are no gate are walls, naval buildings
  // stand in water.
  theObject.mOccupiesTile = dynamic_cast<const KDUCBuilding*>(theClass) != nullptr;
  theObject.mWall = !theClass->IsNotWallOrGate() && theClass->mKind != kkdaiGateClassKind;
  theObject.mStandsInWater = theClass->mKind == kNavalBuildingKind;
  return theObject;
}

void KDAIUnitTileObjects::GetTileObjects(const RTSTile* inTile, std::vector<KDAITileObject>& outObjects) const {
  outObjects.clear();
  if (inTile == nullptr) return;
  for (const RTSTUnitList* theNode = inTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
    const auto* theUnit = dynamic_cast<const KDUnit*>(theNode->mUnit);
    if (theUnit != nullptr) outObjects.push_back(Describe(*theUnit));
  }
}
