// A computer player's use of its one-time powers: one analyzer per
// remaining use of every power it holds, plus one; the timed evaluation of
// the analyzers that look after themselves; the choice of the best analyzer
// when the military offers an attack subgroup or an aid package; and the
// cooldowns per power type and overall after a power was used.
//
// Simulation thread, inside the computer player's turn. Times are absolute
// game-clock ms; every draw uses the synchronized generator, and analyzers
// are walked in list order so that every machine draws alike.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/U2DPoint.h"

class FSBasicFile;
class KDCPAttackSubGroup;
class KDCPMilitaryAidPackage;
class KDCPOneTimeObjectAnalyzerBase;
class KDCalamityClass;
class KDComputerPlayer;
class KDPlayer;

/// One row of the power-type table: usage factors and the least slider.
struct KDCPOneTimePowerType {
  float mLow = 0.35f, mMiddle = 0.85f, mHigh = 1.1f;
  int32_t mMinimumSlider = 0;
};

/// What the analyzers read of a one-time power's technology record.
struct KDCPOneTimePowerRecord {
  int32_t mPowerType = -1;    ///< 0..42; the record's command field
  int32_t mCalamityType = 0;  ///< the calamity it casts; the record's command value
};

/// A record carried through saved games and named after loading.
struct KDCPSpecializationRecord {
  std::string mName;
  U2DPoint mPoint{0, 0};
  int32_t mTechnologyID = 0;
  int32_t mSpecializationType = 0;
  int32_t mValueA = 0;
  int32_t mValueB = 0;
  /// Without the technology in the player's tree the record takes its
  /// type's name.
  void UpdateName(const KDComputerPlayer& inPlayer);
  static std::string GetTypeName(int32_t inType);
};

class KDCPSpecialPowersManager {
 public:
  static constexpr int32_t kPowerTypeCount = 43;
  static constexpr int32_t kUnitBoundType = 33;
  static constexpr uint32_t kTypeCooldownLow = 15000, kTypeCooldownHigh = 30000;  ///< ms
  static constexpr uint32_t kGlobalPauseLimit = 320000;                             ///< ms
  /// Records a file may hold: far more than any game makes.
  static constexpr uint32_t kMaxSpecializationRecords = 4096;
  static constexpr uint32_t kRecordBytes = 24;

  static std::array<KDCPOneTimePowerType, kPowerTypeCount> sOneTimePowerTypes;
  static void InitPowerTypeTable();
  static void InitPowerTypeMinimums();

  explicit KDCPSpecialPowersManager(KDComputerPlayer* inPlayer);
  virtual ~KDCPSpecialPowersManager();
  KDCPSpecialPowersManager(const KDCPSpecialPowersManager&) = delete;
  KDCPSpecialPowersManager& operator=(const KDCPSpecialPowersManager&) = delete;

  void Update(uint32_t inNow);
  /// Offers the subgroup or the package to the analyzers (filter 0: every
  /// power type); true when a power was fired.
  bool ConsiderPowers(const KDCPMilitaryAidPackage* inPackage, const KDCPAttackSubGroup* inSubGroup,
                      int32_t inTypeFilter);
  void SetCooldowns(int32_t inPowerType, uint32_t inLow, uint32_t inHigh);
  void SyncAnalyzers();
  uint32_t GetReadyTime(int32_t inPowerType) const;

  /// The count, then per record: technology, type, second value, first
  /// value, point; then the global pause. Analyzers are not saved.
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  uint32_t GetChecksum() const;

  // Saved
  std::vector<KDCPSpecializationRecord> mSpecializationRecords;
  uint32_t mNextPowerTime = 0;  ///< global pause, game ms
  // Derived: rebuilt from the player's powers
  std::map<int32_t, uint32_t> mReadyTimes;      ///< power type → game ms
  std::map<int32_t, uint32_t> mAnalyzerCounts;  ///< power id → analyzers built
  std::vector<std::unique_ptr<KDCPOneTimeObjectAnalyzerBase>> mAnalyzers;
  std::vector<std::unique_ptr<KDCPOneTimeObjectAnalyzerBase>> mUnitBoundAnalyzers;
  KDComputerPlayer* mComputerPlayer;  ///< not owned

 private:
  std::unique_ptr<KDCPOneTimeObjectAnalyzerBase> BuildAnalyzer(int32_t inPowerID);
  bool ConsiderList(std::vector<std::unique_ptr<KDCPOneTimeObjectAnalyzerBase>>& ioList, bool inGeneral,
                    const KDCPMilitaryAidPackage* inPackage, const KDCPAttackSubGroup* inSubGroup,
                    int32_t inTypeFilter, uint32_t inNow);
  void DropAnalyzerCount(int32_t inPowerID);
};

/// The one-time power record of a technology the player's tree holds; false
/// without the technology.
bool KDCPGetOneTimePowerRecord(const KDPlayer& inPlayer, int32_t inTechID, KDCPOneTimePowerRecord& outRecord);
/// Whether the player still lists a use of the power.
bool KDCPHasOneTimePower(const KDPlayer& inPlayer, int32_t inTechID);
/// Tells every player of a cast the calamity announces: a message, and a
/// map event at the point unless the calamity has no place.
void KDCPAnnounceOneTimePower(const KDPlayer& inCaster, const KDCalamityClass& inClass, const U2DPoint& inPoint,
                              int32_t inEventStringID);
