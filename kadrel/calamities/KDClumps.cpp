// The clump layout: seeding, frontier growth, the next seed and splits.
#include "kadrel/calamities/KDClumps.h"

#include <algorithm>
#include <cmath>

#include "engine/um/UMFastMath.h"
#include "kadrel/map/KDMapGenerationContext.h"

namespace {

// Spreads tiles over an occupancy grid as a small state machine that the caller advances. Begin
// sets up the per-clump lists, and each later Step does one thing for the current clump: seeds it,
// grows it, splits it or moves on to the next seed. Every tile goes through MarkTile, which keeps
// the shared grid, the clump's count and the frontier in agreement. The grid tests are virtual, so
// the in-game variant changes the bounds for all of these steps by overriding them. Random draws
// are consumed in a fixed order, so reordering them changes the layout.
constexpr double kClumpPi = 3.14159265358979323846;
/// Angle draws in a row before a fresh start and step.
constexpr int32_t kClumpAngleRun = 300;

// Halves round up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int32_t ClumpRound(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }

/// (x, y+1), (x+1, y), (x, y-1), (x-1, y): the growth directions 0 to 3.
constexpr int32_t kClumpGrowX[4] = {0, 1, 0, -1};
// Paired by index with the x offsets above; GrowOneTile and MarkTile both index the two tables
// with one direction number.
constexpr int32_t kClumpGrowY[4] = {1, 0, -1, 0};

}  // namespace

KDClumps::KDClumps(KDMapGenerationContext& inContext, std::vector<uint8_t>& inOccupied, float inSpread,
                   int32_t inClumpCount, int32_t inTilesPerClump, const std::vector<int32_t>& inRadii)
    : mContext(inContext),
      mOccupiedGrid(inOccupied),
      mClumpRadii(inRadii),
      mSpread(inSpread),
      mMaxX(inContext.mMaxX),
      mMaxY(inContext.mMaxY),
      mGridSize(inContext.mGridSize),
      mTilesPerClump(std::max(inTilesPerClump, 0)),
      mClumpCount(std::max(inClumpCount, 0)) {
  // Padded with 0 or cut to the clump count, so that indexing by clump stays in range even when
  // the caller's list is shorter.
  mClumpRadii.resize(static_cast<size_t>(mClumpCount), 0);
  mTotalWanted = mTilesPerClump * mContext.mAttempts;
  mAngleValue = mContext.NextSeriesValue();
  mAngleStep = mContext.NextSeriesValue();
}

// The value is not wrapped, since its users feed it to sine and cosine. Calls 1 to 300 each add
// the step; call 301 draws a new step, then a new start, and returns that start without a step
// added.
float KDClumps::DrawAngleValue() {
  if (mAngleDraws >= kClumpAngleRun) {
    mAngleDraws = 0;
    mAngleStep = mContext.mRandom.Generate();
    mAngleValue = mContext.mRandom.Generate();
    return mAngleValue;
  }
  ++mAngleDraws;
  mAngleValue += mAngleStep;
  return mAngleValue;
}

// Column by column: with a stride of 100, tile (2, 5) is at 205. Coordinates must be checked for
// negatives first, as the casts would turn them into huge indices.
std::size_t KDClumps::GridIndex(int32_t inX, int32_t inY) const {
  return static_cast<size_t>(inX) * static_cast<size_t>(mContext.mStride) + static_cast<size_t>(inY);
}

bool KDClumps::IsInGrid(int32_t inX, int32_t inY) const {
  // Coordinates below 0 are outside too: a neighbour of column 0 or a walk
  // past the first row never reads before the grid.
  if (inX < 0 || inY < 0 || inX >= mGridSize || inY >= mGridSize || inY >= mContext.mStride) return false;
  // The stride test above keeps a large y from running into the next column; this one guards
  // against a mask shorter than the grid.
  const size_t theIndex = GridIndex(inX, inY);
  return theIndex < mContext.mAllowed.size() && mContext.mAllowed[theIndex] != 0;
}

bool KDClumps::IsMarkedTile(int32_t inX, int32_t inY) const {
  if (!IsInGrid(inX, inY)) return false;
  const size_t theIndex = GridIndex(inX, inY);
  return theIndex < mOccupiedGrid.size() && mOccupiedGrid[theIndex] != 0;
}

