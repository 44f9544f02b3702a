// Unit collection: the units on a tile or a list of tiles, in a circle, a
// square, a rectangle or a sweep; a player's units of a class or of a unit
// set; the first living unit of a class on a tile; and the candidate
// gathering of the target search, which visits the map's unit region table
// cell by cell, near cells first, in a synchronized shuffled order. Unit
// lists are the caller's and are appended to unless a function clears
// them. De-duplicated lists end ordered by unit id, the same on every
// machine. Callers hold the world lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"

class KDComplexUnit;
class KDPlayer;
class KDUnit;
class RTSPlayer;

/// A tile rectangle, every bound inclusive.
struct KDTileRect {
  int32_t mMinX = 0;
  int32_t mMaxX = 0;
  int32_t mMinY = 0;
  int32_t mMaxY = 0;
  bool Contains(int32_t inX, int32_t inY) const { return inX >= mMinX && inX <= mMaxX && inY >= mMinY && inY <= mMaxY; }
};

/// The screen a rectangle search offers each unit to (target searches).
class KDFOFindNewTargetScreenBase {
 public:
  virtual ~KDFOFindNewTargetScreenBase() = default;
  /// A first look at the unit before anything is computed for it.
  virtual bool PreTest(const KDUnit& inUnit) const { (void)inUnit; return true; }
  /// Whether the search takes the unit.
  virtual bool Accept(KDUnit& inUnit) = 0;
};

/// The state of one search for a new target, which the candidate gathering
/// offers units to: the searching unit, its owner, its count, a done byte.
class KDTargetSearchScreen {
 public:
  explicit KDTargetSearchScreen(KDComplexUnit& inSearcher);
  virtual ~KDTargetSearchScreen() = default;
  /// Takes one candidate; true when it was accepted.
  virtual bool Evaluate(KDComplexUnit& inCandidate) = 0;

  KDComplexUnit& mSearcher;
  const KDPlayer* mOwner = nullptr;
  int32_t mCount = 0;  ///< positive: allies are candidates too
  uint8_t mDone = 0;   ///< set: the gathering stops
};

/// Permutes the list in place, identically on every machine (see the body).
template <typename T>
void KDShuffleBySeed(std::vector<T>& ioList, uint32_t inSeed) {
  const auto theCount = static_cast<int64_t>(ioList.size());
  if (theCount < 2) return;
  int64_t a = static_cast<int64_t>(inSeed) % theCount;
  int64_t i = theCount - 1;
  while (i > 0) {
    if (i != a) std::swap(ioList[static_cast<std::size_t>(i)], ioList[static_cast<std::size_t>(a)]);
    const int64_t c = theCount - a - 1;
    if (i - 1 != c) std::swap(ioList[static_cast<std::size_t>(i - 1)], ioList[static_cast<std::size_t>(c)]);
    a = (2 * c + 1) % theCount;
    i -= 2;
  }
  if (i == 0 && a > 0 && a < theCount) std::swap(ioList[0], ioList[static_cast<std::size_t>(a)]);
}

// Tile-list collectors.
uint32_t KDCollectUnitsOnTile(int32_t inX, int32_t inY, std::vector<KDUnit*>& ioUnits, bool inClear);
uint32_t KDCollectUnitsOnTiles(const std::vector<U2DPoint>& inTiles, std::vector<KDUnit*>& ioUnits);
/// Tiles from the last to the first; a large unit met makes the list
/// de-duplicated. Returns the list's size.
uint32_t KDCollectUnitsOnTileList(const std::vector<U2DPoint>& inTiles, std::vector<KDUnit*>& ioUnits);
uint32_t KDCollectUnitsOfClassOnTiles(const std::vector<U2DPoint>& inTiles, int32_t inClassID,
                                      std::vector<KDUnit*>& ioUnits);
uint32_t KDCollectUnitsOfClassAndOwnerOnTiles(const std::vector<U2DPoint>& inTiles, const RTSPlayer* inOwner,
                                              int32_t inClassID, std::vector<KDUnit*>& ioUnits);
