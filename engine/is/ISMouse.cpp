// The mouse.
#include "engine/is/ISMouse.h"

#include <cstdlib>

// Collects mouse events from the keyboard's poll in mQueued and turns them into position, held
// buttons and this pass's event list when Update runs. Events and relative motion last one pass,
// while position and held buttons carry over. Nothing is queued until StartThread has been called.
ISMouse* gISMouse = nullptr;

void ISMouse::StartThread() { mAcquired = true; }

void ISMouse::StopThread() {
  mAcquired = false;
  mHeld.fill(false);
  mQueued.clear();
  mEvents.clear();
  // Forgotten so that a press after a restart can't pair with one from before it.
  mLastPress = LastPress{};
}

void ISMouse::Queue(const GEInputEvent& inEvent) {
  // A mouse that nobody updates must not grow without bound.
  if (mAcquired && mQueued.size() < 4096) mQueued.push_back(inEvent);
}

void ISMouse::Update() {
  mEvents.clear();
  mRelativeX = mRelativeY = 0;
  std::vector<GEInputEvent> theQueued;
  theQueued.swap(mQueued);
  for (const GEInputEvent& theEvent : theQueued) {
    switch (theEvent.mKind) {
      case GEInputEvent::kMouseMove:
        mX = theEvent.mX;
        mY = theEvent.mY;
        mRelativeX += theEvent.mRelativeX;
        mRelativeY += theEvent.mRelativeY;
        break;
      case GEInputEvent::kButtonDown: {
        if (theEvent.mButton >= mHeld.size()) break;
        mX = theEvent.mX;
        mY = theEvent.mY;
        mHeld[theEvent.mButton] = true;
        // Presses of one button at times 1000 and 1400, x 10 and 13, same y, make a double; x 15
        // would not. The unsigned time difference stays right when the clock wraps.
        const bool theDouble = mLastPress.mValid && mLastPress.mButton == theEvent.mButton &&
                               theEvent.mTime - mLastPress.mTime <= kisDoublePressTime &&
                               std::abs(theEvent.mX - mLastPress.mX) <= kisDoublePressDistance &&
                               std::abs(theEvent.mY - mLastPress.mY) <= kisDoublePressDistance;
        // The plain press is reported first even for a double, so a reader of kPressed misses
        // none.
        mEvents.push_back(ISMouseEvent{ISMouseEvent::kPressed, theEvent.mButton, mX, mY, 0});
        if (theDouble) {
          mEvents.push_back(ISMouseEvent{ISMouseEvent::kDoublePressed, theEvent.mButton, mX, mY, 0});
          // A third press starts a new pair rather than making another double.
          mLastPress = LastPress{};
        } else {
          mLastPress = LastPress{true, theEvent.mButton, theEvent.mTime, mX, mY};
        }
        break;
      }
      case GEInputEvent::kButtonUp:
        if (theEvent.mButton >= mHeld.size()) break;
        mX = theEvent.mX;
        mY = theEvent.mY;
        mHeld[theEvent.mButton] = false;
        mEvents.push_back(ISMouseEvent{ISMouseEvent::kReleased, theEvent.mButton, mX, mY, 0});
        break;
      case GEInputEvent::kWheel:
        // A wheel event carries its steps in mY, so the position reported is the last one known.
        mEvents.push_back(ISMouseEvent{ISMouseEvent::kWheel, 0, mX, mY, theEvent.mY});
        break;
      default:
        break;
    }
  }
}
