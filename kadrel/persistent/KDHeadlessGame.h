// A test-only way to run the real program without a window: the words
// "-randomgame", "-seed", "-players" and "-ticks" open a new random-map game
// of persons on the named type, run that many ticks through the lock-step
// simulation and print the world checksum of the last one. No player sees
// this; it lets scripts check that two runs of one seed agree. With
// "-mediadump 1" the world's media report is written after the last tick,
// while the game still holds its media, to "Media Dump.txt" beside the
// program (the file the main screen's dump key writes). "-computers N"
// gives the last N seats to computer players; "-everytick 1" prints the
// game-state checksum of every tick; "-reloadat N" saves the game after N
// ticks, loads it back through the game's load service, as the load screen
// does, and plays the remaining ticks from the loaded game; "-deathmatch 1"
// sets up a death match, as the set-up's starting-resources choice does.
// With computer players a line per computer player closes the run. Runs on the main
// thread in place of the user interface's loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kadrel/core/KDKadrel.h"

struct KDHeadlessRequest {
  std::string mMapType;
  uint32_t mSeed = 1;
  uint32_t mPlayers = 2;
  uint32_t mTicks = 100;
  bool mMediaDump = false;  ///< write the media report after the last tick
  uint32_t mComputers = 0;  ///< the last seats that computer players take
  bool mEveryTick = false;  ///< print the game-state checksum of every tick
  uint32_t mReloadAt = 0;   ///< ticks before the save and load (0: none)
  bool mDeathMatch = false; ///< the death-match starting resources
};

/// The request in the program's arguments as the shell passed them (values
/// without their quotes); false when "-randomgame" is not among them or a
/// value is missing or out of range (players 1 to 8, ticks 1 to 100000,
/// media dump, every tick and death match 0 or 1, computers 0 to the players, reload
/// tick 1 to the ticks less one).
bool KDParseHeadlessWords(const std::vector<std::string>& inArguments, KDHeadlessRequest& outRequest);
/// The interface that plays the request once start-up is done.
KDUserInterfaceHooks KDHeadlessInterface(const KDHeadlessRequest& inRequest);
/// 0 when the last headless run printed its checksum, 1 when it failed.
int KDHeadlessExitStatus();
