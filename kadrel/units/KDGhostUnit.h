// Placement previews: translucent ghosts of a unit class that follow the
// cursor while a player places a building, a wall or a gate (or the editor
// places units), snap to tiles, tilt with the ground and record tile by tile
// whether the unit could stand there. The user-interface thread makes and
// moves them and the graphics thread draws them, both under gGhostUnitLock;
// the simulation never sees them and they are not saved with the game.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/ge/GETypes.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/u/U2DPoint.h"

class ESChecksum;
class FSBasicFile;
class KDPlayer;
class KDUnit;
class KDUnitClass;

class KDGhostUnit {
 public:
  /// The examined area (footprint and a ring, or the footprint's vertices)
  /// fits these grids; wider classes are never placeable.
  static constexpr int32_t kGridSize = 12;
  static constexpr int32_t kMaxFootprint = kGridSize - 2;

  KDGhostUnit(int32_t inUnitClassID, KDPlayer* inPlayer, bool inNoPreload);
  KDGhostUnit(const KDGhostUnit&) = delete;
  KDGhostUnit& operator=(const KDGhostUnit&) = delete;

  // Virtual operations, in slot order.
  virtual ~KDGhostUnit();
  /// Adds the owner's number and the class name to the checksum.
  virtual void AddToChecksum(ESChecksum& ioChecksum) const;
  /// Reads the class id and the owner's number as raw numbers, for the
  /// caller to link (mUnitClassID, mPlayerNumber).
  virtual ESResult Load(FSBasicFile& inFile);
  virtual ESResult Save(FSBasicFile& outFile) const;

  /// Recomputes mTileOk, mHeights and mPlaceable at the ghost's tile.
  void UpdatePlaceable();
  /// The point snapped to the tile grid (or the ground) and raised as the
  /// class floats or keeps a least height.
  void SnapToGround(const GE3DPoint& inPoint, GE3DPoint& outPoint) const;
  void SetAnimation(int32_t inSlot);
  /// Moves the tile of the ghost at index 1..8 of a group into a 3 x 3
  /// grid with two tiles between ghosts.
  void ArrangeInGroup(int32_t inIndex);
  /// Whether the ghost's position snaps to whole tiles (every class here).
  bool SnapsToTiles() const { return true; }
  /// Sets the yaw and the orientation (pitch and roll 0).
  void SetYaw(float inYaw);
  int32_t GetFootprintSize() const;
  /// The rules UpdatePlaceable chooses between: the general one (the
  /// footprint's tiles, a building's front on the map), the ring one
  /// (inner tiles free, at least three ring tiles on dry open ground) and
  /// the area-effect one (footprint tiles off the map's edge and free of a
  /// like effect of the player's).
  void UpdatePlaceableGeneral();
  void UpdatePlaceableRing();
  void UpdatePlaceableAreaEffect();
  /// The terrain height at a vertex: 0 on terrain kinds 1 and 10 and off
  /// the map.
  static float VertexHeight(int32_t inX, int32_t inY);

  // Presentation state; the user-interface thread writes it, the graphics
  // thread reads it, both under gGhostUnitLock.
  UMMatrix mTransformation;
  float mGroupOffsetX = 0.0f;
  float mGroupOffsetY = 0.0f;
  std::array<std::array<float, kGridSize>, kGridSize> mHeights{};  ///< [x - x0][y - y0]
  float mYaw = 0.0f;                                                ///< radians
  int32_t mTileX = 0;
  int32_t mTileY = 0;
  int32_t mAnimationFrame = 0;
  int32_t mAnimation = 7;
  KDPlayer* mPlayer = nullptr;
  KDUnitClass* mUnitClass = nullptr;
  int32_t mPlacementValue = 0;
  std::array<std::array<uint8_t, kGridSize>, kGridSize> mTileOk{};  ///< [x - x0][y - y0] of the footprint
  uint8_t mPlaceable = 0;
  uint8_t mNoPreload = 0;
  // Read by Load, for the caller to link.
  uint32_t mUnitClassID = 0;
  uint32_t mPlayerNumber = 0;

};

