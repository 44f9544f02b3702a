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
#include "kadrel/ai/KDCPExplorationManager.h"
#include "kadrel/ai/KDCPPlayerInteractionManager.h"
#include "kadrel/ai/KDCPResourceManager.h"
#include "kadrel/ai/KDCPWallManager.h"

class FSBasicFile;
class KDCPBuildManager;
class KDCPIntelligence;
class KDCPPersonnel;
class KDCPTrainingManager;
class KDComputerPlayer;
class KDTechTreeNode;
class KDUnit;

/// Military: defence, attack groups and personnel. Until its own work is
/// built it keeps the intelligence files on the hostile players current and
/// runs the personnel pool: new soldiers join it, lost ones leave it.
class KDCPCombatManager {
 public:
  explicit KDCPCombatManager(KDComputerPlayer* inPlayer);
  ~KDCPCombatManager();
  KDCPCombatManager(const KDCPCombatManager&) = delete;
  KDCPCombatManager& operator=(const KDCPCombatManager&) = delete;
  /// Asks the intelligence for the file of every hostile player of slots 1
  /// and up, in slot order (each file recounts when due), and runs the
  /// personnel's update when it is due.
  void Update(uint32_t inNow);
  void IdleUpdate(uint32_t) {}
  void RefreshPersonnel() {}
  void OnEpoch(int32_t) {}
  void RegisterUnit(KDUnit*) {}
  /// A new unit of the player that can fight joins the personnel.
  void TakeOverNewUnit(KDUnit* inUnit);
  /// A lost unit leaves the personnel.
  void NoteUnitRemoved(KDUnit* inUnit);
  void NoteUnitChanged(KDUnit*) {}
  void NoteCitizenQueuedForRemoval(KDUnit*) {}
  void Start() {}
  void StartDefence() {}
  /// The personnel record, then the personnel's next update time.
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  uint32_t GetChecksum() const;
  void DumpOutOfSynch(std::string& ioText) const;

  KDComputerPlayer* mPlayer;  ///< not owned
  /// Files on the opponents; not saved, rebuilt on demand after loading.
  std::unique_ptr<KDCPIntelligence> mIntelligence;
  std::unique_ptr<KDCPPersonnel> mPersonnel;
  bool mReactionFlag = true;
  bool mSpendingFlag = false;
  bool mMayTrainGuards = false;  ///< the defence commander's
};

/// Diplomacy: its update does nothing.
class KDCPDiplomacyManager {
 public:
  explicit KDCPDiplomacyManager(KDComputerPlayer* inPlayer) : mPlayer(inPlayer) {}
  void Update(uint32_t) {}
  KDComputerPlayer* mPlayer;  ///< not owned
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
