// The hub of the map analysis: owns the continents, hills, chokepoints and
// rectangle areas with their tables, the per-tile continent grid and the
// region adjacency matrix, runs the continent stage and answers which
// continent, region, hill or area a tile lies in and whether continents are
// linked for a kind of movement. One instance: gContinentManager.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <memory>
#include <vector>

#include "engine/u/U2DPoint.h"
#include "engine/u/U2DRectangle.h"
#include "kadrel/ai/KDAIAnalysisBacklog.h"
#include "kadrel/ai/KDAIAreaPieceFinder.h"
#include "kadrel/ai/KDAIPathSector.h"
#include "kadrel/ai/KDAITileFlood.h"
#include "kadrel/ai/KDAITileObjects.h"

class KDAIArea;
class KDAIChokePoint;
class KDAIContinent;
class KDAIHill;
class KDAIForest;
class KDAIPathArea;
class KDAIRectangleArea;
class KDAITreeQuery;
class KDAIAStarPathAreaStorage;
class RTSTile;
class KDMap;
class KDUnit;
class URandom;
template <class T>
class RTSRegionTable;
class KDComplexUnit;
class KDAIAStarPathSectorStorage;
class KDAIAStarPathSectorGoal;
template <class Storage, class Goal, class Map>
class KDAIAStarMachine;

/// Decides which region ids CollectRegionsAdjacentToBoth keeps.
class KDAIRegionFilter {
 public:
  virtual ~KDAIRegionFilter() = default;
  virtual bool Accept(uint16_t inRegionId) const = 0;
};

/// Movement-flag bits compared by AreContinentsLinked (a class's terrain
/// mask): terrain type 9, water, terrain type 0.
inline constexpr uint32_t kkdaiMoveCliff = 1;
inline constexpr uint32_t kkdaiMoveWater = 2;
inline constexpr uint32_t kkdaiMoveGround = 4;

/// A scenario area the area stage turns into a rectangle area (tile edges,
/// inclusive, and the value the rectangle area keeps).
struct KDAIScenarioRectangle {
  float mLeastX = 0, mLeastY = 0, mGreatestX = 0, mGreatestY = 0;
  int32_t mValue = 0;
  bool mExcluded = false;
};

/// What the area stage reads of the game besides the map.
struct KDAIAreaStageInputs {
  int32_t mMapDimension = 0;  ///< the map's stored dimension; 0: its tiles per side
  int32_t mPlayerCount = 0;   ///< player 0 included
  int32_t mUnitLimit = 0;     ///< the game's total unit limit
  std::vector<KDAIScenarioRectangle> mScenarioAreas;
};

class KDAIContinentManager {
 public:
  KDAIContinentManager();
  virtual ~KDAIContinentManager();
  KDAIContinentManager(const KDAIContinentManager&) = delete;
  KDAIContinentManager& operator=(const KDAIContinentManager&) = delete;

  // The continent stage.
  /// Throws away every result and builds continents, grid, matrix, graph
  /// edges, shore lists and hills. Leaves the analysis-running flag set.
  void AnalyzeContinents(KDMap& inMap);
  void BuildContinents(KDMap& inMap);
  void FindHills(KDMap& inMap);
  /// Gives every land continent (and the water or terrain-9 continents its
  /// chain crosses) link id number inSelector (1 to 3).
  void LinkContinents(uint8_t inSelector);
  /// The chokepoint finder over the analysed map with inPasses − 1 passes.
  void FindChokePoints(KDMap& inMap, int32_t inPasses);
  /// Trees and forests as the chokepoint finder reads them (not owned).
  void SetTreeQuery(const KDAITreeQuery* inQuery) { mTreeQuery = inQuery; }
  /// The units on tiles as the analysis reads them (not owned; null: the
  /// game units).
  void SetTileObjectQuery(const KDAITileObjectQuery* inQuery) { mTileObjects = inQuery; }
  void GetTileObjects(const RTSTile* inTile, std::vector<KDAITileObject>& outObjects) const;
  /// The variety of the first tree on a tile that is not water; 0 for none.
  int32_t GetTreeVarietyOnTile(const RTSTile* inTile) const;

