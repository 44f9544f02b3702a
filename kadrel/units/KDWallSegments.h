// Walls laid between two map points as chains of one-tile pieces that climb
// slopes with ramps and join their neighbours. Simulation thread under the
// world lock (the ghost previews under the read lock).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"

class KDPlayer;
class KDUnit;
class KDUnitClass;

/// One wall piece.
struct KDWallSegment {
  float mX = 0, mY = 0, mZ = 0;  ///< tile centre and height
  float mHeading = 0;            ///< radians
  /// 0 end or corner, 1 straight along an axis, 5 straight along a diagonal;
  /// a ramp adds 1, 2 or 3.
  int32_t mPieceType = 0;
  /// Eight 2-bit fields, one per neighbour direction (KDWallConnectionShift):
  /// 2 the neighbour stands higher, 1 level or one height step lower, 3 two
  /// steps or more lower, 0 no connection.
  uint32_t mConnectionMask = 0;
};

/// Height steps of wall pieces.
inline constexpr float kkdWallHeightBase = 0.408248f;
inline constexpr float kkdWallHeightStep = 0.288675f;

/// The step index of a height, and the ground height at a point snapped to
/// the wall height lattice.
int32_t KDGetWallHeightStep(float inZ);
float KDGetSnappedGroundHeight(float inX, float inY);
/// The bit shift of the connection field toward direction (dx, dy).
uint32_t KDWallConnectionShift(int32_t inDX, int32_t inDY);

/// One leg of a wall: a unit direction and the number of tiles to run.
struct KDWallLeg {
  int32_t mDX = 0, mDY = 0;
  int32_t mRun = 0;
};
/// The leg from the current tile toward the end that keeps the wall nearest
/// the straight line from start to end.
KDWallLeg KDChooseWallLeg(const U2DPoint& inCurrent, const U2DPoint& inEnd, const U2DPoint& inStart);

/// The pieces of a wall from start to end, in order. With inPlaceableOnly
/// pieces connect only toward tiles where a piece may be placed.
void KDComputeWallSegments(const GE2DPoint& inStart, const GE2DPoint& inEnd, const KDPlayer* inPlayer,
                           const KDUnitClass* inWallClass, uint32_t inPlacementFlags, bool inPlaceableOnly,
                           std::vector<KDWallSegment>& outSegments);
/// The names the random-map walls and the wall ghosts know the same
/// function by.
inline constexpr auto& KDLayOutWallSegments = KDComputeWallSegments;
inline constexpr auto& KDPlanWallPieces = KDComputeWallSegments;

/// Creates the player's wall pieces along the wall from start to end. Where
/// the player's own wall piece stands, the wall joins that piece instead
/// (its connections gain the new ones); a tile that takes no piece is
/// skipped. Created pieces are appended to outUnits.
void KDBuildWallSegments(const GE2DPoint& inStart, const GE2DPoint& inEnd, KDUnitClass* inWallClass,
                         KDPlayer* inPlayer, bool inCheckCost, uint32_t inPlacementFlags, bool inPlaySound,
                         bool inAsConstructionSite, std::vector<KDUnit*>& outUnits);
