// Gameplay tables: player colours, weapon to-hit, class upgrades, unit
// behaviours, starting resources, game variants and animals.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"
#include "kadrel/database/KDColor.h"

class FSBasicFile;
class KDRecord;
class KDGraphicObject;

// ------------------------------------------------------------------ colours

class KDColorTable {
 public:
  explicit KDColorTable(const KDRecord& inRecord);

  /// Colours 0..3: first, second, third (the second × 0.6), fourth.
  const KDColor& GetColorAt(uint32_t inWhich) const;
  uint32_t GetPackedColorAt(uint32_t inWhich) const;

  static ESResult Load(FSBasicFile& inFile);
  static void Release();
  static uint32_t GetCount();
  static KDColorTable* Get(int64_t inIndex);
  /// The first colour of entry inIndex; white for an index out of range.
  static KDColor GetColor(int64_t inIndex);
  /// Index of the first entry whose first colour equals the colour exactly;
  /// 0 when none.
  static uint32_t FindColor(float inRed, float inGreen, float inBlue);

 private:
  std::array<KDColor, 4> mColors;
  std::array<uint32_t, 4> mPacked{};
};

// ------------------------------------------------------------------- to-hit
namespace KDWeaponToHit {
ESResult Load(FSBasicFile& inFile);
void Release();
/// Fraction of row inRow (0..5), column inColumn (0..5); 0 out of range.
float Get(int64_t inRow, int64_t inColumn);
}  // namespace KDWeaponToHit

// ----------------------------------------------------------------- upgrades
class KDUCUpgradeTable {
 public:
  static constexpr uint32_t kPairs = 16;
  explicit KDUCUpgradeTable(const KDRecord& inRecord);

  float GetFactor(uint32_t inPair) const { return inPair < kPairs ? mFactors[inPair] : 1.0f; }
  int32_t GetValue(uint32_t inPair) const { return inPair < kPairs ? mValues[inPair] : 0; }
  /// The pair's value word read as a float: the improvement step fraction.
  float GetValueAsFloat(uint32_t inPair) const;
  int32_t GetExtraValue() const { return mExtraValue; }

  static ESResult Load(FSBasicFile& inFile);
  static void Release();
  static uint32_t GetCount();
  static KDUCUpgradeTable* Get(int64_t inIndex);

 private:
  std::array<float, kPairs> mFactors;
  std::array<int32_t, kPairs> mValues{};
  int32_t mExtraValue = 0;
};

// ---------------------------------------------------------- unit behaviours
class KDUnitBehavior {
 public:
  KDUnitBehavior(uint32_t inIndex, const KDRecord& inRecord);

  uint32_t GetIndex() const { return mIndex; }
  /// Whether the behaviour applies to a unit whose class has its flag byte
  /// set (inClassFlagSet) or not.
  bool AppliesToUnit(bool inClassFlagSet) const;
  uint8_t GetFlag(uint32_t inWhich) const { return inWhich < 4 ? mFlags[inWhich] : 0; }

  static ESResult Load(FSBasicFile& inFile);
  static void Release();
  static uint32_t GetCount();
  static KDUnitBehavior* Get(int64_t inIndex);

 private:
  uint32_t mIndex;
  uint8_t mAllUnits;
  uint8_t mWhenClassFlagSet;
  uint8_t mWhenClassFlagClear;
  std::array<uint8_t, 4> mFlags{};
};

// ------------------------------------------------------- starting resources
class KDStartingResources {
 public:
  explicit KDStartingResources(const KDRecord& inRecord);

  /// The amount of resource type inType (2..7) for civilization-table index
  /// inCivilization, scaled by the civilization's starting factor when the
  /// scale flag is set (types 2 to 6; type 7 is never scaled).
  int32_t GetAmount(int32_t inType, int64_t inCivilization) const;

  static ESResult Load(FSBasicFile& inFile);
  static void Release();
  static uint32_t GetCount();
  static KDStartingResources* Get(int64_t inIndex);

 private:
  std::array<int32_t, 6> mAmounts{};  ///< resource types 2..7
  uint8_t mScale = 0;
};

// ------------------------------------------------------------ game variants
class KDGameVariant {
 public:
  explicit KDGameVariant(const KDRecord& inRecord);

