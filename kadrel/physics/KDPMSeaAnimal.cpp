// The movement model object of its kind; its steps are the base's.
#include "kadrel/physics/KDPMSeaAnimal.h"

KDPMSeaAnimal::~KDPMSeaAnimal() = default;
