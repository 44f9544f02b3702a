// An opponent's army as the computer player sees it: the tiles of a cluster
// of enemy land or sea soldiers standing within twelve tiles of each other,
// with their summed attack and influence. Built by an intelligence file's
// recount and targeted like any other analysed area (area kind 6).
//
// Simulation thread, inside the computer player's turn. Not saved: armies
// are rebuilt by the next recount that tracks them.
#pragma once

#include <cstdint>

#include "engine/u/U2DPoint.h"
#include "engine/u/U2DRectangle.h"
#include "kadrel/ai/KDAIArea.h"

class KDComplexUnit;

class KDCPIArmy : public KDAIArea {
 public:
  static constexpr int32_t kJoinDistanceSquared = 144;  ///< tiles², twelve tiles

  KDCPIArmy();
  /// Empties the tiles and the outline and resets the sums; 0.
  virtual int32_t Clear();

  /// The unit (its carrier when carried) joins: the first unit sets the
  /// rectangle and the movement flag, later ones widen the rectangle. A unit
  /// without a tile of its own adds nothing.
  void AddUnit(const KDComplexUnit& inUnit);
  /// The other army's tiles and sums join this one; the rectangle stays.
  void Absorb(const KDCPIArmy& inOther);
  /// An empty army takes any unit; otherwise one of the same movement flag
  /// standing in the rectangle or within the join distance of its border.
  bool CanAcceptUnit(const KDComplexUnit& inUnit) const;
  /// The rectangle's border point nearest the tile.
  U2DPoint GetNearestBorderPoint(const U2DPoint& inTile) const;

  const U2DRectangle& GetTileBounds() const { return mTileBounds; }
  float GetAttackSum() const { return mAttackSum; }
  int32_t GetInfluenceSum() const { return mInfluenceSum; }
  uint8_t GetMovementFlag() const { return mMovementFlag; }

 private:
  /// Tile rectangle of the members while a recount builds the army.
  U2DRectangle mTileBounds;
  float mAttackSum = 0;
  int32_t mInfluenceSum = 0;
  int32_t mJoinDistanceSquared = kJoinDistanceSquared;
  uint8_t mMovementFlag = 1;  ///< the land bit of the first member's movement domain
};

/// The land bit of the class's movement domain (1 or 0), which armies keep
/// apart by.
uint8_t KDCPGetMovementFlag(const KDComplexUnit& inUnit);
