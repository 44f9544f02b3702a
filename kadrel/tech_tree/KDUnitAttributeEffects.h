// Effect type 2: set, add to or scale one attribute of a player or of the
// player's class upgrades, and the reverse of that change.
#pragma once

#include <cstdint>
#include <vector>

struct KDEventEffect;
class KDPlayer;
class KDUnit;
class KDUnitClass;

/// ceil(inValue / inOld x inNew) in whole numbers, so that a change and its
/// reverse give back the value they started from (a float quotient can land
/// a hair above a whole number and round up one too many). inOld > 0.
int32_t KDRescaleUp(int32_t inValue, int32_t inOld, int32_t inNew);

int32_t KDApplyUnitAttributeEffect(const KDEventEffect& inEffect, uint32_t inPlayerNumber, KDPlayer* inPlayer,
                                   const std::vector<KDUnit*>* inUnits, KDUnitClass* inUnitClass);
int32_t KDReverseUnitAttributeEffect(const KDEventEffect& inEffect, uint32_t inPlayerNumber, KDPlayer* inPlayer,
                                     const std::vector<KDUnit*>* inUnits, KDUnitClass* inUnitClass);
