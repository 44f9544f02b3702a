// The defence of one computer player's towns: guards, answers to threats
// and the tasks it lends attack subgroups. It keeps its next-update time and
// the link to the attack commander; the guarding itself, its requests and
// its saved state are not built yet, so it gathers no units, fills no task
// and writes an empty record.
//
// Simulation thread, inside the tick; owned by the combat manager.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"

class FSBasicFile;
class KDCPAGTask;
class KDCPAttackCommander;
class KDCPAttackSubGroup;
class KDComplexUnit;
class KDComputerPlayer;
class KDPlayer;

class KDCPDefenseCommander {
 public:
  static constexpr uint32_t kUpdateInterval = 30000;  ///< game ms

  explicit KDCPDefenseCommander(KDComputerPlayer* inPlayer) : mPlayer(inPlayer) {}
  virtual ~KDCPDefenseCommander() = default;
  KDCPDefenseCommander(const KDCPDefenseCommander&) = delete;
  KDCPDefenseCommander& operator=(const KDCPDefenseCommander&) = delete;

  void Update(uint32_t inNow) { mNextUpdateTime = inNow + kUpdateInterval; }
  uint32_t GetNextUpdateTime() const { return mNextUpdateTime; }
  /// Defending units lent out; none yet.
  void GatherDefendingUnits(std::vector<KDComplexUnit*>&) const {}
  /// A defence task for the subgroup; none yet.
  bool FillTask(const KDCPAttackSubGroup&, KDCPAGTask&, bool) const { return false; }
  void NoteThreat(const KDComplexUnit*) {}
  void DropTargetPlayer(const KDPlayer*, bool) {}
  void OnGroupsLoaded() {}
  ESResult Persist(uint32_t, uint32_t, FSBasicFile&) const { return keseOK; }
  ESResult Restore(uint32_t, uint32_t, FSBasicFile&) { return keseOK; }
  ESResult RepairPointers(uint32_t, uint32_t) { return keseOK; }

  KDComputerPlayer* mPlayer;                     ///< not owned
  KDCPAttackCommander* mAttackCommander = nullptr;  ///< not owned
  uint32_t mNextUpdateTime = 0;                  ///< not saved
};
