// Containers and their passengers: size rules, the room tests, forced
// loads, units shown standing on a container, transfers, unloading at free
// places and the unload countdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kadrel/units/KDUnitMapFixture.h"
#include "tests/kadrel/ai/KDAIMapFixtures.h"
#include "tests/kadrel/physics/KDTestGameMap.h"

namespace kdpassengers {

constexpr int32_t kFootSoldierClassID = 120;
// The shelter tests also pass this id to ChooseShelterCitizens, which is how the building tells
// the citizens from the soldier standing near it.
constexpr int32_t kCitizenClassID = 130;
constexpr int32_t kTransportClassID = 400;
constexpr int32_t kFortressClassID = 410;

// The two walker classes differ in both size and population (soldier 2 and 4, citizen 1 and 3), so
// the number a container takes off its room shows which of the two values it counted. The
// transport and the fortress stand for the two ways of counting. Loaded units and their container
// hold references on each other, which is why the teardown empties every container first.
class KDPassengersTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(24);
    mSoldier = MakeWalker(kFootSoldierClassID, 5, 2, 4);
    mCitizen = MakeWalker(kCitizenClassID, 6, 1, 3);
    mTransportClass = MakeClass(kTransportClassID, 16);
    mTransportClass->mContainerValues.mPassengerCapacity = 8;
    mTransportClass->mRecordFloat948 = 3.0f;
    mFortressClass = MakeClass(kFortressClassID, 29);
    mFortressClass->mContainerValues.mPassengerCapacity = 20;
  }
  void TearDown() override {
    // Every container lets its passengers go, so that the references they
    // hold on each other are given back.
    for (KDComplexUnit* theUnit : mUnits) {
      while (!theUnit->mPassengers.empty()) theUnit->RemovePassenger(theUnit->mPassengers.back());
    }
    // Unloaded units wait in the world's queue to be ticked again.
    gWorld.ReleaseActiveUnits();
    KDUnitMapFixture::TearDown();
  }
  KDUnitClass* MakeWalker(int32_t inClassID, int32_t inKind, int32_t inSize, int32_t inPopulation) {
    KDUnitClass* theClass = MakeClass(inClassID, inKind);
    theClass->mPassengerSize = inSize;
    theClass->mPlayerValues.mPopulation = inPopulation;
    // MakeUnit turns each passable terrain into a bit of the upgrade's flag word, so filling the
    // table lets the walker stand on every terrain class. It has to be filled before a unit of the
    // class is made.
    theClass->mTerrainPassable.fill(1);
    return theClass;
  }
  // The soldiers stand side by side along a row, the first at the given tile. Nine from (2,2)
  // reach (10,2), so the row must keep clear of the container and of the map's edge.
  std::vector<KDComplexUnit*> MakeSoldiers(int32_t inCount, int32_t inX, int32_t inY) {
    std::vector<KDComplexUnit*> theSoldiers;
    for (int32_t i = 0; i < inCount; ++i) theSoldiers.push_back(MakePlaced(mSoldier, inX + i, inY));
    return theSoldiers;
  }

  KDUnitClass* mSoldier = nullptr;
  KDUnitClass* mCitizen = nullptr;
  KDUnitClass* mTransportClass = nullptr;
  KDUnitClass* mFortressClass = nullptr;
};

// ---------------------------------------------------------------- sizes

struct SizeCase {
  const char* mName;
  bool mFortress;
  bool mCitizen;
  bool mFlag52;
  // The room that one passenger of the case is expected to take.
  int32_t mSize;
};

class KDPassengerSize : public KDPassengersTest, public ::testing::WithParamInterface<SizeCase> {};

// The size a container reports, the room it takes on loading and the room it gives back on removal
// must be the same number. For a soldier in a fortress without the flag that is 4, so the room
// goes from 20 to 16 and back to 20.
TEST_P(KDPassengerSize, FollowsTheContainersRule) {
  const SizeCase& c = GetParam();
  mOwner->SetCivFlag(KDPlayer::kCivFlagDoubleRoom, c.mFlag52);
  KDComplexUnit* theContainer = MakePlaced(c.mFortress ? mFortressClass : mTransportClass, 5, 5);
  KDComplexUnit* thePassenger = MakePlaced(c.mCitizen ? mCitizen : mSoldier, 8, 8);
  EXPECT_EQ(theContainer->GetPassengerSize(*thePassenger), c.mSize);
  const int32_t theRoom = theContainer->mFreePassengerCapacity;
  ASSERT_EQ(theContainer->LoadPassenger(thePassenger, false, false), 0);
  EXPECT_EQ(theContainer->mFreePassengerCapacity, theRoom - c.mSize);
  theContainer->RemovePassenger(thePassenger);
  EXPECT_EQ(theContainer->mFreePassengerCapacity, theRoom);
}

