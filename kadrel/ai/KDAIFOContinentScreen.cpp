// Continent screens of the map analysis' continent search.
#include "kadrel/ai/KDAIFOContinentScreen.h"

#include "kadrel/ai/KDAIContinent.h"

// Id 0 is refused before the two shores are compared, so an unset shore never matches; other ids
// must name a known water continent adjacent to both.
bool KDAIFOContinentScreenContinentsShareAdjacentOceanContinentID::Accept(uint16_t inRegionId) const {
  if (inRegionId == 0) return false;
  if (inRegionId == mA || inRegionId == mB) return true;
  const KDAIContinent* const theContinent = mManager.GetContinentById(inRegionId);
  return theContinent != nullptr && theContinent->GetKind() == kkdaickWater &&
         mManager.AreRegionsAdjacent(inRegionId, mA) && mManager.AreRegionsAdjacent(inRegionId, mB);
}
