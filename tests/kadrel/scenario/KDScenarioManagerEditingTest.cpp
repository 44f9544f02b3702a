// The scenario editor's operations on the manager's lists: the reference
// invariant under random edits, the guards of every list, names, numbers,
// the automatic tails, sorting, name lists and look-ups, and a saved and
// reloaded edited scenario.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "KDScenarioEditingSupport.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/u/URandom.h"

namespace {

using Op = std::function<void(KDScenarioManager&, int32_t)>;

struct NamedOp {
  // Doubles as the key by which a guard case finds its operation and as the label in failure
  // messages, so it has to be unique in the table.
  const char* mName;
  Op mRun;
};

/// Every editing operation, each given one index.
const std::vector<NamedOp>& AllOps() {
  // Built once and shared by the random walk and the guard cases. The walk picks by position, so
  // adding, removing or reordering entries changes which edits its fixed seed produces. Results of
  // the calls are dropped here; RefusedDeletesReturnFalse looks at return values. NewCameraPath
  // raises negative indices to 0, and the sorts ignore the index.
  static const std::vector<NamedOp> sOps = {
      {"NewTrigger", [](KDScenarioManager& m, int32_t i) { m.NewTrigger(i); }},
      {"NewCondition", [](KDScenarioManager& m, int32_t i) { m.NewCondition(i); }},
      {"NewEffect", [](KDScenarioManager& m, int32_t i) { m.NewEffect(i); }},
      {"NewArea", [](KDScenarioManager& m, int32_t i) { m.NewArea(i); }},
      {"NewObject", [](KDScenarioManager& m, int32_t i) { m.NewObject(i); }},
      {"NewCameraPath", [](KDScenarioManager& m, int32_t i) { m.NewCameraPath(std::max(i, 0)); }},
      {"DuplicateTrigger", [](KDScenarioManager& m, int32_t i) { m.DuplicateTrigger(i); }},
      {"DuplicateCondition", [](KDScenarioManager& m, int32_t i) { m.DuplicateCondition(i); }},
      {"DuplicateEffect", [](KDScenarioManager& m, int32_t i) { m.DuplicateEffect(i); }},
      {"DuplicateArea", [](KDScenarioManager& m, int32_t i) { m.DuplicateArea(i); }},
      {"DuplicateObject", [](KDScenarioManager& m, int32_t i) { m.DuplicateObject(i); }},
      {"DeleteTrigger", [](KDScenarioManager& m, int32_t i) { m.DeleteTrigger(i); }},
      {"DeleteCondition", [](KDScenarioManager& m, int32_t i) { m.DeleteCondition(i); }},
      {"DeleteEffect", [](KDScenarioManager& m, int32_t i) { m.DeleteEffect(i); }},
      {"DeleteArea", [](KDScenarioManager& m, int32_t i) { m.DeleteArea(i); }},
      {"DeleteObject", [](KDScenarioManager& m, int32_t i) { m.DeleteObject(i); }},
      {"DeleteCameraPath", [](KDScenarioManager& m, int32_t i) { m.DeleteCameraPath(i); }},
      {"DeleteCameraUnit", [](KDScenarioManager& m, int32_t i) { m.DeleteCameraUnit(i); }},
      {"MoveTriggerUp", [](KDScenarioManager& m, int32_t i) { m.MoveTriggerUp(i); }},
      {"MoveTriggerDown", [](KDScenarioManager& m, int32_t i) { m.MoveTriggerDown(i); }},
      {"MoveConditionUp", [](KDScenarioManager& m, int32_t i) { m.MoveConditionUp(i); }},
      {"MoveConditionDown", [](KDScenarioManager& m, int32_t i) { m.MoveConditionDown(i); }},
      {"MoveEffectUp", [](KDScenarioManager& m, int32_t i) { m.MoveEffectUp(i); }},
      {"MoveEffectDown", [](KDScenarioManager& m, int32_t i) { m.MoveEffectDown(i); }},
      {"MoveAreaUp", [](KDScenarioManager& m, int32_t i) { m.MoveAreaUp(i); }},
      {"MoveAreaDown", [](KDScenarioManager& m, int32_t i) { m.MoveAreaDown(i); }},
      {"MoveObjectUp", [](KDScenarioManager& m, int32_t i) { m.MoveObjectUp(i); }},
      {"MoveObjectDown", [](KDScenarioManager& m, int32_t i) { m.MoveObjectDown(i); }},
      {"MoveCameraPathUp", [](KDScenarioManager& m, int32_t i) { m.MoveCameraPathUp(i); }},
      {"MoveCameraPathDown", [](KDScenarioManager& m, int32_t i) { m.MoveCameraPathDown(i); }},
      {"MoveCameraUnitUp", [](KDScenarioManager& m, int32_t i) { m.MoveCameraUnitUp(i); }},
      {"MoveCameraUnitDown", [](KDScenarioManager& m, int32_t i) { m.MoveCameraUnitDown(i); }},
      {"MoveObjectiveUp", [](KDScenarioManager& m, int32_t i) { m.MoveObjectiveUp(i); }},
      {"MoveObjectiveDown", [](KDScenarioManager& m, int32_t i) { m.MoveObjectiveDown(i); }},
      {"SortTriggers", [](KDScenarioManager& m, int32_t) { m.SortTriggers(); }},
      {"SortConditions", [](KDScenarioManager& m, int32_t) { m.SortConditions(); }},
      {"SortEffects", [](KDScenarioManager& m, int32_t) { m.SortEffects(); }},
      {"SortAreas", [](KDScenarioManager& m, int32_t) { m.SortAreas(); }},
      {"SortObjects", [](KDScenarioManager& m, int32_t) { m.SortObjects(); }},
      {"SortCameraPaths", [](KDScenarioManager& m, int32_t) { m.SortCameraPaths(); }},
      {"SortCameraUnits", [](KDScenarioManager& m, int32_t) { m.SortCameraUnits(); }},
  };
  return sOps;
}

class KDScenarioEditingTest : public KDScenarioEditingFixture {
 protected:
  /// Every list's order and every reference value: equal before and after
  /// a refused operation.
  std::vector<intptr_t> Fingerprint() const {
    // The result is one flat sequence of numbers, so two calls compare with a single equality. It
    // has to be taken twice from the same manager, because it contains the addresses of the
    // entries.
    const KDScenarioManager& m = *mManager;
    std::vector<intptr_t> f;
    auto theList = [&f](const auto& inList) {
      // The length goes in front of the addresses, so a change of size shows up by itself. The
      // lists own their entries through pointers, so a swap changes the order of addresses even
      // where two entries have equal names and values.
      f.push_back(static_cast<intptr_t>(inList.size()));
      for (const auto& e : inList) f.push_back(reinterpret_cast<intptr_t>(e.get()));
    };
    theList(m.mTriggers);
    theList(m.mConditions);
    theList(m.mEffects);
    theList(m.mObjects);
    theList(m.mAreas);
    theList(m.mCameraPaths);
    for (const auto& t : m.mTriggers) {
      for (const auto& w : t->mConditionWrappers) f.push_back(w->mConditionIndex);
      for (const auto& w : t->mEffectWrappers) f.push_back(w->mEffectIndex);
    }
    for (const auto& c : m.mConditions) f.insert(f.end(), {c->mObject, c->mTrigger});
    // For a camera effect mParam1 is the index of the path it plays, so a path moved without its
    // effect, or the reverse, would show here.
    for (const auto& e : m.mEffects) f.insert(f.end(), {e->mObject, e->mArea, e->mTrigger, e->mParam1, e->mFollowUpEffect});
    for (const auto& p : m.mPendingEffects) f.push_back(p.mEffectIndex);
    for (const int32_t u : m.mCameraUnits) f.push_back(u);
    // The counters catch an operation that takes a number for a new entry and only then refuses to
    // add it.
    f.insert(f.end(), {m.mTriggerCounter, m.mConditionCounter, m.mEffectCounter, m.mObjectCounter, m.mAreaCounter});
    return f;
  }
  std::vector<std::string> Names(const std::vector<UWideString>& inNames) const {
    // Converted to UTF-8 so the lists compare directly with plain string literals and print
    // readably when a test fails.
    std::vector<std::string> theNames;
    for (const UWideString& n : inNames) theNames.push_back(n.ToUTF8());
    return theNames;
  }
};

// Random edits of every kind and index, out of range included: after each,
// every reference names its entry or 0, and the heads and tails hold.
TEST_F(KDScenarioEditingTest, EveryReferenceFollowsItsEntryThroughRandomEdits) {
  Populate();
  // Taken once, before the first edit, and used for the whole walk. The heads are compared by
  // address, so a built-in that was replaced by an equal one at any step would still be noticed.
  const std::vector<const void*> theHeads = KDEditLedger::Heads(M());
  // A generator of its own with a fixed seed: each run makes the same edits, so the step number in
  // a failure message is enough to find the failing edit again. Each step draws three numbers, for
  // operation, range and index; another draw in between would change all that follow.
  URandom theRandom(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 4711);
  const auto& theOps = AllOps();
  for (int theStep = 0; theStep < 500; ++theStep) {
    const NamedOp& theOp = theOps[static_cast<size_t>(theRandom.NextInSeries()) % theOps.size()];
    // Half the indices near the heads, where the short lists are; the rest
    // anywhere up to past the longest list's end.
    const auto theLongest = static_cast<int32_t>(
        std::max({M().mConditions.size(), M().mEffects.size(), M().mTriggers.size(), M().mAreas.size()}));
    // The lists change size as the walk goes on, so the range is worked out anew at each step.
    // With 12 conditions as the longest list it is 15 or 17.
    const int32_t theRange = theRandom.NextInSeries() % 2 == 0 ? 15 : theLongest + 5;
    // The remainder is taken unsigned and made signed before 2 is subtracted, so the index can go
    // below zero. A range of 15 gives -2 to 12, a range of 17 gives -2 to 14, past the end of a
    // list of 12.
    const int32_t theIndex = static_cast<int32_t>(theRandom.NextInSeries() % static_cast<uint32_t>(theRange)) - 2;
    // A new ledger for each step records the state just before the edit, so a problem found by
    // Check belongs to this one operation and not to an earlier one.
    KDEditLedger theLedger(M());
    theOp.mRun(M(), theIndex);
    const auto theProblems = theLedger.Check();
    // Stops at the first bad step, since later edits would start from a broken state. The message
    // is built only on failure, so front() is never called on an empty list.
    ASSERT_TRUE(theProblems.empty()) << "step " << theStep << " " << theOp.mName << "(" << theIndex
                                     << "): " << theProblems.front();
    const auto theShape = KDEditLedger::CheckShape(M(), theHeads);
    ASSERT_TRUE(theShape.empty()) << "step " << theStep << " " << theOp.mName << "(" << theIndex
                                  << "): " << theShape.front();
  }
  // The walk reached every list: it grew and shrank things on the way.
  EXPECT_GT(M().mTriggerCounter, 5);
  EXPECT_GT(M().mObjectCounter, 4);
}

// Refused: nothing at all changes.
struct GuardCase {
  // Must be spelled as in AllOps, where the test looks it up.
  const char* mOp;
  /// The index, from the populated scenario's lists (-1: last, -2: one past).
  std::function<int32_t(const KDScenarioManager&)> mIndex;
};

// The populated manager comes from the first base and the case from the second, so each case
// starts from a fresh scenario.
class KDScenarioEditingGuard : public KDScenarioEditingTest, public ::testing::WithParamInterface<GuardCase> {};

// Gives -1 for an empty list. Adding 1 to the result gives the first index past the end, which the
// cases below use as the smallest index that is too large.
int32_t Last(size_t inSize) { return static_cast<int32_t>(inSize) - 1; }

TEST_P(KDScenarioEditingGuard, RefusedChangesNothing) {
  Populate();
  const auto& theOps = AllOps();
  const auto theOp = std::find_if(theOps.begin(), theOps.end(),
                                  [](const NamedOp& o) { return std::string(o.mName) == GetParam().mOp; });
  // A misspelled operation name fails here instead of reading past the end of the table.
  ASSERT_NE(theOp, theOps.end());
  // The index is worked out only now because the cases are created before any manager exists, and
  // most limits depend on what Populate has put in the lists.
  const int32_t theIndex = GetParam().mIndex(M());
  const auto theBefore = Fingerprint();
  theOp->mRun(M(), theIndex);
  EXPECT_EQ(Fingerprint(), theBefore) << GetParam().mOp << "(" << theIndex << ")";
}

// Triggers have neither built-ins nor a tail, so the limits are the plain ends of the list: 0 and
// 4 for the moves, 5 as one past. NewTrigger is tried only with a negative index, since one that
// is too large is accepted and the trigger goes to the end.
INSTANTIATE_TEST_SUITE_P(
    Triggers, KDScenarioEditingGuard,
    ::testing::Values(GuardCase{"MoveTriggerUp", [](const auto&) { return 0; }},
                      GuardCase{"MoveTriggerDown", [](const auto& m) { return Last(m.mTriggers.size()); }},
                      GuardCase{"MoveTriggerUp", [](const auto& m) { return Last(m.mTriggers.size()) + 1; }},
                      GuardCase{"DeleteTrigger", [](const auto&) { return -1; }},
                      GuardCase{"DeleteTrigger", [](const auto& m) { return Last(m.mTriggers.size()) + 1; }},
                      GuardCase{"DuplicateTrigger", [](const auto& m) { return Last(m.mTriggers.size()) + 1; }},
                      GuardCase{"NewTrigger", [](const auto&) { return -1; }}));

// In the populated scenario the user conditions are 3 to 7, between the built-ins 0 to 2 and the
// object conditions from 8 on. The moves are tried from both sides of both borders: 3 up and 2
// down would swap a built-in with a user condition, 7 down and 8 up would mix a user condition
// into the tail.
INSTANTIATE_TEST_SUITE_P(
    Conditions, KDScenarioEditingGuard,
    ::testing::Values(GuardCase{"MoveConditionUp", [](const auto&) { return 3; }},
                      GuardCase{"MoveConditionUp", [](const auto&) { return 2; }},
                      GuardCase{"MoveConditionDown", [](const auto&) { return 1; }},
                      GuardCase{"MoveConditionDown", [](const auto&) { return 2; }},
                      GuardCase{"MoveConditionDown", [](const auto& m) { return m.GetFirstObjectCondition() - 1; }},
                      GuardCase{"MoveConditionUp", [](const auto& m) { return m.GetFirstObjectCondition(); }},
                      GuardCase{"DeleteCondition", [](const auto&) { return 0; }},
                      GuardCase{"DeleteCondition", [](const auto&) { return 1; }},
                      GuardCase{"DeleteCondition", [](const auto&) { return 2; }},
                      GuardCase{"DeleteCondition", [](const auto& m) { return m.GetFirstObjectCondition(); }},
                      GuardCase{"DeleteCondition", [](const auto& m) { return Last(m.mConditions.size()) + 1; }},
                      GuardCase{"DuplicateCondition", [](const auto&) { return 1; }},
                      GuardCase{"DuplicateCondition", [](const auto& m) { return m.GetFirstObjectCondition(); }},
                      GuardCase{"NewCondition", [](const auto&) { return 2; }},
                      GuardCase{"NewCondition", [](const auto&) { return -1; }}));

// User effects are 1 to 6 here and camera effects 7 to 9. Moves inside the camera tail are refused
// too, such as 7 down or 8 up: the order of these effects has to match the order of the camera
// paths, so it changes only when the paths do.
INSTANTIATE_TEST_SUITE_P(
    Effects, KDScenarioEditingGuard,
    ::testing::Values(GuardCase{"MoveEffectUp", [](const auto&) { return 1; }},
                      GuardCase{"MoveEffectDown", [](const auto&) { return 0; }},
                      GuardCase{"MoveEffectDown", [](const auto& m) { return m.GetFirstCameraEffect() - 1; }},
                      GuardCase{"MoveEffectUp", [](const auto& m) { return m.GetFirstCameraEffect(); }},
                      GuardCase{"MoveEffectDown", [](const auto& m) { return Last(m.mEffects.size()); }},
                      GuardCase{"MoveEffectDown", [](const auto& m) { return m.GetFirstCameraEffect(); }},
                      GuardCase{"MoveEffectUp", [](const auto& m) { return m.GetFirstCameraEffect() + 1; }},
                      GuardCase{"MoveEffectUp", [](const auto& m) { return Last(m.mEffects.size()) + 1; }},
                      GuardCase{"DeleteEffect", [](const auto&) { return 0; }},
                      GuardCase{"DeleteEffect", [](const auto& m) { return m.GetFirstCameraEffect(); }},
                      GuardCase{"DeleteEffect", [](const auto& m) { return Last(m.mEffects.size()) + 1; }},
                      GuardCase{"DuplicateEffect", [](const auto&) { return 0; }},
                      GuardCase{"NewEffect", [](const auto&) { return 0; }}));

// These lists have a head but no automatic tail. Areas start with two built-ins, so 2 is the first
// that may be edited, and objects with one, so 1 is. Moving the first user entry up or the last
// built-in down would break the head.
INSTANTIATE_TEST_SUITE_P(
    AreasObjects, KDScenarioEditingGuard,
    ::testing::Values(GuardCase{"MoveAreaUp", [](const auto&) { return 2; }},
                      GuardCase{"MoveAreaDown", [](const auto&) { return 1; }},
                      GuardCase{"MoveAreaDown", [](const auto& m) { return Last(m.mAreas.size()); }},
                      GuardCase{"DeleteArea", [](const auto&) { return 1; }},
                      GuardCase{"DeleteArea", [](const auto& m) { return Last(m.mAreas.size()) + 1; }},
                      GuardCase{"DuplicateArea", [](const auto&) { return 0; }},
                      GuardCase{"NewArea", [](const auto&) { return 1; }},
                      GuardCase{"MoveObjectUp", [](const auto&) { return 1; }},
                      GuardCase{"MoveObjectDown", [](const auto&) { return 0; }},
                      GuardCase{"MoveObjectDown", [](const auto& m) { return Last(m.mObjects.size()); }},
                      GuardCase{"DeleteObject", [](const auto&) { return 0; }},
                      GuardCase{"DeleteObject", [](const auto& m) { return Last(m.mObjects.size()) + 1; }},
                      GuardCase{"DuplicateObject", [](const auto&) { return 0; }},
                      GuardCase{"NewObject", [](const auto&) { return 0; }}));

// These lists have no built-ins, so index 0 is an ordinary entry that merely has nothing above it.
// The 3 for MoveObjectiveDown is the last of the four objectives made by Populate.
INSTANTIATE_TEST_SUITE_P(
    CameraAndObjectives, KDScenarioEditingGuard,
    ::testing::Values(GuardCase{"MoveCameraPathUp", [](const auto&) { return 0; }},
                      GuardCase{"MoveCameraPathDown", [](const auto& m) { return Last(m.mCameraPaths.size()); }},
                      GuardCase{"DeleteCameraPath", [](const auto& m) { return Last(m.mCameraPaths.size()) + 1; }},
                      GuardCase{"DeleteCameraPath", [](const auto&) { return -1; }},
                      GuardCase{"MoveCameraUnitUp", [](const auto&) { return 0; }},
                      GuardCase{"MoveCameraUnitDown", [](const auto& m) { return Last(m.mCameraUnits.size()); }},
                      GuardCase{"DeleteCameraUnit", [](const auto& m) { return Last(m.mCameraUnits.size()) + 1; }},
                      GuardCase{"MoveObjectiveUp", [](const auto&) { return 0; }},
                      GuardCase{"MoveObjectiveDown", [](const auto&) { return 3; }}));

TEST_F(KDScenarioEditingTest, RefusedDeletesReturnFalse) {
  Populate();
  EXPECT_FALSE(M().DeleteCondition(2));
  EXPECT_FALSE(M().DeleteEffect(0));
  EXPECT_FALSE(M().DeleteArea(1));
  EXPECT_FALSE(M().DeleteObject(0));
  EXPECT_FALSE(M().DeleteTrigger(-1));
  // Three paths exist, so 3 is one past the end.
  EXPECT_FALSE(M().DeleteCameraPath(3));
  EXPECT_EQ(M().NewTrigger(-1), nullptr);
  // The first user condition, right behind the refused built-in 2, shows that the refusals above
  // come from the index and not from a delete that fails throughout.
  EXPECT_TRUE(M().DeleteCondition(3));
}

// Deleting condition 5: wrappers on 5 take condition 0 (always true), those
// on 6 and later one less.
TEST_F(KDScenarioEditingTest, DeletingAConditionRenumbersTheWrappers) {
  // An index past the end puts the entry at the end of the user conditions. The four take 3 to 6,
  // and with no objects there is no tail, so 6 is the last condition.
  for (int i = 0; i < 4; ++i) M().NewCondition(100);
  KDSMTrigger& t = AddTrigger();
  // Two operators join the three wrappers that follow, placed just below, on and just above the
  // deleted index.
  t.SetConditionOperator(0, kkdsmoAnd);
  t.SetConditionOperator(1, kkdsmoAnd);
  t.SetConditionWrapper(0, false, 4);
  t.SetConditionWrapper(1, false, 5);
  t.SetConditionWrapper(2, true, 6);
  ASSERT_TRUE(M().DeleteCondition(5));
  EXPECT_EQ(t.mConditionWrappers[0]->mConditionIndex, 4);
  EXPECT_EQ(t.mConditionWrappers[1]->mConditionIndex, 0);
  EXPECT_EQ(t.mConditionWrappers[2]->mConditionIndex, 5);
}

// Sorting triggers carries the trigger references of conditions and trigger
// effects through the map; equal names keep their order.
TEST_F(KDScenarioEditingTest, SortingTriggersRenumbersTheirReferences) {
  // Indices 0 to 3 hold c, a, b, a. The sort gives a, a, b, c, so the old indices map 0 to 3, 1 to
  // 0, 2 to 2 and 3 to 1.
  for (const char* theName : {"c", "a", "b", "a"}) M().NewTrigger(100)->mName = theName;
  const int32_t theCondition = AddCondition(KDSMCondition());
  M().mConditions[static_cast<size_t>(theCondition)]->mType = kkdsmcTriggerAttribute;
  M().mConditions[static_cast<size_t>(theCondition)]->mTrigger = 0;  // "c"
  const int32_t theEffect = AddEffect("fire");
  M().mEffects[static_cast<size_t>(theEffect)]->mCategory = kkdsmeTrigger;
  M().mEffects[static_cast<size_t>(theEffect)]->mTrigger = 3;  // the second "a"
  // The two triggers named "a" look the same in a name list, so the address is kept to tell which
  // one ends up at index 1.
  const KDSMTrigger* const theSecondA = M().mTriggers[3].get();
  M().SortTriggers();
  std::vector<UWideString> theNames;
  M().ListTriggerNames(theNames);
  EXPECT_EQ(Names(theNames), (std::vector<std::string>{"a", "a", "b", "c"}));
  EXPECT_EQ(M().mTriggers[1].get(), theSecondA);
  EXPECT_EQ(M().mConditions[static_cast<size_t>(theCondition)]->mTrigger, 3);
  EXPECT_EQ(M().mEffects[static_cast<size_t>(theEffect)]->mTrigger, 1);
}

// Names compare by code point (their UTF-8 bytes), not by 16-bit unit:
// U+FFFD sorts before U+1F600, whose first UTF-16 unit is smaller.
TEST_F(KDScenarioEditingTest, SortingComparesCodePoints) {
  // Added in an order that the sort has to change. Expected are U+005A, U+0061, U+00E9, U+FFFD and
  // U+1F600, so the capital Z comes before the small a. Comparing 16-bit units would put the last
  // two the other way round, as U+1F600 begins with 0xD83D.
  for (const char* theName : {"\xF0\x9F\x98\x80", "\xEF\xBF\xBD", "Z", "\xC3\xA9", "a"}) M().NewArea(100)->mName = theName;
  M().SortAreas();
  std::vector<UWideString> theNames;
  M().ListUserAreaNames(theNames);
  EXPECT_EQ(Names(theNames), (std::vector<std::string>{"Z", "a", "\xC3\xA9", "\xEF\xBF\xBD", "\xF0\x9F\x98\x80"}));
}

// A new object gets its object condition at its place in the tail; deleting
// the object deletes that condition and renumbers the wrappers.
TEST_F(KDScenarioEditingTest, ObjectConditionsFollowTheirObjects) {
  M().NewCondition(3);
  KDSMObject* const theFirst = M().NewObject(1);
  KDSMObject* const theLast = M().NewObject(2);
  theFirst->mName = "first";
  theLast->mName = "last";
  // Inserted at 2, so "last" moves from object 2 to 3 and its condition from 5 to 6. The pointers
  // taken earlier stay valid, because the list moves its owning pointers and not the objects.
  KDSMObject* const theMiddle = M().NewObject(2);
  ASSERT_EQ(M().mConditions.size(), 7u);
  EXPECT_EQ(M().GetFirstObjectCondition(), 4);
  EXPECT_EQ(M().mConditions[5]->mObject, 2);
  EXPECT_EQ(M().mConditions[5]->mName.ToUTF8(), "<<Obj> present>");
  EXPECT_EQ(M().mConditions[6]->mObject, 3);
  EXPECT_EQ(M().mObjects[2].get(), theMiddle);
  // Object numbers from the counter, the condition's from its own.
  EXPECT_EQ(theMiddle->mNumber, 3);
  // The user condition took number 1 and the conditions of the first two objects 2 and 3, so this
  // one gets 4 although its object has number 3.
  EXPECT_EQ(M().mConditions[5]->mNumber, 4);

  KDSMTrigger& t = AddTrigger();
  t.SetConditionOperator(0, kkdsmoOr);
  t.SetConditionWrapper(0, false, 5);  // the middle object's
  t.SetConditionWrapper(1, false, 6);  // the last object's
  // Takes condition 5 along. The wrapper on it falls back to condition 0, the one on 6 goes to 5,
  // and the last object's condition now refers to object 2.
  ASSERT_TRUE(M().DeleteObject(2));
  ASSERT_EQ(M().mConditions.size(), 6u);
  EXPECT_EQ(t.mConditionWrappers[0]->mConditionIndex, 0);
  EXPECT_EQ(t.mConditionWrappers[1]->mConditionIndex, 5);
  EXPECT_EQ(M().mConditions[5]->mObject, 2);

  std::vector<UWideString> theNames;
  M().ListConditionNames(theNames);
  // The objects were renamed directly, after their conditions had been made with the default name.
  // The list must still show the present names.
  EXPECT_EQ(theNames[4].ToUTF8(), "<first present>");
  EXPECT_EQ(theNames[5].ToUTF8(), "<last present>");
}

// A new effect asked for inside the camera tail lands at the end of the
// user effects; a copy of a camera effect likewise, still playing its path.
TEST_F(KDScenarioEditingTest, NewAndCopiedEffectsStayOutOfTheCameraTail) {
  // Has to come before the camera paths. AddEffect appends to the raw list, so a later call would
  // put a user effect behind the camera tail.
  AddEffect("user");
  M().NewCameraPath(0);
  M().NewCameraPath(1);
  ASSERT_EQ(M().GetFirstCameraEffect(), 2);
  // Index 3 is the second camera effect. The new effect goes to 2 instead, and the camera effects
  // move to 3 and 4.
  KDSMEffect* const theNew = M().NewEffect(3);
  EXPECT_EQ(M().mEffects[2].get(), theNew);
  // The name uses the counter before it is raised and the serial uses it after, hence 0 and 1. The
  // two camera effects and the one from AddEffect took no number.
  EXPECT_EQ(theNew->mName.ToUTF8(), "<Effect0>");
  EXPECT_EQ(theNew->mSerial, 1);

  // Index 4 is now the effect of path 1. Its copy goes to 3 as a user effect and keeps mParam1 at
  // 1, while the originals move on to 4 and 5.
  KDSMEffect* const theCopy = M().DuplicateEffect(4);
  ASSERT_NE(theCopy, nullptr);
  EXPECT_EQ(M().mEffects[3].get(), theCopy);
  EXPECT_EQ(theCopy->mParam1, 1);
  EXPECT_EQ(M().GetFirstCameraEffect(), 4);
  EXPECT_EQ(M().mEffects[4]->mParam1, 0);
  EXPECT_EQ(M().mEffects[5]->mParam1, 1);
  EXPECT_EQ(theCopy->mSerial, 2);
  std::vector<UWideString> theUser;
  M().ListUserEffectNames(theUser);
  EXPECT_EQ(theUser.size(), 3u);
}

struct CopyNameCase {
  const char* mKind;
  const char* mSource;
  const char* mExpected;
};

class KDScenarioEditingCopyName : public KDScenarioEditingTest,
                                  public ::testing::WithParamInterface<CopyNameCase> {};

TEST_P(KDScenarioEditingCopyName, NamesTheCopy) {
  // Each branch uses the first index open to user entries of its kind: 0 for triggers, 3 for
  // conditions, 1 for effects, 2 for areas and 1 for objects. A lower one would be refused and
  // leave no entry to name. Any kind not listed is treated as an object.
  const std::string theKind = GetParam().mKind;
  UWideString theName;
  if (theKind == "trigger") {
    M().NewTrigger(0)->mName = GetParam().mSource;
    theName = M().DuplicateTrigger(0)->mName;
  } else if (theKind == "condition") {
    M().NewCondition(3)->mName = GetParam().mSource;
    theName = M().DuplicateCondition(3)->mName;
  } else if (theKind == "effect") {
    M().NewEffect(1)->mName = GetParam().mSource;
    theName = M().DuplicateEffect(1)->mName;
  } else if (theKind == "area") {
    M().NewArea(2)->mName = GetParam().mSource;
    theName = M().DuplicateArea(2)->mName;
  } else {
    M().NewObject(1)->mName = GetParam().mSource;
    theName = M().DuplicateObject(1)->mName;
  }
  EXPECT_EQ(theName.ToUTF8(), GetParam().mExpected);
}

// The kinds treat brackets differently. Trigger and area copies get them even if the source has
// none, while condition and effect copies of a plain name stay plain. A lone opening bracket is
// closed for an effect, but an object keeps it as text inside a new pair. The empty pair "<>" also
// counts as text, so the trigger's copy becomes "<<>_X>".
INSTANTIATE_TEST_SUITE_P(
    Kinds, KDScenarioEditingCopyName,
    ::testing::Values(CopyNameCase{"trigger", "<Gate>", "<Gate_X>"}, CopyNameCase{"trigger", "Gate", "<Gate_X>"},
                      CopyNameCase{"area", "Gate", "<Gate_X>"}, CopyNameCase{"condition", "Gate", "Gate_X"},
                      CopyNameCase{"condition", "<Gate>", "<Gate_X>"}, CopyNameCase{"effect", "Gate", "Gate_X"},
                      CopyNameCase{"effect", "<Gate", "<Gate_X>"}, CopyNameCase{"object", "<Gate>", "<Gate_X>"},
                      CopyNameCase{"object", "<Gate", "<<Gate_X>"}, CopyNameCase{"object", "Gate>", "Gate>_X"},
                      CopyNameCase{"trigger", "<>", "<<>_X>"}));

// Numbers and names of new entries and copies; the area counter skips one
// number on a copy.
TEST_F(KDScenarioEditingTest, CountersNumberNewEntriesAndCopies) {
  KDSMTrigger* const theTrigger = M().NewTrigger(0);
  // Named with the counter at 0 and numbered after it went to 1, so name and number of a new entry
  // differ by one.
  EXPECT_EQ(theTrigger->mName.ToUTF8(), "<Trigger0>");
  EXPECT_EQ(theTrigger->mNumber, 1);
  EXPECT_EQ(M().DuplicateTrigger(0)->mNumber, 2);
  EXPECT_EQ(M().mTriggerCounter, 2);
  KDSMArea* const theArea = M().NewArea(2);
  EXPECT_EQ(theArea->mName.ToUTF8(), "<Area0>");
  EXPECT_EQ(theArea->mSerial, 1);
  // The copy gets serial 2 but leaves the counter at 3, so the next new area is named with 3 and
  // no area gets the 2 in its name.
  EXPECT_EQ(M().DuplicateArea(2)->mSerial, 2);
  EXPECT_EQ(M().mAreaCounter, 3);
  // Four areas exist at this point. Index 5 is past the end and is accepted as the end.
  EXPECT_EQ(M().NewArea(5)->mName.ToUTF8(), "<Area3>");
  EXPECT_EQ(M().mAreaCounter, 4);
  KDSMCondition* const theCondition = M().NewCondition(3);
  // This text is not one of those in KDEditTestString, unlike the trigger and area names.
  EXPECT_EQ(theCondition->mName.ToUTF8(), "<Condition0>");
  EXPECT_EQ(M().DuplicateCondition(3)->mNumber, 2);
}

// The name templates come from data: only one number is put in; any other
// conversion stays text.
TEST_F(KDScenarioEditingTest, NameTemplatesFillOnlyTheirNumber) {
  // The first template tests that a width is kept, that a second %d is left alone and that a
  // doubled percent sign becomes one. Any id other than 30540 gets the other template, where an
  // unsupported conversion stands before the number. TearDown removes this source again.
  gScenarioStringSource = [](uint32_t inID) -> UWideString {
    return inID == 30540 ? UWideString("%s T%05d %d %n 100%%") : UWideString("%x%d%s");
  };
  // The counter is set by hand so the number in the name is known: 7 padded to five digits gives
  // 00007.
  M().mTriggerCounter = 7;
  EXPECT_EQ(M().NewTrigger(0)->mName.ToUTF8(), "%s T00007 %d %n 100%");
  M().mAreaCounter = 3;
  EXPECT_EQ(M().NewArea(2)->mName.ToUTF8(), "%x3%s");
}

// Deleting a camera path deletes its camera effect; the later camera
// effects play one path lower and are named after it again.
TEST_F(KDScenarioEditingTest, DeletingACameraPathShiftsTheLaterEffects) {
  for (int i = 0; i < 3; ++i) M().NewCameraPath(i);
  // Changed after the path's effect was made and named, so the new name can only appear if the
  // delete names the effect again.
  M().mCameraPaths[2]->mName = "last";
  M().mCameraPaths[2]->mDuration = 250;
  const KDSMEffect* const theLastEffect = M().mEffects[3].get();
  KDSMTrigger& t = AddTrigger();
  // Effect 2 plays path 1, the one to be deleted, so this wrapper has to fall back to effect 0.
  t.SetEffectWrapper(0, 0, 2);
  ASSERT_TRUE(M().DeleteCameraPath(1));
  ASSERT_EQ(M().mEffects.size(), 3u);
  // The same effect object, moved from index 3 to 2, now plays path 1 instead of 2. Its name shows
  // the duration divided by 100, so 250 reads 2.50.
  EXPECT_EQ(M().mEffects[2].get(), theLastEffect);
  EXPECT_EQ(theLastEffect->mParam1, 1);
  EXPECT_EQ(theLastEffect->mName.ToUTF8(), "last<2.50>");
  EXPECT_EQ(t.mEffectWrappers[0]->mEffectIndex, 0);
  EXPECT_EQ(M().mShowCameraUnits, 1);
}

// Moved and sorted paths take their effects along, renamed by sound or by
// duration.
TEST_F(KDScenarioEditingTest, MovedAndSortedCameraPathsRenameTheirEffects) {
  for (int i = 0; i < 3; ++i) M().NewCameraPath(i);
  M().mCameraPaths[0]->mName = "c";
  M().mCameraPaths[1]->mName = "a";
  M().mCameraPaths[1]->mHasSound = 1;
  M().mCameraPaths[1]->mSound = "wind";
  M().mCameraPaths[2]->mName = "b";
  M().mCameraPaths[2]->mDuration = 1234;
  // The paths become a, c, b. Path "a" has a sound, which its effect's name shows in place of the
  // duration; "c" still has the duration it was created with, shown as 5.00.
  M().MoveCameraPathDown(0);
  EXPECT_EQ(M().mCameraPaths[1]->mName.ToUTF8(), "c");
  EXPECT_EQ(M().mEffects[1]->mName.ToUTF8(), "a<wind>");
  EXPECT_EQ(M().mEffects[2]->mName.ToUTF8(), "c<5.00>");
  M().SortCameraPaths();
  std::vector<UWideString> theNames;
  M().ListEffectNames(theNames);
  // The built-in effect stays in front under its name from the string table, and the camera
  // effects follow in the order of the sorted paths.
  EXPECT_EQ(Names(theNames), (std::vector<std::string>{"#13005", "a<wind>", "b<12.34>", "c<5.00>"}));
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(M().mEffects[static_cast<size_t>(1 + i)]->mParam1, i);
}

// Moving objective n switches the objective effects' selectors n + 2.
TEST_F(KDScenarioEditingTest, ObjectiveMovesSwitchTheSelectors) {
  M().mDescription.mObjectives.resize(3);
  M().mDescription.mObjectives[0].mName = "zero";
  M().mDescription.mObjectives[1].mName = "one";
  std::vector<KDSMEffect*> theEffects;
  // Selector 1 stands for no single objective under the n + 2 rule, while 2, 3 and 4 stand for
  // objectives 0, 1 and 2. Moving objective 0 down must therefore exchange 2 and 3 and leave 1
  // alone.
  for (const int32_t theSelector : {1, 2, 3, 4}) {
    KDSMEffect* const e = M().mEffects[static_cast<size_t>(AddEffect("o"))].get();
    e->mCategory = kkdsmePlayer;
    e->mPlayerSubtype = 11;
    e->mObjectiveSelector = theSelector;
    // Keeping the pointer across later AddEffect calls works because the list owns its effects
    // through pointers, so growing it does not move them.
    theEffects.push_back(e);
  }
  theEffects[3]->mPlayerSubtype = 10;  // not an objective effect: untouched
  M().MoveObjectiveDown(0);
  EXPECT_EQ(M().GetObjective(1)->mName.ToUTF8(), "zero");
  EXPECT_EQ(theEffects[0]->mObjectiveSelector, 1);
  EXPECT_EQ(theEffects[1]->mObjectiveSelector, 3);
  EXPECT_EQ(theEffects[2]->mObjectiveSelector, 2);
  EXPECT_EQ(theEffects[3]->mObjectiveSelector, 4);
  // Index 0 now holds the objective that was called "one", and its text is replaced.
  M().SetObjectiveText("first", 0);
  EXPECT_EQ(M().GetObjective(0)->mName.ToUTF8(), "first");
  EXPECT_EQ(M().GetObjective(3), nullptr);
}

// Queued entries follow their effects through a swap and a delete.
TEST_F(KDScenarioEditingTest, PendingEntriesFollowSwapsAndDeletes) {
  const int32_t a = AddEffect("a");
  const int32_t b = AddEffect("b");
  const int32_t c = AddEffect("c");
  M().QueueEffect(a, 10, 0);
  M().QueueEffect(b, 20, 0);
  M().QueueEffect(c, 30, 0);
  // The effects are now b, a, c at 1 to 3, so the queued indices change from 1, 2, 3 to 2, 1, 3.
  // From here on the variables a and b no longer give the positions of their effects.
  M().MoveEffectDown(a);  // a and b change places
  EXPECT_EQ(M().GetPendingEffect(0)->mName.ToUTF8(), "a");
  EXPECT_EQ(M().GetPendingEffect(1)->mName.ToUTF8(), "b");
  // The entry queued for b goes with it, and those for a and c drop to 1 and 2. The order of the
  // queue does not change.
  ASSERT_TRUE(M().DeleteEffect(1));  // b
  ASSERT_EQ(M().mPendingEffects.size(), 2u);
  EXPECT_EQ(M().GetPendingEffect(0)->mName.ToUTF8(), "a");
  EXPECT_EQ(M().GetPendingEffect(1)->mName.ToUTF8(), "c");
}

TEST_F(KDScenarioEditingTest, NameListsWithAndWithoutNumbers) {
  M().NewTrigger(0)->mName = "t";
  M().NewObject(1)->mName = "o";
  M().NewArea(2);
  M().mCameraUnits = {12345};
  std::vector<UWideString> theTriggers;
  std::vector<UWideString> theObjects;
  std::vector<UWideString> theAreas;
  std::vector<UWideString> theUnits;
  M().ListTriggerNames(theTriggers);
  M().ListUserObjectNames(theObjects);
  M().ListCameraUnitNames(theUnits);
  EXPECT_EQ(Names(theTriggers), (std::vector<std::string>{"t"}));
  // No unit in the fixture's world has this id, so the list shows a placeholder and still has one
  // line for each camera unit.
  EXPECT_EQ(Names(theUnits), (std::vector<std::string>{"Bad Camera"}));
  M().mShowNumbers = 1;
  // Emptied before they are used again, so the checks below see the names from the second call
  // alone.
  theTriggers.clear();
  theObjects.clear();
  M().ListTriggerNames(theTriggers);
  M().ListUserObjectNames(theObjects);
  M().ListAreaNames(theAreas);
  EXPECT_EQ(Names(theTriggers), (std::vector<std::string>{"[1]t"}));
  EXPECT_EQ(Names(theObjects), (std::vector<std::string>{"[1]o"}));
  // The number in brackets is the entry's own number and not its index: both built-in areas show
  // 0, and the first user area shows 1 although it is at index 2.
  EXPECT_EQ(Names(theAreas), (std::vector<std::string>{"[0]#13006", "[0]#13007", "[1]<Area0>"}));
}

TEST_F(KDScenarioEditingTest, LookUps) {
  AddEffect("plain");
  M().NewCameraPath(0);
  KDSMCondition theStranger;
  // An unknown condition gives 0, the same answer as for the first built-in, so the result cannot
  // tell the two apart. An unknown area gives -1.
  EXPECT_EQ(M().GetConditionIndex(&theStranger), 0);
  EXPECT_EQ(M().GetConditionIndex(M().mConditions[2].get()), 2);
  KDSMArea theArea;
  EXPECT_EQ(M().GetAreaIndex(&theArea), -1);
  EXPECT_EQ(M().GetObjectIndex(M().mObjects[0].get()), 0);
  EXPECT_EQ(M().CountViewEffects(3), 1);
  // The effects are the built-in, "plain" and the camera effect, and only the last is a view
  // effect. Asking for a second one gives 3, the size of the list.
  EXPECT_EQ(M().GetViewEffectIndex(0), 2);
  EXPECT_EQ(M().GetViewEffectIndex(1), 3);
  std::vector<UWideString> theViews;
  M().ListViewEffectNames(theViews);
  EXPECT_EQ(theViews.size(), 1u);
}

// A replaced unit's id is replaced in every object's list, camera units and
// paths included.
TEST_F(KDScenarioEditingTest, ReplacedUnitIdsReachEveryList) {
  // The id appears twice in this list, and both places must change, not just the first. The second
  // object has no match and must stay as it is.
  M().NewObject(1)->mUnitIds = {5, 7, 5};
  M().NewObject(2)->mUnitIds = {8};
  M().NewCameraPath(0)->mUnitIDs = {5, 9};
  // Camera units are stored as signed numbers, unlike the other id lists, so the replacement has
  // to reach them across the type difference.
  M().mCameraUnits = {5, 6};
  M().ReplaceUnitId(5, 50);
  EXPECT_EQ(M().mObjects[1]->mUnitIds, (std::vector<uint32_t>{50, 7, 50}));
  EXPECT_EQ(M().mObjects[2]->mUnitIds, (std::vector<uint32_t>{8}));
  EXPECT_EQ(M().mCameraPaths[0]->mUnitIDs, (std::vector<uint32_t>{50, 9}));
  EXPECT_EQ(M().mCameraUnits, (std::vector<int32_t>{50, 6}));
}

// The edited scenario saved through the file section and read back keeps
// every reference: what the played half sees is what the editor made.
TEST_F(KDScenarioEditingTest, EditedScenarioSurvivesTheFileSection) {
  Populate();
  // Edits of several kinds before saving, so the references written are ones that have already
  // been renumbered by inserts, copies, moves, a sort and deletes.
  M().NewTrigger(2);
  M().DuplicateEffect(3);
  M().DuplicateObject(2);
  M().MoveEffectUp(4);
  M().SortTriggers();
  ASSERT_TRUE(M().DeleteArea(5));
  ASSERT_TRUE(M().DeleteCondition(4));
  ASSERT_TRUE(M().DeleteCameraPath(1));
  FSMemoryFile theFile;
  ASSERT_EQ(M().Persist(2, 25, theFile), keseOK);
  KDScenarioManager theRead;
  FSMemoryFile theIn(theFile.GetBytes().data(), static_cast<uint32_t>(theFile.GetBytes().size()));
  ASSERT_EQ(theRead.Restore(2, 25, theIn), keseOK);
  // Sizes are checked with ASSERT because the loops below use one index for both managers and
  // would run past a shorter list.
  ASSERT_EQ(theRead.mTriggers.size(), M().mTriggers.size());
  ASSERT_EQ(theRead.mConditions.size(), M().mConditions.size());
  ASSERT_EQ(theRead.mEffects.size(), M().mEffects.size());
  for (size_t i = 0; i < M().mTriggers.size(); ++i) {
    EXPECT_EQ(theRead.mTriggers[i]->mName, M().mTriggers[i]->mName);
    for (size_t w = 0; w < M().mTriggers[i]->mConditionWrappers.size(); ++w) {
      EXPECT_EQ(theRead.mTriggers[i]->mConditionWrappers[w]->mConditionIndex,
                M().mTriggers[i]->mConditionWrappers[w]->mConditionIndex);
    }
  }
  // Starts behind the three built-in conditions, as the effect loop below starts behind its single
  // built-in.
  for (size_t i = 3; i < M().mConditions.size(); ++i) EXPECT_EQ(theRead.mConditions[i]->mName, M().mConditions[i]->mName);
  for (size_t i = 1; i < M().mEffects.size(); ++i) {
    const KDSMEffect& a = *theRead.mEffects[i];
    const KDSMEffect& b = *M().mEffects[i];
    EXPECT_EQ(a.mName, b.mName) << i;
    // Compared as one tuple, so a failure shows all six values of both effects together.
    EXPECT_EQ(std::make_tuple(a.mArea, a.mZoneArea, a.mObject, a.mDestinationObject, a.mTrigger, a.mParam1),
              std::make_tuple(b.mArea, b.mZoneArea, b.mObject, b.mDestinationObject, b.mTrigger, b.mParam1))
        << i;
    EXPECT_EQ(a.mQuestionAnswers, b.mQuestionAnswers) << i;
    EXPECT_EQ(a.mGroupObjects, b.mGroupObjects) << i;
  }
  // The heads are taken from the manager that was read, since they are addresses and those of the
  // saved manager could never match.
  EXPECT_TRUE(KDEditLedger::CheckShape(theRead, KDEditLedger::Heads(theRead)).empty());
}

}  // namespace
