// The move-to-location and heal goals: the start action, facing, the
// attack-move and patrol flags, equivalence, moving into attack range,
// records across versions, dump lines and checksum; healing timing, its
// limits, the heal record, the healee's references and the heal conditions.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDComplexUnitFixture.h"
#include "kadrel/units/KDGoalTestSupport.h"
#include "kadrel/units/KDUnitScript.h"

namespace {
// Puts goals on units from the shared fixture, or calls them directly, and compares what they
// leave behind: actions, fields, queue order, bytes and reference counts. Conditions are looked up
// by number through Ask, which hands the unit and the goal to the function found. ProbeAttack and
// OtherGoal are queued behind a real move so that a test decides what the move finds there. The
// heal fixture builds on the location fixture, so both use one action table and one teardown,
// which empties the goal queues before the units go. Most checks run over a table of cases, with a
// trace naming the case that failed.
constexpr uint32_t kkdMajor = 2, kkdMinor = 25;
constexpr int32_t kLand = 5, kAirplane = 3;

/// An attack order (type 2) at a point whose conditions answer as set.
class ProbeAttack : public KDTestGoalBase {
 public:
  explicit ProbeAttack(GE3DPoint inTarget) : KDTestGoalBase(kkdugtAttackUnit, 0), mTarget(inTarget) {}
  // The copy takes the target only. Its mAnswers starts at 0, so a clone answers no to the three
  // conditions below until the test sets it.
  std::unique_ptr<KDUnitGoal> Clone() const override { return std::make_unique<ProbeAttack>(mTarget); }
  void GetTargetPoint(GE3DPoint& outPoint) const override { outPoint = mTarget; }
  // The three numbers map to the masks 1, 2 and 4 of mAnswers. Other numbers go to the base goal,
  // so an unexpected question is not answered here.
  KDUnitConditionFunction GetConditionTest(int32_t inConditionID) const override {
    switch (inConditionID) {
      case 2065: return &Answer<1>;
      case 2003: return &Answer<2>;
      case 2034: return &Answer<4>;
      default: return KDUnitGoal::GetConditionTest(inConditionID);
    }
  }
  // kBit is a mask and not a bit index: Answer<4> reads bit 2.
  template <uint32_t kBit>
  static bool Answer(KDUnit*, void* inGoal) {
    // The pointer came from a KDUnitGoal* (see Ask), so it must go back to that type before the
    // step down to ProbeAttack. A direct cast from void* would rely on both having the same
    // address.
    return (static_cast<ProbeAttack*>(static_cast<KDUnitGoal*>(inGoal))->mAnswers & kBit) != 0;
  }
  GE3DPoint mTarget;
  uint32_t mAnswers = 0;  ///< bit 0 reposition, 1 target destroyed, 2 target left its tile
};

/// A goal of another kind (gather) that ends the walk of condition 8014.
class OtherGoal : public KDTestGoalBase {
 public:
  OtherGoal() : KDTestGoalBase(kkdugtGather, 0) {}
  std::unique_ptr<KDUnitGoal> Clone() const override { return std::make_unique<OtherGoal>(); }
};

// Builds a turn about the z axis with the position in row 3. A heading of 0 gives the rows (1, 0)
// and (0, 1); a quarter turn gives (0, 1) and (-1, 0). The cells not written here stay as the
// matrix constructor leaves them.
UMMatrix HeadingAt(float inHeading, float inX, float inY) {
  UMMatrix theMatrix;
  theMatrix(0, 0) = std::cos(inHeading);
  theMatrix(0, 1) = std::sin(inHeading);
  theMatrix(1, 0) = -std::sin(inHeading);
  theMatrix(1, 1) = std::cos(inHeading);
  theMatrix(3, 0) = inX;
  theMatrix(3, 1) = inY;
  return theMatrix;
}

// An unknown number is reported as a failure and answers false, so a missing table entry does not
// crash the test. The goal is passed as a KDUnitGoal*, the type that a condition function must
// cast the void pointer back to.
bool Ask(const KDUnitGoal& inGoal, int32_t inConditionID, KDComplexUnit* inUnit) {
  const KDUnitConditionFunction theTest = inGoal.GetConditionTest(inConditionID);
  EXPECT_NE(theTest, nullptr) << inConditionID;
  return theTest != nullptr && theTest(inUnit, const_cast<KDUnitGoal*>(&inGoal));
}

class KDUGLocationTest : public KDComplexUnitFixture {
 protected:
  void SetUp() override {
    KDComplexUnitFixture::SetUp();
    // The goals under test start actions by number, and these are the ones the script can supply.
    // A test that expects another action needs its number added here.
    for (int32_t theAction : {1008, 5000, 8000, 9006, 16001, 16002}) {
      mActions[theAction] = std::make_unique<KDUnitAction>(theAction);
    }
  }
  void TearDown() override {
    for (KDComplexUnit* theUnit : mUnits) {
      // The equivalence test leaves group pointers that were never real groups and whose storage
      // has ended by now. They are dropped before anything in the cleanup could follow them.
      theUnit->mActiveGroup = nullptr;
      // Goals can hold references to other units, so the queues are emptied while the units still
      // exist, before the base teardown.
      theUnit->ClearGoals(0);
    }
    // The last case of the healing table leaves the cinematic flag on, and the world outlives the
    // test.
    gWorld.mCinematic = false;
    KDComplexUnitFixture::TearDown();
  }
  /// A class whose script knows the actions the goals start.
  KDUnitClass* MakeActingClass(int32_t inClassID, int32_t inKind) {
    KDUnitClass* theClass = MakeClass(inClassID, inKind);
    // The class only points at the fixture's table, so the classes made here share one set of
    // actions.
    theClass->mBehaviorScript = &mActions;
    return theClass;
  }
  KDUnitClassUpgrade& UpgradeOf(const KDComplexUnit* inUnit) { return *inUnit->mClassUpgrade; }

