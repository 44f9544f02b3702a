// The work orders: gathering, building sites, farms, rally goals and
// timers, and what a message naming another player's unit cannot change.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDOrderFrame.h"
#include "kadrel/communications/KDOrderMessagesFixture.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/units/KDDoppelganger.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDAssignWallBuilders.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGBuildRepair.h"
#include "tests/kadrel/units/KDProductionFixture.h"
#include "tests/kadrel/units/KDTargetSearchFixture.h"

namespace {

constexpr int32_t kCitizenClass = 400;
constexpr int32_t kHouseClass = 401;
constexpr int32_t kResourceClass = 402;
constexpr int32_t kMineClass = 403;
constexpr int32_t kSoldierClass = 404;
constexpr int32_t kHouseTech = 1500;
constexpr uint32_t kFarmFlag = 55;

// The fixture gives the owner a house technology, plenty of resources and a citizen class allowed
// to build. The order under test may create a site that is not among the fixture's units yet, so
// tests call AdoptMade afterwards to take it over and count it.
class KDWorkOrdersTest : public KDOrderMessagesFixture {
 protected:
  void SetUp() override {
    KDOrderMessagesFixture::SetUp();
    mCitizen = MakeClass(kCitizenClass, 6);
    mCitizen->mMovementDomain = kkdmdLand;
    mHouse = MakeClass(kHouseClass, 2);
    mHouse->mFootprintSize = 1;
    mHouse->mTerrainPassable[0] = 1;
    // The technology names its product by class number, so the class must be registered to be
    // found. The registration is global and is undone in TearDown.
    EXPECT_TRUE(KDRegisterUnitClass(mHouse));
    mOwner->GetClassUpgrade(kHouseClass)->mTechValues.mAttribute44Value = 1.0f;
    mSoldier = MakeClass(kSoldierClass, 5);
    KDTestGiveTree(mOwner);
    // The cost of 10 comes out of resource 2: one paid house leaves 990 of the 1000 given below.
    mHouseTech = KDTestAddTechItem(mData, mOwner, kHouseTech, kHouseClass, {10, 0, 0, 0, 0}, 0, 0);
    // The location list of a technology names the classes that may build it. back() is the item
    // just added, so this line has to follow directly.
    mData.back().mLocations.push_back(kCitizenClass);
    for (int32_t k = KDPlayer::kFirstResource; k <= KDPlayer::kLastResource; ++k) mOwner->SetResourceAmount(k, 1000);
    mSavedClock = gSimulationSeam.mGameTime;
  }
  void TearDown() override {
    mOwner->mTechTree.reset();
    gSimulationSeam.mGameTime = mSavedClock;
    KDOrderMessagesFixture::TearDown();
    // The class is released after the base teardown, since houses made by a test use it until
    // then.
    KDReleaseUnitClass(kHouseClass);
  }
  // A missing goal reads as kkdugtNone, so tests can compare types without a null check of their
  // own.
  static uint8_t FrontType(KDComplexUnit* inUnit, uint32_t inQueue = 0) {
    const KDUnitGoal* theGoal = inUnit->GetFrontGoal(inQueue);
    return theGoal != nullptr ? theGoal->mGoalType : kkdugtNone;
  }
  static size_t Count(KDComplexUnit* inUnit, uint32_t inQueue) {
    const KDGoalQueueContainer* theQueue = inUnit->GetGoalList(inQueue);
    return theQueue != nullptr ? theQueue->GetCount() : 0;
  }
  static std::unique_ptr<KDUnitGoal> Move(float inX, float inY) { return KDMakeMoveGoal(inX, inY, false); }

