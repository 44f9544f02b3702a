// Shared constants of saved games: the version pair written, the result
// codes the saved-game code gives, and the string-table ids of its texts.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

/// The version pair every saved game and chunk is written with. 2.26 adds
/// the computer players' timers that 2.25 left to be drawn again after a
/// load; 2.27 a gate's door, its chain of parts and a wall piece's joins;
/// 2.28 a unit's weapon timers and kill count; 2.29 the players' groups
/// under orders; 2.30 the map analysis's backlog and a goal's try counter;
/// 2.31 the computer players' building maps; 2.32 a unit's next idle check
/// and the targets it ignores; 2.33 the tiles a unit's path searches avoid
/// and its count of path requests; 2.34 where the map's rolling checksum
/// window stands; 2.36 the players' herds (older files hold none); 2.38 the
/// zone section (unit timers, camouflage and stealth zones); 2.41 the
/// players' town ids and buildings and the world's town serial; 2.42 a
/// unit's collision partners; 2.45 the computer players' attack subgroups'
/// target lists and the think times of their unit controllers; 2.50 the
/// world's terrain effect list in the world section; 2.52 a unit's pending
/// collision pushes and the unit that blocked it; 2.53 the classes of a
/// computer player's emptied unit lists; 2.59 a planted tree's growth;
/// 2.60 the units' own auras in the zone section, with their pulse times
/// and members in order; 2.64 a computer player's count of units in
/// training and its citizen count and target; 2.65 the order of the
/// world's unit list and of each player's runs of units; 2.66 where a
/// unit's queued tile search stands and the path manager's watch for units
/// stuck asking for one target; 2.67 a unit's spur from a commissar's
/// example; 2.73 the auras special powers give their casters, saved in
/// the zone section like the units' own; 2.75 an attack subgroup's route
/// search, a found route with its points and a running one by its ends;
/// 2.76 the wind's generator, cells and global direction after the path
/// watch in the world section; 2.77 the computer-player scheduler's due
/// time and turn after the wind; 2.78 a unit's count of the weakenings
/// holding it; 2.79 the bombs an airplane released on its current pass;
/// 2.80 the computer players' gatherer lists and the world's gather counts
/// after the computer players' round; 2.81 a unit's flight time whole (a
/// shot's time in flight, a missile's launch delay); 2.82 whether an attack
/// subgroup's next formation may flip; 2.83 a unit's idle-pose timer
/// offset and variant byte; 2.85 a spent resource a gather goal still
/// holds, with the goal's flags; 2.88 the build manager's turn among the
/// resource centres; 2.95 a unit's speed factor under a slowing power;
/// older files still load.
inline constexpr uint32_t kkdsgMajorVersion = 2;
inline constexpr uint32_t kkdsgMinorVersion = 95;
/// Oldest header accepted: 1.182.
inline constexpr uint32_t kkdsgOldestMinorOfMajor1 = 182;
/// Largest chunk a saved game may hold, in bytes.
inline constexpr uint32_t kkdsgMaxChunkSize = 0x80000000u;
/// Largest total of its sections' uncompressed sizes a saved game may
/// declare, in bytes: far above any real game, low enough that a file of
/// compressed zeros cannot take the machine's memory.
inline constexpr uint32_t kkdsgMaxInflatedSize = 256u << 20;

// Result codes of the saved-game code, as their numbers are known to callers.
/// A chunk whose size cannot be read; a section that may not be restored.
inline constexpr ESResult kkdsgBadSection = static_cast<ESResult>(3);
/// The read game cannot be started at once (it is protected).
inline constexpr ESResult kkdsgCannotStart = static_cast<ESResult>(7);
/// A header older than 1.182; a file that failed its check or its read.
inline constexpr ESResult kkdsgInvalidFile = static_cast<ESResult>(9);
/// The player section holds no restored player.
inline constexpr ESResult kkdsgNoPlayers = static_cast<ESResult>(13);
/// A chunk larger than the file can hold; a short read or write of a
/// section; a count larger than its chunk could hold.
inline constexpr ESResult kkdsgDamaged = static_cast<ESResult>(14);

/// String-table ids (gResource) of the saved-game texts.
enum KDSaveLoadStringID : uint32_t {
  kkdslOpenFailed = 7152,
  kkdslSaveGameInvalid = 7153,
  kkdslVersionTooNew = 7154,
  kkdslInvalidSectionID = 7156,
  kkdslSectionMissingOrDoubled = 7157,
  kkdslLobbyTooFewSlots = 10034,
  kkdslLobbyMissingPlayer = 10037,
  kkdslLobbyHumanCount = 10038,
  kkdslLobbyScenarioSlots = 10039,
  kkdslLobbyScenarioLayout = 10040,
  kkdslReplaceFailed = 10048,       ///< the old file could not be replaced
  kkdslCreateFailed = 10049,        ///< the temporary file could not be created
  kkdslSaveFailed = 10050,
  kkdslCampaignMissing = 10098,
  kkdslAutosavePrefix = 30679,
  kkdslRecordedGamePrefix = 30681,
  kkdslRecordingVersionMismatch = 33112,
  kkdslRecordingScenarioMissing = 55444,
};

/// The text of the last save or load error, shown by callers in an error
/// dialog. Written and read on the thread that saves and loads (the
/// user-interface thread); save jobs running on the save/load thread never
/// touch it.
extern UWideString gLoadSaveErrorMessage;
