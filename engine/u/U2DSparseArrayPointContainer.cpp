// Sparse point sets: columns of sorted y values keyed by x.
#include "engine/u/U2DSparseArrayPointContainer.h"

#include <algorithm>

#include "engine/u/URandom.h"

namespace {

// Keeps a point set as a map from x to a sorted list of y values, and answers membership,
// nearest-point, random and mean queries by binary search or by walking the columns. Every method
// that changes the set keeps three rules: a column's values ascend without repeats, no column is
// empty, and mCount is the total number of values. The queries rely on them, for instance when
// they take a column's front and back without a test. ComputeCenterPoint builds on RoundedMean
// and, if asked, on GetClosestPoint.
int64_t SquaredDistance(int64_t inDX, int64_t inDY) { return inDX * inDX + inDY * inDY; }

// Rounds inSum / inCount half up (towards +infinity at .5), for any sign.
int32_t RoundedMean(int64_t inSum, int64_t inCount) {
  // Computes floor((2 × sum + count) / (2 × count)). C++ division truncates toward zero, so a
  // negative quotient with a remainder needs one step down: sum −5 and count 3 give −7 / 6 = −1,
  // corrected to −2, the rounding of −1.67.
  const int64_t theNumerator = 2 * inSum + inCount;
  const int64_t theDenominator = 2 * inCount;
  int64_t theQuotient = theNumerator / theDenominator;
  if (theNumerator % theDenominator != 0 && theNumerator < 0) --theQuotient;  // floor
  return static_cast<int32_t>(theQuotient);
}

}  // namespace

void U2DSparseArrayPointContainer::Create(const std::vector<U2DPoint>& inPoints) {
  Clear();
  if (inPoints.empty()) return;
  // Whole sets (a flood's tiles in any order) are built column by column:
  // each column is filled, then sorted once, instead of one sorted insert
  // per point.
  const auto [theLeast, theGreatest] = std::minmax_element(
      inPoints.begin(), inPoints.end(), [](const U2DPoint& inA, const U2DPoint& inB) { return inA.mX < inB.mX; });
  // Taken in 64 bits because the distance between two int32_t values may not fit in 32.
  const int64_t theSpan = static_cast<int64_t>(theGreatest->mX) - theLeast->mX + 1;
  // The dense build allocates one vector for each x in the span, so the span is limited in
  // proportion to the input: 10 points may cover up to 104 columns before single inserts take
  // over.
  if (theSpan > static_cast<int64_t>(inPoints.size()) * 4 + 64) {
    Insert(inPoints);  // a few points spread far apart
    return;
  }
  const int32_t theFirstX = theLeast->mX;
  std::vector<std::vector<int32_t>> theColumns(static_cast<size_t>(theSpan));
  for (const U2DPoint& thePoint : inPoints) theColumns[static_cast<size_t>(thePoint.mX - theFirstX)].push_back(thePoint.mY);
  // Columns are added in ascending x, so the position after the last one is always the right hint
  // and no insertion has to search the map.
  auto theHint = mColumns.end();
  for (size_t i = 0; i < theColumns.size(); ++i) {
    std::vector<int32_t>& theYs = theColumns[i];
    // An x without points must not enter the map, where an empty column would break the front()
    // and back() calls.
    if (theYs.empty()) continue;
    std::sort(theYs.begin(), theYs.end());
    // std::unique drops only neighbouring repeats, hence the sort first. The count is taken
    // afterwards, so duplicates are not counted.
    theYs.erase(std::unique(theYs.begin(), theYs.end()), theYs.end());
    mCount += static_cast<uint32_t>(theYs.size());
    theHint = mColumns.emplace_hint(theHint, theFirstX + static_cast<int32_t>(i), std::move(theYs));
    ++theHint;
  }
}

