// The random map's stage sequence and the program's own stages that shape
// and paint the land: height filtering and spikes, land-code spreading,
// water cells, heights into the terrain mesh, cliffs, tiles and shore bands.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/es/ESDebugOut.h"
#include "engine/u/U2DFractal.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/random_map/KDRandomMapCells.h"
#include "kadrel/units/KDTileRegions.h"

namespace {

// Carries the land from a map of height fractions to painted tiles. RunStages sets the order:
// heights are filtered and smoothed, land codes spread and water cells listed, then ApplyHeights
// moves the heights into the mesh and the tiles, which PaintTiles and PaintShoreBands read
// afterwards. The cell arrays share one layout, indexed x * (N + 1) + y, and one byte per cell
// holds the flags below. PaintTile changes the ground and notes it in mTerrainAt together, and
// PlaceUnits builds on that once the stages are done.
constexpr uint8_t kkdrmKeepCell = 0x01;
// This bit and the next form a small cache for IsNearCliff: with neither set, the answer has not
// been worked out yet.
constexpr uint8_t kkdrmNearCliff = 0x02;
constexpr uint8_t kkdrmNotNearCliff = 0x04;
constexpr uint8_t kkdrmWaterCell = 0x08;
constexpr uint32_t kkdrmMaxSpreadPasses = 4;
constexpr int32_t kkdrmLastBand = 30;
constexpr int32_t kkdrmTypeToggleStringID = 22012;

// A land code holds an index in one of two forms: 5 gives 4 and 1029 gives 5. The empty code 0
// gives -1.
int32_t DecodeLandCode(int32_t inCode) { return inCode >= 1024 ? inCode - 1024 : inCode - 1; }

}  // namespace

// N itself is included, since the cell arrays have N + 1 entries per side; with N = 100, cell (2,
// 3) is entry 205.
bool KDRandomMap::InGrid(int32_t inX, int32_t inY) const {
  const int32_t N = mAttributes.mGridSide;
  return inX >= 0 && inY >= 0 && inX <= N && inY <= N;
}

bool KDRandomMap::IsValidCell(int32_t inX, int32_t inY) const {
  return InGrid(inX, inY) && mAttributes.mValidCells.mCells[inX * (mAttributes.mGridSide + 1) + inY] != 0;
}

// A cell outside the grid reads as not occupied, so callers have to check validity as well.
bool KDRandomMap::IsOccupied(int32_t inX, int32_t inY) const {
  return InGrid(inX, inY) && mAttributes.mOccupied.mCells[inX * (mAttributes.mGridSide + 1) + inY] != 0;
}

// The square grows from (inX, inY) towards higher x and y. Parts outside the grid are dropped, so
// a negative corner is allowed.
void KDRandomMap::MarkSquare(int32_t inX, int32_t inY, int32_t inSize) {
  for (int32_t x = inX; x < inX + inSize; ++x) {
    for (int32_t y = inY; y < inY + inSize; ++y) {
      if (InGrid(x, y)) mAttributes.mOccupied.mCells[x * (mAttributes.mGridSide + 1) + y] = 1;
    }
  }
}

int32_t KDRandomMap::GetTerrainAt(int32_t inX, int32_t inY) const {
  if (mTerrainAt.empty() || !InGrid(inX, inY)) return -1;
  return mTerrainAt[static_cast<size_t>(inX * (mAttributes.mGridSide + 1) + inY)];
}

// The first terrain noted on a cell is taken as it is. A later one is kept when its entry has a
// class list and otherwise clears the cell to -1, so the covered terrain's decorations do not
// appear there. After such a clearing the next terrain counts as first again.
void KDRandomMap::RecordTerrain(int32_t inX, int32_t inY, int32_t inTerrain) {
  if (mTerrainAt.empty() || !InGrid(inX, inY)) return;
  int32_t& theCell = mTerrainAt[static_cast<size_t>(inX * (mAttributes.mGridSide + 1) + inY)];
  if (theCell == -1) {
    theCell = inTerrain;
    return;
  }
  const KDTerrainEntry* theEntry = inTerrain >= 0 ? KDTerrainTable::Get(inTerrain) : nullptr;
  theCell = theEntry != nullptr && !theEntry->GetIDList().empty() ? inTerrain : -1;
}

