// The lower map: grid creation, look-ups, level and line tests, elevation
// with ramps, coloured overlays, the outline and the base saved body.
#include "rts/map/RTSMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"
#include "rts/units/RTSUnit.h"

// Keeps vertex heights in the terrain mesh and tiles in a square row-major grid of pointers beside
// it. Height edits go through ApplyVertexHeight, which writes the mesh first and then passes the
// change on to the tiles and units around the vertex; SetTileHeight and AdjustVertexToward work
// out the height, and SetElevationInArea runs the latter over an area and outward ring by ring.
// Restore calls CreateMap for an empty grid and then fills it from the file. Tile storage and unit
// movement are left to the derived class through pure virtual calls. The coloured rectangles are
// used under their own lock.
float gRTSHeightStep = 0.0f;

namespace {

/// Saved maps older than 1.101 are not read.
bool IsReadableVersion(uint32_t inMajor, uint32_t inMinor) { return inMajor > 1 || (inMajor == 1 && inMinor >= 101); }

/// A rounded-up-to-even size.
int32_t RoundUpToEven(int32_t inSize) { return inSize + (inSize & 1); }

}  // namespace

// The global takes the step of the map constructed last, so building a second map changes it for
// readers of the first.
RTSMap::RTSMap(float inHeightStep) : mHeightStep(inHeightStep) { gRTSHeightStep = inHeightStep; }

RTSMap::~RTSMap() = default;

void RTSMap::GetChecksum(ESChecksum& /*ioChecksum*/) {
  // The rolling checksum window carries the map's part of the sync check.
}

// Drops the pointers without deleting the tiles, whose storage belongs to the derived class. The
// size members keep their values.
void RTSMap::FreeGrid() {
  mTiles.clear();
  mIsAllocated = false;
}

// The slot check and the mesh creation come before FreeGrid, so a refusal there leaves the old
// tile pointers in the grid. Odd sizes grow by one: 65 x 40 becomes 66 x 40.
ESResult RTSMap::CreateMap(int32_t inWidth, int32_t inHeight, uint32_t inPlayerSlots, bool inMakeTiles) {
  if (inPlayerSlots > kMaxPlayerSlots) return keseOutOfRange;
  const int32_t theWidth = RoundUpToEven(inWidth);
  const int32_t theHeight = RoundUpToEven(inHeight);
  const ESResult theResult = mTerrainMesh.CreateFlatMesh(theWidth, theHeight, mHeightStep);
  if (theResult != keseOK) return theResult;
  FreeGrid();
  mWidth = theWidth;
  mHeight = theHeight;
  mTilesPerSide = mTerrainMesh.GetVerticesPerSide();
  mPlayerSlots = inPlayerSlots;
  mIsAllocated = true;
  // The derived class is told the number of valid tiles before the first AddTile or
  // AddTileWithValues call asks for one.
  const ESResult theTilesResult = CreateTiles(mTerrainMesh.GetNumberOfValidTiles());
  if (theTilesResult != keseOK) return theTilesResult;
  // The grid is square even for an oblong map. Entries without a valid tile stay null, which is
  // what GetTile callers test for.
  mTiles.assign(static_cast<size_t>(mTilesPerSide) * static_cast<size_t>(mTilesPerSide), nullptr);
  for (int32_t theRow = 0; theRow < mTilesPerSide; ++theRow) {
    for (int32_t theColumn = 0; theColumn < mTilesPerSide; ++theColumn) {
      if (inMakeTiles && mTerrainMesh.GetIsValidTile(theColumn, theRow)) {
        mTiles[static_cast<size_t>(theColumn + theRow * mTilesPerSide)] = AddTile(mHeightStep);
      }
    }
  }
  return keseOK;
}

// The column and row may be set although the result is null, when the mesh has a closest tile but
// the grid entry is empty.
RTSTile* RTSMap::GetClosestTile(const GE3DPoint& inPoint, int32_t& outColumn, int32_t& outRow) const {
  if (!mTerrainMesh.GetClosestTile(inPoint, outColumn, outRow)) return nullptr;
  return GetTile(outColumn, outRow);
}

