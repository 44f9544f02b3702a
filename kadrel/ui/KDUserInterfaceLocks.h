// Scoped holds of the UI manager's lock and the world lock that do nothing
// when the object is missing (tests and early start-up).
#pragma once

#include "engine/ts/TSReadWriteLock.h"
#include "engine/ui/UIManager.h"

class KDUILockGuard {
 public:
  explicit KDUILockGuard(UIManager* inManager) : mManager(inManager) {
    if (mManager != nullptr) mManager->Lock();
  }
  ~KDUILockGuard() {
    if (mManager != nullptr) mManager->Unlock();
  }
  KDUILockGuard(const KDUILockGuard&) = delete;
  KDUILockGuard& operator=(const KDUILockGuard&) = delete;

 private:
  UIManager* mManager;
};

class KDWorldLockGuard {
 public:
  KDWorldLockGuard(TSReadWriteLock* inLock, bool inWrite) : mLock(inLock), mWrite(inWrite) {
    if (mLock == nullptr) return;
    if (mWrite) {
      mLock->WriteLock();
    } else {
      mLock->ReadLock();
    }
  }
  ~KDWorldLockGuard() {
    if (mLock == nullptr) return;
    if (mWrite) {
      mLock->WriteUnlock();
    } else {
      mLock->ReadUnlock();
    }
  }
  KDWorldLockGuard(const KDWorldLockGuard&) = delete;
  KDWorldLockGuard& operator=(const KDWorldLockGuard&) = delete;

 private:
  TSReadWriteLock* mLock;
  bool mWrite;
};

/// Lets go of the world read holds of the calling thread for a wait that
/// another thread must answer under the write lock (a save sent to every
/// machine), and takes them again afterwards.
class KDWorldReadRelease {
 public:
  explicit KDWorldReadRelease(TSReadWriteLock* inLock)
      : mLock(inLock), mHolds(inLock != nullptr ? inLock->GetReadDepthOfCurrentThread() : 0) {
    for (uint32_t i = 0; i < mHolds; ++i) mLock->ReadUnlock();
  }
  ~KDWorldReadRelease() {
    for (uint32_t i = 0; i < mHolds; ++i) mLock->ReadLock();
  }
  KDWorldReadRelease(const KDWorldReadRelease&) = delete;
  KDWorldReadRelease& operator=(const KDWorldReadRelease&) = delete;

 private:
  TSReadWriteLock* mLock;
  uint32_t mHolds;
};
