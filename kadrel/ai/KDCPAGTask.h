// What an attack group, an attack subgroup or a combat-manager list entry is
// to do: a place, a unit to act on, the player it is against, a kind and a
// priority. A value record; it holds one reference on its target unit.
//
// Task kinds: 0 attack the target player; 1 go to and hold the location;
// 2 attack the location; 7 attack the target unit; 8 return to the
// subgroup's own location; 10 answer a request at a point; 11 defend and
// 12 attack the target unit for the wonder war.
//
// Simulation thread; saved with the group that holds it.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"
#include "kadrel/ai/KDCPILocation.h"

class FSBasicFile;
class KDComplexUnit;
class KDPlayer;

class KDCPAGTask {
 public:
  static constexpr uint32_t kRecordSize = KDCPILocation::kRecordSize + 4 * 5 + 2;

  KDCPAGTask() = default;
  KDCPAGTask(const KDCPAGTask& inOther);
  KDCPAGTask& operator=(const KDCPAGTask& inOther);
  virtual ~KDCPAGTask();

  /// Releases the old target's reference and references the new one; the
  /// unit already held keeps its count.
  void SetTargetUnit(KDComplexUnit* inUnit);
  KDComplexUnit* GetTargetUnit() const { return mTargetUnit; }
  /// The location names a point or an area.
  bool HasLocation() const { return mLocation.mPoint.mX != 0 || mLocation.mPoint.mY != 0 || mLocation.mAreaID != 0; }

  /// Location, target unit id (−1 none), target player number (0 none),
  /// ratio, kind, priority, valid, spare. The unit and player stay as
  /// numbers until RepairPointers.
  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  virtual ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;

  KDCPILocation mLocation;
  KDPlayer* mTargetPlayer = nullptr;  ///< not owned
  float mRatio = 0;
  int32_t mKind = 0;
  int32_t mPriority = 0;
  uint8_t mValid = 0;
  uint8_t mSpare = 0;

 private:
  KDComplexUnit* mTargetUnit = nullptr;  ///< one reference
  int32_t mSavedUnitID = -1;             ///< between Restore and RepairPointers
  uint32_t mSavedPlayer = 0;
};
