// The ability, mode and removal orders: one-shot powers, refunds of deleted
// sites, flagships, packing notices, unit gifts and their refusals, and
// what a message naming another player's unit or player cannot change.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDOrderMessagesFixture.h"
#include "kadrel/units/KDUnitCreation.h"
#include "kadrel/units/KDUnitUtilities.h"
#include "tests/kadrel/units/KDProductionFixture.h"

namespace {

constexpr int32_t kSiteClass = 420;
constexpr int32_t kSiteTech = 1600;
constexpr int32_t kPowerTech = 1601;
constexpr uint32_t kTributeSet = 175;

class KDAbilityOrdersTest : public KDOrderMessagesFixture {
 protected:
  void SetUp() override {
    KDOrderMessagesFixture::SetUp();
    mSite = MakeClass(kSiteClass, 2);
    mSite->mTechTreeID = kSiteTech;
    mSoldier = MakeClass(421, 5);
    KDTestGiveTree(mOwner);
    KDTestAddTechItem(mData, mOwner, kSiteTech, kSiteClass, {100, 40, 0, 0, 0}, 0, 0);
    KDTestAddTechItem(mData, mOwner, kPowerTech, 0, {0, 0, 0, 0, 0}, 0, 5);
    for (int32_t k = KDPlayer::kFirstResource; k <= KDPlayer::kLastResource; ++k) mOwner->SetResourceAmount(k, 0);
    mSavedCommunications = gCommunications;
    gCommunications = &mCommunications;
    mSavedLocal = gWorld.mLocalPlayerIndex;
    gWorld.mLocalPlayerIndex = static_cast<int32_t>(mOwner->GetNumber());
  }
  void TearDown() override {
    mOwner->mTechTree.reset();
    gWorld.mLocalPlayerIndex = mSavedLocal;
    gCommunications = mSavedCommunications;
    KDOrderMessagesFixture::TearDown();
  }
  /// The white lines' strings posted since the last call.
  std::vector<int32_t> WhiteLines() {
    std::vector<int32_t> theLines;
    for (KDInterfacePost& thePost : mCommunications.TakeInterfacePosts()) {
      if (thePost.mID == kkdipGameMessage && thePost.mB == -1) theLines.push_back(thePost.mA);
    }
    return theLines;
  }

