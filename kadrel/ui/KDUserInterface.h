// The user-interface object: the main thread after start-up. So far it holds
// only what start-up needs of it: its mailbox and the loop that ends on a
// quit message. Forms, input and drawing come with the interface itself.
#pragma once

#include <cstdint>

#include "kadrel/core/KDKadrel.h"

class TSThread;

/// Messages of the user-interface thread.
inline constexpr uint32_t kkduiQuit = 18;
inline constexpr uint32_t kkduiQuitGame = 1105;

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
  TSThread* GetThread() const { return mThread; }

 private:
  /// Handles one message; true when the loop is to end.
  bool HandleMessage(uint32_t inID, uintptr_t inA, uintptr_t inB);

  TSThread* mThread;
};

extern KDUserInterface* gUserInterfaceThread;

/// The hooks through which the entry makes, runs and deletes the
/// user-interface object.
KDUserInterfaceHooks KDGetUserInterfaceHooks();