  // The area stage.
  /// Tile weights, path areas and forests, sectors and sub-sectors,
  /// chokepoints, groups, rectangle areas, continent links and fords; frees
  /// the temporary grids and clears the analysis-running flag.
  void AnalyzeAreas(KDMap& inMap, const KDAIAreaStageInputs& inInputs);
  void ComputeTileWeights(const KDMap& inMap, bool inWaterPass);
  void BuildPathAreasAndForests(KDMap& inMap, int32_t inDimension);
  void BuildPathSectors(KDMap& inMap, const KDAIAStarPathAreaStorage& inPathAreas, int32_t inDimension);
  /// Plain or diagonal link of two sub-sectors.
  static void LinkSubSectors(KDAIPathSubSector* inA, KDAIPathSubSector* inB, bool inDiagonal,
                             const KDAIPathSubSector::FlankingPair& inFlanking);
  void NumberPathAreaGroups(KDMap& inMap, int32_t inSelector);
  void FindChokePointsForMap(KDMap& inMap, int32_t inDimension);
  void PruneEdgeChokePoints();
  void BuildScenarioRectangleAreas(const std::vector<KDAIScenarioRectangle>& inAreas);
  void CollectFordTiles(const KDMap& inMap);
  bool IsFordTile(int32_t inX, int32_t inY, const KDMap& inMap) const;
  /// Sector side and short-path threshold for a map dimension.
  static void ChooseSectorSide(int32_t inDimension, int32_t& outSide, int32_t& outShortPathThreshold);
  static int32_t ChokePointPassesFor(int32_t inDimension);

  // Incremental repair.
  /// A unit appeared or vanished: its tiles become dirty when it blocks.
  void MarkUnitTilesChanged(const KDUnit* inUnit);
  void AddDirtyTiles(std::vector<U2DPoint> inTiles);
  /// Repairs one dirty sector; true when none is left.
  bool RepairStep();
  const std::map<uint16_t, std::vector<U2DPoint>>& GetDirtySectors() const { return mDirtySectors; }
  /// What is left to repair, with what the analysis last read on each
  /// changed tile and the path manager's pending repair, for a saved game.
  KDAIAnalysisBacklog GetBacklog() const;
  /// A loaded game's analysis reads the saved objects on the tiles the
  /// saved game had not repaired, as that game's analysis had read them.
  /// Kept until RestoreBacklog or ClearAll.
  void ReadSavedWay(const KDMap& inMap, const KDAISeenTileObjects& inSeen);
  /// After the loaded game's analysis and the path manager's reset: the
  /// saved backlog becomes this analysis's, without the sectors and tiles
  /// the analysed map does not have.
  void RestoreBacklog(const KDAIAnalysisBacklog& inBacklog);
  /// The changed tiles not yet repaired, with what the analysis last read
  /// on each.
  const KDAISeenTileObjects& GetSeenTiles() const { return mSeenTiles; }
  uint16_t NewSubSectorId();
  uint16_t NewPathAreaId();

  // Path areas, sectors, sub-sectors, forests.
  KDAIPathSector* GetPathSectorAtPoint(const U2DPoint& inPoint) const;
  KDAIPathSector* GetPathSectorById(uint16_t inId) const;
  uint16_t GetPathSubSectorIdAtTile(int32_t inX, int32_t inY) const;
  KDAIPathSubSector* GetPathSubSectorAtTile(int32_t inX, int32_t inY) const;
  KDAIPathSubSector* GetPathSubSectorAtPoint(const U2DPoint& inPoint) const;
  uint16_t GetPathSubSectorIdAtPoint(const U2DPoint& inPoint) const;
  KDAIPathSubSector* GetPathSubSectorById(uint16_t inId) const;
  KDAIPathArea* GetPathAreaAtPoint(const U2DPoint& inPoint) const;
  KDAIPathArea* GetPathAreaById(uint16_t inId) const;
  /// Selector 1: water group, 2: land group; 0 otherwise.
  uint16_t GetPathAreaIdAtPoint(const U2DPoint& inPoint, int32_t inSelector) const;
  uint16_t FindPathAreaIdOfTypeNear(const U2DPoint& inPoint, int32_t inKind, int32_t inRadius,
                                    bool inFallBackToOwn) const;
  KDAIForest* GetForestAtPoint(const U2DPoint& inPoint) const;
  KDAIForest* GetForestAtUnit(const KDUnit* inUnit) const;
  KDAIForest* GetForestById(uint16_t inId) const;
  int32_t GetForestCount() const { return static_cast<int32_t>(mForests.size()); }
  /// A tree left the tile: forest, weights and an emptied forest follow.
  void RemoveTreeTile(const U2DPoint& inPoint);
  /// 0 where the analysis wrote none.
  int8_t GetTileWeight(int32_t inX, int32_t inY) const;
  void SetTileWeight(int32_t inX, int32_t inY, int8_t inWeight);
  /// The first blocking, visible, living unit on the tile (a tree only with
  /// resources left), −1 for none.
  int32_t GetBlockingUnitIdAt(const U2DPoint& inPoint) const;
  const std::vector<U2DPoint>& GetFordTiles() const { return mFordTiles; }
  /// Tiles on which no wall piece (class ability 26) may be placed, in the
  /// order they were added. Nothing in the analysis adds any yet: which
  /// tiles belong here is not decided by the map's analysis itself.
  const std::vector<U2DPoint>& GetExcludedTiles() const { return mExcludedTiles; }
  void AddExcludedTile(const U2DPoint& inTile) { mExcludedTiles.push_back(inTile); }
  const std::vector<KDAIPathSector*>& GetPathSectors() const { return mPathSectors; }
  const std::vector<KDAIPathSubSector*>& GetPathSubSectors() const { return mPathSubSectors; }
  const std::vector<KDAIPathArea*>& GetPathAreas() const { return mPathAreas; }
  const std::vector<KDAIForest*>& GetForests() const { return mForests; }
  const KDAIPathSectorRegionInformation& GetSectorInformation() const { return mSectorInformation; }
  int32_t GetShortPathThreshold() const { return mShortPathThreshold; }
  int32_t GetWaterGroupCount() const { return mWaterGroupCount; }
  int32_t GetLandGroupCount() const { return mLandGroupCount; }
  bool HasSubSectorGrid() const { return !mSubSectorGrid.empty(); }
  /// Clears the hub, frees the analysis buffers and the search node pool.
  void ReleaseAnalysisBuffers();
  /// The same without the node pool (the hub's destructor: the pool may be
  /// gone already at exit).
  void ReleaseAnalysisResults();

