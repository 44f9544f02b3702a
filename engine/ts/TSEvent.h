// Events: a flag one thread sets and others wait for, with a time limit.
// A manual-reset event stays set until cleared; an automatic-reset event is
// cleared by the one wait it ends.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"
#include "engine/ts/TSTypes.h"

class TSEvent {
 public:
  explicit TSEvent(bool inManualReset = true, bool inInitiallySet = false);
  ~TSEvent() = default;
  TSEvent(const TSEvent&) = delete;
  TSEvent& operator=(const TSEvent&) = delete;

  void Set();
  void Clear();
  /// Whether the event is set now; does not clear an automatic-reset event.
  bool IsSet() const;
  bool IsManualReset() const { return mManualReset; }

  /// keseOK when the event was (or became) set within inTimeout ms,
  /// keseWaitTimeout when the time ran out. inTimeout 0 only looks.
  ESResult Wait(uint32_t inTimeout = kTSInfinite);

  /// Waits until any of inEvents is set; the first set one in array order
  /// wins, its index goes to outIndex and, when it resets automatically, it
  /// alone is cleared. Null entries are skipped. keseWaitTimeout when the
  /// time ran out (outIndex is then inCount).
  static ESResult WaitForAny(TSEvent* const* inEvents, uint32_t inCount, uint32_t inTimeout, uint32_t& outIndex);

 private:
  const bool mManualReset;
  bool mSet;  ///< guarded by the engine's one event lock
};
