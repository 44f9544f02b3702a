// Start of the verification and diagnostics service.
#include "engine/es/ESInitialize.h"

#include <atomic>

namespace {
std::atomic<void*> sInstance{nullptr};
}  // namespace

ESResult ESInitialize(void* inInstance) {
  sInstance.store(inInstance);
  return keseOK;
}

void* ESGetInstance() { return sInstance.load(); }
