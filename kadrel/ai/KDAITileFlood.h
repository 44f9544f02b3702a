// A flood over the tile grid for the map analysis's area passes: from a
// start tile through the tiles that share an edge and pass the pass's test,
// each tile tested at most once per flood. A flood that may also step across
// a corner only where a tile beside the corner passes reaches no other
// tiles, so one flood serves both. The stamp grid is kept from flood to
// flood.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/u/U2DPoint.h"

class KDAITileFlood {
 public:
  /// The tiles reached, the start first (reached whether or not it passes).
  template <class Test>
  const std::vector<U2DPoint>& Run(int32_t inSide, const U2DPoint& inStart, const Test& inTest);

 private:
  void Begin(int32_t inSide);
  bool Visit(int32_t inX, int32_t inY) {
    if (static_cast<uint32_t>(inX) >= static_cast<uint32_t>(mSide) ||
        static_cast<uint32_t>(inY) >= static_cast<uint32_t>(mSide)) {
      return false;
    }
    uint32_t& theStamp = mStamps[static_cast<size_t>(inX) * static_cast<size_t>(mSide) + static_cast<size_t>(inY)];
    if (theStamp == mPass) return false;
    theStamp = mPass;
    return true;
  }

  std::vector<uint32_t> mStamps;  ///< == mPass: tested in this flood
  std::vector<U2DPoint> mReached;
  std::vector<U2DPoint> mOpen;
  uint32_t mPass = 0;
  int32_t mSide = 0;
};

template <class Test>
const std::vector<U2DPoint>& KDAITileFlood::Run(int32_t inSide, const U2DPoint& inStart, const Test& inTest) {
  Begin(inSide);
  mReached.clear();
  mOpen.clear();
  if (!Visit(inStart.mX, inStart.mY)) return mReached;
  inTest(inStart.mX, inStart.mY);  // the start decides what passes
  mReached.push_back(inStart);
  mOpen.push_back(inStart);
  constexpr int32_t kSteps[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
  while (!mOpen.empty()) {
    const U2DPoint theTile = mOpen.back();
    mOpen.pop_back();
    for (const auto& theStep : kSteps) {
      const int32_t theX = theTile.mX + theStep[0];
      const int32_t theY = theTile.mY + theStep[1];
      if (!Visit(theX, theY) || !inTest(theX, theY)) continue;
      mReached.push_back(U2DPoint{theX, theY});
      mOpen.push_back(U2DPoint{theX, theY});
    }
  }
  return mReached;
}
