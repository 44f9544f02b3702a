// The mouse as the interface thread sees it: position, buttons held, and the
// presses, releases and double presses of this pass. Started and stopped per
// thread like the keyboard.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/ge/GEInputEvents.h"

/// Two presses of one button count as a double press within this time (ms)
/// and this distance (pixels, each axis).
inline constexpr uint32_t kisDoublePressTime = 500;
inline constexpr int32_t kisDoublePressDistance = 4;

struct ISMouseEvent {
  enum Kind : uint8_t { kPressed, kReleased, kDoublePressed, kWheel };
  Kind mKind = kPressed;
  uint32_t mButton = 0;  ///< 0 left, 1 right, 2 middle, 3 and 4 the side buttons
  int32_t mX = 0, mY = 0;
  int32_t mWheel = 0;    ///< kWheel: steps, positive away from the user
};

class ISMouse {
 public:
  ISMouse() = default;
  virtual ~ISMouse() = default;
  ISMouse(const ISMouse&) = delete;
  ISMouse& operator=(const ISMouse&) = delete;

  void StartThread();
  void StopThread();
  bool GetAcquired() const { return mAcquired; }

  /// One poll per pass: applies what the keyboard's poll left for the mouse.
  void Update();
  /// Queues events for the next Update (the keyboard's poll hands them over).
  void Queue(const GEInputEvent& inEvent);

  int32_t GetX() const { return mX; }
  int32_t GetY() const { return mY; }
  /// Motion summed over this pass (what a locked pointer reports).
  int32_t GetRelativeX() const { return mRelativeX; }
  int32_t GetRelativeY() const { return mRelativeY; }
  bool GetButtonDown(uint32_t inButton) const { return inButton < mHeld.size() && mHeld[inButton]; }
  const std::vector<ISMouseEvent>& GetEvents() const { return mEvents; }

  /// Whether the engine moves the pointer by itself (no per-pass poll needed).
  bool GetUpdatesItself() const { return mUpdatesItself; }
  void SetUpdatesItself(bool inUpdates) { mUpdatesItself = inUpdates; }

 private:
  bool mAcquired = false;
  bool mUpdatesItself = false;
  int32_t mX = 0, mY = 0, mRelativeX = 0, mRelativeY = 0;
  std::array<bool, 5> mHeld{};
  std::vector<GEInputEvent> mQueued;
  std::vector<ISMouseEvent> mEvents;
  /// The last press, for double presses: button, time, place.
  struct LastPress {
    bool mValid = false;
    uint32_t mButton = 0, mTime = 0;
    int32_t mX = 0, mY = 0;
  } mLastPress;
};

extern ISMouse* gISMouse;