  /// Ends the analysis (the area stage clears the flag when it finishes).
  void SetAnalysisRunning(bool inRunning) { mAnalysisRunning = inRunning; }

  // Region and continent look-ups.
  /// 0 outside the grid or without a grid.
  uint16_t GetRegionId(int32_t inX, int32_t inY) const;
  uint16_t GetRegionId(const U2DPoint& inPoint) const { return GetRegionId(inPoint.mX, inPoint.mY); }
  /// The region of the unit's tile; 0 outside the grid.
  uint16_t GetUnitRegionId(const KDUnit* inUnit) const;
  KDAIContinent* GetContinentAtTile(int32_t inX, int32_t inY) const;
  KDAIContinent* GetContinentAtPoint(const U2DPoint& inPoint) const { return GetContinentAtTile(inPoint.mX, inPoint.mY); }
  KDAIContinent* GetContinentById(uint16_t inId) const;
  /// Appends the tiles of the continent with the id; nothing for no such entry.
  void AppendContinentTiles(uint16_t inId, std::vector<U2DPoint>& ioTiles) const;
  /// The continent's centre tile; (0, 0) for an empty entry.
  U2DPoint GetContinentCenter(uint16_t inId) const;
  KDAIContinent* GetContinentOfUnit(const KDUnit* inUnit) const;
  KDAIArea* FindArea(int32_t inSerial) const;
  /// Regions adjacent to r, r itself included, from N − 1 down to 1.
  void GetAdjacentRegionIds(uint16_t inRegion, std::vector<uint16_t>& outIds) const;
  void GetAdjacentRegionIdsExcludingSelf(uint16_t inRegion, std::vector<uint16_t>& outIds) const;
  bool AreRegionsAdjacent(uint16_t inA, uint16_t inB) const;
  /// Whether the tile is in region r or one of its 3 × 3 block is.
  bool TileTouchesRegion(int32_t inX, int32_t inY, uint16_t inRegion, bool inStopAtFirst, bool inCollect,
                         std::vector<U2DPoint>* outPoints) const;
  bool AreAllAdjacentRegionsOfKind(uint16_t inRegion, uint8_t inKind) const;
  U2DPoint FindNearestPointOnAdjacentLand(const U2DPoint& inPoint) const;
  void CollectRegionsAdjacentToBoth(uint16_t inA, uint16_t inB, std::vector<uint16_t>& outIds,
                                    const KDAIRegionFilter& inFilter) const;

