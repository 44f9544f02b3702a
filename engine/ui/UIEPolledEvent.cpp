// The polled event's interval.
#include "engine/ui/UIEPolledEvent.h"

// Skips mInterval - 1 firings after each poll: an interval of 3 polls at firings 1, 4, 7.
int32_t UIEPolledEvent::ProcessEvent(UIForm* inForm, uintptr_t inArgument) {
  if (mFiringsLeft > 0) {
    --mFiringsLeft;
    return kuieDone;
  }
  mFiringsLeft = mInterval - 1;
  return Poll(inForm, inArgument);
}
