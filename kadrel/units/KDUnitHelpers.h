// Shared unit functions that technology events and orders call: replacing a
// unit by one of another class, the collectors and the heal test.
#pragma once

// The families live in their own headers; callers of the helpers reach
// them through here.
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitCreation.h"
