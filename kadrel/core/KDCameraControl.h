// The camera control is part of the graphics component; this name stays
// for the callers that include it from here.
#pragma once

#include "kadrel/graphics/KDCameraControl.h"
