// Building convex outlines, their area, containment and row spans.
#include "engine/u/U2DConvexHull.h"

#include <algorithm>
#include <cstdlib>

#include "engine/u/U2DGrahamsAlgorithm.h"

// Turns a set of integer points into a convex outline and answers area, containment and row
// queries on it. SetPoints drives the work: Build puts three or more points into counter-clockwise
// hull order, and ComputeArea and ContainsPoint then rely on that order. The area adds signed
// triangles around vertex 0, so (4,0), (4,3), (0,0) gives 0.5 * (3 * -4 - 0 * 0) = -6.
void U2DConvexHull::ComputeArea() {
  const size_t theCount = mVertices.size();
  if (theCount < 3) {
    mArea = static_cast<float>(theCount);
    return;
  }
  const U2DPoint& theFirst = mVertices[0];
  float theArea = 0.0f;
  for (size_t k = theCount - 1; k >= 2; --k) {
    const float theYPrevious = static_cast<float>(mVertices[k - 1].mY - theFirst.mY);
    const float theXPrevious = static_cast<float>(mVertices[k - 1].mX - theFirst.mX);
    const float theY = static_cast<float>(mVertices[k].mY - theFirst.mY);
    const float theX = static_cast<float>(mVertices[k].mX - theFirst.mX);
    theArea += 0.5f * (theYPrevious * theX - theY * theXPrevious);
  }
  mArea = theArea;
}

void U2DConvexHull::SetPoints(const std::vector<U2DPoint>& inPoints, bool inPresorted) {
  mVertices = inPoints;
  mBoundingRectangle = U2DRectangle{};
  mCentroid = U2DPoint{};
  mArea = 0.0f;
  if (!mVertices.empty()) {
    mBoundingRectangle.SetToPoint(mVertices.back());
    for (const U2DPoint& thePoint : mVertices) mBoundingRectangle.Extend(thePoint);
  }
  Build(inPresorted);
  ComputeArea();
}

void U2DConvexHull::Build(bool inPresorted) {
  if (!inPresorted) {
    std::sort(mVertices.begin(), mVertices.end());
    // std::unique drops only neighbouring equals, so it depends on the sort above.
    mVertices.erase(std::unique(mVertices.begin(), mVertices.end()), mVertices.end());
  }
  // Collinear input can leave fewer than 3 vertices: (0,0), (1,0), (2,0) become (2,0), (0,0), and
  // ComputeArea then stores 2.
  if (mVertices.size() >= 3) {
    U2DGrahamsAlgorithm theAlgorithm;
    theAlgorithm.ComputeHull(mVertices);
  }
  ComputeCentroid();
}

bool U2DConvexHull::ContainsPoint(const U2DPoint& inPoint) const {
  const size_t theCount = mVertices.size();
  if (theCount == 0) return false;
  if (theCount == 1) return true;
  for (size_t i = 0; i < theCount; ++i) {
    const U2DPoint& theVertex = mVertices[i];
    const U2DPoint& thePrevious = mVertices[(i + theCount - 1) % theCount];
    // The edge is taken backwards, from vertex to predecessor, so a positive result puts the point
    // outside. Zero passes, which makes the border count as inside.
    if (U2DOrientation(theVertex, thePrevious, inPoint) > 0) return false;
  }
  return true;
}

void U2DConvexHull::CollectRowSpans(U2DRowSpans& ioSpans) const {
  const size_t theCount = mVertices.size();
  // The modulo closes the outline from the last vertex to the first. A single vertex is walked to
  // itself and records its one cell.
  for (size_t i = 0; i < theCount; ++i) CollectEdgeRowSpans(mVertices[i], mVertices[(i + 1) % theCount], ioSpans);
}

void U2DConvexHull::CollectEdgeRowSpans(const U2DPoint& inStart, const U2DPoint& inEnd, U2DRowSpans& ioSpans) const {
  // Cells are centred on integer coordinates. From the start cell, the walk
  // steps in x whenever the edge leaves the cell through its vertical side
  // ahead, otherwise in y, until it has passed the end cell.
  const int64_t theDx = static_cast<int64_t>(inEnd.mX) - inStart.mX;
  const int64_t theDy = static_cast<int64_t>(inEnd.mY) - inStart.mY;
  const int32_t theStepX = theDx >= 0 ? 1 : -1;
  const int32_t theStepY = theDy >= 0 ? 1 : -1;
  int32_t theX = inStart.mX;
  int32_t theY = inStart.mY;
  // Bounds the loop in case rounding keeps the walk from passing the end cell.
  const int64_t theMostSteps = std::llabs(theDx) + std::llabs(theDy) + 2;
  for (int64_t theSteps = 0; theSteps <= theMostSteps; ++theSteps) {
    auto [theIterator, theIsNew] = ioSpans.try_emplace(theY, theX, theX);
    if (!theIsNew) {
      theIterator->second.first = std::min(theIterator->second.first, theX);
      theIterator->second.second = std::max(theIterator->second.second, theX);
    }
    bool theCrossesSide = false;
    if (theDx != 0) {
      // Where the edge's line meets the vertical side ahead, as a parameter
      // along that side (0 at the cell's lower corner, 1 at its upper).
      const double theSideX = theX + 0.5 * theStepX;
      const double theT = (theSideX - inStart.mX) / static_cast<double>(theDx);
      const double theLineY = inStart.mY + theT * static_cast<double>(theDy);
      const double theAlongSide = theLineY - (theY - 0.5);
      // The tolerance counts a line through a corner as a side crossing, so x steps first: (0,0)
      // to (1,1) visits (0,0), (1,0), (1,1).
      theCrossesSide = theAlongSide >= -0.00001 && theAlongSide <= 1.0001;
    }
    if (theCrossesSide) {
      theX += theStepX;
    } else {
      theY += theStepY;
    }
    // Only a position strictly beyond the end stops the walk, so reaching the end cell still
    // leaves a turn to record it.
    if ((static_cast<int64_t>(theX) - inEnd.mX) * theStepX > 0 || (static_cast<int64_t>(theY) - inEnd.mY) * theStepY > 0) {
      break;
    }
  }
}
