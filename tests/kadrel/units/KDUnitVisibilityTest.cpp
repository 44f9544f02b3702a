// Visibility, exploration, camouflage and cover of units.
#include <gtest/gtest.h>

#include "kadrel/map/KDTileVisibility.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/units/KDUnitVisibility.h"

namespace {

// These tests check what one player may see of another player's unit on a 16-tile map. The owner
// is player 1 and the viewer, mEnemy, is player 2; SetUp gives the viewer fog and sets both
// stances to 1, so a test starts with nothing seen and no friendship. Each test places a unit,
// changes sight counts, flags or stances, and asks again, so a changed answer traces back to the
// one value altered between two checks.
class KDUnitVisibilityTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(16);
    mScout = MakeClass(330, 5);
    mEnemy->mHasVision = 1;  // fog of war
    mEnemy->mStance[1] = 1;
    mOwner->mStance[2] = 1;
  }
  KDUnitClass* mScout = nullptr;
};

TEST_F(KDUnitVisibilityTest, APlayerWithoutFogSeesEverything) {
  KDComplexUnit* theUnit = MakePlaced(mScout, 5, 5);
  theUnit->mTargetState.mCamouflageCapable = 1;
  theUnit->mIsCamouflaged = 1;
  // No sight was set and the unit is camouflaged, so two separate reasons hide it. Clearing
  // mHasVision alone must override both.
  EXPECT_FALSE(KDIsUnitVisibleToPlayer(*theUnit, *mEnemy, 1));
  mEnemy->mHasVision = 0;
  EXPECT_TRUE(KDIsUnitVisibleToPlayer(*theUnit, *mEnemy, 1));
}

struct SightCase {
  const char* mName;
  // In the rows below 0 is unseen, 1 is explored only, and 2 or 3 is in sight.
  uint32_t mCount;
  uint32_t mDetection;
  bool mCamouflaged;
  int32_t mStance;  ///< the viewer's stance toward the owner
  uint8_t mReveal;  ///< the viewer's reveal flag
  // Whether the query takes mReveal into account: with a count of 1 and the flag set, 1 shows the
  // unit and 0 leaves it hidden.
  uint8_t mHonour;
  bool mVisible;
};

class KDSightCases : public KDUnitVisibilityTest, public ::testing::WithParamInterface<SightCase> {};

TEST_P(KDSightCases, DecidesByCounterDetectionAndStance) {
  const SightCase& c = GetParam();
  KDComplexUnit* theUnit = MakePlaced(mScout, 5, 5);
  theUnit->mTargetState.mCamouflageCapable = 1;
  theUnit->mIsCamouflaged = c.mCamouflaged ? 1 : 0;
  // Only the viewer's stance changes; the owner's stance toward the viewer stays at 1 from SetUp,
  // so the allied row proves that this query reads the viewer's side.
  mEnemy->mStance[1] = c.mStance;
  mEnemy->mSeesAll = c.mReveal;
  SetSight(5, 5, 2, c.mCount, c.mDetection);
  EXPECT_EQ(KDIsUnitVisibleToPlayer(*theUnit, *mEnemy, c.mHonour), c.mVisible) << c.mName;
}

INSTANTIATE_TEST_SUITE_P(
    Sight, KDSightCases,
    ::testing::Values(SightCase{"in sight", 2, 0, false, 1, 0, 1, true},
                      SightCase{"explored only", 1, 0, false, 1, 0, 1, false},
                      SightCase{"camouflaged, not detected", 3, 0, true, 1, 0, 1, false},
                      SightCase{"camouflaged, detected", 3, 1, true, 1, 0, 1, true},
                      SightCase{"camouflaged, allied viewer", 3, 0, true, 0, 0, 1, true},
                      SightCase{"revealed, honoured", 1, 0, false, 1, 1, 1, true},
                      SightCase{"revealed, not honoured", 1, 0, false, 1, 1, 0, false},
                      SightCase{"unseen", 0, 0, false, 1, 0, 0, false}));

