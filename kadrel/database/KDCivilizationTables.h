// Civilization, combat-effectiveness and computer-player tables.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/u/UWideString.h"

class FSBasicFile;
class KDRecord;
class UResourceFile;

// ----------------------------------------------------------- civilizations
/// What a civilization brings a player: its civilization technology and the
/// powers it gives.
struct KDCivilizationEntry {
  int32_t mTechnologyID = 0;
  std::vector<int32_t> mPowers;  ///< power numbers n: power n + 38
};

class KDDuvozerCivilizationTable {
 public:
  explicit KDDuvozerCivilizationTable(const KDRecord& inRecord);

  int32_t GetID() const { return mID; }
  const UWideString& GetNameText() const { return mName; }
  int32_t GetNameStringID() const { return mNameStringID; }
  int32_t GetFirstEpoch() const { return mFirstEpoch; }
  int32_t GetLastEpoch() const { return mLastEpoch; }
  bool HoldsEpoch(int32_t inEpoch) const { return inEpoch >= mFirstEpoch && inEpoch <= mLastEpoch; }
  const KDCivilizationEntry& GetEntry() const { return mEntry; }
  /// Land citizens a random map gives a player of this civilization at its
  /// start position.
  int32_t GetRandomMapValue() const { return mRandomMapValue; }
  /// Starting factor of resource type 2..6; 1.0 for any other type.
  float GetStartingFactor(int32_t inType) const;

  static ESResult Load(FSBasicFile& inFile);
  static void Release();
  static uint32_t GetCount();
  static KDDuvozerCivilizationTable* Get(int64_t inIndex);

 private:
  int32_t mKeptValue0;
  int32_t mID;
  UWideString mName;
  int32_t mNameStringID;
  int32_t mFirstEpoch;
  int32_t mLastEpoch;
  KDCivilizationEntry mEntry;
  std::array<float, 5> mFactors{};  ///< resource types 2..6
  int32_t mRandomMapValue;
};

/// The land citizens a random map gives a player of civilization
/// inCivilization at its start: the entry's random-map value, 5 when the
/// civilization has no entry.
int32_t KDStartingCitizenAllowance(int64_t inCivilization);
/// Index of the first entry whose display name (from inStrings, the main
/// string table) equals inName; the count when none.
uint32_t KDFindCivilizationByName(const UWideString& inName, const UResourceFile& inStrings);
void KDCollectCivilizationNamesForEpoch(int32_t inEpoch, bool inAllowEntry0, const UResourceFile& inStrings,
                                        std::vector<UWideString>& ioNames);
/// Appends the civilization ids (1..11 only) of the entries holding inEpoch.
void KDCollectCivilizationsForEpoch(int32_t inEpoch, bool inAllowEntry0, std::vector<int32_t>& ioIDs);
/// inIndex when its entry exists and holds inEpoch (index 0 only when
/// allowed), else the first index that does, else the count.
uint32_t KDChooseCivilizationForEpoch(int64_t inIndex, int32_t inEpoch, bool inAllowEntry0);

// ------------------------------------------ civilization-specific defines
class KDCivSpecificUnitDefine {
 public:
  static constexpr uint32_t kSlots = 11;  ///< slots 1..11, one per civilization
  static constexpr uint32_t kAnySlot = 0;
  static constexpr uint32_t kAllSlots = 12;

  explicit KDCivSpecificUnitDefine(const KDRecord& inRecord);

  int32_t GetID() const { return mID; }
  int32_t GetSlotClass(uint32_t inSlot) const;
  int32_t GetSlotSet(uint32_t inSlot) const;
  /// Slot 0: any of 1..11 matches; 12: all of them; 1..11: that slot.
  bool Matches(int32_t inClassID, uint32_t inSlot) const;
  /// True when slot inSlot (1..11) names anything: a class, a unit set or
  /// a list of alternative classes.
  bool HasSlotEntry(uint32_t inSlot) const;

  static ESResult Load(FSBasicFile& inFile);
  static void Release();
  static uint32_t GetCount();
  static KDCivSpecificUnitDefine* Get(int64_t inIndex);

 private:
  struct Slot {
    int32_t mClassID = 0;
    int32_t mSetID = -1;  ///< −1: no set
    std::vector<int32_t> mClasses;  ///< sorted
  };
  bool MatchesSlot(int32_t inClassID, const Slot& inSlot) const;

  int32_t mID;
  std::array<Slot, kSlots> mSlots;
};

/// Walks the defines from the last to the first and appends the id of each
/// one that matches in inSlot; stops after the first when asked.
void KDFindCivSpecificUnitDefines(int32_t inClassID, std::vector<int32_t>& ioIDs, uint32_t inSlot, bool inStopAtFirst);

// ------------------------------------------------------------------ family
namespace KDFamilyTable {
ESResult Load(FSBasicFile& inFile);
void Release();
uint32_t GetFamilyCount();
/// The fraction for armour family inFamily and attack type inAttackType; 0
/// for a family or attack type the table does not hold.
float GetEffectiveness(int64_t inFamily, int64_t inAttackType);
}  // namespace KDFamilyTable

// ------------------------------------------------------ AI unit targeting
namespace KDAIUnitTargetingTable {
inline constexpr uint32_t kWeights = 10;
ESResult Load(FSBasicFile& inFile);
void Release();
bool IsLoaded();
/// The ten weights of mode 0..2; null when out of range or not loaded.
const std::array<int32_t, kWeights>* Get(int64_t inMode);
}  // namespace KDAIUnitTargetingTable

// ------------------------------------------------ computer-player behaviour
namespace KDComputerPlayerBehaviorTable {
inline constexpr uint32_t kEntries = 149;
ESResult Load(FSBasicFile& inFile);
void Release();
/// The 56-byte entry of id 1..148; null out of range or when never loaded.
const KDRecord* Get(int64_t inID);
/// The three value slots of a row: A and B integers, C a float.
enum Slot : uint8_t { kSlotA = 0, kSlotB = 1, kSlotC = 2 };
/// The row's value in the slot as a float (C truncated toward zero when
/// asked); 0 for a row without record.
float GetBase(int64_t inRow, Slot inSlot, bool inTruncateC);
/// The value adjusted for the civilization column by the per-civilization
/// row of the same id: unchanged without a row, for a column outside 0..11
/// or for the neutral pair (1, −1); the override when it is not −1; else
/// scaled by the multiplier.
float Adjust(float inValue, int64_t inRow, int64_t inColumn);
/// GetBase then Adjust.
float GetAdjusted(int64_t inRow, Slot inSlot, int64_t inColumn);
}  // namespace KDComputerPlayerBehaviorTable

// ------------------------------------------- civilization-specific AI
struct KDCivSpecificAIEntry {
  std::array<float, 24> mValues;  ///< 0..11 values (1.0), 12..23 limits (−1.0)
  int32_t mValue24 = 0;
  int32_t mIndex = 0;
};
namespace KDCivSpecificAITable {
inline constexpr uint32_t kEntries = 149;
ESResult Load(FSBasicFile& inFile);
void Release();
const KDCivSpecificAIEntry* Get(int64_t inIndex);
}  // namespace KDCivSpecificAITable
