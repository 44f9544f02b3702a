// The graph's ranges.
#include "engine/u/UGraph.h"

#include <algorithm>

void UGraphSeries::RecomputeMinMaxValues() {
  if (mPoints.empty()) {
    mMinX = mMaxX = mMinY = mMaxY = 0.0f;
    return;
  }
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
    if (theEntry.mSeries.GetPoints().empty()) continue;
    const UGraphSeries& s = theEntry.mSeries;
    outMinX = theFirst ? s.GetMinX() : std::min(outMinX, s.GetMinX());
    outMaxX = theFirst ? s.GetMaxX() : std::max(outMaxX, s.GetMaxX());
    outMinY = theFirst ? s.GetMinY() : std::min(outMinY, s.GetMinY());
    outMaxY = theFirst ? s.GetMaxY() : std::max(outMaxY, s.GetMaxY());
    theFirst = false;
  }
}
