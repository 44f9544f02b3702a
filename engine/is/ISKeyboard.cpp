// The keyboard.
#include "engine/is/ISKeyboard.h"

#include "engine/is/ISMouse.h"

ISKeyboard* gISKeyboard = nullptr;
std::atomic<bool> ISKeyboard::sAnyKey{false};

void ISKeyboard::StartThread() { mAcquired = true; }

void ISKeyboard::StopThread() {
  mAcquired = false;
  mHeld.fill(false);
  mJustPressed.fill(false);
  mEvents.clear();
}

uint32_t ISKeyboard::ComputeModifierState(uint32_t inKeyCode) {
  switch (inKeyCode) {
    case kgeKeyShift: return kisModifierShift;
    case kgeKeyControl: return kisModifierControl;
    case kgeKeyAlt: return kisModifierAlt;
    default: return 0;
  }
}

uint32_t ISKeyboard::GetModifierState() const {
  uint32_t theWord = 0;
  for (uint32_t theKey : {kgeKeyShift, kgeKeyControl, kgeKeyAlt}) {
    if (mHeld[theKey]) theWord |= ComputeModifierState(theKey);
  }
  return theWord;
}

int32_t ISKeyboard::GetKey(uint32_t inCode, ISKey& outKey) const {
  if (inCode >= mHeld.size()) return 1;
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
        mHeld[theEvent.mKey] = theDown;
        if (theDown) {
          mJustPressed[theEvent.mKey] = true;
          mLastKey = ISLastKey{theEvent.mKey, GetModifierState(), theEvent.mTime};
          sAnyKey = true;
        }
        mEvents.push_back(ISKeyboardEvent{theDown ? ISKeyboardEvent::kPressed : ISKeyboardEvent::kReleased,
                                          theEvent.mKey, GetModifierState(), {}});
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