// A transport counts the passenger size, 2 for a soldier even with the flag set and 1 for a
// citizen. A fortress counts population: 4 for a soldier, halved to 2 by the flag, while a citizen
// still takes its full 3.
INSTANTIATE_TEST_SUITE_P(Cases, KDPassengerSize,
                         ::testing::Values(SizeCase{"TransportSoldier", false, false, true, 2},
                                           SizeCase{"TransportCitizen", false, true, false, 1},
                                           SizeCase{"FortressSoldierCountsPopulation", true, false, false, 4},
                                           SizeCase{"FortressSoldierHalvedByFlag52", true, false, true, 2},
                                           SizeCase{"FortressCitizenFullWithFlag52", true, true, true, 3}),
                         [](const ::testing::TestParamInfo<SizeCase>& inInfo) { return std::string(inInfo.param.mName); });

// ----------------------------------------------------------- room tests

struct RoomCase {
  const char* mName;
  bool mSharedGarrison;
  // The owner's garrison room, which decides in place of the container's own room when the class
  // has the shared garrison flag.
  int32_t mGarrisonRoom;
  int32_t mOwnRoom;
  bool mForce;
  bool mDead;
  // What LoadPassenger returns: 0 when the unit was taken in, 7 when it was refused.
  int32_t mResult;
  int32_t mRoomAfter;
};

class KDPassengerRoom : public KDPassengersTest, public ::testing::WithParamInterface<RoomCase> {};

TEST_P(KDPassengerRoom, DecidesTheLoad) {
  const RoomCase& c = GetParam();
  mTransportClass->mFlags.Set(KDComplexUnit::kFlagSharedGarrison, c.mSharedGarrison);
  mOwner->mGarrisonRoom = c.mGarrisonRoom;
  KDComplexUnit* theContainer = MakePlaced(mTransportClass, 5, 5);
  // This replaces the room of 8 that the class gives, so that each case starts from its own
  // number.
  theContainer->mFreePassengerCapacity = c.mOwnRoom;
  KDComplexUnit* theSoldier = MakePlaced(mSoldier, 8, 8);
  if (c.mDead) theSoldier->mHitPoints = 0;
  EXPECT_EQ(theContainer->LoadPassenger(theSoldier, c.mForce, false), c.mResult);
  EXPECT_EQ(theContainer->mFreePassengerCapacity, c.mRoomAfter);
  EXPECT_EQ(theContainer->HasCargoUnit(theSoldier), c.mResult == 0);
  EXPECT_EQ(theSoldier->mContainer, c.mResult == 0 ? theContainer : nullptr);
  // A loaded unit leaves the map, while a refused one must still stand on the tile where it was
  // placed.
  EXPECT_EQ(theSoldier->mTileX, c.mResult == 0 ? kRTSOffMap : 8);
}

// The soldier takes 2. Own room 8 leaves 6, and own room 1 refuses unless forced, which leaves -1.
// With a shared garrison only the owner's room is asked: 1 refuses although the container has 8
// free, and 2 accepts although it has 0, leaving -2. Force passes over the lack of room but not
// over death.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDPassengerRoom,
    ::testing::Values(RoomCase{"OwnRoom", false, 0, 8, false, false, 0, 6},
                      RoomCase{"NoOwnRoom", false, 0, 1, false, false, 7, 1},
                      RoomCase{"ForcedBelowZero", false, 0, 1, true, false, 0, -1},
                      RoomCase{"SharedGarrisonFullDespiteOwnRoom", true, 1, 8, false, false, 7, 8},
                      RoomCase{"SharedGarrisonRoom", true, 2, 0, false, false, 0, -2},
                      RoomCase{"DeadRefusedEvenForced", false, 0, 8, true, true, 7, 8}),
    [](const ::testing::TestParamInfo<RoomCase>& inInfo) { return std::string(inInfo.param.mName); });

