// The scenario manager's update, pending queue, selectors, objectives and
// chat lines in a small world.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCounter.h"
#include "rts/physics/RTSPhysics.h"
#include "tests/kadrel/scenario/KDScenarioFixture.h"

namespace {

// Drives one scenario manager by hand through Update calls and reads its state back: clock,
// pending queue, executed list, counter, objectives and chat lines. Effects enter the queue
// straight through QueueEffect or from a trigger pass, and an Update moves the due ones to
// mExecutedEffects, which many checks read. A tick adds 100 ms to the clock unless a test changes
// the tick length or the cinematic speed. Writing 500 to mSinceLastPass makes the next Update a
// trigger pass without ticking up to it. World, speed and cinematic mode are globals shared with
// the manager, so they must be set before the Update they are meant for.
class KDScenarioManagerTest : public KDScenarioFixture {
 protected:
  /// A repeatable trigger that checks at every pass and queues inEffect.
  KDSMTrigger& AddRepeating(int32_t inEffect) {
    KDSMTrigger& theTrigger = AddTrigger();
    theTrigger.mRepeatable = 1;
    // With no interval the trigger is ready at each pass, so the number of executed effects equals
    // the number of passes.
    theTrigger.mCheckInterval = 0.0f;
    theTrigger.SetEffectWrapper(0, 0, inEffect);
    return theTrigger;
  }
  // Runs that many updates back to back; at the default tick length ten of them make one second.
  void Ticks(int32_t inCount) {
    for (int32_t i = 0; i < inCount; ++i) mManager->Update();
  }
};

TEST_F(KDScenarioManagerTest, ANewManagerHoldsTheBuiltInEntriesAndNullsOutOfRange) {
  EXPECT_EQ(mManager->mConditions.size(), 3u);
  EXPECT_EQ(mManager->GetCondition(0)->mType, kkdsmcAlwaysTrue);
  EXPECT_EQ(mManager->GetCondition(1)->mType, kkdsmcCameraPathPlaying);
  EXPECT_EQ(mManager->GetCondition(2)->mType, kkdsmcDialogShown);
  EXPECT_EQ(mManager->mEffects.size(), 1u);
  EXPECT_EQ(mManager->mAreas.size(), 2u);
  // Stays 1 until ReplayAppliedEffects clears it; until then executed effects are not recorded in
  // mAppliedEffects.
  EXPECT_EQ(mManager->mReplaying, 1);
  // 3 is one past the last built-in condition and also past the single effect and the two areas,
  // so one value checks the upper bound of those lists. Negative indices must give null as well.
  for (int32_t theIndex : {-1, -1000, 3}) {
    EXPECT_EQ(mManager->GetCondition(theIndex), nullptr) << theIndex;
    EXPECT_EQ(mManager->GetTrigger(theIndex), nullptr) << theIndex;
    EXPECT_EQ(mManager->GetEffect(theIndex), nullptr) << theIndex;
    EXPECT_EQ(mManager->GetArea(theIndex), nullptr) << theIndex;
    EXPECT_EQ(mManager->GetObject(theIndex), nullptr) << theIndex;
    EXPECT_EQ(mManager->GetCameraPath(theIndex), nullptr) << theIndex;
    EXPECT_EQ(mManager->GetPendingEffect(theIndex), nullptr) << theIndex;
  }
}

struct KDNoPlayCase {
  const char* mName;
  std::vector<KDSlot> mSlots;
  // Marks player 1 as gone: the world then has a human slot but no human still in play.
  bool mHumanOut;
};

class KDScenarioNoPlayTest : public KDScenarioManagerTest, public ::testing::WithParamInterface<KDNoPlayCase> {};

// Time still passes in such a world, but an entry due at 0 stays queued and the trigger does not
// fire, although ten ticks span two pass times (500 and 1000 ms).
TEST_P(KDScenarioNoPlayTest, TheClockAndCounterRunButNothingElse) {
  MakeWorld(GetParam().mSlots);
  if (GetParam().mHumanOut) Player(1).mHasLeft = 1;
  const int32_t theEffect = AddEffect("E");
  AddRepeating(theEffect);
  mManager->QueueEffect(theEffect, 0, 0);
  mManager->StartCounter(UWideString("T"), 60, false, false);
  Ticks(10);
  EXPECT_FLOAT_EQ(mManager->mClock, 1000.0f);
  EXPECT_EQ(mManager->mCounter->mElapsed, 1000u);
  EXPECT_TRUE(mManager->mExecutedEffects.empty());
  // The one entry is the one queued by hand; a second would mean that a trigger pass had run.
  EXPECT_EQ(mManager->mPendingEffects.size(), 1u);
  EXPECT_EQ(mManager->mTriggers[0]->mFired, 0);
}

INSTANTIATE_TEST_SUITE_P(Worlds, KDScenarioNoPlayTest,
                         ::testing::Values(KDNoPlayCase{"NoHuman", {KDSlot::kNature, KDSlot::kComputer}, false},
                                           KDNoPlayCase{"HumanOut", {KDSlot::kNature, KDSlot::kHuman}, true}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDScenarioManagerTest, TriggerPassesComeEvery500MsAndEveryTickAtClockZero) {
  AddRepeating(AddEffect("E"));
  Ticks(20);  // 2 s of 100 ms ticks: passes at 0.5, 1, 1.5 and 2 s
  // The fourth pass falls on the twentieth tick and its effect is already counted, so an effect
  // queued by a pass without delay runs in the same Update.
  EXPECT_EQ(mManager->mExecutedEffects.size(), 4u);
  mManager->mExecutedEffects.clear();
  mManager->mClock = mManager->mSinceLastPass = 0.0f;
  // mNextCheck is a time on the manager's clock, so it goes back together with the clock. A value
  // left from the run above could lie ahead of 0 and hold the trigger back.
  mManager->mTriggers[0]->mNextCheck = 0.0f;
  // The tick length is in seconds, while the clock and the pass timer count milliseconds.
  gSimulationSeam.mTickSeconds = 0.0f;
  Ticks(3);  // ticks of no length leave the clock at 0: a pass each
  EXPECT_EQ(mManager->mExecutedEffects.size(), 3u);
}

TEST_F(KDScenarioManagerTest, ChatLinesLastOnePassAndRefuseNumbersOutsideTheSlots) {
  mManager->AddPlayerChatLine(1, UWideString("hello"));
  mManager->AddPlayerChatLine(16, UWideString("last"));
  // Player numbers up to 16 have a slot, so 17 is the first one too high; a refused line is
  // dropped without touching the other lists.
  for (int32_t theBad : {-1, 17, 1000}) mManager->AddPlayerChatLine(theBad, UWideString("x"));
  EXPECT_EQ(mManager->GetPlayerChatLines(1).size(), 1u);
  EXPECT_EQ(mManager->GetPlayerChatLines(16).size(), 1u);
  EXPECT_TRUE(mManager->GetPlayerChatLines(-1).empty());
  // Makes the next Update a pass, after which the lines are gone. A trigger therefore has one pass
  // in which to see a chat line.
  mManager->mSinceLastPass = 500.0f;
  mManager->Update();
  EXPECT_TRUE(mManager->GetPlayerChatLines(1).empty());
}

struct KDCinematicCase {
  const char* mName;
  // Divides the tick while a cinematic runs: 100 ms at 0.5 advance the clock by 200 ms.
  float mSpeed;
  float mExpectedTick;  ///< clock advance of one 100 ms tick, ms
};

class KDScenarioCinematicTest : public KDScenarioManagerTest, public ::testing::WithParamInterface<KDCinematicCase> {};

TEST_P(KDScenarioCinematicTest, TheCounterStopsUnflaggedEntriesWaitAndTheClockRunsCorrected) {
  const int32_t theWaiting = AddEffect("waits");
  const int32_t theRunning = AddEffect("runs");
  mManager->StartCounter(UWideString("T"), 60, false, false);
  mManager->QueueEffect(theWaiting, 0, 0);
  // The last argument is the flag that lets an entry run during a cinematic. Both entries are due
  // at 0, so this flag alone decides which one runs.
  mManager->QueueEffect(theRunning, 0, 1);
  gCinematicMode = 1;
  gWorld.mGameSpeed = GetParam().mSpeed;
  mManager->Update();
  EXPECT_FLOAT_EQ(mManager->mClock, GetParam().mExpectedTick);
  // The clock moves in a cinematic but the counter does not, so the two drift apart by the
  // cinematic's length.
  EXPECT_EQ(mManager->mCounter->mElapsed, 0u);
  EXPECT_EQ(ExecutedNames(), std::vector<std::string>{"runs"});
  // The unflagged entry is held back, not dropped: it keeps its place in the queue.
  ASSERT_EQ(mManager->mPendingEffects.size(), 1u);
  EXPECT_EQ(mManager->mPendingEffects[0].mEffectIndex, theWaiting);
}

// A start-cinematic step of -1 sets the speed to 0 and lower steps below 0:
// the tick's time then counts undivided instead of without end or backwards.
INSTANTIATE_TEST_SUITE_P(Speeds, KDScenarioCinematicTest,
                         ::testing::Values(KDCinematicCase{"Half", 0.5f, 200.0f},
                                           KDCinematicCase{"Zero", 0.0f, 100.0f},
                                           KDCinematicCase{"Negative", -0.9f, 100.0f}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDScenarioManagerTest, PendingEntriesRunByDueTimeThenQueueOrderAndMissingEffectsNever) {
  const int32_t a = AddEffect("a");
  const int32_t b = AddEffect("b");
  const int32_t c = AddEffect("c");
  // Queued out of order on purpose: c comes first but is due last, and a and b share 200 ms, so
  // the order a, b, c can come only from due time and then queue order.
  mManager->QueueEffect(c, 300, 0);
  mManager->QueueEffect(a, 200, 0);
  // Due at 0 and so ahead of the real effects, which shows that an entry without an effect does
  // not block those behind it.
  mManager->QueueEffect(99, 0, 0);  // no such effect
  mManager->QueueEffect(b, 200, 0);
  mManager->QueueEffect(-5, 0, 0);
  // Three ticks bring the clock to exactly 300 ms, and c, due at 300, has run by then: an entry
  // runs once the clock reaches its due time, not after it.
  Ticks(3);
  EXPECT_EQ(ExecutedNames(), (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_EQ(mManager->mPendingEffects.size(), 2u);  // the missing ones stay and never run
  Ticks(5);
  EXPECT_EQ(mManager->mExecutedEffects.size(), 3u);
  // Due at 200 ms, both ran at the tick that brought the clock to 200.
  EXPECT_EQ(mManager->mExecutedEffects[0].mName.ToUTF8(), "a");
}

TEST_F(KDScenarioManagerTest, ExecutedEffectsAreRecordedForReplayOnlyAfterTheReplay) {
  // A population limit records every run for saved games.
  const int32_t e = AddEffect("e");
  KDSMEffect& theLimit = *mManager->mEffects[static_cast<size_t>(e)];
  theLimit.mCategory = kkdsmePlayer;
  theLimit.mPlayerSubtype = 4;
  theLimit.mTargetPlayers = 7;
  theLimit.mResourceType = 8;
  theLimit.mResourceMode = 0;
  theLimit.mValueText = UWideString("150");
  mManager->QueueEffect(e, 0, 0);
  mManager->RunStartTriggers();
  EXPECT_TRUE(mManager->mAppliedEffects.empty());  // still replaying
  // Stands for a record kept from an earlier run. The replay must execute it without recording it
  // again.
  mManager->mAppliedEffects.emplace_back(new KDSMEffect(UWideString("old"), kkdsmeComputerPlayer));
  mManager->ReplayAppliedEffects();
  EXPECT_EQ(mManager->mReplaying, 0);
  // The replay leaves the pass timer full, so the first Update after it is a trigger pass.
  EXPECT_FLOAT_EQ(mManager->mSinceLastPass, 500.0f);
  EXPECT_EQ(ExecutedNames(), (std::vector<std::string>{"e", "old"}));
  mManager->QueueEffect(e, 0, 0);
  mManager->Update();
  // One record is "old" and the other is this last run of e. Recording during the replay would
  // have made more.
  EXPECT_EQ(mManager->mAppliedEffects.size(), 2u);
}

TEST(KDSMDueTimeTest, DelaysInHundredthsPastTheClockAndTheLargestDueTimeForHugeDelays) {
  EXPECT_EQ(KDSMDueTime(0, 0.0f), 0u);
  // 150 hundredths are 1500 ms, and 250 ms on the clock make 1750. In the next case the clock's
  // fraction is dropped, so 250.9 gives the same.
  EXPECT_EQ(KDSMDueTime(150, 250.0f), 1750u);
  EXPECT_EQ(KDSMDueTime(150, 250.9f), 1750u);
  // 500000000 hundredths are 5000000000 ms, more than 32 bits hold. Wrapping round would give
  // 705032704 and make the effect due far too early, so the result stays at the maximum.
  EXPECT_EQ(KDSMDueTime(500000000u, 0.0f), std::numeric_limits<uint32_t>::max());
  EXPECT_EQ(KDSMDueTime(std::numeric_limits<uint32_t>::max(), 1.0e6f), std::numeric_limits<uint32_t>::max());
}

// Selectors in a world of nature, a human (1), a computer (2), a computer
// that is out (3) and a human that is out after its defeat (4).
struct KDSelectorCase {
  int32_t mCode;
  // Chooses the resolver for conditions. That one also counts player 4, who is out after a defeat,
  // and leaves nature out of its lists; player 3, who is out without a defeat, is listed by
  // neither.
  bool mCondition;
  // Asks for a list cut down to the drawn player instead of the whole set of candidates.
  bool mSingle;
  std::vector<int32_t> mPlayers;  ///< the list, sorted; for drawn codes the candidates
  int32_t mResult;                ///< -2: drawn
  // Numbers taken from the generator. A single candidate costs none (code 1 with player 1), two
  // cost one (code 1 in a condition with players 1 and 4). An extra draw would shift the numbers
  // that come after it.
  int32_t mDraws;
};

class KDSelectorTest : public KDScenarioManagerTest, public ::testing::WithParamInterface<KDSelectorCase> {};

TEST_P(KDSelectorTest, ResolvesListResultAndDraws) {
  MakeWorld({KDSlot::kNature, KDSlot::kHuman, KDSlot::kComputer, KDSlot::kComputer, KDSlot::kHuman});
  Player(3).mHasLeft = 1;
  Player(4).mHasLeft = 1;
  Player(4).mGameOverState = 2;
  const KDSelectorCase& c = GetParam();
  // Starts with a player that does not exist, so a resolver that adds to the list without emptying
  // it first fails even where no player is expected.
  std::vector<int32_t> theList{42};
  const int32_t theResult = c.mCondition ? mManager->ResolveConditionPlayerSelector(c.mCode, theList, c.mSingle)
                                         : mManager->ResolvePlayerSelector(c.mCode, theList, c.mSingle);
  EXPECT_EQ(TakeDraws(), c.mDraws);
  if (c.mResult == -2) {
    // Codes 1 and 2 draw a candidate; 5 and 6 a number in their range,
    // which may be a player that is out.
    if (c.mCode <= 2) {
      EXPECT_NE(std::find(c.mPlayers.begin(), c.mPlayers.end(), theResult), c.mPlayers.end());
    } else {
      // Code 5 outside a condition can also draw nature, hence the lower bound of 0. The result
      // may be 3, which is in no candidate list.
      EXPECT_GE(theResult, c.mCode == 5 && !c.mCondition ? 0 : 1);
      EXPECT_LE(theResult, 4);
    }
    // The list then holds just the drawn number, which for codes 5 and 6 need not be a candidate,
    // so the comparison with mPlayers below must be skipped.
    if (c.mSingle) {
      EXPECT_EQ(theList, std::vector<int32_t>{theResult});
      return;
    }
  } else {
    EXPECT_EQ(theResult, c.mResult);
  }
  std::sort(theList.begin(), theList.end());
  EXPECT_EQ(theList, c.mPlayers);
}

// Codes 3 and 4 list the same players as 1 and 2 but return -1 and draw nothing. Code 0 in a
// condition returns 0 with an empty list, so result and list have to be checked separately.
INSTANTIATE_TEST_SUITE_P(
    Codes, KDSelectorTest,
    ::testing::Values(
        KDSelectorCase{-1, false, false, {}, -1, 0}, KDSelectorCase{-1, true, false, {}, -1, 0},
        KDSelectorCase{-7, false, false, {}, -1, 0}, KDSelectorCase{0, false, false, {0}, 0, 0},
        KDSelectorCase{0, true, false, {}, 0, 0}, KDSelectorCase{1, false, false, {1}, 1, 0},
        KDSelectorCase{1, true, false, {1, 4}, -2, 1}, KDSelectorCase{1, true, true, {1, 4}, -2, 1},
        KDSelectorCase{2, false, false, {2}, 2, 0}, KDSelectorCase{3, false, false, {1}, -1, 0},
        KDSelectorCase{3, true, false, {1, 4}, -1, 0}, KDSelectorCase{4, false, false, {2}, -1, 0},
        KDSelectorCase{5, false, false, {0, 1, 2}, -2, 1}, KDSelectorCase{5, false, true, {0, 1, 2}, -2, 1},
        KDSelectorCase{5, true, false, {1, 2, 4}, -2, 1}, KDSelectorCase{6, false, false, {1, 2}, -2, 1},
        KDSelectorCase{7, false, false, {1}, 1, 0}, KDSelectorCase{8, false, false, {2}, 2, 0},
        KDSelectorCase{9, false, false, {}, -1, 0}, KDSelectorCase{10, false, false, {}, -1, 0},
        KDSelectorCase{10, true, false, {4}, 4, 0}, KDSelectorCase{11, false, false, {}, -1, 0},
        KDSelectorCase{40, true, false, {}, -1, 0},
        // The lowest code a file can hold names no player either.
        KDSelectorCase{std::numeric_limits<int32_t>::min(), false, false, {}, -1, 0},
        KDSelectorCase{std::numeric_limits<int32_t>::min(), true, false, {}, -1, 0}));

// A plain test on the parameterized fixture; this works as long as its body does not call
// GetParam.
TEST_F(KDSelectorTest, DrawnCodesFollowTheSynchronizedGenerator) {
  std::vector<int32_t> theList;
  // Copied before the call, so the twin's next number is the one the manager will draw. A copy
  // made afterwards would be a draw ahead.
  URandom theTwin = mRandom;
  const int32_t theResult = mManager->ResolvePlayerSelector(6, theList, true);
  EXPECT_EQ(theResult, RTSPhysics::RandomIntFromDraw(theTwin.Generate(), 1, 3));
  EXPECT_EQ(theList, std::vector<int32_t>{theResult});
}

struct KDObjectiveStep {
  enum Kind { kAdd, kComplete, kRemove, kSeen } mKind;
  int32_t mPlayer;
  int32_t mNumber;
  // Passed on when an objective is added; the other kinds of step ignore it.
  uint8_t mFlag;
};

TEST_F(KDScenarioManagerTest, ObjectivesStaySortedOncePerNumberAndKeepTheirFlags) {
  // The adds give 2, 5, 9, with the second add of 5 making no new entry; completing 9, seeing 5
  // and removing 2 leave 5 and 9. The last three steps name players without a slot or a number not
  // in the list and must change nothing.
  const std::vector<KDObjectiveStep> theSteps = {
      {KDObjectiveStep::kAdd, 1, 5, 0},      {KDObjectiveStep::kAdd, 1, 2, 1},   {KDObjectiveStep::kAdd, 1, 5, 1},
      {KDObjectiveStep::kAdd, 1, 9, 0},      {KDObjectiveStep::kComplete, 1, 9, 0},
      {KDObjectiveStep::kSeen, 1, 5, 0},     {KDObjectiveStep::kRemove, 1, 2, 0},
      {KDObjectiveStep::kAdd, -1, 1, 0},     {KDObjectiveStep::kAdd, 17, 1, 0}, {KDObjectiveStep::kRemove, 1, 77, 0}};
  for (const KDObjectiveStep& s : theSteps) {
    switch (s.mKind) {
      case KDObjectiveStep::kAdd: mManager->AddPlayerObjective(s.mPlayer, s.mNumber, s.mFlag); break;
      case KDObjectiveStep::kComplete: mManager->CompletePlayerObjective(s.mPlayer, s.mNumber); break;
      case KDObjectiveStep::kRemove: mManager->RemovePlayerObjective(s.mPlayer, s.mNumber); break;
      case KDObjectiveStep::kSeen: mManager->MarkPlayerObjectiveSeen(s.mPlayer, s.mNumber); break;
    }
  }
  const std::vector<KDSMObjective>* theList = mManager->GetPlayerObjectives(1);
  ASSERT_NE(theList, nullptr);
  ASSERT_EQ(theList->size(), 2u);
  EXPECT_EQ((*theList)[0].mNumber, 5);
  EXPECT_EQ((*theList)[0].mNew, 0);  // seen
  EXPECT_EQ((*theList)[0].mDone, 0);
  EXPECT_EQ((*theList)[1].mNumber, 9);
  EXPECT_EQ((*theList)[1].mDone, 1);
  EXPECT_EQ((*theList)[1].mNew, 0);
  EXPECT_EQ(mManager->GetPlayerObjectives(-1), nullptr);
  EXPECT_EQ(mManager->GetPlayerObjectives(17), nullptr);
}

TEST_F(KDScenarioManagerTest, TheDialogEndClearsTheBusyFlagAndASaveMakesAreasRecompute) {
  mManager->mDialogBusy = 1;
  mManager->OnDialogEnded(0);
  EXPECT_EQ(mManager->mDialogBusy, 0);
  // Any ordinary time will do here: it must be replaced by the marker, or the area would go on
  // using the tiles worked out at that time.
  mManager->mAreas[1]->mLastTileTime = 4000;
  mManager->InvalidateAreaTiles();
  EXPECT_EQ(mManager->mAreas[1]->mLastTileTime, KDSMArea::kRecompute);
}

}  // namespace

namespace {

TEST_F(KDScenarioManagerTest, TheEditorsSinglePlayerGameReportsTheSlowestTriggers) {
  AddRepeating(AddEffect("E")).mName = UWideString("first");
  mManager->mSinceLastPass = 500.0f;
  mManager->Update();
  EXPECT_TRUE(mManager->GetTimingReport().empty()) << "timed only in the editor";
  gWorld.mEditorGame = true;
  // The pass above used up the timer, so it has to be filled again for a second pass.
  mManager->mSinceLastPass = 500.0f;
  mManager->Update();
  // Lowered before the checks, so the flag covers just the one Update that is timed.
  gWorld.mEditorGame = false;
  const std::string& theReport = mManager->GetTimingReport();
  // Finding the text at position 0 means that the report starts with it. The measured times differ
  // from run to run, so the checks stop at the fixed words.
  EXPECT_EQ(theReport.rfind("Update was: ", 0), 0u) << theReport;
  EXPECT_NE(theReport.find("     Hot Trigger[0]: first took "), std::string::npos) << theReport;
  EXPECT_NE(theReport.find("     Hot PENDING EFFECT[0]: E took "), std::string::npos) << theReport;
}

}  // namespace
