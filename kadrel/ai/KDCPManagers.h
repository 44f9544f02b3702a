// The computer player's managers in their least form: each keeps the
// permissions and notices the computer player hands it and the interface
// its callers use, updates without acting, holds no units and saves an
// empty record. The economy, military, exploration and special-power work
// replaces each body where it is built; the interfaces stay.
//
// Simulation thread, inside the tick, under the world write lock. Times are
// game-clock milliseconds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/es/ESResult.h"

class FSBasicFile;
class KDCPBuildManager;
class KDCPTrainingManager;
class KDComputerPlayer;
class KDUnit;

/// Economy: the build, research, resource, training and wall managers'
/// permissions and counts.
class KDCPCivilizationManager {
 public:
  // KDCPCivilizationManager.cpp: the build manager and the unit lists are
  // the economy's parts built so far; the record holds the build manager's.
  explicit KDCPCivilizationManager(KDComputerPlayer* inPlayer);
  ~KDCPCivilizationManager();
  KDCPCivilizationManager(const KDCPCivilizationManager&) = delete;
  KDCPCivilizationManager& operator=(const KDCPCivilizationManager&) = delete;
  void Update(uint32_t inNow);
  uint32_t GetChecksum() const;
  void DumpOutOfSynch(std::string& ioText) const;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  /// Back to the state before the first think step.
  void ClearState();
  void NoteResourceGain(int32_t, int32_t) {}
  /// A unit of the player joins its lists and the build manager's notes.
  void NoteUnitAdded(KDUnit* inUnit);
  void NoteUnitRemoved(KDUnit* inUnit);
  void NoteUnitChanged(KDUnit*) {}
  /// Asks the build manager for a building of the class (force, at front).
  void RequestBuilding(int32_t inClassID, int32_t inForce, int32_t inAtFront);
  /// One more population building at the first centre that offers a place.
  void RequestPopulationBuilding();
  void StartDeathMatch() {}
  /// The class the civilization names for the current epoch (0: none).
  int32_t GetClassForCurrentEpoch() const { return 0; }
  /// The player number of another player that is ahead (−1: none).
  int32_t GetPlayerAhead() const { return -1; }
  void SetNextEpochAdvanceTime(uint32_t inTime) {
    mNextEpochAdvanceTime = inTime;
    mEpochAdvanceScheduled = true;
  }
  void ResumeTraining() { mTrainingStopped = false; }
  void StopTraining() { mTrainingStopped = true; }

  KDComputerPlayer* mPlayer;  ///< not owned
  std::unique_ptr<KDCPTrainingManager> mTrainingManager;
  std::unique_ptr<KDCPBuildManager> mBuildManager;
  // Spending decisions (set again at every decision)
  bool mSpendingFlagA = false;
  bool mSpendingFlagB = false;
  bool mSpendingFlagC = false;
  bool mMayBuildDropoffs = false;       ///< the resource manager's
  bool mMayResearch = false;            ///< the research manager's
  bool mMayTrainCitizens = false;       ///< the training manager's
  bool mMayBuildPopulation = false;
  uint32_t mNextResearchTime = 0;       ///< the research manager's, game ms
  int32_t mCitizenCount = 0;            ///< the training manager's
  int32_t mCitizenTarget = 0;
  bool mTrainingStopped = false;
  int32_t mSetting21 = 0;
  uint32_t mNextEpochAdvanceTime = 0;   ///< game ms
  bool mEpochAdvanceScheduled = false;
  bool mAdvancingEpoch = false;
  int32_t mBuildingRequests = 0;
  int32_t mPopulationBuildingRequests = 0;
};

/// Military: defence, attack groups and personnel.
class KDCPCombatManager {
 public:
  explicit KDCPCombatManager(KDComputerPlayer* inPlayer) : mPlayer(inPlayer) {}
  void Update(uint32_t) {}
  void IdleUpdate(uint32_t) {}
  void RefreshPersonnel() {}
  void OnEpoch(int32_t) {}
  void RegisterUnit(KDUnit*) {}
  void NoteUnitRemoved(KDUnit*) {}
  void NoteUnitChanged(KDUnit*) {}
  void NoteCitizenQueuedForRemoval(KDUnit*) {}
  void Start() {}
  void StartDefence() {}
  ESResult Persist(uint32_t, uint32_t, FSBasicFile&) const { return keseOK; }
  ESResult Restore(uint32_t, uint32_t, FSBasicFile&) { return keseOK; }
  ESResult RepairPointers(uint32_t, uint32_t) { return keseOK; }

  KDComputerPlayer* mPlayer;  ///< not owned
  bool mReactionFlag = true;
  bool mSpendingFlag = false;
  bool mMayTrainGuards = false;  ///< the defence commander's
};

/// Explorer units.
class KDCPExplorationManager {
 public:
  explicit KDCPExplorationManager(KDComputerPlayer* inPlayer) : mPlayer(inPlayer) {}
  void Update(uint32_t) {}
  void NoteUnitRemoved(KDUnit*) {}
  ESResult Persist(uint32_t, uint32_t, FSBasicFile&) const { return keseOK; }
  ESResult Restore(uint32_t, uint32_t, FSBasicFile&) { return keseOK; }
  ESResult RepairPointers(uint32_t, uint32_t) { return keseOK; }

  KDComputerPlayer* mPlayer;  ///< not owned
  bool mMayTrainExplorers = false;
};

/// Diplomacy: its update does nothing.
class KDCPDiplomacyManager {
 public:
  explicit KDCPDiplomacyManager(KDComputerPlayer* inPlayer) : mPlayer(inPlayer) {}
  void Update(uint32_t) {}
  KDComputerPlayer* mPlayer;  ///< not owned
};

/// Chat and taunt texts, chosen by personality.
class KDCPPlayerInteractionManager {
 public:
  KDCPPlayerInteractionManager(KDComputerPlayer* inPlayer, int32_t inValue) : mPlayer(inPlayer), mValue(inValue) {}
  void SetPersonalityType(int32_t inType) { mPersonalityType = inType; }
  KDComputerPlayer* mPlayer;  ///< not owned
  int32_t mValue;
  int32_t mPersonalityType = 0;
};

/// One-time special powers.
class KDCPSpecialPowersManager {
 public:
  explicit KDCPSpecialPowersManager(KDComputerPlayer* inPlayer) : mPlayer(inPlayer) {}
  void Update(uint32_t) {}
  ESResult Persist(uint32_t, uint32_t, FSBasicFile&) const { return keseOK; }
  ESResult Restore(uint32_t, uint32_t, FSBasicFile&) { return keseOK; }
  ESResult RepairPointers(uint32_t, uint32_t) { return keseOK; }
  KDComputerPlayer* mPlayer;  ///< not owned
};