  // Linking. A unit's movement flags are its class's terrain mask
  // (KDUnitClass::GetTerrainMask), 0 without a class.
  bool AreContinentsLinked(const KDAIContinent* inFirst, const KDAIContinent* inSecond, uint32_t inFlags) const;
  bool AreContinentsLinkedForUnit(const KDUnit* inUnit, const KDAIContinent* inFirst,
                                  const KDAIContinent* inSecond) const;
  /// Same continent, or the class's reach: naval units within their water
  /// group, units that reach every tile anywhere.
  bool IsTileReachableByUnit(const KDUnit* inUnit, int32_t inX, int32_t inY) const;
  bool ArePointsInOneWaterGroup(const std::vector<U2DPoint>& inPoints) const;

  // Areas by point.
  KDAIHill* GetHillAtPoint(const U2DPoint& inPoint) const;
  KDAIChokePoint* GetChokePointAtPoint(const U2DPoint& inPoint) const;
  KDAIRectangleArea* GetRectangleAreaAtPoint(const U2DPoint& inPoint) const;
  void CollectChokePoints(std::vector<KDAIChokePoint*>& outList, uint16_t inContinentId, bool inClearFirst) const;
  void CollectAreasOverlappingRectangle(const U2DRectangle& inRectangle, std::vector<KDAIArea*>& outList) const;
  /// The outline centre of the continent, (0, 0) for none.
  void GetContinentLocation(uint16_t inId, int32_t& outX, int32_t& outY) const;
  void GetContinentPoints(uint16_t inId, std::vector<U2DPoint>& outPoints) const;
  bool IsShorePoint(int32_t inX, int32_t inY) const;

  // Statistics and random choices.
  /// The largest continent of the kind (0 any); the highest id wins ties.
  uint16_t GetLargestContinentId(uint8_t inKind) const;
  /// One draw over the continents of the kind (0: any but map edge) with at
  /// least inMinimumSize tiles, by descending id; null for none.
  KDAIContinent* GetRandomContinent(uint8_t inKind, URandom& ioRandom, uint32_t inMinimumSize) const;
  KDAIArea* GetRandomAreaOfKind(int32_t inKind, URandom& ioRandom, uint16_t inRegion) const;

  // Registration.
  void RegisterArea(KDAIArea* inArea);
  bool UnregisterArea(KDAIArea* inArea);
  void RegisterChokePoint(KDAIChokePoint* inChokePoint);
  void RegisterRectangleArea(KDAIRectangleArea* inArea);
  /// Pre-increment: the first serial is 1.
  int32_t NextAreaSerial() { return ++mAreaSerialCounter; }
  int32_t NextRectangleSerial() { return ++mRectangleSerialCounter; }

  /// Deletes every area and table and zeroes every counter.
  void ClearAll();

  // State read by the other stages and the computer players.
  const KDMap* GetMap() const { return mMap; }
  const RTSRegionTable<KDComplexUnit>* GetUnitRegionTable() const;
  const std::vector<KDAIContinent*>& GetContinents() const { return mContinents; }
  const std::vector<KDAIHill*>& GetHills() const { return mHills; }
  std::vector<KDAIChokePoint*>& GetChokePoints() { return mChokePoints; }
  std::vector<KDAIRectangleArea*>& GetRectangleAreas() { return mRectangleAreas; }
  const std::map<int32_t, KDAIArea*>& GetAreas() const { return mAreas; }
  const std::vector<U2DPoint>& GetShoreTiles() const { return mShoreTiles; }
  const std::vector<U2DPoint>& GetBarrierSideWaterTiles() const { return mBarrierSideWaterTiles; }
  bool HasContinentGrid() const { return !mContinentGrid.empty(); }
  /// Frees the continent grid (small maps answer through the sectors).
  void ReleaseContinentGrid() { mContinentGrid.clear(); mContinentGrid.shrink_to_fit(); }
  std::array<uint16_t, 4>& GetLinkCounters() { return mLinkCounters; }
  int32_t GetRegionCount() const { return mRegionCount; }
  int32_t GetGridWidth() const { return mGridWidth; }
  int32_t GetGridHeight() const { return mGridHeight; }
  int32_t GetWaterTileTotal() const { return mWaterTileTotal; }
  /// The water groups and tile totals an analysis finds, for a map whose
  /// analysis is not run (a scenario set up by hand).
  void SetWaterTotals(int32_t inWaterGroups, int32_t inWaterTiles, int32_t inOtherTiles) {
    mWaterGroupCount = inWaterGroups;
    mWaterTileTotal = inWaterTiles;
    mOtherTileTotal = inOtherTiles;
  }
  int32_t GetOtherTileTotal() const { return mOtherTileTotal; }
  int32_t GetAreaSerialCounter() const { return mAreaSerialCounter; }
  int32_t GetChecksum() const { return mChecksum; }
  int32_t GetAnalysisMode() const { return mAnalysisMode; }
  bool IsAnalysisRunning() const { return mAnalysisRunning; }

