// The movement model of missiles and torpedoes: steered shots. Until their
// steps exist they keep the base behaviour.
#pragma once

#include "kadrel/physics/KDPhysicsModel.h"

class KDPMMissile : public KDPhysicsModel {
 public:
  KDPMMissile() = default;
  ~KDPMMissile() override;
};
