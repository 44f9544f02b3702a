// What a person does to the program's window, as the interface thread reads
// it once per turn of its loop. The headless back-end has no window, so only
// events pushed by the program itself come out.
#pragma once

enum GEWindowEvent {
  kgeWindowEventNone,
  kgeWindowEventClose,          ///< the window's close button, or the desktop asks the program to end
  kgeWindowEventScreenshotKey,  ///< the Print key
  kgeWindowEventFocusLost,
  kgeWindowEventFocusGained,
};

/// Takes the oldest event without waiting (the interface thread only).
GEWindowEvent GEPollWindowEvent();
/// Queues an event as if the person had acted (any thread).
void GEPushWindowEvent(GEWindowEvent inEvent);
