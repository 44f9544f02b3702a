// The movement model of airplanes: flight, circling, take-off and landing.
// Until their steps exist they keep the base behaviour.
#pragma once

#include "kadrel/physics/KDPhysicsModel.h"

class KDPMAirplane : public KDPhysicsModel {
 public:
  KDPMAirplane() = default;
  ~KDPMAirplane() override;
};
