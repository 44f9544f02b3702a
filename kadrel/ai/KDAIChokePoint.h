// A chokepoint: the narrow passage where the obstacles of two or more areas
// (continents, forests) come close, found by the chokepoint finder.
#pragma once

#include <cstdint>
#include <vector>

#include "kadrel/ai/KDAIArea.h"

class KDAIChokePoint : public KDAIArea {
 public:
  KDAIChokePoint() { mAreaKind = kkdaiakChokePoint; }

  /// Appends the serials (the finder hands them sorted without repeats).
  void AddBorderingAreas(const std::vector<int32_t>& inSerials) {
    mBorderingAreas.insert(mBorderingAreas.end(), inSerials.begin(), inSerials.end());
  }
  const std::vector<int32_t>& GetBorderingAreas() const { return mBorderingAreas; }
  uint32_t GetChokePointId() const { return mChokePointId; }
  void SetChokePointId(uint32_t inId) { mChokePointId = inId; }
  uint16_t GetContinentId() const { return static_cast<uint16_t>(mContinentId); }
  void SetContinentId(uint16_t inId) { mContinentId = inId; }

 private:
  // Derived by the analysis; not saved.
  std::vector<int32_t> mBorderingAreas;  ///< area serials, ascending, no duplicates
  uint32_t mChokePointId = 0;            ///< index in the hub's chokepoint table, from 1
  int32_t mContinentId = 0;              ///< region of the first tile (16 bits used)
};
