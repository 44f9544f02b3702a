// The engine's user-interface manager. Forms and controls come with the
// interface itself; what exists so far is what the other threads rely on:
// the critical section that guards the forms, whether a form is current, and
// the request to redraw every form (counted until forms draw).
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/ts/TSCriticalSection.h"

class UIManager {
 public:
  UIManager() = default;
  virtual ~UIManager() = default;
  UIManager(const UIManager&) = delete;
  UIManager& operator=(const UIManager&) = delete;

  /// Held by a thread that reads or changes the forms; a frame holds it while
  /// the layers take their copies.
  TSCriticalSection& GetCriticalSection() { return mSection; }
  /// Whether a form is shown.
  bool GetHasCurrentForm() const { return mHasCurrentForm; }
  void SetHasCurrentForm(bool inHas) { mHasCurrentForm = inHas; }
  /// Asks every form to draw itself again at the next frame.
  virtual void RedrawAll() { ++mRedrawRequests; }
  uint32_t GetRedrawRequests() const { return mRedrawRequests; }

 private:
  TSCriticalSection mSection;
  std::atomic<bool> mHasCurrentForm{false};
  std::atomic<uint32_t> mRedrawRequests{0};
};
