// Start of the input service (keyboard and mouse). Only the headless
// back-end exists so far: no key or button is ever down.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"

class GEWindow;

/// inStrings is the string table that names keys; inRepeatDelay and
/// inRepeatRate are the key-repeat timing in ms (the game passes 100, 250).
ESResult ISInitialize(void* inInstance, GEWindow* inWindow, const void* inStrings, uint32_t inRepeatDelay,
                      uint32_t inRepeatRate);
void ISShutdown();
bool ISGetIsInitialized();
/// Whether key inKey (a platform key code) is down; always false headless.
bool ISGetKeyDown(uint32_t inKey);
