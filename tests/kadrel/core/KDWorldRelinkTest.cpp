// The world's unit list after a unit changed its tile column: relinking puts
// it back in column order and keeps the order of every other unit.
#include <algorithm>
#include <string>
#include <vector>

#include "kadrel/core/KDWorldFixture.h"
#include "kadrel/units/KDComplexUnit.h"

namespace {

struct RelinkCase {
  const char* mName;
  std::vector<int32_t> mColumns;  ///< of the units, in insertion order
  size_t mMoved;                  ///< index of the unit whose column changes
  int32_t mNewColumn;
};

class KDWorldRelinkTest : public KDWorldFixture {
 protected:
  /// A complex unit with a world link, not yet in the list.
  RTSUnit* MakeComplexUnit(uint32_t inID, int32_t inColumn) {
    auto* theUnit = new KDComplexUnit();
    theUnit->InitializeComplex(nullptr, nullptr);
    theUnit->mUnitID = inID;
    theUnit->mTileX = inColumn;
    mUnits.push_back(theUnit);
    return theUnit;
  }
  /// The list from the first unit, checked against the walk back from the
  /// last unit to the head placeholder.
  static std::vector<RTSUnit*> ListOrder() {
    std::vector<RTSUnit*> theOrder;
    for (RTSUnit* theUnit = gWorld.GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mLink->mNext) {
      theOrder.push_back(theUnit);
    }
    std::vector<RTSUnit*> theBackward;
    RTSUnit* theUnit = theOrder.empty() ? nullptr : theOrder.back();
    while (theUnit != nullptr && theUnit != gWorld.GetUnitListHead()) {
      theBackward.insert(theBackward.begin(), theUnit);
      theUnit = theUnit->mLink->mPrevious;
    }
    EXPECT_EQ(theUnit, theOrder.empty() ? nullptr : gWorld.GetUnitListHead());
    EXPECT_EQ(theBackward, theOrder);
    return theOrder;
  }
};

class KDWorldRelink : public KDWorldRelinkTest, public ::testing::WithParamInterface<RelinkCase> {};

TEST_P(KDWorldRelink, ColumnOrderWithTheOldOrderAmongEqualColumns) {
  const RelinkCase& theCase = GetParam();
  for (size_t i = 0; i < theCase.mColumns.size(); ++i) {
    gWorld.QueueUnit(MakeComplexUnit(static_cast<uint32_t>(i + 1), theCase.mColumns[i]), nullptr);
  }
  gWorld.FlushQueuedUnits();
  std::vector<RTSUnit*> theExpected = ListOrder();
  ASSERT_EQ(theExpected, mUnits);

  RTSUnit* theMoved = mUnits[theCase.mMoved];
  theMoved->mTileX = theCase.mNewColumn;
  gWorld.RelinkUnit(theMoved);

  // Units that stood before the moved unit in its new column stay before it,
  // those after it stay after it: the old list sorted stably by column.
  std::stable_sort(theExpected.begin(), theExpected.end(),
                   [](const RTSUnit* inA, const RTSUnit* inB) { return inA->mTileX < inB->mTileX; });
  EXPECT_EQ(ListOrder(), theExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, KDWorldRelink,
    ::testing::Values(RelinkCase{"RightPastGreaterColumns", {1, 3, 5, 7}, 0, 6},
                      RelinkCase{"LeftPastSmallerColumns", {1, 3, 5, 7}, 3, 2},
                      RelinkCase{"ToTheFront", {2, 4, 6}, 2, 0}, RelinkCase{"ToTheBack", {2, 4, 6}, 0, 9},
                      RelinkCase{"IntoEqualColumnsFromTheLeft", {1, 3, 3, 3, 8}, 0, 3},
                      RelinkCase{"IntoEqualColumnsFromTheRight", {1, 3, 3, 8}, 3, 3},
                      RelinkCase{"OutOfEqualColumnsToTheRight", {3, 3, 3, 5}, 1, 4},
                      RelinkCase{"OutOfEqualColumnsToTheLeft", {1, 3, 3, 3}, 2, 1},
                      RelinkCase{"ColumnUnchanged", {1, 3, 3, 5}, 1, 3},
                      RelinkCase{"OnlyUnit", {4}, 0, 1}, RelinkCase{"FirstOfTwoToTheBack", {4, 6}, 0, 8},
                      RelinkCase{"LastOfTwoToTheFront", {4, 6}, 1, 2}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDWorldRelinkTest, AUnitWithoutComplexUnitIsLeftWhereItIs) {
  RTSUnit* theA = MakeComplexUnit(1, 2);
  RTSUnit* theB = MakeUnit(2, 4);
  RTSUnit* theC = MakeComplexUnit(3, 6);
  for (RTSUnit* theUnit : {theA, theB, theC}) gWorld.QueueUnit(theUnit, nullptr);
  gWorld.FlushQueuedUnits();
  theB->mTileX = 9;
  gWorld.RelinkUnit(theB);
  EXPECT_EQ(ListOrder(), (std::vector<RTSUnit*>{theA, theB, theC}));
}

}  // namespace
