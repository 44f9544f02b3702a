// Air strike and air transport subgroups: reach by flight time, target
// engagers, the think tables, the distress value of carrying aircraft, the
// town an air transport returns to and the trip home.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDCPASGAir.h"
#include "kadrel/ai/KDCPASGAirTransport.h"
#include "kadrel/ai/KDCPASGLand.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "tests/kadrel/computer_player/KDCPCombatFixture.h"

namespace {

/// A subgroup whose state a test sets without entry actions.
template <class Kind>
class KDCPTestAirKind : public Kind {
 public:
  using Kind::Kind;
  // The assignment goes straight to the member and never through SetState, so a Think that follows
  // is the first code to act on the new state. The `this->` is required, since mState belongs to a
  // base that depends on the template parameter.
  void SetStateQuietly(int32_t inState) { this->mState = inState; }
};
using KDCPTestAir = KDCPTestAirKind<KDCPASGAir>;
using KDCPTestAirTransport = KDCPTestAirKind<KDCPASGAirTransport>;

// Sets up one attack group with a plane and a helicopter class, and hands out subgroups and
// aircraft that TearDown unhooks again. Tests can leave their subgroups and planes standing, but
// must themselves clear the target records, goals and passengers they add.
class KDCPASGAirTest : public KDCPCombatFixture {
 protected:
  // These ids are offsets from kSoldier; the tests below take +22 and +23 for further classes, so
  // a new class needs another offset.
  static constexpr int32_t kPlane = kSoldier + 20;
  static constexpr int32_t kHelicopter = kSoldier + 21;

  void SetUp() override {
    KDCPCombatFixture::SetUp();
    AC().mGroups.push_back(std::make_unique<KDCPAttackGroup>(&AC()));
    mGroup = AC().mGroups.back().get();
    // The foes placed in the tests belong to this same Enemy(1).
    mGroup->mTask.mTargetPlayer = Enemy(1);
    mPlaneClass = Kind(kPlane, 5, {kBarracks});
    // Both classes share the air domain and differ in the movement model, which is what separates
    // a plane from a hovering aircraft.
    mPlaneClass->mMovementModelType = KDMovementModelType::kAirplane;
    mPlaneClass->mMovementDomain = kkdmdAir;
    mHelicopterClass = Kind(kHelicopter, 5, {kBarracks});
    mHelicopterClass->mMovementModelType = KDMovementModelType::kHelicopter;
    mHelicopterClass->mMovementDomain = kkdmdAir;
  }
  // The order matters: aircraft are unhooked first, then subgroups are shut down while the test's
  // reference still keeps them alive, then the group goes, and only then the fixture that the
  // group was built on.
  void TearDown() override {
    // The units belong to the fixture, while the upgrade record belongs to this class. Clearing
    // both pointers keeps the fixture's teardown from following them. A unit made by Plane must
    // therefore still exist here.
    for (KDComplexUnit* theUnit : mBased) {
      theUnit->mLandingAirfield = nullptr;
      theUnit->mClassUpgrade = nullptr;
    }
    for (KDCPAttackSubGroup* theSub : mMade) {
      theSub->Shutdown();
      theSub->Dereference();
    }
    AC().mGroups.clear();
    KDCPCombatFixture::TearDown();
  }
  /// A subgroup kept by the test and listed in the group.
  template <class Kind>
  Kind* Make(int32_t inKind) {
    // Two references are taken because two lists hold the pointer: the one for mMade is given back
    // in TearDown, the other stands for the entry in the group's list.
    auto* const theSub = new Kind(mGroup, inKind);
    theSub->Reference();
    mMade.push_back(theSub);
    theSub->Reference();
    mGroup->mSubGroups.push_back(theSub);
    return theSub;
  }
  /// An aircraft based at the airfield with the flight time and speed.
  KDComplexUnit* Plane(KDComplexUnit* inAirfield, int32_t inFlightTime, float inSpeed, int32_t inX = 10,
                       int32_t inY = 10) {
    // The flight time is written to the class and the speed to the one shared upgrade record, so a
    // second call also changes the planes made before it. A test that needs two different planes
    // at once needs two classes.
    mPlaneClass->mBaseFlightTime = inFlightTime;
    KDComplexUnit* const theUnit = Own(mPlaneClass, inX, inY);
    // The fixture's player keeps no class records: the test's gives the speed.
    if (mPlaneUpgrade == nullptr) mPlaneUpgrade = std::make_unique<KDUnitClassUpgrade>(*mPlaneClass);
    mPlaneUpgrade->mSpeed = inSpeed;
    theUnit->mClassUpgrade = mPlaneUpgrade.get();
    // Null is allowed and gives an aircraft without a base.
    theUnit->mLandingAirfield = inAirfield;
    mBased.push_back(theUnit);
    return theUnit;
  }
  static KDCPILocation At(int32_t inX, int32_t inY) {
    KDCPILocation theLocation;
    theLocation.mPoint = U2DPoint{inX, inY};
    return theLocation;
  }
  // Makes a valid task at (30, 30); only its kind varies, and its target player keeps the default.
  static KDCPAGTask Task(int32_t inKind) {
    KDCPAGTask theTask;
    theTask.mKind = inKind;
    theTask.mValid = 1;
    theTask.mLocation.mPoint = U2DPoint{30, 30};
    return theTask;
  }

