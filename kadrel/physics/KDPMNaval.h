// The movement model of ships: flat movement on water, bobbing, pivot turns
// and sinking. Until their steps exist they keep the base behaviour.
#pragma once

#include "kadrel/physics/KDPhysicsModel.h"

class KDPMNaval : public KDPhysicsModel {
 public:
  KDPMNaval() = default;
  ~KDPMNaval() override;
};
