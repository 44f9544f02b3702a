// The unit's own target tests: whether it can hurt a target, whether it can
// be healed, whether it can gather from a resource, and the nearest tile of
// a target's footprint.
#include <algorithm>

#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/map/KDTileVisibility.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"

// Answers what a unit may do to one particular target, reading both units, their classes and the
// owner without changing them. CanDamageUnit needs attack damage above 0, a target class that
// accepts the attack, and an effectiveness above 0 for the attack type against the target's
// family. CanGatherFrom applies the checks common to all gatherers first and then branches on the
// gatherer's kind. GetNearestFootprintTile is plain geometry and asks none of the other tests.
bool KDUnit::CanDamageUnit(const KDUnit* inTarget) const {
  if (inTarget == nullptr || mUnitClass == nullptr || inTarget->mUnitClass == nullptr) return false;
  if (!(GetAttackDamage() > 0.0f)) return false;
  KDUnitClass* const theTargetClass = inTarget->mUnitClass;
  if (!theTargetClass->IsAttackable(inTarget)) return false;
  return KDFamilyTable::GetEffectiveness(theTargetClass->mFamily, mUnitClass->mAttackType) > 0.0f;
}

bool KDUnit::IsHealable() const {
  // A unit at 0 hit points is past healing, and one at its maximum has nothing to heal.
  if (mHitPoints <= 0 || mHitPoints >= GetMaxHitPoints()) return false;
  return !IsHidden();
}

namespace {
constexpr int32_t kTargetingLandCitizen = 6;
constexpr int32_t kTargetingNavalCitizen = 22;
constexpr int32_t kTargetingMiningBuilding = 24;
constexpr int32_t kTargetingFishKind = 4;
constexpr uint32_t kTargetingFarmFlag = 53;
constexpr int32_t kTargetingBlockedTerrain = 1;
}  // namespace

bool KDUnit::CanGatherFrom(const KDUnit& inResource, int32_t inTileX, int32_t inTileY, bool inTileChecked,
                           bool inAllowEmpty) const {
  if (mUnitClass == nullptr || inResource.mUnitClass == nullptr || mUnitClass->mResourceCarryCapacity < 1) return false;
  const KDPlayer* theOwner = GetOwner();
  // A caller that has already checked the tile skips the sight test. The owner may then still be
  // null, which makes theHostile false below.
  if (!inTileChecked) {
    const RTSTile* theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inTileX, inTileY) : nullptr;
    if (theTile == nullptr || theOwner == nullptr || !KDTileIsVisibleTo(*gWorld.mMap, theTile, *theOwner)) return false;
  }
  if (inResource.mResourceAmount < 1 && !inAllowEmpty) return false;
  if (inResource.mResourceType < 2 || inResource.mResourceType > 6) return false;
  const KDUnitClass& theClass = *inResource.mUnitClass;
  const bool theHostile = theOwner != nullptr && inResource.mPlayer != mPlayer && theOwner->IsHostileToward(inResource.mPlayer);
  switch (mUnitClass->mKind) {
    case kTargetingLandCitizen: {
      // A farm must be the gatherer's own, finished and at full hit points: 499 of 500 is refused.
      if (theClass.TestFlag(kTargetingFarmFlag)) {
        const KDComplexUnit* theFarm = inResource.mComplexUnit;
        return inResource.mPlayer == mPlayer && theFarm != nullptr && theFarm->mIsComplete != 0 &&
               inResource.mHitPoints >= inResource.GetMaxHitPoints();
      }
      // This is the tile the resource stands on, not the one passed in. A missing tile does not
      // refuse the resource.
      const RTSTile* theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inResource.mTileX, inResource.mTileY) : nullptr;
      if (theTile != nullptr && theTile->GetTerrainType() == kTargetingBlockedTerrain) return false;
      if (theClass.mKind == kTargetingLandCitizen || theClass.mKind == kTargetingNavalCitizen ||
          theClass.mKind == kTargetingMiningBuilding) {
        return false;
      }
      // A friend's or one's own only as a carcass.
      return theHostile || inResource.mHitPoints <= 0;
    }
    // Unlike the land case, having no hit points left does not open a friend's or one's own unit
    // here.
    case kTargetingNavalCitizen: return theClass.mKind == kTargetingFishKind && theHostile;
    default: return false;
  }
}

int32_t KDUnit::GetNearestFootprintTile(const KDUnit& inTarget, int32_t& outX, int32_t& outY) const {
  const KDUnit* theFrom = this;
  // A unit inside a container is measured from the container's tile.
  if (mComplexUnit != nullptr && mComplexUnit->mContainer != nullptr) theFrom = mComplexUnit->mContainer;
  const int32_t theSize = inTarget.mUnitClass != nullptr ? std::max(inTarget.mUnitClass->mFootprintSize, 1) : 1;
  // Clamping to the footprint gives the nearest covered tile. A target of size 3 at (10, 10)
  // covers 10 to 12, so from (15, 11) the answer is (12, 11) and the result 9, the squared
  // distance. A unit within the footprint gets its own tile and 0.
  outX = std::clamp(theFrom->mTileX, inTarget.mTileX, inTarget.mTileX + theSize - 1);
  outY = std::clamp(theFrom->mTileY, inTarget.mTileY, inTarget.mTileY + theSize - 1);
  const int64_t theDx = static_cast<int64_t>(theFrom->mTileX) - outX;
  const int64_t theDy = static_cast<int64_t>(theFrom->mTileY) - outY;
  // The squares are summed in 64 bits and capped, so a far target cannot overflow into a small or
  // negative distance.
  return static_cast<int32_t>(std::min<int64_t>(theDx * theDx + theDy * theDy, INT32_MAX));
}
