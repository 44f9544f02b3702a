// The values of a unit class that the computer player's attack subgroups
// read to score targets and order their units, kept beside the class table
// by class id. The object record layout the loader reads does not place
// them, so every class has these defaults until its data sets them.
// Class data, not simulation state: never saved.
#pragma once

#include <array>
#include <cstdint>

class KDUnitClass;

struct KDAIClassValues {
  int32_t mAIValue = 0;                     ///< worth of a unit to its subgroup; ordering and value ratios
  int32_t mAIKind = 0;                      ///< the computer player's unit kind (10 siege, 20 hero, 27 commander, ...)
  std::array<int32_t, 3> mStrongAgainst{};  ///< AI kinds this class counters; 0 unused
  int32_t mHealRate = 0;
  uint8_t mMelee = 0;
  uint8_t mTower = 0;
  uint8_t mIndirectFire = 0;   ///< fires over obstacles
  uint8_t mDeployedForm = 0;   ///< the class is the deployed form of a siege unit
  uint8_t mSupportRole = 0;    ///< healers and leaders the enemy wants gone first
  uint8_t mFortification = 0;  ///< walls, towers and gates
  uint8_t mDecoy = 0;          ///< hardly worth a shot
  uint8_t mReturnsToPool = 0;  ///< goes back to the personnel pool when its subgroup disbands
  std::array<int32_t, 3> mPreferredTargets{};  ///< object types the class prefers to strike; 0 unused
  uint8_t mWonder = 0;         ///< a wonder building (building kind 4 of its class record)
};

/// The class's values (the defaults for a class nothing set).
const KDAIClassValues& KDCPAIValues(const KDUnitClass& inClass);
/// The values of the class id, made on first use, to set.
KDAIClassValues& KDCPEditAIValues(int32_t inClassID);
/// The class prefers targets of the object type (never type 0).
bool KDCPPrefersTargetType(const KDUnitClass& inClass, int32_t inType);
/// Forgets every class's values (with the class table).
void KDCPClearAIValues();
