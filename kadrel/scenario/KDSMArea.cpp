// Scenario areas: the record, the link chain and its renumbering, the tile
// and unit tests, the cached tile list and the centre tile.
#include "kadrel/scenario/KDSMArea.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDTown.h"
#include "rts/map/RTSMap.h"
#include "kadrel/scenario/KDSMRecordFile.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// The point order of combined tile lists: y ascending, then x descending.
bool TileBefore(const U2DPoint& inA, const U2DPoint& inB) {
  // Two points are equivalent under this order only when both coordinates match, so the set
  // algorithms in CollectTiles can treat equivalent as the same tile. (5, 2) comes before (3, 2),
  // and both come before (9, 3).
  return inA.mY < inB.mY || (inA.mY == inB.mY && inA.mX > inB.mX);
}

/// Coordinates a saved reference may hold: beyond them the int conversion
/// of the stored float has no meaning.
constexpr float kReferenceLimit = 1.0e9f;

/// The first of a rectangle's rounded bounds a walk over [inLow, inHigh]
/// takes, held to one step outside that span so that a huge bound from a
/// file walks no further than the map.
int32_t ClippedBound(float inValue, int32_t inLow, int32_t inHigh) {
  const float theRounded = std::floor(inValue + 0.5f);
  // The negated comparison also catches NaN, which would pass a plain less-than test. Both range
  // checks must run before the cast, since converting a float outside the int range is undefined.
  if (!(theRounded >= static_cast<float>(inLow))) return inLow - 1;
  if (theRounded > static_cast<float>(inHigh)) return inHigh + 1;
  return static_cast<int32_t>(theRounded);
}

// Callers test the result for null and then treat the area as having no reachable links.
const KDScenarioManager* AreaListOwner() { return gWorld.GetScenarioManager(); }

}  // namespace

int32_t KDSMRoundToInt(float inValue) {
  // Halves go up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2.
  const float theRounded = std::floor(inValue + 0.5f);
  if (!(theRounded == theRounded)) return 0;
  // 2147483520 is the largest float below 2^31, so any greater value would overflow the cast.
  if (theRounded >= 2147483520.0f) return INT32_MAX;
  if (theRounded <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(theRounded);
}

U2DPoint KDComputeSnappedCentroid(const std::vector<U2DPoint>& inPoints, bool inSnap) {
  if (inPoints.empty()) return U2DPoint{0, 0};
  const auto theCount = static_cast<float>(inPoints.size());
  float theX = 0.0f;
  float theY = 0.0f;
  // Single-precision sums depend on the order of the additions, so walking the list the other way
  // could truncate to a different tile.
  for (size_t i = inPoints.size(); i-- > 0;) {
    theX += static_cast<float>(inPoints[i].mX) / theCount;
    theY += static_cast<float>(inPoints[i].mY) / theCount;
  }
  // The mean lies within the points' own range, so the conversion is defined.
  const U2DPoint theMean{static_cast<int32_t>(theX), static_cast<int32_t>(theY)};
  if (!inSnap || std::find(inPoints.begin(), inPoints.end(), theMean) != inPoints.end()) return theMean;
  U2DPoint theBest = theMean;
  int64_t theBestDistance = INT64_MAX;
  for (size_t i = inPoints.size(); i-- > 0;) {
    // Widened before subtracting and squaring, because both can overflow 32 bits for far-apart
    // points.
    const int64_t dx = static_cast<int64_t>(inPoints[i].mX) - theMean.mX;
    const int64_t dy = static_cast<int64_t>(inPoints[i].mY) - theMean.mY;
    const int64_t theDistance = dx * dx + dy * dy;
    // The walk runs backwards, so accepting equal distances lets the earlier point win. For (0, 0)
    // and (2, 0) the mean (1, 0) is not listed and both lie at distance 1; (2, 0) is taken first,
    // then replaced by (0, 0).
    if (theDistance <= theBestDistance) {
      theBestDistance = theDistance;
      theBest = inPoints[i];
    }
  }
  return theBest;
}

namespace {
// Restore and Persist share this walk, so the two field orders cannot drift apart. Area deduces as
// const when saving. The order here is the stored layout and differs from the declaration order of
// the members.
template <class Io, class Area>
void WalkRectangleAndTail(Io& io, Area& a) {
  io(a.mRectangle.mLeft)(a.mRectangle.mBottom)(a.mRectangle.mRight)(a.mRectangle.mTop);
  io(a.mHasRectangle)(a.mHasReferenceTile)(a.mKind)(a.mSerial)(a.mOperator)(a.mLinkedArea);
}
}  // namespace

ESResult KDSMArea::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  KDSMRecordReader io(inFile);
  float theX = 0.0f;
  float theY = 0.0f;
  io(mName)(mDescription)(theX)(theY);
  WalkRectangleAndTail(io, *this);
  // The values are checked only once the whole record has been read without error.
  if (io.Result() != keseOK) return io.Result();
  const KDSMRectangle& r = mRectangle;
  for (const float theValue : {r.mLeft, r.mBottom, r.mRight, r.mTop}) {
    if (!std::isfinite(theValue)) return keseCorruptData;
  }
  // The reference tile is stored as two floats. Written this way round, the test refuses NaN as
  // well as values past the limit.
  if (!(std::fabs(theX) <= kReferenceLimit) || !(std::fabs(theY) <= kReferenceLimit)) return keseCorruptData;
  mReferenceX = KDSMRoundToInt(theX);
  mReferenceY = KDSMRoundToInt(theY);
  mTiles.clear();
  mCenter = U2DPoint{kNoLocation, kNoLocation};
  // A time of 0 or below makes CollectTiles compute afresh whatever the clock says, so an object
  // that is restored again does not answer from its former tiles.
  mLastTileTime = kRecompute;
  return keseOK;
}

