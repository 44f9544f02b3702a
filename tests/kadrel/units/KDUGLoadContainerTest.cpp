// The loading orders: the shared list, loading distances, bumping units
// when there is no room, garrisons consuming their units, validity and the
// records.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTargetSearchFixture.h"
#include "kadrel/units/KDUGLoadContainer.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kLandTransportKind = 16;
constexpr int32_t kGarrisonBuildingKind = 2;

class KDUGLoadContainerTest : public KDTargetSearchFixture {
 protected:
  void SetUp() override {
    KDTargetSearchFixture::SetUp();
    mSavedPlayers = gWorld.mNumberOfPlayers;
    // Raised so that the ids of units belonging to the fixture's players can be found when a
    // record is repaired; the old number is put back in TearDown.
    gWorld.mNumberOfPlayers = 3;
    mRiderClass = MakeFighter(701, 2, 0);
    // One rider fills one place, so the room given to a building reads directly as a number of
    // riders.
    mRiderClass->mPassengerSize = 1;
    mRiderClass->mExtent[0] = 1.0f;
  }
  void TearDown() override {
    // Orders hold references to their units, so they are dropped before the base fixture takes the
    // units away.
    for (KDComplexUnit* theUnit : mUnits) theUnit->ClearGoals(0);
    gWorld.mNumberOfPlayers = mSavedPlayers;
    KDTargetSearchFixture::TearDown();
  }
  // The class id is built from the size, which keeps it clear of the rider's 701 and of the ids
  // from 710 up as long as the size stays below 8. The room goes into the carry capacity, which is
  // where a garrison order reads it.
  KDComplexUnit* MakeGarrison(int32_t inSize, int32_t inRoom) {
    KDUnitClass* theClass = MakeClass(702 + inSize, kGarrisonBuildingKind);
    theClass->mFootprintSize = inSize;
    theClass->mResourceCarryCapacity = inRoom;
    return MakePlaced(theClass, 10, 10);
  }

  uint32_t mSavedPlayers = 0;
  KDUnitClass* mRiderClass = nullptr;
};

TEST_F(KDUGLoadContainerTest, AUnitListedTwiceIsOneMemberWithOneReference) {
  KDComplexUnit* theBuilding = MakeGarrison(2, 5);
  KDComplexUnit* theRider = MakePlaced(mRiderClass, 12, 12);
  const int32_t theBefore = theRider->GetReferenceCount();
  // The rider is named twice here and added once more below, and all three must come to a single
  // entry.
  KDUGLoadGarrison theGoal(theBuilding, {theRider, theRider}, 1);
  theGoal.AddUnit(theRider);
  EXPECT_EQ(theGoal.GetLoadableUnits().GetCount(), 1u);
  EXPECT_EQ(theRider->GetReferenceCount(), theBefore + 1);
  // The clones share the list.
  std::unique_ptr<KDUnitGoal> theClone = theGoal.Clone();
  theGoal.RemoveLoadableUnit(theRider);
  // Removing the rider through the original also removes it from the clone, because both look at
  // one list.
  EXPECT_FALSE(dynamic_cast<KDUGLoadContainer&>(*theClone).IsLoadableUnit(theRider));
  // The one reference belonged to the shared list, so it is given back at once even though the
  // clone is still alive.
  EXPECT_EQ(theRider->GetReferenceCount(), theBefore);
}

TEST_F(KDUGLoadContainerTest, LoadingDistances) {
  // A garrison reaches 1.2 x its footprint, at least 2 tiles.
  EXPECT_FLOAT_EQ(KDUGLoadGarrison(MakeGarrison(1, 5), {}, 1).mMinLoadingDistanceSquared, 4.0f);
  // 1.2 x 5 = 6 tiles, squared 36. The building of size 1 would come to 1.2 tiles and is raised to
  // 2, which gives the 4 above.
  EXPECT_FLOAT_EQ(KDUGLoadGarrison(MakeGarrison(5, 5), {}, 1).mMinLoadingDistanceSquared, 36.0f);
  // A transport of loading radius 2.3 and a first rider of size 1:
  // (2.3 + 0.5)^2 = 7.84, rounded up.
  KDUnitClass* theTransportClass = MakeClass(710, kLandTransportKind);
  theTransportClass->mRecordFloat948 = 2.3f;
  KDComplexUnit* theTransport = MakePlaced(theTransportClass, 5, 5);
  KDComplexUnit* theRider = MakePlaced(mRiderClass, 6, 6);
  EXPECT_FLOAT_EQ(KDUGLoadTransport(theTransport, {theRider}, 1).mMinLoadingDistanceSquared, 8.0f);
  // With nobody to load, nothing is added to the radius, but the square is still rounded up.
  EXPECT_FLOAT_EQ(KDUGLoadTransport(theTransport, {}, 1).mMinLoadingDistanceSquared, 6.0f);  // 2.3^2 = 5.29
}

