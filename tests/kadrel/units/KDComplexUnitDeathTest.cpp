// The death of a complex unit: its death action, its passengers, the loss
// booked or not, the class's kill hook, the dependent unit, the refund of
// its production, and every link given back so that the pool balances.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "engine/u/URandom.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/units/KDUnitScript.h"
#include "tests/kadrel/units/KDProductionFixture.h"

namespace {

/// A class that counts the kill hooks it runs.
class KDHookCountingClass : public KDUnitClass {
 public:
  using KDUnitClass::KDUnitClass;
  // Replaces the base hook without calling it, so a kill leaves no trace here but the count.
  void OnUnitKilled(KDUnit*) override { ++mKills; }
  int32_t mKills = 0;
};

// Adds to the unit fixture a small action table shared by the classes made here, and a seeded
// generator. Tests make a class with MakeActing or MakeHookClass, a unit with MakeIdle, then call
// Kill and read action, links and statistics.
class KDComplexUnitDeathTest : public KDComplexUnitFixture {
 protected:
  void SetUp() override {
    KDComplexUnitFixture::SetUp();
    // The tests set idle and expect dying or dead, so these three actions are enough; SetAction
    // looks for them through the class's mBehaviorScript.
    for (int32_t theAction : {kkdaidIdle, kkdaidDying, kkdaidDead}) mActions[theAction] = std::make_unique<KDUnitAction>(theAction);
    gSimulationSeam.mSynchronizedRandom = &mRandom;
    // A fixed seed gives each run the same draws.
    mRandom.SetSeed(5);
  }
  void TearDown() override {
    gZoneManager.Clear();
    // Kept here as well as in the loss test, so that the global cannot go on pointing at a
    // KDPhysics that was local to a test. It and the generator are unhooked before the base
    // tear-down.
    gPhysicsThread = nullptr;
    gSimulationSeam.mSynchronizedRandom = nullptr;
    KDComplexUnitFixture::TearDown();
  }
  KDUnitClass* MakeActing(int32_t inClassID, int32_t inKind) {
    KDUnitClass* theClass = MakeClass(inClassID, inKind);
    // The class borrows the fixture's table, so a change to mActions shows in each class made this
    // way.
    theClass->mBehaviorScript = &mActions;
    return theClass;
  }
  // Without an owner given, the unit belongs to mOwner, whose statistics the tests read. It gets
  // an action at once, so a kill has a living, idle unit to change.
  KDComplexUnit* MakeIdle(KDUnitClass* inClass, KDPlayer* inOwner = nullptr) {
    KDComplexUnit* theUnit = MakeUnit(inClass, 4.0f, 4.0f, inOwner);
    theUnit->SetAction(kkdaidIdle);
    return theUnit;
  }
  KDHookCountingClass* MakeHookClass(int32_t inClassID, int32_t inKind) {
    // The factory makes the counting subclass in place of a plain KDUnitClass; the returned type
    // lets a test read mKills.
    KDHookCountingClass* theClass = MakeClassWith(inClassID, inKind, "", [](const KDRecord& inRecord) {
      return new KDHookCountingClass(false, inRecord, KDMovementModelType::kNone);
    });
    theClass->mBehaviorScript = &mActions;
    return theClass;
  }

