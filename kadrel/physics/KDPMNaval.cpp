// The movement model object of its kind; its steps are the base's.
#include "kadrel/physics/KDPMNaval.h"

KDPMNaval::~KDPMNaval() = default;
