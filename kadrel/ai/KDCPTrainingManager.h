// The computer player's ledger of units: every unit it owns, by class; the
// units it has asked for and not yet ordered, one queue per epoch; and how
// many it has ordered from its buildings and not yet received. Its turn
// turns queued entries into production orders at the least busy buildings
// as population room and resources allow, and keeps the citizens topped up
// in batches. It answers the other managers' questions about units, free
// citizens and training, and walks tally screens over its ledger.
//
// Sources: KDCPTrainingManager.cpp (ledger, questions, screens, record) and
// KDCPTrainingManagerQueues.cpp (queuing, ordering, the turn).
//
// Simulation thread, inside the tick, under the world write lock. The unit
// lists are derived: not saved, rebuilt from the player's units after
// loading. Times are game-clock milliseconds.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/U2DPoint.h"
#include "kadrel/ai/KDCPGatherScreens.h"

class FSBasicFile;
class KDCPCivilizationManager;
class KDComplexUnit;
class KDComputerPlayer;
class KDPlayer;
class KDTechTreeNode;
class KDUnit;

class KDCPTrainingManager {
 public:
  static constexpr int32_t kHomeClass = 755;   ///< its first unit always sets the home point
  static constexpr int32_t kHomeBuildingKind = 31;
  static constexpr uint32_t kEpochs = 14;
  /// A saved entry of this count or more is damaged and dropped on loading.
  static constexpr uint32_t kMaxSavedCount = 300;
  static constexpr int32_t kMaxCitizenTarget = 200;

  explicit KDCPTrainingManager(KDCPCivilizationManager* inCivilization) : mCivilization(inCivilization) {}

  // Ledger (KDCPTrainingManager.cpp)
  /// Lists a new unit of the player. Buildings are kept nearest the home
  /// point first. When the unit opens the list of its class, a unit of class
  /// 755 sets the home point, and any other unit sets it while it is unset
  /// unless its class is a building of another kind than 31. A non-building
  /// arrival lowers the count in training.
  void AddUnit(KDUnit* inUnit);
  /// Takes the unit off its list; a completed building's unit items are
  /// queued again and an epoch it was researching is attempted again.
  void RemoveUnit(KDUnit* inUnit);
  /// Lists the player's units again after loading; the home point keeps
  /// its restored value and nothing counts as arrived.
  void RebuildLists();
  /// Empties the lists, the pending queues and the queued counts.
  void Clear();
  void ReleaseUnits() { mUnitsByClass.clear(); }

  // Questions (KDCPTrainingManager.cpp)
  /// The listed units of a class still registered with the player, in list
  /// order (the list is cleared first).
  void GetUnitsOfClass(int32_t inClassID, std::vector<KDUnit*>& outUnits) const;
  /// Whether a list of the class exists (it stays, possibly empty, from the
  /// first unit of the class on).
  bool HasListForClass(int32_t inClassID) const { return mUnitsByClass.count(inClassID) != 0; }
  int32_t CountUnitsOfClass(int32_t inClassID) const;
  /// Every listed unit of the citizen class (define 0), living or not.
  void CollectCitizens(std::vector<KDUnit*>& outUnits) const;
  /// Hit points, shown, on the map, not carried, and no goal or a gathering
  /// goal.
  static bool IsCitizenAvailable(const KDUnit& inUnit);
  /// The citizens IsCitizenAvailable accepts, in list order.
  void CollectAvailableBuilders(std::vector<KDUnit*>& outUnits) const;
  /// The available builder nearest the tile (squared tiles; the first
  /// listed wins a tie); for class 1365 the units of class 1364. Units of
  /// inPicked (builders already taken for one order) are passed over.
  KDUnit* FindBuilder(const U2DPoint& inTile, int32_t inType, const std::vector<KDComplexUnit*>& inPicked = {}) const;
  KDUnit* FindBuilderForUnit(const KDUnit& inUnit, int32_t inType) const;
  /// The first listed unit of the class whose construction is not complete.
  KDUnit* FindUnfinishedBuilding(int32_t inType) const;
  /// Offers the screen the listed units, class by class in ascending id,
  /// then the pending entries of the start epoch to the last and the units
  /// the player's buildings produce.
  void ApplyGatherScreen(KDCPUMGatherUnitsScreenBase& ioScreen) const;
  /// Some pending entry of any epoch has the class.
  bool IsClassQueued(int32_t inClassID) const;
  /// Some building of a producing class makes the class now or has it in
  /// its production queue.
  bool IsClassInProduction(int32_t inClassID) const;
  bool IsTraining(int32_t inClassID) const { return IsClassInProduction(inClassID); }
  /// min(200, population limit × the citizen percentage), halved with
  /// civilization power 90.
  int32_t GetCitizenTargetCount() const;
  /// Citizens plus fishing boats.
  int32_t CountGatherers() const;
  /// Citizens queued or in production.
  int32_t CountPendingCitizens() const;
  /// The room the player's soldiers take in its population: those it has
  /// (inExisting) and those queued or in production (inPending).
  int32_t CountMilitaryUnits(bool inExisting, bool inPending) const;
  bool HasPendingAboveEpoch() const;
  /// A citizen whose build order on an unfinished building is stuck: it
  /// waits for the site to clear. Null when none.
  KDUnit* TakeStuckBuilder() const;

