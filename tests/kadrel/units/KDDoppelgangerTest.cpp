// Fog-of-war images: left when a viewer's count on a tile falls out of
// sight, on the whole footprint, once per unit, viewer and tile; removed
// when any of their tiles is seen again (a centre-tile class only through
// its centre); saved with the tile and repaired after loading, a computer
// player's as a person's, dropping the images of units that are gone; and
// giving back every unit reference.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/map/KDTile.h"
#include "kadrel/units/KDDoppelganger.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "kadrel/units/KDUnitMapFixture.h"

namespace {

constexpr uint32_t kViewer = 1;

class KDDoppelgangerTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(16);
    mSoldierClass = MakeRemembered(60, 1);
    mBuildingClass = MakeRemembered(61, 3);
    mCentreClass = MakeRemembered(62, 2);
    mCentreClass->mFlags.Set(32 + 21);
    // Every tile starts explored and out of the viewer's sight.
    for (int32_t x = 0; x < 16; ++x) {
      for (int32_t y = 0; y < 16; ++y) {
        if (mMap->GetTile(x, y) != nullptr) SetSight(x, y, kViewer, 1);
      }
    }
  }
  void TearDown() override {
    gDoppelgangerManager.RemovePlayerImages(mOwner);
    EXPECT_EQ(gDoppelgangerManager.GetSimpleInUse(), 0u);
    EXPECT_EQ(gDoppelgangerManager.GetComplexInUse(), 0u);
    KDUnitMapFixture::TearDown();
  }
  KDUnitClass* MakeRemembered(int32_t inClassID, int32_t inFootprint) {
    KDUnitClass* theClass = MakeClass(inClassID, 5);
    theClass->mFootprintSize = inFootprint;
    theClass->mRecordByte754 = 1;      // remembered by other players
    theClass->mRecordFloat236 = 1.0f;  // drawn
    return theClass;
  }
  KDTile* Tile(int32_t inX, int32_t inY) { return mMap->GetKDTile(inX, inY); }
  size_t ImagesOn(int32_t inX, int32_t inY) {
    const auto& theImages = Tile(inX, inY)->GetDoppelgangers();
    return static_cast<size_t>(std::count_if(theImages.begin(), theImages.end(), [](const KDDoppelganger* inImage) {
      return inImage->GetViewerNumber() == kViewer;
    }));
  }
  /// The viewer's sight on the tile rises to inCount and falls back by one,
  /// through its own tile vision.
  void LoseSight(int32_t inX, int32_t inY, uint32_t inCount = 2) {
    SetSight(inX, inY, kViewer, inCount);
    mOwner->RemoveTileVision(Tile(inX, inY));
  }

  KDUnitClass* mSoldierClass = nullptr;
  KDUnitClass* mBuildingClass = nullptr;
  KDUnitClass* mCentreClass = nullptr;
};

TEST_F(KDDoppelgangerTest, NoImageWhileAnotherEyeKeepsTheTileInSight) {
  MakePlaced(mSoldierClass, 4, 4, mEnemy);
  LoseSight(4, 4, 3);  // 3 -> 2: still seen
  EXPECT_EQ(ImagesOn(4, 4), 0u);
  mOwner->RemoveTileVision(Tile(4, 4));  // 2 -> 1
  ASSERT_EQ(ImagesOn(4, 4), 1u);
  const KDDoppelganger* theImage = Tile(4, 4)->GetDoppelgangers().front();
  EXPECT_TRUE(theImage->IsComplex());
  EXPECT_EQ(theImage->GetTile(), Tile(4, 4));
  EXPECT_EQ(theImage->GetTileX(), 4);
}

TEST_F(KDDoppelgangerTest, ABuildingSeenAtOneCornerLeavesItsImageOnAllNineTilesUntilAnyIsSeen) {
  MakePlaced(mBuildingClass, 5, 5, mEnemy);
  LoseSight(7, 7);
  for (int32_t x = 5; x < 8; ++x) {
    for (int32_t y = 5; y < 8; ++y) EXPECT_EQ(ImagesOn(x, y), 1u) << x << "," << y;
  }
  EXPECT_EQ(ImagesOn(8, 7), 0u);
  mOwner->AddTileVision(Tile(6, 5));
  for (int32_t x = 5; x < 8; ++x) {
    for (int32_t y = 5; y < 8; ++y) EXPECT_EQ(ImagesOn(x, y), 0u) << x << "," << y;
  }
}

