// The input event queue and key names.
#include "engine/ge/GEInputEvents.h"

#include <deque>
#include <mutex>

namespace {
// Events from any thread collect in one locked queue, oldest first, until the reader takes them
// all in one call; key names are worked out from the code alone and touch no shared state.
std::mutex sLock;
std::deque<GEInputEvent> sEvents;

/// Set-1 scan codes of the letter rows, from the left.
constexpr const char* kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
// Code of each row's first letter, index for index with kRows.
constexpr uint32_t kRowStarts[] = {16, 30, 44};
}  // namespace

void GEPushInputEvent(const GEInputEvent& inEvent) {
  std::lock_guard theGuard(sLock);
  // A program that never reads input must not grow without bound.
  if (sEvents.size() >= 4096) sEvents.pop_front();
  sEvents.push_back(inEvent);
}

void GETakeInputEvents(std::vector<GEInputEvent>& outEvents) {
  std::lock_guard theGuard(sLock);
  // Appended, so events already in outEvents stay in front.
  outEvents.insert(outEvents.end(), sEvents.begin(), sEvents.end());
  sEvents.clear();
}

void GEClearInputEvents() {
  std::lock_guard theGuard(sLock);
  sEvents.clear();
}

std::string GEGetKeyName(uint32_t inKey) {
  switch (inKey) {
    case kgeKeyEscape: return "Escape";
    case kgeKeyBackspace: return "Backspace";
    case kgeKeyTab: return "Tab";
    case kgeKeyEnter: return "Enter";
    case 57: return "Space";
    case kgeKeyPrint: return "Print";
    case kgeKeyLeftSystem: return "Left System";
    case kgeKeyRightSystem: return "Right System";
    case kgeKeyControl: return "Ctrl";
    case kgeKeyShift: return "Shift";
    case kgeKeyAlt: return "Alt";
    default: break;
  }
  // The digit row runs 1 to 9 and then 0: code 2 gives "1", 10 gives "9", 11 gives "0".
  if (inKey >= 2 && inKey <= 11) return std::string(1, static_cast<char>(inKey == 11 ? '0' : '1' + (inKey - 2)));
  if (inKey >= 59 && inKey <= 68) return "F" + std::to_string(inKey - 58);
  // F11 and F12 lie apart from F1 to F10: 87 - 76 = 11.
  if (inKey == 87 || inKey == 88) return "F" + std::to_string(inKey - 76);
  for (int theRow = 0; theRow < 3; ++theRow) {
    const std::string theLetters = kRows[theRow];
    // Code 30 gives "A" and 38 "L"; 39 is past that row's nine letters and matches none.
    if (inKey >= kRowStarts[theRow] && inKey < kRowStarts[theRow] + theLetters.size()) {
      return std::string(1, theLetters[inKey - kRowStarts[theRow]]);
    }
  }
  return std::string();
}