// A fortress of the shared garrison keeps its owner's garrison list as units
// go in and out; on its step a passenger whose exit countdown has run out
// leaves, one not called out stays.
TEST_F(KDPassengersTest, ASharedGarrisonFortressListsItsUnitsAndLetsOutThoseWhoseTimeHasCome) {
  mFortressClass->mFlags.Set(KDComplexUnit::kFlagSharedGarrison);
  mOwner->mGarrisonRoom = 20;
  KDComplexUnit* const theFortress = MakePlaced(mFortressClass, 5, 5);
  theFortress->SetConstructionComplete(true, false, false);
  KDComplexUnit* const theLeaving = MakePlaced(mSoldier, 8, 8);
  KDComplexUnit* const theStaying = MakePlaced(mSoldier, 9, 8);
  ASSERT_EQ(theFortress->LoadPassenger(theLeaving, false, false), 0);
  ASSERT_EQ(theFortress->LoadPassenger(theStaying, false, false), 0);
  EXPECT_EQ(mOwner->mGarrisonedUnits, (std::vector<KDComplexUnit*>{theLeaving, theStaying}));
  // The room taken is measured rather than assumed. Both soldiers are of one class, so each
  // accounts for half of it.
  const int32_t theRoomTaken = 20 - mOwner->mGarrisonRoom;
  // A countdown of 0 is due at the next step; -1 means that the unit has not been called out.
  theLeaving->mUnloadCountdown = 0;
  theStaying->mUnloadCountdown = -1;
  mFortressClass->UpdateUnit(theFortress);
  EXPECT_FALSE(theFortress->HasCargoUnit(theLeaving)) << "its time had come";
  EXPECT_NE(theLeaving->mTileX, kRTSOffMap);
  // Once the passenger is out, its countdown goes back to -1, so a later stay in a container does
  // not begin with an exit already due.
  EXPECT_EQ(theLeaving->mUnloadCountdown, -1);
  EXPECT_TRUE(theFortress->HasCargoUnit(theStaying));
  EXPECT_EQ(mOwner->mGarrisonedUnits, (std::vector<KDComplexUnit*>{theStaying}));
  EXPECT_EQ(mOwner->mGarrisonRoom, 20 - theRoomTaken / 2) << "the leaver gives back the room it took, no more";
}

TEST_F(KDPassengersTest, ReplacingAnEntryNeverLeavesTheRoomBelowZero) {
  KDComplexUnit* theContainer = MakePlaced(mTransportClass, 5, 5);
  theContainer->mFreePassengerCapacity = 1;
  KDComplexUnit* theOld = MakePlaced(mSoldier, 8, 8);
  // The load is forced, since a soldier of size 2 does not fit into a room of 1. That leaves the
  // room at -1, the start this test needs.
  ASSERT_EQ(theContainer->LoadPassenger(theOld, true, false), 0);
  EXPECT_EQ(theContainer->mFreePassengerCapacity, -1);
  KDUnitClass* theBig = MakeWalker(140, 5, 3, 1);
  KDComplexUnit* theNew = MakePlaced(theBig, 9, 9);
  theContainer->ReplacePassengerEntry(theOld, theNew);
  // Plain arithmetic would give -1 + 2 - 3 = -2: the old unit's 2 comes back and the new unit's 3
  // goes off. The replacement stops at 0 instead, unlike a forced load, which may leave the room
  // negative.
  EXPECT_EQ(theContainer->mFreePassengerCapacity, 0);
  EXPECT_EQ(theContainer->mPassengers, (std::vector<KDComplexUnit*>{theNew}));
  EXPECT_EQ(theOld->mContainer, nullptr);
  EXPECT_EQ(theNew->mContainer, theContainer);
}

TEST_F(KDPassengersTest, ReplacedUnitsHandTheirPlaceInTheContainerOn) {
  KDComplexUnit* theContainer = MakePlaced(mTransportClass, 5, 5);
  KDComplexUnit* theOld = MakePlaced(mSoldier, 8, 8);
  KDComplexUnit* theNew = MakePlaced(mSoldier, 9, 9);
  ASSERT_EQ(theContainer->LoadPassenger(theOld, false, false), 0);
  // The container is given the pair of old and new unit and swaps the entry in its passenger list.
  // The new unit was never loaded, yet it ends up naming the container as its own.
  theContainer->ReplaceUnitReferences({{theOld, theNew}});
  EXPECT_EQ(theContainer->mPassengers, (std::vector<KDComplexUnit*>{theNew}));
  EXPECT_EQ(theNew->mContainer, theContainer);
  // The old unit still names the container until it is removed.
  theOld->mContainer->Dereference();
  // The reference was given back by hand just above, so the pointer has to go with it; left set,
  // it would stand for a reference that the old unit no longer holds.
  theOld->mContainer = nullptr;
}

