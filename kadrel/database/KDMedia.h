// Use-counted media of database records: the first user loads the media,
// the last release unloads them. One critical section per media class guards
// the counts of all its records; the media are loaded outside it.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/es/ESResult.h"

class TSCriticalSection;

class KDMedia {
 public:
  explicit KDMedia(TSCriticalSection& inClassLock) : mClassLock(inClassLock) {}
  virtual ~KDMedia() = default;
  KDMedia(const KDMedia&) = delete;
  KDMedia& operator=(const KDMedia&) = delete;

  /// Counts one more user; the first loads the media. A caller that arrives
  /// while another thread loads waits for that load and then counts itself,
  /// or, when that load failed, loads again itself: no caller is told it has
  /// media that are not there. Returns keseOK or the load's failure (the use
  /// count is then unchanged).
  virtual ESResult AcquireMedia();
  /// Counts one user less; the last one unloads the media. A record not in
  /// use is left as it is. When the unload answers keseInUse the media stay
  /// and the use count stays at 1 (the result is then keseInUse).
  virtual ESResult ReleaseMedia();

  int32_t GetUseCount() const;
  bool IsLoading() const { return mLoading.load(std::memory_order_acquire); }

 protected:
  /// Loads the media; runs outside the class lock.
  virtual ESResult LoadMedia() = 0;
  /// Unloads the media; runs under the class lock. keseInUse: the media
  /// could not be let go and stay loaded.
  virtual ESResult UnloadMedia() = 0;
  /// For destructors: unloads the media once when records are still in use.
  void ReleaseAllUses();

 private:
  TSCriticalSection& mClassLock;
  int32_t mUseCount = 0;  ///< guarded by mClassLock
  std::atomic<bool> mLoading{false};
};
