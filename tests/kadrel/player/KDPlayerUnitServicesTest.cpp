// Player-wide unit services: abilities taken by kind, the pause limit,
// replaced units in the selection, units pushed out of a finished building,
// the timed units' decay and the small look-ups of the player.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/communications/KDCommunications.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/units/KDUnitTestSupport.h"

namespace {

// Supplies class 620, whose units may enter terrain 0 and no other. Tests hang units on both
// players and on globals, and TearDown takes these off again before the base fixture ends.
class KDUnitServicesTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(16);
    gWorld.mNumberOfPlayers = 3;
    mSoldier = MakeClass(620, 5);
    // Placement asks the class table and the terrain the class may enter.
    mSoldier->mTerrainPassable.fill(0);
    mSoldier->mTerrainPassable[0] = 1;
    gUnitClasses[620] = mSoldier;
  }
  void TearDown() override {
    gUnitClasses[620] = nullptr;
    // Selections, saved groups, the tracked unit and queued changes refer to units, so they are
    // emptied for both players before the base fixture takes its map and units down.
    for (KDPlayer* thePlayer : {mOwner, mEnemy}) {
      thePlayer->mSelection->RemoveAllMembers();
      thePlayer->mSelectionCopy->RemoveAllMembers();
      for (KDSavedGroupRef& theGroup : thePlayer->mSavedGroups) theGroup->Clear();
      thePlayer->SetTrackedUnit(nullptr, false);
      thePlayer->mUnitStateChanges.clear();
    }
    gWorld.mNumberOfPlayers = 0;
    // The pause test points this global at a local object, which is already destroyed when
    // TearDown runs.
    gCommunications = nullptr;
    KDUnitMapFixture::TearDown();
  }
  KDUnitClass* mSoldier = nullptr;
};

// ------------------------------------------------------------ abilities
TEST_F(KDUnitServicesTest, TheLastKindFiveTakesTheSightOfHostileBuildings) {
  // The kind is held twice. Taking one away leaves a holder, so the enemy's buildings stay seen;
  // taking the second empties the list and ends the sight.
  mOwner->mAbilityKinds = {5, 5};
  mEnemy->AddBuildingsSeenBy(mOwner);
  mOwner->RemovePlayerAbilityKind(5);
  EXPECT_EQ(mEnemy->mBuildingsSeenBy, std::vector<KDPlayer*>{mOwner});
  mOwner->RemovePlayerAbilityKind(5);
  EXPECT_TRUE(mEnemy->mBuildingsSeenBy.empty());
  EXPECT_TRUE(mOwner->mAbilityKinds.empty());
}

// Taking kinds 2 and 6 away changes the list but not the healing flag or the healed unit set. Kind
// 5 is still held, so the sight of the enemy's buildings stays too.
TEST_F(KDUnitServicesTest, KindsTwoAndSixLeaveTheirEffects) {
  mOwner->mAbilityKinds = {2, 6, 5};
  mOwner->mHealingActive = 1;
  mOwner->mHealedUnitSet = 12;
  mEnemy->AddBuildingsSeenBy(mOwner);
  mOwner->RemovePlayerAbilityKind(2);
  mOwner->RemovePlayerAbilityKind(6);
  EXPECT_EQ(mOwner->mHealingActive, 1);
  EXPECT_EQ(mOwner->mHealedUnitSet, 12);
  EXPECT_EQ(mEnemy->mBuildingsSeenBy.size(), 1u);
  EXPECT_EQ(mOwner->mAbilityKinds, std::vector<uint32_t>{5});
}

TEST_F(KDUnitServicesTest, TheFifthPauseIsRefusedUnderTheLimit) {
  KDCommunications theCommunications;
  gCommunications = &theCommunications;
  int32_t thePauses = 0;
  // A refused request is not counted, so thePauses ends at the number granted: 6 without the
  // limit, and 4 with it, where the fifth and sixth rounds are turned away.
  for (int32_t i = 0; i < 6; ++i) {
    if (!mOwner->CanRequestPause()) continue;
    mOwner->CountPauseRequest();
    ++thePauses;
  }
  EXPECT_EQ(thePauses, 6);
  // The count has to restart, or the six requests already made would use up the limit before the
  // second loop begins.
  mOwner->mPauseRequests = 0;
  theCommunications.mPauseLimit = true;
  thePauses = 0;
  for (int32_t i = 0; i < 6; ++i) {
    if (!mOwner->CanRequestPause()) continue;
    mOwner->CountPauseRequest();
    ++thePauses;
  }
  EXPECT_EQ(thePauses, 4);
  mOwner->mIsObserver = 1;
  // With the count back at 0 the limit cannot be the cause, so the refusal below comes from the
  // observer flag.
  mOwner->mPauseRequests = 0;
  EXPECT_FALSE(mOwner->CanRequestPause());
}