// Repaints should come through here: changing the tile alone would leave PlaceDecorations with the
// old terrain.
void KDRandomMap::PaintTile(int32_t inX, int32_t inY, int32_t inTerrain) {
  mMap->SetTileTerrain(inX, inY, inTerrain, true, 0);
  RecordTerrain(inX, inY, inTerrain);
}

// Returns 0, or the first failing result of a stage that is checked. The results of the river,
// shallows and ramps stages and of the second height filter are ignored. An early return skips the
// block at the end that hands flags, default terrain and texture set to the map.
int32_t KDRandomMap::RunStages() {
  KDRMAttributes& a = mAttributes;
  const struct {
    Stage mStage;
    float mProgress;
  } kFirstStages[] = {{kGeneratePlayerPositions, 0.10f},  {kGenerateNeutralPositions, 0.14f},
                      {kCreatePlayerLandWaterMap, 0.18f}, {kCreateNeutralLandWaterMap, 0.22f},
                      {kCreateFlatMap, 0.26f},            {kCreateHeightMap, 0.30f}};
  for (const auto& theStage : kFirstStages) {
    if (const int32_t theResult = CallStageWithProgress(theStage.mStage, theStage.mProgress); theResult != 0)
      return theResult;
  }
  ReportProgress(0.34f);
  const int32_t theFiltered = FilterHeights();
  ReportProgress(0.38f);
  if (theFiltered != 0) return theFiltered;
  SmoothHeightSpikes();
  if (a.mSpreadRadius > 0) {
    for (uint32_t i = 0; i < kkdrmMaxSpreadPasses && SpreadLandCodes(a.mSpreadRadius) > 0; ++i) {
    }
  }
  CallStage(kGenerateRiverLandFill);
  CollectWaterCells();
  const bool theShallows = a.mShallowsTrigger > 0 || (a.mRampsEnabled != 0 && a.mRampsTrigger > 0);
  if (theShallows) {
    CallStage(kGenerateShallows);
    CallStage(kGenerateRamps);
    // The shallows and ramps stages run after the first filtering, so filtering and smoothing are
    // repeated before the heights are used.
    FilterHeights();
    SmoothHeightSpikes();
  }
  mMap->SetCliffType(a.mCliffTerrain);
  ApplyHeights();
  if (theShallows) CollectWaterCells();
  if (!IsPlayable(a, *mMap)) return kkdrmUnplayable;

  // Order matters for the lowest bit. A positive trigger sets the bits 1 and 2, and the toggle two
  // lines down takes 1 off again, so flags of 0 end as 2. The bit 2 also makes PaintBeaches do
  // nothing.
  if (a.mShallowsTrigger > 0) a.mMapFlags |= 3u;
  if (a.mRampsEnabled != 0) a.mMapFlags |= 4u;
  if (a.mTypeStringID == kkdrmTypeToggleStringID) a.mMapFlags ^= 1u;
  const int32_t theSide = mMap->GetWidth();
  if (a.mCliffTerrain >= 0 && static_cast<uint32_t>(a.mCliffTerrain) < KDCliffTerrainTable::GetCount() &&
      KDCliffTerrainTable::Get(a.mCliffTerrain) != nullptr) {
    mMap->PaintCliffs(GERectangle{0, 0, theSide, theSide}, true);
  }
  // PaintTiles passes over cliff tiles, so cliffs have to be painted, and stray ones cleared,
  // before it; the cleared tiles can then get ordinary ground.
  if (a.mShallowsTrigger == 0) ClearIsolatedCliffs();
  PaintTiles();
  PaintShoreBands();
  MarkOccupiedCells();
  if (const int32_t theResult = CallStageWithProgress(kGenerateResources, 0.42f); theResult != 0) return theResult;
  if (const int32_t theResult = CallStageWithProgress(kCreateTrees, 0.46f); theResult != 0) return theResult;

  mMap->SetMapFlags(a.mMapFlags);
  mMap->SetSecondValue(static_cast<uint32_t>(a.mMapSetting));
  mMap->SetDefaultTerrain(a.mDefaultTerrain);
  // Ends the name inside its buffer before UWideString reads it, in case the module filled the
  // whole array.
  a.mEnvironmentName[KDRM_NAME_SIZE - 1] = '\0';
  mMap->SetTextureSetName(UWideString(a.mEnvironmentName));
  mMap->SetExtraTerrain(a.mSecondTerrain, false);
  return 0;
}

