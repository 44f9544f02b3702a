// The air traffic control: take-off order, landing clearance, refusals,
// lost airports, the dump, the saved record and hostile saved records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/physics/KDAirTrafficControl.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/units/KDUnitMapFixture.h"

namespace {

// SetUp gives this to the aircraft class as its cruise altitude, and the lost-airport test takes
// its limit from it: 0.35 * 4 = 1.4, so an aircraft at 1.39 dies and one at 1.4 is sent on.
constexpr float kFlyingHeight = 4.0f;
// Tests write these two ids straight into mActionID, so the control's next walk can judge a
// landing without any behaviour having run. An idle aircraft counts as landed; a braking one does
// not.
constexpr int32_t kIdle = 5000;
constexpr int32_t kBrake = 1014;

// Holds a control of its own, mControl, apart from those the player owns and reaches through
// GetAirTrafficControl. Nothing ticks mControl for the tests: they file requests, call Update by
// hand and read the result from mClearanceGranted, the queue positions or the dump. Units are also
// listed with the world, because a restored record finds them again by id.
class KDAirTrafficControlTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(32);
    mAirportClass = MakeClass(1130, 5);
    // Each airport in the control adds this 10 to its maximum cargo weight, whatever free room the
    // unit itself has left.
    mAirportClass->mContainerValues.mPassengerCapacity = 10;
    mPlaneClass = MakeClass(1131, 3);
    // The room cases are built on this weight: an airport with room 2 takes one aircraft, room 1
    // takes none, and room 3 takes one but not a second.
    mPlaneClass->mWeight = 2;
    mPlaneClass->mCruiseAltitude = kFlyingHeight;
    mPlaneClass->mContainerValues.mAirTrafficIndex = 1;
    // The count is raised to 3 but never lowered, and the old value is kept just when it was
    // changed, so TearDown knows whether there is something to put back.
    if (gWorld.mNumberOfPlayers < 3) {
      mSavedPlayerCount = static_cast<int64_t>(gWorld.mNumberOfPlayers);
      gWorld.mNumberOfPlayers = 3;
    }
    mControl = std::make_unique<KDAirTrafficControl>(mOwner);
  }
  void TearDown() override {
    // The control goes before the units it was given, so it is not left holding airports and
    // aircraft that have been removed.
    mControl.reset();
    // Scheduling only marks the units; the call after the loop takes them out. A test that removes
    // a unit itself must also erase it from mListed, or it would be scheduled here a second time.
    for (KDComplexUnit* theUnit : mListed) mOwner->ScheduleUnitRemoval(theUnit, true);
    mOwner->RemoveScheduledUnits();
    if (mSavedPlayerCount >= 0) gWorld.mNumberOfPlayers = static_cast<uint32_t>(mSavedPlayerCount);
    KDUnitMapFixture::TearDown();
  }
  /// A unit the world finds by its id.
  KDComplexUnit* Listed(KDUnitClass* inClass, int32_t inX, int32_t inY) {
    KDComplexUnit* theUnit = MakePlaced(inClass, inX, inY);
    // Hit points must be above zero from the start, since an airport at 0 is treated as lost at
    // the next walk.
    theUnit->mHitPoints = 100;
    mOwner->AddUnit(theUnit, true);
    mListed.push_back(theUnit);
    return theUnit;
  }
  /// An airport with inRoom free room, in the control.
  KDComplexUnit* Airport(int32_t inX, int32_t inY, int32_t inRoom = 10) {
    KDComplexUnit* theAirport = Listed(mAirportClass, inX, inY);
    // Free room belongs to the unit and the capacity of 10 to its class. An airport made with room
    // 1 therefore refuses an aircraft of weight 2 and still counts 10 towards the control's
    // maximum.
    theAirport->mFreePassengerCapacity = inRoom;
    mControl->AddAirport(theAirport);
    return theAirport;
  }
  /// An aircraft at inHeight, counted in the control's used weight.
  KDComplexUnit* Plane(int32_t inX, int32_t inY, float inHeight) {
    KDComplexUnit* thePlane = Listed(mPlaneClass, inX, inY);
    // MakePlaced takes whole map coordinates and no height, so the aircraft is lifted to inHeight
    // afterwards.
    MoveTo(thePlane, GE3DPoint{static_cast<float>(inX), static_cast<float>(inY), inHeight});
    // The weight is reported by hand because listing the aircraft does not tell mControl about it.
    // With one aircraft the dump shows a used weight of 2.
    mControl->AddUsedWeight(mPlaneClass->mWeight);
    return thePlane;
  }
  static void MoveTo(KDComplexUnit* inUnit, const GE3DPoint& inPoint) {
    UMMatrix theTransformation;
    // The position lives in row 3 of the matrix, columns 0 to 2.
    theTransformation(3, 0) = inPoint.x;
    theTransformation(3, 1) = inPoint.y;
    theTransformation(3, 2) = inPoint.z;
    inUnit->SetTransformation(theTransformation, true);
  }
  // Also serves as a snapshot: equal texts before and after a failed restore show that the
  // airports, weights and requests listed there did not change.
  std::string Dump() const {
    std::string theText;
    mControl->DumpOOSInformation(theText);
    return theText;
  }

  KDUnitClass* mAirportClass = nullptr;
  KDUnitClass* mPlaneClass = nullptr;
  std::unique_ptr<KDAirTrafficControl> mControl;
  std::vector<KDComplexUnit*> mListed;
  // Wider than the player count it keeps, so -1 can mean "not changed" without clashing with a
  // real count.
  int64_t mSavedPlayerCount = -1;
};

