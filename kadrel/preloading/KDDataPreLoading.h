// The data pre-loading thread ("DataPreLd"), gDataPreLoadingThread: loads a
// whole game while the loading screen shows, and the media of unit classes
// and technologies as players come to need them. Other threads queue
// requests under a lock; the thread handles one request per turn of its
// loop, oldest first, front-placed requests overtaking the rest. The lock
// is held only to link or unlink a request, never while media load.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "engine/es/ESResult.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/player/KDUnitClassDataPosts.h"

class KDGameOptions;
class TSCriticalSection;
class TSEvent;
class TSThread;

/// Request ids of the pre-loading thread.
enum KDPreloadMessage : uint32_t {
  kkdplQuit = 1025,
  kkdplLoadGame = 1026,
  kkdplLoadUnitClassData = 1028,
  kkdplQueueIncomingOn = 1031,
  kkdplQueueIncomingOff = 1032,
  kkdplUnloadUnitClassData = 1033,
  kkdplLoadTechnologyData = 1034,
  kkdplUnloadTechnologyData = 1035,
  kkdplQueueDone = 1036,
  kkdplForwardToUserInterface = 1037,
};

struct KDPreloadRequest {
  uint32_t mId = 0;
  uintptr_t mA = 0;
  uintptr_t mB = 0;
};

/// What the pre-loader reports as it loads a game: load texts and the load
/// percentage go to the log, and to the loading screen once the interface
/// installs its reports (null: the log alone).
void KDPreloadSetLoadText(uint32_t inStringId);
void KDPreloadSetLoadPercent(float inFraction);
void KDSetPreloadReports(void (*inLoadText)(uint32_t inStringId), void (*inLoadPercent)(float inFraction));

struct KDUpgradeMediaSet;
/// Media sets a game load keeps referenced until the game is in place.
using KDHeldMediaSets = std::vector<KDUpgradeMediaSet>;

class KDDataPreLoading {
 public:
  explicit KDDataPreLoading(int32_t inThreadPriority);
  /// Quit must have ended the loop first; requests still queued are freed.
  virtual ~KDDataPreLoading();
  KDDataPreLoading(const KDDataPreLoading&) = delete;
  KDDataPreLoading& operator=(const KDDataPreLoading&) = delete;

  // ---- Posting functions (any thread); each returns 0.
  /// Loads the game the set-up options name; inReplace is 1 when a running
  /// game is to be replaced (the interface's loader, when installed, serves
  /// only 0: the interface ends a running game itself before it loads
  /// another). inHeldMediaSets (may be null) passes to the thread, which
  /// releases every set once the game is loaded and deletes the list.
  ESResult PostLoadGame(KDHeldMediaSets* inHeldMediaSets, uint32_t inReplace);
  ESResult PostLoadUnitClassData(uint32_t inPlayer, int32_t inClassId, bool inAtFront);
  ESResult PostUnloadUnitClassData(uint32_t inPlayer, int32_t inClassId);
  ESResult PostLoadTechnologyData(uint32_t inPlayer, int32_t inTechnologyId);
  ESResult PostUnloadTechnologyData(uint32_t inPlayer, int32_t inTechnologyId);
  ESResult PostForwardToUserInterface(uint32_t inFlags, uintptr_t inForm);
  /// What a forwarded request does once the thread reaches it (after every
  /// request queued before it): the interface installs it. Without one the
  /// request is dropped.
  using ForwardHandler = void (*)(uint32_t inFlags, uintptr_t inForm);
  static void SetForwardHandler(ForwardHandler inHandler) { sForwardHandler.store(inHandler); }
  static ForwardHandler GetForwardHandler() { return sForwardHandler.load(); }
  /// The game's own opening of the set-up game (prepare it, set it up, then
  /// answer the host or show why it failed), installed by the interface;
  /// true when the game opened. Without one the thread opens the set-up
  /// game itself.
  using GameLoader = bool (*)();
  static void SetGameLoader(GameLoader inLoader) { sGameLoader.store(inLoader); }
  static GameLoader GetGameLoader() { return sGameLoader.load(); }
  /// Returns once every request queued before it has been handled. Each
  /// caller waits for its own barrier.
  ESResult WaitUntilQueueDone();
  /// Ends the loop behind every request already queued and returns once it
  /// has ended.
  void Quit();

