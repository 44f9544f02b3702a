// A building's production queue: payment and exact refunds, sweat-shop
// factors, refusals, the limited-type count, removal, research first,
// instant mode and entries that can no longer start.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "tests/kadrel/units/KDProductionFixture.h"

namespace {

// All ids, costs and times used by the tests are made up here and given to the items in SetUp, so
// an expected value can be worked out from these constants alone.
constexpr int32_t kSoldierClassID = 120;
constexpr int32_t kLimitedClassID = 121;
constexpr int32_t kSoldierItem = 1100;
constexpr int32_t kLimitedItem = 1101;
constexpr int32_t kResearchItem = 1200;
constexpr int32_t kChargeResearchItem = 1201;
constexpr int32_t kPowerTechnology = 1500;
// The two ids that KDTechItemMatches treats as one item. They are separate nodes in the tree, so a
// request for one can find a queue entry of the other.
constexpr int32_t kTwinA = 1074;
constexpr int32_t kTwinB = 1451;
// The soldier pays from resources 0, 2 and 4, 95 in all, and the research from 1 and 3, 120 in
// all. As the two share no resource, a refund of the wrong item's cost shows up in the comparison
// of all five.
constexpr std::array<int32_t, 5> kSoldierCost{10, 0, 30, 0, 55};
constexpr std::array<int32_t, 5> kResearchCost{0, 80, 0, 40, 0};
constexpr int32_t kSoldierTime = 20000;
constexpr int32_t kResearchTime = 30000;

// Base of the queue tests. It puts a small set of items into the owner's tree on top of the world
// built by KDProductionFixture, and keeps the nodes that tests change or read directly.
class KDProductionTest : public KDProductionFixture {
 protected:
  void SetUp() override {
    KDProductionFixture::SetUp();
    MakeRegisteredClass(kSoldierClassID, 5);
    // The limited class differs from the soldier class only in its id and this last argument, and
    // both items have the same cost and time. A different result for kLimitedItem therefore comes
    // from its class.
    MakeRegisteredClass(kLimitedClassID, 5, 27);
    mSoldier = AddItem(kSoldierItem, kSoldierClassID, kSoldierCost, kSoldierTime);
    mLimited = AddItem(kLimitedItem, kLimitedClassID, kSoldierCost, kSoldierTime);
    mResearch = AddItem(kResearchItem, 0, kResearchCost, kResearchTime);
    mChargeResearch = AddItem(kChargeResearchItem, 0, kResearchCost, kResearchTime, 3);
    // Makes this item depend on the technology that the sweat-shop record names, which is what
    // lets it count as the power's own research. The cast is needed because the node exposes its
    // data as const.
    const_cast<KDTechTreeNodeData*>(mChargeResearch->mData)->mPrerequisites[0] = kPowerTechnology;
    AddItem(kTwinA, 0, kResearchCost, kResearchTime);
    AddItem(kTwinB, 0, kResearchCost, kResearchTime);
  }
  // Lists the waiting entries from front to back. An item under production has left the queue and
  // is not in this list; tests look at mResearchItem for that one.
  std::vector<int32_t> QueuedItems() const {
    std::vector<int32_t> theItems;
    for (const KDProductionEntry& theEntry : mBuilding->mProductionQueue) theItems.push_back(theEntry.mItemID);
    return theItems;
  }
  static int32_t Sum(const std::vector<uint32_t>& inPaid) {
    int32_t theSum = 0;
    for (uint32_t theValue : inPaid) theSum += static_cast<int32_t>(theValue);
    return theSum;
  }

