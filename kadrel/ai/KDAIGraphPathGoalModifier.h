// Graph path goal modifiers: reference-counted policies that a caller
// attaches to a route goal over path sub-sectors to replace its step cost
// and its neighbour test: routes that avoid enemy influence, the computer
// player's land, sea, helicopter and airplane attack routes, and its wall
// planning.
#pragma once

#include <array>
#include <cstdint>

#include "engine/u/UReferenceCounter.h"
#include "kadrel/ai/KDAIAStarNode.h"

template <class SubSector>
class KDAIAStarPathGraphGoalOf;
class KDCPAttackSubGroup;
class KDAIPathSubSector;
class KDInfluenceTable;

/// The base for any sub-sector class; the game's modifiers use
/// KDAIGraphPathGoalModifierBase.
template <class SubSector>
class KDAIGraphPathGoalModifierBaseOf : public UReferenceCounter {
 public:
  using Goal = KDAIAStarPathGraphGoalOf<SubSector>;

  ~KDAIGraphPathGoalModifierBaseOf() override = default;

  /// The base costs every step 1.
  virtual int32_t GetStepCost(const KDAIAStarGraphNode& inNode, const SubSector& inNeighbour) {
    (void)inNode;
    (void)inNeighbour;
    return 1;
  }
  /// The base accepts every given neighbour.
  virtual bool AcceptNeighbour(const SubSector* inNeighbour, const SubSector* inFrom) {
    (void)inFrom;
    return inNeighbour != nullptr;
  }

  /// Set by the goal's SetModifier (null when the goal lets it go).
  void SetGoal(Goal* inGoal) { mGoal = inGoal; }
  Goal* GetGoal() const { return mGoal; }

 protected:
  Goal* mGoal = nullptr;  ///< not referenced: the goal holds the modifier
};

using KDAIGraphPathGoalModifierBase = KDAIGraphPathGoalModifierBaseOf<KDAIPathSubSector>;

/// Modifiers that weigh terrain kinds, walls, gates and the players'
/// influence, for one player against an enemy player.
class KDAIGPGModiferUseInfluenceCostsBase : public KDAIGraphPathGoalModifierBase {
 public:
  static constexpr int32_t kWeightCount = 15;
  /// The weights read here; the others are the caller's.
  enum Weight : int32_t {
    kForestWeight = 0,
    kWaterWeight = 1,
    kGateWeight = 2,
    kWallWeight = 3,
    kInfluenceWeight = 4,
    kCliffWeight = 5,
  };

  /// inWeights: kWeightCount floats copied, or null for all 0. Players are
  /// indexes, −1 for none.
  KDAIGPGModiferUseInfluenceCostsBase(const float* inWeights, int32_t inPlayer, int32_t inEnemyPlayer);

  /// The influence in the cell of the neighbour's key tile: with
  /// inHostileOnly 1 + the summed influence of the players hostile to this
  /// modifier's player (player 0 included); otherwise 1 + the enemy
  /// player's value. 1 when the cell does not exist or there is no table.
  virtual int32_t GetInfluenceCost(const KDAIAStarGraphNode& inNode, const KDAIPathSubSector& inNeighbour,
                                   bool inHostileOnly);

  /// The influence table read instead of the world's (not owned).
  void SetInfluenceTable(const KDInfluenceTable* inTable) { mInfluenceTable = inTable; }
  /// The table given, else the world's; null: no influence anywhere.
  const KDInfluenceTable* GetInfluenceTable() const;
  float GetWeight(int32_t inIndex) const { return mWeights[static_cast<size_t>(inIndex)]; }
  int32_t GetPlayer() const { return mPlayer; }
  int32_t GetEnemyPlayer() const { return mEnemyPlayer; }

 protected:
  /// 1 within one path sector (when inSameSectorIsOne), 10 to a sector in
  /// the same row or column, 14 otherwise.
  static int32_t SectorDistance(const KDAIPathSubSector& inFrom, const KDAIPathSubSector& inTo, bool inSameSectorIsOne);
  /// The goal's passable kinds decide; a gate the kinds refuse passes when
  /// it lets the player through; border links with a from-node.
  bool AcceptByKinds(const KDAIPathSubSector* inNeighbour, const KDAIPathSubSector* inFrom);
  /// Whether a gate sub-sector refused by the kinds lets the player through.
  virtual bool IsGateOpen(const KDAIPathSubSector& inGate);
  /// 10 or 14, then the influence cost (not hostile-only) times the
  /// influence weight, rounded up; at least 1.
  int32_t GetWeightedInfluenceStepCost(const KDAIAStarGraphNode& inNode, const KDAIPathSubSector& inNeighbour);
  /// Whether player inPlayer treats inOther as hostile (false without the player).
  static bool IsHostile(int32_t inPlayer, int32_t inOther);

