// Allocation counting through the sanitizer allocator's hooks.
#include "engine/es/ESAllocationWatch.h"

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <mutex>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ES_ALLOCATION_HOOKS 1
#endif
#endif
#if !defined(ES_ALLOCATION_HOOKS) && defined(__SANITIZE_ADDRESS__)
#define ES_ALLOCATION_HOOKS 1
#endif

#if defined(ES_ALLOCATION_HOOKS)
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// The hook runs inside every allocation of every thread: it may touch only
// plain atomics (no thread-local storage, whose first use may allocate).
std::atomic<uintptr_t> sWatchedThread{0};
std::atomic<bool> sWatching{false};
std::atomic<uint64_t> sCount{0};

#if defined(ES_ALLOCATION_HOOKS)
void OnAllocation(const volatile void* /*inPointer*/, size_t /*inSize*/) {
  if (sWatching.load(std::memory_order_relaxed) &&
      sWatchedThread.load(std::memory_order_relaxed) == static_cast<uintptr_t>(pthread_self())) {
    sCount.fetch_add(1, std::memory_order_relaxed);
  }
}
void OnRelease(const volatile void* /*inPointer*/) {}
#endif

}  // namespace

bool ESAllocationWatchAvailable() {
#if defined(ES_ALLOCATION_HOOKS)
  return true;
#else
  return false;
#endif
}

void ESWatchAllocations(bool inOn) {
#if defined(ES_ALLOCATION_HOOKS)
  static std::once_flag sInstalled;
  std::call_once(sInstalled, [] { __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnRelease); });
#endif
  if (inOn) sWatchedThread.store(static_cast<uintptr_t>(pthread_self()), std::memory_order_relaxed);
  sWatching.store(inOn, std::memory_order_relaxed);
}

uint64_t ESTakeAllocationCount() { return sCount.exchange(0, std::memory_order_relaxed); }
