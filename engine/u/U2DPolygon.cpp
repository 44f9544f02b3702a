// Nearest points, containment, centroid and the persistent form of polygons.
#include "engine/u/U2DPolygon.h"

#include <cmath>
#include <cstdlib>

#include "engine/fs/FSBasicFile.h"
#include "engine/u/U2DGrahamsAlgorithm.h"

namespace {

// Answers distance and containment questions about a polygon's integer vertices, and saves and
// loads them. The outline queries build on each other: GetClosestPoints finds the closest vertex
// pair through GetNearestVertex, then refines it with GetClosestOutlinePoint, which turns the
// angles from CosineAt into ProjectOntoEdge calls. Distances are compared squared in 64 bits,
// while projections run in float and are cut back to integers. Vertices, rectangle and centroid
// are separate state: Read and MakeConvex leave the centroid as it was, so ComputeCentroid must
// run again after them.
int64_t DistanceSquared(const U2DPoint& inA, const U2DPoint& inB) {
  const int64_t theDx = static_cast<int64_t>(inA.mX) - inB.mX;
  const int64_t theDy = static_cast<int64_t>(inA.mY) - inB.mY;
  return theDx * theDx + theDy * theDy;
}

// Cosine of the angle at inVertex between inPoint and inEdgeEnd; 0 when
// either leg has no length.
float CosineAt(const U2DPoint& inVertex, const U2DPoint& inPoint, const U2DPoint& inEdgeEnd) {
  const float theAx = static_cast<float>(inPoint.mX - inVertex.mX);
  const float theAy = static_cast<float>(inPoint.mY - inVertex.mY);
  const float theBx = static_cast<float>(inEdgeEnd.mX - inVertex.mX);
  const float theBy = static_cast<float>(inEdgeEnd.mY - inVertex.mY);
  const float theLengths = std::sqrt(theAx * theAx + theAy * theAy) * std::sqrt(theBx * theBx + theBy * theBy);
  // Without this test a leg of no length would divide by zero. The 0 returned counts as "not
  // behind the vertex" in the callers' >= 0 tests.
  if (theLengths == 0.0f) return 0.0f;
  return (theAx * theBx + theAy * theBy) / theLengths;
}

}  // namespace

U2DPoint U2DPolygon::ProjectOntoEdge(const U2DPoint& inPoint, float inCosine, const U2DPoint& inA,
                                     const U2DPoint& inB) const {
  // Equal edge ends would make theEdgeLength zero and the divisions below meaningless.
  if (inA == inB || inPoint == inA || inPoint == inB) return inPoint;
  const float thePx = static_cast<float>(inPoint.mX - inA.mX);
  const float thePy = static_cast<float>(inPoint.mY - inA.mY);
  const float theEx = static_cast<float>(inB.mX - inA.mX);
  const float theEy = static_cast<float>(inB.mY - inA.mY);
  const float theEdgeLength = std::sqrt(theEx * theEx + theEy * theEy);
  // |p − a| × cosine is the signed distance along the edge. For a = (0, 0), b = (10, 0), p = (3,
  // 4) the cosine is 0.6 and the reach 5 × 0.6 = 3, giving (3, 0). The reach is not limited to the
  // edge; callers pass the nearest vertex as a, which keeps the projection within the half of the
  // edge next to a.
  const float theReach = std::sqrt(thePx * thePx + thePy * thePy) * inCosine;
  const float theX = static_cast<float>(inA.mX) + theReach * (theEx / theEdgeLength);
  const float theY = static_cast<float>(inA.mY) + theReach * (theEy / theEdgeLength);
  return U2DPoint{static_cast<int32_t>(theX), static_cast<int32_t>(theY)};
}

