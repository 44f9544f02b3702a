// What a complex unit's saved record holds in place of pointers, kept from
// Load until RepairPointers turns it back into links: unit ids (-1 none),
// the behaviour's table index, the herd's id and the saved fractions of
// amounts whose maxima the unit's class gives.
#pragma once

#include <cstdint>
#include <vector>

#include "rts/units/RTSUnit.h"

struct KDComplexUnitSavedLinks {
  // Unit ids, kRTSNoUnitID for none.
  uint32_t mDamageRedirect = kRTSNoUnitID;
  uint32_t mDependentUnit = kRTSNoUnitID;
  uint32_t mLandingAirfield = kRTSNoUnitID;
  uint32_t mContainer = kRTSNoUnitID;
  uint32_t mWorkPosition = kRTSNoUnitID;
  uint32_t mLastAttacker = kRTSNoUnitID;
  uint32_t mSourceUnit = kRTSNoUnitID;
  uint32_t mMinedResource = kRTSNoUnitID;
  uint32_t mAttachedTo = kRTSNoUnitID;
  uint32_t mFollowedUnit = kRTSNoUnitID;
  uint32_t mGroupLeader = kRTSNoUnitID;
  uint32_t mDeckUnit = kRTSNoUnitID;
  uint32_t mCareUnit = kRTSNoUnitID;
  uint32_t mPreviousChainPart = kRTSNoUnitID;
  uint32_t mHarvestTarget = kRTSNoUnitID;
  uint32_t mWorkTarget = kRTSNoUnitID;
  uint32_t mSecondaryTarget = kRTSNoUnitID;  ///< the unit that blocked its way
  std::vector<uint32_t> mPendingTargets;
  std::vector<uint32_t> mPassengers;
  std::vector<uint32_t> mAttachedUnits;
  std::vector<uint32_t> mFollowers;
  std::vector<uint32_t> mSupportUnits;
  /// 0..8 an entry of the behaviour table, 9 none; larger values are old
  /// entries kept when the table has them.
  int32_t mBehaviorIndex = 9;
  int32_t mHerdID = 0;
  // Saved fractions of their maxima; ResolveHitPoints turns them back.
  float mStoredHitPoints = 0.0f;
  float mFlightTime = 0.0f;
  float mCarriedAmount = 0.0f;
  float mSpecialEnergy = 0.0f;
  /// The flight time in ms, saved whole from 2.81; it replaces the fraction.
  int32_t mFlightClock = 0;
  bool mHasFlightClock = false;
  /// Set once RepairPointers ran: ResolveHitPoints then drops the links.
  bool mRepaired = false;
};
