// The attack groups of one computer player: makes them, updates them in
// rotation within a work budget per update, purges the empty ones, answers
// which group or subgroup holds a unit, and saves them.
//
// Simulation thread, inside the tick; owned by the combat manager.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "engine/es/ESResult.h"

class FSBasicFile;
class KDCPAGTask;
class KDCPAttackGroup;
class KDCPAttackSubGroup;
class KDCPCombatStrategy;
class KDCPIntelligence;
class KDCPPersonnel;
class KDComplexUnit;
class KDComputerPlayer;
class KDCPAttackSubGroupUnit;
class KDPlayer;

class KDCPAttackCommander {
 public:
  static constexpr int32_t kDefaultWorkBudget = 35;
  static constexpr uint32_t kPurgeInterval = 45000;      ///< game ms
  static constexpr uint32_t kNavalModeInterval = 5000;   ///< game ms per player slot

  KDCPAttackCommander(KDComputerPlayer* inPlayer, KDCPPersonnel* inPersonnel, KDCPIntelligence* inIntelligence);
  virtual ~KDCPAttackCommander();
  KDCPAttackCommander(const KDCPAttackCommander&) = delete;
  KDCPAttackCommander& operator=(const KDCPAttackCommander&) = delete;

  void Update(uint32_t inNow);
  bool AddUnit(KDComplexUnit* inUnit);
  KDCPAttackGroup* CreateAttackGroup(const KDCPAGTask& inTask, int32_t inMode);
  KDCPAttackGroup* CreateAttackGroupFromStrategy(const KDCPAGTask& inTask, const KDCPCombatStrategy& inStrategy,
                                                 const std::vector<int32_t>& inUnitIDs);
  bool OfferUnit(int32_t inArg, KDComplexUnit* inUnit);
  bool RemoveUnit(KDComplexUnit* inUnit);
  bool RemoveUnitFromContinentGroups(KDComplexUnit* inUnit);
  bool IsUnitInContinentGroup(const KDComplexUnit* inUnit) const;
  KDCPAttackSubGroup* FindSubGroupOfUnit(const KDComplexUnit* inUnit) const;
  KDCPAttackSubGroup* FindSubGroupByID(int32_t inID) const;
  KDCPAttackSubGroup* FindMergeCandidate(const KDCPAttackSubGroup& inAsking) const;
  void CollectTaskGroupUnits(std::vector<KDComplexUnit*>& outUnits) const;
  void DropTargetPlayer(const KDPlayer* inPlayer, bool inDisband);
  void RecomputeContinents();
  void ReplaceUnits(const std::vector<std::pair<KDComplexUnit*, KDComplexUnit*>>& inPairs);
  void DisbandAllGroups();
  void PurgeEmptyGroups(uint32_t inNow);
  /// For civilizations 6 and 10: the armed ship of a sea subgroup with the
  /// lowest rating of its weights times its health goes into naval mode.
  void PickNavalModeUnit(uint32_t inNow);
  /// That ship's controller (the first of equal ratings); null for none.
  KDCPAttackSubGroupUnit* ChooseNavalModeController() const;
  /// Subgroups of task groups that have units, are not finished and answer
  /// a request (a set task of kind 10).
  void GatherAnsweringSubGroups(std::vector<KDCPAttackSubGroup*>& outSubGroups) const;
  /// Subgroups of task groups that may answer a request at a point reached
  /// by sea (inSeaReach) with land, sea or air units.
  void GatherSubGroupsByDomain(std::vector<KDCPAttackSubGroup*>& outSubGroups, bool inSeaReach, bool inLand,
                               bool inSea, bool inAir) const;

  /// Number of groups, each group from the front, the saved value, the next
  /// naval-mode time; from 2.26 the next purge time (older records purge at
  /// the first update after the load).
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  uint32_t GetChecksum() const;

  /// Work spent in this update by the subgroups: path requests, unit orders
  /// and formation slots.
  void AddWork(int32_t inUnits) { mWorkDone += inUnits; }
  KDComputerPlayer* GetPlayer() const { return mPlayer; }
  KDCPPersonnel* GetPersonnel() const { return mPersonnel; }
  KDCPIntelligence* GetIntelligence() const { return mIntelligence; }
  const std::deque<std::unique_ptr<KDCPAttackGroup>>& GetGroups() const { return mGroups; }
  uint32_t GetNextPurgeTime() const { return mNextPurgeTime; }
  int32_t GetWorkDone() const { return mWorkDone; }

  std::deque<std::unique_ptr<KDCPAttackGroup>> mGroups;  ///< the front updates next
  KDComputerPlayer* mPlayer;        ///< not owned
  KDCPPersonnel* mPersonnel;        ///< not owned
  KDCPIntelligence* mIntelligence;  ///< not owned
  uint32_t mNextPurgeTime = 0;      ///< saved from 2.26; 0 after an older load: the first update purges
  uint32_t mNextNavalModeTime = 0;
  int32_t mSavedValue = 0;
  int32_t mWorkDone = 0;
  int32_t mWorkBudget = kDefaultWorkBudget;

 private:
  KDCPAttackGroup* KeepIfRecruited(std::unique_ptr<KDCPAttackGroup> inGroup);
};
