// The movement model of projectiles: ballistic and path-following shots. Until
// their steps exist they keep the base behaviour.
#pragma once

#include "kadrel/physics/KDPhysicsModel.h"

class KDPMProjectile : public KDPhysicsModel {
 public:
  KDPMProjectile() = default;
  ~KDPMProjectile() override;
};
