// Graham's scan with the game's pivot, collinear and tie rules.
#include "engine/u/U2DGrahamsAlgorithm.h"

#include <algorithm>
#include <cstdlib>

namespace {

U2DPoint PointOf(const U2DGrahamsPoint& inPoint) { return U2DPoint{inPoint.mX, inPoint.mY}; }

}  // namespace

int U2DOrientation(const U2DPoint& inA, const U2DPoint& inB, const U2DPoint& inP) {
  const double theValue = (static_cast<double>(inP.mY) - inA.mY) * (static_cast<double>(inB.mX) - inA.mX) -
                          (static_cast<double>(inB.mY) - inA.mY) * (static_cast<double>(inP.mX) - inA.mX);
  return theValue > 0.0 ? 1 : (theValue < 0.0 ? -1 : 0);
}

void U2DGrahamsAlgorithm::ComputeHull(std::vector<U2DPoint>& ioPoints) {
  const size_t theCount = ioPoints.size();
  if (theCount < 3) return;
  mPoints.clear();
  mPoints.reserve(theCount);
  for (size_t i = 0; i < theCount; ++i) {
    mPoints.push_back(U2DGrahamsPoint{ioPoints[i].mX, ioPoints[i].mY, static_cast<int32_t>(i), 0});
  }
  // Pivot: least y, then greatest x; the first such in input order.
  size_t thePivot = 0;
  for (size_t i = 1; i < theCount; ++i) {
    const U2DGrahamsPoint& theCandidate = mPoints[i];
    const U2DGrahamsPoint& theBest = mPoints[thePivot];
    if (theCandidate.mY < theBest.mY || (theCandidate.mY == theBest.mY && theCandidate.mX > theBest.mX)) {
      thePivot = i;
    }
  }
  std::swap(mPoints[0], mPoints[thePivot]);
  const U2DPoint theOrigin = PointOf(mPoints[0]);
  // Copies of the pivot have no angle; they are dropped before sorting.
  const int32_t thePivotIndex = mPoints[0].mIndex;
  std::erase_if(mPoints, [&](const U2DGrahamsPoint& inPoint) {
    return PointOf(inPoint) == theOrigin && inPoint.mIndex != thePivotIndex;
  });
  const size_t theSortedCount = mPoints.size();

  // Angular order around the pivot. Of two points collinear with the pivot
  // the nearer one is marked removed (on equal distance the lower input
  // index). The comparison marks points as a side effect, so a stable sort
  // with a strict order over the angle alone is used and the collinear
  // groups are resolved afterwards in one pass: every comparison the game's
  // sort would make between collinear points marks the nearer one, which is
  // what the pass below does.
  std::stable_sort(mPoints.begin() + 1, mPoints.end(), [&](const U2DGrahamsPoint& inP, const U2DGrahamsPoint& inQ) {
    return U2DOrientation(theOrigin, PointOf(inP), PointOf(inQ)) > 0;
  });
  for (size_t i = 1; i < theSortedCount;) {
    size_t theEnd = i + 1;
    while (theEnd < theSortedCount && U2DOrientation(theOrigin, PointOf(mPoints[i]), PointOf(mPoints[theEnd])) == 0) ++theEnd;
    // [i, theEnd): one ray from the pivot. Keep the farthest; of equal
    // farthest, the highest input index.
    size_t theKeep = i;
    for (size_t k = i + 1; k < theEnd; ++k) {
      const int32_t theDx = std::abs(mPoints[k].mX - theOrigin.mX) - std::abs(mPoints[theKeep].mX - theOrigin.mX);
      const int32_t theDy = std::abs(mPoints[k].mY - theOrigin.mY) - std::abs(mPoints[theKeep].mY - theOrigin.mY);
      if (theDx > 0 || theDy > 0 || (theDx == 0 && theDy == 0 && mPoints[k].mIndex > mPoints[theKeep].mIndex)) {
        theKeep = k;
      }
    }
    for (size_t k = i; k < theEnd; ++k) {
      if (k != theKeep) mPoints[k].mRemoved = 1;
    }
    i = theEnd;
  }
  std::erase_if(mPoints, [](const U2DGrahamsPoint& inPoint) { return inPoint.mRemoved != 0; });

  std::vector<U2DPoint> theStack;
  theStack.reserve(mPoints.size());
  for (const U2DGrahamsPoint& thePoint : mPoints) {
    const U2DPoint theNext = PointOf(thePoint);
    while (theStack.size() >= 2 &&
           U2DOrientation(theStack[theStack.size() - 2], theStack.back(), theNext) < 1) {
      theStack.pop_back();
    }
    theStack.push_back(theNext);
  }
  ioPoints = std::move(theStack);
}