  KDUnitClass* mCitizen = nullptr;
  KDUnitClass* mHouse = nullptr;
  KDUnitClass* mSoldier = nullptr;
  KDTechTreeNode* mHouseTech = nullptr;
  std::deque<KDTechTreeNodeData> mData;
  uint32_t mSavedClock = 0;
};

TEST_F(KDWorkOrdersTest, GatheringAResourceThatAMineCoversGivesNoOrder) {
  KDUnitClass* theResourceClass = MakeClass(kResourceClass, 1);
  KDUnitClass* theMineClass = MakeClass(kMineClass, 24);
  for (bool theMined : {false, true}) {
    SCOPED_TRACE(theMined ? "mined" : "open");
    // The mined and the open resource stand on different tiles, and the mine goes on exactly the
    // tile of the mined one. The mine from one pass therefore cannot cover the resource of the
    // other.
    KDComplexUnit* theResource = Placed(theResourceClass, theMined ? 20 : 10, 10, mEnemy);
    theResource->mResourceAmount = 50;
    if (theMined) Placed(theMineClass, 20, 10, mEnemy);
    KDComplexUnit* theGatherer = Placed(mCitizen, 4, 4);
    mOwner->mSelection->Clear();
    Select({theGatherer});
    // An accepted order creates a group, so an unchanged count shows that none was given, in
    // addition to the gatherer having no goal.
    const size_t theGroups = Groups().size();
    KDMGatherResource theOrder(theResource->mUnitID, false);
    Run(theOrder);
    // A gatherer the map analysis does not place on the resource's
    // continent first walks there.
    EXPECT_EQ(FrontType(theGatherer) != kkdugtNone, !theMined);
    EXPECT_EQ(Groups().size() == theGroups, theMined);
  }
}

// A row gives what the builder is doing, whether shift is held, the goal expected in front
// afterwards, and whether a build goal waits behind it.
struct KDBuildCase {
  const char* mName;
  bool mGathering;  ///< else the builder walks somewhere
  bool mQueue;
  uint8_t mExpectedFront;
  bool mExpectQueuedBuild;  ///< a build order waits behind its orders
};

class KDBuildUnitQueue : public KDWorkOrdersTest, public ::testing::WithParamInterface<KDBuildCase> {};

// The builder is given work, then a build order at (12, 12), and its queue 0 is inspected. In each
// case the site is created and paid for; only the place of the build goal in the queue differs.
TEST_P(KDBuildUnitQueue, ShiftQueuesOnlyABusyBuilderAndStopsAGatheringOne) {
  const KDBuildCase& theCase = GetParam();
  KDUnitClass* theResourceClass = MakeClass(kResourceClass, 1);
  KDComplexUnit* theResource = Placed(theResourceClass, 20, 20, mEnemy);
  theResource->mResourceAmount = 50;
  KDComplexUnit* theBuilder = Placed(mCitizen, 4, 4);
  if (theCase.mGathering) {
    theBuilder->AddGoal(std::make_unique<KDUGGather>(theResource, nullptr, uint8_t{1}, uint8_t{0}), 0);
  } else {
    theBuilder->AddGoal(Move(6.0f, 6.0f), 0);
  }
  Select({theBuilder});
  KDMBuildUnit theOrder(12.0f, 12.0f, kHouseTech, theCase.mQueue, 0.0f);
  Run(theOrder);
  // Each case makes exactly one site, even where the builder will reach it later. Adopting it
  // hands it to the fixture, which then releases it with its other units.
  EXPECT_EQ(AdoptMade(), 1u);
  EXPECT_EQ(FrontType(theBuilder), theCase.mExpectedFront);
  const KDGoalQueueContainer* theQueue = theBuilder->GetGoalList(0);
  ASSERT_NE(theQueue, nullptr);
  // The count must exceed 1, because with a single goal the back is also the front and would
  // wrongly pass as a waiting build.
  const bool theQueuedBuild = theQueue->GetCount() > 1 && theQueue->Back()->mGoalType == kkdugtBuildRepair;
  EXPECT_EQ(theQueuedBuild, theCase.mExpectQueuedBuild);
  // The site was paid for once.
  EXPECT_EQ(mOwner->GetResourceAmount(2), 990);
  // The builder lets the site go before the fixture's units are released.
  theBuilder->ClearGoals(0);
  theBuilder->ClearPendingTargets();
  theBuilder->SetWorkTarget(nullptr);
  theBuilder->SetWorkPosition(nullptr);
}

// A walker with shift keeps its move in front and the build waits behind. Without shift the build
// replaces the move. A gatherer with shift still builds at once: gathering has no end of its own,
// so a queued build might never get its turn.
INSTANTIATE_TEST_SUITE_P(
    Builders, KDBuildUnitQueue,
    ::testing::Values(KDBuildCase{"BusyWithShift", false, true, kkdugtLocation, true},
                      KDBuildCase{"BusyWithoutShift", false, false, kkdugtBuildRepair, false},
                      KDBuildCase{"GatheringWithShift", true, true, kkdugtBuildRepair, false}),
    [](const ::testing::TestParamInfo<KDBuildCase>& inInfo) { return inInfo.param.mName; });

TEST_F(KDWorkOrdersTest, ABuildingThePlayerMayNotBuildGivesTheRefusalEventAndNoSite) {
  // All resources are set to 0, so the house at 10 cannot be paid for and the order is refused for
  // its price, not for its builder or place.
  for (int32_t k = KDPlayer::kFirstResource; k <= KDPlayer::kLastResource; ++k) mOwner->SetResourceAmount(k, 0);
  KDComplexUnit* theBuilder = Placed(mCitizen, 4, 4);
  Select({theBuilder});
  const size_t theBefore = mOwner->mEvents.GetMessageEvents().size();
  KDMBuildUnit theOrder(12.0f, 12.0f, kHouseTech, false, 0.0f);
  Run(theOrder);
  EXPECT_EQ(AdoptMade(), 0u);
  EXPECT_EQ(FrontType(theBuilder), kkdugtNone);
  ASSERT_EQ(mOwner->mEvents.GetMessageEvents().size(), theBefore + 1);
  // The event names the unit that was to build, so the player can be led to it.
  EXPECT_EQ(mOwner->mEvents.GetMessageEvents().front()->mSource, static_cast<int32_t>(theBuilder->mUnitID));
}

TEST_F(KDWorkOrdersTest, AHouseOrderedOnASlopeStandsOnLevelledGround) {
  // The ground rises a quarter step per column and a fortieth per row.
  const auto Slope = [](int32_t inColumn, int32_t inRow) {
    return 1.0f + 0.25f * static_cast<float>(inColumn) + 0.025f * static_cast<float>(inRow);
  };
  for (int32_t r = 0; r <= 32; ++r) {
    for (int32_t c = 0; c <= 32; ++c) mMap->SetTileHeight(c, r, Slope(c, r), 1.0f, 100.0f);
  }
  // A footprint of 3 from column and row 12 covers 12 to 14, wide enough for its corners to differ
  // in height.
  mHouse->mFootprintSize = 3;
  KDComplexUnit* theBuilder = Placed(mCitizen, 4, 4);
  Select({theBuilder});
  KDMBuildUnit theOrder(12.0f, 12.0f, kHouseTech, false, 0.0f);
  Run(theOrder);
  std::vector<KDComplexUnit*> theMade;
  // The new house is collected before AdoptMade runs, because its height is checked later and
  // adopting returns only a count.
  gWorld.CollectQueuedComplexUnits(theMade);
  ASSERT_EQ(AdoptMade(), 1u);
  // The footprint 12..14 and the tiles before it are at its lowest corner.
  for (int32_t r = 10; r <= 15; ++r) {
    // The loop reaches one tile beyond the levelled area on each side, so it also checks that the
    // neighbouring ground keeps its slope.
    for (int32_t c = 10; c <= 15; ++c) {
      const bool theLevelled = c >= 11 && c <= 14 && r >= 11 && r <= 14;
      // The lowest corner is (12, 12), as the slope rises with column and row: 1 + 3 + 0.3 = 4.3.
      // Tile (11, 11) is raised from 4.025 to that height, while (10, 10) keeps 3.75.
      EXPECT_FLOAT_EQ(mMap->GetTileElevation(c, r), theLevelled ? Slope(12, 12) : Slope(c, r)) << c << ", " << r;
    }
  }
  // The house stands 0.01 above the levelled ground.
  EXPECT_NEAR(theMade.front()->GetPosition().z, Slope(12, 12) + 0.01f, 1e-5f);
  theBuilder->ClearGoals(0);
  theBuilder->ClearPendingTargets();
  theBuilder->SetWorkTarget(nullptr);
  theBuilder->SetWorkPosition(nullptr);
}

TEST(KDRefusalEventTypeTest, ReasonsMapToTheirEventTypesAndAnyOtherToEight) {
  // Reasons 2, 3, 4, 5 and 8 have types of their own. The second row tries 0, 1, the gap at 6 and
  // 7, a number past the end and a negative one; these fall back to 8.
  const std::vector<std::pair<int32_t, int32_t>> theTable{{2, 9}, {3, 13}, {4, 12}, {5, 10}, {8, 14},
                                                          {0, 8}, {1, 8},  {6, 8},  {7, 8},  {99, 8}, {-1, 8}};
  for (const auto& [theReason, theType] : theTable) EXPECT_EQ(KDRefusalEventType(theReason), theType) << theReason;
}

TEST_F(KDWorkOrdersTest, ReplantingEveryFarmNeedsASelectedReplanter) {
  KDUnitClass* theFarmClass = MakeClass(405, 2);
  // The farm class and the replanter class carry the same flag. The plain citizen lacks it, and
  // that is the only reason its pass changes nothing.
  theFarmClass->mFlags.Set(kFarmFlag);
  KDUnitClass* theReplanterClass = MakeClass(406, 6);
  theReplanterClass->mFlags.Set(kFarmFlag);
  for (bool theWithReplanter : {false, true}) {
    SCOPED_TRACE(theWithReplanter ? "with a replanter" : "without");
    KDComplexUnit* theFarm = Placed(theFarmClass, theWithReplanter ? 20 : 10, 10);
    theFarm->mIsComplete = 1;
    mOwner->mSelection->Clear();
    Select({theFarm, Placed(theWithReplanter ? theReplanterClass : mCitizen, 4, 4)});
    // 0xFFFFFFFF stands in the place of a farm's id and makes the order cover every farm instead
    // of one.
    KDMReplantFarms theOrder(0xFFFFFFFFu);
    Run(theOrder);
    // Replanting turns a complete farm back into a site to be worked on, so mIsComplete drops to
    // 0.
    EXPECT_EQ(theFarm->mIsComplete, theWithReplanter ? 0 : 1);
  }
}

TEST_F(KDWorkOrdersTest, TwoRallyTimerStepsAddTwoMinutesAndStampTheStartOnce) {
  KDComplexUnit* theBusy = Placed(mHouse, 10, 10);
  KDComplexUnit* theIdle = Placed(mHouse, 20, 10);
  // Only theBusy gets a goal in queue 1. The same messages reach theIdle, whose queue is empty,
  // and must leave its timer alone.
  theBusy->AddGoal(Move(3.0f, 3.0f), 1);
  Select({theBusy, theIdle});
  gSimulationSeam.mGameTime = 5000;
  KDMIncrementRallyTimer theFirst(1);
  Run(theFirst);
  gSimulationSeam.mGameTime = 9000;
  KDMIncrementRallyTimer theSecond(1);
  Run(theSecond);
  const KDGoalQueueContainer* theQueue = theBusy->GetGoalList(1);
  ASSERT_NE(theQueue, nullptr);
  // Each step adds 60000 ms, so two make 120000. The start stays at 5000, the time of the first
  // step: the second, at 9000, lengthens a timer that is already running and must not restart it.
  EXPECT_EQ(theQueue->mTimerDuration, 120000u);
  EXPECT_EQ(theQueue->mTimerStart, 5000u);
  EXPECT_EQ(theQueue->mTimerRunning, 1);
  EXPECT_EQ(theIdle->GetGoalList(1)->mTimerDuration, 0u);
  EXPECT_EQ(theIdle->GetGoalList(1)->mTimerRunning, 0);
  // A queue index past the standing queues changes nothing.
  KDMIncrementRallyTimer theOutside(200);
  Run(theOutside);
  EXPECT_EQ(theQueue->mTimerDuration, 120000u);
}

TEST_F(KDWorkOrdersTest, RallyingABuildingToItselfClearsItsStandingQueues) {
  KDComplexUnit* theBuilding = Placed(mHouse, 10, 10);
  for (uint32_t q = 1; q <= 4; ++q) theBuilding->AddGoal(Move(3.0f, static_cast<float>(q)), q);
  Select({theBuilding});
  // The building is given both as the unit to rally and as the target. That match is what turns
  // the order into a clear; the point (10, 10) is not used as a goal.
  KDMSetRallyGoal theOrder(theBuilding->mUnitID, 10.0f, 10.0f, theBuilding->mUnitID, false);
  Run(theOrder);
  for (uint32_t q = 1; q <= 4; ++q) EXPECT_EQ(Count(theBuilding, q), 0u) << q;
}

TEST_F(KDWorkOrdersTest, RallyingAtAnEnemyAttacksOnlyWhatTheOwnerSeesOrRemembersThere) {
  mEnemy->mStance.fill(1);
  // The order of the values matters, since they are also used as numbers to place each pass in a
  // column of its own: 10, 15 and 20.
  enum Sight { kUnseen, kRemembered, kSeen };
  for (const Sight theSight : {kUnseen, kRemembered, kSeen}) {
    SCOPED_TRACE(theSight == kSeen ? "seen" : theSight == kRemembered ? "remembered" : "unseen");
    const int32_t theColumn = 10 + 5 * static_cast<int32_t>(theSight);
    KDComplexUnit* theBuilding = Placed(mHouse, theColumn, 4);
    KDComplexUnit* theEnemy = Placed(mSoldier, theColumn, 20, mEnemy);
    // Sight level 2 means the tile is in view now and 1 that it has been explored. The unseen pass
    // sets neither.
    if (theSight == kSeen) SetSight(theEnemy->mTileX, theEnemy->mTileY, mOwner->GetNumber(), 2);
    if (theSight == kRemembered) {
      // Explored, out of sight, with the owner's image of the enemy there.
      SetSight(theEnemy->mTileX, theEnemy->mTileY, mOwner->GetNumber(), 1);
      KDTile* const theTile = static_cast<KDMap*>(gWorld.mMap)->GetKDTile(theEnemy->mTileX, theEnemy->mTileY);
      // Explored ground alone is not enough for an attack goal; the owner's image of the enemy has
      // to lie on the tile, so the test makes one and adds it by hand.
      KDDoppelganger* const theImage = gDoppelgangerManager.CreateImage(true);
      theImage->InitFromUnit(theEnemy, mOwner, theTile);
      gDoppelgangerManager.AddImageToTiles(theImage, theEnemy->mTileX, theEnemy->mTileY, false);
    }
    mOwner->mSelection->Clear();
    Select({theBuilding});
    KDMSetRallyGoal theOrder(theBuilding->mUnitID, 7.0f, 8.0f, theEnemy->mUnitID, false);
    Run(theOrder);
    for (uint32_t q : {1u, 2u}) {
      EXPECT_EQ(Count(theBuilding, q), 1u);
      // A seen or remembered enemy becomes an attack goal in both queues. An unseen one gives a
      // plain location, so the order does not reveal that something stands there.
      EXPECT_EQ(FrontType(theBuilding, q), theSight != kUnseen ? kkdugtAttackUnit : kkdugtLocation);
    }
    if (theSight == kUnseen) {
      // The fallback is the point sent in the message, (7, 8), and not the tile of the hidden
      // enemy in row 20.
      GE3DPoint thePoint;
      theBuilding->GetFrontGoal(1)->GetTargetPoint(thePoint);
      EXPECT_FLOAT_EQ(thePoint.x, 7.0f);
      EXPECT_FLOAT_EQ(thePoint.y, 8.0f);
    }
  }
  // The images sit in a global manager and would outlive the test's units.
  gDoppelgangerManager.RemovePlayerImages(mOwner);
}

TEST_F(KDWorkOrdersTest, AMessageNamingAnotherPlayersBuildingSetsNoRallyPoint) {
  KDComplexUnit* theForeign = Placed(mHouse, 10, 10, mEnemy);
  // The building is selected by its own player, not by the sender, so the id in the message is the
  // only link between the two.
  Select({theForeign}, mEnemy);
  KDMSetRallyGoal theOrder(theForeign->mUnitID, 3.0f, 3.0f, 0xFFFFFFFFu, false);
  Run(theOrder);
  EXPECT_EQ(Count(theForeign, 1), 0u);
  EXPECT_EQ(Count(theForeign, 2), 0u);
}

TEST_F(KDWorkOrdersTest, FarmsSortSoThatTheNearestCompleteFarmIsLast) {
  KDUnitClass* theFarmClass = MakeClass(405, 2);
  KDComplexUnit* theNearComplete = Placed(theFarmClass, 6, 4);
  KDComplexUnit* theFarComplete = Placed(theFarmClass, 20, 4);
  KDComplexUnit* theNearSite = Placed(theFarmClass, 5, 4);
  KDComplexUnit* theFarSite = Placed(theFarmClass, 25, 4);
  for (KDComplexUnit* theSite : {theNearSite, theFarSite}) theSite->mIsComplete = 0;
  std::vector<KDUnit*> theFarms{theNearSite, theFarComplete, theFarSite, theNearComplete};
  const U2DPoint theFrom{4, 4};
  // Completeness is compared before distance. Seen from (4, 4), the site one tile away still sorts
  // ahead of both complete farms, and within each group the farther farm comes first: 21, 1, then
  // 16, 2.
  std::sort(theFarms.begin(), theFarms.end(),
            [&](const KDUnit* inA, const KDUnit* inB) { return KDFarmPreferenceLess(*inA, *inB, theFrom); });
  const std::vector<KDUnit*> theExpected{theFarSite, theNearSite, theFarComplete, theNearComplete};
  EXPECT_EQ(theFarms, theExpected);
}

TEST_F(KDWorkOrdersTest, TheBuildersOfAFarmCentreEachTakeAFarmAroundItInPreferenceOrder) {
  constexpr int32_t kCentreClass = 698;
  constexpr int32_t kCentreTech = 1501;
  KDUnitClass* theCentre = MakeClass(kCentreClass, 2);
  theCentre->mFootprintSize = 1;
  theCentre->mTerrainPassable[0] = 1;
  // This class is registered for this test alone, so the test releases it at its end; the
  // fixture's teardown knows only the house class.
  ASSERT_TRUE(KDRegisterUnitClass(theCentre));
  mOwner->GetClassUpgrade(kCentreClass)->mTechValues.mAttribute44Value = 1.0f;
  KDTestAddTechItem(mData, mOwner, kCentreTech, kCentreClass, {10, 0, 0, 0, 0}, 0, 0);
  mData.back().mLocations.push_back(kCitizenClass);
  KDUnitClass* theFarmClass = MakeClass(405, 2);
  theFarmClass->mFootprintSize = 1;
  // Farms shared out around a new centre are found by flag 53, a different flag from the one used
  // for replanting.
  theFarmClass->mFlags.Set(53);
  // Two tiles from the new centre: a placed site and two complete farms;
  // a foreign farm there is never shared.
  KDComplexUnit* theSite = Placed(theFarmClass, 10, 12);
  theSite->mIsComplete = 0;
  KDComplexUnit* theFarComplete = Placed(theFarmClass, 14, 12);
  KDComplexUnit* theNearComplete = Placed(theFarmClass, 12, 14);
  Placed(theFarmClass, 12, 10, mEnemy);
  std::vector<KDComplexUnit*> theBuilders;
  // Four builders for three farms: one more than there are farms, so what happens to the builder
  // left over is tested too.
  for (int32_t i = 0; i < 4; ++i) theBuilders.push_back(Placed(mCitizen, 4, 12 + i));
  Select(theBuilders);
  KDMBuildUnit theBuild(12.0f, 12.0f, kCentreTech, false, 0.0f);
  Run(theBuild);
  EXPECT_EQ(AdoptMade(), 1u);
  // The first three builders take one farm each; the fourth draws one of
  // them. No builder is given the foreign farm.
  std::map<const KDComplexUnit*, int32_t> theTaken;
  for (KDComplexUnit* theBuilder : theBuilders) {
    // The farm is expected at the back of the builder's pending targets. The check for an empty
    // list is fatal because back() on an empty vector is undefined.
    ASSERT_FALSE(theBuilder->mPendingTargets.empty());
    ++theTaken[theBuilder->mPendingTargets.back()];
  }
  int32_t theTotal = 0;
  for (const KDComplexUnit* theFarm : {theNearComplete, theFarComplete, theSite}) {
    // The fourth builder's farm is drawn, so the counts may be 2, 1, 1 in any order. The test asks
    // for at least one at each farm and four in total; the total also rules out the foreign farm,
    // since a builder sent there would be missing from it.
    EXPECT_GE(theTaken[theFarm], 1);
    theTotal += theTaken[theFarm];
  }
  EXPECT_EQ(theTotal, 4);
  for (KDComplexUnit* theBuilder : theBuilders) {
    theBuilder->ClearGoals(0);
    theBuilder->ClearPendingTargets();
    theBuilder->SetWorkTarget(nullptr);
    theBuilder->SetWorkPosition(nullptr);
  }
  // Released last, after the builders have let go of their work.
  KDReleaseUnitClass(kCentreClass);
}

TEST_F(KDWorkOrdersTest, AHouseSharesNoFarms) {
  KDUnitClass* theFarmClass = MakeClass(405, 2);
  theFarmClass->mFootprintSize = 1;
  theFarmClass->mFlags.Set(53);
  // The farm stands where the centre's test had one, two tiles from the new building. Only the
  // class being built differs, so the sharing must depend on that.
  Placed(theFarmClass, 14, 12);
  KDComplexUnit* theBuilder = Placed(mCitizen, 4, 12);
  Select({theBuilder});
  KDMBuildUnit theBuild(12.0f, 12.0f, kHouseTech, false, 0.0f);
  Run(theBuild);
  EXPECT_EQ(AdoptMade(), 1u);
  for (const KDComplexUnit* thePending : theBuilder->mPendingTargets) EXPECT_NE(thePending->mUnitClass, theFarmClass);
  theBuilder->ClearGoals(0);
  theBuilder->ClearPendingTargets();
  theBuilder->SetWorkTarget(nullptr);
  theBuilder->SetWorkPosition(nullptr);
}

TEST_F(KDWorkOrdersTest, BackToWorkResumesTheLastWorkThatStillNeedsDoing) {
  KDComplexUnit* theSite = Placed(mHouse, 12, 12);
  // Incomplete and with few hit points, this site still needs work. theFinished is a complete
  // house, so the unit that last worked on it has nothing to go back to.
  theSite->mIsComplete = 0;
  theSite->mHitPoints = 10;
  KDComplexUnit* theFinished = Placed(mHouse, 20, 12);
  KDComplexUnit* theBuilder = Placed(mCitizen, 4, 4);
  KDComplexUnit* theIdle = Placed(mCitizen, 6, 4);
  KDComplexUnit* theSoldier = Placed(mSoldier, 8, 4);
  theBuilder->SetWorkTarget(theSite);
  theIdle->SetWorkTarget(theFinished);
  // The soldier is given the same unfinished site as theBuilder. Its refusal therefore comes from
  // what it is and not from the state of the work.
  theSoldier->SetWorkTarget(theSite);
  Select({theBuilder, theIdle, theSoldier});
  KDMReturnToWork theOrder;
  Run(theOrder);
  EXPECT_EQ(FrontType(theBuilder), kkdugtBuildRepair);
  EXPECT_EQ(FrontType(theIdle), kkdugtNone);
  EXPECT_EQ(FrontType(theSoldier), kkdugtNone);
  for (KDComplexUnit* theUnit : {theBuilder, theIdle, theSoldier}) {
    theUnit->ClearGoals(0);
    theUnit->SetWorkTarget(nullptr);
  }
}

}  // namespace