TEST_F(KDUnitVisibilityTest, OneTileInSightShowsABuilding) {
  KDUnitClass* theHall = MakeClass(331, 2);
  // A footprint of 3 placed at (4, 4) reaches tile 6 on both axes, so (6, 6) is the far corner,
  // not the tile the unit is placed on.
  theHall->mFootprintSize = 3;
  KDComplexUnit* theUnit = MakePlaced(theHall, 4, 4);
  EXPECT_FALSE(KDIsUnitVisibleToPlayer(*theUnit, *mEnemy, 1));
  EXPECT_FALSE(KDIsUnitExploredByPlayer(*theUnit, *mEnemy));
  SetSight(6, 6, 2, 1);
  EXPECT_FALSE(KDIsUnitVisibleToPlayer(*theUnit, *mEnemy, 1));
  EXPECT_TRUE(KDIsUnitExploredByPlayer(*theUnit, *mEnemy));
  SetSight(6, 6, 2, 2);
  EXPECT_TRUE(KDIsUnitVisibleToPlayer(*theUnit, *mEnemy, 1));
}

TEST_F(KDUnitVisibilityTest, PlayersOutsideTheMapsSlotsSeeNothingOnTiles) {
  // A map of three slots keeps two words per tile; player 5 has no entry.
  KDPlayer theStranger(5);
  theStranger.mHasVision = 1;
  theStranger.mStance[1] = 1;
  KDComplexUnit* theUnit = MakePlaced(mScout, 5, 5);
  // The sight goes to slot 2, so the tile does hold a count; the stranger must get 0 instead of
  // another slot's value.
  SetSight(5, 5, 2, 2);
  EXPECT_FALSE(KDIsUnitVisibleToPlayer(*theUnit, theStranger, 1));
  EXPECT_EQ(KDGetTileVisibilityEntry(*mMap, mMap->GetTile(5, 5), 5), 0u);
  EXPECT_EQ(KDGetTileVisibilityEntry(*mMap, mMap->GetTile(5, 5), 2), 2u);
}

TEST_F(KDUnitVisibilityTest, CamouflageReadsTheOwnersStanceTowardTheViewer) {
  KDComplexUnit* theUnit = MakePlaced(mScout, 5, 5);
  EXPECT_FALSE(KDIsUnitCamouflagedFrom(*theUnit, *mEnemy));
  theUnit->mIsCamouflaged = 1;
  EXPECT_TRUE(KDIsUnitCamouflagedFrom(*theUnit, *mEnemy));
  EXPECT_FALSE(KDIsUnitCamouflagedFrom(*theUnit, *mOwner));
  mOwner->mStance[2] = 0;  // the owner is friendly toward the viewer
  EXPECT_FALSE(KDIsUnitCamouflagedFrom(*theUnit, *mEnemy));
}

TEST_F(KDUnitVisibilityTest, CoverNeedsAllEightNeighboursAndATreeOnTheTile) {
  KDUnitClass* theTree = MakeClass(332, 1);
  theTree->mTargetValues.mCoverFlag = 1;
  mScout->mUnitSetBits.Reset(451);
  mScout->mUnitSetBits.Set(450);
  KDComplexUnit* theHider = MakePlaced(mScout, 5, 5);
  KDComplexUnit* theEdge = MakePlaced(mScout, 0, 5);
  for (int32_t x = -1; x <= 6; ++x) {
    for (int32_t y = 3; y <= 7; ++y) {
      if (x >= 0 && (x != 5 || y != 5) && std::abs(x - 5) <= 1 && std::abs(y - 5) <= 1) MakePlaced(theTree, x, y);
      // This fills columns 0 and 1 around (0, 5), its own tile included, leaving only the
      // neighbours at x = -1 without a tree.
      if (x >= 0 && x <= 1 && std::abs(y - 5) <= 1) MakePlaced(theTree, x, y);
    }
  }
  EXPECT_TRUE(KDIsTileEnclosedByCover(*theHider));
  EXPECT_FALSE(KDIsUnitInCover(*theHider));  // no tree on its own tile
  MakePlaced(theTree, 5, 5);
  EXPECT_TRUE(KDIsUnitInCover(*theHider));
  // The trees stay where they are, so bit 450 of the class alone decides this last answer.
  mScout->mUnitSetBits.Clear(450);
  EXPECT_FALSE(KDIsUnitInCover(*theHider));
  // On the first column the missing neighbours never enclose.
  EXPECT_FALSE(KDIsTileEnclosedByCover(*theEdge));
}

}  // namespace