  KDUnitActionTable mActions;
};

// The unit stands at (4, 6, 0) and the goal is started by hand. Being elsewhere gives 8000; being
// there gives 9006 with should-face and 5000 without it, except that a patrol point and an
// airplane get 8000 even there. Holding ends only for an attack move to another place: the last
// two cases also start 8000 but keep 999.
TEST_F(KDUGLocationTest, StartActionByPlaceFacingPatrolAndKind) {
  struct Case {
    const char* mName;
    int32_t mKind;
    GE3DPoint mPoint;
    KDTestMoveFlags mFlags;
    int32_t mAction;
    uint32_t mHoldUntil;
  };
  const GE3DPoint theHere{4.0f, 6.0f, 0.0f};
  const Case theCases[] = {
      {"elsewhere, attack move: stops holding", kLand, GE3DPoint{9.0f, 6.0f, 0.0f}, {}, 8000, 0},
      {"elsewhere, plain move: keeps holding", kLand, GE3DPoint{9.0f, 6.0f, 0.0f}, {.mForcedMove = 1}, 8000, 999},
      {"only the height differs", kLand, GE3DPoint{4.0f, 6.0f, 0.5f}, {.mForcedMove = 1}, 8000, 999},
      {"there, facing", kLand, theHere, {.mShouldFace = 1}, 9006, 999},
      {"there, no facing", kLand, theHere, {}, 5000, 999},
      {"there, a patrol point", kLand, theHere, {.mShouldFace = 1, .mPatrol = 1}, 8000, 999},
      {"an airplane there", kAirplane, theHere, {.mShouldFace = 1}, 8000, 999},
  };
  // The kind belongs to the class, so each case gets a class of its own under a fresh id.
  int32_t theClassID = 300;
  for (const Case& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    KDComplexUnit* theUnit = MakeUnit(MakeActingClass(theClassID++, theCase.mKind), theHere.x, theHere.y);
    // 999 is a marker: afterwards it is either untouched or has been set to 0.
    theUnit->mHoldUntilTime = 999;
    // The goal is the unit's order; a unit that cannot move plans no route,
    // so the action the goal starts stays for the test to see.
    UpgradeOf(theUnit).mSpeed = 0.0f;
    theUnit->AddGoal(KDTestMove(theCase.mPoint, theCase.mFlags), 0);
    theUnit->mCurrentGoal->StartOnUnit(theUnit);
    EXPECT_EQ(theUnit->GetActionID(), theCase.mAction);
    EXPECT_EQ(theUnit->mHoldUntilTime, theCase.mHoldUntil);
  }
}

TEST_F(KDUGLocationTest, FacingWithinOneDegreeAcrossTheWrap) {
  struct Case {
    float mHeading;
    float mYaw;
    bool mFacing;
  };
  // One degree is about 0.01745 radians, so 0.017 passes and 0.0175 does not. The difference is
  // taken around the circle: -3.1 and 3.1 lie 6.2 apart as plain numbers, but 2 pi - 6.2 leaves
  // 0.083. The third case differs by 6.2732 as plain numbers and still passes.
  const Case theCases[] = {
      {-3.1f, 3.1f, false},                       // 0.083 apart after the wrap
      {3.1f, 3.11f, true},
      {3.1365926f, -3.1365926f, true},            // 0.0100 apart across pi
      {0.5f, 0.52f, false},
      {0.0f, 0.017f, true},
      {0.0f, -0.0175f, false},
  };
  KDComplexUnit* theUnit = MakeUnit(MakeClass(310, kLand));
  for (const Case& theCase : theCases) {
    SCOPED_TRACE(testing::Message() << theCase.mHeading << " against " << theCase.mYaw);
    theUnit->mModelTransformation = HeadingAt(theCase.mHeading, 0.0f, 0.0f);
    EXPECT_EQ(KDUGLocation::IsFacingYaw(*theUnit, theCase.mYaw), theCase.mFacing);
    auto theGoal = KDTestMove(GE3DPoint{}, {.mShouldFace = 1, .mYaw = theCase.mYaw});
    // With should-face set, condition 9015 must give the same answer as the static function for
    // the same yaw.
    EXPECT_EQ(Ask(*theGoal, 9015, theUnit), theCase.mFacing);
    // Without should-face the facing is complete at once.
    auto theFree = KDTestMove(GE3DPoint{}, {.mYaw = theCase.mYaw});
    EXPECT_TRUE(Ask(*theFree, 9015, theUnit));
  }
}

// Condition 9014 answers true when no turn is required. A lone should-face goal requires one; once
// another goal stands behind it the answer changes, although the goal itself has not.
TEST_F(KDUGLocationTest, FacingIsRequiredOnlyOfTheLastShouldFaceGoal) {
  KDComplexUnit* theUnit = MakeUnit(MakeClass(311, kLand));
  theUnit->AddGoal(KDTestMove(GE3DPoint{}, {.mShouldFace = 1}), 0);
  // This refers to the goal inside the queue, so it must not be used after ClearGoals below. The
  // last check uses a goal that was never queued.
  const KDUnitGoal& theGoal = *theUnit->GetFrontGoal(0);
  EXPECT_FALSE(Ask(theGoal, 9014, theUnit));
  theUnit->AddGoal(KDTestMove(GE3DPoint{1.0f, 0.0f, 0.0f}), 0);
  EXPECT_TRUE(Ask(theGoal, 9014, theUnit));
  auto theFree = KDTestMove(GE3DPoint{});
  theUnit->ClearGoals(0);
  EXPECT_TRUE(Ask(*theFree, 9014, theUnit));
}

TEST_F(KDUGLocationTest, EquivalenceByGroupOrPoint) {
  // The groups are only compared by address, so two distinct local integers serve as two groups.
  // Nothing may read through these pointers.
  int theGroupA = 0, theGroupB = 0;
  KDActiveGroup* const kA = reinterpret_cast<KDActiveGroup*>(&theGroupA);
  KDActiveGroup* const kB = reinterpret_cast<KDActiveGroup*>(&theGroupB);
  struct Case {
    const char* mName;
    bool mSameUnit;
    KDActiveGroup* mGroup;
    KDActiveGroup* mOtherGroup;
    GE3DPoint mOtherPoint;
    bool mHeal;
    bool mEquivalent;
  };
  const GE3DPoint thePoint{5.0f, 5.0f, 0.0f};
  // For one unit with itself the points decide, even inside a group. For two units a common group
  // is enough and the points do not matter; without groups the points decide, down to a height
  // difference of 0.1. Different groups, or a group on one side only, are never equivalent here.
  const Case theCases[] = {
      {"two units without groups, one point", false, nullptr, nullptr, thePoint, false, true},
      {"two units without groups, two points", false, nullptr, nullptr, GE3DPoint{5.0f, 5.0f, 0.1f}, false, false},
      {"two groups, one point", false, kA, kB, thePoint, false, false},
      {"one group, two points", false, kA, kA, GE3DPoint{9.0f, 1.0f, 0.0f}, false, true},
      {"one unit in a group, one without", false, kA, nullptr, thePoint, false, false},
      {"the same unit in a group, two points", true, kA, kA, GE3DPoint{9.0f, 1.0f, 0.0f}, false, false},
      {"the same unit, one point", true, kA, kA, thePoint, false, true},
      {"another goal kind", false, nullptr, nullptr, thePoint, true, false},
  };
  KDUnitClass* theClass = MakeClass(312, kLand);
  KDComplexUnit* theUnit = MakeUnit(theClass, 5.0f, 5.0f);
  KDComplexUnit* theOtherUnit = MakeUnit(theClass);
  for (const Case& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    KDComplexUnit* theOther = theCase.mSameUnit ? theUnit : theOtherUnit;
    // When both are the same unit the second assignment overwrites the first, so the same-unit
    // cases give the same group twice.
    theUnit->mActiveGroup = theCase.mGroup;
    theOther->mActiveGroup = theCase.mOtherGroup;
    auto theGoal = KDTestMove(thePoint);
    std::unique_ptr<KDUnitGoal> theOtherGoal;
    if (theCase.mHeal) {
      // The healee stands at (5, 5), the point of the move, so it is the kind of the goal that
      // makes the difference.
      theOtherGoal = std::make_unique<KDUGHealUnit>(theUnit, uint8_t{0});
    } else {
      theOtherGoal = KDTestMove(theCase.mOtherPoint);
    }
    EXPECT_EQ(theGoal->IsEquivalent(theUnit, theOther, theOtherGoal.get()), theCase.mEquivalent);
  }
}

TEST_F(KDUGLocationTest, CloneCopiesTheOrderAndIsANewGoal) {
  // The time moves from 100 to 900 before the copy, so the creation time shows whether it was
  // taken anew or copied.
  gSimulationSeam.mGameTime = 100;
  auto theGoal = KDTestMove(GE3DPoint{1.0f, 2.0f, 3.0f},
                            {.mPlayerInitiated = 1, .mForcedMove = 1, .mShouldFace = 1, .mYaw = -0.5f,
                             .mAutoWaypoint = 1, .mGroupPathState = 4, .mPatrol = 1, .mMovingIntoRange = 1,
                             .mRetaliation = 1});
  theGoal->mUseGroupMovement = 1;
  // 2013 is set to show that the suspended action is not carried over: the clone has 5000.
  theGoal->mSuspendedAction = 2013;
  gSimulationSeam.mGameTime = 900;
  std::unique_ptr<KDUnitGoal> theCopy = theGoal->Clone();
  const auto* theClone = dynamic_cast<const KDUGLocation*>(theCopy.get());
  ASSERT_NE(theClone, nullptr);
  std::string theOriginalText, theCloneText;
  theGoal->GetDebugDetails(theOriginalText);
  theClone->GetDebugDetails(theCloneText);
  EXPECT_EQ(theCloneText, theOriginalText);
  EXPECT_EQ(theClone->GetChecksumValue(), theGoal->GetChecksumValue());
  // The player flag and the group movement flag do not appear in the debug text, so a lost copy of
  // them would not show in the text comparison above.
  EXPECT_EQ(theClone->mPlayerInitiated, 1);
  EXPECT_EQ(theClone->mGroupPathState, 4);
  EXPECT_EQ(theClone->mUseGroupMovement, 1);
  // The serial number grows by one for each goal made, so no other goal may be created between the
  // original and its clone.
  EXPECT_EQ(theClone->mSerialNumber, theGoal->mSerialNumber + 1);
  EXPECT_EQ(theClone->mCreationTime, 900u);
  EXPECT_EQ(theClone->mSuspendedAction, 5000u);
}

TEST_F(KDUGLocationTest, PatrolRouteGoalsArePlayerOrderedPatrolPointsThatCycle) {
  KDComplexUnit* theUnit = MakeUnit(MakeActingClass(313, kLand));
  theUnit->SetPatrolRoute({U2DPoint{3, 0}, U2DPoint{6, 0}}, 0);
  ASSERT_EQ(theUnit->mGoalQueues[0].GetCount(), 2u);
  const auto* theFirst = dynamic_cast<const KDUGLocation*>(theUnit->GetFrontGoal(0));
  ASSERT_NE(theFirst, nullptr);
  EXPECT_EQ(theFirst->mPatrol, 1);
  EXPECT_EQ(theFirst->mForcedMove, 1);
  EXPECT_EQ(theFirst->mPlayerInitiated, 1);
  EXPECT_EQ(theFirst->mTargetPoint.x, 6.0f);  // the farther point leads
  EXPECT_TRUE(theUnit->IsOnPatrol());
  // Advancing does not use up a patrol goal: the point at x = 6 goes from the front to the back,
  // the count stays 2, and the point at x = 3 becomes current.
  theUnit->AdvanceGoal(0);
  ASSERT_EQ(theUnit->mGoalQueues[0].GetCount(), 2u);
  GE3DPoint theBack;
  theUnit->mGoalQueues[0].Back()->GetTargetPoint(theBack);
  EXPECT_EQ(theBack.x, 6.0f);
  EXPECT_EQ(theUnit->GetActionID(), 8000);  // a patrol point always prepares a move
}

// Condition 8014 belongs to the front move and looks along the queue behind it. It steps over
// intermediate moves until it meets an attack, a plain move or another kind. With nothing behind
// it the answer is false; if the walk ends without an attack it is true.
TEST_F(KDUGLocationTest, MovingIntoAttackRange) {
  struct Case {
    const char* mName;
    uint8_t mMovingIntoRange;
    std::vector<int> mFollowing;  // 1 intermediate move, 2 plain move, 3 attack, 4 another kind
    float mRange;
    float mTargetX;
    uint32_t mAnswers;
    bool mResult;
  };
  // In range, only the reposition answer (1) counts, and it is not asked at a range of 1.5, since
  // 1.5 squared is 2.25 and below 3. Out of range, destroyed (2) or left its tile (4) gives true,
  // while reposition alone gives false. In the last two cases the attack, if reached, would give
  // false, so true proves that the walk stopped earlier.
  const Case theCases[] = {
      {"not a move into range", 0, {3}, 2.0f, 1.0f, 1, false},
      {"alone in the queue", 1, {}, 2.0f, 1.0f, 1, false},
      {"no attack behind the moves", 1, {1, 2}, 2.0f, 1.0f, 0, true},
      {"in range, the attack may reposition", 1, {1, 3}, 2.0f, 2.0f, 1, true},
      {"in range, the attack stays", 1, {3}, 2.0f, 2.0f, 0, false},
      {"a range below the square root of 3 never asks", 1, {3}, 1.5f, 1.0f, 1, false},
      {"out of range, the target destroyed", 1, {3}, 2.0f, 10.0f, 2, true},
      {"out of range, the target left its tile", 1, {3}, 2.0f, 10.0f, 4, true},
      {"out of range, the target still there", 1, {3}, 2.0f, 10.0f, 1, false},
      {"another kind ends the walk before the attack", 1, {4, 3}, 2.0f, 10.0f, 0, true},
      {"a plain move ends the walk before the attack", 1, {2, 3}, 2.0f, 10.0f, 0, true},
  };
  int32_t theClassID = 320;
  for (const Case& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    KDUnitClass* theClass = MakeClass(theClassID++, kLand);
    // The base range sits on the class, hence a new class for each case.
    theClass->mBaseRange = theCase.mRange;
    KDComplexUnit* theUnit = MakeUnit(theClass);
    UpgradeOf(theUnit).mRangeFactor = 1.0f;
    theUnit->AddGoal(KDTestMove(GE3DPoint{}, {.mMovingIntoRange = theCase.mMovingIntoRange}), 0);
    for (int theKind : theCase.mFollowing) {
      if (theKind == 1) theUnit->AddGoal(KDTestMove(GE3DPoint{}, {.mAutoWaypoint = 1}), 0);
      if (theKind == 2) theUnit->AddGoal(KDTestMove(GE3DPoint{}), 0);
      if (theKind == 4) theUnit->AddGoal(std::make_unique<OtherGoal>(), 0);
      if (theKind == 3) {
        auto theAttack = std::make_unique<ProbeAttack>(GE3DPoint{theCase.mTargetX, 0.0f, 0.0f});
        // The answers must be set before the move: afterwards the queue owns the attack and the
        // local pointer is null.
        theAttack->mAnswers = theCase.mAnswers;
        theUnit->AddGoal(std::move(theAttack), 0);
      }
    }
    EXPECT_EQ(Ask(*theUnit->GetFrontGoal(0), 8014, theUnit), theCase.mResult);
  }
}

TEST_F(KDUGLocationTest, RetaliationByteOnlyFromVersionTwoPointSix) {
  struct Case {
    uint32_t mMajor;
    uint32_t mMinor;
    size_t mLength;
    uint8_t mRetaliation;
  };
  // From 2.30 the base record also holds the try counter (4 bytes).
  const Case theCases[] = {{1, 200, 40, 0}, {2, 5, 40, 0}, {2, 6, 41, 1}, {2, 25, 41, 1}, {2, 30, 45, 1}, {3, 0, 45, 1}};
  for (const Case& theCase : theCases) {
    SCOPED_TRACE(testing::Message() << theCase.mMajor << "." << theCase.mMinor);
    auto theGoal = KDTestMove(GE3DPoint{7.0f, 8.0f, 9.0f},
                              {.mForcedMove = 1, .mShouldFace = 1, .mYaw = 2.0f, .mPatrol = 1, .mRetaliation = 1});
    FSMemoryFile theFile;
    ASSERT_EQ(theGoal->Persist(theCase.mMajor, theCase.mMinor, theFile), keseOK);
    EXPECT_EQ(theFile.GetLength(), theCase.mLength);
    theFile.Rewind();
    // The reading goal starts with retaliation set, so a 0 after an old record proves that Restore
    // clears the flag instead of leaving it alone.
    auto theRead = KDTestMove(GE3DPoint{}, {.mRetaliation = 1});
    ASSERT_EQ(theRead->Restore(theCase.mMajor, theCase.mMinor, theFile), keseOK);
    // Reading must end exactly where writing did, or the records that follow in a longer file
    // would be read from the wrong place.
    EXPECT_EQ(theFile.GetPosition(), theFile.GetLength());
    EXPECT_EQ(theRead->mRetaliation, theCase.mRetaliation);
    EXPECT_EQ(theRead->mTargetPoint.z, 9.0f);
    EXPECT_EQ(theRead->mYaw, 2.0f);
    EXPECT_EQ(theRead->mPatrol, 1);
    EXPECT_EQ(theRead->mForcedMove, 1);
  }
}

TEST_F(KDUGLocationTest, DumpLinesChecksumAndTexts) {
  // Forced move is 2 on purpose. The dump prints it as 0, so the flag counts as set only when it
  // equals 1.
  auto theGoal = KDTestMove(GE3DPoint{1.5f, 2.0f, 0.0f},
                            {.mForcedMove = 2, .mShouldFace = 1, .mYaw = 0.25f, .mAutoWaypoint = 1,
                             .mGroupPathState = 3, .mRetaliation = 1});
  theGoal->mMovingIntoRange = 1;
  FSMemoryFile theFile;
  ASSERT_EQ(theGoal->DumpOOSInformation(theFile), keseOK);
  EXPECT_EQ(std::string(theFile.GetBytes().begin(), theFile.GetBytes().end()),
            "OUT OF SYNCH DUMP:  KDUGLocation - Location is (1.500000, 2.000000, 0.000000)\n"
            "OUT OF SYNCH DUMP:  KDUGLocation - Yaw is 0.250000\n"
            "OUT OF SYNCH DUMP:  KDUGLocation - Forced Move Flag is 0\n"
            "OUT OF SYNCH DUMP:  KDUGLocation - Should Face Flag is 1\n"
            "OUT OF SYNCH DUMP:  KDUGLocation - Is Auto Waypoint Flag is 1\n"
            "OUT OF SYNCH DUMP:  KDUGLocation - Use Group Movement Flag is 0\n"
            "OUT OF SYNCH DUMP:  KDUGLocation - Group Path State is 3\n"
            "OUT OF SYNCH DUMP:  KDUGLocation - Is A Patrol Goal Flag is 0\n"
            "OUT OF SYNCH DUMP:  KDUGLocation - Is A Retaliation Goal Flag is 1\n");
  // Float patterns, the group path state, and one for each flag that is 1
  // (forced move is 2 and does not count).
  const uint32_t theExpected = std::bit_cast<uint32_t>(1.5f) + std::bit_cast<uint32_t>(2.0f) + 0u +
                               std::bit_cast<uint32_t>(0.25f) + 3u + 4u;
  // The 4 counts should-face, auto waypoint, moving into range and retaliation. Moving into range
  // thus enters the checksum although the dump has no line for it. The sum here is 0xBE400007.
  EXPECT_EQ(theGoal->GetChecksumValue(), theExpected);

  std::string theLine;
  theGoal->AppendDebugText(theLine);
  EXPECT_EQ(theLine, "loc 1.50,2.00,0.00:auto(1) pat(0) mvRng(1), retal(1)");
  std::string theDetails;
  // The details show an attack move as the opposite of a forced move, so 0 here prints
  // AttackMove:true.
  theGoal->mForcedMove = 0;
  theGoal->GetDebugDetails(theDetails);
  EXPECT_EQ(theDetails,
            "Location: 1.50,2.00,0.00\nAutoWaypoint:true\nYaw:0.2500\nAttackMove:true\nShouldFace:true\n"
            "Patrol:false\nMovingIntoRange:true:Retaliate:true\n");
}

// ---- Healing.

class KDUGHealUnitTest : public KDUGLocationTest {
 protected:
  // The map must be in the world before the units are made, since they take their tiles from it.
  // The numbers the tests count on: the healer at the origin has a range of 3 and restores 3
  // points at a time, and the healee, 2 away, has 50 points.
  void SetUp() override {
    KDUGLocationTest::SetUp();
    // Units on a map stand on tiles.
    mSavedMap = gWorld.mMap;
    mMap = std::make_unique<KDMap>(8, 8, 3, 0);
    gWorld.mMap = mMap.get();
    mHealerClass = MakeActingClass(400, kLand);
    mHealerClass->mHealThreshold = 0.9f;
    mHealerClass->mBaseRange = 3.0f;
    mHealer = MakeUnit(mHealerClass, 0.0f, 0.0f);
    UpgradeOf(mHealer).mHealingPoints = 3;
    mHealee = MakeUnit(MakeActingClass(401, kLand), 2.0f, 0.0f);
    mHealee->mHitPoints = 50;
    // The healer heals the units of set 7, which the healee's class is in.
    UpgradeOf(mHealer).mTargetValues.mPatientUnitSet = 7;
    // Eight bits cover the sets 0 to 7, so 7 is the highest set that fits.
    mHealee->mUnitClass->mUnitSetBits.Reset(8);
    mHealee->mUnitClass->mUnitSetBits.Set(7);
  }
  void TearDown() override {
    // The units are cleaned up while the world still has their map. The saved map then goes back
    // before this one is freed, so the world never points at a deleted map.
    KDUGLocationTest::TearDown();
    gWorld.mMap = mSavedMap;
    mMap.reset();
  }
  std::unique_ptr<KDMap> mMap;
  // Borrowed: the map the world had before the test, which is not freed here.
  RTSMap* mSavedMap = nullptr;
  KDUnitClass* mHealerClass = nullptr;
  KDComplexUnit* mHealer = nullptr;
  KDComplexUnit* mHealee = nullptr;
};

// A heal needs strictly more than 1000 ms and then takes 1000 off the count. With ticks of 250 the
// fifth call reaches 1250, heals 3 and leaves 250. The eighth reaches exactly 1000 and does
// nothing, and the ninth heals again.
TEST_F(KDUGHealUnitTest, HealsAfterMoreThanASecondAndCarriesTheRest) {
  gSimulationSeam.mTickLength = 250;
  KDUGHealUnit theGoal(mHealee, 1);
  std::vector<int32_t> theHitPoints;
  for (int i = 0; i < 13; ++i) {
    theGoal.PerformWork(mHealer);
    theHitPoints.push_back(mHealee->mHitPoints);
    if (i == 4) {
      EXPECT_EQ(theGoal.mElapsed, 250);
    }
  }
  // The 5th tick passes 1000 ms (1250), then every 4th.
  EXPECT_EQ(theHitPoints, (std::vector<int32_t>{50, 50, 50, 50, 53, 53, 53, 53, 56, 56, 56, 56, 59}));
  EXPECT_EQ(mHealee->mCareUnit, mHealer);
}

TEST_F(KDUGHealUnitTest, HealStopsAtTheMaximum) {
  mHealee->mHitPoints = 95;
  UpgradeOf(mHealer).mHealingPoints = 10;
  KDUGHealUnit theGoal(mHealee, 1);
  // With 1000 already counted, a tick of any positive length passes the limit, so one call heals.
  // 95 + 10 would be 105 and is cut to 100.
  theGoal.mElapsed = 1000;
  theGoal.PerformWork(mHealer);
  EXPECT_EQ(mHealee->mHitPoints, 100);
}

TEST_F(KDUGHealUnitTest, NoHealingWhereItIsNotAllowed) {
  struct Case {
    const char* mName;
    int32_t mHitPoints;
    bool mOtherPlayer;
    bool mHostile;
    bool mCinematic;
    bool mHealed;
  };
  const Case theCases[] = {
      {"own unit", 50, false, false, false, true},
      {"a friend's unit", 50, true, false, false, true},
      {"a player hostile to the healer", 50, true, true, false, false},
      {"no hit points", 0, false, false, false, false},
      {"during a cinematic", 50, false, false, true, false},
  };
  int32_t theClassID = 410;
  for (const Case& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    KDComplexUnit* theHealee = MakeUnit(MakeClass(theClassID++, kLand), 1.0f, 0.0f, theCase.mOtherPlayer ? mEnemy : mOwner);
    theHealee->mHitPoints = theCase.mHitPoints;
    // The stance tested is the one the healee's player holds; the healer's own stance is not
    // changed in these cases. At 0, even units of mEnemy are healed.
    mEnemy->mStance[1] = theCase.mHostile ? 1 : 0;
    gWorld.mCinematic = theCase.mCinematic;
    KDUGHealUnit theGoal(theHealee, 0);
    theGoal.mElapsed = 1000;
    theGoal.PerformWork(mHealer);
    EXPECT_EQ(theHealee->mHitPoints, theCase.mHitPoints + (theCase.mHealed ? 3 : 0));
    // The healer is entered as the care unit only where the healing is allowed, so a refused call
    // must leave no claim on the unit.
    EXPECT_EQ(theHealee->mCareUnit == mHealer, theCase.mHealed);
  }
  mEnemy->mStance[1] = 0;
  KDUGHealUnit theEmpty(uint8_t{0});
  theEmpty.PerformWork(mHealer);  // no healee: nothing to do
  // The call returns before counting time, so an empty goal does not build up a heal for later.
  EXPECT_EQ(theEmpty.mElapsed, 0);
}

TEST_F(KDUGHealUnitTest, HealeeReferenceHealerAndRateFollowTheGoal) {
  // The base and the value differ so that the check at the end shows which one the rate is taken
  // from: it is 5, the value.
  UpgradeOf(mHealee).mRecordWord488Base = 2;
  UpgradeOf(mHealee).mRecordWord488Value = 5;
  // The counts are compared with this starting figure, because the fixture may hold references of
  // its own.
  const int32_t theBefore = mHealee->GetReferenceCount();
  auto theGoal = std::make_unique<KDUGHealUnit>(mHealee, 0);
  EXPECT_EQ(mHealee->GetReferenceCount(), theBefore + 1);
  GE3DPoint theTarget;
  mHealee->SetPositionXY(2.5f, 1.0f, false);
  theGoal->GetTargetPoint(theTarget);
  // The target follows the healee: it stood at x = 2 when the goal was made and is at 2.5 now.
  EXPECT_EQ(theTarget.x, 2.5f);
  EXPECT_EQ(theGoal->GetCommandID(), 16002);

  // Replacing the healee lets go of the old one and starts the count again.
  KDComplexUnit* theReplacement = MakeUnit(mHealee->mUnitClass, 3.0f, 0.0f);
  const int32_t theReplacementBefore = theReplacement->GetReferenceCount();
  theGoal->PerformWork(mHealer);
  // The claim is made before the swap so that there is something for the replacement to release.
  EXPECT_EQ(mHealee->mCareUnit, mHealer);
  theGoal->ReplaceUnitReference(mHealer, theReplacement, nullptr);  // not the healee: nothing
  EXPECT_EQ(theGoal->GetHealee(), mHealee);
  theGoal->ReplaceUnitReference(mHealee, theReplacement, mHealer);
  EXPECT_EQ(theGoal->GetHealee(), theReplacement);
  EXPECT_EQ(theGoal->mElapsed, 0);
  EXPECT_EQ(mHealee->mCareUnit, nullptr);
  EXPECT_EQ(mHealee->GetReferenceCount(), theBefore);
  EXPECT_EQ(theReplacement->GetReferenceCount(), theReplacementBefore + 1);

  // Ending the goal gives the healee its own rate back and frees it.
  theGoal->PerformWork(mHealer);
  // 40 is a marker that the end of the goal has to overwrite. The replacement is of the healee's
  // class, so the values set on that upgrade apply to it as well.
  theReplacement->mHealRate = 40;
  theGoal.reset();
  EXPECT_EQ(theReplacement->mHealRate, 5);
  EXPECT_EQ(theReplacement->mCareUnit, nullptr);
  EXPECT_EQ(theReplacement->GetReferenceCount(), theReplacementBefore);
}

TEST_F(KDUGHealUnitTest, HealRecordAndRepair) {
  const uint32_t thePlayers = gWorld.mNumberOfPlayers;
  // Raised for the lookup of units by id and put back at the end, since the world is shared
  // between tests.
  gWorld.mNumberOfPlayers = 3;
  mOwner->AddUnit(mHealee, false);  // known to the world by its id
  // Without a healee the record is one byte, and the goal has nothing to heal.
  KDUGHealUnit theEmpty(uint8_t{1});
  FSMemoryFile theEmptyFile;
  ASSERT_EQ(theEmpty.Persist(kkdMajor, kkdMinor, theEmptyFile), keseOK);
  // The single zero byte says that no healee follows.
  EXPECT_EQ(theEmptyFile.GetBytes(), (std::vector<unsigned char>{0}));
  EXPECT_EQ(theEmpty.RepairPointers(kkdMajor, kkdMinor), kkdGoalUnitGone);

  KDUGHealUnit theGoal(mHealee, 1);
  theGoal.mElapsed = 600;
  FSMemoryFile theFile;
  ASSERT_EQ(theGoal.Persist(kkdMajor, kkdMinor, theFile), keseOK);
  // The nine bytes are the presence byte, the healee's id and the elapsed time: 1 + 4 + 4.
  EXPECT_EQ(theFile.GetLength(), 9u);
  theFile.Rewind();
  std::unique_ptr<KDUnitGoal> theRead = KDCreateUnitGoalByType(kkdugtHealUnit);
  ASSERT_EQ(theRead->Restore(kkdMajor, kkdMinor, theFile), keseOK);
  auto* theHeal = static_cast<KDUGHealUnit*>(theRead.get());
  // Restore knows only the id. The pointer stays null, and no reference is taken, until
  // RepairPointers has found the unit.
  EXPECT_EQ(theHeal->GetHealee(), nullptr);
  EXPECT_EQ(theHeal->mElapsed, 600);
  // The whole record is the heal goal's own: the player flag stays as made.
  EXPECT_EQ(theHeal->mPlayerInitiated, 0);

  ASSERT_NE(gWorld.FindUnit(mHealee->mUnitID), nullptr);
  const int32_t theBefore = mHealee->GetReferenceCount();
  EXPECT_EQ(theHeal->RepairPointers(kkdMajor, kkdMinor), keseOK);
  EXPECT_EQ(theHeal->GetHealee(), mHealee);
  EXPECT_EQ(mHealee->GetReferenceCount(), theBefore + 1);

  // A healee that is gone by the load.
  auto theGone = std::make_unique<KDUGHealUnit>(uint8_t{0});
  // The two fields are filled by hand as a record would leave them, with an id that was not added
  // to any player here.
  theGone->mHasRestoredHealee = 1;
  theGone->mRestoredHealeeID = 0x01FFFFFE;
  EXPECT_EQ(theGone->RepairPointers(kkdMajor, kkdMinor), kkdGoalUnitGone);
  EXPECT_EQ(theGone->GetHealee(), nullptr);
  gWorld.mNumberOfPlayers = thePlayers;
}

TEST_F(KDUGHealUnitTest, HealConditions) {
  mHealee->SetPositionXY(2.0f, 0.0f, false);
  KDUGHealUnit theGoal(mHealee, 0);
  EXPECT_TRUE(Ask(theGoal, 18001, mHealer));
  EXPECT_TRUE(Ask(theGoal, 18002, mHealer));
  EXPECT_TRUE(Ask(theGoal, 18003, mHealer));
  EXPECT_FALSE(Ask(theGoal, 18005, mHealer));
  EXPECT_FALSE(Ask(theGoal, 18006, mHealer));
  EXPECT_TRUE(Ask(theGoal, 9014, mHealer));  // the move goal's table lies below
  // The start test: a hurt unit of the healer's side, never the healer itself.
  EXPECT_TRUE(theGoal.CanStartOnUnit(mHealer));
  // The healer is hurt first, so that the refusal comes from its being its own healee and not from
  // full health.
  mHealer->mHitPoints = 50;
  EXPECT_FALSE(KDUGHealUnit(mHealer, 0).CanStartOnUnit(mHealer));
  mHealer->mHitPoints = 100;
  EXPECT_FALSE(KDUGHealUnit(uint8_t{0}).CanStartOnUnit(mHealer));

  struct Case {
    const char* mName;
    void (*mChange)(KDComplexUnit& ioHealer, KDComplexUnit& ioHealee, KDComplexUnit& ioOther);
    bool mNeedsHealing;
  };
  // With a maximum of 100 the threshold of 0.9 lies at 90 points: 90 still needs healing and 91
  // does not. A claimed rate blocks only when it is higher than the healer's 3, so 4 refuses and 3
  // does not.
  const Case theCases[] = {
      {"at full health", [](KDComplexUnit&, KDComplexUnit& h, KDComplexUnit&) { h.mHitPoints = 100; }, false},
      {"above the threshold", [](KDComplexUnit&, KDComplexUnit& h, KDComplexUnit&) { h.mHitPoints = 91; }, false},
      {"at the threshold", [](KDComplexUnit&, KDComplexUnit& h, KDComplexUnit&) { h.mHitPoints = 90; }, true},
      {"tended by another healer", [](KDComplexUnit&, KDComplexUnit& h, KDComplexUnit& o) { h.mCareUnit = &o; }, false},
      {"tended by this healer", [](KDComplexUnit& u, KDComplexUnit& h, KDComplexUnit&) { h.mCareUnit = &u; }, true},
      {"claimed at a better rate", [](KDComplexUnit&, KDComplexUnit& h, KDComplexUnit&) { h.mHealRate = 4; }, false},
      {"claimed at the same rate", [](KDComplexUnit&, KDComplexUnit& h, KDComplexUnit&) { h.mHealRate = 3; }, true},
  };
  KDComplexUnit* theOther = MakeUnit(mHealerClass, 9.0f, 9.0f);
  for (const Case& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    // The three fields are set back for each case, because the changes stay on the shared healee.
    mHealee->mHitPoints = 50;
    mHealee->mCareUnit = nullptr;
    mHealee->mHealRate = 0;
    theCase.mChange(*mHealer, *mHealee, *theOther);
    EXPECT_EQ(Ask(theGoal, 18001, mHealer), theCase.mNeedsHealing);
  }
  mHealee->mCareUnit = nullptr;
  mHealee->SetPositionXY(3.5f, 0.0f, false);
  // 3.5 lies beyond the healer's range of 3, whereas the 2.0 at the start of the test was within
  // it.
  EXPECT_FALSE(Ask(theGoal, 18002, mHealer));
  mHealee->mHitPoints = 0;
  EXPECT_TRUE(Ask(theGoal, 18005, mHealer));
}

// The healer stands at the origin with its starting heading, which looks along y: (0, 2) is ahead
// and (2, 0) is a quarter turn away.
TEST_F(KDUGHealUnitTest, TurningToTheHealeeStopsAndPlaysTheTurn) {
  mHealee->SetPositionXY(0.0f, 2.0f, false);  // straight ahead
  KDUGHealUnit theGoal(mHealee, 0);
  EXPECT_TRUE(Ask(theGoal, 18004, mHealer));
  mHealee->SetPositionXY(2.0f, 0.0f, false);  // to the side
  EXPECT_FALSE(Ask(theGoal, 18004, mHealer));

  mHealer->SetAction(theGoal.GetCommandID());
  ASSERT_EQ(mHealer->GetActionID(), 16002);
  // The physics action, the animation and the waypoint are set to values that differ from the
  // expected result, so each change can only come from Update. Animation 13 is the turn.
  mHealer->mPhysicsAction = 0;
  mHealer->mAnimation = 7;
  mHealer->AddWaypoint(GE3DPoint{5.0f, 5.0f, 0.0f}, false);
  theGoal.Update(mHealer);
  EXPECT_EQ(mHealer->mPhysicsAction, 1);
  EXPECT_EQ(mHealer->mAnimation, 13);
  EXPECT_TRUE(mHealer->mWaypoints.empty());

  // Facing it already: no turning animation.
  mHealee->SetPositionXY(0.0f, 2.0f, false);
  mHealer->mAnimation = 7;
  theGoal.Update(mHealer);
  EXPECT_EQ(mHealer->mAnimation, 7);
}
}  // namespace