// Takes the nearer of two hits along the line, comparing their line parameters: water at 0.4 beats
// ground at 0.6. outPoint is written on a hit even if no tile lies there and null is returned.
RTSTile* RTSMap::GetTileHitByLine(const GELine& inLine, GE3DPoint& outPoint, bool inAlsoWater) const {
  bool theHasPoint = false;
  float theBest = std::numeric_limits<float>::max();
  float theWaterT = 0.0f;
  // Water is the plane at height 0. A crossing outside 0..1 lies beyond the ends of the line and
  // is ignored.
  if (inAlsoWater && inLine.GetParameterAtHeight(0.0f, theWaterT) && theWaterT >= 0.0f && theWaterT <= 1.0f) {
    outPoint = inLine.GetPoint(theWaterT);
    theBest = theWaterT;
    theHasPoint = true;
  }
  GE3DPoint theMeshPoint;
  float theMeshT = 0.0f;
  // With no water hit theBest is still the largest float, so a mesh hit is taken. On a tie the
  // water point stays.
  if (mTerrainMesh.Intersects(inLine, theMeshPoint, theMeshT) && theMeshT < theBest) {
    outPoint = theMeshPoint;
    theHasPoint = true;
  }
  if (!theHasPoint) return nullptr;
  // Tile centres lie on whole coordinates, so adding 0.5 before the floor picks the nearest one: x
  // = 3.4 gives column 3, x = 3.5 gives column 4. Floor also rounds negative values the right way,
  // where a plain cast would pull -0.7 to 0.
  return GetTile(static_cast<int32_t>(std::floor(outPoint.x + 0.5f)), static_cast<int32_t>(std::floor(outPoint.y + 0.5f)));
}

RTSTile* RTSMap::GetTileCoordsHitByLine(const GELine& inLine, int32_t& outColumn, int32_t& outRow,
                                        bool inAlsoWater) const {
  GE3DPoint thePoint;
  RTSTile* theTile = GetTileHitByLine(inLine, thePoint, inAlsoWater);
  // The outputs keep the caller's values when no tile is hit. The rounding must match that of
  // GetTileHitByLine, or the coordinates would name another tile than the one returned.
  if (theTile != nullptr) {
    outColumn = static_cast<int32_t>(std::floor(thePoint.x + 0.5f));
    outRow = static_cast<int32_t>(std::floor(thePoint.y + 0.5f));
  }
  return theTile;
}

namespace {

/// Height range of the existing vertices of the 3 x 3 block around (c, r).
template <class Clamp>
float HeightRange(const GETerrainMesh& inMesh, int32_t inColumn, int32_t inRow, Clamp inClamp) {
  float theLowest = std::numeric_limits<float>::max();
  float theHighest = std::numeric_limits<float>::lowest();
  for (int32_t theRow = inRow - 1; theRow <= inRow + 1; ++theRow) {
    for (int32_t theColumn = inColumn - 1; theColumn <= inColumn + 1; ++theColumn) {
      if (!inMesh.GetIsValidVertex(theColumn, theRow)) continue;
      const float theZ = inClamp(inMesh.GetZ(theColumn, theRow));
      theLowest = std::min(theLowest, theZ);
      theHighest = std::max(theHighest, theZ);
    }
  }
  // If no vertex of the block exists, the start values remain with the highest below the lowest,
  // and the range is 0 instead of a huge negative number.
  return theHighest >= theLowest ? theHighest - theLowest : 0.0f;
}

}  // namespace

// Accepts a range up to one height step, plus the tolerance. With a step of 1 and a tolerance of
// 0.1, a range of 1.05 passes and 1.2 fails. Heights are clamped first so that extreme vertices
// cannot stretch the range beyond 20000.
bool RTSMap::IsVertexAreaLevel(int32_t inColumn, int32_t inRow, float inTolerance) const {
  const float theRange =
      HeightRange(mTerrainMesh, inColumn, inRow, [](float inZ) { return std::clamp(inZ, -10000.0f, 10000.0f); });
  return theRange <= mHeightStep || std::fabs(theRange - std::fabs(mHeightStep)) <= inTolerance;
}

