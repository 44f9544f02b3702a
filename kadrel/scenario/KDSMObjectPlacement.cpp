// Placement of a new unit for a scenario object: a tile that fits the
// object's area and proximity filters, found from drawn tiles or from the
// exact tile lists; every draw is synchronized.
#include <algorithm>

#include "engine/u/URandom.h"
#include "kadrel/ai/KDAIRectangleArea.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {

/// Drawn tiles of the random mode.
constexpr int32_t kRandomTries = 25;
/// Class flag of classes that stand at a shore (bit 12 of the record's
/// second flag word): they need dry ground beside them.
constexpr uint32_t kShoreFlag = 44;
/// Terrain types of water.
constexpr int32_t kWaterA = 1;
constexpr int32_t kWaterB = 10;

// Sorting and searching must share this one order, because a binary search over a list sorted
// otherwise would miss tiles.
bool TileLess(const U2DPoint& inA, const U2DPoint& inB) { return inA < inB; }

// The list must already be in TileLess order, as Sorted leaves it. An empty list holds nothing.
bool Holds(const std::vector<U2DPoint>& inSorted, const U2DPoint& inTile) {
  return std::binary_search(inSorted.begin(), inSorted.end(), inTile, TileLess);
}

// Works on its own copy, so a caller that passes a named list keeps that list's order.
std::vector<U2DPoint> Sorted(std::vector<U2DPoint> inTiles) {
  std::sort(inTiles.begin(), inTiles.end(), TileLess);
  return inTiles;
}

/// The map's tiles in the walk the placement uses: (i + k, i + H - k).
template <class Visit>
void WalkDiamond(int32_t inWidth, int32_t inHeight, Visit&& inVisit) {
  // With a height of 100, i = 2 and k = 3 give (5, 99). The coordinates sum to 2i + height, so the
  // visited tiles all share one parity of x + y.
  for (int32_t i = 0; i < inWidth; ++i) {
    for (int32_t k = 0; k < inHeight; ++k) inVisit(U2DPoint{i + k, i + inHeight - k});
  }
}

/// At least one existing tile of the footprint grown by one is dry.
bool HasDryNeighbour(const RTSMap& inMap, int32_t inX, int32_t inY, int32_t inSize) {
  // For size 1 this scans a 3 by 3 block, the footprint itself included. Tiles off the map come
  // back null and don't count as dry.
  for (int32_t x = inX - 1; x <= inX + inSize; ++x) {
    for (int32_t y = inY - 1; y <= inY + inSize; ++y) {
      const RTSTile* const theTile = inMap.GetTile(x, y);
      if (theTile != nullptr && theTile->GetTerrainType() != kWaterA && theTile->GetTerrainType() != kWaterB) return true;
    }
  }
  return false;
}

}  // namespace

// Shuffles the candidates in place and takes the first that passes each test, which makes the
// choice random among the fitting tiles. On failure outPoint is left as it was.
bool KDSMObject::TestCandidates(int32_t inClassID, std::vector<U2DPoint>& ioCandidates, float (&outPoint)[2]) const {
  const KDUnitClass* const theClass = KDGetUnitClass(inClassID);
  const RTSMap* const theMap = gWorld.mMap;
  if (theClass == nullptr || theMap == nullptr) return false;
  URandom* const theRandom = gSimulationSeam.mSynchronizedRandom;
  if (theRandom != nullptr) {
    // Each entry from the second on costs one synchronized draw, so n candidates use n - 1. The
    // length and order of the list therefore affect the shared random sequence and must be the
    // same wherever the simulation runs.
    for (size_t i = 1; i < ioCandidates.size(); ++i) {
      std::swap(ioCandidates[i], ioCandidates[static_cast<size_t>(KDRandomIndex(static_cast<int32_t>(i) + 1, *theRandom))]);
    }
  }
  const int32_t theSize = std::max(theClass->mFootprintSize, 1);
  const std::vector<U2DPoint> theSorted = theSize > 1 ? Sorted(ioCandidates) : std::vector<U2DPoint>{};
  for (const U2DPoint& theTile : ioCandidates) {
    if (!KDCanPlaceOnTileRect(nullptr, inClassID, theTile.mX, theTile.mY, theSize, theSize, 0, false)) continue;
    // A larger footprint needs its far corner among the candidates too: size 3 at (10, 10) looks
    // up (12, 12). Both coordinates grow equally, so the parity of x + y is kept and a list from
    // the diamond walk can still contain the corner.
    if (theSize > 1 && !Holds(theSorted, U2DPoint{theTile.mX + theSize - 1, theTile.mY + theSize - 1})) continue;
    if (theClass->TestFlag(kShoreFlag) && !HasDryNeighbour(*theMap, theTile.mX, theTile.mY, theSize)) continue;
    outPoint[0] = static_cast<float>(theTile.mX);
    outPoint[1] = static_cast<float>(theTile.mY);
    return true;
  }
  return false;
}

