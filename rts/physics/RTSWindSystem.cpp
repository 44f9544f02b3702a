// The wind field: drifting potential cells, the slope of their sum with a
// swirl, and the global direction.
#include "rts/physics/RTSWindSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/um/UMFastMath.h"

namespace {

// Each Update moves the wind cells, respawns those that have drifted off the map, rebuilds both
// grids from scratch and then turns the global direction. The cells add cones of potential at the
// grid's corners, and the wind of a grid cell comes from its four corners, so the potential must
// be complete before any wind is computed. GetWindAt only looks up the result; the grids are zero
// after construction until the first Update or SetState. The order of random draws is part of the
// result: changing it gives another wind from the same seed.
constexpr float kTwoPi = 6.28318530718f;
/// How fast the global direction may wander, radians per second.
constexpr float kGlobalWander = 5.0f;

uint32_t CellsPerSide(uint32_t inSize, float inCellSize) {
  return static_cast<uint32_t>(std::ceil(std::fabs(static_cast<float>(inSize) / inCellSize)));
}

}  // namespace

// The initialisers rely on the order of declaration in the class: mCellSize, with its fallback for
// sizes that are not positive, must be set before its inverse and the grid sizes. Each side has
// one corner more than it has cells, so that the last cell can still read the corner at i + 1.
RTSWindSystem::RTSWindSystem(uint32_t inWidth, uint32_t inHeight, float inCellSize, const RTSWindSettings& inSettings)
    : mRandom(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, inSettings.mSeed == 0 ? 1u : inSettings.mSeed),
      mSettings(inSettings),
      mCellSize(inCellSize > 0.0f ? inCellSize : kWorldCellSize),
      mInverseCellSize(1.0f / mCellSize),
      mWidth(inWidth),
      mHeight(inHeight),
      mGridWidth(CellsPerSide(inWidth, mCellSize)),
      mGridHeight(CellsPerSide(inHeight, mCellSize)),
      mCornersX(mGridWidth + 1),
      mCornersY(mGridHeight + 1) {
  mCells.resize(mSettings.mCellCount);
  mWind.assign(static_cast<size_t>(mGridWidth) * mGridHeight * 2, 0.0f);
  mPotential.assign(static_cast<size_t>(mCornersX) * mCornersY, 0.0f);
  for (RTSWindCell& theCell : mCells) Spawn(theCell);
}

// Takes six draws in a fixed order: x, y, speed, yaw, strength, radius. Update respawns through
// here too, so the number of cells that left decides how far the generator has moved on.
void RTSWindSystem::Spawn(RTSWindCell& ioCell) {
  const auto Between = [this](float inLow, float inHigh) { return inLow + mRandom.Generate() * (inHigh - inLow); };
  ioCell.mX = mRandom.Generate() * static_cast<float>(mWidth);
  ioCell.mY = mRandom.Generate() * static_cast<float>(mHeight);
  const float theSpeed = Between(mSettings.mMinDriftSpeed, mSettings.mMaxDriftSpeed);
  const float theYaw = mRandom.Generate() * kTwoPi;
  // (0, speed) turned by the yaw.
  ioCell.mVelocityX = -theSpeed * UMFastSinFullFunction(theYaw);
  ioCell.mVelocityY = theSpeed * UMFastCosFullFunction(theYaw);
  ioCell.mStrength = Between(mSettings.mMinStrength, mSettings.mMaxStrength);
  ioCell.mRadius = Between(mSettings.mMinRadius, mSettings.mMaxRadius);
  // Keeps the inverse below finite when the settings yield a radius of 0 or less.
  if (ioCell.mRadius <= 0.0f) ioCell.mRadius = 1.0f;
  ioCell.mInverseRadius = 1.0f / ioCell.mRadius;
  ioCell.mRadiusSquared = ioCell.mRadius * ioCell.mRadius;
  ComputeRanges(ioCell);
}