  KDTechTreeNode* mSoldier = nullptr;
  KDTechTreeNode* mLimited = nullptr;
  KDTechTreeNode* mResearch = nullptr;
  KDTechTreeNode* mChargeResearch = nullptr;
};

// ---------------------------------------------------------------- refunds

struct RefundCase {
  const char* mName;
  int32_t mItem;
  float mUnitCostFactor;   ///< the owner's cost factor of the soldier class
  float mTechCostFactor;   ///< the owner's research cost factor
  bool mStartFirst;        ///< the item is under production when cancelled
};

class KDProductionRefund : public KDProductionTest, public ::testing::WithParamInterface<RefundCase> {};

// Follows one payment from the owner's resources to the entry's mPaidCost and back. The entry has
// to record what was really taken, since a refund worked out afresh could round differently: at
// factor 1.37 the soldier's 10, 30 and 55 become 13.7, 41.1 and 75.35, while resources are whole
// numbers.
TEST_P(KDProductionRefund, GivesBackExactlyWhatThePaymentTook) {
  const RefundCase& c = GetParam();
  // Both factors are set before the item is queued, because the payment is taken while queueing.
  mOwner->GetClassUpgrade(kSoldierClassID)->mTechValues.mAttribute44Value = c.mUnitCostFactor;
  mOwner->mTechCostFactor = c.mTechCostFactor;
  const std::array<int32_t, 5> theBefore = Resources();
  mBuilding->QueueProduction(c.mItem, false, true);
  ASSERT_EQ(mBuilding->mProductionQueue.size(), 1u);
  const std::vector<uint32_t> thePaid = mBuilding->mProductionQueue[0].mPaidCost;
  const std::array<int32_t, 5> theAfter = Resources();
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(static_cast<int32_t>(thePaid[i]), theBefore[i] - theAfter[i]) << i;
  // Without this check an item that cost nothing would pass the refund test without proving
  // anything.
  EXPECT_GT(Sum(thePaid), 0);
  if (c.mStartFirst) {
    // Starting moves the item out of the queue, so the refund must then come from the payment the
    // building holds for the item under production, not from a queue entry.
    mBuilding->StartNextProductionItem();
    ASSERT_EQ(mBuilding->mResearchItem, c.mItem);
    mBuilding->CancelResearch();
    EXPECT_EQ(mBuilding->mResearchItem, kkdNoTechnology);
    EXPECT_EQ(mBuilding->mProductionTimeLeft, 0);
  } else {
    mBuilding->RemoveProductionItems(c.mItem, false, true);
  }
  EXPECT_TRUE(mBuilding->mProductionQueue.empty());
  EXPECT_EQ(Resources(), theBefore);
}

// Each factor other than 1 gives fractions for every resource the item uses, for example 61.6 and
// 30.8 for the research at 0.77, so rounding matters in each adjusted case. The names become part
// of the test names, where gtest wants them unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDProductionRefund,
    ::testing::Values(RefundCase{"UnitPlain", kSoldierItem, 1.0f, 1.0f, false},
                      RefundCase{"UnitDearer", kSoldierItem, 1.37f, 1.0f, false},
                      RefundCase{"UnitCheaperCancelledInProduction", kSoldierItem, 0.63f, 1.0f, true},
                      RefundCase{"ResearchAdjusted", kResearchItem, 1.0f, 0.77f, false},
                      RefundCase{"ResearchAdjustedCancelledInProduction", kResearchItem, 1.0f, 1.29f, true}),
    [](const ::testing::TestParamInfo<RefundCase>& inInfo) { return std::string(inInfo.param.mName); });

// -------------------------------------------------------------- sweat shop

struct SweatShopCase {
  const char* mName;
  bool mSweatShop;
  bool mPowerRecord;   ///< power 67 has a record
  bool mFlag29;
  int32_t mUnitSet;    ///< the building's unit set; -1 none
  int32_t mItem;
  float mCostScale;    ///< paid / list price
  float mTimeScale;    ///< production time / base time
};

class KDProductionSweatShop : public KDProductionTest, public ::testing::WithParamInterface<SweatShopCase> {};

