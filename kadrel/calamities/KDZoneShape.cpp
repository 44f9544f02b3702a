// The zone shapes: point tests, bounds, covered tiles and saved records.
#include "kadrel/calamities/KDZoneShape.h"

#include <algorithm>
#include <cmath>

#include "kadrel/units/KDRecordStream.h"

namespace kdzoneshape {
// Gives zones their geometry: float circles, whole-tile circles and rectangles behind one base
// class. SetFromDescriptor takes a new position and size, reports whether anything changed, and
// refreshes two cached bounds, one in floats and one in tiles. Move builds on that report to list
// the cells a zone has come to cover. Save and Restore write and read the base part first and then
// the shape's own fields, so both sides must keep the same order. The functions at the end create
// shapes by kind, empty, from a descriptor or from a file.
int32_t Round(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }

bool IsWhole(float inValue) { return std::floor(inValue) == inValue; }

/// Rectangles are written left, bottom, right, top.
template <class Rect>
void WriteRect(KDRecordWriter& ioWriter, const Rect& inRect) {
  ioWriter(inRect.mLeft)(inRect.mBottom)(inRect.mRight)(inRect.mTop);
}
template <class Rect>
void ReadRect(KDRecordReader& ioReader, Rect& outRect) {
  // Must follow WriteRect's order, which differs from the top, left, right, bottom order used to
  // initialise the rectangles.
  ioReader(outRect.mLeft)(outRect.mBottom)(outRect.mRight)(outRect.mTop);
}
}  // namespace kdzoneshape

// The default ignores the descriptor and relies on the float bounds being current; the rectangle
// replaces it with a calculation of its own.
void KDZoneShapeBase::ComputeTileBounds(const KDZoneShapeDescriptor&) { RoundFloatBoundsToTiles(); }

void KDZoneShapeBase::RoundFloatBoundsToTiles() {
  using kdzoneshape::Round;
  mTileBounds = {Round(mFloatBounds.mTop), Round(mFloatBounds.mLeft), Round(mFloatBounds.mRight),
                 Round(mFloatBounds.mBottom)};
}

void KDZoneShapeBase::ComputeCircleFloatBounds(const KDZoneShapeDescriptor& inDescriptor) {
  // One tile wider than the radius on each side. Centre 3 and radius 4 give a reach of 5, so the
  // right bound is 8 and the left one stops at 0 instead of -2.
  const float theReach = inDescriptor.mHalfWidth + 1.0f;
  mFloatBounds.mTop = inDescriptor.mY + theReach;
  mFloatBounds.mRight = inDescriptor.mX + theReach;
  mFloatBounds.mLeft = std::max(inDescriptor.mX - theReach, 0.0f);
  mFloatBounds.mBottom = std::max(inDescriptor.mY - theReach, 0.0f);
}

template <class Test>
void KDZoneShapeBase::ListCircleCells(int32_t inCentreX, int32_t inCentreY, int32_t inRadius, Test inTest,
                                      std::vector<KDZoneCell>& outCells) const {
  // A float circle's centre and radius arrive rounded, each off by up to a half; the two extra
  // tiles keep that from cutting off cells. inTest makes the real decision.
  const int32_t theReach = inRadius + 2;
  for (int32_t i = std::max(inCentreX - theReach, 0); i <= inCentreX + theReach; ++i) {
    for (int32_t j = std::max(inCentreY - theReach, 0); j <= inCentreY + theReach; ++j) {
      if (inTest(i, j)) outCells.push_back({i, j});
    }
  }
}

// Returns whether the shape changed, which can be true with no cells listed: a small shift may
// leave the tile bounds as they were.
bool KDZoneShapeBase::Move(const KDZoneShapeDescriptor& inDescriptor, std::vector<KDZoneCell>* outCells,
                           bool inCollectCells) {
  // Copied before SetFromDescriptor overwrites the bounds, as the comparison below needs both.
  const KDZoneTileRect theOld = mTileBounds;
  if (!SetFromDescriptor(inDescriptor)) return false;
  if (inCollectCells && outCells != nullptr && mTileBounds != theOld) {
    if (mTileBounds.Overlaps(theOld)) {
      // Overlapping bounds are compared as rectangles, so the cells listed here lie in the new
      // tile bounds and not necessarily inside a circle. The disjoint case goes through the
      // shape's own test.
      KDListNewlyCoveredCells(mTileBounds, theOld, *outCells, true);
    } else {
      ListCoveredCells(*outCells);
    }
  }
  return true;
}

