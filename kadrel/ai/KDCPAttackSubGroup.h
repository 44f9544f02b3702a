// One attack subgroup of an attack group: units of one movement kind (land,
// sea, air, transports, helicopters, submarines) that take one task at a
// time, recruit through the personnel pool and think on their own timer.
// Every unit has a controller (KDCPAttackSubGroupUnit) that picks its
// targets from the subgroup's target lists, which the subgroup fills by
// scanning round its units.
//
// This is the base every subgroup kind builds on: slots, centre, orders to
// units, states and conditions, readiness and risk, task start and
// validity, location tests, moving, splitting, the target scan and the
// saved record. Until the kinds come, the base also thinks in the simplest
// way (takes delivered units, asks its group for work, moves to the task
// and lets its controllers fight), and its target gathering collects with
// the land screen.
//
// Reference counted: its group and the orders that name it hold it.
// Simulation thread, inside the tick; times are absolute game clock, ms.
// Saved with its group.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UReferenceCounter.h"
#include "kadrel/ai/KDCPAGTask.h"
#include "kadrel/ai/KDCPASGStats.h"
#include "kadrel/ai/KDCPASTargetUnit.h"
#include "kadrel/ai/KDCPPersonnel.h"

class FSBasicFile;
class KDCPAttackFormation;
class KDCPAttackGroup;
class KDCPAttackSubGroupUnit;
class KDCPASGUProphetCalamityAnalyzerBase;
class KDComplexUnit;
class KDComputerPlayer;
class KDAutoPathRequest;
class KDTown;
class KDPathRequest;
class KDPlayer;
class KDUnit;
class KDUnitGoal;

/// A point of a subgroup's route: a tile and the sub-sector kind there.
struct KDCPASGRoutePoint {
  U2DPoint mPoint{0, 0};
  int32_t mValue = 0;
};

/// What the last scan found, counted by the target classes' properties.
struct KDCPASGTargetTally {
  float mDamageSum = 0.0f;
  int32_t mBuildings = 0, mBuildingsOfRecordKind4 = 0, mType6or22OrFlagged = 0, mFlag27Units = 0, mSeaUnits = 0;
  int32_t mAirUnits = 0, mAirCategory14or33 = 0, mAirCategory33 = 0, mType6or22 = 0, mSeaClass7 = 0, mLongReach = 0;
  uint8_t mAnyMarked = 0;
};

class KDCPAttackSubGroup : public UReferenceCounter {
 public:
  /// Subgroup kinds; kNone for a class no subgroup holds.
  enum Kind : int32_t {
    kLand = 0, kSea = 1, kAir = 2, kSeaTransport = 3, kAirTransport = 4, kHelicopter = 5, kSubmarine = 6,
    kSeaSpecial = 7, kAirSpecial = 8, kNone = 100
  };
  /// States the group and the combat manager look at.
  static constexpr int32_t kStateFinished = 2006;
  static constexpr int32_t kStateGathering = 3000;
  static constexpr int32_t kStateWaiting = 3004;
  /// The AI state tag of units whose subgroup is in a state the base does not know.
  static constexpr int32_t kUnknownStateTag = 300000;
  static constexpr uint32_t kThinkInterval = 2000;  ///< game ms
  static constexpr int32_t kInitialScanRadius = 13;  ///< tiles
  static constexpr int32_t kMaxScanRadius = 20;      ///< tiles
  /// Controllers and route points a record may hold at most; larger counts fail it.
  static constexpr uint32_t kMaxSavedControllers = 4096;
  static constexpr uint32_t kMaxSavedRoutePoints = 65536;
  /// Target records a saved list may hold at most.
  static constexpr uint32_t kMaxSavedTargets = 65536;
  /// A restored target record until RepairPointers.
  struct SavedTarget {
    int32_t mUnitID = -1;
    int32_t mNeighbourCount = 0;
    int32_t mEngagerCount = 0;
    int32_t mPriority = 0;
  };

  KDCPAttackSubGroup(KDCPAttackGroup* inGroup, int32_t inKind);
  ~KDCPAttackSubGroup() override;
  KDCPAttackSubGroup(const KDCPAttackSubGroup&) = delete;
  KDCPAttackSubGroup& operator=(const KDCPAttackSubGroup&) = delete;

