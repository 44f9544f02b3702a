// The scheduler of every path search made for units and computer players,
// gPathManager. Requests set up a search and run it once; a search that does
// not finish is queued and continued in later ticks within a fixed budget of
// revolutions per queue. Finished searches are delivered to their units and
// requests. The manager also keeps finished machines for reuse, watches for
// units that keep asking for the same target, paces the map analysis's
// repair steps and writes its state to the out-of-sync log.
//
// Everything runs on the simulation thread inside the tick (or in requests
// made from it); nothing here reads the wall clock. Times are game times in
// whole milliseconds, compared as unsigned numbers.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"
#include "engine/u/U2DRectangle.h"
#include "engine/u/UMemoryPool.h"
#include "kadrel/ai/KDPathRequest.h"
#include "kadrel/ai/KDPathWatch.h"

// The modifier and unit classes are declared with the requests.
class FSBasicFile;
class KDAIAStarMachineBase;
class KDMap;
struct KDWaypoint;

template <class Storage, class Goal, class Map>
class KDAIAStarMachine;
template <class Storage, class Goal, class Region>
class KDAIAStarGraphMachine;
template <class Map>
class KDAIAStarPathfindingGoalOf;
template <class Map>
class KDAIAStarBoundedPathGoalOf;
template <class SubSector>
class KDAIAStarPathGraphGoalOf;
class KDAIAStarStorage;
class KDAIAStarBoundedStorage;
class KDAIAStarGraphStorage;
using KDAIPathfindingMachine = KDAIAStarMachine<KDAIAStarStorage, KDAIAStarPathfindingGoalOf<KDMap>, KDMap>;
using KDAIBoundedPathMachine = KDAIAStarMachine<KDAIAStarBoundedStorage, KDAIAStarBoundedPathGoalOf<KDMap>, KDMap>;
using KDAIRouteMachine =
    KDAIAStarGraphMachine<KDAIAStarGraphStorage, KDAIAStarPathGraphGoalOf<KDAIPathSubSector>, KDAIPathSubSector>;

/// Path points as the machines write them: the path's end first, its start
/// last.
using KDPathPoints = std::vector<GE3DPoint>;

/// Movement kinds of tile searches.
enum KDPathMovementKind : int32_t { kkdpmkLand = 1, kkdpmkSea = 2, kkdpmkSubmerged = 16 };

/// A queued search: a tile search in the path queue or a route search in
/// the auto-path queue. Holds one reference on each of its unit and
/// requests; the machines are the manager's.
class KDPathManagerNode {
 public:
  virtual ~KDPathManagerNode() = default;

  /// Gives back every reference and zeroes every field.
  void Clear();
  void HoldUnit(KDComplexUnit* inUnit);
  void HoldRequest(KDPathRequest* inRequest);
  void HoldAutoPathRequest(KDAutoPathRequest* inRequest);
  /// A tile search of the unit toward the target with the machine.
  void TakeTileSearch(KDComplexUnit* inUnit, KDAIAStarMachineBase* inMachine, const U2DPoint& inTarget);

  KDAIAStarMachineBase* mTileMachine = nullptr;  ///< the path-finding or the bounded machine
  int32_t mTargetX = 0;
  int32_t mTargetY = 0;
  KDAIRouteMachine* mGraphMachine = nullptr;
  KDAutoPathRequest* mAutoPathRequest = nullptr;  ///< referenced
  KDPathRequest* mRequest = nullptr;              ///< referenced
  KDComplexUnit* mUnit = nullptr;                 ///< referenced
  int32_t mQueuedCount = 0;                       ///< 1 when queued, +1 per Run by Update
  U2DPoint mSearchStart;                          ///< where a unit's queued tile search started
};

/// Where a queued tile search stands: what it was started with and how
/// many times it ran, and its place in the path queue.
struct KDQueuedSearch {
  U2DPoint mStart;
  int32_t mTileCap = 0;
  int32_t mQueuedCount = 0;  ///< the node's count: one Run each
  int32_t mQueueIndex = 0;

  bool operator==(const KDQueuedSearch&) const = default;
};

