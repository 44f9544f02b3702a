// The movement model base: the stateless objects that move, turn, tilt,
// collide and push the units of a class once per tick, with the shared
// steering arithmetic (turn-rate and speed control), the push between units,
// the force integration that throws units about, and the table of the eleven
// model objects. All state is the unit's.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/um/UMTypes.h"

class KDComplexUnit;
struct KDOrientation;
enum class KDMovementModelType : uint8_t;

/// Indexes of gPhysicsModels, in the order CreateModels makes them.
enum KDPhysicsModelIndex : int32_t {
  kkdpmLand = 0,
  kkdpmAirplane = 1,
  kkdpmHelicopter = 2,
  kkdpmHovercraft = 3,
  kkdpmNaval = 4,
  kkdpmSubmergedNaval = 5,
  kkdpmProjectile = 6,
  kkdpmMissile = 7,
  kkdpmBuilding = 8,
  kkdpmSeaAnimal = 9,
  kkdpmAirAnimal = 10,
  kkdpmCount = 11,
  kkdpmNone = -1,
};

/// What a rate-mode test or a speed-mode choice answers.
enum KDRateMode : int32_t {
  kkdrmStop = 0,        ///< any value but the three below: the rate or speed becomes 0
  kkdrmHold = 2,        ///< keep the rate or speed
  kkdrmAccelerate = 3,  ///< toward the target, up to the limit
  kkdrmBrake = 4,       ///< toward 0
};

/// Physics actions of a unit (its mPhysicsAction), the step UpdateMotion runs.
enum KDPhysicsAction : int32_t {
  kkdpaMove = 0,
  kkdpaEngage = 1,
  kkdpaDeath = 2,
  kkdpaUpdateIfMoving = 3,
  kkdpaCoast = 4,
  kkdpaFaceHeading = 5,
  kkdpaStoppedByCollision = 6,
};

/// The simulation's tick timing as the models use it.
struct KDPhysicsModelTiming {
  float mGameSecondsPerTick = 0.1f;    ///< dt
  float mTicksPerGameSecond = 10.0f;
  float mTickGameMilliseconds = 100.0f;
  uint32_t mCollisionCheckPeriod = 1;  ///< P: collisions are tested every P ticks
};

class KDPhysicsModel {
 public:
  KDPhysicsModel() = default;
  KDPhysicsModel(const KDPhysicsModel&) = delete;
  KDPhysicsModel& operator=(const KDPhysicsModel&) = delete;

  // Virtual operations, in slot order.
  /// Pitch step toward the direction from inFrom to inTo (inDistance apart).
  virtual void PitchTowardPoint(KDComplexUnit* inUnit, const GE3DPoint& inFrom, const GE3DPoint& inTo,
                                float inDistance, float& outRate, float& outPitch);
  virtual void StepPitch(KDComplexUnit* inUnit, float inCurrent, float inTarget, float& outRate, float& outAngle);
  /// The angular step with the difference wrapped into [-pi, pi].
  virtual void StepRoll(KDComplexUnit* inUnit, float inCurrent, float inTarget, float& outRate, float& outAngle);
  virtual int32_t GetRollRateMode(KDComplexUnit* inUnit, float inRate, float inRemaining);
  virtual void SetTransformation(KDComplexUnit* inUnit, const UMMatrix& inTransformation);
  /// One tick of the unit's movement: the step of its physics action, forces
  /// and collisions.
  virtual void UpdateMotion(KDComplexUnit* inUnit);
  virtual ~KDPhysicsModel() = default;
  virtual void MoveStep(KDComplexUnit* inUnit);
  virtual void ApplyAppearance(KDComplexUnit* inUnit, const KDOrientation& inOrientation);
  virtual void ApplyManoeuvre(KDComplexUnit* inUnit, float inTime);
  /// Applies the summed collision push once per collision period.
  virtual void HandleCollision(KDComplexUnit* inUnit);
  virtual void EngageStep(KDComplexUnit* inUnit);
  /// Yaw step toward the point inTo seen from inFrom (heading 0 faces +y).
  virtual void GetHeadingTo(KDComplexUnit* inUnit, const GE3DPoint& inFrom, const GE3DPoint& inTo,
                            float& outRemaining, float& outRate, float& outYaw, bool inUseHeadingOffset,
                            bool inRateFromRemaining);
  /// The new forward speed for a distance inDistance still to go and a
  /// heading error inHeadingError (radians).
  virtual float ComputeSpeed(KDComplexUnit* inUnit, float inDistance, float inHeadingError);
  /// The speed mode (KDRateMode) and, through outSlopeFactor, the share of
  /// the maximum speed the slope allows; outFirstMode gets the mode before
  /// the slope rule.
  virtual int32_t ChooseSpeedMode(KDComplexUnit* inUnit, float inDistance, float inHeadingError,
                                  float& outSlopeFactor, int32_t& outFirstMode);
  virtual int32_t GetPitchRateMode(KDComplexUnit* inUnit, float inRate, float inRemaining);
  virtual int32_t GetYawRateMode(KDComplexUnit* inUnit, float inRate, float inRemaining);
  virtual void DeathStep(KDComplexUnit* inUnit);
  virtual void UpdateIfMoving(KDComplexUnit* inUnit);
  virtual void SetPosition(KDComplexUnit* inUnit, const GE3DPoint& inPoint);
  virtual void DetectCollisions(KDComplexUnit* inUnit);
  /// The push between the unit and inOther; never asks to stop (false).
  virtual bool CollideWith(KDComplexUnit* inUnit, KDComplexUnit* inOther);
  /// The response of two large moving units; true when the unit was stopped.
  virtual bool CollideLarge(KDComplexUnit* inUnit, KDComplexUnit* inOther);
  virtual void Settle(KDComplexUnit* inUnit, int32_t inArgument);
  virtual void ResolveCollisions(KDComplexUnit* inUnit);
  virtual void CoastStep(KDComplexUnit* inUnit);
  /// Never called.
  virtual void SpareStep(KDComplexUnit* inUnit);
  virtual void FaceHeadingStep(KDComplexUnit* inUnit);
  /// Integrates the unit's force objects: flying, landing and settling.
  virtual void ApplyForces(KDComplexUnit* inUnit);
  /// Keeps ioPoint, moved by inMovement, on the map; true when it was
  /// inside. inIgnored is carried by the callers and not read.
  virtual bool IntersectLine(KDComplexUnit* inUnit, const GEVector& inMovement, GE3DPoint& ioPoint,
                             int32_t inIgnored);

