// Start of the engine's user-interface service (forms, controls, fonts). Only
// what start-up needs exists so far: the start and the font table.
#pragma once

#include "engine/es/ESResult.h"

ESResult UIInitialize();
void UIShutdown();
bool UIGetIsInitialized();
