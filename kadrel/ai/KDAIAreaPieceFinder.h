// Finds the pieces a set of tiles has fallen into after a change, flooding
// only from tiles next to the change. One flood grows from every seed, one
// tile per flood in turn; floods that meet become one. The work stops as
// soon as at most one flood is still growing: every other piece is then
// whole, and the last one is the rest of the set. So the cost follows the
// smaller pieces and the seeds, never the whole set. The tiles are labelled
// on a grid stamped per pass, kept from one pass to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/u/U2DPoint.h"

class KDAIAreaPieceFinder {
 public:
  struct Piece {
    std::vector<U2DPoint> mTiles;  ///< in no order; every tile once
    U2DPoint mLeast;               ///< the least of mTiles
    bool mWhole = false;           ///< the flood reached its end
  };

  /// The connection rule of the floods: 8 neighbours, a diagonal step only
  /// when one of the two tiles beside it is in the set too; with
  /// inEdgesOnly never across a corner.
  /// inContains(x, y) answers whether a tile is in the set. Seeds outside
  /// the set are passed over. Answers the pieces found, each flood that met
  /// another merged into it: all whole but at most one.
  template <class Contains>
  const std::vector<Piece>& Find(int32_t inSide, const std::vector<U2DPoint>& inSeeds, bool inEdgesOnly,
                                 const Contains& inContains);
  /// Floods the piece that is not whole to its end.
  template <class Contains>
  void Complete(const Contains& inContains);
  /// Whether the last pass put the tile into a whole piece.
  bool IsInWholePiece(const U2DPoint& inTile);

 private:
  struct Flood {
    std::vector<U2DPoint> mOpen;
    int32_t mParent = 0;
    int32_t mPiece = 0;
  };
  void BeginPass(int32_t inSide);
  bool IsLabelled(size_t inCell) const { return mStamps[inCell] == mPass; }
  size_t CellOf(int32_t inX, int32_t inY) const {
    return static_cast<size_t>(inX) * static_cast<size_t>(mSide) + static_cast<size_t>(inY);
  }
  bool IsInside(int32_t inX, int32_t inY) const {
    return static_cast<uint32_t>(inX) < static_cast<uint32_t>(mSide) &&
           static_cast<uint32_t>(inY) < static_cast<uint32_t>(mSide);
  }
  int32_t Root(int32_t inFlood);
  /// Makes the two floods one; answers the survivor.
  int32_t Join(int32_t inA, int32_t inB);
  void Label(const U2DPoint& inTile, int32_t inFlood);
  /// One tile of the flood's open list: its neighbours in the set join it.
  template <class Contains>
  void Grow(int32_t inFlood, const Contains& inContains);

  std::vector<uint32_t> mStamps;  ///< == mPass: labelled in this pass
  std::vector<int32_t> mLabels;   ///< the flood that reached the tile first
  std::vector<Flood> mFloods;
  std::vector<Piece> mPieces;
  std::vector<int32_t> mGrowing;
  uint32_t mPass = 0;
  int32_t mSide = 0;
  bool mEdgesOnly = false;
};

template <class Contains>
void KDAIAreaPieceFinder::Grow(int32_t inFlood, const Contains& inContains) {
  constexpr int32_t kSteps[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
  int32_t theFlood = inFlood;
  const U2DPoint theTile = mFloods[static_cast<size_t>(theFlood)].mOpen.back();
  mFloods[static_cast<size_t>(theFlood)].mOpen.pop_back();
  for (const auto& theStep : kSteps) {
    const int32_t theX = theTile.mX + theStep[0];
    const int32_t theY = theTile.mY + theStep[1];
    if (!IsInside(theX, theY)) continue;
    if (theStep[0] != 0 && theStep[1] != 0 &&
        (mEdgesOnly || (!inContains(theX, theTile.mY) && !inContains(theTile.mX, theY)))) {
      continue;
    }
    const size_t theCell = CellOf(theX, theY);
    if (IsLabelled(theCell)) {
      const int32_t theOther = Root(mLabels[theCell]);
      if (theOther != theFlood) theFlood = Join(theFlood, theOther);
      continue;
    }
    if (!inContains(theX, theY)) continue;
    Label(U2DPoint{theX, theY}, theFlood);
  }
}

template <class Contains>
const std::vector<KDAIAreaPieceFinder::Piece>& KDAIAreaPieceFinder::Find(int32_t inSide,
                                                                         const std::vector<U2DPoint>& inSeeds,
                                                                         bool inEdgesOnly, const Contains& inContains) {
  BeginPass(inSide);
  mEdgesOnly = inEdgesOnly;
  for (const U2DPoint& theSeed : inSeeds) {
    if (!IsInside(theSeed.mX, theSeed.mY) || IsLabelled(CellOf(theSeed.mX, theSeed.mY)) ||
        !inContains(theSeed.mX, theSeed.mY)) {
      continue;
    }
    const auto theFlood = static_cast<int32_t>(mFloods.size());
    mFloods.push_back(Flood{{}, theFlood, static_cast<int32_t>(mPieces.size())});
    mPieces.emplace_back();
    Label(theSeed, theFlood);
    mGrowing.push_back(theFlood);
  }
  // Each round grows every flood still growing by one tile, so that no
  // flood runs far ahead while another is about to end or to meet it.
  while (mGrowing.size() > 1) {
    for (size_t i = 0; i < mGrowing.size(); ++i) {
      const int32_t theFlood = Root(mGrowing[i]);
      if (mFloods[static_cast<size_t>(theFlood)].mOpen.empty()) continue;
      Grow(theFlood, inContains);
    }
    size_t theKept = 0;
    for (size_t i = 0; i < mGrowing.size(); ++i) {
      const int32_t theFlood = mGrowing[i];
      if (Root(theFlood) != theFlood) continue;  // joined another
      if (mFloods[static_cast<size_t>(theFlood)].mOpen.empty()) continue;  // whole
      mGrowing[theKept++] = theFlood;
    }
    mGrowing.resize(theKept);
  }
  for (Piece& thePiece : mPieces) thePiece.mWhole = true;
  for (size_t i = 0; i < mFloods.size(); ++i) {
    const Flood& theFlood = mFloods[i];
    if (theFlood.mParent == static_cast<int32_t>(i) && !theFlood.mOpen.empty()) {
      mPieces[static_cast<size_t>(theFlood.mPiece)].mWhole = false;
    }
  }
  // Pieces of floods that joined others are empty: drop them.
  std::vector<Piece> theKept;
  for (size_t i = 0; i < mFloods.size(); ++i) {
    Flood& theFlood = mFloods[i];
    if (theFlood.mParent != static_cast<int32_t>(i)) continue;
    theKept.push_back(std::move(mPieces[static_cast<size_t>(theFlood.mPiece)]));
    theFlood.mPiece = static_cast<int32_t>(theKept.size() - 1);
  }
  mPieces.swap(theKept);
  return mPieces;
}

template <class Contains>
void KDAIAreaPieceFinder::Complete(const Contains& inContains) {
  for (size_t i = 0; i < mFloods.size(); ++i) {
    if (mFloods[i].mParent != static_cast<int32_t>(i)) continue;
    while (!mFloods[i].mOpen.empty()) Grow(static_cast<int32_t>(i), inContains);
    mPieces[static_cast<size_t>(mFloods[i].mPiece)].mWhole = true;
  }
}
