// How a computer player spreads its gatherers (citizens and fishing boats)
// over the resources: a need per resource kind (what it still has to pay
// for) becomes a target number of gatherers per kind every 5000 ms, and
// every 10000 ms idle gatherers go to farms, food sites, game, fish, trees
// and mines, over-staffed kinds give one up, boats are ordered when fishing
// pays, remote mines are reached by transport, and a gatherer whose walk to
// its drop-off is too long may build a closer one. No random draws.
//
// Sources: KDCPResourceManager.cpp (needs, turn, targets, record, checksum,
// dump), KDCPResourceManagerDistribution.cpp (the distribution pass, the
// assignment of a worker, leftovers, shipping) and
// KDCPResourceManagerSearches.cpp (site searches, resource lists, the
// closer drop-off).
//
// Simulation thread, inside the computer player's turn, under the world
// write lock. Times are game-clock milliseconds held in 32 bits; the record
// holds them relative to the clock. Units are kept by id and looked up at
// every read, so that a unit gone by any path is never reached.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/U2DPoint.h"

class FSBasicFile;
class KDCPCivilizationManager;
class KDComplexUnit;
class KDComputerPlayer;
class KDTechTreeNode;
class KDUnit;

class KDCPResourceManager {
 public:
  static constexpr int32_t kKinds = 7;
  static constexpr int32_t kFood = 2;
  static constexpr int32_t kWood = 3;
  static constexpr int32_t kStone = 4;
  static constexpr int32_t kGold = 5;
  static constexpr int32_t kIron = 6;
  static constexpr uint32_t kDistributionPeriod = 5000;
  static constexpr uint32_t kGathererPeriod = 10000;
  static constexpr uint32_t kSearchPeriod = 15000;
  static constexpr uint32_t kFishingBoatPeriod = 30000;
  static constexpr uint32_t kDropoffPeriod = 20000;
  /// A gatherer carrying this much or more is never taken off its kind.
  static constexpr int32_t kKeepCarrying = 100;
  static constexpr int32_t kMaxFishingBoats = 8;
  /// A saved storage list longer than this is damaged.
  static constexpr uint32_t kMaxStorageTypes = 2049;

  explicit KDCPResourceManager(KDCPCivilizationManager* inCivilization);
  virtual ~KDCPResourceManager();
  KDCPResourceManager(const KDCPResourceManager&) = delete;
  KDCPResourceManager& operator=(const KDCPResourceManager&) = delete;

  // Needs and the turn (KDCPResourceManager.cpp)
  void Update(uint32_t inNow);
  void AddNeed(int32_t inKind, int32_t inAmount);
  /// Lowers the need, not below 0.
  void SubtractNeed(int32_t inKind, int32_t inAmount);
  /// inCount times the node's adjusted cost of resources 2..6 (a negative
  /// count takes it away, not below 0).
  void AddCostToNeeds(const KDTechTreeNode* inNode, int32_t inCount);
  void SubtractCostFromNeeds(const KDTechTreeNode* inNode, int32_t inCount);
  /// The build manager queued inCount of the node: it is to be paid for.
  void NoteBuildRequest(const KDTechTreeNode* inNode, int32_t inCount) { AddCostToNeeds(inNode, inCount); }
  /// The build manager started paying for inCount of the node.
  void NoteBuildStarted(const KDTechTreeNode* inNode, int32_t inCount) { SubtractCostFromNeeds(inNode, inCount); }
  int32_t GetNeed(int32_t inKind) const { return IsKind(inKind) ? mResourceNeeds[static_cast<size_t>(inKind)] : 0; }
  /// The targets from the needs; true when one changed.
  bool ComputeGathererDistribution();
  void ClearState();

  // Unit notices
  void OnCitizenRemoved(KDUnit* inUnit);
  void OnGathererIdle(KDUnit* inUnit);
  /// Each pair: the unit that leaves and the one that takes its place.
  void OnUnitsDeleted(const std::vector<std::pair<KDUnit*, KDUnit*>>& inUnits);
  void OnTransportIdle(KDUnit* inTransport);
  void OnSettlementAdded(KDUnit* inUnit);

  // The distribution pass (KDCPResourceManagerDistribution.cpp)
  void DistributeGatherers();
  /// Sends the worker to gather at the site (drop-off may be none).
  void AssignToGather(KDComplexUnit* inWorker, KDComplexUnit* inSite, KDComplexUnit* inDropoff);
  void AssignLeftoverGatherers(std::vector<KDComplexUnit*>& ioIdle);
  void AssignLeftoverBoats(std::vector<KDComplexUnit*>& ioBoats);
  void ShipGatherersToSite(const std::vector<KDComplexUnit*>& inWorkers, KDComplexUnit* inSite);
  /// The capacity of a transport class over the passenger size of the
  /// first worker (a size below 1 counts as 1).
  static int32_t CountPassengers(int32_t inCapacity, int32_t inPassengerSize);