namespace {
/// The point the unit's first goal heads for.
GE3DPoint FrontTarget(KDComplexUnit* inUnit) {
  // The starting point lies off the map, so a unit without a goal fails the position checks
  // instead of seeming to head for some real tile.
  GE3DPoint thePoint{-1.0f, -1.0f, 0.0f};
  if (const KDUnitGoal* theGoal = inUnit->GetFrontGoal(0)) theGoal->GetTargetPoint(thePoint);
  return thePoint;
}

/// The builder lets its sites go before the fixture's units are released.
void ReleaseWork(KDComplexUnit* inUnit) {
  inUnit->ClearGoals(0);
  inUnit->ClearPendingTargets();
  inUnit->SetWorkTarget(nullptr);
  inUnit->SetWorkPosition(nullptr);
}
}  // namespace

/// The work orders with units that cannot do the work among the citizens:
/// an armed, walking soldier and a walking unarmed porter.
class KDWorkOrdersMixedTest : public KDWorkOrdersTest {
 protected:
  void SetUp() override {
    KDWorkOrdersTest::SetUp();
    KDTestLoadFamilies();
    // An attack value makes the soldier a fighter. The porter below gets the same speed but no
    // attack, and that separates the two in the gathering test.
    mOwner->GetClassUpgrade(kSoldierClass)->mAttack = 10.0f;
    mOwner->GetClassUpgrade(kSoldierClass)->mSpeed = 2.0f;
    mPorterClass = MakeClass(407, 5);
    mOwner->GetClassUpgrade(407)->mSpeed = 2.0f;
  }
  void TearDown() override {
    // The units go before the tables do, as the base teardown releases objects that were made
    // while the family tables were loaded.
    KDWorkOrdersTest::TearDown();
    KDReleaseDatabaseTables();
  }
  KDUnitClass* mPorterClass = nullptr;
};

