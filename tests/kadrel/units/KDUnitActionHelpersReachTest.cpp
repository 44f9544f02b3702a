// Whether a melee attacker can come to blows with its target through the
// route graph of an analysed open map.
#include <gtest/gtest.h>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIPathSector.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTargetSearchFixture.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassTypes.h"

namespace {

// Checks KDCanReachMeleeTarget on an open map where the attacker and its target stand in one
// sub-sector or in two. SetUp lets the base fixture provide the map, then runs the continent
// analysis before the area analysis, and makes one land walker class that both units of a test
// share. The analysis lives in the global gContinentManager, so TearDown clears it before the base
// fixture goes.
class KDMeleeReachTest : public KDTargetSearchFixture {
 protected:
  void SetUp() override {
    KDTargetSearchFixture::SetUp();
    gContinentManager.AnalyzeContinents(*mMap);
    KDAIAreaStageInputs theInputs;
    theInputs.mPlayerCount = 8;
    gContinentManager.AnalyzeAreas(*mMap, theInputs);
    mWalker = MakeFighter(300, 2, 0, 1.0f);
    // Fills the whole passability table, so terrain plays no part in the answers of these tests.
    mWalker->mTerrainPassable.fill(1);
    mWalker->mMovementDomain = kkdmdLand;
  }
  void TearDown() override {
    gContinentManager.ClearAll();
    KDTargetSearchFixture::TearDown();
  }
  static const KDAIPathSubSector* SubSectorOf(const KDComplexUnit& inUnit) {
    return gContinentManager.GetPathSubSectorAtTile(inUnit.mTileX, inUnit.mTileY);
  }

  KDUnitClass* mWalker = nullptr;
};

TEST_F(KDMeleeReachTest, InOneSubSectorTheAnswerIsYesWithoutARoute) {
  KDComplexUnit* theAttacker = MakePlaced(mWalker, 3, 3);
  KDComplexUnit* theTarget = MakePlaced(mWalker, 4, 3, mEnemy);
  ASSERT_NE(SubSectorOf(*theAttacker), nullptr);
  ASSERT_EQ(SubSectorOf(*theAttacker), SubSectorOf(*theTarget));
  // A start value other than zero shows that the call itself writes (0, 0) when no route is
  // needed.
  GE2DPoint thePoint{5.0f, 5.0f};
  EXPECT_TRUE(KDCanReachMeleeTarget(*theAttacker, *theTarget, thePoint, false, 0));
  EXPECT_EQ(thePoint.x, 0.0f);
  EXPECT_EQ(thePoint.y, 0.0f);
}

TEST_F(KDMeleeReachTest, AcrossSubSectorsARouteIntoTheTargetsSubSectorReachesIt) {
  KDComplexUnit* theAttacker = MakePlaced(mWalker, 2, 2);
  KDComplexUnit* theTarget = MakePlaced(mWalker, 28, 28, mEnemy);
  const KDAIPathSubSector* theTargets = SubSectorOf(*theTarget);
  ASSERT_NE(theTargets, nullptr);
  ASSERT_NE(SubSectorOf(*theAttacker), theTargets);
  GE2DPoint thePoint;
  EXPECT_TRUE(KDCanReachMeleeTarget(*theAttacker, *theTarget, thePoint, false, 0));
  // The point given back is the key tile of the target's sub-sector, not the target's own tile
  // (28, 28).
  EXPECT_EQ(thePoint.x, static_cast<float>(theTargets->GetKeyTile().mX));
  EXPECT_EQ(thePoint.y, static_cast<float>(theTargets->GetKeyTile().mY));
  // A carried attacker never reaches a target in another sub-sector.
  theAttacker->mContainer = theTarget;
  EXPECT_FALSE(KDCanReachMeleeTarget(*theAttacker, *theTarget, thePoint, false, 0));
  theAttacker->mContainer = nullptr;
}

TEST_F(KDMeleeReachTest, AnAttackerThatNeitherWalksNorSwimsIsAnsweredAtOnce) {
  KDComplexUnit* theAttacker = MakePlaced(mWalker, 2, 2);
  KDComplexUnit* theTarget = MakePlaced(mWalker, 28, 28, mEnemy);
  theAttacker->mContainer = theTarget;  // would refuse a walker
  GE2DPoint thePoint;
  mWalker->mMovementDomain = kkdmdAir;
  EXPECT_TRUE(KDCanReachMeleeTarget(*theAttacker, *theTarget, thePoint, false, 0));
  mWalker->mMovementDomain = kkdmdLand;
  // The domain is land again and the attacker is still carried, so the yes here comes from the
  // settle rate of 0 alone.
  mWalker->mSettleRate = 0.0f;
  EXPECT_TRUE(KDCanReachMeleeTarget(*theAttacker, *theTarget, thePoint, false, 0));
  theAttacker->mContainer = nullptr;
}

}  // namespace