  // Plain reads ----------------------------------------------------------------
  int32_t GetID() const { return mSerial; }
  int32_t GetKind() const { return mKind; }
  KDCPAttackGroup* GetGroup() const { return mAttackGroup; }
  KDComputerPlayer* GetPlayer() const { return mPlayer; }
  /// The units of the controllers, in controller order (derived).
  const std::vector<KDComplexUnit*>& GetUnits() const { return mUnitList; }
  int32_t GetUnitCount() const { return static_cast<int32_t>(mUnits.size()); }
  bool HasUnits() const { return !mUnits.empty(); }
  int32_t GetDefenseRole() const { return mReservedFlagA; }
  void SetDefenseRole(int32_t inRole) { mReservedFlagA = static_cast<uint8_t>(inRole); }
  const KDCPAGTask& GetTask() const { return mTask; }
  /// The subgroup's own place: where it gathers and returns to.
  const KDCPILocation& GetGatherPoint() const { return mGatherPoint; }
  bool HasValidTask() const { return mTask.mValid != 0; }
  void ClearTaskValid() { mTask.mValid = 0; }
  int32_t GetState() const { return mState; }
  uint32_t GetAttackOrderTime() const { return mAttackOrderTime; }
  uint32_t GetNextThinkTime() const { return mNextThinkTime; }
  uint32_t GetNextScanTime() const { return mNextScanTime; }
  bool AreUnitUpdatesSuspended() const { return mUnitUpdatesSuspended != 0; }
  bool HasUnitsOnTheWay() const;
  /// Whether a personnel request is held (filled or not).
  bool HasPersonnelRequest() const { return static_cast<bool>(mRequest); }
  KDCPAttackSubGroupUnit* FindController(const KDComplexUnit* inUnit) const;
  /// The player at the task player's index; null when none.
  KDPlayer* GetTaskPlayer() const;
  /// The attack commander's issued-orders counter (work done this update).
  int32_t GetIssuedOrders() const;
  void AddIssuedOrders(int32_t inCount);
  const KDCPAttackFormation& GetFormation() const { return *mFormation; }
  KDCPAttackFormation& GetFormation() { return *mFormation; }
  const std::deque<KDCPASGRoutePoint>& GetRoute() const { return mRoute; }

