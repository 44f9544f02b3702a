// The start-up manager: the queue of start-up nodes and the thread that runs
// them in the background. Any thread may ask for a node by id and wait until
// it has run.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kadrel/core/KDStartupNode.h"

class TSCriticalSection;
class TSEvent;
class TSThread;

/// Messages of the manager's thread.
inline constexpr uint32_t kkdsmEndThread = 1026;         ///< end
inline constexpr uint32_t kkdsmExecuteNode = 1028;       ///< run node a
inline constexpr uint32_t kkdsmExecuteAllAndEnd = 1029;  ///< run every queued node, then end
inline constexpr uint32_t kkdsmExecuteAll = 1030;        ///< run every queued node and go on

class KDStartupManager {
 public:
  KDStartupManager();
  virtual ~KDStartupManager();
  KDStartupManager(const KDStartupManager&) = delete;
  KDStartupManager& operator=(const KDStartupManager&) = delete;

  /// Starts the manager's thread and waits until it runs; does nothing while
  /// a thread exists.
  void CreateThread();
  /// Appends a node (the manager owns it). A node whose id is already queued
  /// is deleted and nothing is queued. With "execute when queued" set (and
  /// the manager enabled) the node runs at once on the caller's thread.
  void QueueNode(KDStartupNode* inNode);
  /// The first queued node with that id, or null.
  KDStartupNode* FindNode(uint32_t inID);
  /// Runs node inID and waits for it: false when it is not queued, has run
  /// already, failed, or the manager is disabled.
  bool ExecuteNode(uint32_t inID);
  /// Runs every queued node not yet run, in queue order, holding the queue
  /// for the whole pass.
  void ExecuteQueuedNodes();
  /// Handles one message; true when the thread is to end.
  bool HandleMessage(uint32_t inID, uintptr_t inA, uintptr_t inB);
  /// Posts a message to the thread; without a thread it is handled at once
  /// on the caller's thread.
  void PostMessage(uint32_t inID, uintptr_t inA, uintptr_t inB);
  /// Asks the thread to end and waits until it has gone.
  void StopThread();

  void SetExecuteWhenQueued(bool inExecute) { mExecuteWhenQueued = inExecute; }
  bool GetExecuteWhenQueued() const { return mExecuteWhenQueued; }
  void SetEnabled(bool inEnabled) { mEnabled = inEnabled; }
  bool GetEnabled() const { return mEnabled; }
  bool GetHasThread();
  uint32_t GetQueuedCount();
  /// The ids in queue order (diagnostics and tests).
  std::vector<uint32_t> GetQueuedIDs();

  /// The node lookup a running node uses for its dependencies: it takes
  /// none of the manager's waiting locks, only the leaf lock of the list.
  KDStartupNode* FindNodeWithoutLock(uint32_t inID);

  static uint32_t ThreadMain(void* inManager);
  static constexpr const char* kkdThreadName = "StartupManager";

 private:
  void DeleteAllNodes();

  std::vector<KDStartupNode*> mQueue;  ///< owned, in queue order
  TSThread* mThread = nullptr;
  TSEvent* mThreadCreated = nullptr;
  TSEvent* mThreadShutdown = nullptr;
  TSCriticalSection* mExecuteLock = nullptr;
  TSCriticalSection* mQueueLock = nullptr;
  TSCriticalSection* mThreadUsageLock = nullptr;
  /// Guards the list itself for the lock-free dependency look-up, so that a
  /// node running on the manager thread never reads the list while the main
  /// thread appends to it. Never held while waiting for anything.
  std::mutex mListLock;
  bool mExecuteWhenQueued = false;
  bool mEnabled = true;
};

extern KDStartupManager gStartupManager;

/// Makes the node of one database table: looks inFileName up on gDataPath
/// (a failure is verified and the node gets no file), queues it, and empties
/// ioDependencies so that each list applies to the next node only.
void KDQueueDatabaseTable(const std::string& inFileName, uint32_t inTableID, std::vector<uint32_t>& ioDependencies,
                          KDStartupNodeFunction inFunction);
/// The function of every table node: reads the node's table by its id.
bool KDExecuteDatabaseTableNode(KDStartupNode* inNode);
