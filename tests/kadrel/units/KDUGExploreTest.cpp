// The explore order: the rings it looks at step by step, a flyer's first
// tile, a unit off the map, and its record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/u/URandom.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTargetSearchFixture.h"
#include "kadrel/units/KDUGExplore.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitTestSupport.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {

// The larger of the two axis distances, so a ring is the outline of a square. Tile (20, 18) seen
// from (16, 16) is on ring max(4, 2) = 4.
int32_t RingOf(const U2DPoint& inTile, const U2DPoint& inCentre) {
  return std::max(std::abs(inTile.mX - inCentre.mX), std::abs(inTile.mY - inCentre.mY));
}

class KDUGExploreTest : public KDTargetSearchFixture {
 protected:
  void SetUp() override {
    KDTargetSearchFixture::SetUp();
    // Exploring draws its random numbers through this global. Pointing it at the fixture's own
    // generator lets a test set the seed; TearDown clears it before the generator goes.
    gSimulationSeam.mSynchronizedRandom = &mRandom;
    // An owner who sees the whole map would make the order skip the rings that most tests here
    // count.
    mOwner->mSeesAll = 0;
    // A scout of sight 4 that can stand nowhere: every tile looked at is
    // found useless, so the tiles tried show the rings.
    mScout = MakeFighter(300, 2, 0);
    // The last upgrade record belongs to the class made just before, so this line has to follow
    // its MakeFighter directly.
    mUpgrades.back()->mLineOfSight = 4.0f;
    mScout->mTerrainPassable.fill(0);
  }
  void TearDown() override {
    gSimulationSeam.mSynchronizedRandom = nullptr;
    KDTargetSearchFixture::TearDown();
  }
  /// The rings of the tiles tried (the order's first target, the origin, aside).
  static std::vector<int32_t> RingsTried(const KDUGExplore& inGoal, const U2DPoint& inCentre) {
    std::vector<U2DPoint> theTiles;
    inGoal.mBadTiles.BuildPointList(theTiles, true);
    std::vector<int32_t> theRings;
    for (const U2DPoint& theTile : theTiles) {
      // The origin would otherwise show up as ring 16 around (16, 16), a ring the step did not
      // look at.
      if (theTile == U2DPoint{0, 0}) continue;
      const int32_t theRing = RingOf(theTile, inCentre);
      if (std::find(theRings.begin(), theRings.end(), theRing) == theRings.end()) theRings.push_back(theRing);
    }
    // The list need not come in ring order, so the rings are sorted to be compared with a plain
    // ascending list.
    std::sort(theRings.begin(), theRings.end());
    return theRings;
  }

  URandom mRandom;
  KDUnitClass* mScout = nullptr;
};

