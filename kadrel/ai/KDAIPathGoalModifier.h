// Tile path goal modifiers: small reference-counted policies that a caller
// attaches to a unit path goal to replace its step cost and tile test, for
// ships keeping room around other ships, searches that head for the nearest
// tile in attack range, walls that do not block, road laying and the
// computer player's wall paths.
#pragma once

#include <cstdint>

#include "engine/u/UReferenceCounter.h"
#include "kadrel/ai/KDAIAStarNode.h"

class KDAIAStarPathfindingGoalBase;
class KDAIPathUnitQuery;
class KDComplexUnit;
class KDUnitClass;
class RTSTile;

class KDAIPathGoalModifierBase : public UReferenceCounter {
 public:
  ~KDAIPathGoalModifierBase() override = default;

  /// The base costs every step 1.
  virtual int32_t GetStepCost(int32_t inFromX, int32_t inFromY, int32_t inToX, int32_t inToY);
  /// Asked only for tiles on the map; inTile may be null when the goal's map
  /// has no tile objects. The base answers the flag.
  virtual bool IsTilePassable(const RTSTile* inTile, int32_t inX, int32_t inY, bool inFlag);
  /// The goal took a unit (null when it let its unit go).
  virtual void OnUnitSet(KDAIPathUnitQuery* inUnit);

  /// Set by the goal's SetModifier (null when the goal lets it go).
  void SetGoal(KDAIAStarPathfindingGoalBase* inGoal) { mGoal = inGoal; }
  KDAIAStarPathfindingGoalBase* GetGoal() const { return mGoal; }
  /// The heuristic mode the goal adopts with the modifier.
  int32_t GetHeuristicMode() const { return mHeuristicMode; }

 protected:
  /// The goal's unit, null without a goal or a unit.
  KDAIPathUnitQuery* GetUnit() const;
  /// Not edge, terrain allowed for the unit, every object passable.
  bool IsTileOpenForUnit(int32_t inX, int32_t inY) const;
  /// The water rule of ships: weighted tiles by the unit's water restriction.
  bool PassesWaterRule(int32_t inX, int32_t inY) const;

  KDAIAStarPathfindingGoalBase* mGoal = nullptr;  ///< not referenced: the goal holds the modifier
  int32_t mHeuristicMode = 0;
};

/// Ships: other standing ships of the same submersion class on and around
/// a tile make it dearer, weighted tiles cost their weight, and a ship that
/// keeps clearance avoids leaving open water.
class KDAIPathGoalModifierSea : public KDAIPathGoalModifierBase {
 public:
  int32_t GetStepCost(int32_t inFromX, int32_t inFromY, int32_t inToX, int32_t inToY) override;
  bool IsTilePassable(const RTSTile* inTile, int32_t inX, int32_t inY, bool inFlag) override;
  void OnUnitSet(KDAIPathUnitQuery* inUnit) override;

  int32_t GetCrowdRadius() const { return mCrowdRadius; }

  /// The sea step cost; inCrowdScan false skips the scan for ships around
  /// the destination.
  static int32_t ComputeSeaStepCost(const KDAIAStarPathfindingGoalBase& inGoal, int32_t inCrowdRadius, bool inCrowdScan,
                                    int32_t inFromX, int32_t inFromY, int32_t inToX, int32_t inToY);
  /// 2 for ships that keep wide room, 1 otherwise.
  static int32_t ChooseCrowdRadius(const KDAIAStarPathfindingGoalBase& inGoal);

 protected:
  int32_t mCrowdRadius = 1;
};

/// Modifiers of the bounded goal: they also see every node the goal tests
/// for arrival.
class KDAIBoundedPathGoalModifierBase : public KDAIPathGoalModifierBase {
 public:
  enum Kind : int32_t { kWallPather = 0, kSea = 1, kEnemyAttackable = 2, kWallsDoNotBlock = 4, kRoadBuilding = 5 };

  /// The answer is not used by the goal.
  virtual bool OnNodeTested(const KDAIAStarNode* inNode);
  virtual void OnBoundedHook() {}

  /// Set by the bounded goal's SetModifier (null when it lets it go).
  void SetBoundedGoal(KDAIAStarPathfindingGoalBase* inGoal) { mBoundedGoal = inGoal; }
  KDAIAStarPathfindingGoalBase* GetBoundedGoal() const { return mBoundedGoal; }
  int32_t GetKind() const { return mKind; }

 protected:
  explicit KDAIBoundedPathGoalModifierBase(int32_t inKind) : mKind(inKind) {}

