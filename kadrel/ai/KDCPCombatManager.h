// The military coordinator of one computer player: decides when and whom to
// attack, counts threats per map cell and answers them, answers calls for
// help at a point, queues its units' civilization-power uses, keeps the
// scenario tasks, paces its signals to other players and saves all of it.
// It owns the attack and defence commanders, the intelligence about
// opponents, the personnel pool and the unit selector.
//
// Simulation thread, inside the tick, under the world write lock. Times are
// game-clock milliseconds; every draw uses the synchronized generator.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/U2DPoint.h"
#include "kadrel/ai/KDCPAGTask.h"

class FSBasicFile;
class KDCPAttackCommander;
class KDCPAttackGroup;
class KDCPCombatStrategy;
class KDCPILocation;
class KDCPUnitRequirement;
class KDCPAttackSubGroup;
class KDCPDefenseCommander;
class KDCPIntelligence;
class KDCPPersonnel;
class KDCPUnitSelector;
class KDComplexUnit;
class KDComputerPlayer;
class KDPlayer;
class KDTown;
class KDUnit;
class KDUnitClass;

/// When each kind of signal may next go to one player.
struct KDCPPlayerMessageLog {
  std::map<int32_t, uint32_t> mNextTimes;  ///< signal kind → game ms
  uint8_t mEnabled = 1;
};

/// A civilization-power use waiting for its time; one reference on the unit.
struct KDCPPendingPowerUse {
  KDComplexUnit* mUnit = nullptr;
  int32_t mPowerID = 0;
  uint32_t mDueTime = 0;
  int32_t mSavedUnitID = -1;  ///< between Restore and RepairPointers
};

/// One asked-for power use: its chance per unit, the power and how many.
struct KDCPPowerRequest {
  float mProbability = 0;
  int32_t mPowerID = 0;
  int32_t mCount = 0;
  bool operator<(const KDCPPowerRequest& inOther) const {
    if (mProbability != inOther.mProbability) return mProbability < inOther.mProbability;
    if (mPowerID != inOther.mPowerID) return mPowerID < inOther.mPowerID;
    return mCount < inOther.mCount;
  }
};

class KDCPCombatManager {
 public:
  static constexpr size_t kMessageLogs = 16;
  static constexpr int32_t kThreatResponseCount = 20;  ///< a cell answers above this
  static constexpr uint32_t kSignalDelayMin = 240000, kSignalDelayMax = 1080000;

  explicit KDCPCombatManager(KDComputerPlayer* inPlayer);
  virtual ~KDCPCombatManager();
  KDCPCombatManager(const KDCPCombatManager&) = delete;
  KDCPCombatManager& operator=(const KDCPCombatManager&) = delete;

  /// The commanders, the personnel when due, attack planning, the wonder
  /// war and the periodic jobs, in this order.
  void Update(uint32_t inNow);
  void IdleUpdate(uint32_t) {}
  void DisbandAllGroups();
  void PlanAttack(uint32_t inNow);
  /// Which of the attack choices PlanAttack takes: close, resource or
  /// revenge, weighed with a draw against K (close) and J (K plus resource)
  /// as the tuning values are stored.
  enum AttackKind : int32_t { kAttackNone = -1, kAttackClose = 0, kAttackResource = 1, kAttackRevenge = 2 };
  static int32_t ChooseAttackKind(bool inClose, bool inResource, bool inRevenge, float inK, float inJ);
  /// Counts a hit on the player in the map cell of the unit (or of its goal
  /// target, weighing 5); above 20 the cell is answered and starts again.
  void RegisterThreat(KDUnit* inUnit, bool inUseGoalTarget);
  /// Queues power uses of the player's units around the point; returns how
  /// many were queued.
  /// Queues uses of the asked-for powers by this player's units in the
  /// square around the point; answers how many were queued.
  int32_t RequestPowerUses(const U2DPoint& inPoint, std::vector<KDCPPowerRequest>& ioRequests, int32_t inRadius);
  /// The class's last available ability entry that the power's technology
  /// leads to; -1 without one.
  static int32_t FindPowerAbility(const KDPlayer& inPlayer, const KDUnitClass& inClass, int32_t inPowerID);
  void AddPendingPowerUse(KDComplexUnit* inUnit, int32_t inPowerID, uint32_t inDueTime);
  /// Nothing runs until the latest use is due; then every entry goes.
  void ProcessPendingPowerUses(uint32_t inNow);
  bool MayPayForAbility(int32_t inAbility, const KDComplexUnit& inUnit) const;
  virtual void RespondAtPoint(KDPlayer* inRequester, const U2DPoint& inPoint, int32_t inMode, bool inCreateIfNone,
                              bool inAcknowledge, bool inLand, bool inAir, bool inSea);
  bool SendSignalToPlayer(KDPlayer* inPlayer, const U2DPoint& inPoint, int32_t inKind, int32_t inA, int32_t inB,
                          int32_t inC);
  /// A land subgroup bound for a transport point on the map asks the air
  /// (and, unless it flies, the sea) subgroups to answer there; always 0.
  int32_t RequestEscort(KDCPAttackSubGroup* inSubGroup);
  int32_t GetMilitaryAllowance() const;
  int32_t GetMilitaryRoom() const;
  bool MayBreakOffAttack(int32_t inArg, KDUnit* inUnit) const;
  void OnEpochAdvanced(int32_t inEpochID);
  void BombardEnemyTown(uint32_t inNow);
  void RearmTrainingTimer(uint32_t inNow);

