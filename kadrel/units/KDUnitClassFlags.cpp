// The loader's derivation of a class's flag bits (from unit-set membership)
// and ability bits (by kind).
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitSetManager.h"

namespace {
bool InSet(const KDUnitClass& inClass, int32_t inSetIndex) {
  return gUnitSetManager.UnitSetContainsClass(inClass.mClassID, inSetIndex);
}
}  // namespace

// Only adds bits: nothing here clears mFlags, so bits set before the call survive it. The order of
// steps matters where a later test reads a bit set above it.
void KDUnitClass::ComputeClassFlags() {
  // Rows in order: a later row may read a bit an earlier one set.
  constexpr struct {
    int32_t mSet;
    uint32_t mBit;
  } kSetFlags[] = {{9, 26}, {56, 27}, {110, 3}, {113, 2}, {129, 28}, {138, 29}, {151, 30}, {172, 31}, {150, 32},
                   {411, 9}, {313, 7}};
  for (const auto& theRow : kSetFlags) {
    if (InSet(*this, theRow.mSet)) mFlags.Set(theRow.mBit);
  }
  // Classes 1732 and 42 get the bit whatever their sets. FlattenTerrainUnderBuilding leaves the
  // ground alone for classes with bit 53, and FitBuildingToTerrain works only on them.
  if (InSet(*this, 359) || InSet(*this, 360) || mClassID == 1732 || mClassID == 42) mFlags.Set(53);
  if (InSet(*this, 389)) mFlags.Set(55);
  // Inverted test: the bit marks classes outside the set.
  if (!InSet(*this, 134)) mFlags.Set(33);
  if (InSet(*this, 177)) mFlags.Set(34);
  if (InSet(*this, 193)) mFlags.Set(35);
  if (InSet(*this, 223)) mFlags.Set(37);
  // Must follow the test of set 223, which can set bit 37 and so keep bit 62 off.
  if ((mKind == 29 || mKind == 30) && !mFlags.Test(37)) mFlags.Set(62);
  if (InSet(*this, 461)) mFlags.Set(63);
  if (InSet(*this, 222)) mFlags.Set(36);
  if (InSet(*this, 189)) mFlags.Set(24);
  if (!InSet(*this, 201) && mIsProjectile == 0) mFlags.Set(25);
  if (InSet(*this, 278)) mFlags.Set(40);
  if (InSet(*this, 306)) mFlags.Set(43);
  if (InSet(*this, 315)) mFlags.Set(52);
  if (InSet(*this, 374)) mFlags.Set(54);
  const bool theIn333or410 = InSet(*this, 333) || InSet(*this, 410);
  // Set 331 alone gives bit 58; set 333 or 410 gives both 58 and 57.
  if (theIn333or410 || InSet(*this, 331)) mFlags.Set(58);
  if (mFlags.Test(58) && theIn333or410) mFlags.Set(57);
  mIsInUnitSet108 = InSet(*this, 108) ? 1 : 0;
  if (InSet(*this, 435)) mFlags.Set(60);
  if (InSet(*this, 436)) mFlags.Set(61);
  mFlags.Set(59);
}

// Clears the abilities first, so a repeated call leaves no stale bits from an earlier kind or
// range.
void KDUnitClass::ComputeAbilities() {
  mAbilities.Reset(kkdUnitAbilityBits);
  switch (mKind) {
    case 1:
      mAbilities.Set(4);
      break;
    case 6:
      mAbilities.Set(1);
      break;
    case 22:
      mAbilities.Set(7);
      break;
    case 3: case 4: case 5: case 7: case 8: case 10: case 15: case 23:
      mAbilities.Set(2);
      // Strictly greater: range 12 with sight 10 gets bit 16, range 10 with sight 10 does not.
      if (mBaseRange > mLineOfSight) mAbilities.Set(16);
      break;
    case 13: case 14: case 26:
      mAbilities.Set(mClassID == 928 || mClassID == 779 ? 2 : 3);
      break;
    case 16:
      if (mBaseAttack != 0) mAbilities.Set(2);
      mAbilities.Set(9);
      break;
    case 17:
      mAbilities.Set(8);
      if (mClassID == 1045) mAbilities.Set(2);
      break;
    case 18:
      if (mBaseAttack != 0) mAbilities.Set(2);
      mAbilities.Set(10);
      break;
    case 29:
      mAbilities.Set(15);
      mAbilities.Set(5);
      break;
    case 30:
      mAbilities.Set(2);
      mAbilities.Set(9);
      mAbilities.Set(5);
      break;
    case 2: case 19: case 21: case 24: case 25: case 31: {
      const bool theBuildingTest = IsBuilding() && mPlayerListIndex == 1;
      // A kind 24 building with list index 1 gets bits 2 and 5, while kind 21 with index 2 gets
      // bit 2 alone. Class 507 gets 2 and 16.
      const bool thePrime = (mKind == 21 && mPlayerListIndex == 2) || theBuildingTest || mClassID == 507 || mClassID == 606;
      if (thePrime) {
        mAbilities.Set(2);
        if (mClassID == 507) mAbilities.Set(16);
        if (theBuildingTest) mAbilities.Set(5);
      } else {
        mAbilities.Set(mClassID == 746 ? 3 : 5);
      }
      break;
    }
    default:
      break;
  }
  // From here on the kind no longer matters, so even kinds without a case can gain abilities.
  if (mRecordByte493 != 0) mAbilities.Set(11);
  if (mRecordByte492 != 0) mAbilities.Set(12);
  if (mRecordByte494 != 0) mAbilities.Set(13);
  if (mRecordByte751 != 0) mAbilities.Set(14);
  if (InSet(*this, 303)) mAbilities.Set(20);
  // ComputeClassFlags does not set bit 42, so it must already be in mFlags before this call.
  if (mFlags.Test(42)) mAbilities.Set(19);
}
