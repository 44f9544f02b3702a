// Base of objects that carry their own read/write lock. A copy gets a lock of
// its own; the lock is never copied.
#pragma once

#include "engine/ts/TSReadWriteLock.h"

class TSLockable {
 public:
  TSLockable() = default;
  TSLockable(const TSLockable&) {}
  TSLockable& operator=(const TSLockable&) { return *this; }
  virtual ~TSLockable() = default;

  void ReadLock() const { mLock.ReadLock(); }
  ESResult ReadUnlock() const { return mLock.ReadUnlock(); }
  void WriteLock() const { mLock.WriteLock(); }
  ESResult WriteUnlock() const { return mLock.WriteUnlock(); }
  TSReadWriteLock& GetLock() const { return mLock; }

 private:
  mutable TSReadWriteLock mLock;
};
