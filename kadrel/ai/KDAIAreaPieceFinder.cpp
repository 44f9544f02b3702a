// The label grid, the joining of floods and the answers of the piece finder.
#include "kadrel/ai/KDAIAreaPieceFinder.h"

#include <algorithm>

// Keeps tile floods as a disjoint-set forest over a stamped grid. BeginPass must come first: it
// sizes the grid and empties the floods. Label puts a tile into a flood and its piece, Join merges
// two floods without touching the grid, and Root therefore turns a cell's old label into the
// surviving flood.
void KDAIAreaPieceFinder::BeginPass(int32_t inSide) {
  const size_t theCells = static_cast<size_t>(std::max(inSide, 0)) * static_cast<size_t>(std::max(inSide, 0));
  if (inSide != mSide || mStamps.size() != theCells) {
    mSide = std::max(inSide, 0);
    mStamps.assign(theCells, 0);
    mLabels.assign(theCells, 0);
    mPass = 0;
  }
  // Stamp 0 marks no pass, so freshly zeroed cells read as unlabelled.
  if (++mPass == 0) {
    // The stamp wrapped: old stamps could read as this pass.
    std::fill(mStamps.begin(), mStamps.end(), 0u);
    mPass = 1;
  }
  mFloods.clear();
  mPieces.clear();
  mGrowing.clear();
}

// With parents 3 to 2 to 0, Root(3) answers 0 and leaves 3 pointing straight at 0.
int32_t KDAIAreaPieceFinder::Root(int32_t inFlood) {
  int32_t theRoot = inFlood;
  while (mFloods[static_cast<size_t>(theRoot)].mParent != theRoot) theRoot = mFloods[static_cast<size_t>(theRoot)].mParent;
  // Points the walked chain at the root for the next look-up.
  while (mFloods[static_cast<size_t>(inFlood)].mParent != theRoot) {
    const int32_t theNext = mFloods[static_cast<size_t>(inFlood)].mParent;
    mFloods[static_cast<size_t>(inFlood)].mParent = theRoot;
    inFlood = theNext;
  }
  return theRoot;
}

// Both arguments must be distinct roots. The larger piece survives, so fewer tiles are copied; on
// a tie inA does. Callers must go on with the returned index.
int32_t KDAIAreaPieceFinder::Join(int32_t inA, int32_t inB) {
  Flood* theKeep = &mFloods[static_cast<size_t>(inA)];
  Flood* theGone = &mFloods[static_cast<size_t>(inB)];
  int32_t theSurvivor = inA;
  if (mPieces[static_cast<size_t>(theKeep->mPiece)].mTiles.size() <
      mPieces[static_cast<size_t>(theGone->mPiece)].mTiles.size()) {
    std::swap(theKeep, theGone);
    theSurvivor = inB;
  }
  Piece& theKept = mPieces[static_cast<size_t>(theKeep->mPiece)];
  Piece& theJoined = mPieces[static_cast<size_t>(theGone->mPiece)];
  theKept.mTiles.insert(theKept.mTiles.end(), theJoined.mTiles.begin(), theJoined.mTiles.end());
  theKept.mLeast = std::min(theKept.mLeast, theJoined.mLeast);
  theJoined.mTiles.clear();
  theKeep->mOpen.insert(theKeep->mOpen.end(), theGone->mOpen.begin(), theGone->mOpen.end());
  theGone->mOpen.clear();
  theGone->mParent = theSurvivor;
  return theSurvivor;
}

void KDAIAreaPieceFinder::Label(const U2DPoint& inTile, int32_t inFlood) {
  const size_t theCell = CellOf(inTile.mX, inTile.mY);
  mStamps[theCell] = mPass;
  mLabels[theCell] = inFlood;
  Flood& theFlood = mFloods[static_cast<size_t>(inFlood)];
  theFlood.mOpen.push_back(inTile);
  Piece& thePiece = mPieces[static_cast<size_t>(theFlood.mPiece)];
  // The empty test is needed because mLeast holds no real tile before the first one.
  if (thePiece.mTiles.empty() || inTile < thePiece.mLeast) thePiece.mLeast = inTile;
  thePiece.mTiles.push_back(inTile);
}

// Goes through Root because Find renumbers mPiece for root floods only.
bool KDAIAreaPieceFinder::IsInWholePiece(const U2DPoint& inTile) {
  if (!IsInside(inTile.mX, inTile.mY)) return false;
  const size_t theCell = CellOf(inTile.mX, inTile.mY);
  if (!IsLabelled(theCell)) return false;
  return mPieces[static_cast<size_t>(mFloods[static_cast<size_t>(Root(mLabels[theCell]))].mPiece)].mWhole;
}
