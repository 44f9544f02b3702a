// Technologies that act at once: the dispatcher's answers, pooling,
// finishing productions, healing and refilling energy, and the graphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kadrel/communications/KDCommunications.h"
#include "kadrel/units/KDProductionFixture.h"
#include "kadrel/units/KDTechnologyEffects.h"
#include "kadrel/world/KDWorld.h"

namespace {

class KDTechnologyEffectsTest : public KDProductionFixture {
 protected:
  /// A record of the id in the owner's tree, in the epoch its id names.
  KDTechTreeNodeData& AddTechnology(int32_t inID) {
    KDTechTreeNodeData& theData = mData.emplace_back();
    theData.mID = inID;
    auto theNode = std::make_unique<KDTechTreeNode>();
    theNode->mData = &theData;
    theNode->mTechTree = mOwner->mTechTree.get();
    mOwner->mTechTree->mEpochs[static_cast<size_t>(KDTechEpochOfID(inID))].mTechnologies[inID] = std::move(theNode);
    return theData;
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

TEST_F(KDTechnologyEffectsTest, AGraphTechnologyOpensItsGraphOnlyOnTheLocalPlayersScreen) {
  KDCommunications theMachine;
  KDCommunications* const theSavedCommunications = gCommunications;
  gCommunications = &theMachine;
  const int32_t theSavedLocal = gWorld.mLocalPlayerIndex;
  const auto Graphs = [&theMachine] {
    std::vector<int32_t> theGraphs;
    for (const KDInterfacePost& thePost : theMachine.TakeInterfacePosts()) {
      if (thePost.mID == kkdipShowStatisticGraph) theGraphs.push_back(thePost.mA);
    }
    return theGraphs;
  };
  for (const int32_t theID : {9415, 9487, 10211}) AddTechnology(theID);
  gWorld.mLocalPlayerIndex = static_cast<int32_t>(mOwner->mNumber);
  EXPECT_TRUE(KDApplyTechnologyEffect(9415, 1));
  EXPECT_TRUE(KDApplyTechnologyEffect(9487, 1));
  EXPECT_TRUE(KDApplyTechnologyEffect(10211, 1));
  EXPECT_EQ(Graphs(), (std::vector<int32_t>{0, 1, 1})) << "army, then the economy twice";
  // Every machine runs the effect; another machine's player opens nothing.
  gWorld.mLocalPlayerIndex = static_cast<int32_t>(mOwner->mNumber) + 1;
  EXPECT_TRUE(KDApplyTechnologyEffect(9415, 1));
  EXPECT_TRUE(Graphs().empty());
  gWorld.mLocalPlayerIndex = theSavedLocal;
  gCommunications = theSavedCommunications;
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

// The item under production finished at once counts toward the limit, so
// with a limit of 1 no queued item is finished in that building.
class KDFinishProductionsTest : public KDTechnologyEffectsTest, public testing::WithParamInterface<int32_t> {};

TEST_P(KDFinishProductionsTest, TheItemUnderWayCountsTowardTheLimit) {
  const int32_t theLimit = GetParam();
  AddTechnology(6903).mLimit = theLimit;
  // Shots, which their producer carries: made without a place on a map.
  MakeRegisteredClass(301, 5)->mIsProjectile = 1;
  mBuilding->mFreePassengerCapacity = 10;
  AddItem(1100, 301, {1, 0, 0, 0, 0}, 20000);
  for (int i = 0; i < 3; ++i) mBuilding->QueueProduction(1100, false, true);
  mBuilding->StartNextProductionItem();
  ASSERT_EQ(mBuilding->mResearchItem, 1100);
  ASSERT_EQ(mBuilding->mProductionQueue.size(), 2u);
  mOwner->AddUnit(mBuilding, false);
  ASSERT_TRUE(KDApplyTechnologyEffect(6903, 1));
  EXPECT_EQ(mBuilding->mResearchItem, kkdNoTechnology);
  const size_t theFinishedFromQueue = static_cast<size_t>(std::min(theLimit - 1, 2));
  EXPECT_EQ(mBuilding->mProductionQueue.size(), 2u - theFinishedFromQueue);
  EXPECT_EQ(mBuilding->mAmmunition, static_cast<int32_t>(1 + theFinishedFromQueue));
  // The shots wait in the world's queue and ride in the building: the
  // fixture takes them over, so that they go before their class does.
  std::vector<KDComplexUnit*> theShots;
  gWorld.CollectQueuedComplexUnits(theShots);
  for (KDComplexUnit* theShot : theShots) {
    theShot->Reference();
    mUnits.push_back(theShot);
  }
  gWorld.ReleaseQueuedUnits();
  mOwner->ClearPendingUnits();
  for (KDComplexUnit* theShot : mBuilding->mPassengers) theShot->Dereference();
  mBuilding->mPassengers.clear();
}

INSTANTIATE_TEST_SUITE_P(Limits, KDFinishProductionsTest, testing::Values(1, 2, 3, 5));

}  // namespace