bool U2DSparseArrayPointContainer::Insert(const U2DPoint& inPoint) {
  // Creates the column if it is missing. A new column is empty, so the duplicate test cannot
  // succeed on it and a value always follows; no empty column stays behind.
  std::vector<int32_t>& theColumn = mColumns[inPoint.mX];
  const auto theIterator = std::lower_bound(theColumn.begin(), theColumn.end(), inPoint.mY);
  if (theIterator != theColumn.end() && *theIterator == inPoint.mY) return false;
  theColumn.insert(theIterator, inPoint.mY);
  ++mCount;
  return true;
}

void U2DSparseArrayPointContainer::Insert(const std::vector<U2DPoint>& inPoints) {
  for (const U2DPoint& thePoint : inPoints) Insert(thePoint);
}

bool U2DSparseArrayPointContainer::Remove(const U2DPoint& inPoint) {
  const auto theColumn = mColumns.find(inPoint.mX);
  if (theColumn == mColumns.end()) return false;
  std::vector<int32_t>& theYs = theColumn->second;
  const auto theIterator = std::lower_bound(theYs.begin(), theYs.end(), inPoint.mY);
  if (theIterator == theYs.end() || *theIterator != inPoint.mY) return false;
  theYs.erase(theIterator);
  // Dropping an emptied column keeps front() and back() valid, and lets operator== compare the
  // maps directly.
  if (theYs.empty()) mColumns.erase(theColumn);
  --mCount;
  return true;
}

void U2DSparseArrayPointContainer::Clear() {
  mColumns.clear();
  mCount = 0;
}

bool U2DSparseArrayPointContainer::Contains(const U2DPoint& inPoint) const {
  const auto theColumn = mColumns.find(inPoint.mX);
  return theColumn != mColumns.end() &&
         std::binary_search(theColumn->second.begin(), theColumn->second.end(), inPoint.mY);
}

bool U2DSparseArrayPointContainer::IsInsideColumn(const U2DPoint& inPoint) const {
  const auto theColumn = mColumns.find(inPoint.mX);
  // Both comparisons are strict: a point level with the column's lowest or highest value is not
  // inside.
  return theColumn != mColumns.end() && theColumn->second.front() < inPoint.mY && inPoint.mY < theColumn->second.back();
}

bool U2DSparseArrayPointContainer::HasPointIn(const U2DRectangle& inRectangle) const {
  for (auto theColumn = mColumns.lower_bound(inRectangle.mLeastX);
       theColumn != mColumns.end() && theColumn->first <= inRectangle.mGreatestX; ++theColumn) {
    const std::vector<int32_t>& theYs = theColumn->second;
    // Only the first y at or above the lower bound needs testing: if it exceeds the upper bound,
    // so do all later ones. A rectangle with reversed bounds finds nothing.
    const auto theAt = std::lower_bound(theYs.begin(), theYs.end(), inRectangle.mLeastY);
    if (theAt != theYs.end() && *theAt <= inRectangle.mGreatestY) return true;
  }
  return false;
}

void U2DSparseArrayPointContainer::BuildPointList(std::vector<U2DPoint>& outPoints, bool) const {
  outPoints.clear();
  outPoints.reserve(mCount);
  for (const auto& [theX, theYs] : mColumns) {
    for (const int32_t theY : theYs) outPoints.push_back({theX, theY});
  }
}

void U2DSparseArrayPointContainer::GetOnlyExtremeEdgePoints(std::vector<U2DPoint>& outPoints) const {
  outPoints.clear();
  for (const auto& [theX, theYs] : mColumns) {
    outPoints.push_back({theX, theYs.front()});
    // A column of one has the same front and back; the test keeps the point from being listed
    // twice.
    if (theYs.size() > 1) outPoints.push_back({theX, theYs.back()});
  }
}

