// What a computer player knows of its opponents: one file per watched
// player counting its units by AI family and unit type, its strength by
// movement kind, the rectangle its units cover, its wonder countdown, the
// resources its citizens gather and, on request, its armies. The military
// managers read the tallies to size attacks and defences and to pick
// targets. A file recounts at most every 30000 ms of game clock unless
// forced.
//
// Simulation thread, inside the computer player's turn. Not saved: after
// loading, the files are rebuilt on demand (the first request recounts).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/u/U2DRectangle.h"

class KDCPIArmy;
class KDCPILocation;
class KDComplexUnit;
class KDComputerPlayer;
class KDPlayer;
class KDUnit;

/// Units of one type seen: the count, the type (class id) and the AI family
/// of the first one seen.
struct KDCPIUnitTypeRecord {
  int32_t mCount = 0;
  int32_t mUnitType = 0;
  int32_t mAIFamily = 0;
};
/// Units seen of one AI family.
struct KDCPIAIFamilyCount {
  int32_t mCount = 0;
  int32_t mAIFamily = 0;
};

class KDCPIntelligencePlayerFile {
 public:
  static constexpr uint32_t kUpdateInterval = 30000;  ///< game ms between unforced recounts
  static constexpr int32_t kResourceTypes = 7;

  KDCPIntelligencePlayerFile(KDComputerPlayer* inOwner, KDPlayer* inWatched);
  virtual ~KDCPIntelligencePlayerFile();
  KDCPIntelligencePlayerFile(const KDCPIntelligencePlayerFile&) = delete;
  KDCPIntelligencePlayerFile& operator=(const KDCPIntelligencePlayerFile&) = delete;

  /// Every tally, list and army cleared; the next update time stays.
  void Reset();
  /// Recounts the watched player's living units when forced or due; with
  /// inTrackArmies its land and sea soldiers are grouped into armies.
  void Update(KDComputerPlayer* inOwner, bool inForce, bool inTrackArmies);
  /// Units counted of the family; 0 when none.
  int32_t GetAIFamilyCount(int32_t inAIFamily) const;
  /// The watched player's living complex units on the map, in list order;
  /// with a region id only those standing in it.
  void CollectUnits(std::vector<KDComplexUnit*>& outUnits, uint16_t inRegion) const;
  /// The same, of units that may enter terrain class 1.
  void CollectCapableUnits(std::vector<KDComplexUnit*>& outUnits, uint16_t inRegion) const;
  /// Appends the places to strike, best first: the buildings, or every unit
  /// on the map when the player has none.
  void GetTargetLocations(std::vector<KDCPILocation>& ioLocations) const;
  /// The watched player's influence in the table cell of the tile and the
  /// ring of cells at the distance around it.
  int32_t GetInfluenceAround(int32_t inX, int32_t inY, int32_t inDistance) const;
  /// The value scaled by the owner's difficulty (1.25, 1.82, 2.15).
  float ScaleByDifficulty(float inValue) const;
  void ClearArmies();

  KDPlayer* GetWatchedPlayer() const { return mWatchedPlayer; }

  // Derived from the watched player's units by the last recount.
  std::vector<std::unique_ptr<KDCPIArmy>> mArmies;
  std::vector<KDCPIUnitTypeRecord> mUnitTypeRecords;
  std::vector<KDCPIAIFamilyCount> mAIFamilyCounts;  ///< ascending by count, then family
  U2DRectangle mUnitBounds;                        ///< tiles covered by the units
  KDPlayer* mWatchedPlayer;                        ///< not owned
  KDComputerPlayer* mOwner;                        ///< not owned
  float mStrength = 0;
  int32_t mSeaInfluence = 0, mLandInfluence = 0, mAirInfluence = 0;
  uint32_t mNextUpdateTime = 0;  ///< absolute game clock, ms
  int32_t mArmourCategory3Count = 0;
  int32_t mCitizenCount = 0;
  int32_t mSeaUnitCount = 0, mAirUnitCount = 0, mLandUnitCount = 0;
  int32_t mWonderCountdownPercent = 0;  ///< share of the running wonder countdown left
  int32_t mTotalAttack = 0;
  std::array<int32_t, kResourceTypes> mGatheredResourceCounts{};  ///< distinct resources gathered, by type

 private:
  void CountUnit(const KDUnit& inUnit);
  void CountAIFamily(int32_t inAIFamily);
  void CountMilitaryUnit(const KDUnit& inUnit);
  void TrackUnitInArmies(const KDComplexUnit& inUnit);
  void SortTallies();
  int32_t ComputeWonderCountdownPercent() const;
  template <class Accept>
  void CollectWith(std::vector<KDComplexUnit*>& outUnits, uint16_t inRegion, Accept inAccept) const;
};

class KDCPIntelligence {
 public:
  explicit KDCPIntelligence(KDComputerPlayer* inOwner) : mOwner(inOwner) {}
  virtual ~KDCPIntelligence();
  KDCPIntelligence(const KDCPIntelligence&) = delete;
  KDCPIntelligence& operator=(const KDCPIntelligence&) = delete;

  /// The file on the watched player, made when first asked for, updated
  /// (unforced, without armies) before it is returned.
  KDCPIntelligencePlayerFile* GetPlayerFile(KDComputerPlayer* inOwner, KDPlayer* inWatched);
  const std::map<uint32_t, std::unique_ptr<KDCPIntelligencePlayerFile>>& GetFiles() const { return mFiles; }

 private:
  KDComputerPlayer* mOwner;  ///< not owned
  std::map<uint32_t, std::unique_ptr<KDCPIntelligencePlayerFile>> mFiles;  ///< by the watched player's number
};

/// Orders unit-type records so that the families counted most come first and,
/// within a family, the rarer types first.
class KDAIFOIntelligenceAIFamilyAndUnitTypeSorter {
 public:
  explicit KDAIFOIntelligenceAIFamilyAndUnitTypeSorter(const KDCPIntelligencePlayerFile& inFile) : mFile(inFile) {}
  bool operator()(const KDCPIUnitTypeRecord& inA, const KDCPIUnitTypeRecord& inB) const;

 private:
  /// The family's place in the file's sorted family counts; past the end
  /// when absent.
  size_t FamilyRank(int32_t inAIFamily) const;
  const KDCPIntelligencePlayerFile& mFile;
};

/// A hostile player of slots 1 and up drawn with the synchronized generator;
/// the slot-0 player when the player is at peace with everyone.
KDPlayer* KDPickRandomEnemyPlayer(const KDPlayer* inPlayer);
