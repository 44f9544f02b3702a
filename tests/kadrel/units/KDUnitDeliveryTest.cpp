// Delivering loads: the multiplier, the work-camp bonus near the drop site
// with its worker caps, and the power that pays part in another resource.
#include <gtest/gtest.h>

#include <memory>

#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitDelivery.h"
#include "kadrel/units/KDUnitMapFixture.h"

namespace {

/// Power 97 with fixed fractions; nothing else.
class SplitPowerServices : public KDUpgradeServices {
 public:
  int32_t GetAreaEffectZoneType(int32_t) const override { return 0; }
  void AcquireAreaEffectMedia(int32_t) override {}
  void ReleaseAreaEffectMedia(int32_t) override {}
  bool IsClassInPowerUnitSet(int32_t, int32_t) const override { return false; }
  bool GetPlayerPowerValue(const KDPlayer*, int32_t, int32_t&) const override { return false; }
  bool AreZonesEnabled() const override { return false; }
  int32_t GetZoneType(const KDZoneBase*) const override { return 0; }
  KDZoneBase* MakeZone(int32_t, int32_t, KDPlayer*) override { return nullptr; }
  void RegisterZone(KDZoneBase*) override {}
  void RefreshUnit(KDComplexUnit*) override {}
  bool GetPlayerPowerFractions(const KDPlayer*, int32_t inPower, float (&outFractions)[3]) const override {
    if (inPower != kkdDeliverySplitPower) return false;
    outFractions[0] = 0.25f;
    outFractions[1] = 0.5f;
    outFractions[2] = 0.1f;
    return true;
  }
};

class KDUnitDeliveryTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(32);
    mCitizen = MakeClass(500, 6);
    mSite = MakeClass(501, 2);
    mField = MakeClass(502, 1);
  }
  void TearDown() override {
    gUnitClasses[698] = nullptr;
    gUpgradeServices = nullptr;
    KDUnitClassUpgrade::SetGameVariant(KDUpgradeVariant{});
    KDUnitMapFixture::TearDown();
  }
  /// A citizen carrying inAmount of inType, gathered from a field inDistance
  /// tiles from the drop site at (10, 10).
  KDComplexUnit* Gatherer(int32_t inType, int32_t inAmount, int32_t inDistance) {
    KDComplexUnit* theCitizen = MakePlaced(mCitizen, 10, 9);
    theCitizen->mCarriedResourceType = inType;
    theCitizen->mCarriedAmount = inAmount;
    theCitizen->mHarvestTarget = MakePlaced(mField, 10 + inDistance, 10);
    return theCitizen;
  }
  KDUnitClass* mCitizen = nullptr;
  KDUnitClass* mSite = nullptr;
  KDUnitClass* mField = nullptr;
};

struct DeliveryCase {
  int32_t mAmount;
  float mMultiplier;
  int32_t mDistance;  ///< field to site, tiles
  int32_t mWorkers;
  int32_t mExpected;
};

class KDDeliveryCases : public KDUnitDeliveryTest, public ::testing::WithParamInterface<DeliveryCase> {};

TEST_P(KDDeliveryCases, FoodFromAFarmFieldNearAFarmSite) {
  const DeliveryCase& c = GetParam();
  // The second work-camp class: 0.1 per worker, at most 2 workers.
  KDUnitClass* theCamp = MakeClass(698, 2);
  theCamp->mBonusRate = 0.1f;
  theCamp->mBonusCap = 2;
  gUnitClasses[698] = theCamp;
  mField->mFlags.Set(53);
  mSite->mFlags.Set(55);
  KDUpgradeVariant theVariant;
  theVariant.mGatherMultiplier = c.mMultiplier;
  KDUnitClassUpgrade::SetGameVariant(theVariant);
  KDComplexUnit* theSite = MakePlaced(mSite, 10, 10);
  theSite->mWorkerCount = c.mWorkers;
  KDComplexUnit* theCitizen = Gatherer(2, c.mAmount, c.mDistance);
  const int32_t theBefore = mOwner->GetResourceAmount(2);
  EXPECT_TRUE(KDDeliverCarriedResource(*theCitizen, *theSite));
  EXPECT_EQ(mOwner->GetResourceAmount(2) - theBefore, c.mExpected);
  EXPECT_EQ(theCitizen->mCarriedAmount, 0);
  EXPECT_EQ(theCitizen->mHasDelivered, 1);
}

