// What the lock-step host and joiner share: the engine's network thread
// (one thread runs every socket, timer and callback of the object, so the
// game's hooks below are always called on it), the communications tick,
// the recorder and the hooks through which the game receives messages.
// Operations called from other threads hand their work to that thread in
// call order. Times are real milliseconds.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "engine/es/ESResult.h"
#include "engine/ne/NERecordPlayback.h"

class NEMessage;

class NESynchronousBase {
 public:
  NESynchronousBase();
  virtual ~NESynchronousBase();
  NESynchronousBase(const NESynchronousBase&) = delete;
  NESynchronousBase& operator=(const NESynchronousBase&) = delete;

  // The game's hooks (network thread).
  /// Every message addressed to the game: bundles, answers, notices.
  virtual void HandleEngineMessage(NEMessage& inMessage) = 0;
  /// A player was dropped (kept: the connection stays; out of sync: the
  /// reason; silent: nothing shown).
  virtual void ReportPlayerDropped(uint8_t inPlayer, uint8_t inKept, uint8_t inOutOfSync, uint8_t inSilent) = 0;

  virtual uint32_t GetCurrentCommunicationsTick() const { return mCommunicationsTick; }
  virtual void SetCurrentCommunicationsTick(uint32_t inTick) { mCommunicationsTick = inTick; }
  /// Sends a local input to inDestination (255 all, 254 the host, or a
  /// player id) through the turn stream; takes a reference.
  virtual void ProcessLocalUserInput(NEMessage* inMessage, uint8_t inDestination) = 0;
  /// The game's hook for each local input, run on the sending thread once
  /// its destination and source are set and before it leaves: the game
  /// numbers (and may apply) its own messages here, in sending order.
  virtual void StampLocalInput(NEMessage&) {}
  virtual void ProcessGuaranteedLocalUserInput(NEMessage* inMessage, uint8_t inDestination) {
    ProcessLocalUserInput(inMessage, inDestination);
  }
  /// Starts (1) or stops (0) looking for games on the local network; only
  /// a joining machine looks.
  virtual void SearchForGame(int32_t) {}
  virtual void StartThreads();
  virtual void StopThreads();
  bool GetThreadsRunning() const { return mThread.joinable(); }
  /// Runs inWork on the network thread after the work handed over before.
  void RunOnNetworkThread(std::function<void()> inWork);
  /// Runs inWork on the network thread once inMilliseconds have passed,
  /// unless the threads stop first.
  void RunOnNetworkThreadAfter(uint32_t inMilliseconds, std::function<void()> inWork);
  /// True on the network thread.
  bool IsNetworkThread() const { return std::this_thread::get_id() == mThread.get_id(); }

  NERecordPlayback mRecordPlayback;

 protected:
  struct Context;
  std::unique_ptr<Context> mContext;
  std::atomic<uint32_t> mCommunicationsTick{0};

 private:
  std::thread mThread;
};