// ---------------------------------------------------- replaced units
struct ReplacementCase {
  const char* mName;
  bool mSameOwner;
  // Expected of the selection and of saved group 2 alike.
  bool mNewSelected;
};

class KDReplacementCases : public KDUnitServicesTest, public ::testing::WithParamInterface<ReplacementCase> {};

TEST_P(KDReplacementCases, TheSelectionFollowsOnlyWithinOneOwner) {
  const ReplacementCase& c = GetParam();
  KDComplexUnit* theOld = MakePlaced(mSoldier, 3, 3);
  KDComplexUnit* theKept = MakePlaced(mSoldier, 4, 3);
  // The new unit stands on the old one's tile, so the owner is what differs between the two cases.
  KDComplexUnit* theNew = MakePlaced(mSoldier, 3, 3, c.mSameOwner ? mOwner : mEnemy);
  mOwner->mSelection->Add(theKept);
  mOwner->mSelection->Add(theOld);
  KDSavedGroup& theGroup = *mOwner->mSavedGroups[2];
  // The group gets its members in the opposite order to the selection: the replaced unit is last
  // in one list and first in the other, so the swap is tried at both ends.
  theGroup.AddMember(theOld);
  theGroup.AddMember(theKept);
  // Takes pairs of old and new unit. The old one leaves in either case, the new one enters if it
  // has the same owner, and the selection copy is brought in line by the same call.
  mOwner->ApplyUnitReplacements({{theOld, theNew}});
  EXPECT_FALSE(mOwner->mSelection->Contains(theOld)) << c.mName;
  EXPECT_EQ(mOwner->mSelection->Contains(theNew), c.mNewSelected) << c.mName;
  EXPECT_TRUE(mOwner->mSelection->Contains(theKept)) << c.mName;
  EXPECT_EQ(mOwner->mSelectionCopy->GetMembers(), mOwner->mSelection->GetMembers()) << c.mName;
  // Saved group 2 swaps the same way; the other groups stay empty.
  EXPECT_FALSE(theGroup.IsMember(theOld)) << c.mName;
  EXPECT_EQ(theGroup.IsMember(theNew), c.mNewSelected) << c.mName;
  EXPECT_TRUE(theGroup.IsMember(theKept)) << c.mName;
  EXPECT_EQ(mOwner->mSavedGroups[3]->GetMemberCount(), 0u) << c.mName;
}

INSTANTIATE_TEST_SUITE_P(Owners, KDReplacementCases,
                         ::testing::Values(ReplacementCase{"same owner", true, true},
                                           ReplacementCase{"another owner", false, false}));

// ------------------------------------------------------- the footprint
class KDFootprintTest : public KDUnitServicesTest {
 protected:
  void SetUp() override {
    KDUnitServicesTest::SetUp();
    mHall = MakeClass(621, 2);
    // Placed at (4, 4), a footprint of 3 covers tiles 4 to 6 on both axes, so the ring around it
    // runs through tiles 3 and 7.
    mHall->mFootprintSize = 3;
    mBuilding = MakePlaced(mHall, 4, 4);
  }
  KDUnitClass* mHall = nullptr;
  KDComplexUnit* mBuilding = nullptr;
};

TEST_F(KDFootprintTest, AUnitWithAWaypointOutsideGoesThere) {
  KDComplexUnit* theUnit = MakePlaced(mSoldier, 5, 5);
  theUnit->mWaypoints.push_back(KDWaypoint{GE3DPoint{6.0f, 5.0f, 0.0f}});
  theUnit->mWaypoints.push_back(KDWaypoint{GE3DPoint{10.0f, 11.0f, 0.0f}});
  // The waypoint at (6, 5) is still under the hall and is passed over for (10, 11). One waypoint
  // is left, and no state change is queued, unlike for a unit that has no waypoints.
  mOwner->PushUnitsOutOfFootprint(mBuilding);
  EXPECT_EQ(theUnit->GetPosition().x, 10.0f);
  EXPECT_EQ(theUnit->GetPosition().y, 11.0f);
  EXPECT_EQ(theUnit->mWaypoints.size(), 1u);
  EXPECT_TRUE(mOwner->mUnitStateChanges.empty());
}

