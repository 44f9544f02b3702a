// The read-only record data of one technology or epoch, read once from the
// technology table and shared by the template tree's node and every
// player's copy of it.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

/// Costs by resource index 0..6 (0 and 1 always 0).
struct KDTechLocationCost {
  std::array<int32_t, 7> mCosts{};
};

/// Ids the technology table and the tree use.
inline constexpr int32_t kkdttEpochCount = 14;
inline constexpr int32_t kkdttLastEpoch = 13;
inline constexpr int32_t kkdttFirstTechID = 1000;
inline constexpr int32_t kkdttEndTechID = 15000;
inline constexpr int32_t kkdttNoTechnology = 100000;
inline constexpr int32_t kkdttCivilizations = 11;
/// Bit 12 of a civilization set: every civilization.
inline constexpr uint32_t kkdttEveryCivilizationBit = 12;
inline constexpr uint32_t kkdttRecordSize = 436;

/// The epoch of a technology or epoch id: the id itself for 0..13, else
/// id / 1000 - 1 (may fall outside 0..13).
inline int32_t KDTechEpochOfID(int32_t inID) { return inID >= 0 && inID <= kkdttLastEpoch ? inID : inID / 1000 - 1; }

/// Record flags (bit numbers of mFlags).
enum KDTechRecordFlag : uint32_t {
  kkdtfUnitTechnology = 0,
  kkdtfEpochRequirement = 1,
  kkdtfDisabledAtStart = 3,
  kkdtfGrantedWithEpoch = 4,
  kkdtfFreeWithEarlierEpoch = 5,
  kkdtfOnlyFromStartEpoch = 6,
  kkdtfAnnouncedCast = 7,  ///< a scenario's cast of its calamity is told to every player
  kkdtfAvailableAtOnce = 8,
  kkdtfSpecialAction = 9,  ///< the game form's special-action key casts it
  kkdtfWithoutPrerequisites = 10,
};

struct KDTechTreeNodeData {
  std::map<int32_t, KDTechLocationCost> mLocationCosts;  ///< by research-location class id
  std::vector<int32_t> mLocations;        ///< classes whose units research it (list 1)
  std::vector<int32_t> mReplacedClasses;  ///< non-zero replaced class ids
  std::vector<int32_t> mDependents;       ///< technologies told on research (list 2)
  std::array<std::pair<int32_t, int32_t>, kkdttCivilizations> mCivButtons{};
  std::bitset<12> mFlags;
  std::bitset<13> mCivilizations;
  std::array<int32_t, 7> mCosts{};
  // Values carried for other components (record offsets 184 .. 432)
  int32_t mAlternativeResource = 0, mThresholdStatistic = 0, mStatisticThreshold = 0;
  int32_t mCarried216 = 0, mHelpStringID = 0, mAdvancedHelpStringID = 0, mCarried240 = 0, mCarried276 = 0;
  int32_t mDefaultLocation = 0, mGrantValue = 0, mCarried432 = 0;
  int32_t mKind = 0, mCommandValue = 0, mCommand = 0, mHotKeyGroup = 0;
  std::string mHotKeyName;
  std::array<int32_t, kkdttCivilizations> mCivEpochBits{};  ///< by civilization 1..11 (index c - 1)
  int32_t mID = 0, mResearchEventList = 0, mObsoleteEventList = 0, mResearchTime = 0;
  std::array<int32_t, 4> mPrerequisites{};
  int32_t mUnitClass = 0, mNameStringID = 0, mHotKey = 0, mSuccessor = 0, mHotKeyStringID = 0, mLimit = 0;
  int32_t mCivilization = 0, mGrantCount = 0, mUpgradeClass = 0, mButtonIndex = 0;
  uint8_t mIsCivSpecific = 0;
  /// The first character of the record's name text: "#" and "e" mark
  /// entries whose type-5 link does not set a class's flag bit 23.
  char mMarker = 0;

  /// Entry i of the locations, or the default location outside the list.
  int32_t GetListValue(uint32_t inIndex) const {
    return inIndex < mLocations.size() ? mLocations[inIndex] : mDefaultLocation;
  }
  uint32_t GetListCount() const { return static_cast<uint32_t>(mLocations.size()); }
  bool HasFlag(uint32_t inBit) const { return inBit < mFlags.size() && mFlags.test(inBit); }
};