TEST_F(KDWorkOrdersMixedTest, ABuildOrderSendsTheListedCitizensToBuildAndTheOthersWalkToTheSite) {
  KDComplexUnit* theBuilder = Placed(mCitizen, 4, 4);
  KDComplexUnit* theSoldier = Placed(mSoldier, 6, 4);
  KDComplexUnit* thePorter = Placed(mPorterClass, 8, 4);
  // The soldier comes first in the selection on purpose: the order has to look for a citizen
  // instead of taking the first unit as the builder.
  Select({theSoldier, theBuilder, thePorter});
  KDMBuildUnit theOrder(12.0f, 12.0f, kHouseTech, false, 0.0f);
  Run(theOrder);
  EXPECT_EQ(AdoptMade(), 1u);
  EXPECT_EQ(FrontType(theBuilder), kkdugtBuildRepair);
  // The soldier is the builder of record for nothing: the site is paid by
  // the citizen's price, once.
  EXPECT_EQ(mOwner->GetResourceAmount(2), 990);
  // The builder works from its own goal; only the walkers move as a group.
  ASSERT_EQ(Groups().size(), 1u);
  KDActiveGroup* theWalkers = Groups().back();
  // The walkers keep their order from the selection with the builder taken out from between them.
  EXPECT_EQ(theWalkers->GetMembers(), (std::vector<KDComplexUnit*>{theSoldier, thePorter}));
  EXPECT_EQ(theBuilder->mActiveGroup, nullptr);
  for (KDComplexUnit* theWalker : {theSoldier, thePorter}) {
    EXPECT_EQ(FrontType(theWalker), kkdugtLocation);
  }
  // The walkers share the site's tile out as formation slots around it.
  GE3DPoint theCentre{0.0f, 0.0f, 0.0f};
  for (KDComplexUnit* theWalker : {theSoldier, thePorter}) {
    // Each walker adds half its target, so the sum is the middle of the two slots. Their opposite
    // offsets cancel, leaving about (12, 12), with 1.5 tiles allowed for the shape of the
    // formation.
    theCentre.x += FrontTarget(theWalker).x / 2.0f;
    theCentre.y += FrontTarget(theWalker).y / 2.0f;
  }
  EXPECT_NEAR(theCentre.x, 12.0f, 1.5f);
  EXPECT_NEAR(theCentre.y, 12.0f, 1.5f);
  ReleaseWork(theBuilder);
}

