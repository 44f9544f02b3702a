// The attack orders: equivalence, the counts they hold on their targets
// and players through re-targeting and loading, a wall's nearest segment,
// records and dump lines, the conditions the scripts ask, and backing off.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDComplexUnitPathQuery.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "kadrel/units/KDTargetSearchFixture.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Version 2.25 comes before 2.28, where the record gains the approach point, so the lengths
// expected with these two constants leave out its 12 bytes.
constexpr uint32_t kMajor = 2;
constexpr uint32_t kMinor = 25;

// Fetches the goal's test for a script condition number and calls it with the unit and the goal. A
// number the goal has no test for fails the calling test here, so the false returned in that case
// can't pass unnoticed under an EXPECT_FALSE.
bool Ask(KDUnitGoal& inGoal, int32_t inCondition, KDComplexUnit* inUnit) {
  const KDUnitConditionFunction theTest = inGoal.GetConditionTest(inCondition);
  EXPECT_NE(theTest, nullptr) << inCondition;
  return theTest != nullptr && theTest(inUnit, &inGoal);
}

// Gives the attack order tests one fighter class that runs on a small action table of their own,
// and a world of three players. The class points at the table without owning it, so the table is a
// member and lives as long as the test.
class KDUGAttackUnitTest : public KDTargetSearchFixture {
 protected:
  void SetUp() override {
    KDTargetSearchFixture::SetUp();
    // The script knows only these three actions. A test that puts a unit into another one has to
    // add it here first.
    for (const int32_t theAction : {5000, 8000, 8023}) mActions[theAction] = std::make_unique<KDUnitAction>(theAction);
    // The last argument is the range. With 2, a target one tile away is in reach and one ten tiles
    // away is not, which the tests on reach count on.
    mFighter = MakeFighter(300, 2, 0, 2.0f);
    mFighter->mBehaviorScript = &mActions;
    // The player count is global to the process, so it is kept here and put back in TearDown.
    // Three players make index 2 valid, the one the stance tests use for the enemy.
    mPlayers = gWorld.mNumberOfPlayers;
    gWorld.mNumberOfPlayers = 3;
  }
  void TearDown() override {
    gWorld.mNumberOfPlayers = mPlayers;
    // An attack order lowers its target's count as it ends, so the queues are emptied while
    // attackers and targets are all still there, before the base fixture takes its turn.
    for (KDComplexUnit* theUnit : mUnits) theUnit->ClearGoals(0);
    KDTargetSearchFixture::TearDown();
  }
  KDUnitActionTable mActions;
  KDUnitClass* mFighter = nullptr;
  uint32_t mPlayers = 0;
};

TEST_F(KDUGAttackUnitTest, EquivalentForOneAttackerAndTargetWhateverThePlayerInitiatedFlags) {
  KDComplexUnit* theAttacker = MakePlaced(mFighter, 5, 5);
  KDComplexUnit* theOther = MakePlaced(mFighter, 6, 5);
  KDComplexUnit* theTarget = MakePlaced(mFighter, 9, 5, mEnemy);
  KDComplexUnit* theSecond = MakePlaced(mFighter, 9, 6, mEnemy);
  KDUGAttackUnit theGoal(theAttacker, theTarget, 0);
  struct Case {
    KDComplexUnit* mAttacker;
    KDComplexUnit* mTarget;
    uint8_t mPlayerInitiated;
    bool mEquivalent;
  };
  // The first case differs from theGoal only in its flag, 1 against 0, and must still match. The
  // last two change one unit each, so either the target or the attacker alone is enough to tell
  // two orders apart.
  const Case theCases[] = {{theAttacker, theTarget, 1, true},
                           {theAttacker, theTarget, 0, true},
                           {theAttacker, theSecond, 0, false},
                           {theOther, theTarget, 0, false}};
  for (const Case& c : theCases) {
    KDUGAttackUnit theOtherGoal(c.mAttacker, c.mTarget, c.mPlayerInitiated);
    EXPECT_EQ(theGoal.IsEquivalent(theAttacker, c.mAttacker, &theOtherGoal), c.mEquivalent);
  }
  // Aimed at the very spot where the target stands: a different kind of order is not equivalent
  // even when the place agrees.
  const KDUGAttackGround theGround(theTarget->GetPosition(), 0);
  EXPECT_FALSE(theGoal.IsEquivalent(theAttacker, theAttacker, &theGround));
}