// ------------------------------------------------- shown on the container

TEST_F(KDPassengersTest, ShownPassengersStandAroundTheTileAndTheNinthOnIt) {
  mTransportClass->mFlags.Set(KDComplexUnit::kFlagShowsPassengers);
  mSoldier->mContainerValues.mShownOnContainers = 1;
  // Nine soldiers of size 2 need a room of 18, more than the 8 that the fixture gives the
  // transport.
  mTransportClass->mContainerValues.mPassengerCapacity = 20;
  KDComplexUnit* theTower = MakePlaced(mTransportClass, 10, 10);
  const std::vector<KDComplexUnit*> theSoldiers = MakeSoldiers(9, 2, 2);
  for (KDComplexUnit* theSoldier : theSoldiers) ASSERT_EQ(theTower->LoadPassenger(theSoldier, false, false), 0);
  // The first eight places form a ring around (10, 10), beginning on the side of greater y and
  // then going towards greater x. They lie a quarter tile out along an axis, or an eighth on both
  // axes for the places between. With the ring full, the ninth soldier stands on the centre
  // itself.
  const std::vector<std::pair<float, float>> theExpected = {
      {10.0f, 10.25f}, {10.125f, 10.125f}, {10.25f, 10.0f}, {10.125f, 9.875f}, {10.0f, 9.75f},
      {9.875f, 9.875f}, {9.75f, 10.0f},   {9.875f, 10.125f}, {10.0f, 10.0f}};
  for (size_t i = 0; i < theSoldiers.size(); ++i) {
    EXPECT_FLOAT_EQ(theSoldiers[i]->GetPosition().x, theExpected[i].first) << i;
    EXPECT_FLOAT_EQ(theSoldiers[i]->GetPosition().y, theExpected[i].second) << i;
    EXPECT_TRUE(theSoldiers[i]->TestStateBit(14));
  }
}

// -------------------------------------------------------------- transfer

TEST_F(KDPassengersTest, TransferTestsOnlyTheTargetsOwnRoom) {
  // Both transports share one class, so a change to the class flags below acts on the source and
  // the target alike.
  KDComplexUnit* theFrom = MakePlaced(mTransportClass, 5, 5);
  KDComplexUnit* theTo = MakePlaced(mTransportClass, 12, 12);
  KDComplexUnit* theSoldier = MakePlaced(mSoldier, 8, 8);
  ASSERT_EQ(theFrom->LoadPassenger(theSoldier, false, false), 0);
  // The target counts against a shared garrison that has no room; the
  // transfer does not ask it.
  mTransportClass->mFlags.Set(KDComplexUnit::kFlagSharedGarrison);
  mOwner->mGarrisonRoom = 0;
  theTo->mFreePassengerCapacity = 1;
  // The soldier needs 2 and the target has 1 free. A refused transfer must leave the soldier in
  // the source, not between the two containers.
  EXPECT_FALSE(theFrom->TransferPassenger(theTo, theSoldier)) << "no own room";
  EXPECT_TRUE(theFrom->HasCargoUnit(theSoldier));
  theTo->mFreePassengerCapacity = 2;
  // With the flag off again, the transfer that succeeds is counted against the target's own room:
  // 2 - 2 = 0.
  mTransportClass->mFlags.Clear(KDComplexUnit::kFlagSharedGarrison);
  EXPECT_TRUE(theFrom->TransferPassenger(theTo, theSoldier));
  EXPECT_FALSE(theFrom->HasCargoUnit(theSoldier));
  EXPECT_TRUE(theTo->HasCargoUnit(theSoldier));
  EXPECT_EQ(theSoldier->mContainer, theTo);
  // Loading took the source from 8 to 6, and handing the soldier over gives the 2 back.
  EXPECT_EQ(theFrom->mFreePassengerCapacity, 8);
  EXPECT_EQ(theTo->mFreePassengerCapacity, 0);
  EXPECT_EQ(theSoldier->mTileX, kRTSOffMap);
}

