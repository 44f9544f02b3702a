// Start-up manager: nodes run once, dependencies first, and the manager's
// thread and messages.
#include "kadrel/core/KDStartupManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/ts/TSEvent.h"
#include "kadrel/core/KDKadrel.h"

namespace {

// Queues start-up nodes whose functions log their ids, then compares the log with the order
// expected from the dependencies. Nodes may run on the test's thread or on the manager's own, so
// the log is shared and each access takes this lock. A table covers single calls of ExecuteNode;
// further tests cover the queue, the posted messages and a caller that arrives during the final
// pass. The last tests need no manager and check the program's table of nodes and their names.
std::mutex sRunLock;
std::vector<uint32_t> sRunOrder;  ///< ids in the order their functions ran

// The return value becomes the node's result, which ExecuteNode passes on to its caller.
bool Record(KDStartupNode* inNode) {
  std::lock_guard theGuard(sRunLock);
  sRunOrder.push_back(inNode->GetID());
  return true;
}

// The id is logged before failing, so a failed node still appears in the run order.
bool Fail(KDStartupNode* inNode) {
  Record(inNode);
  return false;
}

class KDStartupManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard theGuard(sRunLock);
    // The log is static and outlives the fixture, so it has to be emptied before each test.
    sRunOrder.clear();
  }
  void Queue(uint32_t inID, std::vector<uint32_t> inDependencies = {}, KDStartupNodeFunction inFunction = Record) {
    // The node is handed over to the manager; the tests never delete one themselves.
    mManager.QueueNode(new KDStartupNode(inID, std::move(inDependencies), inFunction));
  }
  std::vector<uint32_t> RunOrder() {
    std::lock_guard theGuard(sRunLock);
    // A copy is returned, made while the lock is held, so a test can compare it while the
    // manager's thread goes on logging.
    return sRunOrder;
  }
  KDStartupManager mManager;
};

// What ExecuteNode answers, and what ran, for the usual situations.
struct NodeCase {
  const char* mName;
  void (*mPrepare)(KDStartupManager& ioManager);
  uint32_t mAskedID;
  bool mExpectedResult;
  std::vector<uint32_t> mExpectedRuns;  ///< by this call
};

class KDStartupNodeCases : public KDStartupManagerTest, public ::testing::WithParamInterface<NodeCase> {};

