// The unit selector: fills an attack group's selection with the units and
// unit types the group should be made of. What it reads from the group: the
// strategy's size and its requirements; what it gives: existing unit ids
// and object types to train.
//
// It picks from the personnel pool and, for what the pool does not hold,
// the player's favourite land unit; the weighing of opponents' armies, the
// requirement kinds and the rock-paper-scissors shares are not built yet.
//
// Simulation thread, inside the tick; owned by the combat manager.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kadrel/ai/KDCPAGTask.h"
#include "kadrel/ai/KDCPCombatStrategy.h"
#include "kadrel/ai/KDCPILocation.h"

class KDComputerPlayer;
class KDPlayer;

/// The request record an attack group hands the selector.
class KDCPUnitSelectionGroup {
 public:
  KDCPUnitSelectionGroup() = default;
  virtual ~KDCPUnitSelectionGroup() = default;
  KDCPUnitSelectionGroup(const KDCPUnitSelectionGroup&) = delete;
  KDCPUnitSelectionGroup& operator=(const KDCPUnitSelectionGroup&) = delete;

  KDCPILocation mLocation;
  KDComputerPlayer* mOwner = nullptr;  ///< not owned
  KDPlayer* mTargetPlayer = nullptr;   ///< not owned
  std::vector<int32_t> mUnitIDs;       ///< existing units chosen
  std::vector<int32_t> mObjectTypes;   ///< classes to be trained
  std::unique_ptr<KDCPCombatStrategy> mStrategy;
  KDCPAGTask mTask;
};

class KDCPUnitSelector {
 public:
  static constexpr int32_t kDefaultGroupSize = 6;

  explicit KDCPUnitSelector(KDComputerPlayer* inPlayer) : mPlayer(inPlayer) {}
  virtual ~KDCPUnitSelector() = default;
  KDCPUnitSelector(const KDCPUnitSelector&) = delete;
  KDCPUnitSelector& operator=(const KDCPUnitSelector&) = delete;

  /// The group size is the strategy's, else the player's attack-force
  /// minimum, else 6. Pooled units fill it first (in pool order, skipping
  /// units already listed); the rest are favourite land units to train.
  void Select(KDCPUnitSelectionGroup& ioSelection) const;

 private:
  KDComputerPlayer* mPlayer;  ///< not owned
};
