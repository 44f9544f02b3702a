// The computer player's resource centres on a small map: the sites of the
// nature player gathered into centres, the expand marks and the growing
// expansion distance, fish on water maps; and the home point the unit lists
// write.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPResourceCenter.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/player/KDInfluenceTable.h"
#include "tests/kadrel/units/KDUnitMapFixture.h"

namespace {

class KDCPCentres : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(64, 4);
    mNature = new KDPlayer(0);
    // The fixture owns both players. TearDown takes them out of the world's slots before it
    // deletes them, so the world never holds a pointer to a deleted player.
    mComputer = new KDComputerPlayer(UWideString("computer"), 3);
    gWorld.mPlayers[0] = mNature;
    gWorld.mPlayers[3] = mComputer;
    gWorld.mNumberOfPlayers = 4;
    // The tests put sites that belong together within 4 tiles of each other and all others at
    // least 10 tiles apart, so this limit never decides a close case.
    mComputer->mResourceToDropoffMaximumDistance = 4;
  }
  void TearDown() override {
    gWorld.mPlayers[0] = nullptr;
    gWorld.mPlayers[3] = nullptr;
    gWorld.mNumberOfPlayers = 0;
    delete mComputer;
    delete mNature;
    KDUnitMapFixture::TearDown();
  }
  /// A resource unit of the nature player at the tile.
  KDComplexUnit* Site(int32_t inClassID, int32_t inResourceType, int32_t inX, int32_t inY) {
    KDUnitClass* theClass = nullptr;
    // Looks for a class made earlier with the same id, so that two sites of class 900 share one
    // class; the loop does not stop early, and the last match wins.
    for (KDUnitClass* c : mClasses) theClass = c->mClassID == inClassID ? c : theClass;
    if (theClass == nullptr) theClass = MakeClass(inClassID, 0);
    theClass->mResourceType = inResourceType;
    KDComplexUnit* const theUnit = MakeUnit(theClass, static_cast<float>(inX), static_cast<float>(inY), mNature);
    // A site needs something left in it to count as a resource; the amount itself plays no part in
    // these tests.
    theUnit->mResourceAmount = 100;
    mNature->AddUnit(theUnit, false);
    // The height is copied into the model's translation row by hand, so that the matrix and the
    // position agree before the unit is placed.
    theUnit->mModelTransformation(3, 2) = theUnit->mPosition.z;
    Place(theUnit);
    return theUnit;
  }
  KDCPBuildManager& B() { return mComputer->GetBuildManager(); }
  std::vector<int32_t> Marks() const {
    std::vector<int32_t> theMarks;
    for (const auto& c : mComputer->mResourceCenters) theMarks.push_back(c->mExpand);
    return theMarks;
  }
  /// Gold, stone, food (class 55) and gold again, 10 tiles apart along y 2.
  void FourSites() {
    // The arguments are class, resource kind, x and y; kind 5 is gold, 4 stone and 2 food. From
    // the usual home point (2, 2) the sites lie 10, 20, 30 and 40 tiles away.
    Site(900, 5, 12, 2);
    Site(901, 4, 22, 2);
    Site(55, 2, 32, 2);
    Site(900, 5, 42, 2);
  }

  KDPlayer* mNature = nullptr;
  KDComputerPlayer* mComputer = nullptr;
};

TEST_F(KDCPCentres, WithoutAHomePointOnlyTheExpansionDistanceGrows) {
  FourSites();
  mComputer->mExpansionAmount = 7;
  mComputer->mNextExpansionDistance = 20;
  mComputer->BuildResourceCenters();
  mComputer->RefreshResourceCenters();
  EXPECT_TRUE(mComputer->mResourceCenters.empty());
  // Without a home point there is no centre to mark, but the step is still added: 20 + 7 = 27.
  mComputer->CheckExpansion();
  EXPECT_EQ(mComputer->mNextExpansionDistance, 27);
}

