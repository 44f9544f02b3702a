// The computer player's tests of whether a unit class fights: read by the
// intelligence about opponents, the personnel pool and the military
// managers to tell soldiers from citizens, buildings and ambient objects.
// Pure functions of the class; simulation thread.
#pragma once

#include <array>
#include <cstdint>

class KDUnit;
class KDUnitClass;

/// False for no class, for citizens (kinds 6 and 22) and for a class that
/// neither moves nor can fight from where it stands; kind 3 fights unless bit
/// 0 of its flags is set; kinds 4, 5, 7, 8, 10, 13 to 18, 21, 23, 26, 27 and
/// 28 fight unless the class is 1365 or of category 35; no other kind does.
bool KDCPIsCombatUnitClass(const KDUnitClass* inClass);
/// The class of the object type exists and is of a fighting kind (3, 4, 5,
/// 7, 8, 10, 13 to 18, 21, 23, 26, 27, 28).
bool KDCPIsCombatUnitKind(int32_t inObjectType);
/// KDCPIsCombatUnitKind of the unit's class; false without a unit.
bool KDCPIsCombatUnit(const KDUnit* inUnit);
/// The family code by which the computer player groups unit classes; the
/// class's family (0 without a class).
int32_t KDCPGetAIFamily(const KDUnitClass* inClass);
/// The three AI families that counter the class, strongest first (0 where
/// fewer are found): the families of the classes whose attack type does
/// the most against the class's armour family in the family table, each
/// family counted once at its best class, ties to the lower family.
std::array<int32_t, 3> KDCPGetCounterFamilies(const KDUnitClass* inClass);