TEST_F(KDUGAttackUnitTest, AGoalWithoutTargetDumpsNoTargetAndAnUnknownTile) {
  // With neither unit given, the dump must not reach through a null pointer. It prints ffffffff in
  // place of the id and -10000 for both tile coordinates.
  KDUGAttackUnit theGoal(nullptr, nullptr, 0);
  FSMemoryFile theFile;
  ASSERT_EQ(theGoal.DumpOOSInformation(theFile), keseOK);
  const std::string theText(theFile.GetBytes().begin(), theFile.GetBytes().end());
  EXPECT_NE(theText.find("The target unit #ffffffff\n"), std::string::npos) << theText;
  EXPECT_NE(theText.find("The last known target X,Y(-10000, -10000)\n"), std::string::npos) << theText;
  EXPECT_NE(theText.find("Compute Reposition:false\n"), std::string::npos) << theText;
  EXPECT_EQ(theGoal.GetTargetUnit(), nullptr);
}

TEST_F(KDUGAttackUnitTest, CountsFollowTheTargetThroughRetargetingAndEnd) {
  KDComplexUnit* theAttacker = MakePlaced(mFighter, 5, 5);
  KDComplexUnit* theFirst = MakePlaced(mFighter, 9, 5, mEnemy);
  KDComplexUnit* theSecond = MakePlaced(mFighter, 9, 7, mEnemy);
  {
    // The inner block ends the order at its closing brace, so the checks after it see what the
    // destructor gave back.
    KDUGAttackUnit theGoal(theAttacker, theFirst, 0);
    EXPECT_EQ(theFirst->mAttackerCount, 1);
    EXPECT_EQ(mOwner->mAttackGoalCount, 1);
    // The combat state follows the player's count of attack orders: 2 while this one lives, 1 once
    // the count is back to 0.
    EXPECT_EQ(KDGetPlayerCombatState(*mOwner), 2);
    theGoal.SetTarget(theSecond);
    EXPECT_EQ(theFirst->mAttackerCount, 0);
    EXPECT_EQ(theSecond->mAttackerCount, 1);
    // Re-targeting moves the count from one unit to the other, but it is still a single order, so
    // the player's count stays at 1.
    EXPECT_EQ(mOwner->mAttackGoalCount, 1);
    EXPECT_EQ(theGoal.mLastTileX, 9);
    EXPECT_EQ(theGoal.mLastTileY, 7);
    // Without a target the old one is released at once and the last known tile falls back to
    // -10000, the value of an order made with no target.
    theGoal.SetTarget(nullptr);
    EXPECT_EQ(theSecond->mAttackerCount, 0);
    EXPECT_EQ(theGoal.mLastTileX, -10000);
    // Takes a target again from the empty state, so that the destructor has a count to give back.
    theGoal.SetTarget(theFirst);
  }
  EXPECT_EQ(theFirst->mAttackerCount, 0);
  EXPECT_EQ(theSecond->mAttackerCount, 0);
  EXPECT_EQ(mOwner->mAttackGoalCount, 0);
  EXPECT_EQ(KDGetPlayerCombatState(*mOwner), 1);
}