ESResult KDSMArea::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  KDSMRecordWriter io(outFile);
  // Written as floats to match Restore. Whole numbers up to 2^24 in size survive exactly, which
  // includes kNoLocation.
  io(mName)(mDescription)(static_cast<float>(mReferenceX))(static_cast<float>(mReferenceY));
  WalkRectangleAndTail(io, *this);
  return io.Result();
}

void KDSMArea::RemapIndices(const std::map<int32_t, int32_t>& inMap) {
  const auto theFound = inMap.find(mLinkedArea);
  // The operator is left as it is; ActiveLink ignores it while the link is 0.
  mLinkedArea = theFound != inMap.end() ? theFound->second : 0;
}

void KDSMArea::MoveIndex(int32_t inA, int32_t inB) {
  // Deletion closes the gap in the list. With entry 4 deleted, a link to 4 becomes 0, a link to 6
  // becomes 5 and a link to 3 stays.
  if (inB == -1) {
    if (mLinkedArea == inA) {
      mLinkedArea = 0;
    } else if (mLinkedArea > inA) {
      --mLinkedArea;
    }
  } else if (mLinkedArea == inA) {
    mLinkedArea = inB;
  } else if (mLinkedArea == inB) {
    mLinkedArea = inA;
  }
}

void KDSMArea::CopyFrom(const KDSMArea& inOther) {
  mName = inOther.mName;
  mDescription = inOther.mDescription;
  mRectangle = inOther.mRectangle;
  mHasRectangle = inOther.mHasRectangle;
  mReferenceX = inOther.mReferenceX;
  mReferenceY = inOther.mReferenceY;
  mHasReferenceTile = inOther.mHasReferenceTile;
  mKind = inOther.mKind;
  mSerial = inOther.mSerial;
  mLinkedArea = inOther.mLinkedArea;
  mOperator = inOther.mOperator;
}

void KDSMArea::SetRectangle(const KDSMRectangle& inRectangle) {
  mRectangle = inRectangle;
  mHasRectangle = 1;
  mTiles.clear();
  // An x of kNoLocation makes GetCenterTile work out the area's own centre again.
  mCenter = U2DPoint{kNoLocation, kNoLocation};
}

void KDSMArea::SetReferenceTile(int32_t inX, int32_t inY) {
  mReferenceX = inX;
  mReferenceY = inY;
  mHasReferenceTile = 1;
  mTiles.clear();
  mCenter = U2DPoint{kNoLocation, kNoLocation};
}

