// The ground under new buildings: levelling on a slope and the classes that
// keep the ground, buildings made on a slope, fitting a building that follows
// the ground, the farm ring and the unit categories.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "engine/u/URandom.h"
#include "kadrel/calamities/KDZoneBase.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "tests/kadrel/units/KDProductionFixture.h"

namespace {

// The kind code MakeBuilding passes to MakeClass; code 2 makes a KDUCBuilding.
constexpr int32_t kBuildingKind = 2;
constexpr float kSlope = 0.25f;
// Put into the height variable before a call, so that a call which writes no height can be told
// from one that does. The value must stay away from the heights around the building tile: Slope(8,
// 6) is 3.15.
constexpr float kUntouched = 7.0f;

// Classes are made by MakeBuilding or MakeClass and reach the global table through Register alone.
// A case lays the slope first, then lets a class work on the map, and compares tile heights with
// Slope, which computes the original height again instead of keeping a copy of the map.
class KDUnitClassGroundTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    // The seam borrows the fixture's own generator. TearDown has to take the pointer back, because
    // the global seam outlives mRandom.
    gSimulationSeam.mSynchronizedRandom = &mRandom;
    MakeMap(24);
  }
  void TearDown() override {
    // The global table outlives the test, so the entries are emptied before the base fixture is
    // torn down; a class left there would be found by a later test.
    for (int32_t theID : mRegistered) gUnitClasses[static_cast<size_t>(theID)] = nullptr;
    gSimulationSeam.mSynchronizedRandom = nullptr;
    KDUnitMapFixture::TearDown();
  }
  /// Every tile rises by kSlope per column and a tenth of that per row.
  void MakeSlope() {
    // Index 24 is included, so 25 columns and 25 rows are written.
    for (int32_t r = 0; r <= 24; ++r) {
      for (int32_t c = 0; c <= 24; ++c) mMap->SetTileHeight(c, r, Slope(c, r), 1.0f, 100.0f);
    }
  }
  // Slope(8, 6) is 1 + 8 * 0.25 + 6 * 0.025 = 3.15. Height grows along both axes, so the lowest
  // tile of a rectangle is the corner with the smallest column and row.
  static float Slope(int32_t inColumn, int32_t inRow) {
    return 1.0f + kSlope * static_cast<float>(inColumn) + 0.1f * kSlope * static_cast<float>(inRow);
  }
  // The class is not put into gUnitClasses. Wrap the call in Register when the code under test has
  // to find the class by its ID.
  KDUnitClass* MakeBuilding(int32_t inClassID, int32_t inFootprint) {
    KDUnitClass* theClass = MakeClass(inClassID, kBuildingKind);
    theClass->mFootprintSize = inFootprint;
    return theClass;
  }
  // The class ID is the index itself, so it must lie within gUnitClasses. The ID is noted for
  // TearDown, and the same pointer comes back so that calls can be nested.
  KDUnitClass* Register(KDUnitClass* inClass) {
    gUnitClasses[static_cast<size_t>(inClass->mClassID)] = inClass;
    mRegistered.push_back(inClass->mClassID);
    return inClass;
  }
  float Height(int32_t inColumn, int32_t inRow) const { return mMap->GetTileElevation(inColumn, inRow); }
  /// Expects the tiles of the rectangle x0..x1-1, y0..y1-1 at inHeight and
  /// those of the ring just outside it on the slope still.
  void ExpectLevelled(int32_t inX0, int32_t inX1, int32_t inY0, int32_t inY1, float inHeight) {
    // The upper bounds are exclusive for the rectangle but included in the loops, which adds the
    // ring. ExpectLevelled(7, 11, 5, 9, h) visits columns 6 to 11 and rows 4 to 9: 36 tiles, of
    // which 16 must stand at h.
    for (int32_t r = inY0 - 1; r <= inY1; ++r) {
      for (int32_t c = inX0 - 1; c <= inX1; ++c) {
        const bool theInside = c >= inX0 && c < inX1 && r >= inY0 && r < inY1;
        EXPECT_FLOAT_EQ(Height(c, r), theInside ? inHeight : Slope(c, r)) << c << ", " << r;
      }
    }
  }

  /// Expects every tile around (8, 6) still on the slope.
  void ExpectUntouched() {
    // The range is wider than a three-tile footprint with its margin, so levelling that lands a
    // few tiles off is noticed too.
    for (int32_t r = 2; r <= 12; ++r) {
      for (int32_t c = 4; c <= 14; ++c) EXPECT_FLOAT_EQ(Height(c, r), Slope(c, r)) << c << ", " << r;
    }
  }

  URandom mRandom;
  std::vector<int32_t> mRegistered;
};

