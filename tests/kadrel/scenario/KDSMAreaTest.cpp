// Scenario areas on a small map: rectangle tiles and their rounding, the
// four set operators, inert and looping links, renumbering, the tile-list
// cache, the built-in areas, the towns over a tile, the centroid and the
// record.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIRectangleArea.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/world/KDWorld.h"

namespace {

using Tiles = std::vector<U2DPoint>;

// Checks scenario areas through the tile lists, hit tests and centres they give on a small map.
// The fixture installs a fresh scenario manager in the world and fixes the game clock. Tests
// append areas, then name and link them by their index in the manager's list; 0 and 1 belong to
// the built-in areas, so a link of 0 can stand for none. TilesOf reads through the area's timed
// cache, so a test that writes fields after a read must move the clock or force a recompute to see
// the change.
class KDSMAreaTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(16);
    mManager = new KDScenarioManager();
    // The world's slot takes ownership here; mManager is only a borrowed pointer and must not be
    // deleted by a test.
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset(mManager);
    // A fixed start makes list ages exact: a clock of 13000 later means an age of 3000.
    gSimulationSeam.mGameTime = 10000;
  }
  void TearDown() override {
    // Destroys the manager and its areas while the base fixture's map and units still exist, the
    // reverse of the order in SetUp.
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
    KDUnitMapFixture::TearDown();
  }
  /// Appends a rectangle area over x in [x0, x1], y in [y0, y1]; its index.
  int32_t AddBox(float inX0, float inY0, float inX1, float inY1) {
    auto theArea = std::make_unique<KDSMArea>();
    // KDSMRectangle is ordered top, left, right, bottom, with the larger y as top. AddBox(2, 2, 4,
    // 3) therefore passes {3, 2, 4, 2}.
    theArea->SetRectangle(KDSMRectangle{inY1, inX0, inX1, inY0});
    mManager->mAreas.push_back(std::move(theArea));
    return static_cast<int32_t>(mManager->mAreas.size()) - 1;
  }
  // The index is not checked, so it must come from AddBox or be a built-in one. The areas are held
  // by pointer, so a reference stays good when more are appended.
  KDSMArea& Area(int32_t inIndex) { return *mManager->mAreas[static_cast<size_t>(inIndex)]; }
  Tiles TilesOf(int32_t inIndex) {
    Tiles theTiles;
    Area(inIndex).GetTiles(theTiles);
    return theTiles;
  }
  KDScenarioManager* mManager = nullptr;
};

// 3.4 rounds to 3, 5.6 to 6 and both y bounds of 1.5 to 2, so a rectangle with no height still
// yields one row, and row 1 is outside it. A rectangle without a link lists x ascending, unlike
// the combined lists further down.
TEST_F(KDSMAreaTest, RectangleBoundsRoundHalfUp) {
  const int32_t a = AddBox(3.4f, 1.5f, 5.6f, 1.5f);
  EXPECT_EQ(TilesOf(a), (Tiles{{3, 2}, {4, 2}, {5, 2}, {6, 2}}));
  EXPECT_TRUE(Area(a).ContainsTile({4, 1}) == false);
  EXPECT_TRUE(Area(a).ContainsPoint(4.0f, 1.5f));
}

TEST_F(KDSMAreaTest, HugeRectangleWalksOnlyTheMap) {
  // Close to the largest float and far outside int32_t, where a plain conversion is undefined;
  // even the width, 6.0e38, overflows to infinity. The bounds must be limited to the map before
  // they become tile numbers.
  const float theHuge = 3.0e38f;
  const int32_t a = AddBox(-theHuge, -theHuge, theHuge, theHuge);
  const Tiles theTiles = TilesOf(a);
  size_t theMapTiles = 0;
  for (int32_t x = 0; x < mMap->GetTilesPerSide(); ++x) {
    // Positions inside the square may have no tile, so the expected number is counted rather than
    // taken as the side squared.
    for (int32_t y = 0; y < mMap->GetTilesPerSide(); ++y) theMapTiles += mMap->GetTile(x, y) != nullptr ? 1 : 0;
  }
  EXPECT_EQ(theTiles.size(), theMapTiles);
  // A rectangle wholly beyond the map gives an empty list, not the nearest edge tile.
  EXPECT_TRUE(TilesOf(AddBox(theHuge, theHuge, theHuge, theHuge)).empty());
  U2DPoint theCenter;
  // The expected centre is the midpoint of the symmetric bounds. Map tiles start at 0, so their
  // mean would lie further in.
  Area(a).GetCenterTile(theCenter);
  EXPECT_EQ(theCenter, (U2DPoint{0, 0}));
}

