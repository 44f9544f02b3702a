// The generator module's twelve shaping stages: start and neutral positions,
// land and water by style, heights and hills, filtering, resources and trees.
// Start areas are always kept dry, so every style gives playable maps.
#include <algorithm>
#include <vector>

#include "plugins/random_map/KDRMGenerator.h"

// Builds a map in stages that share one record and the module state behind it; a stage returns 0,
// or kNoState when the grid is not ready. Positions come first, then the land mask, whose stage
// also fills the noise lattice, then heights made from the mask, and last resources and trees,
// which need finished heights to find dry points. Random draws are taken from mRandom in sequence,
// so adding, dropping or reordering one changes everything drawn after it.
#define KDRM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr float kPi = 3.14159265f;
constexpr int32_t kNoState = 2;
constexpr float kStartLandRadius = 7.5f;
constexpr int32_t kNoiseCell = 12;
// Player land is coded 1 + player index and water 0, so 11 stays distinct for player indices up to
// 9.
constexpr int32_t kNeutralLandCode = 11;

/// Sine by a polynomial in plain float arithmetic, the same on every machine.
float Sine(float inAngle) {
  while (inAngle > kPi) inAngle -= 2.0f * kPi;
  while (inAngle < -kPi) inAngle += 2.0f * kPi;
  // Folds the angle into a quarter turn either side of zero, where the short series is accurate;
  // sin(pi - x) equals sin(x), so 2.5 becomes about 0.64.
  if (inAngle > kPi * 0.5f) inAngle = kPi - inAngle;
  if (inAngle < -kPi * 0.5f) inAngle = -kPi - inAngle;
  const float x2 = inAngle * inAngle;
  // The sine series up to the ninth power, nested: 6, 6 * 20 = 120, 120 * 42 = 5040 and so on are
  // the factorials. At a quarter turn the error is below 0.00001.
  return inAngle * (1.0f - x2 / 6.0f * (1.0f - x2 / 20.0f * (1.0f - x2 / 42.0f * (1.0f - x2 / 72.0f))));
}
float Cosine(float inAngle) { return Sine(inAngle + kPi * 0.5f); }

int32_t Side(const KDRMAttributes& inAttributes) { return inAttributes.mMapWidthTimes2 / 2; }
// The grid stores corners, one more per side than squares. The stages call this N and index their
// arrays as x * N + y.
int32_t Cells(const KDRMAttributes& inAttributes) { return inAttributes.mGridSide + 1; }

// Precondition of the stages: the record is tested for null before its fields are read, and the
// height map's width must equal N because cells are addressed with that stride.
bool GridReady(const KDRMAttributes* inAttributes) {
  return inAttributes != nullptr && inAttributes->mModuleData != nullptr && inAttributes->mGridSide > 0 &&
         inAttributes->mHeightMap.mCells != nullptr && inAttributes->mLandCodes.mCells != nullptr &&
         inAttributes->mHeightMap.mWidth == Cells(*inAttributes);
}

// Heights are normalised so that the lowest level is 0 and the highest 1, and sea level is level
// 0. Levels -5 to 15 put the sea at 5 / 20 = 0.25. The two levels must differ.
float SeaLevel(const KDRMAttributes& inAttributes) {
  return -static_cast<float>(inAttributes.mLowestLevel) /
         static_cast<float>(inAttributes.mHighestLevel - inAttributes.mLowestLevel);
}

// Converts a count of height levels to the normalised scale; with levels -5 to 15 one step is
// 0.05.
float Steps(const KDRMAttributes& inAttributes, float inSteps) {
  return inSteps / static_cast<float>(inAttributes.mHighestLevel - inAttributes.mLowestLevel);
}