// A transport that moves alone is sent to its order's target point before
// any group asks for the meeting point: that is its own rendezvous tile,
// never the map's corner.
TEST_F(KDUGLoadContainerTest, ATransportAloneAimsAtItsRendezvous) {
  KDUnitClass* theTransportClass = MakeClass(711, kLandTransportKind);
  // The transport has to be able to move for a rendezvous between it and the rider to make sense.
  theTransportClass->mMaxVelocity = 2.0f;
  KDComplexUnit* theTransport = MakePlaced(theTransportClass, 5, 5);
  KDComplexUnit* theRider = MakePlaced(mRiderClass, 12, 9);
  const KDUGLoadTransport theGoal(theTransport, {theRider}, 1);
  // If the tile were left at its zero default, the comparisons below would pass with the map's
  // corner, the very result to be ruled out.
  ASSERT_FALSE(theGoal.mContainerTile.mX == 0 && theGoal.mContainerTile.mY == 0);
  // Negative values cannot be a tile, so a call that leaves the point untouched is noticed.
  GE3DPoint theTarget{-1.0f, -1.0f, 0.0f};
  theGoal.GetTargetPoint(theTarget);
  EXPECT_FLOAT_EQ(theTarget.x, static_cast<float>(theGoal.mContainerTile.mX));
  EXPECT_FLOAT_EQ(theTarget.y, static_cast<float>(theGoal.mContainerTile.mY));
  // Its clones, handed to the riders, carry the same target.
  GE3DPoint theCloned{-1.0f, -1.0f, 0.0f};
  theGoal.Clone()->GetTargetPoint(theCloned);
  EXPECT_FLOAT_EQ(theCloned.x, theTarget.x);
  EXPECT_FLOAT_EQ(theCloned.y, theTarget.y);
}

// A passenger walks to a free place of its own next to its meeting tile, not
// onto a tile another body holds; one already within reach stays put.
TEST_F(KDUGLoadContainerTest, ARiderBoardsFromAFreePlaceNextToItsMeetingTile) {
  KDUnitClass* theTransportClass = MakeClass(712, kLandTransportKind);
  theTransportClass->mMaxVelocity = 2.0f;
  theTransportClass->mRecordFloat948 = 2.0f;
  theTransportClass->mRecordWord944 = 2.0f;
  mRiderClass->mTerrainPassable.fill(1);
  KDComplexUnit* theTransport = MakePlaced(theTransportClass, 5, 5);
  KDComplexUnit* theRider = MakePlaced(mRiderClass, 15, 5);
  KDUGLoadTransport theGoal(theTransport, {theRider}, 1);
  // The meeting tile is fixed when the order is built, before the rock exists. It can therefore be
  // blocked afterwards, and the order has to find another place when it is asked.
  const U2DPoint theMeeting = theGoal.mUnitTile;
  KDUnitClass* theRockClass = MakeClass(721, 5);
  theRockClass->mFlags.Set(26);
  MakePlaced(theRockClass, theMeeting.mX, theMeeting.mY);
  GE3DPoint thePoint{-1.0f, -1.0f, 0.0f};
  theGoal.ReportTargetToGroup(theRider, thePoint);
  // The point may lie off the tile's centre, so it is rounded to a tile before it is compared.
  const U2DPoint theTile{KDRoundHalfUp(thePoint.x), KDRoundHalfUp(thePoint.y)};
  EXPECT_LE(std::abs(theTile.mX - theMeeting.mX), 1);
  EXPECT_LE(std::abs(theTile.mY - theMeeting.mY), 1);
  // Together with the two checks above this leaves the eight tiles around the meeting tile.
  EXPECT_FALSE(theTile == theMeeting);

  // This rider is 1 tile from the transport, well inside its loading radius of 2, so it is told to
  // stay at its own position.
  KDComplexUnit* theNear = MakePlaced(mRiderClass, 6, 5);
  KDUGLoadTransport theNearGoal(theTransport, {theNear}, 1);
  GE3DPoint theStay{-1.0f, -1.0f, 0.0f};
  theNearGoal.ReportTargetToGroup(theNear, theStay);
  EXPECT_FLOAT_EQ(theStay.x, theNear->GetPosition().x);
  EXPECT_FLOAT_EQ(theStay.y, theNear->GetPosition().y);
}

