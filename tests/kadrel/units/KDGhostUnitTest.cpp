// Placement ghosts: the footprint and vertex grids of the general rule, the
// ring rule's count of ring tiles, the refusal of classes too wide for the
// grids, an area effect kept off the map's edge without a front test, a
// gate over open ground and over a marked wall piece, the quarter turn, a
// chain that fails part way, the cursor leaving the view, and the record.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/es/ESChecksum.h"
#include "engine/fs/FSMemoryFile.h"
#include "kadrel/units/KDGhostUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnitMapFixture.h"

namespace {

class KDGhostUnitTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(16);
    GETerrainMesh& theMesh = mMap->GetTerrainMesh();
    for (int32_t x = 0; x < theMesh.GetVerticesPerSide(); ++x) {
      for (int32_t y = 0; y < theMesh.GetVerticesPerSide(); ++y) {
        theMesh.SetZ(x, y, 0.1f * static_cast<float>(x) + 0.01f * static_cast<float>(y));
      }
    }
    for (int32_t x = 0; x < 16; ++x) {
      for (int32_t y = 0; y < 16; ++y) {
        if (RTSTile* theTile = mMap->GetTile(x, y)) {
          SetSight(x, y, 1, 2);
          theTile->SetTerrainType(3, x, y, *mMap);
        }
      }
    }
    mPick = KDGhostPick{};
    gGhostPicker = [this](const GE2DPoint&) { return mPick; };
  }
  void TearDown() override {
    KDDeleteGhosts();
    gGhostPicker = nullptr;
    for (const int32_t theID : mRegistered) KDReleaseUnitClass(theID);
    KDUnitMapFixture::TearDown();
  }
  /// A class the ghosts find by its id.
  KDUnitClass* MakeFootprintClass(int32_t inClassID, int32_t inFootprint, int32_t inKind = 5) {
    KDUnitClass* theClass = MakeClass(inClassID, inKind);
    theClass->mFootprintSize = inFootprint;
    EXPECT_TRUE(KDRegisterUnitClass(theClass));
    mRegistered.push_back(inClassID);
    return theClass;
  }
  KDGhostUnit* AddGhost(int32_t inClassID, int32_t inX, int32_t inY) {
    auto theGhost = std::make_unique<KDGhostUnit>(inClassID, mOwner, true);
    theGhost->mTileX = inX;
    theGhost->mTileY = inY;
    KDGhostUnit* theRaw = theGhost.get();
    KDAddGhost(std::move(theGhost));
    return theRaw;
  }
  void PickGround(float inX, float inY) {
    mPick.mInGameView = true;
    mPick.mGroundHit = true;
    mPick.mPoint = GE3DPoint{inX, inY, 0.0f};
  }

  KDGhostPick mPick;
  std::vector<int32_t> mRegistered;
};

TEST_F(KDGhostUnitTest, AFootprintOfFourAtTenTenCoversTilesEightToElevenAndVerticesToTwelve) {
  MakeFootprintClass(70, 4);
  KDGhostUnit* theGhost = AddGhost(70, 10, 10);
  theGhost->UpdatePlaceable();
  for (int32_t i = 0; i <= 4; ++i) {
    EXPECT_FLOAT_EQ(theGhost->mHeights[i][0], mMap->GetVertexHeight(8 + i, 8)) << i;
    EXPECT_FLOAT_EQ(theGhost->mHeights[0][i], mMap->GetVertexHeight(8, 8 + i)) << i;
  }
  EXPECT_FLOAT_EQ(theGhost->mHeights[4][4], mMap->GetVertexHeight(12, 12));
  EXPECT_EQ(theGhost->mHeights[5][5], 0.0f);  // outside the examined area
  // At the map's corner the footprint's first column and row are off the map.
  theGhost->mTileX = theGhost->mTileY = 1;
  theGhost->UpdatePlaceable();
  EXPECT_EQ(theGhost->mTileOk[0][1], 0);
  EXPECT_EQ(theGhost->mTileOk[1][0], 0);
  EXPECT_EQ(theGhost->mPlaceable, 0);
}

struct KDRingCase {
  int32_t mCountingRingTiles;
  bool mPlaceable;
};

class KDGhostRing : public KDGhostUnitTest, public ::testing::WithParamInterface<KDRingCase> {};