 private:
  bool IsInsideGrid(int32_t inX, int32_t inY) const {
    return static_cast<uint32_t>(inX) < static_cast<uint32_t>(mGridWidth) &&
           static_cast<uint32_t>(inY) < static_cast<uint32_t>(mGridHeight);
  }
  template <class Machine>
  void BuildRegionGrid(Machine& inMachine, const KDMap& inMap);
  void LinkAdjacentTiles(uint16_t inId, uint16_t inNeighbourId);
  void ClassifyWaterTile(const KDMap& inMap, int32_t inX, int32_t inY);
  void AddLandShoreNeighbour(const U2DPoint& inNeighbour, const U2DPoint& inWater, std::vector<U2DPoint>& ioShore);
  void MarkCoastalContinents(const KDMap& inMap);
  void RunShorePass();
  void DeleteContinents();
  void DeleteHills();
  void DeletePathAreasAndForests();
  void DeletePathSectors();
  template <class Machine>
  void BuildSubSectorGrid(Machine& inMachine, const KDMap& inMap);
  /// Links the sub-sector at the tile with the one of its neighbour.
  void LinkTileContact(int32_t inX, int32_t inY, int32_t inNx, int32_t inNy);
  /// The same with the sub-sectors at the tile (inA), its neighbour (inB)
  /// and, for a diagonal neighbour, the two tiles beside both (inFirst at
  /// the neighbour's x, inSecond at its y).
  static void LinkContact(KDAIPathSubSector* inA, KDAIPathSubSector* inB, bool inDiagonal, KDAIPathSubSector* inFirst,
                          KDAIPathSubSector* inSecond);
  void DiscardSectorSubSectors(KDAIPathSector* inSector);
  void RelinkSubSectors(const std::vector<KDAIPathSector*>& inSectors, const std::vector<KDAIPathSubSector*>& inNew);
  /// The sub-sector of every tile of the window (x-major), as
  /// GetPathSubSectorAtTile answers.
  void FillSubSectorWindow(const U2DRectangle& inWindow, std::vector<KDAIPathSubSector*>& ioCells) const;
  void RepairPathAreaAt(const U2DPoint& inPoint, std::vector<uint16_t>& ioTouched);
  uint16_t FindNeighbourGroupId(int32_t inSelector, const U2DPoint& inPoint, int32_t inKind) const;
  void DropPathArea(KDAIPathArea* inArea, uint16_t inReplacementId);
  void SplitDisconnectedPathArea(uint16_t inId, std::vector<uint16_t>& ioTouched);
  void RebuildAreaSectorLinks(KDAIPathArea* inArea);
  /// The flood machine of the repair steps, kept for the analysed map.
  KDAIAStarMachine<KDAIAStarPathSectorStorage, KDAIAStarPathSectorGoal, KDMap>& GetRepairMachine();
  // What one repair step changed of a path area, by id.
  void NoteTileLeft(uint16_t inId, const U2DPoint& inTile);
  void NoteTilesJoined(uint16_t inId, const std::vector<U2DPoint>& inTiles);
  void NoteAreaMerged(uint16_t inGone, uint16_t inInto, const std::vector<uint16_t>& inSectorIds);
  void StorePathArea(KDAIPathArea* inArea);

  /// What one repair step changed of a path area: tiles from which floods
  /// reach every piece the area may have fallen into (tiles beside the
  /// tiles it lost, and one tile of every piece it gained), and the sectors
  /// whose listing of it must be checked.
  /// Keeps what the whole analysis or a repair step read on a tile.
  void NoteRead(const RTSTile* inTile, const std::vector<KDAITileObject>& inObjects) const;

  struct RepairTrace {
    std::vector<U2DPoint> mSeeds;
    std::vector<uint16_t> mSectorsToCheck;
    bool mListsNoSectors = false;  ///< split off: its sector list is built from its tiles
  };

