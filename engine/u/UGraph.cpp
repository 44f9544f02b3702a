// The graph's ranges.
#include "engine/u/UGraph.h"

#include <algorithm>

// Computes the value ranges of graph series and merges graphs. RecomputeMinMaxValues derives one
// series' range from its points; GetRange and the highest-value queries combine the ranges of
// several series, and CombineGraph recomputes the range of each sum it builds.
void UGraphSeries::RecomputeMinMaxValues() {
  if (mPoints.empty()) {
    mMinX = mMaxX = mMinY = mMaxY = 0.0f;
    return;
  }
  // Starting from the first point rather than 0 keeps 0 out of the range of a series that never
  // reaches it.
  mMinX = mMaxX = mPoints.front().mX;
  mMinY = mMaxY = mPoints.front().mY;
  for (const Point& thePoint : mPoints) {
    mMinX = std::min(mMinX, thePoint.mX);
    mMaxX = std::max(mMaxX, thePoint.mX);
    mMinY = std::min(mMinY, thePoint.mY);
    mMaxY = std::max(mMaxY, thePoint.mY);
  }
}

void UGraph::GetRange(float& outMinX, float& outMaxX, float& outMinY, float& outMaxY) const {
  outMinX = outMaxX = outMinY = outMaxY = 0.0f;
  bool theFirst = true;
  for (const Entry& theEntry : mEntries) {
    // An empty series has the range 0 to 0, which would wrongly widen the result.
    if (theEntry.mSeries.GetPoints().empty()) continue;
    const UGraphSeries& s = theEntry.mSeries;
    outMinX = theFirst ? s.GetMinX() : std::min(outMinX, s.GetMinX());
    outMaxX = theFirst ? s.GetMaxX() : std::max(outMaxX, s.GetMaxX());
    outMinY = theFirst ? s.GetMinY() : std::min(outMinY, s.GetMinY());
    outMaxY = theFirst ? s.GetMaxY() : std::max(outMaxY, s.GetMaxY());
    theFirst = false;
  }
}

void UGraph::SetIsSeriesEnabled(uint32_t inIndex, bool inEnabled) {
  if (inIndex < mEntries.size()) mEntries[inIndex].mEnabled = inEnabled;
}

// Adds series pairwise by index, and points by position, not by x. The longer series supplies the
// x values and the shorter one repeats its last y: 1, 2, 3 and 10, 20 give 11, 22, 23. Series
// present only in inOther are copied whole.
void UGraph::CombineGraph(const UGraph& inOther) {
  const std::vector<Entry>& theOther = inOther.mEntries;
  for (size_t i = 0; i < theOther.size(); ++i) {
    if (i >= mEntries.size()) {
      mEntries.push_back(theOther[i]);
      continue;
    }
    const auto& theMine = mEntries[i].mSeries.GetPoints();
    const auto& theTheirs = theOther[i].mSeries.GetPoints();
    const auto& theLonger = theMine.size() >= theTheirs.size() ? theMine : theTheirs;
    const auto& theShorter = theMine.size() >= theTheirs.size() ? theTheirs : theMine;
    UGraphSeries theSum;
    for (size_t p = 0; p < theLonger.size(); ++p) {
      const float theAdded = p < theShorter.size() ? theShorter[p].mY : (theShorter.empty() ? 0.0f : theShorter.back().mY);
      theSum.AddPoint(theLonger[p].mX, theLonger[p].mY + theAdded);
    }
    theSum.RecomputeMinMaxValues();
    // Assigned only now because theMine refers to this entry's points during the loop. The entry's
    // enabled flag stays as it was.
    mEntries[i].mSeries = theSum;
  }
}

float UGraph::GetSeriesHighestValue(uint32_t inIndex) const {
  if (inIndex >= mEntries.size() || mEntries[inIndex].mSeries.GetPoints().empty()) return 0.0f;
  return mEntries[inIndex].mSeries.GetMaxY();
}

float UGraph::GetLowestValue() const {
  if (mEntries.empty()) return 0.0f;
  float theLowest = GetSeriesHighestValue(0);
  for (uint32_t i = 1; i < mEntries.size(); ++i) theLowest = std::min(theLowest, GetSeriesHighestValue(i));
  return theLowest;
}

float UGraph::GetHighestValue() const {
  float theHighest = 0.0f;
  for (uint32_t i = 0; i < mEntries.size(); ++i) {
    // The first series replaces the initial 0, so maxima of −5 and −2 give −2. An empty series
    // counts as 0.
    theHighest = i == 0 ? GetSeriesHighestValue(0) : std::max(theHighest, GetSeriesHighestValue(i));
  }
  return theHighest;
}