  KDUnitActionTable mActions;
  URandom mRandom;
};

struct DeathActionCase {
  bool mWithEffect;
  int32_t mAction;
};
class KDDeathAction : public KDComplexUnitDeathTest, public ::testing::WithParamInterface<DeathActionCase> {};

// Kill's first argument picks the end: with effect the unit passes through dying, without it goes
// straight to dead. Hit points are 0 either way, so they alone do not tell the two apart.
TEST_P(KDDeathAction, FollowsTheWithEffectArgument) {
  KDComplexUnit* theUnit = MakeIdle(MakeActing(100, 5));
  theUnit->Kill(GetParam().mWithEffect, false, false, false, nullptr);
  EXPECT_EQ(theUnit->mHitPoints, 0);
  EXPECT_EQ(theUnit->GetActionID(), GetParam().mAction);
  EXPECT_FALSE(theUnit->TestStateBit(28));
}

INSTANTIATE_TEST_SUITE_P(Death, KDDeathAction,
                         ::testing::Values(DeathActionCase{false, kkdaidDead}, DeathActionCase{true, kkdaidDying}));

TEST_F(KDComplexUnitDeathTest, ASecondKillChangesNothing) {
  KDComplexUnit* theUnit = MakeIdle(MakeActing(100, 5));
  theUnit->Kill(false, false, false, false, nullptr);
  // Read between the two kills, so that the comparison covers the second one alone.
  const int32_t theLost = mOwner->mStatistics.GetStat(KDPlayerStatistics::kUnitsLost);
  // With effect, a living unit would go to dying and book a loss. Using true here after a first
  // false makes either slip visible: the action would leave dead, or the count would rise by one.
  theUnit->Kill(true, false, false, false, nullptr);
  EXPECT_EQ(theUnit->GetActionID(), kkdaidDead);
  EXPECT_EQ(mOwner->mStatistics.GetStat(KDPlayerStatistics::kUnitsLost), theLost);
}

TEST_F(KDComplexUnitDeathTest, AKilledTransportKillsItsPassengersAndEndsEmpty) {
  KDUnitClass* theTransportClass = MakeActing(200, 16);
  // Three soldiers of size 1 leave 3 of the 6 places free; after the kill all 6 must be free
  // again.
  theTransportClass->mContainerValues.mPassengerCapacity = 6;
  KDUnitClass* theSoldierClass = MakeActing(100, 5);
  theSoldierClass->mPassengerSize = 1;
  KDComplexUnit* theTransport = MakeIdle(theTransportClass);
  std::vector<KDComplexUnit*> theSoldiers;
  for (int32_t i = 0; i < 3; ++i) {
    theSoldiers.push_back(MakeIdle(theSoldierClass));
    // LoadPassenger returns 0 when the passenger is taken in; stopping here keeps the later checks
    // from passing on a transport that was empty from the start.
    ASSERT_EQ(theTransport->LoadPassenger(theSoldiers.back(), false, false), 0);
  }
  // One passenger is dead already: its own kill does nothing, and the
  // transport must still take it off.
  theSoldiers[1]->mHitPoints = 0;
  // Killed with effect, because a kill without it books no loss. The count of 4 checked below is
  // the transport and its three soldiers, the one with hit points set to 0 by hand included.
  theTransport->Kill(true, false, false, false, nullptr);
  EXPECT_TRUE(theTransport->mPassengers.empty());
  EXPECT_EQ(theTransport->mFreePassengerCapacity, 6);
  for (KDComplexUnit* theSoldier : theSoldiers) {
    EXPECT_EQ(theSoldier->mHitPoints, 0);
    EXPECT_EQ(theSoldier->mContainer, nullptr);
  }
  // The transport counts as a lost unit, and so does every passenger it
  // carried to its death.
  EXPECT_EQ(mOwner->mStatistics.GetStat(KDPlayerStatistics::kUnitsLost), 4);
}

struct LossCase {
  const char* mName;
  bool mReplacedSameOwner;
  bool mWithEffect;
  int32_t mLost;
};
class KDDeathLoss : public KDComplexUnitDeathTest, public ::testing::WithParamInterface<LossCase> {};

// A loss is booked for a kill with effect, unless the unit is registered as replaced by another
// unit of the same owner.
TEST_P(KDDeathLoss, IsBookedUnlessReplacedOrWithoutEffect) {
  KDPhysics thePhysics(nullptr, nullptr, false);
  gPhysicsThread = &thePhysics;
  KDUnitClass* theClass = MakeActing(100, 5);
  KDComplexUnit* theUnit = MakeIdle(theClass);
  // Has to come before Kill, which is where the replacement must be known. Both units belong to
  // mOwner, the case in which nothing is lost.
  if (GetParam().mReplacedSameOwner) thePhysics.RegisterUnitReplacement(theUnit, MakeIdle(theClass));
  theUnit->Kill(GetParam().mWithEffect, false, false, false, nullptr);
  EXPECT_EQ(mOwner->mStatistics.GetStat(KDPlayerStatistics::kUnitsLost), GetParam().mLost);
  // Works off the registered pair while both units still exist; the global is then cleared before
  // thePhysics goes out of scope.
  thePhysics.ApplyUnitReplacements();
  gPhysicsThread = nullptr;
}

// The replaced row also kills with effect, so its 0 comes from the replacement and not from the
// missing effect.
INSTANTIATE_TEST_SUITE_P(Death, KDDeathLoss,
                         ::testing::Values(LossCase{"Killed", false, true, 1}, LossCase{"ReplacedSameOwner", true, true, 0},
                                           LossCase{"WithoutEffect", false, false, 0}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

struct HookCase {
  const char* mName;
  int32_t mKind;
  bool mRemoved;
  // Expected runs of the class's kill hook, 0 or 1.
  int32_t mHooks;
};
class KDDeathHook : public KDComplexUnitDeathTest, public ::testing::WithParamInterface<HookCase> {};

TEST_P(KDDeathHook, RunsUnlessARemovedFortress) {
  // Each case makes a class of its own, so mKills starts from 0.
  KDHookCountingClass* theClass = MakeHookClass(300, GetParam().mKind);
  KDComplexUnit* theUnit = MakeIdle(theClass);
  theUnit->Kill(false, GetParam().mRemoved, false, false, nullptr);
  EXPECT_EQ(theClass->mKills, GetParam().mHooks);
}

// Kind 29 and removal must come together to skip the hook; the second and third rows each change
// one of the two and get it back.
INSTANTIATE_TEST_SUITE_P(Death, KDDeathHook,
                         ::testing::Values(HookCase{"RemovedFortress", 29, true, 0}, HookCase{"KilledFortress", 29, false, 1},
                                           HookCase{"RemovedSoldier", 5, true, 1}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// The two units depend on each other, so the kill comes back to where it began. It ends because a
// unit with no hit points left ignores a further kill. Both must end in dying, which shows that
// the effect argument is handed on.
TEST_F(KDComplexUnitDeathTest, TheDependentUnitDiesAlikeAndAChainBackStops) {
  KDUnitClass* theClass = MakeActing(100, 5);
  KDComplexUnit* theUnit = MakeIdle(theClass);
  KDComplexUnit* theDependent = MakeIdle(theClass);
  theUnit->mDependentUnit = theDependent;
  theDependent->mDependentUnit = theUnit;  // a chain that leads back
  theUnit->Kill(true, false, false, false, nullptr);
  EXPECT_EQ(theDependent->mHitPoints, 0);
  EXPECT_EQ(theDependent->GetActionID(), kkdaidDying);
  EXPECT_EQ(theUnit->GetActionID(), kkdaidDying);
}

TEST_F(KDComplexUnitDeathTest, AHiddenUnitShowsItsOwnersPlaceholderOrKeepsItsLook) {
  KDUnitClass* theClass = MakeActing(100, 5);
  KDComplexUnit* theUnit = MakeIdle(theClass);
  // Hiding works without the placeholder class: the unit counts as hidden and the class ID stays
  // 0.
  theUnit->SetHidden(true);
  EXPECT_TRUE(theUnit->IsHidden());
  EXPECT_EQ(theUnit->mPlaceholderClassID, 0);  // the owner has no class 310
  ASSERT_TRUE(KDRegisterUnitClass(MakeClass(310, 5)));
  // The unit is hidden already, yet the call looks for the placeholder again and now finds the
  // class registered just above.
  theUnit->SetHidden(true);
  EXPECT_EQ(theUnit->mPlaceholderClassID, 310);
  theUnit->SetHidden(false);
  EXPECT_FALSE(theUnit->IsHidden());
  EXPECT_EQ(theUnit->mPlaceholderClassID, 0);
  // The registration is global and would otherwise reach into later tests.
  KDReleaseUnitClass(310);
}

class KDDeathProduction : public KDProductionFixture, public ::testing::WithParamInterface<bool> {};

// Two items at 10 and 20 put 20 and 40 into the queue. A plain kill must pay both back and empty
// the queue; a removal keeps the payment.
TEST_P(KDDeathProduction, RefundsTheQueueUnlessRemoved) {
  AddItem(1100, 0, {10, 20, 0, 0, 0}, 5000);
  const auto theBefore = Resources();
  mBuilding->QueueProduction(1100, false, true);
  mBuilding->QueueProduction(1100, false, true);
  // Proves that queueing was paid for; without it, the equality after the kill could hold with no
  // refund made.
  ASSERT_NE(Resources(), theBefore);
  const bool theRemoved = GetParam();
  mBuilding->Kill(false, theRemoved, false, false, nullptr);
  if (theRemoved) {
    EXPECT_NE(Resources(), theBefore);
  } else {
    EXPECT_EQ(Resources(), theBefore);
    EXPECT_TRUE(mBuilding->mProductionQueue.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Death, KDDeathProduction, ::testing::Bool());

/// Over random graphs of links between units, killing every unit gives
/// back every reference the links held, and the pool takes every unit back.
TEST_F(KDComplexUnitDeathTest, KillsAndDestroyGiveBackEveryLinkOverRandomGraphs) {
  KDUnitClass* theSoldierClass = MakeActing(100, 5);
  theSoldierClass->mPassengerSize = 1;
  KDUnitClass* theTransportClass = MakeActing(200, 16);
  theTransportClass->mContainerValues.mPassengerCapacity = 4;
  // Taken before the first round, so units the fixture itself holds do not matter; each round must
  // come back to this number.
  const uint32_t thePoolBefore = gComplexUnitPool.GetInUseCount();
  for (uint32_t theSeed = 1; theSeed <= 20; ++theSeed) {
    // The seed fixes the draws of a round and is printed on failure, so a broken graph can be
    // built again.
    std::mt19937 theDraw(theSeed);
    std::vector<KDComplexUnit*> theUnits;
    for (int32_t i = 0; i < 12; ++i) {
      // Made directly and kept out of the fixture's list, since the test destroys them itself. Of
      // 12 units, numbers 0, 3, 6 and 9 are transports, and owners alternate.
      KDComplexUnit* theUnit = KDComplexUnit::CreateComplexUnit(i % 3 == 0 ? theTransportClass : theSoldierClass, UMMatrix{},
                                                                i % 2 == 0 ? mOwner : mEnemy, false);
      theUnit->mHitPoints = 100;
      theUnit->SetAction(kkdaidIdle);
      theUnits.push_back(theUnit);
    }
    // Counts are taken after creation and before the first link, so whatever a link adds has to be
    // gone again at the end.
    std::map<KDComplexUnit*, int32_t> theStart;
    for (KDComplexUnit* theUnit : theUnits) theStart[theUnit] = theUnit->GetReferenceCount();
    const auto Pick = [&] { return theUnits[theDraw() % theUnits.size()]; };
    for (int32_t theLink = 0; theLink < 40; ++theLink) {
      KDComplexUnit* a = Pick();
      KDComplexUnit* b = Pick();
      // A unit is not linked to itself; such a draw is dropped, so a round may make fewer than 40
      // links.
      if (a == b) continue;
      switch (theDraw() % 8) {
        case 0:
          // A soldier may sit in one transport at a time, and transports are not nested. The
          // result is ignored because a transport may be full: 8 soldiers can be drawn for 4
          // places.
          if (a->mUnitClass == theTransportClass && b->mContainer == nullptr && b->mUnitClass != theTransportClass) {
            a->LoadPassenger(b, false, false);
          }
          break;
        case 1:
          if (b->mAttachedTo == nullptr) a->AttachUnit(b);
          break;
        // This and the next three may hit the same unit again, so replacing a link has to give
        // back the reference of the old one.
        case 2: a->SetLastAttacker(b); break;
        case 3: a->SetFollowedUnit(b); break;
        case 4: a->SetHarvestTarget(b); break;
        case 5: a->SetWorkTarget(b); break;
        case 6:
          // Entered on both sides by hand; a pair drawn twice stands in the lists twice.
          a->mCollisionNeighbours.push_back(b);
          b->mCollisionNeighbours.push_back(a);
          break;
        default: a->SetStunned(true); break;
      }
    }
    // Kills then come in an order unrelated to creation, so a holder may die before or after the
    // unit it points at.
    std::shuffle(theUnits.begin(), theUnits.end(), theDraw);
    for (KDComplexUnit* theUnit : theUnits) theUnit->Kill(theDraw() % 2 == 0, false, false, false, nullptr);
    // A loop of its own after the last kill, because a unit's count can still be raised by a
    // holder that has not been killed yet.
    for (KDComplexUnit* theUnit : theUnits) {
      EXPECT_EQ(theUnit->GetReferenceCount(), theStart[theUnit]) << "seed " << theSeed;
      EXPECT_TRUE(theUnit->mPassengers.empty() && theUnit->mAttachedUnits.empty() && theUnit->mGeneratedZones.empty());
    }
    EXPECT_EQ(gZoneManager.GetZoneCount(), 0u);
    for (KDComplexUnit* theUnit : theUnits) {
      // Each unit is invalidated first and then destroyed, once the checks no longer need it; the
      // pool must then be back at its starting count.
      theUnit->Invalidate();
      theUnit->Destroy();
    }
    EXPECT_EQ(gComplexUnitPool.GetInUseCount(), thePoolBefore) << "seed " << theSeed;
  }
}

}  // namespace