// ------------------------------------------------------------- flattening

struct FlattenCase {
  const char* mName;
  int32_t mClassID;
  int32_t mFootprint;
  int32_t mFlag;      ///< a class flag bit to set, or -1
  bool mFlattens;
  float mOutHeight;   ///< kUntouched: left as it was
};

class KDUnitClassFlatten : public KDUnitClassGroundTest, public ::testing::WithParamInterface<FlattenCase> {};

// The class is set up from the row, flattens at tile (8, 6), and then both effects are checked:
// the heights on the map and the value written through the last argument.
TEST_P(KDUnitClassFlatten, LevelsTheFootprintAndTheTilesBeforeIt) {
  const FlattenCase& theCase = GetParam();
  MakeSlope();
  KDUnitClass* theClass = MakeBuilding(theCase.mClassID, theCase.mFootprint);
  // The value -1 has to be filtered out here, since the cast would turn it into a huge bit number.
  if (theCase.mFlag >= 0) theClass->mFlags.Set(static_cast<uint32_t>(theCase.mFlag));
  float theHeight = kUntouched;
  theClass->FlattenTerrainUnderBuilding(*mMap, UMMatrix{}, 8, 6, theHeight);
  const int32_t s = theCase.mFootprint;
  if (theCase.mFlattens) {
    // The lowest tile of the footprint square 8..11 x 6..9 is its corner (8, 6).
    ExpectLevelled(7, 8 + s, 5, 6 + s, Slope(8, 6));
  } else {
    ExpectUntouched();
  }
  EXPECT_FLOAT_EQ(theHeight, theCase.mOutHeight);
}