// ------------------------------------------------------------- unloading

TEST_F(KDPassengersTest, UnloadingPutsEachPassengerOnItsOwnFreeTile) {
  KDComplexUnit* theTransport = MakePlaced(mTransportClass, 10, 10);
  const std::vector<KDComplexUnit*> theSoldiers = MakeSoldiers(4, 2, 2);
  // Four soldiers of size 2 fill the room of 8 exactly, so no load needs to be forced.
  for (KDComplexUnit* theSoldier : theSoldiers) ASSERT_EQ(theTransport->LoadPassenger(theSoldier, false, false), 0);
  EXPECT_EQ(theTransport->GetCargoCount(), 4);
  EXPECT_EQ(theTransport->GetPassengerById(theSoldiers[2]->mUnitID), theSoldiers[2]);
  theTransport->UnloadAllPassengers(theTransport->mTileX, theTransport->mTileY, true);
  EXPECT_EQ(theTransport->GetCargoCount(), 0);
  EXPECT_EQ(theTransport->mFreePassengerCapacity, 8);
  std::set<std::pair<int32_t, int32_t>> theTiles;
  for (KDComplexUnit* theSoldier : theSoldiers) {
    EXPECT_EQ(theSoldier->mContainer, nullptr);
    EXPECT_NE(theSoldier->mTileX, kRTSOffMap);
    EXPECT_LE(std::abs(theSoldier->mTileX - 10), 3);
    EXPECT_LE(std::abs(theSoldier->mTileY - 10), 3);
    // The transport stands on (10, 10) itself, so no passenger may be put down there.
    EXPECT_FALSE(theSoldier->mTileX == 10 && theSoldier->mTileY == 10);
    theTiles.insert({theSoldier->mTileX, theSoldier->mTileY});
  }
  // A set drops equal entries, so four tiles for four soldiers means that no two share one.
  EXPECT_EQ(theTiles.size(), 4u);
}

// Carried units leave the tick; set down again they join it at the next
// settling, and the world's list stays in column order for its searches
// however the units move.
TEST_F(KDPassengersTest, UnloadedPassengersJoinTheTickAndTheListKeepsColumnOrder) {
  KDComplexUnit* theTransport = MakePlaced(mTransportClass, 10, 10);
  const std::vector<KDComplexUnit*> theSoldiers = MakeSoldiers(3, 2, 2);
  for (KDComplexUnit* theSoldier : theSoldiers) ASSERT_EQ(theTransport->LoadPassenger(theSoldier, false, false), 0);
  // Unit changes are queued, and this call settles them. Settling once while the soldiers are
  // carried and again after they are unloaded takes them through both leaving and rejoining the
  // tick.
  gWorld.ProcessQueuedUnitChanges();
  theTransport->UnloadAllPassengers(theTransport->mTileX, theTransport->mTileY, true);
  gWorld.ProcessQueuedUnitChanges();
  for (KDComplexUnit* theSoldier : theSoldiers) {
    EXPECT_EQ(gWorld.mActiveUnitIndex.count(theSoldier->mUnitID), 1u) << std::hex << theSoldier->mUnitID;
  }
  // A walk across columns, both ways, without any relinking by hand.
  theSoldiers[0]->SetTile(20, 5, 20.5f, 5.5f, 0.0f, true);
  theSoldiers[1]->SetTile(0, 7, 0.5f, 7.5f, 0.0f, true);
  std::vector<int32_t> theColumns;
  for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->mLink->mNext) theColumns.push_back(u->mTileX);
  // The transport and its three soldiers. A smaller count would mean that a unit fell out of the
  // links while it moved.
  EXPECT_EQ(theColumns.size(), 4u);
  EXPECT_TRUE(std::is_sorted(theColumns.begin(), theColumns.end())) << ::testing::PrintToString(theColumns);
}