TEST_F(KDUGAttackUnitTest, AClassWithoutAttackerCountLeavesTheTargetsCountAlone) {
  // The flag sits on the attacker's class. The targets get classes of their own below, so it can't
  // be their setting that keeps the counts still.
  mFighter->mTargetValues.mNoAttackerCount = 1;
  KDComplexUnit* theAttacker = MakePlaced(mFighter, 5, 5);
  KDComplexUnit* theFirst = MakePlaced(MakeFighter(301, 2, 0), 9, 5, mEnemy);
  KDComplexUnit* theSecond = MakePlaced(MakeFighter(302, 2, 0), 9, 7, mEnemy);
  theSecond->mAttackerCount = 2;  // held by other attackers
  KDUGAttackUnit theGoal(theAttacker, theFirst, 0);
  theGoal.SetTarget(theSecond);
  // The release has to honour the flag as well as the claim: lowering a count that was never
  // raised would leave -1 here, and raising the second would make it 3.
  EXPECT_EQ(theFirst->mAttackerCount, 0);
  EXPECT_EQ(theSecond->mAttackerCount, 2);
}

TEST_F(KDUGAttackUnitTest, AWallsFirstSegmentIsReplacedByTheNearestWithItsCount) {
  KDUnitClass* theWall = MakeFighter(310, 2, 0);
  KDComplexUnit* theParts[4];
  // The segments stand at x 10 to 13 in one row and are then linked both ways, which leaves
  // theParts[0] as the only one with no previous part.
  for (int i = 0; i < 4; ++i) theParts[i] = MakePlaced(theWall, 10 + i, 10, mEnemy);
  for (int i = 0; i < 3; ++i) {
    theParts[i]->mTargetState.mNextChainPart = theParts[i + 1];
    theParts[i + 1]->mTargetState.mPreviousChainPart = theParts[i];
  }
  // From x 16 the segments are 6, 5, 4 and 3 tiles away, so the nearest is theParts[3], the far
  // end of the chain from the segment given as target.
  KDComplexUnit* theAttacker = MakePlaced(mFighter, 16, 10);
  {
    KDUGAttackUnit theGoal(theAttacker, theParts[0], 0);
    EXPECT_EQ(theGoal.GetTargetUnit(), theParts[3]);
    // The count belongs to the segment chosen, not to the one passed in, and is given back to that
    // same segment when the order ends.
    EXPECT_EQ(theParts[0]->mAttackerCount, 0);
    EXPECT_EQ(theParts[3]->mAttackerCount, 1);
  }
  EXPECT_EQ(theParts[3]->mAttackerCount, 0);
  // A class that attacks any part keeps the first one; so does a middle
  // segment given as target.
  mFighter->mTargetValues.mAnyTarget = 1;
  // The order is a temporary that ends with this statement, so its count is gone again before the
  // next check.
  EXPECT_EQ(KDUGAttackUnit(theAttacker, theParts[0], 0).GetTargetUnit(), theParts[0]);
  mFighter->mTargetValues.mAnyTarget = 0;
  EXPECT_EQ(KDUGAttackUnit(theAttacker, theParts[1], 0).GetTargetUnit(), theParts[1]);
  // Takes the links apart before the fixture tears down, so that no segment still points at
  // another.
  for (int i = 0; i < 4; ++i) theParts[i]->mTargetState = KDUnitTargetState{};
}

TEST_F(KDUGAttackUnitTest, EnemyUnitMovedOnlyWhenTheTargetLeavesItsTile) {
  KDComplexUnit* theAttacker = MakePlaced(mFighter, 5, 5);
  KDComplexUnit* theTarget = MakePlaced(mFighter, 9, 5, mEnemy);
  KDUGAttackUnit theGoal(theAttacker, theTarget, 0);
  // Turning on its tile.
  theTarget->FacePoint(GE3DPoint{9.0f, 20.0f, 0.0f});
  EXPECT_FALSE(Ask(theGoal, 2034, theAttacker));
  EXPECT_TRUE(Ask(theGoal, 2056, theAttacker));
  // Only the tile is changed, with no real move: the test compares the target's present tile with
  // the one the order noted when it was made, (9, 5). Conditions 2034 and 2056 are opposite
  // answers to that comparison.
  theTarget->mTileX = 10;
  EXPECT_TRUE(Ask(theGoal, 2034, theAttacker));
  EXPECT_FALSE(Ask(theGoal, 2056, theAttacker));
  // Puts the tile back so that it agrees with where the unit was placed.
  theTarget->mTileX = 9;
}