  // Slots ----------------------------------------------------------------------
  /// Adds a controller for the unit and sends it to the subgroup; a unit
  /// held already is not added again.
  virtual bool AddUnit(KDComplexUnit* inUnit);
  /// Replaces the outstanding personnel request; the units arrive at the
  /// next thinks.
  /// inContinentID (0: any) is where units still to be trained are wanted.
  virtual void RequestUnits(const std::vector<int32_t>& inUnitIDs, const std::vector<int32_t>& inObjectTypes,
                            uint16_t inContinentID = 0);
  virtual bool IsGreatlyOutnumbered() { return false; }
  virtual bool AreUnitsGathered(uint32_t inNow);
  virtual bool IsStaffed() const;
  virtual void AssignTask(const KDCPAGTask& inTask);
  /// Asks the owner's combat manager for support (an attack, sea or air
  /// help, or a command) at the point, unit or town, and holds back its own
  /// attack orders for 600000 ms. The manager's answer.
  bool RequestSupport(bool inAttack, bool inSeaHelp, bool inAirHelp, int32_t inCommand, const U2DPoint& inPoint,
                      KDComplexUnit* inUnit, KDTown* inTown);
  virtual void RetreatToNearestTown();
  virtual void OrderUnitToAttack(KDCPAttackSubGroupUnit* inController, KDComplexUnit* inTarget, const U2DPoint& inPoint,
                                 bool inForced);
  virtual void ReleaseController(KDCPAttackSubGroupUnit* inController);
  virtual void SetUnitUpdatesSuspended(bool inOn);
  virtual void GetUnitsMeanPoint(U2DPoint& outPoint, bool inSnap) const;
  virtual bool AimAtTaskArea();
  virtual void Shutdown();
  /// Cancels and lets go of the kind's pending route request.
  void ReleasePathRequest();
  virtual void ClearTargets();
  virtual float EstimateReadiness();
  /// The nearest unit position to the middle of the units' bounds; the
  /// cache holds for 5000 ms unless forced. False when no position was found.
  virtual bool ComputeCentre(U2DPoint& outPoint, bool inIgnored, bool inForce);
  virtual void UpdateUnitFlags();
  virtual float FractionUnitsEndangered();
  virtual void GetCurrentLocation(KDCPILocation& outLocation);
  virtual void UpdateHasSpecialWeapon();
  virtual void ComputePassability();
  virtual float EstimateReadiness2();
  /// Moves the listed units into the other subgroup; false for an empty list.
  virtual bool SplitInto(const std::vector<KDComplexUnit*>& inUnits, KDCPAttackSubGroup& ioOther);
  virtual int32_t CountActiveControllers() const;
  virtual int32_t CountUnitsInTransition() const;
  virtual int32_t GetTargetCount() const { return static_cast<int32_t>(mTargets.size()); }
  virtual void Disband();
  virtual float DistanceTo(KDCPAttackSubGroup* inOther);
  virtual float DistanceSquaredTo(KDCPAttackSubGroup* inOther);
  virtual int32_t GroupUnitsByRegion(std::map<uint16_t, std::vector<KDCPAttackSubGroupUnit*>>& outMap,
                                     bool inSkipCarried) const;
  virtual void PostSplitOrders(bool inAlsoSeven);
  virtual bool RefreshTaskLocation(bool inForce, uint32_t inNow);
  virtual bool ContainsUnit(const KDComplexUnit* inUnit) const;
  virtual void ScanForTargets(bool inFlag, uint32_t inNow);
  virtual void ChooseUnitsToSplit(std::vector<KDComplexUnit*>& outUnits);
  virtual bool IsHiddenFromTaskPlayer();
  virtual uint16_t GetDominantContinent() const;
  virtual bool AreUnitsSettled() const;
  virtual bool IsAtLocation(const KDCPILocation& inLocation);
  /// Whether enemies have influence in the 5 x 5 cells around the task's
  /// tile (false off the map or without an influence table).
  bool HasEnemyInfluenceAtTask() const;
  bool GetLeadFlag(const KDComplexUnit* inUnit) const;
  /// Whether the unit leads the subgroup.
  virtual bool IsLead(const KDComplexUnit* inUnit) const { return GetLeadFlag(inUnit); }
  void GetCentre(U2DPoint& outPoint) { ComputeCentre(outPoint, true, false); }
  /// The centre as a point of the map's plane (tile coordinates).
  void GetCentre(float& outX, float& outY);
  virtual bool IsPursuitPointless(uint32_t inNow);
  /// Gives a unit the goal at the front of its queue with the action id;
  /// false, and the goal dropped, for a dead, removed or off-map unit.
  virtual bool IssueGoal(KDComplexUnit* inUnit, std::unique_ptr<KDUnitGoal> inGoal, uint32_t inQueue,
                         int32_t inAction);
  void TagUnits(int32_t inCode);
  virtual void SetState(int32_t inState, uint32_t inNow);
  virtual bool AcceptsTask(const KDCPAGTask& inTask) const { return inTask.mValid != 0; }
  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  virtual void MoveTo(const KDCPILocation& inLocation, uint32_t inNow);
  virtual bool OrderUnitToLocation(KDCPAttackSubGroupUnit* inController, const KDCPILocation& inLocation, bool inQueued);
  virtual void ReleaseAllUnits();
  virtual void RemoveUnits(const std::vector<KDComplexUnit*>& inUnits);
  virtual ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  /// What the group's checksum takes of the subgroup: serial, kind, state,
  /// units and task.
  uint32_t GetChecksum() const;
  virtual void ReturnHome();
  virtual bool IsAwayFromTowns();
  virtual bool CanReachTaskArea();
  /// The old unit's place goes to the new one; true when the old was held.
  virtual bool ReplaceUnit(KDComplexUnit* inOld, KDComplexUnit* inNew);
  virtual bool TestCondition(int32_t inCode, uint32_t inNow);
  virtual bool RemoveUnit(const KDComplexUnit* inUnit);
  virtual bool CheckTask(uint32_t inNow);
  virtual bool Regroup();
  virtual float ChooseRiskFactor();
  virtual void PlanFormationMove(const KDCPILocation& inLocation);
  virtual bool GatherRequestedUnits();
  /// Appends the enemies in the rectangle to the target lists. The kinds
  /// supply their own screens; the base collects with the land screen.
  virtual void GatherTargetsInRect(int32_t inLeft, int32_t inBottom, int32_t inRight, int32_t inTop, bool inFlag);
  virtual void StartAttackLocation(uint32_t inNow);
  virtual void RequestDisband();
  virtual int32_t CountTargetClusters();
  virtual void Think(uint32_t inNow);
  virtual bool ConsiderSplit();
  virtual void GoToDestination(uint32_t inNow);
  virtual bool PruneUnreachableTargets();
  /// Asks for a route; the base has none (the kinds plan theirs).
  virtual void PlanRoute(const U2DPoint&, const U2DPoint&) {}
  KDAutoPathRequest* GetPathRequest() const { return mPathRequest; }
  /// A route search that was still running when the game was saved is
  /// asked for again from the same start to the same target; the group's
  /// update calls this before the subgroup thinks. Nothing to do otherwise.
  void AskAgainForSavedRoute();
  bool IsWaitingToAskAgainForRoute() const { return mAskRouteAgain != 0; }
  virtual void RefreshAfterUnitChange();
  virtual bool RemoveUnitById(uint32_t inUnitID);
  virtual void StartFollowTarget(uint32_t inNow);
  void SetRoute(const std::vector<KDCPASGRoutePoint>& inPoints);
  virtual void AssignPrejudices() {}
  /// The air kinds' prejudice assignment (records A and B for controller
  /// kind 1, C for kind 3).
  void AssignAirPrejudices();
  /// A caster of the subgroup with one of its calamity analyzers.
  using CalamityAnalyzerPair = std::pair<KDCPAttackSubGroupUnit*, KDCPASGUProphetCalamityAnalyzerBase*>;
  /// Appends, for every prophet controller in controller order, each of its
  /// analyzers of the calamity type, in its own order.
  void CollectCalamityAnalyzers(std::vector<CalamityAnalyzerPair>& outPairs, int32_t inCalamityType) const;
  virtual void ComputeCommonTerrainKinds();
  virtual bool IsReadyForTaskKind1(uint32_t inNow);
  virtual bool IsReadyForTaskKind2(uint32_t inNow);
  virtual bool IsReadyForTaskKind7(uint32_t inNow);
  virtual bool StartTask(uint32_t inNow);
  virtual void UpdateUnits(uint32_t inNow);
  virtual void PruneInvalidTargets();
  virtual bool IsTaskKind1Valid(uint32_t inNow);
  virtual bool IsTaskKind2Valid(uint32_t inNow);
  virtual bool IsTaskKind7Valid(uint32_t inNow);
  void TallyUnit(const KDComplexUnit& inUnit);
  void RecountTargetTally();
  static void GetRectCentre(const int32_t (&inBounds)[4], U2DPoint& outPoint);
  /// Moves the formation to the point (the kinds' moves build on it).
  void MoveInFormation(const U2DPoint& inPoint);

