// Unit collection on tiles, shapes, players and the region table, and the
// target search's candidate gathering.
#include "kadrel/units/KDUnitCollection.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "engine/u/URandom.h"

namespace {

constexpr int32_t kkdKindMiningBuilding = 24;
constexpr uint32_t kkdFlagAbility53 = 53;

// The cast relies on the world's map being a KDMap. A null map passes through, so callers test the
// result.
KDMap* MapOf() { return static_cast<KDMap*>(gWorld.mMap); }


// A unit without a class counts as one tile.
int32_t FootprintOf(const KDUnit& inUnit) { return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mFootprintSize : 1; }

// Hit points are not the whole test: a class with mCountsWithoutHitPoints set counts as living
// even at zero.
bool IsLiving(const KDUnit& inUnit) {
  return inUnit.mHitPoints > 0 ||
         (inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mTargetValues.mCountsWithoutHitPoints != 0);
}

bool IsOfClass(const KDUnit& inUnit, int32_t inClassID) {
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mClassID == inClassID;
}

/// The units standing on the tile, in the tile's list order.
template <typename Visit>
void ForEachUnitOnTile(int32_t inX, int32_t inY, Visit&& inVisit) {
  const KDMap* theMap = MapOf();
  const RTSTile* theTile = theMap != nullptr ? theMap->GetTile(inX, inY) : nullptr;
  // A missing map or tile is treated like an empty tile.
  if (theTile == nullptr) return;
  // The next node is read after the visit, so a visitor must not take the unit off its tile.
  // Callers that remove or change units gather them into a list first.
  for (const RTSTUnitList* theNode = theTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
    // Entries that are not KDUnits are skipped. A visitor that returns false ends the walk.
    if (auto* theUnit = dynamic_cast<KDUnit*>(theNode->mUnit); theUnit != nullptr && !inVisit(*theUnit)) return;
  }
}

template <typename Filter>
uint32_t CollectOnTiles(const std::vector<U2DPoint>& inTiles, std::vector<KDUnit*>& ioUnits, Filter&& inFilter) {
  // Counts what this call appends, not the length of the list. A unit in the lists of several
  // given tiles is appended and counted once for each of them.
  uint32_t theCount = 0;
  for (const U2DPoint& theTile : inTiles) {
    ForEachUnitOnTile(theTile.mX, theTile.mY, [&](KDUnit& inUnit) {
      if (inFilter(inUnit)) {
        ioUnits.push_back(&inUnit);
        ++theCount;
      }
      return true;
    });
  }
  return theCount;
}

template <typename Filter>
KDUnit* FindOnTile(const U2DPoint& inTile, Filter&& inFilter) {
  KDUnit* theFound = nullptr;
  ForEachUnitOnTile(inTile.mX, inTile.mY, [&](KDUnit& inUnit) {
    if (inFilter(inUnit)) theFound = &inUnit;
    // Returning false after a match ends the walk, so the first match in the tile's order wins.
    return theFound == nullptr;
  });
  return theFound;
}

/// Orders the list by unit id and drops repeats: addresses differ between
/// machines, ids do not.
void Deduplicate(std::vector<KDUnit*>& ioUnits) {
  // Sorting brings equal pointers next to each other, which std::unique needs to drop them.
  // Entries the caller had before are sorted too: ids 8, 3, 8 become 3, 8.
  std::stable_sort(ioUnits.begin(), ioUnits.end(),
                   [](const KDUnit* inA, const KDUnit* inB) { return inA->mUnitID < inB->mUnitID; });
  ioUnits.erase(std::unique(ioUnits.begin(), ioUnits.end()), ioUnits.end());
}

/// The position the shape tests measure: the model's for a complex unit,
/// else the tile's coordinates.
GE2DPoint HorizontalPosition(const KDUnit& inUnit) {
  // Tile coordinates are whole numbers, while a model's position may lie between them, so the
  // shape tests are coarser for a unit without a complex part.
  if (inUnit.mComplexUnit != nullptr) return inUnit.mComplexUnit->GetPosition2D();
  return GE2DPoint{static_cast<float>(inUnit.mTileX), static_cast<float>(inUnit.mTileY)};
}

// The unit's tile is the low corner of its footprint. A unit of size 3 at x = 4 covers 4 to 6, so
// it meets a rectangle that starts at 6 but not one that starts at 7.
bool Overlaps(const KDUnit& inUnit, const KDTileRect& inRect) {
  if (inRect.Contains(inUnit.mTileX, inUnit.mTileY)) return true;
  const int32_t theSize = FootprintOf(inUnit);
  if (theSize < 2) return false;
  return inUnit.mTileX <= inRect.mMaxX && inUnit.mTileX + theSize - 1 >= inRect.mMinX && inUnit.mTileY <= inRect.mMaxY &&
         inUnit.mTileY + theSize - 1 >= inRect.mMinY;
}

struct CellRect {
  int32_t mMinX, mMaxX, mMinY, mMaxY;
};

// Integer division maps tiles to cells: with a cell size of 8, tiles 5 to 17 give cells 0 to 2.
// Division rounds toward zero, so a slightly negative tile such as -3 also gives cell 0.
CellRect CellsOf(const KDTileRect& inRect, int32_t inCellSize) {
  return {inRect.mMinX / inCellSize, inRect.mMaxX / inCellSize, inRect.mMinY / inCellSize, inRect.mMaxY / inCellSize};
}

/// The existing cells of the rectangle, x outer, y inner.
std::vector<RTSRegion<KDComplexUnit>*> CellsInOrder(RTSRegionTable<KDComplexUnit>& ioTable, const KDTileRect& inRect,
                                                    std::vector<U2DPoint>* outCellPoints = nullptr) {
  std::vector<RTSRegion<KDComplexUnit>*> theCells;
  const CellRect theCellRect = CellsOf(inRect, ioTable.GetCellSize());
  for (int32_t x = theCellRect.mMinX; x <= theCellRect.mMaxX; ++x) {
    for (int32_t y = theCellRect.mMinY; y <= theCellRect.mMaxY; ++y) {
      if (RTSRegion<KDComplexUnit>* theCell = ioTable.GetRegion(x, y)) {
        theCells.push_back(theCell);
        // Pushed in step with the cell, so the same index in both lists names the same cell,
        // provided outCellPoints came in empty. SplitCells relies on this.
        if (outCellPoints != nullptr) outCellPoints->push_back({x, y});
      }
    }
  }
  return theCells;
}

template <typename Filter>
uint32_t CollectInTileRectangle(const KDTileRect& inRect, std::vector<KDUnit*>& ioUnits, bool inDeduplicate,
                                Filter&& inFilter) {
  KDMap* theMap = MapOf();
  RTSRegionTable<KDComplexUnit>* theTable = theMap != nullptr ? theMap->GetComplexUnitTable() : nullptr;
  // Without a map or table the list stays as it came. The result is the full length of the list,
  // including entries from before the call.
  if (theTable == nullptr) return static_cast<uint32_t>(ioUnits.size());
  bool theLargeUnit = false;
  for (RTSRegion<KDComplexUnit>* theCell : CellsInOrder(*theTable, inRect)) {
    const std::vector<KDComplexUnit*>& theEntries = theCell->GetEntries();
    // Entries are met from last to first. This order reaches the caller unless Deduplicate sorts
    // the list.
    for (auto theIt = theEntries.rbegin(); theIt != theEntries.rend(); ++theIt) {
      KDComplexUnit& theUnit = **theIt;
      // The cells usually reach beyond the rectangle, so each unit is tested on its own. The
      // filter runs again for a large unit in each cell that holds it.
      if (!Overlaps(theUnit, inRect) || !inFilter(theUnit)) continue;
      ioUnits.push_back(&theUnit);
      if (FootprintOf(theUnit) > 1) theLargeUnit = true;
    }
  }
  // A unit that covers one tile is not expected in two cells, so the sort is left out when none
  // larger was found. The order of the result therefore depends on what was found: visiting order
  // without a large unit, id order with one.
  if (inDeduplicate && theLargeUnit) Deduplicate(ioUnits);
  return static_cast<uint32_t>(ioUnits.size());
}

// Gives an odd width when the point lies near a tile's coordinates and an even one when it lies
// between tiles. With a half size of 2, 10.1 rounds to 10 and gives 8 to 12; 10.5 rounds to 11,
// its offset is -0.5, and the far side shrinks to give 9 to 12, centred on 10.5.
KDTileRect SquareAroundPoint(float inX, float inY, int32_t inHalfSize, bool& outIncludeFar) {
  const int32_t theX = KDRoundHalfUp(inX);
  const int32_t theY = KDRoundHalfUp(inY);
  const float theOffsetX = inX - static_cast<float>(theX);
  const float theOffsetY = inY - static_cast<float>(theY);
  // One flag serves both axes, so an offset of a quarter tile or more on either axis shortens the
  // far side of both.
  outIncludeFar = theOffsetX > -0.25f && theOffsetX < 0.25f && theOffsetY > -0.25f && theOffsetY < 0.25f;
  const int32_t theFar = outIncludeFar ? inHalfSize : inHalfSize - 1;
  return {theX - inHalfSize, theX + theFar, theY - inHalfSize, theY + theFar};
}

// Without a synchronized generator the shuffle gets the fixed seed 0.
uint32_t CurrentSynchronizedValue() {
  return gSimulationSeam.mSynchronizedRandom != nullptr ? gSimulationSeam.mSynchronizedRandom->GetSeed() : 0u;
}

/// Splits the rectangle's cells into those within one cell of the centre's
/// and the rest, each in visiting order; false without a region table.
bool SplitCells(const U2DPoint& inCentre, const KDTileRect& inRect, std::vector<RTSRegion<KDComplexUnit>*>& outNear,
                std::vector<RTSRegion<KDComplexUnit>*>& outFar) {
  KDMap* theMap = MapOf();
  RTSRegionTable<KDComplexUnit>* theTable = theMap != nullptr ? theMap->GetComplexUnitTable() : nullptr;
  if (theTable == nullptr) return false;
  std::vector<U2DPoint> thePoints;
  const std::vector<RTSRegion<KDComplexUnit>*> theCells = CellsInOrder(*theTable, inRect, &thePoints);
  // Near and far are measured in cells, not tiles. With a cell size of 8, a centre at tile 20 lies
  // in cell 2, so cells 1 to 3, tiles 8 to 31, count as near on that axis.
  const int32_t theCentreX = inCentre.mX / theTable->GetCellSize();
  const int32_t theCentreY = inCentre.mY / theTable->GetCellSize();
  for (size_t i = 0; i < theCells.size(); ++i) {
    const bool theNear = std::abs(thePoints[i].mX - theCentreX) <= 1 && std::abs(thePoints[i].mY - theCentreY) <= 1;
    (theNear ? outNear : outFar).push_back(theCells[i]);
  }
  return true;
}

/// A building stands in every cell its footprint covers; the candidate
/// searches meet it once, in the cell of its own tile.
bool IsMetInOwnCell(const KDComplexUnit& inUnit, const RTSRegion<KDComplexUnit>* inCell) {
  if (FootprintOf(inUnit) < 2) return true;
  KDMap* const theMap = MapOf();
  RTSRegionTable<KDComplexUnit>* const theTable = theMap != nullptr ? theMap->GetComplexUnitTable() : nullptr;
  // Without a table there is no home cell to compare with, so the unit is accepted.
  return theTable == nullptr || theTable->GetRegionOfTile(inUnit.mTileX, inUnit.mTileY) == inCell;
}

/// Offers each candidate of the shuffled group's cells (last to first) to
/// the screen; accepted units are appended. False once the screen is done.
bool OfferGroup(std::vector<RTSRegion<KDComplexUnit>*>& ioGroup, const KDTileRect& inRect,
                std::vector<KDUnit*>& ioUnits, KDTargetSearchScreen& ioScreen) {
  // Reorders the caller's group in place. The seed is the synchronized value, so machines that
  // agree on it visit the cells in the same order. The entries within a cell are not shuffled.
  KDShuffleBySeed(ioGroup, CurrentSynchronizedValue());
  for (auto theCell = ioGroup.rbegin(); theCell != ioGroup.rend(); ++theCell) {
    const std::vector<KDComplexUnit*>& theEntries = (*theCell)->GetEntries();
    for (auto theIt = theEntries.rbegin(); theIt != theEntries.rend(); ++theIt) {
      KDComplexUnit& theUnit = **theIt;
      // The unit's own tile must lie in the rectangle. This is stricter than Overlaps: a building
      // that merely reaches in with its footprint is no candidate.
      if (!inRect.Contains(theUnit.mTileX, theUnit.mTileY) || !IsMetInOwnCell(theUnit, *theCell) ||
          !KDIsTargetCandidate(ioScreen, theUnit)) {
        continue;
      }
      if (ioScreen.Evaluate(theUnit)) ioUnits.push_back(&theUnit);
      // Tested after the append, so the unit that completes the search is still kept if the screen
      // accepted it.
      if (ioScreen.mDone != 0) return false;
    }
  }
  return true;
}

}  // namespace