ESResult KDZoneShapeBase::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  KDRecordReader theReader(inFile);
  int32_t theKind = 0;
  theReader(theKind);
  // KDRestoreZoneShape has already read one kind to pick the class; this second one, from the
  // shape's own record, must agree with it.
  if (theReader.Ok() && theKind != mKind) return keseCorruptData;
  kdzoneshape::ReadRect(theReader, mTileBounds);
  kdzoneshape::ReadRect(theReader, mFloatBounds);
  return theReader.Result();
}

ESResult KDZoneShapeBase::Save(uint32_t, uint32_t, FSBasicFile& outFile) const {
  KDRecordWriter theWriter(outFile);
  theWriter(mKind);
  kdzoneshape::WriteRect(theWriter, mTileBounds);
  kdzoneshape::WriteRect(theWriter, mFloatBounds);
  return theWriter.Result();
}

// ---- Circle with a float centre and radius.

bool KDZoneShape2DCircleFloat::ContainsPoint(float inX, float inY) const {
  const float theX = inX - mCentreX;
  const float theY = inY - mCentreY;
  // Comparing squares avoids a square root, and the edge counts as inside: from centre (10, 10)
  // with radius 5, point (13, 14) gives 9 + 16 = 25 and passes.
  return theX * theX + theY * theY <= mRadius * mRadius;
}

// With radius 10 and margin 1 the limit is 9, so points up to 3 from the centre pass. A margin as
// large as the radius leaves only the centre itself.
bool KDZoneShape2DCircleFloat::ContainsPointWithMargin(float inX, float inY, float inMargin) const {
  const float theX = inX - mCentreX;
  const float theY = inY - mCentreY;
  // The squared distance is held against the shrunk radius itself, not its
  // square: the near-edge test built on it is meant to be this strict.
  return theX * theX + theY * theY <= std::max(mRadius - inMargin, 0.0f);
}

void KDZoneShape2DCircleFloat::ListCoveredCells(std::vector<KDZoneCell>& outCells) const {
  using kdzoneshape::Round;
  // Each tile is tested just inside its low corner, which makes the two sides differ: with centre
  // (10, 10) and radius 3, tile 7 in row 10 is tested at 7.01 and is in, while tile 13 is tested
  // at 13.01 and is out.
  ListCircleCells(
      Round(mCentreX), Round(mCentreY), Round(mRadius),
      [this](int32_t i, int32_t j) { return ContainsPoint(static_cast<float>(i) + 0.01f, static_cast<float>(j) + 0.01f); },
      outCells);
}

bool KDZoneShape2DCircleFloat::SetFromDescriptor(const KDZoneShapeDescriptor& inDescriptor) {
  // An exact repeat reports no change, which lets Move skip the cell listing.
  if (mCentreX == inDescriptor.mX && mCentreY == inDescriptor.mY && mRadius == inDescriptor.mHalfWidth) return false;
  mCentreX = inDescriptor.mX;
  mCentreY = inDescriptor.mY;
  mRadius = inDescriptor.mHalfWidth;
  // The float bounds must come first, because the tile bounds are rounded from them.
  ComputeFloatBounds(inDescriptor);
  RoundFloatBoundsToTiles();
  return true;
}

ESResult KDZoneShape2DCircleFloat::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  const ESResult theResult = KDZoneShapeBase::Restore(inMajor, inMinor, inFile);
  if (theResult != keseOK) return theResult;
  // The bounds came from the base record and are not recomputed here.
  return KDRecordReader(inFile)(mRadius)(mCentreX)(mCentreY).Result();
}