TEST_F(KDCPCentres, OneCentrePerKindIsMarkedAndMarkingThenStops) {
  FourSites();
  B().SetStartingPosition(2, 2);
  mComputer->BuildResourceCenters();
  ASSERT_EQ(mComputer->mResourceCenters.size(), 4u);
  // Gold, stone and food are each marked at their nearest centre. The fourth centre is gold again,
  // a kind already covered, so it stays unmarked.
  EXPECT_EQ(Marks(), (std::vector<int32_t>{1, 1, 1, 0}));
  // Nearest first; the distance reaches the last marked centre (no human
  // player: nothing is added to it).
  const U2DPoint theThird = mComputer->mResourceCenters[2]->GetLocation();
  EXPECT_TRUE(mComputer->mResourceCenters[2]->HoldsResourceKind(2));
  // The expected value is taken from the centre's own location, not from the site's tile, and the
  // cast drops the fraction of the root.
  const int32_t theDistance =
      static_cast<int32_t>(std::sqrt(static_cast<float>(KDCPSquaredDistance(theThird, {2, 2}))));
  EXPECT_EQ(mComputer->mNextExpansionDistance, theDistance);
  EXPECT_EQ(mComputer->mExpansionAmount, 0);
}

TEST_F(KDCPCentres, NearbySitesJoinOneCentre) {
  Site(900, 5, 12, 2);
  // One tile across and two down give a squared distance of 5, well within 4 tiles (16), so this
  // site joins the first one; the stone at (30, 30) is far from both.
  Site(900, 5, 13, 4);
  Site(901, 4, 30, 30);
  B().SetStartingPosition(2, 2);
  mComputer->BuildResourceCenters();
  ASSERT_EQ(mComputer->mResourceCenters.size(), 2u);
  std::vector<KDUnit*> theSites;
  mComputer->mResourceCenters[0]->GetSites(theSites);
  EXPECT_EQ(theSites.size(), 2u);
  // The lookup from a site must lead back to the centre that lists it, also for the site that
  // joined second.
  EXPECT_EQ(mComputer->FindResourceCenterOfSite(theSites[1]), mComputer->mResourceCenters[0].get());
}

TEST_F(KDCPCentres, ARefreshMarksCentresBeforeTheFirstMarkedAndBetweenTwoMarked) {
  FourSites();
  B().SetStartingPosition(2, 2);
  mComputer->BuildResourceCenters();
  // Centre 0 stands before the first marked one and centre 2 between two marked ones, so both gaps
  // are filled. The new centre lies behind the last mark and stays 0.
  const std::vector<int32_t> thePattern{0, 1, 0, 1};
  for (size_t i = 0; i < thePattern.size(); ++i) mComputer->mResourceCenters[i]->mExpand = static_cast<uint8_t>(thePattern[i]);
  // A new site far out makes a new, unmarked centre at the end.
  Site(901, 4, 60, 60);
  mComputer->RefreshResourceCenters();
  EXPECT_EQ(Marks(), (std::vector<int32_t>{1, 1, 1, 1, 0}));
}

TEST_F(KDCPCentres, ExpansionMarksCentresWithinTheDistanceAndStopsAtTheFirstBeyond) {
  FourSites();
  B().SetStartingPosition(2, 2);
  mComputer->BuildResourceCenters();
  // The marks now read 0, 1, 1, 0. A distance of 15 reaches the first centre at about 10 tiles but
  // not the second at about 20, where the walk ends; marks already set farther out are left alone.
  mComputer->mResourceCenters[0]->mExpand = 0;
  mComputer->mExpansionAmount = 5;
  mComputer->mNextExpansionDistance = 15;
  mComputer->CheckExpansion();
  EXPECT_EQ(Marks(), (std::vector<int32_t>{1, 1, 1, 0}));
  // The step is added after the marking: 15 + 5 = 20.
  EXPECT_EQ(mComputer->mNextExpansionDistance, 20);
  // 60 tiles take in the fourth centre too, about 40 tiles from home.
  mComputer->mNextExpansionDistance = 60;
  mComputer->CheckExpansion();
  EXPECT_EQ(Marks(), (std::vector<int32_t>{1, 1, 1, 1}));
}

