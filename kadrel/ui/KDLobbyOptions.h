// The game options of the set-up lobby (form 26): when the option controls
// are locked, the entry lists of the unit-limit and ending-epoch combo boxes,
// and what choosing an entry changes and sends. Every choice is a list of
// (option id, value) set-up messages, applied to the caller's options in the
// order they are sent. Interface thread, under the set-up write lock.
#pragma once

#include <cstdint>
#include <vector>

#include "kadrel/core/KDGameOptions.h"

/// One KDMGameOptions the host sends.
struct KDLobbyOptionMessage {
  int32_t mID = 0;
  int32_t mValue = 0;
  friend bool operator==(const KDLobbyOptionMessage&, const KDLobbyOptionMessage&) = default;
};
using KDLobbyOptionMessages = std::vector<KDLobbyOptionMessage>;

/// Only the host changes options, for a new game, while its slot is
/// unlocked and no countdown runs.
bool KDLobbyOptionsLocked(int32_t inGameKind, bool inIsHost, bool inHostSlotLocked, bool inCountdown);

/// The unit-limit entries: inMinimum up to inMaximum in steps of 250, then
/// 80000, always last.
std::vector<int32_t> KDLobbyUnitLimitEntries(int32_t inMinimum, int32_t inMaximum);
/// The entry that shows inLimit (the last one for 80000 or more).
int32_t KDLobbyUnitLimitEntry(int32_t inMinimum, size_t inEntryCount, int32_t inLimit);
/// The unit-limit range of the world table (entry 26 and its next value),
/// with a fall-back when no table is loaded.
void KDLobbyUnitLimitRange(int32_t& outMinimum, int32_t& outMaximum);

/// The ending epochs offered after starting epoch inStartingEpoch: from it
/// (from 5 when it is 10) to 9.
std::vector<int32_t> KDLobbyEndingEpochs(int32_t inStartingEpoch);

KDLobbyOptionMessages KDLobbyChooseStartingEpoch(KDGameOptions& ioOptions, int32_t inEntry);
KDLobbyOptionMessages KDLobbyChooseEndingEpoch(KDGameOptions& ioOptions, int32_t inEntry);
KDLobbyOptionMessages KDLobbyChooseUnitLimit(KDGameOptions& ioOptions, int32_t inEntry, int32_t inMinimum,
                                             size_t inEntryCount);
/// A combo box or check box option with no side effect (map size, speed,
/// the flags): id inID with inValue when it differs from the stored value.
KDLobbyOptionMessages KDLobbyChooseSimpleOption(KDGameOptions& ioOptions, int32_t inID, int32_t inValue);

/// The options a saved game or scenario brings into the set-up lie in the
/// ranges the lobby's controls and texts index (map size, epochs, unit
/// limit, speed, difficulties, variant) and its player count fits the slots.
bool KDLobbyFileOptionsInRange(const KDGameOptions& inFile, uint32_t inPlayerCount, int32_t inUnitMinimum);

/// Fits the set-up's players into a saved game's or scenario's slots
/// (inGameKind 2 or 1; inPlayerCount is the file's). Works on ioSlots only;
/// false (error 9) when a set-up human found no place, and ioSlots is then
/// left as it was.
bool KDLobbyMatchFileSlots(KDGameOptions::PlayerSlots& ioSlots, const KDGameOptions::PlayerSlots& inFile,
                           uint32_t inPlayerCount, int32_t inGameKind);
