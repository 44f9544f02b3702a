// A number naming the calling thread for the engine's locks: unique for the
// life of the process (never reused, unlike the host's thread ids), never 0.
#pragma once

#include <cstdint>

uint64_t TSGetCurrentThreadKey();