  int32_t GetID() const { return mID; }
  float GetUnitClassFactor(int32_t inClassID) const;
  float GetExtraFactor1(int32_t inClassID) const;
  float GetExtraFactor2(int32_t inClassID) const;
  /// Scale the turn rates and the accelerations of moving classes (record
  /// floats 244 and 248).
  float GetTurnFactor() const { return mTurnFactor; }
  float GetAccelerationFactor() const { return mAccelerationFactor; }

  static ESResult Load(FSBasicFile& inFile);
  static void Release();
  static uint32_t GetCount();

 private:
  int32_t mID;
  std::array<int32_t, 10> mPairSets{};
  std::array<float, 10> mPairFactors{};
  float mExtra1Factor;
  int32_t mExtra1Set;
  float mExtra2Factor;
  int32_t mExtra2Set;
  float mTurnFactor;
  float mAccelerationFactor;
};
KDGameVariant* KDGetGameVariant(int64_t inIndex);

// ------------------------------------------------------------------ animals
class KDAnimal {
 public:
  explicit KDAnimal(const KDRecord& inRecord);
  ~KDAnimal();
  KDAnimal(const KDAnimal&) = delete;
  KDAnimal& operator=(const KDAnimal&) = delete;

  int32_t GetKind() const { return mKind; }
  int32_t GetClassID() const { return mClassID; }
  uint32_t GetFlags() const { return mFlags; }
  const std::vector<int32_t>& GetIDs() const { return mIDs; }
  KDGraphicObject* GetGraphicObject() const { return mGraphicObject; }
  const std::vector<KDGraphicObject*>& GetGraphicObjects() const { return mGraphicObjects; }
  /// The record's place in the table (what a saved herd names it by); -1
  /// when it is no longer there.
  int32_t GetIndex() const;

  static ESResult Load(FSBasicFile& inFile);
  static void Release();
  static uint32_t GetCount();
  /// The record at the index, or null outside the table.
  static KDAnimal* Get(int64_t inIndex);
  /// The last record of the animal type (its kind), or null.
  static KDAnimal* FindOfType(int32_t inType);

  /// A range of whole values, minimum and maximum.
  struct Range {
    int32_t mMin = 0;
    int32_t mMax = 0;
  };
  // The herd's values.
  Range mHerdSize;
  Range mBirthInterval;       ///< game ms between births
  Range mBoatInterval;        ///< game ms between chasing boats or circling fishermen, and of each chase
  Range mMargin;              ///< tiles the movement rectangle reaches past the herd
  Range mMoveInterval;        ///< game ms between an animal's walks
  Range mAttackDelay;         ///< the next hunt time after a kill
  Range mHuntInterval;        ///< game ms between hunts
  int32_t mHabitat = 0;       ///< 1 land, 2 sea, 3 by map area; 0: no herd animal
  int32_t mHerdsPerPlayer = -1;  ///< most herds of the type a player keeps; below 0 no limit
  int32_t mAcceptableDistance = 0;  ///< tiles from the herd within which an animal joins
  int32_t mGrowthInterval = 0;  ///< game ms between a young animal's growth steps
  float mStartSize = 1.0f;    ///< size of a newborn (1.0 full grown)
  float mGrowthStep = 0.0f;
  uint8_t mBehaviour = 0;     ///< 1 chases boats, 2 circles fishermen
  uint8_t mReproduces = 0;
  uint8_t mHunts = 0;
  uint8_t mHasLeader = 0;
  uint8_t mRoams = 0;
  uint8_t mGroupAttack = 0;        ///< read by the behaviour scripts
  uint8_t mGroupFlee = 0;
  uint8_t mParentalVengeance = 0;

 private:
  int32_t mKind;
  int32_t mClassID;
  uint32_t mFlags = 0;
  std::vector<int32_t> mIDs;
  KDGraphicObject* mGraphicObject = nullptr;  ///< acquired while the animal exists
  std::vector<KDGraphicObject*> mGraphicObjects;  ///< acquired likewise
};
/// The last animal of unit class inClassID, or null.
KDAnimal* KDFindAnimal(int32_t inClassID);