// Needs what RunStages leaves behind: occupied cells, water cells and noted terrain. Decorations
// come last because they read the terrain that resources and beaches have noted.
void KDRandomMap::PlaceUnits() {
  PlaceInitialUnits();
  PlaceResources();
  PaintBeaches();
  PlaceDecorations();
}

int32_t KDRandomMap::FilterHeights() { return mAttributes.mFilterHeights != 0 ? CallStage(kFilterHeightMap) : 0; }

// Levels points that stand out from the mean of their valid neighbours. Heights are fractions of
// the level range, so with levels -5 to 15 the sea lies at 5 / 20 = 0.25. Changes are made in
// place: later cells average over neighbours already smoothed.
void KDRandomMap::SmoothHeightSpikes() {
  const KDRMAttributes& a = mAttributes;
  const int32_t N = a.mGridSide;
  const float theRange = static_cast<float>(a.mHighestLevel - a.mLowestLevel);
  // An empty level range would make the sea level below a division by zero.
  if (theRange == 0.0f) return;
  const float theStep = mMap->GetHeightStep();
  const float theLowest = static_cast<float>(a.mLowestLevel);
  const float theSea = -(theLowest / theRange);
  const GETerrainMesh& theMesh = mMap->GetTerrainMesh();
  float* h = a.mHeightMap.mCells;
  for (int32_t x = 0; x < N; ++x) {
    for (int32_t y = 0; y < N; ++y) {
      float& theHeight = h[x * (N + 1) + y];
      if (IsValidCell(x, y)) {
        float theSum = 0.0f;
        int32_t theCount = 0;
        for (int32_t i = x - 1; i <= x + 1; ++i) {
          for (int32_t j = y - 1; j <= y + 1; ++j) {
            if ((i != x || j != y) && IsValidCell(i, j)) {
              theSum += h[i * (N + 1) + j];
              ++theCount;
            }
          }
        }
        if (theCount > 0) {
          const float theAverage = theSum / static_cast<float>(theCount);
          const float w = (theHeight * theRange + theLowest) * theStep;
          // With levels -5 to 15, a height of 0.75 against a mean of 0.5 is level 10 against level
          // 5, five steps apart, so a threshold of 4 replaces it.
          const float d = w - (theAverage * theRange + theLowest) * theStep;
          // The world height is compared with the normalised sea level, as
          // the game has always done.
          if (w <= theSea || std::fabs(d) >= theStep * a.mSpikeThreshold) theHeight = theAverage;
        }
      }
      if (theMesh.GetIsValidVertex(x, y) && !theMesh.GetIsValidTile(x, y) && theHeight < theSea) theHeight = theSea;
    }
  }
}

// Makes land codes agree with the heights: low cells lose their code, and dry cells without one
// take a code found nearby. The grid is changed in place, so a code given early in a pass can be
// copied further in the same pass. The result counts the changed cells, and 0 tells RunStages to
// stop.
int32_t KDRandomMap::SpreadLandCodes(int32_t inRadius) {
  const KDRMAttributes& a = mAttributes;
  const int32_t N = a.mGridSide;
  const GETerrainMesh& theMesh = mMap->GetTerrainMesh();
  int32_t* theCodes = a.mLandCodes.mCells;
  const auto IsDryTile = [&](int32_t inX, int32_t inY) {
    return theMesh.GetIsValidTile(inX, inY) && theMesh.GetZ(inX, inY) >= 0.0f;
  };
  int32_t theChanged = 0;
  for (int32_t x = 0; x <= N; ++x) {
    for (int32_t y = 0; y <= N; ++y) {
      int32_t& theCode = theCodes[x * (N + 1) + y];
      const bool theValid = IsValidCell(x, y);
      bool theClear = theMesh.GetIsValidTile(x, y) && theMesh.GetZ(x, y) < 0.0f;
      if (!theClear && !theMesh.GetIsValidTile(x, y) && !theValid) continue;
      if (!theClear && theValid && a.mHeightMap.mCells[x * (N + 1) + y] < a.mMinSpreadHeight) theClear = true;
      if (!theClear) {
        if (theCode != 0) continue;
        int32_t theFound = 0;
        // The module's radius is clipped to the grid: cells beyond it count
        // for nothing, and a huge radius would otherwise stall the game.
        const int32_t r = std::min(inRadius, N + 1);
        // The window is one cell shorter on the high side: radius 2 at x = 10 looks at 8 to 11.
        const int32_t theLowX = std::max(0, x - r), theHighX = std::min(N, x + r - 1);
        const int32_t theLowY = std::max(0, y - r), theHighY = std::min(N, y + r - 1);
        for (int32_t i = theLowX; i <= theHighX; ++i) {
          for (int32_t j = theLowY; j <= theHighY; ++j) {
            if (!IsDryTile(i, j)) continue;
            const int32_t theOther = theCodes[i * (N + 1) + j];
            const int32_t theIndex = DecodeLandCode(theOther);
            // There is no break, so the last match in scan order wins. Codes 1 and 1024 both
            // decode to index 0 and are not copied.
            if (theIndex >= 1 && theIndex <= 99) theFound = theOther;
          }
        }
        if (theFound != 0) {
          theCode = theFound;
          ++theChanged;
        }
        continue;
      }
      if (theCode != 0) {
        theCode = 0;
        ++theChanged;
      }
    }
  }
  return theChanged;
}

