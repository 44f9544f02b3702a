// Sea transport subgroups: the think table of a carriage, the counted pair
// with the client, unloading with an empty ship, planning the boarding again
// when a ship goes, blocked boarding, the saved record and the attack
// group's choice of a transport for a land subgroup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPASGLand.h"
#include "kadrel/ai/KDCPASGSeaTransport.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDUGLoadContainer.h"
#include "kadrel/units/KDUnitGoal.h"
#include "tests/kadrel/computer_player/KDCPCombatFixture.h"

namespace {

// Adds nothing but the inherited constructors, so Make can build one from a group and a kind while
// the tests run the real class's code.
class KDCPTestSeaTransport : public KDCPASGSeaTransport {
 public:
  using KDCPASGSeaTransport::KDCPASGSeaTransport;
};

/// The fixture's map with a sea in columns 20 to 43, analysed as a game
/// start does; soldiers of a class with passenger room stand in for ships.
class KDCPASGSeaTransportTest : public KDCPCombatFixture {
 protected:
  // The terrain is painted first because the continents are analysed from the map, and the areas
  // are analysed after the continents. The strip is 24 columns wide over rows 0 to 63, so soldiers
  // at x 10 to 19 and a landing at x 50 lie on opposite shores.
  void SetUp() override {
    KDCPCombatFixture::SetUp();
    for (int32_t x = 20; x <= 43; ++x) {
      for (int32_t y = 0; y < 64; ++y) {
        if (RTSTile* const theTile = mMap->GetTile(x, y)) theTile->SetTerrainType(kRTSTerrainWater, x, y, *mMap);
      }
    }
    gContinentManager.AnalyzeContinents(*mMap);
    KDAIAreaStageInputs theInputs;
    theInputs.mPlayerCount = 8;
    gContinentManager.AnalyzeAreas(*mMap, theInputs);
    AC().mGroups.push_back(std::make_unique<KDCPAttackGroup>(&AC()));
    mGroup = AC().mGroups.back().get();
    mGroup->mTask.mTargetPlayer = Enemy(1);
    mShipClass = Kind(kSoldier + 30, 5, {kBarracks});
    mShipClass->mContainerValues.mPassengerCapacity = 4;
  }
  // The subgroups were built on mGroup, so they are shut down while it still exists. Dereference
  // gives back the test's own reference; the other one taken in Make belongs to the group's list.
  void TearDown() override {
    for (KDCPAttackSubGroup* theSub : mMade) {
      theSub->Shutdown();
      theSub->Dereference();
    }
    AC().mGroups.clear();
    gPathManager.Reset();
    gContinentManager.ClearAll();
    KDCPCombatFixture::TearDown();
  }
  // Takes two references, one for mMade and one for the group's list, so a subgroup that the group
  // drops in the middle of a test can still be inspected and is let go in TearDown.
  template <class Kind>
  Kind* Make(int32_t inKind) {
    auto* const theSub = new Kind(mGroup, inKind);
    theSub->Reference();
    mMade.push_back(theSub);
    theSub->Reference();
    mGroup->mSubGroups.push_back(theSub);
    return theSub;
  }
  KDCPTestSeaTransport* Fleet(int32_t inShips) {
    auto* const theFleet = Make<KDCPTestSeaTransport>(KDCPAttackSubGroup::kSeaTransport);
    for (int32_t i = 0; i < inShips; ++i) theFleet->AddUnit(Own(mShipClass, 25 + i, 20));
    return theFleet;
  }
  // The link has two halves, the fleet's client and the client's transport, and both are set here.
  // The soldiers start at (10, 12) on the west shore, away from the ships, so none is aboard.
  KDCPASGLand* Client(KDCPASGSeaTransport& ioFleet, int32_t inSoldiers = 1) {
    auto* const theLand = Make<KDCPASGLand>(KDCPAttackSubGroup::kLand);
    for (int32_t i = 0; i < inSoldiers; ++i) theLand->AddUnit(Soldier(10 + i, 12));
    ioFleet.SetClient(theLand);
    theLand->SetTransport(&ioFleet);
    return theLand;
  }
  // EXPECT is used because gtest's ASSERT macros return without a value and can't stand in a
  // function that returns bytes. The pair 2 and 25 has to match what the tests pass to Restore and
  // RepairPointers.
  std::vector<uint8_t> Record(const KDCPAttackSubGroup& inSub) {
    FSMemoryFile theFile;
    EXPECT_EQ(inSub.Persist(2, 25, theFile), keseOK);
    return theFile.GetBytes();
  }