/// Smooth noise in [0, 1] from a coarse lattice of draws.
float Noise(const KDRMModuleState& inState, int32_t inX, int32_t inY) {
  // Splits the position into a lattice cell and the fraction inside it: x = 30 is cell 2 with u =
  // 0.5.
  const int32_t i = inX / kNoiseCell;
  const int32_t j = inY / kNoiseCell;
  const float u = static_cast<float>(inX % kNoiseCell) / kNoiseCell;
  const float v = static_cast<float>(inY % kNoiseCell) / kNoiseCell;
  const auto At = [&inState](int32_t inI, int32_t inJ) {
    return inState.mNoise[static_cast<size_t>(inI * inState.mNoiseSide + inJ)];
  };
  // Blends the four surrounding lattice values, first along x and then along y. This reads index i
  // + 1 and j + 1, so the lattice must reach one point past the last cell.
  const float theTop = At(i, j) + (At(i + 1, j) - At(i, j)) * u;
  const float theBottom = At(i, j + 1) + (At(i + 1, j + 1) - At(i, j + 1)) * u;
  return theTop + (theBottom - theTop) * v;
}

// Kept squared to spare a root; callers compare it with squared limits, such as 144 for 12 cells.
float DistanceSquared(float inX, float inY, float inX2, float inY2) {
  return (inX - inX2) * (inX - inX2) + (inY - inY2) * (inY - inY2);
}

/// Squared distance to the nearest start position (a large value for none).
float NearestStart(const KDRMAttributes& inAttributes, float inX, float inY) {
  // Larger than any real map distance, so without starts every point counts as far away.
  float theNearest = 1.0e9f;
  for (uint32_t i = 0; i < inAttributes.mPlayerPositions.mCount; ++i) {
    const auto* p = static_cast<const KDRMPlayer*>(KDRMListAt(&inAttributes.mPlayerPositions, i));
    theNearest = std::min(theNearest, DistanceSquared(inX, inY, p->mX, p->mY));
  }
  return theNearest;
}

/// Distance of a point from the line through (ax, ay) in direction (dx, dy).
float LineDistance(float inX, float inY, float ax, float ay, float dx, float dy) {
  // The cross product equals the distance only for a direction of length one, which the sine and
  // cosine pair from IsLand provides.
  const float theCross = (inX - ax) * dy - (inY - ay) * dx;
  return theCross < 0.0f ? -theCross : theCross;
}

bool IsLand(const KDRMAttributes& a, const KDRMModuleState& s, int32_t x, int32_t y) {
  const float theSide = static_cast<float>(Side(a));
  const float theHalf = theSide * 0.5f;
  // Centred on zero, from -0.5 to 0.5, so the noise roughens a shore without moving it on average.
  const float n = Noise(s, x, y) - 0.5f;
  // Squared distance from the centre relative to the half side: 0 in the middle, 1 at the middle
  // of an edge, 2 in a corner.
  const float d = (DistanceSquared(static_cast<float>(x), static_cast<float>(y), theHalf, theHalf) /
                   (theHalf * theHalf));
  const KDRMScript& theScript = s.mScript;
  switch (theScript.mStyle) {
    case KDRMStyle::kPlains: return true;
    // The share limits a squared distance, so 0.8 lets land reach about 0.89 of the half side
    // before noise.
    case KDRMStyle::kContinent: return d + n * 0.4f < theScript.mLandShare;
    case KDRMStyle::kInlandSea: return d + n * 0.3f > 1.0f - theScript.mLandShare;
    case KDRMStyle::kCoast: return static_cast<float>(x) / theSide + n * 0.2f < theScript.mLandShare;
    case KDRMStyle::kIslands:
    // Starts as open sea; the land comes later from the start disks and the neutral islands.
    case KDRMStyle::kTeamIslands: return false;
    case KDRMStyle::kChannels:
    case KDRMStyle::kRivers: {
      // This is the reach on either side of the line. Noise shifts it by up to one cell, so
      // channels reach 1.5 to 3.5 cells and rivers 0.2 to 2.2.
      const float theWidth = theScript.mStyle == KDRMStyle::kChannels ? 2.5f : 1.2f;
      for (int32_t k = 0; k < theScript.mWaterLines; ++k) {
        // All lines pass through the centre, and the half step spreads them evenly: two lines run
        // at 45 and 135 degrees. The division is only reached with at least one line.
        const float theAngle = kPi * (static_cast<float>(k) + 0.5f) / static_cast<float>(theScript.mWaterLines);
        if (LineDistance(static_cast<float>(x), static_cast<float>(y), theHalf, theHalf, Cosine(theAngle),
                         Sine(theAngle)) < theWidth + n * 2.0f) {
          return false;
        }
      }
      return true;
    }
  }
  return true;
}

