// Screens and sort orders of the unit searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kadrel/units/KDFindObjectScreens.h"
#include "kadrel/units/KDUnitMapFixture.h"

namespace {

class KDFindObjectScreensTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(16);
    mSoldier = MakeClass(320, 5);
  }
  KDUnitClass* mSoldier = nullptr;
};

TEST_F(KDFindObjectScreensTest, ScreensWithoutIdsAcceptEveryPointOrEveryTile) {
  const KDFOLocationScreenEnsureContinentAndPathArea theAny(0, 0, false);
  const KDFOLocationScreenEnsureContinentAndPathArea theOnMap(0, 0, true);
  const KDFOLocationScreenEnsureContinentAndPathOverlay theOverlay(0, 0, true, true);
  for (const U2DPoint theTile : {U2DPoint{3, 4}, U2DPoint{-5, 2}, U2DPoint{100, 100}, U2DPoint{15, 0}}) {
    const bool theOnTheMap = mMap->GetTile(theTile.mX, theTile.mY) != nullptr;
    EXPECT_TRUE(theAny.Accept(theTile));
    EXPECT_EQ(theOnMap.Accept(theTile), theOnTheMap);
    EXPECT_EQ(theOverlay.Accept(theTile), theOnTheMap);
  }
  // Points go to their nearest tile.
  EXPECT_TRUE(theOnMap.AcceptPoint({-0.4f, 3.0f}));
  EXPECT_FALSE(theOnMap.AcceptPoint({-0.6f, 3.0f}));
  EXPECT_FALSE(KDFOLocationScreenBase(0, 0, false).Accept({3, 3}));
}

TEST_F(KDFindObjectScreensTest, ScreensWithIdsRefusePointsOutsideTheAnalysedGrid) {
  const KDFOLocationScreenEnsureContinentAndPathArea theContinent(7, 0, false);
  const KDFOLocationScreenEnsureContinentAndPathArea theArea(0, 9, false);
  EXPECT_FALSE(theContinent.Accept({-1, 3}));
  EXPECT_FALSE(theArea.Accept({3, 400}));
}

struct NearCase {
  float mDistanceSquared;
  int32_t mHitPoints;
  bool mAccepted;
};
class KDNewTargetNearOldTarget : public KDFindObjectScreensTest, public ::testing::WithParamInterface<NearCase> {};

TEST_P(KDNewTargetNearOldTarget, LivingUnitsStrictlyWithinTheDistanceAreTaken) {
  KDComplexUnit* theOld = MakeUnit(mSoldier, 5.0f, 5.0f);
  KDComplexUnit* theCandidate = MakeUnit(mSoldier, 5.0f + std::sqrt(GetParam().mDistanceSquared), 5.0f);
  theCandidate->mHitPoints = GetParam().mHitPoints;
  KDFOFindNewTargetNearOldTarget theScreen(*theOld, 25.0f);
  EXPECT_EQ(theScreen.Accept(*theCandidate), GetParam().mAccepted);
}
INSTANTIATE_TEST_SUITE_P(Distances, KDNewTargetNearOldTarget,
                         ::testing::Values(NearCase{24.9f, 100, true}, NearCase{25.0f, 100, false},
                                           NearCase{1.0f, 0, false}, NearCase{1.0f, -3, false},
                                           NearCase{0.0f, 1, true}));

TEST_F(KDFindObjectScreensTest, ComparatorsSortByDistanceAndRecordsOfTheKeyFirst) {
  KDComplexUnit* theUnit = MakeUnit(mSoldier, 5.2f, 5.0f);
  std::vector<U2DPoint> theTiles{{9, 5}, {5, 5}, {5, 7}, {3, 5}, {6, 6}};
  std::stable_sort(theTiles.begin(), theTiles.end(), KDCompareTilesByDistanceFromUnit(*theUnit));
  EXPECT_EQ(theTiles, (std::vector<U2DPoint>{{5, 5}, {6, 6}, {5, 7}, {3, 5}, {9, 5}}));
  std::stable_sort(theTiles.begin(), theTiles.end(), KDCompareTilesByDistanceFromPoint{{9, 5}});
  EXPECT_EQ(theTiles.front(), (U2DPoint{9, 5}));
  EXPECT_EQ(theTiles.back(), (U2DPoint{3, 5}));
  std::vector<KDTileRecord> theRecords(4);
  const uint16_t theIds[] = {3, 7, 3, 7};
  for (size_t i = 0; i < 4; ++i) {
    theRecords[i].mX = static_cast<int32_t>(i);
    theRecords[i].mPathAreaId = theIds[i];
  }
  std::stable_sort(theRecords.begin(), theRecords.end(),
                   [](const KDTileRecord& inA, const KDTileRecord& inB) { return KDTileRecordHasId(7, inA, inB); });
  EXPECT_EQ(theRecords[0].mX, 1);
  EXPECT_EQ(theRecords[1].mX, 3);
  EXPECT_EQ(theRecords[2].mX, 0);
  EXPECT_TRUE(KDAnyZeroEntry({4, 0, 2}));
  EXPECT_FALSE(KDAnyZeroEntry({4, 1}));
  EXPECT_FALSE(KDAnyZeroEntry({}));
}

}  // namespace