  // Training (KDCPTrainingManagerQueues.cpp)
  /// Queues inCount units of the class for a town (0: any) and continent
  /// (0: any); asks for the producing building when none is there.
  void QueueUnits(int32_t inClassID, int32_t inCount, int32_t inTownID, uint16_t inContinentID);
  void RequestTraining(int32_t inClassID, int32_t inCount, int32_t inTownID, int32_t inContinentID) {
    QueueUnits(inClassID, inCount, inTownID, static_cast<uint16_t>(inContinentID));
  }
  /// True when all inCount were cancelled, from the pending queues first,
  /// then from the buildings' production queues.
  bool CancelQueuedUnits(int32_t inClassID, int32_t inCount, int32_t inTownID, uint16_t inContinentID);
  /// Orders the entry's count at the producing buildings, least busy first.
  bool OrderTraining(const KDCPPendingUnitCount& inEntry, int32_t& outOrdered);
  void Update(uint32_t inNow);
  /// Drops the pending entries of epochs before inEpoch that cannot be
  /// trained from inEpoch on.
  void DropObsoleteEntries(int32_t inEpoch);

  // Record (KDCPTrainingManager.cpp)
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  /// Refuses a count the rest of the file cannot hold before allocating;
  /// keeps what was read only on success.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  uint32_t GetChecksum() const;
  void DumpOutOfSynch(std::string& ioText) const;

  // ---------------------------------------------------------------- state
  // Saved, checksummed and dumped
  std::array<std::deque<KDCPPendingUnitCount>, kEpochs> mPendingByEpoch;
  std::map<int32_t, int32_t> mQueuedCounts;  ///< class id → units queued, not yet ordered
  int32_t mTotalQueued = 0;
  uint8_t mCanSpendForCitizenMaintenance = 0;
  // Checksummed and dumped, not saved: units ordered and not yet received
  int32_t mTotalInTraining = 0;

 private:
  KDComputerPlayer& Player() const;
  int32_t CitizenClass() const;
  void List(KDUnit* inUnit, bool inMayMoveHome);
  /// Queues the unit items of a lost building again.
  void RequeueProduction(KDUnit& inBuilding);
  void RequeueItem(const KDTechTreeNode* inNode, int32_t inTownID, uint16_t inRegion);
  void AddToNeeds(int32_t inClassID, int32_t inCount, int32_t inSign);
  void LowerInTraining(int32_t inAmount);
  /// Erases a pending entry; its units leave the queued counts.
  std::deque<KDCPPendingUnitCount>::iterator EraseEntry(std::deque<KDCPPendingUnitCount>& ioQueue,
                                                        std::deque<KDCPPendingUnitCount>::iterator inEntry);
  /// Orders one unit of the entry (its count taken as 1).
  bool OrderOne(KDCPPendingUnitCount& ioEntry);

  KDCPCivilizationManager* mCivilization;  ///< not owned
  // Derived: rebuilt after loading. Unit ids, looked up at every read, so
  // that a unit gone by any path is never reached.
  std::map<int32_t, std::vector<uint32_t>> mUnitsByClass;
  /// The classes whose lists a loaded game held empty (their last unit
  /// gone): the player's units cannot give them again.
  std::vector<int32_t> mLoadedEmptyClasses;
};

/// The technology node of a unit class in the player's tree; null for a
/// missing class or node.
const KDTechTreeNode* KDCPClassNode(const KDPlayer& inPlayer, int32_t inClassID);
/// The epoch queue a technology id belongs to; −1 outside 0..13.
int32_t KDCPQueueOfTechnology(int32_t inTechnologyID);
/// The player has queued the technology in its own research list.
bool KDCPIsOwnResearch(const KDPlayer& inPlayer, int32_t inID);
