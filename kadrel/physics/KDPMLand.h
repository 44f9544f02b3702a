// The movement model of units that walk or drive over the tile map: travel
// toward the current waypoint over the terrain, tilting with it and keeping
// to passable tiles (sliding along blocked ones), engaging a target, coasting
// to a stop, turning on the spot, swimming, and settling or sinking in death.
#pragma once

#include "kadrel/physics/KDPhysicsModel.h"

class KDPMLand : public KDPhysicsModel {
 public:
  KDPMLand() = default;
  ~KDPMLand() override;

  /// Travel toward the current waypoint (physics action 0).
  void MoveStep(KDComplexUnit* inUnit) override;
  /// The base's push, then a swimmer is kept at its swim depth.
  void HandleCollision(KDComplexUnit* inUnit) override;
  /// Stop while facing the target of the unit's goal (physics action 1).
  void EngageStep(KDComplexUnit* inUnit) override;
  /// Settle on the ground, or sink in water for a class that sinks
  /// (physics action 2).
  void DeathStep(KDComplexUnit* inUnit) override;
  /// Slow down and stop turning (physics action 4).
  void CoastStep(KDComplexUnit* inUnit) override;
  /// Turn on the spot to the facing of a move-to-location goal (physics
  /// action 5).
  void FaceHeadingStep(KDComplexUnit* inUnit) override;
  /// Tile passability with sliding: a move onto a tile the unit may not
  /// enter keeps the part along a free tile; true when the move stands.
  bool IntersectLine(KDComplexUnit* inUnit, const GEVector& inMovement, GE3DPoint& ioPoint,
                     int32_t inIgnored) override;
  /// A wreck in water takes its own posture and goes down.
  virtual void SinkStep(KDComplexUnit* inUnit);

 protected:
  /// How the pitch and roll of a step are chosen: kept as they are (force
  /// objects act), following the terrain, straightening toward level at
  /// the step's rate, or level at once.
  enum class KDTiltCase { kKeep, kFollow, kStraighten, kLevel };

  /// The tilt case of the travel step's rule for a unit at the height:
  /// straighten when the class follows the terrain on no axis or the unit
  /// swims.
  static KDTiltCase ChooseTravelTilt(const KDComplexUnit* inUnit, float inHeight);
  /// The tilt case of the engage, coast and face-heading steps: follow when
  /// the class follows the terrain on an axis and the unit does not swim,
  /// else level at once.
  static KDTiltCase ChooseLevelTilt(const KDComplexUnit* inUnit, float inHeight);
  /// Pitch and roll (the roll as the transformation takes it) for the case
  /// at the point with the yaw, moved at most inRate this tick.
  static void Tilt(const KDComplexUnit* inUnit, KDTiltCase inCase, float inYaw, const GE3DPoint& inPoint, float inRate,
                   float& outPitch, float& outRoll);
  /// The ground point under inPoint; a swimmer's point is not below its
  /// swim depth. True when the swim depth applied.
  static bool GroundWithSwimFloor(const KDComplexUnit* inUnit, const GE3DPoint& inPoint, GE3DPoint& outPoint);
  /// Plays an animation slot unless it is the current one.
  static void PlayIfNotCurrent(KDComplexUnit* inUnit, int32_t inSlot);
  /// Stores the orientation (stored roll = -roll, wrapped) and applies the
  /// transformation, in the order asked.
  void ApplyPose(KDComplexUnit* inUnit, float inYaw, float inPitch, float inRoll, const GE3DPoint& inPoint,
                 bool inOrientationFirst);
  /// The point the unit moves to from inFrom along its new yaw at inSpeed
  /// for one tick, kept to passable tiles; outStood tells whether the whole
  /// move stood.
  GE3DPoint MoveForward(KDComplexUnit* inUnit, const GE3DPoint& inFrom, float inYaw, float inSpeed, bool& outStood);
  /// The start of turning on the spot: false when the current goal is no
  /// move-to-location goal, or when the unit still moves (it coasts
  /// instead); else the yaw step toward the goal's facing, Angular Velocity
  /// set.
  bool TurnToGoalFacing(KDComplexUnit* inUnit, float& outYaw, float& outRate);
  /// The speed of a coasting unit: slowing by its acceleration, within 0
  /// and its top speed.
  static float CoastSpeed(const KDComplexUnit* inUnit);
  /// The common part of engaging: the unit turns toward its goal's target
  /// (a unit with turrets lets its turn die away; with inLeastDistance a
  /// target very near does not turn it either), slows by its acceleration
  /// and moves on. The ground point it reaches, the swim floor kept.
  GE3DPoint EngageMove(KDComplexUnit* inUnit, bool inLeastDistance, float& outYaw, float& outSpeed, bool& outStood);
  /// The point the engage step turns the unit toward.
  static GE3DPoint GetEngageTarget(const KDComplexUnit* inUnit);
  /// Whether a unit of the class swims at the height (its swim depth is
  /// negative and the height at or below it).
  static bool SwimsAt(const KDComplexUnit* inUnit, float inHeight);
  /// The terrain type of the unit's tile; -1 off the map.
  static int32_t GetTerrainUnder(const KDComplexUnit* inUnit);
  static uint32_t GetTurretCount(const KDComplexUnit* inUnit);
  /// Whether the unit may enter the tile (its own tile always).
  static bool CanEnterTile(const KDComplexUnit* inUnit, int32_t inX, int32_t inY, const KDComplexUnit** outBlocker);
};