void KDSMArea::SetLinkedArea(int32_t inIndex) {
  const KDScenarioManager* const theManager = AreaListOwner();
  Path theVisited;
  int32_t theCurrent = inIndex;
  // The walk follows links even where an area's operator is kNoOperator, so switching an operator
  // on later cannot close a loop. If area 3 links to 5 and 5 links to 2, then linking area 2 to 3
  // walks 3, 5, 2 and is refused. Indices 0 and 1 are built-in areas and end the chain.
  while (theCurrent > 1 && theManager != nullptr) {
    const KDSMArea* const theArea = theManager->GetArea(theCurrent);
    if (theArea == nullptr) break;
    // Back here: a cycle. A loop elsewhere in the chain (read from a file)
    // would keep the walk going for ever; it is refused too.
    if (theArea == this || std::find(theVisited.begin(), theVisited.end(), theArea) != theVisited.end()) {
      mLinkedArea = 0;
      return;
    }
    theVisited.push_back(theArea);
    theCurrent = theArea->mLinkedArea;
  }
  mLinkedArea = inIndex;
}

KDSMArea* KDSMArea::ActiveLink(const Path& inPath) const {
  // Every evaluation goes through this test, so a link counts only with an operator set and an
  // index past the two built-in areas.
  if (mOperator == kNoOperator || mLinkedArea <= 1) return nullptr;
  const KDScenarioManager* const theManager = AreaListOwner();
  KDSMArea* const theLinked = theManager != nullptr ? theManager->GetArea(mLinkedArea) : nullptr;
  if (theLinked == nullptr || theLinked == this) return nullptr;
  // A link back onto the walk (a loop from a file or a remap) counts as none.
  if (std::find(inPath.begin(), inPath.end(), theLinked) != inPath.end()) return nullptr;
  return theLinked;
}

std::vector<const KDTown*> KDSMArea::CoveringTowns() const {
  std::vector<const KDTown*> theTowns;
  const U2DPoint theReference{mReferenceX, mReferenceY};
  // The test compares before it decrements, so with three players it visits 2 and 1, and with one
  // or none it visits nobody. Player 0 is left out.
  for (uint32_t p = gWorld.mNumberOfPlayers; p-- > 1;) {
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
    if (thePlayer == nullptr) continue;
    for (uint32_t t = thePlayer->GetTownCount(); t-- > 0;) {
      const KDTown* const theTown = thePlayer->GetTown(t);
      if (theTown != nullptr && theTown->HullContains(theReference)) theTowns.push_back(theTown);
    }
  }
  return theTowns;
}

bool KDSMArea::OwnContainsAt(float inX, float inY) const {
  switch (mKind) {
    case kRectangle:
      // The rectangle takes the point as given, while the other kinds first reduce it to the tile
      // it lies in.
      return mRectangle.Contains(inX, inY);
    case kContinent: {
      if (inX < 0.0f || inY < 0.0f) return false;
      // Floor first: 7.9 lies in tile 7, but rounding alone would give 8. The rounding then only
      // serves as a range-checked conversion.
      const int32_t theX = KDSMRoundToInt(std::floor(inX));
      const int32_t theY = KDSMRoundToInt(std::floor(inY));
      return gContinentManager.GetRegionId(mReferenceX, mReferenceY) == gContinentManager.GetRegionId(theX, theY);
    }
    case kTowns: {
      if (!(inX >= 0.0f) || !(inY >= 0.0f)) return false;
      const U2DPoint theTile{KDSMRoundToInt(std::floor(inX)), KDSMRoundToInt(std::floor(inY))};
      const std::vector<const KDTown*> theTowns = CoveringTowns();
      return std::any_of(theTowns.rbegin(), theTowns.rend(),
                         [&theTile](const KDTown* inTown) { return inTown->HullContains(theTile); });
    }
    default:
      return false;
  }
}