KDTargetSearchScreen::KDTargetSearchScreen(KDComplexUnit& inSearcher)
    : mSearcher(inSearcher), mOwner(inSearcher.GetOwner()), mCount(inSearcher.mTargetState.mTargetCount) {}

// The result counts the units added by this call, even when inClear is false and the list held
// others before.
uint32_t KDCollectUnitsOnTile(int32_t inX, int32_t inY, std::vector<KDUnit*>& ioUnits, bool inClear) {
  if (inClear) ioUnits.clear();
  return CollectOnTiles({U2DPoint{inX, inY}}, ioUnits, [](const KDUnit&) { return true; });
}

uint32_t KDRemoveAmbientUnitsInSquare(int32_t inX, int32_t inY, int32_t inSize) {
  if (inSize < 1) return 0;
  std::vector<U2DPoint> theTiles;
  // Centres the square on the tile; an even size puts the extra row on the high side. At 10, size
  // 3 covers 9 to 11 and size 4 covers 9 to 12.
  const int32_t theFirstX = inX - (inSize - 1) / 2;
  const int32_t theFirstY = inY - (inSize - 1) / 2;
  for (int32_t x = theFirstX; x < theFirstX + inSize; ++x) {
    for (int32_t y = theFirstY; y < theFirstY + inSize; ++y) theTiles.push_back(U2DPoint{x, y});
  }
  std::vector<KDUnit*> theUnits;
  // Units are gathered before the first one is removed, so no tile list is being walked while
  // RemoveFromWorld runs. The collector also drops the repeats of large units, so none is removed
  // twice.
  KDCollectUnitsOnTileList(theTiles, theUnits);
  uint32_t theRemoved = 0;
  for (KDUnit* const theUnit : theUnits) {
    // Units with no hit points left stay where they are; just living ones of kind 0 are removed.
    if (theUnit->mUnitClass == nullptr || theUnit->mUnitClass->mKind != 0 || theUnit->mHitPoints <= 0) continue;
    theUnit->RemoveFromWorld();
    ++theRemoved;
  }
  return theRemoved;
}

