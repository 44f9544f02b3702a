// The movement model of sea animals: swimmers that leap toward waypoints above
// the water. Until their steps exist they keep the base behaviour.
#pragma once

#include "kadrel/physics/KDPMSubmergedNaval.h"

class KDPMSeaAnimal : public KDPMSubmergedNaval {
 public:
  KDPMSeaAnimal() = default;
  ~KDPMSeaAnimal() override;
};
