// The polled event's interval.
#include "engine/ui/UIEPolledEvent.h"

#include "engine/tm/TMTime.h"

int32_t UIEPolledEvent::ProcessEvent(UIForm* inForm, uintptr_t inArgument) {
  const uint32_t theNow = TMGetTime();
  // Unsigned difference: a clock that wraps still measures the interval.
  if (mPolled && theNow - mLastPoll < mInterval) return kuieDone;
  mPolled = true;
  mLastPoll = theNow;
  return Poll(inForm, inArgument);
}
