// The movement model of airplanes: flight toward waypoints at the cruise
// altitude, circling at a constant turn, banking and wobbling, the landing
// approach, carrier planes carried along by their moving airfield, the roll
// manoeuvre, and the dive and crash of a dead plane. Airplanes never collide
// with other units. Stateless: all state is the unit's.
#pragma once

#include "kadrel/physics/KDPhysicsModel.h"

class KDPMAirplane : public KDPhysicsModel {
 public:
  KDPMAirplane() = default;
  ~KDPMAirplane() override;

  void SetTransformation(KDComplexUnit* inUnit, const UMMatrix& inTransformation) override;
  void UpdateMotion(KDComplexUnit* inUnit) override;
  void MoveStep(KDComplexUnit* inUnit) override;
  /// The wobble.
  void ApplyAppearance(KDComplexUnit* inUnit, const KDOrientation& inOrientation) override;
  void ApplyManoeuvre(KDComplexUnit* inUnit, float inTime) override;
  void HandleCollision(KDComplexUnit* inUnit) override;
  void EngageStep(KDComplexUnit* inUnit) override;
  /// Physics order 5 steers to the point; 0 and the others circle at a
  /// constant turn rate without a target.
  void GetHeadingTo(KDComplexUnit* inUnit, const GE3DPoint& inFrom, const GE3DPoint& inTo, float& outRemaining,
                    float& outRate, float& outYaw, bool inUseHeadingOffset, bool inRateFromRemaining) override;
  float ComputeSpeed(KDComplexUnit* inUnit, float inDistance, float inHeadingError) override;
  int32_t ChooseSpeedMode(KDComplexUnit* inUnit, float inDistance, float inHeadingError, float& outSlopeFactor,
                          int32_t& outFirstMode) override;
  void DeathStep(KDComplexUnit* inUnit) override;
  void UpdateIfMoving(KDComplexUnit* inUnit) override;
  void DetectCollisions(KDComplexUnit* inUnit) override;
  void Settle(KDComplexUnit* inUnit, int32_t inArgument) override;
  void ResolveCollisions(KDComplexUnit* inUnit) override;
  void SpareStep(KDComplexUnit* inUnit) override;
  void FaceHeadingStep(KDComplexUnit* inUnit) override;
  void CoastStep(KDComplexUnit* inUnit) override;

  /// The height a flying unit keeps over a tile: the tile's elevation or
  /// inHeight, and over every unit standing there its size + 0.7.
  virtual float GetClearanceHeight(int32_t inTileX, int32_t inTileY, float inHeight, const KDComplexUnit* inUnit);
  /// The pitch shown for a flight pitch: a descending plane raises its nose.
  virtual float GetAppearancePitch(const KDComplexUnit* inUnit, float inPitch);
  /// The bank shown for a yaw rate; none below a tenth of the maximum rate.
  virtual float GetBankAngle(const KDComplexUnit* inUnit, float inYawRate);
  virtual void RollManoeuvre(KDComplexUnit* inUnit, const KDOrientation& inOrientation);
  virtual void SwoopManoeuvre(KDComplexUnit* inUnit, const KDOrientation& inOrientation);

  /// The highest circling turn rate outside FaceEnemyUnit: 20 degrees a
  /// second.
  static constexpr float kCirclingRateLimit = 0.34906587f;

  /// A carrier plane's deck: points 0 and 2 of the airfield model's point
  /// list 10, placed with the airfield; false (and the airfield's point at
  /// height 1) when the list holds fewer than three points.
  static bool GetDeckPoints(const KDComplexUnit* inAirfield, GE3DPoint& outStart, GE3DPoint& outEnd);
  /// The heading and pitch of the unit transformation's forward axis.
  static void GetForwardAngles(const KDComplexUnit* inUnit, float& outYaw, float& outPitch);
  /// inFrom moved by inDistance along the heading and pitch.
  static GE3DPoint Advance(const GE3DPoint& inFrom, float inYaw, float inPitch, float inDistance);

 protected:
  /// True during the landing approach: descending or braking with few
  /// waypoints left (any number for a flying animal).
  virtual bool IsOnApproach(const KDComplexUnit* inUnit) const;
  /// The pitch step from the flight pitch toward the point.
  void FlightPitch(KDComplexUnit* inUnit, const GE3DPoint& inFrom, const GE3DPoint& inTo, float inDistance,
                   float& outRate, float& outPitch);
  /// Carries a carrier plane standing on its moving airfield.
  void FollowAirfield(KDComplexUnit* inUnit);
  /// The model scale a plane is drawn at for its height.
  static void UpdateModelScale(KDComplexUnit* inUnit);
  /// Places the unit with the orientation (transformation roll) at the point.
  void Place(KDComplexUnit* inUnit, float inYaw, float inPitch, float inRoll, const GE3DPoint& inPoint);
  /// The crash effects on reaching the ground, and the stop below it.
  static void Crash(KDComplexUnit* inUnit, float inOldHeight, GE3DPoint& ioPoint, bool& outStopped);
  /// The flight step of a plane or an animal toward inTarget.
  void FlyStep(KDComplexUnit* inUnit, const GE3DPoint& inTarget, bool inEngaging, bool inDescent);
};
