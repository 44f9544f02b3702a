// The state every tile A* machine shares, and the face through which the
// path manager and the goals see a machine without knowing its storage and
// goal classes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/u/U2DPoint.h"
#include "engine/um/UMTypes.h"

/// Which diagonal steps a tile search or flood may take. One setting serves
/// every caller; the byte values are those the callers store.
enum class KDAIAStarDiagonals : uint8_t {
  /// Edge-sharing steps only: floods of areas that must not leak across a
  /// corner (cliffs, map edge, forests, buildings, walls, gates, hills).
  kNone = 0,
  /// A diagonal is refused only when both tiles beside it are blocked: unit
  /// paths and the land and water floods.
  kCornerChecked = 1,
  /// Every open diagonal is taken, whatever lies beside it.
  kFree = 2,
};

class KDAIAStarMachineBase {
 public:
  explicit KDAIAStarMachineBase(int32_t inType) : mType(inType) {}
  virtual ~KDAIAStarMachineBase() = default;

  /// Releases every node, forgets the result, clears the in-progress flag
  /// and resets the goal.
  virtual void Reset() = 0;
  virtual int32_t GetTileCap() const = 0;
  /// Path lists run from the path's end to its start.
  virtual void GetPathPointsAndSearchedTiles(std::vector<UMVector3>& outPoints, std::vector<U2DPoint>& outSearched) = 0;
  virtual void GetPathPoints(std::vector<UMVector3>& outPoints) = 0;
  virtual void GetPathTiles(std::vector<U2DPoint>& outTiles) = 0;
  virtual void GetPathTilesAndSearchedTiles(std::vector<U2DPoint>& outTiles, std::vector<U2DPoint>& outSearched) = 0;
  virtual int32_t GetSearchLimit() const = 0;
  /// Starts a search (when none is in progress) and continues it within the
  /// search limit.
  virtual void Run() = 0;
  virtual void SetTileCap(int32_t inCap) = 0;
  virtual void SetDestinationPoint(const U2DPoint& inPoint) = 0;
  virtual void SetDestinationPoint(int32_t inX, int32_t inY) = 0;
  virtual void SetSearchLimit(int32_t inLimit) = 0;
  /// The next Run starts a new search; the nodes stay until then.
  virtual void AbandonSearch() { mInProgress = false; }
  virtual void SetStartPoint(const U2DPoint& inPoint) = 0;
  virtual void SetStartPoint(int32_t inX, int32_t inY) = 0;

  void SetDiagonalMoves(KDAIAStarDiagonals inDiagonals) { mDiagonals = inDiagonals; }
  KDAIAStarDiagonals GetDiagonalMoves() const { return mDiagonals; }
  bool AllowsDiagonalMoves() const { return mDiagonals != KDAIAStarDiagonals::kNone; }

  bool IsInProgress() const { return mInProgress; }
  int32_t GetType() const { return mType; }
  void SetType(int32_t inType) { mType = inType; }
  int32_t GetTotalRevolutions() const { return mTotalRevolutions; }
  int32_t GetSteps() const { return mSteps; }
  int32_t GetRevolutionsThisStep() const { return mRevolutionsThisStep; }
  /// The goal's destination, or the tile of a fallback result.
  const U2DPoint& GetDestinationCopy() const { return mDestination; }

 protected:
  U2DPoint mDestination;
  int32_t mType = 0;
  int32_t mTotalRevolutions = 0;     ///< nodes taken since the search started
  int32_t mSteps = 0;                ///< Run calls since the search started
  int32_t mRevolutionsThisStep = 0;  ///< nodes taken in this call after the first
  KDAIAStarDiagonals mDiagonals = KDAIAStarDiagonals::kNone;
  bool mInProgress = false;
};