// A game starts with centres built; a loaded one brings its centres and
// its expansion step, which are brought up to date and kept.
TEST_F(KDCPCentres, PreparingForAGameBuildsCentresOnlyWhereThereAreNone) {
  FourSites();
  B().SetStartingPosition(2, 2);
  mComputer->PrepareForGame();
  ASSERT_EQ(mComputer->mResourceCenters.size(), 4u);
  // A fresh build leaves the step at 0 on a map without a human player, so a 9 that survives the
  // second call shows that the centres were refreshed and not built anew.
  mComputer->mExpansionAmount = 9;
  Site(901, 4, 60, 60);
  mComputer->PrepareForGame();
  ASSERT_EQ(mComputer->mResourceCenters.size(), 5u);
  for (const auto& theCentre : mComputer->mResourceCenters) {
    std::vector<KDUnit*> theSites;
    theCentre->GetSites(theSites);
    // The refresh goes over all sites of the nature player again; those already held must not be
    // added a second time, neither to their own centre nor to a new one.
    EXPECT_EQ(theSites.size(), 1u) << "a site is held once";
  }
  EXPECT_EQ(mComputer->mExpansionAmount, 9);
}

// A player that has thought keeps the expansion step its record holds even
// without centres; one that has not builds them as a new game does.
TEST_F(KDCPCentres, APlayerThatHasThoughtIsNotMeasuredAgain) {
  for (const uint8_t theThought : {uint8_t{0}, uint8_t{1}}) {
    // Each round starts without centres, so only the thought flag differs: with 0 the centres are
    // built and the step is measured anew as 0, with 1 the 9 stays.
    mComputer->mResourceCenters.clear();
    mComputer->mInitialTimerSet = theThought;
    mComputer->mExpansionAmount = 9;
    B().SetStartingPosition(2, 2);
    Site(900, 5, 12, 2);
    mComputer->PrepareForGame();
    EXPECT_EQ(mComputer->mExpansionAmount, theThought != 0 ? 9 : 0) << int{theThought};
  }
}