TEST_F(KDPassengersTest, ADeadPassengerIsOnlyRemoved) {
  KDComplexUnit* theTransport = MakePlaced(mTransportClass, 10, 10);
  KDComplexUnit* theSoldier = MakePlaced(mSoldier, 3, 3);
  ASSERT_EQ(theTransport->LoadPassenger(theSoldier, false, false), 0);
  theSoldier->mHitPoints = 0;
  // The call succeeds although the soldier is not set on the map: removing a dead passenger counts
  // as done. The second call below fails because the container no longer carries it.
  EXPECT_TRUE(theTransport->UnloadPassenger(theSoldier, nullptr));
  EXPECT_EQ(theTransport->GetCargoCount(), 0);
  EXPECT_EQ(theSoldier->mTileX, kRTSOffMap);
  EXPECT_EQ(theSoldier->mContainer, nullptr);
  EXPECT_FALSE(theTransport->UnloadPassenger(theSoldier, nullptr)) << "no longer carried";
}

TEST_F(KDPassengersTest, TheUnloadCountdownRetriesAtZeroUntilAPlaceIsFree) {
  KDComplexUnit* theTransport = MakePlaced(mTransportClass, 10, 10);
  KDComplexUnit* theSoldier = MakePlaced(mSoldier, 3, 3);
  ASSERT_EQ(theTransport->LoadPassenger(theSoldier, false, false), 0);
  gSimulationSeam.mTickLength = 100;
  // At 100 for each call, the countdown of 150 goes to 50 and then to 0, with the first try to
  // leave still ahead of it.
  theSoldier->mUnloadCountdown = 150;
  // No tile around takes the soldier's terrain.
  KDUnitClassUpgrade* theUpgrade = mOwner->GetClassUpgrade(kFootSoldierClassID);
  const uint32_t theTerrain = theUpgrade->mFlagWord;
  // The word is cleared after the soldier was made, because MakeUnit would fill it again from the
  // class. With no terrain bit left, no tile can take the soldier, however free it is.
  theUpgrade->mFlagWord = 0;
  theSoldier->UpdateUnloadCountdown(nullptr);
  EXPECT_EQ(theSoldier->mUnloadCountdown, 50);
  theSoldier->UpdateUnloadCountdown(nullptr);
  // 50 - 100 is held at 0 and not let down to -50, since a negative countdown means that nobody
  // called the unit out and would end the tries.
  EXPECT_EQ(theSoldier->mUnloadCountdown, 0);
  EXPECT_TRUE(theTransport->HasCargoUnit(theSoldier));
  theSoldier->UpdateUnloadCountdown(nullptr);
  EXPECT_EQ(theSoldier->mUnloadCountdown, 0) << "tried again, still no place";
  theUpgrade->mFlagWord = theTerrain;
  theSoldier->UpdateUnloadCountdown(nullptr);
  // With the terrain bits back, the very next call finds a place, and only this success sets the
  // countdown to -1.
  EXPECT_EQ(theSoldier->mUnloadCountdown, -1);
  EXPECT_FALSE(theTransport->HasCargoUnit(theSoldier));
  EXPECT_NE(theSoldier->mTileX, kRTSOffMap);
  theSoldier->UpdateUnloadCountdown(nullptr);
  EXPECT_EQ(theSoldier->mUnloadCountdown, -1) << "a negative countdown does nothing";
}

// ---------------------------------------------------------------- shelter

struct ShelterCase {
  const char* mName;
  float mRadius;
  int32_t mRoom;
  // The names of the citizens expected, in the order in which the building lists them.
  std::vector<const char*> mChosen;
};

class KDShelterCitizens : public KDPassengersTest, public ::testing::WithParamInterface<ShelterCase> {
 protected:
  // The continent manager is global, so its content would otherwise be carried over into the next
  // test. It is cleared while the fixture's map still exists.
  void TearDown() override {
    gContinentManager.ClearAll();
    KDPassengersTest::TearDown();
  }
};

