// A scenario area: a named place on the map that triggers, conditions,
// objects and effects name by its index in the scenario manager's area list.
// A rectangle of tiles, the continent of a reference tile or the towns over
// it, optionally combined with one other area of the list by a set operator.
// Runs on the simulation thread under the world lock; the editor changes it
// on the interface thread under the same lock.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/U2DPoint.h"
#include "engine/u/UWideString.h"

class FSBasicFile;
class KDTown;
class KDUnit;

/// A rectangle of map coordinates, in the engine rectangle's order: largest
/// y (top), smallest x (left), largest x (right), smallest y (bottom).
struct KDSMRectangle {
  float mTop = 0.0f;
  float mLeft = 0.0f;
  float mRight = 0.0f;
  float mBottom = 0.0f;
  /// Edges included.
  bool Contains(float inX, float inY) const {
    return inX >= mLeft && inX <= mRight && inY >= mBottom && inY <= mTop;
  }
};

/// The mean of the points (x/n and y/n summed in single precision from the
/// last point to the first, truncated); with inSnap, when the mean is not
/// itself listed, the listed point nearest to it (ties to the earlier point).
/// (0, 0) for an empty list.
U2DPoint KDComputeSnappedCentroid(const std::vector<U2DPoint>& inPoints, bool inSnap);

/// floor(v + 0.5) held to the int32 range; NaN gives 0.
int32_t KDSMRoundToInt(float inValue);

class KDSMArea {
 public:
  /// Tile-list time that makes the next use recompute, ms.
  static constexpr int32_t kRecompute = -3000;
  /// Game ms a computed tile list is used before it is computed again.
  static constexpr int32_t kTileListLifetime = 3000;
  /// The reference coordinate of the off-map area (and of units off the map).
  static constexpr int32_t kNoLocation = -10000;

  enum Kind : int32_t { kRectangle = 0, kContinent = 1, kTowns = 2 };
  enum Operator : int32_t { kNoOperator = 0, kUnion = 1, kIntersection = 2, kDifference = 3, kSymmetricDifference = 4 };

  KDSMArea() = default;
  KDSMArea(const UWideString& inName, int32_t inX, int32_t inY) : mName(inName), mReferenceX(inX), mReferenceY(inY) {}
  virtual ~KDSMArea() = default;

  // Virtual operations. The version pair is not used by the record.
  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  /// The linked area becomes its new index, 0 when the old one is not mapped.
  virtual void RemapIndices(const std::map<int32_t, int32_t>& inMap);
  /// inB = -1: entry inA was deleted; else entries inA and inB swapped.
  virtual void MoveIndex(int32_t inA, int32_t inB);
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  /// True for the areas the map analysis leaves out of the computer
  /// players' areas: the built-in ones and those that are no rectangle.
  virtual bool IsExcludedFromComputerAreas() const { return HasNegativeLocation() || mKind != kRectangle; }

  /// Every stored field but the caches.
  void CopyFrom(const KDSMArea& inOther);
  void SetRectangle(const KDSMRectangle& inRectangle);
  void SetReferenceTile(int32_t inX, int32_t inY);
  /// Links to the area at inIndex unless the chain from there leads back
  /// here (or into a loop of its own): then the link becomes 0.
  void SetLinkedArea(int32_t inIndex);
  bool IsLinkedTo(int32_t inIndex) const { return mOperator != kNoOperator && mLinkedArea == inIndex; }
  /// Built-in area 0.
  bool HasNoLocation() const { return mReferenceX == kNoLocation || mReferenceY == kNoLocation; }
  /// Built-in areas 0 and 1: no map place.
  bool HasNegativeLocation() const { return mReferenceX < 0 || mReferenceY < 0; }

  bool ContainsTile(const U2DPoint& inTile) const;
  /// The same for a map point; the rectangle compares the point itself.
  bool ContainsPoint(float inX, float inY) const;
  bool ContainsUnit(const KDUnit* inUnit) const;
  /// A copy of the covered tiles, recomputed when the cached list is older
  /// than kTileListLifetime of game clock.
  void GetTiles(std::vector<U2DPoint>& outTiles);
  void GetCenterTile(U2DPoint& outTile);

  // Saved
  UWideString mName;
  UWideString mDescription;
  int32_t mReferenceX = 0;  ///< reference tile
  int32_t mReferenceY = 0;
  KDSMRectangle mRectangle;
  int32_t mKind = kRectangle;
  int32_t mSerial = 0;
  int32_t mLinkedArea = 0;  ///< index in the manager's area list; 0 = none
  int32_t mOperator = kNoOperator;
  uint8_t mHasRectangle = 0;
  uint8_t mHasReferenceTile = 0;
  // Derived caches, never stored
  std::vector<U2DPoint> mTiles;
  U2DPoint mCenter{kNoLocation, kNoLocation};  ///< x = kNoLocation: not computed
  int32_t mLastTileTime = kRecompute;           ///< game ms of the last tile computation

 private:
  /// The areas a link walk passed, so that a loop read from a file ends.
  using Path = std::vector<const KDSMArea*>;
  /// The linked area when the link is active and not on the path.
  KDSMArea* ActiveLink(const Path& inPath) const;
  bool ContainsAt(float inX, float inY, Path& ioPath) const;
  bool OwnContainsAt(float inX, float inY) const;
  /// Kind 2: the towns whose outline holds the reference tile, players from
  /// the last down to 1 and each one's towns from the last to the first.
  std::vector<const KDTown*> CoveringTowns() const;
  void CollectTiles(Path& ioPath);
  void AppendOwnTiles();
};
