// The movement model of helicopters: hovering flight and engagement height.
// Until their steps exist they keep the base behaviour.
#pragma once

#include "kadrel/physics/KDPhysicsModel.h"

class KDPMHelicopter : public KDPhysicsModel {
 public:
  KDPMHelicopter() = default;
  ~KDPMHelicopter() override;
};