// A class range and whether an attacker with it counts as melee. The limit is inclusive: 1.0 is
// still melee, 1.01 no longer.
struct KDRangeCase {
  float mRange;
  bool mMelee;
};

class KDAttackRangeCases : public KDUGAttackUnitTest, public testing::WithParamInterface<KDRangeCase> {};

TEST_P(KDAttackRangeCases, RangeOneIsMelee) {
  KDUnitClass* theClass = MakeFighter(320, 2, 0, GetParam().mRange);
  KDComplexUnit* theAttacker = MakePlaced(theClass, 5, 5);
  KDComplexUnit* theTarget = MakePlaced(mFighter, 9, 5, mEnemy);
  KDUGAttackUnit theGoal(theAttacker, theTarget, 0);
  EXPECT_EQ(Ask(theGoal, 2064, theAttacker), GetParam().mMelee);
  // Conditions 2064 and 2033 split every range tried here between them, so a script asking both
  // gets exactly one yes.
  EXPECT_EQ(Ask(theGoal, 2033, theAttacker), !GetParam().mMelee);
  // A ground order is made without an attacker, so the range has to come from the unit handed to
  // the test.
  KDUGAttackGround theGround(theTarget->GetPosition(), 0);
  EXPECT_EQ(Ask(theGround, 2033, theAttacker), !GetParam().mMelee);
}

INSTANTIATE_TEST_SUITE_P(Ranges, KDAttackRangeCases,
                         testing::Values(KDRangeCase{0.5f, true}, KDRangeCase{1.0f, true}, KDRangeCase{1.01f, false},
                                         KDRangeCase{4.0f, false}));

TEST_F(KDUGAttackUnitTest, TheTargetsFateAndReachAnswerTheScript) {
  KDComplexUnit* theAttacker = MakePlaced(mFighter, 5, 5);
  KDComplexUnit* theNear = MakePlaced(mFighter, 6, 5, mEnemy);
  KDComplexUnit* theFar = MakePlaced(mFighter, 15, 5, mEnemy);
  KDUGAttackUnit theNearGoal(theAttacker, theNear, 0);
  KDUGAttackUnit theFarGoal(theAttacker, theFar, 0);
  // The near target is 1 tile away and the far one 10, against a range of 2.
  EXPECT_TRUE(Ask(theNearGoal, 2013, theAttacker));
  EXPECT_FALSE(Ask(theFarGoal, 2013, theAttacker));
  EXPECT_FALSE(Ask(theNearGoal, 2003, theAttacker));
  EXPECT_FALSE(Ask(theNearGoal, 2036, theAttacker));  // an enemy: no cease-fire
  // The unit stays in the world with no hit points, which is enough for condition 2003. They are
  // restored afterwards so that the stance checks deal with a living target.
  theNear->mHitPoints = 0;
  EXPECT_TRUE(Ask(theNearGoal, 2003, theAttacker));
  theNear->mHitPoints = 10;
  // Friends are not fired at.
  mOwner->mStance[2] = 0;
  // The order was made while the two were enemies. The stance is read when the script asks, so a
  // change of diplomacy reaches orders already under way.
  EXPECT_TRUE(Ask(theNearGoal, 2036, theAttacker));
  EXPECT_FALSE(theNearGoal.CanStartOnUnit(theAttacker));
  mOwner->mStance[2] = 1;
  EXPECT_TRUE(theNearGoal.CanStartOnUnit(theAttacker));
}

