// The exploration manager: when it works, how it counts explorers and
// pending requests, which type it asks for, taking a granted unit over and
// sending it exploring, and its saved record.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDCPExplorationManager.h"
#include "kadrel/ai/KDCPPersonnel.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/units/KDUGExplore.h"
#include "kadrel/units/KDUnitClassTypes.h"
#include "tests/kadrel/computer_player/KDCPEconomyFixture.h"

namespace {

// Update is driven by hand at chosen times. It weighs explorers held plus pending requests against
// a target per domain and asks the personnel pool for a missing unit, which is trained when the
// pool has none. A later Update takes the delivered unit out of its request, cancels that request
// and sends the unit exploring. The tests reach the manager, the pool and the training counts
// through the one computer player, so a change made in one shows in the others. Saved records are
// read with Restore first and linked to units and requests with RepairPointers after it.
constexpr int32_t kScout = 510;
constexpr int32_t kRider = 511;
constexpr int32_t kBoat = 512;

class KDCPExploration : public KDCPEconomyFixture {
 protected:
  void SetUp() override {
    KDCPEconomyFixture::SetUp();
    mActions.emplace(11002, nullptr);
    Kind(kBarracks, 2);
    // The last argument is the cost the manager compares: 8 for the scout and 5 for the rider, so
    // the rider is the land choice unless a test changes it. The boat costs 0 and moves on water.
    mScoutClass = Explorer(kScout, kkdmdLand, 8);
    mRiderClass = Explorer(kRider, kkdmdLand, 5);
    mBoatClass = Explorer(kBoat, kkdmdWater, 0);
    // One land explorer is wanted and none by sea or air, so a first Update asks for a single
    // unit. Tests that need other targets set them before they call Update.
    mComputer->mLandExplorerTargetCount = 1;
    mComputer->mSeaExplorerTargetCount = 0;
    mComputer->mAirExplorerTargetCount = 0;
    E().mEnabled = 1;
    // This is the time the tests pass to the first Update. The manager's own timer still stands at
    // 0, so that call is due.
    gSimulationSeam.mGameTime = 5000;
  }
  void TearDown() override {
    // The table is a member of this fixture and the classes only point at it, so the pointers are
    // dropped before the base TearDown releases the classes.
    for (KDUnitClass* theClass : {mScoutClass, mRiderClass, mBoatClass}) theClass->mBehaviorScript = nullptr;
    KDCPEconomyFixture::TearDown();
  }
  /// A trainable class that can take explore orders, made at the barracks.
  KDUnitClass* Explorer(int32_t inClassID, uint8_t inDomain, int32_t inCost) {
    // Kind also registers the class and gives it a technology made at the barracks, with id 1000
    // plus the class id: 1510 for the scout.
    KDUnitClass* const theClass = Kind(inClassID, 5, {kBarracks});
    theClass->mMovementDomain = inDomain;
    theClass->mMaxVelocity = 2.0f;
    theClass->mBaseAttack = 1;
    theClass->mFamily = 6;
    theClass->mFlags.Set(5);
    theClass->mBehaviorScript = &mActions;
    // The cost goes into the influence value; the technology's food cost stays 0.
    theClass->mPlayerValues.mInfluence = inCost;
    return theClass;
  }
  KDCPExplorationManager& E() { return *mComputer->mExplorationManager; }
  KDCPPersonnel& P() { return *mComputer->mCombatManager->mPersonnel; }
  /// The class of each request the manager holds.
  std::vector<int32_t> Requested() {
    // Only the first entry of a request is read, so a request must hold at least one. A request
    // for {kRider} gives 511.
    std::vector<int32_t> theClasses;
    for (const KDCPPersonnelRequestRef& r : E().mExplorerRequests) theClasses.push_back(r->mEntries.front().mClassID);
    return theClasses;
  }

