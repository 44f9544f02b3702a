// The order form of one new attack group: the units it must contain, its
// size, its split between air, sea and land, what it is for and whether
// free places are filled with the player's favourite units. Built on the
// creator's stack, copied by the attack commander and consumed by the unit
// selector; not saved.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "kadrel/ai/KDCPUnitRequirement.h"

class KDCPIntelligencePlayerFile;

class KDCPCombatStrategy {
 public:
  KDCPCombatStrategy() = default;
  KDCPCombatStrategy(const KDCPCombatStrategy&) = default;
  KDCPCombatStrategy& operator=(const KDCPCombatStrategy&) = default;
  virtual ~KDCPCombatStrategy() = default;

  /// A copy on the heap; the caller owns it.
  std::unique_ptr<KDCPCombatStrategy> Clone() const { return std::make_unique<KDCPCombatStrategy>(*this); }
  /// No requirements, weights, counts or purpose; filling with favourites.
  void Reset() { *this = KDCPCombatStrategy(); }
  std::vector<KDCPUnitRequirement>& GetUnitRequirements() { return mUnitRequirements; }
  /// Adds one requirement of each kind, in the order given, with the
  /// requirement's other values left at their defaults.
  void RequireKinds(std::initializer_list<int32_t> inKinds) {
    for (int32_t theKind : inKinds) {
      KDCPUnitRequirement& theRequirement = mUnitRequirements.emplace_back();
      theRequirement.mKind = theKind;
    }
  }
  /// Splits the group size into air, sea and land units wanted by the
  /// weights that the own player's population limit can hold; what is not
  /// covered goes to land. The target's file is not read.
  void ComputeUnitCounts(const KDCPIntelligencePlayerFile& inOwnFile, const KDCPIntelligencePlayerFile& inTargetFile);

  std::vector<KDCPUnitRequirement> mUnitRequirements;
  float mAirWeight = 0, mSeaWeight = 0, mLandWeight = 0;  ///< relative shares
  int32_t mGroupSize = 0;        ///< 0: the unit selector chooses
  int32_t mUnitsStillWanted = 0;
  int32_t mAirUnitsWanted = 0, mSeaUnitsWanted = 0, mLandUnitsWanted = 0;
  int32_t mPurpose = 0;          ///< 1 and 5 defend, 4 and 5 keep a preset size
  bool mFillWithFavorites = true;
};