// Places a player at an angle and radius around the player disk's centre. Adding 0.5 before the
// cast rounds positive coordinates to the nearest tile. The append result is handed back, and the
// caller takes anything but 0 as failure.
int32_t Position(KDRMAttributes* a, float inAngle, float inRadius, int32_t inPlayer) {
  KDRMPlayer p{};
  p.mX = a->mPlayerDisk.mX + inRadius * Cosine(inAngle);
  p.mY = a->mPlayerDisk.mY + inRadius * Sine(inAngle);
  p.mTileX = static_cast<int32_t>(p.mX + 0.5f);
  p.mTileY = static_cast<int32_t>(p.mY + 0.5f);
  p.mPlayerIndex = inPlayer;
  return KDRMListAppend(&a->mPlayerPositions, &p);
}

void AddResource(KDRMAttributes& a, float inX, float inY, int32_t inKind, int32_t inChoice) {
  const KDRMResource r{inX, inY, inKind, inChoice};
  KDRMListAppend(&a.mResources, &r);
}

/// A dry point at a random distance from (x, y), or false after some tries.
bool DryPointNear(KDRMAttributes& a, float inX, float inY, float inMin, float inMax, float& outX, float& outY) {
  const int32_t N = Cells(a);
  const float theSea = SeaLevel(a);
  // A try spends two draws even when its point is rejected, so the heights found here affect how
  // far the random sequence advances. After twelve failures the outputs stay unchanged.
  for (int32_t theTry = 0; theTry < 12; ++theTry) {
    const float theAngle = KDRMFraction(a.mRandom) * 2.0f * kPi;
    const float d = inMin + KDRMFraction(a.mRandom) * (inMax - inMin);
    const float x = inX + d * Cosine(theAngle);
    const float y = inY + d * Sine(theAngle);
    const int32_t i = static_cast<int32_t>(x + 0.5f);
    const int32_t j = static_cast<int32_t>(y + 0.5f);
    // Keeps points two cells off the border and rejects negative indices before the height lookup.
    if (i < 2 || j < 2 || i >= Side(a) - 2 || j >= Side(a) - 2) continue;
    if (a.mHeightMap.mCells[i * N + j] <= theSea) continue;
    // Returns the rounded grid point that was tested for dryness, so its distance can fall
    // slightly outside inMin to inMax.
    outX = static_cast<float>(i);
    outY = static_cast<float>(j);
    return true;
  }
  return false;
}

}  // namespace

KDRM_EXPORT int32_t KDRMPIMGeneratePlayerPositions(KDRMAttributes* a) {
  if (!GridReady(a)) return kNoState;
  // Empties the list so that a second run replaces the positions instead of adding to them.
  a->mPlayerPositions.mCount = 0;
  // Team mates start side by side: the order follows the teams.
  std::vector<int32_t> theOrder;
  for (uint32_t t = 0; t < a->mTeams.mCount; ++t) {
    const auto* theTeam = static_cast<const KDRMTeam*>(KDRMListAt(&a->mTeams, t));
    for (uint32_t m = 0; m < theTeam->mPlayers.mCount; ++m)
      theOrder.push_back(*static_cast<const int32_t*>(KDRMListAt(&theTeam->mPlayers, m)));
  }
  // Players that belong to no team still need a start; they follow the teams in index order.
  for (int32_t i = 1; i <= a->mLastPlayerIndex; ++i) {
    if (std::find(theOrder.begin(), theOrder.end(), i) == theOrder.end()) theOrder.push_back(i);
  }
  const float theStart = KDRMFraction(a->mRandom) * 2.0f * kPi;
  // The lower limit of one avoids a division by zero when there are no players.
  const float theSpacing = 2.0f * kPi / static_cast<float>(std::max<size_t>(theOrder.size(), 1));
  for (size_t k = 0; k < theOrder.size(); ++k) {
    const float theRadius =
        a->mPlayerDisk.mInner + KDRMFraction(a->mRandom) * (a->mPlayerDisk.mOuter - a->mPlayerDisk.mInner);
    // At most a tenth of the spacing either way: four players stand 90 degrees apart, shifted by
    // up to 9, so neighbours keep at least 72 degrees between them.
    const float theJitter = (KDRMFraction(a->mRandom) - 0.5f) * theSpacing * 0.2f;
    if (Position(a, theStart + theSpacing * static_cast<float>(k) + theJitter, theRadius, theOrder[k]) != 0)
      return kNoState;
  }
  // Position n - 1 belongs to player n: sort by player index.
  auto* theFirst = static_cast<KDRMPlayer*>(a->mPlayerPositions.mData);
  // The list may hold no storage when nothing was appended.
  if (theFirst != nullptr) {
    std::sort(theFirst, theFirst + a->mPlayerPositions.mCount,
              [](const KDRMPlayer& l, const KDRMPlayer& r) { return l.mPlayerIndex < r.mPlayerIndex; });
  }
  return 0;
}

