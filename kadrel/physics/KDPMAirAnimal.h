// The movement model of flying animals: birds that circle and glide. Until
// their steps exist they keep the base behaviour.
#pragma once

#include "kadrel/physics/KDPMAirplane.h"

class KDPMAirAnimal : public KDPMAirplane {
 public:
  KDPMAirAnimal() = default;
  ~KDPMAirAnimal() override;
};
