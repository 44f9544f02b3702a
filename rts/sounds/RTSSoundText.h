// The readable form of a ".sdf" file, which the data compiler turns into
// the file and the file back into: "Name = value" lines in any order, "#"
// comments; "version" is 0 or 1 and fields left out keep the defaults.
//
//   version = 1
//   Sample = "footstep.wav"
//   Volume = 0.8
//   LoadCount = 1
//   Category = 0
//   Reserved = 0
//   Looping = 0
//   SecondFlag = 0      (version 1 only)
#pragma once

#include <cstdint>
#include <string>

#include "engine/es/ESResult.h"

class RTSSound;

std::string RTSSoundToText(const RTSSound& inSound, uint32_t inVersion);
/// Fills ioSound (set to its defaults first) and outVersion; an error names
/// the line in outError.
ESResult RTSSoundFromText(const std::string& inText, RTSSound& ioSound, uint32_t& outVersion, std::string& outError);
