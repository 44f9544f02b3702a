// The movement model object of its kind; its steps are the base's.
#include "kadrel/physics/KDPMSubmergedNaval.h"

KDPMSubmergedNaval::~KDPMSubmergedNaval() = default;
