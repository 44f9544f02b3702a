// The clock behind TMGetTime and TMGetMicroTime. The real clock is the
// default; tests and tools may put a clock of their own in its place.
#pragma once

#include <atomic>
#include <cstdint>

class TMClock {
 public:
  virtual ~TMClock() = default;
  /// Microseconds on a clock that never goes back.
  virtual uint64_t GetMicroTime() const = 0;
};

/// The host's monotonic clock (time since the host started).
class TMRealClock final : public TMClock {
 public:
  uint64_t GetMicroTime() const override;
};

/// A clock that moves only when told; for tests of time-driven code.
class TMManualClock final : public TMClock {
 public:
  explicit TMManualClock(uint64_t inMicroTime = 0) : mMicroTime(inMicroTime) {}
  uint64_t GetMicroTime() const override { return mMicroTime.load(std::memory_order_acquire); }
  void SetMilliseconds(uint64_t inMilliseconds) { mMicroTime.store(inMilliseconds * 1000, std::memory_order_release); }
  void AdvanceMilliseconds(uint64_t inMilliseconds) {
    mMicroTime.fetch_add(inMilliseconds * 1000, std::memory_order_acq_rel);
  }

 private:
  std::atomic<uint64_t> mMicroTime;
};

/// Puts inClock behind the time functions (null: back to the real clock).
/// The clock must outlive its use. TMTimer always runs on the real clock.
void TMSetClock(const TMClock* inClock);