KDRM_EXPORT int32_t KDRMPIMGenerateNeutralPositions(KDRMAttributes* a) {
  if (!GridReady(a)) return kNoState;
  KDRMModuleState& s = *KDRMGetState(a);
  s.mNeutralPoints.clear();
  // One point for each neutral resource and forest. The first mNeutralResources points serve
  // KDRMPIMGenerateResources and the rest KDRMPIMCreateTrees, so both must keep to this split.
  const int32_t theCount = s.mScript.mNeutralResources + s.mScript.mNeutralForests;
  for (int32_t i = 0; i < theCount; ++i) {
    const float theAngle = KDRMFraction(a->mRandom) * 2.0f * kPi;
    const float d = a->mNeutralDisk.mInner + KDRMFraction(a->mRandom) * (a->mNeutralDisk.mOuter - a->mNeutralDisk.mInner);
    // Neither water nor map borders are checked here; later users clamp to the grid or look for a
    // dry point nearby.
    s.mNeutralPoints.push_back(KDRMPoint{static_cast<int32_t>(a->mNeutralDisk.mX + d * Cosine(theAngle)),
                                         static_cast<int32_t>(a->mNeutralDisk.mY + d * Sine(theAngle))});
  }
  return 0;
}

KDRM_EXPORT int32_t KDRMPIMCreatePlayerLandWaterMap(KDRMAttributes* a) {
  if (!GridReady(a)) return kNoState;
  KDRMModuleState& s = *KDRMGetState(a);
  const int32_t N = Cells(*a);
  // One point for the partial last cell and one for the blend's far side: N = 129 gives 10 + 2 =
  // 12, and x = 128 reads points 10 and 11.
  s.mNoiseSide = N / kNoiseCell + 2;
  s.mNoise.resize(static_cast<size_t>(s.mNoiseSide * s.mNoiseSide));
  // Filled for every style, even those without a noisy shore, because the hills read the same
  // lattice.
  for (float& theValue : s.mNoise) theValue = KDRMFraction(a->mRandom);
  s.mLand.assign(static_cast<size_t>(N * N), 0);
  for (int32_t x = 0; x < N; ++x) {
    for (int32_t y = 0; y < N; ++y) s.mLand[static_cast<size_t>(x * N + y)] = IsLand(*a, s, x, y) ? 1 : 0;
  }
  // Land around every start; on island maps the islands are these disks
  // (a team shares one island joined across its members).
  const float theIsland = s.mScript.mStyle == KDRMStyle::kIslands || s.mScript.mStyle == KDRMStyle::kTeamIslands
                              ? kStartLandRadius + s.mScript.mLandShare * 6.0f
                              : kStartLandRadius;
  for (uint32_t i = 0; i < a->mPlayerPositions.mCount; ++i) {
    const auto* p = static_cast<const KDRMPlayer*>(KDRMListAt(&a->mPlayerPositions, i));
    for (int32_t x = 0; x < N; ++x) {
      for (int32_t y = 0; y < N; ++y) {
        if (DistanceSquared(static_cast<float>(x), static_cast<float>(y), p->mX, p->mY) <= theIsland * theIsland)
          s.mLand[static_cast<size_t>(x * N + y)] = 1;
      }
    }
    if (s.mScript.mStyle != KDRMStyle::kTeamIslands || i + 1 >= a->mPlayerPositions.mCount) continue;
    const auto* q = static_cast<const KDRMPlayer*>(KDRMListAt(&a->mPlayerPositions, i + 1));
    // Stamps 9 by 9 squares a twentieth of the way apart. Starts 100 cells apart put them about 5
    // cells apart, so they overlap into one strip.
    for (float t = 0.0f; t <= 1.0f; t += 0.05f) {
      const float cx = p->mX + (q->mX - p->mX) * t;
      const float cy = p->mY + (q->mY - p->mY) * t;
      // The limits are clamped to the grid because a strip may run along the border.
      for (int32_t x = std::max(0, static_cast<int32_t>(cx) - 4); x < std::min(N, static_cast<int32_t>(cx) + 5); ++x) {
        for (int32_t y = std::max(0, static_cast<int32_t>(cy) - 4); y < std::min(N, static_cast<int32_t>(cy) + 5); ++y)
          s.mLand[static_cast<size_t>(x * N + y)] = 1;
      }
    }
  }
  for (int32_t x = 0; x < N; ++x) {
    for (int32_t y = 0; y < N; ++y) {
      const float d = NearestStart(*a, static_cast<float>(x), static_cast<float>(y));
      int32_t theCode = 0;
      if (s.mLand[static_cast<size_t>(x * N + y)] != 0) {
        // Remains only when the map has no starts; otherwise land goes to the nearest player.
        theCode = kNeutralLandCode;
        for (uint32_t i = 0; i < a->mPlayerPositions.mCount; ++i) {
          const auto* p = static_cast<const KDRMPlayer*>(KDRMListAt(&a->mPlayerPositions, i));
          // Exact comparison works because d came from the same function with the same arguments.
          // On a tie the first player in the list wins.
          if (DistanceSquared(static_cast<float>(x), static_cast<float>(y), p->mX, p->mY) == d) {
            theCode = 1 + p->mPlayerIndex;
            break;
          }
        }
      }
      a->mLandCodes.mCells[x * N + y] = theCode;
    }
  }
  return 0;
}

