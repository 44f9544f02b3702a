// The target-point test of the pointer-target commands on a drawn and
// analysed map: explored ground away from the edge and out of the forests
// is a target; unexplored ground, a forest, water, a cliff and the edge
// rows are not.
#include <gtest/gtest.h>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDUIFMGButtonObjectButton.h"
#include "tests/kadrel/ai/KDAIAreaStageFixtures.h"

namespace {

struct KDTargetCase {
  const char* mName;
  int32_t mColumn, mRow;
  bool mExplored;
  bool mValid;
};

class KDTargetPointTest : public KDAIAreaStageTest, public ::testing::WithParamInterface<KDTargetCase> {};

TEST_P(KDTargetPointTest, AcceptsOnlyExploredOpenGroundAwayFromTheEdge) {
  // Trees at (3, 3), (4, 3) and (3, 4); water at (5, 5) and (6, 5); a cliff at (4, 6).
  AnalyzeAll({".........",
              ".........",
              ".........",
              "...TT....",
              "...T.....",
              ".....~~..",
              "....#....",
              ".........",
              "........."});
  ASSERT_NE(gContinentManager.GetForestAtPoint(U2DPoint{3, 3}), nullptr);
  KDPlayer theViewer(1);
  // Without an entry in the map's sight records a tile is unexplored;
  // seeing everything explores every tile.
  theViewer.mSeesAll = GetParam().mExplored ? 1 : 0;
  EXPECT_EQ(KDIsValidTargetPoint(*mMap, theViewer, GetParam().mColumn, GetParam().mRow, nullptr), GetParam().mValid);
}

INSTANTIATE_TEST_SUITE_P(
    Tiles, KDTargetPointTest,
    ::testing::Values(KDTargetCase{"OpenGround", 5, 4, true, true}, KDTargetCase{"Unexplored", 5, 4, false, false},
                      KDTargetCase{"Forest", 3, 3, true, false}, KDTargetCase{"ForestEdge", 4, 3, true, false},
                      KDTargetCase{"Water", 5, 5, true, false}, KDTargetCase{"Cliff", 4, 6, true, false},
                      KDTargetCase{"NearTheEdge", 2, 4, true, false}, KDTargetCase{"ThreeFromTheEdge", 6, 6, true, true},
                      KDTargetCase{"OffTheMap", 40, 4, true, false}),
    [](const ::testing::TestParamInfo<KDTargetCase>& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace
