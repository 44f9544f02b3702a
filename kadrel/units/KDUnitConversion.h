// Giving a unit to another player in its place: the new owner's unit of a
// suitable class with the old one's state, goals and queues cleared,
// carried resources moved, statistics counted, and the farm fields around a
// converted farm converted with it. Simulation thread, world write lock.
#pragma once

#include <cstdint>
#include <vector>

class KDComplexUnit;
class KDGroup;
class KDPlayer;
class KDUnit;
class KDUnitClass;

/// Statistics conversion counts: the new owner's conversions, the old
/// owner's buildings and other units lost.
inline constexpr uint32_t kkdStatConverted = 5;
inline constexpr uint32_t kkdStatBuildingsLost = 1;
inline constexpr uint32_t kkdStatUnitsLost = 4;

/// The unit's replacement for player inOwner, or null when the unit already
/// belongs to that player (nothing changes then). A dead unit (raised)
/// comes back with full hit points.
KDComplexUnit* KDConvertUnitToPlayer(KDUnit* inUnit, uint32_t inOwner, bool inCountStatistics, bool inPlayEffect,
                                     bool inHonourDefine34);
/// The new unit carries what the old one carried, less its class's carry
/// offset; the old one carries nothing.
void KDTransferCarriedResources(KDComplexUnit& ioNew, KDComplexUnit& ioOld);

/// Packs the units of a selected group of one class, or unpacks them when
/// they stand packed. Until the packed classes' replacement comes with the
/// unit kinds that pack, only each unit's packed state changes.
void KDPackUnpackUnits(const std::vector<KDComplexUnit*>& inUnits, KDUnitClass* inClass);
/// The group's deployed members that the player owns stand up from their
/// deployed form, so that an order can move them.
void KDPackDeployedMembers(KDPlayer& inPlayer, const KDGroup& inGroup);
