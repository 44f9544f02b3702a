// A special power's type, as the units ask it: its cost, its type value,
// its target unit set and relation code. Game data, fixed once loaded.
#pragma once

#include <cstdint>

class KDCalamityClass {
 public:
  virtual ~KDCalamityClass() = default;
  /// Special energy a cast takes.
  virtual int32_t GetCost() const { return mCost; }

  int32_t mID = 0;
  int32_t mCost = 0;
  int32_t mTypeValue = 0;
  int32_t mTargetUnitSet = -1;
  int32_t mRelation = 0;
};
