// Behaviour-script evaluation: handler registration by kind and goal type,
// the trigger result table, the unit's behaviour step with a move in front
// of its order, and the idle re-evaluation interval.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kadrel/units/KDComplexUnitFixture.h"
#include "kadrel/units/KDGoalTestSupport.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/units/KDUnitScriptEvaluation.h"

namespace {

// The test tables: AlwaysTrue (5018) holds, EnemyUnitSpotted (5004) does
// not, TakingLightDamage (5000) does not unless the attack goal's table
// (type 2) answers it, TakingHeavyDamage (5001) is known to no table.
// Actions: Idle 5000, AttackEnemyUnit 2001.
constexpr int32_t kTrue = 5018, kFalse = 5004, kGoal = 5000, kUnknown = 5001;
constexpr int32_t kAttack = 2001;
bool AlwaysTrue(KDUnit*, void*) { return true; }
bool AlwaysFalse(KDUnit*, void*) { return false; }
// A null return means that this table does not know the id, which is different from a known
// condition that answers false: kUnknown gets null, kFalse gets AlwaysFalse.
KDUnitConditionFunction CommonTable(int32_t inID) {
  if (inID == kTrue) return AlwaysTrue;
  if (inID == kFalse || inID == kGoal) return AlwaysFalse;
  return nullptr;
}
// CommonTable answers kGoal with false, so when kGoal holds in a test the answer must have come
// through the attack order.
KDUnitConditionFunction AttackGoalTable(int32_t inID) { return inID == kGoal ? AlwaysTrue : nullptr; }

/// An attack order for the goal tables (type 2).
class AttackGoal : public KDTestGoalBase {
 public:
  AttackGoal() : KDTestGoalBase(kkdugtAttackUnit, 0) {}
  std::unique_ptr<KDUnitGoal> Clone() const override { return std::make_unique<AttackGoal>(*this); }
  // Starting the order sets no action, so a unit found in AttackEnemyUnit got there by a trigger.
  void StartOnUnit(KDComplexUnit*) override {}
};

class KDUnitScriptEvaluationTest : public KDComplexUnitFixture {
 protected:
  void SetUp() override {
    KDComplexUnitFixture::SetUp();
    // The tables are global. They are reset before the two test tables go in, so that no entry set
    // elsewhere can answer a condition; mGoals is indexed by goal type.
    gUnitConditionTables = KDUnitConditionTables{};
    gUnitConditionTables.mCommon = CommonTable;
    gUnitConditionTables.mGoals[kkdugtAttackUnit] = AttackGoalTable;
  }
  // The classes point at action tables inside gUnitScripts, so the base fixture is torn down while
  // those tables still exist, and the scripts are released after it.
  void TearDown() override {
    KDComplexUnitFixture::TearDown();
    KDReleaseUnitScripts();
    gUnitConditionTables = KDUnitConditionTables{};
  }
  /// Parses a script for the class and registers its handlers.
  KDUnitClass* MakeScriptedClass(int32_t inClassID, int32_t inKind, const std::string& inText) {
    KDUnitClass* theClass = MakeClass(inClassID, inKind);
    // The key contains the class id, so each id used in a test gets its own entry. The class keeps
    // a pointer into this entry, which must therefore stay in gUnitScripts as long as the class is
    // in use.
    KDUnitScriptEntry& theEntry = gUnitScripts["probe" + std::to_string(inClassID)];
    // KDFinishUnitScripts takes no arguments and learns of the class through this list, so the
    // class has to be entered before that call.
    theEntry.mClasses.push_back(theClass);
    EXPECT_TRUE(KDParseUnitScriptText(inText, theEntry.mActions));
    KDFinishUnitActionTable(theEntry.mActions);
    theClass->mBehaviorScript = &theEntry.mActions;
    KDFinishUnitScripts();
    return theClass;
  }
  // Builds a trigger without the parser. Handlers are looked up here by condition id, so a script
  // naming the conditions must have been finished first, or the lookup has nothing registered to
  // find.
  static KDUnitTrigger MakeTrigger(std::vector<int32_t> inConditions, bool inAllOf, int32_t inTrue, int32_t inFalse,
                                   KDUnitAction* inTrueAction, KDUnitAction* inFalseAction) {
    KDUnitTrigger theTrigger;
    for (int32_t theID : inConditions) theTrigger.mConditions.push_back({theID, KDGetUnitTriggerHandler(theID)});
    // Exactly one of the two flags is set, also for lists of one condition or none.
    theTrigger.mAllOf = inAllOf ? 1 : 0;
    theTrigger.mAnyOf = inAllOf ? 0 : 1;
    theTrigger.mTrueActionID = inTrue;
    theTrigger.mFalseActionID = inFalse;
    // Both pointers are set even where the id beside them is 0. Evaluate is expected to choose
    // nothing in that case, so the id decides whether an outcome exists, not the pointer.
    theTrigger.mTrueAction = inTrueAction;
    theTrigger.mFalseAction = inFalseAction;
    return theTrigger;
  }
};

struct TriggerCase {
  const char* mName;
  std::vector<int32_t> mConditions;
  bool mAllOf;
  int32_t mTrue;
  int32_t mFalse;
  bool mMoveInFront;  ///< an auto-waypoint move in front of the attack order
  // What Evaluate returns: 0 when no action is chosen, 1 when one is, and 2 when one is and a
  // condition was decided by the order waiting behind the move.
  int32_t mResult;
  int32_t mChosen;    ///< 0: nothing chosen
};

class KDUnitTriggerEvaluate : public KDUnitScriptEvaluationTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(KDUnitTriggerEvaluate, ResultTable) {
  const TriggerCase& theCase = GetParam();
  // Registers conditions 1..4 for kind 5 through a script that names them.
  KDUnitClass* theClass = MakeScriptedClass(
      100, 5, "Idle { anyof(AlwaysTrue,EnemyUnitSpotted,TakingLightDamage,TakingHeavyDamage) true(Idle) }");
  KDComplexUnit* theUnit = MakeUnit(theClass);
  // The attack order goes in first and the move is then pushed before it, so with mMoveInFront the
  // goal condition can be answered only by an order that is not current.
  theUnit->AddGoal(std::make_unique<AttackGoal>(), 0);
  if (theCase.mMoveInFront) {
    theUnit->PushGoalFront(KDTestMove(GE3DPoint{}, {.mAutoWaypoint = 1}), true, 0);
  }
  KDUnitAction theTrueAction(7001), theFalseAction(7002);
  const KDUnitTrigger theTrigger =
      MakeTrigger(theCase.mConditions, theCase.mAllOf, theCase.mTrue, theCase.mFalse, &theTrueAction, &theFalseAction);
  KDUnitAction* theChosen = nullptr;
  EXPECT_EQ(theTrigger.Evaluate(theUnit, theChosen), theCase.mResult);
  EXPECT_EQ(theChosen != nullptr ? theChosen->mActionID : 0, theCase.mChosen);
}

// In AllOfStopsAtFalseKeepsGoalDecision, kGoal holds through the attack order behind the move,
// which marks the result as 2; kFalse then fails the list, so 7002 is chosen and the 2 remains.
// Without the move, as in AllOfTrue, the same goal condition gives 1.
INSTANTIATE_TEST_SUITE_P(
    Table, KDUnitTriggerEvaluate,
    ::testing::Values(TriggerCase{"AnyOfTrue", {kFalse, kTrue}, false, 7001, 7002, false, 1, 7001},
                      TriggerCase{"AnyOfFalse", {kFalse, kUnknown}, false, 7001, 7002, false, 1, 7002},
                      TriggerCase{"OnlyFalseOutcomeAndTrueGivesNothing", {kTrue}, false, 0, 7002, false, 0, 0},
                      TriggerCase{"GoalConditionCurrentGivesOne", {kGoal}, false, 7001, 0, false, 1, 7001},
                      TriggerCase{"GoalConditionBehindMoveGivesTwo", {kGoal}, false, 7001, 0, true, 2, 7001},
                      TriggerCase{"AllOfStopsAtFalseKeepsGoalDecision", {kGoal, kFalse}, true, 7001, 7002, true, 2, 7002},
                      TriggerCase{"AllOfTrue", {kTrue, kGoal}, true, 7001, 7002, false, 1, 7001},
                      TriggerCase{"EmptyAllOfIsTrue", {}, true, 7001, 7002, false, 1, 7001},
                      TriggerCase{"EmptyAnyOfIsFalse", {}, false, 7001, 7002, false, 1, 7002},
                      TriggerCase{"UnknownConditionIsFalse", {kUnknown}, false, 7001, 0, false, 0, 0}),
    [](const ::testing::TestParamInfo<TriggerCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUnitScriptEvaluationTest, KindsWithoutTheirOwnCodeLookUpTheirTwins) {
  // Kinds 15 and 19 register and look up as 5 and 2; a kind never
  // registered finds no handler and its conditions count as false.
  EXPECT_EQ(KDGetUnitClassKindCodes(15), (std::vector<int32_t>{5}));
  EXPECT_EQ(KDGetUnitClassKindCodes(19), (std::vector<int32_t>{2}));
  EXPECT_EQ(KDGetUnitClassKindCodes(25), (std::vector<int32_t>{2, 25}));
  KDUnitClass* theClass = MakeScriptedClass(101, 15, "Idle { AlwaysTrue true(AttackEnemyUnit) }");
  KDComplexUnit* theUnit = MakeUnit(theClass);
  theUnit->SetAction(5000);
  theUnit->UpdateAction(0);
  EXPECT_EQ(theUnit->mActionID, kAttack);
  // Kind 7 borrows the script of class 101 but is not entered in its class list, so no handlers
  // are registered for it. AlwaysTrue then counts as false and the unit stays in Idle.
  KDUnitClass* theStranger = MakeClass(102, 7);
  theStranger->mBehaviorScript = theClass->mBehaviorScript;
  KDComplexUnit* theOther = MakeUnit(theStranger);
  theOther->SetAction(5000);
  theOther->UpdateAction(0);
  EXPECT_EQ(theOther->mActionID, 5000);
}

// One UpdateAction call does it all: the first pass is decided by the attack order behind the
// move, the move is dropped, and the second pass, with the attack order current, sets action 2001.
TEST_F(KDUnitScriptEvaluationTest, MoveInFrontIsDroppedAndTheTriggersRunAgain) {
  KDUnitClass* theClass = MakeScriptedClass(103, 5, "Idle { TakingLightDamage true(AttackEnemyUnit) }");
  KDComplexUnit* theUnit = MakeUnit(theClass);
  theUnit->AddGoal(std::make_unique<AttackGoal>(), 0);
  theUnit->PushGoalFront(KDTestMove(GE3DPoint{}, {.mAutoWaypoint = 1}), true, 0);
  theUnit->SetAction(5000);
  // Without this check the test could pass with the attack order in front from the start.
  ASSERT_EQ(theUnit->mCurrentGoalKind, kkdugtLocation);
  theUnit->UpdateAction(0);
  EXPECT_EQ(theUnit->mCurrentGoalKind, kkdugtAttackUnit);
  EXPECT_EQ(theUnit->mActionID, kAttack);
}

// The check at 1000 sets the next one to 1000 + 350 = 1350. The attack order added afterwards
// makes the condition hold, yet 1100 and 1349 change nothing; 1350 itself is already due.
TEST_F(KDUnitScriptEvaluationTest, IdleIsEvaluatedEvery350Milliseconds) {
  KDUnitClass* theClass = MakeScriptedClass(104, 5, "Idle { TakingLightDamage true(AttackEnemyUnit) }");
  KDComplexUnit* theUnit = MakeUnit(theClass);
  theUnit->SetAction(5000);
  theUnit->UpdateAction(1000);  // nothing fires: the unit has no attack goal
  EXPECT_EQ(theUnit->mNextIdleCheckTime, 1350u);
  theUnit->AddGoal(std::make_unique<AttackGoal>(), 0);
  struct Step {
    uint32_t mNow;
    int32_t mAction;
  };
  for (const Step& theStep : {Step{1100, 5000}, Step{1349, 5000}, Step{1350, kAttack}}) {
    theUnit->UpdateAction(theStep.mNow);
    EXPECT_EQ(theUnit->mActionID, theStep.mAction) << theStep.mNow;
  }
  // An incomplete unit is evaluated only while dying or rotting.
  theUnit->SetAction(5000);
  // Zero makes the idle check due, so the cleared mIsComplete is what keeps the attack trigger
  // from firing. In the UpdateAction call below, 5000 is a time, not the Idle action.
  theUnit->mNextIdleCheckTime = 0;
  theUnit->mIsComplete = 0;
  theUnit->UpdateAction(5000);
  EXPECT_EQ(theUnit->mActionID, 5000);
}

}  // namespace
