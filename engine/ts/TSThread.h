// An engine thread: a named thread of the host with a mailbox. Any thread may
// post a message (a numeric id with two arguments); the owning thread takes
// them, oldest first, with a receive that never blocks. Threads are made and
// destroyed through TSScheduler.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/es/ESResult.h"
#include "engine/ts/TSTypes.h"

/// The message that asks a thread's loop to end.
inline constexpr uint32_t kTSMessageQuit = 18;
/// The first id of the game's own messages.
inline constexpr uint32_t kTSMessageFirstUser = 1025;
/// Messages a mailbox holds before posting waits (or fails) for room.
inline constexpr uint32_t kTSMailboxCapacity = 16384;

/// Priorities a thread may be given (the platform's range; only stored).
inline constexpr int32_t kTSPriorityLowest = -15;
inline constexpr int32_t kTSPriorityHighest = 15;

/// The body of a thread: its return value is the thread's exit code.
using TSThreadFunction = uint32_t (*)(void* inArgument);

struct TSThreadState;

class TSThread {
 public:
  TSThread(const TSThread&) = delete;
  TSThread& operator=(const TSThread&) = delete;

  /// Appends a message to the mailbox; callable from any thread. When the
  /// mailbox is full, inWaitWhenFull waits for room, otherwise (and always
  /// for a thread posting to itself, which could never make room) the post
  /// fails with keseOutOfRange. inUnused is accepted so that callers can
  /// pass the platform's second flag; it changes nothing.
  ESResult Post(uint32_t inId, uintptr_t inA, uintptr_t inB, bool inWaitWhenFull = true, bool inUnused = false);
  /// Takes the oldest message without waiting: keseOK when one was taken,
  /// keseNotFound when the mailbox is empty (the outputs are then unchanged).
  ESResult Receive(uint32_t& outId, uintptr_t& outA, uintptr_t& outB);
  /// Waits until the mailbox holds a message (keseOK) or inTimeout ms have
  /// passed (keseWaitTimeout); takes nothing.
  ESResult WaitForMessage(uint32_t inTimeout);
  uint32_t GetMessageCount() const;

  /// The name shows in diagnostics and, cut to the host's limit, in debuggers.
  ESResult SetName(const char* inName);
  std::string GetName() const;
  /// Names the engine thread whose host thread id is inThreadId (as given by
  /// GetCurrentThreadId); keseNotFound when no live engine thread has it.
  static ESResult SetThreadName(uint32_t inThreadId, const char* inName);

  /// Stored engine priority; the host's scheduling is left alone.
  ESResult SetPriority(int32_t inPriority);
  int32_t GetPriority() const;

  /// The host's id of the thread (0 once an adopted thread has ended).
  uint32_t GetThreadId() const;
  /// The host's id of the calling thread.
  static uint32_t GetCurrentThreadId();

  /// Waits until the thread's body has returned: keseOK, or keseWaitTimeout.
  ESResult WaitForEnd(uint32_t inTimeout);
  bool HasEnded() const;
  /// The body's return value once it has ended (0 before).
  uint32_t GetExitCode() const;
  /// Whether this object stands for a thread the engine did not start (the
  /// main thread), made by TSScheduler::GetCurrentThread.
  bool IsAdopted() const;

 private:
  friend class TSScheduler;
  friend struct TSThreadRunner;
  TSThread();
  ~TSThread();

  std::unique_ptr<TSThreadState> mState;
};
