// The world's wind: a few drifting wind cells, each a circular source or
// sink of a potential; the wind of every square grid cell of the map is the
// slope of the summed potential plus a swirl across it, and one global wind
// direction wanders slowly. It draws only from its own generator, seeded
// from the game, so that every machine has the same wind. What of it changes
// as the game runs is saved with the world (RTSWindState); the grids follow
// from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/u/URandom.h"

struct RTSWindSettings {
  uint32_t mCellCount = 6;
  uint32_t mSeed = 1;  ///< the game's seed; 0 is taken as 1
  float mSwirlFactor = 0.5f;
  float mMinDriftSpeed = 0.2f;
  float mMaxDriftSpeed = 0.5f;
  float mMinStrength = -6.0f;
  float mMaxStrength = 6.0f;
  float mMinRadius = 8.0f;
  float mMaxRadius = 20.0f;
};

struct RTSWindCell {
  float mX = 0.0f, mY = 0.0f;
  float mVelocityX = 0.0f, mVelocityY = 0.0f;
  float mStrength = 0.0f;
  float mRadius = 1.0f, mInverseRadius = 1.0f, mRadiusSquared = 1.0f;
  int32_t mFirstCornerX = 0, mLastCornerX = -1, mFirstCornerY = 0, mLastCornerY = -1;
  int32_t mFirstCellX = 0, mLastCellX = -1, mFirstCellY = 0, mLastCellY = -1;
};

/// What of the wind changes as the game runs: its generator, each cell's
/// place, drift, strength and radius, and the global direction. Everything
/// else (ranges, the two grids, the global wind vector) follows from it.
struct RTSWindState {
  struct Cell {
    float mX = 0.0f, mY = 0.0f;
    float mVelocityX = 0.0f, mVelocityY = 0.0f;
    float mStrength = 0.0f;
    float mRadius = 1.0f;
    bool operator==(const Cell&) const = default;
  };
  URandom mRandom;
  float mGlobalDirection = 0.0f;  ///< radians
  std::vector<Cell> mCells;
  bool operator==(const RTSWindState&) const = default;
};

class RTSWindSystem {
 public:
  /// The world passes its map's side for both sizes and a cell size of 4.5.
  static constexpr float kWorldCellSize = 4.5f;

  RTSWindSystem(uint32_t inWidth, uint32_t inHeight, float inCellSize, const RTSWindSettings& inSettings);
  virtual ~RTSWindSystem() = default;

  /// One step of inSeconds game seconds.
  void Update(float inSeconds);
  /// The wind of the grid cell holding the point; (0, 0) outside the grid.
  void GetWindAt(float inX, float inY, float& outX, float& outY) const;

  RTSWindState GetState() const;
  /// Goes on from a state taken by GetState, with the grids and the global
  /// wind vector made from it. A state of another cell count, a value that
  /// is not finite or a radius that is not positive is refused (false) and
  /// the wind stays as it was.
  bool SetState(const RTSWindState& inState);

  const std::vector<RTSWindCell>& GetCells() const { return mCells; }
  uint32_t GetGridWidth() const { return mGridWidth; }
  uint32_t GetGridHeight() const { return mGridHeight; }
  uint32_t GetSeed() const { return mRandom.GetSeed(); }

  /// Unit vector of the global wind: (0, 1, 0) turned by mGlobalDirection.
  float mGlobalWind[3] = {0.0f, 1.0f, 0.0f};
  float mGlobalDirection = 0.0f;  ///< radians

 private:
  void Spawn(RTSWindCell& ioCell);
  void ComputeRanges(RTSWindCell& ioCell) const;
  /// The potential and wind grids from the cells where they stand.
  void ComputeField();
  /// The global wind vector from the global direction.
  void TurnGlobalWind();
  float& Potential(int32_t inX, int32_t inY) { return mPotential[static_cast<size_t>(inY) * mCornersX + inX]; }

  URandom mRandom;
  RTSWindSettings mSettings;
  std::vector<RTSWindCell> mCells;
  std::vector<float> mWind;       ///< two floats per grid cell, rows of x
  std::vector<float> mPotential;  ///< one float per corner, rows of x
  float mCellSize;
  float mInverseCellSize;
  uint32_t mWidth, mHeight;
  uint32_t mGridWidth, mGridHeight;
  uint32_t mCornersX, mCornersY;
};
