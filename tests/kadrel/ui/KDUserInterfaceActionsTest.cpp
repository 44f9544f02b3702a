// The action queue with its undo and redo lists, the message-carrying
// action, and the interface's helpers.
#include "engine/ui/UIControl.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/ui/KDUserInterfaceLocks.h"
#include "kadrel/ui/KDUserInterfaceTestSupport.h"

namespace {

// Exercises the interface's action queue and a few free helper functions. A queued action is run
// by PerformQueuedActions; an undoable one then enters a bounded undo list, from which Undo and
// Redo move it to and fro. Actions and messages are reference counted, so the tests release their
// own references and watch what the lists still hold. The later tests need no interface: they feed
// string references, database ids and a communications report to the helpers and compare the
// results.
TEST_F(KDUserInterfaceFixture, AnEmptyQueueTakesNoLock) {
  // Another thread holds both locks for as long as the call lasts.
  std::atomic<bool> theHeld{false}, theDone{false};
  // A lock of the test's own replaces the world's, so the other thread can hold it for as long as
  // needed.
  TSReadWriteLock theWorldLock;
  TSReadWriteLock* theSaved = gWorld.GetLock();
  gWorld.mLock = &theWorldLock;
  std::thread theHolder([&] {
    KDUILockGuard theUI(gUIManager);
    theWorldLock.WriteLock();
    // Set only once both locks are held, so the call under test cannot start too early.
    theHeld = true;
    while (!theDone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    theWorldLock.WriteUnlock();
  });
  while (!theHeld) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Were either lock taken, this call would wait for a thread that lets go only after theDone is
  // set below, and the test would hang instead of failing.
  mInterface->PerformQueuedActions();
  theDone = true;
  // The thread must end before theWorldLock, a local it still unlocks, goes out of scope.
  theHolder.join();
  gWorld.mLock = theSaved;
}

TEST_F(KDUserInterfaceFixture, TheUndoListKeepsTheHundredNewest) {
  bool theFirstReleased = false;
  for (int i = 0; i < 101; ++i) {
    // Only the first action reports its release, since it is the oldest and the one the 101st
    // pushes out.
    auto* theAction = new KDCountingAction(true, nullptr, i == 0 ? &theFirstReleased : nullptr);
    mInterface->QueueAction(theAction);
    // The queue holds its own reference; giving up this one lets the action be freed as soon as
    // the undo list drops it.
    theAction->Dereference();
  }
  mInterface->PerformQueuedActions();
  EXPECT_EQ(mInterface->GetUndoCount(), 100u);
  EXPECT_TRUE(theFirstReleased);
  EXPECT_EQ(mInterface->GetActionCount(), 0u);
}

TEST_F(KDUserInterfaceFixture, UndoAndRedoMoveActionsBetweenTheLists) {
  // With nothing to undo or redo the calls return 7; 0 means that an action was moved.
  EXPECT_EQ(mInterface->Undo(), 7);
  EXPECT_EQ(mInterface->Redo(), 7);
  std::atomic<int> thePerformed{0};
  // The reference is kept until the end of the test, because mUndone is read after the lists have
  // changed.
  auto* theFirst = new KDCountingAction(true, &thePerformed);
  mInterface->QueueAction(theFirst);
  mInterface->PerformQueuedActions();
  ASSERT_EQ(mInterface->Undo(), 0);
  EXPECT_EQ(theFirst->mUndone, 1);
  EXPECT_EQ(mInterface->GetRedoCount(), 1u);
  ASSERT_EQ(mInterface->Redo(), 0);
  EXPECT_EQ(thePerformed.load(), 2);
  // Undone once more, so that the redo list holds an action for the next one to clear.
  ASSERT_EQ(mInterface->Undo(), 0);
  // A newly performed undoable action empties the redo list.
  auto* theSecond = new KDCountingAction(true);
  mInterface->QueueAction(theSecond);
  theSecond->Dereference();
  mInterface->PerformQueuedActions();
  EXPECT_EQ(mInterface->GetRedoCount(), 0u);
  EXPECT_EQ(mInterface->GetUndoCount(), 1u);
  theFirst->Dereference();
}

TEST_F(KDUserInterfaceFixture, AMessageActionSendsItsMessageOnce) {
  int theSent = 0;
  KDGetCommunicationsLink().mSendToAll = [&](KDMessage* inMessage) {
    ++theSent;
    // The sender is handed a reference along with the message and has to release it.
    inMessage->Dereference();
  };
  auto* theAction = new KDMessageAction();
  theAction->SetMessage(new KDMLoadPercent(0, 10));
  mInterface->QueueAction(theAction);
  // Queued twice, the action runs twice, but the first run gives its message away and the second
  // finds none to send.
  mInterface->QueueAction(theAction);
  mInterface->PerformQueuedActions();
  EXPECT_EQ(theSent, 1);
  // A message prepared and never sent goes with the action.
  theAction->SetMessage(new KDMLoadPercent(0, 20));
  theAction->Dereference();
}

struct ReferenceCase {
  const char* mText;
  bool mParsed;
  uint32_t mID;
};

class KDStringReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(KDStringReference, ReadsOnlyAWholeNumberBeforeOneSeparator) {
  // A value that no case uses, so that a write on a failed parse would show.
  uint32_t theID = 12345;
  EXPECT_EQ(KDParseStringReference(GetParam().mText, theID), GetParam().mParsed);
  EXPECT_EQ(theID, GetParam().mParsed ? GetParam().mID : 12345u) << "untouched unless read";
  std::string theResolved;
  KDResolveStringReference(GetParam().mText, theResolved);
  // A text that is not a reference resolves to itself.
  if (!GetParam().mParsed) EXPECT_EQ(theResolved, GetParam().mText);
}

// 4294967295 is the largest 32-bit number; one more is refused rather than wrapped to 0. Exactly
// one separator with a word after it is required, so "17::" and "1::2::3" both fail.
INSTANTIATE_TEST_SUITE_P(Texts, KDStringReference,
                         ::testing::Values(ReferenceCase{"17::Word", true, 17},
                                           ReferenceCase{"4294967295::Word", true, 4294967295u},
                                           ReferenceCase{"4294967296::Word", false, 0},
                                           ReferenceCase{"99999999999999999999::Word", false, 0},
                                           ReferenceCase{"17 Word", false, 0}, ReferenceCase{"x17::Word", false, 0},
                                           ReferenceCase{"-1::Word", false, 0}, ReferenceCase{"17::", false, 0},
                                           ReferenceCase{"1::2::3", false, 0}, ReferenceCase{"", false, 0}));

class KDCategory : public KDDatabaseCategory {
 public:
  explicit KDCategory(int inNumber) : mNumber(inNumber) {}
  // Each table answers any id with itself, so the record found tells which table was asked.
  const void* FindRecord(uint32_t) const override { return this; }
  int mNumber;
};

TEST(KDUserInterfaceHelpers, DatabaseRecordsAreFoundByTheirCategory) {
  std::vector<std::unique_ptr<KDCategory>> theTables;
  KDDatabaseCopy theCopy{};
  for (int i = 0; i < 14; ++i) {
    theTables.push_back(std::make_unique<KDCategory>(i));
    theCopy[static_cast<size_t>(i)] = theTables.back().get();
  }
  // An id below 1000 is itself the table's index; from 1000 on the index is the thousands less
  // one. So 5000 gives 4 and 14999 gives 13, while 14 and 15000 both point past the last of the 14
  // tables.
  const std::pair<uint32_t, int> kCases[] = {{0, 0}, {13, 13}, {14, -1}, {999, -1}, {1000, 0},
                                             {5000, 4}, {14999, 13}, {15000, -1}, {99000, -1}};
  for (const auto& [theID, theCategory] : kCases) {
    const auto* theFound = static_cast<const KDCategory*>(GetDatabaseRecord(theCopy, theID));
    EXPECT_EQ(theFound != nullptr ? theFound->mNumber : -1, theCategory) << "id " << theID;
  }
}

TEST(KDUserInterfaceHelpers, TheCommunicationsReportNamesLeftPlayersAndTruncatesLosses) {
  KDCommunicationsReport theHost;
  theHost.mClients.push_back({"", 3, 0, 0, 0, 0, 0, true});
  theHost.mClients.push_back({"Ana", 1, 0, 0, 0, 0, 0, false});
  const std::vector<std::string> theLines = KDFormatCommunicationsReport(theHost);
  ASSERT_EQ(theLines.size(), 13u);
  EXPECT_EQ(theLines[5], "Player Player Removed has a slot of 3 with a Current CT of 0\n");
  EXPECT_EQ(theLines[9], "Player Ana has a slot of 1 with a Current CT of 0\n");
  EXPECT_NE(theLines[12].find("HAS NOT responded"), std::string::npos);

  KDCommunicationsReport theClient;
  theClient.mServer = false;
  // The fraction is cut off, not rounded: 12.9 is reported as 12 and 0.5 as 0.
  theClient.mReceiveLoss = 12.9f;
  theClient.mSendLoss = 0.5f;
  const std::vector<std::string> theClientLines = KDFormatCommunicationsReport(theClient);
  ASSERT_EQ(theClientLines.size(), 8u);
  EXPECT_EQ(theClientLines[6], "The percentage of messages lost that are received to the client is set at 12.\n");
  EXPECT_EQ(theClientLines[7], "The percentage of messages lost that are sent to the server is set at 0.\n");
}

}  // namespace