TEST_F(KDUGAttackUnitTest, BackingOffPushesAForcedMoveInFront) {
  // The target will stand 1 tile away, inside this minimum range, so the attacker is too close to
  // fire and has to make room.
  mFighter->mMinRange = 3.0f;
  KDComplexUnit* theAttacker = MakePlaced(mFighter, 10, 10);
  KDComplexUnit* theTarget = MakePlaced(mFighter, 11, 10, mEnemy);
  theAttacker->PushGoalFront(std::make_unique<KDUGAttackUnit>(theAttacker, theTarget, 0), false, 0);
  KDUnitGoal* theAttack = theAttacker->mCurrentGoal;
  // The action is set by hand and Update is called directly, so the backing off is tried on its
  // own without running the script up to it.
  theAttacker->SetAction(8023);
  theAttack->Update(theAttacker);
  ASSERT_EQ(theAttacker->mGoalQueues[0].GetCount(), 2u);
  const auto* theMove = dynamic_cast<const KDUGLocation*>(theAttacker->GetFrontGoal(0));
  ASSERT_NE(theMove, nullptr);
  // From the target's tile, ceil(3) + 1 tiles towards the attacker.
  EXPECT_EQ(theMove->mTargetPoint.x, 7.0f);
  // Along x the point is 11 - 4 = 7; counted from the attacker it would be 6. Both units share y
  // 10, so that coordinate doesn't change.
  EXPECT_EQ(theMove->mTargetPoint.y, 10.0f);
  EXPECT_EQ(theMove->mForcedMove, 1);
  // The move is marked as given by the player although the attack behind it was made with 0, so
  // the flag isn't copied from the attack.
  EXPECT_EQ(theMove->mPlayerInitiated, 1);
  // The attack is not replaced: it waits second in the queue and keeps the action it was in when
  // the move went ahead of it.
  EXPECT_EQ(theAttacker->mGoalQueues[0].GetAt(1), theAttack);
  EXPECT_EQ(theAttack->mSuspendedAction, 8023u);
}

TEST_F(KDUGAttackUnitTest, TheGroupKeepsTheApproachPointAndTheRouteSearchKnowsTheTarget) {
  KDComplexUnit* theAttacker = MakePlaced(mFighter, 5, 5);
  KDComplexUnit* theTarget = MakePlaced(mFighter, 9, 6, mEnemy);
  theAttacker->PushGoalFront(std::make_unique<KDUGAttackUnit>(theAttacker, theTarget, 0), false, 0);
  KDActiveGroup theGroup(mOwner);
  // The unit has to be a member before it reports, since the reservation is made in the group it
  // belongs to.
  theGroup.AddMember(theAttacker);
  GE3DPoint thePoint;
  // Fills in the approach point and reserves it with the group in one call. The route search below
  // must come to the same point, rounded to whole tiles.
  theAttacker->mCurrentGoal->ReportTargetToGroup(theAttacker, thePoint);
  EXPECT_EQ(theGroup.GetReservationCount(), 1u);
  EXPECT_TRUE(theGroup.IsNearReservation(thePoint));

  const KDAIPathUnitProfile theProfile = KDComplexUnitPathQuery(theAttacker).GetProfile();
  EXPECT_TRUE(theProfile.mAttacksUnit);
  EXPECT_EQ(theProfile.mAttackTargetId, static_cast<int32_t>(theTarget->mUnitID));
  EXPECT_EQ(theProfile.mAttackTarget, (U2DPoint{KDRoundHalfUp(thePoint.x), KDRoundHalfUp(thePoint.y)}));
  // The distance runs to the target itself and not to the approach point: 4 tiles in x and 1 in y
  // give 16 + 1 = 17.
  const GE3DPoint theFrom = theAttacker->GetPosition(), theTo = theTarget->GetPosition();
  EXPECT_FLOAT_EQ(theProfile.mAttackDistanceSquared,
                  (theTo.x - theFrom.x) * (theTo.x - theFrom.x) + (theTo.y - theFrom.y) * (theTo.y - theFrom.y));
  EXPECT_FALSE(KDComplexUnitPathQuery(theTarget).GetProfile().mAttacksUnit);  // no attack of its own
  theGroup.RemoveMember(theAttacker);
  EXPECT_EQ(theGroup.GetReservationCount(), 0u);
}

