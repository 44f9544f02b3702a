// The direct unit class (kind 25): at the first update one property of the
// player's record of the target unit's class changes, chosen by the type,
// and stays; types 49 and 99 instead turn part of the target player's units
// of that class over to the calamity's player, chosen by a synchronized
// shuffle. Game data once loaded; simulation thread, under the world write
// lock; the interface asks IsUnitClassAvailable under the read lock.
// Times are ms.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kadrel/calamities/KDCalamityClass.h"
#include "kadrel/units/KDUnitSearches.h"

class KDSoundObject;

class KDCCDirectUnitClass : public KDUnitCalamityClass {
 public:
  /// Refused without a target unit.
  bool Start(KDCalamity& ioCalamity) override;
  void Finish(KDCalamity& ioCalamity) override;
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity& ioCalamity) override;
  /// A replaced target: the change is made again for the new unit.
  void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) override;
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  bool IsValidTargetUnit(KDComplexUnit* inCaster, KDUnit* inTarget) override;
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;

  /// Whether the record already has the type's change.
  static bool HasClassChange(int32_t inType, KDUnitClassUpgrade* inRecord, const KDPlayer* inPlayer);
  /// Whether the record's technology slot holds a linked technology the
  /// player (the template tree without one) has reached.
  static bool IsUnitClassAvailable(const KDUnitClassUpgrade* inRecord, uint32_t inSlot, const KDPlayer* inPlayer);
  /// Types 49 and 99: the units that may defect, shuffled, and how many do.
  void CollectDefectors(const KDUnit& inTarget, std::vector<KDComplexUnit*>& outUnits) const;
  uint32_t GetDefectorCount(uint32_t inTaken) const;

  // Game data, from the record.
  std::array<KDSoundObject*, 2> mSounds{};
  std::array<float, 5> mFloatParameters{};
  std::array<uint8_t, 4> mFlags{};
  std::array<int32_t, 5> mIntegerParameters{};

 private:
  void ChangeClassRecord(KDUnit& ioUnit);
  void ConvertDefectors(KDCalamity& ioCalamity);
};

/// Sets the forest-walking flag of every complex unit of the class (every
/// unit for class id 0).
class KDUUFOAddForestWalkingToUnit : public KDUnitFunctor {
 public:
  KDUUFOAddForestWalkingToUnit(int32_t inClassID, uint8_t inValue) : mClassID(inClassID), mValue(inValue) {}
  void VisitUnit(KDUnit&) override {}
  void VisitComplexUnit(KDComplexUnit& ioUnit) override;

 private:
  int32_t mClassID;
  uint8_t mValue;
};