ESResult KDZoneShape2DCircleFloat::Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  const ESResult theResult = KDZoneShapeBase::Save(inMajor, inMinor, outFile);
  if (theResult != keseOK) return theResult;
  return KDRecordWriter(outFile)(mRadius)(mCentreX)(mCentreY).Result();
}

// ---- Circle on whole tiles.

bool KDZoneShape2DCircleLong::ContainsTile(int32_t inX, int32_t inY) const {
  // Widened before subtracting and squaring: an offset of 50000 squares to 2.5 billion, more than
  // 32 bits with a sign can hold.
  const int64_t theX = static_cast<int64_t>(inX) - mCentreX;
  const int64_t theY = static_cast<int64_t>(inY) - mCentreY;
  return theX * theX + theY * theY <= static_cast<int64_t>(mRadius) * mRadius;
}

bool KDZoneShape2DCircleLong::ContainsTileWithMargin(int32_t inX, int32_t inY, int32_t inMargin) const {
  const int64_t theX = static_cast<int64_t>(inX) - mCentreX;
  const int64_t theY = static_cast<int64_t>(inY) - mCentreY;
  // The limit is the shrunk radius and not its square, the same rule as in the float circle.
  return theX * theX + theY * theY <= std::max<int64_t>(static_cast<int64_t>(mRadius) - inMargin, 0);
}

void KDZoneShape2DCircleLong::ListCoveredCells(std::vector<KDZoneCell>& outCells) const {
  ListCircleCells(mCentreX, mCentreY, mRadius, [this](int32_t i, int32_t j) { return ContainsTile(i, j); }, outCells);
}

bool KDZoneShape2DCircleLong::SetFromDescriptor(const KDZoneShapeDescriptor& inDescriptor) {
  const auto theX = static_cast<int32_t>(inDescriptor.mX);
  const auto theY = static_cast<int32_t>(inDescriptor.mY);
  const auto theRadius = static_cast<int32_t>(inDescriptor.mHalfWidth);
  // Compared after the fractions are cut off, so a move from 7.2 to 7.9 stays on tile 7 and counts
  // as no change.
  if (mCentreX == theX && mCentreY == theY && mRadius == theRadius) return false;
  mCentreX = theX;
  mCentreY = theY;
  mRadius = theRadius;
  ComputeFloatBounds(inDescriptor);
  RoundFloatBoundsToTiles();
  return true;
}

ESResult KDZoneShape2DCircleLong::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  const ESResult theResult = KDZoneShapeBase::Restore(inMajor, inMinor, inFile);
  if (theResult != keseOK) return theResult;
  // Radius before centre, as Save writes them.
  return KDRecordReader(inFile)(mRadius)(mCentreX)(mCentreY).Result();
}

ESResult KDZoneShape2DCircleLong::Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  const ESResult theResult = KDZoneShapeBase::Save(inMajor, inMinor, outFile);
  if (theResult != keseOK) return theResult;
  return KDRecordWriter(outFile)(mRadius)(mCentreX)(mCentreY).Result();
}

// ---- Axis-aligned rectangle.

KDZoneFloatRect KDZoneShape2DRectangleFloat::RectangleOf(const KDZoneShapeDescriptor& inDescriptor) {
  // Centre (10, 20) with half width 2 and half height 3 gives top 23, left 8, right 12 and bottom
  // 17.
  return {inDescriptor.mY + inDescriptor.mHalfHeight, inDescriptor.mX - inDescriptor.mHalfWidth,
          inDescriptor.mX + inDescriptor.mHalfWidth, inDescriptor.mY - inDescriptor.mHalfHeight};
}

