// Keyboard, mouse and text input as the window back-end reads it, in the
// engine's own key codes, queued for the input service to take once per pass
// of the interface loop. The headless back-end never queues anything; an
// input script (engine/is) may push events as if a person acted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// Engine key codes (set-1 scan codes; the three modifier keys have codes of
/// their own that stand for either side, and the two Shift keys also come
/// by their own side's code, which the keyboard folds into the either-side
/// one).
enum GEKeyCode : uint32_t {
  kgeKeyEscape = 1,
  kgeKeyBackspace = 14,
  kgeKeyTab = 15,
  kgeKeyEnter = 28,
  kgeKeyLeftShift = 42,
  kgeKeyRightShift = 54,
  kgeKeyF8 = 66,
  kgeKeyPrint = 183,
  kgeKeyLeftSystem = 219,
  kgeKeyRightSystem = 220,
  kgeKeyControl = 224,
  kgeKeyShift = 225,
  kgeKeyAlt = 226,
  kgeKeyCount = 256,
};

struct GEInputEvent {
  enum Kind : uint8_t {
    kKeyDown,
    kKeyUp,
    kText,         ///< a typed text (UTF-8), after the keyboard layout
    kComposition,  ///< the input method's text being composed (empty: ended)
    kMouseMove,
    kButtonDown,
    kButtonUp,
    kWheel,
  };
  Kind mKind = kKeyDown;
  uint32_t mKey = 0;      ///< kKeyDown, kKeyUp
  std::string mText;      ///< kText, kComposition
  int32_t mX = 0, mY = 0; ///< window pixels (kMouseMove, buttons); wheel steps
  int32_t mRelativeX = 0, mRelativeY = 0;  ///< kMouseMove
  uint32_t mButton = 0;   ///< 0 left, 1 right, 2 middle
  uint32_t mTime = 0;     ///< TMGetTime-like ms when it happened
};

/// Appends an event (any thread).
void GEPushInputEvent(const GEInputEvent& inEvent);
/// Moves every queued event into outEvents (in order) and empties the queue.
void GETakeInputEvents(std::vector<GEInputEvent>& outEvents);
/// Empties the queue.
void GEClearInputEvents();
/// A readable name of an engine key code ("Escape", "F8", "A"); empty when unknown.
std::string GEGetKeyName(uint32_t inKey);
