// Start of the network service and its message registry. The transport comes
// with the communications work; until then start-up only brings it up.
#pragma once

#include <string>

#include "engine/es/ESResult.h"

ESResult NEInitialize(const std::string& inStartupDirectory);
void NEShutdown();
bool NEGetIsInitialized();

class NEMessage {
 public:
  /// Registers the engine's own messages (turn markers and the like).
  static ESResult RegisterKnownMessages();
  static bool GetKnownMessagesRegistered();
};
