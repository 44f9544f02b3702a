// The game's music, played on a thread of its own. The manager picks a score
// (a database music object), plays it for a random time (4 to 6 minutes),
// lets the score end through its own "PlayEnding" routine and moves on to the
// next. Other threads only signal it: each call stores its argument under the
// manager's lock and wakes the thread. The thread alone drives the conductor.
//
// Times: the thread's clock is the machine's (ms, TMGetTime); the ending is
// timed on the game clock (ms) so that a paused game holds it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/u/URandom.h"

class KDMusicObject;
class SEConductor;

class KDMusicManager {
 public:
  enum State : uint32_t { kStopped = 0, kPaused = 1, kPlaying = 2, kEnding = 3 };
  /// What ended a wait of the thread, in the order they are taken.
  enum Wake : uint32_t {
    kWakeExit,
    kWakePause,
    kWakeSetAction,
    kWakeStart,
    kWakeStop,
    kWakeSetMood,
    kWakeSwitchScore,
    kWakeCount,
    kWakeTimeout = kWakeCount
  };
  /// How long the ending may keep "MusicOn" at 1, game-clock ms.
  static constexpr uint32_t kEndingLimit = 15000;
  /// The timeout of a wait while the ending plays, ms.
  static constexpr uint32_t kEndingPoll = 1000;

  /// What the manager reads around it; the defaults are the game's own.
  struct Services {
    std::function<uint32_t()> mRealTime;              ///< ms
    std::function<float()> mGameClock;                ///< ms
    std::function<bool()> mHasLocalPlayer;            ///< a local player with its tech tree
    std::function<KDMusicObject*(KDMusicObject*)> mChooseNext;
    std::function<KDMusicObject*(int32_t)> mObjectAt;  ///< null out of range
    std::function<std::string(const KDMusicObject&)> mFolderOf;
    std::function<bool()> mReverb;
    std::function<float()> mMusicVolume;
  };

  KDMusicManager();
  ~KDMusicManager();
  KDMusicManager(const KDMusicManager&) = delete;
  KDMusicManager& operator=(const KDMusicManager&) = delete;

  /// Start-up: drives inConductor from a new thread (none with inMakeThread
  /// false, or when the thread cannot be made: the manager then stays
  /// stopped and nothing waits for it).
  void Create(SEConductor* inConductor, int32_t inThreadPriority, bool inMakeThread = true);
  /// Shutdown: ends the thread (stopping the music) and waits for it.
  void Destroy();
  bool GetHasThread() const { return mThread.joinable(); }

  // Signals, from any thread.
  void Pause();
  /// Asks for music of action level inLevel (0 calm .. 100 battle).
  void SetAction(uint32_t inLevel);
  void SetMood(uint32_t inMood);
  void Start();
  void Stop();
  /// Plays the score at inIndex of the music list; -1: the next one.
  void SwitchScore(int32_t inIndex);

  /// The level last asked for and how often one was asked.
  uint32_t GetAction() const { return mRequestedActionShown.load(); }
  uint32_t GetActionRequests() const { return mActionRequests.load(); }
  /// Whether the music was last started rather than stopped.
  bool GetStarted() const { return mStarted.load(); }
  /// Whether the current score is ending (no more level changes).
  bool GetEnding() const { return mState.load() == kEnding; }
  uint32_t GetState() const { return mState.load(); }
  uint32_t GetPlayInterval() const { return mPlayInterval; }
  uint32_t GetCurrentAction() const { return mCurrentAction; }
  KDMusicObject* GetCurrentObject() const { return mCurrent; }

  /// One turn of the thread after a wait ended by inWake, inElapsed ms after
  /// the previous turn. The thread's loop calls it; false ends the thread.
  bool HandleWake(Wake inWake, uint32_t inElapsed);
  /// The wait of the next turn, ms.
  uint32_t GetWaitTimeout() const { return mState.load() == kEnding ? kEndingPoll : mPlayInterval; }

  void SetServices(const Services& inServices) { mServices = inServices; }
  /// The game's own services (the clocks, the world's local player, the
  /// music list and preferences).
  static Services GetDefaultServices();

 private:
  void ThreadMain();
  void Signal(Wake inWake);
  void StartPlaying();
  void StopPlaying();
  void PlayScore(int32_t inIndex);
  /// Folder, script and (when ready) the conductor's start; false when the
  /// conductor was not ready.
  bool BeginObject(KDMusicObject* inObject, bool inFade);
  void ReleaseCurrent();
  void NewPlayInterval();
  void CountDown(uint32_t inElapsed);
  bool IsMusicOn();

  Services mServices;
  URandom mRandom;  ///< presentation only, never the synchronized generator
  SEConductor* mConductor = nullptr;
  std::thread mThread;
  std::mutex mLock;
  std::condition_variable mWakeUp;
  bool mSignalled[kWakeCount] = {};
  // Requested values, under mLock.
  uint32_t mRequestedAction = 0;
  uint32_t mRequestedMood = 0;
  int32_t mRequestedScore = -1;
  // The thread's own.
  KDMusicObject* mCurrent = nullptr;
  std::atomic<uint32_t> mState{kStopped};
  uint32_t mCurrentAction = 0;
  uint32_t mCurrentMood = 0;
  float mEndingStart = 0.0f;  ///< game clock, ms
  uint32_t mPlayInterval = 600000;  ///< ms
  // Shown to the interface.
  std::atomic<uint32_t> mRequestedActionShown{0};
  std::atomic<uint32_t> mActionRequests{0};
  std::atomic<bool> mStarted{true};
};

extern KDMusicManager gMusicManager;
