// The movement model of ships: flat movement on the water plane, bobbing,
// levelling, coasting, turning in place and sinking, with tile passability
// (sliding along blocked tiles) from the land model.
#pragma once

#include "kadrel/physics/KDPMLand.h"

class KDPMNaval : public KDPMLand {
 public:
  KDPMNaval() = default;
  ~KDPMNaval() override;

  /// The step of the physics action, then collisions; no force objects
  /// act on ships, and a dead ship outside its death step stands.
  void UpdateMotion(KDComplexUnit* inUnit) override;
  /// Travel toward the current waypoint on the water plane.
  void MoveStep(KDComplexUnit* inUnit) override;
  /// Bobbing: the roll cycle lasts 9600 ms and the pitch cycle 4000 ms;
  /// at the low point of the pitch cycle the ship dips by its class
  /// draught.
  void ApplyAppearance(KDComplexUnit* inUnit, const KDOrientation& inOrientation) override;
  void EngageStep(KDComplexUnit* inUnit) override;
  /// A wreck takes its own posture and goes down.
  void DeathStep(KDComplexUnit* inUnit) override;
  /// Standing still with no turn the ship levels and bobs; else it coasts.
  void UpdateIfMoving(KDComplexUnit* inUnit) override;
  /// The ship keeps only its heading.
  void Settle(KDComplexUnit* inUnit, int32_t inArgument) override;
  void CoastStep(KDComplexUnit* inUnit) override;
  /// Two ships meeting: the smaller (or blocked, or side-on) one gives way,
  /// pushing itself aside along its heading and slowing; two stopped ships
  /// nudge apart and the one that gives way has waited its turn for 5000
  /// ms. True when this ship was stopped outright.
  bool CollideLarge(KDComplexUnit* inUnit, KDComplexUnit* inOther) override;
  void FaceHeadingStep(KDComplexUnit* inUnit) override;

 protected:
  /// The unit at its travel height over (x, y) with the yaw, level; the
  /// stored orientation follows, then the appearance.
  void PlaceLevel(KDComplexUnit* inUnit, float inYaw, const GE3DPoint& inPoint);
  /// The height a moving unit of the model keeps at the point: the water
  /// plane for ships.
  virtual float GetTravelHeight(const KDComplexUnit* inUnit, const GE3DPoint& inPoint);
};
