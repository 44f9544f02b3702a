// A scenario effect: what a trigger queues when it fires. Only the fields
// the manager and the triggers read are here; the effect kinds and their
// execution join with the effect records.
#pragma once

#include <cstdint>

#include "engine/u/UWideString.h"

class KDSMEffect {
 public:
  KDSMEffect() = default;
  KDSMEffect(const UWideString& inName, int32_t inCategory) : mName(inName), mCategory(inCategory) {}
  virtual ~KDSMEffect() = default;

  /// A new effect with the same values (the caller owns it).
  virtual KDSMEffect* Copy() const { return new KDSMEffect(*this); }

  // Saved
  UWideString mName;
  int32_t mCategory = 0;  ///< 0 no effect, 1 object, 2 player, ...
  int32_t mSubtype = 0;
  int32_t mParam1 = 0;
  int32_t mNumber = 0;
  uint8_t mSwitch = 0;
};
