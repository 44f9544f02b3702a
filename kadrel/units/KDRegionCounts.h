// Counting members by the region (or continent) they stand on, for the
// groups' "main region" questions. Simulation thread.
#pragma once

#include <cstdint>
#include <map>

/// The region counted most often; equal counts fall to the smallest id (the
/// map is ordered), 0 when nothing was counted.
inline uint16_t KDMostCountedRegion(const std::map<uint16_t, uint32_t>& inCounts) {
  uint16_t theBest = 0;
  uint32_t theMost = 0;
  for (const auto& [theRegion, theCount] : inCounts) {
    if (theCount > theMost) {
      theMost = theCount;
      theBest = theRegion;
    }
  }
  return theBest;
}