// A valid cell with land code 0 is water. The count is reset first, so the second call after the
// shallows stages replaces the list; PaintTiles appends to it later.
void KDRandomMap::CollectWaterCells() {
  KDRMAttributes& a = mAttributes;
  const int32_t N = a.mGridSide;
  a.mWaterCells.mCount = 0;
  for (int32_t x = 0; x < N; ++x) {
    for (int32_t y = 0; y < N; ++y) {
      if (!IsValidCell(x, y)) continue;
      uint8_t& theFlags = a.mCellFlags.mCells[x * (N + 1) + y];
      if (a.mLandCodes.mCells[x * (N + 1) + y] != 0) {
        theFlags &= static_cast<uint8_t>(~kkdrmWaterCell);
      } else {
        const KDRMPoint thePoint{x, y};
        KDRMListAppend(&a.mWaterCells, &thePoint);
        theFlags |= kkdrmWaterCell;
      }
    }
  }
}

// Turns height fractions into world heights and scales down what rises above the cap. With levels
// -5 to 15, step 0.5, base 6 and compression 0.5, a fraction of 0.75 gives level 10 and height 5;
// the cap is 3, so it ends at 3 + 2 * 0.5 = 4.
void KDRandomMap::ApplyHeights() {
  const KDRMAttributes& a = mAttributes;
  const int32_t N = a.mGridSide;
  const float theRange = static_cast<float>(a.mHighestLevel - a.mLowestLevel);
  const float theStep = mMap->GetHeightStep();
  const float theCap = theStep * a.mBaseHeight;
  GETerrainMesh& theMesh = mMap->GetTerrainMesh();
  const float theLow = static_cast<float>(a.mLowestLevel);
  const float theHigh = static_cast<float>(a.mHighestLevel);
  for (int32_t x = 0; x < N; ++x) {
    for (int32_t y = 0; y < N; ++y) {
      if (!theMesh.GetIsValidVertex(x, y)) continue;
      float z = std::clamp(theLow + theRange * a.mHeightMap.mCells[x * (N + 1) + y], theLow, theHigh) * theStep;
      if (z > theCap) z = theCap + (z - theCap) * a.mHeightCompression;
      theMesh.SetZ(x, y, z);
    }
  }
  // This is a second loop because a normal depends on neighbouring heights, which must be final
  // first. A tile's elevation is the height of its own vertex (x, y).
  for (int32_t x = 0; x < N; ++x) {
    for (int32_t y = 0; y < N; ++y) {
      if (!theMesh.GetIsValidVertex(x, y)) continue;
      theMesh.ComputeVertexNormal(x, y);
      if (!theMesh.GetIsValidTile(x, y)) continue;
      if (RTSTile* theTile = mMap->GetTile(x, y)) theTile->SetElevation(theMesh.GetZ(x, y));
    }
  }
  theMesh.ComputeTextureSpaceVectors(0, 0, N, N);
}