U2DPoint U2DPolygon::GetClosestOutlinePoint(const U2DPoint& inPoint) const {
  const int32_t theIndex = GetNearestVertexIndex(inPoint);
  if (theIndex < 0) return inPoint;
  const U2DPoint& theVertex = mVertices[theIndex];
  if (theVertex == inPoint) return theVertex;
  const size_t theCount = mVertices.size();
  if (theCount == 1) return theVertex;
  if (theCount == 2) {
    // With two vertices the previous and next neighbour are the same one, so a single edge is
    // tried; 1 − index turns 0 into 1 and 1 into 0.
    const U2DPoint& theOther = mVertices[1 - theIndex];
    const float theCosine = CosineAt(theVertex, inPoint, theOther);
    return theCosine >= 0.0f ? ProjectOntoEdge(inPoint, theCosine, theVertex, theOther) : theVertex;
  }
  // The count is added before subtracting 1 so that index 0 wraps to the last vertex: with 4
  // vertices, (0 + 4 − 1) % 4 = 3.
  const U2DPoint& thePrevious = mVertices[(theIndex + theCount - 1) % theCount];
  const U2DPoint& theNext = mVertices[(theIndex + 1) % theCount];
  const float thePreviousCosine = CosineAt(theVertex, inPoint, thePrevious);
  const float theNextCosine = CosineAt(theVertex, inPoint, theNext);
  // A negative cosine means the point lies behind the vertex as seen along that edge, so its
  // projection would fall off the edge and the vertex itself is nearer.
  const bool theHasPrevious = thePreviousCosine >= 0.0f;
  const bool theHasNext = theNextCosine >= 0.0f;
  const U2DPoint theOnPrevious =
      theHasPrevious ? ProjectOntoEdge(inPoint, thePreviousCosine, theVertex, thePrevious) : theVertex;
  const U2DPoint theOnNext = theHasNext ? ProjectOntoEdge(inPoint, theNextCosine, theVertex, theNext) : theVertex;
  if (theHasPrevious && theHasNext) {
    // On equal distances the projection onto the previous edge is kept.
    return DistanceSquared(theOnNext, inPoint) < DistanceSquared(theOnPrevious, inPoint) ? theOnNext : theOnPrevious;
  }
  if (theHasPrevious) return theOnPrevious;
  if (theHasNext) return theOnNext;
  return theVertex;
}

void U2DPolygon::GetClosestPoints(const U2DPolygon& inOther, U2DPoint& outThisPoint, U2DPoint& outOtherPoint) const {
  // These defaults are the answer when either polygon is empty: the first vertex of the one that
  // has any, and (0, 0) for the other.
  outThisPoint = mVertices.empty() ? U2DPoint{} : mVertices.front();
  outOtherPoint = inOther.mVertices.empty() ? U2DPoint{} : inOther.mVertices.front();
  if (mVertices.empty() || inOther.mVertices.empty()) return;
  // The closest vertex pair; scanning from the last vertex, ties keep the
  // pair found first.
  int64_t theBest = -1;
  U2DPoint theHere;
  U2DPoint theThere;
  for (size_t i = mVertices.size(); i-- > 0;) {
    const U2DPoint theNearest = inOther.GetNearestVertex(mVertices[i]);
    const int64_t theDistance = DistanceSquared(mVertices[i], theNearest);
    if (theBest < 0 || theDistance < theBest) {
      theBest = theDistance;
      theHere = mVertices[i];
      theThere = theNearest;
    }
  }
  // Each vertex of the best pair is now measured against the other polygon's outline, since an
  // edge may pass closer than its end vertices. One end of the result therefore stays a vertex,
  // and on a tie it is this polygon's.
  const U2DPoint theOtherOutline = inOther.GetClosestOutlinePoint(theHere);
  const U2DPoint theThisOutline = GetClosestOutlinePoint(theThere);
  if (DistanceSquared(theThisOutline, theThere) < DistanceSquared(theHere, theOtherOutline)) {
    outThisPoint = theThisOutline;
    outOtherPoint = theThere;
  } else {
    outThisPoint = theHere;
    outOtherPoint = theOtherOutline;
  }
}

U2DPoint U2DPolygon::GetNearestVertex(const U2DPoint& inPoint) const {
  const int32_t theIndex = GetNearestVertexIndex(inPoint);
  return theIndex < 0 ? U2DPoint{} : mVertices[theIndex];
}

int32_t U2DPolygon::GetNearestVertexIndex(const U2DPoint& inPoint) const {
  int32_t theBestIndex = -1;
  int64_t theBest = 0;
  for (size_t i = mVertices.size(); i-- > 0;) {
    const int64_t theDistance = DistanceSquared(mVertices[i], inPoint);
    if (theBestIndex < 0 || theDistance < theBest) {
      theBest = theDistance;
      theBestIndex = static_cast<int32_t>(i);
    }
  }
  return theBestIndex;
}