  KDUnitActionTable mActions;
  KDUnitClass* mScoutClass = nullptr;
  KDUnitClass* mRiderClass = nullptr;
  KDUnitClass* mBoatClass = nullptr;
};

TEST_F(KDCPExploration, AsksForTheCheapestLandTypeThatCostsSomething) {
  // At 0 the rider would be the cheapest land type, yet the scout at 8 is chosen, because a type
  // without a cost is passed over and not taken as a bargain.
  mRiderClass->mPlayerValues.mInfluence = 0;
  E().Update(5000);
  EXPECT_EQ(Requested(), std::vector<int32_t>{kScout}) << "a land explorer of cost 0 is never taken";
  EXPECT_EQ(E().mNextUpdateTime, 5000u + KDCPExplorationManager::kUpdateInterval);
  EXPECT_EQ(T().mQueuedCounts[kScout], 1) << "the pool had none: one is trained";
}

// Values for the three switches that can stop Update; each row of the suite turns just one of them
// the wrong way.
struct GateCase {
  const char* mName;
  uint8_t mEnabled;
  uint8_t mExploration;
  uint8_t mRevealMap;
};
class KDCPExplorationGate : public KDCPExploration, public ::testing::WithParamInterface<GateCase> {};

// Update is called when it is due, so an untouched timer of 0 shows that it leaves before it sets
// the next time. Once switched on again it can then work at once.
TEST_P(KDCPExplorationGate, SwitchedOffDoesNothingAndKeepsItsTimer) {
  E().mEnabled = GetParam().mEnabled;
  mComputer->mExplorationEnabled = GetParam().mExploration;
  KDGameOptions theOptions;
  theOptions.mRevealMap = GetParam().mRevealMap;
  // The options live on this test's stack, so the world's pointer is put back right after the call
  // and does not outlast them.
  KDGameOptions* const theSaved = gWorld.mGameOptions;
  gWorld.mGameOptions = &theOptions;
  E().Update(5000);
  gWorld.mGameOptions = theSaved;
  EXPECT_TRUE(E().mExplorerRequests.empty());
  EXPECT_EQ(E().mNextUpdateTime, 0u);
}

INSTANTIATE_TEST_SUITE_P(Gates, KDCPExplorationGate,
                         ::testing::Values(GateCase{"Disabled", 0, 1, 0}, GateCase{"NoExploration", 1, 0, 0},
                                           GateCase{"RevealedMap", 1, 1, 1}),
                         [](const ::testing::TestParamInfo<GateCase>& inInfo) { return inInfo.param.mName; });

// One explorer and one pending request make 2, which meets the target of 2, so nothing is added.
// With a target of 3 one is missing, and a second rider is requested.
TEST_F(KDCPExploration, OneExplorerAndOnePendingRequestMeetATargetOfTwo) {
  mComputer->mLandExplorerTargetCount = 2;
  KDComplexUnit* const theScout = Own(mScoutClass, 10, 10);
  E().mExplorers.push_back(theScout->mUnitID);
  E().mExplorerRequests.push_back(P().RequestUnits({kRider}, {}, 0));
  E().Update(5000);
  EXPECT_EQ(Requested(), std::vector<int32_t>{kRider});
  EXPECT_EQ(E().mExplorers.size(), 1u);
  mComputer->mLandExplorerTargetCount = 3;
  // Passing the stored next time makes the second Update due without waiting or touching the game
  // clock.
  E().Update(E().mNextUpdateTime);
  EXPECT_EQ(Requested(), (std::vector<int32_t>{kRider, kRider}));
}

TEST_F(KDCPExploration, NoSeaExplorerOnAMapWithoutWater) {
  // With the land target at 0, an empty request list can only mean that the wanted sea explorer
  // was turned down.
  mComputer->mLandExplorerTargetCount = 0;
  mComputer->mSeaExplorerTargetCount = 1;
  AddTech(2023, 0, 0, {});
  E().Update(5000);
  EXPECT_TRUE(E().mExplorerRequests.empty());
}

TEST_F(KDCPExploration, GrantedUnitBecomesAnExplorerAndIsSentExploring) {
  E().Update(5000);
  ASSERT_EQ(Requested(), std::vector<int32_t>{kRider}) << "the cheapest land type";
  // The id is copied now because the second Update removes the request from the manager's list,
  // and the pool can then be asked only by id.
  const int32_t theRequestID = E().mExplorerRequests.front()->mId;
  KDComplexUnit* const theRider = Own(mRiderClass, 12, 12);
  P().AddUnit(theRider);  // trained: personnel delivers it to the request
  ASSERT_FLOAT_EQ(E().mExplorerRequests.front()->mFillFraction, 1.0f);
  // The first Update only asked; this one finds the request filled and takes the unit over.
  E().Update(E().mNextUpdateTime);
  EXPECT_EQ(E().mExplorers, std::vector<uint32_t>{theRider->mUnitID});
  EXPECT_TRUE(E().mExplorerRequests.empty());
  EXPECT_EQ(P().FindRequest(theRequestID), nullptr) << "the request was cancelled in the pool";
  EXPECT_EQ(theRider->mComputerPlayerState, kkdcpStateExplorer);
  EXPECT_EQ(theRider->mPrimaryGoalKind, kkdugtExplore);
  // The rider must not stay on offer in the pool, or another request could be given the same unit.
  EXPECT_TRUE(P().GetAvailableUnits().empty());
}

TEST_F(KDCPExploration, RecordRoundTripsAndMarksExplorersAgain) {
  KDComplexUnit* const theScout = Own(mScoutClass, 10, 10);
  E().mExplorers.push_back(theScout->mUnitID);
  E().mExplorers.push_back(0x03FFFFF0);  // a unit gone since
  E().mExplorerRequests.push_back(P().RequestUnits({kRider}, {}, 0));
  E().mNextUpdateTime = 35000;
  FSMemoryFile theFile;
  ASSERT_EQ(E().Persist(2, 25, theFile), keseOK);

  // The copy belongs to the same computer player, so its saved request can be found in the same
  // pool.
  KDCPExplorationManager theCopy(mComputer);
  FSMemoryFile theRead = KDTestMemoryFile(theFile.GetBytes());
  ASSERT_EQ(theCopy.Restore(2, 25, theRead), keseOK);
  // Clearing the state shows that RepairPointers marks the scout again, since Restore has already
  // run.
  theScout->mComputerPlayerState = 0;
  ASSERT_EQ(theCopy.RepairPointers(2, 25), keseOK);
  EXPECT_EQ(theScout->mComputerPlayerState, kkdcpStateExplorer);
  // The id of the missing unit is still in the list: RepairPointers succeeds without finding the
  // unit and does not remove its id.
  EXPECT_EQ(theCopy.mExplorers, E().mExplorers);
  ASSERT_EQ(theCopy.mExplorerRequests.size(), 1u);
  // Both managers hold the very same request object, so the saved request was looked up in the
  // pool and not built anew.
  EXPECT_EQ(theCopy.mExplorerRequests.front().Get(), E().mExplorerRequests.front().Get());
  EXPECT_EQ(theCopy.mNextUpdateTime, 35000u);
  EXPECT_EQ(theCopy.mEnabled, 1);

  // A request the pool no longer knows is dropped.
  P().CancelRequest(E().mExplorerRequests.front()->mId);
  KDCPExplorationManager theLater(mComputer);
  FSMemoryFile theAgain = KDTestMemoryFile(theFile.GetBytes());
  ASSERT_EQ(theLater.Restore(2, 25, theAgain), keseOK);
  theLater.RepairPointers(2, 25);
  EXPECT_TRUE(theLater.mExplorerRequests.empty());
  theCopy.mExplorerRequests.clear();
  theLater.mExplorerRequests.clear();
}

TEST_F(KDCPExploration, DamagedRecordFailsAndChangesNothing) {
  // These ids need not name real units, because only Restore runs here and units are looked up
  // later, in RepairPointers.
  E().mExplorers = {1, 2, 3};
  FSMemoryFile theFile;
  ASSERT_EQ(E().Persist(2, 25, theFile), keseOK);
  const std::vector<uint8_t> theBytes = theFile.GetBytes();
  // The record is cut at each length from 0 to one byte short of whole. A fresh manager per cut
  // shows that a failed read leaves no explorers behind.
  for (size_t n = 0; n < theBytes.size(); ++n) {
    KDCPExplorationManager theCopy(mComputer);
    FSMemoryFile theRead = KDTestMemoryFile(std::vector<uint8_t>(theBytes.begin(), theBytes.begin() + n));
    EXPECT_NE(theCopy.Restore(2, 25, theRead), keseOK) << n;
    EXPECT_TRUE(theCopy.mExplorers.empty()) << n;
  }
  std::vector<uint8_t> theHuge = theBytes;
  // The record keeps its full length, but its first four bytes, read as a little-endian number,
  // now give at least 1073741824. The result must be the corrupt-data error and not just some
  // failure.
  theHuge[3] = 0x40;
  KDCPExplorationManager theCopy(mComputer);
  FSMemoryFile theRead = KDTestMemoryFile(theHuge);
  EXPECT_EQ(theCopy.Restore(2, 25, theRead), keseCorruptData);
}

}  // namespace
