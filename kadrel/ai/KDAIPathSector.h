// Path sectors and sub-sectors: the map is cut into equal square sectors,
// and each sector into sub-sectors, the connected tiles of one path area
// inside one sector. Sub-sectors with their neighbour lists are the nodes of
// the coarse route graph; a border link between two neighbours records that
// they touch only at a corner, between the two sub-sectors that flank it.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/u/U2DPoint.h"
#include "engine/u/U2DRectangle.h"
#include "engine/u/U2DSparseArrayPointContainer.h"
#include "kadrel/ai/AStarGraphableObjectBase.h"
#include "kadrel/ai/KDAIPathArea.h"

class KDAIContinent;
class KDAIPathSubSector;
class KDMap;
struct KDAIPassableKinds;

/// The dimensions of the sector grid.
class KDAIPathSectorRegionInformation {
 public:
  virtual ~KDAIPathSectorRegionInformation() = default;
  /// Side and area; sectors per row and column = ceil(tiles per side / side).
  void SetUp(int32_t inTilesPerSide, int32_t inSide);
  void Reset() { *this = KDAIPathSectorRegionInformation{}; }

  int32_t mSide = 0;
  int32_t mArea = 0;
  int32_t mPerRow = 0;
  int32_t mPerColumn = 0;
};

class KDAIPathSector {
 public:
  KDAIPathSector(uint16_t inId, int32_t inGridX, int32_t inGridY, const U2DRectangle& inBounds)
      : mBounds(inBounds), mGridX(inGridX), mGridY(inGridY), mId(inId) {}
  /// Destroys the owned sub-sectors.
  virtual ~KDAIPathSector();
  KDAIPathSector(const KDAIPathSector&) = delete;
  KDAIPathSector& operator=(const KDAIPathSector&) = delete;

  void AddContinent(KDAIContinent* inContinent);
  void AddPathArea(uint16_t inId);
  void RemovePathArea(uint16_t inId);
  /// The listed path area (last to first) whose tiles hold the point.
  KDAIPathArea* FindPathAreaAt(const U2DPoint& inPoint) const;
  /// Takes ownership.
  void AddSubSector(KDAIPathSubSector* inSubSector);
  /// Destroys every owned sub-sector.
  void DeleteSubSectors();

  const std::map<uint16_t, KDAIPathSubSector*>& GetSubSectors() const { return mSubSectors; }
  const std::vector<KDAIContinent*>& GetContinents() const { return mContinents; }
  const std::vector<uint16_t>& GetPathAreaIds() const { return mPathAreaIds; }
  const U2DRectangle& GetBounds() const { return mBounds; }
  int32_t GetGridX() const { return mGridX; }
  int32_t GetGridY() const { return mGridY; }
  uint16_t GetId() const { return mId; }

 private:
  // Derived by the analysis; not saved.
  std::map<uint16_t, KDAIPathSubSector*> mSubSectors;  ///< owned
  std::vector<KDAIContinent*> mContinents;             ///< no duplicates; not owned
  std::vector<uint16_t> mPathAreaIds;                  ///< ascending
  U2DRectangle mBounds;  ///< far edges clamped to the map
  int32_t mGridX;
  int32_t mGridY;
  uint16_t mId;
};

class KDAIPathSubSector : public AStarGraphableObjectBase {
 public:
  using FlankingPair = std::pair<KDAIPathSubSector*, KDAIPathSubSector*>;

  KDAIPathSubSector() = default;
  ~KDAIPathSubSector() override = default;
  KDAIPathSubSector(const KDAIPathSubSector&) = delete;
  KDAIPathSubSector& operator=(const KDAIPathSubSector&) = delete;

