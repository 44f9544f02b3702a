// The path manager's scheduling: the budget of revolutions per tick, the
// repeated-request watch, the pacing of repair steps, spare machines and
// the out-of-sync dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "tests/kadrel/ai/KDPathManagerFixtures.h"

namespace {

// Most requests in these tests run along row 30 from x = 2 to x = 78 (kSide - 3). That is too far
// for the first 16 revolutions, so a search is still queued when a test looks at it.
constexpr int32_t kSide = 81;
constexpr int32_t kRow = 30;

// The tests drive the one global gPathManager and move its clock by hand through
// gSimulationSeam.mGameTime. Nothing is timed by the real clock, so the outcome depends only on
// the order of the Request and Update calls and on the times set between them.
class KDPathManagerSchedule : public KDPathManagerTest {
 protected:
  void SetUp() override {
    KDPathManagerTest::SetUp();
    UseMap(KDTestCorridor(kSide, kRow), false);
  }
  /// The unit of each queued tile search, front first.
  static std::vector<KDComplexUnit*> QueuedUnits() {
    // Copying the units out gives a vector that compares with ==, so a test checks the order of
    // the queue as well as its contents. The pointers are borrowed.
    std::vector<KDComplexUnit*> theUnits;
    for (const KDPathManagerNode* theNode : gPathManager.GetPathQueue()) theUnits.push_back(theNode->mUnit);
    return theUnits;
  }
  // The node is looked up afresh at each call, so counts read after an Update are the new ones.
  // Most callers use the result unchecked: the unit must still have a queued search.
  static const KDPathManagerNode* NodeOf(const KDComplexUnit* inUnit) { return gPathManager.FindPathNode(inUnit); }
};

TEST_F(KDPathManagerSchedule, FourSlowSearchesShareABudgetForThree) {
  std::vector<KDComplexUnit*> theUnits;
  for (int i = 0; i < 4; ++i) {
    theUnits.push_back(MakeWalker(2, kRow));
    Request(theUnits.back(), U2DPoint{2, kRow}, U2DPoint{kSide - 3, kRow});
  }
  // New searches join at the back, so the queue stands in the order of the requests before the
  // first tick.
  ASSERT_EQ(QueuedUnits(), theUnits);
  for (const KDComplexUnit* theUnit : theUnits) {
    // A new search expands its limit of 15 revolutions plus its first node.
    EXPECT_EQ(MachineOf(NodeOf(theUnit)).GetTotalRevolutions(), 16);
    // The request runs the search once by itself, and that run already counts. The count is
    // therefore 1 before the first Update.
    EXPECT_EQ(NodeOf(theUnit)->mQueuedCount, 1);
  }

  // The budget is looked at between searches, not inside one. After two runs 30 is spent, still
  // under 32, so a third starts and carries the sum to 45. The searches that ran go to the back in
  // the order they ran.
  gPathManager.Update();
  // 15 + 15 + 15 reach the budget of 32: the fourth waits at the front.
  EXPECT_EQ(QueuedUnits(), (std::vector<KDComplexUnit*>{theUnits[3], theUnits[0], theUnits[1], theUnits[2]}));
  EXPECT_EQ(NodeOf(theUnits[3])->mQueuedCount, 1);
  EXPECT_EQ(MachineOf(NodeOf(theUnits[3])).GetSearchLimit(), 15);
  // A run adds its limit plus one node to the total, 16 + 15 + 1 = 32, but the budget is charged
  // the limit alone. Charged at 16 a run, two searches would already have reached 32 and the third
  // would have had to wait.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(NodeOf(theUnits[i])->mQueuedCount, 2);
    EXPECT_EQ(MachineOf(NodeOf(theUnits[i])).GetTotalRevolutions(), 32);
    EXPECT_EQ(MachineOf(NodeOf(theUnits[i])).GetSearchLimit(), 16) << "a waiting search gets one revolution more";
  }