// Not the opposite of IsMarkedTile: outside the grid or on a tile that is not allowed, both are
// false.
bool KDClumps::IsFreeTile(int32_t inX, int32_t inY) const {
  if (!IsInGrid(inX, inY)) return false;
  const size_t theIndex = GridIndex(inX, inY);
  return theIndex < mOccupiedGrid.size() && mOccupiedGrid[theIndex] == 0;
}

bool KDClumps::HasFreeNeighbour(int32_t inX, int32_t inY) const {
  return IsFreeTile(inX, inY + 1) || IsFreeTile(inX, inY - 1) || IsFreeTile(inX + 1, inY) || IsFreeTile(inX - 1, inY);
}

bool KDClumps::Begin(float inX, float inY) {
  mTargets.assign(static_cast<size_t>(mClumpCount), mTilesPerClump);
  mPlaced.assign(static_cast<size_t>(mClumpCount), 0);
  mSeeds.assign(static_cast<size_t>(mClumpCount), KDFloatPoint{});
  mCurrentClump = 0;
  mStarted = 1;
  if (mClumpCount == 0) return false;
  // Only noted here; the tile itself is marked by the first Step, through SeedClump.
  mSeeds[0] = KDFloatPoint{inX, inY};
  return ChooseFreeDirection();
}

bool KDClumps::ChooseFreeDirection() {
  if (mCurrentClump >= mClumpCount) return false;
  const KDFloatPoint theSeed = mSeeds[static_cast<size_t>(mCurrentClump)];
  const auto theRadius = static_cast<float>(mClumpRadii[static_cast<size_t>(mCurrentClump)] + 1);
  for (int32_t i = 0; i < mContext.mTries; ++i) {
    // A draw of 0.75 gives half pi: from a seed at (10, 10) with a clump radius of 3, the tile
    // tested is (10, 14).
    const double theAngle = 2.0 * kClumpPi * static_cast<double>(DrawAngleValue()) - kClumpPi;
    const auto theDx = static_cast<float>(theRadius * UMCosDouble(theAngle));
    const auto theDy = static_cast<float>(theRadius * UMSinDouble(theAngle));
    const int32_t theX = ClumpRound(theSeed.mX + theDx);
    const int32_t theY = ClumpRound(theSeed.mY + theDy);
    if (!IsUsable(theX, theY) || !HasFreeNeighbour(theX, theY)) continue;
    const float theLength = std::sqrt(theDx * theDx + theDy * theDy);
    if (theLength > 0.0f) {
      mDirectionX = theDx / theLength;
      mDirectionY = theDy / theLength;
    }
    return true;
  }
  // The previous direction stays in force when no try succeeds.
  return false;
}

bool KDClumps::SeedClump(float inX, float inY) {
  const int32_t theX = ClumpRound(inX);
  const int32_t theY = ClumpRound(inY);
  if (mCurrentClump >= mClumpCount || !IsUsable(theX, theY)) return false;
  // The seed keeps its unrounded point, from which later distances are measured; only the marked
  // tile is rounded.
  mSeeds[static_cast<size_t>(mCurrentClump)] = KDFloatPoint{inX, inY};
  MarkTile(theX, theY, true);
  return true;
}

// The grid is written before the neighbour tests, because the tiles around must already see this
// one as taken. With inOccupy false the tile is still recorded and counted, but the grid is left
// alone.
void KDClumps::MarkTile(int32_t inX, int32_t inY, bool inOccupy) {
  if (inOccupy && inX >= 0 && inY >= 0) {
    const size_t theIndex = GridIndex(inX, inY);
    if (inY < mContext.mStride && theIndex < mOccupiedGrid.size()) mOccupiedGrid[theIndex] = 1;
  }
  mPlacedPoints.push_back(U2DPoint{inX, inY});
  if (mCurrentClump < mClumpCount) ++mPlaced[static_cast<size_t>(mCurrentClump)];
  if (HasFreeNeighbour(inX, inY)) mFrontier.push_back(U2DPoint{inX, inY});
  for (const int32_t d : {0, 2, 1, 3}) {
    const int32_t theX = inX + kClumpGrowX[d];
    const int32_t theY = inY + kClumpGrowY[d];
    // A marked neighbour that has just lost its last free side can no longer grow, so it leaves
    // the frontier. It may be missing from the list, as the grid can hold marks that did not come
    // from here.
    if (!IsMarkedTile(theX, theY) || HasFreeNeighbour(theX, theY)) continue;
    const auto theIt = std::find_if(mFrontier.begin(), mFrontier.end(),
                                    [&](const U2DPoint& inP) { return inP.mX == theX && inP.mY == theY; });
    if (theIt != mFrontier.end()) mFrontier.erase(theIt);
  }
}

