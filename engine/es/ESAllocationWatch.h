// Counting the heap allocations one thread makes in a stretch of its work,
// so that a loop meant to reuse its storage (a frame's render data) can show
// that it allocates nothing once steady. The count comes from the
// allocator's hooks, which only the sanitized builds' allocator offers;
// other builds see nothing and say so.
#pragma once

#include <cstdint>

/// Whether allocations can be seen in this build.
bool ESAllocationWatchAvailable();

/// Starts (true) or stops (false) counting the calling thread's
/// allocations. One thread is watched at a time: starting on another thread
/// moves the watch there. Harmless where nothing can be seen.
void ESWatchAllocations(bool inOn);

/// The allocations counted since the last call, and a fresh count.
uint64_t ESTakeAllocationCount();
