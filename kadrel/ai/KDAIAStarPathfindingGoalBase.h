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
#include "kadrel/ai/KDAIPathGoalModifier.h"
#include "kadrel/ai/KDAIPathUnitQuery.h"

/// Heuristic modes: Manhattan × 10; squared distance × factor; rounded
/// distance × factor.
enum : int32_t { kkdaiHeuristicManhattan = 0, kkdaiHeuristicSquared = 1, kkdaiHeuristicDistance = 2 };

class KDAIAStarPathfindingGoalBase {
 public:
  static constexpr int32_t kStraightCost = 10;
  static constexpr int32_t kDiagonalCost = 14;
  static constexpr int32_t kDefaultHeuristicFactor = 10;
  static constexpr int32_t kFineHeuristicFactor = 15;

  KDAIAStarPathfindingGoalBase() = default;
  /// Gives back the modifier's reference.
  virtual ~KDAIAStarPathfindingGoalBase();
  KDAIAStarPathfindingGoalBase(const KDAIAStarPathfindingGoalBase&) = delete;
  KDAIAStarPathfindingGoalBase& operator=(const KDAIAStarPathfindingGoalBase&) = delete;

  /// Tells the modifier it has no goal any more and gives back its reference.
  virtual void ReleaseModifier();
  /// Before a search: a naval unit's own tiles, then PrepareAndMarkBlocked.
  virtual void Prepare();
  /// Releases the old modifier, keeps the new one (may be null) with a
  /// reference, tells it the goal and adopts its heuristic mode.
  virtual void SetModifier(KDAIPathGoalModifierBase* inModifier);
  /// PrepareSearch, then the blocked tiles marked impassable in the storage.
  virtual void PrepareAndMarkBlocked() = 0;
  /// With a unit: its blocked tiles, the naval exits rule, and the weights
  /// and heuristic for this search.
  virtual void PrepareSearch(const U2DPoint& inStart, const U2DPoint& inTarget);
  /// The search heads for another tile from now on (the requested target
  /// moves with it).
  virtual void RetargetSearch(const U2DPoint& inTarget) = 0;
  /// The search's current target.
  virtual U2DPoint GetSearchTarget() const = 0;

  /// Nothing when the unit is already set; otherwise takes the unit and its
  /// attack, heuristic and naval-rule settings.
  void SetUnit(std::shared_ptr<KDAIPathUnitQuery> inUnit);
  KDAIPathUnitQuery* GetUnit() const { return mUnit.get(); }
  KDAIPathGoalModifierBase* GetModifier() const { return mModifier; }
  /// The unit's values as read at the last unit change or search start.
  const KDAIPathUnitProfile& GetProfile() const { return mProfile; }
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
  KDAIPathGoalModifierBase* mModifier = nullptr;  ///< referenced
  KDAIPathUnitProfile mProfile;  ///< the unit's values, read when it is set and at each search
  /// Scratch list of a tile's occupants for the step cost; holds nothing
  /// between calls.
  mutable std::vector<KDAIPathOccupant> mOccupantScratch;

 private:
  void ChooseWeights(const U2DPoint* inStart, const U2DPoint* inTarget);
};