TEST_F(KDDoppelgangerTest, ACentreTileClassIsSeenAgainOnlyThroughItsCentre) {
  MakePlaced(mCentreClass, 3, 3, mEnemy);
  LoseSight(4, 4);
  ASSERT_EQ(ImagesOn(3, 3), 1u);
  mOwner->AddTileVision(Tile(3, 3));
  EXPECT_EQ(ImagesOn(3, 3), 1u);
  EXPECT_EQ(ImagesOn(4, 4), 1u);
  mOwner->AddTileVision(Tile(4, 4));
  EXPECT_EQ(ImagesOn(3, 3), 0u);
  EXPECT_EQ(ImagesOn(4, 4), 0u);
}

TEST_F(KDDoppelgangerTest, OneImagePerUnitViewerAndTile) {
  KDComplexUnit* theSoldier = MakePlaced(mSoldierClass, 4, 4, mEnemy);
  LoseSight(4, 4);
  LoseSight(4, 4);
  gDoppelgangerManager.LeaveImagesOnTile(Tile(4, 4), mOwner);
  EXPECT_EQ(ImagesOn(4, 4), 1u);
  EXPECT_TRUE(gDoppelgangerManager.HasImageOf(Tile(4, 4), theSoldier, kViewer));
  EXPECT_FALSE(gDoppelgangerManager.HasImageOf(Tile(4, 4), theSoldier, 2));
  EXPECT_TRUE(gDoppelgangerManager.HasImageOfUnit(Tile(4, 4), theSoldier));
}

TEST_F(KDDoppelgangerTest, TheImageStaysWhereTheUnitWasSeenWhileTheUnitWalksOn) {
  KDComplexUnit* theSoldier = MakePlaced(mSoldierClass, 4, 4, mEnemy);
  theSoldier->mHitPoints = 37;
  LoseSight(4, 4);
  theSoldier->SetPosition(GE3DPoint{9.0f, 9.0f, 0.0f}, true);
  theSoldier->mHitPoints = 80;
  ASSERT_EQ(ImagesOn(4, 4), 1u);
  const KDDoppelganger* theImage = Tile(4, 4)->GetDoppelgangers().front();
  UMMatrix thePlace;
  theImage->GetPosition(thePlace);
  EXPECT_FLOAT_EQ(thePlace(3, 0), 4.0f);
  EXPECT_FLOAT_EQ(thePlace(3, 1), 4.0f);
  EXPECT_EQ(theImage->GetHitPoints(), 37);
  EXPECT_TRUE(theImage->IsComplete());
}

TEST_F(KDDoppelgangerTest, UnitReferencesBalanceWhenEveryImageIsGone) {
  KDComplexUnit* theBuilding = MakePlaced(mBuildingClass, 5, 5, mEnemy);
  KDComplexUnit* theSoldier = MakePlaced(mSoldierClass, 2, 2, mEnemy);
  const int32_t theBuildingRefs = theBuilding->GetReferenceCount();
  const int32_t theSoldierRefs = theSoldier->GetReferenceCount();
  LoseSight(5, 5);
  LoseSight(2, 2);
  EXPECT_EQ(theBuilding->GetReferenceCount(), theBuildingRefs + 1);
  EXPECT_EQ(theSoldier->GetReferenceCount(), theSoldierRefs + 1);
  mOwner->AddTileVision(Tile(2, 2));
  gDoppelgangerManager.RemovePlayerImages(mOwner);
  EXPECT_EQ(theBuilding->GetReferenceCount(), theBuildingRefs);
  EXPECT_EQ(theSoldier->GetReferenceCount(), theSoldierRefs);
  EXPECT_EQ(gDoppelgangerManager.GetComplexInUse(), 0u);
}

