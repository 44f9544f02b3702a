// The editor's delete: one unit by id, or the first or every selected unit.
// A carrier's cargo dies with it, a passenger is unloaded at its carrier
// first, and the parts linked behind a unit go with it (up to a camera
// part). Performed by the action runner under the world write lock.
#pragma once

#include <cstdint>

#include "kadrel/ui/KDAction.h"

class KDComplexUnit;
class KDUnit;

class KDSEADeleteUnit : public KDAction {
 public:
  /// Works on the editor selection: its first unit, or all of it. Queues
  /// itself; the creator drops its own reference.
  KDSEADeleteUnit(int32_t inPlayerIndex, bool inDeleteAll);
  /// Works on the unit of inUnitID; queued only when that unit exists,
  /// whose owner's table Perform then searches.
  explicit KDSEADeleteUnit(uint32_t inUnitID);

  void Perform() override;
  void Undo() override {}
  /// Kills the unit and the parts linked behind it, with their cargo.
  void DeleteLinkedUnit(KDComplexUnit* inUnit);

  int32_t GetUnitID() const { return mUnitID; }
  int32_t GetPlayerIndex() const { return mPlayerIndex; }
  bool GetQueued() const { return mQueued != 0; }

 private:
  void KillAndRemove(KDUnit* inUnit);

  int32_t mUnitID = -1;  ///< -1: the selection
  int32_t mPlayerIndex = -1;
  uint8_t mDeleteAll = 0;
  uint8_t mCargoChanged = 0;
  uint8_t mQueued = 0;
};

/// The editor runs no ticks: the units its tools killed leave the players'
/// lists, the tiles and the picture now, not at a next tick that never
/// comes (a quick save would write them).
void KDSERemoveKilledUnits();
/// Kills what the carrier holds; the dead riders are listed for removal
/// with their owners, as the carrier itself is.
void KDSEKillCargo(KDComplexUnit& ioCarrier);

/// The camera units' class: never added by a box, never deleted with a chain.
inline constexpr int32_t kSECameraClass = 359;
