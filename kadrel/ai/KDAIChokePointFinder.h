// The chokepoint finder: obstacles (other continents, forests, trees, tiles
// missing from the map) spread their owners over the open ground in a few
// diffusion passes; where two different owners meet the tile is marked, and
// the marked tiles are flooded into chokepoints that the hub registers.
#pragma once

#include <cstdint>
#include <vector>

class KDAIArea;
class KDMap;
class RTSTile;

/// What the finder needs to know of trees and forests; the forest analysis
/// answers it.
class KDAITreeQuery {
 public:
  virtual ~KDAITreeQuery() = default;
  /// The variety (1 to 3) of the tree standing on the tile, 0 for none.
  virtual int32_t GetTreeVarietyOnTile(const RTSTile* inTile) const = 0;
  /// The forest containing the tile, null for none.
  virtual const KDAIArea* GetForestAtPoint(int32_t inX, int32_t inY) const = 0;
};

class KDAIChokePointFinder {
 public:
  /// The block-grid value of a blocking tile.
  static constexpr int32_t kBlocked = 54;
  /// Forests of at most this many tiles block without an owner.
  static constexpr uint32_t kSmallForestTiles = 6;

  explicit KDAIChokePointFinder(const KDAITreeQuery* inTrees) : mTrees(inTrees) {}

  /// The whole finder over the map with n − 1 diffusion passes; the
  /// chokepoints go to gContinentManager. The grids are released after.
  void FindChokePoints(KDMap& inMap, int32_t inPasses);

  /// Whether the tile blocks, and the serial of the area owning it (0 none,
  /// −1 for a tile missing from the map).
  bool IsBlockingTile(const RTSTile* inTile, int32_t inX, int32_t inY, int32_t& outOwner) const;
  /// Builds the block and owner grids when there is no block grid yet, then
  /// copies the block grid into outCopy.
  void BuildBlockGrid(const KDMap& inMap, std::vector<int32_t>& outCopy);
  /// One pass: every interior open cell takes the mean of its 3 × 3 block of
  /// the previous pass, inherits an owner, and is marked where owners meet.
  void DiffusionPass(const std::vector<int32_t>& inPrevious, std::vector<int32_t>& ioCurrent, int32_t inWidth,
                     int32_t inHeight, bool inFirstPass);
  /// Floods the marked open tiles into chokepoints and registers them.
  void BuildChokePointsFromMarks(KDMap& inMap);

  /// Makes the three grids for a square of inSize tiles: block grid absent,
  /// owner and mark grids zero.
  void PrepareGrids(int32_t inSize);
  void ReleaseGrids();

  int32_t GetGridWidth() const { return mGridWidth; }
  int32_t GetGridHeight() const { return mGridHeight; }
  bool HasBlockGrid() const { return !mBlockGrid.empty(); }
  int32_t GetBlock(uint32_t inCell) const { return inCell < mBlockGrid.size() ? mBlockGrid[inCell] : 0; }
  int32_t GetOwner(uint32_t inCell) const { return inCell < mOwnerGrid.size() ? mOwnerGrid[inCell] : 0; }
  uint8_t GetMark(uint32_t inCell) const { return inCell < mMarkGrid.size() ? mMarkGrid[inCell] : 0; }
  std::vector<int32_t>& GetOwnerGrid() { return mOwnerGrid; }
  std::vector<uint8_t>& GetMarkGrid() { return mMarkGrid; }

 private:
  const KDAITreeQuery* mTrees;
  // Temporary: live for one FindChokePoints; index x × size + y.
  std::vector<int32_t> mBlockGrid;  ///< 54 on a blocking tile, 0 elsewhere
  std::vector<int32_t> mOwnerGrid;  ///< serial of the nearest obstacle's area
  std::vector<uint8_t> mMarkGrid;   ///< 1 where two owners met
  int32_t mSize = 0;
  int32_t mGridWidth = 0;
  int32_t mGridHeight = 0;
};