  // Neighbours and border links.
  bool IsNeighbour(const KDAIPathSubSector* inOther) const;
  /// Appends when not yet listed.
  void AddNeighbour(KDAIPathSubSector* inOther);
  /// Erases the links keyed by it or naming it, then the neighbour; true
  /// when it was a neighbour.
  bool RemoveNeighbour(const KDAIPathSubSector* inOther);
  /// Takes the other off the neighbour list only, links kept.
  void ForgetNeighbour(const KDAIPathSubSector* inOther) { std::erase(mNeighbours, inOther); }
  bool HasLinksTo(uint16_t inId) const { return mBorderLinks.count(inId) != 0; }
  bool HasBorderLinks() const { return !mBorderLinks.empty(); }
  /// Appends the flanking pairs of the links to the id; always false.
  bool GetLinksTo(uint16_t inId, std::vector<FlankingPair>& outLinks) const;
  void AddLink(uint16_t inId, const FlankingPair& inPair) { mBorderLinks.emplace(inId, inPair); }
  void EraseLinksTo(uint16_t inId) { mBorderLinks.erase(inId); }
  const std::multimap<uint16_t, FlankingPair>& GetBorderLinks() const { return mBorderLinks; }
  /// No link from the other to this one, or one whose flanking kinds the
  /// table allows; true for null, itself and non-neighbours.
  bool IsBorderPassable(const KDAIPathSubSector* inOther, const KDAIPassableKinds& inTable) const;
  /// The route goal's question: the kinds of both flanking sub-sectors of
  /// every link from this one to the other.
  void GetLinkEndKindsTo(const KDAIPathSubSector& inOther, std::vector<int32_t>& outKinds) const;

  // Tiles.
  void SetTiles(const std::vector<U2DPoint>& inPoints);
  void ComputeKeyTile() { mKeyTile = mTiles.ComputeCenterPoint(true); }
  const U2DSparseArrayPointContainer& GetTiles() const { return mTiles; }

  // Graph node.
  const std::vector<KDAIPathSubSector*>& GetGraphNeighbours() const { return mNeighbours; }
  uint16_t GetGraphId() const { return mId; }
  /// The grid column and row of its sector.
  U2DPoint GetGraphPoint() const { return U2DPoint{GetSectorX(), GetSectorY()}; }
  int32_t GetSectorX() const;
  int32_t GetSectorY() const;
  /// Gate sub-sectors: without a standing gate every player passes.
  bool IsGatePassableFor(int32_t inPlayer) const;

  const std::vector<KDAIPathSubSector*>& GetNeighbours() const { return mNeighbours; }
  const U2DPoint& GetKeyTile() const { return mKeyTile; }
  KDAIPathSector* GetSector() const { return mSector; }
  void SetSector(KDAIPathSector* inSector) { mSector = inSector; }
  int32_t GetTileCount() const { return mTileCount; }
  void SetTileCount(int32_t inCount) { mTileCount = inCount; }
  uint16_t GetContinentId() const { return mContinentId; }
  void SetContinentId(uint16_t inId) { mContinentId = inId; }
  uint16_t GetPathAreaId() const { return mPathAreaId; }
  void SetPathAreaId(uint16_t inId) { mPathAreaId = inId; }
  uint16_t GetId() const { return mId; }
  void SetId(uint16_t inId) { mId = inId; }
  int32_t GetKind() const { return mKind; }
  void SetKind(int32_t inKind) { mKind = inKind; }
  int32_t GetOwnerIndex() const { return mOwnerIndex; }
  void SetOwnerIndex(int32_t inOwner) { mOwnerIndex = inOwner; }
  bool HasNoArea() const { return mNoArea; }
  void SetNoArea(bool inNoArea) { mNoArea = inNoArea; }

 private:
  // Derived by the analysis; not saved.
  std::multimap<uint16_t, FlankingPair> mBorderLinks;
  U2DSparseArrayPointContainer mTiles;
  std::vector<KDAIPathSubSector*> mNeighbours;  ///< not owned
  U2DPoint mKeyTile;
  KDAIPathSector* mSector = nullptr;
  int32_t mTileCount = 0;
  uint16_t mContinentId = 0;
  uint16_t mPathAreaId = 0;
  uint16_t mId = 0;
  int32_t mKind = 0;
  int32_t mOwnerIndex = 0;
  bool mNoArea = false;
};
