// Technologies that act at once: the dispatcher's answers, pooling, healing
// and refilling energy.
#include <gtest/gtest.h>

#include "kadrel/units/KDProductionFixture.h"
#include "kadrel/units/KDTechnologyEffects.h"

namespace {

class KDTechnologyEffectsTest : public KDProductionFixture {
 protected:
  /// A record of the id in the owner's tree, in the epoch its id names.
  void AddTechnology(int32_t inID) {
    KDTechTreeNodeData& theData = mData.emplace_back();
    theData.mID = inID;
    auto theNode = std::make_unique<KDTechTreeNode>();
    theNode->mData = &theData;
    theNode->mTechTree = mOwner->mTechTree.get();
    mOwner->mTechTree->mEpochs[static_cast<size_t>(KDTechEpochOfID(inID))].mTechnologies[inID] = std::move(theNode);
  }
};

TEST_F(KDTechnologyEffectsTest, OnlyKnownEffectsOfRecordedTechnologiesAnswer) {
  AddTechnology(6918);
  AddTechnology(8000);
  EXPECT_TRUE(KDApplyTechnologyEffect(6918, 1));
  EXPECT_FALSE(KDApplyTechnologyEffect(8000, 1));  // no effect of its own
  EXPECT_FALSE(KDApplyTechnologyEffect(7325, 1));  // pools, but the tree has no record
  EXPECT_FALSE(KDApplyTechnologyEffect(6918, 5));  // an empty slot
  // A heal with nobody to heal still answers true.
  AddTechnology(6366);
  EXPECT_TRUE(KDApplyTechnologyEffect(6366, 1));
}

TEST_F(KDTechnologyEffectsTest, PoolingSharesFourResourcesAndKeepsTheFifth) {
  AddTechnology(8147);
  const int32_t theAmounts[] = {100, 200, 300, 400, 10};
  for (int32_t k = 0; k < 5; ++k) mOwner->SetResourceAmount(k + 2, theAmounts[k]);
  ASSERT_TRUE(KDApplyTechnologyEffect(8147, 1));
  EXPECT_EQ(Resources(), (std::array<int32_t, 5>{252, 252, 252, 252, 10}));
}

TEST_F(KDTechnologyEffectsTest, HealingAndRefillingReachEveryLivingUnitButBuildings) {
  AddTechnology(9409);  // heal
  AddTechnology(6430);  // refill
  KDUnitClass* theSoldierClass = MakeClass(301, 5);
  mUpgrades.back()->mMaxEnergy = 40;
  KDComplexUnit* theSoldier = MakeUnit(theSoldierClass, 3.0f, 3.0f);
  KDComplexUnit* theDead = MakeUnit(theSoldierClass, 4.0f, 3.0f);
  mOwner->AddUnit(theSoldier, false);
  mOwner->AddUnit(theDead, false);
  mOwner->AddUnit(mBuilding, false);
  theSoldier->mHitPoints = 20;
  theDead->mHitPoints = 0;
  mBuilding->mHitPoints = 30;
  ASSERT_TRUE(KDApplyTechnologyEffect(9409, 1));
  EXPECT_EQ(theSoldier->mHitPoints, theSoldier->GetMaxHitPoints());
  EXPECT_EQ(theDead->mHitPoints, 0);
  EXPECT_EQ(mBuilding->mHitPoints, 30);
  ASSERT_TRUE(KDApplyTechnologyEffect(6430, 1));
  EXPECT_EQ(theSoldier->mSpecialEnergy, 40);
  EXPECT_EQ(mBuilding->mSpecialEnergy, 0);
}

}  // namespace
