// The movement model of flying animals: they fly to their waypoints at their
// altitude, wander straight ahead following the ground without a path, swoop
// down toward the ground and back, and fall when they die. Stateless.
#pragma once

#include "kadrel/physics/KDPMAirplane.h"

class KDPMAirAnimal : public KDPMAirplane {
 public:
  KDPMAirAnimal() = default;
  ~KDPMAirAnimal() override;

  void MoveStep(KDComplexUnit* inUnit) override;
  void ApplyAppearance(KDComplexUnit* inUnit, const KDOrientation& inOrientation) override;
  void DeathStep(KDComplexUnit* inUnit) override;
  void SwoopManoeuvre(KDComplexUnit* inUnit, const KDOrientation& inOrientation) override;
  /// One step toward inTarget; in free flight the target is one unit ahead
  /// at the height that clears the ground and the units below.
  virtual void FlyToward(KDComplexUnit* inUnit, const GE3DPoint& inTarget, bool inFree, bool inAppearance,
                         bool inManoeuvre);

 protected:
  bool IsOnApproach(const KDComplexUnit* inUnit) const override;
};