// Compares the raw, unclamped range. A block with no vertices has range 0 and so passes for a
// limit of 0 or more.
bool RTSMap::IsVertexAreaWithin(int32_t inColumn, int32_t inRow, float inLimit) const {
  return HeightRange(mTerrainMesh, inColumn, inRow, [](float inZ) { return inZ; }) <= inLimit;
}

bool RTSMap::IsAreaInsideMap(int32_t inColumn, int32_t inRow, float inRadius) const {
  // The reach is the radius times the square root of 2, rounded: radius 3 gives 4.24, so 4 tiles.
  // The test looks at four tiles at that distance along the row and the column, not at the tiles
  // between them.
  const int32_t theD = static_cast<int32_t>(std::floor(std::sqrt(2.0f * inRadius * inRadius) + 0.5f));
  return GetTile(inColumn - theD, inRow) != nullptr && GetTile(inColumn + theD, inRow) != nullptr &&
         GetTile(inColumn, inRow - theD) != nullptr && GetTile(inColumn, inRow + theD) != nullptr;
}

// Compares mesh heights half a tile from the centre in both directions. The limit of one and a
// half steps is inclusive, so with a step of 1 a difference of exactly 1.5 is steep. A place
// without a valid tile is not steep.
bool RTSMap::IsTileSteep(int32_t inColumn, int32_t inRow) const {
  if (!mTerrainMesh.GetIsValidTile(inColumn, inRow)) return false;
  const float theX = static_cast<float>(inColumn);
  const float theY = static_cast<float>(inRow);
  const float theHeights[4] = {
      mTerrainMesh.GetMeshZ(theX - 0.5f, theY - 0.5f), mTerrainMesh.GetMeshZ(theX + 0.5f, theY - 0.5f),
      mTerrainMesh.GetMeshZ(theX - 0.5f, theY + 0.5f), mTerrainMesh.GetMeshZ(theX + 0.5f, theY + 0.5f)};
  const auto [theLow, theHigh] = std::minmax_element(std::begin(theHeights), std::end(theHeights));
  return *theHigh - *theLow >= GetExtendedStepLimit();
}

uint32_t RTSMap::CountRaisedCorners(int32_t inColumn, int32_t inRow) const {
  if (GetTile(inColumn, inRow) == nullptr) return 0;
  const float theHeights[4] = {GetVertexHeight(inColumn, inRow), GetVertexHeight(inColumn + 1, inRow),
                               GetVertexHeight(inColumn, inRow + 1), GetVertexHeight(inColumn + 1, inRow + 1)};
  const float theLowest = *std::min_element(std::begin(theHeights), std::end(theHeights));
  // Counts corners at least 0.4 above the lowest one. Heights 1, 1, 1.5 and 2 give 2; a flat tile
  // gives 0. The lowest corner does not count itself, so 3 is the highest result.
  return static_cast<uint32_t>(
      std::count_if(std::begin(theHeights), std::end(theHeights), [&](float inZ) { return inZ >= theLowest + 0.4f; }));
}

void RTSMap::RepositionUnitsOnTile(RTSTile* inTile) {
  // Lets callers pass the result of GetTile directly, also at the edge of the map.
  if (inTile == nullptr) return;
  // Repositioning may move a unit to another tile: walk a copy of the list.
  std::vector<RTSUnit*> theUnits;
  for (RTSTUnitList* theNode = inTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
    theUnits.push_back(theNode->mUnit);
  }
  for (RTSUnit* theUnit : theUnits) RepositionUnit(theUnit);
}

