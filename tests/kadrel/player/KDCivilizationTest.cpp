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
#include "kadrel/player/KDCivilizationManager.h"
#include "kadrel/player/KDCivilizationTestSupport.h"
#include "kadrel/player/KDPlayerPresentation.h"

namespace {

/// Six categories, every type priced at a fraction of 0.3 (30 points), a
/// surcharge of 5 per attribute already held in the category.
std::vector<KDTestCategory> PricedCategories(float inPrice) {
  KDTestCategory theCategory;
  theCategory.mSurcharge = 5;
  // Prices every type, so a test can buy any type number without listing it.
  theCategory.mAllPrices = inPrice;
  // The copies share the default number 1, which is above zero, so all six are kept as indices 0
  // to 5 and the powers come after them at 6.
  return std::vector<KDTestCategory>(6, theCategory);
}

// Gives each test a fresh civilization and a freshly loaded catalogue. The catalogue is global, so
// a civilization finds its prices there without being handed them.
class KDCivilizationFixture : public ::testing::Test {
 protected:
  void SetUp() override { LoadPrices(0.3f); }
  // These globals are shared by every test in the program, so they are put back whether or not the
  // test touched them.
  void TearDown() override {
    gCivilizationManager.Clear();
    gWorld.mLoadingSavedGame = false;
    gWorld.mUIManagerActive = false;
    gWorld.mGameInProgress = false;
    gWorld.mPointRule = false;
    gWorld.mPopulationAllowance = 0;
    gSimulationSeam = KDSimulationSeam{};
  }
  // May be called again within a test to replace the catalogue. A failed ASSERT in here leaves
  // this helper but does not stop the test that called it.
  static void LoadPrices(float inPrice) {
    FSMemoryFile theFile = KDTestCategoryFile(PricedCategories(inPrice));
    ASSERT_EQ(gCivilizationManager.LoadCategories(theFile), keseOK);
  }
  KDCivilization mCivilization;
};

struct PurchaseCase {
  bool mPointRule;
  int32_t mPoints;
  bool mAccepted;
  int32_t mPointsAfter;
};

class KDCivilizationPurchase : public KDCivilizationFixture, public ::testing::WithParamInterface<PurchaseCase> {};

// A refusal must leave the points and the attribute list as they were and set mFlagB. An accepted
// purchase leaves the flag at 0.
TEST_P(KDCivilizationPurchase, RefusedOnlyUnderThePointRule) {
  const PurchaseCase& theCase = GetParam();
  gWorld.mPointRule = theCase.mPointRule;
  mCivilization.SetPoints(theCase.mPoints);
  const uint16_t theID = 2 * 128 + 3;
  EXPECT_EQ(mCivilization.AddAttribute(theID, 4, true), theCase.mAccepted);
  EXPECT_EQ(mCivilization.mPoints, theCase.mPointsAfter);
  EXPECT_EQ(mCivilization.mAttributes.size(), theCase.mAccepted ? 1u : 0u);
  EXPECT_EQ(mCivilization.mFlagB, theCase.mAccepted ? 0 : 1);
}

// The price is 30. Exactly 30 points are enough, and 29 are refused under the rule. Without the
// rule the same purchase goes through and leaves 29 - 30 = -1, so points may be negative.
INSTANTIATE_TEST_SUITE_P(Table, KDCivilizationPurchase,
                         ::testing::Values(PurchaseCase{true, 30, true, 0}, PurchaseCase{true, 29, false, 29},
                                           PurchaseCase{false, 29, true, -1}, PurchaseCase{false, 0, true, -30}));

TEST_F(KDCivilizationFixture, SurchargeGrowsWithTheAttributesOfTheCategory) {
  mCivilization.SetPoints(1000);
  int32_t theCost = 0;
  for (int32_t theHeld = 0; theHeld < 3; ++theHeld) {
    // Asks for the same attribute each time, even once it is held: the price query does not refuse
    // it, and the attribute's own copy adds to the surcharge.
    ASSERT_TRUE(mCivilization.GetAttributeCost(3 * 128 + 1, theCost));
    EXPECT_EQ(theCost, 30 + 5 * theHeld);
    // The ids 385, 386 and 387 differ in type but share category 3, so the prices paid are 30, 35
    // and 40.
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
  // Replaces the 0.3 loaded by SetUp.
  LoadPrices(theCase.mFraction);
  gWorld.mPointRule = true;
  mCivilization.SetPoints(20);
  int32_t theCost = 0;
  EXPECT_TRUE(mCivilization.GetAttributeCost(5 * 128 + 1, theCost));
  EXPECT_EQ(theCost, theCase.mCost);
  ASSERT_TRUE(mCivilization.AddAttribute(5 * 128 + 1, 1, true));
  EXPECT_EQ(mCivilization.mPoints, theCase.mPointsAfter);
}

// From 20 points, 0.125 costs 13 and leaves 7, while -0.125 gives 13 back and leaves 33. The
// dearest row stays within the 20 points, so the rule refuses none of them.
INSTANTIATE_TEST_SUITE_P(Table, KDCivilizationPrice,
                         ::testing::Values(PriceCase{0.05f, 5, 15}, PriceCase{0.125f, 13, 7},
                                           PriceCase{-0.125f, -13, 33}, PriceCase{-0.3f, -30, 50},
                                           PriceCase{0.0f, 0, 20}));

TEST_F(KDCivilizationFixture, KindTwentyOneWaitsForTheGameToStart) {
  // The kind is the id modulo 128, so 149 and 277 are both of kind 21, in categories 1 and 2. They
  // are held back in list order.
  mCivilization.mAttributes = {128 + 1, 128 + 21, 256 + 21, 128 + 2};
  ASSERT_EQ(mCivilization.ApplyAfterLoad(3), keseOK);
  EXPECT_EQ(mCivilization.mDeferred, (std::vector<uint16_t>{149, 277}));
  ASSERT_EQ(mCivilization.ApplyDeferred(3), keseOK);
  EXPECT_TRUE(mCivilization.mDeferred.empty());
}

// An attribute of a category the catalogue does not hold cannot be applied.
TEST_F(KDCivilizationFixture, ApplyFailuresAreReported) {
  // Category 40 is far past the seven the catalogue holds: six from the file and the powers.
  const uint16_t theMissing = 40 * 128 + 1;
  mCivilization.mAttributes = {theMissing, 128 + 21};
  EXPECT_EQ(mCivilization.ApplyAfterLoad(2), KDCivilization::kApplyFailed);
  // The missing category now belongs to a kind-21 attribute. ApplyAfterLoad just sets it aside and
  // succeeds, so the failure shows up later, in ApplyDeferred, which does not empty the list then.
  mCivilization.mAttributes = {128 + 1, 40 * 128 + 21};
  ASSERT_EQ(mCivilization.ApplyAfterLoad(2), keseOK);
  EXPECT_EQ(mCivilization.ApplyDeferred(2), KDCivilization::kApplyFailed);
  EXPECT_FALSE(mCivilization.mDeferred.empty());
}

TEST_F(KDCivilizationFixture, BlockRoundTripsAndRefusesImpossibleCounts) {
  // 0xFFFF would be category 511, which the catalogue lacks. The block carries raw ids and does
  // not check them against the catalogue.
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
  // SetPoints was the one call made, so both point fields start from the same value.
  EXPECT_EQ(theRead.mSecondPoints, 12);
  EXPECT_EQ(theRead.mFlagB, 0);
  EXPECT_EQ(theRead.mName, UWideString("iron"));

  FSMemoryFile theHostile;
  // This many 16-bit ids would take 2 GiB, and nothing follows the count. It has to be refused
  // before the list grows.
  ASSERT_EQ(theHostile.Write(uint32_t{0x40000000}), keseOK);
  ASSERT_EQ(theHostile.SetPosition(0), keseOK);
  KDCivilization theTarget;
  EXPECT_EQ(theTarget.Restore(theHostile), keseOutOfRange);
  EXPECT_TRUE(theTarget.mAttributes.empty());
}

}  // namespace
