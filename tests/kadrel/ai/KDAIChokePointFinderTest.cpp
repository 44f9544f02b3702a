// The chokepoint finder without trees: water continents are obstacles whose
// owners spread over the land; where the owners of two lakes meet across a
// narrow neck, the neck becomes a chokepoint bordering both.
#include <gtest/gtest.h>

#include <algorithm>

#include "kadrel/ai/KDAIChokePoint.h"
#include "kadrel/ai/KDAIChokePointFinder.h"
#include "kadrel/ai/KDAIMapFixtures.h"

namespace {

using KDAIChokePointFinderTest = KDAIAnalysisTest;

const std::vector<std::string> kTwoLakes = {
    ".............",  //
    ".............",  //
    "..~~~~.~~~~..",  //
    "..~~~~.~~~~..",  //
    "..~~~~.~~~~..",  //
    "..~~~~.~~~~..",  //
    "..~~~~.~~~~..",  //
    "..~~~~.~~~~..",  //
    "..~~~~.~~~~..",  //
    "..~~~~.~~~~..",  //
    "..~~~~.~~~~..",  //
    ".............",  //
    ".............",
};

TEST_F(KDAIChokePointFinderTest, NeckBetweenTwoLakesBordersBoth) {
  Analyze(kTwoLakes);
  const KDAIContinent* theLeft = At(3, 5);
  const KDAIContinent* theRight = At(8, 5);
  ASSERT_NE(theLeft, theRight);
  gContinentManager.FindChokePoints(*mMap, 4);
  KDAIChokePoint* theNeck = gContinentManager.GetChokePointAtPoint({6, 6});
  ASSERT_NE(theNeck, nullptr);
  EXPECT_EQ(theNeck->GetAreaKind(), kkdaiakChokePoint);
  EXPECT_EQ(theNeck->GetContinentId(), IdAt(6, 6));
  const std::vector<int32_t>& theBordering = theNeck->GetBorderingAreas();
  EXPECT_TRUE(std::is_sorted(theBordering.begin(), theBordering.end()));
  EXPECT_TRUE(std::adjacent_find(theBordering.begin(), theBordering.end()) == theBordering.end());
  EXPECT_TRUE(std::binary_search(theBordering.begin(), theBordering.end(), theLeft->GetSerial()));
  EXPECT_TRUE(std::binary_search(theBordering.begin(), theBordering.end(), theRight->GetSerial()));
  // Registered under a fresh serial, listed by its continent, index 0 null.
  EXPECT_EQ(gContinentManager.FindArea(theNeck->GetSerial()), theNeck);
  EXPECT_GT(theNeck->GetSerial(), static_cast<int32_t>(gContinentManager.GetContinents().size() - 1));
  EXPECT_EQ(gContinentManager.GetChokePoints()[0], nullptr);
  std::vector<KDAIChokePoint*> theList;
  gContinentManager.CollectChokePoints(theList, IdAt(6, 6), true);
  EXPECT_NE(std::find(theList.begin(), theList.end(), theNeck), theList.end());
  // The middle of a lake is no chokepoint.
  EXPECT_EQ(gContinentManager.GetChokePointAtPoint({3, 5}), nullptr);
}

TEST_F(KDAIChokePointFinderTest, BlockingTilesAndTheirOwners) {
  Analyze(kTwoLakes);
  KDAIChokePointFinder theFinder(nullptr);
  int32_t theOwner = 7;
  EXPECT_TRUE(theFinder.IsBlockingTile(nullptr, 20, 20, theOwner));
  EXPECT_EQ(theOwner, -1);
  EXPECT_TRUE(theFinder.IsBlockingTile(mMap->GetTile(3, 5), 3, 5, theOwner));
  EXPECT_EQ(theOwner, At(3, 5)->GetSerial());
  EXPECT_TRUE(theFinder.IsBlockingTile(mMap->GetTile(0, 5), 0, 5, theOwner));
  EXPECT_EQ(theOwner, At(0, 5)->GetSerial());
  EXPECT_FALSE(theFinder.IsBlockingTile(mMap->GetTile(6, 5), 6, 5, theOwner));
  EXPECT_EQ(theOwner, 0);
}

}  // namespace
