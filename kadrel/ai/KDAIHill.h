// A hill: connected high ground within one continent, found by the hill
// flood of the continent analysis.
#pragma once

#include <cstdint>

#include "kadrel/ai/KDAIArea.h"

class KDAIHill : public KDAIArea {
 public:
  KDAIHill() { mAreaKind = kkdaiakHill; }

  uint16_t GetRegionId() const { return mRegionId; }
  void SetRegionId(uint16_t inId) { mRegionId = inId; }
  uint16_t GetHillId() const { return mHillId; }
  void SetHillId(uint16_t inId) { mHillId = inId; }

 private:
  // Derived by the analysis; not saved.
  uint16_t mRegionId = 0;  ///< continent of its tiles
  uint16_t mHillId = 0;    ///< index in the hub's hill table
};