/// A unit that was saved with a queued tile search, to be sent again, or,
/// with the search's progress, to go on with it.
struct KDRepathEntry {
  uint32_t mUnitId = 0;
  int32_t mTargetX = 0;
  int32_t mTargetY = 0;
  bool mResume = false;  ///< the search below is known
  KDQueuedSearch mSearch;
};

/// The passability options of a route request.
struct KDPathPassability {
  uint32_t mValue = 0;
  KDPathKindTable mKinds{};
};

class KDPathManager {
 public:
  static constexpr int32_t kRevolutionBudget = 32;       ///< per queue and tick
  static constexpr int32_t kRequestSearchLimit = 15;     ///< a new search's revolutions per Run
  static constexpr uint32_t kSpareTileMachines = 35;
  static constexpr uint32_t kSpareGraphMachines = 25;
  static constexpr uint32_t kNodesPerBlock = 50;
  static constexpr uint32_t kNodeBlocks = 50;
  static constexpr uint32_t kNodeBlocksMadeAtOnce = 4;
  static constexpr uint32_t kRequestAnalysisPeriod = 10000;  ///< ms
  static constexpr uint32_t kRepeatCheckPeriod = 30000;      ///< ms
  static constexpr uint32_t kRecentRequestWindow = 5500;     ///< ms
  static constexpr int32_t kRepeatLimit = 7;
  static constexpr uint32_t kAnalysisRetryDelay = 100;       ///< ms
  static constexpr int32_t kNoPoint = -10000;                ///< a start coordinate that stands for no point

  KDPathManager();
  virtual ~KDPathManager();
  KDPathManager(const KDPathManager&) = delete;
  KDPathManager& operator=(const KDPathManager&) = delete;

  // Scheduling and lifecycle (KDPathManager.cpp).
  /// One tick: the route queue, the tile queue with its housekeeping, then
  /// the analysis pacing.
  void Update();
  /// Forgets everything of the current game and sets the node pool up again.
  void Reset();
  /// As Reset without a new pool; also frees the storages' shared nodes.
  void Shutdown();
  bool IsInAutoPathQueue(const KDComplexUnit* inUnit) const;
  /// False when a tile search of the unit is queued (true for no unit).
  bool IsNotInPathQueue(const KDComplexUnit* inUnit) const;
  /// While roads are paused the towns hold new road requests back.
  bool AreRoadsPaused() const { return mRoadsPaused; }
  void SetRoadsPaused(bool inPaused) { mRoadsPaused = inPaused; }
  /// As IsNotInPathQueue; the point gets the queued target, else (0, 0).
  bool GetQueuedPathTarget(const KDComplexUnit* inUnit, U2DPoint& outTarget) const;
  KDPathManagerNode* FindPathNode(const KDComplexUnit* inUnit) const;
  /// Removes the unit's first queued tile search (with inAlsoAutoPaths,
  /// first its route search).
  void RemoveUnitPaths(const KDComplexUnit* inUnit, bool inAlsoAutoPaths);
  void RemoveUnitAutoPaths(const KDComplexUnit* inUnit);
  void CancelPathRequest(const KDAutoPathRequest* inRequest);
  /// Called by the map analysis when tiles changed: a repair step is due
  /// after the game-speed scaled delay (1 ms with inImmediately).
  void SetAnalysisPending(bool inPending, bool inImmediately);
  /// A loaded game's pending repair, with its wake time (absolute game
  /// clock, ms), as the saved game had it.
  void RestoreAnalysisPending(bool inPending, uint32_t inWakeTime);
  ESResult Dump(FSBasicFile& outFile) const;
  /// A spare path-finding machine for the map (or a new one), its type the
  /// movement kind; sea searches get a sea modifier.
  KDAIPathfindingMachine* GetTileMachine(int32_t inMovementKind, KDMap* inMap);
  KDAIRouteMachine* GetGraphMachine(int32_t inType);
  /// The one bounded machine, made again for another map.
  KDAIBoundedPathMachine* GetBoundedMachine(KDMap* inMap);
  void RecycleTileMachine(KDAIPathfindingMachine* inMachine);
  void RecycleGraphMachine(KDAIRouteMachine* inMachine);
  /// A cleared node from the pool (from the heap when the pool is full).
  KDPathManagerNode* AllocateQueueNode();
  void ReleaseQueueNode(KDPathManagerNode* inNode);
  void RecordRequest(const KDComplexUnit* inUnit, const U2DPoint& inTarget);
  /// A loaded unit that was saved with a queued tile search.
  void AddUnitToRepath(uint32_t inUnitId, const U2DPoint& inTarget);
  /// As GetQueuedPathTarget, with where the search stands; false when the
  /// unit has no queued tile search, or one made with a request object.
  bool GetQueuedSearch(const KDComplexUnit* inUnit, KDQueuedSearch& outSearch) const;
  /// The loaded unit's queued search goes on from where it stood rather
  /// than starting again (the unit's last entry to re-path).
  void SetUnitRepathSearch(uint32_t inUnitId, const KDQueuedSearch& inSearch);
  /// The repeated-request watch, for a saved game.
  KDPathWatch GetWatch() const;
  /// A loaded game's watch, as the saved game had it.
  void RestoreWatch(const KDPathWatch& inWatch);
  /// The list of units to re-path, handed over and emptied: a game read
  /// from a file keeps it across the resets that start the game.
  std::vector<KDRepathEntry> TakeUnitsToRepath();
  /// Hands back a list TakeUnitsToRepath took, after the resets.
  void GiveUnitsToRepath(const std::vector<KDRepathEntry>& inEntries);

