// The lower half of the simulation object: the simulation thread and its
// mailbox, the timer that paces it, the server message queue through which
// whole lock-step turns arrive, the synchronized generator and the tick
// length and speed settings. The game layer supplies the work of a tick.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "engine/es/ESResult.h"
#include "engine/u/URandom.h"

class FSBasicFile;
class NEMessage;
class TMTimer;
class TSCriticalSection;
class TSEvent;
class TSThread;

/// Mailbox ids of the simulation thread.
inline constexpr uint32_t kRTSPhysicsQuit = 1025;
inline constexpr uint32_t kRTSPhysicsStop = 1026;
inline constexpr uint32_t kRTSPhysicsStopAndResetRate = 1027;
inline constexpr uint32_t kRTSPhysicsStart = 1028;

class RTSPhysics {
 public:
  /// Speed modes of SetSpeedMode.
  static constexpr int32_t kSpeedSlow = 0;
  static constexpr int32_t kSpeedNormal = 1;
  static constexpr int32_t kSpeedFast = 2;
  /// How long the loop waits for the timer before re-arming it, ms.
  static constexpr uint32_t kTimerWatchdog = 3000;
  /// Ticks owed when the network is ahead: the limit of two a batch applies.
  static constexpr uint32_t kCatchUpTicks = 100000;

  /// inRenderNow: the graphics object's event set after every loop turn
  /// (may be null). inTimer paces the thread (not owned). With inStartThread
  /// false no thread is made: the owner drives the operations itself (tools
  /// and tests that run ticks on their own thread).
  RTSPhysics(TSEvent* inRenderNow, TMTimer* inTimer, uint32_t inDefaultTickRate, int32_t inThreadPriority,
             bool inStartThread = true);
  virtual ~RTSPhysics();
  RTSPhysics(const RTSPhysics&) = delete;
  RTSPhysics& operator=(const RTSPhysics&) = delete;

  // Operations of the derived object, in their slot order.
  virtual ESResult Restore(FSBasicFile& inFile, uint32_t inMajor, uint32_t inMinor);
  virtual void QueueServerMessage(NEMessage* inMessage) = 0;
  virtual ESResult Persist(FSBasicFile& outFile) const;
  virtual void UpdateTickTiming() = 0;
  virtual void BeginTicks() = 0;
  virtual void HandleThreadMessage(uint32_t inId, uintptr_t inA, uintptr_t inB);
  virtual void IdleUpdate() = 0;
  virtual void Tick() = 0;
  virtual void CreateGameTimer() = 0;
  virtual void EndTicks() = 0;
  /// Ticks left in the turn being run; the loop never owes more.
  virtual uint32_t GetTicksLeftInTurn() const = 0;
  /// The network's counts for the catch-up limit: turns processed and the
  /// communications tick. Without a network both are 0 (never behind).
  virtual void GetNetworkTurns(uint32_t& outProcessed, uint32_t& outCurrent) const;

  /// Thread body; inArgument is the object.
  static uint32_t Main(void* inArgument);
  /// Posts one mailbox message; keseNotInitialized without a thread.
  ESResult Post(uint32_t inId, uintptr_t inA = 0, uintptr_t inB = 0);
  /// Posts 1025 and waits for the loop to end.
  ESResult PostQuitAndWait();
  /// Posts one message and waits until the loop has handled it and every
  /// message before it (so a tick batch running at the call has ended).
  /// Without a thread the message is handled at once on the caller's thread.
  ESResult PostAndWait(uint32_t inId, uintptr_t inA = 0, uintptr_t inB = 0);
  /// Lets the thread enter its loop once the derived object is complete.
  void StartMainLoop();

  void SetSpeedMode(int32_t inMode);
  void SetTickLength(float inSeconds);
  /// mTickMilliseconds × 100 / mSpeedPercent, the timer's interval, further
  /// divided by the clock's share of real time (mClockPercent / 100); at
  /// least 1 ms.
  uint32_t GetTimerInterval() const;
  /// The clock's pace in percent of real time that ORVANE_CLOCK_PERCENT
  /// asks for: a decimal 1..10000, else 100. It changes how often the timer
  /// wakes the loop, never the game time a tick stands for, so a game runs
  /// to the same states at any pace (the headless test games play minutes of
  /// game in seconds).
  static uint32_t ClockPercentFromEnvironment();

  // The synchronized generator; only on the simulation thread.
  float RandomFloat() { return mRandomNumberGenerator.Generate(); }
  float RandomFloatInRange(float inLow, float inHigh);
  int32_t RandomInt(int32_t inLow, int32_t inHigh) { return RandomIntFromDraw(RandomFloat(), inLow, inHigh); }
  /// The integer RandomInt makes of one draw in [0, 1): draw × (hi − lo + 1)
  /// + lo in single precision, rounded to nearest, hi + 1 folded onto hi.
  static int32_t RandomIntFromDraw(float inDraw, int32_t inLow, int32_t inHigh);
  /// Re-creates the generator with the game's constants; seed 0 becomes 1.
  void SeedRandom(uint32_t inSeed);
  uint32_t GetRandomSeed() const { return mRandomNumberGenerator.GetSeed(); }
  /// Seeds the generator again with the value the last Restore read, once:
  /// setting up a loaded game draws from the generator, which the saved
  /// game did not. False when there is none (a later SeedRandom drops it).
  bool ReseedWithRestoredValue();

  // ---------------------------------------------------------------- state
  std::deque<NEMessage*> mServerMessageQueue;  ///< one reference each
  URandom mRandomNumberGenerator;
  /// The generator value the last Restore read, until it is used or the
  /// generator is seeded anew. Not saved.
  uint32_t mRestoredSeed = 0;
  bool mHasRestoredSeed = false;
  uint32_t mReserved = 0;
  bool mRunning = false;
  /// Cleared while the running game's media are held for its replacement:
  /// the thread takes its messages but runs no ticks. Not saved.
  std::atomic<bool> mReloadFlag{true};
  TSEvent* mRenderNow = nullptr;
  TSThread* mThread = nullptr;
  TSEvent* mThreadCreated = nullptr;
  TSEvent* mStartThreadMainLoop = nullptr;
  TSEvent* mThreadDone = nullptr;
  TSEvent* mTimerTick = nullptr;
  TMTimer* mTimer = nullptr;
  TSCriticalSection* mServerMessageQueueLock = nullptr;
  float mTickLength = 1.0f;
  uint32_t mSpeedPercent = 100;
  /// Read once at construction (ClockPercentFromEnvironment); not saved.
  uint32_t mClockPercent = 100;
  uint32_t mTickMilliseconds = 1000;
  uint32_t mTicksPerSecond = 1;
  uint32_t mTicksDone = 0;
  uint32_t mTicksPending = 0;
  uint32_t mDefaultTickRate = 1;
  bool mQuit = false;
  uint8_t mRecordFrames = 1;
  uint8_t mWorldReady = 1;
  int32_t mSpeedMode = kSpeedNormal;

 protected:
  /// The loop's work of one timer interval: owed ticks, limited by the
  /// network and the turn, at most two of them. Runs inside BeginTicks.
  void RunTimerBatch();
  /// Stops the timer, sets its interval, and starts it when asked.
  ESResult RearmTimer(bool inStart);

 private:
  void StopClock();

  // Mailbox tickets: messages posted, and handled by the loop, in order.
  std::mutex mPostLock;
  uint64_t mMessagesPosted = 0;
  std::atomic<uint64_t> mMessagesHandled{0};
};
