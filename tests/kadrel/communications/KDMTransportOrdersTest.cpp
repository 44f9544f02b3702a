// The garrison, transport and aircraft orders: refused loads and unloads
// tell the player where, airports keep their missions and timers, and a
// message naming another player's aircraft or building changes nothing.
#include <gtest/gtest.h>

#include <vector>

#include "kadrel/communications/KDMTransportOrders.h"
#include "kadrel/communications/KDOrderFrame.h"
#include "kadrel/communications/KDOrderMessagesFixture.h"
#include "kadrel/physics/KDAirTrafficControl.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDUGLocation.h"

namespace {


// The second argument of MakeClass makes the classes behave differently: 6 for citizens, 2 for
// buildings, 3 for planes and 5 for soldiers. Tests add 16 for transports. The simulation clock is
// saved because it is global and one test sets it.
class KDTransportOrdersTest : public KDOrderMessagesFixture {
 protected:
  void SetUp() override {
    KDOrderMessagesFixture::SetUp();
    mCitizen = MakeClass(410, 6);
    mBuilding = MakeClass(411, 2);
    mPlane = MakeClass(412, 3);
    mSoldier = MakeClass(413, 5);
    mSavedClock = gSimulationSeam.mGameTime;
  }
  void TearDown() override {
    gSimulationSeam.mGameTime = mSavedClock;
    KDOrderMessagesFixture::TearDown();
  }
  // A unit without a list for the queue counts as having no goals, so tests can ask about a queue
  // that was never used.
  static size_t Count(KDComplexUnit* inUnit, uint32_t inQueue) {
    const KDGoalQueueContainer* theQueue = inUnit->GetGoalList(inQueue);
    return theQueue != nullptr ? theQueue->GetCount() : 0;
  }
  // Each call makes a new goal, whose ownership passes to the unit it is added to; one goal cannot
  // be shared between queues.
  static std::unique_ptr<KDUnitGoal> Move(float inX, float inY) { return KDMakeMoveGoal(inX, inY, false); }
  /// The point events of the player that a string's text was added with at
  /// the tile (the text itself is the string table's, absent here).
  size_t PointEventsAt(int32_t inX, int32_t inY) const {
    size_t theCount = 0;
    for (const auto& theEvent : mOwner->mEvents.GetPointEvents()) {
      // Events are matched by tile alone, so tests that compare several cases place them on
      // different tiles to keep their counts apart.
      if (theEvent->mTile1 == KDEventTile{inX, inY}) ++theCount;
    }
    return theCount;
  }

