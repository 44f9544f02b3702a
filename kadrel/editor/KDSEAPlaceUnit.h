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
  /// Records a unit of inClassID for inOwner standing on a tile and facing
  /// inYaw (radians), as a ghost there would be placed; false when the class
  /// or the player does not exist.
  bool AddUnitAtTile(int32_t inOwner, int32_t inClassID, int32_t inTileX, int32_t inTileY, float inYaw);
  void Perform() override;
  void Undo() override {}
  size_t GetRecordCount() const { return mRecords.size(); }

  /// Whether a unit of inClass of inOwner may be loaded into inTransport.
  static bool CanLoadInto(const KDUnitClass& inClass, int32_t inOwner, const KDComplexUnit& inTransport);

 private:
  /// A building or a wide unit stands with its footprint's corner on the
  /// tile half its side before the chosen one, at that tile's elevation.
  static void PlaceOnFootprint(const KDUnitClass& inClass, int32_t inTileX, int32_t inTileY, UMMatrix& ioTransformation);
  /// Gives back a record's media hold and transport reference.
  static void ReleaseRecord(KDSEPlaceUnitRecord& ioRecord);

  std::vector<KDSEPlaceUnitRecord> mRecords;
};
