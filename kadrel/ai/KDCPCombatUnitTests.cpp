// Whether unit classes fight, for the computer player's managers.
#include "kadrel/ai/KDCPCombatUnitTests.h"

#include <algorithm>
#include <map>
#include <vector>

#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"

namespace {
constexpr int32_t kCombatExcludedObjectType = 1365;
constexpr int32_t kCombatExcludedCategory = 35;

bool CombatIsFightingKind(int32_t inKind) {
  switch (inKind) {
    case 3: case 4: case 5: case 7: case 8: case 10: case 13: case 14: case 15: case 16: case 17: case 18:
    case 21: case 23: case 26: case 27: case 28:
      return true;
    default:
      return false;
  }
}
}  // namespace

bool KDCPIsCombatUnitClass(const KDUnitClass* inClass) {
  if (inClass == nullptr || inClass->mKind == 6 || inClass->mKind == 22) return false;
  // A class that cannot move has to fight from where it stands: buildings
  // and unarmed classes without speed never join a fight.
  const bool theHasWeapon = inClass->mBaseAttack > 0;
  if (inClass->mMaxVelocity <= 0.0f && (KDGetPlayerClassValues(inClass).mIsBuilding || !theHasWeapon)) return false;
  // Kind 3 is settled here and returns before the exclusions below, so neither the excluded class
  // nor the excluded category affects it.
  if (inClass->mKind == 3) return !inClass->TestFlag(0);
  if (!CombatIsFightingKind(inClass->mKind)) return false;
  return inClass->mClassID != kCombatExcludedObjectType && KDGetPlayerClassValues(inClass).mCategory != kCombatExcludedCategory;
}

// Looser than KDCPIsCombatUnitClass: only the kind counts, so speed, weapon, flags and the
// excluded class and category play no part.
bool KDCPIsCombatUnitKind(int32_t inObjectType) {
  const KDUnitClass* const theClass = KDGetUnitClass(inObjectType);
  return theClass != nullptr && CombatIsFightingKind(theClass->mKind);
}

bool KDCPIsCombatUnit(const KDUnit* inUnit) {
  return inUnit != nullptr && inUnit->mUnitClass != nullptr && KDCPIsCombatUnitKind(inUnit->mUnitClass->mClassID);
}

int32_t KDCPGetAIFamily(const KDUnitClass* inClass) { return inClass != nullptr ? inClass->mFamily : 0; }

// Scans the whole class table on each call and stores nothing between calls. Places that stay
// unfilled keep the 0 from the initialisation.
std::array<int32_t, 3> KDCPGetCounterFamilies(const KDUnitClass* inClass) {
  std::array<int32_t, 3> theFamilies{};
  if (inClass == nullptr) return theFamilies;
  std::map<int32_t, float> theBest;  // family → its best effectiveness against the class
  for (int32_t theID = 0; theID < kkdMaxUnitClassID; ++theID) {
    const KDUnitClass* const theClass = KDGetUnitClass(theID);
    // Family 0 must not enter the map, because callers read a 0 in the result as an empty place.
    if (theClass == nullptr || theClass->mBaseAttack <= 0 || KDCPGetAIFamily(theClass) == 0) continue;
    const float theValue = KDFamilyTable::GetEffectiveness(inClass->mFamily, theClass->mAttackType);
    if (theValue <= 0.0f) continue;
    // A family seen for the first time starts at 0.0, which the positive value then replaces;
    // classes at 1.5 and 2.0 leave their family at 2.0.
    float& theKept = theBest[KDCPGetAIFamily(theClass)];
    theKept = std::max(theKept, theValue);
  }
  std::vector<std::pair<int32_t, float>> theOrder(theBest.begin(), theBest.end());
  // The map hands the families over in ascending order and the stable sort keeps it among equals:
  // 4 at 1.5, 7 at 2.0 and 9 at 1.5 become 7, 4, 9.
  std::stable_sort(theOrder.begin(), theOrder.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (size_t i = 0; i < theFamilies.size() && i < theOrder.size(); ++i) theFamilies[i] = theOrder[i].first;
  return theFamilies;
}
