// The readable form of a ".env" file that the data compiler turns into the
// file: "Name = value" lines in any order, "#" comments; fields left out
// keep the environment's defaults.
//
//   Light2 = 1 1 1  1 0.9 0.8  0.3 1.0  40 120   (ambient rgb, directional
//                                                  rgb, their intensities,
//                                                  elevation, azimuth)
//   Texture7 = "sfx_xskybox_hazyT"                 (Texture0 .. Texture9)
//   Model0 = "sfx_xSkybox"                         (Model0, Model1)
//   CausticBase = "caust"
//   Color2 = 0.64 0.8 0.82                         (Color1 .. Color4; 2 is the fog)
//   WaterPeriod = 60, CausticFrameCount = 32, TerrainPeriod = 5000,
//   CausticFrameTime = 38, FogOffset = 0.5, FogStartFactor = 0.8
#pragma once

#include <string>

#include "engine/es/ESResult.h"

class RTSEnvironment;

/// Fills ioEnvironment (set to its defaults first); an error names the line.
ESResult RTSEnvironmentFromText(const std::string& inText, RTSEnvironment& ioEnvironment, std::string& outError);