// Sets low cliffs to type 0 when at most two of the eight neighbours are cliffs, or when x or y is
// 0 or 1. A cleared tile no longer counts for tiles visited later, so a strip can vanish step by
// step in scan order.
void KDRandomMap::ClearIsolatedCliffs() {
  const int32_t N = mAttributes.mGridSide;
  const auto IsCliff = [this](int32_t inX, int32_t inY) {
    const RTSTile* theTile = mMap->GetTile(inX, inY);
    return theTile != nullptr && theTile->GetTerrainType() == kkdrmCliffType;
  };
  for (int32_t x = 0; x < N; ++x) {
    for (int32_t y = 0; y < N; ++y) {
      RTSTile* theTile = mMap->GetTile(x, y);
      if (theTile == nullptr || theTile->GetTerrainType() != kkdrmCliffType || theTile->GetElevation() > 0.5f) continue;
      int32_t theCliffs = 0;
      for (int32_t i = x - 1; i <= x + 1; ++i) {
        for (int32_t j = y - 1; j <= y + 1; ++j) {
          if ((i != x || j != y) && IsCliff(i, j)) ++theCliffs;
        }
      }
      if (x > 1 && y > 1 && theCliffs > 2) continue;
      theTile->SetTerrainType(0, x, y, *mMap);
      // Assigned, not added: the cell's other flags are wiped, and IsNearCliff will answer no from
      // the stored bit.
      mAttributes.mCellFlags.mCells[x * (N + 1) + y] = kkdrmNotNearCliff;
    }
  }
}

// Makes two lookups: noise, rounded to hundredths, picks the terrain set, and height in steps
// picks the band within it. The result is -1, meaning leave unpainted, when no set fits or the map
// does not know the terrain.
int32_t KDRandomMap::TerrainForBand(const U2DFractal& inNoise, int32_t inX, int32_t inY, float inSteps) const {
  const KDRMAttributes& a = mAttributes;
  const float v = static_cast<float>(KDRMRound(inNoise.GetValue(inX, inY) * 100.0f)) * 0.01f;
  const int32_t theSet = TerrainSetFor(a, v);
  if (theSet < 0 || static_cast<uint32_t>(theSet) >= a.mTerrains.mCount) return -1;
  const int32_t theTerrain = static_cast<const KDRMTerrain*>(a.mTerrains.mData)[theSet].mBands[BandForSteps(inSteps)];
  return KDMap::IsKnownTerrain(theTerrain) ? theTerrain : -1;
}

// Both bounds belong to a region, and the first match wins where two regions meet. A value in no
// region falls back to the first region's set; an empty list gives -1.
int32_t KDRandomMap::TerrainSetFor(const KDRMAttributes& inAttributes, float inValue) {
  const KDRMList& theRegions = inAttributes.mTerrainRegions;
  if (theRegions.mCount == 0) return -1;
  for (uint32_t i = 0; i < theRegions.mCount; ++i) {
    const auto& theRegion = *static_cast<const KDRMTerrainRegion*>(KDRMListAt(&theRegions, i));
    if (theRegion.mLow <= inValue && inValue <= theRegion.mHigh) return theRegion.mTerrainSet;
  }
  return static_cast<const KDRMTerrainRegion*>(KDRMListAt(&theRegions, 0))->mTerrainSet;
}

// Band 10 starts at sea level: 2.7 steps give 12 and -0.5 gives 9. The absolute value keeps the
// index from going negative by mirroring deep water, so -12 gives 2. Heights from 20 steps up
// share band 30.
int32_t KDRandomMap::BandForSteps(float inSteps) {
  return std::min(std::abs(static_cast<int32_t>(std::floor(inSteps)) + 10), kkdrmLastBand);
}

