// The flying unit kinds: travel heights over high ground, the helicopter's
// cruise height, flight time and who keeps it, the turn radius of a class
// that cannot turn, the sound of a standing aircraft, and a helicopter off
// the map tiles, the action that ends a flight leg, and a bomber's run.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "kadrel/physics/KDPhysicsModelFixture.h"
#include "kadrel/units/KDUCAirplane.h"
#include "kadrel/units/KDUCHelicopter.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/player/KDPlayer.h"
#include "rts/map/RTSTile.h"

namespace {

constexpr int32_t kPlaneKind = 3;
constexpr int32_t kHelicopterKind = 7;
constexpr int32_t kHelicopterPriestKind = 26;

class KDUCAircraftTest : public KDPhysicsModelFixture {
 protected:
  // A fixed tick of 100 ms makes the flight time checks exact: three updates use up 300 ms. The
  // tick length is global, so the old value is kept for TearDown to put back.
  void SetUp() override {
    KDPhysicsModelFixture::SetUp();
    mSavedTick = gSimulationSeam.mTickLength;
    gSimulationSeam.mTickLength = 100;
  }
  void TearDown() override {
    gWorld.mCinematic = 0;
    KDPhysicsModelFixture::TearDown();
    // The nature player is released only after the base teardown, so a unit made for it still has
    // its owner while the fixture is taken down.
    mNature.reset();
    gSimulationSeam.mTickLength = mSavedTick;
  }
  KDUnitClass* Aircraft(int32_t inClassID, int32_t inKind, float inCruise) {
    KDUnitClass* theClass = MakeClass(inClassID, inKind);
    theClass->mCruiseAltitude = inCruise;
    return theClass;
  }
  /// A unit of the class placed at the point.
  KDComplexUnit* At(KDUnitClass* inClass, float inX, float inY, float inZ, KDPlayer* inOwner = nullptr) {
    // MakeUnit takes only x and y. The height comes from the transformation, whose row 3 holds the
    // position, and it decides whether the unit starts in the air or on the ground.
    KDComplexUnit* theUnit = MakeUnit(inClass, inX, inY, inOwner);
    UMMatrix theTransformation;
    theTransformation(3, 0) = inX;
    theTransformation(3, 1) = inY;
    theTransformation(3, 2) = inZ;
    theUnit->SetTransformation(theTransformation, true);
    return theUnit;
  }