// Reads into locals and assigns the members only after the last value has arrived, so a failed
// read leaves the polygon unchanged. Centroid and area are not in the file and keep their old
// values.
ESResult U2DPolygon::Read(FSBasicFile* inFile) {
  if (inFile == nullptr) return keseNotOpen;
  uint32_t theCount = 0;
  ESResult theResult = inFile->Read(theCount);
  if (theResult != keseOK) return theResult;
  // Eight bytes a vertex and sixteen for the rectangle must still be there.
  if (theCount > (inFile->GetRemaining() / 8u)) return keseCorruptData;
  // The count comes from the file, so it is held against the remaining bytes before this
  // allocation.
  std::vector<U2DPoint> theVertices(theCount);
  for (U2DPoint& theVertex : theVertices) {
    theResult = inFile->Read(theVertex.mX);
    if (theResult == keseOK) theResult = inFile->Read(theVertex.mY);
    if (theResult != keseOK) return theResult;
  }
  U2DRectangle theRectangle;
  // The file order differs from the member order of U2DRectangle, which starts with the greatest
  // y; it must match the list in Write.
  for (int32_t* theBound :
       {&theRectangle.mLeastX, &theRectangle.mLeastY, &theRectangle.mGreatestX, &theRectangle.mGreatestY}) {
    theResult = inFile->Read(*theBound);
    if (theResult != keseOK) return theResult;
  }
  mVertices = std::move(theVertices);
  mBoundingRectangle = theRectangle;
  return keseOK;
}

ESResult U2DPolygon::Write(FSBasicFile* inFile) const {
  if (inFile == nullptr) return keseNotOpen;
  ESResult theResult = inFile->Write(static_cast<uint32_t>(mVertices.size()));
  if (theResult != keseOK) return theResult;
  for (const U2DPoint& theVertex : mVertices) {
    inFile->Write(theVertex.mX);
    inFile->Write(theVertex.mY);
  }
  for (int32_t theBound : {mBoundingRectangle.mLeastX, mBoundingRectangle.mLeastY, mBoundingRectangle.mGreatestX,
                           mBoundingRectangle.mGreatestY}) {
    theResult = inFile->Write(theBound);
    if (theResult != keseOK) return theResult;
  }
  return keseOK;
}

// Counts edge crossings to the right and to the left of the point on the horizontal line through
// it. Off the outline both counts have the same parity, odd meaning inside; on an edge they
// differ. For the square (0, 0), (4, 0), (4, 4), (0, 4) and the point (2, 0), the right count is 1
// and the left 0, so the point is inside. No vertices give false.
bool U2DPolygon::ContainsPoint(const U2DPoint& inPoint) const {
  const size_t theCount = mVertices.size();
  uint32_t theRightCrossings = 0;
  uint32_t theLeftCrossings = 0;
  for (size_t i = 0; i < theCount; ++i) {
    if (mVertices[i] == inPoint) return true;
    const U2DPoint& thePrevious = mVertices[(i + theCount - 1) % theCount];
    // Doubles hold differences of 32-bit coordinates exactly, where an int32_t subtraction could
    // overflow.
    const double theXi = static_cast<double>(mVertices[i].mX) - inPoint.mX;
    const double theYi = static_cast<double>(mVertices[i].mY) - inPoint.mY;
    const double theXp = static_cast<double>(thePrevious.mX) - inPoint.mX;
    const double theYp = static_cast<double>(thePrevious.mY) - inPoint.mY;
    // The two tests treat a vertex level with the point differently, > 0 here and < 0 below; that
    // is what makes the parities differ on an edge.
    const bool theRightStraddle = (theYi > 0) != (theYp > 0);
    const bool theLeftStraddle = (theYi < 0) != (theYp < 0);
    // Horizontal edges satisfy neither test and leave here, so theYp − theYi below is never zero.
    if (!theRightStraddle && !theLeftStraddle) continue;
    const float theCrossing = static_cast<float>((theXi * theYp - theXp * theYi) / (theYp - theYi));
    if (theRightStraddle && theCrossing > 0.0f) ++theRightCrossings;
    if (theLeftStraddle && theCrossing < 0.0f) ++theLeftCrossings;
  }
  if ((theRightCrossings % 2) != (theLeftCrossings % 2)) return true;  // on an edge
  return (theRightCrossings % 2) == 1;
}

// The plain mean of the vertices, not weighted by area, each coordinate truncated toward zero: (0,
// 0), (4, 0), (4, 3) give x = 2.67 and y = 1, stored as (2, 1).
void U2DPolygon::ComputeCentroid() {
  mCentroid = U2DPoint{};
  if (mVertices.empty()) return;
  const float theCount = static_cast<float>(mVertices.size());
  float theX = 0.0f;
  float theY = 0.0f;
  for (const U2DPoint& theVertex : mVertices) {
    theX += static_cast<float>(theVertex.mX) / theCount;
    theY += static_cast<float>(theVertex.mY) / theCount;
  }
  mCentroid = U2DPoint{static_cast<int32_t>(theX), static_cast<int32_t>(theY)};
}

// The hull keeps the extreme coordinates, so a rectangle that fitted before still fits. The
// centroid is a mean of the vertices and can change when some are dropped.
void U2DPolygon::MakeConvex() {
  U2DGrahamsAlgorithm theAlgorithm;
  theAlgorithm.ComputeHull(mVertices);
}