TEST_F(KDUGAttackUnitTest, RecordsRoundTripAndALostTargetIsReported) {
  KDComplexUnit* theAttacker = MakePlaced(mFighter, 5, 5);
  KDComplexUnit* theTarget = MakePlaced(mFighter, 9, 6, mEnemy);
  mOwner->AddUnit(theAttacker, false);  // known to the world by their ids
  mEnemy->AddUnit(theTarget, false);
  // The player flag and the effect flag below are both set to 1, so a record that dropped either
  // would show up as a 0 in the copy.
  KDUGAttackUnit theGoal(theAttacker, theTarget, 1);
  theGoal.mTargetEffectShown = 1;
  FSMemoryFile theFile;
  ASSERT_EQ(theGoal.Persist(kMajor, kMinor, theFile), keseOK);
  EXPECT_EQ(theFile.GetLength(), 18u + 17u + 12u);
  theFile.Rewind();
  // Loading takes three steps in this order: make an empty order from its type, read the record
  // into it, then let RepairPointers find the units by their ids. Until the last step the order
  // has no units to work with.
  std::unique_ptr<KDUnitGoal> theRead = KDCreateUnitGoalByType(kkdugtAttackUnit);
  ASSERT_NE(theRead, nullptr);
  ASSERT_EQ(theRead->Restore(kMajor, kMinor, theFile), keseOK);
  EXPECT_EQ(theFile.GetPosition(), theFile.GetLength());
  // The target's counts come back with its own record: only the player's
  // count, which nothing saves, is made again.
  const int32_t theCount = theTarget->mAttackerCount;
  const int32_t thePlayerCount = mOwner->mAttackGoalCount;
  ASSERT_EQ(theRead->RepairPointers(kMajor, kMinor), keseOK);
  EXPECT_EQ(theTarget->mAttackerCount, theCount);
  EXPECT_EQ(mOwner->mAttackGoalCount, thePlayerCount + 1);
  auto& theCopy = dynamic_cast<KDUGAttackUnit&>(*theRead);
  EXPECT_EQ(theCopy.GetTargetUnit(), theTarget);
  EXPECT_EQ(theCopy.GetAttacker(), theAttacker);
  EXPECT_EQ(theCopy.mTargetEffectShown, 1);
  EXPECT_EQ(theCopy.mPlayerInitiated, 1);
  EXPECT_EQ(theCopy.GetChecksumValue(), theGoal.GetChecksumValue());
  FSMemoryFile theAgain;
  ASSERT_EQ(theCopy.Persist(kMajor, kMinor, theAgain), keseOK);
  EXPECT_EQ(theAgain.GetBytes(), theFile.GetBytes());
  // The loaded goal gives back what the loaded unit holds for it.
  theRead.reset();
  // The copy added nothing to the target when it was loaded but still takes one away as it ends,
  // so 1 becomes 0. In a real load that one comes from the target's own record.
  EXPECT_EQ(theTarget->mAttackerCount, theCount - 1);

  // A target the world no longer knows is gone after loading.
  KDUGAttackUnit theLost(theAttacker, MakePlaced(mFighter, 9, 8, mEnemy), 0);
  FSMemoryFile theLostFile;
  ASSERT_EQ(theLost.Persist(kMajor, kMinor, theLostFile), keseOK);
  theLostFile.Rewind();
  std::unique_ptr<KDUnitGoal> theGone = KDCreateUnitGoalByType(kkdugtAttackUnit);
  ASSERT_EQ(theGone->Restore(kMajor, kMinor, theLostFile), keseOK);
  // The result tells the caller that the unit is gone, and the order is left with a null target
  // instead of a stale pointer.
  EXPECT_EQ(theGone->RepairPointers(kMajor, kMinor), kkdGoalUnitGone);
  EXPECT_EQ(theGone->GetTargetUnit(), nullptr);
}

/// What the record of one version brings back of an order whose target is
/// falling and whose approach point is off the target's tile.
struct KDAttackRecordCase {
  uint32_t mMinor;
  // Length of the whole record: 47 bytes at minor 25, 59 at minor 28 with the approach point.
  uint32_t mBytes;
  bool mDestinationKept;
};

class KDUGAttackUnitRecordTest : public KDUGAttackUnitTest, public ::testing::WithParamInterface<KDAttackRecordCase> {};