  // The search left out last time now stands at the front, so waiting does not starve it. With 15
  // and then 16 the sum is 31, one short of the budget, which lets one more search start; unit 2
  // is the one left over.
  gPathManager.Update();
  // The fourth runs first (15), then two with limit 16 (31, 48).
  EXPECT_EQ(QueuedUnits(), (std::vector<KDComplexUnit*>{theUnits[2], theUnits[3], theUnits[0], theUnits[1]}));
  EXPECT_EQ(NodeOf(theUnits[3])->mQueuedCount, 2);
  EXPECT_EQ(NodeOf(theUnits[2])->mQueuedCount, 2);
  EXPECT_EQ(NodeOf(theUnits[0])->mQueuedCount, 3);
}

TEST_F(KDPathManagerSchedule, SearchesThatEndOnTheirFirstNodeAllFinishInOneTick) {
  // Seven waypoints and the few-waypoints option: no short path, the
  // search starts on the unit's tile and pauses one tile before its
  // target, so that its next run takes the target at once.
  std::vector<KDComplexUnit*> theUnits;
  for (int i = 0; i < 5; ++i) {
    KDComplexUnit* theUnit = MakeWalker(2, kRow);
    for (int32_t x = 3; x < 10; ++x) theUnit->AddWaypoint(GE3DPoint(static_cast<float>(x), kRow, 0.0f), false);
    // The target at x = 18 lies beyond the given waypoints, which end at x = 9. A path that ends
    // on 18 can therefore only come from the search.
    Request(theUnit, U2DPoint{2, kRow}, U2DPoint{18, kRow}, false, true);
    theUnits.push_back(theUnit);
  }
  ASSERT_EQ(gPathManager.GetPathQueueLength(), 5u);

  // Five searches are more than the three full runs that fit the budget in the test above. They
  // get through in one tick only because a search that ends on its first node costs next to
  // nothing.
  gPathManager.Update();
  EXPECT_EQ(gPathManager.GetPathQueueLength(), 0u) << "five searches of no work each fit one budget";
  for (const KDComplexUnit* theUnit : theUnits) {
    // back() on an empty vector is undefined, hence the ASSERT. The last point then tells a
    // delivered path from a search that was merely dropped from the queue.
    ASSERT_FALSE(theUnit->mWaypoints.empty());
    EXPECT_EQ(TileOf(theUnit->mWaypoints.back().mPoint), (U2DPoint{18, kRow}));
  }
}

TEST_F(KDPathManagerSchedule, UpdateWithEmptyQueuesLeavesTheWatchAlone) {
  KDComplexUnit* theUnit = MakeWalker(2, kRow);
  // RecordRequest fills the watch without queueing a search, which gives the state this test
  // needs: something to tidy up, but an empty path queue.
  gPathManager.RecordRequest(theUnit, U2DPoint{9, kRow});
  // This is well past the ten-second and thirty-second marks, so it cannot be the time that keeps
  // the entry alive.
  gSimulationSeam.mGameTime = 50000;
  gPathManager.Update();
  EXPECT_EQ(gPathManager.GetRecentRequests().size(), 1u) << "housekeeping runs only with queued tile searches";
}

TEST_F(KDPathManagerSchedule, QueuedSearchLookupsAgreeWithTheQueueAsSearchesComeAndGo) {
  // The lookup of a unit's queued search is kept as searches are queued,
  // replaced, removed, finished at once and delivered by the ticks; at every
  // step it must answer as a walk through the queue does.
  std::vector<KDComplexUnit*> theUnits;
  for (int i = 0; i < 6; ++i) theUnits.push_back(MakeWalker(2, kRow));
  // The list built from the queue's own nodes is the yardstick. A stale lookup shows up both ways:
  // a unit still reported after its search has gone, or a queued one that is not found.
  auto ExpectLookupsMatchQueue = [&](const char* inStep) {
    const std::vector<KDComplexUnit*> theQueued = QueuedUnits();
    for (const KDComplexUnit* theUnit : theUnits) {
      const bool theInQueue = std::find(theQueued.begin(), theQueued.end(), theUnit) != theQueued.end();
      EXPECT_EQ(gPathManager.IsNotInPathQueue(theUnit), !theInQueue) << inStep;
    }
  };
  for (KDComplexUnit* theUnit : theUnits) Request(theUnit, U2DPoint{2, kRow}, U2DPoint{kSide - 3, kRow});
  ExpectLookupsMatchQueue("queued");
  // The target is one tile nearer than before, so this is a different request from the same unit
  // and must take the place of its first search.
  Request(theUnits[1], U2DPoint{2, kRow}, U2DPoint{kSide - 4, kRow});
  ExpectLookupsMatchQueue("replaced");
  gPathManager.RemoveUnitPaths(theUnits[2], false);
  ExpectLookupsMatchQueue("removed");
  gPathManager.FinishUnitPathsNow(theUnits[3]);
  ExpectLookupsMatchQueue("finished at once");
  // The limit of 400 ticks keeps a search that never ends from hanging the test. The check after
  // the loop then reports what is left in the queue.
  for (int theTick = 0; theTick < 400 && gPathManager.GetPathQueueLength() > 0; ++theTick) {
    gSimulationSeam.mGameTime += 100;
    gPathManager.Update();
    ExpectLookupsMatchQueue("delivered");
  }
  EXPECT_EQ(gPathManager.GetPathQueueLength(), 0u);
  // The ticks have emptied the queue, so one search is queued again to give Reset something to
  // forget.
  Request(theUnits[0], U2DPoint{2, kRow}, U2DPoint{kSide - 3, kRow});
  gPathManager.Reset();
  ExpectLookupsMatchQueue("reset");
}

