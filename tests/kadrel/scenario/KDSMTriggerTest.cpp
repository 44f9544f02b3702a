// Triggers: the condition walk, the delay, the drawn alternative, wrapper
// editing and index renumbering.
#include <gtest/gtest.h>

#include <random>

#include "rts/physics/RTSPhysics.h"
#include "tests/kadrel/scenario/KDScenarioFixture.h"

namespace {

// Evaluates triggers at hand-picked clock times and checks what they leave behind: their own flags
// and times, the manager's queue of pending effects, and the number of random draws used.
// Conditions and effects are added first and get indices; a trigger's wrappers refer to them by
// index and are joined by operators that Evaluate follows. Draw counts stand in for a trace,
// showing which conditions were tested and whether an alternative was picked. The editing,
// index-moving and remapping tests use bare triggers with no manager, since they check only the
// wrapper lists.
class KDSMTriggerTest : public KDScenarioFixture {
 protected:
  /// A condition on player inPlayer's value by code 0 (one draw per test):
  /// every resource is 0, so it holds exactly when inHolds.
  int32_t DrawingCondition(int32_t inPlayer, bool inHolds) {
    KDSMCondition theCondition;
    theCondition.mType = kkdsmcPlayerResource;
    theCondition.mPlayers = 6 + inPlayer;
    theCondition.mValueCode = 0;
    // With this comparison the value 0 passes against threshold 0 and fails against threshold 1,
    // so the threshold alone decides the result. The draw is spent either way, which lets a false
    // condition be counted as tested.
    theCondition.mComparison = 2;
    theCondition.mThreshold = inHolds ? 0 : 1;
    return AddCondition(theCondition);
  }
  // Indices come out in queue order, so comparing with a plain vector checks both which effects
  // were queued and their order.
  std::vector<int32_t> QueuedEffects() const {
    std::vector<int32_t> theEffects;
    for (const KDSMPendingEffect& e : mManager->mPendingEffects) theEffects.push_back(e.mEffectIndex);
    return theEffects;
  }
};

TEST_F(KDSMTriggerTest, ANewTriggerFiresAtItsFirstCheckAndSwitchesOff) {
  KDSMTrigger& theTrigger = AddTrigger();
  theTrigger.Evaluate(*mManager, 0.0f);
  EXPECT_EQ(theTrigger.mFired, 1);
  EXPECT_EQ(theTrigger.mActive, 0);
  // The trigger was given no wrappers here, so this is the index 0 that its initial effect wrapper
  // carries.
  EXPECT_EQ(QueuedEffects(), std::vector<int32_t>{0});
  // The check ran at clock 0, so the initial interval puts the next one at 500.
  EXPECT_FLOAT_EQ(theTrigger.mNextCheck, 500.0f);
  EXPECT_EQ(TakeDraws(), 0);
}

struct KDWalkCase {
  bool a, b, c, mNotC;
  bool mHolds;
  int32_t mTested;  ///< conditions tested, one draw each
};

// Joins the parameter to the trigger fixture, so each row gets its own manager and draw count.
class KDSMTriggerWalkTest : public KDSMTriggerTest, public ::testing::WithParamInterface<KDWalkCase> {};

TEST_P(KDSMTriggerWalkTest, AAndBOrCStopsAtTheFirstTrueGroup) {
  const KDWalkCase& w = GetParam();
  KDSMTrigger& theTrigger = AddTrigger();
  theTrigger.SetConditionWrapper(0, false, DrawingCondition(1, w.a));
  // Setting a joining operator on the last wrapper appends the next one, so this has to come
  // before wrapper 1 is filled in. The same holds for operator 1 and wrapper 2.
  theTrigger.SetConditionOperator(0, kkdsmoAnd);
  theTrigger.SetConditionWrapper(1, false, DrawingCondition(2, w.b));
  theTrigger.SetConditionOperator(1, kkdsmoOr);
  theTrigger.SetConditionWrapper(2, w.mNotC, DrawingCondition(3, w.c));
  theTrigger.SetEffectWrapper(0, 0, AddEffect("E"));
  theTrigger.Evaluate(*mManager, 1000.0f);
  EXPECT_EQ(theTrigger.mFired, w.mHolds ? 1 : 0);
  // Checks the short cuts as well as the result: a walk that tested all three conditions could
  // still fire correctly, but would use too many draws.
  EXPECT_EQ(TakeDraws(), w.mTested);
}

// When A is false, B is skipped and C is tested, giving 2 draws. When A is true and B false, C is
// still needed, giving 3. When both are true the first group decides and C is left alone, again 2.
// The third row holds only because C is negated.
INSTANTIATE_TEST_SUITE_P(Walks, KDSMTriggerWalkTest,
                         ::testing::Values(KDWalkCase{false, true, true, false, true, 2},
                                           KDWalkCase{false, true, false, false, false, 2},
                                           KDWalkCase{false, false, false, true, true, 2},
                                           KDWalkCase{true, false, true, false, true, 3},
                                           KDWalkCase{true, false, false, false, false, 3},
                                           KDWalkCase{true, true, false, false, true, 2},
                                           KDWalkCase{true, true, true, true, true, 2}));

TEST_F(KDSMTriggerTest, TheDelayRestartsAfterAFalseCheckAndClockZeroDoesNotStartIt) {
  // The condition follows trigger 0's active flag.
  KDSMTrigger& theSwitch = AddTrigger();
  KDSMCondition theCondition;
  theCondition.mType = kkdsmcTriggerAttribute;
  theCondition.mTrigger = 0;
  theCondition.mTestActive = 1;
  const int32_t theIndex = AddCondition(theCondition);
  KDSMTrigger& theTrigger = AddTrigger();
  theTrigger.SetConditionWrapper(0, false, theIndex);
  theTrigger.mDelay = 5;
  // With no interval between checks, every step below really evaluates the condition.
  theTrigger.mCheckInterval = 0.0f;
  struct Step {
    float mClock;
    bool mHolds;
    uint32_t mTrueSince;
    bool mFired;
  };
  // A true-since time of 0 means the delay is not running, so a true check at clock 0 cannot start
  // it. The false check at 4000 discards the start at 500, and the next true one starts again at
  // 4500. The delay of 5 is 5000 clock units: 9499 is 4999 after the start and too early, while
  // 9500 fires and clears the time.
  const std::vector<Step> theSteps = {{0.0f, true, 0, false},       {500.0f, true, 500, false},
                                      {3000.0f, true, 500, false},  {4000.0f, false, 0, false},
                                      {4500.0f, true, 4500, false}, {9499.0f, true, 4500, false},
                                      {9500.0f, true, 0, true}};
  for (const Step& s : theSteps) {
    theSwitch.mActive = s.mHolds ? 1 : 0;
    theTrigger.Evaluate(*mManager, s.mClock);
    EXPECT_EQ(theTrigger.mTrueSince, s.mTrueSince) << s.mClock;
    EXPECT_EQ(theTrigger.mFired != 0, s.mFired) << s.mClock;
  }
}

TEST_F(KDSMTriggerTest, OneAlternativeIsDrawnAndNoDrawWithoutOr) {
  const int32_t e1 = AddEffect("E1");
  const int32_t e2 = AddEffect("E2");
  const int32_t e3 = AddEffect("E3");
  KDSMTrigger& theTrigger = AddTrigger();
  theTrigger.SetEffectWrapper(0, 0, e1);
  theTrigger.SetEffectOperator(0, kkdsmoAnd);
  theTrigger.SetEffectWrapper(1, 100, e2);
  // Keeps the trigger active after firing, so the loop below can evaluate the same one again and
  // again.
  theTrigger.mRepeatable = 1;
  theTrigger.mCheckInterval = 0.0f;
  theTrigger.Evaluate(*mManager, 1000.0f);
  EXPECT_EQ(TakeDraws(), 0);
  EXPECT_EQ(QueuedEffects(), (std::vector<int32_t>{e1, e2}));
  // The wrapper's delay of 100 adds 1000 to the clock of 1000, so one delay unit here is ten clock
  // units.
  EXPECT_EQ(mManager->mPendingEffects[1].mDueTime, 2000u);

  // Splits the list into two alternatives: e1 with e2, or e3 alone. Only now is there something to
  // draw.
  theTrigger.SetEffectOperator(1, kkdsmoOr);
  theTrigger.SetEffectWrapper(2, 0, e3);
  int32_t theSeen[2] = {0, 0};
  for (int32_t i = 0; i < 40; ++i) {
    mManager->mPendingEffects.clear();
    // A copy of the generator is advanced instead of the real one, so the pick is known beforehand
    // without using up the draw that Evaluate will make.
    URandom theTwin = mRandom;
    const int32_t thePick = RTSPhysics::RandomIntFromDraw(theTwin.Generate(), 0, 1);
    theTrigger.Evaluate(*mManager, 1000.0f);
    EXPECT_EQ(TakeDraws(), 1);
    EXPECT_EQ(QueuedEffects(), thePick == 0 ? (std::vector<int32_t>{e1, e2}) : std::vector<int32_t>{e3});
    ++theSeen[thePick];
  }
  // Guards against a run in which one alternative never came up and its branch went unchecked.
  EXPECT_GT(theSeen[0], 0);
  EXPECT_GT(theSeen[1], 0);
}

/// Both wrapper lists hold a wrapper, end on operator 0, and hold operators
/// 0..2 only.
template <typename List>
::testing::AssertionResult WellFormed(const List& inList) {
  // Must come first, because calling back() on an empty list is undefined.
  if (inList.empty()) return ::testing::AssertionFailure() << "empty";
  if (inList.back()->mOperator != kkdsmoNone) return ::testing::AssertionFailure() << "last joins nothing";
  for (const auto& w : inList) {
    if (w->mOperator < 0 || w->mOperator > 2) return ::testing::AssertionFailure() << "operator " << w->mOperator;
  }
  return ::testing::AssertionSuccess();
}

TEST(KDSMTriggerEditingTest, RandomEditingKeepsBothWrapperListsWellFormed) {
  // The fixed seed repeats the same edits on each run, so a reported step number can be found
  // again.
  std::mt19937 theRandom(7);
  KDSMTrigger theTrigger;
  for (int32_t theStep = 0; theStep < 3000; ++theStep) {
    const int32_t theSize = theTrigger.GetConditionWrapperCount();
    // Yields -1 up to theSize + inExtra, so indices on both sides of the valid range are tried
    // too. With 3 wrappers and no extra that is -1 to 3, where 3 is one past the last. Insertion
    // passes 1 to reach one further.
    const auto theAny = [&](int32_t inExtra) {
      return static_cast<int32_t>(theRandom() % static_cast<uint32_t>(theSize + inExtra + 2)) - 1;
    };
    const int32_t theEffects = theTrigger.GetEffectWrapperCount();
    const auto theAnyEffect = [&](int32_t inExtra) {
      return static_cast<int32_t>(theRandom() % static_cast<uint32_t>(theEffects + inExtra + 2)) - 1;
    };
    const auto theOperator = static_cast<int32_t>(theRandom() % 3);
    switch (theRandom() % 10) {
      case 0: theTrigger.SetConditionOperator(theAny(0), theOperator); break;
      case 1: theTrigger.InsertConditionWrapper(theAny(1)); break;
      case 2: theTrigger.RemoveConditionWrapper(theAny(0)); break;
      case 3: theTrigger.SwapConditionWrappers(theAny(0), theAny(0)); break;
      case 4: theTrigger.SetEffectOperator(theAnyEffect(0), theOperator); break;
      case 5: theTrigger.InsertEffectWrapper(theAnyEffect(1)); break;
      case 6: theTrigger.RemoveEffectWrapper(theAnyEffect(0)); break;
      case 7: theTrigger.SwapEffectWrappers(theAnyEffect(0), theAnyEffect(0)); break;
      case 8: {
        KDSMTrigger theOther;
        theOther.SetConditionOperator(0, kkdsmoOr);
        theOther.SetEffectOperator(0, kkdsmoAnd);
        theOther.SetEffectOperator(1, kkdsmoOr);
        theTrigger.CopyFrom(theOther);
        // The counts are the source's own, whatever theTrigger held before: copying replaces the
        // lists and does not append. One joining operator grew the conditions from 1 to 2, and two
        // grew the effects from 1 to 3.
        ASSERT_EQ(theTrigger.GetConditionWrapperCount(), 2);
        ASSERT_EQ(theTrigger.GetEffectWrapperCount(), 3);
        break;
      }
      default: theTrigger.SetConditionWrapper(theAny(0), theRandom() % 2 == 0, theAny(0)); break;
    }
    ASSERT_TRUE(WellFormed(theTrigger.mConditionWrappers)) << "step " << theStep;
    ASSERT_TRUE(WellFormed(theTrigger.mEffectWrappers)) << "step " << theStep;
  }
}

TEST(KDSMTriggerEditingTest, RemovingTheLastWrapperClearsTheNewLastOperator) {
  KDSMTrigger theTrigger;
  theTrigger.SetConditionOperator(0, kkdsmoOr);
  theTrigger.SetConditionOperator(1, kkdsmoAnd);
  ASSERT_EQ(theTrigger.GetConditionWrapperCount(), 3);
  theTrigger.RemoveConditionWrapper(2);
  // Wrapper 1 held the And that joined it to the removed wrapper; wrapper 0 still has a successor
  // and keeps its Or.
  EXPECT_EQ(theTrigger.GetConditionWrapper(1)->mOperator, kkdsmoNone);
  EXPECT_EQ(theTrigger.GetConditionWrapper(0)->mOperator, kkdsmoOr);
  EXPECT_EQ(theTrigger.GetConditionWrapper(2), nullptr);
  EXPECT_EQ(theTrigger.GetConditionWrapper(-1), nullptr);
}

// Either a and b are two swapped entries, or b is -1 and entry a was deleted.
struct KDMoveCase {
  int32_t mIndex, a, b, mExpected;
};

class KDSMMoveIndexTest : public ::testing::TestWithParam<KDMoveCase> {};

TEST_P(KDSMMoveIndexTest, SwappedEntriesSwapAndDeletedOnesShiftTheRest) {
  const KDMoveCase& c = GetParam();
  KDSMTrigger theTrigger;
  theTrigger.SetConditionWrapper(0, false, c.mIndex);
  theTrigger.SetEffectWrapper(0, 0, c.mIndex);
  theTrigger.MoveConditionIndex(c.a, c.b);
  theTrigger.MoveEffectIndex(c.a, c.b);
  EXPECT_EQ(theTrigger.GetConditionWrapper(0)->mConditionIndex, c.mExpected);
  EXPECT_EQ(theTrigger.GetEffectWrapper(0)->mEffectIndex, c.mExpected);
}

// Swapping 4 and 6 exchanges those two and leaves 5 alone. Deleting 4 sends a reference to it to
// 0, lowers 7 to 6, and leaves 3 as it was.
INSTANTIATE_TEST_SUITE_P(Moves, KDSMMoveIndexTest,
                         ::testing::Values(KDMoveCase{4, 4, 6, 6}, KDMoveCase{6, 4, 6, 4}, KDMoveCase{5, 4, 6, 5},
                                           KDMoveCase{4, 4, -1, 0}, KDMoveCase{7, 4, -1, 6},
                                           KDMoveCase{3, 4, -1, 3}));

TEST(KDSMRemapTest, MappedIndicesChangeAndUnmappedOnesBecomeZero) {
  KDSMTrigger theTrigger;
  theTrigger.SetConditionOperator(0, kkdsmoAnd);
  theTrigger.SetConditionWrapper(0, false, 3);
  theTrigger.SetConditionWrapper(1, true, 8);
  // Index 3 is in the map and becomes 5, while 8 is absent and falls back to 0. The entry for 4
  // matches no wrapper and has no effect.
  theTrigger.RemapConditionIndices({{3, 5}, {4, 9}});
  EXPECT_EQ(theTrigger.GetConditionWrapper(0)->mConditionIndex, 5);
  EXPECT_EQ(theTrigger.GetConditionWrapper(1)->mConditionIndex, 0);
  // Only the index is reset; the negation stays with the wrapper.
  EXPECT_EQ(theTrigger.GetConditionWrapper(1)->mNot, 1);
}

}  // namespace
