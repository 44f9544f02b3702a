// The wait of a definition's second user while the first loads its media:
// the loading flag is read under its lock, the wait happens outside it.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

#include "engine/ts/TSCriticalSection.h"

/// Returns once inLoading, guarded by ioLock, is clear (1 ms sleeps).
inline void RTSWaitWhileLoading(TSCriticalSection& ioLock, const uint8_t& inLoading) {
  for (;;) {
    ioLock.Enter();
    const bool theLoading = inLoading != 0;
    ioLock.Leave();
    if (!theLoading) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
