// Start of the network service. Its messages and their registry are
// NEMessage's; the transport is still to come.
#pragma once

#include <string>

#include "engine/es/ESResult.h"
#include "engine/ne/NEMessage.h"

ESResult NEInitialize(const std::string& inStartupDirectory);
void NEShutdown();
bool NEGetIsInitialized();