KDRM_EXPORT int32_t KDRMPIMCreateNeutralLandWaterMap(KDRMAttributes* a) {
  if (!GridReady(a)) return kNoState;
  KDRMModuleState& s = *KDRMGetState(a);
  // In the other styles the land is already settled by the previous stage.
  if (s.mScript.mStyle != KDRMStyle::kIslands && s.mScript.mStyle != KDRMStyle::kTeamIslands) return 0;
  // Small neutral islands around the neutral points, away from the starts.
  const int32_t N = Cells(*a);
  for (const KDRMPoint& c : s.mNeutralPoints) {
    // 400 is 20 cells squared. Points nearer to a start are skipped, which keeps water between a
    // neutral island and the start islands at ordinary land shares.
    if (NearestStart(*a, static_cast<float>(c.mX), static_cast<float>(c.mY)) < 400.0f) continue;
    for (int32_t x = std::max(0, c.mX - 4); x < std::min(N, c.mX + 5); ++x) {
      for (int32_t y = std::max(0, c.mY - 4); y < std::min(N, c.mY + 5); ++y) {
        // A radius of about 3.5 cells, which fits inside the window of 4 cells each way.
        if (DistanceSquared(static_cast<float>(x), static_cast<float>(y), c.mX, c.mY) > 12.0f) continue;
        s.mLand[static_cast<size_t>(x * N + y)] = 1;
        // The previous stage has already written the land codes, so new land must set its own.
        a->mLandCodes.mCells[x * N + y] = kNeutralLandCode;
      }
    }
  }
  return 0;
}

KDRM_EXPORT int32_t KDRMPIMCreateFlatMap(KDRMAttributes* a) {
  if (!GridReady(a)) return kNoState;
  const KDRMModuleState& s = *KDRMGetState(a);
  const int32_t N = Cells(*a);
  const float theSea = SeaLevel(*a);
  for (int32_t i = 0; i < N * N; ++i) {
    // Overwrites every height, so it must run before the hills are added. With levels -5 to 15 and
    // a depth of 3, land lies at 0.30 and water at 0.10 around a sea level of 0.25; the extra step
    // makes land pass the dry test.
    a->mHeightMap.mCells[i] =
        s.mLand[static_cast<size_t>(i)] != 0 ? theSea + Steps(*a, 1.0f) : theSea - Steps(*a, s.mScript.mWaterDepth);
  }
  return 0;
}

KDRM_EXPORT int32_t KDRMPIMCreateHeightMap(KDRMAttributes* a) {
  if (!GridReady(a)) return kNoState;
  const KDRMModuleState& s = *KDRMGetState(a);
  const int32_t N = Cells(*a);
  for (int32_t x = 0; x < N - 1; ++x) {
    for (int32_t y = 0; y < N - 1; ++y) {
      if (s.mLand[static_cast<size_t>(x * N + y)] == 0) continue;
      // Level ground at the starts, rising hills away from them.
      const float theNear = NearestStart(*a, static_cast<float>(x), static_cast<float>(y));
      // The limits are squared distances: flat up to 8 cells from a start, full height from about
      // 18. At 12 cells the factor is (144 - 64) / 256, about 0.31.
      const float theRise = std::min(1.0f, std::max(0.0f, (theNear - 64.0f) / 256.0f));
      // Tripling the coordinates makes hills three times finer than the shore noise, and the
      // remainder wraps them back into the lattice.
      const float theHill = Noise(s, (x * 3) % (N - 1), (y * 3) % (N - 1));
      // Adds to the flat map, so running this stage twice without KDRMPIMCreateFlatMap between
      // would raise the hills twice.
      a->mHeightMap.mCells[x * N + y] += s.mScript.mHills * theRise * theHill;
    }
  }
  return 0;
}

KDRM_EXPORT int32_t KDRMPIMFilterHeightMap(KDRMAttributes* a) {
  if (!GridReady(a)) return kNoState;
  const int32_t N = Cells(*a);
  // Averages must read the unsmoothed heights; working in place would feed smoothed neighbours
  // into later cells. The outer rim lacks a full 3 by 3 block and stays as it was.
  std::vector<float> theCopy(a->mHeightMap.mCells, a->mHeightMap.mCells + N * N);
  for (int32_t x = 1; x < N - 1; ++x) {
    for (int32_t y = 1; y < N - 1; ++y) {
      float theSum = 0.0f;
      for (int32_t i = -1; i <= 1; ++i) {
        for (int32_t j = -1; j <= 1; ++j) theSum += theCopy[static_cast<size_t>((x + i) * N + y + j)];
      }
      // With land at 0.30, water at 0.10 and the sea at 0.25, a cell with three water neighbours
      // averages 0.233 and keeps its height; with two it averages 0.256 and is smoothed.
      const float theAverage = theSum / 9.0f;
      // Only the land is smoothed, so shores stay where the land map put them.
      if (theCopy[static_cast<size_t>(x * N + y)] > SeaLevel(*a) && theAverage > SeaLevel(*a))
        a->mHeightMap.mCells[x * N + y] = theAverage;
    }
  }
  return 0;
}

// This stage and the next two leave the map unchanged and only report whether the grid is ready;
// rivers are already cut by IsLand.
KDRM_EXPORT int32_t KDRMPIMGenerateRiverLandFill(KDRMAttributes* a) { return GridReady(a) ? 0 : kNoState; }
KDRM_EXPORT int32_t KDRMPIMGenerateShallows(KDRMAttributes* a) { return GridReady(a) ? 0 : kNoState; }
KDRM_EXPORT int32_t KDRMPIMGenerateRamps(KDRMAttributes* a) { return GridReady(a) ? 0 : kNoState; }

