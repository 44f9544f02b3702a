// The movement model object of hovercraft.
#include "kadrel/physics/KDPMHovercraft.h"

KDPMHovercraft::~KDPMHovercraft() = default;