// With a target of 20 and 12 placed, the new clump wants 8 and this one's target drops to 12, so
// the next Step finds it full and moves on. The sum of the targets is unchanged. The four lists
// must grow together with the count, and the remainder must be taken before the old target is
// overwritten.
void KDClumps::SplitClump() {
  if (mCurrentClump >= mClumpCount) return;
  const auto c = static_cast<size_t>(mCurrentClump);
  mTargets.push_back(mTargets[c] - mPlaced[c]);
  mPlaced.push_back(0);
  mSeeds.push_back(KDFloatPoint{});
  mClumpRadii.push_back(mClumpRadii[c]);
  ++mClumpCount;
  mTargets[c] = mPlaced[c];
}

// Turns the last direction by a random angle scaled by the spread, goes one radius from the
// current seed and walks on until a usable tile turns up. It only stores the seed and direction;
// Step makes the next clump current.
bool KDClumps::PlaceNextSeed() {
  if (mCurrentClump + 1 >= mClumpCount || mContext.mTries <= 1) return false;
  const auto c = static_cast<size_t>(mCurrentClump);
  const auto theRadius = static_cast<float>(mClumpRadii[c]);
  const float theBaseX = mDirectionX * theRadius;
  const float theBaseY = mDirectionY * theRadius;
  const KDFloatPoint theSeed = mSeeds[c];
  for (int32_t i = 0; i < mContext.mTries; ++i) {
    const double theTurn = (2.0 * kClumpPi * static_cast<double>(DrawAngleValue()) - kClumpPi) * static_cast<double>(mSpread);
    const auto theCos = static_cast<float>(UMCosDouble(theTurn));
    const auto theSin = static_cast<float>(UMSinDouble(theTurn));
    const float theDx = theBaseX * theCos - theBaseY * theSin;
    const float theDy = theBaseX * theSin + theBaseY * theCos;
    const float theLength = std::sqrt(theDx * theDx + theDy * theDy);
    // A radius of 0 ends every try here, so no clump can follow one with that radius.
    if (!(theLength > 0.0f)) continue;
    const float theUnitX = theDx / theLength;
    const float theUnitY = theDy / theLength;
    // A negative start is mirrored back: a seed at 2 moved by -5 starts at 3.
    int32_t theX = ClumpRound(std::fabs(theSeed.mX + theDx));
    int32_t theY = ClumpRound(std::fabs(theSeed.mY + theDy));
    // The walk follows the dominant axis only, one or two tiles a step.
    int32_t theStepX = 0, theStepY = 0;
    if (std::fabs(theUnitX) > std::fabs(theUnitY)) {
      // A component of 0.8 gives floor(2.09) = 2 tiles, 0.72 gives floor(1.93) = 1. The dominant
      // component is at least about 0.707, so the step is never 0.
      theStepX = static_cast<int32_t>(std::floor(1.99999f * theUnitX + 0.5f));
    } else {
      theStepY = static_cast<int32_t>(std::floor(1.99999f * theUnitY + 0.5f));
    }
    for (int32_t k = 0; k < mContext.mTries / 2; ++k) {
      // Stops only when outside and still heading outwards; a walk that starts outside but heads
      // inwards goes on.
      if ((theX < 0 && theStepX < 0) || (theY < 0 && theStepY < 0) || (theX > mMaxX && theStepX > 0) ||
          (theY > mMaxY && theStepY > 0)) {
        break;
      }
      if (IsUsable(theX, theY) && HasFreeNeighbour(theX, theY)) {
        mSeeds[c + 1] = KDFloatPoint{static_cast<float>(theX), static_cast<float>(theY)};
        mDirectionX = theUnitX;
        mDirectionY = theUnitY;
        return true;
      }
      theX += theStepX;
      theY += theStepY;
    }
  }
  return false;
}