  KDCPAttackGroup* mGroup = nullptr;
  KDUnitClass* mShipClass = nullptr;
  // Each entry stands for one reference that TearDown gives back. A test that releases a subgroup
  // earlier has to take its entry out, or it would be released twice.
  std::vector<KDCPAttackSubGroup*> mMade;
};

// The cast from subgroup to transport goes sideways between two bases, so it succeeds only if the
// made object has both. The result isn't in mMade, so the test releases it itself.
TEST_F(KDCPASGSeaTransportTest, TheFactoryMakesASeaTransportWithItsTransportPart) {
  KDCPAttackSubGroup* const theSub = mGroup->MakeSubGroup(KDCPAttackSubGroup::kSeaTransport);
  auto* const theTransport = dynamic_cast<KDCPASGTransport*>(theSub);
  ASSERT_NE(theTransport, nullptr);
  EXPECT_NE(dynamic_cast<KDCPASGSea*>(theSub), nullptr);
  EXPECT_EQ(theTransport->GetSubGroup(), theSub);
  theSub->Shutdown();
  theSub->Dereference();
}

// A row runs one Think from a given state. In UnloadedLetsGo, state 8001 at stage 2 with nobody
// aboard gives 8002; at stage 1, where only the boarding has been ordered, the same state stays
// 8001.
TEST_F(KDCPASGSeaTransportTest, TheThinkTableOfACarriage) {
  struct Case {
    const char* mName;
    int32_t mFrom;
    bool mClient;
    int32_t mStage;
    int32_t mTo;
  };
  const Case theCases[] = {
      {"NoClientAsksToBeDissolved", 0, false, 0, 1002},
      {"AClientSendsTheShipsOut", 0, true, 0, 2001},
      {"OutboundWithAClientPicksUp", 2001, true, 0, 8000},
      {"OutboundWithoutAClientReportsReady", 2001, false, 0, 1002},
      {"PickUpWithoutAClientRests", 8000, false, 0, 0},
      {"PickUpWaitsForTheUnits", 8000, true, 0, 8000},
      {"CarriageWithoutAClientRests", 8001, false, 0, 0},
      {"CarriageGoesOnWhileNotUnloaded", 8001, true, 1, 8001},
      {"UnloadedLetsGo", 8001, true, 2, 8002},
      {"LandingNearbyUnloaded", 8003, true, 2, 8002},
      {"RandomMoveWithAClientPicksUpAgain", 9003, true, 0, 8000},
      {"AnUnknownStateRests", 7777, true, 0, 0},
  };
  uint32_t theNow = 10000;
  for (const Case& c : theCases) {
    KDCPTestSeaTransport* const theFleet = Fleet(1);
    if (c.mClient) Client(*theFleet);
    // The stage is reached through the real orders: UnloadAt leaves 2 and OrderClientBoarding
    // leaves 1. The state is written afterwards, so a change made by these calls can't replace the
    // row's starting state.
    if (c.mStage == 2) theFleet->UnloadAt(theFleet->GetTask().mLocation);
    if (c.mStage == 1) theFleet->OrderClientBoarding();
    theFleet->SetStateQuietly(c.mFrom);
    theFleet->Think(theNow);
    EXPECT_EQ(theFleet->GetState(), c.mTo) << c.mName;
    EXPECT_EQ(theFleet->GetNextThinkTime(), theNow + KDCPASGSeaTransport::kThinkDelay) << c.mName;
    theNow += 10;
  }
}

TEST_F(KDCPASGSeaTransportTest, SettingTheSameClientTwiceTakesOneReferenceAndShutdownReleasesThePairOnce) {
  KDCPTestSeaTransport* const theFleet = Fleet(1);
  auto* const theLand = Make<KDCPASGLand>(KDCPAttackSubGroup::kLand);
  const int32_t theLandBefore = theLand->GetReferenceCount();
  const int32_t theFleetBefore = theFleet->GetReferenceCount();
  theFleet->SetClient(theLand);
  theFleet->SetClient(theLand);
  theLand->SetTransport(theFleet);
  EXPECT_EQ(theLand->GetReferenceCount(), theLandBefore + 1);
  EXPECT_EQ(theFleet->GetReferenceCount(), theFleetBefore + 1);
  // Shutdown on one side undoes both halves of the link. TearDown shuts this fleet down once more,
  // so a second Shutdown must not release anything again.
  theFleet->Shutdown();
  EXPECT_EQ(theFleet->GetClient(), nullptr);
  EXPECT_EQ(theLand->GetTransport(), nullptr);
  EXPECT_EQ(theLand->GetReferenceCount(), theLandBefore);
  EXPECT_EQ(theFleet->GetReferenceCount(), theFleetBefore);
}

TEST_F(KDCPASGSeaTransportTest, DroppingAClientThatServesAnotherTransportKeepsItsPlan) {
  KDCPTestSeaTransport* const theFleet = Fleet(1);
  KDCPTestSeaTransport* const theOther = Fleet(1);
  auto* const theLand = Make<KDCPASGLand>(KDCPAttackSubGroup::kLand);
  const int32_t theBefore = theLand->GetReferenceCount();
  theFleet->SetClient(theLand);
  // Only the client's half moves to theOther; theFleet still names the client. DropClient must
  // then give back theFleet's reference and leave the plan alone, since it now belongs to another
  // transport.
  theLand->SetTransport(theOther);
  theFleet->DropClient();
  EXPECT_EQ(theLand->GetTransport(), theOther);
  EXPECT_EQ(theLand->GetReferenceCount(), theBefore);
  theLand->ResetTransportPlan();
}

// With nobody aboard there is nothing to put down, so the ship gets a plain location goal. Its
// point may lie up to 7 from the landing point on each axis, here 23 to 37, so a range is checked
// and not one point.
TEST_F(KDCPASGSeaTransportTest, UnloadingWithAnEmptyShipSendsItRoundTheLandingPointAndSetsTheStage) {
  KDCPTestSeaTransport* const theFleet = Fleet(1);
  KDComplexUnit* const theShip = theFleet->GetUnits().front();
  KDCPILocation theLanding;
  theLanding.mPoint = U2DPoint{30, 30};
  theFleet->UnloadAt(theLanding);
  EXPECT_EQ(theFleet->GetStage(), 2);
  const KDUnitGoal* const theGoal = theShip->GetFrontGoal(0);
  ASSERT_NE(theGoal, nullptr);
  EXPECT_EQ(theGoal->mGoalType, kkdugtLocation);
  GE3DPoint thePoint;
  const_cast<KDUnitGoal*>(theGoal)->GetTargetPoint(thePoint);
  EXPECT_LE(std::abs(thePoint.x - 30.0f), 7.0f);
  EXPECT_LE(std::abs(thePoint.y - 30.0f), 7.0f);
}

// While the boarding orders stand, the lost ship may be one the riders were meant for, so the
// fleet goes from 8001 back to 8000. At stage 0 nothing has been ordered and at stage 2 the
// unloading has begun, so the state stays.
TEST_F(KDCPASGSeaTransportTest, RemovingAShipPlansTheBoardingAgainOnlyWhileTheBoardingOrdersStand) {
  struct Case {
    int32_t mStage;
    int32_t mExpectedState;
  };
  for (const Case& c : {Case{1, 8000}, Case{0, 8001}, Case{2, 8001}}) {
    KDCPTestSeaTransport* const theFleet = Fleet(2);
    Client(*theFleet);
    if (c.mStage == 1) theFleet->OrderClientBoarding();
    if (c.mStage == 2) theFleet->UnloadAt(theFleet->GetTask().mLocation);
    theFleet->SetStateQuietly(8001);
    ASSERT_TRUE(theFleet->RemoveUnit(theFleet->GetUnits().back())) << c.mStage;
    EXPECT_EQ(theFleet->GetState(), c.mExpectedState) << c.mStage;
  }
}

// The soldier at (29, 30) stands in the sea beside the ship at (30, 30), and the ship's load goal
// names only that soldier. Think in state 8000 then gives 9003, from which a later think picks up
// again, as the think table shows.
TEST_F(KDCPASGSeaTransportTest, BlockedBoardingMovesAtRandomAndThinksAgainAfterFiveSeconds) {
  KDCPTestSeaTransport* const theFleet = Fleet(0);
  KDComplexUnit* const theShip = Own(mShipClass, 30, 30);
  theFleet->AddUnit(theShip);
  KDCPASGLand* const theLand = Client(*theFleet);
  // A passenger beside the ship with water on both sides of its step.
  KDComplexUnit* const thePassenger = theLand->GetUnits().front();
  KDComplexUnit* const theStranded = Soldier(29, 30);
  theLand->AddUnit(theStranded);
  theShip->PushGoalFront(std::make_unique<KDUGLoadTransport>(theShip, std::vector<KDComplexUnit*>{theStranded}, uint8_t{1}),
                         false, 0);
  theShip->UpdatePrimaryGoal();
  ASSERT_TRUE(theFleet->IsBoardingBlocked());
  theFleet->SetStateQuietly(8000);
  theFleet->Think(20000);
  EXPECT_EQ(theFleet->GetState(), 9003);
  EXPECT_EQ(theFleet->GetNextThinkTime(), 20000u + KDCPASGSeaTransport::kBlockedThinkDelay);
  theShip->ClearGoals(0);
  theStranded->ClearGoals(0);
  thePassenger->ClearGoals(0);
  // The blockage follows from the goals the units have now, so it ends once they are cleared;
  // nothing in the fleet has to be reset.
  EXPECT_FALSE(theFleet->IsBoardingBlocked());
}

TEST_F(KDCPASGSeaTransportTest, TheRecordKeepsTheClientAndTheStageAndHoldsOnlyALandSubgroupAsClient) {
  KDCPTestSeaTransport* const theFleet = Fleet(1);
  KDCPASGLand* const theLand = Client(*theFleet);
  theFleet->OrderClientBoarding();
  const std::vector<uint8_t> theBytes = Record(*theFleet);
  // An empty fleet takes the record. The client is checked only after RepairPointers, because the
  // record names it by serial number and not by pointer.
  KDCPTestSeaTransport* const theCopy = Fleet(0);
  FSMemoryFile theRead = KDTestMemoryFile(theBytes);
  ASSERT_EQ(theCopy->Restore(2, 25, theRead), keseOK);
  ASSERT_EQ(theCopy->RepairPointers(2, 25), keseOK);
  EXPECT_EQ(theCopy->GetClient(), theLand);
  EXPECT_EQ(theCopy->GetStage(), 1);
  theCopy->DropClient();

  // A serial that names a fleet, not a land subgroup, leaves no client.
  std::vector<uint8_t> theWrong = theBytes;
  const int32_t theSerial = theFleet->GetID();
  // The client's serial is the four bytes that start eight before the end of the record. A field
  // added behind it moves the serial, and this offset has to move with it.
  std::memcpy(theWrong.data() + theWrong.size() - 8, &theSerial, 4);
  KDCPTestSeaTransport* const theOther = Fleet(0);
  FSMemoryFile theWrongRead = KDTestMemoryFile(theWrong);
  ASSERT_EQ(theOther->Restore(2, 25, theWrongRead), keseOK);
  ASSERT_EQ(theOther->RepairPointers(2, 25), keseOK);
  EXPECT_EQ(theOther->GetClient(), nullptr);
}

// Soldiers of size 0 don't count as riders, so the request fails and leaves neither a transport
// nor a valid task. With size 1 the group appends one fleet, linked in both directions.
TEST_F(KDCPASGSeaTransportTest, ALandSubgroupAskingForATransportGetsALinkedFleetOnlyWithRiders) {
  // The civilization's naval transport (define 19) can be had.
  KDUnitClass* const theTransportClass = Kind(874, 5, {kDock});
  theTransportClass->mMovementDomain = kkdmdWater;
  theTransportClass->mContainerValues.mPassengerCapacity = 4;
  mSoldierClass->mMovementDomain = kkdmdLand;
  struct Case {
    int32_t mPassengerSize;
    bool mGetsOne;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}}) {
    mSoldierClass->mPassengerSize = c.mPassengerSize;
    auto* const theLand = Make<KDCPASGLand>(KDCPAttackSubGroup::kLand);
    theLand->AddUnit(Soldier(10, 12));
    theLand->AddUnit(Soldier(11, 12));
    const size_t theBefore = mGroup->mSubGroups.size();
    EXPECT_EQ(theLand->RequestTransport(U2DPoint{50, 20}), c.mGetsOne) << c.mPassengerSize;
    ASSERT_EQ(mGroup->mSubGroups.size(), theBefore + (c.mGetsOne ? 1 : 0)) << c.mPassengerSize;
    if (!c.mGetsOne) {
      EXPECT_EQ(theLand->GetTransport(), nullptr);
      EXPECT_FALSE(theLand->HasValidTask());
      continue;
    }
    auto* const theFleet = dynamic_cast<KDCPASGSeaTransport*>(mGroup->mSubGroups.back());
    ASSERT_NE(theFleet, nullptr);
    EXPECT_EQ(theLand->GetTransport(), static_cast<KDCPASGTransport*>(theFleet));
    EXPECT_EQ(theFleet->GetClient(), theLand);
    // Two riders of size 1 fit one ship: one is asked for.
    EXPECT_TRUE(theFleet->HasPersonnelRequest());
    // Giving the plan up on the client's side also clears the fleet's half. The fleet isn't in
    // mMade, so TearDown doesn't shut it down by itself.
    theLand->ResetTransportPlan();
    EXPECT_EQ(theFleet->GetClient(), nullptr);
  }
}

