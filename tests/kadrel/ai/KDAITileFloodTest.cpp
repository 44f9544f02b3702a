// The analysis tile flood: tiles sharing an edge, each tested once, the
// start reached whatever its test says.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "kadrel/ai/KDAITileFlood.h"

namespace {

// Each case gives a drawing, a start tile and the number of tiles a flood on a six by six square
// must return. The test callback counts its calls per tile before answering, so one run shows both
// what was reached and how often each tile was asked about. The same flood object runs twice,
// which brings its leftover state into play.
struct KDFloodCase {
  const char* mName;
  std::vector<std::string> mRows;  ///< '#' passes; rows are y
  U2DPoint mStart;
  size_t mReached;
};

class KDAITileFloodCases : public ::testing::TestWithParam<KDFloodCase> {};

TEST_P(KDAITileFloodCases, ReachesThePassingTilesSharingAnEdge) {
  const KDFloodCase& theCase = GetParam();
  // Tiles to the right of or below a drawing fail, so short drawings need no padding.
  const auto Passes = [&](int32_t inX, int32_t inY) {
    return inY < static_cast<int32_t>(theCase.mRows.size()) &&
           inX < static_cast<int32_t>(theCase.mRows[static_cast<size_t>(inY)].size()) &&
           theCase.mRows[static_cast<size_t>(inY)][static_cast<size_t>(inX)] == '#';
  };
  std::map<U2DPoint, int32_t> theTests;
  const auto Test = [&](int32_t inX, int32_t inY) {
    ++theTests[U2DPoint{inX, inY}];
    return Passes(inX, inY);
  };
  KDAITileFlood theFlood;
  // A first flood elsewhere: its stamps must not hold back the second.
  theFlood.Run(6, U2DPoint{5, 5}, Test);
  theTests.clear();
  // In the full drawing the first flood has already visited all 36 tiles, and this one must still
  // return 36.
  const std::vector<U2DPoint>& theReached = theFlood.Run(6, theCase.mStart, Test);
  EXPECT_EQ(theReached.size(), theCase.mReached);
  ASSERT_FALSE(theReached.empty());
  EXPECT_EQ(theReached.front(), theCase.mStart);
  for (const auto& [theTile, theCount] : theTests) {
    // Tiles that were never tested are not in the map, so the start may go untested.
    EXPECT_EQ(theCount, 1) << theTile.mX << "," << theTile.mY;
    EXPECT_TRUE(theTile.mX >= 0 && theTile.mY >= 0 && theTile.mX < 6 && theTile.mY < 6);
  }
  // Index 0 is skipped because the start may itself fail.
  for (size_t i = 1; i < theReached.size(); ++i) EXPECT_TRUE(Passes(theReached[i].mX, theReached[i].mY));
}

// In the third drawing three tiles pass and the failing start makes four. In the second, (2, 1)
// shares an edge with both blocks, giving 2 + 3 + 2 + 2 = 9.
INSTANTIATE_TEST_SUITE_P(
    Drawings, KDAITileFloodCases,
    ::testing::Values(KDFloodCase{"CornersDoNotJoin", {"##....", "##....", "..##..", "..##.."}, {0, 0}, 4},
                      KDFloodCase{"AnEdgeJoins", {"##....", "###...", "..##..", "..##.."}, {0, 0}, 9},
                      KDFloodCase{"AFailingStartIsReachedAndSpreads", {".#....", "##...."}, {0, 0}, 4},
                      KDFloodCase{"TheMapEdgeBounds", {"######", "######", "######", "######", "######", "######"},
                                  {5, 0}, 36}),
    [](const ::testing::TestParamInfo<KDFloodCase>& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace
