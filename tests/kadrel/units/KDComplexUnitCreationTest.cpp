// What a new complex unit takes from its class, its owner and the
// synchronized generator; and what its owner's upgrade of the class decides
// for it later: the terrain it may enter and the model it is drawn with.
#include <gtest/gtest.h>

#include <memory>

#include "engine/u/URandom.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDMediaTestSupport.h"
#include "kadrel/map/KDMap.h"
#include "tests/kadrel/units/KDComplexUnitFixture.h"

namespace {

class KDComplexUnitCreationTest : public KDComplexUnitFixture {
 protected:
  void SetUp() override {
    KDComplexUnitFixture::SetUp();
    mSavedMap = gWorld.mMap;
    mMap = std::make_unique<KDMap>(8, 8, 3, 0);
    gWorld.mMap = mMap.get();
  }
  void TearDown() override {
    KDComplexUnitFixture::TearDown();
    gWorld.mMap = mSavedMap;
  }
  KDComplexUnit* Create(KDUnitClass* inClass, float inX, float inY, bool inRandomFacing) {
    UMMatrix theTransformation;
    theTransformation(3, 0) = inX;
    theTransformation(3, 1) = inY;
    KDComplexUnit* theUnit = KDComplexUnit::CreateComplexUnit(inClass, theTransformation, mOwner, inRandomFacing);
    mUnits.push_back(theUnit);
    return theUnit;
  }
  RTSMap* mSavedMap = nullptr;
  std::unique_ptr<KDMap> mMap;
};

TEST_F(KDComplexUnitCreationTest, ScaleColourAndFacingComeFromClassOwnerAndGenerator) {
  KDUnitClass* theClass = MakeClass(60, 5, "RecordFloat236 = 1.5\n");
  mOwner->mColor = GEColor{0.25f, 0.5f, 0.75f, 1.0f};
  URandom theRandom;
  gSimulationSeam.mSynchronizedRandom = &theRandom;
  // Two runs from one seed face the same way; the facing is drawn.
  float theFacings[2] = {};
  for (float& theFacing : theFacings) {
    theRandom.SetSeed(1234);
    KDComplexUnit* theUnit = Create(theClass, 2.0f, 3.0f, true);
    EXPECT_FLOAT_EQ(theUnit->mModelScale, 1.5f);
    EXPECT_EQ(theUnit->mColor, mOwner->mColor);
    EXPECT_NE(theRandom.GetSeed(), 1234u);
    theFacing = theUnit->mRandomYawA;
  }
  EXPECT_EQ(theFacings[0], theFacings[1]);
  EXPECT_NE(theFacings[0], kkdTwoPi);
  EXPECT_GE(theFacings[0], 0.0f);
  EXPECT_LT(theFacings[0], kkdTwoPi);
}

TEST_F(KDComplexUnitCreationTest, ClassesThatAreNeverDrawnHaveScaleZero) {
  // The record's values not above 0.0001 count as none.
  EXPECT_EQ(Create(MakeClass(61, 5, "RecordFloat236 = 0.00005\n"), 2.0f, 2.0f, false)->mModelScale, 0.0f);
}

struct TileCase {
  const char* mName;
  float mX, mY;
  int32_t mTileX, mTileY;
};

class KDComplexUnitCreationTile : public KDComplexUnitCreationTest, public ::testing::WithParamInterface<TileCase> {};

TEST_P(KDComplexUnitCreationTile, StandsOnTheNearestTileOfTheMap) {
  const TileCase& theCase = GetParam();
  KDComplexUnit* theUnit = Create(MakeClass(62, 5, "RecordFloat236 = 1\n"), theCase.mX, theCase.mY, false);
  EXPECT_EQ(theUnit->mTileX, theCase.mTileX);
  EXPECT_EQ(theUnit->mTileY, theCase.mTileY);
  EXPECT_EQ(theUnit->mTile != nullptr, theCase.mTileX >= 0);
}

const TileCase kTileCases[] = {
    {"RoundedHalfUp", 2.5f, 3.4f, 3, 3},
    // On the map (eight vertices a side, tiles 0 to 6), but the rounded
    // column has no tile.
    {"FarEdgeTakesTheLastTile", 7.6f, 3.0f, 6, 3},
    {"OffTheMapStaysOff", -10000.0f, -10000.0f, -10000, -10000},
};
INSTANTIATE_TEST_SUITE_P(Cases, KDComplexUnitCreationTile, ::testing::ValuesIn(kTileCases),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDComplexUnitCreationTest, TileTrackingLeavesOutGroundUnitsOfType4EntriesAndTwoClasses) {
  EXPECT_EQ(Create(MakeClass(63, 5, "RecordFloat236 = 1\n"), 2.0f, 2.0f, false)->mTracksTiles, 1);
  EXPECT_EQ(Create(MakeClass(260, 5, "RecordFloat236 = 1\n"), 2.0f, 2.0f, false)->mTracksTiles, 0);
  EXPECT_EQ(Create(MakeClass(780, 5, "RecordFloat236 = 1\n"), 2.0f, 2.0f, false)->mTracksTiles, 0);
  KDUnitClass* theType4 = MakeClass(64, 5, "RecordFloat236 = 1\n");
  theType4->mFlags.Set(0);
  EXPECT_EQ(Create(theType4, 2.0f, 2.0f, false)->mTracksTiles, 0);
}

TEST_F(KDComplexUnitCreationTest, ClearingTheTreeBitLetsAStuckUnitOut) {
  KDUnitClass* theClass = MakeClass(65, 5, "PassableTerrain0 = 1\nPassableTerrain14 = 1\nRecordFloat236 = 1\n");
  KDUnitClassUpgrade& theUpgrade = *mOwner->GetClassUpgrade(65);
  KDComplexUnit* theInTrees = Create(theClass, 2.0f, 2.0f, false);
  KDComplexUnit* theInTheOpen = Create(theClass, 5.0f, 5.0f, false);
  theInTrees->mClassUpgrade = theInTheOpen->mClassUpgrade = &theUpgrade;
  theInTrees->mTile->SetTerrainType(14, 2, 2, *mMap);
  theInTrees->mNextPlayerUnit = theInTheOpen;  // the owner's unit list from theInTrees on
  ASSERT_TRUE(theClass->HasCapability(theInTheOpen, 14));

  const uint32_t theOld = theUpgrade.ClearFlagBit(14, theInTrees, true);
  theInTrees->mNextPlayerUnit = nullptr;
  EXPECT_NE(theOld & (1u << 14), 0u);
  EXPECT_EQ(theUpgrade.mFlagWord & (1u << 14), 0u);
  // The class still lists trees, the player's upgrade no longer does; the
  // unit among the trees keeps its leave to stand there.
  EXPECT_TRUE(theClass->HasCapability(14));
  EXPECT_FALSE(theClass->HasCapability(theInTheOpen, 14));
  EXPECT_TRUE(theClass->HasCapability(theInTrees, 14));
  EXPECT_TRUE(theInTrees->TestStateBit(3));
  EXPECT_FALSE(theInTheOpen->TestStateBit(3));
  EXPECT_TRUE(theClass->HasCapability(theInTheOpen, 0));
  EXPECT_EQ(theClass->GetTerrainMask(theInTheOpen), 4u);
  // A bit already clear leaves everything as it is.
  EXPECT_EQ(theUpgrade.ClearFlagBit(14, nullptr, true), theUpgrade.mFlagWord);
}

TEST_F(KDComplexUnitCreationTest, ANewModelReachesTheLiveUnitAndMovesTheMediaUse) {
  KDTestMediaFolder theFolder;
  ASSERT_TRUE(theFolder.IsReady());
  theFolder.PutDescriptor("StandIn");
  FSMemoryFile theGraphics =
      KDTestMemoryFile(KDTestCompile("table = DBGraphics\n[record]\nPresent = 1\n[record]\nPresent = 1\n"));
  ASSERT_EQ(KDLoadDatabaseTable(kkdttGraphics, theGraphics), keseOK);
  KDGraphicObject* theOld = KDFindGraphicObject(0);
  KDGraphicObject* theNew = KDFindGraphicObject(1);
  ASSERT_NE(theOld, nullptr);
  ASSERT_NE(theNew, nullptr);

  KDComplexUnit* theUnit = Create(MakeClass(66, 5, "RecordFloat236 = 1\n"), 2.0f, 2.0f, false);
  KDUnitClassUpgrade& theUpgrade = *mOwner->GetClassUpgrade(66);
  theUnit->mClassUpgrade = &theUpgrade;
  // The tick's reads hold the media on their own; the counts below are the
  // upgrade's, so each read's hold is given back as the end of a game does.
  KDReleaseSimulationMedia();
  theUpgrade.SetGraphicObject(theOld);  // no media in use: nothing is loaded
  EXPECT_EQ(theOld->GetUseCount(), 0);
  theUpgrade.AddMediaReference(mOwner, KDUnitClassUpgrade::kMediaGraphicObject);
  EXPECT_EQ(theOld->GetUseCount(), 1);
  ASSERT_NE(theUnit->GetDescriptor(), nullptr);
  EXPECT_EQ(theOld->GetUseCount(), 2);
  KDReleaseSimulationMedia();

  theUpgrade.SetGraphicObject(theNew);
  EXPECT_EQ(theNew->GetUseCount(), 1);
  EXPECT_EQ(theOld->GetUseCount(), 0);
  EXPECT_EQ(theUpgrade.mGraphicObject, theNew);
  EXPECT_EQ(theUnit->GetDescriptor(), theNew->GetUnitDescriptor());
  KDReleaseSimulationMedia();
  theUpgrade.RemoveMediaReference(mOwner);
  EXPECT_EQ(theNew->GetUseCount(), 0);
  theUpgrade.SetGraphicObject(nullptr);
  KDReleaseDatabaseTables();
}

}  // namespace