  /// The router that queues the simulation's unit-class and technology media requests on
  /// this thread; the hooks install it while the thread runs.
  KDUnitClassDataRouter& GetUnitClassDataRouter() { return mRouter; }

  /// Requests waiting now.
  uint32_t GetQueuedCount() const;
  /// Requests taken up since the thread started (for tests and diagnostics).
  uint64_t GetHandledCount() const { return mHandledCount; }

 protected:
  /// Handles one request on the thread.
  virtual void Handle(uint32_t inId, uintptr_t inA, uintptr_t inB);
  /// Loads the game of the set-up options (on the thread).
  void LoadGame(void* inHeldMediaSets, uint32_t inReplace);
  /// Opens the game through the interface's loader or the game state;
  /// false when it could not be opened.
  bool OpenGame(const KDGameOptions& inOptions, uint32_t inReplace);
  /// Has the graphics thread release its scene and waits for it, so that no
  /// frame filled from the running world is drawn once the world clears.
  static void ReleaseSceneBeforeClear();
  /// Has the graphics thread make its scene again after an open failed.
  static void RestoreSceneAfterFailedOpen();

 private:
  void Enqueue(uint32_t inId, uintptr_t inA, uintptr_t inB, bool inAtFront);

  class Router final : public KDUnitClassDataRouter {
   public:
    explicit Router(KDDataPreLoading& inOwner) : mOwner(inOwner) {}
    void PostLoadUnitClassData(uint32_t inPlayerNumber, int32_t inClassID, int32_t inValue) override {
      mOwner.PostLoadUnitClassData(inPlayerNumber, inClassID, inValue != 0);
    }
    void PostUnloadUnitClassData(uint32_t inPlayerNumber, int32_t inClassID) override {
      mOwner.PostUnloadUnitClassData(inPlayerNumber, inClassID);
    }
    void PostLoadTechnologyData(uint32_t inPlayerNumber, int32_t inTechnologyID) override {
      mOwner.PostLoadTechnologyData(inPlayerNumber, inTechnologyID);
    }
    void PostUnloadTechnologyData(uint32_t inPlayerNumber, int32_t inTechnologyID) override {
      mOwner.PostUnloadTechnologyData(inPlayerNumber, inTechnologyID);
    }

   private:
    KDDataPreLoading& mOwner;
  };
  static inline std::atomic<ForwardHandler> sForwardHandler{nullptr};
  static inline std::atomic<GameLoader> sGameLoader{nullptr};
  static uint32_t Main(void* inThis);
  /// One turn; false when the mailbox was empty.
  bool RunTurn();

  TSCriticalSection* mDebugQueueLock = nullptr;
  TSCriticalSection* mMessageQueueLock = nullptr;
  TSThread* mThread = nullptr;
  TSEvent* mThreadCreated = nullptr;
  TSEvent* mThreadDone = nullptr;
  std::deque<KDPreloadRequest*> mRequests;  ///< guarded by mMessageQueueLock
  bool mQuit = false;                        ///< thread only
  bool mQueueIncoming = false;               ///< thread only
  std::atomic<uint64_t> mHandledCount{0};
  Router mRouter{*this};
  // Queue barriers: one ticket per waiter, queued in order under the queue
  // lock, answered when handled.
  std::mutex mBarrierLock;
  std::condition_variable mBarrierChanged;
  uint64_t mTicketsIssued = 0;
  uint64_t mTicketsAnswered = 0;
};

/// The one pre-loading thread, from start-up to shutdown; null without one.
extern KDDataPreLoading* gDataPreLoadingThread;

/// The hooks through which the entry makes, stops and deletes
/// gDataPreLoadingThread (priority 0).
KDPreLoadingHooks KDGetDataPreLoadingHooks();
