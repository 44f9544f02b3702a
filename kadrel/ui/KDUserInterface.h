// The user-interface object: the main thread after start-up. So far it holds
// its mailbox, the loop that ends on a quit message, the window's close and
// screenshot key, and the watch over the drawing device. Forms and the rest
// of input come with the interface itself.
#pragma once

#include <cstdint>

#include "kadrel/core/KDKadrel.h"

class TSThread;

/// Messages of the user-interface thread.
inline constexpr uint32_t kkduiQuit = 18;
inline constexpr uint32_t kkduiQuitGame = 1105;
/// A graphics request (a screen capture) to hand to the graphics thread.
inline constexpr uint32_t kkduiGraphicsRequest = 1051;

class KDUserInterface {
 public:
  /// Takes the calling thread (the main thread) as its own.
  KDUserInterface();
  ~KDUserInterface();
  KDUserInterface(const KDUserInterface&) = delete;
  KDUserInterface& operator=(const KDUserInterface&) = delete;

  /// The loop: handles the mailbox until a quit message (18 or 1105), which
  /// lets the start-up manager finish every node and stops its thread.
  /// Without a display nothing can ever ask to quit, so the loop quits by
  /// itself once start-up is done. 0 for a normal end.
  int32_t Run(const UWideString& inCommandLine);
  /// Asks the loop to end (from any thread).
  void PostQuit();
  /// Asks this thread for a screen capture (mode -1 draws and saves; other
  /// modes only reserve a file name); the loop hands it to the graphics
  /// thread and waits until it is done.
  void PostGraphicsRequestAndWait(int32_t inMode, bool inPostGame);
  /// The screenshot key: a capture with mode -1 when screenshots are allowed.
  void HandleScreenshotKey();
  /// Once per loop turn, at most once a second: tests the drawing device;
  /// when lost, drawing is suspended until a reset brings it back.
  void HandleLostDevice();
  TSThread* GetThread() const { return mThread; }

 private:
  /// Handles one message; true when the loop is to end.
  bool HandleMessage(uint32_t inID, uintptr_t inA, uintptr_t inB);

  /// Takes the window's events of this turn; true when the loop is to end.
  bool HandleWindowEvents();

  TSThread* mThread;
  uint32_t mLastDeviceTest = 0;  ///< TMGetTime of the last device test, ms
  bool mDeviceLost = false;
};

extern KDUserInterface* gUserInterfaceThread;

/// The hooks through which the entry makes, runs and deletes the
/// user-interface object.
KDUserInterfaceHooks KDGetUserInterfaceHooks();