TEST_F(KDWorkOrdersMixedTest, WithoutACitizenABuildOrderPlacesNoSiteAndOnlyWalks) {
  KDComplexUnit* theSoldier = Placed(mSoldier, 6, 4);
  Select({theSoldier});
  KDMBuildUnit theOrder(12.0f, 12.0f, kHouseTech, false, 0.0f);
  Run(theOrder);
  EXPECT_EQ(AdoptMade(), 0u);
  // With no one to build, nothing is paid either: the order is dropped before the price is taken,
  // and the soldier only walks.
  EXPECT_EQ(mOwner->GetResourceAmount(2), 1000);
  EXPECT_EQ(FrontType(theSoldier), kkdugtLocation);
}

struct KDMixedGatherCase {
  const char* mName;
  int32_t mAnimalValue;       ///< 1000: no animal
  uint8_t mSoldierFront;      ///< what the soldier does
};

class KDMixedGather : public KDWorkOrdersMixedTest, public ::testing::WithParamInterface<KDMixedGatherCase> {};

// One gather order is given to a gatherer, a fighter and a porter, and is split by what each can
// do. Whether the resource is an animal changes only the fighter's part.
TEST_P(KDMixedGather, CitizensGatherFightersHuntGameAndTheRestWalkToTheResource) {
  const KDMixedGatherCase& theCase = GetParam();
  KDUnitClass* theResourceClass = MakeClass(kResourceClass, 1, "Family = 2\n");
  theResourceClass->mAnimalValue = theCase.mAnimalValue;
  KDComplexUnit* theResource = Placed(theResourceClass, 16, 10, mEnemy);
  theResource->mResourceAmount = 50;
  KDComplexUnit* theGatherer = Placed(mCitizen, 4, 4);
  KDComplexUnit* theSoldier = Placed(mSoldier, 6, 4);
  KDComplexUnit* thePorter = Placed(mPorterClass, 8, 4);
  Select({theSoldier, thePorter, theGatherer});
  KDMGatherResource theOrder(theResource->mUnitID, false);
  Run(theOrder);
  ASSERT_NE(theGatherer->mActiveGroup, nullptr);
  // The gatherer has a group to itself, which carries the gather action. The units that cannot
  // gather are moved out so that this action does not reach them.
  EXPECT_EQ(theGatherer->mActiveGroup->GetMembers(), std::vector<KDComplexUnit*>{theGatherer});
  EXPECT_EQ(theGatherer->mActiveGroup->GetOrderAction(), kkdgoaGatherResource);
  EXPECT_NE(FrontType(theGatherer), kkdugtNone);
  EXPECT_EQ(FrontType(theSoldier), theCase.mSoldierFront);
  EXPECT_EQ(FrontType(thePorter), kkdugtLocation);
  ASSERT_NE(theSoldier->mActiveGroup, nullptr);
  EXPECT_NE(theSoldier->mActiveGroup, theGatherer->mActiveGroup);
  // For a rock the soldier and the porter both walk and share a group. For an animal the soldier
  // attacks while the porter walks, so two groups are needed.
  EXPECT_EQ(theSoldier->mActiveGroup == thePorter->mActiveGroup, theCase.mAnimalValue == 1000);
  // The walkers head for the resource's tile.
  EXPECT_NEAR(FrontTarget(thePorter).x, 16.0f, 2.0f);
  // Two walkers stand in formation slots around the tile, so the target may lie up to 2 tiles off.
  EXPECT_NEAR(FrontTarget(thePorter).y, 10.0f, 2.0f);
  for (KDComplexUnit* theUnit : {theGatherer, theSoldier, thePorter}) ReleaseWork(theUnit);
}

