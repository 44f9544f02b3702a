// The move-to-location goal (type 1: move orders, patrol points, the
// intermediate waypoints put in front of a longer order, retaliation moves)
// and the heal goal built on it (type 15: a healer turns to a wounded unit,
// keeps within range and restores its hit points once a second).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kadrel/units/KDUnitGoal.h"

class KDUGLocation : public KDUnitGoal {
 public:
  /// A move to (x, y, z) with the order's flags; use group movement 0.
  KDUGLocation(float inX, float inY, float inZ, uint8_t inPlayerInitiated, uint8_t inForcedMove, uint8_t inShouldFace,
               float inYaw, uint8_t inAutoWaypoint, uint8_t inGroupPathState, uint8_t inPatrol, uint8_t inMovingIntoRange,
               uint8_t inRetaliation);
  /// The same on the ground plane (z = 0).
  KDUGLocation(const GE2DPoint& inPoint, uint8_t inPlayerInitiated, uint8_t inForcedMove, uint8_t inShouldFace,
               float inYaw, uint8_t inAutoWaypoint, uint8_t inGroupPathState, uint8_t inPatrol, uint8_t inMovingIntoRange,
               uint8_t inRetaliation);
  KDUGLocation(const GE3DPoint& inPoint, uint8_t inPlayerInitiated, uint8_t inForcedMove, uint8_t inShouldFace,
               float inYaw, uint8_t inAutoWaypoint, uint8_t inGroupPathState, uint8_t inPatrol, uint8_t inMovingIntoRange,
               uint8_t inRetaliation);
  /// The restore constructor: point, yaw and should face 0.
  KDUGLocation(uint8_t inPlayerInitiated, uint8_t inForcedMove, uint8_t inAutoWaypoint, uint8_t inGroupPathState,
               uint8_t inPatrol, uint8_t inMovingIntoRange, uint8_t inRetaliation);

  std::unique_ptr<KDUnitGoal> Clone() const override;
  ESResult DumpOOSInformation(FSBasicFile& outFile) const override;
  uint32_t GetChecksumValue() const override;
  void AppendDebugText(std::string& ioText) const override;
  void GetDebugDetails(std::string& ioText) const override;
  bool IsEquivalent(const KDComplexUnit* inUnit, const KDComplexUnit* inOtherUnit,
                    const KDUnitGoal* inOtherGoal) const override;
  void GetTargetPoint(GE3DPoint& outPoint) const override { outPoint = mTargetPoint; }
  int32_t GetCommandID() const override;
  /// In GroupFinalRepath (7002) the unit's active group reassigns its
  /// members' goals; the groups are not part of the game yet, so nothing
  /// happens.
  void Update(KDComplexUnit* inUnit) override;
  /// The base record, then: point 12 (GE3DPoint::Save), forced move 1, yaw 4,
  /// should face 1, auto waypoint 1, use group movement 1, patrol 1, moving
  /// into range 1, and from version 2.6 retaliation 1.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  /// PrepareToMove for a patrol point, an airplane or a unit away from the
  /// point (a unit sent off by an attack move stops holding its ground);
  /// at the point TurnToUnitFacing with should-face, else Idle.
  void StartOnUnit(KDComplexUnit* inUnit) override;
  KDUnitConditionFunction GetConditionTest(int32_t inConditionID) const override;
  void ReplaceUnitReference(KDUnit*, KDUnit*, KDComplexUnit*) override {}
  bool CanStartOnUnit(KDComplexUnit*) override { return true; }

  /// The move goal's condition table (8014, 9014, 9015), then the base's.
  static KDUnitConditionFunction FindConditionTest(int32_t inConditionID);
  /// The unit's heading (its local y axis through its transformation) is
  /// within one degree of the yaw, after bringing the difference into
  /// [-pi, pi].
  static bool IsFacingYaw(const KDComplexUnit& inUnit, float inYaw);

  // Saved, checksummed (the group path state is not saved).
  GE3DPoint mTargetPoint;
  float mYaw = 0.0f;              ///< radians; the facing taken on arrival with should-face
  uint8_t mForcedMove = 0;        ///< 0 marks an attack move
  uint8_t mShouldFace = 0;
  uint8_t mAutoWaypoint = 0;      ///< an intermediate waypoint, not a primary goal
  uint8_t mUseGroupMovement = 0;  ///< set by the active group and the move message
  uint8_t mGroupPathState = 0;    ///< 0..4, the active group's and the waypoint handling's
  uint8_t mPatrol = 0;            ///< re-queued at the back when it ends
  uint8_t mMovingIntoRange = 0;   ///< only brings the unit into range of a following attack
  uint8_t mRetaliation = 0;
};

class KDUGHealUnit : public KDUGLocation {
 public:
  /// A heal order on the healee (a reference is taken), at its position.
  KDUGHealUnit(KDComplexUnit* inHealee, uint8_t inPlayerInitiated);
  /// The restore constructor: no healee.
  explicit KDUGHealUnit(uint8_t inPlayerInitiated);
  /// Gives the healee back its own heal rate, clears its healer and releases it.
  ~KDUGHealUnit() override;
  KDUGHealUnit(const KDUGHealUnit&) = delete;

  std::unique_ptr<KDUnitGoal> Clone() const override;
  ESResult DumpOOSInformation(FSBasicFile& outFile) const override;
  uint32_t GetChecksumValue() const override;
  void GetDebugDetails(std::string& ioText) const override;
  bool IsEquivalent(const KDComplexUnit* inUnit, const KDComplexUnit* inOtherUnit,
                    const KDUnitGoal* inOtherGoal) const override;
  /// The healee's current position (the goal's own point without one).
  void GetTargetPoint(GE3DPoint& outPoint) const override;
  int32_t GetCommandID() const override;
  /// In TurnToFaceHealee (16002) the unit stops to face the healee, playing
  /// its turning animation while it does not face it yet.
  void Update(KDComplexUnit* inUnit) override;
  /// The whole record (no base or location part): has-healee 1; with a
  /// healee its unit id 4 and the elapsed time 4.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  /// Looks the restored healee id up; kkdGoalUnitGone when it is gone.
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  KDUnitConditionFunction GetConditionTest(int32_t inConditionID) const override;
  void ReplaceUnitReference(KDUnit* inOld, KDUnit* inNew, KDComplexUnit* inHolder) override;
  bool CanStartOnUnit(KDComplexUnit* inUnit) override;
  /// Once the elapsed time passes a second the healee gains the healer's
  /// heal rate (up to its maximum) and a second is taken off.
  void PerformWork(KDComplexUnit* inUnit) override;

  /// The heal goal's condition table (18001-18006), then the move goal's.
  static KDUnitConditionFunction FindConditionTest(int32_t inConditionID);
  KDComplexUnit* GetHealee() const { return mHealee; }
  /// Replaces the healee: the old one loses its healer and its reference,
  /// the new one is referenced, the elapsed time starts again.
  void SetHealee(KDComplexUnit* inHealee);

  // Saved, checksummed.
  int32_t mElapsed = 0;  ///< ms since the last heal, carried over
  // Derived: the healee's unit id read from a saved game, until RepairPointers.
  uint32_t mRestoredHealeeID = 0;
  uint8_t mHasRestoredHealee = 0;

 private:
  KDComplexUnit* mHealee = nullptr;  ///< one reference; saved as its unit id
};
