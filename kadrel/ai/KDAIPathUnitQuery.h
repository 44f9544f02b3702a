// What the unit path goals ask about the unit being moved and the tiles
// around it. The units layer implements it over the unit, its class, the map
// and the map-analysis hub; the goals never see those classes. Tile
// questions are asked only for tiles on the map.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/u/U2DPoint.h"

/// One other unit standing on a tile, as the crowding rule sees it.
struct KDAIPathOccupant {
  int32_t mUnitId = -1;
  float mClassSize = 0.0f;           ///< its class's scaled size
  float mRadius = 0.0f;
  bool mBlockingClass = false;       ///< its class is marked as blocking
  bool mHidden = false;
  bool mInOtherGroup = false;        ///< in no group, or in another group than the moving unit
  bool mIdle = false;                ///< current action Idle (5000)
  bool mEngaged = false;             ///< busy with an attack (see the goals' crowding rule)
  bool mStill = false;               ///< speed 0
  // Read by the sea modifiers.
  bool mNaval = false;               ///< its class has the naval flag
  bool mSameSubmersion = false;      ///< its class's submersion flag equals the moving unit's
  bool mGroupExempt = false;         ///< class kind 21 sub-kind 2: never counts as one of the group
};

/// How the objects on a tile are judged by a tile test.
enum class KDAITileObjectRule : int32_t {
  kPassable,          ///< every object passable for the unit
  kWallsPass,         ///< objects with the walls ability pass as well
  kGroundObjectsPass, ///< objects whose class is a ground object pass as well
  kRoad,              ///< passable, and neither a ground object nor of ability bit 53
};

/// The moving unit's values that the goals read once per search.
struct KDAIPathUnitProfile {
  float mRadius = 0.0f;
  float mClassSize = 0.0f;            ///< its class's scaled size
  uint32_t mClassCapabilities = 0;    ///< its class's capability word
  bool mNoCrowding = false;           ///< other units never add crowding costs
  int32_t mClearanceDistance = 0;     ///< 0: no clearance rule
  bool mOwnClassSkipsClearance = false;  ///< bit 14 of its own class record's capability word
  bool mNaval = false;                ///< class flag bit 2
  bool mNavalRules = false;           ///< the sea modifiers' crowd rules apply
  /// Owner neither player 0 nor a computer player, a primary current goal
  /// that is not exploring, not a building, and a simulation faster than 22
  /// ticks a second: the finer heuristic may be chosen.
  bool mMayUseFineHeuristic = false;
  uint16_t mRegionId = 0;             ///< the map-analysis region of its tile
  /// Its current goal attacks a unit: where that unit is, how far it is
  /// (squared tiles) and its id.
  bool mAttacksUnit = false;
  U2DPoint mAttackTarget;
  float mAttackDistanceSquared = 0.0f;
  int32_t mAttackTargetId = -1;
  // Read by the path goal modifiers.
  int32_t mWaterRestriction = 0;      ///< 2: weighted tiles only when positive; 3: only tiles of weight 0
  int32_t mGroupMemberCount = 0;      ///< members of its group, 0 when in none
  /// Owner and the owner's record of its class at epoch 9 or later, and not
  /// a gatherer of a computer player: ships keep two tiles of room.
  bool mWideShipCrowding = false;
};

class KDAIPathUnitQuery {
 public:
  virtual ~KDAIPathUnitQuery() = default;

  virtual KDAIPathUnitProfile GetProfile() const = 0;
  /// The default tile test: not an edge tile, terrain allowed for the
  /// unit's class, every object on it passable for the unit.
  virtual bool IsTilePassable(int32_t inX, int32_t inY) const = 0;
  /// The other game units on a tile, in the tile's list order.
  virtual void GetOccupants(int32_t inX, int32_t inY, std::vector<KDAIPathOccupant>& outOccupants) const = 0;
  /// A tile the clearance rule accepts: tile weight 0, terrain allowed for
  /// the unit's class, and the unit's region id.
  virtual bool IsClearTile(int32_t inX, int32_t inY) const = 0;
  /// The shared standing test of the unit functions.
  virtual bool CanStandOnTile(int32_t inX, int32_t inY) const = 0;
  /// The unit's own list of tiles to avoid.
  virtual void GetBlockedTiles(std::vector<U2DPoint>& outTiles) const = 0;
  /// The tiles the unit covers (naval classes read them before a search).
  virtual void GetCoveredTiles(std::vector<U2DPoint>& outTiles) const = 0;
  /// The tiles covered by the ships of the unit's neighbourhood that may
  /// wall it in: standing naval units of its submersion class, not its own
  /// group, at least its size or holding still.
  virtual void GetNavalBlockingTiles(std::vector<U2DPoint>& outTiles) const = 0;

  // Asked by the path goal modifiers. The tile facts answer from the
  // running map and its analysis; the units layer answers for the unit.
  /// Whether the unit's class allows the terrain type (default: yes).
  virtual bool AllowsTerrainType(int32_t inType) const;
  /// Whether every object on the tile passes the rule for the unit
  /// (default: the plain tile test, whatever the rule).
  virtual bool AreTileObjectsPassable(int32_t inX, int32_t inY, KDAITileObjectRule inRule) const;
  /// −1 when there is no tile.
  virtual int32_t GetTerrainType(int32_t inX, int32_t inY) const;
  virtual float GetTileHeight(int32_t inX, int32_t inY) const;
  /// The signed weight the map analysis wrote on the tile.
  virtual int8_t GetTileWeight(int32_t inX, int32_t inY) const;
  virtual bool IsEdgeTile(int32_t inX, int32_t inY) const;
  /// True when the cell of the map's unit table that holds the tile exists
  /// and holds no unit.
  virtual bool IsUnitCellEmpty(int32_t inX, int32_t inY) const;
};
