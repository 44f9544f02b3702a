// Start of the graphics service: picks the back-end and lists its
// rasterizers. With a display that answers and an OpenGL 3.3 core context,
// one rasterizer "OpenGL" draws in an SDL2 window; otherwise (and always
// with ORVANE_HEADLESS=1) one rasterizer "Headless", with one screen that
// reports the usual modes and draws nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ge/GEDisplayMode.h"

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

/// The modes a common monitor offers (the headless and windowed screens').
std::vector<GEDisplayMode> GEMakeStandardModes();

/// Faults and shapes the headless back-end can be told to show (tests of
/// start-up and of switching rasterizers).
struct GEHeadlessFaults {
  bool mFailInitialize = false;  ///< GEInitialize fails
  bool mFailRasterizer = false;  ///< a rasterizer's Initialize fails
  bool mFailWindow = false;      ///< GEScreen::CreateWindow fails
  bool mTwoRasterizers = false;  ///< a headless start lists a second rasterizer, "Headless 2"
};
void GESetHeadlessFaults(const GEHeadlessFaults& inFaults);
const GEHeadlessFaults& GEGetHeadlessFaults();
