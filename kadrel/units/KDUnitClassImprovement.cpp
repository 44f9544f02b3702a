// The improvement kinds' rules: applicability, cost, step and name.
#include "kadrel/units/KDUnitClassImprovement.h"

#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/units/KDUnitClass.h"

namespace {
/// Kinds 2 to 7: the status attribute each raises and its eligibility flag bit.
constexpr int32_t kStatusElement[] = {1, 3, 4, 5, 2, 0};
// The status tables share one index, kind - 2, so a reordering has to be made in all of them at
// once. Kind 4 reads index 2: status element 4, flag bit 18, name 30013.
constexpr uint32_t kStatusFlagBit[] = {17, 19, 18, 20, 16, 15};
constexpr uint32_t kStatusNames[] = {30010, 30011, 30013, 30012, 30009, 30008};
}  // namespace

// Kinds 0, 2 to 7 and 12 depend on a class flag, the others on a base value large enough to raise.
// An unlisted or out-of-range kind gets false.
bool KDUnitClassImprovement::IsApplicable(const KDUnitClass& inClass, int32_t inKind) {
  switch (inKind) {
    case 0: return inClass.TestFlag(13);
    case 1: return inClass.mBaseAttack > 0;
    case 2: case 3: case 4: case 5: case 6: case 7: return inClass.TestFlag(kStatusFlagBit[inKind - 2]);
    // Either value is enough; GetBase then picks which of the two is raised.
    case 8: return inClass.mBaseFlightTime > 0 || inClass.mBaseMaxEnergy > 0;
    case 9: return inClass.mBaseHitPoints > 0;
    case 10: return inClass.mRecordWord452 > 0;
    // The bound is strict: a range of exactly 1 does not qualify.
    case 11: return inClass.mBaseRange > 1.0f;
    case 12: return inClass.TestFlag(14);
    case 14: return inClass.mMaxVelocity > 0.0f;
    default: return false;
  }
}

int32_t KDUnitClassImprovement::GetCost(int32_t inKind) { return inKind >= 2 && inKind <= 7 ? 1 : 2; }

float KDUnitClassImprovement::GetSmallestStep(int32_t inKind) {
  if (inKind == 0) return 0.1f;
  if (inKind == 14) return 0.05f;
  return 1.0f;
}

bool KDUnitClassImprovement::IsIntegerKind(int32_t inKind) {
  return inKind == 8 || inKind == 9 || inKind == 12 || inKind == 15;
}

float KDUnitClassImprovement::GetBase(const KDUnitClass& inClass, int32_t inKind) {
  switch (inKind) {
    case 0: return inClass.mBaseAreaEffect;
    case 1: return static_cast<float>(inClass.mBaseAttack);
    case 2: case 3: case 4: case 5: case 6: case 7:
      return static_cast<float>(inClass.mStatusAttributes[static_cast<size_t>(kStatusElement[inKind - 2])]);
    // Flight time wins when a class has both. Flight time 0 and energy 200 give a base of 200.
    // GetNameStringID makes the same choice, so the two must change together.
    case 8: return static_cast<float>(inClass.mBaseFlightTime >= 1 ? inClass.mBaseFlightTime : inClass.mBaseMaxEnergy);
    case 9: return static_cast<float>(inClass.mBaseHitPoints);
    case 10: return static_cast<float>(inClass.mRecordWord452);
    case 11: return inClass.mBaseRange;
    case 12: return static_cast<float>(inClass.mBaseRepairRate);
    case 14: return inClass.mMaxVelocity;
    case 15: return static_cast<float>(inClass.mBaseCarryAmount);
    default: return 0.0f;
  }
}

float KDUnitClassImprovement::GetStep(const KDUnitClass& inClass, int32_t inKind) {
  // Kind 12 leaves before the table is read, so a fraction stored for it has no effect. The null
  // test guards the read below.
  if (inKind == 12 || inClass.mUpgradeTableEntry == nullptr) return 0.0f;
  // The fraction is the pair's second word, stored as a float.
  float theFraction = inClass.mUpgradeTableEntry->GetValueAsFloat(static_cast<uint32_t>(inKind));
  // A stored 0 means the default tenth, not a step of nothing: base 200 then gives 20.
  if (theFraction == 0.0f) theFraction = 0.1f;
  // The product is neither rounded nor raised to GetSmallestStep here: attack 5 at 0.1 gives 0.5,
  // below that kind's smallest step of 1.
  return GetBase(inClass, inKind) * theFraction;
}

uint32_t KDUnitClassImprovement::GetNameStringID(const KDUnitClass& inClass, int32_t inKind) {
  switch (inKind) {
    case 0: return 30007;
    case 1: return 30000;
    case 2: case 3: case 4: case 5: case 6: case 7: return kStatusNames[inKind - 2];
    case 8: return inClass.mBaseFlightTime < 1 ? 30024 : 30006;
    case 9: return 30002;
    case 10: return 30015;
    case 11: return 30001;
    case 12: return 30014;
    case 14: return 30005;
    case 15: return 30003;
    default: return 0;
  }
}
