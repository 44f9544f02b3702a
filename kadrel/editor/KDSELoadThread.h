// The scenario editor's worker thread "ScenEdit": media preloading for the
// tabs, and the hand-overs of leave, test, load screen and quick load, which
// end in a message to the interface thread after the interface thread has
// let go of the world. One per editor opening: the form makes it in Open,
// and the thread deletes itself after a stop message (leave or test).
// Texts go to the form's status label as queued actions.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/es/ESResult.h"

class KDAction;
class KDSEAChangeLoadText;
class KDUIFScenarioEditor;
class TSEvent;
class TSThread;
class UIEvent;

/// Message ids of the loader thread.
enum KDSELoadMessage : uint32_t {
  kSELMStop = 18,  ///< the form goes away (shutdown): end without a hand-over
  kSELMLeave = 1025,
  kSELMPreloadUnitType = 1026,
  kSELMTestFromCopy = 1028,
  kSELMTestInPlace = 1029,
  kSELMAcquireTerrainType = 1032,
  kSELMReleaseTerrainType = 1033,
  kSELMLoadScreen = 1035,
  kSELMLoadedAction = 1036,
};

/// Where the loader thread's work goes: the interface thread's messages and
/// queue, the world and the players' media. The game's own by default;
/// tests record.
class KDSELoadServices {
 public:
  virtual ~KDSELoadServices() = default;
  virtual void PostLeaveEditor();
  virtual void PostTestFromCopy();
  virtual void PostTestInPlace();
  /// Posts the event (message 1038; the post holds its own reference).
  virtual void PostEvent(UIEvent* inEvent);
  /// Posts the action (message 1036; the post holds its own reference).
  virtual void PostQueueLoadedAction(KDAction* inAction);
  /// Queues an action on the interface thread (adds its own reference).
  virtual void QueueAction(KDAction* inAction);
  /// Deletes every ghost preview of the world (world write lock taken here).
  virtual void DeleteAllGhosts();
  /// The class's full name for (object type, player); false when the class
  /// or the player is missing. Loads the class's media for the player.
  virtual bool PreloadUnitType(int32_t inObjectType, int32_t inPlayer, std::string& outName);
  /// While the Units tab is current: the first placement ghost of the
  /// class for the player, turned to the tab's placement facing.
  virtual void CreatePlacementGhost(int32_t inObjectType, int32_t inPlayer);
  /// The name of the terrain entry at place inTerrainType of the table;
  /// false without an entry or a map.
  /// Acquires (or releases) its textures and, unless kind 9, the media of
  /// its linked unit types for player 0.
  virtual bool AcquireTerrainType(int32_t inTerrainType, bool inAcquire, std::string& outName);
};

class KDSELoadThread {
 public:
  /// Makes and starts the thread for inOwner. A thread that cannot be made
  /// is reported and null is returned at once (the form then posts the
  /// hand-overs itself).
  static KDSELoadThread* Create(KDUIFScenarioEditor* inOwner, int32_t inPriority);
  /// Ends a thread that has not been handed over (the form's destruction)
  /// and waits, up to inTimeout ms, for every loader thread to end.
  static void StopAndWait(KDSELoadThread* inThread, uint32_t inTimeout);
  /// Loader threads alive now.
  static int32_t GetLiveCount() { return sLiveCount.load(); }
  /// The services (not owned; null: the game's own).
  static void SetServices(KDSELoadServices* inServices);
  static KDSELoadServices& GetServices();
  /// Makes thread creation fail (tests of the failure path).
  static void SetFailCreation(bool inFail) { sFailCreation = inFail; }

  ESResult PostLeave();
  ESResult PostPreloadUnitType(int32_t inObjectType, int32_t inPlayer);
  ESResult PostTestFromCopy();
  ESResult PostTestInPlace();
  ESResult PostAcquireTerrainType(int32_t inTerrainType);
  ESResult PostReleaseTerrainType(int32_t inTerrainType);
  /// Adds a reference to the event, which the handler releases.
  ESResult PostLoadScreenEvent(UIEvent* inEvent);
  /// Adds a reference to the action, which the handler releases.
  ESResult PostLoadedAction(KDAction* inAction);

  KDUIFScenarioEditor* GetOwner() const { return mOwner; }

 private:
  explicit KDSELoadThread(KDUIFScenarioEditor* inOwner);
  ~KDSELoadThread();
  static uint32_t Main(void* inObject);
  void Handle(uint32_t inID, uintptr_t inA, uintptr_t inB);
  void ShowText(const std::string& inText);

  KDUIFScenarioEditor* mOwner;  ///< not owned
  TSThread* mThread = nullptr;
  TSEvent* mThreadCreated = nullptr;
  TSEvent* mThreadDone = nullptr;
  TSEvent* mMessageQueueDone = nullptr;
  KDSEAChangeLoadText* mLoadText = nullptr;  ///< one reference
  std::atomic<uint8_t> mStop{0};

  static std::atomic<int32_t> sLiveCount;
  static bool sFailCreation;
};