// Relies on FindPlacementTile having checked the manager and the map. Filters in kMustNotHold mode
// reject draws here; a filter in another mode leaves its pointer null and restricts nothing.
bool KDSMObject::FindInRandomMode(int32_t inClassID, float (&outPoint)[2]) {
  KDScenarioManager* const theManager = gWorld.GetScenarioManager();
  const RTSMap* const theMap = gWorld.mMap;
  const int32_t theWidth = theMap->GetTerrainMesh().GetWidth();
  const int32_t theHeight = theMap->GetTerrainMesh().GetHeight();
  KDSMArea* const theArea = mAreaMode == kMustNotHold ? theManager->GetArea(mArea) : nullptr;
  KDSMObject* const theNear = mProximityMode == kMustNotHold ? theManager->GetObject(mProximityObject) : nullptr;
  if (theNear != nullptr) theNear->CollectUnits(false, true);
  std::vector<U2DPoint> theCandidates;
  for (int32_t i = 0; i < kRandomTries; ++i) {
    // Both numbers are drawn before any filter runs, so the loop uses the same count of draws
    // however many tiles are rejected. Separate statements also fix which is drawn first.
    const int32_t a = KDSynchronizedRandomInt(0, theWidth - 1);
    const int32_t b = KDSynchronizedRandomInt(0, theHeight - 1);
    // The diamond formula again, with b as i and a as k: for height 100, a = 3 and b = 5 give (8,
    // 102).
    const U2DPoint theTile{a + b, b + theHeight - a};
    if (theArea != nullptr && theArea->ContainsTile(theTile)) continue;
    if (theNear != nullptr && theNear->IsNearTile(theTile.mX, theTile.mY, mProximityRelation, false)) continue;
    theCandidates.push_back(theTile);
  }
  return TestCandidates(inClassID, theCandidates, outPoint);
}