  std::unique_ptr<KDPlayer> mNature;
  uint32_t mSavedTick = 0;
};

struct KDHeightCase {
  const char* mName;
  int32_t mKind;
  float mCruise;     ///< class cruise altitude
  float mRise;       ///< ground rise per tile along +x
  float mExpected;
};

class KDUCTravelHeight : public KDUCAircraftTest, public ::testing::WithParamInterface<KDHeightCase> {};

// The flight goes from x = 4 to x = 20 along y = 10, over ground that rises by mRise per tile. The
// height is the cruise altitude plus the highest ground on the way, cut off at twelve.
TEST_P(KDUCTravelHeight, FollowsTheGroundUpToTwelve) {
  const KDHeightCase& theCase = GetParam();
  MakeMap(32, theCase.mRise);
  KDUnitClass* theClass = Aircraft(1135, theCase.mKind, theCase.mCruise);
  KDComplexUnit* theUnit = At(theClass, 4.0f, 10.0f, 3.0f);
  const float theHeight = theClass->GetTravelHeight(theUnit, UMVector3{20.0f, 10.0f, theCase.mCruise}, true);
  EXPECT_NEAR(theHeight, theCase.mExpected, 1e-4f);
  // This bound is checked apart from the expected value: twelve for each kind, unless a plain
  // helicopter's own cruise altitude is higher, as in the case with 15.
  EXPECT_LE(theHeight, std::max(12.0f, theCase.mKind == kHelicopterKind ? theCase.mCruise : 0.0f));
}

// The far tile at x = 20 has its highest corner at 21. With a rise of 1 the airplane would need 21
// + 4 = 25 and gets 12; with 0.25 the helicopter needs 5.25 + 2 = 7.25, which is under the cap and
// stays.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KDUCTravelHeight,
    ::testing::Values(
        // Over a ridge rising to 21 at the far tile the flight is capped.
        KDHeightCase{"AirplaneOverHighGround", kPlaneKind, 4.0f, 1.0f, 12.0f},
        KDHeightCase{"HelicopterOverHighGround", kHelicopterKind, 2.0f, 1.0f, 12.0f},
        KDHeightCase{"PriestOverHighGround", kHelicopterPriestKind, 2.0f, 1.0f, 12.0f},
        // Over flat ground at the cruise altitude.
        KDHeightCase{"AirplaneOverFlatGround", kPlaneKind, 4.0f, 0.0f, 4.0f},
        KDHeightCase{"HelicopterOverFlatGround", kHelicopterKind, 2.0f, 0.0f, 2.0f},
        // A gentle slope lifts the flight by the highest corner under it.
        KDHeightCase{"HelicopterOverASlope", kHelicopterKind, 2.0f, 0.25f, 2.0f + 0.25f * 21.0f},
        // Only the plain helicopter cruises above twelve.
        KDHeightCase{"HelicopterCruisingAboveTwelve", kHelicopterKind, 15.0f, 0.0f, 15.0f},
        KDHeightCase{"PriestCruisingAboveTwelve", kHelicopterPriestKind, 15.0f, 0.0f, 12.0f}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

struct KDFlightTimeCase {
  const char* mName;
  bool mNature;
  int32_t mAction;
  bool mCinematic;
  int32_t mExpected;
};

class KDUCFlightTime : public KDUCAircraftTest, public ::testing::WithParamInterface<KDFlightTimeCase> {};

TEST_P(KDUCFlightTime, RunsDownOnlyForAPlayersWorkingAircraftOutsideCinematics) {
  const KDFlightTimeCase& theCase = GetParam();
  KDUnitClass* theClass = Aircraft(1136, kPlaneKind, 4.0f);
  KDPlayer* theOwner = mOwner;
  if (theCase.mNature) {
    mNature = std::make_unique<KDPlayer>(0);
    // A player needs an upgrade record for each class it has units of. mUpgrades.back() is the one
    // just made for class 1136, so this must follow the call of Aircraft; the player only borrows
    // it, as mUpgrades keeps the ownership.
    mNature->mUnitClassUpgrades[1136] = mUpgrades.back().get();
    theOwner = mNature.get();
  }
  KDComplexUnit* thePlane = MakeUnit(theClass, 3.0f, 3.0f, theOwner);
  thePlane->mFlightTime = 5000;
  thePlane->mActionID = theCase.mAction;
  gWorld.mCinematic = theCase.mCinematic ? 1 : 0;
  for (int i = 0; i < 3; ++i) theClass->UpdateUnit(thePlane);
  EXPECT_EQ(thePlane->mFlightTime, theCase.mExpected);
}

// The first number is an action and the last a flight time in ms; that both are 5000 for "Idle" is
// chance. Only "Flying" meets all three conditions and loses 3 x 100 ms; each other case breaks
// one of them.
INSTANTIATE_TEST_SUITE_P(Owners, KDUCFlightTime,
                         ::testing::Values(KDFlightTimeCase{"Flying", false, 1007, false, 4700},
                                           KDFlightTimeCase{"Idle", false, 5000, false, 5000},
                                           KDFlightTimeCase{"Nature", true, 1007, false, 5000},
                                           KDFlightTimeCase{"Cinematic", false, 1007, true, 5000}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// 150 ms is no multiple of the tick: the first update leaves 50, the second must stop at 0 instead
// of -50, and the third must stay there. Condition 1000 then reports the aircraft as out of flight
// time.
TEST_F(KDUCAircraftTest, FlightTimeNeverGoesBelowZero) {
  KDUnitClass* theClass = Aircraft(1137, kPlaneKind, 4.0f);
  KDComplexUnit* thePlane = At(theClass, 3.0f, 3.0f, 3.0f);
  thePlane->mFlightTime = 150;
  thePlane->mActionID = 1007;
  for (int i = 0; i < 3; ++i) theClass->UpdateUnit(thePlane);
  EXPECT_EQ(thePlane->mFlightTime, 0);
  KDUnitConditionFunction theAlarm = theClass->GetConditionFunction(1000);
  ASSERT_NE(theAlarm, nullptr);
  EXPECT_TRUE(theAlarm(thePlane, nullptr));
}

TEST_F(KDUCAircraftTest, AClassThatCannotTurnHasNoTurnRadiusAndItsCircleSearchEnds) {
  MakeMap(32);
  KDUnitClass* theClass = Aircraft(1138, kPlaneKind, 4.0f);
  SetLimits(1.0f, 1.0f, 1.0f, 2.0f);
  KDUnitClassUpgrade& theUpgrade = *mOwner->GetClassUpgrade(1138);
  theUpgrade.mMaxAngularVelocity = 0.0f;
  KDComplexUnit* thePlane = At(theClass, 10.0f, 10.0f, 4.0f);
  thePlane->SetCurrentSpeed(2.0f);
  // A radius taken as speed over angular velocity would divide 2 by 0 here. The answer for a class
  // that cannot turn is 0, not infinity.
  EXPECT_EQ(KDUCAirplane::GetTurnRadius(thePlane), 0.0f);
  thePlane->mPhysicsOrder = 1;
  // The destination is the plane's own position. The call has to return at all, and over flat
  // ground it gives the plain cruise altitude of 4.
  EXPECT_EQ(theClass->GetTravelHeight(thePlane, UMVector3{10.0f, 10.0f, 4.0f}, false), 4.0f);
}

// The third argument is the pitch without any shift, and 0.8 must come back as it is: at speed 0,
// at a speed beyond the shift's range, and with 0 as the second argument.
TEST_F(KDUCAircraftTest, ASilentOrStandingAircraftKeepsItsPitch) {
  KDUnitClass* theClass = Aircraft(1139, kPlaneKind, 4.0f);
  KDComplexUnit* thePlane = MakeUnit(theClass, 3.0f, 3.0f);
  thePlane->SetCurrentSpeed(0.0f);
  EXPECT_EQ(KDUCAirplane::ComputeDopplerPitch(thePlane, 1.0f, 0.8f), 0.8f);
  thePlane->SetCurrentSpeed(25.0f);  // past the speed where the shift is defined
  EXPECT_EQ(KDUCAirplane::ComputeDopplerPitch(thePlane, 1.0f, 0.8f), 0.8f);
  EXPECT_EQ(KDUCAirplane::ComputeDopplerPitch(thePlane, 0.0f, 0.8f), 0.8f);
}

TEST_F(KDUCAircraftTest, AHelicopterRisesToItsHeightAndSearchesNoTargetOffTheMap) {
  MakeMap(32);
  KDUnitClass* theClass = Aircraft(1140, kHelicopterKind, 2.5f);
  KDComplexUnit* theHelicopter = At(theClass, 10.0f, 10.0f, 0.0f);
  // InitUnit lifts the helicopter from the ground at 0 to its class's 2.5 and stores the height it
  // reached in the unit. The unit's own cruise altitude is therefore compared with its position,
  // not with the class value.
  theClass->InitUnit(theHelicopter);
  EXPECT_NEAR(theHelicopter->GetPosition().z, 2.5f, 1e-5f);
  EXPECT_EQ(theHelicopter->mCruiseAltitude, theHelicopter->GetPosition().z);
  EXPECT_TRUE(theClass->IsFlying(theHelicopter));
  KDComplexUnit* theAway = MakeUnit(theClass, 100.0f, 100.0f);
  // (100, 100) is outside the 32 x 32 map. A unit without a tile has no place to search around, so
  // the search must give up before it uses the tile.
  theAway->mTile = nullptr;
  EXPECT_FALSE(theClass->AutoAcquireTarget(theAway, nullptr));
}


// ---- The end of a flight leg: the action ShouldStopFlying posts for the
// owner to apply once every unit has had its step.

struct KDStopFlyingCase {
  const char* mName;
  bool mAirborne;      ///< else standing on its tile's ground
  int32_t mFlightTime;  ///< ms
  bool mArrived;       ///< at its waypoint this tick
  int32_t mPosted;     ///< the action posted; 0 for none
};
class KDUCStopFlying : public KDUCAircraftTest, public ::testing::WithParamInterface<KDStopFlyingCase> {};

// Condition 8016 does more than answer: when it returns true it has also put an action into the
// owner's mUnitStateChanges. The test checks that the two go together, one entry for true and none
// for false, and that the entry names this plane.
TEST_P(KDUCStopFlying, PostsTheNextActionOfTheLeg) {
  const KDStopFlyingCase& theCase = GetParam();
  MakeMap(32);
  KDUnitClass* theClass = Aircraft(1138, kPlaneKind, 4.0f);
  KDComplexUnit* thePlane = At(theClass, 5.0f, 5.0f, 3.0f);
  ASSERT_NE(thePlane->mTile, nullptr);
  // The ground height is known only once a plane has found its tile, so the grounded cases make a
  // second plane at that elevation and go on with it.
  if (!theCase.mAirborne) thePlane = At(theClass, 5.0f, 5.0f, thePlane->mTile->GetElevation());
  thePlane->mFlightTime = theCase.mFlightTime;
  thePlane->mArrivedAtWaypoint = theCase.mArrived ? 1 : 0;
  thePlane->mCollisionState = 3;
  const KDUnitConditionFunction theTest = theClass->GetConditionFunction(8016);
  ASSERT_NE(theTest, nullptr);
  // The list belongs to the owner and may hold entries from the setup; emptied here, it shows only
  // what the condition posts.
  mOwner->mUnitStateChanges.clear();
  EXPECT_EQ(theTest(thePlane, nullptr), theCase.mPosted != 0);
  if (theCase.mPosted == 0) {
    EXPECT_TRUE(mOwner->mUnitStateChanges.empty());
    return;
  }
  ASSERT_EQ(mOwner->mUnitStateChanges.size(), 1u);
  EXPECT_EQ(mOwner->mUnitStateChanges.front().mActionID, theCase.mPosted);
  EXPECT_EQ(mOwner->mUnitStateChanges.front().GetUnit(), thePlane);
  mOwner->mUnitStateChanges.clear();
}

// The first case has also arrived at its waypoint, yet it posts 1021 and not 1007: running out of
// flight time comes before flying on. On the ground the same lack of time posts nothing.
INSTANTIATE_TEST_SUITE_P(Legs, KDUCStopFlying,
                         ::testing::Values(KDStopFlyingCase{"OutOfFlightTimeAsksToLand", true, 0, true, 1021},
                                           KDStopFlyingCase{"AtItsWaypointFliesOn", true, 5000, true, 1007},
                                           KDStopFlyingCase{"OnItsWayKeepsFlying", true, 5000, false, 0},
                                           KDStopFlyingCase{"OnTheGroundOutOfTimeStays", false, 0, false, 0}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// An attack whose target has fallen ends the pass: the plane looks for
// another target near it.
TEST_F(KDUCAircraftTest, AnAttackPassOnAFallenTargetLooksForAnother) {
  MakeMap(32);
  KDUnitClass* theClass = Aircraft(1139, kPlaneKind, 4.0f);
  KDComplexUnit* thePlane = At(theClass, 5.0f, 5.0f, 3.0f);
  thePlane->mFlightTime = 5000;
  KDComplexUnit* theTarget = MakeUnit(mClass, 9.0f, 5.0f);
  thePlane->PushGoalFront(std::make_unique<KDUGAttackUnit>(thePlane, theTarget, uint8_t{1}), false, 0);
  ASSERT_NE(thePlane->mCurrentGoal, nullptr);
  // The target falls only after the order has been given, so the plane holds an attack order whose
  // target was alive when it began.
  theTarget->mHitPoints = 0;
  mOwner->mUnitStateChanges.clear();
  EXPECT_TRUE(theClass->GetConditionFunction(8016)(thePlane, nullptr));
  ASSERT_FALSE(mOwner->mUnitStateChanges.empty());
  // The last entry is the one that counts here; the test does not demand that it is the only one.
  EXPECT_EQ(mOwner->mUnitStateChanges.back().mActionID, 1017);
  mOwner->mUnitStateChanges.clear();
}

// A carrier plane's landing order holds the pad's touch-down point from the
// approach on; the pad counts as moved once that point is more than a short
// way from the order's.
TEST_F(KDUCAircraftTest, APadApproachHoldsTheTouchDownPointAndNoticesThePadMove) {
  MakeMap(32);
  KDUnitClass* thePadClass = Aircraft(1140, 5, 0.0f);
  thePadClass->mContainerValues.mAirTrafficIndex = 2;
  KDUnitClass* theClass = Aircraft(1141, kPlaneKind, 4.0f);
  theClass->mContainerValues.mAirTrafficIndex = 2;
  KDComplexUnit* thePad = MakeUnit(thePadClass, 20.0f, 20.0f);
  KDComplexUnit* thePlane = At(theClass, 8.0f, 8.0f, 4.0f);
  thePlane->mLandingAirfield = thePad;
  const KDUnitConditionFunction theMoved = theClass->GetConditionFunction(1007);
  ASSERT_NE(theMoved, nullptr);
  EXPECT_FALSE(theMoved(thePlane, nullptr)) << "no landing order yet";
  // Dispatching the landing action gives the plane a location order. Before that there is no
  // stored point to compare the pad with, so the condition had to answer false.
  thePlane->mActionID = 1011;  // Land
  theClass->DispatchAction(thePlane);
  ASSERT_NE(thePlane->mCurrentGoal, nullptr);
  EXPECT_EQ(thePlane->mCurrentGoal->mGoalType, kkdugtLocation);
  EXPECT_FALSE(theMoved(thePlane, nullptr)) << "the order holds the touch-down point";
  UMMatrix theAway = thePad->mModelTransformation;
  // The order keeps the old touch-down point while the pad's own point moves along x by 1, and
  // that gap is what the condition measures.
  theAway(3, 0) += 1.0f;
  thePad->SetTransformation(theAway, true);
  EXPECT_TRUE(theMoved(thePlane, nullptr)) << "the pad moved a tile from it";
  // The plane lets go of the pad before the fixture takes both down.
  thePlane->mLandingAirfield = nullptr;
}

// ---- A bomber's run: in range over its target, the run's ground order in
// front of the attack, the bombs counted, and the attack going on once the
// run is over.

TEST_F(KDUCAircraftTest, ABomberDropsItsRunOverTheTargetAndThenGoesOnWithTheAttack) {
  MakeMap(32);
  KDUnitClass* theBomb = MakeClass(1142, 11);
  KDUnitClass* theClass = Aircraft(1143, kPlaneKind, 4.0f);
  theClass->mProjectileClass.Set(theBomb);
  // A run of two bombs is the shortest that has a middle, so the state between the first bomb and
  // the last can be checked.
  theClass->mBombsPerRun = 2;
  theClass->mAmmunition = 2;
  KDComplexUnit* const theTarget = MakeUnit(mClass, 12.0f, 5.0f);
  KDComplexUnit* const theFar = At(theClass, 5.0f, 5.0f, 4.0f);
  KDComplexUnit* const theOver = At(theClass, 12.0f, 5.0f, 4.0f);
  const KDUnitConditionFunction theInRange = theClass->GetConditionFunction(2013);
  const KDUnitConditionFunction theLoaded = theClass->GetConditionFunction(2068);
  ASSERT_NE(theInRange, nullptr);
  ASSERT_NE(theLoaded, nullptr);
  theClass->mAttackType = -1;  // it may attack whatever it is sent at
  for (KDComplexUnit* thePlane : {theFar, theOver}) {
    thePlane->mTargetState.mAttacksEveryone = 1;
    thePlane->mAmmunition = 2;
    thePlane->PushGoalFront(std::make_unique<KDUGAttackUnit>(thePlane, theTarget, uint8_t{1}), false, 0);
  }
  EXPECT_FALSE(theInRange(theFar, theFar->mPrimaryGoal)) << "seven tiles short of it";
  EXPECT_TRUE(theInRange(theOver, theOver->mPrimaryGoal)) << "over it";
  // One bomb left of two means the run has begun, and the range is no longer asked for. Otherwise
  // a plane carried past its target between two bombs would break off its run.
  theFar->mAmmunition = 1;
  EXPECT_TRUE(theInRange(theFar, theFar->mPrimaryGoal)) << "a run under way goes on wherever it is";
  theFar->mAmmunition = 2;

  KDComplexUnit* const thePlane = theOver;
  // Kept to compare identity later: the same attack order, not a new one like it, must come back
  // to the front after the run.
  const KDUnitGoal* const theAttack = thePlane->mCurrentGoal;
  thePlane->mActionID = 2035;  // DropBomb
  // The first drop puts a ground order, aimed at the target's position, in front of the attack.
  // Queue 0 then holds the ground order at 0 and the attack at 1, and with 1 of 2 bombs dropped
  // the run is not complete.
  theClass->DispatchAction(thePlane);
  ASSERT_NE(thePlane->mCurrentGoal, nullptr);
  EXPECT_EQ(thePlane->mCurrentGoal->mGoalType, kkdugtAttackGround);
  GE3DPoint theAim;
  thePlane->mCurrentGoal->GetTargetPoint(theAim);
  EXPECT_NEAR(theAim.x, 12.0f, 1e-4f);
  EXPECT_NEAR(theAim.y, 5.0f, 1e-4f);
  ASSERT_EQ(thePlane->mGoalQueues[0].GetCount(), 2u);
  EXPECT_EQ(thePlane->mGoalQueues[0].GetAt(1), theAttack) << "the attack waits behind the run";
  EXPECT_EQ(thePlane->mBombsDropped, 1);
  EXPECT_EQ(thePlane->mPhysicsOrder, 5);
  EXPECT_FALSE(theLoaded(thePlane, thePlane->mPrimaryGoal));
  // The second bomb of the run goes to the same ground order.
  thePlane->mActionID = 2035;
  // A second ground order would raise the count to 3. It stays at 2 because the drop finds the
  // run's order already in front, and the bomb count reaches 2, which completes the run.
  theClass->DispatchAction(thePlane);
  EXPECT_EQ(thePlane->mGoalQueues[0].GetCount(), 2u);
  EXPECT_EQ(thePlane->mBombsDropped, 2);
  EXPECT_TRUE(theLoaded(thePlane, thePlane->mPrimaryGoal));

  thePlane->mActionID = 2037;  // BombingRunComplete
  // The end of the run does three things: it sets the bomb count back to 0 for the next run,
  // starts the reload wait, and removes the ground order so that the attack is current again.
  theClass->DispatchAction(thePlane);
  EXPECT_EQ(thePlane->mBombsDropped, 0);
  EXPECT_EQ(thePlane->mCombatState.mReloadCountdown, 5000) << "the next run waits";
  ASSERT_EQ(thePlane->mGoalQueues[0].GetCount(), 1u);
  EXPECT_EQ(thePlane->mCurrentGoal, theAttack) << "the attack goes on";
  // The orders refer to the target and the class to the bomb class, so both ties are cut before
  // the fixture releases them.
  for (KDComplexUnit* u : {theFar, theOver}) u->ClearGoals(0);
  theClass->mProjectileClass.Reset();
}

struct KDLoadCompleteCase {
  const char* mName;
  int32_t mPerRun;
  int32_t mDropped;
  bool mComplete;
};
class KDUCBombingLoad : public KDUCAircraftTest, public ::testing::WithParamInterface<KDLoadCompleteCase> {};

// The condition needs no goal; it compares the bombs dropped with the class's count. 2 of 3 is not
// complete and 3 of 3 is. A count of 0 works as 1, so the run is open at 0 dropped and complete at
// 1.
TEST_P(KDUCBombingLoad, EndsTheRunWithItsLastBomb) {
  const KDLoadCompleteCase& theCase = GetParam();
  KDUnitClass* theClass = Aircraft(1144, kPlaneKind, 4.0f);
  theClass->mBombsPerRun = theCase.mPerRun;
  KDComplexUnit* thePlane = MakeUnit(theClass, 3.0f, 3.0f);
  thePlane->mBombsDropped = theCase.mDropped;
  EXPECT_EQ(theClass->GetConditionFunction(2068)(thePlane, nullptr), theCase.mComplete);
}

INSTANTIATE_TEST_SUITE_P(Runs, KDUCBombingLoad,
                         ::testing::Values(KDLoadCompleteCase{"NoneYet", 3, 0, false},
                                           KDLoadCompleteCase{"OneShort", 3, 2, false},
                                           KDLoadCompleteCase{"AllDropped", 3, 3, true},
                                           // A class naming no count drops one a run, never an endless run.
                                           KDLoadCompleteCase{"NoCountOneBomb", 0, 1, true},
                                           KDLoadCompleteCase{"NoCountNoneYet", 0, 0, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// ---- The end of a flight leg for a caster and for an attacked aircraft.

/// Powers as the leg's end sees them: one class, whose target check passes
/// or not.
class KDLegCalamities : public KDCalamityServices {
 public:
  // Only type 5 has a class, the type the cast order in the test below is made with; for others
  // the answer is null.
  const KDCalamityClassInfo* GetCalamityClass(int32_t inType) override { return inType == 5 ? &mClass : nullptr; }
  int32_t GetTechCalamityType(const KDPlayer&, int32_t) override { return 0; }
  int32_t GetCommandCalamity(int32_t) override { return 0; }
  bool CheckTarget(int32_t, KDComplexUnit&, int32_t, int32_t, KDUnit*) override { return mValid; }
  void PreCast(int32_t, KDComplexUnit&, int32_t, int32_t) override {}
  bool CastGlobal(int32_t, uint32_t, uint32_t) override { return false; }
  bool CastLocation(int32_t, uint32_t, const GE3DPoint&, uint32_t) override { return false; }
  bool CastUnit(int32_t, uint32_t, uint32_t, uint32_t) override { return false; }
  bool HasSharedMana(const KDPlayer&) override { return false; }
  KDCalamityClassInfo mClass{0, 2, 6.0f, 0, 0, 0};
  // Set by each case before the condition runs, this alone decides whether the cast is still
  // possible.
  bool mValid = true;
};

struct KDLegEndCase {
  const char* mName;
  bool mCast;          ///< the plane carries a cast order
  bool mCastValid;     ///< its target check passes
  bool mAttacked;      ///< another unit attacks it
  bool mFlees;         ///< it would rather run than face it
  int32_t mPosted;     ///< 0 for none
};
class KDUCLegEnd : public KDUCAircraftTest, public ::testing::WithParamInterface<KDLegEndCase> {};

TEST_P(KDUCLegEnd, CastsOrRunsWhenItShould) {
  const KDLegEndCase& theCase = GetParam();
  MakeMap(32);
  KDLegCalamities theCalamities;
  theCalamities.mValid = theCase.mCastValid;
  // The global points at a local object, so it must be set back to null before the test returns.
  gCalamityServices = &theCalamities;
  KDUnitClass* theClass = Aircraft(1145, kPlaneKind, 4.0f);
  KDComplexUnit* thePlane = At(theClass, 5.0f, 5.0f, 3.0f);
  // Plenty of flight time, and no arrival is set, so neither of these can end the leg; only the
  // cast or the attacker can.
  thePlane->mFlightTime = 5000;
  if (theCase.mCast) {
    thePlane->PushGoalFront(
        std::make_unique<KDUGCastCalamity>(thePlane, nullptr, GE3DPoint{9.0f, 5.0f, 0.0f}, 100000, uint8_t{1}, 5), false, 0);
  }
  // The attacker bombards the ground under the plane.
  KDUnitClass* const theAttackerClass = MakeClass(1146, 5);
  mOwner->GetClassUpgrade(1146)->mAreaEffect = 2.0f;
  KDComplexUnit* theAttacker = MakeUnit(theAttackerClass, 6.0f, 5.0f);
  // The attacker stands one tile away and aims at the ground at (5, 5), not at the plane. The
  // plane is in danger through the area effect of 2 tiles set above.
  theAttacker->PushGoalFront(std::make_unique<KDUGAttackGround>(GE3DPoint{5.0f, 5.0f, 0.0f}, 0), false, 0);
  // The attacker and its order exist in each case; what varies is whether the plane knows of it as
  // its last attacker.
  if (theCase.mAttacked) thePlane->SetLastAttacker(theAttacker);
  // A submerged unit of no staying set is one that runs.
  thePlane->mIsBelowWaterSurface = theCase.mFlees ? 1 : 0;
  mOwner->mUnitStateChanges.clear();
  EXPECT_EQ(theClass->GetConditionFunction(8016)(thePlane, nullptr), theCase.mPosted != 0);
  if (theCase.mPosted != 0) {
    ASSERT_EQ(mOwner->mUnitStateChanges.size(), 1u);
    EXPECT_EQ(mOwner->mUnitStateChanges.front().mActionID, theCase.mPosted);
  } else {
    EXPECT_TRUE(mOwner->mUnitStateChanges.empty());
  }
  mOwner->mUnitStateChanges.clear();
  // The plane's links to the attacker and the orders of both are undone before the units go, and
  // the services are still there while the cast order is cleared.
  thePlane->SetLastAttacker(nullptr);
  thePlane->mIsBelowWaterSurface = 0;
  thePlane->ClearGoals(0);
  theAttacker->ClearGoals(0);
  gCalamityServices = nullptr;
}

// Running takes both an attacker and a unit that flees; either alone posts nothing. A cast order
// comes first: if its target check passes, 2030 is posted, and if it fails, nothing is, even for a
// plane that is attacked and would run.
INSTANTIATE_TEST_SUITE_P(Legs, KDUCLegEnd,
                         ::testing::Values(KDLegEndCase{"CastStillPossible", true, true, false, false, 2030},
                                           KDLegEndCase{"CastNoLongerPossible", true, false, false, false, 0},
                                           KDLegEndCase{"AttackedAndRuns", false, false, true, true, 2019},
                                           KDLegEndCase{"AttackedAndStays", false, false, true, false, 0},
                                           // An order of its own keeps it on its way.
                                           KDLegEndCase{"AttackedOnACast", true, false, true, true, 0},
                                           KDLegEndCase{"RunsOnlyWhenAttacked", false, false, false, true, 0}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace
