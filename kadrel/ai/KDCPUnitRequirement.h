// One unit requirement of a combat strategy: how many units of which kind
// (land, sea, air, helicopters, or units named by group, type or category)
// an attack group must contain. A value kept in the strategy's list.
#pragma once

#include <cstdint>

class KDCPUnitRequirement {
 public:
  static constexpr int32_t kNoCategory = 32;
  static constexpr int32_t kDefaultAuxCategory = 23;

  KDCPUnitRequirement() = default;
  KDCPUnitRequirement(const KDCPUnitRequirement&) = default;
  KDCPUnitRequirement& operator=(const KDCPUnitRequirement&) = default;
  virtual ~KDCPUnitRequirement() = default;
  void Reset() { *this = KDCPUnitRequirement(); }

  int32_t mFirstID = -1;
  int32_t mSecondID = -1;
  int32_t mMinimumCount = 0;  ///< every builder writes it equal to the maximum
  int32_t mMaximumCount = 0;  ///< units wanted
  int32_t mCategory = kNoCategory;  ///< 17 air transports, 18 sea transports
  int32_t mObjectType = 0;    ///< a class id; 0 none
  int32_t mAuxCategory = kDefaultAuxCategory;
  int32_t mUnitGroup = 0;     ///< 0 none
  int32_t mKind = 0;          ///< 0 land, 1 sea, 2 air, 5 helicopters, 3 named units
};
