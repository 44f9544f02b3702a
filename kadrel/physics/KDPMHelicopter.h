// The movement model of helicopters: 3-D flight to waypoints at the class
// flying height, the vertical descent of a transport onto its point,
// hovering and settling level, the sway and the tilt shown with speed and
// turns, pushes between flying units, and the spin and crash of a dead
// helicopter. Stateless: all state is the unit's.
#pragma once

#include "kadrel/physics/KDPhysicsModel.h"

class KDPMHelicopter : public KDPhysicsModel {
 public:
  KDPMHelicopter() = default;
  ~KDPMHelicopter() override;

  void SetTransformation(KDComplexUnit* inUnit, const UMMatrix& inTransformation) override;
  void UpdateMotion(KDComplexUnit* inUnit) override;
  void MoveStep(KDComplexUnit* inUnit) override;
  /// The sway.
  void ApplyAppearance(KDComplexUnit* inUnit, const KDOrientation& inOrientation) override;
  void ApplyManoeuvre(KDComplexUnit* inUnit, float inTime) override;
  void HandleCollision(KDComplexUnit* inUnit) override;
  void EngageStep(KDComplexUnit* inUnit) override;
  int32_t ChooseSpeedMode(KDComplexUnit* inUnit, float inDistance, float inHeadingError, float& outSlopeFactor,
                          int32_t& outFirstMode) override;
  void DeathStep(KDComplexUnit* inUnit) override;
  void UpdateIfMoving(KDComplexUnit* inUnit) override;
  /// Other flying units with hit points around the helicopter.
  void DetectCollisions(KDComplexUnit* inUnit) override;
  void Settle(KDComplexUnit* inUnit, int32_t inArgument) override;
  void ResolveCollisions(KDComplexUnit* inUnit) override;
  /// Hovers (settling to its height and level) or coasts.
  void CoastStep(KDComplexUnit* inUnit) override;
  void SpareStep(KDComplexUnit* inUnit) override;
  void FaceHeadingStep(KDComplexUnit* inUnit) override;

  /// The shown pitch: the flight pitch scaled by the share of top speed.
  virtual float GetAppearancePitch(const KDComplexUnit* inUnit, float inPitch);
  /// The shown roll for a yaw rate; none below a tenth of the maximum rate.
  virtual float GetBankAngle(const KDComplexUnit* inUnit, float inYawRate);

  /// The point lifted to the ground where it lies below the ground of a
  /// map tile; as it is off the map or above the ground. Flying steps only:
  /// a falling helicopter ends in the ground.
  static GE3DPoint AboveGround(GE3DPoint inPoint);

  /// The class that turns on the spot to aim and falls faster.
  static constexpr int32_t kTurningClassID = 1561;

 private:
  /// Eases the shown angles toward their targets and shows the unit so.
  void ShowAngles(KDComplexUnit* inUnit, float inYaw, float inPitch, float inYawRate, float inShare,
                  const GE3DPoint& inPoint);
  void Place(KDComplexUnit* inUnit, const UMMatrix& inTransformation);
};