TEST_F(KDUGLoadContainerTest, ARiderHeadsForAFreePointBesideTheBuildingNearestToIt) {
  KDComplexUnit* theBuilding = MakeGarrison(2, 5);
  mRiderClass->mTerrainPassable.fill(1);
  // The rider stands due west of the building, so the side facing it is clear and the nearest ring
  // tile is (9, 10).
  KDComplexUnit* theRider = MakePlaced(mRiderClass, 3, 10);
  KDUnitClass* theRockClass = MakeClass(720, 5);
  theRockClass->mFlags.Set(26);
  MakePlaced(theRockClass, 9, 10);  // on the ring tile nearest the rider
  KDUGLoadGarrison theGoal(theBuilding, {theRider}, 1);
  GE3DPoint thePoint{-1.0f, -1.0f, 0.0f};
  theGoal.ReportTargetToGroup(theRider, thePoint);
  // Next nearest: the tiles beside the rock, still facing the rider.
  EXPECT_NEAR(thePoint.x, 9.0f, 0.5f);
  // One row above or below the rock is equally near, so either is accepted, while the rock's own
  // row is not.
  EXPECT_NEAR(std::abs(thePoint.y - 10.0f), 1.0f, 0.5f);
  GE3DPoint theKept{-1.0f, -1.0f, 0.0f};
  // Asked without a unit, the order gives back the point it found for the rider instead of
  // searching again.
  theGoal.ReportTargetToGroup(nullptr, theKept);
  EXPECT_FLOAT_EQ(theKept.x, thePoint.x);
  EXPECT_FLOAT_EQ(theKept.y, thePoint.y);
}

TEST_F(KDUGLoadContainerTest, WithoutRoomTheListIsEmptied) {
  KDUnitActionTable theActions;
  theActions[12006] = std::make_unique<KDUnitAction>(12006);
  for (const int32_t theRoom : {0, 3}) {
    SCOPED_TRACE(theRoom);
    KDComplexUnit* theBuilding = MakeGarrison(2, theRoom);
    // The table is local to this test while the class belongs to the fixture, so the pointer is
    // taken back at the end of each round.
    theBuilding->mUnitClass->mBehaviorScript = &theActions;
    KDUGLoadGarrison theGoal(theBuilding, {MakePlaced(mRiderClass, 12, 12)}, 1);
    theBuilding->SetAction(12006);
    // In action 12006 the order checks the room. With none the rider is dropped from the list and
    // condition 12006 turns true; with room for 3 both stay as they were.
    theGoal.Update(theBuilding);
    EXPECT_EQ(theGoal.GetLoadableUnits().IsEmpty(), theRoom == 0);
    EXPECT_EQ(theGoal.GetConditionTest(12006)(theBuilding, &theGoal), theRoom == 0);
    theBuilding->mUnitClass->mBehaviorScript = nullptr;
  }
}

TEST_F(KDUGLoadContainerTest, AGarrisonConsumesItsUnitsUntilItsCostIsMet) {
  KDComplexUnit* theBuilding = MakeGarrison(2, 2);
  KDComplexUnit* a = MakePlaced(mRiderClass, 11, 12);
  KDComplexUnit* b = MakePlaced(mRiderClass, 12, 12);
  KDComplexUnit* c = MakePlaced(mRiderClass, 12, 11);
  KDUGLoadGarrison theGoal(theBuilding, {a, b, c}, 1);
  ASSERT_EQ(theGoal.mValid, 1);
  // The cost is the building's room of 2, so two riders of size 1 meet it and the third is one too
  // many.
  EXPECT_EQ(theGoal.mGarrisonCost, 2);
  // The two conditions are asked of different units: 12007 of a rider, whether it was loaded, and
  // 12009 of the building, whether its cost is met.
  const KDUnitConditionFunction theLoaded = theGoal.GetConditionTest(12007);
  const KDUnitConditionFunction theCostMet = theGoal.GetConditionTest(12009);
  EXPECT_TRUE(theGoal.LoadUnit(a));
  EXPECT_TRUE(theLoaded(a, &theGoal));
  EXPECT_FALSE(theCostMet(theBuilding, &theGoal));
  EXPECT_TRUE(theGoal.LoadUnit(b));
  EXPECT_TRUE(theCostMet(theBuilding, &theGoal));
  // The cost is met: the third is turned away and stays alive.
  EXPECT_FALSE(theGoal.LoadUnit(c));
  EXPECT_FALSE(theLoaded(c, &theGoal));
  EXPECT_GT(c->mHitPoints, 0);
  EXPECT_TRUE(theGoal.GetLoadableUnits().IsEmpty());
}

