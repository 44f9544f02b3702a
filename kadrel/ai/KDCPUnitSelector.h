// The unit selector: fills an attack group's selection with the units and
// unit types the group should be made of. What it reads from the group: the
// strategy's size and its requirements; what it gives: existing unit ids
// and object types to train.
//
// It serves the requirements that name a class, then picks from the
// personnel pool and, for what the pool does not hold, the player's
// favourite land unit; the weighing of opponents' armies, the other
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

class KDComplexUnit;
class KDComputerPlayer;
class KDPlayer;

/// Which units of the defenders an attack may draw on: those whose class
/// is usable for attack (flag 5) when asked, and for defence (flag 6) when
/// asked; then a unit of no subgroup, or of one that is neither boarding
/// nor unloading (states 2006 and 8001), holds defence role 0, 1 or 3 and
/// whose group is not finished.
class KDCPUSGatherUnitsFromDefendingGroups {
 public:
  KDCPUSGatherUnitsFromDefendingGroups(const KDComputerPlayer* inPlayer, bool inAttackUse, bool inDefenceUse)
      : mPlayer(inPlayer), mAttackUse(inAttackUse), mDefenceUse(inDefenceUse) {}
  virtual ~KDCPUSGatherUnitsFromDefendingGroups() = default;
  virtual bool Accepts(const KDComplexUnit& inUnit) const;

 private:
  const KDComputerPlayer* mPlayer;  ///< not owned
  bool mAttackUse;
  bool mDefenceUse;
};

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
  static constexpr int32_t kNamedClassKind = 3;

  explicit KDCPUnitSelector(KDComputerPlayer* inPlayer) : mPlayer(inPlayer) {}
  virtual ~KDCPUnitSelector() = default;
  KDCPUnitSelector(const KDCPUnitSelector&) = delete;
  KDCPUnitSelector& operator=(const KDCPUnitSelector&) = delete;

  /// The group size is the strategy's, else the player's attack-force
  /// minimum, else 6. Pooled units fill it first (in pool order, skipping
  /// units already listed); the rest are favourite land units to train.
  /// Requirements naming a class (kind 3) come first.
  void Select(KDCPUnitSelectionGroup& ioSelection) const;
  /// The requirement's count of its class: a moving class usable for
  /// attack, defence or transport is taken from the pool, else listed to
  /// train; a building class goes to the build manager once per unit; any
  /// other class is dropped. The number of units taken or listed.
  int32_t AllocateAlreadyDefinedUnits(KDCPUnitSelectionGroup& ioSelection,
                                      const KDCPUnitRequirement& inRequirement) const;

 private:
  KDComputerPlayer* mPlayer;  ///< not owned
};