  // Requests, the attack-players command and the wonder war
  // (KDCPCombatManagerRequests.cpp).
  /// A subgroup's call for support: an attack, sea or air help at the
  /// subgroup's units, the town, the unit or the point, or a command (19
  /// ranged units, 1027 special units; 10001 does nothing). True when
  /// anything was done.
  bool HandleAllyRequest(bool inAttack, bool inSeaHelp, bool inAirHelp, int32_t inCommand, const U2DPoint& inPoint,
                         KDComplexUnit* inUnit, KDTown* inTown, KDCPAttackSubGroup* inSubGroup);
  bool RespondAtPointForAlly(const U2DPoint& inPoint);
  bool RespondAtUnitForAlly(KDComplexUnit* inUnit);
  bool RespondInTownForAlly(KDTown* inTown);
  /// The first idle ranged unit in range strikes; unarmed ones ask for
  /// training of what they can make. True when one was ordered.
  bool AttackGroundWithRangedUnits(const U2DPoint& inPoint);
  bool AttackUnitWithRangedUnits(KDComplexUnit* inTarget);
  bool BombardTown(KDTown* inTown);
  bool UseSpecialUnitsAtPoint(const U2DPoint& inPoint);
  bool UseSpecialUnitsInTown(KDTown* inTown);
  /// The player's unit to strike at: the lowest class value (buildings that
  /// cannot fight weigh 5000 more) plus the threat on its tile; never a
  /// wonder or a class without a tech-tree entry.
  KDComplexUnit* ChooseUnitToAttack(KDPlayer* inPlayer) const;
  void AttackPlayerOnRequest(KDPlayer* inPlayer);
  void HelpAgainstPlayerOnRequest(KDPlayer* inPlayer);
  /// Any player started a wonder: defend it when it is ours or a friend's,
  /// else attack it when an enemy team can win by wonders or the level is
  /// not the lowest.
  void OnWonderStarted(KDComplexUnit* inUnit);
  void AttackWonder(KDComplexUnit* inUnit);
  void DefendWonder(KDComplexUnit* inUnit);
  void UpdateWonderWar(uint32_t inNow);

  // Scenario tasks (KDCPCombatManagerScenario.cpp).
  void AddLandTask(int32_t inUnitID, int32_t inAreaID);
  void AddNavalTask(int32_t inUnitID, int32_t inAreaID);
  /// Erase the last naval task on the unit (or area); with inRelease every
  /// subgroup on such a task lets it go. Land tasks leave only by purging.
  void RemoveTaskByUnit(int32_t inUnitID, bool inRelease);
  void RemoveTaskByArea(int32_t inAreaID, bool inRelease);
  bool IsTaskTargetValid(int32_t inAreaID, int32_t inUnitID, bool inAttack) const;
  bool IsScenarioTaskUsable(const KDCPAGTask& inTask, const KDCPCombatStrategy& inStrategy,
                            const std::vector<KDComplexUnit*>& inUnits) const;
  void PurgeLandTasks();
  void PurgeNavalTasks();
  /// Draws one usable task of the list into ioTask; true when a continent
  /// lies at its location.
  bool ChooseLandTask(KDCPAGTask& ioTask, bool inLandOK, bool inWaterOK, uint16_t inContinentID);
  bool ChooseNavalTask(KDCPAGTask& ioTask, bool inLandOK, bool inWaterOK, uint16_t inContinentID);

  // Events of the computer player
  void RefreshPersonnel() {}
  void OnEpoch(int32_t inEpoch) { OnEpochAdvanced(inEpoch); }
  void RegisterUnit(KDUnit*) {}
  void TakeOverNewUnit(KDUnit* inUnit);
  /// A lost unit: a soldier leaves the personnel or its group; any other
  /// unit counts as a threat where it fell.
  void NoteUnitRemoved(KDUnit* inUnit);
  void OnUnitLost(KDUnit* inUnit) { NoteUnitRemoved(inUnit); }
  void NoteUnitChanged(KDUnit*) {}
  void NoteCitizenQueuedForRemoval(KDUnit*) {}
  void Start() {}
  /// A death match's defence is built up from the start.
  void StartDefence();

  // Forwarding rows
  void DropTargetPlayer(KDPlayer* inPlayer, bool inDisband);
  void OnGroupsLoaded();
  void OnUnitsReplaced(const std::vector<std::pair<KDComplexUnit*, KDComplexUnit*>>& inPairs);
  bool ReleaseUnitFromContinentGroups(KDComplexUnit* inUnit);
  void CollectTaskGroupUnits(std::vector<KDComplexUnit*>& outUnits) const;
  bool IsUnitInContinentGroup(const KDComplexUnit* inUnit) const;
  bool OfferUnit(int32_t inArg, KDComplexUnit* inUnit);
  bool ReleaseUnit(KDComplexUnit* inUnit, bool inReturnToPersonnel);

