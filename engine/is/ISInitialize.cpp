// The input service's headless back-end.
#include "engine/is/ISInitialize.h"

#include <atomic>

namespace {
std::atomic<bool> sInitialized{false};
}

ESResult ISInitialize(void*, GEWindow*, const void*, uint32_t, uint32_t) {
  sInitialized = true;
  return keseOK;
}

void ISShutdown() { sInitialized = false; }
bool ISGetIsInitialized() { return sInitialized; }
bool ISGetKeyDown(uint32_t) { return false; }