// The number of requests one unit makes within a second, and whether its computer player should be
// told to forget the unit because of them.
struct RepeatCase {
  int mRequests;
  bool mForgotten;
};

class KDPathManagerRepeats : public KDPathManagerSchedule, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(KDPathManagerRepeats, AComputerUnitAskingTooOftenIsForgotten) {
  KDComplexUnit* theUnit = MakeComputerWalker(2, kRow);
  // The watch keeps unit ids, not pointers. If the world could not find the unit by its id, the
  // case of eight requests would fail for a reason that has nothing to do with counting.
  ASSERT_EQ(dynamic_cast<KDComplexUnit*>(gWorld.FindUnit(theUnit->mUnitID)), theUnit);
  const U2DPoint theTarget{kSide - 3, kRow};
  for (int i = 0; i < GetParam().mRequests; ++i) {
    // The requests are 100 apart, so eight of them run from 19000 to 19700 and lie inside the ten
    // seconds before the Update at 20000.
    gSimulationSeam.mGameTime = 19000 + static_cast<uint32_t>(i) * 100;
    Request(theUnit, U2DPoint{2, kRow}, theTarget);
  }
  ASSERT_EQ(gPathManager.GetRecentRequests().size(), static_cast<size_t>(GetParam().mRequests));
  ASSERT_FALSE(gPathManager.IsNotInPathQueue(theUnit)) << "each request replaced the unit's queued search";
  EXPECT_EQ(gPathManager.GetPathQueueLength(), 1u);

  // This first Update does both jobs at once: it counts the recorded requests and checks the
  // counts against the limit.
  gSimulationSeam.mGameTime = 20000;
  gPathManager.Update();
  EXPECT_TRUE(gPathManager.GetRecentRequests().empty());
  EXPECT_TRUE(gPathManager.GetRepeatedRequests().empty()) << "the check forgets its counts";
  // The whole list is compared, so in the forgotten case the unit must have been reported exactly
  // once and nobody else with it.
  EXPECT_EQ(mComputer->mForgotten == std::vector<KDComplexUnit*>{theUnit}, GetParam().mForgotten);
  EXPECT_EQ(gPathManager.IsNotInPathQueue(theUnit), GetParam().mForgotten);
}

// Seven and eight stand on either side of the limit: seven requests are let pass and the eighth
// makes the manager act.
INSTANTIATE_TEST_SUITE_P(Counts, KDPathManagerRepeats, ::testing::Values(RepeatCase{7, false}, RepeatCase{8, true}));