TEST_F(KDUGLoadContainerTest, OnlyBuildingsWithGarrisonRoomAreValid) {
  EXPECT_EQ(KDUGLoadGarrison(MakeGarrison(2, 4), {}, 1).mValid, 1);
  // A building without room gets an order all the same, but one marked as not valid and with a
  // cost of 0.
  const KDUGLoadGarrison theNone(MakeGarrison(3, 0), {}, 1);
  EXPECT_EQ(theNone.mValid, 0);
  EXPECT_EQ(theNone.mGarrisonCost, 0);
}

TEST_F(KDUGLoadContainerTest, RecordsRoundTripAndAGoneContainerFailsTheRepair) {
  KDComplexUnit* theBuilding = MakeGarrison(2, 4);
  KDComplexUnit* a = MakePlaced(mRiderClass, 11, 12);
  KDComplexUnit* b = MakePlaced(mRiderClass, 12, 12);
  // Units are found again by their ids, so the building and both riders have to be registered with
  // the owner before the repair.
  for (KDComplexUnit* theUnit : {theBuilding, a, b}) mOwner->AddUnit(theUnit, false);
  KDUGLoadGarrison theGoal(theBuilding, {a, b}, 1);
  FSMemoryFile theFile;
  ASSERT_EQ(theGoal.Persist(2, 25, theFile), keseOK);
  // After the base record come the container id, the count and 4 bytes for each of the two riders,
  // so the 8 grows with the list. The whole is 75 bytes.
  EXPECT_EQ(theFile.GetLength(), 18u + 4u + 4u + 8u + 4u + 12u + 16u + 9u);
  theFile.Rewind();
  std::unique_ptr<KDUnitGoal> theRead = KDCreateUnitGoalByType(kkdugtLoadGarrison);
  ASSERT_EQ(theRead->Restore(2, 25, theFile), keseOK);
  ASSERT_EQ(theRead->RepairPointers(2, 25), keseOK);
  // No units are passed in, so the comparison has to rest on what the two orders hold themselves.
  EXPECT_TRUE(theRead->IsEquivalent(nullptr, nullptr, &theGoal));
  EXPECT_EQ(theRead->GetChecksumValue(), theGoal.GetChecksumValue());
  EXPECT_EQ(dynamic_cast<KDUGLoadGarrison&>(*theRead).GetLoadableUnits().GetCount(), 2u);

  // A container the loaded game does not know.
  KDComplexUnit* theStranger = MakeGarrison(3, 4);
  KDUGLoadGarrison theLost(theStranger, {a}, 1);
  FSMemoryFile theLostFile;
  ASSERT_EQ(theLost.Persist(2, 25, theLostFile), keseOK);
  theLostFile.Rewind();
  std::unique_ptr<KDUnitGoal> theLostRead = KDCreateUnitGoalByType(kkdugtLoadGarrison);
  // Reading still succeeds, as it deals with ids alone. The missing building comes to light in the
  // repair.
  ASSERT_EQ(theLostRead->Restore(2, 25, theLostFile), keseOK);
  EXPECT_EQ(theLostRead->RepairPointers(2, 25), kkdGoalUnitGone);
}

TEST_F(KDUGLoadContainerTest, ARecordClaimingMoreUnitsThanItHoldsIsRefused) {
  KDUGLoadGarrison theGoal(MakeGarrison(2, 4), {MakePlaced(mRiderClass, 12, 12)}, 1);
  FSMemoryFile theFile;
  ASSERT_EQ(theGoal.Persist(2, 25, theFile), keseOK);
  // The count sits after the base record and the container id.
  theFile.SetPosition(18 + 4);
  const uint32_t theHuge = 1000000;
  // This overwrites the count in place and leaves the length alone, so the record claims a million
  // units but holds one. Restore has to give an error instead of reading past the end.
  ASSERT_EQ(theFile.Write(theHuge), keseOK);
  theFile.Rewind();
  std::unique_ptr<KDUnitGoal> theRead = KDCreateUnitGoalByType(kkdugtLoadGarrison);
  EXPECT_NE(theRead->Restore(2, 25, theFile), keseOK);
}

}  // namespace