// Chooses between drawn tiles and exact lists, and leaves the final pick to TestCandidates. False
// means that no tile was found.
bool KDSMObject::FindPlacementTile(int32_t inClassID, float (&outPoint)[2], bool inRetry) {
  KDScenarioManager* const theManager = gWorld.GetScenarioManager();
  const RTSMap* const theMap = gWorld.mMap;
  if (theManager == nullptr || theMap == nullptr) return false;
  KDSMObject* const theNear = theManager->GetObject(mProximityObject);
  KDSMArea* const theArea = theManager->GetArea(mArea);
  // An excluded area calls for drawn tiles just when inRetry is set, while an excluded proximity
  // object does so on every call.
  const bool theRandomMode =
      (inRetry && mAreaMode == kMustNotHold && theArea != nullptr) || (mProximityMode == kMustNotHold && theNear != nullptr);
  if (theRandomMode) {
    if (FindInRandomMode(inClassID, outPoint)) return true;
    // The second attempt clears inRetry, so the recursion goes one level deep at most. If the area
    // exclusion alone chose random mode, that attempt builds the exact lists.
    return inRetry && FindPlacementTile(inClassID, outPoint, false);
  }
  const int32_t theWidth = theMap->GetTerrainMesh().GetWidth();
  const int32_t theHeight = theMap->GetTerrainMesh().GetHeight();
  // The area part.
  std::vector<U2DPoint> theAreaTiles;
  if (mAreaMode == kMustHold && theArea != nullptr) {
    // This returns before the proximity filter and the placement tests, so neither applies to a
    // unit put off the map.
    if (theArea->HasNoLocation()) {
      // The new unit goes off the map.
      outPoint[0] = outPoint[1] = static_cast<float>(KDSMArea::kNoLocation);
      return true;
    }
    // With a negative location the area list stays empty, and as the area mode is on, the search
    // ends without a candidate.
    if (!theArea->HasNegativeLocation()) theArea->GetTiles(theAreaTiles);
  } else if (mAreaMode == kMustNotHold && theArea != nullptr) {
    std::vector<U2DPoint> theExcluded;
    // The sorted list serves areas of other kinds; a rectangle is tested by its bounds below and
    // needs no tile list.
    if (!theArea->HasNoLocation() && theArea->mKind != KDSMArea::kRectangle) theExcluded = Sorted([&] {
      std::vector<U2DPoint> theTiles;
      theArea->GetTiles(theTiles);
      return theTiles;
    }());
    const auto Excluded = [&](const U2DPoint& inTile) {
      if (theArea->HasNoLocation()) return false;
      if (theArea->mKind == KDSMArea::kRectangle) {
        return theArea->mRectangle.Contains(static_cast<float>(inTile.mX), static_cast<float>(inTile.mY));
      }
      return Holds(theExcluded, inTile);
    };
    for (int32_t i = 0; i < theWidth; ++i) {
      for (int32_t k = 0; k < theHeight; ++k) {
        // The second tile, one step along x, supplies the other parity of x + y: for height 100, i
        // = 2 and k = 3 give (5, 99) and (6, 99).
        for (const U2DPoint& theTile : {U2DPoint{i + k, i + theHeight - k}, U2DPoint{i + k + 1, i + theHeight - k}}) {
          if (!Excluded(theTile)) theAreaTiles.push_back(theTile);
        }
      }
    }
  }
  // The proximity part.
  bool theProximityOn = false;
  std::vector<U2DPoint> theNearTiles;
  if (mProximityMode != kOff && theNear != nullptr) {
    // An object with a selection mode and a filled list keeps its units as they are; otherwise
    // they are collected anew. If that yields nothing, the proximity filter is dropped instead of
    // failing the search.
    const bool theKeepList = theNear->mSelectionMode != kOff && !theNear->mUnitIds.empty();
    theProximityOn = theKeepList || theNear->CollectUnits(false, true);
    if (theProximityOn) {
      std::vector<U2DPoint> theScratch;
      for (const uint32_t theId : theNear->mUnitIds) {
        const auto* const theUnit = static_cast<const KDUnit*>(gWorld.FindUnit(theId));
        // Missing or dead units add no tiles. If every unit is skipped, the filter stays on with
        // an empty list and nothing can match.
        if (theUnit == nullptr || theUnit->mHitPoints <= 0) continue;
        const KDComplexUnit* const theComplex = theUnit->mComplexUnit;
        if (mProximityRelation == kAdjacent) {
          const int32_t theSize = std::max(theUnit->mUnitClass != nullptr ? theUnit->mUnitClass->mFootprintSize : 1, 1);
          KDGetTilesAroundSquare(theUnit->mTileX, theUnit->mTileY, theSize, theScratch);
          theNearTiles.insert(theNearTiles.end(), theScratch.begin(), theScratch.end());
          KDGetCornerTilesOfSquare(false, theUnit->mTileX, theUnit->mTileY, theSize, theScratch);
          theNearTiles.insert(theNearTiles.end(), theScratch.begin(), theScratch.end());
          continue;
        }
        // A unit without a complex part keeps radius 0 and adds no tiles. Relations other than
        // kSees use the attack range here.
        float theRadius = 0.0f;
        if (theComplex != nullptr) {
          theRadius = mProximityRelation == kSees ? theComplex->GetLineOfSight() : theComplex->GetAttackRange();
        }
        if (theRadius > 0.0f) {
          KDGetTilesInCircle(static_cast<float>(theUnit->mTileX), static_cast<float>(theUnit->mTileY), theRadius,
                             theNearTiles);
        }
      }
      if (mProximityMode == kMustNotHold) {
        const std::vector<U2DPoint> theNearSorted = Sorted(theNearTiles);
        theNearTiles.clear();
        WalkDiamond(theWidth, theHeight, [&](const U2DPoint& inTile) {
          if (!Holds(theNearSorted, inTile)) theNearTiles.push_back(inTile);
        });
      }
    }
  }
  std::vector<U2DPoint> theCandidates;
  if (mAreaMode != kOff && theProximityOn) {
    const std::vector<U2DPoint> theNearSorted = Sorted(theNearTiles);
    // Walking the area list keeps its order and drops repeats caused by several units covering the
    // same tile.
    for (const U2DPoint& theTile : theAreaTiles) {
      if (Holds(theNearSorted, theTile)) theCandidates.push_back(theTile);
    }
  } else if (mAreaMode != kOff) {
    theCandidates = std::move(theAreaTiles);
  } else if (theProximityOn) {
    theCandidates = std::move(theNearTiles);
  }
  // With both filters off, or an area mode set but no area found, the list is empty and the result
  // is false.
  return TestCandidates(inClassID, theCandidates, outPoint);
}
