// The computer player's managers in their least form: each keeps the
// permissions and notices the computer player hands it and the interface
// its callers use, updates without acting, holds no units and saves an
// empty record. The military lives in KDCPCombatManager.h, included here so
// that the managers' users find it where they always did.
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
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPExplorationManager.h"
#include "kadrel/ai/KDCPPlayerInteractionManager.h"
#include "kadrel/ai/KDCPResourceManager.h"
#include "kadrel/ai/KDCPSpecialPowersManager.h"
#include "kadrel/ai/KDCPWallManager.h"

class FSBasicFile;
class KDCPBuildManager;
class KDCPIntelligence;
class KDCPPersonnel;
class KDCPTrainingManager;
class KDComputerPlayer;
class KDTechTreeNode;
class KDUnit;

/// Diplomacy: made and deleted with its computer player, it holds that
/// player and takes no part in the turn, the save or the checksum.
class KDCPDiplomacyManager {
 public:
  explicit KDCPDiplomacyManager(KDComputerPlayer* inPlayer) : mComputerPlayer(inPlayer) {}
  virtual ~KDCPDiplomacyManager() = default;
  KDCPDiplomacyManager(const KDCPDiplomacyManager&) = delete;
  KDCPDiplomacyManager& operator=(const KDCPDiplomacyManager&) = delete;

  KDComputerPlayer* mComputerPlayer;  ///< not owned
};