// The test plays the units' part: between thinks it clears their goals and puts the soldiers
// aboard or ashore by hand. The states run 2001, 8000, 8000, 8001, 8001, 8002, 1002; a repeat
// means the fleet is waiting for its riders.
TEST_F(KDCPASGSeaTransportTest, ACarriageRunsFromThePickUpToTheLandingAndTheFleetIsDissolvedAtItsBerth) {
  KDUnitClass* const theTransportClass = Kind(874, 18, {kDock});
  theTransportClass->mMovementDomain = kkdmdWater;
  theTransportClass->mContainerValues.mPassengerCapacity = 4;
  mSoldierClass->mMovementDomain = kkdmdLand;
  mSoldierClass->mPassengerSize = 1;
  auto* const theLand = Make<KDCPASGLand>(KDCPAttackSubGroup::kLand);
  std::vector<KDComplexUnit*> theSoldiers = {Soldier(18, 12), Soldier(19, 12)};
  for (KDComplexUnit* theSoldier : theSoldiers) theLand->AddUnit(theSoldier);
  ASSERT_TRUE(theLand->RequestTransport(U2DPoint{50, 20}));
  auto* const theFleet = dynamic_cast<KDCPASGSeaTransport*>(mGroup->mSubGroups.back());
  ASSERT_NE(theFleet, nullptr);
  KDComplexUnit* const theShip = Own(theTransportClass, 21, 12);
  theFleet->AddUnit(theShip);

  uint32_t theNow = 10000;
  // The clock moves on by 2000 before each think, so the first runs at 12000 and the seventh at
  // 24000.
  const auto Think = [&] {
    theNow += 2000;
    theFleet->Think(theNow);
    return theFleet->GetState();
  };
  EXPECT_EQ(Think(), 2001);  // the ships sail to the client
  EXPECT_EQ(Think(), 8000);  // the pick-up: the client's units board
  EXPECT_EQ(theFleet->GetStage(), 1);
  ASSERT_NE(theShip->GetFrontGoal(0), nullptr);
  EXPECT_EQ(theShip->GetFrontGoal(0)->mGoalType, kkdugtLoadTransport);
  EXPECT_EQ(Think(), 8000);  // waits while the units walk aboard
  theShip->ClearGoals(0);
  for (KDComplexUnit* theSoldier : theSoldiers) {
    theSoldier->ClearGoals(0);
    theShip->LoadPassenger(theSoldier, true, false);
  }
  ASSERT_EQ(theLand->CountUnitsAboard(), 2);
  EXPECT_EQ(Think(), 8001);  // carried: the client hands its landing over
  EXPECT_EQ(theLand->GetState(), KDCPAttackSubGroup::kStateFinished);
  EXPECT_EQ(theFleet->GetStage(), 2);
  EXPECT_EQ(theLand->GetTransportStage(), 2);
  EXPECT_EQ(Think(), 8001);  // still aboard
  theShip->ClearGoals(0);
  for (KDComplexUnit* theSoldier : theSoldiers) theShip->RemovePassenger(theSoldier);
  EXPECT_EQ(Think(), 8002);  // put down: the pair lets go of each other
  EXPECT_EQ(theFleet->GetClient(), nullptr);
  EXPECT_EQ(theLand->GetTransport(), nullptr);
  EXPECT_EQ(theFleet->GetTask().mKind, 8);
  EXPECT_EQ(Think(), 1002);  // at the berth it asks to be dissolved
  // The group, not the fleet, carries out the request made by state 1002. The test holds no
  // reference to this fleet, so afterwards theFleet is only compared as an address and must not be
  // followed.
  mGroup->Update(theNow);
  EXPECT_EQ(std::count(mGroup->mSubGroups.begin(), mGroup->mSubGroups.end(), theFleet), 0);
  theShip->ClearGoals(0);
}

