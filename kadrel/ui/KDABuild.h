// The placement and power actions of the game form: KDABuild places a
// building, a gate or a wall of the armed class; KDACalamity casts the armed
// special power at a unit, a tile or a point. Each holds at most one
// message and queues itself; performing sends it to all players.
//
// Interface thread: the place and target operations run under the world
// read lock of the form update, Perform in the action runner.
#pragma once

#include <cstdint>

#include "engine/ge/GETypes.h"
#include "kadrel/ui/KDAction.h"

class KDCalamityClass;

/// "None" for the armed class and power.
inline constexpr int32_t kkdNoDatabaseID = 100000;

/// The corner of a building of footprint inSize clicked at inPoint: the
/// point less floor(size / 2) on both axes (sizes above 1).
GE2DPoint KDBuildingCorner(const GE2DPoint& inPoint, int32_t inSize);

class KDABuild : public KDMessageAction {
 public:
  void PlaceBuilding(const GE3DPoint& inPoint, float inFacing);
  /// A gate at tile (inColumn, inRow) along orientation inOrientation
  /// (1..4); a refusal shows nothing.
  void PlaceGate(int32_t inColumn, int32_t inRow, uint32_t inOrientation);
  void PlaceWall(const GE2DPoint& inStart, const GE2DPoint& inEnd);

  /// The armed database record: a building's technology, whose record
  /// names the class it raises.
  int32_t mUnitClassID = kkdNoDatabaseID;
  uint32_t mBuildOption = 0;

  /// The unit class the armed record raises in the local player's copy of
  /// the database; 0 when the player has no such record.
  int32_t GetBuildingClassID() const;

 private:
  /// The local player's build check; outText and outReason on a refusal.
  bool CanBuild(int32_t& outText, int32_t& outReason) const;
};

class KDACalamity : public KDMessageAction {
 public:
  /// The unit id that names no unit (no caster, no target).
  static constexpr uint32_t kNoUnit = 0xFFFFFFFFu;
  /// Arms the power (the class and its database id).
  void Arm(KDCalamityClass* inClass, int32_t inPowerID);
  void SetCaster(uint32_t inUnitID) { mCasterID = inUnitID; }
  void TargetScreenPoint(const GE2DPoint& inPoint, bool inFlag);
  void TargetTile(int32_t inColumn, int32_t inRow, bool inFlag);
  void TargetPoint(const GE3DPoint& inPoint, bool inFlag);
  /// The hover check while the power is aimed: 0 when the target under the
  /// point is valid, else the power's refusal code (1 to 4). Remembers the
  /// tile under the point in mTileX, mTileY.
  int32_t UpdateTargetValidity(const GE2DPoint& inPoint);
  /// The radius of the power's area (0 without a power).
  float GetAreaRadius() const;
  /// The pointer shape for a target check's result (0 valid, 1 to 4).
  int32_t GetPointerID(int32_t inKind) const;
  /// Sends the message and disarms the power.
  void Perform() override;
  bool IsArmed() const { return mCalamityClass != nullptr; }

  KDCalamityClass* mCalamityClass = nullptr;
  int32_t mPowerID = kkdNoDatabaseID;
  uint32_t mTargetUnitID = 0;
  uint32_t mCasterID = 0;
  int32_t mTileX = 0, mTileY = 0;
  uint8_t mTargetValid = 1;
  int32_t mLastResult = 0;  ///< the last hover check's code
  uint8_t mIgnorePlayerCheck = 0;
};