// 10 × 1.0 = 10; two workers near the site give 0.2: floor(1.2 × 10 + 0.5)
// = 12; 5 tiles away (25 > 20) no bonus, 4 tiles (16) the bonus; more
// workers than the cap count the cap.
INSTANTIATE_TEST_SUITE_P(Loads, KDDeliveryCases,
                         ::testing::Values(DeliveryCase{10, 1.0f, 1, 0, 10}, DeliveryCase{10, 1.0f, 1, 2, 12},
                                           DeliveryCase{10, 1.0f, 5, 2, 10}, DeliveryCase{10, 1.0f, 4, 2, 12},
                                           DeliveryCase{10, 1.0f, 4, 9, 12}, DeliveryCase{7, 1.5f, 1, 0, 11}));

TEST_F(KDUnitDeliveryTest, GatherGoalsCountThemselvesAtTheirDropSite) {
  KDComplexUnit* theSite = MakePlaced(mSite, 10, 10);
  KDComplexUnit* theOther = MakePlaced(mSite, 20, 10);
  KDComplexUnit* theField = MakePlaced(mField, 12, 10);
  auto theFirst = std::make_unique<KDUGGather>(theField, theSite, 1, 0);
  auto theSecond = std::make_unique<KDUGGather>(theField, theSite, 1, 0);
  EXPECT_EQ(theSite->mWorkerCount, 2);
  // A gatherer that takes another site leaves this one; naming the same
  // site again changes nothing.
  theSecond->SetStorage(theOther);
  theSecond->SetStorage(theOther);
  EXPECT_EQ(theSite->mWorkerCount, 1);
  EXPECT_EQ(theOther->mWorkerCount, 1);
  // A goal that ends (the gatherer stops or dies) leaves its site, and a
  // site already at 0 stays there.
  theOther->mWorkerCount = 0;
  theSecond.reset();
  theFirst.reset();
  EXPECT_EQ(theSite->mWorkerCount, 0);
  EXPECT_EQ(theOther->mWorkerCount, 0);
}

struct BonusCase {
  int32_t mWorkers;
  int32_t mFirstCap;   ///< -1: no first class
  int32_t mSecondCap;
  bool mBoth;
  float mExpected;
};

class KDWorkCampBonusCases : public KDUnitDeliveryTest, public ::testing::WithParamInterface<BonusCase> {};

TEST_P(KDWorkCampBonusCases, CapsAndTheUnsignedSecondCap) {
  const BonusCase& c = GetParam();
  KDUnitClass* theFirst = c.mFirstCap >= 0 ? MakeClass(510, 2) : nullptr;
  if (theFirst != nullptr) {
    theFirst->mBonusRate = 0.1f;
    theFirst->mBonusCap = c.mFirstCap;
  }
  KDUnitClass* theSecond = MakeClass(511, 2);
  theSecond->mBonusRate = 0.01f;
  theSecond->mBonusCap = c.mSecondCap;
  EXPECT_NEAR(KDComputeWorkCampBonus(c.mWorkers, theFirst, theSecond, c.mBoth), c.mExpected, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Workers, KDWorkCampBonusCases,
                         ::testing::Values(BonusCase{3, 5, 10, false, 0.3f},    // within the first cap
                                           BonusCase{8, 5, 10, false, 0.5f},    // over it: the cap counts
                                           BonusCase{4, -1, 3, false, 0.03f},   // only the second class
                                           BonusCase{8, 5, 6, true, 0.51f},     // r = min(3, 1) = 1
                                           BonusCase{8, 5, 2, true, 0.53f}));  // a second cap below m: r = n − m

TEST_F(KDUnitDeliveryTest, ThePowerPaysAShareOfWoodAsStone) {
  SplitPowerServices theServices;
  gUpgradeServices = &theServices;
  mOwner->mCivPowerFlag = 1;
  KDComplexUnit* theSite = MakePlaced(mSite, 10, 10);
  KDComplexUnit* theCitizen = Gatherer(3, 10, 8);
  EXPECT_TRUE(KDDeliverCarriedResource(*theCitizen, *theSite));
  EXPECT_EQ(mOwner->GetResourceAmount(3), 8);  // 10 − floor(10 × 0.25)
  EXPECT_EQ(mOwner->GetResourceAmount(5), 2);
  // Without the civilization's power flag the whole load stays wood.
  mOwner->mCivPowerFlag = 0;
  theCitizen->mCarriedAmount = 10;
  EXPECT_TRUE(KDDeliverCarriedResource(*theCitizen, *theSite));
  EXPECT_EQ(mOwner->GetResourceAmount(3), 18);
  EXPECT_EQ(mOwner->GetResourceAmount(5), 2);
}

}  // namespace
