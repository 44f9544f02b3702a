// The movement model object of walking and driving units.
#include "kadrel/physics/KDPMLand.h"

KDPMLand::~KDPMLand() = default;
