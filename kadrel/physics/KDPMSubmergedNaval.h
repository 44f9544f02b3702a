// The movement model of submerged ships: ships that keep a diving depth and
// collide only among themselves. Until their steps exist they keep the base
// behaviour.
#pragma once

#include "kadrel/physics/KDPhysicsModel.h"

class KDPMSubmergedNaval : public KDPhysicsModel {
 public:
  KDPMSubmergedNaval() = default;
  ~KDPMSubmergedNaval() override;
};