  // Scenario requests (KDCPCombatManagerScenario.cpp). Targets become
  // entries of the land task list, which is saved with the manager.
  /// Whether the manager takes a target of area inArea (0 none) and unit
  /// inUnit (-1 none) to attack (inAttack) or defend.
  bool CanTakeTarget(int32_t inArea, int32_t inUnit, bool inAttack) const;
  void SetAttackTarget(int32_t inUnit, int32_t inArea);
  void SetDefenseTarget(int32_t inUnit, int32_t inArea);
  /// A task on an area alone; inKind 0 holds it.
  void SetTargetArea(int32_t inArea, int32_t inKind);
  void SetAttackUnit(int32_t inUnit, int32_t inPriority);
  void SetDefendUnit(int32_t inUnit, int32_t inPriority);
  /// Whether a group can be formed at the location from the requirements
  /// and the member unit ids.
  bool CanFormAttackGroup(const KDCPILocation& inLocation, const std::vector<KDCPUnitRequirement>& inRequirements,
                          const std::vector<int32_t>& inMembers) const;
  /// Makes the group through the attack commander; null when it has none.
  KDCPAttackGroup* AddAttackGroup(const KDCPAGTask& inTask, const KDCPCombatStrategy& inStrategy,
                                  const std::vector<int32_t>& inMembers);
  /// Groups the attack commander leads.
  int32_t GetAttackGroupCount() const;
  /// Per-group-kind tables written by the computer player's setters; a
  /// missing kind reads 0. Derived: set again from the recorded scenario
  /// effects after loading, never saved.
  void SetGroupKindNumber(int32_t inKind, int32_t inNumber) { mGroupKindNumbers[inKind] = inNumber; }
  void SetGroupKindValue(int32_t inKind, int32_t inValue) { mGroupKindValues[inKind] = inValue; }
  std::map<int32_t, int32_t> mGroupKindNumbers;
  std::map<int32_t, int32_t> mGroupKindValues;

  /// The sixteen records: personnel, attack commander, defence commander,
  /// ids, flags, the task lists (last to first), wonder times, threat
  /// cells, bombard time, pending uses, message logs, training time; from
  /// 2.26 the personnel's next update time follows its record.
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  uint32_t GetChecksum() const;
  void DumpOutOfSynch(std::string& ioText) const;

  std::vector<KDCPPlayerMessageLog> mMessageLogs;
  std::map<std::pair<int32_t, int32_t>, int32_t> mThreatCells;  ///< (cell x, cell y) → hits
  std::vector<KDCPPendingPowerUse> mPendingPowerUses;           ///< ascending by due time
  std::vector<KDCPAGTask> mNavalTasks;
  std::vector<KDCPAGTask> mLandTasks;
  std::vector<uint32_t> mWonderAttackTimes;
  std::unique_ptr<KDCPUnitSelector> mUnitSelector;
  KDComputerPlayer* mPlayer;  ///< not owned
  std::unique_ptr<KDCPIntelligence> mIntelligence;
  std::unique_ptr<KDCPPersonnel> mPersonnel;
  std::unique_ptr<KDCPAttackCommander> mAttackCommander;
  std::unique_ptr<KDCPDefenseCommander> mDefenseCommander;
  int32_t mNextGroupID = 1;
  int32_t mNextSubGroupID = 1;
  uint32_t mNextBombardTime = 0;
  uint32_t mNextTrainingTime = 0;
  uint8_t mRetaliate = 0;
  uint8_t mWonderWar = 0;
  uint8_t mBuyImprovements = 0;
  uint8_t mTrackThreats = 1;
  // Flags of the computer player's spending decisions.
  bool mReactionFlag = true;
  bool mSpendingFlag = false;
  bool mMayTrainGuards = false;  ///< the defence commander's

 private:
  void ReleasePendingUse(KDCPPendingPowerUse& ioUse);
  void AnnounceAttack(KDPlayer* inTarget);
};

/// Free tests of whether a unit is ready to fight: not being removed, of a
/// fighting class, on the map (an airplane housed at its air base counts as
/// on its base's tile), alive, not otherwise carried, and able to move or to
/// strike from where it stands.
bool KDCPIsUnitAvailableForCombat(const KDComplexUnit* inUnit);

/// The index in the world's team list of a team, hostile to the player,
/// that holds enough wonders to win (from the last collected); −1 for none.
int32_t KDCPFindEnemyTeamWinningByWonders(const KDPlayer* inPlayer);

/// The world's answer to the attack-players order of player inIndex: its
/// enemies among the computer players attack it; with inNotifyOthers the
/// other computer players help against it.
void KDCPNotifyComputerPlayersOfAttack(uint32_t inIndex, bool inNotifyOthers);
