// Whether a unit may occupy a tile.
#include "kadrel/units/KDStandingTests.h"

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {
/// Movement-domain bits the test reads.
constexpr uint8_t kReachesEverywhere = kkdmdAir;  // bit 0
constexpr uint8_t kKeepsToWater = kkdmdWater;     // bit 2
/// Water states of a ship that a tile's weight admits or refuses.
constexpr int32_t kWaterStateShallow = 0;
constexpr int32_t kWaterStateDeep = 3;
}  // namespace

bool KDCanUnitStandOnTile(const U2DPoint& inTile, const KDComplexUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return false;
  KDUnitClass* theClass = inUnit->mUnitClass;
  const bool theFlying = theClass->IsFlying(inUnit);
  if ((theClass->mMovementDomain & kReachesEverywhere) != 0 && !theFlying) return true;
  const RTSMap* theMap = gWorld.mMap;
  const RTSTile* theTile = theMap != nullptr ? theMap->GetTile(inTile.mX, inTile.mY) : nullptr;
  if (theTile == nullptr || theMap->GetTerrainMesh().GetIsEdgeTile(inTile.mX, inTile.mY)) return false;
  const int32_t theTerrain = theTile->GetTerrainType();
  if (theTerrain < 0 || !theClass->HasCapability(inUnit, static_cast<uint32_t>(theTerrain))) return false;
  if (theFlying) return true;
  if ((theClass->mMovementDomain & kKeepsToWater) != 0) {
    const int8_t theWeight = gContinentManager.GetTileWeight(inTile.mX, inTile.mY);
    if (theWeight < 0 && inUnit->mWaterMode != kWaterStateShallow) return false;
    if (theWeight > 0 && inUnit->mWaterMode == kWaterStateDeep) return false;
  }
  for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
    // A unit never stands in its own way.
    const auto* theOther = dynamic_cast<const KDUnit*>(theNode->mUnit);
    if (theOther == nullptr || theOther->mComplexUnit == nullptr || theOther->mComplexUnit == inUnit) continue;
    if (!theOther->mComplexUnit->IsPassableFor(false, inUnit)) return false;
  }
  return true;
}
