// The movement model of hovercraft: land movement that also floats on water.
#pragma once

#include "kadrel/physics/KDPMLand.h"

class KDPMHovercraft : public KDPMLand {
 public:
  KDPMHovercraft() = default;
  ~KDPMHovercraft() override;
};