// The trace follows one target through three analyses, at 20000, 30000 and 40000. The first
// sighting takes over the number of requests, a later one adds a single count, and the check
// clears everything.
TEST_F(KDPathManagerSchedule, RepeatsAreCountedEveryTenSecondsAndCheckedEveryThirty) {
  KDComplexUnit* theUnit = MakeComputerWalker(2, kRow);
  const U2DPoint theTarget{kSide - 3, kRow};
  const auto RequestAt = [&](uint32_t inTime) {
    gSimulationSeam.mGameTime = inTime;
    Request(theUnit, U2DPoint{2, kRow}, theTarget);
  };
  const auto UpdateAt = [](uint32_t inTime) {
    gSimulationSeam.mGameTime = inTime;
    gPathManager.Update();
  };
  // A unit that is not watched counts as 0. If it is watched, but for another target, at() throws
  // and the test fails instead of reading a wrong count.
  const auto Count = [&]() {
    const auto& theRepeats = gPathManager.GetRepeatedRequests();
    const auto theUnitEntry = theRepeats.find(theUnit->mUnitID);
    return theUnitEntry == theRepeats.end() ? 0 : theUnitEntry->second.at(theTarget);
  };
  RequestAt(10000);
  UpdateAt(10000);  // one request: nothing to count; the next check is at 40000
  RequestAt(19000);
  RequestAt(19500);
  RequestAt(20000);
  // The request at 10000 was used up by the Update at 10000. Only those at 19000, 19500 and 20000
  // are left to count, which makes 3.
  UpdateAt(20000);
  EXPECT_EQ(Count(), 3);
  RequestAt(29000);
  RequestAt(29500);
  RequestAt(29800);
  UpdateAt(29900);  // not yet ten seconds on
  EXPECT_EQ(Count(), 3);
  UpdateAt(30000);
  EXPECT_EQ(Count(), 4) << "a target already watched counts one more, whatever the number";
  RequestAt(24000);  // older than the window at the next analysis: not counted
  RequestAt(40000);
  // The check is due at 10000 + 30000. The count is still below eight, so the computer player
  // hears nothing, but the counts are cleared all the same.
  UpdateAt(40000);
  EXPECT_TRUE(gPathManager.GetRepeatedRequests().empty());
  EXPECT_TRUE(mComputer->mForgotten.empty());
}

TEST_F(KDPathManagerSchedule, RequestsOfOtherPeopleAndHeldUnitsAreNotWatched) {
  auto* thePerson = new KDHumanPlayer(UWideString(), 2);
  gWorld.mPlayers[2] = thePerson;
  // The new player takes slot 2 of the world before the old one is deleted, and mEnemy is moved
  // over at once, so neither is left pointing at freed memory.
  delete mEnemy;
  mEnemy = thePerson;
  KDComplexUnit* thePersonsUnit = MakeWalker(2, kRow, thePerson);
  KDComplexUnit* theHeld = MakeWalker(2, kRow);
  theHeld->mHeldByComputerPlayerManager = 1;
  KDComplexUnit* theWatched = MakeWalker(2, kRow);
  // The three requests are alike. Only the owner and the held flag differ, so these alone decide
  // who is watched.
  for (KDComplexUnit* theUnit : {thePersonsUnit, theHeld, theWatched}) Request(theUnit, U2DPoint{2, kRow}, U2DPoint{40, kRow});
  ASSERT_EQ(gPathManager.GetRecentRequests().size(), 1u);
  EXPECT_EQ(gPathManager.GetRecentRequests().front().mUnitId, theWatched->mUnitID);
  EXPECT_EQ(theHeld->mPathRequestCount, 1) << "every tile request is counted on the unit";
}

TEST_F(KDPathManagerSchedule, AnalysisPendingKeepsItsFirstWakeTime) {
  gWorld.mGameSpeed = 1.5f;
  gPathManager.SetAnalysisPending(true, false);
  // With false as the second argument the wake time lies 15000 ahead of the clock. With true it
  // lies 1 ahead, as the last lines show: 16000 + 1 = 16001.
  EXPECT_EQ(gPathManager.GetAnalysisWakeTime(), 1000u + 15000u);
  gSimulationSeam.mGameTime = 2000;
  // If this second call were taken, the wake time would drop to 2001. While the flag is already
  // set, neither the new time nor the new urgency counts.
  gPathManager.SetAnalysisPending(true, true);
  EXPECT_EQ(gPathManager.GetAnalysisWakeTime(), 16000u) << "the same flag again changes nothing";

  gSimulationSeam.mGameTime = 15999;
  gPathManager.Update();
  EXPECT_TRUE(gPathManager.IsAnalysisPending()) << "asleep until the wake time";
  // The wake time itself is already late enough: nothing happens at 15999, and at 16000 the
  // analysis runs.
  gSimulationSeam.mGameTime = 16000;
  gPathManager.Update();
  EXPECT_FALSE(gPathManager.IsAnalysisPending()) << "the map analysis had no dirty sector left";

  gPathManager.SetAnalysisPending(true, true);
  EXPECT_EQ(gPathManager.GetAnalysisWakeTime(), 16001u);
}

