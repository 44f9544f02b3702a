// A test-only way to run the real program without a window: the words
// "-randomgame", "-seed", "-players" and "-ticks" open a new random-map game
// of persons on the named type, run that many ticks through the lock-step
// simulation and print the world checksum of the last one. No player sees
// this; it lets scripts check that two runs of one seed agree. With
// "-mediadump 1" the world's media report is written after the last tick,
// while the game still holds its media, to "Media Dump.txt" beside the
// program (the file the main screen's dump key writes). Runs on the main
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
};

/// The request in the program's arguments as the shell passed them (values
/// without their quotes); false when "-randomgame" is not among them or a
/// value is missing or out of range (players 1 to 8, ticks 1 to 100000,
/// media dump 0 or 1).
bool KDParseHeadlessWords(const std::vector<std::string>& inArguments, KDHeadlessRequest& outRequest);
/// The interface that plays the request once start-up is done.
KDUserInterfaceHooks KDHeadlessInterface(const KDHeadlessRequest& inRequest);
/// 0 when the last headless run printed its checksum, 1 when it failed.
int KDHeadlessExitStatus();