class KDDoppelgangerRecord : public KDDoppelgangerTest {
 protected:
  void SetUp() override {
    KDDoppelgangerTest::SetUp();
    mSavedPlayers = gWorld.mNumberOfPlayers;
    gWorld.mNumberOfPlayers = 3;
  }
  void TearDown() override {
    for (KDComplexUnit* theUnit : mRegistered) mEnemy->ScheduleUnitRemoval(theUnit, true);
    mEnemy->RemoveScheduledUnits();
    gWorld.mNumberOfPlayers = mSavedPlayers;
    KDDoppelgangerTest::TearDown();
  }
  /// A soldier of the other player that the world finds by its id.
  KDComplexUnit* MakeFoundSoldier() {
    KDComplexUnit* theSoldier = MakePlaced(mSoldierClass, 4, 4, mEnemy);
    theSoldier->mUnitID = 0x2000001u;
    mEnemy->AddUnit(theSoldier, true);
    mRegistered.push_back(theSoldier);
    return theSoldier;
  }
  /// Saves tile (4, 4), empties it, and restores it into itself.
  ESResult SaveAndRestore(int32_t inCut = 0) {
    FSMemoryFile theFile;
    EXPECT_EQ(Tile(4, 4)->Save(theFile, 3), keseOK);
    gDoppelgangerManager.RemovePlayerImages(mOwner);
    const uint32_t theLength = theFile.GetLength() - static_cast<uint32_t>(inCut);
    FSMemoryFile theCopy(theFile.GetData(), theLength);
    return Tile(4, 4)->Restore(2, 25, theCopy, 3);
  }

  uint32_t mSavedPlayers = 0;
  std::vector<KDComplexUnit*> mRegistered;
};

TEST_F(KDDoppelgangerRecord, RoundTripKeepsTheFrozenImage) {
  KDComplexUnit* theSoldier = MakeFoundSoldier();
  // A computer player is left images of the units it loses sight of as a
  // person is, and keeps them through a load: the tile's checksum counts them.
  for (const bool theComputer : {false, true}) {
    SCOPED_TRACE(theComputer ? "a computer player's image" : "a person's image");
    mOwner->mComputerPlayer = theComputer ? reinterpret_cast<KDComputerPlayer*>(mOwner) : nullptr;  // only its presence is read
    theSoldier->SetPosition(GE3DPoint{4.0f, 4.0f, 0.0f}, true);
    theSoldier->mHitPoints = 55;
    LoseSight(4, 4);
    ASSERT_EQ(ImagesOn(4, 4), 1u);
    const uint32_t theChecksum = Tile(4, 4)->GetChecksumValue(3);
    theSoldier->SetPosition(GE3DPoint{10.0f, 10.0f, 0.0f}, true);
    ASSERT_EQ(SaveAndRestore(), keseOK);
    EXPECT_EQ(ImagesOn(4, 4), 0u);  // joins its tiles once repaired
    gDoppelgangerManager.RepairReadImages(2, 25);
    ASSERT_EQ(ImagesOn(4, 4), 1u);
    const KDDoppelganger* theImage = Tile(4, 4)->GetDoppelgangers().front();
    EXPECT_EQ(theImage->GetUnit(), theSoldier);
    EXPECT_EQ(theImage->GetViewer(), mOwner);
    EXPECT_EQ(theImage->GetHitPoints(), 55);
    EXPECT_EQ(theImage->GetTileX(), 4);
    EXPECT_EQ(Tile(4, 4)->GetChecksumValue(3), theChecksum);
    gDoppelgangerManager.RemovePlayerImages(mOwner);
    mOwner->mComputerPlayer = nullptr;
  }
}

TEST_F(KDDoppelgangerRecord, AnImageOfARemovedUnitIsDroppedAtRepair) {
  KDComplexUnit* theSoldier = MakeFoundSoldier();
  LoseSight(4, 4);
  ASSERT_EQ(SaveAndRestore(), keseOK);
  // Gone from its player before the game is set up again.
  mEnemy->ScheduleUnitRemoval(theSoldier, true);
  mEnemy->RemoveScheduledUnits();
  mRegistered.clear();
  gDoppelgangerManager.RepairReadImages(2, 25);
  EXPECT_EQ(ImagesOn(4, 4), 0u);
  EXPECT_EQ(gDoppelgangerManager.GetComplexInUse(), 0u);
}

TEST_F(KDDoppelgangerRecord, ATruncatedImageFailsTheTileRecord) {
  MakePlaced(mSoldierClass, 4, 4, mEnemy);
  LoseSight(4, 4);
  EXPECT_NE(SaveAndRestore(5), keseOK);
  gDoppelgangerManager.RepairReadImages(2, 25);
  EXPECT_EQ(ImagesOn(4, 4), 0u);
}

}  // namespace