uint32_t KDMarkDeadUnitsInSquare(int32_t inX, int32_t inY, int32_t inSize) {
  constexpr int32_t kNoAnimal = 1000;
  std::vector<KDUnit*> theUnits;
  // The given tile is the low corner here, not the centre as in KDRemoveAmbientUnitsInSquare: at
  // 10, size 3 covers 10 to 12.
  for (int32_t x = inX; x < inX + inSize; ++x) {
    for (int32_t y = inY; y < inY + inSize; ++y) {
      ForEachUnitOnTile(x, y, [&](KDUnit& inUnit) {
        // Drops the repeats of large units but keeps the order they were met in, where Deduplicate
        // would sort by id. Gathering first also keeps the tile lists out of use while the actions
        // below run.
        if (std::find(theUnits.begin(), theUnits.end(), &inUnit) == theUnits.end()) theUnits.push_back(&inUnit);
        return true;
      });
    }
  }
  uint32_t theMarked = 0;
  for (KDUnit* const theUnit : theUnits) {
    KDComplexUnit* const theComplex = theUnit->mComplexUnit;
    // Passed over are units without a complex part or a class, those that still have hit points,
    // those off the map, and classes whose mAnimalValue is 1000.
    if (theComplex == nullptr || theUnit->mUnitClass == nullptr || theUnit->mHitPoints >= 1 ||
        theUnit->mUnitClass->mAnimalValue == kNoAnimal || theUnit->mTileX == kRTSOffMap) {
      continue;
    }
    // The rotting step starts as usual, with no time left to run.
    theComplex->SetAction(kkdaidUnitRotting);
    theUnit->mUnitClass->DispatchAction(theComplex);
    // Has to follow the dispatch, so that it replaces whatever time the start of the step may have
    // set.
    theComplex->mRottingTime = 0;
    theUnit->mResourceAmount = 0;
    ++theMarked;
  }
  return theMarked;
}

