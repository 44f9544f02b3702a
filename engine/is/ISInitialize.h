// Start of the input service: gISKeyboard and gISMouse (ISKeyboard.h,
// ISMouse.h) exist between ISInitialize and ISShutdown.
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
/// Whether key inKey (an engine key code) is down.
bool ISGetKeyDown(uint32_t inKey);
