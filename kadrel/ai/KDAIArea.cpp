// Tile sets, outlines and the unit, nearest-point and random-point questions
// of analysed map areas.
#include "kadrel/ai/KDAIArea.h"

#include <algorithm>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDUnit.h"

void KDAIArea::AddPoints(const std::vector<U2DPoint>& inPoints, bool inRebuild) {
  mPoints.Insert(inPoints);
  if (inRebuild) {
    RebuildOutline();
  } else {
    // The outline now lags behind the tiles. InsertPoints, ErasePoints and RemovePoint see this
    // flag and rebuild instead of taking their shortcut; until then ContainsPoint still tests
    // against the old outline.
    mOutlineCurrent = false;
  }
}

void KDAIArea::InsertPoints(const std::vector<U2DPoint>& inPoints) {
  // The outline is built from the lowest and highest tile of every column:
  // while no column gains a new end, it stays as it is.
  bool theEndsStay = mOutlineCurrent && !mPoints.IsEmpty();
  for (const U2DPoint& thePoint : inPoints) {
    // Has to run before the insert, which may itself move the column's ends. In a column holding y
    // 2 to 8, a tile at 5 changes nothing, while one at 9, or one in a column still empty, forces
    // a rebuild. Once a rebuild is certain, the test is skipped for the remaining points.
    if (theEndsStay && !mPoints.Contains(thePoint) && !mPoints.IsInsideColumn(thePoint)) theEndsStay = false;
    mPoints.Insert(thePoint);
  }
  if (!theEndsStay) BuildOutlineFromEdges();
  ComputeSectorBoundsFromMap();
}

void KDAIArea::ErasePoints(const std::vector<U2DPoint>& inPoints) {
  bool theEndsStay = mOutlineCurrent;
  for (const U2DPoint& thePoint : inPoints) {
    // Only a present tile at an end of its column matters; absent tiles and repeats in the list
    // change nothing. The test comes before the removal because it needs the column as it was.
    if (theEndsStay && mPoints.Contains(thePoint) && !mPoints.IsInsideColumn(thePoint)) theEndsStay = false;
    mPoints.Remove(thePoint);
  }
  if (!theEndsStay) BuildOutlineFromEdges();
  ComputeSectorBoundsFromMap();
}

void KDAIArea::SetPoints(const std::vector<U2DPoint>& inPoints) {
  mPoints.Create(inPoints);
  BuildOutlineFromEdges();
  ComputeSectorBoundsFromMap();
}

void KDAIArea::BuildOutlineFromEdges() {
  std::vector<U2DPoint> theEdges;
  mPoints.GetOnlyExtremeEdgePoints(theEdges);
  mOutline.SetPoints(theEdges, false);
  mOutlineCurrent = true;
}

void KDAIArea::ComputeSectorBoundsFromMap() { ComputeSectorBounds(gContinentManager.GetUnitRegionTable()); }

void KDAIArea::ComputeSectorBoundsForCellSize(int32_t inCellSize) {
  // Avoids dividing by zero and keeps the previous bounds.
  if (inCellSize <= 0) return;
  const U2DRectangle& theBounds = mOutline.GetBoundingRectangle();
  // Bounds of x 5 to 37 and y 12 to 40 with cells of 8 give 5, 0, 4, 1.
  mSectorBounds[0] = theBounds.mGreatestY / inCellSize;
  mSectorBounds[1] = theBounds.mLeastX / inCellSize;
  mSectorBounds[2] = theBounds.mGreatestX / inCellSize;
  mSectorBounds[3] = theBounds.mLeastY / inCellSize;
}