// Keeps repeats: a large unit listed on two of the tiles appears twice and counts twice.
// KDCollectUnitsOnTileList drops such repeats.
uint32_t KDCollectUnitsOnTiles(const std::vector<U2DPoint>& inTiles, std::vector<KDUnit*>& ioUnits) {
  return CollectOnTiles(inTiles, ioUnits, [](const KDUnit&) { return true; });
}

uint32_t KDCollectUnitsOnTileList(const std::vector<U2DPoint>& inTiles, std::vector<KDUnit*>& ioUnits) {
  bool theLargeUnit = false;
  // Tiles are taken from last to first, so the order of inTiles shows in the result, reversed,
  // unless a large unit is found.
  for (auto theTile = inTiles.rbegin(); theTile != inTiles.rend(); ++theTile) {
    ForEachUnitOnTile(theTile->mX, theTile->mY, [&](KDUnit& inUnit) {
      ioUnits.push_back(&inUnit);
      if (FootprintOf(inUnit) > 1) theLargeUnit = true;
      return true;
    });
  }
  // Puts the entire list in id order, including what the caller had in it. Without a large unit
  // nothing is dropped, so a tile given twice yields its units twice.
  if (theLargeUnit) Deduplicate(ioUnits);
  return static_cast<uint32_t>(ioUnits.size());
}

