// A lock held by many readers together or by one writer alone. Writers go
// first: once a writer waits, new readers wait behind it, so the simulation's
// per-tick write lock is not starved by overlapping graphics and interface
// reads. Nesting on one thread is allowed: a reader may read again, a writer
// may write again and may also read.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "engine/es/ESResult.h"

class TSReadWriteLock {
 public:
  TSReadWriteLock() = default;
  ~TSReadWriteLock();
  TSReadWriteLock(const TSReadWriteLock&) = delete;
  TSReadWriteLock& operator=(const TSReadWriteLock&) = delete;

  void ReadLock();
  /// Undoes one ReadLock of the calling thread; a thread without one is
  /// refused (reported, keseFailed).
  ESResult ReadUnlock();
  void WriteLock();
  /// WriteLock without the wait: true when taken (or nested). Refused while
  /// another thread reads or writes, while a writer waits (it goes first),
  /// and for a thread that reads the lock itself.
  bool TryWriteLock();
  /// Undoes one WriteLock of the calling thread; a thread that is not the
  /// writer is refused (reported, keseFailed). Reads the writer took inside
  /// its write stay held as ordinary reads.
  ESResult WriteUnlock();

  bool IsWriteLockedByCurrentThread() const;
  /// Read holds of the calling thread (nested ones counted, reads taken
  /// while writing included).
  uint32_t GetReadDepthOfCurrentThread() const;
  /// Writers waiting now (for diagnostics).
  uint32_t GetWaitingWriterCount() const;

 private:
  mutable std::mutex mMutex;
  std::condition_variable mChanged;
  uint32_t mReaders = 0;          ///< read holds of all threads except those taken inside a write
  uint32_t mWaitingWriters = 0;
  uint64_t mWriter = 0;           ///< thread key of the writer, 0 when none
  uint32_t mWriteDepth = 0;
  uint32_t mWriterReadDepth = 0;  ///< reads the writer took while writing
};

/// Holds a read or a write lock for the life of a scope.
class TSReadLockGuard {
 public:
  explicit TSReadLockGuard(TSReadWriteLock& inLock) : mLock(inLock) { mLock.ReadLock(); }
  ~TSReadLockGuard() { mLock.ReadUnlock(); }
  TSReadLockGuard(const TSReadLockGuard&) = delete;
  TSReadLockGuard& operator=(const TSReadLockGuard&) = delete;

 private:
  TSReadWriteLock& mLock;
};

class TSWriteLockGuard {
 public:
  explicit TSWriteLockGuard(TSReadWriteLock& inLock) : mLock(inLock) { mLock.WriteLock(); }
  ~TSWriteLockGuard() { mLock.WriteUnlock(); }
  TSWriteLockGuard(const TSWriteLockGuard&) = delete;
  TSWriteLockGuard& operator=(const TSWriteLockGuard&) = delete;

 private:
  TSReadWriteLock& mLock;
};