struct KDLeaveCase {
  const char* mName;
  int32_t mKind;                 ///< airplane kind of the class
  GE3DPoint mNotYetGone;         ///< offset from the airport: still the front aircraft
  GE3DPoint mGone;               ///< offset that counts as having left
};

class KDAirTrafficTakeoff : public KDAirTrafficControlTest, public ::testing::WithParamInterface<KDLeaveCase> {};

// Requests are served in the order they were made. The front aircraft keeps its clearance until it
// has moved far enough for its kind, and only then does the next one get its turn.
TEST_P(KDAirTrafficTakeoff, OnlyTheFrontAircraftIsClearedUntilItHasLeft) {
  const KDLeaveCase& theCase = GetParam();
  mPlaneClass->mContainerValues.mAirTrafficIndex = theCase.mKind;
  KDComplexUnit* theAirport = Airport(10, 10);
  KDComplexUnit* theFirst = Plane(10, 10, 0.0f);
  KDComplexUnit* theSecond = Plane(10, 10, 0.0f);
  ASSERT_EQ(mControl->RequestClearance(theAirport, theFirst, KDAirTrafficControl::kTakeoff), 0);
  ASSERT_EQ(mControl->RequestClearance(theAirport, theSecond, KDAirTrafficControl::kTakeoff), 0);

  const GE3DPoint theBase = theAirport->GetPosition();
  MoveTo(theFirst, GE3DPoint{theBase.x + theCase.mNotYetGone.x, theBase.y + theCase.mNotYetGone.y,
                             theBase.z + theCase.mNotYetGone.z});
  // Several walks with the front aircraft still too close show that time alone does not pass the
  // clearance on.
  for (int i = 0; i < 3; ++i) {
    mControl->Update();
    EXPECT_EQ(theFirst->mClearanceGranted, 1);
    EXPECT_EQ(theSecond->mClearanceGranted, 0);
  }
  // A cleared aircraft stays in the count until it has left, so both are still there.
  EXPECT_EQ(mControl->GetTakeoffCount(theAirport), 2);

  MoveTo(theFirst, GE3DPoint{theBase.x + theCase.mGone.x, theBase.y + theCase.mGone.y, theBase.z + theCase.mGone.z});
  // A single walk does both steps: it drops the departed aircraft, resetting its clearance, and
  // clears the next one. No walk passes with the runway unassigned.
  mControl->Update();
  EXPECT_EQ(theFirst->mClearanceGranted, 0);
  EXPECT_EQ(theSecond->mClearanceGranted, 1);
  EXPECT_EQ(mControl->GetTakeoffCount(theAirport), 1);
  EXPECT_FALSE(mControl->HasRequestOf(theFirst));
}