// Walks the unit table's cells that the outline's bounding rectangle touches and keeps the units
// whose own tile passes both the rectangle and inTest. Units are appended in cell order, x before
// y, and from the last entry to the first within a cell.
template <class Test>
void KDAIArea::CollectUnits(std::vector<KDComplexUnit*>& outUnits, Test inTest) const {
  if (mPoints.IsEmpty()) return;
  const KDMap* theMap = gContinentManager.GetMap();
  RTSRegionTable<KDComplexUnit>* theTable = theMap != nullptr ? theMap->GetComplexUnitTable() : nullptr;
  if (theTable == nullptr) return;
  const U2DRectangle& theBounds = mOutline.GetBoundingRectangle();
  const int32_t theSize = theTable->GetCellSize();
  const size_t theFirstNew = outUnits.size();
  bool theRepeated = false;
  // Negative bounds are raised to 0 before the division. With cells of 8, a rectangle from x 5 to
  // 20 visits cells 0 to 2.
  for (int32_t theCellX = std::max(theBounds.mLeastX, 0) / theSize; theCellX <= theBounds.mGreatestX / theSize;
       ++theCellX) {
    for (int32_t theCellY = std::max(theBounds.mLeastY, 0) / theSize; theCellY <= theBounds.mGreatestY / theSize;
         ++theCellY) {
      const RTSRegion<KDComplexUnit>* theRegion = theTable->GetRegion(theCellX, theCellY);
      if (theRegion == nullptr) continue;
      const std::vector<KDComplexUnit*>& theEntries = theRegion->GetEntries();
      for (size_t i = theEntries.size(); i-- > 0;) {
        KDComplexUnit* theUnit = theEntries[i];
        if (theUnit == nullptr) continue;
        const U2DPoint theTile{theUnit->mTileX, theUnit->mTileY};
        // A cell can reach beyond the rectangle, and a wide unit can be listed in a cell its own
        // tile is not in, so being listed in a visited cell proves nothing.
        if (!theBounds.Contains(theTile) || !inTest(theTile)) continue;
        // One repeat is enough to require the clean-up below, so the search through the new units
        // stops once it has found one.
        if (!theRepeated) {
          theRepeated = std::find(outUnits.begin() + static_cast<std::ptrdiff_t>(theFirstNew), outUnits.end(), theUnit) !=
                        outUnits.end();
        }
        outUnits.push_back(theUnit);
      }
    }
  }
  // A unit with a footprint wider than one tile sits in several cells. Its
  // repeats go, keeping each unit where it was first met, so that the order
  // never depends on where units live in memory.
  if (theRepeated) {
    std::vector<KDComplexUnit*> theKept;
    theKept.reserve(outUnits.size());
    for (KDComplexUnit* theUnit : outUnits) {
      if (std::find(theKept.begin(), theKept.end(), theUnit) == theKept.end()) theKept.push_back(theUnit);
    }
    outUnits.swap(theKept);
  }
}

void KDAIArea::CollectUnitsInside(std::vector<KDComplexUnit*>& outUnits) const {
  CollectUnits(outUnits, [this](const U2DPoint& inTile) { return ContainsPoint(inTile); });
}

void KDAIArea::CollectUnitsInsideOutline(std::vector<KDComplexUnit*>& outUnits) const {
  CollectUnits(outUnits, [this](const U2DPoint& inTile) { return mOutline.ContainsPoint(inTile); });
}

U2DPoint KDAIArea::GetClosestPoint(const U2DPoint& inPoint) const { return mPoints.GetClosestPoint(inPoint); }

// The result need not be a tile of the area, since a convex outline also covers gaps between the
// tiles.
U2DPoint KDAIArea::ClampToOutline(const U2DPoint& inPoint) const {
  if (mOutline.ContainsPoint(inPoint)) return inPoint;
  return mOutline.GetClosestOutlinePoint(inPoint);
}