TEST_P(KDShelterCitizens, ChoosesByAreaDistanceRadiusAndRoom) {
  const ShelterCase& c = GetParam();
  // A wall of rock splits the map into two areas at x = 12.
  for (int32_t y = 0; y < 23; ++y) {
    // The terrain is laid before the game map is started, so that the areas are made with the wall
    // in place.
    for (int32_t x = 0; x < 23; ++x) mMap->GetTile(x, y)->SetTerrainType(KDTestTerrainOf(x == 12 ? '#' : '.'), x, y, *mMap);
  }
  KDStartTestGameMap(*mMap);
  KDUnitClass* theShelter = MakeClass(330, 2);
  // The shelter looks as far as the radius of the class's special ability, and its room comes from
  // the passenger capacity.
  theShelter->mContainerValues.mSpecialAbility.mRadius = c.mRadius;
  theShelter->mContainerValues.mPassengerCapacity = c.mRoom;
  KDComplexUnit* theBuilding = MakePlaced(theShelter, 8, 8);
  struct Placed {
    const char* mName;
    int32_t mX, mY;
    KDUnitClass* mClass;
  };
  // Seen from the building at (8, 8), the citizens stand at distances 1, 3, 4.47 (4 across and 2
  // up) and 6. The others each fail one other test: one is 5 away but behind the wall, one is
  // beside the building but dead, and one is beside it but of the soldier class.
  const std::vector<Placed> thePlaces = {{"beside", 9, 8, mCitizen},     {"three", 8, 11, mCitizen},
                                         {"acrossTheWall", 13, 8, mCitizen}, {"four", 4, 6, mCitizen},
                                         {"six", 8, 2, mCitizen},       {"dead", 9, 9, mCitizen},
                                         {"soldier", 7, 8, mSoldier}};
  std::map<KDComplexUnit*, std::string> theNames;
  for (const Placed& thePlace : thePlaces) {
    KDComplexUnit* theUnit = MakePlaced(thePlace.mClass, thePlace.mX, thePlace.mY);
    mOwner->AddUnit(theUnit, true);
    theNames[theUnit] = thePlace.mName;
    if (std::string(thePlace.mName) == "dead") theUnit->mHitPoints = 0;
  }
  std::vector<KDComplexUnit*> theChosen;
  theBuilding->ChooseShelterCitizens(kCitizenClassID, theChosen);
  std::vector<std::string> theChosenNames;
  for (KDComplexUnit* theUnit : theChosen) theChosenNames.push_back(theNames[theUnit]);
  // Lists are compared, not sets, so the order in which the citizens were chosen counts as well.
  EXPECT_EQ(theChosenNames, std::vector<std::string>(c.mChosen.begin(), c.mChosen.end()));
  // The owner's list holds a reference on each of its units.
  for (const auto& [theUnit, theName] : theNames) mOwner->ScheduleUnitRemoval(theUnit, true);
  mOwner->RemoveScheduledUnits();
}

// Radius 5 takes in the citizen at 4.47, and radius 4.2 does not. Room 2 is used up by the first
// two. Radius 7 with room 9 reaches the one at 6 but still not the one behind the wall, though at
// 5 it is nearer: only the area keeps it out.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDShelterCitizens,
    ::testing::Values(ShelterCase{"RadiusAndRoom", 5.0f, 3, {"beside", "three", "four"}},
                      ShelterCase{"RoomRunsOut", 5.0f, 2, {"beside", "three"}},
                      ShelterCase{"RadiusEnds", 4.2f, 3, {"beside", "three"}},
                      ShelterCase{"WideAndRoomy", 7.0f, 9, {"beside", "three", "four", "six"}}),
    [](const ::testing::TestParamInfo<ShelterCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDPassengersTest, CallingOffTheShelterLetsEveryoneOutAtTheBuilding) {
  KDUnitClass* theShelter = MakeClass(330, 2);
  theShelter->mContainerValues.mPassengerCapacity = 4;
  KDComplexUnit* theBuilding = MakePlaced(theShelter, 8, 8);
  // The state is set by hand, so calling the shelter off has something to end without any citizens
  // being chosen first.
  theBuilding->mShelterCitizens = 1;
  KDComplexUnit* theFirst = MakePlaced(mCitizen, 3, 3);
  KDComplexUnit* theSecond = MakePlaced(mCitizen, 4, 3);
  ASSERT_EQ(theBuilding->LoadPassenger(theFirst, false, false), 0);
  ASSERT_EQ(theBuilding->LoadPassenger(theSecond, false, false), 0);
  theBuilding->SetShelterCitizens(false);
  EXPECT_EQ(theBuilding->mShelterCitizens, 0);
  EXPECT_EQ(theBuilding->GetCargoCount(), 0);
  for (KDComplexUnit* theCitizen : {theFirst, theSecond}) {
    EXPECT_EQ(theCitizen->mContainer, nullptr);
    // Everyone has to come out on a tile next to the building at (8, 8), not back at the places
    // around (3, 3) where they were loaded.
    EXPECT_LE(std::abs(theCitizen->mTileX - 8), 1);
    EXPECT_LE(std::abs(theCitizen->mTileY - 8), 1);
  }
}

}  // namespace kdpassengers
