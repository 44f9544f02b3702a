// The values of a unit class that the player's bookkeeping reads and that
// the unit class does not carry yet (population and housing values, the
// ability a class gives, the granting code, the military and key-unit
// marks, the unit type and category). The unit-class loader fills the table
// from the object records; until it does, a class reads as all zero. When
// KDUnitClass carries them, KDGetPlayerClassValues reads them from it.
#pragma once

#include <cstdint>
#include <map>

#include "kadrel/units/KDUnitClass.h"

struct KDPlayerClassValues {
  int32_t mPopulation = 0;       ///< population room a unit takes
  int32_t mHousing = 0;          ///< population room a finished building gives
  int32_t mAbilityKind = 0;      ///< 1..7 for a class whose technology is of kind 4; 0 none
  int32_t mAbilityUnitSet = 0;   ///< the unit set the ability names (kinds 2 and 6)
  int32_t mGrantingCode = 0;     ///< 20 or 21 of the granting sub-record; 0 none
  int32_t mUnitType = 0;         ///< 27: limited unit type
  int32_t mCategory = 0;         ///< 8 and 17 choose the unit statistic
  bool mMilitary = false;
  bool mKeyUnit = false;         ///< listed by the node of civ-specific define 0
  bool mNeedsPopulationRoom = false;
  bool mIsBuilding = false;
  bool mSelectable = true;
};

/// Class id -> values; ordered, read by lookup only.
inline std::map<int32_t, KDPlayerClassValues> gPlayerClassValues;

inline const KDPlayerClassValues& KDGetPlayerClassValues(const KDUnitClass* inClass) {
  static const KDPlayerClassValues kNone;
  if (inClass == nullptr) return kNone;
  const auto theFound = gPlayerClassValues.find(inClass->mClassID);
  return theFound != gPlayerClassValues.end() ? theFound->second : kNone;
}

/// Class flag bits the player reads from the class itself.
inline constexpr uint32_t kkdClassFlagWall = 26;
inline constexpr uint32_t kkdClassFlagKeyUnit = 50;
