// The editor's gates: Prepare records a gate for a marked wall piece when
// every gate ghost stands placeable; Perform turns the wall's five pieces
// into the gate's parts and starts gate placement again for the next one.
// Prepare runs during the interface update under gGhostUnitLock; Perform in
// the action runner under the world write lock.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/u/U2DPoint.h"
#include "kadrel/ui/KDAction.h"

/// One gate to set.
struct KDSEPlaceGateRecord {
  int32_t mTileX = 0, mTileY = 0;
  int32_t mPlayerIndex = 0;
  int32_t mGateTechID = 0;
  int32_t mSegmentValue = 0;  ///< the gate line's orientation code (1..4)
  int32_t mHeldClassID = -1;  ///< the class whose media the owner holds for the record, or -1
};

class KDSEAPlaceGate : public KDAction {
 public:
  KDSEAPlaceGate() : KDAction(false) {}
  ~KDSEAPlaceGate() override;
  KDSEAPlaceGate(const KDSEAPlaceGate&) = delete;
  KDSEAPlaceGate& operator=(const KDSEAPlaceGate&) = delete;

  /// Records the gate and queues the action; false (nothing recorded) while
  /// any ghost stands on a place it may not take.
  bool Prepare(const U2DPoint& inTile, int32_t inOwner, int32_t inGateTechID, int32_t inSegmentValue);
  void Perform() override;
  void Undo() override {}
  size_t GetRecordCount() const { return mRecords.size(); }

 private:
  std::vector<KDSEPlaceGateRecord> mRecords;
};