  // Requests (KDPathManagerRequests.cpp).
  /// A unit's tile path: a short bounded search first, then a sliced search
  /// queued until it finishes. inTileCap ≤ 0: computed (times inScale).
  /// The request object, made when asked for, belongs to the caller.
  KDPathRequest* RequestPath(KDComplexUnit* inUnit, U2DPoint inStart, U2DPoint inTarget, bool inImmediate,
                             KDAIGraphPathGoalModifierBase* inRouteModifier, KDAIPathGoalModifierBase* inBoundedModifier,
                             KDAIPathGoalModifierBase* inPathfindingModifier, KDPathRequestInformationBase* inCallback,
                             int32_t inTileCap, bool inTryRouteFirst, bool inFewWaypoints, bool inMakeRequest, float inScale);
  /// A route without a unit; the request belongs to the caller.
  KDAutoPathRequest* RequestAutoPath(int32_t inMovementValue, U2DPoint inStart, U2DPoint inTarget,
                                     const KDPathPassability& inPassability, int32_t inGraphType, int32_t inTileCap,
                                     KDAIGraphPathGoalModifierBase* inModifier, bool inNoPerCallLimit);
  /// True when the route search was queued, false when it finished at once.
  bool RequestAutoPathForUnit(KDComplexUnit* inUnit, U2DPoint inStart, U2DPoint inTarget, int32_t inMovementValue,
                              int32_t inGraphType, int32_t inTileCap, KDAIGraphPathGoalModifierBase* inModifier,
                              bool inNoPerCallLimit);
  bool StartAutoPath(KDComplexUnit* inUnit, U2DPoint inStart, U2DPoint inTarget, int32_t inMovementValue,
                     KDAutoPathRequest* inRequest, int32_t inGraphType, int32_t inTileCap,
                     KDAIGraphPathGoalModifierBase* inModifier, bool inNoPerCallLimit);
  /// Distance × a factor by distance, the target's kind and repetition
  /// (the unit, when there is one, is the route's).
  int32_t ComputeAutoPathTileCap(KDAIRouteMachine& ioMachine, const KDComplexUnit* inUnit, const U2DPoint& inStart,
                                 const U2DPoint& inTarget) const;
  /// Sets and returns the tile path's cap.
  int32_t ComputePathTileCap(KDAIAStarMachineBase& ioMachine, const KDComplexUnit* inUnit, const U2DPoint& inStart,
                             const U2DPoint& inTarget, float inScale) const;
  /// A bounded search near the start, delivered at once. True when it ended
  /// beside the target or ran out of room; ioTarget becomes its end tile.
  bool RequestShortPath(KDComplexUnit* inUnit, KDMap* inMap, int32_t inMovementKind, const U2DPoint& inStart,
                        U2DPoint& ioTarget, KDAIPathGoalModifierBase* inBoundedModifier, KDPathRequest* inRequest);
  /// A bounded search finished at once; true when the path ends exactly on
  /// the target. outPath lists tiles end first.
  bool FindBoundedPathNow(KDComplexUnit* inUnit, KDMap* inMap, U2DPoint inStart, U2DPoint inTarget,
                          U2DRectangle inRectangle, std::vector<U2DPoint>& outPath, int32_t inMovementKind,
                          int32_t inTileCap, KDAIPathGoalModifierBase* inWallPather, std::vector<U2DPoint>* outSearched);
  /// A bounded search run at once within the box (KDPathManagerGraphPath.cpp):
  /// outPath gets the tiles, the goal reached first, or stays empty.
  /// inMethod names the caller's goal kind; the modifier gives the search
  /// its goal. The machine follows the unit's movement domain.
  void FindGraphPathNow(KDComplexUnit* inUnit, KDMap* inMap, U2DPoint inStart, U2DPoint inGoal, U2DRectangle inBox,
                        std::vector<U2DPoint>& outPath, int32_t inMethod, int32_t inStepCap,
                        KDAIPathGoalModifierBase* inModifier);
  /// A bounded search toward a target near the unit; when it reaches the
  /// target the points are appended start first.
  bool FindPathNearTarget(KDComplexUnit* inUnit, KDMap* inMap, int32_t inMovementKind, U2DPoint inStart,
                          U2DPoint inTarget, KDPathPoints& ioPoints, int32_t inRadius);
  /// Appends the unit's waypoints that lie beyond the last one on the path.
  static void JoinWaypointsToPath(KDPathPoints& ioPath, const std::deque<KDWaypoint>& inWaypoints);
  /// The closest tile of the terrain when the point lies on no tile.
  static U2DPoint SnapToClosestTile(const KDMap* inMap, const U2DPoint& inPoint);

