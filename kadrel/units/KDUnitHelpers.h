// Shared unit functions that technology events and orders call: collecting a
// player's units of a class, replacing a unit by one of another class, and
// whether a healer may heal a unit.
#pragma once

#include <cstdint>
#include <vector>

class KDComplexUnit;
class KDUnit;
class KDUnitClass;

/// Appends the player's units of the class (the unit list, then with
/// inAlsoPending the pending list); with inStopAtFirst only the first.
/// Returns how many were appended.
uint32_t KDCollectPlayerUnitsOfClass(int32_t inClassID, uint32_t inPlayerNumber, std::vector<KDUnit*>& outUnits,
                                     bool inAlsoPending, bool inStopAtFirst);
/// A unit of inNewClass for the player in inUnit's place, its hit points the
/// old fraction of the maximum (half up; 1 below 2; the maximum for a unit
/// without hit points). Null when the class makes no unit. With inRemove
/// the old unit leaves its owner's list.
KDUnit* KDReplaceUnit(KDUnit* inUnit, uint32_t inPlayerNumber, KDUnitClass* inNewClass, bool inRemove);
/// The hit points a replacement gets (see KDReplaceUnit).
int32_t KDReplacementHitPoints(int32_t inHitPoints, int32_t inOldMaximum, int32_t inNewMaximum);
/// Whether the healer may heal the patient now: another unit, alive and
/// hurt, at or below the healer class's heal threshold, of a player allied
/// both ways, and not tended by another healer. The patient sets and levels
/// of the healers' upgrades come with the target searches and do not limit
/// it yet.
bool KDCanHealUnit(const KDComplexUnit* inHealer, const KDComplexUnit* inPatient);