  // Saved, not checksummed ---------------------------------------------------
  int32_t mModeValue = 0;          ///< 2: attacking, left out of the units handed to defence
  uint8_t mNeverReturnHome = 0;
  uint32_t mTaskRecheckTime = 0;   ///< game ms
  int32_t mScanRadius = kInitialScanRadius;
  float mRiskFactor = 0.5f;
  uint32_t mNextScanTime = 0;
  int32_t mSplitCount = 0;
  int32_t mSplitReason = 0;        ///< 0 none; 2, 3, 4, 7, 9 how to choose; 10 never
  uint32_t mKindValues[5] = {0, 0, 0, 0, 0};  ///< calamity cooldown ends by slot
  // Saved from 2.45 (a loaded subgroup once waited for its next scan with
  // empty lists, and its units stood idle where the saved ones fought).
  std::vector<KDCPASTargetUnit*> mTargets;
  std::vector<KDCPASTargetUnit*> mSecondaryTargets;
  KDCPASGTargetTally mTargetTally;  ///< of the last scan
  // Derived: rebuilt from the units, never saved.
  std::vector<KDCPAttackSubGroupUnit*> mUnits;  ///< one reference each; saved through the controllers
  KDCPASGStats mStats;
  std::vector<int32_t> mCommonTerrainKinds;
  uint8_t mPassability[17] = {};
  int32_t mPassabilityPlayer = -1;
  uint8_t mHasSpecialWeapon = 0;
  uint8_t mHitByCategory44 = 1;
  int32_t mBounds[4] = {0, 0, 0, 0};  ///< top, left, right, bottom (tiles)
  // Saved from 2.45: the centre is measured again only when its time comes.
  U2DPoint mCachedCentre{0, 0};
  uint32_t mCentreRecomputeTime = 0;  ///< game ms
  uint32_t mGatherDeadline = 0;       ///< game ms