void RTSWindSystem::ComputeRanges(RTSWindCell& ioCell) const {
  const auto Clamp = [](float inValue, int32_t inHigh) {
    // Clamped while still a float, because converting a float beyond the range of int32_t is
    // undefined.
    return static_cast<int32_t>(std::clamp(inValue, 0.0f, static_cast<float>(inHigh)));
  };
  const int32_t theCornerX = static_cast<int32_t>(mGridWidth);
  const int32_t theCornerY = static_cast<int32_t>(mGridHeight);
  ioCell.mFirstCornerX = Clamp(std::ceil((ioCell.mX - ioCell.mRadius) * mInverseCellSize), theCornerX);
  ioCell.mLastCornerX = Clamp(std::trunc((ioCell.mX + ioCell.mRadius) * mInverseCellSize), theCornerX);
  ioCell.mFirstCornerY = Clamp(std::ceil((ioCell.mY - ioCell.mRadius) * mInverseCellSize), theCornerY);
  ioCell.mLastCornerY = Clamp(std::trunc((ioCell.mY + ioCell.mRadius) * mInverseCellSize), theCornerY);
  ioCell.mFirstCellX = std::clamp(ioCell.mFirstCornerX - 1, 0, theCornerX - 1);
  ioCell.mLastCellX = std::clamp(ioCell.mLastCornerX + 1, 0, theCornerX - 1);
  ioCell.mFirstCellY = std::clamp(ioCell.mFirstCornerY - 1, 0, theCornerY - 1);
  ioCell.mLastCellY = std::clamp(ioCell.mLastCornerY + 1, 0, theCornerY - 1);
}

void RTSWindSystem::Update(float inSeconds) {
  const auto theWidth = static_cast<float>(mWidth);
  const auto theHeight = static_cast<float>(mHeight);
  for (RTSWindCell& theCell : mCells) {
    theCell.mX += inSeconds * theCell.mVelocityX;
    theCell.mY += inSeconds * theCell.mVelocityY;
    // A cell is replaced once its centre is half a radius outside the map: with radius 8 and width
    // 100, at x 104 or more, or at -4 or less.
    const float theHalf = theCell.mRadius * 0.5f;
    if (theCell.mX - theHalf >= theWidth || theCell.mX + theHalf <= 0.0f || theCell.mY - theHalf >= theHeight ||
        theCell.mY + theHalf <= 0.0f) {
      Spawn(theCell);
    } else {
      ComputeRanges(theCell);
    }
  }
  ComputeField();
  // A draw of 0.5 keeps the direction; a draw of 0.75 over 0.1 s turns it by 0.5 * 5 * 0.1 = 0.25
  // radians.
  mGlobalDirection += inSeconds * (2.0f * mRandom.Generate() - 1.0f) * kGlobalWander;
  TurnGlobalWind();
}

void RTSWindSystem::ComputeField() {
  std::fill(mPotential.begin(), mPotential.end(), 0.0f);
  // The wind needs clearing too: the second pass writes only grid cells in reach of a wind cell,
  // and the others would keep their old wind.
  std::fill(mWind.begin(), mWind.end(), 0.0f);
  if (mGridWidth > 0 && mGridHeight > 0) {
    for (const RTSWindCell& theCell : mCells) {
      for (int32_t j = theCell.mFirstCornerY; j <= theCell.mLastCornerY; ++j) {
        for (int32_t i = theCell.mFirstCornerX; i <= theCell.mLastCornerX; ++i) {
          const float dx = static_cast<float>(i) * mCellSize - theCell.mX;
          const float dy = static_cast<float>(j) * mCellSize - theCell.mY;
          const float d = std::sqrt(dx * dx + dy * dy);
          // Full strength at the centre, falling linearly to 0 at the radius: strength 6 and
          // radius 8 give 3 at distance 4.
          if (d < theCell.mRadius) Potential(i, j) += (1.0f - d * theCell.mInverseRadius) * theCell.mStrength;
        }
      }
    }
    const float theHalfInverse = 0.5f * mInverseCellSize;
    // Assigns rather than adds, because the potential already holds the sum over the wind cells; a
    // grid cell in reach of two is computed twice with the same result.
    for (const RTSWindCell& theCell : mCells) {
      for (int32_t j = theCell.mFirstCellY; j <= theCell.mLastCellY; ++j) {
        for (int32_t i = theCell.mFirstCellX; i <= theCell.mLastCellX; ++i) {
          const float p00 = Potential(i, j), p10 = Potential(i + 1, j);
          const float p01 = Potential(i, j + 1), p11 = Potential(i + 1, j + 1);
          // The fall of the potential along x and y, each averaged over two opposite edges, so
          // wind blows from high to low. With 9 at both left corners, 0 at both right ones and
          // cells of 4.5, a is 2 and b is 0; a swirl factor of 0.5 then gives the wind (2, -1).
          const float a = ((p01 - p11) + (p00 - p10)) * theHalfInverse;
          const float b = ((p10 - p11) + (p00 - p01)) * theHalfInverse;
          float* theWind = &mWind[(static_cast<size_t>(j) * mGridWidth + i) * 2];
          theWind[0] = a + b * mSettings.mSwirlFactor;
          theWind[1] = b - a * mSettings.mSwirlFactor;
        }
      }
    }
  }
}

