// The keyboard as the interface thread sees it: one update per pass takes
// the window's key and text events, after which key lookups, the modifier
// word, the keys pressed and the text typed in this pass are answered. The
// thread that uses it starts it (acquires) and may stop it (releases: every
// key reads up and nothing arrives until it starts again).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ge/GEInputEvents.h"

/// Modifier bits of the modifier word.
inline constexpr uint32_t kisModifierShift = 1;
inline constexpr uint32_t kisModifierControl = 2;
inline constexpr uint32_t kisModifierAlt = 4;

struct ISKey {
  bool mJustPressed = false;  ///< went down in this pass
  bool mHeld = false;
  std::string mName;
};

/// A key that went down or up, or text typed, in this pass, with the
/// modifier word at that moment.
struct ISKeyboardEvent {
  enum Kind : uint8_t { kPressed, kReleased, kTyped, kComposition };
  Kind mKind = kPressed;
  uint32_t mKey = 0;
  uint32_t mModifiers = 0;
  std::string mText;  ///< kTyped, kComposition (UTF-8)
};

class ISKeyboard {
 public:
  ISKeyboard() = default;
  virtual ~ISKeyboard() = default;
  ISKeyboard(const ISKeyboard&) = delete;
  ISKeyboard& operator=(const ISKeyboard&) = delete;

  /// Acquires the keyboard for the calling thread.
  void StartThread();
  /// Releases it: every key reads up and queued input is dropped.
  void StopThread();
  bool GetAcquired() const { return mAcquired; }

  /// One poll per pass: takes the queued events (the mouse's go to gISMouse).
  void Update();
  /// Applies events directly (the poll's second half; tests and scripts).
  void Apply(const std::vector<GEInputEvent>& inEvents);

  /// 0 with the key's state for a known key code, 1 for an unknown one.
  virtual int32_t GetKey(uint32_t inCode, ISKey& outKey) const;
  bool GetKeyDown(uint32_t inCode) const { return inCode < mHeld.size() && mHeld[inCode]; }
  /// The modifier word of the keys held now.
  uint32_t GetModifierState() const;
  /// The bit that modifier key inKeyCode stands for (0 for other keys).
  static uint32_t ComputeModifierState(uint32_t inKeyCode);

  /// What happened in this pass, in order.
  const std::vector<ISKeyboardEvent>& GetEvents() const { return mEvents; }
  /// The last key that went down, with the modifier word and time (ms).
  struct ISLastKey {
    uint32_t mKey = 0;
    uint32_t mModifiers = 0;
    uint32_t mTime = 0;
  };
  const ISLastKey& GetLastKey() const { return mLastKey; }

  /// Set whenever any key goes down; the reader clears it (a "press any key" wait).
  static std::atomic<bool> sAnyKey;

 private:
  /// One key going down or up, with the modifier word after the change.
  void ApplyKey(uint32_t inKey, bool inDown, uint32_t inTime);

  bool mAcquired = false;
  std::array<bool, kgeKeyCount> mHeld{};
  std::array<bool, kgeKeyCount> mJustPressed{};
  std::vector<ISKeyboardEvent> mEvents;
  ISLastKey mLastKey;
};

extern ISKeyboard* gISKeyboard;
