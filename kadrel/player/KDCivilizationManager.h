// The game-wide catalogue of civilization attributes (table 17) and the
// premade civilizations (table 32): an attribute's value and price, its
// category's surcharge, and the application of an attribute to a player's
// class upgrades. Filled once at start-up on the start-up thread; read by
// the simulation thread afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"

class FSBasicFile;
class KDPlayer;
class KDUnitClassUpgrade;

class KDCivilizationManager {
 public:
  static constexpr uint32_t kMaxCategories = 35;  ///< the appended powers category included
  static constexpr uint32_t kCategoryShift = 7;
  static constexpr uint32_t kTypeMask = 0x7F;
  static constexpr int32_t kTypeCount = 98;      ///< types 0..97 have a value slot
  static constexpr int32_t kFirstPowerType = 38;
  static constexpr int32_t kLastPowerType = 97;
  static constexpr int32_t kPowersUnitSet = 102;
  static constexpr int32_t kPowersCarried = 32870;

  /// One category record of the file, as the game reads it.
  struct Category {
    int32_t mNumberA = 0;
    int32_t mNumberB = 0;
    int32_t mCarried = 0;
    int32_t mSurcharge = 0;  ///< extra points per attribute of the category already held
    int32_t mUnitSet = 0;
    std::array<float, kTypeCount> mValues{};
    std::array<float, kTypeCount> mPrices{};  ///< price fractions
  };
  /// A premade civilization: the whole record, its sort key and group.
  struct PremadeCivilization {
    std::vector<uint8_t> mBytes;  ///< the 124-byte record as read
    int32_t mSortKey = 0;
    int32_t mGroup = 0;
  };

  virtual ~KDCivilizationManager() = default;

  static uint32_t GetCategoryIndex(uint32_t inAttributeID) { return (inAttributeID & 0xFFFFu) >> kCategoryShift; }
  static int32_t GetAttributeType(uint32_t inAttributeID) { return static_cast<int32_t>(inAttributeID & kTypeMask); }
  static bool IsPowerType(int32_t inType) { return inType >= kFirstPowerType && inType <= kLastPowerType; }

  /// Table 17. The file's records whose number B is above 0 are kept, at
  /// most 34 of them; then the powers category is appended, also after a
  /// failed read. A count the file cannot hold is refused before anything
  /// is read.
  ESResult LoadCategories(FSBasicFile& inFile);
  /// Table 32, sorted by key (equal keys keep file order) with the group
  /// values in the order first met.
  ESResult LoadPremadeCivilizations(FSBasicFile& inFile);
  /// Empties the catalogue (shutdown, tests).
  void Clear();

  /// False when the category does not exist; either output may be null.
  bool GetAttributeValues(uint32_t inAttributeID, float* outValue, float* outPrice) const;
  /// 0 for a category that does not exist.
  int32_t GetSurcharge(uint32_t inAttributeID) const;
  static int32_t CountInCategory(uint32_t inAttributeID, const std::vector<uint16_t>& inAttributes);
  /// Applies the attribute to the world's player of that number: a power
  /// type adds its power once; other types change the player's upgrade of
  /// every class of the category's unit set. False when the category does
  /// not exist (nothing is applied).
  bool ApplyAttribute(uint32_t inAttributeID, uint32_t inPlayerNumber) const;
  static void ApplyToClassUpgrade(KDUnitClassUpgrade& ioUpgrade, int32_t inType, int32_t inClassID, float inValue,
                                  KDPlayer& ioPlayer);

  uint32_t GetCategoryCount() const { return static_cast<uint32_t>(mCategories.size()); }
  const Category* GetCategory(uint32_t inIndex) const {
    return inIndex < mCategories.size() ? &mCategories[inIndex] : nullptr;
  }
  const std::vector<PremadeCivilization>& GetPremadeCivilizations() const { return mPremade; }
  const std::vector<int32_t>& GetPremadeGroups() const { return mPremadeGroups; }

 private:
  void AppendPowersCategory();

  std::vector<Category> mCategories;  ///< load order
  std::vector<PremadeCivilization> mPremade;
  std::vector<int32_t> mPremadeGroups;
};

/// Applies one attribute type to the player's upgrade of each class of a
/// unit set; the game variant scales type 2 by the class's factor.
class KDCBProcessUpgrade {
 public:
  KDCBProcessUpgrade(KDPlayer* inPlayer, int32_t inType, float inValue)
      : mPlayer(inPlayer), mType(inType), mValue(inValue) {}
  virtual ~KDCBProcessUpgrade() = default;
  /// Always true: the walk goes on.
  virtual bool operator()(int32_t inUnitClassID);

 private:
  KDPlayer* mPlayer;
  int32_t mType;
  float mValue;
};

extern KDCivilizationManager gCivilizationManager;