TEST_F(KDPathManagerSchedule, SpareMachinesAreKeptUpToTheirLimit) {
  std::vector<KDAIPathfindingMachine*> theTileMachines;
  // The loop takes one machine more than the limit, 36 in all, and takes them before giving back a
  // single one. Otherwise a returned spare would be handed out again and the limit never reached.
  for (uint32_t i = 0; i <= KDPathManager::kSpareTileMachines; ++i) theTileMachines.push_back(gPathManager.GetTileMachine(1, mMap.get()));
  for (size_t i = 0; i + 1 < theTileMachines.size(); ++i) gPathManager.RecycleTileMachine(theTileMachines[i]);
  EXPECT_EQ(gPathManager.GetSpareTileMachineCount(), 35u);
  gPathManager.RecycleTileMachine(theTileMachines.back());
  EXPECT_EQ(gPathManager.GetSpareTileMachineCount(), 35u) << "the 36th is deleted";

  std::vector<KDAIRouteMachine*> theGraphMachines;
  for (uint32_t i = 0; i <= KDPathManager::kSpareGraphMachines; ++i) theGraphMachines.push_back(gPathManager.GetGraphMachine(1));
  for (KDAIRouteMachine* theMachine : theGraphMachines) gPathManager.RecycleGraphMachine(theMachine);
  EXPECT_EQ(gPathManager.GetSpareGraphMachineCount(), 25u);

  // A spare machine of another map is not reused.
  KDMap theOtherMap(8, 8, 1, 0);
  // The count falls from 35 to 34 although the new machine belongs to another map. The spare that
  // did not fit is not put back.
  KDAIPathfindingMachine* theMachine = gPathManager.GetTileMachine(1, &theOtherMap);
  EXPECT_EQ(theMachine->GetMap(), &theOtherMap);
  EXPECT_EQ(gPathManager.GetSpareTileMachineCount(), 34u);
  gPathManager.RecycleTileMachine(theMachine);
}

TEST_F(KDPathManagerSchedule, RemovingAUnitsSearchesRecyclesTheirMachines) {
  KDComplexUnit* theUnit = MakeWalker(2, kRow);
  Request(theUnit, U2DPoint{2, kRow}, U2DPoint{kSide - 3, kRow});
  U2DPoint theTarget;
  // The result reads the other way round from what one might expect. False comes with a queued
  // search and its target; true means nothing is queued, and the target is then set to (0, 0).
  EXPECT_FALSE(gPathManager.GetQueuedPathTarget(theUnit, theTarget));
  EXPECT_EQ(theTarget, (U2DPoint{kSide - 3, kRow}));
  const size_t theSpares = gPathManager.GetSpareTileMachineCount();
  gPathManager.RemoveUnitPaths(theUnit, true);
  EXPECT_TRUE(gPathManager.GetQueuedPathTarget(theUnit, theTarget));
  EXPECT_EQ(theTarget, (U2DPoint{0, 0}));
  EXPECT_EQ(gPathManager.GetSpareTileMachineCount(), theSpares + 1);
  // The queue node goes back to its pool as well as the machine to its spares. A node still in use
  // here would be a leak.
  EXPECT_EQ(gPathManager.GetNodePool().GetInUseCount(), 0u);
}