// The value 5 marks an animal, which the soldier attacks. With 1000 there is nothing to hunt, and
// the soldier walks like the porter.
INSTANTIATE_TEST_SUITE_P(Resources, KDMixedGather,
                         ::testing::Values(KDMixedGatherCase{"GameAnimal", 5, kkdugtAttackUnit},
                                           KDMixedGatherCase{"Rock", 1000, kkdugtLocation}),
                         [](const ::testing::TestParamInfo<KDMixedGatherCase>& inInfo) { return inInfo.param.mName; });

TEST_F(KDWorkOrdersMixedTest, ADropOffOrderWalksTheNonCarriersToTheNearestTileOfTheStorage) {
  KDUnitClass* theStoreClass = MakeClass(408, 2);
  theStoreClass->mFootprintSize = 3;
  KDComplexUnit* theStore = Placed(theStoreClass, 14, 14);
  KDComplexUnit* theCarrier = Placed(mCitizen, 4, 4);
  // A load to deliver is what gives the citizen a drop-off to make; the porter carries nothing and
  // can only walk along.
  theCarrier->mCarriedAmount = 5;
  KDComplexUnit* thePorter = Placed(mPorterClass, 26, 26);
  Select({thePorter, theCarrier});
  KDMDropoffResource theOrder(theStore->mUnitID);
  Run(theOrder);
  // The carriers' group comes first in the list and the walkers' group, split off from it, last.
  ASSERT_EQ(Groups().size(), 2u);
  EXPECT_EQ(Groups().front()->GetMembers(), std::vector<KDComplexUnit*>{theCarrier});
  EXPECT_EQ(Groups().back()->GetMembers(), std::vector<KDComplexUnit*>{thePorter});
  EXPECT_NE(FrontType(theCarrier), kkdugtNone);
  EXPECT_EQ(FrontType(thePorter), kkdugtLocation);
  // A lone walker's slot is the walk tile itself: the storage's corner
  // nearest to it, not the storage's own tile.
  int32_t theX = theStore->mTileX, theY = theStore->mTileY;
  // The method overwrites both coordinates, starting from the storage's own tile. The check after
  // it makes sure that they really changed; otherwise walking to the storage's own tile would pass
  // as well.
  thePorter->GetNearestFootprintTile(*theStore, theX, theY);
  EXPECT_NE(std::make_pair(theX, theY), std::make_pair(theStore->mTileX, theStore->mTileY));
  EXPECT_FLOAT_EQ(FrontTarget(thePorter).x, static_cast<float>(theX));
  EXPECT_FLOAT_EQ(FrontTarget(thePorter).y, static_cast<float>(theY));
  ReleaseWork(theCarrier);
}