void RTSWindSystem::TurnGlobalWind() {
  mGlobalWind[0] = -UMFastSinFullFunction(mGlobalDirection);
  mGlobalWind[1] = UMFastCosFullFunction(mGlobalDirection);
  mGlobalWind[2] = 0.0f;
}

RTSWindState RTSWindSystem::GetState() const {
  RTSWindState theState;
  theState.mRandom = mRandom;
  theState.mGlobalDirection = mGlobalDirection;
  theState.mCells.reserve(mCells.size());
  for (const RTSWindCell& theCell : mCells) {
    theState.mCells.push_back(
        {theCell.mX, theCell.mY, theCell.mVelocityX, theCell.mVelocityY, theCell.mStrength, theCell.mRadius});
  }
  return theState;
}

bool RTSWindSystem::SetState(const RTSWindState& inState) {
  if (inState.mCells.size() != mCells.size() || !std::isfinite(inState.mGlobalDirection)) return false;
  // The whole state is checked before the first assignment; merging this loop with the one below
  // could leave a refused state half applied.
  for (const RTSWindState::Cell& theCell : inState.mCells) {
    for (const float theValue :
         {theCell.mX, theCell.mY, theCell.mVelocityX, theCell.mVelocityY, theCell.mStrength, theCell.mRadius}) {
      if (!std::isfinite(theValue)) return false;
    }
    if (!(theCell.mRadius > 0.0f)) return false;
  }
  mRandom = inState.mRandom;
  mGlobalDirection = inState.mGlobalDirection;
  for (size_t i = 0; i < mCells.size(); ++i) {
    const RTSWindState::Cell& theSaved = inState.mCells[i];
    RTSWindCell& theCell = mCells[i];
    theCell.mX = theSaved.mX;
    theCell.mY = theSaved.mY;
    theCell.mVelocityX = theSaved.mVelocityX;
    theCell.mVelocityY = theSaved.mVelocityY;
    theCell.mStrength = theSaved.mStrength;
    theCell.mRadius = theSaved.mRadius;
    theCell.mInverseRadius = 1.0f / theCell.mRadius;
    theCell.mRadiusSquared = theCell.mRadius * theCell.mRadius;
    ComputeRanges(theCell);
  }
  ComputeField();
  TurnGlobalWind();
  return true;
}

void RTSWindSystem::GetWindAt(float inX, float inY, float& outX, float& outY) const {
  outX = outY = 0.0f;
  // Floor, not truncation: x -1 must become cell -1 and be refused, where truncation would give
  // cell 0.
  const float theX = std::floor(inX * mInverseCellSize);
  const float theY = std::floor(inY * mInverseCellSize);
  // Written as a negation so that a NaN coordinate, which fails every comparison, also returns (0,
  // 0).
  if (!(theX >= 0.0f && theY >= 0.0f && theX < static_cast<float>(mGridWidth) &&
        theY < static_cast<float>(mGridHeight))) {
    return;
  }
  const size_t theIndex = (static_cast<size_t>(theY) * mGridWidth + static_cast<size_t>(theX)) * 2;
  outX = mWind[theIndex];
  outY = mWind[theIndex + 1];
}
