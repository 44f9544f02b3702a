// The civilization powers (table 34): special abilities a civilization
// gives, each with a technology researched when it is added, a unit set
// whose classes it changes and a step of its own. Filled once at start-up;
// adding and removing run on the simulation thread under the world lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"

class FSBasicFile;
class KDPlayer;

/// One power record, in the file's order of fields.
struct KDCivPowerRecord {
  int32_t mCarried = 0;
  int32_t mID = 0;             ///< 38..97
  int32_t mNameStringID = 0;   ///< main string table
  int32_t mUnitSet = 0;        ///< the classes the power changes
  int32_t mSecondUnitSet = 0;  ///< read by the zones and the computer players
  int32_t mTechnology = 0;     ///< researched with the power; its epoch gates it
  int32_t mAmountA = 0;
  int32_t mAmountB = 0;        ///< a graphic effect index for power 63
  int32_t mSound = 0;          ///< sound object index (power 63)
  float mValue = 0;
  int32_t mKept[4] = {0, 0, 0, 0};
};

class KDCivPowersManager {
 public:
  static constexpr int32_t kFirstPower = 38;
  static constexpr int32_t kLastPower = 97;
  /// The workers-per-target of a game whose set-up entry says nothing.
  static constexpr int32_t kDefaultWorkersPerTarget = 6;

  virtual ~KDCivPowersManager() = default;

  /// Table 34: the count, then every record; a failed read ends the load
  /// with its error and keeps only the records read whole.
  ESResult LoadPowers(FSBasicFile& inFile);
  void Clear() { mPowers.clear(); }

  /// False (and a zeroed record) for an id without its record.
  bool GetPowerInfo(int32_t inID, KDCivPowerRecord& outRecord) const;
  /// The record of an id GetPowerInfo answers for.
  const KDCivPowerRecord& GetPower(int32_t inID) const { return mPowers[static_cast<size_t>(inID - kFirstPower)]; }
  void CopyPowers(std::vector<KDCivPowerRecord>& outPowers) const { outPowers = mPowers; }

  /// Adds the power, or queues it on the player until its technology's
  /// epoch is reached; nothing when the player has it already.
  void AddPower(KDPlayer& ioPlayer, int32_t inID) const;
  /// Takes the power away, undoing its technology's research events.
  void RemovePower(KDPlayer& ioPlayer, int32_t inID) const;

  /// The epoch of a technology id (an epoch choice for 0..13).
  static int32_t GetTechnologyEpoch(int32_t inTechnologyID) {
    return inTechnologyID >= 0 && inTechnologyID <= 13 ? inTechnologyID : inTechnologyID / 1000 - 1;
  }

 private:
  std::vector<KDCivPowerRecord> mPowers;  ///< file order; power p is entry p - 38
};

extern KDCivPowersManager gCivPowersManager;