TEST_F(KDWorkOrdersTest, WallPiecesAreSharedInTurnEachBuilderStartingOnItsFirst) {
  KDComplexUnit* theFirst = Placed(mCitizen, 4, 4);
  KDComplexUnit* theSecond = Placed(mCitizen, 6, 4);
  std::vector<KDUnit*> thePieces;
  for (int32_t i = 0; i < 3; ++i) {
    KDComplexUnit* thePiece = Placed(mHouse, 10 + i, 12);
    thePiece->mIsComplete = 0;
    thePieces.push_back(thePiece);
  }
  // The group is created with new and ended with Dereference, which gives up the test's reference;
  // it is never deleted directly.
  auto* theGroup = new KDActiveGroup(mOwner);
  theGroup->AddMember(theFirst);
  theGroup->AddMember(theSecond);
  KDAssignWallBuilders(*theGroup, thePieces);
  // The goal's type is tested before the static_cast, so a missing goal or one of another type
  // gives null and fails the comparison instead of being read as a build goal.
  const auto Site = [](const KDUnitGoal* inGoal) {
    return inGoal != nullptr && inGoal->mGoalType == kkdugtBuildRepair ? static_cast<const KDUGBuildRepair*>(inGoal)->GetTarget()
                                                                      : nullptr;
  };
  // Pieces go round the builders by turns: 0 to the first, 1 to the second, 2 to the first again.
  // So the first has two goals, beginning with piece 0, and the second has one.
  EXPECT_EQ(Site(theFirst->GetFrontGoal(0)), thePieces[0]->mComplexUnit);
  EXPECT_EQ(Site(theFirst->GetGoalList(0)->Back()), thePieces[2]->mComplexUnit);
  EXPECT_EQ(Count(theFirst, 0), 2u);
  EXPECT_EQ(Site(theSecond->GetFrontGoal(0)), thePieces[1]->mComplexUnit);
  EXPECT_EQ(Count(theSecond, 0), 1u);
  theGroup->Dereference();
  for (KDComplexUnit* theUnit : {theFirst, theSecond}) ReleaseWork(theUnit);
}

