// Scatters a number of tiles over a tile grid in a few compact clumps: a
// clump is seeded, grows tile by tile from its frontier until it holds its
// share, and the next clump's seed is placed a clump's radius away in a
// roughly continued direction. The in-game variant lays out a new forest
// inside an area and keeps the list of tiles it chose. Simulation thread;
// every draw comes from the context's generators, so a layout depends on
// their seeds alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/u/U2DPoint.h"

struct KDMapGenerationContext;

class KDClumps {
 public:
  /// inOccupied is a grid of the context's shape (x × stride + y) that the
  /// clumps mark with 1; inRadii holds one radius per clump.
  KDClumps(KDMapGenerationContext& inContext, std::vector<uint8_t>& inOccupied, float inSpread, int32_t inClumpCount,
           int32_t inTilesPerClump, const std::vector<int32_t>& inRadii);
  virtual ~KDClumps() = default;
  KDClumps(const KDClumps&) = delete;
  KDClumps& operator=(const KDClumps&) = delete;

  /// Every clump wants its share; the first is seeded at the point, and a
  /// free direction is chosen around it. False when none was found.
  virtual bool Begin(float inX, float inY);
  virtual bool IsUsable(int32_t inX, int32_t inY) const { return IsFreeTile(inX, inY); }
  virtual uint32_t GetFrontierSize() const { return static_cast<uint32_t>(mFrontier.size()); }
  /// The current clump's seed, on the tile under the point; false when
  /// that tile cannot be used.
  virtual bool SeedClump(float inX, float inY);
  virtual bool IsMarkedTile(int32_t inX, int32_t inY) const;
  virtual bool IsFreeTile(int32_t inX, int32_t inY) const;
  /// Inside the grid (no coordinate below 0) and allowed.
  virtual bool IsInGrid(int32_t inX, int32_t inY) const;
  virtual bool PlaceNextSeed();
  virtual void MarkTile(int32_t inX, int32_t inY, bool inOccupy);
  /// The current clump keeps what it holds; the rest becomes a new clump
  /// at the end of the list.
  virtual void SplitClump();

  /// One growth step; false once every clump is done.
  bool Step();
  int32_t GetPlacedTotal() const;

  int32_t GetClumpCount() const { return mClumpCount; }
  int32_t GetCurrentClump() const { return mCurrentClump; }
  const std::vector<int32_t>& GetTargets() const { return mTargets; }
  const std::vector<int32_t>& GetPlaced() const { return mPlaced; }
  const std::vector<U2DPoint>& GetFrontier() const { return mFrontier; }
  const std::vector<U2DPoint>& GetPlacedPoints() const { return mPlacedPoints; }

  /// The running angle value: a fixed step taken 300 times from a start,
  /// then a fresh step and start.
  float DrawAngleValue();

 protected:
  struct KDFloatPoint {
    float mX = 0.0f;
    float mY = 0.0f;
  };

  bool HasFreeNeighbour(int32_t inX, int32_t inY) const;
  /// A direction from the current seed whose tile a clump's radius and one
  /// away is usable and has a free neighbour.
  bool ChooseFreeDirection();
  bool GrowOneTile();
  void FinishAll() { mCurrentClump = mClumpCount; }
  std::size_t GridIndex(int32_t inX, int32_t inY) const;

  KDMapGenerationContext& mContext;
  float mDirectionX = 1.0f;
  float mDirectionY = 0.0f;
  std::vector<KDFloatPoint> mSeeds;
  std::vector<U2DPoint> mPlacedPoints;
  std::vector<int32_t> mTargets;
  std::vector<int32_t> mPlaced;
  std::vector<U2DPoint> mFrontier;
  std::vector<uint8_t>& mOccupiedGrid;
  std::vector<int32_t> mClumpRadii;
  float mSpread = 0.0f;
  int32_t mMaxX = 0;
  int32_t mMaxY = 0;
  int32_t mGridSize = 0;
  int32_t mCurrentClump = 0;
  int32_t mTilesPerClump = 0;
  int32_t mClumpCount = 0;
  int32_t mTotalWanted = 0;
  uint8_t mStarted = 0;
  // The angle draws.
  float mAngleValue = 0.0f;
  float mAngleStep = 0.0f;
  int32_t mAngleDraws = 0;
};

/// The forest layout of a growing forest: the area's own width and height
/// bound it, and every tile it marks is kept for planting.
class KDInGameTreeClumps : public KDClumps {
 public:
  KDInGameTreeClumps(KDMapGenerationContext& inContext, std::vector<uint8_t>& inOccupied, float inSpread,
                     int32_t inClumpCount, int32_t inTilesPerClump, int32_t inWidth, int32_t inHeight,
                     const std::vector<int32_t>& inRadii);

  bool IsUsable(int32_t inX, int32_t inY) const override;
  bool IsInGrid(int32_t inX, int32_t inY) const override;
  void MarkTile(int32_t inX, int32_t inY, bool inOccupy) override;

  const std::vector<U2DPoint>& GetPlantedTiles() const { return mPlantedTiles; }

 private:
  std::vector<U2DPoint> mPlantedTiles;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
};