// Paints land and then water by noise and height, leaving cliffs alone. The second pass also lists
// and flags its cells as water by height, whatever their land code, so mWaterCells can hold a cell
// twice.
void KDRandomMap::PaintTiles() {
  const KDRMAttributes& a = mAttributes;
  const int32_t N = a.mGridSide;
  const auto theStart = std::chrono::steady_clock::now();
  const U2DFractal theNoise(N, 0.0f, a.mFractalRoughness, a.mSeed);
  const GETerrainMesh& theMesh = mMap->GetTerrainMesh();
  const float theStep = mMap->GetHeightStep();
  std::vector<bool> theFixed(static_cast<size_t>((N + 1) * (N + 1)), false);
  for (uint32_t i = 0; i < a.mFixedTerrainCells.mCount; ++i) {
    const auto& p = static_cast<const KDRMPoint*>(a.mFixedTerrainCells.mData)[i];
    if (InGrid(p.mX, p.mY)) theFixed[static_cast<size_t>(p.mX * (N + 1) + p.mY)] = true;
  }
  // Above water, then under water; a tile is taken in the pass its height says.
  for (int32_t x = 0; x < N; ++x) {
    for (int32_t y = 0; y < N; ++y) {
      const RTSTile* theTile = mMap->GetTile(x, y);
      // Stays at -1, which is band 9, for a vertex at or above 0 that has no tile.
      float h = -1.0f;
      if (theTile != nullptr) {
        if (theTile->GetElevation() < 0.0f || theTile->GetTerrainType() == kkdrmCliffType) continue;
        h = theTile->GetElevation() / theStep;
      } else if (!theMesh.GetIsValidVertex(x, y) || theMesh.GetZ(x, y) < 0.0f) {
        continue;
      }
      const int32_t theTerrain = TerrainForBand(theNoise, x, y, h);
      if (theTerrain >= 0) PaintTile(x, y, theTerrain);
    }
  }
  for (int32_t x = 0; x < N; ++x) {
    for (int32_t y = 0; y < N; ++y) {
      const RTSTile* theTile = mMap->GetTile(x, y);
      if (theTile != nullptr ? (theTile->GetElevation() >= 0.0f || theTile->GetTerrainType() == kkdrmCliffType)
                             : (!theMesh.GetIsValidVertex(x, y) || theMesh.GetZ(x, y) >= 0.0f)) {
        continue;
      }
      if (theFixed[static_cast<size_t>(x * (N + 1) + y)]) {
        PaintTile(x, y, a.mFixedWaterTerrain);
      } else {
        // Takes the highest of the tile's four corners. If that reaches the surface it is replaced
        // by one step below, so such shore tiles get band 9 rather than a land band.
        float theHighest = theMesh.GetZ(x, y);
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}})
          theHighest = std::max(theHighest, theMesh.GetZ(x + dx, y + dy));
        if (theHighest >= 0.0f) theHighest = -theStep;
        const int32_t theTerrain = TerrainForBand(theNoise, x, y, theHighest / theStep);
        if (theTerrain >= 0) PaintTile(x, y, theTerrain);
      }
      const KDRMPoint thePoint{x, y};
      KDRMListAppend(&mAttributes.mWaterCells, &thePoint);
      mAttributes.mCellFlags.mCells[x * (N + 1) + y] |= kkdrmWaterCell;
    }
  }
  const double theSeconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - theStart).count() * 0.001;
  ESDebugOut("KDRandomMap::PaintTiles Processing completed in %6.2f s\n", theSeconds);
}

// Looks once at the 3 by 3 block and stores the answer in the cell's flags. Cliffs must therefore
// be final before the first call; later changes would go unseen.
bool KDRandomMap::IsNearCliff(int32_t inX, int32_t inY) {
  const int32_t N = mAttributes.mGridSide;
  if (!InGrid(inX, inY)) return false;
  uint8_t& theFlags = mAttributes.mCellFlags.mCells[inX * (N + 1) + inY];
  if ((theFlags & (kkdrmNearCliff | kkdrmNotNearCliff)) != 0) return (theFlags & kkdrmNearCliff) != 0;
  bool theNear = false;
  for (int32_t i = inX - 1; i <= inX + 1 && !theNear; ++i) {
    for (int32_t j = inY - 1; j <= inY + 1 && !theNear; ++j) {
      const RTSTile* theTile = IsValidCell(i, j) ? mMap->GetTile(i, j) : nullptr;
      theNear = theTile != nullptr && theTile->GetTerrainType() == kkdrmCliffType;
    }
  }
  theFlags |= theNear ? kkdrmNearCliff : kkdrmNotNearCliff;
  return theNear;
}