  // Searches (KDCPResourceManagerSearches.cpp)
  KDComplexUnit* FindFoodSite(bool inRequireMainBuilding, bool inNearStart, const KDUnit* inUnit) const;
  void FindHuntableAnimals(int32_t inCount, bool inNear, std::vector<KDComplexUnit*>& outAnimals) const;
  KDComplexUnit* FindFishNearDock(const KDUnit* inDock);
  KDComplexUnit* FindNearestDock(const KDUnit& inUnit) const;
  KDComplexUnit* FindNearestDropoff(const KDUnit& inUnit) const;
  KDComplexUnit* FindTree(int32_t inCount, const KDUnit* inUnit) const;
  KDComplexUnit* FindMine(int32_t inKind, const KDUnit* inUnit, bool inFromLast, bool inUseWorldCounter) const;
  /// Up to inCount places for a farm: the fields of finished farms that
  /// nobody works, nearest the start first.
  void CollectDefine21Sites(int32_t inCount, std::vector<KDUnit*>& outSites) const;
  bool CheckCloserDropoff(KDComplexUnit* inGatherer);
  void RefreshResourceLists();

  // Record, checksum, dump (KDCPResourceManager.cpp)
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  /// Refuses a count the rest of the file cannot hold before allocating;
  /// keeps what was read only on success.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  uint32_t GetChecksum() const;
  void DumpOutOfSynch(std::string& ioText) const;

  // Small helpers shared by the sources
  static bool IsKind(int32_t inKind) { return inKind >= 0 && inKind < kKinds; }
  static KDComplexUnit* FindUnit(uint32_t inID);
  /// The resource kind a site gives (0 for none).
  static int32_t KindOfSite(const KDUnit* inSite);
  /// Removes the unit from every deque; true when it was in one.
  bool RemoveFromDeques(uint32_t inID);
  void AddToDeque(int32_t inKind, uint32_t inID);
  /// How many of this manager's gatherers of the kind have the site as
  /// their gather target.
  int32_t CountOwnGatherers(int32_t inKind, const KDUnit& inSite) const;

  // ---------------------------------------------------------------- state
  // Saved, checksummed and dumped
  std::array<std::vector<int32_t>, kKinds> mStorageUnitTypes;  ///< drop-off class ids by accepted kind
  std::array<int32_t, kKinds> mResourceNeeds{};
  std::array<uint32_t, kKinds> mGathererDistribution{};
  std::array<uint8_t, kKinds> mSearchFailed{};
  uint32_t mNextFishingBoatUpdateTime = 0;
  uint32_t mNextDropoffCheckTime = 0;
  uint32_t mNextUpdateDistributionTime = 0;
  uint32_t mNextGathererCheckTime = 0;
  uint32_t mNextNewResourceSearchTime = 0;
  uint8_t mInitializationDone = 0;
  uint8_t mCanSpendForCloserDropoffs = 0;
  // Saved from 2.80, checksummed and dumped; an older record rebuilds them
  // from the gather goals (unit ids)
  std::array<std::deque<uint32_t>, kKinds> mGatherers;  ///< deque 0: idle gatherers
  // Checksummed and dumped, rebuilt after loading (unit ids; forest ids)
  std::vector<uint16_t> mForests;   ///< nearest the start first
  std::vector<uint32_t> mAnimals;   ///< nearest the start first
  std::vector<uint32_t> mFish;

  KDCPCivilizationManager* mCivilization;  ///< not owned
  /// Set by a record that held the gatherer lists, until the relink.
  bool mGatherersRestored = false;

 private:
  KDComputerPlayer& Player() const;
  int32_t Define(int32_t inDefine) const;
  int32_t MaxWorkers() const;
  int32_t DropoffDistance() const;
  bool HasStart() const;
  U2DPoint Start() const;
  void Initialize(uint32_t inNow);
  /// An older record's lists: every listed citizen gathering at a target,
  /// under the target's kind.
  void RebuildGathererLists();
  void CollectIdleCitizens();
  /// Drops animals and fish that are gone or have no food left.
  void PruneFoodLists();
  // Steps of the distribution pass
  void ResortIdle();
  void ReleaseSurplus();
  void CollectIdleWorkers(std::vector<KDComplexUnit*>& outLand, std::vector<KDComplexUnit*>& outBoats);
  void RequestFishingBoat(int32_t inBoats);
  void DistributeFood(int32_t n, std::vector<KDComplexUnit*>& ioIdle, std::vector<KDComplexUnit*>& ioBoats);
  int32_t FillFoodSites(int32_t n, bool inRequireMain, bool inNearStart, bool inFlagTest,
                        std::vector<KDComplexUnit*>& ioIdle);
  int32_t HuntAnimals(int32_t n, bool inNear, std::vector<KDComplexUnit*>& ioIdle);
  void DistributeMines(int32_t inKind, int32_t n, std::vector<KDComplexUnit*>& ioIdle);
  int32_t UnitsAtSite(const KDUnit& inSite, int32_t inKind, bool inUseWorldCounter) const;
  bool IsTakenMine(const KDUnit& inSite) const;
  bool IsNearEnemyTown(const KDUnit& inSite) const;
};
