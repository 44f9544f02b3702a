// The movement model of buildings: units that stand, collapse and settle.
// Until their steps exist they keep the base behaviour.
#pragma once

#include "kadrel/physics/KDPhysicsModel.h"

class KDPMBuilding : public KDPhysicsModel {
 public:
  KDPMBuilding() = default;
  ~KDPMBuilding() override;
};