void KDZoneShape2DRectangleFloat::ComputeFloatBounds(const KDZoneShapeDescriptor& inDescriptor) {
  const KDZoneFloatRect theRect = RectangleOf(inDescriptor);
  const auto theMargin = static_cast<float>(mMargin);
  // Snapped outward to whole tiles; the top and right stop just short of
  // the next tile.
  constexpr float kShort = 1.0f - 0.00001f;
  // The margin is taken off before snapping: a left edge of 3.7 with margin 1 becomes 2. Nothing
  // goes below zero.
  mFloatBounds.mLeft = std::floor(std::max(theRect.mLeft - theMargin, 0.0f));
  mFloatBounds.mBottom = std::floor(std::max(theRect.mBottom - theMargin, 0.0f));
  // A right edge of 11.5 without margin ends just under 12.
  mFloatBounds.mRight = std::floor(theRect.mRight + theMargin) + kShort;
  mFloatBounds.mTop = std::floor(theRect.mTop + theMargin) + kShort;
}

void KDZoneShape2DRectangleFloat::ComputeTileBounds(const KDZoneShapeDescriptor& inDescriptor) {
  using kdzoneshape::IsWhole;
  using kdzoneshape::Round;
  const KDZoneFloatRect theRect = RectangleOf(inDescriptor);
  // Worked out from the descriptor and not from the float bounds, so this does not depend on
  // ComputeFloatBounds having run.
  KDZoneTileRect theTiles{Round(theRect.mTop), Round(theRect.mLeft), Round(theRect.mRight), Round(theRect.mBottom)};
  // A whole-number far edge only touches the tile beyond it.
  if (IsWhole(theRect.mRight) && theRect.mRight > theRect.mLeft) theTiles.mRight -= 1;
  // Edges 8 and 12 cover tiles 8 to 11. The size check keeps a rectangle of no height from ending
  // up with its top below its bottom.
  if (IsWhole(theRect.mTop) && theRect.mTop > theRect.mBottom) theTiles.mTop -= 1;
  mTileBounds = {theTiles.mTop + mMargin, std::max(theTiles.mLeft - mMargin, 0), theTiles.mRight + mMargin,
                 std::max(theTiles.mBottom - mMargin, 0)};
}

bool KDZoneShape2DRectangleFloat::ContainsPointWithMargin(float inX, float inY, float inMargin) const {
  // Capped at half the width so the two sides cannot cross: for edges 0 and 4, a margin of 3
  // becomes 2 and only x = 2 still passes.
  const float theX = std::min(inMargin, (mRectangle.mRight - mRectangle.mLeft) * 0.5f);
  const float theY = std::min(inMargin, (mRectangle.mTop - mRectangle.mBottom) * 0.5f);
  return inX >= mRectangle.mLeft + theX && inX <= mRectangle.mRight - theX && inY >= mRectangle.mBottom + theY &&
         inY <= mRectangle.mTop - theY;
}

void KDZoneShape2DRectangleFloat::ListCoveredCells(std::vector<KDZoneCell>& outCells) const {
  using kdzoneshape::Round;
  const float theReach = kDiagonal;
  // The widened range only supplies candidates; ContainsTile decides, and cells come out column by
  // column.
  for (int32_t i = Round(mRectangle.mLeft - theReach); i <= Round(mRectangle.mRight + theReach); ++i) {
    for (int32_t j = Round(mRectangle.mBottom - theReach); j <= Round(mRectangle.mTop + theReach); ++j) {
      if (ContainsTile(i, j)) outCells.push_back({i, j});
    }
  }
}

bool KDZoneShape2DRectangleFloat::SetFromDescriptor(const KDZoneShapeDescriptor& inDescriptor) {
  const KDZoneFloatRect theRect = RectangleOf(inDescriptor);
  // Only the rectangle is compared. After a change to mMargin alone this returns false and the
  // bounds stay old, which is why RecomputeBounds exists.
  if (theRect == mRectangle) return false;
  mRectangle = theRect;
  ComputeTileBounds(inDescriptor);
  ComputeFloatBounds(inDescriptor);
  return true;
}

void KDZoneShape2DRectangleFloat::RecomputeBounds(const KDZoneShapeDescriptor& inDescriptor) {
  ComputeTileBounds(inDescriptor);
  ComputeFloatBounds(inDescriptor);
}

