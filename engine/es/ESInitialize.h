// Start of the engine's verification and diagnostics service.
#pragma once

#include "engine/es/ESResult.h"

/// Starts the service and keeps the program's instance handle (an opaque
/// value the start-up code hands over; it may be null). Calling it again
/// replaces the handle. Always keseOK.
ESResult ESInitialize(void* inInstance);

/// The handle given to ESInitialize, or null before it.
void* ESGetInstance();