 protected:
  KDCPPersonnel* GetPersonnel() const;
  /// Takes the units the request has delivered so far (the base think).
  void TakeDeliveredUnits();
  /// A controller for the unit of the kind the group's factory chooses.
  KDCPAttackSubGroupUnit* MakeController(KDComplexUnit* inUnit);
  void RebuildUnitList();
  void SendNewUnit(KDCPAttackSubGroupUnit& ioController, uint32_t inNow);
  /// The settings every kind's target screen shares: this subgroup and its
  /// owner, the task player's units and any enemy's.
  void PrepareTargetScreen(KDCPASGTargetScreenBase& outScreen);
  /// One target record per unit, walking the list from the last.
  void AppendTargets(const std::vector<KDUnit*>& inUnits);
  /// The saved form's tail from 2.45: both target lists, the tally, the
  /// centre cache and the gathering deadline.
  ESResult PersistScan(FSBasicFile& outFile) const;
  ESResult RestoreScan(FSBasicFile& inFile);
  /// The saved form's tail from 2.75: the route search, found or running.
  ESResult PersistRouteSearch(FSBasicFile& outFile) const;
  ESResult RestoreRouteSearch(FSBasicFile& inFile);
  /// The restored records take their units; a record whose unit is gone
  /// is dropped.
  void RepairScan();

  std::vector<SavedTarget> mSavedTargets[2];  ///< between Restore and RepairPointers

  KDCPAttackGroup* mAttackGroup;   ///< owner, not counted
  KDComputerPlayer* mOwner = nullptr;
  KDComputerPlayer* mPlayer = nullptr;
  int32_t mKind;
  int32_t mSerial = 0;
  int32_t mState = 0;
  uint32_t mNextThinkTime = 0;
  uint32_t mReservedTimeA = 0, mRandomTimer = 0, mFollowTargetTime = 0, mAttackMoveTime = 0;
  uint32_t mAttackOrderTime = 0, mReservedTimeB = 0;
  /// The first byte holds the defence role the defence commander gives
  /// (0 none, 1 guarding or build-up troops, 3 a town's defence); saved and
  /// copied on a split with the others.
  uint8_t mReservedFlagA = 0, mReservedFlagB = 0, mReservedFlagC = 0;
  uint8_t mUnitUpdatesSuspended = 0;
  KDCPAGTask mTask;
  KDCPILocation mDestination;
  KDCPILocation mGatherPoint;
  std::deque<KDCPASGRoutePoint> mRoute;
  KDCPPersonnelRequestRef mRequest;
  std::unique_ptr<KDCPAttackFormation> mFormation;
  std::vector<KDComplexUnit*> mUnitList;  ///< derived from mUnits
  int32_t mSavedRequestID = -1;           ///< between Restore and RepairPointers
  /// The route request the kinds that plan routes wait for; referenced.
  /// A found route is saved with its points; a running search by its ends.
  KDAutoPathRequest* mPathRequest = nullptr;
  /// Between a load and the next group update: the ends of a search that
  /// was running at the save.
  U2DPoint mRouteAskStart;
  U2DPoint mRouteAskTarget;
  uint8_t mAskRouteAgain = 0;
};
