// Everything of a unit path goal that depends on the unit being moved: the
// tiles it must treat as blocked, the step costs with their crowding and
// clearance rules, the heuristic, and an optional modifier that replaces the
// step cost and the tile test.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/u/U2DPoint.h"
#include "engine/u/U2DRectangle.h"
#include "kadrel/ai/KDAIAStarNode.h"
#include "kadrel/ai/KDAIPathUnitQuery.h"

class KDAIAStarPathfindingGoalBase;

/// A policy attached to a unit path goal: replaces its step cost and tile
/// test. The path goal modifiers implement it.
class KDAIAStarTileModifier {
 public:
  virtual ~KDAIAStarTileModifier() = default;
  virtual int32_t GetStepCost(int32_t inFromX, int32_t inFromY, int32_t inToX, int32_t inToY) = 0;
  /// Only asked for tiles on the map. inFlag: 1 when the goal asks whether
  /// the target (or a result) may be stood on.
  virtual bool IsTilePassable(int32_t inX, int32_t inY, bool inFlag) = 0;
  /// The heuristic mode the goal adopts with the modifier.
  virtual int32_t GetHeuristicMode() const { return 0; }
  /// The goal the modifier serves (null when it is released).
  virtual void SetGoal(KDAIAStarPathfindingGoalBase* inGoal) { (void)inGoal; }
  virtual void OnUnitSet(KDAIPathUnitQuery* inUnit) { (void)inUnit; }
  /// The bounded goal shows every node it tests for arrival.
  virtual void OnNodeTested(const KDAIAStarNode& inNode) { (void)inNode; }
};

/// Heuristic modes: Manhattan × 10; squared distance × factor; rounded
/// distance × factor.
enum : int32_t { kkdaiHeuristicManhattan = 0, kkdaiHeuristicSquared = 1, kkdaiHeuristicDistance = 2 };

class KDAIAStarPathfindingGoalBase {
 public:
  static constexpr int32_t kStraightCost = 10;
  static constexpr int32_t kDiagonalCost = 14;
  static constexpr int32_t kDefaultHeuristicFactor = 10;
  static constexpr int32_t kFineHeuristicFactor = 15;

  virtual ~KDAIAStarPathfindingGoalBase() = default;

  virtual void ReleaseModifier() { mModifier.reset(); }
  /// Before a search: a naval unit's own tiles, then PrepareAndMarkBlocked.
  virtual void Prepare();
  /// Keeps the modifier, tells it the goal and adopts its heuristic mode.
  virtual void SetModifier(std::shared_ptr<KDAIAStarTileModifier> inModifier);
  /// PrepareSearch, then the blocked tiles marked impassable in the storage.
  virtual void PrepareAndMarkBlocked() = 0;
  /// With a unit: its blocked tiles, the naval exits rule, and the weights
  /// and heuristic for this search.
  virtual void PrepareSearch(const U2DPoint& inStart, const U2DPoint& inTarget);

  /// Nothing when the unit is already set; otherwise takes the unit and its
  /// attack, heuristic and naval-rule settings.
  void SetUnit(std::shared_ptr<KDAIPathUnitQuery> inUnit);
  KDAIPathUnitQuery* GetUnit() const { return mUnit.get(); }
  KDAIAStarTileModifier* GetModifier() const { return mModifier.get(); }
  /// Back to the state of a new goal (the goal-base part is the goal's).
  void ClearPathfinding();

  /// The cost of one step without a modifier.
  int32_t ComputeDefaultStepCost(int32_t inFromX, int32_t inFromY, int32_t inToX, int32_t inToY,
                                 const U2DPoint& inTarget, int32_t inMapSize) const;
  /// The estimate from a tile to the target by the heuristic mode.
  uint32_t ComputeEstimate(int32_t inX, int32_t inY, int32_t inTargetX, int32_t inTargetY) const;

  // Set by the path requests and read by the modifiers.
  std::vector<U2DPoint> mBlockedTiles;  ///< marked impassable before each search
  std::vector<U2DPoint> mOwnTiles;      ///< the tiles the unit covers
  U2DRectangle mTargetRectangle;
  U2DRectangle mStartRectangle;
  U2DRectangle mAttackRectangle;
  U2DPoint mRequestedTarget;
  float mOffsetX = 0.0f;  ///< added to every point of the 3-D path output
  float mOffsetY = 0.0f;
  int32_t mIgnoredUnitId = -1;
  int32_t mDiagonalStepCost = kDiagonalCost;
  int32_t mStraightStepCost = kStraightCost;
  int32_t mHeuristicFactor = kDefaultHeuristicFactor;
  int32_t mHeuristicMode = kkdaiHeuristicManhattan;
  uint16_t mUnitRegionId = 0;
  bool mNearTarget = false;
  bool mNavalRules = false;
  bool mNearAttack = false;

 protected:
  /// The default tile test through the unit (every tile passes without one).
  bool DefaultTileTest(int32_t inX, int32_t inY) const;

  std::shared_ptr<KDAIPathUnitQuery> mUnit;
  std::shared_ptr<KDAIAStarTileModifier> mModifier;
  KDAIPathUnitProfile mProfile;  ///< the unit's values, read when it is set and at each search

 private:
  void ChooseWeights(const U2DPoint* inStart, const U2DPoint* inTarget);
};
