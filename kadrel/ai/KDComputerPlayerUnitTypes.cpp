// The computer player's view of the unit types it can make.
#include "kadrel/ai/KDAIFOUnitScreeners.h"
#include "kadrel/ai/KDCPCombatUnitTests.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"

void KDComputerPlayer::CollectUnitTypesByAIFamily(std::map<int32_t, std::vector<int32_t>>& outTypes,
                                                  const KDAIFOUnitSelectionScreener& inScreener) const {
  for (int32_t theID = 0; theID < kkdMaxUnitClassID; ++theID) {
    const KDUnitClass* const theClass = KDGetUnitClass(theID);
    if (theClass == nullptr || !inScreener.Screen(theClass)) continue;
    const int32_t theFamily = KDCPGetAIFamily(theClass);
    if (theFamily != 0) outTypes[theFamily].push_back(theID);
  }
}
