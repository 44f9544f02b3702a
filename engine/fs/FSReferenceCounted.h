// The intrusive reference count of the file service's shared objects (search
// paths and archives): a new object holds one reference, for its maker;
// Dereference gives one back and deletes the object with the last.
#pragma once

#include <atomic>
#include <cstdint>

class FSReferenceCounted {
 public:
  FSReferenceCounted() = default;
  FSReferenceCounted(const FSReferenceCounted&) = delete;
  FSReferenceCounted& operator=(const FSReferenceCounted&) = delete;

  void AddReference() const { mReferenceCount.fetch_add(1, std::memory_order_relaxed); }

  /// Gives back one reference; returns the count left (0: the object is gone).
  int32_t Dereference() const {
    const int32_t theLeft = mReferenceCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (theLeft == 0) delete this;
    return theLeft;
  }

  int32_t GetReferenceCount() const { return mReferenceCount.load(std::memory_order_relaxed); }

 protected:
  virtual ~FSReferenceCounted() = default;

 private:
  mutable std::atomic<int32_t> mReferenceCount{1};
};
