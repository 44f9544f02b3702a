// Light ids and constants of the unit types, for folders that name a unit
// class without including it.
#pragma once

#include <cstdint>

class KDUnitClass;
class KDUnitClassUpgrade;

/// Unit class ids run from 0 to 2048; the class table has one entry each.
inline constexpr int32_t kkdMaxUnitClassID = 2048;
inline constexpr uint32_t kkdUnitClassCount = 2049;
/// Kind codes 0 to 31 make a class; 32 and above make none.
inline constexpr int32_t kkdUnitKindCount = 32;
/// "None" of option slots and linked technologies.
inline constexpr int32_t kkdNoTechnology = 100000;

inline constexpr uint32_t kkdUnitFlagBits = 65;
inline constexpr uint32_t kkdUnitAbilityBits = 21;
inline constexpr uint32_t kkdTerrainClasses = 17;

/// Bits of a class's movement domain.
enum KDMovementDomain : uint8_t {
  kkdmdAir = 1,
  kkdmdLand = 2,
  kkdmdWater = 4,
  kkdmdSubmerged = 16,
};

/// The eleven stateless movement models a class is made with (the simulation
/// holds one object of each); kNone for ambient objects and resources.
enum class KDMovementModelType : uint8_t {
  kNone,
  kBuilding,
  kAirplane,
  kNaval,
  kLand,
  kHelicopter,
  kHovercraft,
  kProjectile,
  kSubmergedNaval,
  kMissile,
  kSeaAnimal,
  kAirAnimal,
};