  // Delivery (KDPathManagerDelivery.cpp).
  void DeliverPath(KDPathManagerNode& ioNode);
  void DeliverRefinedPath(KDPathManagerNode& ioNode);
  void DeliverPlainPath(KDPathManagerNode& ioNode);
  void CompleteAutoPath(KDPathManagerNode& ioNode);
  /// True when the route reached the target's sub-sector.
  bool DeliverAutoPath(KDComplexUnit* inUnit, KDAutoPathRequest* inRequest, KDAIRouteMachine& ioMachine);
  /// True when the unit stands on the path (cut there, its waypoints cleared).
  static bool TrimPathAtUnit(KDComplexUnit& ioUnit, KDPathPoints& ioPoints);
  static void PrependUnitWaypoints(KDComplexUnit* inUnit, KDPathPoints& ioPoints);
  /// The path's destination part up to index c − n, then the refined path.
  static bool JoinRefinedPath(const KDPathPoints& inPoints, const KDPathPoints& inRefined, KDPathPoints& outJoined,
                              int32_t inCount);
  bool RunRefinement(KDAIBoundedPathMachine& ioMachine, KDComplexUnit* inUnit, const U2DPoint& inStart,
                     const U2DPoint& inTarget, int32_t inTileCap);
  void FinishUnitPathsNow(KDComplexUnit* inUnit);
  void FinishAutoPathOfUnit(KDComplexUnit* inUnit);
  void FinishAutoPathRequest(KDAutoPathRequest* inRequest);
  void RepathLoadedUnits();
  /// The machine's path as points, end first.
  static KDPathPoints ReadPathPoints(KDAIAStarMachineBase& ioMachine);

  // State for callers, the dump and tests.
  size_t GetPathQueueLength() const { return mPathQueue.size(); }
  size_t GetAutoPathQueueLength() const { return mAutoPathQueue.size(); }
  const std::deque<KDPathManagerNode*>& GetPathQueue() const { return mPathQueue; }
  const std::deque<KDPathManagerNode*>& GetAutoPathQueue() const { return mAutoPathQueue; }
  size_t GetSpareTileMachineCount() const;
  size_t GetSpareGraphMachineCount() const;
  KDAIBoundedPathMachine* GetCurrentBoundedMachine() const { return mBoundedMachine; }
  const std::map<uint32_t, std::map<U2DPoint, int32_t>>& GetRepeatedRequests() const { return mRepeatedRequests; }
  const std::deque<KDRecentPathRequest>& GetRecentRequests() const { return mRecentRequests; }
  const std::vector<KDRepathEntry>& GetUnitsToRepath() const { return mUnitsToRepath; }
  uint32_t GetAnalysisWakeTime() const { return mAnalysisWakeTime; }
  bool IsAnalysisPending() const { return mAnalysisPending; }
  uint32_t GetNextRequestId() const { return mNextRequestId; }
  /// Compared by unit code with a unit's number of waypoints.
  int32_t GetShortPathThreshold() const { return mShortPathThreshold; }
  /// Set by the map analysis from the map's dimension.
  void SetShortPathThreshold(int32_t inThreshold) { mShortPathThreshold = inThreshold; }
  const UMemoryPool<KDPathManagerNode>& GetNodePool() const { return mNodePool; }

