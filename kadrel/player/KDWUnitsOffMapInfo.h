// Where and when one of a player's units left the map (boarding a
// transport, say), so that calamities, the scenario and the unit itself can
// find its last place. Kept and saved by the unit's player; simulation
// thread, world write lock held; times are game ms.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"

class FSBasicFile;
class KDUnit;

class KDWUnitsOffMapInfo {
 public:
  struct Tile {
    int32_t mX = 0;
    int32_t mY = 0;
  };

  KDWUnitsOffMapInfo() = default;
  /// A record of the unit (a reference taken) at its tile and inTime.
  KDWUnitsOffMapInfo(KDUnit* inUnit, int32_t inTime);
  virtual ~KDWUnitsOffMapInfo();
  KDWUnitsOffMapInfo(const KDWUnitsOffMapInfo&) = delete;
  KDWUnitsOffMapInfo& operator=(const KDWUnitsOffMapInfo&) = delete;

  /// Lets the old unit go and references the new one.
  void SetUnit(KDUnit* inUnit);
  KDUnit* GetUnit() const { return mUnit; }
  /// The unit's id; between Restore and RepairPointers the id read.
  uint32_t GetUnitID() const;
  /// Unit id (-1 none), tile, time, spare word.
  ESResult Persist(FSBasicFile& outFile) const;
  ESResult Restore(FSBasicFile& inFile);
  /// The unit is found again by its id; null when it is gone.
  void RepairPointers();

  // Saved
  Tile mTile;
  int32_t mTime = 0;   ///< game ms when the unit left the map
  int32_t mSpare = 0;  ///< carried through the file unchanged

 private:
  KDUnit* mUnit = nullptr;        ///< counted
  uint32_t mRestoredID = 0xFFFFFFFFu;  ///< only between Restore and RepairPointers
};