  std::array<float, kWeightCount> mWeights{};
  int32_t mPlayer;
  int32_t mEnemyPlayer;
  const KDInfluenceTable* mInfluenceTable = nullptr;
};

/// Routes around enemy strength: a step into a sub-sector with hostile
/// influence in or beside its cell costs 350 more.
class KDAIGPModifierEnemyAvoidance : public KDAIGPGModiferUseInfluenceCostsBase {
 public:
  static constexpr int32_t kEnemyPenalty = 350;

  explicit KDAIGPModifierEnemyAvoidance(int32_t inPlayer);
  int32_t GetStepCost(const KDAIAStarGraphNode& inNode, const KDAIPathSubSector& inNeighbour) override;
  bool AcceptNeighbour(const KDAIPathSubSector* inNeighbour, const KDAIPathSubSector* inFrom) override;
};

/// A land attack route: enemy walls and gates are crossed at a price, the
/// player's own and friendly walls not at all; water, cliffs, forests and
/// detours through other continents cost by the weights.
class KDAIGPGModifierLandAttackSubGroupRoutePlanner : public KDAIGPGModiferUseInfluenceCostsBase {
 public:
  static constexpr int32_t kEnemyWallCost = 750;
  static constexpr int32_t kFriendlyWallCost = 3750;
  static constexpr int32_t kGateCost = 800;
  static constexpr uint32_t kSmallContinentTiles = 13;

  /// The subgroup's player and enemy player (−1 none), the home and
  /// destination continents, whether continents are ignored, the weights.
  KDAIGPGModifierLandAttackSubGroupRoutePlanner(int32_t inPlayer, int32_t inEnemyPlayer, uint16_t inHomeContinent,
                                                uint16_t inDestinationContinent, bool inIgnoreContinents,
                                                const float* inWeights);
  /// For a subgroup: its player and its task player (−1 none).
  KDAIGPGModifierLandAttackSubGroupRoutePlanner(const KDCPAttackSubGroup& inSubGroup, uint16_t inHomeContinent,
                                                uint16_t inDestinationContinent, bool inIgnoreContinents,
                                                const float* inWeights);
  int32_t GetStepCost(const KDAIAStarGraphNode& inNode, const KDAIPathSubSector& inNeighbour) override;
  bool AcceptNeighbour(const KDAIPathSubSector* inNeighbour, const KDAIPathSubSector* inFrom) override;

  /// 750 for a wall of no one, of player 0 or of a hostile player; 3750 for
  /// the player's own and friendly walls.
  int32_t GetWallCost(int32_t inOwner) const;
  bool MayBreakWalls() const { return mMayBreakWalls; }

 protected:
  /// ⌈weight × cost⌉, the cost itself for a weight of exactly 1.
  static int32_t Scale(int32_t inCost, float inWeight);
  /// The wall or gate a border link between the two crosses, 0 for none.
  int32_t GetBorderLinkCost(const KDAIPathSubSector& inNeighbour, const KDAIPathSubSector& inFrom) const;

  uint16_t mHomeContinent;
  uint16_t mDestinationContinent;
  bool mIgnoreContinents;
  bool mMayBreakWalls = true;
};

/// The land planner that only keeps away from walls: a wall sub-sector
/// doubles a step, and a border link with a wall at one end and a wall or
/// an impassable kind at the other doubles it once more.
class KDAIGPGModifierLandWallAvoider : public KDAIGPGModifierLandAttackSubGroupRoutePlanner {
 public:
  KDAIGPGModifierLandWallAvoider(int32_t inPlayer, int32_t inEnemyPlayer, const float* inWeights)
      : KDAIGPGModifierLandAttackSubGroupRoutePlanner(inPlayer, inEnemyPlayer, 0, 0, false, inWeights) {}
  /// Built as the subgroup's land planner without continents.
  KDAIGPGModifierLandWallAvoider(const KDCPAttackSubGroup& inSubGroup, const float* inWeights)
      : KDAIGPGModifierLandAttackSubGroupRoutePlanner(inSubGroup, 0, 0, false, inWeights) {}
  int32_t GetStepCost(const KDAIAStarGraphNode& inNode, const KDAIPathSubSector& inNeighbour) override;
};

