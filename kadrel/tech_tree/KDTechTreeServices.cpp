// The technology code's view of the world and its flags.
#include "kadrel/tech_tree/KDTechTreeServices.h"

#include "kadrel/world/KDWorld.h"
#include "kadrel/player/KDPlayer.h"

// Answers the technology code's questions about civilizations, game flags and players from the
// table and gWorld. An installed lookup takes over completely: when it answers null, the
// civilization table is not asked instead.
const KDCivilizationEntry* KDGetCivilizationTableEntry(int32_t inCivilization) {
  if (gCivilizationEntryLookup != nullptr) return gCivilizationEntryLookup(inCivilization);
  const KDDuvozerCivilizationTable* theRecord = KDDuvozerCivilizationTable::Get(inCivilization);
  return theRecord != nullptr ? &theRecord->GetEntry() : nullptr;
}

bool KDTechWorldIsLoading() { return gWorld.mLoadingSavedGame; }
bool KDTechWorldInGame() { return gWorld.mGameInProgress; }
bool KDTechIsLocalPlayer(const KDPlayer* inPlayer) { return inPlayer != nullptr && gWorld.GetLocalPlayer() == inPlayer; }

KDPlayer* KDTechWorldPlayer(uint32_t inNumber) { return static_cast<KDPlayer*>(gWorld.GetPlayer(inNumber)); }