/// The first unit of the class on the tile with hit points (or of a class
/// that counts without them); null off the map.
KDUnit* KDFindLivingUnitOfClassOnTile(const U2DPoint& inTile, int32_t inClassID);
KDUnit* KDFindLivingUnitOfClassAndOwnerOnTile(const U2DPoint& inTile, const RTSPlayer* inOwner, int32_t inClassID);
/// Takes the scenery (ambient objects, class kind 0) off the square of
/// inSize tiles a side centred on the tile (1: the tile alone); how many.
uint32_t KDRemoveAmbientUnitsInSquare(int32_t inX, int32_t inY, int32_t inSize);
/// The remains of dead animals on the square of inSize tiles a side whose
/// first corner is the tile rot away at once and hold nothing more (a
/// building laid over them leaves no carcass to hunt under its walls);
/// how many.
uint32_t KDMarkDeadUnitsInSquare(int32_t inX, int32_t inY, int32_t inSize);
/// Whether the unit's tile holds a completed mining building.
bool KDFindMiningBuildingOnUnitTile(const KDUnit& inUnit);

// Player collectors.
/// The player's unit list in order (only the first with inStopAtFirst);
/// then, when asked and unless the first was found, every unit of the class
/// in the second list. Returns how many were appended.
uint32_t KDCollectPlayerUnitsOfClass(int32_t inClassID, uint32_t inPlayerNumber, std::vector<KDUnit*>& ioUnits,
                                     bool inAlsoSecondList, bool inStopAtFirst);
uint32_t KDCollectPlayerUnitsInUnitSet(int32_t inUnitSet, uint32_t inPlayerNumber, std::vector<KDUnit*>& ioUnits);

// Shape collectors on tile lists; each returns the list's size.
/// Clears the list; the units on the circle's tiles whose position lies
/// within the radius.
uint32_t KDCollectUnitsOnTilesInCircle(float inX, float inY, float inRadius, std::vector<KDUnit*>& ioUnits);
uint32_t KDCollectUnitsInSweep(float inX, float inY, float inLength, float inStartAngle, float inEndAngle,
                               int32_t inSteps, std::vector<KDUnit*>& ioUnits);
uint32_t KDCollectUnitsInRectangle(float inTop, float inLeft, float inRight, float inBottom,
                                   std::vector<KDUnit*>& ioUnits);
uint32_t KDCollectUnitsOnTilesInSquare(float inX, float inY, float inHalfSize, std::vector<KDUnit*>& ioUnits);

// Region-table searches; each returns the list's size.
/// The units a screen accepts in the rectangle (large units by overlap).
uint32_t KDCollectUnitsInTileRectangle(const KDTileRect& inRect, std::vector<KDUnit*>& ioUnits,
                                       KDFOFindNewTargetScreenBase& inScreen, bool inDeduplicate);
/// Every unit of the rectangle (large units by overlap).
uint32_t KDCollectUnitsInTileRect(const KDTileRect& inRect, std::vector<KDUnit*>& ioUnits, bool inDeduplicate);
/// The units of the rectangle whose position lies within the circle.
uint32_t KDCollectUnitsInCircleBounds(const KDTileRect& inRect, std::vector<KDUnit*>& ioUnits, float inX, float inY,
                                      float inRadiusSquared, bool inDeduplicate);
/// The owner's living units of a class with flag 53 in the rectangle.
uint32_t KDCollectOwnUnitsWithAbility53(const KDTileRect& inRect, std::vector<KDUnit*>& ioUnits,
                                        const RTSPlayer* inOwner, bool inDeduplicate);
/// Clears the list; the units within the circle.
uint32_t KDCollectUnitsInCircle(const GE2DPoint& inCentre, float inRadius, std::vector<KDUnit*>& ioUnits);
/// Clears the list; every unit of the square around the point's tile.
uint32_t KDCollectUnitsInSquare(float inX, float inY, float inHalfSize, std::vector<KDUnit*>& ioUnits);

// The target search's candidate gathering.
/// Whether the unit may be offered to the search at all.
bool KDIsTargetCandidate(const KDTargetSearchScreen& inScreen, const KDUnit& inUnit);
/// Near cells, then far cells, each group shuffled by the synchronized
/// value; accepted units are appended. Stops when the screen is done.
uint32_t KDGatherTargetCandidates(const U2DPoint& inCentre, const KDTileRect& inRect, std::vector<KDUnit*>& ioUnits,
                                  KDTargetSearchScreen& inScreen);
/// The same, with the near cells' units offered by increasing distance from
/// the point (not appended).
uint32_t KDGatherTargetCandidatesByDistance(const GE2DPoint& inPoint, const U2DPoint& inCentre, const KDTileRect& inRect,
                                            std::vector<KDUnit*>& ioUnits, KDTargetSearchScreen& inScreen);