TEST_P(KDUGAttackUnitRecordTest, AFallingTargetComesBackWithTheOrderAndItsApproachPoint) {
  const KDAttackRecordCase& theCase = GetParam();
  KDComplexUnit* theAttacker = MakePlaced(mFighter, 5, 5);
  KDComplexUnit* theTarget = MakePlaced(mFighter, 9, 6, mEnemy);
  mOwner->AddUnit(theAttacker, false);
  mEnemy->AddUnit(theTarget, false);
  KDUGAttackUnit theGoal(theAttacker, theTarget, 0);
  // Off the target's tile (9, 6) in both coordinates, so the test can tell a point that was read
  // from one that was filled in.
  theGoal.SetDestination(GE3DPoint{7.5f, 5.5f, 0.0f});
  // Struck down this tick: still in the world, dying.
  theTarget->mHitPoints = 0;
  FSMemoryFile theFile;
  ASSERT_EQ(theGoal.Persist(kMajor, theCase.mMinor, theFile), keseOK);
  EXPECT_EQ(theFile.GetLength(), theCase.mBytes);
  theFile.Rewind();
  std::unique_ptr<KDUnitGoal> theRead = KDCreateUnitGoalByType(kkdugtAttackUnit);
  ASSERT_EQ(theRead->Restore(kMajor, theCase.mMinor, theFile), keseOK);
  EXPECT_EQ(theFile.GetPosition(), theFile.GetLength());
  ASSERT_EQ(theRead->RepairPointers(kMajor, theCase.mMinor), keseOK) << "the order and those before it stay";
  auto& theCopy = dynamic_cast<KDUGAttackUnit&>(*theRead);
  EXPECT_EQ(theCopy.GetTargetUnit(), theTarget);
  const GE3DPoint theExpected = theCase.mDestinationKept ? GE3DPoint{7.5f, 5.5f, 0.0f} : GE3DPoint{9.0f, 6.0f, 0.0f};
  EXPECT_EQ(theCopy.GetDestination().x, theExpected.x);
  EXPECT_EQ(theCopy.GetDestination().y, theExpected.y);
  // At minor 25 the copy's approach point differs from the original's, so equal checksums are
  // expected only where the point was kept.
  if (theCase.mDestinationKept) EXPECT_EQ(theCopy.GetChecksumValue(), theGoal.GetChecksumValue());
}

// Before 2.28 the record has no approach point: the target's tile stands in.
INSTANTIATE_TEST_SUITE_P(Versions, KDUGAttackUnitRecordTest,
                         ::testing::Values(KDAttackRecordCase{25, 18 + 17 + 12, false},
                                           KDAttackRecordCase{28, 18 + 17 + 12 + 12, true}));

TEST_F(KDUGAttackUnitTest, GroundRecordsAndDump) {
  // These fractions have exact binary forms, so the printed text and the copy read back can be
  // compared without a tolerance.
  KDUGAttackGround theGoal(GE3DPoint{1.5f, 2.0f, 0.25f}, 1);
  FSMemoryFile theDump;
  ASSERT_EQ(theGoal.DumpOOSInformation(theDump), keseOK);
  EXPECT_EQ(std::string(theDump.GetBytes().begin(), theDump.GetBytes().end()),
            "OUT OF SYNCH DUMP:  Attack Ground Location(1.500000, 2.000000, 0.250000)\n");
  FSMemoryFile theFile;
  ASSERT_EQ(theGoal.Persist(kMajor, kMinor, theFile), keseOK);
  theFile.Rewind();
  std::unique_ptr<KDUnitGoal> theRead = KDCreateUnitGoalByType(kkdugtAttackGround);
  ASSERT_EQ(theRead->Restore(kMajor, kMinor, theFile), keseOK);
  EXPECT_EQ(theFile.GetPosition(), theFile.GetLength());
  // Works straight after Restore and with null for both units: a ground order needs neither to be
  // compared.
  EXPECT_TRUE(theRead->IsEquivalent(nullptr, nullptr, &theGoal));
  EXPECT_EQ(theRead->GetChecksumValue(), theGoal.GetChecksumValue());
}