// Who may build: a land citizen any gate whether listed or not; otherwise
// only the classes the technology lists. A citizen that may not build walks
// to the site's tile.
TEST_F(KDWorkOrdersMixedTest, ALandCitizenMayBuildAnyGateOtherwiseTheTechnologyListNamesTheBuilders) {
  KDUnitClass* theGate = MakeClass(409, 25);
  EXPECT_TRUE(KDRegisterUnitClass(theGate));
  KDUnitClass* theNaval = MakeClass(410, 22);
  mOwner->GetClassUpgrade(410)->mSpeed = 2.0f;
  // This gate technology gets no location list, so the land citizen may build it only through the
  // rule for gates, and the naval citizen not at all.
  KDTestAddTechItem(mData, mOwner, 1501, 409, {10, 0, 0, 0, 0}, 0, 0);
  KDTestAddTechItem(mData, mOwner, 1502, kHouseClass, {10, 0, 0, 0, 0}, 0, 0);
  // Here both citizen classes are listed. The fixture's own house technology lists only the land
  // citizen, which makes it the counterpart for the naval one.
  mData.back().mLocations = {kCitizenClass, 410};
  struct Case {
    int32_t mTech;
    bool mNavalBuilds;
  };
  // The naval citizen is refused at 1501 and at the fixture's house technology and accepted at
  // 1502. The land citizen stays in the group in all three.
  for (const Case& theCase : {Case{1501, false}, Case{1502, true}, Case{kHouseTech, false}}) {
    SCOPED_TRACE(theCase.mTech);
    KDComplexUnit* theLandCitizen = Placed(mCitizen, 4, 4);
    KDComplexUnit* theNavalCitizen = Placed(theNaval, 6, 4);
    auto* theGroup = new KDActiveGroup(mOwner);
    theGroup->AddMember(theLandCitizen);
    theGroup->AddMember(theNavalCitizen);
    // The group is filtered in place: members that may not build leave it and are sent walking,
    // while those that may stay in it. The builders have no goal at this stage, since only the
    // group has been prepared.
    theGroup->PrepareBuildOrder(theCase.mTech, 12, 12, false);
    EXPECT_TRUE(theGroup->IsMember(theLandCitizen));
    EXPECT_EQ(theGroup->IsMember(theNavalCitizen), theCase.mNavalBuilds);
    EXPECT_EQ(FrontType(theNavalCitizen), theCase.mNavalBuilds ? kkdugtNone : kkdugtLocation);
    theGroup->Dereference();
  }
  KDReleaseUnitClass(409);
}

// An attack on an enemy by a mixed group: the soldier attacks, the priest
// converts, and a citizen whose blows cannot hurt the target walks to it in
// a group of its own.
TEST_F(KDWorkOrdersMixedTest, AnAttackLetsTheSoldierAttackThePriestConvertAndTheCitizenWalk) {
  mOwner->mStance[mEnemy->GetNumber()] = 1;
  KDUnitClass* thePriestClass = MakeClass(411, 5);
  thePriestClass->mIsPriest = 1;
  mOwner->GetClassUpgrade(411)->mConversionRate = 0.5f;
  mOwner->GetClassUpgrade(411)->mSpeed = 2.0f;
  mCitizen->mAttackType = 60;  // hurts none of the target's family
  mOwner->GetClassUpgrade(kCitizenClass)->mAttack = 1.0f;
  mOwner->GetClassUpgrade(kCitizenClass)->mSpeed = 2.0f;
  KDUnitClass* theTargetClass = MakeClass(412, 5, "Family = 2\n");
  KDComplexUnit* theTarget = Placed(theTargetClass, 20, 20, mEnemy);
  KDComplexUnit* theSoldier = Placed(mSoldier, 4, 4);
  KDComplexUnit* thePriest = Placed(thePriestClass, 6, 4);
  KDComplexUnit* theCitizen = Placed(mCitizen, 8, 4);
  auto* theGroup = new KDActiveGroup(mOwner);
  for (KDComplexUnit* theUnit : {theSoldier, thePriest, theCitizen}) theGroup->AddMember(theUnit);
  // The split comes before the group is given its goal. Done later, the citizen would still be a
  // member and would receive the attack with the others.
  theGroup->SplitOffNonAttackers(theTarget, false, false);
  EXPECT_EQ(theGroup->GetMembers(), (std::vector<KDComplexUnit*>{theSoldier, thePriest}));
  // Goal first, then action, and last the assignment that hands orders to the members from both.
  theGroup->SetGoal(std::make_unique<KDUGAttackUnit>(nullptr, theTarget, uint8_t{1}), false);
  theGroup->SetOrderAction(kkdgoaAttackEnemyUnit);
  theGroup->AssignOrder();
  EXPECT_EQ(FrontType(theSoldier), kkdugtAttackUnit);
  // Conversion has no goal type of its own here: the priest carries the same attack goal as the
  // soldier.
  EXPECT_EQ(FrontType(thePriest), kkdugtAttackUnit);
  EXPECT_EQ(FrontType(theCitizen), kkdugtLocation);
  ASSERT_NE(theCitizen->mActiveGroup, nullptr);
  EXPECT_NE(theCitizen->mActiveGroup, theGroup);
  EXPECT_NEAR(FrontTarget(theCitizen).x, 20.0f, 0.5f);
  EXPECT_NEAR(FrontTarget(theCitizen).y, 20.0f, 0.5f);
  // The goals refer to the target and the group to its members, so both are emptied before the
  // reference is given up and the fixture releases the units.
  for (KDComplexUnit* theUnit : {theSoldier, thePriest, theCitizen}) theUnit->ClearGoals(0);
  theGroup->Clear();
  theGroup->Dereference();
}
