// The post-game line graph: series averaging and the axis labels.
#include "kadrel/ui/KDUIPGSLineGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Turns recorded pairs of value and game time into graph series, keeps the prepared graphs by
// index and words the axis labels. AddSeries has MakeSeries thin out the pairs and puts the result
// into the graph at its index. ShowGraph hands one graph to the base class and then notes its
// index, which AddSeries and SetGraphTexts compare with their own to decide whether a redraw is
// needed. The methods that take an index ignore one past the last graph.
void KDUIPGSLineGraph::FormatYValue(float inValue, std::string& outText) const {
  char theText[32];
  // Halves round upwards: 2.5 shows as 3 and -2.5 as -2.
  std::snprintf(theText, sizeof theText, "%d", static_cast<int>(std::floor(inValue + 0.5f)));
  outText = theText;
}

void KDUIPGSLineGraph::FormatXValue(float inValue, std::string& outText) const {
  // A time: whole milliseconds, at least 1, as minutes and seconds.
  const double theValue = inValue < 1.0f ? 1.0 : static_cast<double>(inValue);
  const auto theTime = static_cast<uint64_t>(std::llround(theValue));
  const uint64_t theMinutes = theTime / 60000u;
  const uint64_t theSeconds = (theTime % 60000u) / 1000u;
  char theText[48];
  if (theMinutes < 60) {
    // 125000 ms gives 2:05; the part below a whole second is dropped, so 999 ms shows 0:00.
    std::snprintf(theText, sizeof theText, "%d:%02d", static_cast<int>(theMinutes), static_cast<int>(theSeconds));
  } else {
    // From one hour on, the minutes are padded too: 3725000 ms is 62 minutes and 5 seconds and
    // shows 1:02:05.
    std::snprintf(theText, sizeof theText, "%d:%02d:%02d", static_cast<int>(theMinutes / 60), static_cast<int>(theMinutes % 60),
                  static_cast<int>(theSeconds));
  }
  outText = theText;
}

UGraphSeries KDUIPGSLineGraph::MakeSeries(const std::vector<Pair>& inPairs) {
  UGraphSeries theSeries;
  const size_t theCount = inPairs.size();
  // The division rounds down, so 1999 pairs still have step 1 and keep every point, while 2500
  // pairs have step 2 and give 1250. The minimum of 1 keeps the loop below moving for short
  // series.
  const size_t theStep = std::max<size_t>(theCount / kMaxPoints, 1);
  for (size_t d = 0; d < theCount; d += theStep) {
    if (d == 0 || theStep == 1) {
      theSeries.AddPoint(static_cast<float>(inPairs[d].second), static_cast<float>(inPairs[d].first));
      continue;
    }
    // Sums in 64 bits: a step of pairs near the 32-bit limits would overflow.
    int64_t theValue = 0, theTime = 0;
    // Averages the pairs before d, not those from d on: with step 2, the point at d = 4 covers
    // pairs 2 and 3.
    for (size_t k = d - theStep; k < d; ++k) {
      theValue += inPairs[k].first;
      theTime += inPairs[k].second;
    }
    const auto theSize = static_cast<int64_t>(theStep);
    // Time is the x value and comes first here, the reverse of its place in the pair. Both
    // averages are whole numbers cut towards zero: times 1000 and 1001 give 1000.
    theSeries.AddPoint(static_cast<float>(theTime / theSize), static_cast<float>(theValue / theSize));
  }
  theSeries.RecomputeMinMaxValues();
  return theSeries;
}

void KDUIPGSLineGraph::AddSeries(const std::vector<Pair>& inPairs, uint32_t inIndex, uint32_t inColour, int32_t inValue2,
                                 int32_t inValue3) {
  if (inIndex >= kGraphCount) return;
  mGraphs[inIndex].AddSeries(MakeSeries(inPairs), inColour, inValue2, inValue3);
  if (inIndex == mShownIndex) Invalidate();
}

void KDUIPGSLineGraph::ShowGraph(uint32_t inIndex) {
  if (inIndex >= kGraphCount) return;
  SetShownGraph(mGraphs[inIndex]);
  mShownIndex = inIndex;
}

void KDUIPGSLineGraph::SetGraph(const UGraph& inGraph, uint32_t inIndex) {
  if (inIndex < kGraphCount) mGraphs[inIndex] = inGraph;
}

void KDUIPGSLineGraph::SetGraphTexts(uint32_t inIndex, const std::string& inTitle, const std::string& inXAxis,
                                     const std::string& inYAxis) {
  if (inIndex >= kGraphCount) return;
  mGraphs[inIndex].SetTexts(inTitle, inXAxis, inYAxis);
  if (inIndex == mShownIndex) Invalidate();
}