// The three-tile building reports 3.15 + 0.01 = 3.16, while the single tile reports the plain
// 3.15. Flags 53 and 44 stop the levelling for ordinary classes; 366 and 359 are stopped by their
// class ID with no flag set. Class 359 has the same size as 503, so the missing height is due to
// its ID and not to its footprint.
INSTANTIATE_TEST_SUITE_P(
    Classes, KDUnitClassFlatten,
    ::testing::Values(FlattenCase{"ThreeByThreeOnASlope", 500, 3, -1, true, 1.0f + 8 * kSlope + 0.6f * kSlope + 0.01f},
                      FlattenCase{"FitsTheGroundInstead", 501, 3, 53, false, kUntouched},
                      FlattenCase{"KeepsTheGround", 502, 3, 44, false, kUntouched},
                      FlattenCase{"NeverFlattenedClass", 366, 3, -1, false, kUntouched},
                      FlattenCase{"SingleTileTakesItsTile", 503, 1, -1, false, 1.0f + 8 * kSlope + 0.6f * kSlope},
                      FlattenCase{"SingleTileOfClass359", 359, 1, -1, false, kUntouched}),
    [](const ::testing::TestParamInfo<FlattenCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUnitClassGroundTest, WaterAndSeaBedKeepTheirHeightsAndNoTileGivesHeightZero) {
  MakeSlope();
  // This tile lies inside the footprint and far below the rest. The level expected further down is
  // still Slope(8, 6), so a tile below zero must not be picked as the lowest one.
  mMap->SetTileHeight(10, 8, -2.0f, 1.0f, 100.0f);
  mMap->GetTile(9, 7)->SetTerrainType(1, 9, 7, *mMap);
  KDUnitClass* theClass = MakeBuilding(504, 3);
  float theHeight = kUntouched;
  theClass->FlattenTerrainUnderBuilding(*mMap, UMMatrix{}, 8, 6, theHeight);
  EXPECT_FLOAT_EQ(Height(9, 7), Slope(9, 7)) << "water keeps its level";
  EXPECT_FLOAT_EQ(Height(10, 8), -2.0f) << "the sea bed is not raised";
  // Tile (8, 8) stood at 3.2 and has come down to 3.15, which shows that the land around the two
  // exceptions was levelled.
  EXPECT_FLOAT_EQ(Height(8, 8), Slope(8, 6));
  // A footprint wholly off the map finds no height: the building stands at 0.
  theClass->FlattenTerrainUnderBuilding(*mMap, UMMatrix{}, 60, 60, theHeight);
  // The variable is not reset between the two calls, so this value proves that the second call
  // wrote it: height 0 plus the 0.01 that a building of several tiles stands above its ground.
  EXPECT_FLOAT_EQ(theHeight, 0.01f);
}

// LevelFootprint differs from FlattenTerrainUnderBuilding in that the caller supplies the height
// and no margin is taken: a footprint of 2 at (4, 4) covers columns and rows 4 and 5, and (3, 4)
// and (6, 4) keep the slope.
TEST_F(KDUnitClassGroundTest, LevellingAFootprintTakesOnlyItsOwnLandTiles) {
  MakeSlope();
  KDUnitClass* theClass = MakeBuilding(505, 2);
  KDComplexUnit* theUnit = MakePlaced(theClass, 4, 4);
  mMap->GetTile(5, 5)->SetTerrainType(10, 5, 5, *mMap);
  // The height 3.5 lies well above the ground here (Slope(5, 5) is 2.375), so a levelled tile
  // cannot be confused with one left alone.
  theClass->LevelFootprint(theUnit, 3.5f, 4, 4);
  EXPECT_FLOAT_EQ(Height(4, 4), 3.5f);
  EXPECT_FLOAT_EQ(Height(5, 4), 3.5f);
  EXPECT_FLOAT_EQ(Height(4, 5), 3.5f);
  EXPECT_FLOAT_EQ(Height(5, 5), Slope(5, 5)) << "shallow water keeps its level";
  EXPECT_FLOAT_EQ(Height(6, 4), Slope(6, 4));
  EXPECT_FLOAT_EQ(Height(3, 4), Slope(3, 4));
}

// --------------------------------------------------------------- creation

struct CreationCase {
  const char* mName;
  int32_t mClassID;
  bool mFlattens;
};

class KDUnitClassCreationGround : public KDUnitClassGroundTest, public ::testing::WithParamInterface<CreationCase> {};

// Runs the levelling through CreateUnitAtTile instead of calling it directly, so it also covers
// the height handed on to the new unit: 0 is passed in, yet the building has to stand at 3.16.
TEST_P(KDUnitClassCreationGround, ABuildingMadeOnASlopeStandsOnItsLevelledGround) {
  MakeSlope();
  KDUnitClass* theClass = MakeBuilding(GetParam().mClassID, 3);
  KDUnit* theUnit = theClass->CreateUnitAtTile(mOwner, 8, 6, 0.0f);
  ASSERT_NE(theUnit, nullptr);
  // A new unit waits in the world's queue until the fixture adopts it, and the fixture then
  // disposes of it.
  AdoptQueuedUnits();
  if (GetParam().mFlattens) {
    ExpectLevelled(7, 11, 5, 9, Slope(8, 6));
    EXPECT_NEAR(theUnit->mComplexUnit->GetPosition().z, Slope(8, 6) + 0.01f, 1e-5f);
  } else {
    ExpectUntouched();
  }
}

// Class 359 has a footprint of 3 here and 1 in the flattening table, so its exemption holds for
// both sizes.
INSTANTIATE_TEST_SUITE_P(Classes, KDUnitClassCreationGround,
                         ::testing::Values(CreationCase{"PlainBuilding", 506, true},
                                           CreationCase{"Class359NeverFlattens", 359, false}),
                         [](const ::testing::TestParamInfo<CreationCase>& inInfo) {
                           return std::string(inInfo.param.mName);
                         });

// Both units get the same place and heading and differ in mTerrainPlacementA alone, so the tilt
// can come from nothing else.
TEST_F(KDUnitClassGroundTest, APitchFollowingUnitIsMadeTiltedUpTheSlope) {
  MakeSlope();
  KDUnitClass* theClass = MakeClass(507, 5);
  theClass->mTerrainPlacementA = 1;
  KDUnitClass* theFlat = MakeClass(508, 5);
  KDUnit* theTilted = theClass->CreateUnitAt(mOwner, UMVector3{8.0f, 8.0f, 0.0f}, 1.5707964f);
  KDUnit* theLevel = theFlat->CreateUnitAt(mOwner, UMVector3{8.0f, 8.0f, 0.0f}, 1.5707964f);
  AdoptQueuedUnits();
  // The ground climbs 0.25 per column, about 0.245 radians, but just 0.025 per row. The bound of
  // 0.05 lies between them, so the pitch has to follow the columns, which is where a heading of a
  // quarter turn points. The sign is left open.
  EXPECT_GT(std::abs(theTilted->mComplexUnit->mOrientation.mPitch), 0.05f);
  // The ground also rises across the heading, but this placement follows pitch alone.
  EXPECT_FLOAT_EQ(theTilted->mComplexUnit->mOrientation.mRoll, 0.0f);
  EXPECT_FLOAT_EQ(theLevel->mComplexUnit->mOrientation.mPitch, 0.0f);
}

TEST_F(KDUnitClassGroundTest, AListedBuildingMakesThreeGatePiecesInARowAheadAndLevelsItsFootprint) {
  MakeSlope();
  // No piece is made by the test itself; class 240 is registered so that creating the building can
  // find it by ID.
  Register(MakeClass(240, 5));
  KDUnitClass* theClass = MakeBuilding(512, 2);
  theClass->mTargetValues.mBuildingState = 1;
  KDUnit* theBuilding = theClass->CreateUnitAtTile(mOwner, 8, 6, 0.0f);
  ASSERT_NE(theBuilding, nullptr);
  std::vector<KDComplexUnit*> theMade;
  // The list is taken while the units are still queued, because adopting them comes next and the
  // pieces are reachable in no other way here.
  gWorld.CollectQueuedComplexUnits(theMade);
  AdoptMade();
  theBuilding->Dereference();  // the fixture holds it now, as the pieces
  std::vector<U2DPoint> thePieces;
  for (const KDComplexUnit* theUnit : theMade) {
    // The building is in the list as well, hence the filter. The order of the list is kept, and
    // the checks below rely on it: the nearest piece comes first.
    if (theUnit->mUnitClass->mClassID == 240) thePieces.push_back({theUnit->mTileX, theUnit->mTileY});
  }
  ASSERT_EQ(thePieces.size(), 3u);
  // Pieces 2, 4 and 6 tiles from the building's corner along one axis.
  const U2DPoint theStep{thePieces[0].mX - 8, thePieces[0].mY - 6};
  EXPECT_EQ(std::abs(theStep.mX) + std::abs(theStep.mY), 2);
  EXPECT_TRUE(theStep.mX == 0 || theStep.mY == 0);
  for (int32_t k = 1; k < 3; ++k) {
    EXPECT_EQ(thePieces[static_cast<size_t>(k)].mX, 8 + theStep.mX * (k + 1));
    EXPECT_EQ(thePieces[static_cast<size_t>(k)].mY, 6 + theStep.mY * (k + 1));
  }
  // The footprint stands at the building's own height, 0.01 above the
  // levelled ring before it.
  const float theTop = theBuilding->mComplexUnit->GetPosition().z;
  for (int32_t r = 6; r < 8; ++r) {
    for (int32_t c = 8; c < 10; ++c) EXPECT_FLOAT_EQ(Height(c, r), theTop) << c << ", " << r;
  }
  // Tile (7, 5) belongs to the margin and not to the footprint. It keeps the level of the first
  // pass, while the footprint is lifted to the building in a second one, so the two differ by
  // 0.01.
  EXPECT_NEAR(Height(7, 5) + 0.01f, theTop, 1e-5f);
}

TEST_F(KDUnitClassGroundTest, OnlyACompleteUnitOfAClassWithAZoneValueCarriesItsUnitZone) {
  KDUnitClass* theClass = MakeClass(513, 5);
  // Given in both rounds, so the zone value is the one thing that changes between them.
  theClass->mContainerValues.mTimedLife = 5000;
  for (int32_t theValue : {0, 1}) {
    SCOPED_TRACE(theValue);
    theClass->mZoneValue = theValue;
    KDUnit* theUnit = theClass->CreateUnitAt(mOwner, UMVector3{6.0f, 6.0f, 0.0f}, 0.0f);
    AdoptQueuedUnits();
    // A reference into the unit, not a copy, so it has to be read before ReleaseAllZones below.
    const std::vector<KDZoneBase*>& theZones = theUnit->mComplexUnit->mGeneratedZones;
    ASSERT_EQ(theZones.size(), theValue > 0 ? 1u : 0u);
    EXPECT_EQ(gZoneManager.GetZoneCount(), theZones.size()) << "the zone is registered";
    if (theValue > 0) EXPECT_EQ(theZones.front()->GetKind(), 24);
    theUnit->mComplexUnit->ReleaseAllZones();
    // The count above is compared with the zones of a single unit, which works only if the manager
    // is empty at the start of each round.
    gZoneManager.Clear();
  }
}

// ---------------------------------------------------------------- fitting

struct FitCase {
  const char* mName;
  float mRise;     ///< the step of one footprint corner above the rest
  bool mLevel;
  bool mRaised;
};

class KDUnitClassFit : public KDUnitClassGroundTest, public ::testing::WithParamInterface<FitCase> {};

// The ground is flat at 1.0 except for one raised corner of the footprint. Raising means that the
// whole rectangle takes the height of that corner; otherwise the map must be exactly as laid.
TEST_P(KDUnitClassFit, AFootprintLevelWithinItsToleranceIsRaisedToItsHighestTile) {
  const FitCase& theCase = GetParam();
  KDUnitClass* theClass = MakeBuilding(509, 2);
  // The same flag that keeps FlattenTerrainUnderBuilding from levelling in the flattening table;
  // such a class is fitted to its ground instead.
  theClass->mFlags.Set(53);
  for (int32_t r = 0; r <= 24; ++r) {
    for (int32_t c = 0; c <= 24; ++c) mMap->SetTileHeight(c, r, 1.0f, 1.0f, 100.0f);
  }
  mMap->SetTileHeight(5, 5, 1.0f + theCase.mRise, 1.0f, 100.0f);
  KDComplexUnit* theUnit = MakePlaced(theClass, 5, 5);
  // Row 3 of the matrix holds the position. It is set to the tile by hand and copied, so that a
  // frame changed during the fitting and not put back would show.
  theUnit->mModelTransformation(3, 0) = 5.0f;
  theUnit->mModelTransformation(3, 1) = 5.0f;
  const UMMatrix theBefore = theUnit->mModelTransformation;
  theClass->FitBuildingToTerrain(theUnit, theCase.mLevel);
  const float theTop = 1.0f + theCase.mRise;
  for (int32_t r = 3; r <= 5; ++r) {
    for (int32_t c = 3; c <= 5; ++c) {
      // In a case that is not raised, (5, 5) still has the height given to it above, so it is the
      // one tile expected at theTop.
      EXPECT_FLOAT_EQ(Height(c, r), theCase.mRaised || (c == 5 && r == 5) ? theTop : 1.0f) << c << ", " << r;
    }
  }
  EXPECT_FLOAT_EQ(Height(6, 6), 1.0f) << "the rectangle ends with the footprint";
  EXPECT_EQ(theUnit->mModelTransformation, theBefore) << "the unit's frame is given back";
}

// A rise of 0.6 is levelled and 1.5 is not, so the limit lies between them. The second row repeats
// 0.6 without the argument, which shows that the tolerance alone moves nothing.
INSTANTIATE_TEST_SUITE_P(Cases, KDUnitClassFit,
                         ::testing::Values(FitCase{"WithinTheLevelTolerance", 0.6f, true, true},
                                           FitCase{"WithoutTheLevelFlagNothingMoves", 0.6f, false, false},
                                           FitCase{"TooSteepToLevel", 1.5f, true, false}),
                         [](const ::testing::TestParamInfo<FitCase>& inInfo) { return std::string(inInfo.param.mName); });

// -------------------------------------------------------------- farm ring

class KDUnitClassFarmRingTest : public KDUnitClassGroundTest {
 protected:
  void SetUp() override {
    KDUnitClassGroundTest::SetUp();
    KDTestGiveTree(mOwner);
    mFarm = Register(MakeBuilding(42, 2));
    mFarm->mTerrainPassable.fill(0);
    mFarm->mTerrainPassable[0] = 1;
  }
  // Keeps the order of inUnits, which the ring test compares as well.
  std::vector<U2DPoint> FarmTiles(const std::vector<KDUnit*>& inUnits) const {
    std::vector<U2DPoint> theTiles;
    for (const KDUnit* theUnit : inUnits) {
      if (theUnit->mUnitClass == mFarm) theTiles.push_back({theUnit->mTileX, theUnit->mTileY});
    }
    return theTiles;
  }
  KDUnitClass* mFarm = nullptr;
  // A deque keeps its elements in place when more are added at the end, so pointers to earlier
  // nodes stay valid.
  std::deque<KDTechTreeNodeData> mData;
};

// Two-tile farms round (10, 10) give sites at 8, 10 and 12 on both axes, less the centre: eight
// sites. The unit at (12, 12) takes one, which leaves seven.
TEST_F(KDUnitClassFarmRingTest, EightFarmsOfOneHitPointRingTheBuildingClearOfListedUnits) {
  KDTestAddTechItem(mData, mOwner, 1042, 42, {}, 0, 0);
  KDComplexUnit* theCentre = MakePlaced(mFarm, 10, 10);
  KDComplexUnit* theListed = MakePlaced(MakeClass(510, 5), 12, 12);
  // The list works both ways: units already in it block their sites, and the farms made are
  // appended to it.
  std::vector<KDUnit*> theList{theListed};
  mFarm->PlantFarmRing(theCentre, mOwner, &theList);
  AdoptMade();
  const std::vector<U2DPoint> theTiles = FarmTiles(theList);
  // Sites two tiles apart round (10, 10); the one on the listed unit is left.
  EXPECT_EQ(theTiles, (std::vector<U2DPoint>{{8, 12}, {10, 12}, {8, 10}, {12, 10}, {8, 8}, {10, 8}, {12, 8}}));
  for (const KDUnit* theUnit : theList) {
    if (theUnit->mUnitClass == mFarm) EXPECT_EQ(theUnit->mHitPoints, 1);
  }
}

TEST_F(KDUnitClassFarmRingTest, NothingIsPlantedWithoutTheFarmsTechnology) {
  KDComplexUnit* theCentre = MakePlaced(mFarm, 10, 10);
  std::vector<KDUnit*> theList;
  mFarm->PlantFarmRing(theCentre, mOwner, &theList);
  EXPECT_TRUE(theList.empty());
  // The centre was placed by the fixture and does not count here, so a single planted farm would
  // be enough to fail this.
  EXPECT_EQ(mFarm->mLiveUnitCount, 0);
}

// -------------------------------------------------------------- categories

struct CategoryCase {
  int32_t mKind;
  int32_t mPlayerList;
  int32_t mCategory;
};

class KDUnitClassCategory : public KDUnitClassGroundTest, public ::testing::WithParamInterface<CategoryCase> {};

// The category is worked out from two class fields, so a bare class without a unit or a map
// position is enough.
TEST_P(KDUnitClassCategory, FollowsKindAndPlayerList) {
  KDUnitClass* theClass = MakeClass(511, GetParam().mKind);
  theClass->mPlayerListIndex = GetParam().mPlayerList;
  EXPECT_EQ(theClass->GetUnitCategory(), GetParam().mCategory);
}

// A player list index of 1 turns kind 2 from category 2 into 5. Kinds 3, 29 and 31 share category
// 2 with plain buildings, and kind 5 stays at 1 whether its index is 0 or 2.
INSTANTIATE_TEST_SUITE_P(Kinds, KDUnitClassCategory,
                         ::testing::Values(CategoryCase{2, 1, 5}, CategoryCase{2, 0, 2}, CategoryCase{3, 0, 2},
                                           CategoryCase{29, 0, 2}, CategoryCase{31, 0, 2}, CategoryCase{5, 0, 1},
                                           CategoryCase{5, 2, 1}));

}  // namespace
