// Border points of a continent chosen by the path areas they touch.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "tests/kadrel/ai/KDAIAreaStageFixtures.h"

namespace {

class KDAIContinentBorderTest : public KDAIAreaStageTest {};

TEST_F(KDAIContinentBorderTest, TouchingChoosesByWaterGroupAndZeroMeansAll) {
  AnalyzeAll({"...........",
              ".~~~.......",
              ".~~~.......",
              "...........",
              "...........",
              "...........",
              "......~~~..",
              "......~~~..",
              "...........",
              "...........",
              "..........."});
  // The land continent is given three border points of its own: one in
  // each lake and one on plain land; the analysis' own shore lists are not
  // what is under test here.
  KDAIContinent* theLand = gContinentManager.GetContinentAtTile(0, 0);
  ASSERT_NE(theLand, nullptr);
  theLand->ClearBorderPoints();
  const U2DPoint kInFirstLake{2, 1}, kInSecondLake{7, 6}, kOnLand{0, 0};
  theLand->AddBorderPoint(kInFirstLake);
  theLand->AddBorderPoint(kOnLand);
  theLand->AddBorderPoint(kInSecondLake);
  const uint16_t theFirstLake = gContinentManager.GetPathAreaIdAtPoint(kInFirstLake, 1);
  const uint16_t theSecondLake = gContinentManager.GetPathAreaIdAtPoint(kInSecondLake, 1);
  ASSERT_NE(theFirstLake, 0);
  ASSERT_NE(theSecondLake, 0);
  ASSERT_NE(theFirstLake, theSecondLake);
  ASSERT_EQ(gContinentManager.GetPathAreaIdAtPoint(kOnLand, 1), 0);

  const std::vector<U2DPoint> theAll = theLand->GetBorderPoints();
  struct Case {
    std::vector<uint16_t> mIds;
    std::vector<U2DPoint> mExpected;  ///< walked from the last point to the first
  };
  const Case theCases[] = {
      {{}, theAll},
      {{7, 0}, theAll},
      {{theFirstLake}, {kInFirstLake}},
      {{theSecondLake}, {kInSecondLake}},
      {{theFirstLake, theSecondLake}, {kInSecondLake, kInFirstLake}},
      {{0xFFFF}, {}},
  };
  for (const Case& theCase : theCases) {
    std::vector<U2DPoint> thePoints{U2DPoint{99, 99}};  // cleared first
    theLand->CollectBorderPointsTouchingAny(theCase.mIds, thePoints);
    EXPECT_EQ(thePoints, theCase.mExpected) << theCase.mIds.size() << " ids";
  }
  std::vector<U2DPoint> theOne;
  theLand->CollectBorderPointsTouching(theSecondLake, theOne);
  EXPECT_EQ(theOne, std::vector<U2DPoint>{kInSecondLake});
}

}  // namespace