TEST_F(KDFootprintTest, AUnitWithoutWaypointsEndsOnTheNearestFreeRingTile) {
  KDComplexUnit* theUnit = MakePlaced(mSoldier, 5, 5);
  KDComplexUnit* theBlocker = MakePlaced(mSoldier, 7, 4);  // the ring tile at distance 1 on the east
  KDComplexUnit* theStore = MakePlaced(MakeClass(622, 2), 6, 6);  // a building stays where it is
  // With (7, 4) taken, the unit under the hall ends on (6, 3), a free tile of the ring's row 3.
  // The blocker already stands outside and keeps its place.
  mOwner->PushUnitsOutOfFootprint(mBuilding);
  const GE3DPoint thePlace = theUnit->GetPosition();
  EXPECT_EQ(thePlace.x, 6.0f);
  EXPECT_EQ(thePlace.y, 3.0f);
  EXPECT_EQ(theBlocker->GetPosition().x, 7.0f);
  EXPECT_EQ(theStore->GetPosition().x, 6.0f);
  EXPECT_EQ(theStore->GetPosition().y, 6.0f);
  // An empty queue would let the loop below pass without checking anything.
  ASSERT_FALSE(mOwner->mUnitStateChanges.empty());
  for (const KDPUnitStateChange& theChange : mOwner->mUnitStateChanges) {
    EXPECT_EQ(theChange.GetUnit(), theUnit);
    EXPECT_EQ(theChange.mActionID, 5000);
  }
}

// -------------------------------------------------- the shared garrison
class KDSharedGarrisonTest : public KDUnitServicesTest {
 protected:
  void SetUp() override {
    KDUnitServicesTest::SetUp();
    // Unit set 223 holds the shared-garrison hall.
    std::string theSets = "table = DBUnitSet\n";
    // Empty records fill positions 0 to 222, so the named record lands at position 223, in step
    // with its Index.
    for (int32_t i = 0; i < 223; ++i) theSets += "[record]\n";
    theSets += "[record]\nName = \"garrisons\"\nIndex = 223\nClassIDs = 621\n";
    KDTestLoadTableText(kkdttUnitSet, theSets);
    // Membership is worked out from the set's list: the quick answers were
    // built before the test's hall joined the class table.
    mQuickTest = gUnitSetManager.GetQuickTest();
    // The set manager is global, so its former setting is remembered above and put back in
    // TearDown.
    gUnitSetManager.SetQuickTest(false);
    mHall = MakeClass(621, 2);
    mHall->mFootprintSize = 2;
    gUnitClasses[621] = mHall;
    mBuilding = MakePlaced(mHall, 6, 6);
    mOwner->AddUnit(mBuilding, false);
    mOwner->mGarrisonRoom = 10;
  }
  void TearDown() override {
    // The table entry must not outlast the hall's class, and the set table loaded in SetUp is
    // released before the base fixtures finish.
    gUnitClasses[621] = nullptr;
    gUnitSetManager.SetQuickTest(mQuickTest);
    gUnitSetManager.Release();
    KDUnitServicesTest::TearDown();
  }
  bool mQuickTest = true;
  KDUnitClass* mHall = nullptr;
  KDComplexUnit* mBuilding = nullptr;
};

struct GarrisonCountdownCase {
  const char* mName;
  int32_t mCountdown;  ///< the soldier's countdown before the call
  bool mKept;          ///< a running countdown is kept, else the leave delay starts
};

class KDSharedGarrisonCases : public KDSharedGarrisonTest, public ::testing::WithParamInterface<GarrisonCountdownCase> {};

// Called out of the hall that holds it, a soldier starts the leave delay
// unless its countdown already runs; the garrison list is ordered by what
// is left, the next to leave first.
TEST_P(KDSharedGarrisonCases, ACountdownStartsOnceAndOrdersTheGarrison) {
  const GarrisonCountdownCase& c = GetParam();
  KDComplexUnit* theOther = MakePlaced(mSoldier, 2, 2);
  KDComplexUnit* theSoldier = MakePlaced(mSoldier, 3, 2);
  // The hall holds theSoldier alone; theOther joins the garrison list without being a passenger,
  // and serves as the fixed point for the ordering.
  ASSERT_EQ(mBuilding->LoadPassenger(theSoldier, true, false), 0);
  ASSERT_EQ(mOwner->AddToGarrison(theOther), 0);
  ASSERT_EQ(mOwner->AddToGarrison(theSoldier), 0);
  // Lies between the running countdown of 700 and the leave delay, so the two cases give opposite
  // orders: 700 before 1000, or 1000 before the delay.
  theOther->mUnloadCountdown = 1000;
  theSoldier->mUnloadCountdown = c.mCountdown;
  const int32_t theDelay = mOwner->GetGarrisonLeaveDelay();
  // The order expected for a newly started countdown holds only if the delay is longer than
  // theOther's 1000.
  ASSERT_GT(theDelay, 1000);
  EXPECT_TRUE(mOwner->CallOutOfSharedGarrison(mBuilding, theSoldier)) << c.mName;
  EXPECT_EQ(theSoldier->mUnloadCountdown, c.mKept ? c.mCountdown : theDelay) << c.mName;
  const std::vector<KDComplexUnit*> theOrder =
      c.mKept ? std::vector<KDComplexUnit*>{theSoldier, theOther} : std::vector<KDComplexUnit*>{theOther, theSoldier};
  EXPECT_EQ(mOwner->mGarrisonedUnits, theOrder) << c.mName;
  // The soldier is taken out again so that the hall holds no passenger when the fixture comes
  // down.
  mBuilding->RemovePassenger(theSoldier);
}

