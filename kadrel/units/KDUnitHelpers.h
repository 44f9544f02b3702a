// Shared unit functions that technology events and orders call: replacing a
// unit by one of another class.
#pragma once

#include <cstdint>
#include <vector>

// The collectors and the heal test live with their families; callers of
// the helpers reach them through here.
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUnitCollection.h"

class KDComplexUnit;
class KDUnit;
class KDUnitClass;

/// A unit of inNewClass for the player in inUnit's place, its hit points the
/// old fraction of the maximum (half up; 1 below 2; the maximum for a unit
/// without hit points). Null when the class makes no unit. With inRemove
/// the old unit leaves its owner's list.
KDUnit* KDReplaceUnit(KDUnit* inUnit, uint32_t inPlayerNumber, KDUnitClass* inNewClass, bool inRemove);
/// The hit points a replacement gets (see KDReplaceUnit).
int32_t KDReplacementHitPoints(int32_t inHitPoints, int32_t inOldMaximum, int32_t inNewMaximum);