// Kind 1 is judged by climb: 5 units sideways at height 0.19 is not gone, while 0.25 straight up
// is. Kind 2 is judged by distance: at 2.4 along the ground it still blocks the runway, at 2.5 it
// has left.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KDAirTrafficTakeoff,
    ::testing::Values(KDLeaveCase{"ClimbOfKindOne", 1, {5.0f, 0.0f, 0.19f}, {0.0f, 0.0f, 0.25f}},
                      KDLeaveCase{"DistanceOfKindTwo", 2, {0.0f, 2.4f, 0.0f}, {0.0f, 2.5f, 0.0f}}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// Landings do not wait for each other as take-offs do: one walk clears the whole queue. Landed
// aircraft, however, are taken out one per walk.
TEST_F(KDAirTrafficControlTest, AllLandingsAreClearedAndTheFirstLandedEndsTheWalk) {
  KDComplexUnit* theAirport = Airport(10, 10);
  std::vector<KDComplexUnit*> thePlanes{Plane(3, 3, 3.0f), Plane(4, 3, 3.0f), Plane(5, 3, 3.0f)};
  for (KDComplexUnit* thePlane : thePlanes) {
    thePlane->mLandingAirfield = theAirport;
    ASSERT_EQ(mControl->RequestClearance(theAirport, thePlane, KDAirTrafficControl::kLanding), 0);
    EXPECT_EQ(thePlane->mClearanceGranted, 0);
  }
  mControl->Update();
  for (KDComplexUnit* thePlane : thePlanes) EXPECT_EQ(thePlane->mClearanceGranted, 1);

  // The queue is [0, 1, 2] with 1 and 2 down. The first walk removes 1 and stops, leaving [0, 2],
  // so aircraft 2 moves up to position 1. The second walk removes it, and aircraft 0, still
  // flying, keeps position 0 throughout.
  thePlanes[1]->mActionID = kIdle;
  thePlanes[2]->mActionID = kIdle;
  mControl->Update();
  EXPECT_EQ(mControl->GetQueuePosition(thePlanes[0], true), 0);
  EXPECT_EQ(mControl->GetQueuePosition(thePlanes[1], true), -1);
  EXPECT_EQ(mControl->GetQueuePosition(thePlanes[2], true), 1);
  mControl->Update();
  EXPECT_EQ(mControl->GetQueuePosition(thePlanes[2], true), -1);
  EXPECT_EQ(mControl->GetQueuePosition(thePlanes[0], true), 0);
}

TEST_F(KDAirTrafficControlTest, ACarrierPlaneHasLandedOnceItNoLongerBrakes) {
  mPlaneClass->mContainerValues.mAirTrafficIndex = 2;
  KDComplexUnit* theAirport = Airport(10, 10);
  KDComplexUnit* thePlane = Plane(3, 3, 3.0f);
  thePlane->mLandingAirfield = theAirport;
  // For kind 2, braking is still part of the landing, so the request survives a walk; it ends at
  // the first walk that finds another action such as kIdle.
  thePlane->mActionID = kBrake;
  ASSERT_EQ(mControl->RequestClearance(theAirport, thePlane, KDAirTrafficControl::kLanding), 0);
  mControl->Update();
  EXPECT_EQ(mControl->GetQueuePosition(thePlane, true), 0);
  thePlane->mActionID = kIdle;
  mControl->Update();
  EXPECT_EQ(mControl->GetQueuePosition(thePlane, true), -1);
}

struct KDRequestCase {
  const char* mName;
  int32_t mKind;
  int32_t mRoom;         ///< free room of the airport
  int32_t mExtraUsed;    ///< weight added beyond the airports' capacity of 10
  bool mKnownAirport;
  // 0 means the request was filed, 3 that the control refuses it (airport not its own, or over its
  // total capacity), and 7 that the airport itself lacks room.
  int32_t mAnswer;
};

class KDAirTrafficRequest : public KDAirTrafficControlTest, public ::testing::WithParamInterface<KDRequestCase> {};

TEST_P(KDAirTrafficRequest, AnswersByRoom) {
  const KDRequestCase& theCase = GetParam();
  KDComplexUnit* theAirport = Airport(10, 10, theCase.mRoom);
  // A real unit of the airport class that was never passed to AddAirport, so the refusal comes
  // from the control not knowing it and not from a missing unit.
  KDComplexUnit* theStranger = Listed(mAirportClass, 20, 20);
  KDComplexUnit* thePlane = Plane(3, 3, 3.0f);
  mControl->AddUsedWeight(theCase.mExtraUsed);
  EXPECT_EQ(mControl->RequestClearance(theCase.mKnownAirport ? theAirport : theStranger, thePlane, theCase.mKind),
            theCase.mAnswer);
  // A refused request must leave nothing behind in the queues.
  EXPECT_EQ(mControl->HasRequestOf(thePlane), theCase.mAnswer == 0);
}

// The aircraft already counts 2, so 9 extra makes 11 against a capacity of 10. That stops a
// landing with 3 but not a take-off. Room 2 is an exact fit and is accepted; room 1 gives 7.
INSTANTIATE_TEST_SUITE_P(
    Requests, KDAirTrafficRequest,
    ::testing::Values(KDRequestCase{"LandingWithRoom", 1, 2, 0, true, 0},
                      KDRequestCase{"LandingOverTheControlsCapacity", 1, 10, 9, true, 3},
                      KDRequestCase{"TakeoffOverTheControlsCapacity", 0, 10, 9, true, 0},
                      KDRequestCase{"UnknownAirport", 1, 10, 0, false, 3},
                      KDRequestCase{"UnknownAirportForTakeoff", 0, 10, 0, false, 3},
                      KDRequestCase{"LandingWithoutRoomAtTheAirport", 1, 1, 0, true, 7}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// Room 3 less the first aircraft's 2 leaves 1, too little for the second. When the first asks
// again its own 2 is not held against it, otherwise it would be refused as well.
TEST_F(KDAirTrafficControlTest, ARequestTakesTheRoomOfTheNext) {
  KDComplexUnit* theAirport = Airport(10, 10, 3);
  KDComplexUnit* theFirst = Plane(3, 3, 3.0f);
  KDComplexUnit* theSecond = Plane(4, 3, 3.0f);
  EXPECT_EQ(mControl->RequestClearance(theAirport, theFirst, KDAirTrafficControl::kLanding), 0);
  EXPECT_EQ(mControl->RequestClearance(theAirport, theSecond, KDAirTrafficControl::kLanding), 7);
  // Asking again replaces the earlier request instead of counting it twice.
  EXPECT_EQ(mControl->RequestClearance(theAirport, theFirst, KDAirTrafficControl::kLanding), 0);
}

// Seen from the aircraft at (9, 9), theFull is nearest but has room 1 for a weight of 2, so it is
// passed over. theNear is the next closest and wins over theFar.
TEST_F(KDAirTrafficControlTest, ALostAirportKillsItsLowAircraftAndSendsTheOthersToTheNearestWithRoom) {
  KDComplexUnit* theLost = Airport(10, 10);
  KDComplexUnit* theFull = Airport(12, 10, 1);
  KDComplexUnit* theFar = Airport(25, 25);
  KDComplexUnit* theNear = Airport(14, 10);
  KDComplexUnit* theLow = Plane(9, 9, 0.35f * kFlyingHeight - 0.01f);
  KDComplexUnit* theHigh = Plane(9, 9, 0.35f * kFlyingHeight);
  for (KDComplexUnit* thePlane : {theLow, theHigh}) {
    thePlane->mLandingAirfield = theLost;
    ASSERT_EQ(mControl->RequestClearance(theLost, thePlane, KDAirTrafficControl::kLanding), 0);
  }
  // Nobody tells the control about the loss; its next Update notices the missing hit points and
  // deals with the aircraft bound for the airport.
  theLost->mHitPoints = 0;
  mControl->Update();

  EXPECT_LE(theLow->mHitPoints, 0);
  EXPECT_GT(theHigh->mHitPoints, 0);
  EXPECT_EQ(theHigh->mLandingAirfield, theNear);
  EXPECT_FALSE(mControl->HasAirport(theLost));
  // Being sent on includes a new landing request, so the aircraft does not have to ask again
  // itself.
  EXPECT_EQ(mControl->GetQueuePosition(theHigh, true), 0);
  // Four airports gave 40 and the lost one takes its 10 away. theFull still counts in full despite
  // its lack of room.
  EXPECT_EQ(mControl->GetMaxCargoWeight(), 30);
  (void)theFull;
  (void)theFar;
}

TEST_F(KDAirTrafficControlTest, AnAircraftWithNowhereToGoDiesWithItsAirport) {
  KDComplexUnit* theLost = Airport(10, 10);
  Airport(14, 10, 1);
  KDComplexUnit* theHigh = Plane(9, 9, kFlyingHeight);
  theHigh->mLandingAirfield = theLost;
  ASSERT_EQ(mControl->RequestClearance(theLost, theHigh, KDAirTrafficControl::kLanding), 0);
  // Removing an airport directly settles its aircraft at once, with no Update needed. Cruising at
  // full height does not help here, because the one airport left has room 1 and the aircraft
  // weighs 2.
  mControl->RemoveAirport(theLost);
  EXPECT_LE(theHigh->mHitPoints, 0);
  EXPECT_EQ(mControl->GetAirports().size(), 1u);
}

TEST_F(KDAirTrafficControlTest, TheDumpOfOneAirportAndOneLandingHasFourLinesInOrder) {
  KDComplexUnit* theAirport = Airport(10, 10);
  KDComplexUnit* thePlane = Plane(3, 3, 3.0f);
  ASSERT_EQ(mControl->RequestClearance(theAirport, thePlane, KDAirTrafficControl::kLanding), 0);
  char theExpected[512];
  std::snprintf(theExpected, sizeof theExpected,
                "KDAirTrafficControl::DumpOOSInformation - The max cargo weight is 10\n"
                "KDAirTrafficControl::DumpOOSInformation - The used cargo weight is 2\n"
                "KDAirTrafficControl::DumpOOSInformation - The Airport 0 ID is #%08x\n"
                "KDAirTrafficControl::DumpOOSInformation - The Landing Request 0 has a unit ID of #%08x with a "
                "request of 1\n",
                theAirport->mUnitID, thePlane->mUnitID);
  EXPECT_EQ(Dump(), theExpected);
  // The 12 is the maximum weight 10 plus the used weight 2, and the final 1 is the kind of the
  // landing request. The sum is made unsigned so that large ids wrap before the cast.
  EXPECT_EQ(mControl->GetChecksum(), static_cast<int32_t>(12u + theAirport->mUnitID + thePlane->mUnitID + 1u));
}

TEST_F(KDAirTrafficControlTest, TheSavedRecordComesBackWholeAndDropsUnitsTheWorldNoLongerHas) {
  KDComplexUnit* theAirport = Airport(10, 10);
  KDComplexUnit* theSecondAirport = Airport(20, 10);
  KDComplexUnit* theLanding = Plane(3, 3, 3.0f);
  KDComplexUnit* theLeaving = Plane(10, 10, 0.0f);
  // The record is given both kinds of request and two airports, so each list has something to
  // write.
  ASSERT_EQ(mControl->RequestClearance(theAirport, theLanding, KDAirTrafficControl::kLanding), 0);
  ASSERT_EQ(mControl->RequestClearance(theAirport, theLeaving, KDAirTrafficControl::kTakeoff), 0);
  ASSERT_EQ(mControl->RequestClearance(theSecondAirport, theLanding, KDAirTrafficControl::kTakeoff), 0);
  FSMemoryFile theFile;
  ASSERT_EQ(mControl->Persist(theFile), keseOK);
  const std::string theBytes(reinterpret_cast<const char*>(theFile.GetData()), theFile.GetLength());

  KDAirTrafficControl theRestored(mOwner);
  FSMemoryFile theSource(theFile.GetData(), theFile.GetLength());
  ASSERT_EQ(theRestored.Restore(theSource), keseOK);
  // Restore reads the record and RepairPointers then links it to the units in the world, so the
  // two must be called in this order before the control is compared or used.
  theRestored.RepairPointers();
  FSMemoryFile theAgain;
  ASSERT_EQ(theRestored.Persist(theAgain), keseOK);
  // Writing the restored control again must give the same bytes, which also covers anything the
  // checksum and the dump leave out.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(theAgain.GetData()), theAgain.GetLength()), theBytes);
  EXPECT_EQ(theRestored.GetChecksum(), mControl->GetChecksum());
  std::string theDump;
  theRestored.DumpOOSInformation(theDump);
  EXPECT_EQ(theDump, Dump());

  // A unit gone from the world is dropped on relinking.
  mOwner->ScheduleUnitRemoval(theLeaving, true);
  mOwner->RemoveScheduledUnits();
  // TearDown schedules whatever is still in mListed, and this unit is already gone.
  std::erase(mListed, theLeaving);
  KDAirTrafficControl theRelinked(mOwner);
  // These bytes were written while the aircraft still existed, so they name a unit that can no
  // longer be found. Its take-off request goes, while both airports stay.
  FSMemoryFile theSourceAgain(theFile.GetData(), theFile.GetLength());
  ASSERT_EQ(theRelinked.Restore(theSourceAgain), keseOK);
  theRelinked.RepairPointers();
  EXPECT_EQ(theRelinked.GetTakeoffCount(theAirport), 0);
  EXPECT_EQ(theRelinked.GetAirports().size(), 2u);
}

TEST_F(KDAirTrafficControlTest, AShortOrHostileRecordFailsAndLeavesTheControlAsItWas) {
  KDComplexUnit* theAirport = Airport(10, 10);
  KDComplexUnit* thePlane = Plane(3, 3, 3.0f);
  ASSERT_EQ(mControl->RequestClearance(theAirport, thePlane, KDAirTrafficControl::kLanding), 0);
  FSMemoryFile theFile;
  ASSERT_EQ(mControl->Persist(theFile), keseOK);
  const std::string theBefore = Dump();
  // Each cut, from an empty file to one byte short, must fail. The same live control is used
  // throughout, so a restore that replaced part of its state before failing would show in the
  // dump.
  for (uint32_t theLength = 0; theLength < theFile.GetLength(); ++theLength) {
    FSMemoryFile theShort(theFile.GetData(), theLength);
    EXPECT_NE(mControl->Restore(theShort), keseOK) << theLength;
    EXPECT_EQ(Dump(), theBefore) << theLength;
  }
  // Counts the file cannot hold are refused before anything is made.
  for (const std::vector<int32_t>& theWords :
       {std::vector<int32_t>{-1}, std::vector<int32_t>{1000000, 0, 0}, std::vector<int32_t>{1, 7, 0x7FFFFFFF, 0}}) {
    // The three records have a negative count, a count of a million with two words behind it, and
    // a huge second count after a first list that reads correctly.
    FSMemoryFile theHostile;
    for (int32_t theWord : theWords) ASSERT_EQ(theHostile.Write(theWord), keseOK);
    FSMemoryFile theSource(theHostile.GetData(), theHostile.GetLength());
    EXPECT_EQ(mControl->Restore(theSource), keseCorruptData);
    EXPECT_EQ(Dump(), theBefore);
  }
}

TEST_F(KDAirTrafficControlTest, ThePlayerTicksItsControlsAndCountsThemInItsSyncValue) {
  // This is the player's own control, not mControl, so UpdateTick and GetSyncValue reach it.
  // Number 0 has no control; 1 and 2 do.
  KDAirTrafficControl* theControl = mOwner->GetAirTrafficControl(1);
  ASSERT_NE(theControl, nullptr);
  EXPECT_NE(mOwner->GetAirTrafficControl(2), nullptr);
  EXPECT_EQ(mOwner->GetAirTrafficControl(0), nullptr);
  const int32_t theBefore = mOwner->GetSyncValue(0x40);
  KDComplexUnit* theAirport = Listed(mAirportClass, 10, 10);
  theControl->AddAirport(theAirport);
  // The empty control added nothing before, so the difference is its whole checksum: the airport's
  // id plus its capacity of 10. Flag 0x40 brings the controls into the sync value.
  EXPECT_EQ(mOwner->GetSyncValue(0x40) - theBefore, static_cast<int32_t>(theAirport->mUnitID + 10u));
  EXPECT_EQ(mOwner->GetSyncValue(0), theBefore) << "without the flag the controls stay out";
  theAirport->mHitPoints = 0;
  mOwner->UpdateTick(100.0f, 100, 0);
  EXPECT_FALSE(theControl->HasAirport(theAirport));
  EXPECT_EQ(mOwner->GetSyncValue(0x40), theBefore);
}

TEST_F(KDAirTrafficControlTest, AFinishedAirportJoinsItsOwnersControl) {
  KDUnitClass* theAirfieldClass = MakeClass(1144, 2);
  theAirfieldClass->mContainerValues.mAirTrafficIndex = 2;
  theAirfieldClass->mContainerValues.mPassengerCapacity = 6;
  KDComplexUnit* theAirfield = Listed(theAirfieldClass, 12, 12);
  // Marked unfinished first, so that the completing call below is what brings the airfield into
  // the control.
  theAirfield->mIsComplete = 0;
  theAirfield->SetConstructionComplete(true, false, false);
  // The class's mAirTrafficIndex picks the control: index 2 joins number 2 with its capacity of 6,
  // and number 1 is left alone.
  EXPECT_TRUE(mOwner->GetAirTrafficControl(2)->HasAirport(theAirfield));
  EXPECT_EQ(mOwner->GetAirTrafficControl(2)->GetMaxCargoWeight(), 6);
  EXPECT_FALSE(mOwner->GetAirTrafficControl(1)->HasAirport(theAirfield));
}


// ---- The airfield rules of buildings.

class KDAirfieldRulesTest : public KDAirTrafficControlTest {
 protected:
  void SetUp() override {
    // The base comes first, since the map, the owner and mPlaneClass used below are made there.
    KDAirTrafficControlTest::SetUp();
    mFieldClass = MakeClass(1145, 2);
    mFieldClass->mContainerValues.mAirTrafficIndex = 1;
    mFieldClass->mContainerValues.mPassengerCapacity = 10;
    mField = Listed(mFieldClass, 10, 10);
    mField->mFreePassengerCapacity = 10;
    for (int32_t i = 0; i < 2; ++i) {
      KDComplexUnit* thePlane = Listed(mPlaneClass, 3 + i, 3);
      // Loading order matters: mHeld[0] is the first to be given the launch slot, and mHeld[1]
      // must wait for it. The airfield is not put in a control here, so tests can watch it join.
      ASSERT_EQ(mField->LoadPassenger(thePlane, true, false), 0);
      mHeld.push_back(thePlane);
    }
  }
  // Asking can change state. 13000 may join the airfield to its control and fill the launch slot,
  // and 13001 clears a slot whose aircraft is not held. Some tests call it for that effect and
  // ignore the answer, so the order of calls counts.
  bool Ask(int32_t inCondition) { return KDFindAirfieldCondition(inCondition)(mField, nullptr); }
  /// The airfield takes the action as its behaviour would give it.
  void Act(int32_t inAction) {
    // mField->mAction is a plain pointer, so mActions keeps each action alive for as long as the
    // airfield may look at it.
    mActions.push_back(std::make_unique<KDUnitAction>(inAction));
    mField->mAction = mActions.back().get();
    mField->mActionID = inAction;
    mFieldClass->DispatchAction(mField);
  }
  void OrderAirfield() {
    ASSERT_GT(mField->mGoalQueues.size(), 1u);
    mField->AddGoal(std::make_unique<KDUGLocation>(20.0f, 20.0f, 0.0f, 1, 0, 0, 0.0f, 0, 0, 0, 0, 0), 1);
  }
  // These tests work with the owner's control for index 1, the one the airfield joins by itself;
  // mControl takes no part.
  KDAirTrafficControl& Control() { return *mOwner->GetAirTrafficControl(1); }

  KDUnitClass* mFieldClass = nullptr;
  KDComplexUnit* mField = nullptr;
  std::vector<KDComplexUnit*> mHeld;
  std::vector<std::unique_ptr<KDUnitAction>> mActions;
};

// A disabled airfield stays out of its control at its looks for aircraft to
// let out; enabled, it is back in.
TEST_F(KDAirfieldRulesTest, ADisabledAirfieldStaysOutOfItsControlUntilEnabled) {
  mField->SetDisabled(true);
  Ask(13000);
  EXPECT_FALSE(Control().HasAirport(mField));
  mField->SetDisabled(false);
  // No look comes in between: enabling the airfield puts it back at once.
  EXPECT_TRUE(Control().HasAirport(mField));
  mField->SetDisabled(true);
  Ask(13000);
  EXPECT_FALSE(Control().HasAirport(mField));
}

// An airfield placed finished joins its owner's control at its first look
// for an aircraft to let out; the first held aircraft takes the launch slot
// once the airfield has an order to give, and no other until it has gone;
// its request waits for the control's clearance; the launch brings it out
// with the airfield's order, the airfield its landing field.
TEST_F(KDAirfieldRulesTest, OneHeldAircraftAtATimeAsksForClearanceAndLeavesWithTheAirfieldsOrder) {
  EXPECT_FALSE(Ask(13000)) << "nothing to do without an order";
  EXPECT_TRUE(Control().HasAirport(mField)) << "a finished airfield joins its control";
  EXPECT_EQ(mField->mClearedAircraftId, -1);
  OrderAirfield();
  ASSERT_TRUE(Ask(13000));
  EXPECT_EQ(mField->mClearedAircraftId, static_cast<int32_t>(mHeld[0]->mUnitID));
  EXPECT_FALSE(Ask(13000)) << "the slot holds one aircraft";
  // 13003 holds while the aircraft in the slot has no request filed; action 13001 files it, after
  // which the condition turns false.
  EXPECT_TRUE(Ask(13003)) << "no request yet";
  Act(13001);
  EXPECT_EQ(Control().GetTakeoffCount(mField), 1);
  Act(13001);
  EXPECT_EQ(Control().GetTakeoffCount(mField), 1) << "asking again keeps one request";
  EXPECT_FALSE(Ask(13003));
  EXPECT_FALSE(Ask(13001)) << "not cleared before the control's walk";
  // The test ticks the control itself, since clearance is given in Update and not when the request
  // is made.
  Control().Update();
  ASSERT_TRUE(Ask(13001));
  // The launch frees the slot, takes the aircraft out of its container and hands it a goal at the
  // airfield's own target, (20, 20).
  Act(13002);
  EXPECT_EQ(mField->mClearedAircraftId, -1);
  EXPECT_EQ(mHeld[0]->mContainer, nullptr) << "out on the field";
  EXPECT_EQ(mHeld[0]->mLandingAirfield, mField);
  ASSERT_NE(mHeld[0]->mCurrentGoal, nullptr);
  GE3DPoint theTarget;
  mHeld[0]->mCurrentGoal->GetTargetPoint(theTarget);
  EXPECT_FLOAT_EQ(theTarget.x, 20.0f);
  EXPECT_FLOAT_EQ(theTarget.y, 20.0f);
  EXPECT_EQ(mHeld[1]->mContainer, mField) << "the other waits inside";
  EXPECT_TRUE(Ask(13002));
  Act(13000);
  // No second order was given: the airfield's order stays after the first launch and serves the
  // next aircraft too.
  EXPECT_TRUE(Ask(13000)) << "the next takes the slot";
  EXPECT_EQ(mField->mClearedAircraftId, static_cast<int32_t>(mHeld[1]->mUnitID));
}

// An aircraft that comes out with no order anywhere goes back in and gives
// up its turn; a slot naming an aircraft no longer held is cleared.
TEST_F(KDAirfieldRulesTest, AnAircraftWithoutOrdersStaysInAndAGoneOneFreesTheSlot) {
  // Without an order a look would not fill the slot, so both the slot and the airport entry are
  // set by hand.
  mField->mClearedAircraftId = static_cast<int32_t>(mHeld[0]->mUnitID);
  Control().AddAirport(mField);
  Act(13001);
  ASSERT_EQ(Control().GetTakeoffCount(mField), 1);
  // With no order to pass on, the launch is undone: the aircraft is held again, its take-off
  // request is withdrawn and the slot is free for another.
  Act(13002);
  EXPECT_EQ(mHeld[0]->mContainer, mField);
  EXPECT_EQ(Control().GetTakeoffCount(mField), 0);
  EXPECT_EQ(mField->mClearedAircraftId, -1);
  // The airfield's own id names a unit that exists but is not held inside, so this shows the slot
  // is checked against what the airfield holds and not just against the world.
  mField->mClearedAircraftId = static_cast<int32_t>(mField->mUnitID);
  EXPECT_FALSE(Ask(13001));
  EXPECT_EQ(mField->mClearedAircraftId, -1);
}

}  // namespace