KDRM_EXPORT int32_t KDRMPIMGenerateResources(KDRMAttributes* a) {
  if (!GridReady(a)) return kNoState;
  const KDRMModuleState& s = *KDRMGetState(a);
  for (uint32_t i = 0; i < a->mPlayerPositions.mCount; ++i) {
    const auto p = *static_cast<const KDRMPlayer*>(KDRMListAt(&a->mPlayerPositions, i));
    for (int32_t theKind = 0; theKind < 6; ++theKind) {
      for (int32_t k = 0; k < s.mScript.mResourcesPerPlayer[static_cast<size_t>(theKind)]; ++k) {
        float x = 0.0f, y = 0.0f;
        // The ring of 6 to 10 cells overlaps the dry start disk of 7.5. If no dry point turns up,
        // this resource is left out and the player gets one fewer.
        if (DryPointNear(*a, p.mX, p.mY, 6.0f, 10.0f, x, y)) AddResource(*a, x, y, theKind, 0);
      }
    }
  }
  // The second test guards against a point list shorter than the script's count.
  for (int32_t k = 0; k < s.mScript.mNeutralResources && static_cast<size_t>(k) < s.mNeutralPoints.size(); ++k) {
    const KDRMPoint& c = s.mNeutralPoints[static_cast<size_t>(k)];
    float x = 0.0f, y = 0.0f;
    // Kind 4 when the record offers random choices, otherwise kinds 0 and 1 in turn.
    const int32_t theKind = a->mRandomResourceChoices.mCount > 0 ? 4 : k % 2;
    // The distance is tested second because x and y are only set on success; 144 keeps neutral
    // resources more than 12 cells from any start.
    if (DryPointNear(*a, static_cast<float>(c.mX), static_cast<float>(c.mY), 0.0f, 3.0f, x, y) &&
        NearestStart(*a, x, y) > 144.0f) {
      AddResource(*a, x, y, theKind, 0);
    }
  }
  return 0;
}

KDRM_EXPORT int32_t KDRMPIMCreateTrees(KDRMAttributes* a) {
  if (!GridReady(a)) return kNoState;
  const KDRMModuleState& s = *KDRMGetState(a);
  // Leaves before any draw is made, so a map without forests does not advance the random sequence
  // here.
  if (a->mForests.mCount == 0) return 0;
  // Tries six trees within about 3 cells of the centre. Those within 8 cells of a start are
  // dropped, so a grove may end up thinner.
  const auto Grove = [a](float inX, float inY) {
    for (int32_t t = 0; t < 6; ++t) {
      float x = 0.0f, y = 0.0f;
      if (DryPointNear(*a, inX, inY, 0.0f, 3.0f, x, y) && NearestStart(*a, x, y) > 64.0f)
        AddResource(*a, x, y, 2, KDRM_ANY_FOREST);
    }
  };
  for (uint32_t i = 0; i < a->mPlayerPositions.mCount; ++i) {
    const auto p = *static_cast<const KDRMPlayer*>(KDRMListAt(&a->mPlayerPositions, i));
    for (int32_t k = 0; k < s.mScript.mForestsPerPlayer; ++k) {
      float x = 0.0f, y = 0.0f;
      // A centre 10 cells out can still throw a tree to 7 cells, which is why Grove checks the
      // distance to the starts itself.
      if (DryPointNear(*a, p.mX, p.mY, 10.0f, 14.0f, x, y)) Grove(x, y);
    }
  }
  // Skips the points meant for resources: with 6 resources and 4 forests, groves use points 6 to
  // 9.
  const size_t theFirst = static_cast<size_t>(s.mScript.mNeutralResources);
  for (size_t k = theFirst; k < s.mNeutralPoints.size(); ++k)
    Grove(static_cast<float>(s.mNeutralPoints[k].mX), static_cast<float>(s.mNeutralPoints[k].mY));
  return 0;
}
