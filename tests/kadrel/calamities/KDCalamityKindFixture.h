// The fixture of the game's calamity kinds: the calamity fixture's map and
// players, a fighter class in unit set 3, the synchronized generator, and
// records of the calamity table built in code.
#pragma once

#include <memory>

#include "engine/u/URandom.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/calamities/KDContagionHelper.h"
#include "kadrel/calamities/KDContagionManager.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "tests/kadrel/calamities/KDCalamityFixture.h"

class KDCalamityKindFixture : public KDCalamityFixture {
 protected:
  static constexpr int32_t kSet = 3;

  void SetUp() override {
    KDCalamityFixture::SetUp();
    mUnitClass->mUnitSetBits.Reset(8);
    mUnitClass->mUnitSetBits.Set(kSet, true);
    gSimulationSeam.mSynchronizedRandom = &mRandom;
  }
  void TearDown() override {
    gWorld.GetContagionManager()->Clear();
    mCalamities.clear();
    gSimulationSeam.mSynchronizedRandom = nullptr;
    KDCalamityFixture::TearDown();
  }
  /// A record of the type and kind in unit set 3 with the relation.
  static KDRecord Record(int32_t inType, int32_t inKind, int32_t inDuration, int32_t inRelation = 3) {
    using namespace KDCalamityLayout;
    KDRecord theRecord = KDMakeTestCalamityRecord(inType, inKind, inDuration);
    theRecord.SetInt32(kTargetUnitSet.mOffset, kSet);
    theRecord.SetInt32(kTargetRelation.mOffset, inRelation);
    theRecord.SetInt32(kEffects.mOffset, -1);
    return theRecord;
  }
  static void SetInteger(KDRecord& ioRecord, uint32_t inIndex, int32_t inValue) {
    ioRecord.SetInt32(KDCalamityLayout::kKindIntegers.GetElementOffset(inIndex), inValue);
  }
  static void SetParameter(KDRecord& ioRecord, uint32_t inIndex, float inValue) {
    ioRecord.SetFloat(KDCalamityLayout::kKindParameters.GetElementOffset(inIndex), inValue);
  }
  /// A calamity of the location class at the point, kept by the fixture.
  template <class T>
  KDCalamity& AtPoint(T& ioClass, float inX, float inY, KDUnit* inCaster, uint32_t inPlayer = 1) {
    mCalamities.push_back(ioClass.MakeCalamity(GE3DPoint{inX, inY, 0.0f}, inCaster, inPlayer));
    return *mCalamities.back();
  }
  static KDContagionHelper* HelperOf(const KDCalamity& inCalamity) {
    return gWorld.GetContagionManager()->FindContagionHelper(inCalamity.mInteger1);
  }
  static bool Holds(const KDCalamity& inCalamity, const KDUnit* inUnit) {
    const KDContagionHelper* const theHelper = HelperOf(inCalamity);
    return theHelper != nullptr && theHelper->IsInfected(inUnit);
  }

  URandom mRandom;
  std::vector<std::unique_ptr<KDCalamity>> mCalamities;
};