U2DPoint U2DSparseArrayPointContainer::GetClosestPoint(const U2DPoint& inPoint) const {
  if (mColumns.empty()) return U2DPoint{};
  bool theFound = false;
  U2DPoint theBest{};
  int64_t theBestDistance = 0;
  // The nearest point of one column is next to where inPoint's y would go.
  const auto theTryColumn = [&](int32_t inX, const std::vector<int32_t>& inYs) {
    const auto theIterator = std::lower_bound(inYs.begin(), inYs.end(), inPoint.mY);
    // The candidates are the first y not below inPoint's and the one before it. end() stands for
    // "no such neighbour" and is skipped in the loop.
    for (auto theCandidate : {theIterator, theIterator == inYs.begin() ? inYs.end() : theIterator - 1}) {
      if (theCandidate == inYs.end()) continue;
      const U2DPoint thePoint{inX, *theCandidate};
      const int64_t theDistance = SquaredDistance(int64_t{inX} - inPoint.mX, int64_t{*theCandidate} - inPoint.mY);
      if (!theFound || theDistance < theBestDistance || (theDistance == theBestDistance && thePoint < theBest)) {
        theFound = true;
        theBest = thePoint;
        theBestDistance = theDistance;
      }
    }
  };
  // Walk outwards from inPoint's column on both sides; stop a side once its
  // column alone is farther than the best point.
  const auto theRight = mColumns.lower_bound(inPoint.mX);
  for (auto theIterator = theRight; theIterator != mColumns.end(); ++theIterator) {
    const int64_t theDX = int64_t{theIterator->first} - inPoint.mX;
    // The comparison is strict so that a column at exactly the best distance is still tried, as it
    // may win the tie. From (0, 0) with (3, 0) and (−3, 0) in the set, the right side finds 9, and
    // the left side still visits x = −3, which wins as the lower point.
    if (theFound && theDX * theDX > theBestDistance) break;
    theTryColumn(theIterator->first, theIterator->second);
  }
  // theRight was already tried by the first loop, so this one steps back before reading.
  for (auto theIterator = theRight; theIterator != mColumns.begin();) {
    --theIterator;
    const int64_t theDX = int64_t{inPoint.mX} - theIterator->first;
    if (theFound && theDX * theDX > theBestDistance) break;
    theTryColumn(theIterator->first, theIterator->second);
  }
  return theBest;
}

U2DPoint U2DSparseArrayPointContainer::GetRandomPoint(URandom& ioRandom) const {
  if (mCount == 0) return U2DPoint{};
  // A modulus of 0 stands for the full 32-bit range, 2^32, which needs 64 bits. A drawn value of
  // 2^31 with 10 points then gives index 5.
  const uint64_t theModulus = ioRandom.GetModulus() == 0 ? (uint64_t{1} << 32) : ioRandom.GetModulus();
  uint64_t theIndex = uint64_t{ioRandom.NextInSeries()} * mCount / theModulus;
  for (const auto& [theX, theYs] : mColumns) {
    // The index is reduced by each column passed: with columns of 2, 3 and 5 values, index 4
    // becomes 2 and picks the third value of the second column.
    if (theIndex < theYs.size()) return U2DPoint{theX, theYs[theIndex]};
    theIndex -= theYs.size();
  }
  return U2DPoint{};  // not reached: the index is below the count
}

U2DPoint U2DSparseArrayPointContainer::ComputeCenterPoint(bool inMustBeInSet) const {
  if (mCount == 0) return U2DPoint{};
  int64_t theSumX = 0;
  int64_t theSumY = 0;
  for (const auto& [theX, theYs] : mColumns) {
    theSumX += int64_t{theX} * static_cast<int64_t>(theYs.size());
    for (const int32_t theY : theYs) theSumY += theY;
  }
  const U2DPoint theMean{RoundedMean(theSumX, mCount), RoundedMean(theSumY, mCount)};
  // The mean need not belong to the set: (0, 0), (1, 0), (5, 0) have the mean (2, 0), and the
  // closest member is (1, 0).
  return inMustBeInSet ? GetClosestPoint(theMean) : theMean;
}