// One row per case: the map kind, the number of fish and the expected favour flag. Ten fish on map
// kind 27003 set the flag, nine do not, and ten on kind 27001 do not either.
struct FishCase {
  const char* mName;
  int32_t mMapKind;
  int32_t mFish;
  uint8_t mFavours;
};
class KDCPFish : public KDCPCentres, public ::testing::WithParamInterface<FishCase> {};
TEST_P(KDCPFish, MoreThanNineFishOnAWaterMapFavourFishing) {
  mComputer->mMapKind = GetParam().mMapKind;
  // The fish stand side by side from x 10 on row 40, each a food unit of class 315.
  for (int32_t i = 0; i < GetParam().mFish; ++i) Site(315, 2, 10 + i, 40);
  B().SetStartingPosition(2, 2);
  mComputer->BuildResourceCenters();
  EXPECT_EQ(mComputer->mFavorFishingOverFarming, GetParam().mFavours);
  // Fish are counted, not made into centres.
  EXPECT_TRUE(mComputer->mResourceCenters.empty());
}
INSTANTIATE_TEST_SUITE_P(Cases, KDCPFish,
                         ::testing::Values(FishCase{"TenOnWater", 27003, 10, 1}, FishCase{"NineOnWater", 27003, 9, 0},
                                           FishCase{"TenOnLand", 27001, 10, 0}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// ------------------------------------------------------------ home point
struct HomeUnit {
  int32_t mClassID;
  // The kind is used only when the class is first made; a later row with the same class id reuses
  // that class and ignores its own kind.
  int32_t mKind;
  int32_t mX;
  int32_t mY;
};
struct HomeCase {
  const char* mName;
  // The order matters: the units are added one after another, and whether a unit is the first of
  // its class depends on the rows before it.
  std::vector<HomeUnit> mUnits;
  U2DPoint mHome;
};
class KDCPHomePoint : public KDCPCentres, public ::testing::WithParamInterface<HomeCase> {};
TEST_P(KDCPHomePoint, TheFirstUnitOfAClassSetsHomeByItsKind) {
  std::vector<KDUnitClass*> theClasses;
  for (const HomeUnit& u : GetParam().mUnits) {
    KDUnitClass* theClass = nullptr;
    for (KDUnitClass* c : mClasses) theClass = c->mClassID == u.mClassID ? c : theClass;
    if (theClass == nullptr) theClass = MakeClass(u.mClassID, u.mKind);
    KDComplexUnit* const theUnit = MakePlaced(theClass, u.mX, u.mY, mComputer);
    // The training manager takes the unit into its lists, and in doing so writes the home point
    // into the build manager, where the test reads it.
    mComputer->mCivilizationManager->mTrainingManager->AddUnit(theUnit);
  }
  EXPECT_EQ(B().GetStartingPosition(), GetParam().mHome);
}
// The first citizen sets home, and a citizen of another class does not move it. The first unit of
// class 755 overrides an existing home, a second one does not. A building of kind 2 with another
// class id leaves the point at (-10000, -10000), while kind 31 sets it.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDCPHomePoint,
    ::testing::Values(HomeCase{"FirstCitizenSetsIt", {{121, 6, 5, 6}}, {5, 6}},
                      HomeCase{"LaterCitizenClassKeepsIt", {{121, 6, 5, 6}, {122, 6, 30, 30}}, {5, 6}},
                      HomeCase{"Class755MovesIt", {{121, 6, 5, 6}, {755, 2, 20, 21}}, {20, 21}},
                      HomeCase{"Second755KeepsIt", {{755, 2, 20, 21}, {755, 2, 40, 41}}, {20, 21}},
                      HomeCase{"OtherBuildingLeavesItUnset", {{130, 2, 8, 8}}, {-10000, -10000}},
                      HomeCase{"Kind31BuildingSetsIt", {{130, 2, 8, 8}, {131, 31, 9, 9}}, {9, 9}}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCPCentres, ResetUnsetsHomeAndTheNextFirstUnitSetsItAgain) {
  KDComplexUnit* const theCitizen = MakePlaced(MakeClass(121, 6), 5, 6, mComputer);
  mComputer->mCivilizationManager->mTrainingManager->AddUnit(theCitizen);
  mComputer->mCivilizationManager->ClearState();
  EXPECT_FALSE(B().HasStartingPosition());
  // ClearState unsets the home point. The training manager's lists are emptied as well, so that
  // the same citizen counts as the first of its class again.
  mComputer->mCivilizationManager->mTrainingManager->Clear();
  mComputer->mCivilizationManager->mTrainingManager->AddUnit(theCitizen);
  EXPECT_EQ(B().GetStartingPosition(), (U2DPoint{5, 6}));
}

// ------------------------------------------------------------ centre record
TEST_F(KDCPCentres, ACentreRecordRoundTripsItsLivingSitesBuildingAndWait) {
  KDComplexUnit* const theGold = Site(900, 5, 12, 2);
  KDComplexUnit* const theStone = Site(901, 4, 13, 3);
  KDCPResourceCenter theCentre(mComputer, theGold);
  theCentre.AddSite(theStone);
  theCentre.SetMainBuilding(theStone);
  theCentre.SetPopulationFlag(true);
  theCentre.mHouseCount = 3;
  gSimulationSeam.mGameTime = 1000;
  // The long suspension lasts 600000, so at 1000 it is set to end at 601000. Saved at 5000, it has
  // 596000 left; loaded at 9000, it ends at 9000 + 596000 = 605000.
  theCentre.Suspend(true);
  gSimulationSeam.mGameTime = 5000;
  FSMemoryFile theFile;
  ASSERT_EQ(theCentre.Persist(2, 25, theFile), keseOK);
  const std::vector<uint8_t> theBytes = theFile.GetBytes();
  gSimulationSeam.mGameTime = 9000;
  // The copy is made without a site, so whatever it holds afterwards comes from the record.
  KDCPResourceCenter theCopy(mComputer);
  FSMemoryFile theIn(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  ASSERT_EQ(theCopy.Restore(2, 25, theIn), keseOK);
  // Restore alone reads ids; the sites and the main building can be compared as units only after
  // this second step.
  ASSERT_EQ(theCopy.RepairPointers(2, 25), keseOK);
  std::vector<KDUnit*> theSites;
  theCopy.GetSites(theSites);
  // The order of the sites is part of what is kept, so the lists are compared element by element.
  EXPECT_EQ(theSites, (std::vector<KDUnit*>{theGold, theStone}));
  EXPECT_EQ(theCopy.GetMainBuilding(), theStone);
  EXPECT_EQ(theCopy.mSuspendedUntil, 605000u) << "the wait left, from the new clock";
  EXPECT_EQ(theCopy.mHouseCount, 3);
  EXPECT_EQ(theCopy.mPopulationFlag, 1);
  EXPECT_TRUE(theCopy.IsSuspended());
}

// One damaged or extreme record per case: the site count written, the wait written, the result of
// the read and, where it succeeds, the end of the suspension.
struct CentreHostileCase {
  const char* mName;
  uint32_t mSiteCount;
  int32_t mWait;
  ESResult mResult;
  uint32_t mSuspendedUntil;
};
class KDCPCentreRecord : public KDCPCentres, public ::testing::WithParamInterface<CentreHostileCase> {};
TEST_P(KDCPCentreRecord, CountsAreBoundedByTheFileAndAWaitByTheLongSuspension) {
  FSMemoryFile theFile;
  ASSERT_EQ(theFile.Write(GetParam().mSiteCount), keseOK);
  // At most two ids are written whatever the count claims. The huge count therefore asks for far
  // more than the rest of the file holds, and the read must refuse it.
  for (uint32_t i = 0; i < std::min(GetParam().mSiteCount, 2u); ++i) ASSERT_EQ(theFile.Write(uint32_t{77}), keseOK);
  ASSERT_EQ(theFile.Write(int32_t{-1}), keseOK);
  ASSERT_EQ(theFile.Write(uint8_t{0}), keseOK);
  ASSERT_EQ(theFile.Write(GetParam().mWait), keseOK);
  ASSERT_EQ(theFile.Write(int32_t{0}), keseOK);
  const std::vector<uint8_t> theBytes = theFile.GetBytes();
  KDCPResourceCenter theCentre(mComputer);
  FSMemoryFile theIn(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  // Only Restore runs, without RepairPointers, so it does not matter that no unit has the id 77. A
  // wait of 900000 is cut to 600000, the length of the long suspension.
  EXPECT_EQ(theCentre.Restore(2, 25, theIn), GetParam().mResult);
  if (GetParam().mResult == keseOK) EXPECT_EQ(theCentre.mSuspendedUntil, GetParam().mSuspendedUntil);
}
INSTANTIATE_TEST_SUITE_P(Cases, KDCPCentreRecord,
                         ::testing::Values(CentreHostileCase{"TwoSites", 2, 1000, keseOK, 1000},
                                           CentreHostileCase{"MoreSitesThanTheFileHolds", 0x0F000002u, 0, keseCorruptData, 0},
                                           CentreHostileCase{"LongWaitIsCut", 0, 900000, keseOK, 600000}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// ------------------------------------------------------------ threat
struct ThreatCase {
  const char* mName;
  // The influence is entered at (20, 20), the very tile that is asked about.
  int32_t mInfluence;  ///< of the nature player at the place
  int32_t mUnitX;      ///< another player's unit there; −1: none
  float mAttackBonus;
  bool mThreatened;
};
class KDCPThreat : public KDCPCentres, public ::testing::WithParamInterface<ThreatCase> {};
TEST_P(KDCPThreat, InfluenceIsAThreatOnlyWithAnArmedUnitOfAnotherPlayerThere) {
  KDInfluenceTable theTable(64, 4);
  theTable.AddUnitInfluence(0, GetParam().mInfluence, 20, 20);
  // The build manager is given a pointer to a table on the stack, so it is unset again before the
  // test ends.
  B().SetInfluenceTable(&theTable);
  if (GetParam().mUnitX >= 0) {
    KDUnitClass* const theClass = MakeClass(140, 1);
    // The class has a base attack of 5 in every case, so the bonus alone decides whether the unit
    // counts as armed: with a bonus of 0 it does not.
    theClass->mBaseAttack = 5;
    KDComplexUnit* const theUnit = MakePlaced(theClass, GetParam().mUnitX, 21, mOwner);
    theUnit->mAttackBonus = GetParam().mAttackBonus;
  }
  // The computer player's own armed unit is never a threat to it.
  KDUnitClass* const theOwnClass = MakeClass(141, 1);
  theOwnClass->mBaseAttack = 5;
  // It stands right on the tile asked about. In the case without another player's unit it is the
  // only armed one there, and the answer must still be no.
  MakePlaced(theOwnClass, 20, 20, mComputer)->mAttackBonus = 5.0f;
  EXPECT_EQ(B().IsTileThreatened({20, 20}), GetParam().mThreatened);
  B().SetInfluenceTable(nullptr);
}
// A threat needs both influence and an armed unit close by. In the last case the unit at x 45 is
// 25 tiles east of the tile, too far to count.
INSTANTIATE_TEST_SUITE_P(Cases, KDCPThreat,
                         ::testing::Values(ThreatCase{"ArmedEnemy", 10, 21, 5.0f, true},
                                           ThreatCase{"InfluenceAlone", 10, -1, 0.0f, false},
                                           ThreatCase{"UnarmedUnit", 10, 21, 0.0f, false},
                                           ThreatCase{"NoInfluence", 0, 21, 5.0f, false},
                                           ThreatCase{"ArmedButFarOff", 10, 45, 5.0f, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// ------------------------------------------------------------ in turn
TEST_F(KDCPCentres, BuildingsInTurnSpreadOverTheActiveCentresAndRestartAfterTheListShrank) {
  KDUnitClass* const theHut = MakeClass(150, 2);
  // The search is given only the class id, so the class must be in the global table; the entry is
  // removed at the end of the test, before the fixture's classes go.
  gUnitClasses[150] = theHut;
  theHut->mTerrainPassable.fill(1);  // it stands on any ground
  Site(900, 5, 12, 12);
  Site(900, 5, 32, 12);
  Site(900, 5, 52, 12);
  B().SetStartingPosition(2, 12);
  mComputer->BuildResourceCenters();
  ASSERT_EQ(mComputer->mResourceCenters.size(), 3u);
  // All three centres hold gold, and building them would not mark a kind twice, so the marks are
  // set by hand to make every centre active.
  for (const auto& c : mComputer->mResourceCenters) c->mExpand = 1;
  std::vector<int32_t> theNear;
  for (int32_t i = 0; i < 4; ++i) {
    U2DPoint thePlace;
    ASSERT_TRUE(B().SearchResourceCentresInTurn(150, thePlace)) << "turn " << i;
    // The places found lie on the home side, west of the sites at x 12, 32 and 52. So x below 12
    // gives 0, 12 to 31 gives 1 and 32 to 51 gives 2; for example, x 29 gives 37 / 20 = 1.
    theNear.push_back((thePlace.mX + 8) / 20);  // which centre's ring it lies in
  }
  EXPECT_EQ(theNear, (std::vector<int32_t>{0, 1, 2, 0}));
  // The fourth search wrapped round to centre 0, so centre 1 is next.
  EXPECT_EQ(B().mResourceCenterIndex, 1);
  // An inactive centre is passed over and the index moves past the one used.
  mComputer->mResourceCenters[1]->mExpand = 0;
  U2DPoint thePlace;
  ASSERT_TRUE(B().SearchResourceCentresInTurn(150, thePlace));
  EXPECT_EQ((thePlace.mX + 8) / 20, 2);
  // The search began at 1, passed over that centre and used 2; the index after 2 wraps to 0 in a
  // list of three.
  EXPECT_EQ(B().mResourceCenterIndex, 0);
  // The list shrinks below the index: the search starts at the first centre.
  B().mResourceCenterIndex = 2;
  mComputer->mResourceCenters.resize(1);
  ASSERT_TRUE(B().SearchResourceCentresInTurn(150, thePlace));
  EXPECT_EQ((thePlace.mX + 8) / 20, 0);
  EXPECT_EQ(B().mResourceCenterIndex, 0);
  gUnitClasses[150] = nullptr;
}

}  // namespace
