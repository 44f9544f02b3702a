// A computer player's economy coordinator: it owns the resource, build,
// training, research and wall managers and runs them once per turn, decides
// when to advance to the next epoch (at drawn times, catching up with the
// humans), keeps demand counters per kind of building from which it orders
// new buildings, sends citizens to repair damaged buildings, and fills
// settlements with citizens to upgrade them.
//
// Sources: KDCPCivilizationManager.cpp (turn, epochs, units, record) and
// KDCPCivilizationManagerBuildings.cpp (building demand, repairs,
// settlements).
//
// Simulation thread, inside the computer player's turn, under the world
// write lock. Times are game-clock milliseconds held in 32 bits and
// compared unsigned; the record holds them relative to the clock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/es/ESResult.h"

class FSBasicFile;
class KDCPBuildManager;
class KDCPResearchManager;
class KDCPResourceManager;
class KDCPTrainingManager;
class KDCPWallManager;
class KDComputerPlayer;
class KDPlayer;
class KDUnit;

class KDCPCivilizationManager {
 public:
  static constexpr uint32_t kOpeningEnd = 510000;     ///< game ms
  static constexpr uint32_t kRetryDelay = 60000;      ///< game ms
  static constexpr uint32_t kBuildingCheckPeriod = 30000;
  static constexpr uint32_t kRepairPeriod = 31000;
  static constexpr float kRepairBelow = 0.8f;         ///< share of the maximum hit points

  explicit KDCPCivilizationManager(KDComputerPlayer* inPlayer);
  virtual ~KDCPCivilizationManager();
  KDCPCivilizationManager(const KDCPCivilizationManager&) = delete;
  KDCPCivilizationManager& operator=(const KDCPCivilizationManager&) = delete;

  // The turn and epochs (KDCPCivilizationManager.cpp)
  void Update(uint32_t inNow);
  void AttemptEpochAdvance(uint32_t inNow);
  /// inActual: the time itself; else now + a drawn delay.
  void SetNextEpochAdvanceTime(uint32_t inTime, bool inActual);
  void SetNextSettlementUpgradeCheckTime(uint32_t inTime, bool inActual);
  /// The building researching the epoch is gone: the epoch is attempted
  /// again with a new draw.
  void OnEpochBuildingLost();
  /// The highest epoch of a human player (slots 1 on); its first player in
  /// outPlayer (−1 none).
  int32_t GetHighestHumanEpoch(int32_t* outPlayer) const;
  bool IsBehindHumanPlayers(int32_t* outPlayer) const;
  /// The epoch this player keeps pace with: the highest human's, or its own
  /// when no human is in the game.
  int32_t GetPaceEpoch() const;
  float GetEpochCatchUpFactor() const;

  // Units (KDCPCivilizationManager.cpp)
  void OnUnitAdded(KDUnit* inUnit);
  void OnUnitRemoved(KDUnit* inUnit, bool inFlag);
  /// Each pair: the unit that leaves and the one that takes its place.
  virtual void OnUnitsDeleted(const std::vector<std::pair<KDUnit*, KDUnit*>>& inUnits);
  /// Adds inDelta to the demand for the buildings the class needs; false
  /// when the class has no technology in the player's tree.
  bool AddBuildingDemand(int32_t inClassID, int32_t inDelta);

  // Buildings, repairs, settlements (KDCPCivilizationManagerBuildings.cpp)
  void CheckBuildingCounts();
  void RequestPopulationBuilding();
  void CheckRepairs();
  void CheckSettlementUpgrade();
  void GarrisonSettlement(KDUnit* inBuilding);
  void CancelSettlementUpgrade();
  void CancelTownCenterUpgrade();
  /// Asks the build manager for a building of the class (force, at front).
  void RequestBuilding(int32_t inClassID, int32_t inForce, int32_t inAtFront);

  // Small questions
  int32_t Define(int32_t inDefine) const;
  int32_t GetTowerClass() const { return Define(16); }
  int32_t GetTransportClass() const { return Define(19); }
  int32_t GetFishingBoatClass() const { return Define(18); }
  int32_t ChooseTransportClass(bool inIgnoreAlternative, bool inPreferAlternative) const;
  int32_t GetGateClassForEpoch() const;
  int32_t GetWallClassForEpoch() const;
  /// Only in epoch 9: the civilization's own building when available.
  int32_t GetSpecialBuildingClass() const;
  int32_t GetClassForCurrentEpoch() const { return GetSpecialBuildingClass(); }
  /// The number of a human player ahead of this one; −1 none.
  int32_t GetPlayerAhead() const;

