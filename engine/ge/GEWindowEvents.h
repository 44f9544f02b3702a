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
  kgeWindowEventMinimized,      ///< the window was made an icon
  kgeWindowEventRestored,       ///< the window came back from an icon
  kgeWindowEventMultimedia,     ///< a multimedia device's notification (no back-end here sends one)
};

/// Takes the oldest event without waiting (the interface thread only).
GEWindowEvent GEPollWindowEvent();
/// Queues an event as if the person had acted (any thread).
void GEPushWindowEvent(GEWindowEvent inEvent);

// ---- The window as the interface thread asks for it.
/// Makes the game window an icon (nothing without a window).
void GEMinimizeWindow();
/// Lets the desktop start its screen saver or not (full screen keeps it off).
void GESetScreenSaverEnabled(bool inEnabled);
bool GEGetScreenSaverEnabled();