  // Borrowed from the computer player's mGroups and dangling once that list is cleared.
  KDCPAttackGroup* mGroup = nullptr;
  KDUnitClass* mPlaneClass = nullptr;
  KDUnitClass* mHelicopterClass = nullptr;
  std::vector<KDCPAttackSubGroup*> mMade;
  std::vector<KDComplexUnit*> mBased;
  std::unique_ptr<KDUnitClassUpgrade> mPlaneUpgrade;
};

// MakeSubGroup returns a subgroup with a reference that the caller has to give back. It is not
// entered in mMade, so the loop shuts it down itself.
TEST_F(KDCPASGAirTest, TheFactoryMakesAirStrikeAndAirTransportSubgroups) {
  for (int32_t theKind : {KDCPAttackSubGroup::kAir, KDCPAttackSubGroup::kAirTransport}) {
    KDCPAttackSubGroup* const theSub = mGroup->MakeSubGroup(theKind);
    ASSERT_NE(dynamic_cast<KDCPASGAir*>(theSub), nullptr) << theKind;
    // This casts sideways from the subgroup to its transport part, so GetSubGroup has to lead back
    // to the very same object.
    auto* const theTransport = dynamic_cast<KDCPASGTransport*>(theSub);
    EXPECT_EQ(theTransport != nullptr, theKind == KDCPAttackSubGroup::kAirTransport);
    if (theTransport != nullptr) EXPECT_EQ(theTransport->GetSubGroup(), theSub);
    theSub->Shutdown();
    theSub->Dereference();
  }
}

// Reach -------------------------------------------------------------------------------------------

TEST_F(KDCPASGAirTest, ReachUsesWholeSecondsWhileCountingUsesExactMilliseconds) {
  // Speed 10 and 1999 ms: in reach within 9 tiles of the airfield (one whole
  // second), counted within 17.99 tiles.
  KDComplexUnit* const theAirfield = Soldier(10, 10);
  auto* const theAir = Make<KDCPTestAir>(KDCPAttackSubGroup::kAir);
  theAir->AddUnit(Plane(theAirfield, 1999, 10.0f));
  struct Case {
    int32_t mX;
    bool mInReach;
    int32_t mCounted;
  };
  // The airfield is at x = 10 in the same row, so the distances are 5, 12 and 25 tiles. 5 passes
  // both limits, 12 lies over 9 but under 17.99, and 25 fails both.
  for (const Case& c : {Case{15, true, 1}, Case{22, false, 1}, Case{35, false, 0}}) {
    EXPECT_EQ(theAir->IsLocationInReach(At(c.mX, 10)), c.mInReach) << c.mX;
    EXPECT_EQ(theAir->CountUnitsAbleToReach(At(c.mX, 10)), c.mCounted) << c.mX;
    // This answer follows the exact count: at x = 22 it is true although IsLocationInReach says
    // false.
    EXPECT_EQ(theAir->CanSomeUnitReach(At(c.mX, 10)), c.mCounted > 0) << c.mX;
  }
}

TEST_F(KDCPASGAirTest, AHoveringUnitReachesEverythingAndAnUnbasedAircraftIsNeverCountedOut) {
  auto* const theAir = Make<KDCPTestAir>(KDCPAttackSubGroup::kAir);
  // With one second at speed 1 the target, 50 tiles away on both axes, is far too distant. Without
  // an airfield the aircraft is still counted as able to reach it, while the stricter test
  // refuses.
  theAir->AddUnit(Plane(nullptr, 1000, 1.0f));
  EXPECT_FALSE(theAir->IsLocationInReach(At(60, 60)));
  EXPECT_EQ(theAir->CountUnitsAbleToReach(At(60, 60)), 1);
  // One helicopter is enough to change the answer for the whole subgroup, though the plane is
  // still in it.
  theAir->AddUnit(Own(mHelicopterClass, 12, 12));
  EXPECT_TRUE(theAir->IsLocationInReach(At(60, 60)));
}

// Targets -----------------------------------------------------------------------------------------

TEST_F(KDCPASGAirTest, AssigningTargetsCountsEngagersAndPrunesTheOnesNoUnitCanAttack) {
  // Six records give to-hit rows 0 to 5, each with 100 percent throughout, so row 9 below lies
  // past the end of the table.
  std::string theText = "table = DBWeaponToHit\n";
  for (int32_t i = 0; i < 6; ++i) theText += "[record]\nPercent = 100 100 100 100 100 100\n";
  const std::vector<uint8_t> theToHit = KDTestCompile(theText);
  FSMemoryFile theFile = KDTestMemoryFile(theToHit);
  ASSERT_EQ(KDWeaponToHit::Load(theFile), keseOK);
  mSoldierClass->mBaseAttack = 5;
  // The middle target's class has no to-hit row: nobody can attack it.
  KDUnitClass* const theArmoured = Kind(kSoldier + 23, 5, {kBarracks});
  theArmoured->mToHitRow = 9;
  struct Case {
    bool mAll, mStopAtFirst, mPrune;
    size_t mKept;
    int32_t mLastEngagers;
  };
  // The targets stand in the order soldier, armoured, soldier. Stopping at the first leaves one
  // engager on the third target and only that record. Without stopping, both soldiers count on it
  // and just the armoured one is pruned. Without pruning all three records stay.
  const Case theCases[] = {{true, true, true, 1, 1}, {true, false, true, 2, 2}, {false, false, false, 3, 2}};
  for (const Case& c : theCases) {
    auto* const theAir = Make<KDCPTestAir>(KDCPAttackSubGroup::kAir);
    theAir->AddUnit(Soldier(10, 10));
    theAir->AddUnit(Soldier(11, 10));
    for (int32_t i = 0; i < 3; ++i) {
      KDUnitClass* const theClass = i == 1 ? theArmoured : mSoldierClass;
      theAir->mTargets.push_back(KDCPASTargetUnit::Make(MakePlaced(theClass, 14 + i, 10, Enemy(1))));
    }
    // This pointer is read again after the pruning, which works because the last target is kept in
    // every case.
    KDCPASTargetUnit* const theLast = theAir->mTargets.back();
    // Checked first so that a broken table or attack value shows up here and not as a puzzling
    // engager count.
    ASSERT_TRUE(theAir->mUnits.back()->CanAttack(*theLast, true, false));
    EXPECT_TRUE(theAir->AssignTargetsToUnits(c.mAll, c.mStopAtFirst, c.mPrune));
    EXPECT_EQ(theAir->mTargets.size(), c.mKept);
    EXPECT_EQ(theLast->mEngagerCount, c.mLastEngagers);
    if (c.mKept == 1) EXPECT_EQ(theAir->mTargets.front(), theLast);
    theAir->ClearTargets();
  }
  // The table is loaded through static calls and is not part of the fixture, so it would otherwise
  // stay loaded for later tests.
  KDWeaponToHit::Release();
}

// Think ---------------------------------------------------------------------------------------------

TEST_F(KDCPASGAirTest, TheAirStrikeThinkTableMovesStatesAndThinksEveryThreeSeconds) {
  struct Case {
    const char* mName;
    int32_t mFrom;
    bool mWithUnit;
    int32_t mTaskKind;  ///< 0: no task
    int32_t mTo;
  };
  // From state 0 a subgroup with a unit is steered by its task: kind 8 leads to 6007 and kind 3 to
  // 4001. State 4001 without a task falls back to 0, whereas 1002 and 6007 stay as they are.
  const Case theCases[] = {
      {"WithoutUnitsRequests", 0, false, 0, 1000},
      {"AReturnTaskStartsTheTripHome", 0, true, 8, 6007},
      {"ATaskLaunchesTheStrike", 0, true, 3, 4001},
      {"ASplitOrderRests", 1006, true, 0, 0},
      {"WaitingRests", 3004, true, 0, 0},
      {"DissolvingStays", 1002, true, 0, 1002},
      {"HomeStays", 6007, true, 0, 6007},
      {"ALaunchedStrikeWithoutATaskStandsDown", 4001, true, 0, 0},
  };
  uint32_t theNow = 10000;
  for (const Case& c : theCases) {
    auto* const theAir = Make<KDCPTestAir>(KDCPAttackSubGroup::kAir);
    if (c.mWithUnit) theAir->AddUnit(Soldier(10, 10));
    if (c.mTaskKind != 0) theAir->AssignTask(Task(c.mTaskKind));
    // Set last, so that whatever adding a unit or assigning a task does to the state, Think starts
    // from mFrom.
    theAir->SetStateQuietly(c.mFrom);
    theAir->Think(theNow);
    EXPECT_EQ(theAir->GetState(), c.mTo) << c.mName;
    EXPECT_EQ(theAir->GetNextThinkTime(), theNow + KDCPASGAir::kThinkDelay) << c.mName;
    // A different clock for each row shows that the next think is counted from the time passed in.
    theNow += 10;
  }
}

TEST_F(KDCPASGAirTest, StandingDownEmptiesTheFlightTimeOfAircraftOnTheMapAndTwiceChangesNothingMore) {
  auto* const theAir = Make<KDCPTestAir>(KDCPAttackSubGroup::kAir);
  KDComplexUnit* const thePlane = Plane(nullptr, 60000, 2.0f);
  // Half the full 60000 is left, so the 0 expected below can only come from standing down. The
  // plane has no airfield, so the emptying does not depend on one.
  thePlane->mFlightTime = 30000;
  theAir->AddUnit(thePlane);
  theAir->ClearTaskValid();
  theAir->StandDown();
  EXPECT_EQ(thePlane->mFlightTime, 0);
  EXPECT_EQ(theAir->FindController(thePlane)->mIsLanding, 1);
  theAir->StandDown();
  EXPECT_EQ(thePlane->mFlightTime, 0);
}

// Air transport ------------------------------------------------------------------------------------------

class KDCPASGAirTransportTest : public KDCPASGAirTest {
 protected:
  /// A land client with one soldier, linked to the transport.
  KDCPASGLand* Client(KDCPASGAirTransport& ioTransport) {
    // The land subgroup joins the same group and mMade, so TearDown also shuts it down. Only the
    // transport's side of the link is set here; SetTransport is not called on the land subgroup.
    auto* const theLand = Make<KDCPASGLand>(KDCPAttackSubGroup::kLand);
    theLand->AddUnit(Soldier(12, 12));
    ioTransport.SetClient(theLand);
    return theLand;
  }
};

TEST_F(KDCPASGAirTransportTest, WithoutAClientItAsksToBeDissolvedAndSendsItsAircraftHome) {
  auto* const theTransport = Make<KDCPTestAirTransport>(KDCPAttackSubGroup::kAirTransport);
  KDComplexUnit* const thePlane = Plane(nullptr, 60000, 2.0f);
  thePlane->mFlightTime = 30000;
  theTransport->AddUnit(thePlane);
  theTransport->Think(1000);
  EXPECT_EQ(theTransport->GetState(), 1002);
  EXPECT_EQ(thePlane->mFlightTime, 0);
  // The subgroup does not remove itself but leaves an order with its group, which is why it can
  // still be read after Think. The assertion guards back(), which needs a non-empty list.
  ASSERT_FALSE(mGroup->GetOrders().empty());
  EXPECT_EQ(mGroup->GetOrders().back().mKind, KDCPAGOrder::kRemove);
  EXPECT_EQ(theTransport->GetNextThinkTime(), 1000 + KDCPASGAirTransport::kThinkDelay);
}

TEST_F(KDCPASGAirTransportTest, RequestingDisbandLeavesAircraftWithoutAFlightLimitAlone) {
  auto* const theTransport = Make<KDCPTestAirTransport>(KDCPAttackSubGroup::kAirTransport);
  KDComplexUnit* const theHelicopter = Own(mHelicopterClass, 12, 12);
  // The 500 and the attack goal are markers: sending the helicopter home like a plane would empty
  // the one or drop the other.
  theHelicopter->mFlightTime = 500;
  theHelicopter->PushGoalFront(std::make_unique<KDUGAttackUnit>(theHelicopter, Soldier(14, 14), uint8_t{1}), false, 0);
  theTransport->AddUnit(theHelicopter);
  theTransport->RequestDisband();
  EXPECT_EQ(theHelicopter->mFlightTime, 500);
  EXPECT_NE(theHelicopter->GetFrontGoal(0), nullptr);
  theHelicopter->ClearGoals(0);
}

TEST_F(KDCPASGAirTransportTest, ALaunchWithAClientStartsThePickUpOnlyAtTheNextThink) {
  auto* const theTransport = Make<KDCPTestAirTransport>(KDCPAttackSubGroup::kAirTransport);
  theTransport->AddUnit(Plane(nullptr, 60000, 2.0f));
  Client(*theTransport);
  theTransport->Think(1000);
  EXPECT_EQ(theTransport->GetState(), 4001);
  // Stage 0 shows that the launch itself has not begun the pick-up; the second think moves to 8000
  // and raises the stage to 1.
  EXPECT_EQ(theTransport->GetStage(), 0);
  theTransport->Think(3000);
  EXPECT_EQ(theTransport->GetState(), 8000);
  EXPECT_EQ(theTransport->GetStage(), 1);
}

TEST_F(KDCPASGAirTransportTest, TheCarriageLetsGoOfTheClientReturnsAndThenAsksToBeDissolved) {
  auto* const theTransport = Make<KDCPTestAirTransport>(KDCPAttackSubGroup::kAirTransport);
  theTransport->AddUnit(Plane(nullptr, 60000, 2.0f));
  KDCPASGLand* const theLand = Client(*theTransport);
  // Read after the link is made, so the count includes the transport's own reference and must fall
  // by exactly one when the client is let go. The test and the group still hold the land subgroup
  // then.
  const int32_t theReferences = theLand->GetReferenceCount();
  // Nothing aboard and the unloading ordered: the carriage is over.
  theTransport->UnloadAt(At(20, 20));
  EXPECT_EQ(theTransport->GetStage(), 2);
  theTransport->SetStateQuietly(8001);
  theTransport->Think(1000);
  EXPECT_EQ(theTransport->GetState(), 8002);
  EXPECT_EQ(theTransport->GetClient(), nullptr);
  EXPECT_EQ(theLand->GetReferenceCount(), theReferences - 1);
  // Kind 8 is the task that starts the trip home in the think table above.
  EXPECT_EQ(theTransport->GetTask().mKind, 8);
  theTransport->Think(3000);
  EXPECT_EQ(theTransport->GetState(), 1002);
}

TEST_F(KDCPASGAirTransportTest, DistressCountsHurtThreatenedAircraftAndRisesToThreeQuartersWithCargo) {
  KDUnitClass* const theCarrierClass = Kind(kSoldier + 22, 5, {kBarracks});
  // Room for passengers is needed for the cargo case; the assertion on the cargo count catches a
  // loading that was refused.
  theCarrierClass->mContainerValues.mPassengerCapacity = 4;
  struct Case {
    const char* mName;
    bool mCargo;
    int32_t mState;
    float mExpected;
  };
  // One of four aircraft is hurt and under attack, which gives 1 / 4 = 0.25. A single passenger
  // aboard that aircraft lifts the value to 0.75, and state 8003 brings it to 0 although cargo and
  // foe are the same.
  const Case theCases[] = {{"HurtWithCargo", true, 8001, 0.75f},
                           {"HurtWithoutCargo", false, 8001, 0.25f},
                           {"LandingNearby", true, 8003, 0.0f}};
  for (const Case& c : theCases) {
    auto* const theTransport = Make<KDCPTestAirTransport>(KDCPAttackSubGroup::kAirTransport);
    std::vector<KDComplexUnit*> thePlanes;
    for (int32_t i = 0; i < 4; ++i) {
      thePlanes.push_back(Own(theCarrierClass, 10 + i, 10));
      theTransport->AddUnit(thePlanes.back());
    }
    KDComplexUnit* const theHurt = thePlanes[2];
    theHurt->mHitPoints = 1;
    KDComplexUnit* const theFoe = MakePlaced(mSoldierClass, 16, 10, Enemy(1));
    // The threat is built by hand: the foe has an attack goal on the hurt aircraft and is entered
    // in the target list, so no scan has to find it.
    theFoe->PushGoalFront(std::make_unique<KDUGAttackUnit>(theFoe, theHurt, uint8_t{1}), false, 0);
    theTransport->mTargets.push_back(KDCPASTargetUnit::Make(theFoe));
    KDComplexUnit* const thePassenger = Soldier(13, 11);
    if (c.mCargo) theHurt->LoadPassenger(thePassenger, true, false);
    ASSERT_EQ(theHurt->GetCargoCount(), c.mCargo ? 1 : 0) << c.mName;
    theTransport->SetStateQuietly(c.mState);
    EXPECT_FLOAT_EQ(theTransport->FractionUnitsEndangered(), c.mExpected) << c.mName;
    // The target record, the goal and the passenger all tie units of this round together, so they
    // are undone before the next round builds its own four aircraft.
    theTransport->ClearTargets();
    theFoe->ClearGoals(0);
    if (c.mCargo) theHurt->RemovePassenger(thePassenger);
  }
}

TEST_F(KDCPASGAirTransportTest, TheReturnTownIsTheOnlyOneTheFirstOfTwoAndNoneLeavesTheGatheringPoint) {
  auto* const theTransport = Make<KDCPTestAirTransport>(KDCPAttackSubGroup::kAirTransport);
  theTransport->AddUnit(Plane(nullptr, 60000, 2.0f));
  // The player has no town yet, so this is the fallback point; asking twice shows that it does not
  // wander.
  const U2DPoint theGathering = theTransport->GetLocationPoint(false);
  EXPECT_EQ(theTransport->GetLocationPoint(false), theGathering);
  // Makes a town of 3 by 3 tiles with its corner at the given point and enters it both in the
  // player's list and under its ID, so that both ways of looking it up agree.
  const auto AddTown = [this](int32_t inID, int32_t inX, int32_t inY) {
    auto* const theTown = new KDTown(mComputer, inID);
    for (int32_t dx = 0; dx < 3; ++dx)
      for (int32_t dy = 0; dy < 3; ++dy) theTown->AddPoint(U2DPoint{inX + dx, inY + dy});
    mComputer->mTowns.push_back(theTown);
    mComputer->mTownsByID[inID] = theTown;
    return theTown;
  };
  KDTown* const theFirst = AddTown(41, 20, 20);
  // The answer changes as soon as a town exists, although the gathering point was returned just
  // before, so no earlier result is kept.
  EXPECT_EQ(theTransport->GetLocationPoint(false), theFirst->GetCentrePoint());
  AddTown(42, 40, 40);
  // Asked six times so that a random or alternating choice between the two towns would be noticed.
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(theTransport->GetLocationPoint(false), theFirst->GetCentrePoint()) << i;
}

}  // namespace