ESResult KDZoneShape2DRectangleFloat::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  const ESResult theResult = KDZoneShapeBase::Restore(inMajor, inMinor, inFile);
  if (theResult != keseOK) return theResult;
  KDRecordReader theReader(inFile);
  kdzoneshape::ReadRect(theReader, mRectangle);
  // The margin closes the record, after the rectangle, in the order Save uses.
  return theReader(mMargin).Result();
}

ESResult KDZoneShape2DRectangleFloat::Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  const ESResult theResult = KDZoneShapeBase::Save(inMajor, inMinor, outFile);
  if (theResult != keseOK) return theResult;
  KDRecordWriter theWriter(outFile);
  kdzoneshape::WriteRect(theWriter, mRectangle);
  return theWriter(mMargin).Result();
}

// ---- Factories and cell lists.

std::unique_ptr<KDZoneShapeBase> KDCreateZoneShape(int32_t inKind) {
  // The new shape has no position or size yet; the caller gives it those through SetShape or
  // Restore. An unknown kind yields null, which both callers below handle.
  switch (inKind) {
    case KDZoneShapeBase::kKindCircleFloat: return std::make_unique<KDZoneShape2DCircleFloat>();
    case KDZoneShapeBase::kKindCircleLong: return std::make_unique<KDZoneShape2DCircleLong>();
    case KDZoneShapeBase::kKindRectangle: return std::make_unique<KDZoneShape2DRectangleFloat>();
    default: return nullptr;
  }
}

std::unique_ptr<KDZoneShapeBase> KDCreateZoneShapeFromDescriptor(int32_t inKind,
                                                                 const KDZoneShapeDescriptor& inDescriptor) {
  std::unique_ptr<KDZoneShapeBase> theShape = KDCreateZoneShape(inKind);
  if (theShape != nullptr) theShape->SetShape(inDescriptor);
  return theShape;
}

// Appends the cells of the new rectangle that the old one lacks: with equal rows, old columns 0 to
// 3 and new columns 2 to 5 add columns 4 and 5.
void KDListNewlyCoveredCells(const KDZoneTileRect& inNew, const KDZoneTileRect& inOld, std::vector<KDZoneCell>& outCells,
                             bool inSortUnique) {
  const bool theDisjoint = !inNew.Overlaps(inOld);
  // Only disjoint rectangles have an exact count known ahead. The order checks keep a reversed
  // rectangle from turning a negative size into a huge unsigned reservation.
  if (theDisjoint && inNew.mRight >= inNew.mLeft && inNew.mTop >= inNew.mBottom) {
    outCells.reserve(outCells.size() + static_cast<size_t>(inNew.mRight - inNew.mLeft + 1) *
                                           static_cast<size_t>(inNew.mTop - inNew.mBottom + 1));
  }
  for (int32_t x = inNew.mLeft; x <= inNew.mRight; ++x) {
    for (int32_t y = inNew.mBottom; y <= inNew.mTop; ++y) {
      if (theDisjoint || !inOld.Contains(x, y)) outCells.push_back({x, y});
    }
  }
  if (inSortUnique) {
    // Sorts the whole vector, including cells the caller had in it before, so earlier positions in
    // it do not survive.
    std::sort(outCells.begin(), outCells.end());
    outCells.erase(std::unique(outCells.begin(), outCells.end()), outCells.end());
  }
}

// Returns a shape exactly when outResult is keseOK; each failure path returns null with the reason
// set.
std::unique_ptr<KDZoneShapeBase> KDRestoreZoneShape(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile,
                                                    ESResult& outResult) {
  int32_t theKind = 0;
  outResult = inFile.Read(theKind);
  if (outResult != keseOK) return nullptr;
  std::unique_ptr<KDZoneShapeBase> theShape = KDCreateZoneShape(theKind);
  // A record of no known shape cannot be read past: its length is unknown.
  if (theShape == nullptr) {
    outResult = keseCorruptData;
    return nullptr;
  }
  outResult = theShape->Restore(inMajor, inMinor, inFile);
  // A partly read shape is destroyed here and does not reach the caller.
  if (outResult != keseOK) return nullptr;
  return theShape;
}
