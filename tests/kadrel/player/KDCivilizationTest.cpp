// Civilization attribute set: purchases with and without the point rule,
// the category surcharge, kind-21 attributes held back until the game
// starts, and the saved block.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/player/KDCivilization.h"
#include "kadrel/player/KDPlayerPresentation.h"

namespace {

/// Price fraction 0.3 (30 points) for every attribute; surcharge 5 per
/// attribute already held in the category; kind 21 for type 21.
class TestCatalogue : public KDCivilizationCatalogue {
 public:
  bool GetAttributeValues(uint16_t, float* outValue, float* outPrice) const override {
    if (outValue != nullptr) *outValue = 1.0f;
    if (outPrice != nullptr) *outPrice = mPrice;
    return true;
  }
  int32_t GetSurcharge(uint16_t) const override { return 5; }
  int32_t GetAttributeKind(uint16_t inID) const override { return (inID & 0x7F) == 21 ? 21 : 1; }
  bool ApplyAttribute(uint16_t inID, uint32_t inPlayer) override {
    mApplied.emplace_back(inID, inPlayer);
    return inID != mFailing;
  }
  std::vector<std::pair<uint16_t, uint32_t>> mApplied;
  uint16_t mFailing = 0xFFFF;
  float mPrice = 0.3f;
};

class KDCivilizationFixture : public ::testing::Test {
 protected:
  void SetUp() override { gCivilizationCatalogue = &mCatalogue; }
  void TearDown() override {
    gCivilizationCatalogue = nullptr;
    gWorld.mLoadingSavedGame = false;
    gWorld.mUIManagerActive = false;
    gWorld.mGameInProgress = false;
    gWorld.mPointRule = false;
    gWorld.mPopulationAllowance = 0;
    gSimulationSeam = KDSimulationSeam{};
  }
  TestCatalogue mCatalogue;
  KDCivilization mCivilization;
};

struct PurchaseCase {
  bool mPointRule;
  int32_t mPoints;
  bool mAccepted;
  int32_t mPointsAfter;
};

class KDCivilizationPurchase : public KDCivilizationFixture, public ::testing::WithParamInterface<PurchaseCase> {};

TEST_P(KDCivilizationPurchase, RefusedOnlyUnderThePointRule) {
  const PurchaseCase& theCase = GetParam();
  gWorld.mPointRule = theCase.mPointRule;
  mCivilization.SetPoints(theCase.mPoints);
  const uint16_t theID = 2 * 128 + 3;
  EXPECT_EQ(mCivilization.AddAttribute(theID, 4, true), theCase.mAccepted);
  EXPECT_EQ(mCivilization.mPoints, theCase.mPointsAfter);
  EXPECT_EQ(mCivilization.mAttributes.size(), theCase.mAccepted ? 1u : 0u);
  EXPECT_EQ(mCatalogue.mApplied.size(), theCase.mAccepted ? 1u : 0u);
  EXPECT_EQ(mCivilization.mFlagB, theCase.mAccepted ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, KDCivilizationPurchase,
                         ::testing::Values(PurchaseCase{true, 30, true, 0}, PurchaseCase{true, 29, false, 29},
                                           PurchaseCase{false, 29, true, -1}, PurchaseCase{false, 0, true, -30}));

TEST_F(KDCivilizationFixture, SurchargeGrowsWithTheAttributesOfTheCategory) {
  mCivilization.SetPoints(1000);
  int32_t theCost = 0;
  for (int32_t theHeld = 0; theHeld < 3; ++theHeld) {
    ASSERT_TRUE(mCivilization.GetAttributeCost(3 * 128 + 1, theCost));
    EXPECT_EQ(theCost, 30 + 5 * theHeld);
    ASSERT_TRUE(mCivilization.AddAttribute(static_cast<uint16_t>(3 * 128 + 1 + theHeld), 1, true));
  }
  ASSERT_TRUE(mCivilization.GetAttributeCost(4 * 128 + 1, theCost));
  EXPECT_EQ(theCost, 30);  // another category
  EXPECT_EQ(mCivilization.mPoints, 1000 - 30 - 35 - 40);
}

struct PriceCase {
  float mFraction;
  int32_t mCost;
  int32_t mPointsAfter;  ///< from 20 points, under the point rule
};

class KDCivilizationPrice : public KDCivilizationFixture, public ::testing::WithParamInterface<PriceCase> {};

// The price is the fraction x 100 to the nearest whole number, halves away
// from zero; a drawback's negative price gives points back.
TEST_P(KDCivilizationPrice, FractionTimesAHundredRounded) {
  const PriceCase& theCase = GetParam();
  mCatalogue.mPrice = theCase.mFraction;
  gWorld.mPointRule = true;
  mCivilization.SetPoints(20);
  int32_t theCost = 0;
  EXPECT_TRUE(mCivilization.GetAttributeCost(5 * 128 + 1, theCost));
  EXPECT_EQ(theCost, theCase.mCost);
  ASSERT_TRUE(mCivilization.AddAttribute(5 * 128 + 1, 1, true));
  EXPECT_EQ(mCivilization.mPoints, theCase.mPointsAfter);
}

INSTANTIATE_TEST_SUITE_P(Table, KDCivilizationPrice,
                         ::testing::Values(PriceCase{0.05f, 5, 15}, PriceCase{0.125f, 13, 7},
                                           PriceCase{-0.125f, -13, 33}, PriceCase{-0.3f, -30, 50},
                                           PriceCase{0.0f, 0, 20}));

TEST_F(KDCivilizationFixture, KindTwentyOneWaitsForTheGameToStart) {
  mCivilization.mAttributes = {128 + 1, 128 + 21, 256 + 21, 128 + 2};
  ASSERT_EQ(mCivilization.ApplyAfterLoad(3), keseOK);
  EXPECT_EQ(mCatalogue.mApplied, (std::vector<std::pair<uint16_t, uint32_t>>{{129, 3}, {130, 3}}));
  EXPECT_EQ(mCivilization.mDeferred, (std::vector<uint16_t>{149, 277}));
  mCatalogue.mApplied.clear();
  ASSERT_EQ(mCivilization.ApplyDeferred(3), keseOK);
  EXPECT_EQ(mCatalogue.mApplied, (std::vector<std::pair<uint16_t, uint32_t>>{{149, 3}, {277, 3}}));
  EXPECT_TRUE(mCivilization.mDeferred.empty());
  mCatalogue.mApplied.clear();
  mCivilization.ReapplyCategory21();
  EXPECT_EQ(mCatalogue.mApplied, (std::vector<std::pair<uint16_t, uint32_t>>{{149, 0}, {277, 0}}));
}

TEST_F(KDCivilizationFixture, ApplyFailuresAreReported) {
  mCivilization.mAttributes = {128 + 1, 128 + 21};
  mCatalogue.mFailing = 128 + 1;
  EXPECT_EQ(mCivilization.ApplyAfterLoad(2), KDCivilization::kApplyFailed);
  mCatalogue.mFailing = 128 + 21;
  ASSERT_EQ(mCivilization.ApplyAfterLoad(2), keseOK);
  EXPECT_EQ(mCivilization.ApplyDeferred(2), KDCivilization::kApplyFailed);
  EXPECT_FALSE(mCivilization.mDeferred.empty());
}

TEST_F(KDCivilizationFixture, BlockRoundTripsAndRefusesImpossibleCounts) {
  mCivilization.mAttributes = {5, 300, 0xFFFF};
  mCivilization.SetPoints(12);
  mCivilization.SetName("iron");
  FSMemoryFile theFile;
  ASSERT_EQ(mCivilization.Persist(theFile), keseOK);
  ASSERT_EQ(theFile.SetPosition(0), keseOK);
  KDCivilization theRead;
  ASSERT_EQ(theRead.Restore(theFile), keseOK);
  EXPECT_EQ(theRead.mAttributes, mCivilization.mAttributes);
  EXPECT_EQ(theRead.mPoints, 12);
  EXPECT_EQ(theRead.mSecondPoints, 12);
  EXPECT_EQ(theRead.mFlagB, 0);
  EXPECT_EQ(theRead.mName, UWideString("iron"));

  FSMemoryFile theHostile;
  ASSERT_EQ(theHostile.Write(uint32_t{0x40000000}), keseOK);
  ASSERT_EQ(theHostile.SetPosition(0), keseOK);
  KDCivilization theTarget;
  EXPECT_EQ(theTarget.Restore(theHostile), keseOutOfRange);
  EXPECT_TRUE(theTarget.mAttributes.empty());
}

}  // namespace
