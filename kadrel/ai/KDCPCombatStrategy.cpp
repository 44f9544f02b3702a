// The attack group's order form: splitting the group by domain.
#include "kadrel/ai/KDCPCombatStrategy.h"

#include "kadrel/ai/KDCPIntelligence.h"
#include "kadrel/player/KDPlayer.h"

// Turns the relative weights into whole unit counts: a weight too small to give one unit at the
// population limit drops to zero, the others are divided by their sum, and the places lost to
// truncation go to land.
void KDCPCombatStrategy::ComputeUnitCounts(const KDCPIntelligencePlayerFile& inOwnFile,
                                           const KDCPIntelligencePlayerFile&) {
  const KDPlayer* const thePlayer = inOwnFile.GetWatchedPlayer();
  const float theLimit = thePlayer != nullptr ? static_cast<float>(thePlayer->GetPopulationLimit(false)) : 0.0f;
  // A domain counts only when the population limit leaves room for it.
  const auto Share = [theLimit](float inWeight) {
    return inWeight > 0.0f && static_cast<int32_t>(theLimit * inWeight) > 0 ? inWeight : 0.0f;
  };
  const float theAir = Share(mAirWeight);
  const float theSea = Share(mSeaWeight);
  const float theLand = Share(mLandWeight);
  const float theSum = theAir + theSea + theLand;
  const auto theSize = static_cast<float>(mGroupSize);
  int32_t theLeft = mGroupSize;
  if (theSum > 0.0f) {
    mAirUnitsWanted = static_cast<int32_t>(theAir / theSum * theSize);
    mSeaUnitsWanted = static_cast<int32_t>(theSea / theSum * theSize);
    mLandUnitsWanted = static_cast<int32_t>(theLand / theSum * theSize);
    // With weights 1, 1 and 1, size 10 and a limit of at least 1, each domain gets 3; the 1 left
    // over brings land to 4.
    theLeft = mGroupSize - mAirUnitsWanted - mSeaUnitsWanted - mLandUnitsWanted;
  }
  if (theLeft > 0) mLandUnitsWanted += theLeft;
}
