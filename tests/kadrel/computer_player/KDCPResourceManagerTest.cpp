// The resource manager: targets from needs, needs arithmetic, the searches
// (food sites, mines, forests of the map analysis), the closer drop-off, and
// its record, checksum and dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPResourceCenter.h"
#include "kadrel/ai/KDCPResourceManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTileVisibility.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDUGBuildRepair.h"
#include "kadrel/units/KDUGGather.h"
#include "tests/kadrel/ai/KDAIAreaStageFixtures.h"
#include "tests/kadrel/computer_player/KDCPEconomyFixture.h"

namespace {
// One run of the distribution. The arrays are indexed by resource kind: 2 is food, 3 wood, 4
// stone, 5 gold and 6 iron; 0 and 1 get no target in any case.
struct DistributionCase {
  const char* mName;
  std::array<int32_t, 7> mNeeds;
  int32_t mWorkers;
  std::array<uint32_t, 7> mBefore;
  std::array<uint32_t, 7> mTargets;
  // The distribution writes back to the needs when one is negative, so they are compared after the
  // run as well.
  std::array<int32_t, 7> mNeedsAfter;
  bool mChanged;
};

// A target is the kind's share of all needs times the number of workers, rounded: in EvenSplit 100
// / 200 × 4 = 2. The minimum of one is not taken from another kind, so in MinimumOne the targets
// add up to 5 for 4 workers.
const DistributionCase kDistributionCases[] = {
    {"EvenSplit", {0, 0, 100, 100, 0, 0, 0}, 4, {}, {0, 0, 2, 2, 0, 0, 0}, {0, 0, 100, 100, 0, 0, 0}, true},
    // 2/3 × 2 = 1.33 and 1/3 × 2 = 0.67: each rounds to 1.
    {"Rounding", {0, 0, 1, 2, 0, 0, 0}, 2, {}, {0, 0, 1, 1, 0, 0, 0}, {0, 0, 1, 2, 0, 0, 0}, true},
    // A positive need rounding to 0 still gets one gatherer.
    {"MinimumOne", {0, 0, 1, 999, 0, 0, 0}, 4, {}, {0, 0, 1, 4, 0, 0, 0}, {0, 0, 1, 999, 0, 0, 0}, true},
    // No resource centre lists stone: its share is capped at 0, then raised
    // to the minimum of one.
    {"StoneCappedBySites", {0, 0, 0, 0, 300, 0, 0}, 6, {}, {0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 300, 0, 0}, true},
    // The lowest need (−50) is raised to 0, every other non-zero need by 50.
    {"NegativeRaised", {0, 0, -50, 50, 0, 0, 0}, 4, {}, {0, 0, 0, 4, 0, 0, 0}, {0, 0, 0, 100, 0, 0, 0}, true},
    {"AllZeroKeepsTargets", {0, 0, 0, 0, 0, 0, 0}, 4, {0, 0, 3, 2, 1, 1, 1}, {0, 0, 3, 2, 1, 1, 1}, {}, false},
    {"NoWorkersKeepsTargets", {0, 0, 100, 0, 0, 0, 0}, 0, {0, 0, 5, 0, 0, 0, 0}, {0, 0, 5, 0, 0, 0, 0}, {0, 0, 100, 0, 0, 0, 0}, false},
    {"SameTargetsNoChange", {0, 0, 100, 100, 0, 0, 0}, 4, {0, 0, 2, 2, 0, 0, 0}, {0, 0, 2, 2, 0, 0, 0}, {0, 0, 100, 100, 0, 0, 0}, false},
};
}  // namespace

class KDCPResources : public KDCPEconomyFixture {
 protected:
  KDCPResourceManager& M() { return *Civ().mResourceManager; }
  // Writes the record as version 2.25, the one the tests with a single version also read.
  std::vector<uint8_t> Save() {
    FSMemoryFile theFile;
    EXPECT_EQ(M().Persist(2, 25, theFile), keseOK);
    return theFile.GetBytes();
  }
};

class KDCPResourceDistribution : public KDCPResources, public ::testing::WithParamInterface<DistributionCase> {};