// Compares the payment and the production time with the unscaled values of the same node. Flag,
// sweat shop and unit set are all in place before queueing, as the cost is fixed at that moment,
// while the time is asked for afterwards.
TEST_P(KDProductionSweatShop, ScalesCostAndTimeByThePowersFactors) {
  const SweatShopCase& c = GetParam();
  constexpr int32_t kSetA = 3;
  constexpr int32_t kSetB = 4;
  mBuildingClass->mUnitSetBits.Reset(8);
  // Only the unit set named by the case is marked, so at most one of the record's two sets can
  // apply to the building.
  if (c.mUnitSet >= 0) mBuildingClass->mUnitSetBits.Set(static_cast<uint32_t>(c.mUnitSet));
  if (c.mPowerRecord) {
    // The hook is static and is set only for cases with a record. The case without one relies on
    // it being put back between tests.
    KDComplexUnit::sSweatShopPowerInfo = [](KDSweatShopPower& outPower) {
      // After the two sets and the technology come the cost and time factors for set A, 3.0 and
      // 0.25, then those for set B, 1.5 and 0.75. They differ from each other and from the plain
      // 2.0 and 0.5, so a mix-up of sets cannot pass.
      outPower = KDSweatShopPower{kSetA, kSetB, kPowerTechnology, 3.0f, 0.25f, 1.5f, 0.75f};
      return true;
    };
  }
  mOwner->SetCivFlag(29, c.mFlag29);
  mBuilding->mSweatShop = c.mSweatShop ? 1 : 0;
  const KDTechTreeNode* theNode = mOwner->mTechTree->GetDatabaseRecord(c.mItem);
  const int32_t theList = theNode->GetTotalCost(kBuildingClassID);
  mBuilding->QueueProduction(c.mItem, false, true);
  ASSERT_EQ(mBuilding->mProductionQueue.size(), 1u);
  // The cast drops the fraction. For set B the soldier's 95 becomes 142.5 and is expected as 142,
  // which agrees with cutting each resource on its own: 15 + 45 + 82.
  EXPECT_EQ(Sum(mBuilding->mProductionQueue[0].mPaidCost), static_cast<int32_t>(c.mCostScale * theList));
  EXPECT_EQ(mBuilding->GetProductionTime(theNode),
            static_cast<int32_t>(c.mTimeScale * static_cast<float>(theNode->GetResearchTime())));
}

// The unit set counts only together with flag 29: set 3 without the flag still gives twice the
// cost and half the time, so 190 and 10000 for the soldier. Research is treated differently on
// cost alone. The power's own charge research is free and other research pays its list price, yet
// both take half the time.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDProductionSweatShop,
    ::testing::Values(SweatShopCase{"Off", false, true, false, -1, kSoldierItem, 1.0f, 1.0f},
                      SweatShopCase{"NoFlagTwiceTheCostHalfTheTime", true, true, false, 3, kSoldierItem, 2.0f, 0.5f},
                      SweatShopCase{"Flag29SetA", true, true, true, 3, kSoldierItem, 3.0f, 0.25f},
                      SweatShopCase{"Flag29SetB", true, true, true, 4, kSoldierItem, 1.5f, 0.75f},
                      SweatShopCase{"Flag29NeitherSet", true, true, true, -1, kSoldierItem, 2.0f, 0.5f},
                      SweatShopCase{"PowerWithoutRecord", true, false, false, -1, kSoldierItem, 1.0f, 1.0f},
                      SweatShopCase{"ChargeResearchOfThePowerIsFree", true, true, false, -1, kChargeResearchItem, 0.0f,
                                    0.5f},
                      SweatShopCase{"PlainResearchPaysFull", true, true, false, -1, kResearchItem, 1.0f, 0.5f}),
    [](const ::testing::TestParamInfo<SweatShopCase>& inInfo) { return std::string(inInfo.param.mName); });

// ---------------------------------------------------------------- refusals

struct RefusalCase {
  const char* mName;
  int32_t mItem;
  bool mPoor;         ///< the owner has nothing
  bool mNotOffered;
  bool mLimitReached; ///< the owner already has its limited unit
};

class KDProductionRefusal : public KDProductionTest, public ::testing::WithParamInterface<RefusalCase> {};

// A refused item must leave no trace: no entry, no payment and no change to the count of queued
// limited units. A count raised before the refusal would use up room under the cap for a unit that
// never comes.
TEST_P(KDProductionRefusal, QueuesNothingAndTakesNothing) {
  const RefusalCase& c = GetParam();
  if (c.mPoor) mOwner->SetAllResources(0);
  if (c.mNotOffered) mSoldier->SetOffered(0);
  // Having exactly as many units as the cap allows is already enough for a refusal, even with none
  // queued.
  if (c.mLimitReached) mOwner->mTypeUnitCount = mOwner->mLimitedUnitCap;
  const std::array<int32_t, 5> theBefore = Resources();
  const int32_t theQueuedBefore = mOwner->mTypeUnitsQueued;
  mBuilding->QueueProduction(c.mItem, false, true);
  EXPECT_TRUE(mBuilding->mProductionQueue.empty());
  EXPECT_EQ(Resources(), theBefore);
  EXPECT_EQ(mOwner->mTypeUnitsQueued, theQueuedBefore);
}

