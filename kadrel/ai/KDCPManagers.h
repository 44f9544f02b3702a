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
#include "kadrel/ai/KDCPResourceManager.h"
#include "kadrel/ai/KDCPWallManager.h"

class FSBasicFile;
class KDCPBuildManager;
class KDCPTrainingManager;
class KDComputerPlayer;
class KDTechTreeNode;
class KDUnit;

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