uint32_t KDCollectUnitsOfClassOnTiles(const std::vector<U2DPoint>& inTiles, int32_t inClassID,
                                      std::vector<KDUnit*>& ioUnits) {
  return CollectOnTiles(inTiles, ioUnits, [inClassID](const KDUnit& inUnit) { return IsOfClass(inUnit, inClassID); });
}

uint32_t KDCollectUnitsOfClassAndOwnerOnTiles(const std::vector<U2DPoint>& inTiles, const RTSPlayer* inOwner,
                                              int32_t inClassID, std::vector<KDUnit*>& ioUnits) {
  return CollectOnTiles(inTiles, ioUnits, [&](const KDUnit& inUnit) {
    // Owners are compared by address; a null inOwner matches units without a player.
    return IsOfClass(inUnit, inClassID) && inUnit.mPlayer == inOwner;
  });
}

KDUnit* KDFindLivingUnitOfClassOnTile(const U2DPoint& inTile, int32_t inClassID) {
  // Living is judged by IsLiving, so a class that counts without hit points can be found at zero.
  return FindOnTile(inTile, [inClassID](const KDUnit& inUnit) { return IsLiving(inUnit) && IsOfClass(inUnit, inClassID); });
}

KDUnit* KDFindLivingUnitOfClassAndOwnerOnTile(const U2DPoint& inTile, const RTSPlayer* inOwner, int32_t inClassID) {
  return FindOnTile(inTile, [&](const KDUnit& inUnit) {
    return IsLiving(inUnit) && IsOfClass(inUnit, inClassID) && inUnit.mPlayer == inOwner;
  });
}

bool KDFindMiningBuildingOnUnitTile(const KDUnit& inUnit) {
  // A unit whose class counts without hit points gets false before its tile is looked at.
  if (inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mTargetValues.mCountsWithoutHitPoints != 0) return false;
  return FindOnTile({inUnit.mTileX, inUnit.mTileY}, [](const KDUnit& inOther) {
           // A unit without a complex part has no completion state and counts as completed. The
           // asking unit is not left out of the search, so it can match itself.
           const bool theCompleted = inOther.mComplexUnit == nullptr || inOther.mComplexUnit->mIsComplete != 0;
           return inOther.mUnitClass != nullptr && inOther.mUnitClass->mKind == kkdKindMiningBuilding && theCompleted;
         }) != nullptr;
}