TEST_P(KDGhostRing, NeedsThreeRingTilesOnOpenGround) {
  MakeFootprintClass(71, 3);
  KDGhostUnit* theGhost = AddGhost(71, 8, 8);
  // The ring of a footprint of 3 at (8, 8) is the border of 6..10; all of
  // it is water but the first tiles of its bottom row.
  int32_t theCounting = 0;
  for (int32_t x = 6; x <= 10; ++x) {
    for (int32_t y = 6; y <= 10; ++y) {
      if (x > 6 && x < 10 && y > 6 && y < 10) continue;
      const bool theDry = y == 6 && theCounting < GetParam().mCountingRingTiles;
      if (theDry) ++theCounting;
      mMap->GetTile(x, y)->SetTerrainType(theDry ? 3 : 1, x, y, *mMap);
    }
  }
  // Inner tiles that pass hold the outcome to the ring's count.
  theGhost->UpdatePlaceableRing();
  bool theInnerGood = true;
  for (int32_t x = 0; x < 3; ++x) {
    for (int32_t y = 0; y < 3; ++y) theInnerGood = theInnerGood && theGhost->mTileOk[x][y] != 0;
  }
  if (GetParam().mPlaceable) {
    EXPECT_EQ(theGhost->mPlaceable != 0, theInnerGood);
  } else {
    EXPECT_EQ(theGhost->mPlaceable, 0);
    EXPECT_FALSE(theInnerGood);
  }
  EXPECT_EQ(theGhost->mHeights[4][4], 0.0f);  // a water vertex counts as height 0
  EXPECT_FLOAT_EQ(theGhost->mHeights[0][0], mMap->GetVertexHeight(6, 6));
}

INSTANTIATE_TEST_SUITE_P(RingTiles, KDGhostRing, ::testing::Values(KDRingCase{2, false}, KDRingCase{3, true}));

TEST_F(KDGhostUnitTest, AClassWiderThanTheGridsIsNeverPlaceable) {
  MakeFootprintClass(72, 11);
  KDGhostUnit* theGhost = AddGhost(72, 8, 8);
  theGhost->mPlaceable = 1;
  theGhost->UpdatePlaceable();
  EXPECT_EQ(theGhost->mPlaceable, 0);
}

