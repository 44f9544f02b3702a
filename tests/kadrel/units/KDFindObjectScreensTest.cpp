// Screens and sort orders of the unit searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "kadrel/units/KDFindObjectScreens.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "tests/kadrel/units/KDProductionFixture.h"

namespace {

// Builds the filters and sort orders of unit searches directly and checks their answers on small
// hand-made inputs. The fixture gives its tests a map and one unit class, from which units are
// made where a distance or hit points matter. Filters are asked through Accept or AcceptPoint with
// a class, a unit or a tile. Sort orders are handed to the standard sorts, and the result is
// compared with an order worked out beforehand.
class KDFindObjectScreensTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(16);
    mSoldier = MakeClass(320, 5);
  }
  KDUnitClass* mSoldier = nullptr;
};

TEST_F(KDFindObjectScreensTest, CasterScreenTakesAClassWithAPowerOfAListedType) {
  std::deque<KDTechTreeNodeData> theData;
  KDTestGiveTree(mOwner);
  // 1501 and 1502 are powers (kind 5) of types 23 and 40; 1503 a command
  // button (kind 3) naming type 23.
  const std::pair<int32_t, std::pair<int32_t, int32_t>> theRecords[] = {{1501, {5, 23}}, {1502, {5, 40}}, {1503, {3, 23}}};
  for (const auto& [theID, theKindAndType] : theRecords) {
    KDTestAddTechItem(theData, mOwner, theID, 0, {0, 0, 0, 0, 0}, 0, theKindAndType.first);
    // The type is written after the helper has run, and theData.back() is the right record only
    // because the helper appends to theData.
    theData.back().mCommandValue = theKindAndType.second;
  }
  KDUnitClassGathererHasCalamityTypeScreen theScreen(23, mOwner->mTechTree.get());
  // 1502 (type 40) comes first and does not match, so the screen has to go on to 1501 (type 23)
  // before it can accept.
  mSoldier->mTechIDs = {1502, 1501};
  EXPECT_TRUE(theScreen.Accept(mSoldier)) << "one of several commands";
  // 1503 names the listed type 23 but is not of kind 5, so kind and type must both match.
  mSoldier->mTechIDs = {1502, 1503, 9999};
  EXPECT_FALSE(theScreen.Accept(mSoldier)) << "a button, another type and a missing record";
  theScreen.AddType(40);
  EXPECT_TRUE(theScreen.Accept(mSoldier)) << "a second listed type";
  EXPECT_FALSE(theScreen.Accept(nullptr));
  EXPECT_FALSE(KDUnitClassGathererHasCalamityTypeScreen(40, nullptr).Accept(mSoldier)) << "no command table";
  mSoldier->mTechIDs.clear();
}

TEST(KDDirectionsByKey, KeysFirstThenTheStepNearestTheTarget) {
  KDCompareDirectionsByKeyThenDistance theLess{U2DPoint{10, 10}, GE2DPoint{15.0f, 12.0f}, false};
  // Entries are {direction, key}. They come out as directions 1, 2, 0 whatever their distances,
  // since distance decides only between equal keys.
  std::vector<KDDirectionKey> theKeyed{{0, 3}, {1, 1}, {2, 2}};
  std::sort(theKeyed.begin(), theKeyed.end(), theLess);
  EXPECT_EQ(theKeyed[0].mKey, 1);
  EXPECT_EQ(theKeyed[2].mKey, 3);
  // All eight directions on one key: the step north-east (toward the
  // target) first, the step south-west last; reversed, the other way round.
  std::vector<KDDirectionKey> theAll;
  for (int32_t d = 0; d < 8; ++d) theAll.push_back({d, 0});
  const auto StepOf = [](const KDDirectionKey& inEntry) { return KDOffsetTilePointByDirection(U2DPoint{10, 10}, inEntry.mDirection, 1); };
  // Squared distances to (15, 12) run from 17 for (11, 11) to 45 for (9, 9), and no two of the
  // eight steps tie, so an unstable sort still gives one fixed order.
  std::sort(theAll.begin(), theAll.end(), theLess);
  EXPECT_EQ(StepOf(theAll.front()), (U2DPoint{11, 11}));
  EXPECT_EQ(StepOf(theAll.back()), (U2DPoint{9, 9}));
  // Reversal turns round both the keys and the distances. It is still on for the equality check at
  // the end: a reversal done by negating the result would call equal entries less than each other,
  // which std::sort does not allow.
  theLess.mReverse = true;
  std::sort(theAll.begin(), theAll.end(), theLess);
  EXPECT_EQ(StepOf(theAll.front()), (U2DPoint{9, 9}));
  EXPECT_EQ(StepOf(theAll.back()), (U2DPoint{11, 11}));
  std::sort(theKeyed.begin(), theKeyed.end(), theLess);
  EXPECT_EQ(theKeyed[0].mKey, 3) << "keys decrease when reversed";
  // Equal entries are not less than each other.
  EXPECT_FALSE(theLess(KDDirectionKey{2, 5}, KDDirectionKey{2, 5}));
}