/// The tile a preview of the class takes at a point, which the build order
/// passes. A footprint wider than a tile is laid from the corner that puts
/// the building (which stands at its corner plus half its side) nearest the
/// point, so the preview stays within half a tile of the pointer; the tile
/// is that corner plus half the side, rounded down, as the build order
/// turns it back into the corner. A single tile is the point rounded.
U2DPoint KDPlacementTileForPoint(const KDUnitClass* inClass, const GE3DPoint& inPoint);
/// The lead preview's tile and yaw, after moving the previews to the
/// screen point; false without previews.
bool KDGetLeadGhostPlacement(const GE2DPoint& inScreenPoint, U2DPoint& outTile, float& outYaw);

/// The tile step of a chain laid along a yaw (one of the eight neighbours).
U2DPoint KDGhostChainStep(float inYaw);

/// The ghost lock and the shared ghost state it guards.
extern TSCriticalSection gGhostUnitLock;
extern uint8_t gGhostsShown;           ///< the ghosts are under the cursor in the game view
extern uint8_t gGhostAppendMode;       ///< the last building ghosts were added to the others
extern KDGhostUnit* gGhostReference;   ///< leads a dragged group in the editor; null: none
extern uint32_t gGhostInvalidCount;    ///< ghosts found not placeable by the last move
extern GE2DPoint gGhostCursorOffset;   ///< subtracted from the cursor (editor drags)

/// What lies under a screen point, for the ghosts: whether the point is in
/// the game view and whether the ground was hit (and where). The user
/// interface installs its picker; without one nothing is under the cursor.
struct KDGhostPick {
  bool mInGameView = false;
  bool mGroundHit = false;
  GE3DPoint mPoint;
  /// A unit under the point (a wall piece for gates), when the picker found one.
  KDUnit* mUnit = nullptr;
};
extern std::function<KDGhostPick(const GE2DPoint&)> gGhostPicker;

// The world's ghost list (the functions take the ghost lock).
void KDAddGhost(std::unique_ptr<KDGhostUnit> inGhost);
void KDDeleteGhosts();
uint32_t KDGetGhostCount();
KDGhostUnit* KDGetGhost(uint32_t inIndex);
/// The ghost list itself, for a caller that holds gGhostUnitLock across
/// several reads (the lock is not recursive).
const std::vector<std::unique_ptr<KDGhostUnit>>& KDGetGhostsLocked();

/// Ghosts for building a class: one (and the companion ring of a class with
/// flag 55); unless appended, the others go first.
void KDCreateBuildingGhosts(int32_t inUnitClassID, KDPlayer* inPlayer, float inYaw, bool inAppend);
/// A building ghost standing for an existing unit (the editor's drag).
void KDCreateGhostForUnit(KDUnit* inUnit, bool inAppend);
/// The three parts of a gate (0, 2 and 4), turned by the yaw.
void KDCreateGateGhosts(float inYaw, int32_t inGateClassID, KDPlayer* inPlayer);
/// One ghost per wall piece from start to end, each placeable or not.
void KDCreateWallGhosts(const GE2DPoint& inStart, const GE2DPoint& inEnd, int32_t inWallDefine, KDPlayer* inPlayer);
/// The same for the wall class itself (the editor names the class).
void KDCreateWallGhostsForClass(const GE2DPoint& inStart, const GE2DPoint& inEnd, int32_t inWallClassID, KDPlayer* inPlayer);
/// Every ghost follows the cursor, snaps, tilts and is tested.
void KDMoveGhostsToCursor(const GE2DPoint& inScreenPoint);
/// The gate ghosts follow the wall piece under the cursor and take its
/// direction when it is marked as a gate site; over anything else they are
/// not placeable.
void KDMoveGateGhostsToCursor(const GE2DPoint& inScreenPoint, int32_t& ioDirection);
/// Turns the ghosts that are no wall or gate a quarter turn.
void KDRotateGhosts();
