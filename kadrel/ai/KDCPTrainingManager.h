// The computer player's lists of its own units by class, as the build
// manager and the resource centres read them: the units of a class, the
// idle citizens that may be sent to build, and the home point written when
// the first units are listed. Training itself (queues, requests, pending
// units) is not kept here yet: nothing is ever being trained, so every
// training question answers that none is queued.
//
// Simulation thread, inside the tick, under the world write lock. The lists
// are derived: not saved, rebuilt from the player's units after loading.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/u/U2DPoint.h"

class KDCPCivilizationManager;
class KDCPUMGatherUnitsScreenBase;
class KDUnit;

class KDCPTrainingManager {
 public:
  static constexpr int32_t kHomeClass = 755;   ///< its first unit always sets the home point
  static constexpr int32_t kHomeBuildingKind = 31;

  explicit KDCPTrainingManager(KDCPCivilizationManager* inCivilization) : mCivilization(inCivilization) {}

  /// Lists a new unit of the player. When the unit makes the list of its
  /// class, a unit of class 755 sets the home point, and any other unit sets
  /// it while it is unset unless its class is a building of another kind
  /// than 31.
  void AddUnit(KDUnit* inUnit);
  void RemoveUnit(KDUnit* inUnit);
  /// Lists the player's units again after loading; the home point keeps
  /// its restored value.
  void RebuildLists();
  void Clear() { mUnitsByClass.clear(); }

  /// The listed units of a class still registered with the player, oldest
  /// first (the list is cleared first).
  void GetUnitsOfClass(int32_t inClassID, std::vector<KDUnit*>& outUnits) const;
  int32_t CountUnitsOfClass(int32_t inClassID) const;
  /// Every listed unit of the citizen class (define 0), living or not.
  void CollectCitizens(std::vector<KDUnit*>& outUnits) const;
  /// The living citizens without a goal, in list order.
  void CollectAvailableBuilders(std::vector<KDUnit*>& outUnits) const;
  /// The available builder nearest the tile (squared tiles; the first
  /// listed wins a tie); null when none.
  KDUnit* FindBuilder(const U2DPoint& inTile, int32_t inType) const;
  /// The first listed unit of the class whose construction is not complete.
  KDUnit* FindUnfinishedBuilding(int32_t inType) const;
  /// Offers the screen the player's listed units, class by class in
  /// ascending id (each unit from the last listed, or the whole list); no
  /// unit is pending while nothing is trained.
  void ApplyGatherScreen(KDCPUMGatherUnitsScreenBase& ioScreen) const;
  /// Nothing is trained yet, so no request is ever queued or dropped.
  bool IsTraining(int32_t) const { return false; }
  void RequestTraining(int32_t, int32_t, int32_t, int32_t) {}
  /// Stuck builders are found by the training work; none yet.
  KDUnit* TakeStuckBuilder() { return nullptr; }

 private:
  void List(KDUnit* inUnit, bool inMayMoveHome);

  KDCPCivilizationManager* mCivilization;  ///< not owned
  // Derived: rebuilt after loading. Unit ids, looked up at every read, so
  // that a unit gone by any path is never reached.
  std::map<int32_t, std::vector<uint32_t>> mUnitsByClass;
};
