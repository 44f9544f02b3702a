// The unload-transport order: when it starts, a replaced transport, and its
// record.
#include <gtest/gtest.h>

#include <memory>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTargetSearchFixture.h"
#include "kadrel/units/KDUGUnloadTransport.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Sets the unload order on a transport and watches whether the transport leaves a marker action,
// which transport the goal keeps, and what survives writing and reading. The fixture makes one
// transport class and one rider class, and MakeTransport supplies a loaded transport already in
// action 1234. Teardown has to clear the goals of all units before it takes the passengers out.
constexpr int32_t kKindLandTransport = 16;

class KDUGUnloadTransportTest : public KDTargetSearchFixture {
 protected:
  void SetUp() override {
    KDTargetSearchFixture::SetUp();
    // 1234 is not an action the tests expect the goal to start, so a transport that no longer has
    // it has been given another one.
    for (const int32_t theAction : {static_cast<int32_t>(kkdaidIdle), static_cast<int32_t>(kkdaidPrepareToMove), 1234}) {
      mActions[theAction] = std::make_unique<KDUnitAction>(theAction);
    }
    mTransportClass = MakeClass(400, kKindLandTransport);
    mTransportClass->mBehaviorScript = &mActions;
    // The goal turns this 3 into a squared range of 9, which the start test checks.
    mTransportClass->mRecordFloat948 = 3.0f;
    // The tests need a real transport class, and the kind number alone decides which class
    // MakeClass builds, so a wrong kind stops the test here.
    ASSERT_NE(dynamic_cast<KDUCTransport*>(mTransportClass), nullptr);
    mRider = MakeFighter(401, 2, 0);
  }
  void TearDown() override {
    // A goal may refer to another unit in the list, so all goals go first and the passengers only
    // in a second pass. RemovePassenger shortens the list, which is why the inner loop takes the
    // front until nothing is left instead of iterating.
    for (KDComplexUnit* theUnit : mUnits) theUnit->ClearGoals(0);
    for (KDComplexUnit* theUnit : mUnits) {
      while (!theUnit->mPassengers.empty()) theUnit->RemovePassenger(theUnit->mPassengers.front());
    }
    KDTargetSearchFixture::TearDown();
  }
  KDComplexUnit* MakeTransport(int32_t inPassengers) {
    KDComplexUnit* theTransport = MakePlaced(mTransportClass, 10, 10);
    theTransport->SetAction(1234);
    for (int32_t i = 0; i < inPassengers; ++i) {
      // A result of 0 means the passenger was taken in, so a failed load shows up here and not as
      // a puzzling result later.
      EXPECT_EQ(theTransport->LoadPassenger(MakePlaced(mRider, 11, 10), true, false), 0);
    }
    return theTransport;
  }

  KDUnitActionTable mActions;
  KDUnitClass* mTransportClass = nullptr;
  KDUnitClass* mRider = nullptr;
};

TEST_F(KDUGUnloadTransportTest, StartsOnlyWithPassengersAndAnOrderedTile) {
  struct Case {
    int32_t mPassengers;
    int32_t mTileX;
    bool mSharedRoom;  ///< the class shares its room with the owner's garrison, which holds a unit
    bool mStarts;
  };
  // The start needs both something to unload and a tile: -10000 stands for no tile ordered. The
  // fourth case has no passengers of its own but starts, because with a shared room the owner's
  // garrisoned unit counts.
  const Case theCases[] = {
      {0, 20, false, false}, {2, 20, false, true}, {2, -10000, false, false}, {0, 20, true, true}, {0, -10000, true, false}};
  KDComplexUnit* const theGarrisoned = MakePlaced(mRider, 5, 5);
  for (const Case& c : theCases) {
    SCOPED_TRACE(testing::Message() << c.mPassengers << " passengers, tile x " << c.mTileX << ", shared " << c.mSharedRoom);
    mTransportClass->mFlags.Set(KDComplexUnit::kFlagSharedGarrison, c.mSharedRoom);
    // The list belongs to the player and outlasts a case, so it is emptied before the case decides
    // whether a unit is in it.
    mOwner->mGarrisonedUnits.clear();
    if (c.mSharedRoom) mOwner->mGarrisonedUnits.push_back(theGarrisoned);
    KDComplexUnit* theTransport = MakeTransport(c.mPassengers);
    theTransport->AddGoal(std::make_unique<KDUGUnloadTransport>(theTransport, c.mTileX, 20, 1), 0);
    theTransport->UpdateCurrentGoal();
    KDUnitGoal* const theGoal = theTransport->mCurrentGoal;
    // This holds in all five cases: an empty transport or a missing tile is turned away in
    // StartOnUnit and not here.
    EXPECT_TRUE(theGoal->CanStartOnUnit(theTransport));
    theGoal->StartOnUnit(theTransport);
    // A transport that starts prepares its move (and, with no route to
    // plan on this map, stops again: its action is no longer the old one).
    EXPECT_EQ(theTransport->mActionID != 1234, c.mStarts);
    // The range is set even when the transport does not start.
    EXPECT_FLOAT_EQ(dynamic_cast<KDUGUnloadTransport&>(*theGoal).mRangeSquared, 9.0f);
  }
  mOwner->mGarrisonedUnits.clear();
}

