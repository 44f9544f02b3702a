// The engine user-interface service's start.
#include "engine/ui/UIInitialize.h"

#include <atomic>

namespace {
// Holds one atomic flag that UIInitialize sets, UIShutdown clears and UIGetIsInitialized reads.
std::atomic<bool> sInitialized{false};
}

ESResult UIInitialize() {
  sInitialized = true;
  return keseOK;
}

void UIShutdown() { sInitialized = false; }
bool UIGetIsInitialized() { return sInitialized; }