/// The computer player's wall planning: gates count by their own state.
class KDAIGPGModifierComputerPlayerWallPlanner : public KDAIGPGModiferUseInfluenceCostsBase {
 public:
  KDAIGPGModifierComputerPlayerWallPlanner(int32_t inPlayer, int32_t inEnemyPlayer);
  int32_t GetStepCost(const KDAIAStarGraphNode& inNode, const KDAIPathSubSector& inNeighbour) override;
  bool AcceptNeighbour(const KDAIPathSubSector* inNeighbour, const KDAIPathSubSector* inFrom) override;
  /// Scanning the tiles from the last: a tile without a standing gate opens
  /// the way; so does a gate of the player or of a player not hostile to
  /// it that is neither locked nor closed.
  virtual bool IsGateOpenFor(const KDAIPathSubSector& inSubSector, int32_t inPlayer);

 protected:
  bool IsGateOpen(const KDAIPathSubSector& inGate) override { return IsGateOpenFor(inGate, mPlayer); }
};

/// Sea attack routes: distance and the enemy's influence by its weight.
class KDAIGPGModifierSeaRoutePlanner : public KDAIGPGModiferUseInfluenceCostsBase {
 public:
  /// The player, the sea subgroup's enemy player (−1 none) and the weights.
  KDAIGPGModifierSeaRoutePlanner(int32_t inPlayer, int32_t inEnemyPlayer, const float* inWeights)
      : KDAIGPGModiferUseInfluenceCostsBase(inWeights, inPlayer, inEnemyPlayer) {}
  /// The player index, the sea subgroup (its task player is the enemy) and
  /// the weights.
  KDAIGPGModifierSeaRoutePlanner(int32_t inPlayer, const KDCPAttackSubGroup& inSubGroup, const float* inWeights);
  int32_t GetStepCost(const KDAIAStarGraphNode& inNode, const KDAIPathSubSector& inNeighbour) override;
  bool AcceptNeighbour(const KDAIPathSubSector* inNeighbour, const KDAIPathSubSector* inFrom) override;
};

/// Helicopter attack routes cost as sea routes do.
class KDAIGPGModifierHelicopterAttackSubGroupRoutePlanner : public KDAIGPGModiferUseInfluenceCostsBase {
 public:
  KDAIGPGModifierHelicopterAttackSubGroupRoutePlanner(int32_t inPlayer, int32_t inEnemyPlayer, const float* inWeights)
      : KDAIGPGModiferUseInfluenceCostsBase(inWeights, inPlayer, inEnemyPlayer) {}
  KDAIGPGModifierHelicopterAttackSubGroupRoutePlanner(const KDCPAttackSubGroup& inSubGroup, const float* inWeights);
  int32_t GetStepCost(const KDAIAStarGraphNode& inNode, const KDAIPathSubSector& inNeighbour) override;
  bool AcceptNeighbour(const KDAIPathSubSector* inNeighbour, const KDAIPathSubSector* inFrom) override;
};

/// Airplane attack routes cost as sea routes do.
class KDAIGPGModifierAirplaneAttackSubGroupRoutePlanner : public KDAIGPGModiferUseInfluenceCostsBase {
 public:
  KDAIGPGModifierAirplaneAttackSubGroupRoutePlanner(int32_t inPlayer, int32_t inEnemyPlayer, const float* inWeights)
      : KDAIGPGModiferUseInfluenceCostsBase(inWeights, inPlayer, inEnemyPlayer) {}
  KDAIGPGModifierAirplaneAttackSubGroupRoutePlanner(const KDCPAttackSubGroup& inSubGroup, const float* inWeights);
  int32_t GetStepCost(const KDAIAStarGraphNode& inNode, const KDAIPathSubSector& inNeighbour) override;
  bool AcceptNeighbour(const KDAIPathSubSector* inNeighbour, const KDAIPathSubSector* inFrom) override;
};