bool KDSMArea::ContainsAt(float inX, float inY, Path& ioPath) const {
  const bool theOwn = OwnContainsAt(inX, inY);
  // This area must be on the path before ActiveLink looks, or a link leading back here would not
  // be noticed and the recursion would not end.
  ioPath.push_back(this);
  const KDSMArea* const theLinked = ActiveLink(ioPath);
  bool theResult = theOwn;
  if (theLinked != nullptr) {
    // The linked area answers with its own link applied, so chains group to the right: A minus B,
    // where B is united with C, means A minus (B or C). Union, intersection and difference skip
    // the linked area when the own result already decides.
    switch (mOperator) {
      case kUnion:
        theResult = theOwn || theLinked->ContainsAt(inX, inY, ioPath);
        break;
      case kIntersection:
        theResult = theOwn && theLinked->ContainsAt(inX, inY, ioPath);
        break;
      case kDifference:
        theResult = theOwn && !theLinked->ContainsAt(inX, inY, ioPath);
        break;
      case kSymmetricDifference:
        theResult = theOwn != theLinked->ContainsAt(inX, inY, ioPath);
        break;
      default:
        break;
    }
  }
  // Leaves the path as the caller passed it, so that it lists just the areas still being
  // evaluated.
  ioPath.pop_back();
  return theResult;
}

bool KDSMArea::ContainsTile(const U2DPoint& inTile) const {
  Path thePath;
  return ContainsAt(static_cast<float>(inTile.mX), static_cast<float>(inTile.mY), thePath);
}

bool KDSMArea::ContainsPoint(float inX, float inY) const {
  Path thePath;
  return ContainsAt(inX, inY, thePath);
}

bool KDSMArea::ContainsUnit(const KDUnit* inUnit) const {
  if (inUnit == nullptr) return false;
  // Must come before the next test, because kNoLocation is negative too and would be caught there.
  // Neither built-in case looks at the kind or the link.
  if (HasNoLocation()) return inUnit->mTileX == kNoLocation;
  if (HasNegativeLocation()) {
    const KDComplexUnit* const theComplex = inUnit->mComplexUnit;
    if (theComplex == nullptr) return true;
    // Exact float comparison: it holds only when the target has whole-number coordinates equal to
    // the unit's tile.
    return theComplex->mScenarioTarget.x == static_cast<float>(inUnit->mTileX) &&
           theComplex->mScenarioTarget.y == static_cast<float>(inUnit->mTileY);
  }
  return ContainsTile(U2DPoint{inUnit->mTileX, inUnit->mTileY});
}

void KDSMArea::AppendOwnTiles() {
  switch (mKind) {
    case kRectangle: {
      const RTSMap* const theMap = gWorld.mMap;
      if (theMap == nullptr) break;
      const int32_t theSide = theMap->GetTilesPerSide();
      // A left bound below the map is lifted to 0, but one beyond it stays at theSide so that the
      // loop is empty. On a map 100 tiles wide, 120 to 130 gives left 100 and right 99.
      const int32_t theLeft = std::max(ClippedBound(mRectangle.mLeft, 0, theSide - 1), 0);
      const int32_t theRight = std::min(ClippedBound(mRectangle.mRight, 0, theSide - 1), theSide - 1);
      const int32_t theBottom = std::max(ClippedBound(mRectangle.mBottom, 0, theSide - 1), 0);
      const int32_t theTop = std::min(ClippedBound(mRectangle.mTop, 0, theSide - 1), theSide - 1);
      // Tiles come out column by column, which is not the TileBefore order; CollectTiles has to
      // sort them before combining.
      for (int32_t x = theLeft; x <= theRight; ++x) {
        for (int32_t y = theBottom; y <= theTop; ++y) {
          if (theMap->GetTile(x, y) != nullptr) mTiles.push_back(U2DPoint{x, y});
        }
      }
      break;
    }
    case kContinent:
      gContinentManager.AppendContinentTiles(gContinentManager.GetRegionId(mReferenceX, mReferenceY), mTiles);
      break;
    case kTowns: {
      const std::vector<const KDTown*> theTowns = CoveringTowns();
      for (auto theTown = theTowns.rbegin(); theTown != theTowns.rend(); ++theTown) (*theTown)->AppendTiles(mTiles);
      // No covering town: the reference tile stands for the area.
      if (mTiles.empty()) mTiles.push_back(U2DPoint{mReferenceX, mReferenceY});
      break;
    }
    default:
      break;
  }
}

