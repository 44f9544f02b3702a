// Transports: where a transport and its passengers meet, where ships anchor
// and land their passengers, which tiles a transport may unload on, the load
// range, and a fortress that keeps its garrison without population room.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUCTransport.h"
#include "kadrel/units/KDUGLoadContainer.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "tests/kadrel/ai/KDAIMapFixtures.h"
#include "tests/kadrel/physics/KDTestGameMap.h"
#include "tests/kadrel/units/KDTargetSearchFixture.h"

namespace kdtransport {

// These ids only have to differ from one another within one test. The rock in KDLoadRange takes
// 1165 as well, which works because the boat class with that id is made only in the
// KDUnloadPositionTest fixtures.
constexpr int32_t kTrSoldierClassID = 1160;
constexpr int32_t kTrLandTransportClassID = 1161;
constexpr int32_t kTrShipClassID = 1162;
constexpr int32_t kTrHelicopterClassID = 1163;
constexpr int32_t kTrFortressClassID = 1164;
constexpr int32_t kTrBoatClassID = 1165;

// ------------------------------------------------------------ pure rules

struct MeetingCase {
  const char* mName;
  int32_t mCount;
  float mTransportSpeed, mUnitSpeed;
  // Index into the line of tiles, counted from the transport's end, so it has to stay between 0
  // and mCount - 1.
  int32_t mExpected;
};

class KDTransportMeeting : public ::testing::TestWithParam<MeetingCase> {};

// The expected indices equal the tile count times the transport's share of both speeds, cut to a
// whole number and held at the last tile. Twelve tiles at 3 against 1 give 12 * 3/4 = 9, and
// eleven at equal speeds give 5.5, so 5. A unit with speed 0 would give 10 of 10 tiles, one past
// the end, hence 9. With both speeds 0 there is no share to compute and the answer is the
// transport's own tile, 0.
TEST_P(KDTransportMeeting, StaysOnTheLine) {
  const MeetingCase& c = GetParam();
  EXPECT_EQ(KDUCLandTransport::GetMeetingIndex(c.mCount, c.mTransportSpeed, c.mUnitSpeed), c.mExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, KDTransportMeeting,
    ::testing::Values(MeetingCase{"EqualEven", 10, 2.0f, 2.0f, 5}, MeetingCase{"EqualOdd", 11, 3.0f, 3.0f, 5},
                      MeetingCase{"FasterTransport", 12, 3.0f, 1.0f, 9},
                      MeetingCase{"UnitCannotMove", 10, 2.0f, 0.0f, 9},
                      MeetingCase{"NeitherMoves", 10, 0.0f, 0.0f, 0},
                      MeetingCase{"TransportCannotMove", 10, 0.0f, 2.0f, 0},
                      MeetingCase{"SingleTile", 1, 2.0f, 2.0f, 0}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

struct LineCase {
  const char* mName;
  U2DPoint mStart, mEnd;
  std::vector<U2DPoint> mExpected;
};

class KDTilesAlongLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(KDTilesAlongLine, SamplesEveryStepAndEndsOnTheEnd) {
  const LineCase& c = GetParam();
  // The vector starts with a tile that is on none of the lines, so the comparison fails if the
  // call appends to the caller's list instead of replacing it.
  std::vector<U2DPoint> theTiles{{99, 99}};
  KDGetTilesAlongLine(c.mStart, c.mEnd, 1.0f, theTiles);
  EXPECT_EQ(theTiles, c.mExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, KDTilesAlongLine,
    ::testing::Values(LineCase{"Straight", {2, 5}, {6, 5}, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}},
                      // Samples 1.41 apart: (0,0) (0.7,0.7) (1.4,1.4) (2.1,2.1), then the end.
                      LineCase{"Diagonal", {0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
                      LineCase{"Backwards", {4, 1}, {1, 1}, {{4, 1}, {3, 1}, {2, 1}, {1, 1}}},
                      LineCase{"SameTile", {7, 7}, {7, 7}, {{7, 7}}}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// ------------------------------------------------------------ on a map

class KDTransportTest : public KDUnitMapFixture {
 protected:
  // The classes are made afresh for each test, so a test may change their fields freely without
  // touching the next one. Derived fixtures call this first and then add their own classes or
  // terrain.
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(24);
    mSoldier = MakeClass(kTrSoldierClassID, 5);
    // With size 1 for each soldier and a capacity of 8, eight soldiers fill a land transport or a
    // ship exactly.
    mSoldier->mPassengerSize = 1;
    mSoldier->mMaxVelocity = 2.0f;
    mSoldier->mTerrainPassable.fill(1);
    // Water and cliff are the two terrains closed to the soldier. The shore, region and ring tests
    // depend on this: a soldier can neither cross the lake nor be put down on it.
    mSoldier->mTerrainPassable[kRTSTerrainWater] = 0;
    mSoldier->mTerrainPassable[kRTSTerrainCliff] = 0;
    mLandTransport = MakeClass(kTrLandTransportClassID, 16);
    // Same speed as the soldier, so the two meet halfway unless a test changes one of them.
    mLandTransport->mMaxVelocity = 2.0f;
    mLandTransport->mContainerValues.mPassengerCapacity = 8;
    mShip = MakeClass(kTrShipClassID, 18);
    mShip->mContainerValues.mPassengerCapacity = 8;
    mShip->mTerrainPassable[kRTSTerrainWater] = 1;
    // The load range tests measure against this value. With 5 here, a ship 3 tiles from the
    // soldier is in range and one 7 tiles away is not.
    mShip->mRecordWord944 = 5.0f;
    mShip->mRecordFloat948 = 4.0f;
  }
  void TearDown() override {
    // Passengers come off and goals are cleared while all the units still exist, before the world
    // releases them. The inner loop takes the last passenger until the list is empty, because
    // RemovePassenger shrinks the very list it works on and a plain iteration over it would break.
    for (KDComplexUnit* theUnit : mUnits) {
      while (!theUnit->mPassengers.empty()) theUnit->RemovePassenger(theUnit->mPassengers.back());
      theUnit->ClearGoals(0);
    }
    // Units go first, then the continents, and the base fixture's own teardown comes last because
    // this fixture builds on what the base set up.
    gWorld.ReleaseActiveUnits();
    gContinentManager.ClearAll();
    KDUnitMapFixture::TearDown();
  }
  /// Paints the drawing (rows from y = 0) onto the map's lower-left corner
  /// and analyses it as a game start does.
  void Paint(const std::vector<std::string>& inRows) {
    // The outer index is y and the character's position in the string is x, so the first string is
    // the bottom row of the map. Tiles the drawing does not cover keep their terrain.
    for (size_t y = 0; y < inRows.size(); ++y) {
      for (size_t x = 0; x < inRows[y].size(); ++x) {
        const auto theX = static_cast<int32_t>(x), theY = static_cast<int32_t>(y);
        // A drawing larger than the map is allowed: positions without a tile are skipped.
        if (RTSTile* theTile = mMap->GetTile(theX, theY)) {
          theTile->SetTerrainType(KDTestTerrainOf(inRows[y][x]), theX, theY, *mMap);
        }
      }
    }
    // This has to follow the painting, since the regions are worked out from the terrain. A tile
    // changed afterwards with SetTerrainType alone does not pass through this step again.
    KDStartTestGameMap(*mMap);
  }
  // Only for units whose class is a KDUCTransport. The cast yields null for another class and the
  // result is dereferenced at once, so passing a soldier here is not allowed.
  KDUCTransport& ClassOf(const KDComplexUnit* inUnit) { return *dynamic_cast<KDUCTransport*>(inUnit->mUnitClass); }

  KDUnitClass* mSoldier = nullptr;
  KDUnitClass* mLandTransport = nullptr;
  KDUnitClass* mShip = nullptr;
};

// CanLoad gives its answer in two parts, a count-like result and the tile of the chosen unit. For
// an empty list the result is 0 and the tile keeps the caller's value, which is why it is preset
// to a tile off the map.
TEST_F(KDTransportTest, CanLoadAnswersTheNearestUnitAndZeroForNone) {
  KDComplexUnit* theTransport = MakePlaced(mLandTransport, 10, 10);
  U2DPoint theTile{-1, -1};
  EXPECT_EQ(ClassOf(theTransport).CanLoad({}, U2DPoint{10, 10}, theTile), 0);
  EXPECT_EQ(theTile, (U2DPoint{-1, -1}));
  // Measured from (10, 10) the squared distances are 36, 5, 5 and 72. The two middle units tie,
  // and the third does not replace the second, so a unit has to be strictly nearer to take over.
  const std::vector<KDComplexUnit*> theUnits{MakePlaced(mSoldier, 16, 10), MakePlaced(mSoldier, 12, 11),
                                             MakePlaced(mSoldier, 8, 9), MakePlaced(mSoldier, 4, 4)};
  // (12, 11) and (8, 9) are both 5 away: the earlier wins.
  EXPECT_EQ(ClassOf(theTransport).CanLoad(theUnits, U2DPoint{10, 10}, theTile), 1);
  EXPECT_EQ(theTile, (U2DPoint{12, 11}));
}

struct LandMeetCase {
  const char* mName;
  float mUnitSpeed;
  U2DPoint mExpected;
};

class KDLandBoarding : public KDTransportTest, public ::testing::WithParamInterface<LandMeetCase> {};

// GetLoadPoint picks the nearest unit, draws the line of tiles from the transport to it and takes
// the tile at the meeting index. The soldier at (20, 20) is farther away than the one at (12, 5)
// and must not pull the line towards itself.
TEST_P(KDLandBoarding, MeetsOnTheLineByTheirSpeeds) {
  const LandMeetCase& c = GetParam();
  mSoldier->mMaxVelocity = c.mUnitSpeed;
  KDComplexUnit* theTransport = MakePlaced(mLandTransport, 2, 5);
  // Eleven tiles from (2, 5) to (12, 5).
  const std::vector<KDComplexUnit*> theUnits{MakePlaced(mSoldier, 12, 5), MakePlaced(mSoldier, 20, 20)};
  // For a land transport both points come out as the same tile: transport and passenger drive and
  // walk to one place. A ship has to keep the two apart, since it stays on water.
  U2DPoint theA{-1, -1}, theB{-1, -1};
  ClassOf(theTransport).GetLoadPoint(theUnits, *theTransport, theA, theB);
  EXPECT_EQ(theA, c.mExpected);
  EXPECT_EQ(theB, c.mExpected);
}

// Traced over the eleven tiles from x = 2: equal speeds give 11 * 2/4 = 5.5, index 5, x = 7. A
// unit at 0.5 gives 11 * 2/2.5 = 8.8, index 8, x = 10. A unit at 0 gives 11, held at the last
// index 10, which is x = 12.
INSTANTIATE_TEST_SUITE_P(Speeds, KDLandBoarding,
                         ::testing::Values(LandMeetCase{"EqualSpeedsMeetHalfway", 2.0f, {7, 5}},
                                           LandMeetCase{"ASlowerUnitWalksLess", 0.5f, {10, 5}},
                                           // A unit that cannot move is met on its own tile.
                                           LandMeetCase{"UnitCannotMove", 0.0f, {12, 5}}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// The water begins at x = 6, so the tile (7, 2) is one the soldier cannot enter. The nearest dry
// tile is (5, 2), two tiles to the west. The rows above the drawing are further off: (7, 5) is
// three tiles away.
TEST_F(KDTransportTest, ABoardingTileOnWaterMovesToTheNearestDryTile) {
  Paint({"......~~~~", "......~~~~", "......~~~~", "......~~~~", "......~~~~"});
  KDComplexUnit* theTransport = MakePlaced(mLandTransport, 2, 2);
  KDComplexUnit* theSoldier = MakePlaced(mSoldier, 4, 2);
  // Both input and output: the call reads the proposed tile and overwrites it with the corrected
  // one.
  U2DPoint theTile{7, 2};
  KDUCTransport::RefineBoardingPoint(*theTransport, *theSoldier, U2DPoint{0, 0}, theTile);
  EXPECT_EQ(theTile, (U2DPoint{5, 2}));
}

struct UnloadTileCase {
  const char* mName;
  char mTerrain;
  bool mHelicopter, mLand;
};

class KDUnloadTerrain : public KDTransportTest, public ::testing::WithParamInterface<UnloadTileCase> {};

TEST_P(KDUnloadTerrain, HelicoptersKeepOffWaterAndCliffs) {
  const UnloadTileCase& c = GetParam();
  KDUnitClass* theHelicopter = MakeClass(kTrHelicopterClassID, 17);
  // Only this one tile differs between the cases, so a changed answer can come from nothing but
  // its terrain.
  mMap->GetTile(8, 8)->SetTerrainType(KDTestTerrainOf(c.mTerrain), 8, 8, *mMap);
  KDComplexUnit* theCarrier = MakePlaced(theHelicopter, 5, 5);
  EXPECT_EQ(ClassOf(theCarrier).IsUnloadTileValid(theCarrier, U2DPoint{8, 8}), c.mHelicopter);
  // The truck is asked about the same tile as the helicopter, which shows that the rule depends on
  // the transport's class and not on the tile alone.
  KDComplexUnit* theTruck = MakePlaced(mLandTransport, 5, 5);
  EXPECT_EQ(ClassOf(theTruck).IsUnloadTileValid(theTruck, U2DPoint{8, 8}), c.mLand);
}

// Water is the case that separates the two: the helicopter refuses it and the land transport
// accepts it. Both refuse the cliff, and shallows count as ground for both.
INSTANTIATE_TEST_SUITE_P(Terrains, KDUnloadTerrain,
                         ::testing::Values(UnloadTileCase{"Grass", '.', true, true},
                                           UnloadTileCase{"Water", '~', false, true},
                                           UnloadTileCase{"Shallows", ',', true, true},
                                           UnloadTileCase{"Cliff", '#', false, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// Column 0 lies on the map and is refused all the same, while column 1 is accepted, so the
// outermost tiles form a border no unloading may use. Columns -1 and 40 lie outside the 24 tile
// map and must be answered with false rather than looked up.
TEST_F(KDTransportTest, NoTransportUnloadsOffTheMapOrOnItsEdge) {
  KDUnitClass* theHelicopter = MakeClass(kTrHelicopterClassID, 17);
  for (KDUnitClass* theClass : {theHelicopter, mLandTransport}) {
    KDComplexUnit* theCarrier = MakePlaced(theClass, 5, 5);
    EXPECT_FALSE(ClassOf(theCarrier).IsUnloadTileValid(theCarrier, U2DPoint{-1, 4}));
    EXPECT_FALSE(ClassOf(theCarrier).IsUnloadTileValid(theCarrier, U2DPoint{40, 4}));
    EXPECT_FALSE(ClassOf(theCarrier).IsUnloadTileValid(theCarrier, U2DPoint{0, 4}));
    EXPECT_TRUE(ClassOf(theCarrier).IsUnloadTileValid(theCarrier, U2DPoint{1, 4}));
  }
}

// A lake across the map: x 6..13 water, land on both sides.
const std::vector<std::string> kLake(24, "......~~~~~~~~..........");

TEST_F(KDTransportTest, AShipNeverUnloadsOnWaterEvenBesideTheShore) {
  Paint(kLake);
  KDComplexUnit* theShip = MakePlaced(mShip, 9, 5);
  // Columns 6 and 13 are the outermost water of the lake, each directly beside dry land. They are
  // refused, while their dry neighbours 5 and 14 are accepted, so for a ship the tile itself must
  // be land and a shore next to it is not enough.
  EXPECT_FALSE(ClassOf(theShip).IsUnloadTileValid(theShip, U2DPoint{6, 5}));
  EXPECT_FALSE(ClassOf(theShip).IsUnloadTileValid(theShip, U2DPoint{13, 5}));
  EXPECT_TRUE(ClassOf(theShip).IsUnloadTileValid(theShip, U2DPoint{5, 5}));
  EXPECT_TRUE(ClassOf(theShip).IsUnloadTileValid(theShip, U2DPoint{14, 5}));
}

TEST_F(KDTransportTest, OfTwoShoreTilesAtOneDistanceTheLaterNeighbourWins) {
  // The anchor (6, 5) lies on the lake's west shore; its dry neighbours are
  // (5, 5) (fourth in the order), (5, 6) (fifth) and (5, 4) (eighth).
  Paint(kLake);
  KDComplexUnit* theShip = MakePlaced(mShip, 9, 5);
  U2DPoint theShore{-1, -1};
  // From the target (0, 5) the squared distance is 25 to (5, 5) and 26 to both (5, 6) and (5, 4),
  // so the straight neighbour wins without a tie.
  KDUCNavalTransport::FindShoreTile(*theShip, U2DPoint{6, 5}, U2DPoint{0, 5}, theShore);
  EXPECT_EQ(theShore, (U2DPoint{5, 5}));
  // Without (5, 5) the other two are equally far from the target.
  mMap->GetTile(5, 5)->SetTerrainType(kRTSTerrainCliff, 5, 5, *mMap);
  // Now (5, 6) and (5, 4) are left with 26 each. The later one in the order wins, so an equally
  // near neighbour replaces the one found before. Making that comparison strict would turn the
  // result into (5, 6).
  KDUCNavalTransport::FindShoreTile(*theShip, U2DPoint{6, 5}, U2DPoint{0, 5}, theShore);
  EXPECT_EQ(theShore, (U2DPoint{5, 4}));
  // A target to the north-west breaks the tie.
  KDUCNavalTransport::FindShoreTile(*theShip, U2DPoint{6, 5}, U2DPoint{0, 9}, theShore);
  // From (0, 9) the squared distances are 25 + 9 = 34 to (5, 6) and 25 + 25 = 50 to (5, 4), so the
  // order no longer matters.
  EXPECT_EQ(theShore, (U2DPoint{5, 6}));
}

TEST_F(KDTransportTest, AShoreSearchOnAnAnchorOffTheMapLeavesTheTile) {
  Paint(kLake);
  KDComplexUnit* theShip = MakePlaced(mShip, 9, 5);
  // With the anchor off the map the output keeps what the caller passed in. A caller therefore has
  // to start with a value it can recognise or can live with.
  U2DPoint theShore{3, 3};
  KDUCNavalTransport::FindShoreTile(*theShip, U2DPoint{-5, 5}, U2DPoint{0, 5}, theShore);
  EXPECT_EQ(theShore, (U2DPoint{3, 3}));
  // An anchor on land is its own shore tile.
  KDUCNavalTransport::FindShoreTile(*theShip, U2DPoint{2, 2}, U2DPoint{0, 5}, theShore);
  EXPECT_EQ(theShore, (U2DPoint{2, 2}));
}

struct LoadRangeCase {
  const char* mName;
  int32_t mShipX;
  bool mObstacle;
  bool mExpected;
};

class KDLoadRange : public KDTransportTest, public ::testing::WithParamInterface<LoadRangeCase> {};

// The goal's water tile is the same in all cases and only the ship's place or the rock changes.
// The range is thus measured to where the ship really is, not to the tile where it waits: from x =
// 5 a ship at 8 is 3 away and one at 12 is 7 away, against a range of 5.
TEST_P(KDLoadRange, NoPathButAFreeLineWithinRange) {
  const LoadRangeCase& c = GetParam();
  Paint(kLake);
  KDComplexUnit* theSoldier = MakePlaced(mSoldier, 5, 5);
  KDComplexUnit* theShip = MakePlaced(mShip, c.mShipX, 5);
  if (c.mObstacle) {
    KDUnitClass* theRock = MakeClass(1165, 0);
    theRock->mFlags.Set(26, true);
    // The rock stands at (6, 5), between the soldier at 5 and the ship at 8. The distance stays 3
    // and within range, so the refusal can come only from the blocked line.
    MakePlaced(theRock, 6, 5);
  }
  // The ship waits for the soldier at a water tile the soldier cannot walk
  // to: only the straight line counts.
  auto theGoal = std::make_unique<KDUGLoadTransport>(uint8_t{1});
  theGoal->mUnitTile = U2DPoint{6, 5};
  // The ship takes over ownership of the goal, so theGoal is empty afterwards and its tile has to
  // be set before this call. The goal is then brought up to date before the range is asked, and
  // TearDown clears it.
  theShip->AddGoal(std::move(theGoal), 0);
  theShip->UpdateCurrentGoal();
  EXPECT_EQ(KDUCTransport::IsInLoadRange(*theShip, *theSoldier), c.mExpected);
}

INSTANTIATE_TEST_SUITE_P(Lines, KDLoadRange,
                         ::testing::Values(LoadRangeCase{"FreeLineWithinRange", 8, false, true},
                                           LoadRangeCase{"ObstacleOnTheLine", 8, true, false},
                                           LoadRangeCase{"TooFarAway", 12, false, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

struct LandLoadRangeCase {
  const char* mName;
  int32_t mSoldierX;
  bool mExpected;
};

class KDLandLoadRange : public KDTransportTest, public ::testing::WithParamInterface<LandLoadRangeCase> {};

// On one region the soldier's way to the transport's own tile decides: the
// transport standing there does not keep the way shut.
TEST_P(KDLandLoadRange, TheTransportsOwnTileCountsAsReached) {
  const LandLoadRangeCase& c = GetParam();
  // The range includes its end: a soldier at 13 is exactly 3 tiles from the truck at 10 and may
  // board, one at 14 is 4 away and may not.
  mLandTransport->mRecordWord944 = 3.0f;
  KDComplexUnit* theTruck = MakePlaced(mLandTransport, 10, 10);
  KDComplexUnit* theSoldier = MakePlaced(mSoldier, c.mSoldierX, 10);
  // Nothing is painted here, so the map is analysed directly. Both units already stand on it at
  // that moment, the truck on the tile the soldier has to reach.
  KDStartTestGameMap(*mMap);
  EXPECT_EQ(KDUCTransport::IsInLoadRange(*theTruck, *theSoldier), c.mExpected);
}

INSTANTIATE_TEST_SUITE_P(Distances, KDLandLoadRange,
                         ::testing::Values(LandLoadRangeCase{"Beside", 11, true}, LandLoadRangeCase{"TwoAway", 12, true},
                                           LandLoadRangeCase{"AtTheRange", 13, true},
                                           LandLoadRangeCase{"BeyondTheRange", 14, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDTransportTest, ALandTransportTakesOnlyUnitsOfItsOwnRegion) {
  Paint(kLake);
  KDComplexUnit* theTruck = MakePlaced(mLandTransport, 3, 3);
  // The soldier at (4, 4) shares the west bank with the truck, the one at (18, 4) stands on the
  // east bank. The lake runs through all 24 rows, so there is no way round it and the banks are
  // separate regions.
  EXPECT_TRUE(ClassOf(theTruck).AcceptsPassengerClass(*theTruck, *MakePlaced(mSoldier, 4, 4)));
  EXPECT_FALSE(ClassOf(theTruck).AcceptsPassengerClass(*theTruck, *MakePlaced(mSoldier, 18, 4)));
  // A transport is never its own passenger, nor another transport.
  EXPECT_FALSE(ClassOf(theTruck).AcceptsPassengerClass(*theTruck, *theTruck));
  EXPECT_FALSE(ClassOf(theTruck).AcceptsPassengerClass(*theTruck, *MakePlaced(mLandTransport, 4, 3)));
}

// A ship's unloading has three places, filled in this order: the anchor where the ship stops, the
// shore tile where passengers step off, and the tile they go to in the end. The far shore begins
// at x = 14, so the target at 15 lies one tile inland.
TEST_F(KDTransportTest, AShipUnloadsAtTheTargetWhenItsAnchorIsInRange) {
  Paint(kLake);
  KDComplexUnit* theShip = MakePlaced(mShip, 9, 5);
  U2DPoint theA, theB, theC;
  ClassOf(theShip).FindUnloadTile(*theShip, U2DPoint{15, 5}, theA, theB, theC);
  // The anchor is water on the near side of the far shore, the shore tile
  // dry land beside it, and the target itself is where the passengers go.
  EXPECT_EQ(mMap->GetTile(theA.mX, theA.mY)->GetTerrainType(), kRTSTerrainWater);
  EXPECT_NE(mMap->GetTile(theB.mX, theB.mY)->GetTerrainType(), kRTSTerrainWater);
  // The two bounds let the shore tile be any neighbour of the anchor, diagonal ones included. They
  // would also allow the anchor itself, but the terrain checks above rule that out, since one is
  // water and the other is not.
  EXPECT_LE(std::abs(theB.mX - theA.mX), 1);
  EXPECT_LE(std::abs(theB.mY - theA.mY), 1);
  EXPECT_EQ(theC, (U2DPoint{15, 5}));
}

TEST_F(KDTransportTest, AKilledLandTransportLetsItsLivingPassengersOut) {
  mLandTransport->mBaseHitPoints = 50;
  KDComplexUnit* theTruck = MakePlaced(mLandTransport, 10, 10, mOwner);
  std::vector<KDComplexUnit*> theRiders;
  for (int32_t i = 0; i < 3; ++i) {
    theRiders.push_back(MakePlaced(mSoldier, 4 + i, 4, mOwner));
    // LoadPassenger answers 0 when the unit has gone aboard. The test stops here otherwise,
    // because everything after it assumes a full count of riders.
    ASSERT_EQ(theTruck->LoadPassenger(theRiders.back(), false, false), 0);
  }
  // The hit points are set directly instead of calling Kill, so the rider is still on the
  // passenger list when the truck dies and the truck has to cope with a dead passenger.
  theRiders[2]->mHitPoints = 0;  // died aboard
  theTruck->Kill(true, false, false, false, nullptr);
  EXPECT_TRUE(theTruck->mPassengers.empty());
  // Only the first two riders are checked, as the third was dead already. The empty list above
  // covers all three: the dead one may not stay behind as a passenger either.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_GT(theRiders[i]->mHitPoints, 0) << i;
    EXPECT_EQ(theRiders[i]->mContainer, nullptr) << i;
    // The riders boarded from around (4, 4), 6 tiles away from the truck. A limit of 3 tiles round
    // (10, 10) therefore fails if they are merely released where they once stood.
    EXPECT_LE(std::abs(theRiders[i]->mTileX - 10), 3) << i;
    EXPECT_LE(std::abs(theRiders[i]->mTileY - 10), 3) << i;
  }
}

struct FortressCase {
  const char* mName;
  int32_t mPopulationLimit;
  size_t mLeftInside;
};

class KDFortressGarrison : public KDTransportTest, public ::testing::WithParamInterface<FortressCase> {};

// The owner starts at population 10 and each soldier needs room for 2. A limit of 5 is already
// exceeded, so nobody gets out. With a limit of 100 all three fit, ending at 10 + 3 * 2 = 16 at
// the most.
TEST_P(KDFortressGarrison, LetsOutOnlyWithPopulationRoom) {
  const FortressCase& c = GetParam();
  KDUnitClass* theFortressClass = MakeClass(kTrFortressClassID, 29);
  theFortressClass->mContainerValues.mPassengerCapacity = 10;
  theFortressClass->mFootprintSize = 2;
  theFortressClass->mRecordFloat948 = 6.0f;
  mSoldier->mPlayerValues.mNeedsPopulationRoom = 1;
  mSoldier->mPlayerValues.mPopulation = 2;
  mOwner->mPopulation = 10;
  mOwner->mPopulationLimit = c.mPopulationLimit;
  KDComplexUnit* theFortress = MakePlaced(theFortressClass, 10, 10, mOwner);
  for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(theFortress->LoadPassenger(MakePlaced(mSoldier, 3 + i, 3, mOwner), false, false), 0);
  ClassOf(theFortress).UnloadAllAt(*theFortress, U2DPoint{10, 10});
  EXPECT_EQ(theFortress->mPassengers.size(), c.mLeftInside);
  // The delay is the same in both cases, so it does not depend on whether anyone is left inside.
  EXPECT_EQ(ClassOf(theFortress).GetUnloadDelay(*theFortress), 31801u);
}

INSTANTIATE_TEST_SUITE_P(Population, KDFortressGarrison,
                         ::testing::Values(FortressCase{"NoRoomKeepsTheGarrison", 5, 3},
                                           FortressCase{"RoomLetsEveryoneOut", 100, 0}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// A fortress of the shared garrison books its passengers' population on the
// owner's garrison count while they are inside, so that a unit leaves only
// where the owner has room for it again; the recount after a load agrees.
TEST_F(KDTransportTest, ASharedGarrisonBooksItsPassengersOnTheGarrisonCountWhileInside) {
  KDUnitClass* theFortressClass = MakeClass(kTrFortressClassID, 29);
  theFortressClass->mContainerValues.mPassengerCapacity = 10;
  theFortressClass->mFlags.Set(KDComplexUnit::kFlagSharedGarrison);
  // The cost is read from the owner's upgrade entry for the soldier's class, so it is set there
  // and before the soldiers are added. At 3 each, three soldiers make the 9 that moves between the
  // counts below.
  mOwner->GetClassUpgrade(kTrSoldierClassID)->mPopulationCost = 3;
  mOwner->mGarrisonRoom = 20;
  KDComplexUnit* theFortress = MakePlaced(theFortressClass, 10, 10, mOwner);
  mOwner->AddUnit(theFortress, true);
  std::vector<KDComplexUnit*> theSoldiers;
  for (int32_t i = 0; i < 3; ++i) {
    theSoldiers.push_back(MakePlaced(mSoldier, 3 + i, 3, mOwner));
    mOwner->AddUnit(theSoldiers.back(), true);
  }
  // Read after all AddUnit calls, so the fortress and the three soldiers are already in it and
  // each later difference comes from loading or unloading alone.
  const int32_t thePopulation = mOwner->mPopulation;
  for (KDComplexUnit* theSoldier : theSoldiers) ASSERT_EQ(theFortress->LoadPassenger(theSoldier, false, false), 0);
  EXPECT_EQ(mOwner->mGarrisonPopulation, 9);
  EXPECT_EQ(mOwner->mPopulation, thePopulation - 9);
  // Adding the garrison count back gives (P - 9) + 9, the starting value: loading moves population
  // from one count to the other and loses none of it.
  EXPECT_EQ(mOwner->GetPopulation(false, true), thePopulation) << "counted with the fortresses";
  mOwner->RecountPopulation();
  EXPECT_EQ(mOwner->mGarrisonPopulation, 9) << "the recount after a load finds the same";
  EXPECT_EQ(mOwner->mPopulation, thePopulation - 9);
  // RemovePassenger and UnloadPassenger are two separate ways out and both have to reverse the
  // booking. Each takes 3 off the garrison count, 9 to 6 to 3, and the first is seen to return 3
  // to the population.
  theFortress->RemovePassenger(theSoldiers[1]);
  EXPECT_EQ(mOwner->mGarrisonPopulation, 6);
  EXPECT_EQ(mOwner->mPopulation, thePopulation - 6);
  ASSERT_TRUE(theFortress->UnloadPassenger(theSoldiers[0], nullptr));
  EXPECT_EQ(mOwner->mGarrisonPopulation, 3);
  // Just before this the owner has P - 3 outside and 3 inside. The death takes the 3 off the
  // garrison count and gives nothing back to the population, which stays at P - 3. Treating it
  // like an unload would leave the dead unit counted.
  theSoldiers[2]->Kill(false, false, false, false, nullptr);
  EXPECT_EQ(mOwner->mGarrisonPopulation, 0) << "a unit dying inside leaves the count";
  EXPECT_EQ(mOwner->mPopulation, thePopulation - 3) << "and the population";
  gWorld.ReleaseQueuedUnits();
}

// The counterpart of the test above: same soldier cost, but the flag is not set on the class.
// Loading must then leave both counts as they are, and the recount must come to the same result as
// the running count.
TEST_F(KDTransportTest, AFortressWithoutTheSharedGarrisonLeavesThePopulationAlone) {
  KDUnitClass* theFortressClass = MakeClass(kTrFortressClassID, 29);
  theFortressClass->mContainerValues.mPassengerCapacity = 10;
  mOwner->GetClassUpgrade(kTrSoldierClassID)->mPopulationCost = 3;
  KDComplexUnit* theFortress = MakePlaced(theFortressClass, 10, 10, mOwner);
  KDComplexUnit* theSoldier = MakePlaced(mSoldier, 3, 3, mOwner);
  mOwner->AddUnit(theSoldier, true);
  const int32_t thePopulation = mOwner->mPopulation;
  ASSERT_EQ(theFortress->LoadPassenger(theSoldier, false, false), 0);
  EXPECT_EQ(mOwner->mGarrisonPopulation, 0);
  EXPECT_EQ(mOwner->mPopulation, thePopulation);
  mOwner->RecountPopulation();
  EXPECT_EQ(mOwner->mPopulation, thePopulation);
}

// ------------------------------------------------------------ loaded effect

/// Remembers which units run which effect events.
class KDLoadedEffects : public KDUnitEffectService {
 public:
  // Each start hands out one new id, beginning with 1, so mLastInstance is also the number of
  // starts so far. Removing and ending do nothing here, so HasRunningEffect has to be answered
  // from what the units themselves keep.
  std::vector<int32_t> StartInstances(KDUnit&, int32_t, int32_t, KDUnit*) override { return {++mLastInstance}; }
  void RemoveInstance(int32_t) override {}
  void EndInstance(int32_t) override {}
  int32_t mLastInstance = 0;
};

constexpr int32_t kTrLoadedEffect = 97;

struct LoadedEffectCase {
  const char* mName;
  bool mInCarrierSet;     ///< the transports' class is in the carriers' set
  bool mRegistered;       ///< the owner lists both transports
  bool mSecondShows;      ///< the other transport shows the first one loaded
  // The first transport is the one that takes the passengers, so it shows the effect even when the
  // owner lists no carrier at all.
  bool mFirstShows;
};

class KDLoadedEffect : public KDTransportTest, public ::testing::WithParamInterface<LoadedEffectCase> {
 protected:
  void SetUp() override {
    KDTransportTest::SetUp();
    std::string theTable = "table = DBUnitSet\n";
    // Empty records fill the places 0 to 222 so that the carriers' set comes to stand at 223, in
    // agreement with its Index. It holds the land transport's class only, which leaves the ship as
    // the class outside the set.
    for (int32_t i = 0; i < 223; ++i) theTable += "[record]\n";
    theTable += "[record]\nIndex = 223\nClassIDs = " + std::to_string(kTrLandTransportClassID) + "\n";
    KDTestLoadTableFromText(kkdttUnitSet, theTable);
    // Membership by the set's rules, the class looked up by id.
    mQuick = gUnitSetManager.GetQuickTest();
    gUnitSetManager.SetQuickTest(false);
    gUnitClasses[kTrLandTransportClassID] = mLandTransport;
    gUnitClasses[kTrShipClassID] = mShip;
    gUnitEffectService = &mEffects;
  }
  void TearDown() override {
    // The service points at a member of this fixture and the class table at this test's classes.
    // Left set, they would lead the next test to objects that are gone. The base teardown follows
    // last and still takes passengers off, by then without an effect service.
    gUnitEffectService = nullptr;
    gUnitClasses[kTrLandTransportClassID] = nullptr;
    gUnitClasses[kTrShipClassID] = nullptr;
    gUnitSetManager.SetQuickTest(mQuick);
    gUnitSetManager.Release();
    KDTransportTest::TearDown();
  }
  KDLoadedEffects mEffects;
  bool mQuick = false;
};

TEST_P(KDLoadedEffect, ShowsFromTheFirstPassengerInToTheLastOut) {
  const LoadedEffectCase& c = GetParam();
  KDUnitClass* theClass = c.mInCarrierSet ? mLandTransport : mShip;
  KDComplexUnit* theFirst = MakePlaced(theClass, 10, 10, mOwner);
  KDComplexUnit* theSecond = MakePlaced(theClass, 14, 10, mOwner);
  // Unregistered transports are on the map and belong to the owner, yet are missing from the
  // owner's list. The first then shows the effect by itself and the second learns nothing of it.
  if (c.mRegistered) {
    mOwner->AddUnit(theFirst, true);
    mOwner->AddUnit(theSecond, true);
  }
  KDComplexUnit* theA = MakePlaced(mSoldier, 4, 4, mOwner);
  KDComplexUnit* theB = MakePlaced(mSoldier, 5, 4, mOwner);
  ASSERT_EQ(theFirst->LoadPassenger(theA, false, false), 0);
  ASSERT_EQ(theFirst->LoadPassenger(theB, false, false), 0);
  EXPECT_EQ(theFirst->HasRunningEffect(kTrLoadedEffect), c.mFirstShows);
  EXPECT_EQ(theSecond->HasRunningEffect(kTrLoadedEffect), c.mSecondShows);
  // Read after both passengers are in, so the comparison below shows that taking one of them out
  // does not start the effect anew on the transport that is still loaded.
  const int32_t theStarts = mEffects.mLastInstance;
  theFirst->RemovePassenger(theA);
  EXPECT_EQ(theFirst->HasRunningEffect(kTrLoadedEffect), c.mFirstShows) << "one still aboard";
  EXPECT_EQ(mEffects.mLastInstance, theStarts) << "started once, by the first passenger";
  ASSERT_TRUE(theFirst->UnloadPassenger(theB, nullptr));
  EXPECT_FALSE(theFirst->HasRunningEffect(kTrLoadedEffect)) << "the last is out";
  // The second transport never carried anyone. Where it showed the effect on behalf of the first,
  // it must stop together with it.
  EXPECT_FALSE(theSecond->HasRunningEffect(kTrLoadedEffect));
  gWorld.ReleaseQueuedUnits();
}

INSTANTIATE_TEST_SUITE_P(
    Carriers, KDLoadedEffect,
    ::testing::Values(LoadedEffectCase{"OwnerListsNoCarrierTheTransportShowsItself", true, false, false, true},
                      LoadedEffectCase{"EveryListedCarrierShows", true, true, true, true},
                      LoadedEffectCase{"ATransportOutsideTheSetShowsNothing", false, true, false, false}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// ------------------------------------------------------------ unload positions

constexpr int32_t kTrNavalKind = 4;
constexpr int32_t kTrSubmergedKind = 10;

/// A lake over tiles 4..19 of both axes, land round it; boats of size 1.
class KDUnloadPositionTest : public KDTransportTest {
 protected:
  void SetUp() override {
    KDTransportTest::SetUp();
    std::vector<std::string> theRows(24, std::string(24, '.'));
    for (size_t y = 4; y < 20; ++y) {
      for (size_t x = 4; x < 20; ++x) theRows[y][x] = '~';
    }
    Paint(theRows);
    mBoat = MakeClass(kTrBoatClassID, kTrNavalKind);
    // Cleared first so that water is the only terrain left open to the boat. Any place found on
    // land would then be an error of the search.
    mBoat->mTerrainPassable.fill(0);
    mBoat->mTerrainPassable[kRTSTerrainWater] = 1;
    mBoat->mMovementDomain = kkdmdWater;
    // This is the size 1 from which the expected radii of 2.25 and 2.625 are worked out, so
    // changing it means recalculating them.
    mBoat->mExtent[1] = 1.0f;
    mBoat->mPassengerSize = 1;
  }
  // Tiles are centred on whole coordinates, so 12.25 belongs to tile 12 and 3.5 already to tile 4.
  // Floor is used because a plain cast would round negative values towards zero. A point off the
  // map has no tile and does not count as water.
  static bool IsWater(const GE2DPoint& inPoint) {
    const RTSTile* theTile = gWorld.mMap->GetTile(static_cast<int32_t>(std::floor(inPoint.x + 0.5f)),
                                                  static_cast<int32_t>(std::floor(inPoint.y + 0.5f)));
    return theTile != nullptr && theTile->GetTerrainType() == kRTSTerrainWater;
  }
  // The position sits in row 3 of the matrix. Row 1 is the facing, which KDUnloadCircle checks.
  static GE2DPoint At(const UMMatrix& inTransformation) { return {inTransformation(3, 0), inTransformation(3, 1)}; }

  KDUnitClass* mBoat = nullptr;
};

struct UnloadCircleCase {
  const char* mName;
  int32_t mKind;
  bool mUseDirection;
  float mAngle;   ///< where the point should lie, seen from the transport
  float mRadius;  ///< and how far
};

class KDUnloadCircle : public KDUnloadPositionTest, public ::testing::WithParamInterface<UnloadCircleCase> {};

// The point (20, 10) lies due east of the ship at (10, 10), so with the direction in use the angle
// is 0 and the boat goes to (12.25, 10), or (12.625, 10) when submerged. Without it the angle
// starts from the ship's stored value plus half a step, 0.222, which gives about (12.19, 10.50).
TEST_P(KDUnloadCircle, PutsTheUnitOnTheCircleOfItsSize) {
  const UnloadCircleCase& c = GetParam();
  mBoat->mKind = c.mKind;
  KDComplexUnit* theShip = MakePlaced(mShip, 10, 10);
  UMMatrix theAt;
  ASSERT_TRUE(KDFindUnloadPosition(GE3DPoint{20.0f, 10.0f, 0.0f}, *mBoat, *theShip, c.mUseDirection, theAt));
  EXPECT_NEAR(theAt(3, 0), 10.0f + c.mRadius * std::cos(c.mAngle), 1e-4f);
  EXPECT_NEAR(theAt(3, 1), 10.0f + c.mRadius * std::sin(c.mAngle), 1e-4f);
  // Facing away from the transport.
  EXPECT_NEAR(theAt(1, 0), std::cos(c.mAngle), 1e-4f);
  EXPECT_NEAR(theAt(1, 1), std::sin(c.mAngle), 1e-4f);
}

// Size 1: radius 1.5 + 0.25 + 0.5 = 2.25, half step (1 / 2.25) / 2; a
// submerged boat counts 1.5 larger: 1.5 + 0.625 + 0.5 = 2.625.
INSTANTIATE_TEST_SUITE_P(
    Sizes, KDUnloadCircle,
    ::testing::Values(UnloadCircleCase{"TowardsTheDirection", kTrNavalKind, true, 0.0f, 2.25f},
                      UnloadCircleCase{"Submerged", kTrSubmergedKind, true, 0.0f, 2.625f},
                      UnloadCircleCase{"FromTheStoredAngleHalfAStepOn", kTrNavalKind, false, 1.0f / 2.25f * 0.5f, 2.25f}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUnloadPositionTest, TheNextUnloadStartsAStepAfterTheLast) {
  KDComplexUnit* theShip = MakePlaced(mShip, 10, 10);
  const float theHalfStep = 1.0f / 2.25f * 0.5f;
  UMMatrix theFirst, theSecond;
  ASSERT_TRUE(KDFindUnloadPosition(GE3DPoint{}, *mBoat, *theShip, false, theFirst));
  // The stored value is moved on by a whole step of 0.444 while the place itself lies half a step
  // in, at 0.222. The second call therefore lands at 0.444 + 0.222 = 0.667, one full step after
  // the first.
  EXPECT_FLOAT_EQ(theShip->mPlacementValue, 2.0f * theHalfStep);
  ASSERT_TRUE(KDFindUnloadPosition(GE3DPoint{}, *mBoat, *theShip, false, theSecond));
  const float theFirstAngle = std::atan2(theFirst(3, 1) - 10.0f, theFirst(3, 0) - 10.0f);
  const float theSecondAngle = std::atan2(theSecond(3, 1) - 10.0f, theSecond(3, 0) - 10.0f);
  EXPECT_NEAR(theSecondAngle - theFirstAngle, 2.0f * theHalfStep, 1e-4f);
}

// The first candidate would be (12.25, 10), only a quarter of a tile from the moored boat, so the
// scan has to go on round the circle. The place it settles on must be more than one boat size away
// and still on water.
TEST_F(KDUnloadPositionTest, AUnitInTheWayPushesThePlaceOnAndOnlyLandIsRefused) {
  KDComplexUnit* theShip = MakePlaced(mShip, 10, 10);
  KDComplexUnit* theMoored = MakePlaced(mBoat, 12, 10);
  UMMatrix theAt;
  ASSERT_TRUE(KDFindUnloadPosition(GE3DPoint{20.0f, 10.0f, 0.0f}, *mBoat, *theShip, true, theAt));
  const float theDX = theAt(3, 0) - 12.0f, theDY = theAt(3, 1) - 10.0f;
  EXPECT_GT(theDX * theDX + theDY * theDY, 1.0f);
  EXPECT_TRUE(IsWater(At(theAt)));
  // A dead boat stands in nobody's way.
  theMoored->mHitPoints = 0;
  ASSERT_TRUE(KDFindUnloadPosition(GE3DPoint{20.0f, 10.0f, 0.0f}, *mBoat, *theShip, true, theAt));
  // Back at the first candidate. This also shows that a search with a direction starts from that
  // direction again and is not shifted by the search before it.
  EXPECT_NEAR(theAt(3, 0), 12.25f, 1e-4f);
}

// Towards the west the first candidate is x = 5 - 2.25 = 2.75, which is tile 3 and land, since the
// lake begins at 4. The direction is a preference to start from and not a condition.
TEST_F(KDUnloadPositionTest, AShipAtTheShoreUnloadsOnTheWaterSide) {
  KDComplexUnit* theShip = MakePlaced(mShip, 5, 10);
  UMMatrix theAt;
  // Straight towards the land: the scan goes round to the water.
  ASSERT_TRUE(KDFindUnloadPosition(GE3DPoint{0.0f, 10.0f, 0.0f}, *mBoat, *theShip, true, theAt));
  EXPECT_TRUE(IsWater(At(theAt)));
}

// The circle round (1, 12) reaches x = 3.25 at the most, which is tile 3, so no candidate touches
// the lake. The matrix is written even though the call fails, so callers have to go by the
// returned value and not by the position.
TEST_F(KDUnloadPositionTest, NoWaterAroundFindsNothingAndMovesTheScanOn) {
  KDComplexUnit* theCart = MakePlaced(mLandTransport, 1, 12);
  UMMatrix theAt;
  EXPECT_FALSE(KDFindUnloadPosition(GE3DPoint{}, *mBoat, *theCart, false, theAt));
  // The last candidate stays on the circle; the next scan starts elsewhere.
  const float theDX = theAt(3, 0) - 1.0f, theDY = theAt(3, 1) - 12.0f;
  EXPECT_NEAR(std::sqrt(theDX * theDX + theDY * theDY), 2.25f, 1e-4f);
  EXPECT_NE(theCart->mPlacementValue, 0.0f);
}

TEST_F(KDUnloadPositionTest, EightBoatsLeaveAShipOneAfterAnotherEachOnFreeWater) {
  KDComplexUnit* theShip = MakePlaced(mShip, 11, 11, mOwner);
  std::vector<KDComplexUnit*> theBoats;
  // Eight boats of size 1 fill the ship's capacity of 8 exactly.
  for (int32_t i = 0; i < 8; ++i) {
    theBoats.push_back(MakePlaced(mBoat, 5 + i, 18, mOwner));
    ASSERT_EQ(theShip->LoadPassenger(theBoats.back(), false, false), 0);
  }
  theShip->UnloadAllPassengers(theShip->mTileX, theShip->mTileY, true);
  EXPECT_TRUE(theShip->mPassengers.empty());
  for (size_t i = 0; i < theBoats.size(); ++i) {
    const GE3DPoint theAt = theBoats[i]->GetPosition();
    EXPECT_EQ(theBoats[i]->mContainer, nullptr) << i;
    EXPECT_TRUE(IsWater({theAt.x, theAt.y})) << i;
    for (size_t j = 0; j < i; ++j) {
      const GE3DPoint theOther = theBoats[j]->GetPosition();
      const float theDX = theAt.x - theOther.x, theDY = theAt.y - theOther.y;
      // Neighbouring places one step of 0.444 apart on the 2.25 circle are 2 * 2.25 * sin(0.222) =
      // 0.99 from each other. The bound of 0.9 leaves a little slack below that, while two boats
      // on one spot would fail. Eight steps come to about 3.6 radians, so the scan need not go
      // round twice.
      EXPECT_GE(theDX * theDX + theDY * theDY, 0.9f * 0.9f) << i << " and " << j;
    }
  }
}

// ------------------------------------------------------------ ring search

struct RingSearchCase {
  const char* mName;
  U2DPoint mTile;               ///< searched round
  bool mIncludeRingZero = false;
  bool mTakesNoRoom = false;    ///< a pass-through class
  bool mCrossRegion = false;
  // When this is false the test ends after the search's answer and mExpected is not looked at.
  bool mFound = true;
  U2DPoint mExpected{0, 0};     ///< the tile of the place found
};

class KDRingSearch : public KDUnloadPositionTest, public ::testing::WithParamInterface<RingSearchCase> {};

TEST_P(KDRingSearch, FindsTheNearestRingTileOfAReachableRegion) {
  const RingSearchCase& c = GetParam();
  // Round (4, 12) the water region offers a soldier nothing to stand on, so only a tile in the
  // neighbouring land region can be found. A pass-through class is kept from going there unless
  // mCrossRegion allows it, which is what the last two cases tell apart.
  mSoldier->mPassThrough = c.mTakesNoRoom ? 1 : 0;
  KDPlacementSearch theSearch;
  // With mPointOrdered set, tiles of one ring are tried by their distance from this point on the
  // west edge. Round (2, 12) that makes (1, 12) the first of ring one. Round (4, 12) it is (3,
  // 12), 3 away, ahead of (3, 11) and (3, 13) at about 3.16.
  theSearch.mPoint = GE3DPoint{0.0f, static_cast<float>(c.mTile.mY), 0.0f};  // west first
  theSearch.mClass = mSoldier;
  theSearch.mIncludeRingZero = c.mIncludeRingZero;
  theSearch.mPointOrdered = true;
  theSearch.mCrossRegion = c.mCrossRegion;
  UMMatrix theAt;
  KDOrientation theAngles;
  ASSERT_EQ(KDFindPlacementNearPoint(theSearch, c.mTile.mX, c.mTile.mY, theAt, &theAngles), c.mFound);
  if (!c.mFound) return;
  // Turns the position into a tile by the same rounding as IsWater, because a place found need not
  // lie exactly on a tile's centre.
  EXPECT_EQ((U2DPoint{static_cast<int32_t>(std::floor(theAt(3, 0) + 0.5f)), static_cast<int32_t>(std::floor(theAt(3, 1) + 0.5f))}),
            c.mExpected);
}

// The lake's west shore is x = 3 | 4. A soldier looked for round a water
// tile by the shore goes ashore: the water's region borders the land's.
INSTANTIATE_TEST_SUITE_P(
    Rings, KDRingSearch,
    ::testing::Values(RingSearchCase{.mName = "RingZeroIsTheTileItself", .mTile = {2, 12}, .mIncludeRingZero = true,
                                     .mExpected = {2, 12}},
                      RingSearchCase{.mName = "RingOneFirstOtherwise", .mTile = {2, 12}, .mExpected = {1, 12}},
                      RingSearchCase{.mName = "AshoreFromTheWaterIntoTheAdjacentRegion", .mTile = {4, 12},
                                     .mExpected = {3, 12}},
                      RingSearchCase{.mName = "AClassTakingNoRoomStaysInItsRegion", .mTile = {4, 12},
                                     .mTakesNoRoom = true, .mFound = false},
                      RingSearchCase{.mName = "UnlessAskedToCrossRegions", .mTile = {4, 12}, .mTakesNoRoom = true,
                                     .mCrossRegion = true, .mExpected = {3, 12}}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace kdtransport