// The frontier must not be empty, which Step checks before each call. Tries the four directions in
// turn from a random one, starting at a random frontier tile.
bool KDClumps::GrowOneTile() {
  const auto n = static_cast<int32_t>(mFrontier.size());
  int32_t i = static_cast<int32_t>(std::floor(mContext.mRandom.Generate() * static_cast<float>(n) + 0.5f));
  // Rounding can reach n: with 4 tiles a draw of 0.9 gives floor(4.1) = 4, held to 3. The
  // direction below is held in the same way.
  if (i >= n) i = n - 1;
  int32_t d = static_cast<int32_t>(std::floor(mContext.mRandom.Generate() * 4.0f + 0.5f));
  if (d >= 4) d = 3;
  const U2DPoint theFrom = mFrontier[static_cast<size_t>(i)];
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t theX = theFrom.mX + kClumpGrowX[d];
    const int32_t theY = theFrom.mY + kClumpGrowY[d];
    if (IsUsable(theX, theY)) {
      MarkTile(theX, theY, true);
      return true;
    }
    d = (d + 1) % 4;
  }
  // No side of this tile is usable, so it is dropped and a later try cannot pick it again.
  mFrontier.erase(mFrontier.begin() + i);
  return false;
}

bool KDClumps::Step() {
  if (mCurrentClump >= mClumpCount) return false;
  const auto c = static_cast<size_t>(mCurrentClump);
  // A clump with a target of 0 skips seeding and falls to the next branch, which treats it as
  // full.
  if (mPlaced[c] == 0 && mTargets[c] != 0) {
    if (!SeedClump(mSeeds[c].mX, mSeeds[c].mY)) FinishAll();
  } else if (mPlaced[c] >= mTargets[c]) {
    bool thePlaced = false;
    if (mCurrentClump + 1 < mClumpCount) {
      for (int32_t i = 0; i < mContext.mTries && !thePlaced; ++i) {
        thePlaced = PlaceNextSeed();
        // A fresh direction gives the next try another base to turn from.
        if (!thePlaced) ChooseFreeDirection();
      }
    }
    if (thePlaced) {
      ++mCurrentClump;
      mPlaced[static_cast<size_t>(mCurrentClump)] = 0;
    } else {
      FinishAll();
    }
  } else if (mFrontier.empty()) {
    SplitClump();
  } else {
    bool theGrown = false;
    // A failed try removes a frontier tile, so emptiness is tested again before each one.
    for (int32_t i = 0; i < mContext.mAttempts && !theGrown && !mFrontier.empty(); ++i) theGrown = GrowOneTile();
    if (!theGrown) FinishAll();
  }
  return mCurrentClump < mClumpCount;
}

int32_t KDClumps::GetPlacedTotal() const {
  int32_t theTotal = 0;
  for (const int32_t thePlaced : mPlaced) theTotal += thePlaced;
  return theTotal;
}

KDInGameTreeClumps::KDInGameTreeClumps(KDMapGenerationContext& inContext, std::vector<uint8_t>& inOccupied,
                                       float inSpread, int32_t inClumpCount, int32_t inTilesPerClump, int32_t inWidth,
                                       int32_t inHeight, const std::vector<int32_t>& inRadii)
    : KDClumps(inContext, inOccupied, inSpread, inClumpCount, inTilesPerClump, inRadii),
      mWidth(inWidth),
      mHeight(inHeight) {}

bool KDInGameTreeClumps::IsInGrid(int32_t inX, int32_t inY) const {
  // Width and height replace the square grid size as bounds, but indexing still uses the context's
  // stride, so y must stay below both.
  if (inX < 0 || inY < 0 || inX >= mWidth || inY >= mHeight || inY >= mContext.mStride) return false;
  const size_t theIndex = GridIndex(inX, inY);
  return theIndex < mContext.mAllowed.size() && mContext.mAllowed[theIndex] != 0;
}

bool KDInGameTreeClumps::IsUsable(int32_t inX, int32_t inY) const { return IsInGrid(inX, inY) && IsFreeTile(inX, inY); }

// Seeds and grown tiles both arrive through this override, so the list holds them in the order
// they were placed.
void KDInGameTreeClumps::MarkTile(int32_t inX, int32_t inY, bool inOccupy) {
  KDClumps::MarkTile(inX, inY, inOccupy);
  mPlantedTiles.push_back(U2DPoint{inX, inY});
}
