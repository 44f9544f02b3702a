// Continents: id lists, border points, graph edges and the closest points
// between two continents' borders.
#include "kadrel/ai/KDAIContinent.h"

#include <algorithm>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/map/KDMap.h"

namespace {

// Sorts after each append, so the lists stay fit for binary search. Repeats are kept; a caller
// that wants none must test first.
template <class T>
void AppendSorted(std::vector<T>& ioList, T inId) {
  ioList.push_back(inId);
  std::sort(ioList.begin(), ioList.end());
}

// Needs a sorted list. Removes one occurrence, and does nothing when the id is absent.
template <class T>
void EraseSorted(std::vector<T>& ioList, T inId) {
  const auto theFound = std::lower_bound(ioList.begin(), ioList.end(), inId);
  if (theFound != ioList.end() && *theFound == inId) ioList.erase(theFound);
}

/// The eight neighbours in the order the shore and border walks use.
constexpr int32_t kShoreOrder[8][2] = {{-1, 0}, {-1, 1}, {-1, -1}, {1, 0}, {1, 1}, {1, -1}, {0, -1}, {0, 1}};

}  // namespace

// Another kind of area, or an empty border on either side, falls back to the base class search.
// Otherwise this continent's border points are matched against the other's outline.
bool KDAIContinent::FindClosestPoints(const KDAIArea& inOther, U2DPoint& outThisPoint, U2DPoint& outOtherPoint) const {
  outThisPoint = U2DPoint{};
  outOtherPoint = U2DPoint{};
  const auto* theOther = dynamic_cast<const KDAIContinent*>(&inOther);
  if (theOther == nullptr || mBorderPoints.empty() || theOther->mBorderPoints.empty()) {
    return KDAIArea::FindClosestPoints(inOther, outThisPoint, outOtherPoint);
  }
  FindClosestPairToOutline(mBorderPoints, inOther.GetOutline(), outThisPoint, outOtherPoint);
  return true;
}

// Region 0 accepts every border point. Results are added to outPoints without clearing it, unlike
// in CollectBorderPointsTouchingAny.
void KDAIContinent::CollectBorderPointsNear(uint16_t inRegionId, std::vector<U2DPoint>& outPoints,
                                            bool inFirstOnly) const {
  if (!inFirstOnly) outPoints.reserve(mBorderPoints.size());
  // Walks backwards, so with inFirstOnly the answer is the last matching point in the list, not
  // the first.
  for (size_t i = mBorderPoints.size(); i-- > 0;) {
    const U2DPoint& thePoint = mBorderPoints[i];
    if (inRegionId == 0 ||
        gContinentManager.TileTouchesRegion(thePoint.mX, thePoint.mY, inRegionId, true, false, nullptr)) {
      outPoints.push_back(thePoint);
      if (inFirstOnly) return;
    }
  }
}

void KDAIContinent::CollectBorderPointsTouching(uint16_t inId, std::vector<U2DPoint>& outPoints) const {
  CollectBorderPointsTouchingAny(std::vector<uint16_t>{inId}, outPoints);
}

// Takes each border point at most once, judged by the path area on it or, failing that, by those
// around it.
void KDAIContinent::CollectBorderPointsTouchingAny(const std::vector<uint16_t>& inIds,
                                                   std::vector<U2DPoint>& outPoints) const {
  outPoints.clear();
  const auto IsListed = [&inIds](uint16_t inId) {
    return std::find(inIds.begin(), inIds.end(), inId) != inIds.end();
  };
  // An empty list or an id of 0 means no filter: the whole border is copied in its stored order,
  // whereas filtered results come out in reverse.
  if (inIds.empty() || IsListed(0)) {
    outPoints = mBorderPoints;
    return;
  }
  // Neighbours in this order: the column to the left, then this column,
  // then the one to the right, each from top to bottom.
  static constexpr int32_t kNeighbours[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                                {0, 1},   {1, -1}, {1, 0},  {1, 1}};
  const int32_t theWidth = gContinentManager.GetGridWidth();
  const int32_t theHeight = gContinentManager.GetGridHeight();
  for (size_t i = mBorderPoints.size(); i-- > 0;) {
    const U2DPoint& thePoint = mBorderPoints[i];
    // A point covered by a path area is judged by that area's id alone; its neighbours are not
    // looked at, even when the id is not listed.
    if (gContinentManager.GetPathAreaAtPoint(thePoint) != nullptr) {
      const uint16_t theId = gContinentManager.GetPathAreaIdAtPoint(thePoint, 1);
      if (theId != 0 && IsListed(theId)) outPoints.push_back(thePoint);
      continue;
    }
    const KDAIContinent* theContinent = gContinentManager.GetContinentAtPoint(thePoint);
    if (theContinent == nullptr || theContinent->GetKind() != kkdaickLand) continue;
    for (const auto& theOffset : kNeighbours) {
      const U2DPoint theNeighbour{thePoint.mX + theOffset[0], thePoint.mY + theOffset[1]};
      // Border points can lie on the map edge, so neighbours outside the grid are dropped before
      // the look-up.
      if (theNeighbour.mX < 0 || theNeighbour.mY < 0 || theNeighbour.mX >= theWidth || theNeighbour.mY >= theHeight) {
        continue;
      }
      const uint16_t theId = gContinentManager.GetPathAreaIdAtPoint(theNeighbour, 1);
      if (theId != 0 && IsListed(theId)) {
        outPoints.push_back(thePoint);
        // One listed neighbour is enough; going on could add the same point again.
        break;
      }
    }
  }
}