TEST_P(KDStartupNodeCases, ExecuteNode) {
  const NodeCase& theCase = GetParam();
  theCase.mPrepare(mManager);
  {
    // The inner block frees the lock before ExecuteNode runs. Record takes the same lock on this
    // thread, and a std::mutex cannot be locked twice by one thread.
    std::lock_guard theGuard(sRunLock);
    // Preparing may already run nodes, as in the case that executes node 1 beforehand; clearing
    // here leaves only the runs of the call under test.
    sRunOrder.clear();
  }
  EXPECT_EQ(mManager.ExecuteNode(theCase.mAskedID), theCase.mExpectedResult);
  EXPECT_EQ(RunOrder(), theCase.mExpectedRuns);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, KDStartupNodeCases,
    ::testing::Values(
        NodeCase{"RunsDependenciesFirst",
                 [](KDStartupManager& m) {
                   m.QueueNode(new KDStartupNode(1, {}, Record));
                   m.QueueNode(new KDStartupNode(2, {1}, Record));
                   // Asking for 3 leads to 2 first, which needs 1, so 1 runs, then 2. The second
                   // dependency of 3 is again 1, which has run and is passed over, and 3 comes
                   // last.
                   m.QueueNode(new KDStartupNode(3, {2, 1}, Record));
                 },
                 3, true, {1, 2, 3}},
        NodeCase{"AlreadyRunReturnsFalseAndRunsNothing",
                 [](KDStartupManager& m) {
                   m.QueueNode(new KDStartupNode(1, {}, Record));
                   // This run is cleared from the log, so the empty list expected shows that the
                   // second request did not run the node again.
                   m.ExecuteNode(1);
                 },
                 1, false, {}},
        NodeCase{"UnknownIdReturnsFalse", [](KDStartupManager& m) { m.QueueNode(new KDStartupNode(1, {}, Record)); },
                 9, false, {}},
        NodeCase{"MissingDependencyIsSkipped",
                 [](KDStartupManager& m) { m.QueueNode(new KDStartupNode(50, {7, 2}, Record)); }, 50, true, {50}},
        NodeCase{"FailedDependencyDoesNotStopTheNode",
                 [](KDStartupManager& m) {
                   m.QueueNode(new KDStartupNode(1, {}, Fail));
                   // Node 1 runs and fails, yet node 2 runs and its own success is the result.
                   m.QueueNode(new KDStartupNode(2, {1}, Record));
                 },
                 2, true, {1, 2}},
        NodeCase{"FailingFunctionIsReported", [](KDStartupManager& m) { m.QueueNode(new KDStartupNode(1, {}, Fail)); },
                 1, false, {1}},
        NodeCase{"NodeWithoutFunctionSucceeds",
                 [](KDStartupManager& m) { m.QueueNode(new KDStartupNode(1, {}, nullptr)); }, 1, true, {}},
        NodeCase{"CycleEndsAtTheFirstNodeMetTwice",
                 [](KDStartupManager& m) {
                   // Asking for 1 leads to 2, which depends on 1 again. Node 1 has been met
                   // already, so the walk stops there: 2 runs first, then 1.
                   m.QueueNode(new KDStartupNode(1, {2}, Record));
                   m.QueueNode(new KDStartupNode(2, {1}, Record));
                 },
                 1, true, {2, 1}},
        NodeCase{"DisabledManagerRunsNothing",
                 [](KDStartupManager& m) {
                   m.QueueNode(new KDStartupNode(1, {}, Record));
                   m.SetEnabled(false);
                 },
                 1, false, {}}),
    [](const ::testing::TestParamInfo<NodeCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDStartupManagerTest, DuplicateIdKeepsTheFirstNode) {
  Queue(4, {}, Record);
  Queue(4, {}, Fail);  // deleted at once; the first stays
  EXPECT_EQ(mManager.GetQueuedIDs(), std::vector<uint32_t>({4}));
  // Success proves which node was kept, since the second one's function would have returned false.
  EXPECT_TRUE(mManager.ExecuteNode(4));
}

TEST_F(KDStartupManagerTest, DisabledManagerSkipsTheQueue) {
  Queue(1);
  Queue(2);
  mManager.SetEnabled(false);
  mManager.ExecuteQueuedNodes();
  EXPECT_TRUE(RunOrder().empty());
}

TEST_F(KDStartupManagerTest, ExecuteWhenQueuedRunsAtOnce) {
  mManager.SetExecuteWhenQueued(true);
  Queue(5);
  EXPECT_EQ(RunOrder(), std::vector<uint32_t>({5}));
  // Queueing has run the node, so asking for it again answers false.
  EXPECT_FALSE(mManager.ExecuteNode(5));
}

TEST_F(KDStartupManagerTest, WithoutThreadFinalMessageRunsEverythingOnTheCaller) {
  Queue(3);
  Queue(1);
  Queue(2, {1});
  mManager.PostMessage(kkdsmExecuteAllAndEnd, 0, 0);
  // Without a thread the pass is over when PostMessage returns. The order is that of queueing, 3,
  // 1, 2; the dependency of 2 on 1 is already met when its turn comes.
  EXPECT_EQ(RunOrder(), std::vector<uint32_t>({3, 1, 2}));
  EXPECT_FALSE(mManager.GetHasThread());
}

TEST_F(KDStartupManagerTest, ThreadRunsPostedNodeAndFinalPassThenDeletesTheNodes) {
  mManager.CreateThread();
  ASSERT_TRUE(mManager.GetHasThread());
  mManager.CreateThread();  // a second call changes nothing
  Queue(1);
  Queue(2);
  // Node 2 is asked for by message before the final pass, so it runs ahead of node 1 although it
  // was queued later; the pass then has only 1 left.
  mManager.PostMessage(kkdsmExecuteNode, 2, 0);
  mManager.PostMessage(kkdsmExecuteAllAndEnd, 0, 0);
  // The log and the queue are checked after this call, when the thread can no longer change them.
  mManager.StopThread();  // the thread has ended by itself or ends now
  EXPECT_FALSE(mManager.GetHasThread());
  EXPECT_EQ(RunOrder(), std::vector<uint32_t>({2, 1}));
  EXPECT_EQ(mManager.GetQueuedCount(), 0u);
  EXPECT_FALSE(mManager.ExecuteNode(1));  // gone with the final pass
}

// A caller asking for a node while the manager thread is inside its final
// pass waits for the whole pass; the node runs once.
std::atomic<bool> sBlockerStarted{false};
TSEvent sReleaseBlocker;
bool Blocker(KDStartupNode* inNode) {
  // The flag is raised before waiting, which tells the test that the pass is under way; the id is
  // logged only after the release.
  sBlockerStarted = true;
  sReleaseBlocker.Wait();
  return Record(inNode);
}

TEST_F(KDStartupManagerTest, ConcurrentExecuteDuringFinalPassWaitsForThePass) {
  sBlockerStarted = false;
  // The event is global, and one still set from an earlier run would let the blocker through
  // without waiting.
  sReleaseBlocker.Clear();
  mManager.CreateThread();
  Queue(1, {}, Blocker);
  Queue(2);
  mManager.PostMessage(kkdsmExecuteAllAndEnd, 0, 0);
  while (!sBlockerStarted) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  std::atomic<bool> theReturned{false};
  // It starts as true, so the false expected at the end must come from the call.
  bool theResult = true;
  std::thread theCaller([&] {
    theResult = mManager.ExecuteNode(2);
    theReturned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(theReturned) << "the caller must wait for the pass";
  // The release has to come before the join: the caller waits for the pass and the pass for this
  // event, so joining first would never end.
  sReleaseBlocker.Set();
  theCaller.join();
  mManager.StopThread();
  EXPECT_FALSE(theResult);  // the pass ran it, so the caller's ask finds it done or gone
  EXPECT_EQ(RunOrder(), std::vector<uint32_t>({1, 2}));
}

TEST(KDStartupNodeNames, NamesByIdAndUnknown) {
  EXPECT_STREQ(KDGetStartupNodeName(15), "DBWorld");
  // The trailing space belongs to the name.
  EXPECT_STREQ(KDGetStartupNodeName(14), "DBTerrainType ");
  EXPECT_STREQ(KDGetStartupNodeName(52), "Civ Specific AI");
  for (uint32_t theID : {0u, 19u, 44u, 49u, 53u, 1000u}) EXPECT_STREQ(KDGetStartupNodeName(theID), "Unknown");
}

// The node table: every node declares the nodes whose data it reads.
TEST(KDStartupNodeTable, NodesDeclareWhatTheyRead) {
  struct Reads {
    uint32_t mID;
    std::vector<uint32_t> mReads;
  };
  const Reads kReads[] = {
      {42, {2, 22, 3, 5, 6, 25, 28, 29, 40}}, {28, {3}}, {40, {22}}, {3, {4}}, {30, {31}}, {6, {5}},
      {52, {26}}, {43, {3, 18, 38, 35}}, {46, {6}}, {47, {15, 2}}, {50, {2, 6}},
  };
  const std::vector<KDStartupNodeEntry>& theTable = KDGetStartupNodeTable();
  for (const Reads& theReads : kReads) {
    auto theEntry = std::find_if(theTable.begin(), theTable.end(),
                                 [&](const KDStartupNodeEntry& inEntry) { return inEntry.mID == theReads.mID; });
    // This stops the test when the id is missing, since the entry is dereferenced below.
    // Dependencies beyond those listed are allowed; only the listed ones must be present.
    ASSERT_NE(theEntry, theTable.end()) << theReads.mID;
    for (uint32_t theNeeded : theReads.mReads) {
      EXPECT_NE(std::find(theEntry->mDependencies.begin(), theEntry->mDependencies.end(), theNeeded),
                theEntry->mDependencies.end())
          << "node " << theReads.mID << " reads node " << theNeeded;
    }
  }
}

TEST(KDStartupNodeTable, IdsAreUniqueAndDependenciesAreQueuedNodesOrTheKnownGap) {
  const std::vector<KDStartupNodeEntry>& theTable = KDGetStartupNodeTable();
  std::vector<uint32_t> theIDs;
  for (const KDStartupNodeEntry& theEntry : theTable) theIDs.push_back(theEntry.mID);
  // A sorted copy puts equal ids side by side and allows the binary search below, while theIDs
  // keeps the table's order for the last checks.
  std::vector<uint32_t> theSorted = theIDs;
  std::sort(theSorted.begin(), theSorted.end());
  EXPECT_EQ(std::adjacent_find(theSorted.begin(), theSorted.end()), theSorted.end());
  EXPECT_EQ(theTable.size(), 46u);
  for (const KDStartupNodeEntry& theEntry : theTable) {
    for (uint32_t theDependency : theEntry.mDependencies) {
      if (theDependency == 7) continue;  // never queued: the tech-tree pre-load skips it
      EXPECT_TRUE(std::binary_search(theSorted.begin(), theSorted.end(), theDependency))
          << "node " << theEntry.mID << " depends on " << theDependency;
    }
  }
  // The first three are the ones the entry runs at once.
  EXPECT_EQ(theIDs[0], 51u);
  EXPECT_EQ(theIDs[1], 48u);
  EXPECT_EQ(theIDs[2], 4u);
}

}  // namespace
