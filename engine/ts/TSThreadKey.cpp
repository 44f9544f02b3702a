// Per-thread keys for lock ownership.
#include "engine/ts/TSThreadKey.h"

#include <atomic>

uint64_t TSGetCurrentThreadKey() {
  static std::atomic<uint64_t> sNextKey{1};
  thread_local const uint64_t sKey = sNextKey.fetch_add(1, std::memory_order_relaxed);
  return sKey;
}