// Vertex (c, r) is a corner of the four tiles from (c - 1, r - 1) to (c, r). The mesh must be
// written first, because the tile elevations are read back from it and the units are placed on the
// new ground.
void RTSMap::ApplyVertexHeight(int32_t inColumn, int32_t inRow, float inHeight) {
  const float theOld = mTerrainMesh.GetZ(inColumn, inRow);
  mTerrainMesh.SetZ(inColumn, inRow, inHeight);
  for (int32_t theRow = inRow - 1; theRow <= inRow; ++theRow) {
    for (int32_t theColumn = inColumn - 1; theColumn <= inColumn; ++theColumn) {
      RTSTile* theTile = GetTile(theColumn, theRow);
      if (theTile == nullptr) continue;
      // A tile's elevation is the height of the vertex with its own column and row, so of the four
      // tiles just (c, r) gets a new value. The other three still need their units repositioned,
      // since one of their corners moved.
      theTile->SetElevation(mTerrainMesh.GetZ(theColumn, theRow));
      RepositionUnitsOnTile(theTile);
    }
  }
  // Height 0 is the water plane, so the refresh is needed when the vertex was below it or is now.
  if (theOld < 0.0f || inHeight < 0.0f) RefreshTileRange(inColumn, inRow);
}

void RTSMap::SetTileHeight(int32_t inColumn, int32_t inRow, float inHeight, float inStrength, float inLimit) {
  if (GetTile(inColumn, inRow) == nullptr || !GetVertexExists(inColumn, inRow)) return;
  const float theOld = GetVertexHeight(inColumn, inRow);
  // From 2 toward 6 at strength 0.5 gives 4; with a limit of 3 it gives 3. The limit applies after
  // blending, so a vertex already above it comes down even at strength 0.
  const float theNew = std::min(theOld + (inHeight - theOld) * std::clamp(inStrength, 0.0f, 1.0f), inLimit);
  // An unchanged height skips the walk over the tiles and their units.
  if (theNew != theOld) ApplyVertexHeight(inColumn, inRow, theNew);
}

// Moves the first vertex and leaves the second alone, so callers must visit vertices outward from
// those already settled. A missing vertex gives 0, which lets the ring loops run off the mesh and
// stop.
int32_t RTSMap::AdjustVertexToward(int32_t inColumn, int32_t inRow, int32_t inColumn2, int32_t inRow2, float inSlope,
                                   float inFactor) {
  if (!GetVertexExists(inColumn, inRow)) return 0;
  float theNew = 0.0f;
  int32_t theResult = 1;
  if (inSlope != 0.0f) {
    if (!GetVertexExists(inColumn2, inRow2)) return 0;
    const float theHeight = GetVertexHeight(inColumn, inRow);
    const float theHeight2 = GetVertexHeight(inColumn2, inRow2);
    const float theDx = static_cast<float>(inColumn2 - inColumn);
    const float theDy = static_cast<float>(inRow2 - inRow);
    // The allowed difference grows with the distance, so a diagonal neighbour may differ about
    // 1.41 times as much as a straight one.
    const float theRun = std::sqrt(theDx * theDx + theDy * theDy) * (inFactor >= 1.0f ? inSlope : inSlope * inFactor);
    // With a slope of 0.5 and a neighbour at height 1 one tile away, a vertex at 5 is lowered to
    // 1.5 (result 1), one at 0 is raised to 0.5 (result -1), and one at 1.2 stays (result 0).
    if (theHeight >= theHeight2) {
      const float theLimit = theHeight2 + theRun;
      if (theHeight <= theLimit) return 0;
      theNew = theLimit;
    } else {
      const float theLimit = theHeight2 - theRun;
      if (theHeight >= theLimit) return 0;
      theNew = theLimit;
      theResult = -1;
    }
    // Snaps near-zero results to 0, so that a rounding remainder just under 0 is not taken for
    // ground below the water plane.
    if (std::fabs(theNew) <= 0.01f) theNew = 0.0f;
  } else {
    // Slope 0 copies the neighbour's height, or reapplies the vertex's own if there is no
    // neighbour. The result is 1 even when nothing changed, so a spread with slope 0 goes on until
    // a ring has no vertices or theMaxRings is reached.
    theNew = GetVertexExists(inColumn2, inRow2) ? GetVertexHeight(inColumn2, inRow2) : GetVertexHeight(inColumn, inRow);
  }
  ApplyVertexHeight(inColumn, inRow, theNew);
  return theResult;
}