TEST_F(KDPathManagerSchedule, ResetForgetsTheGameButKeepsTheShortPathThreshold) {
  KDComplexUnit* theUnit = MakeWalker(2, kRow);
  // The value must differ from the 5 set at the end, or the test could not tell a kept threshold
  // from one that was put back.
  gPathManager.SetShortPathThreshold(12);
  Request(theUnit, U2DPoint{2, kRow}, U2DPoint{kSide - 3, kRow});
  gPathManager.SetAnalysisPending(true, true);
  gPathManager.AddUnitToRepath(theUnit->mUnitID, U2DPoint{kSide - 3, kRow});
  ASSERT_EQ(gPathManager.GetPathQueueLength(), 1u);
  gPathManager.Reset();
  EXPECT_TRUE(gPathManager.GetUnitsToRepath().empty()) << "a loaded game's repaths never reach the next game's units";
  EXPECT_EQ(gPathManager.GetPathQueueLength(), 0u);
  EXPECT_EQ(gPathManager.GetSpareTileMachineCount(), 0u);
  EXPECT_EQ(gPathManager.GetCurrentBoundedMachine(), nullptr);
  EXPECT_TRUE(gPathManager.GetRecentRequests().empty());
  EXPECT_FALSE(gPathManager.IsAnalysisPending());
  EXPECT_EQ(gPathManager.GetAnalysisWakeTime(), 0u);
  // Reset leaves a fresh pool with its starting blocks, ready for the next game. Shutdown, tested
  // below, leaves none.
  EXPECT_EQ(gPathManager.GetNodePool().GetBlockCount(), KDPathManager::kNodeBlocksMadeAtOnce);
  EXPECT_EQ(gPathManager.GetShortPathThreshold(), 12);
  // The manager is a global and Reset keeps the threshold, so the 12 would reach later tests if it
  // were not set back by hand.
  gPathManager.SetShortPathThreshold(5);
}

TEST_F(KDPathManagerSchedule, ShutdownLetsEverythingGoWithoutANewPool) {
  KDComplexUnit* theUnit = MakeWalker(2, kRow);
  Request(theUnit, U2DPoint{2, kRow}, U2DPoint{kSide - 3, kRow});
  ASSERT_GT(theUnit->GetReferenceCount(), 1) << "the queued search and the goals hold the unit";
  gPathManager.Shutdown();
  EXPECT_EQ(gPathManager.GetPathQueueLength(), 0u);
  EXPECT_EQ(gPathManager.GetSpareTileMachineCount(), 0u);
  EXPECT_EQ(gPathManager.GetCurrentBoundedMachine(), nullptr);
  EXPECT_EQ(gPathManager.GetNodePool().GetBlockCount(), 0u);
  // One reference is left, so those of the search and of the goals have both been given back. More
  // would keep the unit alive after the manager has let go.
  EXPECT_EQ(theUnit->GetReferenceCount(), 1);
}

TEST_F(KDPathManagerSchedule, DumpWritesTheQueuedSearches) {
  KDComplexUnit* theUnit = MakeWalker(2, kRow);
  // The dump prints ids in decimal: 0x01000005 is 16777216 + 5 = 16777221.
  theUnit->mUnitID = 0x01000005;
  for (int32_t x = 3; x < 10; ++x) theUnit->AddWaypoint(GE3DPoint(static_cast<float>(x), kRow, 0.0f), false);
  Request(theUnit, U2DPoint{2, kRow}, U2DPoint{kSide - 3, kRow}, false, true);
  FSMemoryFile theFile;
  ASSERT_EQ(gPathManager.Dump(theFile), keseOK);
  // The string takes its length from the file, since the bytes in memory need not end with a zero.
  const std::string theText(reinterpret_cast<const char*>(theFile.GetData()), theFile.GetLength());
  EXPECT_EQ(theText,
            "OUT OF SYNCH DUMP: Pathfinding Information\n"
            "OUT OF SYNCH DUMP:----------------------------------\n"
            "OUT OF SYNCH DUMP: Path SubSectors: 0\n"
            "OUT OF SYNCH DUMP: Paths In progress: 1\n"
            "OUT OF SYNCH DUMP:\n"
            "OUT OF SYNCH DUMP: Paths Queue[0]: \n"
            "OUT OF SYNCH DUMP: Path for Unit: 16777221 to (78,30) has been queued 1 time.\n"
            "OUT OF SYNCH DUMP: Revs completed: 16. Tile Cap is: 10640 Pathfinder Type is: 1\n"
            "OUT OF SYNCH DUMP: Graphs In progress: 0\n");
}

TEST_F(KDPathManagerSchedule, TheGameTickStepsTheQueues) {
  KDComplexUnit* theUnit = MakeWalker(2, kRow);
  Request(theUnit, U2DPoint{2, kRow}, U2DPoint{kSide - 3, kRow});
  KDPhysics thePhysics(nullptr, nullptr, false);
  thePhysics.mTicksLeftInTurn = 1;
  thePhysics.Tick();
  ASSERT_NE(gPathManager.FindPathNode(theUnit), nullptr);
  // A lone search runs again until the budget is spent: 15 + 16 + 17.
  EXPECT_EQ(gPathManager.FindPathNode(theUnit)->mQueuedCount, 4);
}