// Paints up to two bands around cliffs, chosen by height against t, the highest cliff's elevation.
// With t = 10, band A takes ground from 7 to 10, and band B takes ground from 0 to 7 that lies
// below its own cliff. A tile in A is closed to B.
void KDRandomMap::PaintShoreBands() {
  const KDRMAttributes& a = mAttributes;
  if (a.mShoreBandA == 0 && a.mShoreBandB == 0) return;
  const int32_t N = a.mGridSide;
  std::vector<U2DPoint> theCliffs;
  float t = 0.0f;
  for (int32_t x = 0; x < N; ++x) {
    for (int32_t y = 0; y < N; ++y) {
      const RTSTile* theTile = mMap->GetTile(x, y);
      if (theTile == nullptr || theTile->GetTerrainType() != kkdrmCliffType) continue;
      theCliffs.push_back(U2DPoint{x, y});
      t = std::max(t, theTile->GetElevation());
    }
  }
  std::vector<bool> theInA(static_cast<size_t>((N + 1) * (N + 1)), false);
  std::vector<bool> theInB(theInA.size(), false);
  const auto Index = [N](const U2DPoint& inPoint) { return static_cast<size_t>(inPoint.mX * (N + 1) + inPoint.mY); };
  // Refuses the cliffs' direct neighbours too, so a band starts two tiles out. InGrid is tested
  // here, so Index may be used once this has returned true.
  const auto IsBandTile = [&](const U2DPoint& inPoint, const RTSTile*& outTile) -> bool {
    outTile = mMap->GetTile(inPoint.mX, inPoint.mY);
    return outTile != nullptr && InGrid(inPoint.mX, inPoint.mY) && !KDRMIsWaterType(outTile->GetTerrainType()) &&
           outTile->GetTerrainType() != kkdrmCliffType && !IsNearCliff(inPoint.mX, inPoint.mY);
  };
  // Called after the collecting loop, so the tile tests there read the terrain from before this
  // band. Cells with kkdrmKeepCell keep their ground.
  const auto PaintBand = [&](const std::vector<U2DPoint>& inTiles, int32_t inTerrain) {
    for (const U2DPoint& p : inTiles) {
      if ((a.mCellFlags.mCells[Index(p)] & kkdrmKeepCell) == 0) PaintTile(p.mX, p.mY, inTerrain);
    }
  };
  std::vector<U2DPoint> theTiles;
  if (a.mShoreBandA != 0) {
    std::vector<U2DPoint> theBand;
    for (const U2DPoint& c : theCliffs) {
      const float r = a.mShoreBandARadiusMin + DrawFraction() * (a.mShoreBandARadiusMax - a.mShoreBandARadiusMin);
      theTiles.clear();
      KDGetTilesInCircle(static_cast<float>(c.mX), static_cast<float>(c.mY), std::min(r, 32.0f), theTiles);
      for (const U2DPoint& p : theTiles) {
        const RTSTile* theTile = nullptr;
        if (!IsBandTile(p, theTile) || theInA[Index(p)]) continue;
        if (theTile->GetElevation() < 0.7f * t || theTile->GetElevation() > t) continue;
        theInA[Index(p)] = true;
        theBand.push_back(p);
      }
    }
    PaintBand(theBand, a.mShoreBandATerrain);
  }
  if (a.mShoreBandB != 0) {
    std::vector<U2DPoint> theBand;
    for (const U2DPoint& c : theCliffs) {
      // No null test is needed, since theCliffs was built from existing tiles.
      const float t0 = mMap->GetTile(c.mX, c.mY)->GetElevation();
      const float r = a.mShoreBandBRadiusMin + DrawFloat() * (a.mShoreBandBRadiusMax - a.mShoreBandBRadiusMin);
      theTiles.clear();
      KDGetTilesInCircle(static_cast<float>(c.mX), static_cast<float>(c.mY), std::min(r, 32.0f), theTiles);
      for (const U2DPoint& p : theTiles) {
        const RTSTile* theTile = nullptr;
        if (!IsBandTile(p, theTile) || theInA[Index(p)] || theInB[Index(p)]) continue;
        const float z = theTile->GetElevation();
        if (z < 0.0f || z >= t0 || z > 0.7f * t) continue;
        theInB[Index(p)] = true;
        theBand.push_back(p);
      }
    }
    PaintBand(theBand, a.mShoreBandBTerrain);
  }
}