TEST_F(KDFindObjectScreensTest, ScreensWithoutIdsAcceptEveryPointOrEveryTile) {
  const KDFOLocationScreenEnsureContinentAndPathArea theAny(0, 0, false);
  const KDFOLocationScreenEnsureContinentAndPathArea theOnMap(0, 0, true);
  const KDFOLocationScreenEnsureContinentAndPathOverlay theOverlay(0, 0, true, true);
  for (const U2DPoint theTile : {U2DPoint{3, 4}, U2DPoint{-5, 2}, U2DPoint{100, 100}, U2DPoint{15, 0}}) {
    // The expected answer is taken from the map itself, so it holds for points on either side of
    // the edge.
    const bool theOnTheMap = mMap->GetTile(theTile.mX, theTile.mY) != nullptr;
    EXPECT_TRUE(theAny.Accept(theTile));
    EXPECT_EQ(theOnMap.Accept(theTile), theOnTheMap);
    EXPECT_EQ(theOverlay.Accept(theTile), theOnTheMap);
  }
  // Points go to their nearest tile.
  EXPECT_TRUE(theOnMap.AcceptPoint({-0.4f, 3.0f}));
  // -0.4 rounds to column 0 and -0.6 to column -1, which is off the map; cutting toward zero would
  // give column 0 for both.
  EXPECT_FALSE(theOnMap.AcceptPoint({-0.6f, 3.0f}));
  EXPECT_FALSE(KDFOLocationScreenBase(0, 0, false).Accept({3, 3}));
}

TEST_F(KDFindObjectScreensTest, ScreensWithIdsRefusePointsOutsideTheAnalysedGrid) {
  // The last argument is false, so the refusals below come from having an id to look up, not from
  // the on-map demand.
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
  // The offset is along x only, so the squared distance between the units is the case's value: 25
  // puts the candidate at x = 10, exactly 5 away.
  KDComplexUnit* theCandidate = MakeUnit(mSoldier, 5.0f + std::sqrt(GetParam().mDistanceSquared), 5.0f);
  theCandidate->mHitPoints = GetParam().mHitPoints;
  // The limit is a squared distance: a unit 5 away is already refused at 25.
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
  // From (5.2, 5) the squared distances in sorted order are 0.04, 1.64, 4.04, 4.84 and 14.44.
  // Measured from (5, 5) instead, (5, 7) and (3, 5) would tie at 4.
  std::stable_sort(theTiles.begin(), theTiles.end(), KDCompareTilesByDistanceFromUnit(*theUnit));
  EXPECT_EQ(theTiles, (std::vector<U2DPoint>{{5, 5}, {6, 6}, {5, 7}, {3, 5}, {9, 5}}));
  std::stable_sort(theTiles.begin(), theTiles.end(), KDCompareTilesByDistanceFromPoint{{9, 5}});
  EXPECT_EQ(theTiles.front(), (U2DPoint{9, 5}));
  EXPECT_EQ(theTiles.back(), (U2DPoint{3, 5}));
  std::vector<KDTileRecord> theRecords(4);
  const uint16_t theIds[] = {3, 7, 3, 7};
  // mX remembers each record's starting place, so the sorted list shows where every record came
  // from.
  for (size_t i = 0; i < 4; ++i) {
    theRecords[i].mX = static_cast<int32_t>(i);
    theRecords[i].mPathAreaId = theIds[i];
  }
  // Only "has id 7" is compared, so records within each group are equal and the stable sort keeps
  // their order: 1, 3, then 0, 2.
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