INSTANTIATE_TEST_SUITE_P(Countdowns, KDSharedGarrisonCases,
                         ::testing::Values(GarrisonCountdownCase{"not yet running", -1, false},
                                           GarrisonCountdownCase{"running", 700, true}));

// A unit that no shared-garrison hall holds is not called out.
TEST_F(KDSharedGarrisonTest, AUnitNoHallHoldsStaysWhereItIs) {
  KDComplexUnit* theSoldier = MakePlaced(mSoldier, 3, 2);
  theSoldier->mUnloadCountdown = -1;
  // The hall passed in is a shared-garrison hall, but the soldier was never loaded into it. The
  // call is refused and the countdown stays at -1, not running.
  EXPECT_FALSE(mOwner->CallOutOfSharedGarrison(mBuilding, theSoldier));
  EXPECT_EQ(theSoldier->mUnloadCountdown, -1);
}

// ---------------------------------------------------- resource glimpses
// Units of the centre class glimpse the resource sites around them: a tile
// with a resource counts once as explored and is seen no longer afterwards;
// a citizen carrying resources is no site.
TEST_F(KDUnitServicesTest, ResourceGlimpsesExploreTheSitesAndLeaveTheViewerCounts) {
  KDUnitClass* theScout = MakeClass(624, 5);
  KDUnitClass* theCitizen = MakeClass(625, 6);
  KDComplexUnit* theCentre = MakePlaced(theScout, 4, 4);
  theCentre->RefreshTilePointer(*mMap);
  mOwner->AddUnit(theCentre, false);
  // Site and carrier both stand 2 tiles from the centre, inside the radius of 3, so the carrier is
  // left out for its class and not for its distance.
  KDComplexUnit* theSite = MakePlaced(mSoldier, 6, 4, mEnemy);
  theSite->mResourceType = 2;
  KDComplexUnit* theCarrier = MakePlaced(theCitizen, 4, 6, mEnemy);
  theCarrier->mResourceType = 2;
  // A tile's count: 0 unexplored, 1 explored, 1 + n seen by n viewers.
  const auto theCount = [&](int32_t x, int32_t y) { return mMap->GetTile(x, y)->GetPlayerValue(mOwner->GetNumber()); };
  // Both tiles start unexplored, so a glimpse shows as a step from 0 to 1 in the tile and one more
  // in the statistic.
  SetSight(6, 4, mOwner->GetNumber(), 0);
  SetSight(4, 6, mOwner->GetNumber(), 0);
  const int32_t theExplored = mOwner->mStatistics.GetStat(KDPlayerStatistics::kExploredTiles);
  mOwner->RevealResourcesAround(false, 3.0f, 624);
  EXPECT_EQ(mOwner->mStatistics.GetStat(KDPlayerStatistics::kExploredTiles), theExplored + 1);
  EXPECT_EQ(theCount(6, 4), 1u);  // explored, and no viewer left
  EXPECT_EQ(theCount(4, 6), 0u);
  // A seen site keeps its viewers.
  SetSight(6, 4, mOwner->GetNumber(), 3);
  // A count of 3 is explored plus two viewers. The glimpse must take back just what it added, or
  // the viewers' own later leaving would no longer balance.
  mOwner->RevealResourcesAround(false, 3.0f, 624);
  EXPECT_EQ(theCount(6, 4), 3u);
  // A tile already explored is not counted again.
  mOwner->RevealResourcesAround(false, 3.0f, 624);
  EXPECT_EQ(mOwner->mStatistics.GetStat(KDPlayerStatistics::kExploredTiles), theExplored + 1);
  mOwner->RemoveScheduledUnits();
}

// ------------------------------------------------------------ timed units
TEST_F(KDUnitServicesTest, ADecayingUnitRunsOutAndLeavesThePlayer) {
  KDComplexUnit* theUnit = MakePlaced(mSoldier, 5, 5);
  mOwner->AddUnit(theUnit, false);
  theUnit->StartDecay(true);
  ASSERT_EQ(mOwner->mUniqueUnits.size(), 1u);
  int32_t theTicks = 0;
  // The bound of 2000 ticks ends the loop if the unit never runs out, so a failure shows in the
  // checks instead of hanging the run.
  while (!mOwner->mUniqueUnits.empty() && theTicks < 2000) {
    mOwner->UpdateTick(25.0f, 25, static_cast<uint32_t>(25 * ++theTicks));
  }
  EXPECT_TRUE(mOwner->mUniqueUnits.empty());
  // The four spans add up to 23000, which at 25 a tick makes 920 ticks. Each span is a multiple of
  // 25, so no remainder is lost between them.
  EXPECT_EQ(theTicks, (6000 + 3000 + 8000 + 6000) / 25);
  // Running out moves the unit from the unique list to the removal list. The reference is already
  // gone, so removing it again reports false.
  EXPECT_EQ(mOwner->GetUnitsToRemove(), std::vector<RTSUnit*>{theUnit});
  EXPECT_FALSE(mOwner->RemoveUniqueUnitReference(theUnit));
  mOwner->RemoveScheduledUnits();
}

// ------------------------------------------------------------ look-ups
TEST_F(KDUnitServicesTest, SelectionLookUpsTrackOthersAndSelectOwnUnits) {
  KDComplexUnit* theOwn = MakePlaced(mSoldier, 3, 3);
  KDComplexUnit* theOther = MakePlaced(mSoldier, 9, 9, mEnemy);
  theOther->mUnitID = 0x2000001u;
  mOwner->AddUnit(theOwn, false);
  mEnemy->AddUnit(theOther, false);
  mOwner->mSeesAll = 1;
  mOwner->SelectUnitByID(theOwn->mUnitID, false, true);
  EXPECT_EQ(mOwner->mSelection->GetMembers().size(), 1u);
  // Adding another player's unit beside a selection is refused; alone it
  // becomes the tracked unit.
  mOwner->SelectUnitByID(theOther->mUnitID, true, false);
  EXPECT_EQ(mOwner->mTrackedUnit, nullptr);
  // Tracking the other player's unit empties the own selection in the same step.
  mOwner->SelectUnitWithAdd(theOther->mUnitID, true);
  EXPECT_EQ(mOwner->mTrackedUnit, theOther);
  EXPECT_TRUE(mOwner->mSelection->GetMembers().empty());
  mOwner->RemoveUnitFromListsByID(theOther->mUnitID);
  EXPECT_EQ(mOwner->mTrackedUnit, nullptr);
  // No unit has this id; the call must leave the selection empty.
  mOwner->SelectUnitByID(0x7FFFFFFFu, false, false);
  EXPECT_TRUE(mOwner->mSelection->GetMembers().empty());
  mOwner->RemoveScheduledUnits();
}

// From the builder at (6, 6) the walls are about 1.4, 5.4 and 12.7 tiles away in a straight line.
// The last is just 9 tiles off on either axis, so measuring by the longer axis would wrongly let
// it in. The walls are added farthest first, so taking the first entry would fail as well.
TEST_F(KDUnitServicesTest, TheNearestWallWithinTenTilesIsFound) {
  KDComplexUnit* theNear = MakePlaced(mSoldier, 5, 5);
  KDComplexUnit* theFar = MakePlaced(mSoldier, 4, 1);
  KDComplexUnit* theOut = MakePlaced(mSoldier, 15, 15);
  for (KDComplexUnit* theWall : {theOut, theFar, theNear}) mOwner->AddWallUnderConstruction(theWall);
  KDComplexUnit* theBuilder = MakePlaced(mSoldier, 6, 6);
  EXPECT_EQ(mOwner->FindNearestWallUnderConstruction(theBuilder), theNear);
  mOwner->RemoveWallUnderConstruction(theNear);
  mOwner->RemoveWallUnderConstruction(theFar);
  // theOut is still listed, so null here comes from the distance limit and not from an empty list.
  EXPECT_EQ(mOwner->FindNearestWallUnderConstruction(theBuilder), nullptr);
  mOwner->RemoveWallUnderConstruction(theOut);
}

}  // namespace
