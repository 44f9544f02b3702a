// Start of the graphics service: picks the back-end and lists its
// rasterizers. Only the headless back-end exists so far: one rasterizer,
// "Headless", with one screen that reports the usual modes and draws nothing.
#pragma once

#include <cstdint>
#include <string>

#include "engine/es/ESResult.h"

class GERasterizer;

/// Starts the service for the program in inStartupDirectory. Calling it
/// again while it runs is keseOK and changes nothing.
ESResult GEInitialize(const std::string& inStartupDirectory, void* inInstance);
/// Deletes the rasterizers (GEInitialize may follow again).
void GEShutdown();
bool GEGetIsInitialized();
/// True when no display is attached: the back-end draws nothing and takes no
/// input, so nothing waits for a person.
bool GEGetIsHeadless();
uint32_t GEGetRasterizerCount();
/// The inIndex-th rasterizer, or null.
GERasterizer* GEGetRasterizer(uint32_t inIndex);

/// Faults the headless back-end can be told to show (tests of start-up).
struct GEHeadlessFaults {
  bool mFailInitialize = false;  ///< GEInitialize fails
  bool mFailRasterizer = false;  ///< a rasterizer's Initialize fails
  bool mFailWindow = false;      ///< GEScreen::CreateWindow fails
};
void GESetHeadlessFaults(const GEHeadlessFaults& inFaults);
const GEHeadlessFaults& GEGetHeadlessFaults();