  // Derived by the analysis; not saved (the analysis runs again on load).
  std::map<int32_t, KDAIArea*> mAreas;  ///< every registered area by serial; not owning
  // The backlog, saved by the world section: sector id → changed tiles, and
  // what the analysis last read on each changed tile.
  std::map<uint16_t, std::vector<U2DPoint>> mDirtySectors;
  KDAISeenTileObjects mSeenTiles;
  /// What the analysis last read on every tile that held objects (looked
  /// up only, never walked); derived by the reads of the analysis.
  mutable std::unordered_map<const RTSTile*, std::vector<KDAITileObject>> mReadTiles;
  /// A loaded game's saved reads, by tile, while its analysis runs.
  std::map<const RTSTile*, std::vector<KDAITileObject>> mSavedReads;
  bool mRecordingReads = false;  ///< the whole analysis or a repair step is reading
  std::vector<U2DPoint> mShoreTiles;             ///< sorted, no duplicates
  std::vector<U2DPoint> mBarrierSideWaterTiles;  ///< sorted
  std::vector<KDAIContinent*> mContinents;        ///< owned, by id; [0] null
  std::vector<KDAIHill*> mHills;                  ///< owned, by hill id; [0] null
  std::vector<KDAIChokePoint*> mChokePoints;      ///< owned, by chokepoint id; [0] null
  std::vector<KDAIRectangleArea*> mRectangleAreas;  ///< owned, by rectangle id; [0] null
  std::vector<U2DPoint> mFordTiles;               ///< sorted
  std::vector<U2DPoint> mExcludedTiles;           ///< derived: cleared with the analysis
  std::vector<KDAIPathSector*> mPathSectors;      ///< owned, by sector id; [0] null
  std::vector<KDAIPathSubSector*> mPathSubSectors;  ///< by id; the sectors own them
  std::vector<KDAIForest*> mForests;              ///< owned, by forest id; [0] null
  std::vector<KDAIPathArea*> mPathAreas;          ///< owned, by path-area id; [0] null
  std::vector<uint16_t> mFreeSubSectorIds;        ///< reused last in, first out
  std::vector<uint16_t> mFreePathAreaIds;
  KDAIPathSectorRegionInformation mSectorInformation;
  std::vector<int32_t> mWeightGrid;      ///< area stage only; x × width + y
  std::vector<uint16_t> mSubSectorGrid;  ///< area stage only; x × width + y
  std::vector<int32_t> mTreeCounts;      ///< trees per tile, x × side + y; the land weight pass's buffer
  std::vector<KDAIPathArea*> mPathAreaTable;  ///< area stage only: the path area of every tile, x × side + y
  mutable std::vector<KDAITileObject> mObjectBuffer;  ///< GetTreeVarietyOnTile's
  /// The signed weight of every tile of the analysed map, x × side + y.
  /// Kept across analyses of one map (a tile whose new weight is 0 keeps
  /// the old one); reset for another map.
  std::vector<int8_t> mTileWeights;
  const KDMap* mTileWeightMap = nullptr;
  int32_t mTileWeightSide = 0;
  int32_t mShortPathThreshold = 0;
  int32_t mLandGroupCount = 0;
  int32_t mWaterGroupCount = 0;
  uint16_t mNextPathAreaId = 0;
  uint16_t mNextSubSectorId = 0;
  const KDAITileObjectQuery* mTileObjects = nullptr;
  KDAIUnitTileObjects mUnitTileObjects;
  std::vector<uint16_t> mContinentGrid;  ///< continent id per tile, x × width + y; empty: none
  std::vector<uint8_t> mAdjacency;       ///< N × N; [a × N + b] = 1 when regions a and b touch
  std::array<uint16_t, 4> mLinkCounters{};
  int32_t mAnalysisMode = 0;
  int32_t mAreaSerialCounter = 0;
  int32_t mRectangleSerialCounter = 0;
  int32_t mChecksum = 0;  ///< always 0: the analysis is rebuilt, never drifts
  int32_t mWaterTileTotal = 0;
  int32_t mOtherTileTotal = 0;
  int32_t mRegionCount = 0;  ///< N: one more than the highest continent id
  int32_t mGridWidth = 0;
  int32_t mGridHeight = 0;
  bool mAnalysisRunning = false;
  // The map of the last analysis and the tree answers; not owned.
  KDMap* mMap = nullptr;
  const KDAITreeQuery* mTreeQuery = nullptr;
  // The repair's working state, kept between steps so that no step
  // allocates map-sized buffers.
  std::unique_ptr<KDAIAStarMachine<KDAIAStarPathSectorStorage, KDAIAStarPathSectorGoal, KDMap>> mRepairMachine;
  const KDMap* mRepairMachineMap = nullptr;
  std::map<uint16_t, RepairTrace> mRepairTraces;
  KDAIAreaPieceFinder mPieceFinder;
  KDAITileFlood mTileFlood;  ///< the area stage's floods
};

extern KDAIContinentManager gContinentManager;