TEST_F(KDPathManagerSchedule, TheOutOfSyncLogCarriesTheQueuesBetweenPlayersAndUnits) {
  KDComplexUnit* theUnit = MakeWalker(2, kRow);
  Request(theUnit, U2DPoint{2, kRow}, U2DPoint{kSide - 3, kRow});
  const std::filesystem::path theFolder =
      std::filesystem::temp_directory_path() / ("pm_oos_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
  std::filesystem::create_directories(theFolder);
  KDPhysics thePhysics(nullptr, nullptr, false);
  thePhysics.mOutOfSyncFolder = theFolder.string();
  ASSERT_EQ(thePhysics.WriteOutOfSyncLog("paths.log", 1), keseOK);
  std::ifstream theFile(theFolder / "paths.log");
  std::stringstream theText;
  theText << theFile.rdbuf();
  // The file is closed before its folder is removed, because Windows does not delete a file that
  // is still open.
  theFile.close();
  std::filesystem::remove_all(theFolder);
  const std::string theLog = theText.str();
  const size_t thePlayers = theLog.find("Player Number: 2");
  const size_t thePaths = theLog.find("OUT OF SYNCH DUMP: Pathfinding Information\n");
  const size_t theEnd = theLog.find("OUT OF SYNCH DUMP: ******* Dumped on PT");
  // npos is the largest size_t, so a missing paths line would pass the comparison with the players
  // line. It has to be ruled out first.
  ASSERT_NE(thePaths, std::string::npos);
  EXPECT_LT(thePlayers, thePaths);
  EXPECT_LT(thePaths, theEnd);
  EXPECT_NE(theLog.find("OUT OF SYNCH DUMP: Paths In progress: 1\n"), std::string::npos);
}

}  // namespace

namespace {

using KDPathManagerRepairWiring = KDPathManagerTest;

// An open map of 17 by 17 tiles, so the building at (8, 8) stands in the middle and is the only
// thing that changes the analysis.
std::vector<std::string> OpenMapForRepair() { return std::vector<std::string>(17, std::string(17, '.')); }

// A building a player registers sends its tile to the analysis repair, and
// the path manager's tick runs the repair once its wake time has come; the
// same when the player removes it again.
TEST_F(KDPathManagerRepairWiring, ABuildingPlacedOrRemovedWakesTheRepair) {
  UseMap(OpenMapForRepair(), true);
  KDUnitClass* const theClass = MakeClass(130, 2);  // a building
  KDComplexUnit* const theBuilding = MakeUnit(theClass, 8.0f, 8.0f);
  // Placing comes first because the removal needs a registered building. Each pass must also end
  // with no analysis pending, or the next one would start on the wrong footing.
  for (const bool thePlacing : {true, false}) {
    SCOPED_TRACE(thePlacing ? "placed" : "removed");
    ASSERT_FALSE(gPathManager.IsAnalysisPending());
    if (thePlacing) {
      mOwner->AddUnit(theBuilding, false);
    } else {
      // What the building's death does.
      mOwner->RemoveUnit(theBuilding, false, false, nullptr);
      // Removal takes two steps: the unit is put on the player's list, and RemoveScheduledUnits
      // then works the list off.
      mOwner->ScheduleUnitRemoval(theBuilding, false);
      mOwner->RemoveScheduledUnits();
    }
    ASSERT_TRUE(gPathManager.IsAnalysisPending());
    ASSERT_FALSE(gContinentManager.GetDirtySectors().empty());
    gPathManager.Update();  // before the wake time nothing is repaired
    EXPECT_FALSE(gContinentManager.GetDirtySectors().empty());
    // The clock is set to the exact wake time the manager reports, so the test does not depend on
    // how long the delay is.
    gSimulationSeam.mGameTime = gPathManager.GetAnalysisWakeTime();
    gPathManager.Update();
    EXPECT_TRUE(gContinentManager.GetDirtySectors().empty());
    EXPECT_FALSE(gPathManager.IsAnalysisPending());
  }
}

}  // namespace
