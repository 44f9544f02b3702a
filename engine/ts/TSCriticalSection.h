// A lock one thread holds at a time. The holder may enter again; the lock is
// free once every Enter has been matched by a Leave.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "engine/es/ESResult.h"

class TSCriticalSection {
 public:
  TSCriticalSection() = default;
  ~TSCriticalSection();
  TSCriticalSection(const TSCriticalSection&) = delete;
  TSCriticalSection& operator=(const TSCriticalSection&) = delete;

  /// Waits until the lock is free or already held by the calling thread.
  void Enter();
  /// Enters when that needs no waiting; true when entered.
  bool TryEnter();
  /// Undoes one Enter. A thread that does not hold the lock is refused
  /// (reported, keseFailed) and nothing changes.
  ESResult Leave();
  bool IsHeldByCurrentThread() const;

 private:
  mutable std::mutex mMutex;
  std::condition_variable mFree;
  uint64_t mOwner = 0;  ///< thread key of the holder, 0 when free
  uint32_t mDepth = 0;  ///< Enters not yet left by the holder
};

/// Holds a critical section for the life of a scope.
class TSCriticalSectionGuard {
 public:
  explicit TSCriticalSectionGuard(TSCriticalSection& inSection) : mSection(inSection) { mSection.Enter(); }
  ~TSCriticalSectionGuard() { mSection.Leave(); }
  TSCriticalSectionGuard(const TSCriticalSectionGuard&) = delete;
  TSCriticalSectionGuard& operator=(const TSCriticalSectionGuard&) = delete;

 private:
  TSCriticalSection& mSection;
};