  // Non-virtual helpers.
  /// Runs the step of the unit's physics action (move, engage, death,
  /// update-if-moving, coast or face-heading) as the air, sea and hover
  /// models dispatch it; false for any other action.
  bool RunActionStep(KDComplexUnit* inUnit);
  /// The yaw form of the angular step. outRemaining gets the (wrapped)
  /// difference to the target.
  void StepYaw(KDComplexUnit* inUnit, float inCurrent, float inTarget, float& outRemaining, float& outRate,
               float& outYaw, bool inUseHeadingOffset, bool inRateFromRemaining);
  /// The yaw rate one step nearer to 0 and the yaw it gives.
  void DecayYawRate(KDComplexUnit* inUnit, float& outRate, float& outYaw);
  /// One explicit step of inStep seconds: velocities from the force and the
  /// torque, the position from the positional velocity, the rotation from
  /// the rotational velocity (normalized).
  static void IntegrateRigidBody(float inStep, const GEVector& inForce, const GEVector& inTorque,
                                 GEVector& ioPositionVelocity, GEVector& ioRotationVelocity, GE3DPoint& ioPosition,
                                 UMQuaternion& ioRotation);
  /// The unit's model points, placed by the rotation and position, that lie
  /// below the terrain; the count.
  static uint32_t FindGroundContacts(const KDComplexUnit* inUnit, const UMQuaternion& inRotation,
                                     const GE3DPoint& inPosition, std::vector<GE3DPoint>& outContacts);
  /// How far the deepest contact lies below the terrain (0 without any).
  static float GetDeepestContact(const std::vector<GE3DPoint>& inContacts);
  /// Raises a point below the terrain to it and lowers one above 5.0 to
  /// 5.0 (false: the point changed); drowns a non-swimmer at height 0 or
  /// below on water.
  static bool ClampToTerrain(GE3DPoint& ioPoint, KDComplexUnit* inUnit);
  /// Sets the unit on the ground below it, with its yaw and, as its class
  /// says, the terrain's pitch and roll; the force velocities become 0.
  static void SnapToGround(const UMMatrix& inTransformation, KDComplexUnit* inUnit);
  /// Moves a dead body a step toward its resting place on the ground; true
  /// once it rests there.
  static bool SettleDeadUnit(KDComplexUnit* inUnit);
  /// The transformation of yaw about z, pitch about x and roll about y, the
  /// roll applied first, at the point: a positive pitch raises the unit's
  /// nose and a positive roll its right side, as KDMap::GetTerrainPitch and
  /// GetTerrainRoll measure the ground. Every model builds its units'
  /// transformations here.
  static UMMatrix MakeTransformation(float inYaw, float inPitch, float inRoll, const GE3DPoint& inPoint);
  /// The same from a Real Orientation, whose roll is the negation of the
  /// transformation's.
  static UMMatrix MakeTransformation(const KDOrientation& inOrientation, const GE3DPoint& inPoint);

  // The table of models.
  /// Makes the eleven models in table order and reads the collision-damage
  /// threshold; models already made are kept.
  static void CreateModels();
  /// Deletes the models and empties the table.
  static void DestroyModels();
  /// The table index of a class's model type; kkdpmNone for none.
  static int32_t GetModelIndex(KDMovementModelType inType);
  /// The model of a table index; null when out of range or not made.
  static KDPhysicsModel* GetModel(int32_t inIndex);
  /// The simulation's current tick timing (defaults while none runs).
  static KDPhysicsModelTiming GetTiming();
};

/// The eleven model objects, by KDPhysicsModelIndex; empty before start-up
/// and after shutdown.
extern std::array<KDPhysicsModel*, kkdpmCount> gPhysicsModels;
/// Squared distance above which a collision would count for collision
/// damage; world-table entry 79 sets it at start-up.
extern float gCollisionDamageThreshold;

/// Wraps into [-pi, pi].
float KDWrapAngle(float inAngle);
/// Moves inCurrent toward inTarget by at most |inStep|; with inWrap a move
/// between angles on either side of +-pi/2 goes across the +-pi seam.
float KDApproachAngle(float inCurrent, float inTarget, float inStep, bool inWrap);
/// KDApproachAngle, or the target at once for a class that tilts instantly.
float KDApproachTiltAngle(const KDComplexUnit* inUnit, float inCurrent, float inTarget, float inStep, bool inWrap);
/// Linear approach by at most |inStep|.
float KDApproachValue(float inCurrent, float inTarget, float inStep);