void RTSMap::SetElevationInArea(int32_t& ioFirstColumn, int32_t& ioLastColumn, int32_t& ioTopRow,
                                int32_t& ioBottomRow, float inHeight, float inInnerSlope, float inOuterSlope,
                                float inFactor, bool inSetHeight) {
  // Works on copies because the arguments are overwritten with the widened rectangle at the end.
  // Tiles a..b and d..t have the vertices a..b + 1 and d..t + 1, hence the + 1 in the loops below.
  const int32_t a = ioFirstColumn;
  const int32_t b = ioLastColumn;
  const int32_t t = ioTopRow;
  const int32_t d = ioBottomRow;
  mLeftSpreadCount = 0;
  mRightSpreadCount = 0;

  // Inside: each vertex follows the neighbours visited before it.
  bool theFirst = true;
  // Runs from the top row down and from left to right, so the neighbours above and to the left are
  // settled when a vertex is adjusted to them.
  for (int32_t r = t + 1; r >= d; --r) {
    for (int32_t c = a; c <= b + 1; ++c) {
      if (!GetVertexExists(c, r)) continue;
      // The first existing vertex is the seed. Without inSetHeight it keeps its height and the
      // area follows that instead. With an inner slope of 0 the seed's height is copied from
      // vertex to vertex.
      if (theFirst && inSetHeight) ApplyVertexHeight(c, r, inHeight);
      theFirst = false;
      // The top left corner has no neighbour visited before it.
      if (c == a && r == t + 1) continue;
      if (c == a) {
        AdjustVertexToward(c, r, c, r + 1, inInnerSlope, 1.0f);
        AdjustVertexToward(c, r, c + 1, r + 1, inInnerSlope, 1.0f);
      } else if (r == t + 1) {
        AdjustVertexToward(c, r, c - 1, r, inInnerSlope, 1.0f);
      } else {
        AdjustVertexToward(c, r, c - 1, r + 1, inInnerSlope, 1.0f);
        AdjustVertexToward(c, r, c - 1, r, inInnerSlope, 1.0f);
        AdjustVertexToward(c, r, c, r + 1, inInnerSlope, 1.0f);
      }
    }
  }

  // Ramps: ring k uses k x factor until the ramp is full, then 1.
  const float theQuotient = inOuterSlope / (inOuterSlope * inFactor);
  // The quotient is 1 / inFactor. For 0.25 it is 4, so rings 1 to 3 use 0.25, 0.5 and 0.75 of the
  // outer slope and ring 4 onward uses all of it. A slope or factor of 0 gives NaN or infinity;
  // those and huge values, which would not fit the cast, become 0, meaning the full slope from
  // ring 1.
  const int32_t theFullRing =
      std::isfinite(theQuotient) && theQuotient < 1.0e6f ? static_cast<int32_t>(std::floor(theQuotient)) : 0;
  const auto theRingFactor = [&](int32_t k) { return k < theFullRing ? static_cast<float>(k) * inFactor : 1.0f; };
  // No spread can run further than across the whole mesh.
  const int32_t theMaxRings = mTilesPerSide + 1;

  int32_t theUp = 0;
  for (int32_t k = 1; k <= theMaxRings; ++k) {
    theUp = k;
    bool theChanged = false;
    const int32_t r = t + 1 + k;
    for (int32_t c = a - k; c <= b + 1 + k; ++c) {
      // The two ends look diagonally inward, the rest straight at the previous row. For a = 10 and
      // b = 12, ring 1 covers columns 9 to 14: 9 looks to 10, 14 looks to 13. The row looked at
      // belongs to the previous ring and is settled.
      const int32_t theTowardColumn = c == a - k ? c + 1 : (c == b + 1 + k ? c - 1 : c);
      const int32_t theResult = AdjustVertexToward(c, r, theTowardColumn, r - 1, inOuterSlope, theRingFactor(k));
      if (theResult == 0) continue;
      theChanged = true;
      // Remembers the furthest ring whose corner moved. The side passes later must reach at least
      // that far.
      if (c == a - k) mLeftSpreadCount = k;
      if (c == b + 1 + k) mRightSpreadCount = k;
    }
    // A ring without change ends the spread, since the next ring would lean on heights that did
    // not move. theUp includes this last, unchanged ring.
    if (!theChanged) break;
  }

  int32_t theDown = 0;
  for (int32_t k = 1; k <= theMaxRings; ++k) {
    theDown = k;
    bool theChanged = false;
    const int32_t r = d - k;
    for (int32_t c = a - k; c <= b + 1 + k; ++c) {
      const int32_t theTowardColumn = c == a - k ? c + 1 : (c == b + 1 + k ? c - 1 : c);
      const int32_t theResult = AdjustVertexToward(c, r, theTowardColumn, r + 1, inOuterSlope, theRingFactor(k));
      if (theResult == 0) continue;
      theChanged = true;
      // The upward pass may already have stored a larger ring, which must not be lost.
      if (c == a - k) mLeftSpreadCount = std::max(mLeftSpreadCount, k);
      if (c == b + 1 + k) mRightSpreadCount = std::max(mRightSpreadCount, k);
    }
    if (!theChanged) break;
  }

  // Left and right: toward the column inward, the ends diagonally.
  const auto theSideSpread = [&](int32_t inDirection, int32_t inMinimum) {
    // Counts the rings run, including the final one without change, as theUp and theDown do.
    int32_t theRings = 0;
    for (int32_t k = 1; k <= theMaxRings; ++k) {
      theRings = k;
      bool theChanged = false;
      const int32_t c = inDirection < 0 ? a - k : b + 1 + k;
      const int32_t theInward = c - inDirection;
      // Each side column also covers its corner rows, which the upward and downward passes may not
      // have reached if they stopped earlier.
      for (int32_t r = t + 1 + k; r >= d - k; --r) {
        const int32_t theTowardRow = r == t + 1 + k ? r - 1 : (r == d - k ? r + 1 : r);
        if (AdjustVertexToward(c, r, theInward, theTowardRow, inOuterSlope, theRingFactor(k)) != 0) theChanged = true;
      }
      // A quiet ring does not end the spread while corners further out are known to have moved. If
      // the left corner changed at ring 5, a quiet ring 2 is passed over and the loop runs at
      // least to ring 5.
      if (!theChanged && k >= inMinimum) break;
    }
    return theRings;
  };
  // The sides run last because their minimum comes from both the upward and the downward pass.
  const int32_t theLeft = theSideSpread(-1, mLeftSpreadCount);
  const int32_t theRight = theSideSpread(1, mRightSpreadCount);

  // ApplyVertexHeight placed units while neighbouring vertices were still moving. This places
  // those in and next to the area once more on the final ground.
  for (int32_t r = d - 1; r <= t + 2; ++r) {
    for (int32_t c = a - 1; c <= b + 2; ++c) RepositionUnitsOnTile(GetTile(c, r));
  }

  // A side column at ring k reaches k rows above and below the area, so the rows must cover the
  // side rings too. With theUp = 2 and theLeft = 5, the top becomes t + 5.
  const int32_t theSideRings = std::max(theLeft, theRight);
  const int32_t theA = a - theLeft;
  const int32_t theB = b + theRight;
  const int32_t theT = t + std::max(theUp, theSideRings);
  const int32_t theD = d - std::max(theDown, theSideRings);
  // Normals wait until the heights are final, and the range goes one vertex past the rectangle
  // because slopes there have changed as well.
  for (int32_t r = theD - 1; r <= theT + 1; ++r) {
    for (int32_t c = theA - 1; c <= theB + 1; ++c) mTerrainMesh.ComputeVertexNormal(c, r);
  }
  mTerrainMesh.ComputeTextureSpaceVectors(theA - 4, theD - 4, theB + 4, theT + 4);
  ioFirstColumn = theA;
  ioLastColumn = theB;
  ioTopRow = theT;
  ioBottomRow = theD;
}