uint32_t KDCollectPlayerUnitsOfClass(int32_t inClassID, uint32_t inPlayerNumber, std::vector<KDUnit*>& ioUnits,
                                     bool inAlsoSecondList, bool inStopAtFirst) {
  const RTSPlayer* thePlayer = gWorld.GetPlayer(inPlayerNumber);
  if (thePlayer == nullptr) return 0;
  uint32_t theCount = 0;
  auto theTake = [&](RTSUnit* inUnit) {
    auto* theUnit = dynamic_cast<KDUnit*>(inUnit);
    // The return value says whether the unit was taken, which lets the loop below stop at the
    // first match.
    if (theUnit == nullptr || !IsOfClass(*theUnit, inClassID)) return false;
    ioUnits.push_back(theUnit);
    ++theCount;
    return true;
  };
  for (RTSUnit* u = thePlayer->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    if (theTake(u) && inStopAtFirst) break;
  }
  // When one match is enough, the pending units are consulted just if the player's main list gave
  // none.
  if (!inAlsoSecondList || (inStopAtFirst && theCount > 0)) return theCount;
  for (RTSUnit* u : thePlayer->GetPendingUnits()) theTake(u);
  return theCount;
}

// Appends to the list and returns how many units this call added. An unknown player number gives 0
// and leaves the list alone.
uint32_t KDCollectPlayerUnitsInUnitSet(int32_t inUnitSet, uint32_t inPlayerNumber, std::vector<KDUnit*>& ioUnits) {
  const RTSPlayer* thePlayer = gWorld.GetPlayer(inPlayerNumber);
  if (thePlayer == nullptr) return 0;
  uint32_t theCount = 0;
  for (RTSUnit* u = thePlayer->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    auto* theUnit = dynamic_cast<KDUnit*>(u);
    if (theUnit == nullptr || theUnit->mUnitClass == nullptr ||
        !gUnitSetManager.UnitSetContainsClass(theUnit->mUnitClass->mClassID, inUnitSet)) {
      continue;
    }
    ioUnits.push_back(theUnit);
    ++theCount;
  }
  return theCount;
}

uint32_t KDCollectUnitsOnTilesInCircle(float inX, float inY, float inRadius, std::vector<KDUnit*>& ioUnits) {
  // The distance test below runs over the whole list, so entries from an earlier search would be
  // filtered by this circle as well.
  ioUnits.clear();
  std::vector<U2DPoint> theTiles;
  KDGetTilesInCircle(inX, inY, inRadius, theTiles);
  KDCollectUnitsOnTileList(theTiles, ioUnits);
  const float theLimit = inRadius * inRadius;
  std::erase_if(ioUnits, [&](const KDUnit* inUnit) {
    const GE2DPoint thePosition = HorizontalPosition(*inUnit);
    const float theDx = thePosition.x - inX;
    const float theDy = thePosition.y - inY;
    // The tiles give a rough choice, and the position decides. With radius 2 the limit is 4, so a
    // unit 1.5 away on both axes (4.5) is dropped, while one exactly on the edge stays.
    return theDx * theDx + theDy * theDy > theLimit;
  });
  return static_cast<uint32_t>(ioUnits.size());
}

uint32_t KDCollectUnitsInSweep(float inX, float inY, float inLength, float inStartAngle, float inEndAngle,
                               int32_t inSteps, std::vector<KDUnit*>& ioUnits) {
  std::vector<U2DPoint> theTiles;
  KDGetTilesInSweep(inX, inY, inLength, inStartAngle, inEndAngle, inSteps, theTiles);
  // Appends to ioUnits without clearing it, and the result is the length of the whole list.
  return KDCollectUnitsOnTileList(theTiles, ioUnits);
}

uint32_t KDCollectUnitsInRectangle(float inTop, float inLeft, float inRight, float inBottom,
                                   std::vector<KDUnit*>& ioUnits) {
  std::vector<U2DPoint> theTiles;
  // Both ends are included, so 1 to 3 gives three columns. The y loop runs from inBottom up to
  // inTop, so a bottom greater than the top finds nothing.
  for (int32_t x = KDRoundHalfUp(inLeft); x <= KDRoundHalfUp(inRight); ++x) {
    for (int32_t y = KDRoundHalfUp(inBottom); y <= KDRoundHalfUp(inTop); ++y) theTiles.push_back({x, y});
  }
  return KDCollectUnitsOnTileList(theTiles, ioUnits);
}

