// The values of a unit class that the player's bookkeeping reads
// (population and housing values, the ability a class gives, the granting
// code, the military and key-unit marks, the unit type and category).
#pragma once

#include <cstdint>

#include "kadrel/units/KDUnitClass.h"

/// The values the player reads, carried by the class itself.
inline const KDPlayerClassValues& KDGetPlayerClassValues(const KDUnitClass* inClass) {
  static const KDPlayerClassValues kNone;
  return inClass != nullptr ? inClass->mPlayerValues : kNone;
}

/// Class flag bits the player reads from the class itself.
inline constexpr uint32_t kkdClassFlagWall = 26;
/// Units of this type are limited per player (mLimitedUnitCap).
inline constexpr int32_t kkdLimitedUnitType = 27;
inline constexpr uint32_t kkdClassFlagKeyUnit = 50;
