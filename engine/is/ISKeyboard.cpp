// The keyboard.
#include "engine/is/ISKeyboard.h"

#include "engine/is/ISMouse.h"

// Turns the window's queued events into per-pass keyboard state. Update takes the whole queue and
// gives it to Apply, which clears the last pass's results, sends key changes through ApplyKey and
// hands what is not key or text input to the mouse. Keyboard Update should therefore run before
// the mouse's, or the mouse sees its input a pass late.
ISKeyboard* gISKeyboard = nullptr;
std::atomic<bool> ISKeyboard::sAnyKey{false};

void ISKeyboard::StartThread() { mAcquired = true; }

// Held keys are cleared without kReleased events, so readers of GetEvents see no release for them.
// The last key stays.
void ISKeyboard::StopThread() {
  mAcquired = false;
  mHeld.fill(false);
  mJustPressed.fill(false);
  mEvents.clear();
}

uint32_t ISKeyboard::ComputeModifierState(uint32_t inKeyCode) {
  switch (inKeyCode) {
    case kgeKeyShift:
    case kgeKeyLeftShift:
    case kgeKeyRightShift: return kisModifierShift;
    case kgeKeyControl: return kisModifierControl;
    case kgeKeyAlt: return kisModifierAlt;
    default: return 0;
  }
}

uint32_t ISKeyboard::GetModifierState() const {
  uint32_t theWord = 0;
  // Side Shift keys are left out because Apply mirrors them into kgeKeyShift.
  for (uint32_t theKey : {kgeKeyShift, kgeKeyControl, kgeKeyAlt}) {
    if (mHeld[theKey]) theWord |= ComputeModifierState(theKey);
  }
  return theWord;
}

int32_t ISKeyboard::GetKey(uint32_t inCode, ISKey& outKey) const {
  if (inCode >= mHeld.size()) return 1;
  // A code without a name counts as unknown even when it is in range, and outKey is then left
  // untouched.
  std::string theName = GEGetKeyName(inCode);
  if (theName.empty()) return 1;
  outKey.mJustPressed = mJustPressed[inCode];
  outKey.mHeld = mHeld[inCode];
  outKey.mName = std::move(theName);
  return 0;
}

void ISKeyboard::Update() {
  std::vector<GEInputEvent> theEvents;
  GETakeInputEvents(theEvents);
  Apply(theEvents);
}

void ISKeyboard::ApplyKey(uint32_t inKey, bool inDown, uint32_t inTime) {
  // The state changes before the word is computed, so pressing Control reports kisModifierControl
  // and releasing it does not.
  mHeld[inKey] = inDown;
  // The word counts only the either-side keys, so a side's Shift key sees
  // no Shift of its own.
  const uint32_t theModifiers = GetModifierState();
  if (inDown) {
    mJustPressed[inKey] = true;
    mLastKey = ISLastKey{inKey, theModifiers, inTime};
    sAnyKey = true;
  }
  mEvents.push_back(
      ISKeyboardEvent{inDown ? ISKeyboardEvent::kPressed : ISKeyboardEvent::kReleased, inKey, theModifiers, {}});
}

void ISKeyboard::Apply(const std::vector<GEInputEvent>& inEvents) {
  mJustPressed.fill(false);
  mEvents.clear();
  for (const GEInputEvent& theEvent : inEvents) {
    // A released keyboard drops what arrives; so does a released mouse.
    switch (theEvent.mKind) {
      case GEInputEvent::kKeyDown:
      case GEInputEvent::kKeyUp: {
        if (!mAcquired || theEvent.mKey >= mHeld.size()) break;
        const bool theDown = theEvent.mKind == GEInputEvent::kKeyDown;
        const bool theSideShift = theEvent.mKey == kgeKeyLeftShift || theEvent.mKey == kgeKeyRightShift;
        // A side's Shift key is its own key first, then the either-side
        // Shift that modifier words and most readers use, held while either
        // side is.
        ApplyKey(theEvent.mKey, theDown, theEvent.mTime);
        const bool theEitherShift = mHeld[kgeKeyLeftShift] || mHeld[kgeKeyRightShift];
        // Only a change of the combined state is passed on: with both sides held, letting one go
        // adds no kgeKeyShift event, and letting the second go adds its release.
        if (theSideShift && theEitherShift != mHeld[kgeKeyShift]) {
          ApplyKey(kgeKeyShift, theEitherShift, theEvent.mTime);
        }
        break;
      }
      case GEInputEvent::kText:
      case GEInputEvent::kComposition:
        if (!mAcquired) break;
        mEvents.push_back(ISKeyboardEvent{
            theEvent.mKind == GEInputEvent::kText ? ISKeyboardEvent::kTyped : ISKeyboardEvent::kComposition, 0,
            GetModifierState(), theEvent.mText});
        break;
      default:
        if (gISMouse != nullptr) gISMouse->Queue(theEvent);
        break;
    }
  }
}
