// Start of the sound service. Only the headless back-end exists so far: it
// has one mixer, accepts every setting and plays nothing, but looks sound
// files up on their search path so that a missing file fails as it would.
#pragma once

#include <cstdint>
#include <string>

#include "engine/es/ESResult.h"

class GEWindow;
class SEConductor;

/// Starts the service; calling it again while it runs is keseOK.
ESResult SEInitialize(const std::string& inStartupDirectory, GEWindow* inWindow);
void SEShutdown();
bool SEGetIsInitialized();
/// The mixers (one in the headless back-end); null past the list or before
/// SEInitialize.
uint32_t SEGetConductorCount();
SEConductor* SEGetConductor(uint32_t inIndex);
/// Channels the device can play at once.
uint32_t SEGetDeviceChannelCount();
/// The window that owns the sound device (focus changes mute it).
void SESetSoundWindow(GEWindow* inWindow);

/// Faults the headless back-end can be told to show (tests of start-up).
struct SEHeadlessFaults {
  bool mFailInitialize = false;
};
void SESetHeadlessFaults(const SEHeadlessFaults& inFaults);
