// The lobby's check that its seats match the players of a saved game.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/u/UWideString.h"
#include "kadrel/core/KDGameOptions.h"

/// Compares the lobby's sixteen slots with the saved game's. Each mismatch
/// appends its text (10034, 10037, 10038, 10039, 10040); true when none did.
bool KDCheckSavedGamePlayers(const KDGameOptions::PlayerSlots& inLobbySlots, const KDGameOptions& inSavedOptions,
                             bool inReportAll, std::vector<UWideString>& outErrorTexts, uint32_t inSlotLimit);