uint32_t KDCollectUnitsOnTilesInSquare(float inX, float inY, float inHalfSize, std::vector<KDUnit*>& ioUnits) {
  bool theIncludeFar = false;
  // Called for its flag alone: the half size of 0 does not affect the flag, and the returned
  // rectangle is dropped.
  SquareAroundPoint(inX, inY, 0, theIncludeFar);
  std::vector<U2DPoint> theTiles;
  KDGetTilesInSquare(KDRoundHalfUp(inX), KDRoundHalfUp(inY), KDRoundHalfUp(inHalfSize), theIncludeFar, theTiles);
  return KDCollectUnitsOnTileList(theTiles, ioUnits);
}

uint32_t KDCollectUnitsInTileRectangle(const KDTileRect& inRect, std::vector<KDUnit*>& ioUnits,
                                       KDFOFindNewTargetScreenBase& inScreen, bool inDeduplicate) {
  // Accept is asked just after PreTest has passed. Both run before repeats are dropped, so a large
  // unit can be screened more than once.
  return CollectInTileRectangle(inRect, ioUnits, inDeduplicate,
                                [&inScreen](KDUnit& inUnit) { return inScreen.PreTest(inUnit) && inScreen.Accept(inUnit); });
}

uint32_t KDCollectUnitsInTileRect(const KDTileRect& inRect, std::vector<KDUnit*>& ioUnits, bool inDeduplicate) {
  return CollectInTileRectangle(inRect, ioUnits, inDeduplicate, [](const KDUnit&) { return true; });
}

// The rectangle picks the cells and must enclose the circle, because a unit that does not overlap
// it is dropped before its distance is measured. A unit exactly on the edge is kept.
uint32_t KDCollectUnitsInCircleBounds(const KDTileRect& inRect, std::vector<KDUnit*>& ioUnits, float inX, float inY,
                                      float inRadiusSquared, bool inDeduplicate) {
  return CollectInTileRectangle(inRect, ioUnits, inDeduplicate, [&](const KDUnit& inUnit) {
    const GE2DPoint thePosition = HorizontalPosition(inUnit);
    const float theDx = thePosition.x - inX;
    const float theDy = thePosition.y - inY;
    return theDx * theDx + theDy * theDy <= inRadiusSquared;
  });
}

uint32_t KDCollectOwnUnitsWithAbility53(const KDTileRect& inRect, std::vector<KDUnit*>& ioUnits,
                                        const RTSPlayer* inOwner, bool inDeduplicate) {
  return CollectInTileRectangle(inRect, ioUnits, inDeduplicate, [inOwner](const KDUnit& inUnit) {
    // Tests hit points directly rather than through IsLiving, so a class that counts without hit
    // points is left out at zero.
    return inUnit.mPlayer == inOwner && inUnit.mUnitClass != nullptr && inUnit.mUnitClass->TestFlag(kkdFlagAbility53) &&
           inUnit.mHitPoints > 0;
  });
}

uint32_t KDCollectUnitsInCircle(const GE2DPoint& inCentre, float inRadius, std::vector<KDUnit*>& ioUnits) {
  ioUnits.clear();
  // Rounds outward so that the rectangle encloses the circle: centre 10.3 with radius 2 spans 8.3
  // to 12.3 and becomes 8 to 13.
  const KDTileRect theRect{static_cast<int32_t>(std::floor(inCentre.x - inRadius)),
                           static_cast<int32_t>(std::ceil(inCentre.x + inRadius)),
                           static_cast<int32_t>(std::floor(inCentre.y - inRadius)),
                           static_cast<int32_t>(std::ceil(inCentre.y + inRadius))};
  return KDCollectUnitsInCircleBounds(theRect, ioUnits, inCentre.x, inCentre.y, inRadius * inRadius, true);
}

