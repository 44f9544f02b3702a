// Candidate rings, footprint rectangles and nearest footprint tiles.
#include "kadrel/units/KDPlacementPositions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDFindObjectScreens.h"
#include "kadrel/units/KDPlacementTests.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

void KDCollectTilesAroundSquare(int32_t inX, int32_t inY, int32_t inFootprint, int32_t inRing, bool inWithCorners,
                                bool inForceCorners, const GE2DPoint& inReference, std::vector<U2DPoint>& outTiles) {
  outTiles.clear();
  if (inRing < 1) {
    outTiles.push_back({inX, inY});
    return;
  }
  const int32_t theCornerX = inX - inRing + 1, theCornerY = inY - inRing + 1;
  const int32_t theEdge = inFootprint - 2 + 2 * inRing;
  KDGetTilesAroundSquare(theCornerX, theCornerY, theEdge, outTiles);
  if (inWithCorners) {
    std::vector<U2DPoint> theCorners;
    KDGetCornerTilesOfSquare(inForceCorners, theCornerX, theCornerY, theEdge, theCorners);
    outTiles.insert(outTiles.end(), theCorners.begin(), theCorners.end());
  }
  const U2DPoint theFrom{static_cast<int32_t>(std::floor(inReference.x + 0.5f)),
                         static_cast<int32_t>(std::floor(inReference.y + 0.5f))};
  std::stable_sort(outTiles.begin(), outTiles.end(), KDCompareTilesByDistanceFromPoint{theFrom});
}

float KDGetNearestFootprintTileToPoint(const KDUnit& inUnit, const GE3DPoint& inPoint, int32_t& outX, int32_t& outY) {
  outX = inUnit.mTileX;
  outY = inUnit.mTileY;
  const int32_t theSize = inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mFootprintSize : 0;
  const auto Squared = [&](float inX, float inY, float inZ) {
    const float theDX = inPoint.x - inX, theDY = inPoint.y - inY, theDZ = inPoint.z - inZ;
    return theDX * theDX + theDY * theDY + theDZ * theDZ;
  };
  if (theSize < 2) return Squared(static_cast<float>(outX), static_cast<float>(outY), 0.0f);
  float theBest = std::numeric_limits<float>::max();
  for (int32_t x = inUnit.mTileX; x < inUnit.mTileX + theSize; ++x) {
    for (int32_t y = inUnit.mTileY; y < inUnit.mTileY + theSize; ++y) {
      const auto theX = static_cast<float>(x), theY = static_cast<float>(y);
      const float theZ = gWorld.mMap != nullptr ? gWorld.mMap->GetTerrainMesh().GetMeshZ(theX, theY) : 0.0f;
      const float theDistance = Squared(theX, theY, theZ);
      if (theDistance < theBest) {
        theBest = theDistance;
        outX = x;
        outY = y;
      }
    }
  }
  return theBest;
}

float KDGetNearestFootprintTileToTile(const KDUnit& inUnit, int32_t inX, int32_t inY, int32_t& outX, int32_t& outY) {
  return KDGetNearestFootprintTileToPoint(inUnit, GE3DPoint{static_cast<float>(inX), static_cast<float>(inY), 0.0f},
                                          outX, outY);
}

namespace {
template <typename TileTest>
bool EveryTileOfRect(int32_t inX0, int32_t inY0, int32_t inWidth, int32_t inHeight, TileTest inTest) {
  for (int32_t x = inX0; x < inX0 + inWidth; ++x) {
    for (int32_t y = inY0; y < inY0 + inHeight; ++y) {
      if (!inTest(x, y)) return false;
    }
  }
  return true;
}
}  // namespace

bool KDCanPlaceFootprintAt(const KDComplexUnit& inUnit, int32_t inClassID, int32_t inX0, int32_t inY0, int32_t inWidth,
                           int32_t inHeight, int32_t inMode, bool inNeedExplored) {
  const KDPlayer* theOwner = inUnit.GetOwner();
  return EveryTileOfRect(inX0, inY0, inWidth, inHeight, [&](int32_t inX, int32_t inY) {
    uint8_t theScratch = 0;
    return KDCanPlaceClassAt(theOwner, &inUnit, inClassID, inX, inY, false, inMode, &theScratch, inNeedExplored,
                             kkdDefaultLevelTolerance);
  });
}

bool KDCanPlaceOnTileRect(const KDPlayer* inPlayer, int32_t inClassID, int32_t inX0, int32_t inY0, int32_t inWidth,
                          int32_t inHeight, int32_t inMode, bool inNeedExplored) {
  return EveryTileOfRect(inX0, inY0, inWidth, inHeight, [&](int32_t inX, int32_t inY) {
    uint8_t theScratch = 0;
    return KDCanPlaceClassAtWithDefaults(inPlayer, inClassID, inX, inY, false, inMode, &theScratch, inNeedExplored);
  });
}

bool KDFindPlacementNearPoint(const KDComplexUnit& inUnit, int32_t inTileX, int32_t inTileY, int32_t inRadius,
                              GE3DPoint& outPoint) {
  if (gWorld.mMap == nullptr || inUnit.mUnitClass == nullptr) return false;
  const GE2DPoint theCentre{static_cast<float>(inTileX), static_cast<float>(inTileY)};
  std::vector<U2DPoint> theTiles;
  for (int32_t theRing = 0; theRing <= std::max(inRadius, 0); ++theRing) {
    KDCollectTilesAroundSquare(inTileX, inTileY, 1, theRing, true, false, theCentre, theTiles);
    for (const U2DPoint& theTile : theTiles) {
      const RTSTile* const theMapTile = gWorld.mMap->GetTile(theTile.mX, theTile.mY);
      if (theMapTile == nullptr ||
          !inUnit.mUnitClass->HasCapability(&inUnit, static_cast<uint32_t>(theMapTile->GetTerrainType()))) {
        continue;
      }
      const GE2DPoint thePoint{static_cast<float>(theTile.mX), static_cast<float>(theTile.mY)};
      if (!KDCanUnitStandAtPoint(thePoint, &inUnit, nullptr, nullptr, nullptr)) continue;
      outPoint = gWorld.GetGroundPoint(GE3DPoint{thePoint.x, thePoint.y, 0.0f});
      return true;
    }
  }
  return false;
}
