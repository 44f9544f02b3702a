// Headings, direction codes, footprint rings, wall-line pruning and splines.
#include "kadrel/units/KDUnitHeadings.h"

#include <cmath>

#include "engine/um/UMFastMath.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Units of a class with this flag are walls.
constexpr uint32_t kkdFlagWall = 26;
// Each of the eight directions owns a sector of pi/4, reaching pi/8 to either side of its axis.
// Multiplying by 4/pi turns radians into a count of sectors.
constexpr float kkdEighthPi = kkdPi / 8.0f;
constexpr float kkdFourOverPi = 4.0f / kkdPi;

// Indexed by direction code. Opposite directions have codes that add up to 7, such as 0 (-1,+1)
// and 7 (+1,-1).
constexpr int32_t kOffsets[8][2] = {{-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}};

// A missing map or an off-map tile counts as no wall. The cast skips list entries that are not
// KDUnit objects, and the first wall found ends the search.
bool IsWallTile(const U2DPoint& inTile) {
  const RTSMap* theMap = gWorld.mMap;
  const RTSTile* theTile = theMap != nullptr ? theMap->GetTile(inTile.mX, inTile.mY) : nullptr;
  if (theTile == nullptr) return false;
  for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
    const auto* theUnit = dynamic_cast<const KDUnit*>(theNode->mUnit);
    if (theUnit != nullptr && theUnit->mUnitClass != nullptr && theUnit->mUnitClass->TestFlag(kkdFlagWall)) return true;
  }
  return false;
}

// Adds 2 * (width + height) tiles for a positive size. A 2 by 1 footprint at (5,5) gives (4,5),
// (7,5), (5,4), (5,6), (6,4), (6,6). Tiles off the map are not filtered out.
void AppendRing(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, std::vector<U2DPoint>& ioTiles) {
  for (int32_t theRow = inY; theRow < inY + inHeight; ++theRow) {
    ioTiles.push_back({inX - 1, theRow});
    ioTiles.push_back({inX + inWidth, theRow});
  }
  for (int32_t theColumn = inX; theColumn < inX + inWidth; ++theColumn) {
    ioTiles.push_back({theColumn, inY - 1});
    ioTiles.push_back({theColumn, inY + inHeight});
  }
}

void AppendCorners(bool inForce, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight,
                   std::vector<U2DPoint>& ioTiles) {
  const int32_t theRight = inX + inWidth;
  const int32_t theTop = inY + inHeight;
  // Each row holds a corner tile and then the two ring tiles that touch it. For a 2 by 2 footprint
  // at (5,5) the first row is (4,4) with (4,5) and (5,4).
  const U2DPoint theCorners[4][3] = {
      {{inX - 1, inY - 1}, {inX - 1, inY}, {inX, inY - 1}},
      {{inX - 1, theTop}, {inX - 1, theTop - 1}, {inX, theTop}},
      {{theRight, inY - 1}, {theRight, inY}, {theRight - 1, inY - 1}},
      {{theRight, theTop}, {theRight - 1, theTop}, {theRight, theTop - 1}},
  };
  for (const auto& theCorner : theCorners) {
    // Forcing skips the wall look-up altogether, so the map is not read in that case.
    if (inForce || !KDIsCornerClosedByWalls(theCorner[1], theCorner[2])) ioTiles.push_back(theCorner[0]);
  }
}

float Distance(const GE3DPoint& inA, const GE3DPoint& inB) {
  const float theDx = inA.x - inB.x;
  const float theDy = inA.y - inB.y;
  const float theDz = inA.z - inB.z;
  return std::sqrt(theDx * theDx + theDy * theDy + theDz * theDz);
}

}  // namespace

float KDGetHeadingBetweenPoints(const GE2DPoint& inFrom, const GE2DPoint& inTo) {
  // The x difference is negated to match the (-sin h, cos h) convention: a target straight along
  // +x gives -pi/2.
  return UMArcTan2(-(inTo.x - inFrom.x), inTo.y - inFrom.y);
}

float KDGetHeadingBetweenTiles(const U2DPoint& inFrom, const U2DPoint& inTo) {
  return UMArcTan2(-static_cast<float>(inTo.mX - inFrom.mX), static_cast<float>(inTo.mY - inFrom.mY));
}

// Height is dropped, so only the x and y of the two positions count.
float KDGetHeadingToUnit(const KDUnit& inFrom, const KDUnit& inTo) {
  const GE3DPoint theFrom = inFrom.GetPosition();
  const GE3DPoint theTo = inTo.GetPosition();
  return KDGetHeadingBetweenPoints(GE2DPoint{theFrom.x, theFrom.y}, GE2DPoint{theTo.x, theTo.y});
}