uint32_t KDCollectUnitsInSquare(float inX, float inY, float inHalfSize, std::vector<KDUnit*>& ioUnits) {
  ioUnits.clear();
  const int32_t theHalf = KDRoundHalfUp(inHalfSize);
  // The list has already been cleared, so a negative half size leaves it empty.
  if (theHalf < 0) return 0;
  bool theIncludeFar = false;
  const KDTileRect theRect = SquareAroundPoint(inX, inY, theHalf, theIncludeFar);
  return CollectInTileRectangle(theRect, ioUnits, true, [](const KDUnit&) { return true; });
}

// Refuses the searcher itself, units without hit points and those marked untargetable. Others pass
// when they are hostile, or regardless of hostility when the screen's mCount is above zero.
bool KDIsTargetCandidate(const KDTargetSearchScreen& inScreen, const KDUnit& inUnit) {
  if (&inUnit == &inScreen.mSearcher) return false;
  if (inUnit.mHitPoints <= 0) return false;
  if (inUnit.mComplexUnit != nullptr && inUnit.mComplexUnit->mTargetState.mUntargetable != 0) return false;
  // A searcher without an owner has no hostile units, so just mCount can let candidates through.
  const bool theHostile = inUnit.mPlayer != inScreen.mOwner && inScreen.mOwner != nullptr &&
                          inScreen.mOwner->IsHostileToward(inUnit.mPlayer);
  return theHostile || inScreen.mCount > 0;
}

uint32_t KDGatherTargetCandidates(const U2DPoint& inCentre, const KDTileRect& inRect, std::vector<KDUnit*>& ioUnits,
                                  KDTargetSearchScreen& inScreen) {
  std::vector<RTSRegion<KDComplexUnit>*> theNear;
  std::vector<RTSRegion<KDComplexUnit>*> theFar;
  if (!SplitCells(inCentre, inRect, theNear, theFar)) return static_cast<uint32_t>(ioUnits.size());
  // The far cells are opened only if the near ones did not complete the search, so nearby units
  // get the first chance. Within each group the shuffle sets the order of the cells.
  if (OfferGroup(theNear, inRect, ioUnits, inScreen)) OfferGroup(theFar, inRect, ioUnits, inScreen);
  return static_cast<uint32_t>(ioUnits.size());
}

// Differs from KDGatherTargetCandidates in the near cells: their candidates are first gathered in
// full and then evaluated from the closest outward. The far cells still go through OfferGroup in
// shuffled order.
uint32_t KDGatherTargetCandidatesByDistance(const GE2DPoint& inPoint, const U2DPoint& inCentre, const KDTileRect& inRect,
                                            std::vector<KDUnit*>& ioUnits, KDTargetSearchScreen& inScreen) {
  std::vector<RTSRegion<KDComplexUnit>*> theNear;
  std::vector<RTSRegion<KDComplexUnit>*> theFar;
  if (!SplitCells(inCentre, inRect, theNear, theFar)) return static_cast<uint32_t>(ioUnits.size());
  // Equal distances keep the order the units were met in.
  std::multimap<float, KDComplexUnit*> theByDistance;
  for (RTSRegion<KDComplexUnit>* theCell : theNear) {
    const std::vector<KDComplexUnit*>& theEntries = theCell->GetEntries();
    for (auto theIt = theEntries.rbegin(); theIt != theEntries.rend(); ++theIt) {
      KDComplexUnit& theUnit = **theIt;
      if (!inRect.Contains(theUnit.mTileX, theUnit.mTileY) || !IsMetInOwnCell(theUnit, theCell) ||
          !KDIsTargetCandidate(inScreen, theUnit)) {
        continue;
      }
      const GE2DPoint thePosition = theUnit.GetPosition2D();
      const float theDx = thePosition.x - inPoint.x;
      const float theDy = thePosition.y - inPoint.y;
      // The squared distance sorts the same way as the distance, so no root is needed. It is
      // measured from inPoint, while inCentre just decides which cells are near.
      theByDistance.emplace(theDx * theDx + theDy * theDy, &theUnit);
    }
  }
  for (auto& [theDistance, theUnit] : theByDistance) {
    inScreen.Evaluate(*theUnit);
    // Once the screen is done, the remaining near candidates and the far cells are both skipped.
    if (inScreen.mDone != 0) return static_cast<uint32_t>(ioUnits.size());
  }
  OfferGroup(theFar, inRect, ioUnits, inScreen);
  return static_cast<uint32_t>(ioUnits.size());
}
