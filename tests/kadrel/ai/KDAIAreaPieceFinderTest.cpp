// The piece finder: the connection rule across corners, seeds outside the
// set, stopping once one flood is left, and its pieces against a plain
// labelling of random sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kadrel/ai/KDAIAreaPieceFinder.h"

namespace {

// Checks the piece finder against an independent flood fill over sets of tiles. Each drawn or
// random set becomes a KDTileSet, which the finder sees only through a Contains callback. Find
// gives the pieces reached from the seeds and may leave one flood unfinished, so the tests call
// Complete with the same callback before they compare tiles. PiecesOf and ComponentsOf bring both
// results into the same sorted form.
constexpr int32_t kSide = 16;

using KDTileSet = std::set<U2DPoint>;

/// '#' marks a tile of the set; rows are y.
KDTileSet SetOf(const std::vector<std::string>& inRows) {
  KDTileSet theSet;
  for (int32_t theY = 0; theY < static_cast<int32_t>(inRows.size()); ++theY) {
    for (int32_t theX = 0; theX < static_cast<int32_t>(inRows[static_cast<size_t>(theY)].size()); ++theX) {
      if (inRows[static_cast<size_t>(theY)][static_cast<size_t>(theX)] == '#') theSet.insert(U2DPoint{theX, theY});
    }
  }
  return theSet;
}

/// The pieces as sets of tiles, in order of their least tile.
std::vector<KDTileSet> PiecesOf(const std::vector<KDAIAreaPieceFinder::Piece>& inPieces) {
  // The pieces arrive in whatever order the finder keeps them. Sorting them as sets makes them
  // comparable with ComponentsOf by plain equality.
  std::vector<KDTileSet> thePieces;
  for (const KDAIAreaPieceFinder::Piece& thePiece : inPieces) {
    thePieces.emplace_back(thePiece.mTiles.begin(), thePiece.mTiles.end());
    // Building a set drops repeats, so a smaller set than mTiles means the finder listed a tile
    // twice.
    EXPECT_EQ(thePieces.back().size(), thePiece.mTiles.size()) << "a tile twice in a piece";
    if (!thePiece.mTiles.empty()) EXPECT_EQ(*thePieces.back().begin(), thePiece.mLeast);
  }
  std::sort(thePieces.begin(), thePieces.end());
  return thePieces;
}

/// Plain labelling: every tile of the set, flooded by the same rule.
std::vector<KDTileSet> ComponentsOf(const KDTileSet& inSet, bool inEdgesOnly) {
  std::vector<KDTileSet> theComponents;
  KDTileSet theSeen;
  for (const U2DPoint& theStart : inSet) {
    if (theSeen.count(theStart) != 0) continue;
    KDTileSet theComponent;
    std::vector<U2DPoint> theOpen{theStart};
    // A tile is marked when it is pushed, not when it is popped. Otherwise several neighbours
    // could push it before its turn came.
    theSeen.insert(theStart);
    while (!theOpen.empty()) {
      const U2DPoint theTile = theOpen.back();
      theOpen.pop_back();
      theComponent.insert(theTile);
      for (int32_t theDx = -1; theDx <= 1; ++theDx) {
        for (int32_t theDy = -1; theDy <= 1; ++theDy) {
          const U2DPoint theNext{theTile.mX + theDx, theTile.mY + theDy};
          if ((theDx == 0 && theDy == 0) || inSet.count(theNext) == 0 || theSeen.count(theNext) != 0) continue;
          // A diagonal step needs at least one of the two tiles beside it in the set. From (1,1)
          // to (2,2) those are (2,1) and (1,2): with both missing the corner parts the tiles, with
          // either present it joins them. With inEdgesOnly no diagonal step counts.
          if (theDx != 0 && theDy != 0 &&
              (inEdgesOnly || (inSet.count(U2DPoint{theNext.mX, theTile.mY}) == 0 &&
                               inSet.count(U2DPoint{theTile.mX, theNext.mY}) == 0))) {
            continue;
          }
          theSeen.insert(theNext);
          theOpen.push_back(theNext);
        }
      }
    }
    theComponents.push_back(theComponent);
  }
  std::sort(theComponents.begin(), theComponents.end());
  return theComponents;
}

struct KDPieceCase {
  // Also becomes the test's name in googletest, so it must be unique among the cases and hold only
  // letters, digits and underscores.
  const char* mName;
  std::vector<std::string> mRows;
  std::vector<U2DPoint> mSeeds;
  bool mEdgesOnly;
  size_t mPieces;
};

class KDAIAreaPieceFinderCases : public ::testing::TestWithParam<KDPieceCase> {};

TEST_P(KDAIAreaPieceFinderCases, FindsThePiecesOfTheSeeds) {
  const KDPieceCase& theCase = GetParam();
  const KDTileSet theSet = SetOf(theCase.mRows);
  const auto Contains = [&](int32_t inX, int32_t inY) { return theSet.count(U2DPoint{inX, inY}) != 0; };
  KDAIAreaPieceFinder theFinder;
  const std::vector<KDAIAreaPieceFinder::Piece>& thePieces =
      theFinder.Find(kSide, theCase.mSeeds, theCase.mEdgesOnly, Contains);
  // The count is checked before Complete: Find alone must settle how many pieces there are, even
  // if one is still unfinished.
  EXPECT_EQ(thePieces.size(), theCase.mPieces);
  theFinder.Complete(Contains);
  const std::vector<KDTileSet> theComponents = ComponentsOf(theSet, theCase.mEdgesOnly);
  // thePieces is a reference, so it now shows the completed tiles. Each piece must be one of the
  // components, but not the other way round: a component without a seed is rightly missing, as in
  // OneSeedLeavesOnePiece.
  for (const KDTileSet& thePiece : PiecesOf(thePieces)) {
    EXPECT_NE(std::find(theComponents.begin(), theComponents.end(), thePiece), theComponents.end());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, KDAIAreaPieceFinderCases,
    ::testing::Values(
        KDPieceCase{"CornerWithoutSideTilesParts", {"##..", "##..", "..##", "..##"}, {{0, 0}, {3, 3}}, false, 2},
        KDPieceCase{"CornerWithASideTileJoins", {"##..", "###.", "..##", "..##"}, {{0, 0}, {3, 3}}, false, 1},
        KDPieceCase{"EdgesOnlyPartAtACorner", {"##..", "##..", "..##", "..##"}, {{0, 0}, {3, 3}}, true, 2},
        KDPieceCase{"OneSeedLeavesOnePiece", {"##..", "##..", "..##", "..##"}, {{3, 3}}, false, 1},
        KDPieceCase{"SeedsOutsideTheSetCountForNothing", {"#..#", "#..#"}, {{1, 0}, {2, 1}, {0, 1}, {3, 0}, {20, 2}}, false, 2},
        KDPieceCase{"ManySeedsInOnePieceMeet", {"####", "#..#", "####"}, {{0, 0}, {3, 0}, {0, 2}, {3, 2}, {1, 2}}, false, 1},
        KDPieceCase{"NoSeedNoPiece", {"##"}, {}, false, 0}),
    [](const ::testing::TestParamInfo<KDPieceCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST(KDAIAreaPieceFinder, StopsWhenOneFloodIsLeftAndCompletesItOnRequest) {
  // A small ring cut off from a long strip: the ring's flood ends, the
  // strip's is left unfinished.
  KDTileSet theSet = SetOf({"##.#############"});
  // The strip runs from x = 3 to x = 15, so it has 13 tiles and ends at the last column of a side
  // of 16.
  const auto Contains = [&](int32_t inX, int32_t inY) { return theSet.count(U2DPoint{inX, inY}) != 0; };
  KDAIAreaPieceFinder theFinder;
  const std::vector<KDAIAreaPieceFinder::Piece>& thePieces =
      theFinder.Find(kSide, {U2DPoint{1, 0}, U2DPoint{3, 0}}, false, Contains);
  ASSERT_EQ(thePieces.size(), 2u);
  const auto theSmall = std::find_if(thePieces.begin(), thePieces.end(),
                                     [](const KDAIAreaPieceFinder::Piece& inPiece) { return inPiece.mWhole; });
  ASSERT_NE(theSmall, thePieces.end());
  EXPECT_EQ(theSmall->mTiles.size(), 2u);
  // The seed was (1,0), so the least tile has to come from the flood and not from the seed.
  EXPECT_EQ(theSmall->mLeast, (U2DPoint{0, 0}));
  EXPECT_TRUE(theFinder.IsInWholePiece(U2DPoint{0, 0}));
  EXPECT_FALSE(theFinder.IsInWholePiece(U2DPoint{15, 0}));
  // With two pieces, the unfinished one is at whichever index the whole one does not take. No
  // order between them is assumed.
  const size_t theOpen = theSmall == thePieces.begin() ? 1 : 0;
  EXPECT_FALSE(thePieces[theOpen].mWhole);
  EXPECT_LT(thePieces[theOpen].mTiles.size(), 13u) << "the strip's flood ran on after the ring's ended";
  theFinder.Complete(Contains);
  EXPECT_TRUE(thePieces[theOpen].mWhole);
  EXPECT_EQ(thePieces[theOpen].mTiles.size(), 13u);
  EXPECT_EQ(thePieces[theOpen].mLeast, (U2DPoint{3, 0}));
}

/// Random sets, with seeds in every component and more at random: the
/// pieces, completed, are the components.
TEST(KDAIAreaPieceFinder, PiecesAreTheComponentsOfRandomSets) {
  std::mt19937 theRandom(11);
  KDAIAreaPieceFinder theFinder;  // one finder for every pass, as the analysis keeps it
  for (int32_t theRound = 0; theRound < 300; ++theRound) {
    KDTileSet theSet;
    // Between 35 and 74 percent of the tiles are in the set, which gives both scattered fragments
    // and large joined regions.
    const uint32_t theDensity = 35 + theRandom() % 40;
    for (int32_t theX = 0; theX < kSide; ++theX) {
      for (int32_t theY = 0; theY < kSide; ++theY) {
        if (theRandom() % 100 < theDensity) theSet.insert(U2DPoint{theX, theY});
      }
    }
    const bool theEdgesOnly = theRandom() % 2 == 0;
    const std::vector<KDTileSet> theComponents = ComponentsOf(theSet, theEdgesOnly);
    std::vector<U2DPoint> theSeeds;
    // One seed in every component is what lets the piece count equal the component count below.
    // Without it, an unseeded component would be missing from the pieces.
    for (const KDTileSet& theComponent : theComponents) {
      auto theAt = theComponent.begin();
      std::advance(theAt, static_cast<std::ptrdiff_t>(theRandom() % theComponent.size()));
      theSeeds.push_back(*theAt);
    }
    // Up to seven more seeds fall anywhere on the grid: outside the set, in a component that has a
    // seed already, or on a seed itself. None of them may change the number of pieces.
    for (int32_t i = static_cast<int32_t>(theRandom() % 8); i > 0; --i) {
      theSeeds.push_back(U2DPoint{static_cast<int32_t>(theRandom() % kSide), static_cast<int32_t>(theRandom() % kSide)});
    }
    // Without the shuffle the first seeds would come in the order of the components, and a
    // dependence on seed order could stay hidden.
    std::shuffle(theSeeds.begin(), theSeeds.end(), theRandom);
    const auto Contains = [&](int32_t inX, int32_t inY) { return theSet.count(U2DPoint{inX, inY}) != 0; };
    const std::vector<KDAIAreaPieceFinder::Piece>& thePieces = theFinder.Find(kSide, theSeeds, theEdgesOnly, Contains);
    ASSERT_EQ(thePieces.size(), theComponents.size()) << "round " << theRound;
    // Find may stop early only when a single flood is left, so at most one piece is not whole.
    EXPECT_LE(std::count_if(thePieces.begin(), thePieces.end(),
                            [](const KDAIAreaPieceFinder::Piece& inPiece) { return !inPiece.mWhole; }),
              1);
    theFinder.Complete(Contains);
    ASSERT_EQ(PiecesOf(thePieces), theComponents) << "round " << theRound;
  }
}

}  // namespace