// One operator with the exact list it must give; the comparison covers order as well as content.
struct OperatorCase {
  int32_t mOperator;
  Tiles mTiles;  ///< y ascending, x descending
};

class KDSMAreaOperators : public KDSMAreaTest, public ::testing::WithParamInterface<OperatorCase> {};

TEST_P(KDSMAreaOperators, CombineSortedTileLists) {
  // A: x 2..4, y 2..3. B: x 3..5, y 3..4.
  const int32_t a = AddBox(2, 2, 4, 3);
  const int32_t b = AddBox(3, 3, 5, 4);
  // The operator belongs to the area that holds the link and reads as A operator B, so the
  // difference is A without B.
  Area(a).mOperator = GetParam().mOperator;
  Area(a).SetLinkedArea(b);
  EXPECT_EQ(TilesOf(a), GetParam().mTiles);
  // Hit tests evaluate the link too: each listed tile must pass, and a tile in neither box must
  // fail.
  for (const U2DPoint& theTile : TilesOf(a)) EXPECT_TRUE(Area(a).ContainsTile(theTile)) << theTile.mX << "," << theTile.mY;
  EXPECT_FALSE(Area(a).ContainsTile({9, 9}));
}

// A and B have six tiles each and share (3, 3) and (4, 3). That gives 10 tiles for the union, 2
// for the intersection, 4 for the difference and 8 for the symmetric difference.
INSTANTIATE_TEST_SUITE_P(
    Operators, KDSMAreaOperators,
    ::testing::Values(
        OperatorCase{KDSMArea::kUnion, {{4, 2}, {3, 2}, {2, 2}, {5, 3}, {4, 3}, {3, 3}, {2, 3}, {5, 4}, {4, 4}, {3, 4}}},
        OperatorCase{KDSMArea::kIntersection, {{4, 3}, {3, 3}}},
        OperatorCase{KDSMArea::kDifference, {{4, 2}, {3, 2}, {2, 2}, {2, 3}}},
        OperatorCase{KDSMArea::kSymmetricDifference, {{4, 2}, {3, 2}, {2, 2}, {5, 3}, {2, 3}, {5, 4}, {4, 4}, {3, 4}}}));

TEST_F(KDSMAreaTest, LinksToItselfAndTheBuiltInAreasAreInert) {
  const int32_t a = AddBox(2, 2, 3, 2);
  const Tiles theOwn = TilesOf(a);
  for (const int32_t theLink : {a, 0, 1}) {
    // Intersection makes an active link to a built-in area visible: combining with an area that
    // lists none of these tiles would empty the result.
    Area(a).mOperator = KDSMArea::kIntersection;
    Area(a).mLinkedArea = theLink;
    // The link was written straight to the field, so the list cached for theOwn would still be
    // returned. Without this line the comparison would pass whatever the link did.
    Area(a).mLastTileTime = KDSMArea::kRecompute;
    EXPECT_EQ(TilesOf(a), theOwn) << theLink;
    EXPECT_TRUE(Area(a).ContainsTile({2, 2})) << theLink;
  }
}

// A refused link is seen as mLinkedArea still being 0, its value before the call.
TEST_F(KDSMAreaTest, SetterRefusesCycles) {
  const int32_t a = AddBox(0, 0, 1, 1);
  const int32_t b = AddBox(1, 1, 2, 2);
  const int32_t c = AddBox(2, 2, 3, 3);
  Area(b).SetLinkedArea(a);
  EXPECT_EQ(Area(b).mLinkedArea, a);
  Area(a).SetLinkedArea(b);
  EXPECT_EQ(Area(a).mLinkedArea, 0);
  // Builds the chain c to b to a, so linking a to c would close a loop of three; the check has to
  // follow the whole chain, not just the next area.
  Area(c).SetLinkedArea(b);
  Area(a).SetLinkedArea(c);
  EXPECT_EQ(Area(a).mLinkedArea, 0);
  // A loop that does not pass through the area (read from a file) ends the
  // walk too.
  Area(a).mLinkedArea = b;
  Area(b).mLinkedArea = a;
  // The walk from a goes to b and back to a without ever meeting c, so looking for c alone would
  // never stop it.
  Area(c).SetLinkedArea(a);
  EXPECT_EQ(Area(c).mLinkedArea, 0);
}

TEST_F(KDSMAreaTest, LoopFromAFileAnswersWithoutRecursing) {
  const int32_t a = AddBox(0, 0, 1, 0);
  const int32_t b = AddBox(1, 0, 2, 0);
  // The fields are set directly because SetLinkedArea would refuse the second link.
  Area(a).mOperator = Area(b).mOperator = KDSMArea::kUnion;
  Area(a).mLinkedArea = b;
  Area(b).mLinkedArea = a;
  // A's union with B, whose link back to A counts as none.
  EXPECT_EQ(TilesOf(a), (Tiles{{2, 0}, {1, 0}, {0, 0}}));
  EXPECT_TRUE(Area(a).ContainsTile({2, 0}));
  // Starting from B the roles swap: (0, 0) is A's tile, reached through B's link, and A's link
  // back to B is the one ignored.
  EXPECT_TRUE(Area(b).ContainsTile({0, 0}));
  U2DPoint theCenter;
  Area(a).GetCenterTile(theCenter);
  EXPECT_EQ(theCenter, (U2DPoint{1, 0}));
}

// An mB of -1 means that the area at mA was deleted; otherwise mA and mB changed places.
struct MoveCase {
  int32_t mLink, mA, mB, mAfter;
};
class KDSMAreaMoves : public ::testing::TestWithParam<MoveCase> {};
TEST_P(KDSMAreaMoves, RenumberTheLink) {
  KDSMArea theArea;
  theArea.mLinkedArea = GetParam().mLink;
  theArea.MoveIndex(GetParam().mA, GetParam().mB);
  EXPECT_EQ(theArea.mLinkedArea, GetParam().mAfter);
}
// Deleting 3 clears a link to 3, moves 5 down to 4 and leaves 2 alone. Swapping 4 and 5 exchanges
// links to those two and leaves 6 alone.
INSTANTIATE_TEST_SUITE_P(DeleteAndSwap, KDSMAreaMoves,
                         ::testing::Values(MoveCase{3, 3, -1, 0}, MoveCase{5, 3, -1, 4}, MoveCase{2, 3, -1, 2},
                                           MoveCase{4, 4, 5, 5}, MoveCase{5, 4, 5, 4}, MoveCase{6, 4, 5, 6}));

TEST_F(KDSMAreaTest, TileListIsKeptForThreeSecondsOfGameClock) {
  const int32_t a = AddBox(1, 1, 1, 1);
  EXPECT_EQ(TilesOf(a), (Tiles{{1, 1}}));
  // The kind's inputs change behind the cache's back.
  Area(a).mRectangle = KDSMRectangle{2, 2, 2, 2};
  // The list was made at 10000, so its age is exactly 3000 and it is still valid; at 13001 it is
  // one past the limit and is rebuilt.
  gSimulationSeam.mGameTime = 13000;
  EXPECT_EQ(TilesOf(a), (Tiles{{1, 1}}));
  gSimulationSeam.mGameTime = 13001;
  EXPECT_EQ(TilesOf(a), (Tiles{{2, 2}}));
  // The clock stays at 13001, so only this call can bring the new list. The rectangle changes
  // after it, which shows that invalidating marks the list for the next read and does not rebuild
  // it at once.
  mManager->InvalidateAreaTiles();
  Area(a).mRectangle = KDSMRectangle{3, 3, 3, 3};
  EXPECT_EQ(TilesOf(a), (Tiles{{3, 3}}));
}

TEST_F(KDSMAreaTest, BuiltInAreasHoldUnitsOffTheMapAndOnTheirTarget) {
  KDUnitClass* theClass = MakeClass(40, 5);
  KDComplexUnit* theCarried = MakeUnit(theClass, 2.0f, 2.0f);
  // Only the tile fields change; the unit's position stays on the map. Area 0 must go by the tile.
  theCarried->mTileX = theCarried->mTileY = KDSMArea::kNoLocation;
  KDComplexUnit* theArrived = MakeUnit(theClass, 4.0f, 5.0f);
  // The target is copied from the unit's own tile, so the two match however MakeUnit turns a
  // position into a tile.
  theArrived->mScenarioTarget = GE2DPoint(static_cast<float>(theArrived->mTileX), static_cast<float>(theArrived->mTileY));
  KDComplexUnit* theWalking = MakeUnit(theClass, 6.0f, 6.0f);
  theWalking->mScenarioTarget = GE2DPoint(1.0f, 1.0f);
  EXPECT_TRUE(Area(0).ContainsUnit(theCarried));
  EXPECT_FALSE(Area(0).ContainsUnit(theArrived));
  EXPECT_TRUE(Area(1).ContainsUnit(theArrived));
  EXPECT_FALSE(Area(1).ContainsUnit(theWalking));
  EXPECT_FALSE(Area(1).ContainsUnit(nullptr));
}

/// Kind 2 over the players' towns: each town a 3 x 3 block of tiles.
class KDSMAreaTowns : public KDSMAreaTest {
 protected:
  void SetUp() override {
    KDSMAreaTest::SetUp();
    mSavedPlayers = gWorld.mNumberOfPlayers;
    // The walk over players then covers indices 0 to 2, which takes in mOwner as player 1 and
    // mEnemy as player 2. The count is global, so TearDown puts it back.
    gWorld.mNumberOfPlayers = 3;
  }
  void TearDown() override {
    // The tests allocate the towns and the players hold raw pointers in two containers. Both are
    // cleared so no dangling pointer is left when the base fixture takes the players down.
    for (KDPlayer* thePlayer : {mOwner, mEnemy}) {
      for (KDTown* theTown : thePlayer->mTowns) delete theTown;
      thePlayer->mTowns.clear();
      thePlayer->mTownsByID.clear();
    }
    gWorld.mNumberOfPlayers = mSavedPlayers;
    KDSMAreaTest::TearDown();
  }
  // inX, inY is the low corner: a town at (6, 6) covers 6 to 8 on both axes. The player needs it
  // in both the list and the ID map, so IDs must be unique per player.
  KDTown* AddTown(KDPlayer& ioPlayer, int32_t inID, int32_t inX, int32_t inY) {
    auto* theTown = new KDTown(&ioPlayer, inID);
    for (int32_t dx = 0; dx < 3; ++dx) {
      for (int32_t dy = 0; dy < 3; ++dy) theTown->AddPoint(U2DPoint{inX + dx, inY + dy});
    }
    ioPlayer.mTowns.push_back(theTown);
    ioPlayer.mTownsByID[inID] = theTown;
    return theTown;
  }
  int32_t AddTownsArea(int32_t inX, int32_t inY) {
    auto theArea = std::make_unique<KDSMArea>();
    theArea->mKind = KDSMArea::kTowns;
    theArea->SetReferenceTile(inX, inY);
    mManager->mAreas.push_back(std::move(theArea));
    return static_cast<int32_t>(mManager->mAreas.size()) - 1;
  }
  // Takes the town's own tile order, so expected lists do not have to assume one.
  static Tiles TownTiles(const KDTown& inTown) {
    Tiles theTiles;
    inTown.AppendTiles(theTiles);
    return theTiles;
  }
  uint32_t mSavedPlayers = 0;
};

TEST_F(KDSMAreaTowns, WithoutATownTheReferenceTileStandsForTheArea) {
  AddTown(*mOwner, 1, 2, 2);  // covers tiles, but not the reference
  const int32_t a = AddTownsArea(7, 8);
  // The hit test and the list differ here on purpose: no town covers (7, 8), so it is not
  // contained, yet the list falls back to that one tile.
  EXPECT_FALSE(Area(a).ContainsTile({7, 8}));
  EXPECT_FALSE(Area(a).ContainsTile({3, 3}));
  EXPECT_EQ(TilesOf(a), (Tiles{{7, 8}}));
  U2DPoint theCenter;
  Area(a).GetCenterTile(theCenter);
  EXPECT_EQ(theCenter, (U2DPoint{7, 8}));
}

TEST_F(KDSMAreaTowns, TheTownsOverTheReferenceTileMakeTheArea) {
  // This town covers 6 to 8 and theOther 7 to 9, so both lie over the reference (7, 7).
  KDTown* const theOwn = AddTown(*mOwner, 1, 6, 6);
  AddTown(*mOwner, 2, 1, 1);  // elsewhere: not part of the area
  KDTown* const theOther = AddTown(*mEnemy, 3, 7, 7);
  const int32_t a = AddTownsArea(7, 7);
  // Either town's tiles, nothing of the third.
  EXPECT_TRUE(Area(a).ContainsTile({6, 6}));
  EXPECT_TRUE(Area(a).ContainsTile({9, 9}));
  // The point counts as tile (9, 9). Rounding half up, as rectangle bounds do, would give x = 10,
  // outside the town.
  EXPECT_TRUE(Area(a).ContainsPoint(9.5f, 9.25f));
  EXPECT_FALSE(Area(a).ContainsTile({2, 2}));
  EXPECT_FALSE(Area(a).ContainsTile({12, 3}));
  // Collected from the last player down (player 2's town first), listed
  // from the last collected: player 1's tiles, then player 2's.
  Tiles theExpected = TownTiles(*theOwn);
  const Tiles theSecond = TownTiles(*theOther);
  // The lists are simply joined; tiles that both towns cover are not merged.
  theExpected.insert(theExpected.end(), theSecond.begin(), theSecond.end());
  EXPECT_EQ(TilesOf(a), theExpected);
  // The centre of the first town of the walk.
  U2DPoint theCenter;
  Area(a).GetCenterTile(theCenter);
  EXPECT_EQ(theCenter, theOther->GetCentrePoint());
  // Guards the check above: with equal centres it could not tell which town was chosen.
  EXPECT_NE(theOther->GetCentrePoint(), theOwn->GetCentrePoint());
  // The list follows a lost town only once the cache has aged.
  for (KDTown*& theTown : mEnemy->mTowns) delete theTown;
  // Emptying both containers also keeps TearDown from deleting the same town twice.
  mEnemy->mTowns.clear();
  mEnemy->mTownsByID.clear();
  // The hit test asks the towns as they are now, while the list still shows the lost town until
  // its lifetime has passed.
  EXPECT_FALSE(Area(a).ContainsTile({9, 9}));
  EXPECT_EQ(TilesOf(a), theExpected);
  gSimulationSeam.mGameTime += KDSMArea::kTileListLifetime + 1;
  EXPECT_EQ(TilesOf(a), TownTiles(*theOwn));
}

TEST_F(KDSMAreaTowns, OnlyNatureLeftMeansTheReferenceTileIsTheCentre) {
  AddTown(*mOwner, 1, 6, 6);
  // Leaves only player 0 in the walk, so mOwner's town is not considered although it covers the
  // reference tile.
  gWorld.mNumberOfPlayers = 1;
  const int32_t a = AddTownsArea(7, 7);
  U2DPoint theCenter;
  Area(a).GetCenterTile(theCenter);
  EXPECT_EQ(theCenter, (U2DPoint{7, 7}));
}

TEST_F(KDSMAreaTest, PlainRectanglesBecomeComputerAreasThatKeepTheirIndex) {
  const int32_t theFirst = AddBox(2, 2, 5, 6);
  const int32_t theContinent = AddBox(7, 7, 9, 9);
  // It keeps its rectangle of 7 to 9, so only its kind can rule it out.
  Area(theContinent).mKind = KDSMArea::kContinent;
  const int32_t theFlat = AddBox(3, 10, 8, 10);  // no height
  const int32_t theSecond = AddBox(9, 1, 13, 4);
  gWorld.AnalyzeMap();
  gWorld.AnalyzeMapAreas();
  const std::vector<KDAIRectangleArea*>& theAreas = gContinentManager.GetRectangleAreas();
  // Slot 0 stays empty; the list is walked from its end.
  ASSERT_EQ(theAreas.size(), 3u);
  ASSERT_NE(theAreas[1], nullptr);
  ASSERT_NE(theAreas[2], nullptr);
  // The source value is the area's index in the scenario list, so it survives although the
  // computer areas are numbered in reverse and leave some out.
  EXPECT_EQ(theAreas[1]->GetSourceValue(), theSecond);
  EXPECT_EQ(theAreas[2]->GetSourceValue(), theFirst);
  for (const int32_t theLeftOut : {0, 1, theContinent, theFlat}) {
    for (size_t i = 1; i < theAreas.size(); ++i) EXPECT_NE(theAreas[i]->GetSourceValue(), theLeftOut);
  }
  // Each is found by its serial, which no other analysed area holds.
  for (size_t i = 1; i < theAreas.size(); ++i) {
    EXPECT_EQ(gContinentManager.FindArea(theAreas[i]->GetSerial()), theAreas[i]) << i;
  }
  EXPECT_EQ(gContinentManager.GetRectangleAreaAtPoint({3, 5}), theAreas[2]);
  EXPECT_EQ(gContinentManager.GetRectangleAreaAtPoint({11, 2}), theAreas[1]);
  // (8, 8) lies only in the continent area, which was left out, so there is nothing to find.
  EXPECT_EQ(gContinentManager.GetRectangleAreaAtPoint({8, 8}), nullptr);
  // The continent manager is global; clearing it keeps these areas from reaching later tests.
  gContinentManager.ClearAll();
}

TEST_F(KDSMAreaTest, OnlyPlainRectanglesAreComputerAreas) {
  struct Case {
    const char* mName;
    int32_t mX;
    int32_t mY;
    int32_t mKind;
    bool mExcluded;
  };
  // The built-in areas are plain rectangles by kind and are told apart by their reference tile,
  // while (0, 0) is an ordinary reference. The other kinds are excluded whatever the tile.
  const Case theCases[] = {
      {"off-map built-in", KDSMArea::kNoLocation, KDSMArea::kNoLocation, KDSMArea::kRectangle, true},
      {"arrival built-in", -1, -1, KDSMArea::kRectangle, true},
      {"rectangle", 0, 0, KDSMArea::kRectangle, false},
      {"continent", 4, 4, KDSMArea::kContinent, true},
      {"towns", 4, 4, KDSMArea::kTowns, true},
  };
  for (const Case& c : theCases) {
    KDSMArea theArea(UWideString("a"), c.mX, c.mY);
    theArea.mKind = c.mKind;
    EXPECT_EQ(theArea.IsExcludedFromComputerAreas(), c.mExcluded) << c.mName;
  }
}

// The flag turns snapping on. The mean of (0, 0) and (2, 0) is (1, 0), returned as it is without
// snapping; with it, both points are 1 away and the first in the list wins. An empty list gives
// (0, 0).
TEST(KDSMCentroid, MeanSnapsToTheNearestListedPointTiesToTheEarlier) {
  EXPECT_EQ(KDComputeSnappedCentroid({}, true), (U2DPoint{0, 0}));
  EXPECT_EQ(KDComputeSnappedCentroid({{0, 0}, {2, 0}}, false), (U2DPoint{1, 0}));
  EXPECT_EQ(KDComputeSnappedCentroid({{0, 0}, {2, 0}}, true), (U2DPoint{0, 0}));
  EXPECT_EQ(KDComputeSnappedCentroid({{2, 0}, {0, 0}}, true), (U2DPoint{2, 0}));
  EXPECT_EQ(KDComputeSnappedCentroid({{0, 0}, {1, 0}, {2, 0}}, true), (U2DPoint{1, 0}));
}

TEST(KDSMAreaRecord, RoundTripsAndRefusesNonFiniteValues) {
  KDSMArea theArea(UWideString("a"), 3, -4);
  theArea.mDescription = UWideString("d");
  // These values are exact in binary, so they can be compared for equality after the round trip.
  // The call also sets mHasRectangle, which is checked at the end.
  theArea.SetRectangle(KDSMRectangle{4.5f, 1.25f, 3.0f, -2.0f});
  theArea.mKind = KDSMArea::kContinent;
  theArea.mSerial = 9;
  theArea.mOperator = KDSMArea::kDifference;
  theArea.mLinkedArea = 5;
  FSMemoryFile theFile;
  ASSERT_EQ(theArea.Persist(2, 25, theFile), keseOK);
  // Writing leaves the position at the end of the record, so it must go back before reading.
  theFile.SetPosition(0);
  KDSMArea theCopy;
  ASSERT_EQ(theCopy.Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(theCopy.mName, theArea.mName);
  EXPECT_EQ(theCopy.mDescription, theArea.mDescription);
  EXPECT_EQ(theCopy.mReferenceX, 3);
  EXPECT_EQ(theCopy.mReferenceY, -4);
  EXPECT_EQ(theCopy.mRectangle.mTop, 4.5f);
  EXPECT_EQ(theCopy.mRectangle.mBottom, -2.0f);
  EXPECT_EQ(theCopy.mKind, KDSMArea::kContinent);
  EXPECT_EQ(theCopy.mSerial, 9);
  EXPECT_EQ(theCopy.mOperator, KDSMArea::kDifference);
  EXPECT_EQ(theCopy.mLinkedArea, 5);
  EXPECT_EQ(theCopy.mHasRectangle, 1);

  for (const float theBad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    KDSMArea theDamaged;
    // Persist writes the bad value without complaint; the refusal has to come from Restore, for
    // NaN and infinity alike.
    theDamaged.mRectangle.mLeft = theBad;
    FSMemoryFile theBadFile;
    ASSERT_EQ(theDamaged.Persist(2, 25, theBadFile), keseOK);
    theBadFile.SetPosition(0);
    KDSMArea theRead;
    EXPECT_NE(theRead.Restore(2, 25, theBadFile), keseOK);
  }
}

}  // namespace
