// The set-up block at the start of a recorded game (".kdr"): the version
// pair, the random-map seed and the game options; and the recording's
// reader that checks a recording can be played back here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class FSBasicFile;
class FSFile;
class FSFileSpec;
class KDGameOptions;

/// Writes 2, 25, the seed and the options into a temporary file beside the
/// target and renames it over the target before returning: 10049 when the
/// temporary file cannot be made, 10048 when the target cannot be replaced.
ESResult KDWriteGameSetupBlock(FSFileSpec& ioSpec, const KDGameOptions& inOptions, uint32_t inSeed);
ESResult KDReadGameSetupBlock(FSBasicFile& inFile, KDGameOptions& outOptions, uint32_t& outSeed);
/// Reads a recording's leading block (a value, the length and bytes of an
/// exported version text), compares the text with inProgramVersionText
/// (33112), reads the set-up block and, for a scenario game, checks the
/// scenario "Scenarios\" + the options' map name (55444 when it is not a
/// plain name or not found). On success the file is left just after the
/// leading block.
bool KDReadScenarioOptions(FSFile& ioFile, UWideString& outErrorText, uint32_t& outValue,
                           const UWideString& inProgramVersionText);

/// The set-up block of a recording as bytes (2, 25, the seed, the options),
/// for the recorder to put after its leading block.
ESResult KDMakeGameSetupBlock(const KDGameOptions& inOptions, uint32_t inSeed, std::vector<uint8_t>& outBlock);
/// The seed and game options of the recording inFileName (a bare name with
/// its extension) in "Saved Games\" on the data path, checked as
/// KDReadScenarioOptions checks them against this program's version text;
/// false with the text to show (empty when there is no such file).
bool KDReadRecordingSetUp(const UWideString& inFileName, KDGameOptions& outOptions, uint32_t& outSeed,
                          UWideString& outErrorText);
/// Installs the recorder's hooks (gKDGameServices): the set-up options of
/// the game now loading, and the words its file name begins with.
void KDInstallRecordingSetUpHook();
