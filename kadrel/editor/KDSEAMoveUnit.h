// The editor's move and copy of the selected units: Begin takes the units
// (or fresh copies of them) off the map and shows them as ghosts around the
// clicked unit; Drop puts them where their ghosts stand (or into a
// transport under the cursor); Cancel puts them back where they were, or
// deletes the copies. Begin, Drop and Cancel run during the interface
// update; Perform in the action runner under the world write lock, which
// is where the world changes (copies, taking units off and putting them
// down).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/um/UMTypes.h"
#include "kadrel/ui/KDAction.h"

class KDComplexUnit;
class KDUnit;

/// One moved unit.
struct KDSEMoveRecord {
  UMMatrix mTransformation;             ///< where it stands; after a drop, where it goes
  KDUnit* mUnit = nullptr;              ///< one reference (a complex unit's complex part)
  KDComplexUnit* mTransport = nullptr;  ///< one reference, or null
  int32_t mTileX = 0;
  int32_t mTileY = 0;
  float mYaw = 0.0f;                    ///< radians
  uint8_t mIsClickedUnit = 0;
};

class KDSEAMoveUnit : public KDAction {
 public:
  KDSEAMoveUnit() : KDAction(false) {}
  ~KDSEAMoveUnit() override;
  KDSEAMoveUnit(const KDSEAMoveUnit&) = delete;
  KDSEAMoveUnit& operator=(const KDSEAMoveUnit&) = delete;

  /// A double click on the unit of inUnitID: the selection starts moving
  /// (copies of it with inCopy). Queues the action when it found units.
  void Begin(int32_t inUnitID, bool inCopy);
  /// The left press while moving: refused while any ghost stands on an
  /// invalid place; inHoverUnitID (-1 none) may take the units in.
  bool Drop(int32_t inHoverUnitID);
  /// The right release, or the tab's end of placement.
  void Cancel();
  void Perform() override;
  void Undo() override {}

  bool GetMoving() const { return mMoving != 0; }
  bool GetCopying() const { return mCopying != 0; }
  const std::vector<KDSEMoveRecord>& GetRecords() const { return mMoveRecords; }

 private:
  /// Begin's world work: copies made, records taken.
  void TakeUnits();
  /// Ghosts for the records around the anchor; the units leave the map.
  void ShowGhosts();
  /// Puts the records down from the back; false when a load was refused
  /// (the move resumes).
  bool PutDown();
  static void ReleaseRecord(KDSEMoveRecord& ioRecord);

  std::vector<KDSEMoveRecord> mMoveRecords;
  std::vector<uint32_t> mPendingIDs;  ///< Begin's selection, by id, for Perform
  int32_t mClickedID = -1;
  uint8_t mMoving = 0;
  uint8_t mCopying = 0;
  uint8_t mPendingCopy = 0;
  uint8_t mPendingBegin = 0;
};
