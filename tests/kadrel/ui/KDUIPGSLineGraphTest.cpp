// The post-game line graph: how a long series is averaged down, the time
// and value labels, and which graph shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "kadrel/ui/KDUIPGSLineGraph.h"

namespace {
// Pair i holds the value i * 10 first and the time i * 1000 second. MakeSeries puts the second on
// x and the first on y, so the expected means can be worked out by hand.
std::vector<KDUIPGSLineGraph::Pair> Ramp(size_t inCount) {
  std::vector<KDUIPGSLineGraph::Pair> thePairs;
  for (size_t i = 0; i < inCount; ++i) thePairs.emplace_back(static_cast<int32_t>(i * 10), static_cast<int32_t>(i * 1000));
  return thePairs;
}

UIControlRecord GraphRecord() {
  UIControlRecord theRecord;
  theRecord.mID = 5;
  theRecord.mType = KDUIPGSLineGraph::kControlType;
  return theRecord;
}
}  // namespace

struct KDGraphStepCase {
  size_t mPairs;
  size_t mPoints;
};

class KDUIPGSLineGraphSteps : public ::testing::TestWithParam<KDGraphStepCase> {};

TEST_P(KDUIPGSLineGraphSteps, LongSeriesAreAveragedDown) {
  const UGraphSeries theSeries = KDUIPGSLineGraph::MakeSeries(Ramp(GetParam().mPairs));
  EXPECT_EQ(theSeries.GetPoints().size(), GetParam().mPoints);
}

// The counts fit a step of pairs / 1000 in whole division, never below 1: 2500 and 2000 pairs give
// step 2 and so 1250 and 1000 points, while 999 and 1000 pairs keep one point per pair. An empty
// input gives an empty series.
INSTANTIATE_TEST_SUITE_P(Counts, KDUIPGSLineGraphSteps,
                         ::testing::Values(KDGraphStepCase{2500, 1250}, KDGraphStepCase{999, 999},
                                           KDGraphStepCase{1000, 1000}, KDGraphStepCase{2000, 1000},
                                           KDGraphStepCase{1, 1}, KDGraphStepCase{0, 0}));

TEST(KDUIPGSLineGraph, EachPointAfterTheFirstAveragesTheStepBeforeIt) {
  const UGraphSeries theSeries = KDUIPGSLineGraph::MakeSeries(Ramp(2500));
  ASSERT_EQ(theSeries.GetPoints().size(), 1250u);
  // Pair 0 itself, then the mean of pairs 0 and 1 (step 2), of 2 and 3, ...
  EXPECT_FLOAT_EQ(theSeries.GetPoints()[0].mX, 0.0f);
  EXPECT_FLOAT_EQ(theSeries.GetPoints()[1].mX, 500.0f);
  EXPECT_FLOAT_EQ(theSeries.GetPoints()[1].mY, 5.0f);
  // Pairs 2 and 3 hold 20 and 30, so their mean is 25.
  EXPECT_FLOAT_EQ(theSeries.GetPoints()[2].mY, 25.0f);
  // Point 1249 averages pairs 2496 and 2497, so the largest x is 2496500 and not the last pair's
  // 2499000.
  EXPECT_FLOAT_EQ(theSeries.GetMaxX(), 2496500.0f);
}

TEST(KDUIPGSLineGraph, AveragesOfLargeValuesDoNotOverflow) {
  constexpr int32_t kBig = std::numeric_limits<int32_t>::max();
  // 3000 pairs give step 3, so a mean adds three values of the int32_t maximum, a sum that needs
  // more than 32 bits.
  const std::vector<KDUIPGSLineGraph::Pair> thePairs(3000, {kBig, kBig});
  const UGraphSeries theSeries = KDUIPGSLineGraph::MakeSeries(thePairs);
  ASSERT_EQ(theSeries.GetPoints().size(), 1000u);
  EXPECT_FLOAT_EQ(theSeries.GetPoints()[1].mY, static_cast<float>(kBig));
  // The smallest y is checked as well, so a wrapped, negative mean at any point would show.
  EXPECT_FLOAT_EQ(theSeries.GetMinY(), static_cast<float>(kBig));
}

TEST(KDUIPGSLineGraph, LabelsTimesAndWholeValues) {
  KDUIPGSLineGraph theGraph(nullptr, GraphRecord(), {0, 0, 300, 200});
  struct Case {
    float mValue;
    const char* mTime;
  };
  // Times are in milliseconds. 3723400 is 3723 whole seconds, or 1:02:03, and 61999 drops its 999
  // to give 1:01 instead of rounding up. The hour, and with it the two-digit minute, appears from
  // 3600000.
  for (const Case& theCase : {Case{0.0f, "0:00"}, Case{3599000.0f, "59:59"}, Case{3600000.0f, "1:00:00"},
                              Case{3723400.0f, "1:02:03"}, Case{61999.0f, "1:01"}}) {
    std::string theText;
    theGraph.FormatXValue(theCase.mValue, theText);
    EXPECT_EQ(theText, theCase.mTime) << theCase.mValue;
  }
  std::string theText;
  theGraph.FormatYValue(2.5f, theText);
  // A half rounds away from zero; rounding to even would give 2.
  EXPECT_EQ(theText, "3");
  theGraph.FormatYValue(-2.6f, theText);
  EXPECT_EQ(theText, "-3");
}

TEST(KDUIPGSLineGraph, ShowsACopyOfTheChosenGraph) {
  KDUIPGSLineGraph theGraph(nullptr, GraphRecord(), {0, 0, 300, 200});
  theGraph.AddSeries(Ramp(10), 4, 0xFF0000, 1, 2);
  theGraph.AddSeries(Ramp(5), 4, 0x00FF00, 1, 2);
  theGraph.AddSeries(Ramp(5), 31, 0x0000FF, 1, 2);  // past the last graph: ignored
  theGraph.ShowGraph(4);
  EXPECT_EQ(theGraph.GetShownIndex(), 4u);
  ASSERT_EQ(theGraph.GetShownGraph().GetEntries().size(), 2u);
  EXPECT_EQ(theGraph.GetShownGraph().GetEntries()[1].mColour, 0x00FF00u);
  // Changing the prepared graph later leaves the shown copy alone.
  theGraph.SetGraph(UGraph{}, 4);
  EXPECT_TRUE(theGraph.GetGraph(4)->GetEntries().empty());
  EXPECT_EQ(theGraph.GetShownGraph().GetEntries().size(), 2u);
  UIDrawList theItems;
  theGraph.CopyData(theItems);
  size_t theRed = 0;
  // Exact red picks out the first series, added as 0xFF0000, so the green series' strokes are not
  // counted.
  for (const UIDrawItem& theItem : theItems) theRed += theItem.mColour == UIColour{1, 0, 0, 1} ? 1 : 0;
  EXPECT_EQ(theRed, 18u) << "nine steps of two strokes each for ten points";
}