TEST_F(KDUGExploreTest, EachStepLooksAtTheNextFiveRings) {
  KDComplexUnit* theUnit = MakePlaced(mScout, 16, 16);
  ASSERT_EQ(KDUGExplore::GetSearchLimit(*theUnit), 30u);  // no path area under the unit
  KDUGExplore theGoal(1);
  EXPECT_FALSE(theGoal.Explore(*theUnit));
  // The search starts at the scout's sight of 4, since nearer tiles are already seen, and adds a
  // radius of 0 to 4. The radius is then left at 5, so the next step begins at ring 4 + 5 = 9.
  EXPECT_EQ(RingsTried(theGoal, {16, 16}), (std::vector<int32_t>{4, 5, 6, 7, 8}));
  EXPECT_EQ(theGoal.mSearchRadius, 5u);
  EXPECT_TRUE(theGoal.GetConditionTest(11003)(theUnit, &theGoal));  // still searching
  EXPECT_FALSE(theGoal.Explore(*theUnit));
  EXPECT_EQ(RingsTried(theGoal, {16, 16}), (std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(theGoal.mSearchRadius, 10u);
  // Condition 8009 must stay false while rings remain, or the order would end with most of the map
  // not yet looked at.
  EXPECT_FALSE(theGoal.GetConditionTest(8009)(theUnit, &theGoal));  // never "nothing left"
}

/// A unit told to hold its ground gives that up to explore: an armed one
/// directs itself, a citizen takes the first behaviour. Another behaviour
/// stays, and so does any of a class whose units keep theirs.
TEST_F(KDUGExploreTest, AnExplorerHoldingItsGroundTakesABehaviourThatLetsItWalk) {
  std::string theBehaviours = "table = DBUnitBehavior\n";
  // Six records give the indices 0 to 5, and 5 is the highest one the cases below ask for.
  for (int32_t i = 0; i < 6; ++i) theBehaviours += "[record]\nMarker = 0\nAllUnits = 0\nFlags = 1 0 0 0\n";
  KDTestLoadTableText(kkdttUnitBehavior, theBehaviours);
  ASSERT_NE(KDUnitBehavior::Get(5), nullptr);
  // Having a behaviour on the class is what lets its units change theirs. The third class is given
  // none, and its unit keeps behaviour 2.
  mScout->mUnitBehavior = KDUnitBehavior::Get(0);
  KDUnitClass* theCitizen = MakeFighter(301, 2, 0, 2.0f, 6);
  theCitizen->mUnitBehavior = KDUnitBehavior::Get(0);
  KDUnitClass* theFixed = MakeFighter(302, 2, 0);
  theFixed->mUnitBehavior = nullptr;
  struct Case {
    KDUnitClass* mClass;
    int64_t mFrom;
    int64_t mTo;
  };
  // Behaviour 2 is the one that holds its ground. The scout goes from 2 to 5 and the citizen from
  // 2 to 0; the third case starts from 1 and has nothing to give up.
  for (const Case& theCase : {Case{mScout, 2, 5}, Case{theCitizen, 2, 0}, Case{mScout, 1, 1}, Case{theFixed, 2, 2}}) {
    KDComplexUnit* theUnit = MakePlaced(theCase.mClass, 16, 16);
    theUnit->mBehavior = KDUnitBehavior::Get(theCase.mFrom);
    KDUGExplore theGoal(1);
    // The result is ignored, as the change of behaviour is the point here and not whether a tile
    // was found.
    theGoal.Explore(*theUnit);
    EXPECT_EQ(theUnit->mBehavior, KDUnitBehavior::Get(theCase.mTo)) << theCase.mClass->mClassID << " from " << theCase.mFrom;
    // The behaviours belong to the table released at the end, so the unit, and below it the
    // classes, let go of their pointers first.
    theUnit->mBehavior = nullptr;
  }
  mScout->mUnitBehavior = nullptr;
  theCitizen->mUnitBehavior = nullptr;
  KDUnitBehavior::Release();
}

TEST_F(KDUGExploreTest, TheRingsNeverPassTheLimitAndThenTheFallbackTakesOver) {
  KDComplexUnit* theUnit = MakePlaced(mScout, 16, 16);
  KDUGExplore theGoal(1);
  // Rings 4-8, 9-13, 14-18, 19-23, 24-28; then the radius stops at the
  // limit of 30 less the sight (rings 25-29), and that step falls back.
  const uint32_t theRadii[] = {5, 10, 15, 20, 25};
  for (const uint32_t theRadius : theRadii) {
    EXPECT_FALSE(theGoal.Explore(*theUnit)) << theRadius;
    EXPECT_EQ(theGoal.mSearchRadius, theRadius);
  }
  // The sixth step finds nothing in its rings either, but it returns true because the fallback has
  // chosen a target. From here on mNoUnexploredAreas stays set and the radius is back at 0.
  EXPECT_TRUE(theGoal.Explore(*theUnit));
  EXPECT_EQ(theGoal.mNoUnexploredAreas, 1);
  EXPECT_EQ(theGoal.mSearchRadius, 0u);
  // Later steps skip the rings: the fallback alone.
  const uint32_t theTried = theGoal.mBadTiles.GetCount();
  EXPECT_TRUE(theGoal.Explore(*theUnit));
  // Tiles looked at in a ring end up among the bad tiles for this scout, so an unchanged count
  // shows that no ring was searched.
  EXPECT_EQ(theGoal.mBadTiles.GetCount(), theTried);
}

TEST_F(KDUGExploreTest, AFlyerTakesTheFirstUnexploredTileOfItsRing) {
  // The scout's terrain table is still all zero, which stopped it on the ground. In the air that
  // does not matter, so the first unexplored tile on ring 4 is taken at once and the radius goes
  // back to 0.
  mScout->mMovementDomain = kkdmdAir;
  KDComplexUnit* theUnit = MakePlaced(mScout, 16, 16);
  KDUGExplore theGoal(1);
  EXPECT_TRUE(theGoal.Explore(*theUnit));
  EXPECT_EQ(RingOf(theGoal.mTargetTile, {16, 16}), 4);
  EXPECT_EQ(theGoal.mSearchRadius, 0u);
  EXPECT_EQ(theGoal.mNoUnexploredAreas, 0);
}

TEST_F(KDUGExploreTest, AUnitOffTheMapIsSentToATileOnTheMap) {
  KDComplexUnit* theUnit = MakeUnit(mScout, -50.0f, -50.0f, mOwner);
  ASSERT_EQ(theUnit->mTile, nullptr);
  // The target is drawn at random and could land on the map by luck, so 59 different seeds are
  // tried.
  for (uint32_t theSeed = 1; theSeed < 60; ++theSeed) {
    mRandom.SetSeed(theSeed * 7919u);
    KDUGExplore theGoal(1);
    // Setting the flag by hand sends Explore straight to the fallback without going through the
    // rings first.
    theGoal.mNoUnexploredAreas = 1;
    EXPECT_TRUE(theGoal.Explore(*theUnit));
    EXPECT_NE(mMap->GetTile(theGoal.mTargetTile.mX, theGoal.mTargetTile.mY), nullptr)
        << theGoal.mTargetTile.mX << "," << theGoal.mTargetTile.mY;
  }
}

TEST_F(KDUGExploreTest, AComputerPlayersExplorerGoesFromContinentPointToContinentPoint) {
  // The continents have to be worked out before the order runs, since it draws its points from the
  // continent under the unit.
  gContinentManager.AnalyzeContinents(*mMap);
  KDUnitClass* theWalker = MakeFighter(301, 2, 0);
  theWalker->mTerrainPassable.fill(1);
  KDComplexUnit* theUnit = MakePlaced(theWalker, 16, 16);
  const KDAIContinent* const theContinent = gContinentManager.GetContinentAtTile(16, 16);
  ASSERT_NE(theContinent, nullptr);
  // The pointer does not lead to a real computer player, so nothing may read through it. It is
  // taken away again right after the steps.
  mOwner->mComputerPlayer = reinterpret_cast<KDComputerPlayer*>(mOwner);  // only its presence is read
  KDUGExplore theGoal(1);
  std::vector<U2DPoint> theTargets;
  for (int32_t theStep = 0; theStep < 3; ++theStep) {
    EXPECT_TRUE(theGoal.Explore(*theUnit));
    theTargets.push_back(theGoal.mTargetTile);
  }
  mOwner->mComputerPlayer = nullptr;
  EXPECT_EQ(theGoal.mNoUnexploredAreas, 1);
  EXPECT_EQ(theGoal.mSearchRadius, 0u);
  // No ring was searched: every step drew a point of the unit's continent.
  EXPECT_EQ(theGoal.mBadTiles.GetCount(), 0u);
  for (const U2DPoint& theTarget : theTargets) {
    EXPECT_EQ(gContinentManager.GetContinentAtTile(theTarget.mX, theTarget.mY), theContinent)
        << theTarget.mX << "," << theTarget.mY;
  }
  // Two draws in a row may agree by chance. Three equal targets would mean that the explorer
  // stands still.
  EXPECT_FALSE(theTargets[0] == theTargets[1] && theTargets[1] == theTargets[2]);
  // The manager is global and would otherwise carry this map's continents into the next test.
  gContinentManager.ClearAll();
}

TEST_F(KDUGExploreTest, AnExplorerOfAPlayerWhoSeesTheWholeMapSearchesNoRing) {
  KDComplexUnit* theUnit = MakePlaced(mScout, 16, 16);
  mOwner->mSeesAll = 1;
  KDUGExplore theGoal(1);
  // The search ends in the first step with a target from the fallback; the empty bad-tile list
  // below confirms that no tile was looked at.
  EXPECT_TRUE(theGoal.Explore(*theUnit));
  mOwner->mSeesAll = 0;
  EXPECT_EQ(theGoal.mNoNonVisibleAreas, 1);
  EXPECT_EQ(theGoal.mSearchRadius, 0u);
  EXPECT_EQ(theGoal.mBadTiles.GetCount(), 0u);
  // Taken once: the flag stays when the player no longer sees everything.
  EXPECT_TRUE(theGoal.Explore(*theUnit));
  EXPECT_EQ(theGoal.mNoNonVisibleAreas, 1);
}

TEST_F(KDUGExploreTest, MembersOfOneGroupHeadForTilesApartAndKeepThemInTheGroup) {
  KDUnitClass* theWalker = MakeFighter(301, 2, 0);
  mUpgrades.back()->mLineOfSight = 4.0f;
  theWalker->mTerrainPassable.fill(1);
  KDComplexUnit* theFirst = MakePlaced(theWalker, 16, 16);
  // Both walkers share a tile and a class, so with the same seed their searches would run alike.
  // The group's reservation is then the one thing that can part them.
  KDComplexUnit* theSecond = MakePlaced(theWalker, 16, 16);
  KDActiveGroup theGroup(mOwner);
  theGroup.AddMember(theFirst);
  theGroup.AddMember(theSecond);
  ASSERT_EQ(theFirst->mActiveGroup, &theGroup);
  KDUGExplore theFirstGoal(1), theSecondGoal(1);
  // The same draws would send both to one tile.
  mRandom.SetSeed(77);
  ASSERT_TRUE(theFirstGoal.Explore(*theFirst));
  EXPECT_EQ(RingOf(theFirstGoal.mTargetTile, {16, 16}), 4);
  // Explore enters the tile it chose with the unit's group, and the second search passes over
  // tiles near such an entry.
  EXPECT_EQ(theGroup.GetReservationCount(), 1u);
  const GE3DPoint theFirstTile{static_cast<float>(theFirstGoal.mTargetTile.mX),
                               static_cast<float>(theFirstGoal.mTargetTile.mY), 0.0f};
  EXPECT_TRUE(theGroup.IsNearReservation(theFirstTile));
  // The generator is put back to the same start. Without this, differing draws could explain the
  // two targets and the test would prove nothing about the group.
  mRandom.SetSeed(77);
  ASSERT_TRUE(theSecondGoal.Explore(*theSecond));
  EXPECT_FALSE(theSecondGoal.mTargetTile == theFirstGoal.mTargetTile);
  EXPECT_EQ(theGroup.GetReservationCount(), 2u);
  // Leaving the group gives its tile back.
  theGroup.RemoveMember(theFirst);
  EXPECT_EQ(theGroup.GetReservationCount(), 1u);
  theGroup.RemoveMember(theSecond);
}

TEST_F(KDUGExploreTest, AGroupOfMoreThanFourSearchesWithinThirtyWhateverItsPathArea) {
  gContinentManager.AnalyzeContinents(*mMap);
  KDAIAreaStageInputs theInputs;
  theInputs.mPlayerCount = 8;
  gContinentManager.AnalyzeAreas(*mMap, theInputs);
  KDUnitClass* theWalker = MakeFighter(301, 2, 0);
  theWalker->mTerrainPassable.fill(1);
  std::vector<KDComplexUnit*> theMembers;
  for (int32_t i = 0; i < 6; ++i) theMembers.push_back(MakePlaced(theWalker, 14 + i, 16));
  // Alone, the diagonal of the path area under the unit.
  const uint32_t theAlone = KDUGExplore::GetSearchLimit(*theMembers[0]);
  // If the lone limit happened to be 30 as well, the cases below could not tell the two rules
  // apart.
  EXPECT_NE(theAlone, 30u);
  KDActiveGroup theGroup(mOwner);
  const struct {
    size_t mMembers;
    uint32_t mLimit;
  } theCases[] = {{4, theAlone}, {5, 30u}, {6, 30u}};
  // The group only grows from case to case, so the member counts have to be in rising order. Four
  // members still use the path area; the fifth brings the limit to 30.
  for (const auto& c : theCases) {
    while (theGroup.GetMemberCount() < c.mMembers) theGroup.AddMember(theMembers[theGroup.GetMemberCount()]);
    EXPECT_EQ(KDUGExplore::GetSearchLimit(*theMembers[0]), c.mLimit) << c.mMembers << " members";
  }
  for (KDComplexUnit* theMember : theMembers) theGroup.RemoveMember(theMember);
  gContinentManager.ClearAll();
}

TEST_F(KDUGExploreTest, RecordsRoundTrip) {
  KDComplexUnit* theUnit = MakePlaced(mScout, 16, 16);
  KDUGExplore theGoal(1);
  // One step fills the bad tiles, so the record has a list of some length to carry.
  theGoal.Explore(*theUnit);
  FSMemoryFile theFile;
  ASSERT_EQ(theGoal.Persist(2, 25, theFile), keseOK);
  // Each bad tile takes 8 bytes after a count of 4, so the record is 36 bytes plus 8 for each
  // tile.
  EXPECT_EQ(theFile.GetLength(), 18u + 4u + 8u * theGoal.mBadTiles.GetCount() + 8u + 1u + 1u + 4u);
  theFile.Rewind();
  std::unique_ptr<KDUnitGoal> theRead = KDCreateUnitGoalByType(kkdugtExplore);
  ASSERT_EQ(theRead->Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(theFile.GetPosition(), theFile.GetLength());
  EXPECT_EQ(theRead->GetChecksumValue(), theGoal.GetChecksumValue());
  EXPECT_TRUE(dynamic_cast<const KDUGExplore&>(*theRead).mBadTiles == theGoal.mBadTiles);
  // Even a faithful copy with the same checksum is not equivalent, so two explore orders are not
  // taken for one and the same.
  EXPECT_FALSE(theRead->IsEquivalent(theUnit, theUnit, &theGoal));
}

}  // namespace
