// The editor's walls: Prepare records one wall line (start and end tile,
// owner, the wall technology) and queues the action; Perform lays the
// line's pieces complete at once. Prepare runs during the interface update;
// Perform in the action runner under the world write lock.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "kadrel/ui/KDAction.h"

class KDUnitClass;

/// One wall line to lay.
struct KDSEPlaceWallRecord {
  int32_t mStartX = 0, mStartY = 0;
  int32_t mEndX = 0, mEndY = 0;
  int32_t mPlayerIndex = 0;
  int32_t mWallTechID = 0;
  int32_t mHeldClassID = -1;  ///< the class whose media the owner holds for the record, or -1
};

class KDSEAPlaceWall : public KDAction {
 public:
  KDSEAPlaceWall() : KDAction(false) {}
  ~KDSEAPlaceWall() override;
  KDSEAPlaceWall(const KDSEAPlaceWall&) = delete;
  KDSEAPlaceWall& operator=(const KDSEAPlaceWall&) = delete;

  /// Records the line for inOwner and queues the action; the owner holds
  /// the wall class's media until the line is laid. Always true.
  bool Prepare(const GE2DPoint& inStart, const GE2DPoint& inEnd, int32_t inOwner, int32_t inWallTechID);
  void Perform() override;
  void Undo() override {}
  size_t GetRecordCount() const { return mRecords.size(); }

  /// The class the technology makes in the player's tree, or null.
  static KDUnitClass* GetTechClass(int32_t inPlayerIndex, int32_t inTechID);

 private:
  std::vector<KDSEPlaceWallRecord> mRecords;
};