  KDUnitClass* mCitizen = nullptr;
  KDUnitClass* mBuilding = nullptr;
  KDUnitClass* mPlane = nullptr;
  KDUnitClass* mSoldier = nullptr;
  uint32_t mSavedClock = 0;
};

TEST_F(KDTransportOrdersTest, AFullGarrisonTellsThePlayerAndGivesNoGoals) {
  // The limit is 2. A garrison carrying 2 is full and refuses, while one carrying 0 has room.
  mBuilding->mResourceCarryCapacity = 2;
  for (bool theFull : {false, true}) {
    SCOPED_TRACE(theFull ? "full" : "with room");
    KDComplexUnit* theGarrison = Placed(mBuilding, theFull ? 20 : 10, 10);
    theGarrison->mCarriedAmount = theFull ? 2 : 0;
    KDComplexUnit* theCitizen = Placed(mCitizen, theFull ? 20 : 10, 4);
    // The citizen of the previous pass would otherwise remain selected and receive this order as
    // well.
    mOwner->mSelection->Clear();
    Select({theCitizen});
    KDMLoadGarrison theOrder(theGarrison->mUnitID, 0, false);
    Run(theOrder);
    EXPECT_EQ(PointEventsAt(theGarrison->mTileX, theGarrison->mTileY), theFull ? 1u : 0u);
    // A load that is accepted gives a goal to both sides, the citizen to enter and the garrison to
    // take it in. A refused one gives neither, and the event is the only result.
    EXPECT_EQ(Count(theCitizen, 0), theFull ? 0u : 1u);
    EXPECT_EQ(Count(theGarrison, 0), theFull ? 0u : 1u);
    // The load goals hold each other's units: they go before the units do.
    theCitizen->ClearGoals(0);
    theGarrison->ClearGoals(0);
  }
}

TEST_F(KDTransportOrdersTest, AnUnloadTheTransportRefusesSendsTheGroupThereAndTellsThePlayer) {
  KDUnitClass* theTransportClass = MakeClass(414, 16);
  theTransportClass->mMovementDomain = kkdmdLand;
  KDComplexUnit* theTransport = Placed(theTransportClass, 6, 6);
  KDComplexUnit* thePassenger = Placed(mSoldier, 6, 7);
  // LoadPassenger answers with a negative number when it refuses, so 0 and above mean the
  // passenger is aboard.
  ASSERT_GE(theTransport->LoadPassenger(thePassenger, true, false), 0);
  ASSERT_EQ(theTransport->GetCargoCount(), 1);
  Select({theTransport});
  // A tile off the map is no place to unload.
  KDMUnloadTransport theOrder(0, -20, -20);
  Run(theOrder);
  ASSERT_FALSE(Groups().empty());
  // The order creates a group, and the newest one is last in the list. Its goal is a plain
  // location: the group is still sent towards the tile although the unload itself was refused.
  const KDUnitGoal* theGoal = Groups().back()->GetGoal();
  ASSERT_NE(theGoal, nullptr);
  EXPECT_EQ(theGoal->mGoalType, kkdugtLocation);
  // The event carries the tile of the order even though it lies off the map.
  EXPECT_EQ(PointEventsAt(-20, -20), 1u);
  // Transport and passenger hold each other: the link goes first.
  theTransport->RemovePassenger(thePassenger);
}

TEST_F(KDTransportOrdersTest, AnUnloadLetsTheLoadedTransportUnloadWhileSoldiersPickedWithItWalkThere) {
  KDUnitClass* theTransportClass = MakeClass(414, 16);
  theTransportClass->mMovementDomain = kkdmdLand;
  theTransportClass->mRecordFloat948 = 3.0f;
  mSoldier->mMovementDomain = kkdmdLand;
  KDComplexUnit* theTransport = Placed(theTransportClass, 6, 6);
  KDComplexUnit* thePassenger = Placed(mSoldier, 6, 7);
  KDComplexUnit* theWalker = Placed(mSoldier, 8, 6);
  theWalker->mClassUpgrade->mSpeed = 2.0f;
  ASSERT_GE(theTransport->LoadPassenger(thePassenger, true, false), 0);
  // One selection holds a transport that can unload and a soldier with nothing to unload, so a
  // single message has to give two different orders.
  Select({theTransport, theWalker});
  KDMUnloadTransport theOrder(0, 20, 12);
  Run(theOrder);
  // The transport carries out its own unload; the soldier is sent to the
  // tile by a move of its own.
  ASSERT_NE(theTransport->GetFrontGoal(0), nullptr);
  EXPECT_EQ(theTransport->GetFrontGoal(0)->mGoalType, kkdugtUnloadTransport);
  const auto* theWalk = dynamic_cast<const KDUGLocation*>(theWalker->GetFrontGoal(0));
  ASSERT_NE(theWalk, nullptr);
  // The soldier's move is marked as forced.
  EXPECT_EQ(theWalk->mForcedMove, 1);
  EXPECT_NE(theWalker->mActiveGroup, theTransport->mActiveGroup) << "each in its own group";
  EXPECT_EQ(PointEventsAt(20, 12), 0u) << "nothing refused";
  theTransport->RemovePassenger(thePassenger);
}

// The sender is the owner in both passes and only the transport's owner changes. The foreign pair
// stands ten rows further down, so its units do not block the tiles around the other transport.
TEST_F(KDTransportOrdersTest, OnlyTheSendersOwnTransportLetsAPassengerOutAtOnce) {
  KDUnitClass* theTransportClass = MakeClass(414, 16);
  theTransportClass->mMovementDomain = kkdmdLand;
  theTransportClass->mRecordFloat948 = 3.0f;
  mSoldier->mTerrainPassable.fill(1);
  for (KDPlayer* theOwner : {mEnemy, mOwner}) {
    SCOPED_TRACE(theOwner == mOwner ? "own" : "foreign");
    KDComplexUnit* theTransport = Placed(theTransportClass, 6, theOwner == mOwner ? 6 : 16, theOwner);
    KDComplexUnit* thePassenger = Placed(mSoldier, 6, theOwner == mOwner ? 7 : 17, theOwner);
    ASSERT_GE(theTransport->LoadPassenger(thePassenger, true, false), 0);
    KDMImmediateCargoUnload theOrder(theTransport->mUnitID, thePassenger->mUnitID, false);
    Run(theOrder);
    // In the foreign pass the passenger stays aboard and off the map. In the own pass it leaves
    // the cargo and stands on the map as soon as the order has run, without waiting for a goal.
    EXPECT_EQ(theTransport->HasCargoUnit(thePassenger), theOwner != mOwner);
    EXPECT_EQ(thePassenger->IsPlacedOnMap(), theOwner == mOwner);
    // Only the foreign pair is still linked here; the own passenger has already left.
    if (theTransport->HasCargoUnit(thePassenger)) theTransport->RemovePassenger(thePassenger);
  }
}

TEST_F(KDTransportOrdersTest, AllMissionsWithoutShiftReplaceQueuesOneToThreeAndRestartTheirTimers) {
  KDComplexUnit* theAirport = Placed(mBuilding, 10, 10);
  // Each queue from 1 to 4 starts with an old move to x = 2, so a replaced goal can be told from a
  // kept one by its target.
  for (uint32_t q = 1; q <= 4; ++q) theAirport->AddGoal(Move(2.0f, static_cast<float>(q)), q);
  Select({theAirport});
  // A clock value other than the starting one makes a restarted timer recognisable by its start
  // time.
  gSimulationSeam.mGameTime = 7000;
  KDMSetAirportCommand theOrder(15.0f, 16.0f, 15, 0xFFFFFFFFu, false);
  Run(theOrder);
  for (uint32_t q = 1; q <= 3; ++q) {
    SCOPED_TRACE(q);
    // One goal with x = 15 means the old move to x = 2 is gone; had the new goal been appended,
    // the count would be 2. The duration is in milliseconds, so 60000 is one minute.
    ASSERT_EQ(Count(theAirport, q), 1u);
    GE3DPoint thePoint;
    theAirport->GetFrontGoal(q)->GetTargetPoint(thePoint);
    EXPECT_FLOAT_EQ(thePoint.x, 15.0f);
    EXPECT_EQ(theAirport->GetGoalList(q)->mTimerDuration, 60000u);
    EXPECT_EQ(theAirport->GetGoalList(q)->mTimerStart, 7000u);
  }
  // The ground-attack queue is another command's.
  EXPECT_EQ(Count(theAirport, 4), 1u);
}

TEST_F(KDTransportOrdersTest, OnlyTheSendersOwnAirplaneScrambles) {
  struct Case {
    const char* mName;
    bool mPlane;
    bool mOwn;
    bool mScrambles;
  };
  // The units stand at columns 4, 8 and 12, so the three cases do not crowd each other on the map.
  int32_t theColumn = 4;
  for (const Case& theCase : {Case{"own plane", true, true, true}, Case{"own soldier", false, true, false},
                              Case{"foreign plane", true, false, false}}) {
    SCOPED_TRACE(theCase.mName);
    KDComplexUnit* theUnit = Placed(theCase.mPlane ? mPlane : mSoldier, theColumn, 4, theCase.mOwn ? mOwner : mEnemy);
    theColumn += 4;
    KDMScrambleAircraft theOrder(20, 21, theUnit->mUnitID);
    Run(theOrder);
    // A scramble puts its goal in queue 0, the unit's current orders. A soldier and a foreign
    // plane get none.
    EXPECT_EQ(Count(theUnit, 0), theCase.mScrambles ? 1u : 0u);
    if (!theCase.mScrambles) continue;
    // The plane also receives a goal in queue 1 with a timer of 1000 ms. The refused cases skip
    // this because they have nothing to look at.
    ASSERT_EQ(Count(theUnit, 1), 1u);
    EXPECT_EQ(theUnit->GetGoalList(1)->mTimerDuration, 1000u);
  }
}

TEST_F(KDTransportOrdersTest, ClearingAirportCommandsEmptiesABuildingsQueuesAndStopsAUnit) {
  KDComplexUnit* theAirport = Placed(mBuilding, 10, 10);
  KDComplexUnit* theSoldier = Placed(mSoldier, 4, 4);
  // The building is filled from queue 0 to 4, so its current orders are covered as well as its
  // missions. The soldier has orders in queue 0 only, and for it the same message works as a stop.
  for (uint32_t q = 0; q <= 4; ++q) theAirport->AddGoal(Move(2.0f, static_cast<float>(q)), q);
  theSoldier->AddGoal(Move(9.0f, 9.0f), 0);
  Select({theAirport, theSoldier});
  KDMClearAirportCommands theOrder;
  Run(theOrder);
  for (uint32_t q = 0; q <= 4; ++q) EXPECT_EQ(Count(theAirport, q), 0u) << q;
  EXPECT_EQ(Count(theSoldier, 0), 0u);
}

TEST_F(KDTransportOrdersTest, ClearingAirportCommandsDropsTheWaitingTakeoffsOfTheSelectedAirportOnly) {
  // The class index and the index asked of the player must agree; both are 1, so the control
  // fetched is the one for airports of this class.
  mBuilding->mContainerValues.mAirTrafficIndex = 1;
  KDAirTrafficControl* theControl = mOwner->GetAirTrafficControl(1);
  ASSERT_NE(theControl, nullptr);
  KDComplexUnit* theCleared = Placed(mBuilding, 10, 10);
  KDComplexUnit* theOther = Placed(mBuilding, 20, 10);
  KDComplexUnit* theWaiting = Placed(mPlane, 10, 14);
  KDComplexUnit* theRolling = Placed(mPlane, 10, 16);
  KDComplexUnit* theElsewhere = Placed(mPlane, 20, 14);
  // Both airports share one control, so clearing must pick its requests by airport and cannot
  // simply empty the control.
  for (KDComplexUnit* theAirport : {theCleared, theOther}) theControl->AddAirport(theAirport);
  // The test classes have no behaviour scripts: the actions are set as is.
  theWaiting->mActionID = 5000;
  theRolling->mActionID = 1000;  // already on its take-off run
  // This plane is in the same action as theWaiting. The airport is the only difference that can
  // save its request.
  theElsewhere->mActionID = 5000;
  ASSERT_EQ(theControl->RequestClearance(theCleared, theWaiting, KDAirTrafficControl::kTakeoff), KDAirTrafficControl::kGranted);
  ASSERT_EQ(theControl->RequestClearance(theCleared, theRolling, KDAirTrafficControl::kTakeoff), KDAirTrafficControl::kGranted);
  ASSERT_EQ(theControl->RequestClearance(theOther, theElsewhere, KDAirTrafficControl::kTakeoff), KDAirTrafficControl::kGranted);
  // The airport's slot is held by the waiting plane. When that request is dropped the slot has to
  // be freed too, or it would go on naming a plane that no longer has a request.
  theCleared->mClearedAircraftId = static_cast<int32_t>(theWaiting->mUnitID);
  Select({theCleared});
  KDMClearAirportCommands theOrder;
  Run(theOrder);
  EXPECT_FALSE(theControl->HasRequestOf(theWaiting));
  EXPECT_EQ(theCleared->mClearedAircraftId, -1) << "its slot is free for the next";
  EXPECT_TRUE(theControl->HasRequestOf(theRolling)) << "a plane under way keeps its clearance";
  EXPECT_TRUE(theControl->HasRequestOf(theElsewhere)) << "another airport's queue is untouched";
}

TEST_F(KDTransportOrdersTest, UnitsOfTheStopShortSetThatCannotBoardStayWithinFourTilesOrStopFourShort) {
  KDUnitClass* theTransportClass = MakeClass(414, 16);
  KDUnitClass* theShortClass = MakeClass(415, 5);
  // The bit set is sized first and the bit set afterwards, because bit 311 needs a set large
  // enough to hold it.
  theShortClass->mUnitSetBits.Reset(512);
  theShortClass->mUnitSetBits.Set(311);
  KDComplexUnit* theTransport = Placed(theTransportClass, 10, 10);
  // No free capacity against a passenger size of 1 means nobody can board, which is what brings up
  // the stop-short rule.
  theTransport->mFreePassengerCapacity = 0;
  theShortClass->mPassengerSize = 1;
  mSoldier->mPassengerSize = 1;
  // From the transport at (10, 10) this unit is 3 tiles away, inside the four, and stays. The next
  // one is 10 tiles away at (10, 20) and is sent to (10, 14), four short. The soldier lacks the
  // bit and heads for (10, 10) itself.
  KDComplexUnit* theNear = Placed(theShortClass, 13, 10);
  KDComplexUnit* theFar = Placed(theShortClass, 10, 20);
  KDComplexUnit* theOther = Placed(mSoldier, 10, 16);
  Select({theNear, theFar, theOther});
  KDMLoadTransport theOrder(theTransport->mUnitID, 0xFFFFFFFFu, false);
  Run(theOrder);
  EXPECT_EQ(Count(theNear, 0), 0u);
  ASSERT_EQ(Count(theFar, 0), 1u);
  GE3DPoint thePoint;
  theFar->GetFrontGoal(0)->GetTargetPoint(thePoint);
  EXPECT_NEAR(thePoint.x, 10.0f, 1e-4f);
  EXPECT_NEAR(thePoint.y, 14.0f, 1e-4f);
  ASSERT_EQ(Count(theOther, 0), 1u);
  theOther->GetFrontGoal(0)->GetTargetPoint(thePoint);
  EXPECT_NEAR(thePoint.y, 10.0f, 1e-4f);
}

TEST_F(KDTransportOrdersTest, AnotherPlayersTransportTakesNobodyAboard) {
  KDUnitClass* theTransportClass = MakeClass(414, 16);
  KDComplexUnit* theTransport = Placed(theTransportClass, 10, 10, mEnemy);
  // There is room for ten passengers of size 1, so the refusal can come only from the transport
  // being another player's.
  theTransport->mFreePassengerCapacity = 10;
  mSoldier->mPassengerSize = 1;
  KDComplexUnit* theSoldier = Placed(mSoldier, 12, 10);
  Select({theSoldier});
  KDMLoadTransport theOrder(theTransport->mUnitID, 0xFFFFFFFFu, false);
  Run(theOrder);
  EXPECT_EQ(Count(theSoldier, 0), 0u);
  EXPECT_EQ(Count(theTransport, 0), 0u);
}

}  // namespace