  // The computer player's hooks
  void NoteResourceGain(int32_t, int32_t) {}
  void NoteUnitAdded(KDUnit* inUnit) { OnUnitAdded(inUnit); }
  void NoteUnitRemoved(KDUnit* inUnit) { OnUnitRemoved(inUnit, false); }
  void NoteUnitChanged(KDUnit*) {}
  /// A death match starts with its building demand checked.
  void StartDeathMatch() { CheckBuildingCounts(); }
  /// The catch-up of the computer player sets the time itself.
  void SetNextEpochAdvanceTime(uint32_t inTime) { SetNextEpochAdvanceTime(inTime, true); }
  /// Becoming active lists the player's units again; inactive forgets them.
  void ResumeTraining();
  void StopTraining();

  // Record, checksum, dump (KDCPCivilizationManager.cpp)
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  /// Back to the state before the first think step of a new game.
  void ClearState();
  uint32_t GetChecksum() const;
  void DumpOutOfSynch(std::string& ioText) const;

  // ---------------------------------------------------------------- state
  KDComputerPlayer* mPlayer;  ///< not owned
  // Owned sub-managers, made in this order
  std::unique_ptr<KDCPResourceManager> mResourceManager;
  std::unique_ptr<KDCPBuildManager> mBuildManager;
  std::unique_ptr<KDCPTrainingManager> mTrainingManager;
  std::unique_ptr<KDCPResearchManager> mResearchManager;
  std::unique_ptr<KDCPWallManager> mWallManager;
  // Checksummed and dumped, saved from 2.31: filled at construction
  std::map<int32_t, int32_t> mBuildingMap;         ///< define → demand
  std::map<int32_t, int32_t> mMaximumBuildingMap;  ///< define → most buildings (≤ 0: no limit)
  std::map<int32_t, int32_t> mUnitToBuildingMap;   ///< define → demand per building
  /// Set only between a restore that read the maps and its relink.
  bool mBuildingMapsRestored = false;
  // Checksummed and dumped, not saved: unit ids
  std::vector<uint32_t> mPriorityRepairList;
  // Saved (ids), checksummed and dumped; 0: none
  uint32_t mSettlementUpgrading = 0;
  uint32_t mTownCenterUpgrading = 0;
  // Saved relative to the clock, checksummed and dumped (game ms)
  uint32_t mNextEpochAdvanceTime = 0;
  uint32_t mLastBuildingCheckTime = 0;
  uint32_t mNextRepairCheckTime = 0;  ///< saved from 2.26
  uint32_t mNextSettlementUpgradeCheckTime = 0;
  uint32_t mNextTownCenterUpgradeCheckTime = 0;
  uint32_t mNextMoraleCheckTime = 0;
  uint32_t mNextAirportSearchForTransportTime = 0;  ///< saved from 2.26
  // Saved, checksummed and dumped flags
  bool mBuildingCheckDone = false;
  bool mInitializationDone = false;
  bool mMeetingSOLRequirements = false;
  bool mEpochAdvanceFlag = false;
  bool mMeetingResourceRequirements = false;  ///< an epoch technology is being researched
  bool mSetNextEpochAdvanceTime = true;       ///< the next epoch time is to be drawn
  bool mCanSpendForEpochAdvancement = false;
  bool mCanSpendForCivBuildingMaintenance = false;
  bool mCanSpendForMorale = false;
  // The epoch flags as the record held them: loading replays the researched
  // epochs, whose notices would start a new epoch timer; the relink puts
  // the saved flags back. Set only between a restore and its relink.
  struct RestoredEpochFlags {
    bool mMeetingResourceRequirements = false;
    bool mSetNextEpochAdvanceTime = true;
    uint32_t mNextEpochAdvanceTime = 0;  ///< relative to the saved clock, as read
  };
  std::optional<RestoredEpochFlags> mRestoredEpochFlags;
  // Spending permissions of the resource manager's and the population
  // buildings' decisions (set again at every decision; not saved)
  bool mMayBuildDropoffs = false;
  bool mMayBuildPopulation = false;
  // Derived for the spending decisions: refreshed at every turn
  int32_t mCitizenCount = 0;
  int32_t mCitizenTarget = 0;

 private:
  /// The maximum and per-building maps from the tuning values.
  void FillTuningMaps();
  /// The demand counters from the player's units.
  void RebuildBuildingDemand();
  KDUnit* FindUnit(uint32_t inID) const;
  bool MayBuildWalls() const;
  bool HasTechnologyForDefine(int32_t inDefine) const;
  /// Sends the citizen into the building's garrison.
  void SendCitizenToGarrison(KDUnit* inBuilding, KDUnit* inCitizen);
  void CancelUpgrade(uint32_t& ioBuilding);
};