  KDAIAStarPathfindingGoalBase* mBoundedGoal = nullptr;
  int32_t mKind;
};

/// The sea modifier of bounded searches: the scan for ships around a tile
/// is skipped when the search only looks for a tile near its target.
class KDAIBPGModifierSea : public KDAIBoundedPathGoalModifierBase {
 public:
  /// The goal the modifier is made for may be null; SetModifier tells it
  /// its goal in any case.
  explicit KDAIBPGModifierSea(KDAIAStarPathfindingGoalBase* inGoal = nullptr);

  int32_t GetStepCost(int32_t inFromX, int32_t inFromY, int32_t inToX, int32_t inToY) override;
  bool IsTilePassable(const RTSTile* inTile, int32_t inX, int32_t inY, bool inFlag) override;
  void OnUnitSet(KDAIPathUnitQuery* inUnit) override;

  int32_t GetCrowdRadius() const { return mCrowdRadius; }

 private:
  int32_t mCrowdRadius = 1;
};

/// A search for the first tile from which the attacked unit is in range:
/// when a tested node is in range of the requested target, the search's
/// target moves to that node.
class KDAIBPGModifierEnemyIsAttackableByUnit : public KDAIBoundedPathGoalModifierBase {
 public:
  /// Both units may be null; a reference is held on each given one. The
  /// range is the attacker's attack range in tiles.
  KDAIBPGModifierEnemyIsAttackableByUnit(KDComplexUnit* inAttacker, KDComplexUnit* inAttacked, float inAttackRange);
  ~KDAIBPGModifierEnemyIsAttackableByUnit() override;
  KDAIBPGModifierEnemyIsAttackableByUnit(const KDAIBPGModifierEnemyIsAttackableByUnit&) = delete;
  KDAIBPGModifierEnemyIsAttackableByUnit& operator=(const KDAIBPGModifierEnemyIsAttackableByUnit&) = delete;

  int32_t GetStepCost(int32_t inFromX, int32_t inFromY, int32_t inToX, int32_t inToY) override;
  bool IsTilePassable(const RTSTile* inTile, int32_t inX, int32_t inY, bool inFlag) override;
  bool OnNodeTested(const KDAIAStarNode* inNode) override;

  float GetAttackRangeSquared() const { return mAttackRangeSquared; }

 private:
  KDComplexUnit* mAttacker;  ///< referenced
  KDComplexUnit* mAttacked;  ///< referenced
  float mAttackRangeSquared;
};

/// Walls stand in no one's way: a search for a path through them.
class KDAIBPGModifierWallsDoNotBlock : public KDAIBoundedPathGoalModifierBase {
 public:
  KDAIBPGModifierWallsDoNotBlock() : KDAIBoundedPathGoalModifierBase(kWallsDoNotBlock) {}
  int32_t GetStepCost(int32_t inFromX, int32_t inFromY, int32_t inToX, int32_t inToY) override;
  bool IsTilePassable(const RTSTile* inTile, int32_t inX, int32_t inY, bool inFlag) override;
};

/// Road laying: existing road is cheap, climbing is dear, and the road
/// class's terrain decides where a road may go.
class KDAIPathGoalBuildRoadway : public KDAIBoundedPathGoalModifierBase {
 public:
  /// Holds a reference on the class (may be null: no tile takes a road).
  explicit KDAIPathGoalBuildRoadway(KDUnitClass* inRoadClass);
  ~KDAIPathGoalBuildRoadway() override;
  KDAIPathGoalBuildRoadway(const KDAIPathGoalBuildRoadway&) = delete;
  KDAIPathGoalBuildRoadway& operator=(const KDAIPathGoalBuildRoadway&) = delete;

  int32_t GetStepCost(int32_t inFromX, int32_t inFromY, int32_t inToX, int32_t inToY) override;
  bool IsTilePassable(const RTSTile* inTile, int32_t inX, int32_t inY, bool inFlag) override;

 private:
  KDUnitClass* mRoadClass;  ///< referenced
};

/// The computer player's wall paths: shallow water always passes, and
/// ground objects stand in no one's way.
class KDAIGPGModifierComputerPlayerWallPather : public KDAIBoundedPathGoalModifierBase {
 public:
  KDAIGPGModifierComputerPlayerWallPather() : KDAIBoundedPathGoalModifierBase(kWallPather) {}
  int32_t GetStepCost(int32_t inFromX, int32_t inFromY, int32_t inToX, int32_t inToY) override;
  bool IsTilePassable(const RTSTile* inTile, int32_t inX, int32_t inY, bool inFlag) override;
};