TEST_F(KDGhostUnitTest, AGateOverOpenGroundIsNotPlaceableOverAMarkedWallItTakesTheWallsDirection) {
  KDUnitClass* theGateClass = MakeFootprintClass(73, 1);
  KDUnitClass* theWallClass = MakeFootprintClass(74, 1);
  theWallClass->mFlags.Set(26);
  KDCreateGateGhosts(0.0f, theGateClass->mClassID, mOwner);
  ASSERT_EQ(KDGetGhostCount(), 3u);
  int32_t theDirection = 1;
  PickGround(5.0f, 5.0f);
  KDMoveGateGhostsToCursor(GE2DPoint{100.0f, 100.0f}, theDirection);
  EXPECT_EQ(theDirection, 1);
  EXPECT_EQ(gGhostInvalidCount, 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(KDGetGhost(i)->mPlaceable, 0) << i;

  KDComplexUnit* theWall = MakePlaced(theWallClass, 8, 8);
  theWall->mGateSiteMarked = 1;
  theWall->mGateOrientation = 2;
  PickGround(8.0f, 8.0f);
  KDMoveGateGhostsToCursor(GE2DPoint{100.0f, 100.0f}, theDirection);
  EXPECT_EQ(theDirection, 2);
  EXPECT_EQ(gGhostInvalidCount, 0u);
  // Along y: ghost 0 on the line's first tile, ghost 1 on its middle.
  EXPECT_EQ(KDGetGhost(1)->mTileX, 8);
  EXPECT_EQ(KDGetGhost(1)->mTileY, 8);
  EXPECT_EQ(KDGetGhost(0)->mTileX, 8);
  EXPECT_EQ(std::abs(KDGetGhost(0)->mTileY - 8), 2);
  EXPECT_EQ(KDGetGhost(0)->mPlaceable, 1);
}

TEST_F(KDGhostUnitTest, AnAreaEffectKeepsOffTheMapsEdgeButNeedsNoFrontOnTheMap) {
  // Two placed buildings that may stand on any ground; facing along +y, a
  // front 15 tiles ahead is off this 16-tile map.
  for (KDUnitClass* theClass : {MakeFootprintClass(366, 1, 2), MakeFootprintClass(78, 1, 2)}) {
    theClass->mTerrainPassable.fill(1);
    theClass->mTargetValues.mBuildingState = 1;
    ASSERT_TRUE(KDUnitClassIsBuildingInState1(theClass));
  }
  struct Case {
    int32_t mClassID;
    int32_t mX;
    uint8_t mPlaceable;
  };
  const Case theCases[] = {{78, 8, 0}, {366, 8, 1}, {366, 0, 0}, {366, 1, 1}, {366, 13, 1}, {366, 14, 0}};
  for (const Case& c : theCases) {
    KDGhostUnit* theGhost = AddGhost(c.mClassID, c.mX, 5);
    theGhost->UpdatePlaceable();
    EXPECT_EQ(theGhost->mPlaceable, c.mPlaceable) << c.mClassID << " at " << c.mX;
    EXPECT_EQ(theGhost->mTileOk[0][0], c.mClassID == 78 ? 1 : c.mPlaceable) << c.mClassID << " at " << c.mX;
    // The vertex grid starts at the footprint's corner (a vertex off the
    // map's tiles counts as 0).
    const float theFar = mMap->GetTile(c.mX + 1, 6) != nullptr ? mMap->GetVertexHeight(c.mX + 1, 6) : 0.0f;
    EXPECT_FLOAT_EQ(theGhost->mHeights[1][1], theFar) << c.mClassID << " at " << c.mX;
    KDDeleteGhosts();
  }
}

TEST_F(KDGhostUnitTest, AQuarterTurnPastHalfATurnWrapsToMinusAQuarter) {
  MakeFootprintClass(75, 1);
  KDGhostUnit* theGhost = AddGhost(75, 4, 4);
  theGhost->SetYaw(1.5707964f + 0.1f);
  KDRotateGhosts();
  EXPECT_FLOAT_EQ(theGhost->mYaw, -1.5707964f);
  KDRotateGhosts();
  EXPECT_NEAR(theGhost->mYaw, 0.0f, 1e-6f);
  EXPECT_NEAR(theGhost->mTransformation(1, 1), 1.0f, 1e-6f);
}

TEST_F(KDGhostUnitTest, AChainThatRunsOffTheMapIsNotPlaceableAnywhere) {
  MakeFootprintClass(240, 1);
  KDGhostUnit* theFirst = AddGhost(240, 0, 0);
  theFirst->mPlaceable = 1;  // the first part keeps what it had
  AddGhost(240, 0, 0);
  AddGhost(240, 0, 0);
  PickGround(5.0f, 13.0f);
  KDMoveGhostsToCursor(GE2DPoint{100.0f, 100.0f});
  // Yaw 0 lays the chain along +y: 13, 14, 15 lie on the map.
  EXPECT_EQ(KDGetGhost(2)->mTileY, 15);
  const uint8_t theWhole = KDGetGhost(2)->mPlaceable;
  EXPECT_EQ(KDGetGhost(1)->mPlaceable, theWhole);
  PickGround(5.0f, 14.0f);
  KDMoveGhostsToCursor(GE2DPoint{100.0f, 100.0f});
  EXPECT_EQ(KDGetGhost(2)->mTileY, 16);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(KDGetGhost(i)->mPlaceable, 0) << i;
  EXPECT_GE(gGhostInvalidCount, 1u);
}

TEST_F(KDGhostUnitTest, LeavingTheGameViewHidesTheGhostsWhereTheyStood) {
  MakeFootprintClass(76, 1);
  AddGhost(76, 0, 0);
  PickGround(6.0f, 7.0f);
  KDMoveGhostsToCursor(GE2DPoint{100.0f, 100.0f});
  EXPECT_EQ(gGhostsShown, 1);
  EXPECT_EQ(KDGetGhost(0)->mTileX, 6);
  EXPECT_EQ(KDGetGhost(0)->mTileY, 7);
  mPick.mInGameView = false;
  KDMoveGhostsToCursor(GE2DPoint{-5.0f, -5.0f});
  EXPECT_EQ(gGhostsShown, 0);
  EXPECT_FLOAT_EQ(KDGetGhost(0)->mTransformation(3, 0), 6.0f);
  EXPECT_FLOAT_EQ(KDGetGhost(0)->mTransformation(3, 1), 7.0f);
}

struct KDGhostSnapCase {
  int32_t mFootprint;
  float mX, mY;              ///< the picked ground point
  int32_t mTileX, mTileY;    ///< the tile the build order names
  float mStandX, mStandY;    ///< where the preview, and the building, stand
};

class KDGhostSnap : public KDGhostUnitTest, public ::testing::WithParamInterface<KDGhostSnapCase> {};

// A preview stands where its building will (the footprint's corner plus half
// its side), within half a tile of the pointer, and its tile is the one the
// build order passes, from which the footprint's corner is its tile less half
// the side.
TEST_P(KDGhostSnap, APreviewStandsWhereItsBuildingWillWithinHalfATileOfThePointer) {
  const KDGhostSnapCase& theCase = GetParam();
  KDUnitClass* theClass = MakeFootprintClass(79, theCase.mFootprint);
  AddGhost(79, 0, 0);
  PickGround(theCase.mX, theCase.mY);
  KDMoveGhostsToCursor(GE2DPoint{100.0f, 100.0f});
  const KDGhostUnit* theGhost = KDGetGhost(0);
  EXPECT_EQ(theGhost->mTileX, theCase.mTileX);
  EXPECT_EQ(theGhost->mTileY, theCase.mTileY);
  EXPECT_FLOAT_EQ(theGhost->mTransformation(3, 0), theCase.mStandX);
  EXPECT_FLOAT_EQ(theGhost->mTransformation(3, 1), theCase.mStandY);
  EXPECT_LE(std::fabs(theCase.mStandX - theCase.mX), 0.5f);
  EXPECT_LE(std::fabs(theCase.mStandY - theCase.mY), 0.5f);
  const U2DPoint theTile = KDPlacementTileForPoint(theClass, GE3DPoint{theCase.mX, theCase.mY, 0.0f});
  EXPECT_EQ(theTile.mX, theCase.mTileX);
  EXPECT_EQ(theTile.mY, theCase.mTileY);
  // The building an order on that tile raises stands on the preview.
  const int32_t theHalf = theCase.mFootprint / 2;
  float theX = 0.0f, theY = 0.0f;
  theClass->GetTileCenter(theCase.mTileX - theHalf, theCase.mTileY - theHalf, theX, theY);
  EXPECT_FLOAT_EQ(theX, theCase.mStandX);
  EXPECT_FLOAT_EQ(theY, theCase.mStandY);
}

INSTANTIATE_TEST_SUITE_P(Footprints, KDGhostSnap,
                         ::testing::Values(KDGhostSnapCase{1, 6.4f, 7.6f, 6, 8, 6.0f, 8.0f},
                                           KDGhostSnapCase{2, 6.4f, 7.6f, 6, 8, 6.0f, 8.0f},
                                           KDGhostSnapCase{2, 6.6f, 7.4f, 7, 7, 7.0f, 7.0f},
                                           KDGhostSnapCase{3, 6.4f, 7.6f, 6, 7, 6.5f, 7.5f},
                                           KDGhostSnapCase{3, 6.6f, 7.4f, 6, 7, 6.5f, 7.5f},
                                           KDGhostSnapCase{4, 10.2f, 9.8f, 10, 10, 10.0f, 10.0f}));

TEST_F(KDGhostUnitTest, NineGroupGhostsFormAThreeByThreeGrid) {
  KDUnitClass* theClass = MakeFootprintClass(77, 1);
  theClass->mFlags.Set(53);
  for (int32_t i = 0; i < 9; ++i) AddGhost(77, 0, 0);
  PickGround(8.0f, 8.0f);
  KDMoveGhostsToCursor(GE2DPoint{100.0f, 100.0f});
  const int32_t theExpected[9][2] = {{8, 8}, {6, 10}, {8, 10}, {10, 10}, {6, 8}, {10, 8}, {6, 6}, {8, 6}, {10, 6}};
  for (uint32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(KDGetGhost(i)->mTileX, theExpected[i][0]) << i;
    EXPECT_EQ(KDGetGhost(i)->mTileY, theExpected[i][1]) << i;
    EXPECT_FLOAT_EQ(KDGetGhost(i)->mTransformation(3, 0), static_cast<float>(theExpected[i][0])) << i;
  }
}

TEST_F(KDGhostUnitTest, TheRecordKeepsClassAndOwnerAndTheChecksumNamesThem) {
  MakeFootprintClass(78, 1);
  KDGhostUnit* theGhost = AddGhost(78, 3, 3);
  FSMemoryFile theFile;
  ASSERT_EQ(theGhost->Save(theFile), keseOK);
  theFile.Rewind();
  KDGhostUnit theCopy(0, nullptr, true);
  ASSERT_EQ(theCopy.Load(theFile), keseOK);
  EXPECT_EQ(theCopy.mUnitClassID, 78u);
  EXPECT_EQ(theCopy.mPlayerNumber, 1u);
  FSMemoryFile theShort(theFile.GetData(), 6);
  EXPECT_NE(theCopy.Load(theShort), keseOK);
  ESChecksum theFirst;
  ESChecksum theSecond;
  theGhost->AddToChecksum(theFirst);
  theGhost->AddToChecksum(theSecond);
  EXPECT_EQ(theFirst.GetTotalChecksum(), theSecond.GetTotalChecksum());
  ASSERT_EQ(theFirst.GetEntries().size(), 2u);
  EXPECT_EQ(theFirst.GetEntries()[0].mName, "The Ghost Unit Player Number was: 1");
  EXPECT_EQ(theFirst.GetEntries()[1].mName, "The Object Type was probe");
}

}  // namespace