float KDGetHeadingBetweenObjects(const KDUnit& inFrom, const KDUnit& inTo) {
  return KDGetHeadingBetweenPoints(inFrom.GetPosition2D(), inTo.GetPosition2D());
}

// A line has no front or back, so headings pi apart count as the same line: 0 and pi give 0.
// Headings 0.2 and 2.9 differ by 2.7, which folds to about 0.44.
float KDGetLineAngleDifference(float inA, float inB) {
  float theDifference = std::fabs(inA - inB);
  if (theDifference > kkdHalfPi) theDifference = std::fabs(kkdPi - theDifference);
  return theDifference;
}

int32_t KDGetDirectionCodeBetweenTiles(int32_t inX1, int32_t inY1, int32_t inX2, int32_t inY2) {
  const float theHeading = KDGetHeadingBetweenTiles({inX1, inY1}, {inX2, inY2});
  // Truncation picks the sector: pi/4 gives 0.5, hence code 0; pi/2 gives 1.5, hence 1; pi gives
  // 3.5, hence 3.
  if (theHeading > kkdEighthPi) return static_cast<int32_t>((theHeading - kkdEighthPi) * kkdFourOverPi);
  if (theHeading < -kkdEighthPi) {
    // Negative headings count up from 5: -pi/4 gives 5.5, hence code 5, and -pi/2 gives 6.5, hence
    // 6.
    const auto theCode = static_cast<int32_t>(5.0f - (theHeading + kkdEighthPi) * kkdFourOverPi);
    // The sector around -y straddles the jump between pi and -pi. A heading of -3.1 comes out as 8
    // here and must give 3, as +3.1 does above.
    return theCode >= 8 ? 3 : theCode;
  }
  return 4;
}

int32_t KDGetDirectionBetweenUnits(const KDUnit& inFrom, const KDUnit& inTo) {
  return KDGetDirectionCodeBetweenTiles(inFrom.mTileX, inFrom.mTileY, inTo.mTileX, inTo.mTileY);
}

// The outputs are set to the start tile first, so an invalid code still leaves them defined. Code
// 7 with distance 3 moves (10,10) to (13,7); a negative distance moves the opposite way.
void KDOffsetTileByDirection(int32_t inX, int32_t inY, int32_t& outX, int32_t& outY, int32_t inCode, int32_t inDistance) {
  outX = inX;
  outY = inY;
  if (inCode < 0 || inCode > 7) return;
  outX = inX + kOffsets[inCode][0] * inDistance;
  outY = inY + kOffsets[inCode][1] * inDistance;
}

U2DPoint KDOffsetTilePointByDirection(const U2DPoint& inTile, int32_t inCode, int32_t inDistance) {
  U2DPoint theResult;
  KDOffsetTileByDirection(inTile.mX, inTile.mY, theResult.mX, theResult.mY, inCode, inDistance);
  return theResult;
}

void KDGetTilesAroundRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, std::vector<U2DPoint>& outTiles) {
  outTiles.clear();
  // The clamp to 0 keeps a negative size from turning into a huge unsigned reservation.
  outTiles.reserve(static_cast<size_t>(std::max(2 * (inWidth + inHeight), 0)));
  AppendRing(inX, inY, inWidth, inHeight, outTiles);
}

void KDGetTilesAroundSquare(int32_t inX, int32_t inY, int32_t inSize, std::vector<U2DPoint>& outTiles) {
  KDGetTilesAroundRect(inX, inY, inSize, inSize, outTiles);
}

void KDGetTilesAroundRectWithCorners(bool inForceCorners, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight,
                                     std::vector<U2DPoint>& ioTiles, bool inKeepList) {
  // When the list is kept, new tiles go after the old ones and duplicates are not removed.
  if (!inKeepList) {
    ioTiles.clear();
    ioTiles.reserve(static_cast<size_t>(std::max(2 * (inWidth + inHeight) + 4, 0)));
  }
  AppendRing(inX, inY, inWidth, inHeight, ioTiles);
  AppendCorners(inForceCorners, inX, inY, inWidth, inHeight, ioTiles);
}

void KDGetTilesAroundSquareWithCorners(bool inForceCorners, int32_t inX, int32_t inY, int32_t inSize,
                                       std::vector<U2DPoint>& ioTiles, bool inKeepList) {
  KDGetTilesAroundRectWithCorners(inForceCorners, inX, inY, inSize, inSize, ioTiles, inKeepList);
}

void KDGetCornerTilesOfRect(bool inForceCorners, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight,
                            std::vector<U2DPoint>& outTiles) {
  outTiles.clear();
  AppendCorners(inForceCorners, inX, inY, inWidth, inHeight, outTiles);
}