uint32_t RTSMap::AddColoredRectangle(const GERectangle& inRectangle, const GEColor& inColor) {
  TSCriticalSectionGuard theGuard(mCriticalSectionForColoredRectangles);
  // Numbers start at 1, and removing a rectangle does not free its number for reuse. The increment
  // and the returned value are both under the lock, so two threads do not get the same number.
  mColoredRectangles.push_back({inRectangle, inColor, ++mLastRectangleNumber});
  return mLastRectangleNumber;
}

void RTSMap::RemoveColoredRectangle(uint32_t inNumber) {
  TSCriticalSectionGuard theGuard(mCriticalSectionForColoredRectangles);
  // An unknown number removes nothing.
  std::erase_if(mColoredRectangles, [&](const ColoredRectangle& inEntry) { return inEntry.mNumber == inNumber; });
}

std::vector<RTSMap::ColoredRectangle> RTSMap::GetColoredRectangles() {
  TSCriticalSectionGuard theGuard(mCriticalSectionForColoredRectangles);
  // Returns a copy made under the lock, so the caller can walk it while others add or remove.
  return mColoredRectangles;
}

// Cuts each rectangle's sides into unit segments and keeps those not covered by another rectangle.
// Sides run from left to right and top to bottom, so a rectangle without width or height gives no
// segments in that direction.
void RTSMap::SetOutline(const std::vector<GERectangle>& inRectangles) {
  mOutline.clear();
  // Side: 0 top, 1 bottom, 2 left, 3 right; an edge inside another rectangle
  // (which contains both ends without sharing the side's line) is no outline.
  const auto theSideLine = [](const GERectangle& inRectangle, int inSide) {
    switch (inSide) {
      case 0: return inRectangle.mTop;
      case 1: return inRectangle.mBottom;
      case 2: return inRectangle.mLeft;
      default: return inRectangle.mRight;
    }
  };
  for (size_t i = 0; i < inRectangles.size(); ++i) {
    const GERectangle& theRectangle = inRectangles[i];
    for (int theSide = 0; theSide < 4; ++theSide) {
      const bool theHorizontal = theSide < 2;
      const int32_t theLine = theSideLine(theRectangle, theSide);
      const int32_t theFrom = theHorizontal ? theRectangle.mLeft : theRectangle.mTop;
      const int32_t theTo = theHorizontal ? theRectangle.mRight : theRectangle.mBottom;
      for (int32_t theStep = theFrom; theStep < theTo; ++theStep) {
        const OutlineSegment theSegment = theHorizontal ? OutlineSegment{theStep, theLine, theStep + 1, theLine}
                                                        : OutlineSegment{theLine, theStep, theLine, theStep + 1};
        bool theInside = false;
        for (size_t j = 0; j < inRectangles.size() && !theInside; ++j) {
          if (j == i) continue;
          const GERectangle& theOther = inRectangles[j];
          // Take one rectangle over x 0..4, y 0..2 and another over x 2..6, y 1..3. The first
          // one's bottom segment from (3, 2) to (4, 2) lies within the second, whose bottom is at
          // 3, so it is dropped. Where both bottoms share a line the segment is kept, once for
          // each rectangle.
          theInside = theOther.Contains(theSegment.mX0, theSegment.mY0) &&
                      theOther.Contains(theSegment.mX1, theSegment.mY1) &&
                      theSideLine(theOther, theSide) != theLine;
        }
        if (!theInside) mOutline.push_back(theSegment);
      }
    }
  }
}