// Each case sets up a single obstacle, so the refusal can be put down to that one check. SetUp
// adds no item 1999, which makes it the case of an id without a node.
INSTANTIATE_TEST_SUITE_P(Cases, KDProductionRefusal,
                         ::testing::Values(RefusalCase{"Cost", kSoldierItem, true, false, false},
                                           RefusalCase{"NotOffered", kSoldierItem, false, true, false},
                                           RefusalCase{"LimitedType", kLimitedItem, false, false, true},
                                           RefusalCase{"UnknownItem", 1999, false, false, false}),
                         [](const ::testing::TestParamInfo<RefusalCase>& inInfo) {
                           return std::string(inInfo.param.mName);
                         });

// ----------------------------------------------------- limited-type count

TEST_F(KDProductionTest, LimitedUnitsCountUntilCancelledReplacedOrProduced) {
  // Room for all three entries below, so that the cap plays no part and only the bookkeeping of
  // mTypeUnitsQueued is tested.
  mOwner->mLimitedUnitCap = 5;
  mBuilding->QueueProduction(kLimitedItem, false, true);
  mBuilding->QueueProduction(kLimitedItem, false, true);
  mBuilding->QueueProduction(kLimitedItem, false, true);
  EXPECT_EQ(mOwner->mTypeUnitsQueued, 3);
  // The started unit is still owed to the owner, so the count stays at 3 although only two entries
  // are left in the queue.
  mBuilding->StartNextProductionItem();
  EXPECT_EQ(mBuilding->mResearchItem, kLimitedItem);
  EXPECT_EQ(mOwner->mTypeUnitsQueued, 3) << "starting keeps the count";
  mBuilding->CancelResearch();
  EXPECT_EQ(mOwner->mTypeUnitsQueued, 2) << "cancelling takes one off, once";
  // One call replaces both remaining entries, and each gives up its place in the count, taking it
  // from 2 to 0.
  mBuilding->ReplaceProductionItem(kLimitedItem, kSoldierItem);
  EXPECT_EQ(mOwner->mTypeUnitsQueued, 0) << "replaced by an unlimited item";
  EXPECT_EQ(QueuedItems(), (std::vector<int32_t>{kSoldierItem, kSoldierItem}));
  // The second argument puts the entry at the front. It is therefore the limited unit that starts
  // next, ahead of the two soldiers already waiting.
  mBuilding->QueueProduction(kLimitedItem, true, true);
  mBuilding->StartNextProductionItem();
  EXPECT_EQ(mOwner->mTypeUnitsQueued, 1);
  // The unit is made: the class update clears the item under production.
  mBuilding->SetResearchItem(kkdNoTechnology);
  EXPECT_EQ(mOwner->mTypeUnitsQueued, 0);
}

// ---------------------------------------------------------------- removal

struct RemovalCase {
  // mLeft is the queue expected after the removal, front to back, starting from twin A, soldier,
  // twin B, soldier.
  const char* mName;
  int32_t mItem;
  bool mRemoveAll;
  std::vector<int32_t> mLeft;
};

class KDProductionRemoval : public KDProductionTest, public ::testing::WithParamInterface<RemovalCase> {};