void KDGetCornerTilesOfSquare(bool inForceCorners, int32_t inX, int32_t inY, int32_t inSize,
                              std::vector<U2DPoint>& outTiles) {
  KDGetCornerTilesOfRect(inForceCorners, inX, inY, inSize, inSize, outTiles);
}

bool KDIsCornerClosedByWalls(const U2DPoint& inFirst, const U2DPoint& inSecond) {
  // One open side is enough to leave the corner reachable, and an off-map side counts as open.
  return IsWallTile(inFirst) && IsWallTile(inSecond);
}

void KDPruneWallTileList(std::vector<U2DPoint>& ioTiles) {
  const RTSMap* theMap = gWorld.mMap;
  // Runs from the back so that an erase does not shift the entries still to be visited. Without a
  // map, every tile is dropped.
  for (size_t i = ioTiles.size(); i-- > 0;) {
    if (theMap == nullptr || theMap->GetTile(ioTiles[i].mX, ioTiles[i].mY) == nullptr) {
      ioTiles.erase(ioTiles.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  if (ioTiles.size() < 3) return;
  U2DPoint theLast = ioTiles.back();
  U2DPoint theBefore = ioTiles[ioTiles.size() - 2];
  // Walks backwards with theBefore as the tile now at i + 1 and theLast as the one at i + 2. For
  // (1,1), (1,2), (2,2), theLast minus theTile is (1,1), so (1,2) goes and a diagonal step
  // remains. After a cut theLast stays, because it is still two places from the next tile visited.
  // Only later minus earlier equal to (+1,+1) counts; the other diagonals are left alone.
  for (size_t i = ioTiles.size() - 2; i-- > 0;) {
    const U2DPoint theTile = ioTiles[i];
    if (theLast.mX - theTile.mX == 1 && theLast.mY - theTile.mY == 1) {
      ioTiles.erase(ioTiles.begin() + static_cast<std::ptrdiff_t>(i + 1));
    } else {
      theLast = theBefore;
    }
    theBefore = theTile;
  }
}

void KDGetSplinePoint(const std::vector<GE3DPoint>& inPoints, float inT, int32_t inSegment, GE3DPoint& outPoint) {
  const auto theCount = static_cast<int32_t>(inPoints.size());
  // An invalid segment or too short a list leaves outPoint untouched.
  if (theCount < 2 || inSegment < 0 || inSegment >= theCount) return;
  const GE3DPoint& p1 = inPoints[static_cast<size_t>(inSegment)];
  // Neighbours missing at either end are replaced by the nearest point, so the first and last
  // segments need no special formula.
  const GE3DPoint& p0 = inPoints[static_cast<size_t>(inSegment > 0 ? inSegment - 1 : 0)];
  const GE3DPoint& p2 = inSegment + 1 < theCount ? inPoints[static_cast<size_t>(inSegment + 1)] : p1;
  const GE3DPoint& p3 = inSegment + 2 < theCount ? inPoints[static_cast<size_t>(inSegment + 2)] : p2;
  const float t2 = inT * inT;
  const float t3 = t2 * inT;
  auto theAxis = [&](float a0, float a1, float a2, float a3) {
    // The curve runs from p1 at t = 0 to p2 at t = 1, while p0 and p3 only shape the tangents. For
    // evenly spaced values 0, 10, 20, 30, t = 0.5 gives 15.
    return 0.5f * (2.0f * a1 + (a2 - a0) * inT + (2.0f * a0 - 5.0f * a1 + 4.0f * a2 - a3) * t2 +
                   (3.0f * a1 - a0 - 3.0f * a2 + a3) * t3);
  };
  outPoint.x = theAxis(p0.x, p1.x, p2.x, p3.x);
  outPoint.y = theAxis(p0.y, p1.y, p2.y, p3.y);
  outPoint.z = theAxis(p0.z, p1.z, p2.z, p3.z);
}

float KDGetSplineSegmentLength(const std::vector<GE3DPoint>& inPoints, float inStep, int32_t inSegment) {
  // A step that does not advance would never reach the end of the segment.
  if (!(inStep > 0.0f)) return 0.0f;
  float theLength = 0.0f;
  GE3DPoint thePrevious;
  // Sums straight chords between samples, so a smaller step follows the curve more closely. A step
  // of 0.25 takes five samples and adds four chords.
  for (float t = 0.0f; !(t > 1.0f); t += inStep) {
    GE3DPoint thePoint;
    KDGetSplinePoint(inPoints, t, inSegment, thePoint);
    // The sample at t = 0 has no predecessor; it only sets thePrevious for the next round.
    if (t > 0.0f) theLength += Distance(thePoint, thePrevious);
    thePrevious = thePoint;
  }
  return theLength;
}
