// Class upgrades: the zones their area effects give units, and the
// capability bits that technology takes away again.
#include "kadrel/units/KDUnitClassUpgrade.h"

#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "rts/map/RTSTile.h"

namespace {
// These are bits of mFlagWord, while the terrain values below are compared with GetTerrainType().
// The numbers match (14 and 14, 9 and 9), but they belong to separate numberings.
constexpr uint32_t kTreesBit = 14, kCliffsBit = 9;
constexpr int32_t kTreeTerrain = 14, kCliffTerrain = 9;
constexpr uint32_t kTreeStateBit = 3, kCliffStateBit = 10;
constexpr int32_t kStateZoneType = 12, kClassZoneType = 15;
constexpr uint32_t kStateZoneBit = 5;

// A unit without a tile stands on no terrain, so neither functor changes it.
bool StandsOn(const KDComplexUnit* inUnit, int32_t inTerrain) {
  return inUnit->mTile != nullptr && inUnit->mTile->GetTerrainType() == inTerrain;
}
}  // namespace

// Null is accepted because ClearFlagBit hands over mComplexUnit untested. A unit on other terrain
// keeps its passage and state bit as they are.
void KDUUFUnstickUnitsFromTrees::operator()(KDComplexUnit* inUnit) const {
  if (inUnit == nullptr || !StandsOn(inUnit, kTreeTerrain)) return;
  inUnit->mTreePassage = 1;
  inUnit->SetStateBit(kTreeStateBit, true);
}

void KDUUFUnstickUnitsFromCliffs::operator()(KDComplexUnit* inUnit) const {
  if (inUnit == nullptr || !StandsOn(inUnit, kCliffTerrain)) return;
  inUnit->mCliffPassage = 1;
  inUnit->SetStateBit(kCliffStateBit, true);
}

// Returns the whole word as it was before the call, so the caller can see whether the bit was set.
// With 0x4200 (bits 14 and 9), clearing bit 14 leaves 0x0200 and returns 0x4200.
uint32_t KDUnitClassUpgrade::ClearFlagBit(uint32_t inBit, KDUnit* inUnit, bool inFree) {
  const uint32_t theOld = mFlagWord;
  // Shifting a 32-bit value by 32 or more is undefined, so the range is tested before the shift.
  if (inBit >= 32 || (mFlagWord & (1u << inBit)) == 0) return theOld;
  // Units that stand among the trees (on the cliffs) the class may no longer
  // enter are let out first, so that none is left stuck.
  if (inUnit != nullptr && inFree && (inBit == kTreesBit || inBit == kCliffsBit)) {
    // The walk starts at inUnit and follows the player's chain, so units ahead of it are not
    // visited; pass the head to reach the whole list.
    for (RTSUnit* theUnit = inUnit; theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      KDComplexUnit* theComplex = static_cast<KDUnit*>(theUnit)->mComplexUnit;
      if (inBit == kTreesBit) {
        KDUUFUnstickUnitsFromTrees()(theComplex);
      } else {
        KDUUFUnstickUnitsFromCliffs()(theComplex);
      }
    }
  }
  mFlagWord &= ~(1u << inBit);
  return theOld;
}

// Adds zones the unit lacks and removes none, so a repeated call does not stack a type that is
// already there. With zones disabled, the service's RefreshUnit takes over entirely.
void KDUnitClassUpgrade::RefreshUnitZones(KDComplexUnit* inUnit) {
  if (gUpgradeServices == nullptr || inUnit == nullptr) return;
  if (!gUpgradeServices->AreZonesEnabled()) {
    gUpgradeServices->RefreshUnit(inUnit);
    return;
  }
  // Reads the unit's list afresh at each call, so a type given a moment ago counts and a type
  // listed twice in mAreaEffects is given once.
  const auto HasZone = [inUnit](int32_t inZoneType) {
    for (const KDZoneBase* theZone : inUnit->mGeneratedZones) {
      if (gUpgradeServices->GetZoneType(theZone) == inZoneType) return true;
    }
    return false;
  };
  const auto Give = [inUnit](int32_t inZoneType, int32_t inTemplate) {
    KDZoneBase* theZone = gUpgradeServices->MakeZone(inZoneType, inTemplate, inUnit->GetOwner());
    // A zone that could not be made is neither listed nor registered.
    if (theZone == nullptr) return;
    inUnit->mGeneratedZones.push_back(theZone);
    gUpgradeServices->RegisterZone(theZone);
  };
  bool theListsStateZone = false;
  for (const auto& [theZoneType, theTemplate] : mAreaEffects) {
    if (theZoneType == kStateZoneType) theListsStateZone = true;
    if (!HasZone(theZoneType)) Give(theZoneType, theTemplate > 0 ? theTemplate : 0);
  }
  // The state bit gives this zone with template 0, but an entry in mAreaEffects takes precedence
  // with its own template. The list flag also prevents a second attempt here when that entry's
  // zone could not be made.
  if (inUnit->TestStateBit(kStateZoneBit) && !theListsStateZone && !HasZone(kStateZoneType)) Give(kStateZoneType, 0);
  if (mRecordFloat456Value > 0.0f && !HasZone(kClassZoneType)) Give(kClassZoneType, 0);
}