TEST_F(KDUGUnloadTransportTest, AnotherPlayersReplacementLeavesTheOldTransportIdle) {
  KDComplexUnit* theTransport = MakeTransport(1);
  KDComplexUnit* theOwn = MakePlaced(mTransportClass, 12, 12);
  KDComplexUnit* theTheirs = MakePlaced(mTransportClass, 13, 13, mEnemy);
  KDUGUnloadTransport theGoal(theTransport, 20, 20, 1);
  // A replacement owned by another player is refused: the goal keeps the old transport, but its
  // action changes from 1234 to idle.
  theGoal.ReplaceUnitReference(theTransport, theTheirs, nullptr);
  EXPECT_EQ(theGoal.GetTransport(), theTransport);
  EXPECT_EQ(theTransport->mActionID, kkdaidIdle);
  // The old transport is still the one in the goal, so the same unit can be named again, this time
  // with a replacement of the same owner.
  theGoal.ReplaceUnitReference(theTransport, theOwn, nullptr);
  EXPECT_EQ(theGoal.GetTransport(), theOwn);
}

TEST_F(KDUGUnloadTransportTest, AFlyingTransportIsInRangeOnlyNearTheGround) {
  mTransportClass->mMovementDomain |= kkdmdAir;
  KDComplexUnit* theTransport = MakeTransport(1);
  KDUGUnloadTransport theGoal(theTransport, 11, 11, 1);
  const KDUnitConditionFunction theInRange = theGoal.GetConditionTest(12002);
  ASSERT_NE(theInRange, nullptr);
  // Height is measured from the ground of the unload tile, one tile diagonally from the transport.
  // Only the height changes between cases: 1.0 above is still in range and 1.5 is not.
  const float theGround = mMap->GetTile(theGoal.mUnloadTile.mX, theGoal.mUnloadTile.mY)->GetElevation();
  struct Case {
    float mAboveGround;
    bool mInRange;
  };
  for (const Case& c : {Case{0.0f, true}, Case{1.0f, true}, Case{1.5f, false}, Case{20.0f, false}}) {
    SCOPED_TRACE(c.mAboveGround);
    const GE3DPoint theOwn = theTransport->GetPosition();
    theTransport->SetPosition(GE3DPoint{theOwn.x, theOwn.y, theGround + c.mAboveGround}, false);
    EXPECT_EQ(theInRange(theTransport, &theGoal), c.mInRange);
  }
}

TEST_F(KDUGUnloadTransportTest, RecordsRoundTripAndAMissingTransportIsNoError) {
  KDComplexUnit* theTransport = MakeTransport(1);
  const uint32_t thePlayers = gWorld.mNumberOfPlayers;
  gWorld.mNumberOfPlayers = 3;
  mOwner->AddUnit(theTransport, false);  // known to the world by its id
  KDUGUnloadTransport theGoal(theTransport, 20, 21, 1);
  FSMemoryFile theFile;
  ASSERT_EQ(theGoal.Persist(2, 25, theFile), keseOK);
  // The parts add up to 46 bytes, so a field added to the record has to change this sum.
  EXPECT_EQ(theFile.GetLength(), 18u + 4u + 8u + 8u + 8u);
  theFile.Rewind();
  std::unique_ptr<KDUnitGoal> theRead = KDCreateUnitGoalByType(kkdugtUnloadTransport);
  ASSERT_EQ(theRead->Restore(2, 25, theFile), keseOK);
  ASSERT_EQ(theRead->RepairPointers(2, 25), keseOK);
  // The comparison comes after RepairPointers, which turns the stored id back into a transport.
  EXPECT_TRUE(theRead->IsEquivalent(theTransport, theTransport, &theGoal));
  EXPECT_EQ(theRead->GetChecksumValue(), theGoal.GetChecksumValue());
  std::unique_ptr<KDUnitGoal> theEmpty = KDCreateUnitGoalByType(kkdugtUnloadTransport);
  // Unlike the heal goal, which reports its unit as gone, an unload goal without a transport
  // repairs without error. It is CanStartOnUnit that refuses it.
  EXPECT_EQ(theEmpty->RepairPointers(2, 25), keseOK);
  EXPECT_FALSE(theEmpty->CanStartOnUnit(theTransport));
  gWorld.mNumberOfPlayers = thePlayers;
}

}  // namespace