void KDSMArea::CollectTiles(Path& ioPath) {
  const int64_t theClock = KDGetGameClock();
  // A list made at 5000 still serves at 8000 and is replaced from 8001. The second test is needed
  // near the start of a game: at clock 0 the age of kRecompute is exactly 3000, which alone would
  // not count as expired.
  if (!(theClock - mLastTileTime > kTileListLifetime || mLastTileTime <= 0)) return;
  // AppendOwnTiles only adds to the list, so it has to start empty.
  mTiles.clear();
  mLastTileTime = static_cast<int32_t>(theClock);
  AppendOwnTiles();
  ioPath.push_back(this);
  KDSMArea* const theLinked = ActiveLink(ioPath);
  if (theLinked != nullptr) {
    theLinked->CollectTiles(ioPath);
    // A copy, because the sort below would otherwise reorder the linked area's cached list.
    std::vector<U2DPoint> theOther = theLinked->mTiles;
    std::vector<U2DPoint> theOwn;
    theOwn.swap(mTiles);
    // The set algorithms require both inputs sorted by the same comparison that they are given.
    std::stable_sort(theOwn.begin(), theOwn.end(), TileBefore);
    std::stable_sort(theOther.begin(), theOther.end(), TileBefore);
    auto theOut = std::back_inserter(mTiles);
    switch (mOperator) {
      case kUnion:
        std::set_union(theOwn.begin(), theOwn.end(), theOther.begin(), theOther.end(), theOut, TileBefore);
        break;
      case kIntersection:
        std::set_intersection(theOwn.begin(), theOwn.end(), theOther.begin(), theOther.end(), theOut, TileBefore);
        break;
      case kDifference:
        std::set_difference(theOwn.begin(), theOwn.end(), theOther.begin(), theOther.end(), theOut, TileBefore);
        break;
      case kSymmetricDifference:
        std::set_symmetric_difference(theOwn.begin(), theOwn.end(), theOther.begin(), theOther.end(), theOut,
                                      TileBefore);
        break;
      default:
        // An unknown operator keeps the own tiles, just as ContainsAt keeps the own result.
        mTiles.swap(theOwn);
        break;
    }
  }
  ioPath.pop_back();
}

void KDSMArea::GetTiles(std::vector<U2DPoint>& outTiles) {
  Path thePath;
  CollectTiles(thePath);
  outTiles = mTiles;
}

void KDSMArea::GetCenterTile(U2DPoint& outTile) {
  if (mCenter.mX == kNoLocation) {
    switch (mKind) {
      case kRectangle:
        // Bounds of 2 and 5 give 3.5, which rounds to 4.
        mCenter = U2DPoint{KDSMRoundToInt((mRectangle.mLeft + mRectangle.mRight) * 0.5f),
                           KDSMRoundToInt((mRectangle.mBottom + mRectangle.mTop) * 0.5f)};
        break;
      case kContinent:
        mCenter = gContinentManager.GetContinentCenter(gContinentManager.GetRegionId(mReferenceX, mReferenceY));
        break;
      case kTowns: {
        // The first covering town in the players' walk; the reference tile
        // when none covers it or there is no player but nature.
        const std::vector<const KDTown*> theTowns = gWorld.mNumberOfPlayers >= 2 ? CoveringTowns() : std::vector<const KDTown*>{};
        mCenter = theTowns.empty() ? U2DPoint{mReferenceX, mReferenceY} : theTowns.front()->GetCentrePoint();
        break;
      }
      default:
        mCenter = U2DPoint{mReferenceX, mReferenceY};
        break;
    }
  }
  outTile = mCenter;
  // A combined area answers with the centroid of its tiles, snapped to a listed tile, or (0, 0)
  // when the combination is empty. This goes only to outTile; mCenter keeps the area's own centre,
  // which is the answer again once the link is inactive.
  if (ActiveLink(Path{this}) != nullptr) {
    std::vector<U2DPoint> theTiles;
    GetTiles(theTiles);
    outTile = KDComputeSnappedCentroid(theTiles, true);
  }
}
