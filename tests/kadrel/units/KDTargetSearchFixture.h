// Target-search tests: two hostile players on a map, the family table and
// the targeting weights loaded from text, and fighters made to order.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUnitMapFixture.h"

inline void KDTestLoadTableFromText(uint32_t inType, const std::string& inText) {
  FSMemoryFile theFile = KDTestMemoryFile(KDTestCompile(inText));
  ASSERT_EQ(KDLoadDatabaseTable(inType, theFile), keseOK);
}

/// The same nine weights and stop score for all three rows.
inline void KDTestSetTargetingWeights(const std::string& inWeights, int32_t inStop) {
  std::string theText = "table = DBAIUnitTargetingTable\n";
  for (int i = 0; i < 3; ++i) {
    theText += "[record]\nWeights = " + inWeights + "\nLastWeight = " + std::to_string(inStop) + "\n";
  }
  KDTestLoadTableFromText(kkdttAIUnitTargeting, theText);
}

/// Families 0 and 1 are hurt by attack types 0 and 60; families 2 to 55
/// (55: missiles) only by type 0.
inline void KDTestLoadFamilies() {
  std::string theFamilies = "table = DBFamily\n";
  for (int i = 0; i <= 55; ++i) {
    theFamilies += "[record]\nPercent[0] = 100\n";
    if (i < 2) theFamilies += "Percent[60] = 100\n";
  }
  KDTestLoadTableFromText(kkdttFamily, theFamilies);
}

class KDTargetSearchFixture : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(32);
    mOwner->mStance[2] = 1;
    mEnemy->mStance[1] = 1;
    mOwner->mHasVision = 0;  // both see the whole map
    mEnemy->mHasVision = 0;
    KDTestLoadFamilies();
    SetWeights("0 0 0 0 0 0 0 1000 0", 1000000);
  }
  void TearDown() override {
    KDUnitMapFixture::TearDown();
    KDReleaseDatabaseTables();
  }
  static void SetWeights(const std::string& inWeights, int32_t inStop) { KDTestSetTargetingWeights(inWeights, inStop); }
  /// A walking fighter class: attack 10, range r, sight 6, speed 2.
  KDUnitClass* MakeFighter(int32_t inClassID, int32_t inFamily, int32_t inAttackType, float inRange = 2.0f,
                           int32_t inKind = 5) {
    KDUnitClass* theClass = MakeClass(inClassID, inKind,
                                      "Family = " + std::to_string(inFamily) + "\nAttackType = " +
                                          std::to_string(inAttackType) + "\nBaseRange = " + std::to_string(inRange) + "\n");
    KDUnitClassUpgrade& theUpgrade = *mUpgrades.back();
    theUpgrade.mAttack = 10.0f;
    theUpgrade.mRangeFactor = 1.0f;
    theUpgrade.mRangeBonus = 0.0f;
    theUpgrade.mLineOfSight = 6.0f;
    theUpgrade.mSpeed = 2.0f;
    theClass->mMaxVelocity = 2.0f;
    theClass->mBaseRange = inRange;  // the record's range is read in its own units
    return theClass;
  }
};
