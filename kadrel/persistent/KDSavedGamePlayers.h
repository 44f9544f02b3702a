// The lobby's checks that its seats match the players of a saved game or
// scenario.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/u/UWideString.h"
#include "kadrel/core/KDGameOptions.h"

/// Compares the lobby's sixteen slots with the saved game's. Each mismatch
/// appends its text (10034, 10037, 10038, 10039, 10040); true when none did.
bool KDCheckSavedGamePlayers(const KDGameOptions::PlayerSlots& inLobbySlots, const KDGameOptions& inSavedOptions,
                             bool inReportAll, std::vector<UWideString>& outErrorTexts, uint32_t inSlotLimit);

/// Whether the set-up's players fit a saved game (inGameKind 2) or scenario
/// (1) whose options are inFile and whose last player slot is inLastSlot
/// (its player count - 1). In a saved game every set-up human needs a human
/// slot of the same name; a scenario needs a playable place for each of
/// them (its slot 0 and the slots below inLastSlot that are not computer
/// only). Each reason against appends one text, naming who or how many.
/// True when none did. Slot kinds are the set-up's: 1 and 2 are humans.
bool KDLoadGamePlayersForSetup(const KDGameOptions& inFile, const KDGameOptions::PlayerSlots& inSetupSlots,
                               int32_t inGameKind, std::vector<UWideString>& outReasons, int64_t inLastSlot);
