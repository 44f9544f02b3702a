// Start of the sound service. The sound device is OpenAL's default output
// when one opens, else none: sound managers then play on a headless device
// of their own, which plays nothing but keeps time. ORVANE_HEADLESS=1 (the
// tests' setting) keeps the service headless. Music has one mixer, which
// plays its scores on that device (headless: accepts every setting and
// plays nothing).
#pragma once

#include <cstdint>
#include <string>

#include "engine/es/ESResult.h"

class GEWindow;
class SEConductor;
class SESoundDevice;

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
/// The device opened by SEInitialize; null when headless.
SESoundDevice* SEGetSoundDevice();
/// The window that owns the sound device (focus changes mute it).
void SESetSoundWindow(GEWindow* inWindow);

/// Faults the headless back-end can be told to show (tests of start-up).
struct SEHeadlessFaults {
  bool mFailInitialize = false;
};
void SESetHeadlessFaults(const SEHeadlessFaults& inFaults);
