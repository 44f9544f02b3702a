// The network service's start.
#include "engine/ne/NEInitialize.h"

#include <atomic>

namespace {
// Keeps one atomic flag that the start sets, the shutdown clears and any thread may read.
std::atomic<bool> sInitialized{false};
}  // namespace

ESResult NEInitialize(const std::string&) {
  sInitialized = true;
  return keseOK;
}

void NEShutdown() { sInitialized = false; }
bool NEGetIsInitialized() { return sInitialized; }
