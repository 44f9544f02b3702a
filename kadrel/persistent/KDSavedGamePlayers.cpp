// Matching a lobby against a saved game's players.
#include "kadrel/persistent/KDSavedGamePlayers.h"

#include <algorithm>

#include "kadrel/core/KDGlobals.h"
#include "kadrel/persistent/KDSaveGameTypes.h"

namespace {
constexpr int32_t kStateHuman = 1;
constexpr int32_t kStateComputer = 2;
constexpr int32_t kStateOpen = 0;
constexpr int32_t kGameKindScenario = 1;

bool Contains(const std::vector<UWideString>& inNames, const UWideString& inName) {
  return std::find(inNames.begin(), inNames.end(), inName) != inNames.end();
}
}  // namespace

bool KDCheckSavedGamePlayers(const KDGameOptions::PlayerSlots& inLobbySlots, const KDGameOptions& inSavedOptions,
                             bool inReportAll, std::vector<UWideString>& outErrorTexts, uint32_t inSlotLimit) {
  const size_t theTextsBefore = outErrorTexts.size();
  std::vector<UWideString> theHumans;
  std::vector<UWideString> theComputers;
  uint32_t theOpen = 0;
  uint32_t theFreeSlots = 1;
  for (uint32_t i = 0; i < inLobbySlots.size(); ++i) {
    const KDPlayerSlotOptions& theSlot = inLobbySlots[i];
    if (theSlot.mState == kStateHuman) theHumans.push_back(theSlot.mName);
    if (theSlot.mState == kStateComputer) theComputers.push_back(theSlot.mName);
    if (theSlot.mState == kStateOpen) {
      ++theOpen;
      if (theSlot.mFlag3 == 0 && i < inSlotLimit) ++theFreeSlots;
    }
  }
  std::vector<UWideString> theSaved;
  for (const KDPlayerSlotOptions& theSlot : inSavedOptions.mPlayerSlots) {
    if (theSlot.mState == kStateHuman || theSlot.mState == kStateComputer) theSaved.push_back(theSlot.mName);
  }
  if (inSavedOptions.mGameKind == kGameKindScenario) {
    if (!(theHumans.size() == 1 && theOpen == 15)) outErrorTexts.push_back(KDGetString(kkdslLobbyScenarioLayout));
    if (theSaved.size() > theFreeSlots)
      outErrorTexts.push_back(UWideString::Substitute(KDGetString(kkdslLobbyScenarioSlots), {UWideString(theFreeSlots)}));
  } else if (theSaved.size() > theHumans.size() + theComputers.size()) {
    outErrorTexts.push_back(KDGetString(kkdslLobbyTooFewSlots));
  } else {
    uint32_t theFound = 0;
    for (const UWideString& theName : theSaved) {
      if (Contains(theHumans, theName)) {
        ++theFound;
      } else if (!Contains(theComputers, theName)) {
        outErrorTexts.push_back(
            UWideString::Substitute(KDGetString(kkdslLobbyMissingPlayer), {theName}));
        inReportAll = false;
      }
    }
    if (inReportAll && theFound != theHumans.size()) {
      outErrorTexts.push_back(UWideString::Substitute(KDGetString(kkdslLobbyHumanCount),
                                                      {UWideString(static_cast<uint32_t>(theHumans.size())),
                                                       UWideString(theFound)}));
    }
  }
  return outErrorTexts.size() == theTextsBefore;
}
