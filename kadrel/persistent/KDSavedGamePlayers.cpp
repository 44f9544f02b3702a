// Matching a lobby against a saved game's players.
#include "kadrel/persistent/KDSavedGamePlayers.h"

#include <algorithm>

#include "kadrel/core/KDGlobals.h"
#include "kadrel/persistent/KDSaveGameTypes.h"

namespace {
// Decides whether the players of a lobby or set-up fit a saved game or scenario, and gathers a
// text for each reason against. Both checks append to the caller's list and compare its size
// before and after, so texts already in it do not count as failures. For a scenario they count
// places and ignore names; for a saved game they look for equal names. They read mState through
// different constants, so a value must not be carried from one check to the other.
constexpr int32_t kStateHuman = 1;
constexpr int32_t kStateComputer = 2;
constexpr int32_t kStateOpen = 0;
constexpr int32_t kGameKindScenario = 1;

/// The set-up's kinds, which differ from the ones the check above reads.
constexpr int32_t kSetupHuman = 1;
// The same value as kStateComputer in the lobby check: here such a slot counts as a human.
constexpr int32_t kSetupObserver = 2;
constexpr int32_t kSetupSavedGame = 2;
/// Our own texts of the fit reasons.
constexpr uint32_t kSetupMissingHuman = 39320;
constexpr uint32_t kSetupScenarioPlaces = 39321;

bool IsSetupHuman(const KDPlayerSlotOptions& inSlot) {
  return inSlot.mState == kSetupHuman || inSlot.mState == kSetupObserver;
}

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
  // Starts at 1 for the human's own seat, and open slots are added. With a human in slot 0, the
  // rest open without mFlag3 and an inSlotLimit of 4, slots 1 to 3 make it 4, so five saved
  // players are too many.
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
        // A missing player already explains the mismatch, so the head count below is then left
        // out.
        inReportAll = false;
      }
    }
    // Catches lobby humans that the save does not know. With humans A and B, computer C and saved
    // players A and C, no name is missing, yet theFound is 1 against 2 humans.
    if (inReportAll && theFound != theHumans.size()) {
      outErrorTexts.push_back(UWideString::Substitute(KDGetString(kkdslLobbyHumanCount),
                                                      {UWideString(static_cast<uint32_t>(theHumans.size())),
                                                       UWideString(theFound)}));
    }
  }
  return outErrorTexts.size() == theTextsBefore;
}

bool KDLoadGamePlayersForSetup(const KDGameOptions& inFile, const KDGameOptions::PlayerSlots& inSetupSlots,
                               int32_t inGameKind, std::vector<UWideString>& outReasons, int64_t inLastSlot) {
  const size_t theReasonsBefore = outReasons.size();
  if (inGameKind == kSetupSavedGame) {
    std::vector<UWideString> theFileHumans;
    for (const KDPlayerSlotOptions& theSlot : inFile.mPlayerSlots) {
      if (IsSetupHuman(theSlot)) theFileHumans.push_back(theSlot.mName);
    }
    for (const KDPlayerSlotOptions& theSlot : inSetupSlots) {
      // Checked in this direction only: a human of the file who is absent from the set-up adds no
      // reason.
      if (IsSetupHuman(theSlot) && !Contains(theFileHumans, theSlot.mName)) {
        outReasons.push_back(UWideString::Substitute(KDGetString(kSetupMissingHuman), {theSlot.mName}));
      }
    }
  } else {
    uint32_t theHumans = 0;
    for (const KDPlayerSlotOptions& theSlot : inSetupSlots) theHumans += IsSetupHuman(theSlot) ? 1 : 0;
    uint32_t thePlaces = 1;  // slot 0 always takes the first human
    // The comparison is signed, so an inLastSlot of 0 or less skips the loop and leaves one place.
    // An inLastSlot of 4 looks at slots 1 to 3.
    for (int64_t f = 1; f < inLastSlot && f < static_cast<int64_t>(inFile.mPlayerSlots.size()); ++f) {
      thePlaces += inFile.mPlayerSlots[static_cast<size_t>(f)].mFlag3 == 0 ? 1 : 0;
    }
    if (theHumans > thePlaces) {
      outReasons.push_back(UWideString::Substitute(KDGetString(kSetupScenarioPlaces),
                                                   {UWideString(thePlaces), UWideString(theHumans)}));
    }
  }
  return outReasons.size() == theReasonsBefore;
}
