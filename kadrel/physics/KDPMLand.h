// The movement model of units that walk or drive over the tile map.
#pragma once

#include "kadrel/physics/KDPhysicsModel.h"

class KDPMLand : public KDPhysicsModel {
 public:
  KDPMLand() = default;
  ~KDPMLand() override;
};
