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
/// A class's defence record.
struct KDDefenceRecord {
  int32_t mKind = 0;          ///< 2, 3 and 4 change damage from an attacker
  int32_t mUnitSet = -1;      ///< attackers it applies to; -1 all
  float mFactor = 1.0f;       ///< damage factor against attackers
  float mSecondFactor = 1.0f; ///< under water and with alternate animations
  int32_t mClassBit = 0;      ///< class flag bit of an attacker's source unit
};

/// The combat values of a unit class that damage reads. The object record
/// layout the loader reads does not place them, so a class starts with none
/// of them (no defence record, factors off).
struct KDUnitCombatRecord {
  bool mHasDefence = false;
  KDDefenceRecord mDefence;
  uint8_t mNoDefence = 0;          ///< the defence record is ignored
  float mMovingDamageFactor = 0;   ///< > 0: damage factor while moving
  int32_t mInstantKill = 0;        ///< > 0: an attack in state bit 9 kills outright
  float mLifeSteal = 0;            ///< fraction of dealt damage the attacker heals
  uint8_t mPassive = 0;            ///< hits by the class start no hit effect, set no last attacker
  uint8_t mAttackReport = 0;
};

/// The values of a class that the player's bookkeeping reads. The object
/// record layout the loader reads does not place them, so a class starts
/// with these defaults.
struct KDPlayerClassValues {
  int32_t mPopulation = 0;       ///< population room a unit takes
  int32_t mHousing = 0;          ///< population room a finished building gives
  int32_t mAbilityKind = 0;      ///< 1..7 for a class whose technology is of kind 4; 0 none
  int32_t mAbilityUnitSet = 0;   ///< the unit set the ability names (kinds 2 and 6)
  int32_t mGrantingCode = 0;     ///< 20 or 21 of the granting sub-record; 0 none
  int32_t mGrantInterval = 0;    ///< game ms between grants of the granting sub-record
  int32_t mUnitType = 0;         ///< 27: limited unit type
  int32_t mCategory = 0;         ///< 8 and 17 choose the unit statistic
  int32_t mInfluence = 0;        ///< what a unit of the class weighs in the influence table
  bool mMilitary = false;
  bool mKeyUnit = false;         ///< listed by the node of civ-specific define 0
  bool mNeedsPopulationRoom = false;
  bool mIsBuilding = false;
  bool mSelectable = true;
};

/// A class's special-ability record, as far as production, shelter and
/// completion read it.
struct KDSpecialAbilityRecord {
  int32_t mKind = 0;                ///< 20 speeds production, 22 a work garrison, 35 a limited life; 0 none
  float mRadius = 0;                ///< tiles: the shelter radius of a building calling citizens in
  int32_t mLife = 0;                ///< ms: the life of a kind-35 building
  float mProductionFactor = 1.0f;   ///< production time factor of kind 20
  int32_t mPowerCost = 0;           ///< charge a building's special power needs
  int32_t mPowerCount = 0;          ///< aircraft the power sends; 0: the class has no special power
  // The unit modes' values: the timed modes' length, and the speed boost's
  // energy cost, its length per energy point and its speed factor.
  int32_t mDuration = 0;            ///< ms of ramming and of the recovery pause
  int32_t mCost = 0;                ///< special energy a speed boost takes
  float mEnergyRate = 0.0f;         ///< seconds of speed boost per energy point
  float mBoostFactor = 1.0f;        ///< a boosted unit moves at least this times its base speed
  int32_t mCount = 0;               ///< units spawned on death (0: one)
  int32_t mDamage = 0;              ///< damage a ramming unit deals
  int32_t mUnitSet = -1;            ///< who a ramming unit hurts; -1 all
  int32_t mTechID = 0;              ///< the technology of the class's own power; 0 none
};

/// The container, production and completion values of a class. The object
/// record gives the passenger capacity and the updated-only-while-busy flag;
/// it places none of the others, so a class starts with none of them.
struct KDContainerClassValues {
  int32_t mPassengerCapacity = 0;   ///< room a new unit has for passengers
  int32_t mCompletionClassID = 0;   ///< the class a finished building turns into; 0 none
  int32_t mTimedLife = 0;           ///< ms a finished building lives; 0 for ever
  int32_t mAlternateClassID = 0;    ///< what production of class 32 may turn into; 0 none
  int32_t mAirTrafficIndex = 0;     ///< air-traffic control (1 or 2) a unit uses or an airport gives; 0 none
  int32_t mUnloadMessageID = 0;     ///< text of the event told when passengers stay inside
  uint8_t mShownOnContainers = 0;   ///< class flag 407: passengers stand on a container that shows them
  uint8_t mUpdatedOnlyWhileBusy = 0;  ///< the unit is in the tick's set only while it has orders
  float mFullLoadDamageGain = 0.0f; ///< kind 30: the share of damage a full load adds
  KDSpecialAbilityRecord mSpecialAbility;
};

/// Values technology attributes change that have no field of their own in
/// the object record: the class holds the base, each upgrade the current.
struct KDUnitTechValues {
  float mMoraleRadius = 0;        ///< radius of the hero morale zone
  int32_t mRegeneration = 0;      ///< hit points regained each second while idle
  int32_t mManaRegeneration = 0;  ///< mana regained every 5000 ms
  float mAttribute44Value = 1.0f; ///< also the cost factor of the class's unit technologies
  float mAttribute50Value = 0;
};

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