TEST_P(KDCPResourceDistribution, TargetsFollowTheNeeds) {
  const DistributionCase& c = GetParam();
  M().mResourceNeeds = c.mNeeds;
  // The targets of the run before. They stay in place when there is no need or no worker, and the
  // return value tells whether the new ones differ from them.
  M().mGathererDistribution = c.mBefore;
  // Idle workers count like any other: the targets only read the numbers.
  for (int32_t i = 0; i < c.mWorkers; ++i) M().mGatherers[0].push_back(1000u + static_cast<uint32_t>(i));
  EXPECT_EQ(M().ComputeGathererDistribution(), c.mChanged);
  EXPECT_EQ(M().mGathererDistribution, c.mTargets);
  if (c.mName != std::string("AllZeroKeepsTargets")) EXPECT_EQ(M().mResourceNeeds, c.mNeedsAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, KDCPResourceDistribution, ::testing::ValuesIn(kDistributionCases),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCPResources, NeedsNeverFallBelowZeroAndZeroAmountsChangeNothing) {
  M().AddNeed(3, 40);
  // 40 - 100 would be -60; the subtraction stops at 0.
  M().SubtractNeed(3, 100);
  EXPECT_EQ(M().GetNeed(3), 0);
  M().AddNeed(4, -5);
  EXPECT_EQ(M().GetNeed(4), -5);  // only the distribution raises a negative need
  // Subtracting 0 has to return before the lower limit is applied, or the -5 would turn into 0
  // here.
  M().SubtractNeed(4, 0);
  EXPECT_EQ(M().GetNeed(4), -5);
  // Kinds run from 0 to 6. A kind outside this range is ignored when written and read as 0.
  M().AddNeed(9, 10);  // no such kind
  EXPECT_EQ(M().GetNeed(9), 0);
}

TEST_F(KDCPResources, BuildRequestsRaiseTheNeedsAndStartsLowerThem) {
  KDTechTreeNode* const theNode = AddTech(1077, 0, 0, {}, 60);
  M().NoteBuildRequest(theNode, 2);
  // The need is raised by the cost as adjusted for this player, once for each building asked for,
  // so the expected value goes through AdjustCost and not the bare 60.
  EXPECT_EQ(M().GetNeed(2), mComputer->AdjustCost(60) * 2);
  M().NoteBuildStarted(theNode, 1);
  EXPECT_EQ(M().GetNeed(2), mComputer->AdjustCost(60));
  // One building's cost is left and five are taken off; the limit at 0 absorbs the surplus.
  M().NoteBuildStarted(theNode, 5);
  EXPECT_EQ(M().GetNeed(2), 0);
}

TEST_F(KDCPResources, RecordRoundTripsWithItsDumpAndChecksum) {
  M().mStorageUnitTypes[2] = {35, 36};
  M().mStorageUnitTypes[5] = {35};
  // A negative need is a legal state between two distributions, so the record must keep the -3 as
  // it is.
  M().mResourceNeeds = {0, 0, 10, -3, 200, 7, 1};
  M().mGathererDistribution = {0, 0, 4, 3, 2, 1, 1};
  M().mSearchFailed = {0, 0, 1, 0, 1, 0, 0};
  M().mInitializationDone = 1;
  M().mCanSpendForCloserDropoffs = 1;
  // The clock is not moved between saving and loading, so the five times below must come back
  // unchanged.
  gSimulationSeam.mGameTime = 40000;
  M().mNextFishingBoatUpdateTime = 70000;
  M().mNextDropoffCheckTime = 60000;
  M().mNextUpdateDistributionTime = 45000;
  M().mNextGathererCheckTime = 50000;
  M().mNextNewResourceSearchTime = 55000;
  const std::vector<uint8_t> theBytes = Save();
  // Dump and checksum are taken from the state that was just saved, to be compared with those of
  // the copy.
  std::string theDump;
  M().DumpOutOfSynch(theDump);
  const uint32_t theSum = M().GetChecksum();
  // Golden record head: the first list (empty), then list 1 (empty), then
  // list 2 with two class ids.
  ASSERT_GE(theBytes.size(), 20u);
  // Each list is a four-byte count followed by its ids, low byte first. The two empty lists take
  // bytes 0 to 7, the count of list 2 starts at 8, and its ids 35 and 36 start at 12 and 16.
  EXPECT_EQ(theBytes[8], 2u);
  EXPECT_EQ(theBytes[12], 35u);
  EXPECT_EQ(theBytes[16], 36u);

  KDCPResourceManager theCopy(&Civ());
  FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  ASSERT_EQ(theCopy.Restore(2, 25, theFile), keseOK);
  ASSERT_EQ(theCopy.RepairPointers(2, 25), keseOK);
  std::string theAgain;
  theCopy.DumpOutOfSynch(theAgain);
  // Comparing the whole dump covers every field it prints; the single lines below also pin down
  // the wording and the spacing.
  EXPECT_EQ(theAgain, theDump);
  EXPECT_EQ(theCopy.GetChecksum(), theSum);
  // Both loops count from 0, so inner loop 1 of list 2 is its second id, 36.
  EXPECT_NE(theDump.find("OUT OF SYNCH DUMP:  Storage Unit Type Loop 2 Inner Loop 1:        36\n"), std::string::npos);
  EXPECT_NE(theDump.find("OUT OF SYNCH DUMP:  NextFishingBoatUpdateTime:        70000\n"), std::string::npos);
  EXPECT_NE(theDump.find("OUT OF SYNCH DUMP:  CanSpendForCloserDropoffs:        1\n"), std::string::npos);
}

TEST_F(KDCPResources, ACountTheFileCannotHoldFailsBeforeAllocatingAndKeepsTheState) {
  M().mStorageUnitTypes[0] = {35};
  M().mResourceNeeds[3] = 77;
  std::vector<uint8_t> theBytes = Save();
  // Byte 3 is the highest byte of the count, which turns from 1 into 0x40000001.
  theBytes[3] = 0x40;  // the first list's count becomes huge
  KDCPResourceManager theCopy(&Civ());
  // The record holds 77 here and the copy 5. If a failed read had already written into the object,
  // the 5 would be gone.
  theCopy.mResourceNeeds[3] = 5;
  FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  EXPECT_EQ(theCopy.Restore(2, 25, theFile), keseCorruptData);
  EXPECT_EQ(theCopy.mResourceNeeds[3], 5);
  const std::vector<uint8_t> theWhole = Save();
  // Every shorter length is tried, from the empty file to one byte short, so each field of the
  // record is at some point the one that is cut off.
  for (size_t theLength = 0; theLength < theWhole.size(); ++theLength) {
    FSMemoryFile theCut(theWhole.data(), static_cast<uint32_t>(theLength));
    EXPECT_NE(theCopy.Restore(2, 25, theCut), keseOK) << theLength;
  }
  EXPECT_EQ(theCopy.mResourceNeeds[3], 5);
}

// From 2.80 the gatherer lists are kept as they stood, idle list and order
// included; an older record rebuilds them from the gather goals (here no
// citizen gathers, so they come back empty). Every cut of the newer record
// and a list count the rest cannot hold fail the read and keep the state.
TEST_F(KDCPResources, GathererListsAreKeptFrom80AndRebuiltBefore) {
  M().mResourceNeeds = {0, 0, 10, 20, 0, 0, 0};
  M().mGatherers[0] = {0x01000009u, 0x01000004u};
  // The ids are deliberately out of order, so a list that was sorted or rebuilt would not compare
  // equal.
  M().mGatherers[3] = {0x01000007u, 0x01000002u, 0x01000005u};
  std::string theDump;
  M().DumpOutOfSynch(theDump);
  const uint32_t theSum = M().GetChecksum();
  // 79 is the last minor version without the lists and 80 the first with them.
  for (const uint32_t theMinor : {79u, 80u}) {
    SCOPED_TRACE(theMinor);
    FSMemoryFile theFile;
    ASSERT_EQ(M().Persist(2, theMinor, theFile), keseOK);
    theFile.Rewind();
    KDCPResourceManager theCopy(&Civ());
    ASSERT_EQ(theCopy.Restore(2, theMinor, theFile), keseOK);
    // Nothing may be left over: the reader has to consume exactly what the writer of the same
    // version put down, or whatever follows in a larger file would be read from the wrong place.
    EXPECT_EQ(theFile.GetRemaining(), 0u);
    // For the older version the lists are rebuilt only after the read, from the units' goals. The
    // made-up ids belong to no gathering citizen, hence the empty lists below.
    ASSERT_EQ(theCopy.RepairPointers(2, theMinor), keseOK);
    if (theMinor >= 80) {
      EXPECT_EQ(theCopy.mGatherers, M().mGatherers);
      std::string theAgain;
      theCopy.DumpOutOfSynch(theAgain);
      EXPECT_EQ(theAgain, theDump);
      EXPECT_EQ(theCopy.GetChecksum(), theSum);
    } else {
      for (const auto& theDeque : theCopy.mGatherers) EXPECT_TRUE(theDeque.empty());
    }
  }
  // 0x01000005 is 16777216 + 5 = 16777221, the third id of the wood list.
  EXPECT_NE(theDump.find("OUT OF SYNCH DUMP:  Gatherer Loop 3 InnerLoop 2:        16777221\n"), std::string::npos);

  FSMemoryFile theFile;
  ASSERT_EQ(M().Persist(2, 80, theFile), keseOK);
  const std::vector<uint8_t> theWhole = theFile.GetBytes();
  KDCPResourceManager theCopy(&Civ());
  theCopy.mResourceNeeds[3] = 5;
  for (size_t theLength = 0; theLength < theWhole.size(); ++theLength) {
    FSMemoryFile theCut(theWhole.data(), static_cast<uint32_t>(theLength));
    EXPECT_NE(theCopy.Restore(2, 80, theCut), keseOK) << theLength;
  }
  // The lists close the record: kind 3's count is followed by its three ids
  // and the counts of kinds 4, 5 and 6, seven words in all.
  std::vector<uint8_t> theHuge = theWhole;
  const size_t theKind3 = theWhole.size() - 4 * 7;
  // Makes sure the offset really hits the count of kind 3 before the byte is damaged; otherwise
  // the test might pass for the wrong reason.
  ASSERT_EQ(theHuge[theKind3], 3u);
  // The count becomes 0x40000003, far more ids than the four bytes each would find in the rest of
  // the record.
  theHuge[theKind3 + 3] = 0x40;
  FSMemoryFile theDamaged(theHuge.data(), static_cast<uint32_t>(theHuge.size()));
  EXPECT_EQ(theCopy.Restore(2, 80, theDamaged), keseCorruptData);
  EXPECT_EQ(theCopy.mResourceNeeds[3], 5);
  // The lists of kinds 0 to 2 come before the damage and could be read well. They too must not
  // reach the copy, so the read may take over its results only once all of it has succeeded.
  for (const auto& theDeque : theCopy.mGatherers) EXPECT_TRUE(theDeque.empty());
}

TEST_F(KDCPResources, PassengersCountASizeBelowOneAsOne) {
  // The size is a divisor, so 0 and negative sizes have to be raised to 1 first: 10 / 1 = 10. For
  // size 3 the fraction is dropped, 10 / 3 = 3.
  EXPECT_EQ(KDCPResourceManager::CountPassengers(10, 0), 10);
  EXPECT_EQ(KDCPResourceManager::CountPassengers(10, -3), 10);
  EXPECT_EQ(KDCPResourceManager::CountPassengers(10, 3), 3);
}

// ------------------------------------------------------ the distribution pass
class KDCPResourcePass : public KDCPResources {
 protected:
  static constexpr int32_t kBoat = 830;  ///< define 18
  static constexpr int32_t kTree = 901;

  void SetUp() override {
    KDCPResources::SetUp();
    Kind(kTownCentre, 2);
    Kind(kDock, 2);
    mCitizenClass = Kind(kCitizen, 6, {kTownCentre});
    mBoatClass = Kind(kBoat, 22, {kDock});
    mTreeClass = MakeClass(kTree, 1);
    mTreeClass->mResourceType = 3;
    // The clock stands well past the manager's timers, which start at 0, so the first pass is not
    // held back by a pause.
    gSimulationSeam.mGameTime = 40000;
  }
  /// A citizen on the map, listed as an idle gatherer.
  KDComplexUnit* Citizen(int32_t inX, int32_t inY) {
    KDComplexUnit* const theUnit = Own(mCitizenClass, inX, inY);
    // The tile is set by hand so that the unit knows the map tile it stands on.
    static_cast<RTSUnit*>(theUnit)->mTile = gWorld.mMap->GetTile(inX, inY);
    return theUnit;
  }
  /// A citizen gathering wood at a tree, carrying inCarried.
  KDComplexUnit* Woodcutter(int32_t inX, int32_t inCarried) {
    KDComplexUnit* const theUnit = Citizen(inX, 20);
    // The test must have set mTree before it calls this helper, since the goal points at it. The
    // second argument, the drop-off, is left empty here.
    theUnit->PushGoalFront(std::make_unique<KDUGGather>(mTree, nullptr, 1, 0), false, 0);
    theUnit->mCarriedAmount = inCarried;
    theUnit->mCarriedResourceType = 3;
    // The goal alone does not make the unit part of the wood staff; the manager counts the ids in
    // its own list for kind 3.
    M().AddToDeque(3, theUnit->mUnitID);
    return theUnit;
  }
  static const KDUnit* ResourceOf(const KDComplexUnit* inUnit) {
    // A unit without a goal, or with a goal of another type, gives null in the cast. The tests
    // read that null as "released from gathering".
    const auto* const theGoal = dynamic_cast<const KDUGGather*>(inUnit->mCurrentGoal);
    return theGoal != nullptr ? theGoal->GetResource() : nullptr;
  }
  KDUnitClass* mCitizenClass = nullptr;
  KDUnitClass* mBoatClass = nullptr;
  KDUnitClass* mTreeClass = nullptr;
  KDComplexUnit* mTree = nullptr;
};

TEST_F(KDCPResourcePass, AFishingBoatIsOrderedOnlyWhenAnIdleLandWorkerExists) {
  mComputer->mFavorFishingOverFarming = 1;
  // Three gatherers are wanted for food and none is there, so the need for a boat exists from the
  // start; only the idle worker is missing.
  M().mGathererDistribution[2] = 3;
  M().DistributeGatherers();
  EXPECT_FALSE(T().IsClassQueued(kBoat)) << "no idle land worker: no kind is served, no boat ordered";
  const KDComplexUnit* const theWorker = Citizen(10, 10);
  // List 0 holds the idle workers, and the pass looks for candidates there, not on the map.
  M().AddToDeque(0, theWorker->mUnitID);
  M().DistributeGatherers();
  EXPECT_TRUE(T().IsClassQueued(kBoat));
  // The pause is counted from the pass that ordered the boat, so with 30 s it ends at 70000.
  EXPECT_EQ(M().mNextFishingBoatUpdateTime, 40000u + KDCPResourceManager::kFishingBoatPeriod);
  // Within the 30 s pause no second boat is asked for.
  T().CancelQueuedUnits(kBoat, 1, 0, 0);
  M().DistributeGatherers();
  EXPECT_FALSE(T().IsClassQueued(kBoat));
}

TEST_F(KDCPResourcePass, AnOverStaffedKindGivesUpOneLightWorkerPerPass) {
  mTree = MakePlaced(mTreeClass, 30, 30);
  mTree->mResourceAmount = 500;
  const KDComplexUnit* const theHeavy = Woodcutter(10, 100);
  const KDComplexUnit* const theLight = Woodcutter(12, 20);
  const KDComplexUnit* const theMiddle = Woodcutter(14, 50);
  // Checks that the gather goals really took hold, since a missing goal would look the same as a
  // release further down.
  ASSERT_EQ(ResourceOf(theLight), mTree);
  // Three woodcutters against a target of 0: the kind is over-staffed by three, yet one pass may
  // take away only one.
  M().mGathererDistribution[3] = 0;
  M().DistributeGatherers();
  EXPECT_EQ(ResourceOf(theLight), nullptr) << "the one carrying least is released";
  EXPECT_EQ(ResourceOf(theMiddle), mTree) << "one release per kind and pass";
  EXPECT_EQ(ResourceOf(theHeavy), mTree);
}

TEST_F(KDCPResourcePass, AGathererCarryingAHundredIsNeverReleased) {
  mTree = MakePlaced(mTreeClass, 30, 30);
  mTree->mResourceAmount = 500;
  const KDComplexUnit* const theHeavy = Woodcutter(10, 100);
  M().mGathererDistribution[3] = 0;
  // Several passes are run because one is released per pass at most; the worker must be refused
  // each time, not merely be left over for the next pass.
  for (int32_t thePass = 0; thePass < 3; ++thePass) M().DistributeGatherers();
  EXPECT_EQ(ResourceOf(theHeavy), mTree);
}

TEST_F(KDCPResourcePass, IronGetsATargetButNobodyIsSentToIt) {
  M().mResourceNeeds = {0, 0, 0, 0, 0, 0, 500};
  const KDComplexUnit* const theWorker = Citizen(10, 10);
  M().AddToDeque(0, theWorker->mUnitID);
  // Iron is the only need, so its share is 500 / 500 × 1 worker = 1.
  M().ComputeGathererDistribution();
  EXPECT_EQ(M().mGathererDistribution[6], 1u);
  M().DistributeGatherers();
  EXPECT_TRUE(M().mGatherers[6].empty());
  // The worker keeps no goal at all: the pass neither sends it to iron nor gives it other work, as
  // no other kind has a target.
  EXPECT_EQ(theWorker->mCurrentGoal, nullptr);
}

TEST_F(KDCPResourcePass, BoatsFishAwayFromOwnDocksFirstElseTheNearestFish) {
  KDUnitClass* const theDockClass = KDGetUnitClass(kDock);
  KDUnitClass* const theFishClass = MakeClass(950, 1);
  theFishClass->mResourceType = 2;
  theFishClass->mFamily = 18;
  const KDComplexUnit* const theDock = Own(theDockClass, 10, 10);
  KDComplexUnit* const theNear = Own(theFishClass, 14, 10);  // 16 squared tiles from the dock
  KDComplexUnit* const theFree = Own(theFishClass, 19, 10);  // 81: no own dock within 64
  theNear->mResourceAmount = theFree->mResourceAmount = 200;
  // The farther fish is listed first, so the order checked below can only come from the sorting
  // inside the search.
  M().mFish = {theFree->mUnitID, theNear->mUnitID};
  // The nearer fish lies within 64 squared tiles of an own dock and is passed over, although the
  // sorting puts it in front.
  EXPECT_EQ(M().FindFishNearDock(theDock), theFree);
  EXPECT_EQ(M().mFish.front(), theNear->mUnitID) << "the list is sorted nearest the dock first";
  theFree->mResourceAmount = 0;
  // With the free fish used up, the search falls back on the nearest one that still has food, even
  // close to the dock.
  EXPECT_EQ(M().FindFishNearDock(theDock), theNear);
  theNear->mResourceAmount = 0;
  EXPECT_EQ(M().FindFishNearDock(theDock), nullptr);
}

// ---------------------------------------------------------- food sites, mines
class KDCPResourceSearch : public KDCPResourcePass {
 protected:
  static constexpr int32_t kFoodSite = 55;
  static constexpr int32_t kGold = 5;

  void SetUp() override {
    KDCPResourcePass::SetUp();
    mFoodSiteClass = MakeClass(kFoodSite, 1);
    mFoodSiteClass->mResourceType = 2;
    mGoldClass = MakeClass(961, 1);
    mGoldClass->mResourceType = kGold;
  }
  void TearDown() override {
    // The centres point at site units, so they are dropped before the base fixture takes the units
    // down.
    mComputer->mResourceCenters.clear();
    KDCPResourcePass::TearDown();
  }
  KDComplexUnit* Site(KDUnitClass* inClass, int32_t inX, int32_t inY, int32_t inAmount) {
    KDComplexUnit* const theSite = Own(inClass, inX, inY);
    theSite->mResourceAmount = inAmount;
    return theSite;
  }
  KDCPResourceCenter& Centre(std::vector<KDComplexUnit*> inSites) {
    auto theCentre = std::make_unique<KDCPResourceCenter>(mComputer);
    for (KDComplexUnit* theSite : inSites) theCentre->AddSite(theSite);
    mComputer->mResourceCenters.push_back(std::move(theCentre));
    // The list holds owning pointers, so the returned reference stays valid when further centres
    // are added.
    return *mComputer->mResourceCenters.back();
  }
  /// The computer player has seen the tile.
  void Explore(int32_t inX, int32_t inY) {
    RTSTile* const theTile = gWorld.mMap->GetTile(inX, inY);
    ASSERT_NE(theTile, nullptr);
    // Only the computer player's own value of the tile is set, so the tile stays unknown to the
    // others. The check below makes sure that the game's own query reads it as explored.
    theTile->SetPlayerValue(1, mComputer->GetIndex());
    ASSERT_TRUE(KDTileIsExploredBy(*gWorld.mMap, theTile, *mComputer));
  }
  KDUnitClass* mFoodSiteClass = nullptr;
  KDUnitClass* mGoldClass = nullptr;
};

TEST_F(KDCPResourceSearch, FoodSitesAreTakenByCentreRichestFirstAndAnUnexploredOneEndsTheSearch) {
  KDComplexUnit* const thePoor = Site(mFoodSiteClass, 20, 20, 100);
  KDComplexUnit* const theRich = Site(mFoodSiteClass, 22, 20, 300);
  KDComplexUnit* const theFar = Site(mFoodSiteClass, 40, 40, 500);
  Centre({thePoor, theRich});
  Centre({theFar});
  // Without a starting position no site is measured from it.
  B().SetStartingPosition(KDCPBuildManager::kUnset, KDCPBuildManager::kUnset);
  // The poor site and the far one are explored, the rich one is not. A null result therefore shows
  // that the search ends at the best site of the first centre and tries neither the next best nor
  // the next centre.
  Explore(40, 40);
  Explore(20, 20);
  EXPECT_EQ(M().FindFoodSite(false, false, nullptr), nullptr) << "the first centre's best site is unexplored";
  Explore(22, 20);
  EXPECT_EQ(M().FindFoodSite(false, false, nullptr), theRich) << "the first centre's richest site";
  // A site with nothing left drops out of the choice, so each step below moves the search on by
  // one site.
  theRich->mResourceAmount = 0;
  EXPECT_EQ(M().FindFoodSite(false, false, nullptr), thePoor) << "the richest of what is left";
  thePoor->mResourceAmount = 0;
  EXPECT_EQ(M().FindFoodSite(false, false, nullptr), theFar) << "the next centre";
  // With the first argument true, only centres that have their main building count. The far site
  // is still full, so only that condition can turn it down.
  EXPECT_EQ(M().FindFoodSite(true, false, nullptr), nullptr) << "no centre has its main building";
}

struct EnemyTownCase {
  const char* mName;
  U2DPoint mTown;
  // Whether the computer player's stance towards the town's owner is hostile; a town of any other
  // player is no obstacle.
  bool mHostile;
  bool mTaken;
};
class KDCPMineNearEnemyTown : public KDCPResourceSearch, public ::testing::WithParamInterface<EnemyTownCase> {};

TEST_P(KDCPMineNearEnemyTown, IsRefusedWithinTenTiles) {
  // With everything visible, an unexplored tile cannot be the reason for a refusal.
  mComputer->mSeesAll = 1;
  mComputer->mStance[mEnemy->GetNumber()] = GetParam().mHostile ? 1 : 0;
  KDComplexUnit* const theMine = Site(mGoldClass, 30, 30, 800);
  Centre({theMine});
  auto* const theTown = new KDTown(mEnemy, 9);
  theTown->AddPoint(GetParam().mTown);
  // The town is entered both in the player's list and in its table by id, so it is found whichever
  // of the two the search goes through.
  mEnemy->mTowns.push_back(theTown);
  mEnemy->mTownsByID[9] = theTown;
  EXPECT_EQ(M().FindMine(kGold, nullptr, false, true), GetParam().mTaken ? theMine : nullptr);
}

// The limit is compared as a squared distance and includes ten tiles exactly: from (30, 30) to
// (40, 30) it is 100 and refused, to (40, 31) it is 100 + 1 = 101 and allowed.
INSTANTIATE_TEST_SUITE_P(Towns, KDCPMineNearEnemyTown,
                         ::testing::Values(EnemyTownCase{"Squared100", {40, 30}, true, false},
                                           EnemyTownCase{"Squared101", {40, 31}, true, true},
                                           EnemyTownCase{"Beside", {31, 30}, true, false},
                                           EnemyTownCase{"NotHostile", {31, 30}, false, true}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// ------------------------------------------------------------------- forests
/// Forests come from the map analysis: each tree is a wood unit on its tile
/// and a tree object the analysis reads there.
class KDCPForests : public KDCPResourcePass {
 protected:
  static constexpr int32_t kStorehouse = 43;  ///< define 5: the drop-off the gatherers' hook builds

  void SetUp() override {
    KDCPResourcePass::SetUp();
    // The analysis is global and reads the trees through this pointer into the fixture, so it must
    // be set before Analyse and unset before the fixture goes.
    gContinentManager.SetTileObjectQuery(&mObjects);
    B().SetStartingPosition(10, 10);
    mStorehouseClass = Kind(kStorehouse, 2);
    // Building, spending on drop-offs and a longest walk of 10 are all allowed here, so that each
    // case below is decided by its own values.
    mComputer->mBuildRepairEnabled = 1;
    mComputer->mResourceToDropoffMaximumDistance = 10;
    M().mCanSpendForCloserDropoffs = 1;
  }
  void TearDown() override {
    gContinentManager.ClearAll();
    gContinentManager.SetTileObjectQuery(nullptr);
    KDCPResourcePass::TearDown();
  }
  /// A row of inCount trees eastward from (inX, inY).
  std::vector<KDComplexUnit*> Forest(int32_t inX, int32_t inY, int32_t inCount) {
    std::vector<KDComplexUnit*> theTrees;
    for (int32_t i = 0; i < inCount; ++i) {
      // The tree object is what the analysis sees; the wood unit on the same tile is what a
      // gatherer can be sent to. With only one of the two, a forest would be missing or have
      // nothing to cut.
      mObjects.mObjects[gWorld.mMap->GetTile(inX + i, inY)].push_back(KDTestTree(1));
      theTrees.push_back(MakePlaced(mTreeClass, inX + i, inY));
      theTrees.back()->mResourceAmount = 100;
    }
    return theTrees;
  }
  /// Runs the map analysis and lets the manager list its forests.
  void Analyse() {
    // The order is fixed: the areas build on the continents, and the manager can list forests only
    // once both steps are done. Trees placed after this call are not part of a forest.
    gContinentManager.AnalyzeContinents(*mMap);
    KDAIAreaStageInputs theInputs;
    theInputs.mPlayerCount = 8;
    gContinentManager.AnalyzeAreas(*mMap, theInputs);
    M().RefreshResourceLists();
  }
  KDTestTileObjects mObjects;
  KDUnitClass* mStorehouseClass = nullptr;
};

TEST_F(KDCPForests, AOneTreeForestServesOnlyFewerThanEightGatherers) {
  const std::vector<KDComplexUnit*> theLone = Forest(13, 10, 1);
  const std::vector<KDComplexUnit*> theWood = Forest(30, 30, 3);
  Analyse();
  ASSERT_NE(gContinentManager.GetForestAtPoint({13, 10}), nullptr);
  // The lone tree has to be a forest of its own; if it were merged with the other trees, the
  // comparison of seven and eight gatherers would prove nothing.
  ASSERT_NE(gContinentManager.GetForestAtPoint({13, 10}), gContinentManager.GetForestAtPoint({30, 30}));
  // From the home point (10, 10) the lone tree is 3 tiles away, and the other forest starts at
  // (30, 30).
  EXPECT_EQ(M().FindTree(7, nullptr), theLone[0]) << "the nearest forest";
  EXPECT_EQ(M().FindTree(8, nullptr), theWood[0]) << "eight gatherers pass the lone tree by";
  theLone[0]->mResourceAmount = 0;
  EXPECT_EQ(M().FindTree(1, nullptr), theWood[0]) << "a felled tree is no target";
}

// The last field tells whether the check builds a drop-off; the others are the conditions that can
// prevent it, and each refused case breaks one of them.
struct CloserDropoffCase {
  const char* mName;
  int32_t mTrees;
  int32_t mDistance;      ///< the player's longest walk to a drop-off
  bool mStorageNearby;    ///< the gatherer's drop-off stands beside the forest
  bool mRequested;        ///< a drop-off is already asked of the build manager
  bool mBuilt;
};
class KDCPCloserDropoff : public KDCPForests, public ::testing::WithParamInterface<CloserDropoffCase> {};

TEST_P(KDCPCloserDropoff, IsBuiltAtTheForestOnlyWhenTheWalkIsTooLong) {
  const CloserDropoffCase& c = GetParam();
  // Replaces the 10 from SetUp, so that a case can also make the forest's own site too far from
  // the tree.
  mComputer->mResourceToDropoffMaximumDistance = c.mDistance;
  // The forest's point nearest the start is (30, 30); the tree gathered is
  // four tiles east of it.
  const std::vector<KDComplexUnit*> theTrees = Forest(30, 30, c.mTrees);
  Analyse();
  // With five trees the last one is at (34, 30). The near storehouse at (36, 30) is 2 tiles away;
  // the one at (10, 10) is 24 across and 20 down, about 31 tiles, and beyond the limit of 10.
  KDComplexUnit* const theStorage = c.mStorageNearby ? Own(mStorehouseClass, 36, 30) : Own(mStorehouseClass, 10, 10);
  // An order already waiting in the build manager must keep the check from asking for a second
  // drop-off.
  if (c.mRequested) B().RequestBuilding(kStorehouse, true, false);
  KDComplexUnit* const theGatherer = Citizen(33, 31);
  // The gatherer works at the last tree of the row, the one farthest from the site, and brings its
  // wood to the storehouse chosen above.
  theGatherer->PushGoalFront(std::make_unique<KDUGGather>(theTrees[static_cast<size_t>(c.mTrees - 1)], theStorage, 1, 0), false, 0);
  // The far storehouse is the nearest drop-off too: no other stands nearer.
  EXPECT_EQ(M().CheckCloserDropoff(theGatherer), c.mBuilt);
  // The new drop-off's site at the forest's point nearest the start, and
  // the gatherer goes to raise it.
  const auto* const theBuild = dynamic_cast<const KDUGBuildRepair*>(theGatherer->mCurrentGoal);
  // The goal and the return value must agree: after a refusal the gatherer has no build goal, and
  // after a success it must have one.
  ASSERT_EQ(theBuild != nullptr, c.mBuilt);
  if (theBuild != nullptr) {
    const KDComplexUnit* const theSite = theBuild->GetTarget();
    ASSERT_NE(theSite, nullptr);
    EXPECT_EQ(theSite->mUnitClass->mClassID, kStorehouse);
    EXPECT_EQ(theSite->mTileX, 30);
    EXPECT_EQ(theSite->mTileY, 30);
    EXPECT_EQ(theSite->mPlayer, mComputer);
  }
  mComputer->ClearPendingUnits();
  // Counts the units the check has made: one building site after a success, and none after a
  // refusal, so a refused check leaves nothing behind on the map.
  EXPECT_EQ(AdoptMade(), c.mBuilt ? 1u : 0u);
}

// Five trees are enough and four are not. In SiteTooFar the old walk is too long as well, but the
// new site would be 4 tiles from the tree with only 3 allowed, so building there would not help.
INSTANTIATE_TEST_SUITE_P(Cases, KDCPCloserDropoff,
                         ::testing::Values(CloserDropoffCase{"FarWalkAtABigForest", 5, 10, false, false, true},
                                           CloserDropoffCase{"StorageWithinReach", 5, 10, true, false, false},
                                           CloserDropoffCase{"ForestOfFour", 4, 10, false, false, false},
                                           CloserDropoffCase{"AlreadyRequested", 5, 10, false, true, false},
                                           // The site (30, 30) lies four tiles from the tree.
                                           CloserDropoffCase{"SiteTooFar", 5, 3, false, false, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });
