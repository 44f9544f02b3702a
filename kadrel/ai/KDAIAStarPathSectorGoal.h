// The path-sector flood: grows one sub-sector inside a path sector, either
// following the path-area grid of the area flood (full analysis) or
// classifying every tile afresh (repair), and makes the sub-sector.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/u/U2DRectangle.h"
#include "kadrel/ai/KDAIAStarFloodStorage.h"
#include "kadrel/ai/KDAIAStarGoalBase.h"
#include "kadrel/ai/KDAIAStarMachine.h"
#include "kadrel/ai/KDAIAStarPathAreaGoal.h"

class KDAIPathSector;
class KDAIPathSubSector;
class KDMap;

class KDAIAStarPathSectorGoal : public KDAIAStarGoalBase<KDAIAStarPathSectorStorage, KDMap> {
 public:
  static constexpr int32_t kMachineType = 15;
  static constexpr uint8_t kFollowPathAreas = 0;
  static constexpr uint8_t kClassify = 1;

  /// Kinds whose sub-sectors grow only through tiles that share an edge.
  static bool GrowsByEdgesOnly(int32_t inKind);

  bool IsTilePassable(int32_t inX, int32_t inY, bool inStrict);
  /// Result grid := a fresh sub-sector id from the hub.
  void MarkFloodedTiles();
  /// The same for the tiles of a flood the caller ran over this goal's tile
  /// test (the tiles it reached).
  void MarkTiles(const std::vector<U2DPoint>& inTiles);
  /// Makes the sub-sector into the sector and the goal's map; resets.
  KDAIPathSubSector* CreateSubSector();

  void SetMode(uint8_t inMode) { mMode = inMode; }
  void SetSector(KDAIPathSector* inSector);
  void SetPathAreaStorage(const KDAIAStarPathAreaStorage* inStorage) { mPathAreaStorage = inStorage; }
  std::map<uint16_t, KDAIPathSubSector*>& GetSubSectors() { return mSubSectors; }
  /// Classify mode: flooded tiles whose path area is missing or of another
  /// kind than they now call for.
  std::vector<U2DPoint>& GetOffKindTiles() { return mOffKindTiles; }

 private:
  void ResetFlood();

  std::map<uint16_t, KDAIPathSubSector*> mSubSectors;  ///< not owned: the sectors own them
  std::vector<U2DPoint> mOffKindTiles;
  std::vector<U2DPoint> mFloodedPoints;
  U2DRectangle mSectorRectangle;
  U2DRectangle mFloodedRectangle;
  KDAIPathSector* mSector = nullptr;
  const KDAIAStarPathAreaStorage* mPathAreaStorage = nullptr;
  uint32_t mTileCount = 0;
  KDAITileClass mFlood;       ///< classify mode: the first tile's class
  uint16_t mPathAreaId = 0;   ///< the first tile's path area
  uint16_t mSubSectorId = 0;  ///< taken by MarkFloodedTiles
  int32_t mKind = 0;          ///< the sub-sector's kind
  bool mStarted = false;
  uint8_t mMode = kFollowPathAreas;
};

using KDAIPathSectorSearchMachine = KDAIAStarMachine<KDAIAStarPathSectorStorage, KDAIAStarPathSectorGoal, KDMap>;