// Checks the removal asked for by the case, then empties the rest of the queue and compares the
// resources with the start. Any entry refunded twice, or not at all, would show in that last
// comparison.
TEST_P(KDProductionRemoval, RemovesTheFirstMatchOrAllAndRefundsThem) {
  const RemovalCase& c = GetParam();
  const std::array<int32_t, 5> theStart = Resources();
  for (int32_t theItem : {kTwinA, kSoldierItem, kTwinB, kSoldierItem}) {
    // Queued researches are no longer offered; each is offered again here
    // so that the twin can be queued beside it.
    mOwner->mTechTree->GetDatabaseRecord(theItem)->SetOffered(1);
    mBuilding->QueueProduction(theItem, false, true);
  }
  ASSERT_EQ(mBuilding->mProductionQueue.size(), 4u);
  // Matching goes through the twin rule, so asking for kTwinB without mRemoveAll takes out kTwinA,
  // the first match from the front, and leaves kTwinB queued.
  mBuilding->RemoveProductionItems(c.mItem, c.mRemoveAll, true);
  EXPECT_EQ(QueuedItems(), c.mLeft);
  // Nothing is under production here, so these two calls can only touch queue entries. Asking for
  // kTwinA clears whichever twins are left, and either call may find nothing, depending on the
  // case.
  mBuilding->RemoveProductionItems(kSoldierItem, true, true);
  mBuilding->RemoveProductionItems(kTwinA, true, true);
  EXPECT_EQ(Resources(), theStart);
  // Queueing a research withdraws its offer, so removing it has to offer it again; otherwise the
  // player could not choose it a second time. It holds here even though the last call named the
  // other twin.
  EXPECT_EQ(mOwner->mTechTree->GetDatabaseRecord(kTwinB)->mIsOffered, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KDProductionRemoval,
    ::testing::Values(RemovalCase{"FirstOnly", kSoldierItem, false, {kTwinA, kTwinB, kSoldierItem}},
                      RemovalCase{"All", kSoldierItem, true, {kTwinA, kTwinB}},
                      RemovalCase{"TwinMatchesFirstOnly", kTwinB, false, {kSoldierItem, kTwinB, kSoldierItem}},
                      RemovalCase{"TwinMatchesAll", kTwinB, true, {kSoldierItem, kSoldierItem}}),
    [](const ::testing::TestParamInfo<RemovalCase>& inInfo) { return std::string(inInfo.param.mName); });

// The same call is made twice with the same item under production. The first time a waiting entry
// matches and is taken, and production goes on; the second time the queue is empty, so the item
// under production is cancelled and refunded.
TEST_F(KDProductionTest, RemovingCancelsTheItemUnderProductionOnlyWhenTheQueueHadNone) {
  mBuilding->QueueProduction(kSoldierItem, false, true);
  mBuilding->StartNextProductionItem();
  mBuilding->QueueProduction(kSoldierItem, false, true);
  mBuilding->RemoveProductionItems(kSoldierItem, false, true);
  EXPECT_EQ(mBuilding->mResearchItem, kSoldierItem) << "a queued entry was removed instead";
  EXPECT_TRUE(mBuilding->mProductionQueue.empty());
  const std::array<int32_t, 5> theBefore = Resources();
  mBuilding->RemoveProductionItems(kSoldierItem, false, true);
  EXPECT_EQ(mBuilding->mResearchItem, kkdNoTechnology);
  // Resource 4 is one the soldier pays from, so a gain of 55 shows that the running item's payment
  // came back.
  EXPECT_EQ(Resources()[4], theBefore[4] + kSoldierCost[4]);
}

// ------------------------------------------------------ research first etc.

TEST_F(KDProductionTest, PutResearchFirstPutsTheItemUnderProductionBackBehindIt) {
  const std::array<int32_t, 5> theStart = Resources();
  mBuilding->QueueProduction(kSoldierItem, false, true);
  mBuilding->StartNextProductionItem();
  mBuilding->QueueProduction(kLimitedItem, false, true);
  // The research is queued last, behind a unit, so it really has to move past an entry and past
  // the item under production.
  mBuilding->QueueProduction(kResearchItem, false, true);
  int32_t theResult = -1;
  mBuilding->PutResearchFirst(theResult);
  EXPECT_EQ(theResult, 0);
  EXPECT_EQ(mBuilding->mResearchItem, kkdNoTechnology);
  // The interrupted soldier goes directly behind the research and ahead of the limited unit, so it
  // keeps its turn among the units.
  EXPECT_EQ(QueuedItems(), (std::vector<int32_t>{kResearchItem, kSoldierItem, kLimitedItem}));
  // Moving the entry is not a cancellation: the research stays withdrawn from offer, and the
  // limited unit is still counted once.
  EXPECT_EQ(mResearch->mIsOffered, 0);
  EXPECT_EQ(mOwner->mTypeUnitsQueued, 1);
  mBuilding->StartNextProductionItem();
  EXPECT_EQ(mBuilding->mResearchItem, kResearchItem);
  // Everything taken back gives back every payment, the put-back item's too.
  mBuilding->CancelResearch();
  // CancelResearch covers only the started research; the put-back soldier and the limited unit are
  // queue entries again and are refunded by this call.
  mBuilding->CancelProductionQueue();
  EXPECT_EQ(Resources(), theStart);
  EXPECT_EQ(mOwner->mTypeUnitsQueued, 0);
}

// With no research in the queue the running soldier must not be interrupted, and the result stays
// at -1, against 0 when a research was moved.
TEST_F(KDProductionTest, PutResearchFirstWithoutAResearchChangesNothing) {
  mBuilding->QueueProduction(kSoldierItem, false, true);
  mBuilding->StartNextProductionItem();
  mBuilding->QueueProduction(kSoldierItem, false, true);
  int32_t theResult = -1;
  mBuilding->PutResearchFirst(theResult);
  EXPECT_EQ(theResult, -1);
  EXPECT_EQ(mBuilding->mResearchItem, kSoldierItem);
  EXPECT_EQ(QueuedItems(), (std::vector<int32_t>{kSoldierItem}));
}

TEST_F(KDProductionTest, InstantModeMakesEveryItemTakeOneMillisecond) {
  mBuilding->QueueProduction(kSoldierItem, false, true);
  mBuilding->StartNextProductionItem();
  // The normal time is checked first, so that the 1 further down can be put down to instant mode.
  EXPECT_EQ(mBuilding->mProductionTimeLeft, kSoldierTime);
  mBuilding->CancelResearch();
  mOwner->mInstantMode = 1;
  mBuilding->QueueProduction(kResearchItem, false, true);
  mBuilding->StartNextProductionItem();
  EXPECT_EQ(mBuilding->mResearchItem, kResearchItem);
  EXPECT_EQ(mBuilding->mProductionTimeLeft, 1);
}

// One call to StartNextProductionItem goes past both entries that are no longer available, refunds
// them and starts the third. Stopping at the first would leave the building idle with an entry
// that blocks the rest.
TEST_F(KDProductionTest, EntriesThatCanNoLongerStartAreRefundedInTurn) {
  const std::array<int32_t, 5> theStart = Resources();
  mBuilding->QueueProduction(kResearchItem, false, true);
  mBuilding->QueueProduction(kSoldierItem, false, true);
  mBuilding->QueueProduction(kLimitedItem, false, true);
  // Availability is taken away only after queueing, because the payments must already have been
  // made for there to be something to refund.
  mResearch->mIsAvailable = 0;
  mSoldier->mIsAvailable = 0;
  mBuilding->StartNextProductionItem();
  EXPECT_EQ(mBuilding->mResearchItem, kLimitedItem);
  EXPECT_TRUE(mBuilding->mProductionQueue.empty());
  std::array<int32_t, 5> theExpected = theStart;
  // Only the limited unit remains paid for, and its cost is the same array as the soldier's. The
  // research's 120 and the soldier's 95 are back.
  for (size_t i = 0; i < 5; ++i) theExpected[i] -= kSoldierCost[i];
  EXPECT_EQ(Resources(), theExpected);
}

// Unlike an entry that is no longer available, one at an unfinished building is kept: it waits in
// the queue and is not dropped.
TEST_F(KDProductionTest, AnUnfinishedBuildingStartsNothing) {
  mBuilding->QueueProduction(kSoldierItem, false, true);
  mBuilding->mIsComplete = 0;
  mBuilding->StartNextProductionItem();
  EXPECT_EQ(mBuilding->mResearchItem, kkdNoTechnology);
  EXPECT_EQ(mBuilding->mProductionQueue.size(), 1u);
}

// The three reads that had no guard.
TEST_F(KDProductionTest, QueueReadsOutsideTheQueueOrTheTreeAnswerNone) {
  mBuilding->QueueProduction(kSoldierItem, false, true);
  EXPECT_EQ(mBuilding->GetProductionItem(0), kSoldierItem);
  // Index 1 is just past the single entry and 100 is far beyond it; both must give the "none"
  // value instead of reading outside the queue.
  EXPECT_EQ(mBuilding->GetProductionItem(1), kkdNoTechnology);
  EXPECT_EQ(mBuilding->GetProductionItem(100), kkdNoTechnology);
  EXPECT_TRUE(mBuilding->IsItemQueued(kSoldierItem));
  EXPECT_FALSE(mBuilding->IsItemQueued(kLimitedItem));

  // Emptied directly, without the refunds of the removal methods, to reach a start with nothing
  // queued. The building must then hold neither an item nor a payment.
  mBuilding->mProductionQueue.clear();
  mBuilding->StartNextProductionItem();
  EXPECT_EQ(mBuilding->mResearchItem, kkdNoTechnology);
  EXPECT_TRUE(mBuilding->mPaidCost.empty());

  // The local player lacks the item's node: no progress, no crash.
  mBuilding->QueueProduction(kSoldierItem, false, true);
  mBuilding->StartNextProductionItem();
  // A quarter of the time is left, 5000 of 20000, so the progress read through a tree that has the
  // item is 0.75.
  mBuilding->mProductionTimeLeft = kSoldierTime / 4;
  // Progress is looked up in the local player's tree, not the building owner's. The steps below go
  // through a player without a tree, then one whose tree lacks the item, then one whose tree has
  // it.
  gWorld.mLocalPlayerIndex = 2;
  EXPECT_EQ(mBuilding->GetProductionProgress(), 0.0f) << "the local player has no tree";
  GiveTree(mEnemy);
  EXPECT_EQ(mBuilding->GetProductionProgress(), 0.0f) << "the local player's tree lacks the item";
  gWorld.mLocalPlayerIndex = 1;
  EXPECT_FLOAT_EQ(mBuilding->GetProductionProgress(), 0.75f);
  // gWorld is a global, so the index is set back to no player once the test is done with it.
  gWorld.mLocalPlayerIndex = -1;
}

// ---------------------------------------------------------------- the launcher's deck

// The launcher (class 507) holds what it carries, shots and aircraft, on its
// deck and needs room for them before it starts; a unit that walks out when
// done neither waits for deck room nor leaves a second copy on the deck.
struct DeckCase {
  const char* mName;
  int32_t mProducer;       ///< the building's class; 0: the fixture's ordinary one
  int32_t mProductKind;    ///< of the produced class
  bool mProjectile;        ///< the product is a shot
  int32_t mFreeRoom;       ///< the building's free passenger room
  bool mStarts;
};

class KDProductionDeck : public KDProductionTest, public ::testing::WithParamInterface<DeckCase> {};

// Whether a product needs deck room depends on both the producer's class and the product. The test
// changes the soldier's class into the product wanted and checks whether the entry starts or stays
// queued.
TEST_P(KDProductionDeck, OnlyCarriedProductsNeedTheLaunchersDeck) {
  const DeckCase& c = GetParam();
  KDUnitClass* theProduct = gUnitClasses[kSoldierClassID];
  theProduct->mKind = c.mProductKind;
  theProduct->mIsProjectile = c.mProjectile ? 1 : 0;
  // With a size of 1, free room 0 is too little and free room 5 is plenty, which are the two
  // values in the table.
  theProduct->mPassengerSize = 1;
  KDComplexUnit* theBuilding = c.mProducer == 0 ? mBuilding : MakeUnit(MakeClass(c.mProducer, 2), 4.0f, 4.0f);
  theBuilding->mFreePassengerCapacity = c.mFreeRoom;
  theBuilding->QueueProduction(kSoldierItem, false, true);
  theBuilding->StartNextProductionItem();
  EXPECT_EQ(theBuilding->mResearchItem, c.mStarts ? kSoldierItem : kkdNoTechnology);
  EXPECT_EQ(theBuilding->mProductionQueue.size(), c.mStarts ? 0u : 1u) << "a waiting entry stays at the front";
  // No carried product starts in this table: the shot and the aircraft at the launcher wait, and
  // the others do not belong on a deck. The deck must therefore be empty in every case.
  EXPECT_EQ(theBuilding->mDeckUnit, nullptr);
}
// Rows differ in little so that each shows one cause. With no free room at the launcher, the
// soldier starts while the shot and the aircraft of kind 3 wait, and the same shot starts at the
// ordinary building.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDProductionDeck,
    ::testing::Values(DeckCase{"ASoldierLeavesNoCopyOnTheDeck", 507, 5, false, 5, true},
                      DeckCase{"ASoldierNeedsNoDeckRoom", 507, 5, false, 0, true},
                      DeckCase{"AShotWaitsForDeckRoom", 507, 5, true, 0, false},
                      DeckCase{"AnAircraftWaitsForDeckRoom", 507, 3, false, 0, false},
                      DeckCase{"AShotAtAnotherBuildingNeedsNoDeck", 0, 5, true, 0, true}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// Matching must work in both directions, since either twin may be the queued one and either the
// one asked for. An item also matches itself, while a neighbouring id such as 1075 does not match.
TEST(KDTechItemMatches, TwinItemsMatchEachOther) {
  EXPECT_TRUE(KDTechItemMatches(1074, 1451));
  EXPECT_TRUE(KDTechItemMatches(1451, 1074));
  EXPECT_TRUE(KDTechItemMatches(1200, 1200));
  EXPECT_FALSE(KDTechItemMatches(1074, 1075));
}

}  // namespace
