// The storages of the map-analysis floods: a terrain storage plus one result
// grid that outlives single floods (cleared only when the grid is
// reallocated), so that one analysis pass can run many floods and read all
// their results. Between floods only the last flood's area, grown by one
// tile, is cleared.
#pragma once

#include <algorithm>
#include <vector>

#include "kadrel/ai/KDAIAStarFastStorage.h"

template <class Result>
class KDAIAStarFloodStorage : public KDAIAStarTerrainStorage {
 public:
  using ResultType = Result;
  static constexpr int32_t kAreaMargin = 1;

  void AllocateNodes(int32_t inSize1, int32_t inSize2) override {
    const size_t theCells = static_cast<size_t>(std::max(inSize1, 0)) * static_cast<size_t>(std::max(inSize2, 0));
    const bool theResized = FitGrids(inSize1, inSize2, true) || mResults.size() != theCells;
    if (theResized) {
      mResults.assign(theCells, Result{});
      ClearAll();
    } else if (!mArea.IsEmpty()) {
      ClearRun(mArea, kAreaMargin);
    } else {
      ClearAll();
    }
    mArea = U2DRectangle{};
    mDirty = U2DRectangle{};
    mDirtyValid = false;
  }

  Result& ResultAt(int32_t inX, int32_t inY) { return mResults[CellOf(inX, inY)]; }
  const Result& GetResult(int32_t inX, int32_t inY) const { return mResults[CellOf(inX, inY)]; }
  const std::vector<Result>& GetResults() const { return mResults; }

 private:
  std::vector<Result> mResults;  ///< one entry per tile, indexed like the flags
};

/// A tile's continent: kind, then id.
struct KDAIAStarContinentCell {
  uint8_t mKind = 0;
  uint16_t mContinentId = 0;
  friend bool operator==(const KDAIAStarContinentCell&, const KDAIAStarContinentCell&) = default;
};

/// A tile's hill: region id, then hill id.
struct KDAIAStarHillCell {
  uint16_t mRegionId = 0;
  uint16_t mHillId = 0;
  friend bool operator==(const KDAIAStarHillCell&, const KDAIAStarHillCell&) = default;
};

class KDAIAStarChokePointStorage : public KDAIAStarFloodStorage<uint32_t> {};
class KDAIAStarContinentStorage : public KDAIAStarFloodStorage<KDAIAStarContinentCell> {};
class KDAIAStarHillStorage : public KDAIAStarFloodStorage<KDAIAStarHillCell> {};
class KDAIAStarPathAreaStorage : public KDAIAStarFloodStorage<uint16_t> {};
class KDAIAStarPathSectorStorage : public KDAIAStarFloodStorage<uint16_t> {};
