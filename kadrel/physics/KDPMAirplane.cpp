// The movement model object of its kind; its steps are the base's.
#include "kadrel/physics/KDPMAirplane.h"

KDPMAirplane::~KDPMAirplane() = default;