/// A human player's soldiers, who remember what they saw in the fog.
class KDUGAttackUnitFogTest : public KDUGAttackUnitTest {
 protected:
  // Set in the constructor because gtest runs SetUp after it, so the flag is in place before the
  // fixture prepares its players.
  KDUGAttackUnitFogTest() { mHumanOwner = true; }
  void TearDown() override {
    // The manager is global, so images left in it would outlast this test's map and units. They go
    // first, while the owner still exists.
    gDoppelgangerManager.RemovePlayerImages(mOwner);
    KDUGAttackUnitTest::TearDown();
  }
};

TEST_F(KDUGAttackUnitFogTest, AHumanPlayersUnitKeepsATargetItRemembersOutOfReach) {
  ASSERT_TRUE(mOwner->IsHuman());
  mOwner->mHasVision = 1;
  mFighter->mRecordByte754 = 1;  // remembered by other players
  mFighter->mRecordFloat236 = 1.0f;
  // Every tile explored, none in sight.
  for (int32_t x = 0; x < 32; ++x) {
    for (int32_t y = 0; y < 32; ++y) {
      // Covers only the tiles the map has. A last argument of 1 leaves a tile explored but unseen;
      // 2, used further down, puts it in sight.
      if (mMap->GetTile(x, y) != nullptr) SetSight(x, y, 1, 1);
    }
  }
  KDComplexUnit* theAttacker = MakePlaced(mFighter, 5, 5);
  KDComplexUnit* theNear = MakePlaced(mFighter, 6, 5, mEnemy);
  KDComplexUnit* theFar = MakePlaced(mFighter, 15, 5, mEnemy);
  KDUGAttackUnit theNearGoal(theAttacker, theNear, 0);
  KDUGAttackUnit theFarGoal(theAttacker, theFar, 0);
  constexpr int32_t kNoLongerVisible = 2026;
  // Out of sight and not remembered: lost, near or far.
  EXPECT_TRUE(Ask(theFarGoal, kNoLongerVisible, theAttacker));
  EXPECT_TRUE(Ask(theNearGoal, kNoLongerVisible, theAttacker));
  // Seen, then out of sight again: the player keeps images of both.
  for (const int32_t x : {6, 15}) {
    SetSight(x, 5, 1, 2);
    EXPECT_FALSE(Ask(x == 6 ? theNearGoal : theFarGoal, kNoLongerVisible, theAttacker)) << "in sight at " << x;
    // Losing the last sight of the tile is what leaves an image behind. The assertions below make
    // sure of both images, so that the different answers can only come from reach.
    mOwner->RemoveTileVision(mMap->GetKDTile(x, 5));
  }
  ASSERT_TRUE(gDoppelgangerManager.HasImageOf(mMap->GetKDTile(15, 5), theFar, 1));
  ASSERT_TRUE(gDoppelgangerManager.HasImageOf(mMap->GetKDTile(6, 5), theNear, 1));
  // The remembered target out of reach is kept; the one in reach is not.
  EXPECT_FALSE(Ask(theFarGoal, kNoLongerVisible, theAttacker));
  // An image doesn't help at 1 tile with a range of 2, while the far target at 10 tiles is kept on
  // the strength of its image.
  EXPECT_TRUE(Ask(theNearGoal, kNoLongerVisible, theAttacker));
  // A part is remembered through its body.
  KDComplexUnit* thePart = MakePlaced(mFighter, 20, 5, mEnemy);
  thePart->mDamageRedirect = theFar;
  KDUGAttackUnit thePartGoal(theAttacker, thePart, 0);
  EXPECT_FALSE(Ask(thePartGoal, kNoLongerVisible, theAttacker));
  // With the link gone the part stands for itself and is lost like any target that was never seen,
  // which shows that the earlier answer came through the body.
  thePart->mDamageRedirect = nullptr;
  EXPECT_TRUE(Ask(thePartGoal, kNoLongerVisible, theAttacker));
}

}  // namespace
