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
/// The new unit carries what the old one carried, up to its class's
/// capacity when it has one; the old one carries nothing. Nothing changes when the old one
/// carries nothing, so running it twice moves the load once.
void KDTransferCarriedResources(KDComplexUnit& ioNew, KDComplexUnit& ioOld);

/// The old unit's passengers on conversion: out at its tile when its class
/// has flag 62 and inConvert is set; else, while the new unit has room,
/// moved into it (given to its owner with inConvert), into another shared
/// garrison of the old owner, or let out; without room, all let out.
void KDTransferCargoOnConversion(KDComplexUnit& ioV, KDComplexUnit& ioU, bool inConvert);

/// Swaps the units of a group for their counterpart class: with inPack
/// those not in their travelling form pack, else those in it unpack
/// (classes in set 466 both ways). inClassID 0 takes every class. The
/// nearest to the map origin go first (equal distances by unit id); a
/// building that would overlap one unpacked before it, or does not fit,
/// stays, and the answer is false then.
bool KDPackUnpackUnits(const std::vector<KDComplexUnit*>& inUnits, int32_t inClassID, bool inPack);
/// The group's deployed members that the player owns pack, so that an
/// order can move them.
void KDPackDeployedMembers(KDPlayer& inPlayer, const KDGroup& inGroup);
/// The packing timers the unit generates end.
void KDRemoveGeneratedZonesOfType14(KDComplexUnit& ioUnit);