// The thinks at 2000, 4000 and 6000 bring the fleet through the pick-up to 8001 with the soldier
// aboard. The save then catches a client already finished and a fleet at stage 2, which must come
// back linked.
TEST_F(KDCPASGSeaTransportTest, ACarriageSavedAtSeaLoadsLinkedAndGoesOnToTheLanding) {
  KDUnitClass* const theTransportClass = Kind(874, 18, {kDock});
  theTransportClass->mMovementDomain = kkdmdWater;
  theTransportClass->mContainerValues.mPassengerCapacity = 4;
  mSoldierClass->mMovementDomain = kkdmdLand;
  mSoldierClass->mPassengerSize = 1;
  auto* const theLand = Make<KDCPASGLand>(KDCPAttackSubGroup::kLand);
  KDComplexUnit* const theSoldier = Soldier(19, 12);
  theLand->AddUnit(theSoldier);
  ASSERT_TRUE(theLand->RequestTransport(U2DPoint{50, 20}));
  auto* const theFleet = dynamic_cast<KDCPASGSeaTransport*>(mGroup->mSubGroups.back());
  ASSERT_NE(theFleet, nullptr);
  KDComplexUnit* const theShip = Own(theTransportClass, 21, 12);
  theFleet->AddUnit(theShip);
  theFleet->Think(2000);
  theFleet->Think(4000);
  theShip->ClearGoals(0);
  theSoldier->ClearGoals(0);
  theShip->LoadPassenger(theSoldier, true, false);
  theFleet->Think(6000);
  ASSERT_EQ(theFleet->GetState(), 8001);

  FSMemoryFile theFile;
  ASSERT_EQ(mGroup->Persist(2, 25, theFile), keseOK);
  const std::vector<uint8_t> theBytes = theFile.GetBytes();
  const int32_t theLandID = theLand->GetID(), theFleetID = theFleet->GetID();
  theShip->ClearGoals(0);
  // The game being replaced: the old group and its subgroups go.
  mMade.erase(std::find(mMade.begin(), mMade.end(), theLand));
  theLand->Dereference();
  // From here mGroup points at a destroyed group, so Make, Fleet and Client can't be used any more
  // in this test. The ship and the soldier live on, which lets the loaded subgroups find them.
  AC().mGroups.clear();
  AC().mGroups.push_back(std::make_unique<KDCPAttackGroup>(&AC()));
  KDCPAttackGroup& theLoaded = *AC().mGroups.back();
  FSMemoryFile theRead = KDTestMemoryFile(theBytes);
  ASSERT_EQ(theLoaded.Restore(2, 25, theRead), keseOK);
  ASSERT_EQ(theLoaded.RepairPointers(2, 25), keseOK);

  auto* const theLoadedLand = dynamic_cast<KDCPASGLand*>(theLoaded.FindSubGroupByID(theLandID));
  auto* const theLoadedFleet = dynamic_cast<KDCPASGSeaTransport*>(theLoaded.FindSubGroupByID(theFleetID));
  ASSERT_NE(theLoadedLand, nullptr);
  ASSERT_NE(theLoadedFleet, nullptr);
  EXPECT_EQ(theLoadedFleet->GetState(), 8001);
  EXPECT_EQ(theLoadedFleet->GetStage(), 2);
  EXPECT_EQ(theLoadedFleet->GetClient(), theLoadedLand);
  EXPECT_EQ(theLoadedLand->GetTransport(), static_cast<KDCPASGTransport*>(theLoadedFleet));
  EXPECT_EQ(theLoadedLand->GetState(), KDCPAttackSubGroup::kStateFinished);
  EXPECT_EQ(theLoadedLand->CountUnitsAboard(), 1);

  theShip->RemovePassenger(theSoldier);
  // Here 8000 is the time, not the state. With nobody aboard at stage 2 the loaded pair lets go
  // just as an unsaved one does.
  theLoadedFleet->Think(8000);
  EXPECT_EQ(theLoadedFleet->GetState(), 8002);
  EXPECT_EQ(theLoadedLand->GetTransport(), nullptr);
  theShip->ClearGoals(0);
}

}  // namespace