  KDUnitClass* mSite = nullptr;
  KDUnitClass* mSoldier = nullptr;
  std::deque<KDTechTreeNodeData> mData;
  KDCommunications mCommunications;
  KDCommunications* mSavedCommunications = nullptr;
  int32_t mSavedLocal = -1;
};

TEST_F(KDAbilityOrdersTest, AOneShotIsSpentOnlyByItsOwnPlayerWhileItHasAUse) {
  mOwner->mOneTimeTechs.push_back({kPowerTech, 1});
  KDMImmediateOneShot theForeign(mEnemy->GetNumber(), kPowerTech);
  Run(theForeign);
  KDMImmediateOneShot theOther(mOwner->GetNumber(), kPowerTech);
  Run(theOther, kEnemyID);
  ASSERT_EQ(mOwner->mOneTimeTechs.size(), 1u);
  EXPECT_EQ(mOwner->mOneTimeTechs[0].mUses, 1);
  for (int32_t theLeft : {0, -1}) {
    KDMImmediateOneShot theOrder(mOwner->GetNumber(), kPowerTech);
    Run(theOrder);
    if (theLeft == 0) {
      ASSERT_EQ(mOwner->mOneTimeTechs.size(), 1u);
      EXPECT_EQ(mOwner->mOneTimeTechs[0].mUses, 0);
    }
  }
  EXPECT_TRUE(mOwner->mOneTimeTechs.empty());
  // Spent: nothing more happens.
  KDMImmediateOneShot theSpent(mOwner->GetNumber(), kPowerTech);
  Run(theSpent);
  EXPECT_TRUE(mOwner->mOneTimeTechs.empty());
}

struct KDRefundCase {
  const char* mName;
  int32_t mHitPoints;  ///< -1: half the maximum
  bool mHidden;
  bool mComplete;
  int32_t mGold;       ///< of a cost of 100
};

class KDDeletedSiteRefund : public KDAbilityOrdersTest, public ::testing::WithParamInterface<KDRefundCase> {};

TEST_P(KDDeletedSiteRefund, ASiteGivesBackTheShareNotYetBuilt) {
  const KDRefundCase& theCase = GetParam();
  KDComplexUnit* theSite = Placed(mSite, 10, 10);
  const int32_t theMaximum = theSite->GetMaxHitPoints();
  ASSERT_GT(theMaximum, 1);
  theSite->mIsComplete = theCase.mComplete ? 1 : 0;
  theSite->mHitPoints = theCase.mHitPoints < 0 ? theMaximum / 2 : theCase.mHitPoints;
  theSite->SetHiddenFlag(theCase.mHidden);
  Select({theSite});
  KDMKillUnit theOrder(false);
  Run(theOrder);
  ASSERT_EQ(theMaximum % 2, 0);
  EXPECT_EQ(mOwner->GetResourceAmount(2), theCase.mGold);
  EXPECT_LE(theSite->mHitPoints, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sites, KDDeletedSiteRefund,
    ::testing::Values(KDRefundCase{"HalfBuilt", -1, false, false, 50}, KDRefundCase{"JustPlaced", 1, true, false, 100},
                      KDRefundCase{"Complete", -1, false, true, 0}),
    [](const ::testing::TestParamInfo<KDRefundCase>& inInfo) { return inInfo.param.mName; });

TEST_F(KDAbilityOrdersTest, FlagshipRefusalsShowTheirTexts) {
  KDComplexUnit* theSoldier = Placed(mSoldier, 4, 4);
  Select({theSoldier});
  KDMDesignateFlagShip theNone;
  Run(theNone);
  EXPECT_EQ(WhiteLines(), std::vector<int32_t>{kkdFlagshipRefused});
  mOwner->mFlagshipCount = 1;
  KDMDesignateFlagShip theTaken;
  Run(theTaken);
  EXPECT_EQ(WhiteLines(), std::vector<int32_t>{8631});
  // Another machine's refusal is not shown here.
  Select({Placed(mSoldier, 6, 6, mEnemy)}, mEnemy);
  KDMDesignateFlagShip theOthers;
  Run(theOthers, kEnemyID);
  EXPECT_TRUE(WhiteLines().empty());
}

TEST_F(KDAbilityOrdersTest, DisbandChangesNothing) {
  KDComplexUnit* theSoldier = Placed(mSoldier, 4, 4);
  Select({theSoldier});
  const int32_t theHitPoints = theSoldier->mHitPoints;
  KDMDisband theOrder;
  Run(theOrder);
  EXPECT_EQ(theSoldier->mHitPoints, theHitPoints);
  EXPECT_TRUE(Groups().empty());
  EXPECT_EQ(mOwner->mSelection->GetMemberCount(), 1u);
}

TEST_F(KDAbilityOrdersTest, PackingThatChangesNothingTellsOnlyTheSender) {
  KDComplexUnit* thePacked = Placed(mSoldier, 4, 4);
  thePacked->SetPacked(1);
  Select({thePacked});
  KDMPackUnpack thePackAgain(0, true);
  Run(thePackAgain);
  EXPECT_EQ(WhiteLines(), std::vector<int32_t>{10067});
  gWorld.mLocalPlayerIndex = static_cast<int32_t>(mEnemy->GetNumber());
  KDMPackUnpack theOnAnotherMachine(0, true);
  Run(theOnAnotherMachine);
  EXPECT_TRUE(WhiteLines().empty());
  KDMPackUnpack theUnpack(0, false);
  Run(theUnpack);
  EXPECT_EQ(thePacked->mIsPacked, 0);
}

struct KDForeignCase {
  const char* mName;
  std::function<void(KDComplexUnit*, KDAbilityOrdersTest*)> mSend;
  std::function<uint32_t(const KDComplexUnit*)> mState;
};

TEST_F(KDAbilityOrdersTest, AMessageNamingAnotherPlayersUnitChangesNothing) {
  const std::vector<KDForeignCase> theCases{
      {"super siege", [](KDComplexUnit* inUnit, KDAbilityOrdersTest*) {
         KDMToggleSuperSiege theOrder(inUnit->mUnitID);
         theOrder.mSource = kOwnerID;
         theOrder.Execute();
       }, [](const KDComplexUnit* inUnit) { return static_cast<uint32_t>(inUnit->mSuperSiege); }},
      {"sweat shop", [](KDComplexUnit* inUnit, KDAbilityOrdersTest*) {
         KDMToggleSweatShop theOrder(inUnit->mUnitID);
         theOrder.mSource = kOwnerID;
         theOrder.Execute();
       }, [](const KDComplexUnit* inUnit) { return static_cast<uint32_t>(inUnit->mSweatShop); }},
      {"barrage", [](KDComplexUnit* inUnit, KDAbilityOrdersTest*) {
         KDMCancelArtilleryBarage theOrder(inUnit->mUnitID);
         theOrder.mSource = kOwnerID;
         theOrder.Execute();
       }, [](const KDComplexUnit* inUnit) { return static_cast<uint32_t>(inUnit->TestStateBit(11)); }},
  };
  for (const KDForeignCase& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    KDComplexUnit* theForeign = Placed(mSoldier, 8, 8, mEnemy);
    theForeign->SetStateBit(11, true);
    const uint32_t theBefore = theCase.mState(theForeign);
    theCase.mSend(theForeign, this);
    EXPECT_EQ(theCase.mState(theForeign), theBefore);
  }
}

TEST_F(KDAbilityOrdersTest, GivingUnitsToNoPlayerOrToNatureDoesNothing) {
  KDComplexUnit* theSoldier = Placed(mSoldier, 4, 4);
  mSoldier->mUnitSetBits.Reset(512);
  mSoldier->mUnitSetBits.Set(kTributeSet);
  Select({theSoldier});
  for (uint32_t theIndex : {0u, 3u, 77u, 0xFFFFFFFFu}) {
    KDMTributeUnit theOrder(theIndex);
    Run(theOrder);
    EXPECT_EQ(theSoldier->mPlayer, mOwner) << theIndex;
  }
}

TEST_F(KDAbilityOrdersTest, RefusedGiftsShowTheirReasonToTheSender) {
  struct Case {
    const char* mName;
    bool mInSet;
    int32_t mRoom;
    int32_t mExpected;
  };
  for (const Case& theCase : {Case{"not giftable", false, 100, 6505}, Case{"no room", true, 0, 6503}}) {
    SCOPED_TRACE(theCase.mName);
    KDUnitClass* theClass = MakeClass(theCase.mInSet ? 422 : 423, 5);
    theClass->mUnitSetBits.Reset(512);
    if (theCase.mInSet) theClass->mUnitSetBits.Set(kTributeSet);
    // The receiver already holds one unit.
    mEnemy->mPopulation = 1;
    mEnemy->mPopulationLimit = theCase.mRoom;
    KDComplexUnit* theUnit = Placed(theClass, 4, 4);
    mOwner->mSelection->Clear();
    Select({theUnit});
    KDMTributeUnit theOrder(mEnemy->GetNumber());
    Run(theOrder);
    EXPECT_EQ(theUnit->mPlayer, mOwner);
    EXPECT_EQ(WhiteLines(), std::vector<int32_t>{theCase.mExpected});
  }
}

}  // namespace
