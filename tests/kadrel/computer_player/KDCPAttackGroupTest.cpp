// Attack groups and their commander: subgroup and controller kinds,
// continent groups, offers, merges, the order queue, task groups that find
// no army, the rotation under the work budget, the purge and the records.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kadrel/ai/KDCPAGOrder.h"
#include "kadrel/ai/KDCPAGTask.h"
#include "kadrel/ai/KDCPPersonnel.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/database/KDTableLayout.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "tests/kadrel/units/KDUnitTestSupport.h"
#include "tests/kadrel/computer_player/KDCPCombatFixture.h"

namespace {

// Builds attack groups by hand on a commander with a computer player behind it, then checks the
// subgroups, queued orders, personnel pool and saved bytes that result. Group and Sub place
// objects straight into the public containers, so a test can skip recruiting and start from an
// exact arrangement, while Shape does the same for unit classes. Units move between the personnel
// pool and the subgroups, so pool size often serves as the proof that a unit was taken or given
// back. The commander keeps its groups between the passes of a loop, so looping tests clear them
// or account for those left behind. Record tests write with Persist and read with Restore, and
// call RepairPointers before looking at any unit, player or subgroup pointer.
struct KDTestClassShape {
  int32_t mClassID;
  int32_t mKind;     ///< class kind; 7 hovers
  uint8_t mDomain;   ///< movement domain bits
  uint8_t mTransport;
  int32_t mRole;     ///< the unit type
  int32_t mAttack;
  std::vector<uint32_t> mFlags;
  uint8_t mPriest;
  // The code wanted from GetSubGroupKind in one table and from GetControllerKind in the other. The
  // two number their kinds separately: 5 is the answer for the flying class of kind 7 in the first
  // table and for a plain ship in the second.
  int32_t mExpected;
};

class KDCPAttackGroupTest : public KDCPCombatFixture {
 protected:
  // Turns one table row into a class by overwriting the fields the kind functions are tested on.
  // The rows of both tables have different class ids, so a flag set for one row cannot leak into
  // another. mExpected is not used here; the caller compares it.
  KDUnitClass* Shape(const KDTestClassShape& inShape) {
    KDUnitClass* const theClass = MakeClass(inShape.mClassID, inShape.mKind);
    theClass->mMovementDomain = inShape.mDomain;
    theClass->mIsTransport = inShape.mTransport;
    theClass->mPlayerValues.mUnitType = inShape.mRole;
    theClass->mBaseAttack = inShape.mAttack;
    theClass->mIsPriest = inShape.mPriest;
    for (uint32_t theFlag : inShape.mFlags) theClass->mFlags.Set(theFlag);
    return theClass;
  }
  /// A group kept by the commander.
  KDCPAttackGroup& Group(uint16_t inContinent = 0) {
    // The vector holds unique_ptr, so the returned reference stays good when more groups are
    // pushed and the vector moves its pointers. It ends when the group is disbanded, purged or
    // cleared from mGroups.
    AC().mGroups.push_back(std::make_unique<KDCPAttackGroup>(&AC()));
    AC().mGroups.back()->mContinentID = inContinent;
    return *AC().mGroups.back();
  }
  /// A subgroup of the kind appended to the group.
  KDCPAttackSubGroup& Sub(KDCPAttackGroup& ioGroup, int32_t inKind) {
    // MakeSubGroup hands over a subgroup whose one reference already belongs to the group, so no
    // Reference() call is made here. A subgroup made with plain new, as in the work budget test,
    // needs that call before it is pushed.
    ioGroup.mSubGroups.push_back(ioGroup.MakeSubGroup(inKind));
    return *ioGroup.mSubGroups.back();
  }
};

TEST_F(KDCPAttackGroupTest, GetSubGroupKindByDomainTypeAndClass) {
  constexpr uint8_t L = kkdmdLand, W = kkdmdWater, A = kkdmdAir;
  // The class id itself decides two rows: 182 and 604 agree in every other field but give 7 and 1,
  // and 660 and 608 give 8 and 2. With no domain bits, type 27 gives 0 and type 0 gives 100. Land
  // and water together count as land, so 609 gives 0.
  const KDTestClassShape theShapes[] = {
      {600, 5, L, 0, 0, 0, {}, 0, 0},        {601, 5, 0, 0, 27, 0, {}, 0, 0},     {182, 5, W, 0, 0, 0, {}, 0, 7},
      {602, 5, W, 1, 0, 0, {}, 0, 3},        {603, 10, W, 0, 0, 0, {}, 0, 6},     {604, 5, W, 0, 0, 0, {}, 0, 1},
      {605, 5, 0, 0, 0, 0, {}, 0, 100},      {660, 5, A, 0, 0, 0, {}, 0, 8},      {606, 5, A, 1, 0, 0, {}, 0, 4},
      {607, 7, A, 0, 0, 0, {}, 0, 5},        {608, 5, A, 0, 0, 0, {}, 0, 2},      {609, 5, L | W, 0, 0, 0, {}, 0, 0},
  };
  for (const KDTestClassShape& s : theShapes) {
    EXPECT_EQ(KDCPAttackGroup::GetSubGroupKind(Shape(s)), s.mExpected) << s.mClassID;
  }
  EXPECT_EQ(KDCPAttackGroup::GetSubGroupKind(nullptr), KDCPAttackSubGroup::kNone);
}

// A subgroup the group made holds only the group's reference: once the
// group lets it go (removal or the group's end) the one the test keeps is
// the last, so every kind is freed with its targets and locations.
TEST_F(KDCPAttackGroupTest, EveryKindOfSubGroupIsHeldOnlyByItsGroup) {
  // Counts through the kinds as plain integers, so a kind added between kLand and kAirSpecial is
  // covered without a change here, and one added after kAirSpecial is not.
  for (int32_t theKind = KDCPAttackSubGroup::kLand; theKind <= KDCPAttackSubGroup::kAirSpecial; ++theKind) {
    std::vector<KDCPAttackSubGroup*> theKept;
    {
      // The group is kept out of the commander, so the closing brace of this block destroys it and
      // the count checked afterwards shows what its destructor released.
      auto theGroup = std::make_unique<KDCPAttackGroup>(&AC());
      KDCPAttackSubGroup& theRemoved = Sub(*theGroup, theKind);
      KDCPAttackSubGroup& theStaying = Sub(*theGroup, theKind);
      EXPECT_EQ(theRemoved.GetReferenceCount(), 1) << "kind " << theKind;
      // The extra references lift each count from 1 to 2. When the group lets go, 1 is left, so
      // the test can still read the objects; without them the count check after the removal would
      // read freed memory.
      theRemoved.Reference();
      theStaying.Reference();
      theKept = {&theRemoved, &theStaying};
      theGroup->RemoveSubGroup(&theRemoved);
      EXPECT_EQ(theRemoved.GetReferenceCount(), 1) << "kind " << theKind << " removed";
    }
    EXPECT_EQ(theKept[1]->GetReferenceCount(), 1) << "kind " << theKind << " after the group";
    // Dereference returns the count that is left, so a result of 0 or less means the object is
    // gone. The pointers in theKept must not be used after this line.
    for (KDCPAttackSubGroup* theSub : theKept) EXPECT_LE(theSub->Dereference(), 0) << "kind " << theKind;
  }
}

TEST_F(KDCPAttackGroupTest, GetControllerKindByClass) {
  constexpr uint8_t L = kkdmdLand, W = kkdmdWater, A = kkdmdAir;
  // The rows fix which trait wins when several apply. Flag 10 on a land class gives 14 with attack
  // 3 but 8 with attack 0, and 10 once flag 27 joins it; type 27 still beats flag 10 and gives 9.
  // A priest with attack 3 gives 13, but 7 if it also has flag 27. Reordering the tests inside
  // GetControllerKind shows up here first.
  const KDTestClassShape theShapes[] = {
      {700, 5, L, 1, 0, 0, {}, 0, 4},          // a transport
      {701, 5, W, 0, 15, 0, {}, 0, 2},         // a carrier
      {702, 5, W, 0, 0, 3, {10}, 0, 14},       // an armed special ship
      {703, 5, W, 0, 0, 3, {}, 0, 5},          // a ship
      {704, 5, L | W, 0, 0, 3, {}, 0, 0},      // amphibious counts as land
      {705, 5, A, 0, 0, 0, {10, 27}, 0, 10},   // a flying caster
      {706, 7, A, 0, 0, 3, {10}, 0, 14},       // an armed special helicopter
      {707, 7, A, 0, 0, 0, {10}, 0, 8},        // an unarmed special helicopter
      {708, 7, A, 0, 0, 3, {}, 0, 11},         // a helicopter
      {709, 5, A, 0, 14, 3, {}, 0, 1},         // a bomber by role
      {710, 5, A, 0, 0, 3, {32}, 0, 1},        // a bomber by its fifth data byte
      {711, 5, A, 0, 0, 3, {}, 0, 3},          // a fighter
      {712, 5, L, 0, 0, 3, {10}, 0, 14},       // an armed special unit
      {713, 5, L, 0, 0, 0, {10, 27}, 0, 10},   // a caster
      {714, 5, L, 0, 0, 0, {10}, 0, 8},        // a prophet
      {715, 5, L, 0, 27, 0, {10}, 0, 9},       // a special hero is a hero
      {716, 5, L, 0, 0, 0, {}, 1, 6},          // an unarmed priest
      {717, 5, L, 0, 0, 3, {}, 1, 13},         // an armed priest
      {718, 5, L, 0, 0, 3, {27}, 1, 7},        // a casting priest
      {719, 5, L, 0, 27, 3, {}, 0, 9},         // a hero
      {720, 5, L, 0, 0, 3, {}, 0, 0},          // a soldier
  };
  for (const KDTestClassShape& s : theShapes) {
    EXPECT_EQ(KDCPAttackGroup::GetControllerKind(Shape(s)), s.mExpected) << s.mClassID;
  }
  EXPECT_EQ(KDCPAttackGroup::GetControllerKind(nullptr), 0);
}

TEST_F(KDCPAttackGroupTest, TheEleventhUnitOfAKindOpensASubGroup) {
  // The enemy must exist before the group is used, since the hostile target checked below needs a
  // player to be found.
  Enemy(1);
  KDCPAttackGroup& theGroup = Group(1);
  for (int32_t i = 0; i < 10; ++i) theGroup.AddUnit(Soldier(10 + i, 10));
  ASSERT_EQ(theGroup.mSubGroups.size(), 1u);
  EXPECT_EQ(theGroup.mSubGroups[0]->GetUnitCount(), 10);
  EXPECT_TRUE(mComputer->IsHostileToward(theGroup.GetTargetPlayer())) << "a continent group aims at an enemy";
  // Ten soldiers fill the first subgroup, so the eleventh opens a second that holds just that one.
  // The two must differ in id.
  theGroup.AddUnit(Soldier(30, 10));
  ASSERT_EQ(theGroup.mSubGroups.size(), 2u);
  EXPECT_EQ(theGroup.mSubGroups[1]->GetUnitCount(), 1);
  EXPECT_NE(theGroup.mSubGroups[0]->GetID(), theGroup.mSubGroups[1]->GetID());
}

TEST_F(KDCPAttackGroupTest, AnOfferAtEighteenTilesIsRefused) {
  KDCPAttackGroup& theGroup = Group();
  KDCPAttackSubGroup& theSub = Sub(theGroup, KDCPAttackSubGroup::kLand);
  theSub.AddUnit(Soldier(10, 10));
  float x = 0, y = 0;
  theSub.GetCentre(x, y);
  KDComplexUnit* const theOffered = Soldier(40, 40);
  // The offset lies along x alone, so the distance equals it: 18.0 is refused and 17.9 accepted,
  // which makes the limit exclusive. Just mPosition is changed between the offers, so the distance
  // is taken from the position and not from the tile the soldier was made on.
  theOffered->mPosition.x = x + 18.0f;
  theOffered->mPosition.y = y;
  EXPECT_FALSE(AC().OfferUnit(0, theOffered));
  theOffered->mPosition.x = x + 17.9f;
  EXPECT_TRUE(AC().OfferUnit(0, theOffered));
  EXPECT_EQ(AC().FindSubGroupOfUnit(theOffered), &theSub);
}

TEST_F(KDCPAttackGroupTest, MergingMovesUnitsOfOneKindAndAForcedMergeOfTwoKindsDropsTheSource) {
  KDCPAttackGroup& theGroup = Group();
  KDCPAttackSubGroup& theLand = Sub(theGroup, KDCPAttackSubGroup::kLand);
  KDCPAttackSubGroup& theOtherLand = Sub(theGroup, KDCPAttackSubGroup::kLand);
  KDCPAttackSubGroup& theSea = Sub(theGroup, KDCPAttackSubGroup::kSea);
  KDComplexUnit* const a = Soldier();
  KDComplexUnit* const b = Soldier();
  KDComplexUnit* const c = Soldier();
  theLand.AddUnit(a);
  theOtherLand.AddUnit(b);
  theSea.AddUnit(c);

  EXPECT_FALSE(theGroup.MergeSubGroups(&theLand, &theSea, false));
  EXPECT_EQ(theGroup.mSubGroups.size(), 3u) << "unforced, different kinds stay apart";

  // The first argument receives the units and the second is the source, which leaves the group
  // when the merge is done. theOtherLand must not be used from here on, because the group has
  // given up its reference.
  EXPECT_TRUE(theGroup.MergeSubGroups(&theLand, &theOtherLand, false));
  ASSERT_EQ(theGroup.mSubGroups.size(), 2u);
  EXPECT_EQ(theLand.GetUnitCount(), 2);

  // A forced merge of two kinds returns false and still removes the source, so the result tells
  // whether units were merged and not whether the subgroup list changed. Unit c is not carried
  // into the land subgroup; it goes back to the pool, while a and b stay where they are.
  EXPECT_FALSE(theGroup.MergeSubGroups(&theLand, &theSea, true));
  ASSERT_EQ(theGroup.mSubGroups.size(), 1u);
  EXPECT_EQ(theGroup.FindSubGroupOfUnit(c), nullptr) << "the source's units left with it";
  EXPECT_EQ(theLand.GetUnitCount(), 2);
  EXPECT_EQ(M().mPersonnel->GetAvailableUnits().size(), 1u) << "the dropped unit went back to the pool";
}

TEST_F(KDCPAttackGroupTest, TheLastUnitLeavesThroughTheQueueAndATwiceQueuedRemovalRemovesOnce) {
  KDCPAttackGroup& theGroup = Group();
  KDCPAttackSubGroup& theKept = Sub(theGroup, KDCPAttackSubGroup::kLand);
  KDCPAttackSubGroup& theSub = Sub(theGroup, KDCPAttackSubGroup::kLand);
  // The kept subgroup gets a unit of its own, so the group is not empty at the end and the one
  // subgroup that disappears can be told from the one that must stay.
  theKept.AddUnit(Soldier());
  KDComplexUnit* const theUnit = Soldier();
  theSub.AddUnit(theUnit);
  ASSERT_TRUE(theGroup.RemoveUnit(theUnit));
  EXPECT_EQ(theGroup.mSubGroups.size(), 2u) << "removed at the next update, not at once";
  ASSERT_EQ(theGroup.mOrders.size(), 1u);
  // The order is copied by value, since queueing adds to the same container that front() refers
  // into.
  KDCPAGOrder theAgain = theGroup.mOrders.front();
  theGroup.QueueOrder(theAgain);
  // Both removals are handled in this one update. The second names a subgroup that the first has
  // already taken out, and it must neither fail nor take theKept instead.
  theGroup.Update(5000);
  EXPECT_EQ(theGroup.mSubGroups.size(), 1u);
  EXPECT_EQ(theGroup.mSubGroups[0], &theKept);
  EXPECT_TRUE(theGroup.mOrders.empty());
  EXPECT_FALSE(theGroup.IsEmpty());
}

// A pooled soldier that also waits in a continent group is taken by a
// request that names it: whoever takes it, a task subgroup as its request
// is filled or a requester taking the last unit, it leaves the continent
// group, whose orders would pull it away from the taker's task.
TEST_F(KDCPAttackGroupTest, ASoldierTakenFromARequestLeavesItsContinentGroup) {
  for (const bool theTaskSubGroupTakes : {true, false}) {
    SCOPED_TRACE(theTaskSubGroupTakes ? "a task subgroup takes it" : "the requester takes the last unit");
    KDComplexUnit* const theUnit = Soldier();
    // The soldier is put in the pool and in the waiting subgroup at once, which is the double
    // membership the taking has to resolve.
    M().mPersonnel->AddUnit(theUnit);
    KDCPAttackSubGroup& theWaiting = Sub(Group(3), KDCPAttackSubGroup::kLand);
    theWaiting.AddUnit(theUnit);
    ASSERT_TRUE(AC().IsUnitInContinentGroup(theUnit));
    const std::vector<int32_t> theNamed{static_cast<int32_t>(theUnit->mUnitID)};
    if (theTaskSubGroupTakes) {
      // The taker's group has continent 0 and so is a task group. That is why
      // IsUnitInContinentGroup can be expected to be false afterwards, although the soldier is in
      // a subgroup again.
      KDCPAttackSubGroup& theTaker = Sub(Group(), KDCPAttackSubGroup::kLand);
      theTaker.RequestUnits(theNamed, {});
      EXPECT_TRUE(theTaker.ContainsUnit(theUnit));
    } else {
      // The lists stand in different places in the two calls: the personnel takes the named unit
      // ids as its second argument, the subgroup's RequestUnits as its first. Swapping them would
      // not be caught by the compiler where both are vectors of the same type.
      KDCPPersonnelRequestRef theRequest = M().mPersonnel->RequestUnits({}, theNamed, 0);
      ASSERT_EQ(theRequest->GetEntryCount(), 1);
      ASSERT_EQ(theRequest->mEntries.back().mUnit, theUnit);
      theRequest->TakeLastUnit();
    }
    EXPECT_FALSE(AC().IsUnitInContinentGroup(theUnit));
    EXPECT_FALSE(theWaiting.ContainsUnit(theUnit));
  }
}

TEST_F(KDCPAttackGroupTest, AnAttackOnAPlayerWithNoKnownArmyIsNotKept) {
  ReadyToRecruit();
  KDPlayer* const theEnemy = Enemy(1);
  M().mPersonnel->AddUnit(Soldier());
  KDCPAGTask theTask;
  theTask.mTargetPlayer = theEnemy;
  EXPECT_EQ(AC().CreateAttackGroup(theTask, 0), nullptr);
  EXPECT_TRUE(AC().GetGroups().empty());
  EXPECT_EQ(M().mPersonnel->GetAvailableUnits().size(), 1u) << "nothing was recruited";

  // The enemy's file keeps its last count until the interval has passed. Without this step the
  // second attempt would still work from the count that found no army, and CreateAttackGroup would
  // return null again.
  gSimulationSeam.mGameTime += KDCPIntelligencePlayerFile::kUpdateInterval;  // the file recounts
  KDComplexUnit* const theTarget = MakeUnit(mSoldierClass, 50, 50, theEnemy);
  // The qualified name calls KDPlayer's own AddUnit and bypasses any override in a derived player
  // class.
  theEnemy->KDPlayer::AddUnit(theTarget, false);
  Place(theTarget);
  KDCPAttackGroup* const theGroup = AC().CreateAttackGroup(theTask, 0);
  ASSERT_NE(theGroup, nullptr);
  ASSERT_EQ(theGroup->mSubGroups.size(), 1u);
  const KDCPAttackSubGroup& theSub = *theGroup->mSubGroups[0];
  EXPECT_EQ(theSub.GetUnitCount(), 1) << "the pooled soldier was recruited";
  EXPECT_EQ(theSub.GetTask().mKind, 2);
  EXPECT_EQ(theSub.mModeValue, 2);
  EXPECT_TRUE(M().mPersonnel->GetAvailableUnits().empty());
}

TEST_F(KDCPAttackGroupTest, ALandSubGroupOfATaskGroupAttacksAKnownArmyOnlyInModes0And2) {
  KDPlayer* const theEnemy = Enemy(1);
  KDComplexUnit* const theTarget = MakeUnit(mSoldierClass, 50, 50, theEnemy);
  theEnemy->KDPlayer::AddUnit(theTarget, false);
  Place(theTarget);
  struct Case {
    int32_t mModeValue;
    uint16_t mContinent;  ///< 0: a task group
    bool mAttacks;
  };
  for (const Case& c : {Case{0, 0, true}, Case{2, 0, true}, Case{1, 0, false}, Case{0, 7, false}}) {
    // Each case starts without groups, so the subgroup and group of the case before cannot affect
    // the choice.
    AC().mGroups.clear();
    KDCPAttackGroup& theGroup = Group(c.mContinent);
    theGroup.mTask.mTargetPlayer = theEnemy;
    theGroup.mTask.mLocation.mPoint = {50, 50};
    std::vector<KDCPILocation> theAreas;
    theGroup.GatherTargetAreas(theAreas);
    // Checked before the choice, so that in the two cases without an attack the mode or the
    // continent is the reason and not a missing target.
    ASSERT_FALSE(theAreas.empty()) << "the enemy's army is known";
    // Without units the subgroup reaches every place.
    KDCPAttackSubGroup& theSub = Sub(theGroup, KDCPAttackSubGroup::kLand);
    theSub.mModeValue = c.mModeValue;
    theGroup.ChooseTask(theSub);
    const KDCPAGTask& theTask = theSub.GetTask();
    // A refused attack still leaves the subgroup with a valid task, just not one of kind 2.
    EXPECT_EQ(theTask.mValid, 1) << c.mModeValue << " " << c.mContinent;
    EXPECT_EQ(theTask.mKind == 2, c.mAttacks) << c.mModeValue << " " << c.mContinent;
    if (c.mAttacks) {
      // Every area rates alike: the last gathered is the first tried.
      EXPECT_EQ(theTask.mLocation.mPoint, theAreas.back().mPoint);
      EXPECT_EQ(theTask.mTargetPlayer, theEnemy);
    } else if (c.mModeValue == 1) {
      EXPECT_EQ(theSub.mModeValue, 1) << "a subgroup in mode 1 is left in its mode";
    } else {
      EXPECT_EQ(theSub.mModeValue, 0) << "without a target the mode falls to 0";
    }
  }
  AC().mGroups.clear();
}

/// A subgroup that spends a set amount of work on every think.
class KDTestWorkingSubGroup : public KDCPAttackSubGroup {
 public:
  // The counter is held by reference, so the three subgroups of a case add to one total. It must
  // outlive the thinks of those subgroups.
  KDTestWorkingSubGroup(KDCPAttackGroup* inGroup, int32_t inWork, int32_t& ioThinks)
      : KDCPAttackSubGroup(inGroup, kLand), mWork(inWork), mThinks(ioThinks) {}
  void Think(uint32_t inNow) override {
    ++mThinks;
    GetGroup()->GetCommander()->AddWork(mWork);
    // The next think is due at once, so the subgroup's own timer would not stop a second think in
    // the same update. Handling a group once has to come from the commander's rotation.
    mNextThinkTime = inNow;
  }
  int32_t mWork;
  int32_t& mThinks;
};

TEST_F(KDCPAttackGroupTest, AnUpdateHandlesGroupsUntilTheBudgetIsSpentAndNoneTwice) {
  gWorld.mNumberOfPlayers = 8;
  struct Case {
    int32_t mWork;
    int32_t mHandled;
  };
  // A think that costs 20 leaves room for one more, and the second brings the total to 40 and ends
  // the update, so 2 groups are handled. A cost of 40 ends it after 1. With no cost the budget is
  // not reached, and the update still stops after all 3 have had one turn.
  for (const Case& c : {Case{20, 2}, Case{0, 3}, Case{40, 1}}) {
    AC().DisbandAllGroups();
    int32_t theThinks = 0;
    std::vector<KDCPAttackGroup*> theOrder;
    for (int32_t i = 0; i < 3; ++i) {
      KDCPAttackGroup& theGroup = Group();
      auto* const theSub = new KDTestWorkingSubGroup(&theGroup, c.mWork, theThinks);
      theSub->Reference();
      theGroup.mSubGroups.push_back(theSub);
      theSub->AddUnit(Soldier());
      theOrder.push_back(&theGroup);
    }
    AC().Update(1000);
    EXPECT_EQ(theThinks, c.mHandled) << "work " << c.mWork;
    // Handled groups go to the back, so the front is the first one not yet handled: index 2 after
    // two, index 1 after one, and 3 % 3 = 0 after a full round, which restores the starting order.
    EXPECT_EQ(AC().GetGroups().front().get(), theOrder[static_cast<size_t>(c.mHandled) % 3]) << "work " << c.mWork;
  }
}

TEST_F(KDCPAttackGroupTest, DroppingATargetDisbandsItsGroupsAndPushesThePurgeFromThePreviousTime) {
  KDPlayer* const theEnemy = Enemy(1);
  KDPlayer* const theOther = Enemy(2);
  KDCPAttackGroup& theDropped = Group();
  theDropped.mTask.mTargetPlayer = theEnemy;
  Sub(theDropped, KDCPAttackSubGroup::kLand).AddUnit(Soldier());
  KDCPAttackGroup& theKept = Group();
  theKept.mTask.mTargetPlayer = theOther;
  Sub(theKept, KDCPAttackSubGroup::kLand).AddUnit(Soldier());
  AC().mNextPurgeTime = 100000;
  gSimulationSeam.mGameTime = 300000;
  M().DropTargetPlayer(theEnemy, true);
  ASSERT_EQ(AC().GetGroups().size(), 1u);
  EXPECT_EQ(AC().GetGroups().front().get(), &theKept);
  // The purge moves 45000 ms on from the time already set: 100000 + 45000 = 145000. Counted from
  // the game time of 300000 it would have been 345000, so the new time may already lie in the
  // past.
  EXPECT_EQ(AC().GetNextPurgeTime(), 145000u);
  EXPECT_EQ(M().mPersonnel->GetAvailableUnits().size(), 1u) << "the disbanded soldier is free again";

  // Without disbanding the group stays and its units stop.
  M().DropTargetPlayer(theOther, false);
  ASSERT_EQ(AC().GetGroups().size(), 1u);
  EXPECT_TRUE(theKept.mSubGroups[0]->AreUnitUpdatesSuspended());
}

// From 2.26 the commander's record holds its purge time, so a loaded game
// purges when the saved one would have; an older record purges at once.
struct PurgeRecordCase {
  const char* mName;
  uint32_t mMinor;
  uint32_t mLoadedPurgeTime;
  uint32_t mExtraBytes;  ///< beyond a 2.25 record
};

class KDCPPurgeRecord : public KDCPAttackGroupTest, public ::testing::WithParamInterface<PurgeRecordCase> {};

TEST_P(KDCPPurgeRecord, TheNextPurgeTimeComesBackFromVersionTwentySix) {
  const PurgeRecordCase& c = GetParam();
  AC().mNextPurgeTime = 93000;
  AC().mNextNavalModeTime = 41000;
  // The 2.25 record serves as a measure: the tested version must be longer by exactly mExtraBytes,
  // which is 0 for 2.25 and the 4 bytes of the purge time for 2.26.
  FSMemoryFile theOld;
  ASSERT_EQ(AC().Persist(2, 25, theOld), keseOK);
  FSMemoryFile theFile;
  ASSERT_EQ(AC().Persist(2, c.mMinor, theFile), keseOK);
  const std::vector<uint8_t> theBytes = theFile.GetBytes();
  EXPECT_EQ(theBytes.size(), theOld.GetBytes().size() + c.mExtraBytes);
  KDCPAttackCommander theCopy(mComputer, M().mPersonnel.get(), M().mIntelligence.get());
  FSMemoryFile theRead = KDTestMemoryFile(theBytes);
  ASSERT_EQ(theCopy.Restore(2, c.mMinor, theRead), keseOK);
  // Nothing may be left unread. A reader and a writer that disagree about a version would show
  // here, even when the values checked below happen to be right.
  EXPECT_EQ(theRead.GetRemaining(), 0u);
  EXPECT_EQ(theCopy.GetNextPurgeTime(), c.mLoadedPurgeTime);
  EXPECT_EQ(theCopy.mNextNavalModeTime, 41000u);
  // A record cut before its purge time fails.
  if (c.mExtraBytes != 0) {
    // The purge time closes the record, so dropping one byte leaves 3 of its 4 and the read must
    // report an error.
    const std::vector<uint8_t> theCut(theBytes.begin(), theBytes.end() - 1);
    KDCPAttackCommander theShort(mComputer, M().mPersonnel.get(), M().mIntelligence.get());
    FSMemoryFile theShortRead = KDTestMemoryFile(theCut);
    EXPECT_NE(theShort.Restore(2, c.mMinor, theShortRead), keseOK);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, KDCPPurgeRecord,
                         ::testing::Values(PurgeRecordCase{"Older", 25, 0, 0}, PurgeRecordCase{"Current", 26, 93000, 4}),
                         [](const ::testing::TestParamInfo<PurgeRecordCase>& inInfo) { return inInfo.param.mName; });

TEST_F(KDCPAttackGroupTest, AGroupRecordLosesItsSubGroupsWhenItsTargetIsGoneAndTheFirstUpdatePurges) {
  KDPlayer* const theEnemy = Enemy(1);
  KDCPAttackGroup& theGroup = Group();
  theGroup.mTask.mTargetPlayer = theEnemy;
  KDCPAttackSubGroup& theSub = Sub(theGroup, KDCPAttackSubGroup::kLand);
  KDComplexUnit* const theUnit = Soldier();
  theSub.AddUnit(theUnit);
  KDCPAGOrder theOrder;
  theOrder.mKind = KDCPAGOrder::kSetState;
  theOrder.SetSubGroup(&theSub);
  theOrder.mValid = 1;
  theGroup.QueueOrder(theOrder);
  FSMemoryFile theFile;
  ASSERT_EQ(AC().Persist(2, 25, theFile), keseOK);
  const std::vector<uint8_t> theBytes = theFile.GetBytes();

  // Read back with the target present: everything returns, the order names
  // its subgroup again.
  {
    KDCPAttackCommander theCopy(mComputer, M().mPersonnel.get(), M().mIntelligence.get());
    FSMemoryFile theRead = KDTestMemoryFile(theBytes);
    ASSERT_EQ(theCopy.Restore(2, 25, theRead), keseOK);
    // The pointers are checked after RepairPointers, which has to follow Restore: the units, the
    // target player and the order's subgroup are found again in this step.
    ASSERT_EQ(theCopy.RepairPointers(2, 25), keseOK);
    const KDCPAttackGroup& theRestored = *theCopy.GetGroups().front();
    ASSERT_EQ(theRestored.mSubGroups.size(), 1u);
    EXPECT_EQ(theRestored.mSubGroups[0]->GetUnits().front(), theUnit);
    EXPECT_EQ(theRestored.mOrders.front().GetSubGroup(), theRestored.mSubGroups[0]);
    EXPECT_EQ(theCopy.GetNextPurgeTime(), 0u);
    FSMemoryFile theAgain;
    ASSERT_EQ(theCopy.Persist(2, 25, theAgain), keseOK);
    // Writing the loaded commander again must give the same bytes, which also covers the fields
    // that are not compared one by one.
    EXPECT_EQ(theAgain.GetBytes(), theBytes);
  }
  // Without the target the group keeps no subgroup and the first update
  // after the load purges it.
  gWorld.mPlayers[1] = nullptr;
  KDCPAttackCommander theCopy(mComputer, M().mPersonnel.get(), M().mIntelligence.get());
  FSMemoryFile theRead = KDTestMemoryFile(theBytes);
  ASSERT_EQ(theCopy.Restore(2, 25, theRead), keseOK);
  ASSERT_EQ(theCopy.RepairPointers(2, 25), keseOK);
  ASSERT_EQ(theCopy.GetGroups().size(), 1u);
  EXPECT_TRUE(theCopy.GetGroups().front()->mSubGroups.empty());
  EXPECT_EQ(theCopy.GetGroups().front()->mContinentID, 0);
  // A 2.25 record loads with a purge time of 0, so the first update at 1000 is already due. It
  // removes the group without subgroups and sets the next purge one interval after 1000.
  theCopy.Update(1000);
  EXPECT_TRUE(theCopy.GetGroups().empty());
  EXPECT_EQ(theCopy.GetNextPurgeTime(), 1000u + KDCPAttackCommander::kPurgeInterval);
  gWorld.mPlayers[1] = theEnemy;
}

TEST_F(KDCPAttackGroupTest, ATaskComesBackWithItsUnitOrWithNone) {
  Enemy(1);
  KDComplexUnit* const theUnit = Soldier();
  struct Case {
    bool mWithUnit;
    bool mUnitGone;
  };
  for (const Case& c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
    KDCPAGTask theTask;
    theTask.mKind = 7;
    theTask.mTargetPlayer = gWorld.GetKDPlayer(1);
    if (c.mWithUnit) theTask.SetTargetUnit(theUnit);
    FSMemoryFile theFile;
    ASSERT_EQ(theTask.Persist(2, 25, theFile), keseOK);
    std::vector<uint8_t> theBytes = theFile.GetBytes();
    if (c.mUnitGone) {
      // An id no unit holds.
      const size_t theAt = KDCPILocation::kRecordSize;
      for (size_t i = 0; i < 4; ++i) theBytes[theAt + i] = 0x7E;
    }
    KDCPAGTask theCopy;
    FSMemoryFile theRead = KDTestMemoryFile(theBytes);
    ASSERT_EQ(theCopy.Restore(2, 25, theRead), keseOK);
    ASSERT_EQ(theCopy.RepairPointers(2, 25), keseOK);
    // A unit that cannot be found makes the target null but does not fail the load: the player and
    // the kind come back all the same.
    EXPECT_EQ(theCopy.GetTargetUnit(), c.mWithUnit && !c.mUnitGone ? theUnit : nullptr);
    EXPECT_EQ(theCopy.mTargetPlayer, gWorld.GetKDPlayer(1));
    EXPECT_EQ(theCopy.mKind, 7);
  }
}

TEST_F(KDCPAttackGroupTest, ANewGroupBuysLevelsForItsClassesWhereTheGameAndTheLevelAllowIt) {
  ReadyToRecruit();
  KDPlayer* const theEnemy = Enemy(1);
  KDTestLoadSampleTable(kkdttWorld, "dbworld.txt");  // a class holds at most 12 improvement points
  // The soldier can be improved in attack (1), hit points (9) and speed
  // (14), each level 2 points, up to level 10.
  mSoldierClass->mBaseHitPoints = 100;
  mSoldierClass->mBaseRange = 0.0f;
  KDRecord theTableRecord(256);
  theTableRecord.SetInt32(216, 10);
  KDUCUpgradeTable theTable(theTableRecord);
  // The class now points at a table on this test's stack, so the pointer has to be cleared before
  // the test returns.
  mSoldierClass->mUpgradeTableEntry = &theTable;
  // One container owns the upgrade record and the other finds it by class id through a plain
  // pointer. The second is grown first if the soldier's id lies beyond its end.
  mComputer->mOwnedClassUpgrades.push_back(std::make_unique<KDUnitClassUpgrade>(*mSoldierClass));
  auto& theUpgrades = mComputer->mUnitClassUpgrades;
  if (theUpgrades.size() <= static_cast<size_t>(kSoldier)) theUpgrades.resize(kSoldier + 1);
  mComputer->mUnitClassUpgrades[static_cast<size_t>(kSoldier)] = mComputer->mOwnedClassUpgrades.back().get();
  struct Case {
    const char* mName;
    uint8_t mOption;
    uint8_t mBuy;
    int32_t mLevel;
    int32_t mClasses;
    int32_t mAttributes;
    std::vector<int32_t> mQueued;
  };
  // The first attribute gets one level, the second two and the third three. Five attributes are
  // allowed in the second row but the soldier has three, and 1 + 2 + 3 = 6 levels at 2 points each
  // come to exactly the 12 points a class may hold.
  const Case theCases[] = {
      {"two attributes: one level of the first, two of the second", 1, 1, 1, 1, 2, {1, 9, 9}},
      {"all three, to the class's twelve points", 1, 1, 2, 1, 5, {1, 9, 9, 14, 14, 14}},
      {"one attribute", 1, 1, 1, 1, 1, {1}},
      {"no class", 1, 1, 1, 0, 2, {}},
      {"improvements are not offered in the game", 0, 1, 1, 1, 2, {}},
      {"the player does not buy", 1, 0, 1, 1, 2, {}},
      {"the easiest level never buys", 1, 1, 0, 1, 2, {}},
  };
  for (const Case& c : theCases) {
    mComputer->mQueuedImprovements.clear();
    gWorld.mUnitImprovementOption = c.mOption;
    M().mBuyImprovements = c.mBuy;
    mComputer->mDifficultyLevel = c.mLevel;
    mComputer->mImprovementClassesPerAttack = c.mClasses;
    mComputer->mImprovementAttributesPerClass = c.mAttributes;
    // Each case recruits, so each needs a fresh soldier in the pool, or the group asserted below
    // might find nobody.
    M().mPersonnel->AddUnit(Soldier());
    KDCPAGTask theTask;
    theTask.mKind = 10;
    theTask.mPriority = 2;
    theTask.mTargetPlayer = theEnemy;
    theTask.mLocation.mPoint = U2DPoint{12, 12};
    theTask.mValid = 1;
    ASSERT_NE(AC().CreateAttackGroup(theTask, 0), nullptr) << c.mName;
    const auto theQueued = mComputer->mQueuedImprovements.find(kSoldier);
    // A class without a queue entry counts as an empty list, so the cases that must buy nothing do
    // not depend on whether an empty entry is made.
    EXPECT_EQ(theQueued != mComputer->mQueuedImprovements.end() ? theQueued->second.mAttributes : std::vector<int32_t>{},
              c.mQueued)
        << c.mName;
  }
  gWorld.mUnitImprovementOption = 1;
  mComputer->mQueuedImprovements.clear();
  // The class and the player are cut loose from the local table and the test's upgrade record, and
  // the world table is released, so that later tests do not see this setup.
  mComputer->mUnitClassUpgrades[static_cast<size_t>(kSoldier)] = nullptr;
  mSoldierClass->mUpgradeTableEntry = nullptr;
  KDWorldTable::Release();
}

}  // namespace
