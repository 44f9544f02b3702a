// The base of reference-counted objects: holders take (Reference) and give
// back (Dereference) references instead of deleting; the last release
// deletes the object. Every live counter is listed in a registry so that the
// objects still referenced at shutdown can be reported.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class UReferenceCounter {
 public:
  /// The count starts at 1: the reference of whoever made the object.
  UReferenceCounter();
  /// A copy is a new object with its own count of 1.
  UReferenceCounter(const UReferenceCounter& inOther);
  /// Assignment copies the derived object's data, never the count.
  UReferenceCounter& operator=(const UReferenceCounter&) { return *this; }
  virtual ~UReferenceCounter();

  /// Adds one reference.
  void Reference();
  /// Gives back one reference. When the count before the release was 1 or
  /// less the object is deleted (a count that a class set to 0 counts as the
  /// last reference). Returns the count after the release (0 or less when
  /// the object was deleted).
  int32_t Dereference();

  int32_t GetReferenceCount() const { return mReferenceCount.load(std::memory_order_relaxed); }
  /// For classes that manage their count themselves (pooled objects, and
  /// shutdown releasing leaked ones).
  void SetReferenceCount(int32_t inCount) { mReferenceCount.store(inCount, std::memory_order_relaxed); }

  /// Writes one line per live reference-counted object (its type, address,
  /// count and creation number, oldest first) through the debug output and
  /// returns how many there are.
  static uint32_t DumpAllLeakedReferences();
  /// The report text alone (and, when asked, the number of objects in it);
  /// for tests and for reports written to a file. Meant for quiet moments
  /// such as shutdown: an object being destroyed on another thread at the
  /// same time may show under its base type.
  static std::string GetLeakReport(uint32_t* outCount = nullptr);
  static uint32_t GetLiveCount();

 private:
  void Register();

  std::atomic<int32_t> mReferenceCount{1};
  uint64_t mCreationNumber = 0;  ///< order of creation, for the leak report
};
