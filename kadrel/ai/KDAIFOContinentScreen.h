// Continent screens: region filters of the map analysis' continent search
// (KDAIContinentManager::CollectRegionsAdjacentToBoth). Simulation thread.
#pragma once

#include <cstdint>

#include "kadrel/ai/KDAIContinentManager.h"

/// Keeps the two regions a and b themselves and every water continent that
/// touches both: the seas a ship may take between two shores.
class KDAIFOContinentScreenContinentsShareAdjacentOceanContinentID : public KDAIRegionFilter {
 public:
  KDAIFOContinentScreenContinentsShareAdjacentOceanContinentID(const KDAIContinentManager& inManager, uint16_t inA,
                                                               uint16_t inB)
      : mManager(inManager), mA(inA), mB(inB) {}
  bool Accept(uint16_t inRegionId) const override;

 private:
  const KDAIContinentManager& mManager;
  uint16_t mA = 0;
  uint16_t mB = 0;
};
