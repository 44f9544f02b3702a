// The computer player's managers in their least form: each keeps the
// permissions and notices the computer player hands it and the interface
// its callers use, updates without acting, holds no units and saves an
// empty record. The economy, military, exploration and special-power work
// replaces each body where it is built; the interfaces stay.
//
// Simulation thread, inside the tick, under the world write lock. Times are
// game-clock milliseconds.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/es/ESResult.h"
#include "kadrel/ai/KDCPCivilizationManager.h"

class FSBasicFile;
class KDCPBuildManager;
class KDCPTrainingManager;
class KDComputerPlayer;
class KDTechTreeNode;
class KDUnit;

/// Gathering: the resource needs the other managers add to and take from;
/// nothing is distributed yet, so the needs are kept for the turn only and
/// neither saved nor checksummed.
class KDCPResourceManager {
 public:
  explicit KDCPResourceManager(KDCPCivilizationManager* inCivilization) : mCivilization(inCivilization) {}
  void Update(uint32_t) {}
  /// Adds inCount times the node's cost of resources 2..6 (negative:
  /// takes it away, not below 0).
  void AddCostToNeeds(const KDTechTreeNode* inNode, int32_t inCount);
  void AddNeed(int32_t inKind, int32_t inAmount);
  int32_t GetNeed(int32_t inKind) const { return inKind >= 0 && inKind < 7 ? mNeeds[static_cast<size_t>(inKind)] : 0; }
  void ClearState() { mNeeds.fill(0); }
  KDCPCivilizationManager* mCivilization;  ///< not owned
  std::array<int32_t, 7> mNeeds{};         ///< by resource kind
};

/// Walls: no wall is planned yet; the civilization manager's calls are kept.
class KDCPWallManager {
 public:
  explicit KDCPWallManager(KDCPCivilizationManager* inCivilization) : mCivilization(inCivilization) {}
  void Update(uint32_t) {}
  void OnUnitAdded(KDUnit*) {}
  void OnUnitRemoved(KDUnit*, bool) {}
  void ClearState() {}
  KDCPCivilizationManager* mCivilization;  ///< not owned
  uint32_t mNextWallTime = 0;              ///< game ms; not saved yet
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