bool KDAIArea::FindClosestPoints(const KDAIArea& inOther, U2DPoint& outThisPoint, U2DPoint& outOtherPoint) const {
  outThisPoint = U2DPoint{};
  outOtherPoint = U2DPoint{};
  if (mPoints.IsEmpty() || inOther.mPoints.IsEmpty()) return false;
  std::vector<U2DPoint> theTiles;
  mPoints.BuildPointList(theTiles, true);
  // The two sides are not treated alike: this area gives one of its tiles, the other only a point
  // of its outline. Swapping the areas can therefore give a different pair.
  FindClosestPairToOutline(theTiles, inOther.mOutline, outThisPoint, outOtherPoint);
  return true;
}

void KDAIArea::FindClosestPairToOutline(const std::vector<U2DPoint>& inPoints, const U2DConvexHull& inOutline,
                                        U2DPoint& outPoint, U2DPoint& outOutlinePoint) {
  // Needs a non-empty list, which FindClosestPoints ensures by testing for an empty area first.
  outPoint = inPoints.back();
  outOutlinePoint = inOutline.GetClosestOutlinePoint(outPoint);
  int64_t theBest = KDAISquaredDistance(outPoint, outOutlinePoint);
  for (size_t i = inPoints.size() - 1; i-- > 0;) {
    const U2DPoint theCandidate = inOutline.GetClosestOutlinePoint(inPoints[i]);
    const int64_t theDistance = KDAISquaredDistance(inPoints[i], theCandidate);
    // Strictly less, so the first pair met on the way from the end stays. For distances 4, 1, 1 in
    // list order, the last point wins.
    if (theDistance < theBest) {
      outPoint = inPoints[i];
      outOutlinePoint = theCandidate;
      theBest = theDistance;
    }
  }
}

U2DPoint KDAIArea::GetRandomPoint(URandom& ioRandom) const {
  if (mPoints.IsEmpty()) return U2DPoint{};
  return mPoints.GetRandomPoint(ioRandom);
}

void KDAIArea::RebuildOutline() {
  BuildOutlineFromEdges();
  ComputeSectorBoundsFromMap();
}

bool KDAIArea::RemovePoint(const U2DPoint& inPoint) {
  // A tile between the ends of its column leaves the outline as it is.
  const bool theEndsStay = mOutlineCurrent && mPoints.IsInsideColumn(inPoint);
  // An absent tile returns here with the outline untouched, even one already out of date.
  if (!mPoints.Remove(inPoint)) return false;
  // Taking away an end tile can shrink the outline while the sector bounds keep their old, wider
  // values until a call such as RebuildOutline recomputes them.
  if (!theEndsStay) BuildOutlineFromEdges();
  return true;
}

bool KDAIArea::ContainsPoint(const U2DPoint& inPoint) const {
  // The rectangle test comes first and turns away distant points before the outline and the tile
  // set are asked. The outline can hold points that are not tiles of the area, so the set has the
  // last word.
  return mOutline.GetBoundingRectangle().Contains(inPoint) && !mOutline.GetVertices().empty() &&
         mOutline.ContainsPoint(inPoint) && mPoints.Contains(inPoint);
}

float KDAIArea::OutlineDistanceSquared(const KDAIArea& inOther) const {
  U2DPoint theThis;
  U2DPoint theOther;
  mOutline.GetClosestPoints(inOther.mOutline, theThis, theOther);
  // The value stays squared: points 3 and 4 tiles apart along the axes give 25. A float holds
  // whole numbers exactly only up to 16777216, the square of 4096 tiles, so larger results may be
  // rounded.
  return static_cast<float>(KDAISquaredDistance(theThis, theOther));
}

void KDAIArea::GetOutlineTiles(std::vector<U2DPoint>& outPoints) const {
  U2DRowSpans theSpans;
  mOutline.CollectRowSpans(theSpans);
  for (const auto& [theY, theSpan] : theSpans) {
    // Both ends of a span belong to it: row 7 with span 3 to 5 adds (3, 7), (4, 7) and (5, 7). The
    // tile set is not asked, so tiles outside the area can be among them.
    for (int32_t theX = theSpan.first; theX <= theSpan.second; ++theX) outPoints.push_back(U2DPoint{theX, theY});
  }
}
