// The player's out-of-sync sum and dump: the bare player, allies weighted
// by their place, one-time technologies, the technology nodes under their
// flag, the selection only when there is one.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTreeTestSupport.h"
#include "kadrel/units/KDSelectedGroup.h"

namespace {

// mPlayer is the one summed and dumped; mTwo and mThree serve only as its allies. Most tests take
// the sum of the bare player first and compare differences, so they hold whatever the untouched
// parts add to it.
class KDPlayerSync : public ::testing::Test {
 protected:
  KDPlayer mPlayer{UWideString("p"), 1};
  KDPlayer mTwo{UWideString("q"), 2};
  KDPlayer mThree{UWideString("r"), 3};

  // Collects the whole dump in one string, so tests can look for consecutive lines and thereby
  // check their order as well as their text.
  std::string Dump() const {
    std::string theText;
    mPlayer.DumpOOSInformation(theText, 0);
    return theText;
  }
};

TEST_F(KDPlayerSync, ABarePlayerSumsItsDefaultBehaviourAndEvents) {
  mPlayer.mDefaultBehavior = 7;
  // Compared as unsigned, because the right side is unsigned arithmetic and may wrap, while
  // GetSyncValue returns a signed value.
  EXPECT_EQ(static_cast<uint32_t>(mPlayer.GetSyncValue(0)), 7u + mPlayer.mEvents.GetChecksum());
}

TEST_F(KDPlayerSync, AlliesCountByTheirPlace) {
  const int32_t theBare = mPlayer.GetSyncValue(0);
  mPlayer.mAllies = {&mTwo, &mThree};
  // The weight is the place counted from 1, so allies 2 and 3 give 2 + 6 = 8, and swapped they
  // give 3 + 4 = 7. The dump below numbers the same places from 0.
  EXPECT_EQ(mPlayer.GetSyncValue(0) - theBare, 2 * 1 + 3 * 2);
  mPlayer.mAllies = {&mThree, &mTwo};
  EXPECT_EQ(mPlayer.GetSyncValue(0) - theBare, 3 * 1 + 2 * 2) << "swapping two allies changes the value";
  const std::string theDump = Dump();
  EXPECT_NE(theDump.find("OUT OF SYNCH DUMP:  Allied Player      0 is player number:         3\n"
                         "OUT OF SYNCH DUMP:  Allied Player      1 is player number:         2\n"),
            std::string::npos);
}

TEST_F(KDPlayerSync, OneTimeTechnologiesAddIdAndUses) {
  const int32_t theBare = mPlayer.GetSyncValue(0);
  mPlayer.mOneTimeTechs = {{1201, 2}, {1305, 1}};
  // IDs and uses are added without a weight: 1201 + 2 + 1305 + 1 = 2509.
  EXPECT_EQ(mPlayer.GetSyncValue(0) - theBare, 1201 + 2 + 1305 + 1);
  EXPECT_NE(Dump().find("OUT OF SYNCH DUMP:  One Time Use Tech ID:      1305\n"
                        "OUT OF SYNCH DUMP:  One Time Use Count:         1\n"),
            std::string::npos);
}

TEST_F(KDPlayerSync, TechnologyNodesCountOnlyUnderTheirFlag) {
  ASSERT_EQ(KDLoadTestTree(*mPlayer.mTechTree, {{.mID = 1001}, {.mID = 1002}}), keseOK);
  KDTechTreeNode* theNode = mPlayer.mTechTree->GetDatabaseRecord(1002);
  ASSERT_NE(theNode, nullptr);
  // Set straight on the node, so that the state is known without running a research through the
  // tree.
  theNode->mIsResearched = 1;
  theNode->mIsObsolete = 1;
  // Taken after the node was changed, so the difference below holds only what the 0x800 flag
  // brings in.
  const int32_t theWithout = mPlayer.GetSyncValue(0);
  // Whether a node can be researched is decided by the tree, so the test asks it instead of
  // assuming a number.
  int32_t theAvailable = 0;
  for (int32_t theID : {1001, 1002}) theAvailable += mPlayer.mTechTree->GetDatabaseRecord(theID)->CanResearch() ? 1 : 0;
  // The terms are the two nodes, one researched, one obsolete, and one for each node that can be
  // researched.
  EXPECT_EQ(mPlayer.GetSyncValue(0x800) - theWithout, 2 + 1 + 1 + theAvailable);
  const std::string theDump = Dump();
  EXPECT_NE(theDump.find("OUT OF SYNCH DUMP:  Number of Nodes:         2\n"), std::string::npos);
  EXPECT_NE(theDump.find("OUT OF SYNCH DUMP:  Node 1002 is Researched:         1\n"), std::string::npos);
  EXPECT_NE(theDump.find("OUT OF SYNCH DUMP:  Node 1001 is Researched:         0\n"), std::string::npos);
}

TEST_F(KDPlayerSync, WithoutASelectionNothingOfItIsWritten) {
  ASSERT_NE(mPlayer.mSelection, nullptr);
  // A new player has a selection object with no members, and that alone is enough for the heading
  // with count 0.
  EXPECT_NE(Dump().find("\nOUT OF SYNCH DUMP:  **************  Selected Group Count: 0  *************\n"),
            std::string::npos);
  // Now the pointer itself is null, which is a different case from an empty selection: the dump
  // must leave out the heading too, with no stray blank lines in its place.
  mPlayer.mSelection.reset();
  const std::string theDump = Dump();
  EXPECT_EQ(theDump.find("Selected Group Count"), std::string::npos);
  // The events' lines are followed directly by the active groups' blank line.
  EXPECT_EQ(theDump.find("\n\n\n"), std::string::npos);
  // Then the two empty air traffic controls, then the default behaviour.
  EXPECT_NE(theDump.find("\nOUT OF SYNCH DUMP:  **************  Active Group Count: 0  *************\n"
                         "KDAirTrafficControl::DumpOOSInformation - The max cargo weight is 0\n"
                         "KDAirTrafficControl::DumpOOSInformation - The used cargo weight is 0\n"
                         "KDAirTrafficControl::DumpOOSInformation - The max cargo weight is 0\n"
                         "KDAirTrafficControl::DumpOOSInformation - The used cargo weight is 0\n"
                         "OUT OF SYNCH DUMP:  Default Behavior:         9\n"),
            std::string::npos);
}

TEST_F(KDPlayerSync, WaitingUnitBatchesCountByClassAndPlace) {
  const int32_t theBare = mPlayer.GetSyncValue(0);
  // Written straight into the queue: the queue's own operations post media
  // holds, which a bare player without a world does not need here.
  mPlayer.mPreloadQueue = {{12, 13}, {40}};
  // A batch's classes are summed and then weighted by the batch's place from 1: 25 * 1 + 40 * 2 =
  // 105. In the other order it is 40 * 1 + 25 * 2 = 90.
  EXPECT_EQ(mPlayer.GetSyncValue(0) - theBare, (12 + 13) * 1 + 40 * 2);
  mPlayer.mPreloadQueue = {{40}, {12, 13}};
  EXPECT_NE(mPlayer.GetSyncValue(0) - theBare, (12 + 13) * 1 + 40 * 2) << "the batches' order counts";
  // This dump follows the swap, so batch 0 is the single 40. Inside a batch the classes keep their
  // order.
  EXPECT_NE(Dump().find("OUT OF SYNCH DUMP:  Unit Batch 0 has 1 units: 40\n"
                        "OUT OF SYNCH DUMP:  Unit Batch 1 has 2 units: 12 13\n"),
            std::string::npos);
  // The entries never went through the queue's own operations, so they are taken out the same
  // direct way before the player is destroyed.
  mPlayer.mPreloadQueue.clear();
}

}  // namespace