 private:
  void UpdateAutoPaths();
  void UpdatePaths();
  void UpdateAnalysis();
  void AnalyzeRecentRequests(uint32_t inNow);
  void HandleRepeatedRequests();
  /// Sets a loaded unit's tile search up again from where the saved game
  /// stood: the same start, target and cap, run as many times as it ran
  /// there, so that it ends at the same tick.
  void ResumeSearch(KDComplexUnit& ioUnit, const KDRepathEntry& inEntry);
  /// Drops every queued search and spare machine and the watch data.
  void ForgetGame();
  /// The bounded machine for the map with nothing of an earlier search
  /// attached: the given modifier, or a sea modifier for sea searches.
  KDAIBoundedPathMachine* TakeBoundedMachine(KDMap* inMap, int32_t inMovementKind, KDAIPathGoalModifierBase* inModifier);
  static void SetBounds(KDAIBoundedPathMachine& ioMachine, const U2DRectangle& inBounds);
  /// Gives the node the unit's tile search from the start to the target
  /// and runs it once (its limit and cap already set).
  void StartTileSearch(KDPathManagerNode& ioNode, KDComplexUnit* inUnit, KDAIPathfindingMachine& ioMachine,
                       const U2DPoint& inStart, const U2DPoint& inTarget, KDAIPathGoalModifierBase* inPathfindingModifier);
  /// Runs the first queued route that matches to its end and completes it.
  template <class Match>
  void FinishRoute(Match inMatch);
  /// Appends a node to the path queue, or notes that one left it, keeping
  /// the count of each unit's queued searches.
  void EnqueuePath(KDPathManagerNode* inNode);
  void NotePathLeftQueue(const KDPathManagerNode* inNode);
  /// Whether the unit may have a node in the path queue; false spares a
  /// walk through thousands of waiting searches when a unit asks again.
  bool MayHaveQueuedPath(const KDComplexUnit* inUnit) const;

  UMemoryPool<KDPathManagerNode> mNodePool;
  // The repeated-request watch: unit id → target tile → count, and the
  // recorded requests, newest first.
  std::map<uint32_t, std::map<U2DPoint, int32_t>> mRepeatedRequests;
  std::deque<KDRecentPathRequest> mRecentRequests;
  std::deque<KDPathManagerNode*> mPathQueue;      ///< tile searches in progress, first in first out
  std::deque<KDPathManagerNode*> mAutoPathQueue;  ///< route searches in progress
  // Derived from the path queue, never saved: each unit's number of queued
  // nodes. Only looked up, never walked, so the keys' order decides nothing.
  std::map<const KDComplexUnit*, uint32_t> mQueuedPathCounts;
  std::deque<KDAIPathfindingMachine*> mSpareTileMachines;  ///< owned
  std::deque<KDAIRouteMachine*> mSpareGraphMachines;       ///< owned
  std::vector<KDRepathEntry> mUnitsToRepath;
  KDAIBoundedPathMachine* mBoundedMachine = nullptr;  ///< owned; kept across requests
  uint32_t mNextRequestAnalysisTime = 0;
  uint32_t mNextRepeatCheckTime = 0;
  int32_t mShortPathThreshold = 5;  ///< not changed by Reset
  uint32_t mNextRequestId = 0;
  uint32_t mAnalysisWakeTime = 0;
  bool mAnalysisPending = false;
  bool mRoadsPaused = false;  ///< towns keep their road requests waiting while set
};

extern KDPathManager gPathManager;
