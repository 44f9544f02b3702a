// The editor's unit placement: Prepare records a unit for every placeable
// ghost preview (owner, class, place, animation, and a transport of the
// owner under the cursor to load it into); Perform makes each one complete
// at once. Prepare runs during the interface update under gGhostUnitLock;
// Perform in the action runner under the world write lock.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/um/UMTypes.h"
#include "kadrel/ui/KDAction.h"

class KDComplexUnit;
class KDUnitClass;

/// One unit to make.
struct KDSEPlaceUnitRecord {
  KDComplexUnit* mTransport = nullptr;  ///< one reference, or null
  UMMatrix mTransformation;
  int32_t mPlayerIndex = 0;
  int32_t mClassID = 0;
  int32_t mAnimationSlot = 0;
};

class KDSEAPlaceUnit : public KDAction {
 public:
  KDSEAPlaceUnit() : KDAction(false) {}
  ~KDSEAPlaceUnit() override;
  KDSEAPlaceUnit(const KDSEAPlaceUnit&) = delete;
  KDSEAPlaceUnit& operator=(const KDSEAPlaceUnit&) = delete;

  /// Records the placeable ghosts for inOwner, with inHoverUnitID (-1:
  /// none) as the transport to load into; true when something was queued.
  bool Prepare(int32_t inOwner, int32_t inHoverUnitID);
  void Perform() override;
  void Undo() override {}
  size_t GetRecordCount() const { return mRecords.size(); }

  /// Whether a unit of inClass of inOwner may be loaded into inTransport.
  static bool CanLoadInto(const KDUnitClass& inClass, int32_t inOwner, const KDComplexUnit& inTransport);

 private:
  /// Gives back a record's media hold and transport reference.
  static void ReleaseRecord(KDSEPlaceUnitRecord& ioRecord);

  std::vector<KDSEPlaceUnitRecord> mRecords;
};
