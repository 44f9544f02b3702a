// The game's player. For now this holds what the map calls (the per-tile
// vision of the player and of those who share its vision, the explored-tiles
// statistic) and what damage to units needs (hostility, the damage tally,
// the attack alert, the kill statistics, the list of decaying units and the
// removal of a unit); the players component completes it.
// Every virtual operation stays in this header: the map, which makes
// players, does not link the players component.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "kadrel/map/KDTile.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "engine/es/ESVerify.h"
#include "rts/units/RTSUnit.h"
#include "rts/world/RTSPlayer.h"

class KDUnitClassUpgrade;

/// A player's statistics by index; 24 counts the explored tiles.
class KDPlayerStatistics {
 public:
  static constexpr uint32_t kBuildingsDestroyed = 2;
  static constexpr uint32_t kUnitsKilled = 3;
  static constexpr uint32_t kExploredTiles = 24;
  int32_t GetStat(uint32_t inIndex) const {
    const auto theFound = mValues.find(inIndex);
    return theFound != mValues.end() ? theFound->second : 0;
  }
  void AddToStat(uint32_t inIndex, int32_t inAmount) { mValues[inIndex] += inAmount; }
  /// Never below zero.
  void SubtractFromStat(uint32_t inIndex, int32_t inAmount) {
    mValues[inIndex] = std::max(mValues[inIndex] - inAmount, 0);
  }

 private:
  std::map<uint32_t, int32_t> mValues;
};

class KDPlayer : public RTSPlayer {
 public:
  explicit KDPlayer(uint32_t inIndex) : RTSPlayer(inIndex) {}
  ~KDPlayer() override {
    for (RTSUnit* theUnit : mTimedUnits) theUnit->Dereference();
  }

  // The lower layer's abstract operations, at their least.
  void RecountPopulation() override {}
  bool IsPlaying() const override { return mIsObserver == 0; }
  void ClearUnitGoals(RTSUnit*) override {}
  /// Unit records belong to the player's saved record, not built yet.
  ESResult RestoreUnit(uint32_t, uint32_t, FSBasicFile&) override { return keseUnsupported; }
  void DropEmptyActiveGroups() override {}
  void ReleaseUnitFromMap(RTSUnit*) override {}
  ESResult PersistUnit(RTSUnit*, uint32_t, uint32_t, FSBasicFile&) override { return keseUnsupported; }

  /// Whether this player treats player inNumber as hostile (its stance
  /// entry is not 0); false for a number outside the slots.
  bool IsHostileToward(uint32_t inNumber) const { return inNumber < mStance.size() && mStance[inNumber] != 0; }
  bool IsHostileToward(const RTSPlayer* inOther) const {
    return inOther != nullptr && IsHostileToward(inOther->GetNumber());
  }
  /// Damage dealt to this player's units by player inNumber; damage from a
  /// hostile other player raises the alert.
  void AddToPlayerTally(uint32_t inNumber, int32_t inAmount) {
    if (!ESVerify(inNumber < mTally.size())) return;
    mTally[inNumber] += inAmount;
    if (inNumber != 0 && inNumber != mNumber && mStance[inNumber] != 0) mAlertState = 2;
  }
  /// Whether an attack on inUnit sounds the alert here: the unit is this
  /// player's own and this is the local player. The caller starts the alert
  /// effect (event 2) on the unit.
  bool AlertUnitAttacked(const RTSUnit* inUnit, const KDPlayer* inLocalPlayer) const {
    return inUnit != nullptr && inUnit->mPlayer == this && inLocalPlayer == this;
  }
  /// The player's record of a unit class, or null.
  KDUnitClassUpgrade* GetClassUpgrade(int32_t inClassID) const {
    const auto theFound = mUnitClassUpgrades.find(inClassID);
    return theFound != mUnitClassUpgrades.end() ? theFound->second : nullptr;
  }
  /// Takes the unit out of the player's unit list at the next removal batch.
  void RemoveUnit(RTSUnit* inUnit) { ScheduleUnitRemoval(inUnit, false); }
  /// Lists a decaying unit for the per-tick decay update (once; counted).
  void RegisterTimedUnit(RTSUnit* inUnit) {
    if (inUnit == nullptr || std::find(mTimedUnits.begin(), mTimedUnits.end(), inUnit) != mTimedUnits.end()) return;
    inUnit->Reference();
    mTimedUnits.push_back(inUnit);
  }

  /// One more viewer of the tile, for the player and, when asked, for every
  /// player in its shared-vision list.
  void AddTileVisionAt(KDTile* inTile, bool inIncludeSharers = true) {
    AddOwnTileVision(inTile);
    if (inIncludeSharers) {
      for (KDPlayer* thePlayer : mVisionSharers) thePlayer->AddOwnTileVision(inTile);
    }
  }
  /// One viewer less (an explored tile stays explored).
  void RemoveTileVisionAt(KDTile* inTile, bool inIncludeSharers = true) {
    inTile->DecrementVisibilityCount(mNumber);
    if (inIncludeSharers) {
      for (KDPlayer* thePlayer : mVisionSharers) thePlayer->RemoveOwnTileVision(inTile);
    }
  }
  /// Whether this player sees what inOther sees.
  bool SharesVisionOf(const KDPlayer* inOther) const {
    return inOther != nullptr &&
           std::find(inOther->mVisionSharers.begin(), inOther->mVisionSharers.end(), this) != inOther->mVisionSharers.end();
  }

  std::vector<KDPlayer*> mVisionSharers;  ///< players that see what this player sees; not owned
  KDPlayerStatistics mStatistics;
  // Saved, checksummed by the player's record.
  std::array<int32_t, 17> mStance{};  ///< non-zero: hostile toward that player number
  std::array<int32_t, 17> mTally{};   ///< damage taken from each player
  int32_t mAlertState = 0;
  // Saved with the player: its records of the unit classes by class id. Not
  // owned yet: the class-upgrade set of the player comes with its core.
  std::map<int32_t, KDUnitClassUpgrade*> mUnitClassUpgrades;
  // Derived: rebuilt from the units' decay states after loading.
  std::vector<RTSUnit*> mTimedUnits;  ///< decaying units in registration order; one reference each

 private:
  void AddOwnTileVision(KDTile* inTile) {
    if (inTile->GetPlayerValue(mNumber) == 0) mStatistics.AddToStat(KDPlayerStatistics::kExploredTiles, 1);
    inTile->IncrementVisibilityCount(mNumber);
    gDoppelgangerManager.RemoveDoppelgangersAt(mNumber, inTile);
  }
  void RemoveOwnTileVision(KDTile* inTile) { inTile->DecrementVisibilityCount(mNumber); }
};