// Restore reads in this same order: sizes, slots, one presence byte per grid entry in row order
// with the tile after it, then the mesh. The first failed write ends the work and is returned.
ESResult RTSMap::Persist(uint32_t /*inMajor*/, uint32_t /*inMinor*/, FSBasicFile& outFile) {
  ESResult theResult = outFile.Write(mWidth);
  if (theResult == keseOK) theResult = outFile.Write(mHeight);
  if (theResult == keseOK) theResult = outFile.Write(mPlayerSlots);
  for (size_t i = 0; i < mTiles.size() && theResult == keseOK; ++i) {
    const RTSTile* theTile = mTiles[i];
    theResult = outFile.Write(static_cast<uint8_t>(theTile != nullptr ? 1 : 0));
    if (theResult == keseOK && theTile != nullptr) theResult = theTile->Save(outFile, mPlayerSlots);
  }
  if (theResult == keseOK) theResult = mTerrainMesh.Save(outFile);
  return theResult;
}

// Once CreateMap has succeeded the former grid is gone. A later failure returns with the new one
// partly filled and does not bring the old map back.
ESResult RTSMap::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  if (!IsReadableVersion(inMajor, inMinor)) return keseUnsupported;
  int32_t theWidth = 0;
  int32_t theHeight = 0;
  uint32_t theSlots = 0;
  ESResult theResult = inFile.Read(theWidth);
  if (theResult == keseOK) theResult = inFile.Read(theHeight);
  if (theResult == keseOK) theResult = inFile.Read(theSlots);
  if (theResult != keseOK) return theResult;
  // The sizes come from the file, so they are checked before they are used to allocate.
  if (theWidth < 2 || theHeight < 2 || theWidth > GETerrainMesh::kMaxVerticesPerSide ||
      theHeight > GETerrainMesh::kMaxVerticesPerSide || theSlots > kMaxPlayerSlots) {
    return keseOutOfRange;
  }
  // One presence byte per grid entry must at least be there.
  const uint64_t theSide = static_cast<uint64_t>(std::max(RoundUpToEven(theWidth), RoundUpToEven(theHeight)));
  // A 64 x 96 map needs at least 96 x 96 = 9216 more bytes. This refuses a damaged size before a
  // large grid is made for it, and the 64-bit product cannot overflow at these limits.
  if (theSide * theSide > inFile.GetRemaining()) return keseReadFailed;
  // Tiles are not made here, because the presence bytes decide which entries get one.
  theResult = CreateMap(theWidth, theHeight, theSlots, false);
  if (theResult != keseOK) return theResult;
  for (int32_t theRow = 0; theRow < mTilesPerSide; ++theRow) {
    for (int32_t theColumn = 0; theColumn < mTilesPerSide; ++theColumn) {
      uint8_t thePresent = 0;
      theResult = inFile.Read(thePresent);
      if (theResult != keseOK) return theResult;
      if (thePresent == 0) continue;
      // A tile where the mesh has none would overrun the tile store.
      if (!mTerrainMesh.GetIsValidTile(theColumn, theRow)) return keseCorruptData;
      RTSTile* theTile = nullptr;
      theResult = AddTileWithValues(inMajor, inMinor, inFile, theTile);
      // The pointer is stored before the result is tested, so a tile handed out by a failed read
      // is still in the grid.
      if (theTile != nullptr) mTiles[static_cast<size_t>(theColumn + theRow * mTilesPerSide)] = theTile;
      if (theResult != keseOK) return theResult;
    }
  }
  // Loads into a separate mesh so that its size can be compared with the grid's and the texture
  // sets carried over before the current mesh is replaced.
  GETerrainMesh theMesh;
  theResult = theMesh.Load(inMajor, inMinor, inFile);
  if (theResult != keseOK) return theResult;
  if (theMesh.GetWidth() != mTerrainMesh.GetWidth() || theMesh.GetHeight() != mTerrainMesh.GetHeight()) {
    return keseCorruptData;
  }
  // Keep the registrations the map made; take the loaded vertices.
  for (uint32_t i = 0; i < mTerrainMesh.GetTextureSetCount(); ++i) theMesh.RegisterTextureSet(mTerrainMesh.GetTextureSet(i));
  mTerrainMesh = std::move(theMesh);
  return keseOK;
}

// Each plane is given by a point and an inward normal. A mesh 64 wide puts the right plane at
// column 62. An index other than 0, 1 or 2 gives the last row's plane.
GE3DPlane RTSMap::GetEdgePlane(int32_t inIndex) const {
  // The last valid tile's centre is two short of the mesh's vertex count.
  const auto theLastColumn = static_cast<float>(mTerrainMesh.GetWidth() - 2);
  const auto theLastRow = static_cast<float>(mTerrainMesh.GetHeight() - 2);
  switch (inIndex) {
    case 0:
      return GE3DPlane({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    case 1:
      return GE3DPlane({theLastColumn, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f});
    case 2:
      return GE3DPlane({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    default:
      return GE3DPlane({0.0f, theLastRow, 0.0f}, {0.0f, -1.0f, 0.0f});
  }
}