void KDAIContinent::AddChokePoint(uint32_t inId) { AppendSorted(mChokePointIds, inId); }
void KDAIContinent::AddForest(uint16_t inId) { AppendSorted(mForestIds, inId); }
void KDAIContinent::AddHill(uint16_t inId) { AppendSorted(mHillIds, inId); }

// The test keeps the list free of repeats, which AppendSorted would let in. It relies on the
// ascending order that AppendSorted leaves.
void KDAIContinent::AddPathArea(uint16_t inId) {
  if (std::binary_search(mPathAreaIds.begin(), mPathAreaIds.end(), inId)) return;
  AppendSorted(mPathAreaIds, inId);
}

void KDAIContinent::RemoveForest(uint16_t inId) { EraseSorted(mForestIds, inId); }
void KDAIContinent::RemovePathArea(uint16_t inId) { EraseSorted(mPathAreaIds, inId); }

// Takes candidate tiles of water terrain, and shallow water on request, that have a land continent
// among their eight neighbours. For a continent that is not land it returns at once and leaves the
// present border points as they are.
void KDAIContinent::ComputeBorderPoints(const KDMap& inMap, bool inIncludeShallow) {
  if (mKind != kkdaickLand) return;
  std::vector<U2DPoint> theCandidates;
  mPoints.BuildPointList(theCandidates, true);
  mBorderPoints.clear();
  std::vector<U2DPoint> theBesideWater;
  bool theNoneTaken = true;
  for (size_t i = theCandidates.size(); i-- > 0;) {
    const U2DPoint& theCandidate = theCandidates[i];
    const RTSTile* theTile = inMap.GetTile(theCandidate.mX, theCandidate.mY);
    const int32_t theType = theTile != nullptr ? theTile->GetTerrainType() : 0;
    const bool theConsidered =
        theType == kRTSTerrainWater || (inIncludeShallow && theType == kRTSTerrainShallowWater);
    if (theConsidered) {
      bool theBesideWaterFlag = false;
      bool theAppended = false;
      for (const auto& theStep : kShoreOrder) {
        const int32_t theX = theCandidate.mX + theStep[0];
        const int32_t theY = theCandidate.mY + theStep[1];
        const RTSTile* theNeighbourTile = inMap.GetTile(theX, theY);
        // Neighbours missing from the map, or belonging to no continent, count neither as land nor
        // as water.
        if (theNeighbourTile == nullptr) continue;
        const KDAIContinent* theNeighbour = gContinentManager.GetContinentAtTile(theX, theY);
        if (theNeighbour == nullptr) continue;
        // Two shallow tiles side by side make no border: a shallow candidate needs a land
        // neighbour of another terrain, while a deep one also accepts a shallow neighbour. This
        // continent's own tiles count as land neighbours too.
        if (theNeighbour->mKind == kkdaickLand &&
            !(theType == kRTSTerrainShallowWater && theNeighbourTile->GetTerrainType() == kRTSTerrainShallowWater)) {
          mBorderPoints.push_back(theCandidate);
          theNoneTaken = false;
          theAppended = true;
          // Stops at the first land neighbour, so a candidate is added once however many it has.
          break;
        }
        if (theNeighbour->mKind == kkdaickWater && theNoneTaken) theBesideWaterFlag = true;
      }
      if (!theAppended && theBesideWaterFlag) theBesideWater.push_back(theCandidate);
    }
    if (mBorderPoints.empty() && !theBesideWater.empty()) mBorderPoints = theBesideWater;
  }
  // The points were gathered in walking order; HasBorderPoint needs them sorted.
  SortBorderPoints(true);
}

// The sort must come first, because std::unique drops only equal points that stand next to each
// other.
void KDAIContinent::SortBorderPoints(bool inUnique) {
  std::sort(mBorderPoints.begin(), mBorderPoints.end());
  if (inUnique) mBorderPoints.erase(std::unique(mBorderPoints.begin(), mBorderPoints.end()), mBorderPoints.end());
}

// Valid only while mBorderPoints is sorted; any new way of filling it must end in
// SortBorderPoints.
bool KDAIContinent::HasBorderPoint(const U2DPoint& inPoint) const {
  return std::binary_search(mBorderPoints.begin(), mBorderPoints.end(), inPoint);
}

// Adds the edge on this side only; the other continent's list is not touched, so a two-way edge
// takes a call on each. Repeats are ignored.
void KDAIContinent::AddAdjacent(KDAIContinent* inContinent) {
  if (!IsAdjacent(inContinent)) mAdjacent.push_back(inContinent);
}

// A linear search by pointer, since mAdjacent stays in the order of adding.
bool KDAIContinent::IsAdjacent(const KDAIContinent* inContinent) const {
  return std::find(mAdjacent.begin(), mAdjacent.end(), inContinent) != mAdjacent.end();
}
