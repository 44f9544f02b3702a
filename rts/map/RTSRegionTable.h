// A table that divides the map into square cells of s x s tiles, each cell
// (an RTSRegion) holding the entries that lie in it, so that searches visit
// only the cells that cover an area. The owners of the entries keep them in
// the table; the map only makes and deletes tables.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

template <class T>
class RTSRegion {
 public:
  void Add(T* inEntry) { mEntries.push_back(inEntry); }
  /// Removes the first occurrence; false when absent.
  bool Remove(T* inEntry) {
    const auto theFound = std::find(mEntries.begin(), mEntries.end(), inEntry);
    if (theFound == mEntries.end()) return false;
    mEntries.erase(theFound);
    return true;
  }
  /// Entries in the order they were added.
  const std::vector<T*>& GetEntries() const { return mEntries; }
  /// Puts the entries in the given order; false, changing nothing, when it
  /// does not hold the same entries.
  bool SetOrder(const std::vector<T*>& inEntries) {
    if (inEntries.size() != mEntries.size() || !std::is_permutation(mEntries.begin(), mEntries.end(), inEntries.begin()))
      return false;
    mEntries = inEntries;
    return true;
  }

 private:
  std::vector<T*> mEntries;
};

template <class T>
class RTSRegionTable {
 public:
  /// ceil(n / s) x ceil(n / s) cells for a map of n tiles per side.
  RTSRegionTable(int32_t inTilesPerSide, int32_t inCellSize)
      : mCellSize(std::max(inCellSize, 1)), mCellSizeSquared(mCellSize * mCellSize) {
    mCellsX = mCellsY = static_cast<int32_t>(
        std::ceil(static_cast<float>(std::max(inTilesPerSide, 0)) / static_cast<float>(mCellSize)));
    mRegions.resize(static_cast<size_t>(mCellsX) * static_cast<size_t>(mCellsY));
  }

  int32_t GetCellsX() const { return mCellsX; }
  int32_t GetCellsY() const { return mCellsY; }
  int32_t GetCellSize() const { return mCellSize; }
  int32_t GetCellSizeSquared() const { return mCellSizeSquared; }

  /// The cell of tile (c, r), null outside the table.
  RTSRegion<T>* GetRegionOfTile(int32_t inColumn, int32_t inRow) {
    if (inColumn < 0 || inRow < 0) return nullptr;
    return GetRegion(inColumn / mCellSize, inRow / mCellSize);
  }
  RTSRegion<T>* GetRegion(int32_t inCellX, int32_t inCellY) {
    if (inCellX < 0 || inCellY < 0 || inCellX >= mCellsX || inCellY >= mCellsY) return nullptr;
    return &mRegions[static_cast<size_t>(inCellX) + static_cast<size_t>(inCellY) * static_cast<size_t>(mCellsX)];
  }

 private:
  int32_t mCellsX = 0;
  int32_t mCellsY = 0;
  int32_t mCellSize;
  int32_t mCellSizeSquared;
  std::vector<RTSRegion<T>> mRegions;
};
