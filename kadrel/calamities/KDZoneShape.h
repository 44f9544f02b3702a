// The region a zone covers: a circle with a float centre and radius, a
// circle on whole tiles, or an axis-aligned rectangle. A shape answers point
// tests in map coordinates (one tile = 1.0), keeps a rectangle of whole tiles
// for the region tables and the unit gathering and one of floats for a quick
// reject, lists the tiles it newly covers when it moves, and has a saved
// record. Rectangles are held {top, left, right, bottom}: top the largest y,
// bottom the smallest; every containment test includes the edges.
// Simulation thread, world write lock held.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/es/ESResult.h"

class FSBasicFile;

struct KDZoneTileRect {
  int32_t mTop = 0, mLeft = 0, mRight = 0, mBottom = 0;
  bool Contains(int32_t inX, int32_t inY) const {
    return inX >= mLeft && inX <= mRight && inY >= mBottom && inY <= mTop;
  }
  bool Overlaps(const KDZoneTileRect& inOther) const {
    return inOther.mLeft <= mRight && inOther.mRight >= mLeft && inOther.mBottom <= mTop && inOther.mTop >= mBottom;
  }
  bool operator==(const KDZoneTileRect& inOther) const {
    return mTop == inOther.mTop && mLeft == inOther.mLeft && mRight == inOther.mRight && mBottom == inOther.mBottom;
  }
  bool operator!=(const KDZoneTileRect& inOther) const { return !(*this == inOther); }
};

struct KDZoneFloatRect {
  float mTop = 0.0f, mLeft = 0.0f, mRight = 0.0f, mBottom = 0.0f;
  bool Contains(float inX, float inY) const { return inX >= mLeft && inX <= mRight && inY >= mBottom && inY <= mTop; }
  bool operator==(const KDZoneFloatRect& inOther) const {
    return mTop == inOther.mTop && mLeft == inOther.mLeft && mRight == inOther.mRight && mBottom == inOther.mBottom;
  }
};

/// A tile (x, y) listed by the shapes; ordered by x, then y.
struct KDZoneCell {
  int32_t mX = 0, mY = 0;
  bool operator<(const KDZoneCell& inOther) const { return mX != inOther.mX ? mX < inOther.mX : mY < inOther.mY; }
  bool operator==(const KDZoneCell& inOther) const { return mX == inOther.mX && mY == inOther.mY; }
};

/// Where and how large a shape is to be. The shapes read the float centre
/// and the half extents: a circle's radius is the half width. All zero parks
/// a shape whose zone has left the map.
struct KDZoneShapeDescriptor {
  float mX = 0.0f, mY = 0.0f;
  int32_t mTileX = 0, mTileY = 0;
  float mHalfWidth = 0.0f, mHalfHeight = 0.0f;
  int32_t mIntHalfWidth = 0, mIntHalfHeight = 0;
};

class KDZoneShapeBase {
 public:
  static constexpr int32_t kKindCircleFloat = 1;
  static constexpr int32_t kKindCircleLong = 2;
  static constexpr int32_t kKindRectangle = 3;
  /// One tile's diagonal, the reach of the near-edge and rectangle cell tests.
  static constexpr float kDiagonal = 1.4142135f;

  explicit KDZoneShapeBase(int32_t inKind) : mKind(inKind) {}
  virtual ~KDZoneShapeBase() = default;

  /// The point (map coordinates) lies in the shape.
  virtual bool ContainsPoint(float inX, float inY) const = 0;
  /// The whole-tile point lies in the shape.
  virtual bool ContainsTile(int32_t inX, int32_t inY) const = 0;
  virtual void ComputeFloatBounds(const KDZoneShapeDescriptor& inDescriptor) = 0;
  virtual void ComputeTileBounds(const KDZoneShapeDescriptor& inDescriptor);
  void SetShape(const KDZoneShapeDescriptor& inDescriptor) { SetFromDescriptor(inDescriptor); }
  /// Appends the tiles the shape covers.
  virtual void ListCoveredCells(std::vector<KDZoneCell>& outCells) const = 0;
  /// The point lies in the shape shrunk by the margin.
  virtual bool ContainsPointWithMargin(float inX, float inY, float inMargin) const = 0;
  virtual bool ContainsTileWithMargin(int32_t inX, int32_t inY, int32_t inMargin) const = 0;
  /// Reads the record, which begins with the kind code: a code other than
  /// the shape's own is corrupt data.
  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  virtual ESResult RepairPointers(uint32_t, uint32_t) { return keseOK; }
  virtual ESResult Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  /// Takes the descriptor; true when the shape changed.
  virtual bool SetFromDescriptor(const KDZoneShapeDescriptor& inDescriptor) = 0;
  /// Takes the descriptor and answers whether the shape changed; when its
  /// tile bounds changed and inCollectCells is set, the newly covered tiles
  /// are appended to outCells.
  bool Move(const KDZoneShapeDescriptor& inDescriptor, std::vector<KDZoneCell>* outCells, bool inCollectCells);

  int32_t GetKind() const { return mKind; }
  const KDZoneTileRect& GetTileBounds() const { return mTileBounds; }
  const KDZoneFloatRect& GetFloatBounds() const { return mFloatBounds; }
  /// The quick float-bounds reject, then the exact test.
  bool HoldsPoint(float inX, float inY) const { return mFloatBounds.Contains(inX, inY) && ContainsPoint(inX, inY); }

 protected:
  /// Circles: the bounds of the descriptor's radius plus a tile, clamped at 0.
  void ComputeCircleFloatBounds(const KDZoneShapeDescriptor& inDescriptor);
  void RoundFloatBoundsToTiles();
  /// Appends the tiles (i, j) of the square around the circle's centre tile
  /// that the test accepts.
  template <class Test>
  void ListCircleCells(int32_t inCentreX, int32_t inCentreY, int32_t inRadius, Test inTest,
                       std::vector<KDZoneCell>& outCells) const;

  // Saved.
  KDZoneTileRect mTileBounds;
  KDZoneFloatRect mFloatBounds;
  int32_t mKind;
};

class KDZoneShape2DCircleFloat : public KDZoneShapeBase {
 public:
  KDZoneShape2DCircleFloat() : KDZoneShapeBase(kKindCircleFloat) {}
  bool ContainsPoint(float inX, float inY) const override;
  bool ContainsTile(int32_t inX, int32_t inY) const override {
    return ContainsPoint(static_cast<float>(inX), static_cast<float>(inY));
  }
  void ComputeFloatBounds(const KDZoneShapeDescriptor& inDescriptor) override { ComputeCircleFloatBounds(inDescriptor); }
  void ListCoveredCells(std::vector<KDZoneCell>& outCells) const override;
  bool ContainsPointWithMargin(float inX, float inY, float inMargin) const override;
  bool ContainsTileWithMargin(int32_t inX, int32_t inY, int32_t inMargin) const override {
    return ContainsPointWithMargin(static_cast<float>(inX), static_cast<float>(inY), static_cast<float>(inMargin));
  }
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  bool SetFromDescriptor(const KDZoneShapeDescriptor& inDescriptor) override;

  float mCentreX = 0.0f, mCentreY = 0.0f, mRadius = 0.0f;
};

class KDZoneShape2DCircleLong : public KDZoneShapeBase {
 public:
  KDZoneShape2DCircleLong() : KDZoneShapeBase(kKindCircleLong) {}
  bool ContainsPoint(float inX, float inY) const override {
    return ContainsTile(static_cast<int32_t>(inX), static_cast<int32_t>(inY));
  }
  bool ContainsTile(int32_t inX, int32_t inY) const override;
  void ComputeFloatBounds(const KDZoneShapeDescriptor& inDescriptor) override { ComputeCircleFloatBounds(inDescriptor); }
  void ListCoveredCells(std::vector<KDZoneCell>& outCells) const override;
  bool ContainsPointWithMargin(float inX, float inY, float inMargin) const override {
    return ContainsTileWithMargin(static_cast<int32_t>(inX), static_cast<int32_t>(inY), static_cast<int32_t>(inMargin));
  }
  bool ContainsTileWithMargin(int32_t inX, int32_t inY, int32_t inMargin) const override;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  bool SetFromDescriptor(const KDZoneShapeDescriptor& inDescriptor) override;

  int32_t mCentreX = 0, mCentreY = 0, mRadius = 0;
};

class KDZoneShape2DRectangleFloat : public KDZoneShapeBase {
 public:
  KDZoneShape2DRectangleFloat() : KDZoneShapeBase(kKindRectangle) {}
  bool ContainsPoint(float inX, float inY) const override { return mRectangle.Contains(inX, inY); }
  bool ContainsTile(int32_t inX, int32_t inY) const override {
    return ContainsPoint(static_cast<float>(inX), static_cast<float>(inY));
  }
  void ComputeFloatBounds(const KDZoneShapeDescriptor& inDescriptor) override;
  void ComputeTileBounds(const KDZoneShapeDescriptor& inDescriptor) override;
  void ListCoveredCells(std::vector<KDZoneCell>& outCells) const override;
  bool ContainsPointWithMargin(float inX, float inY, float inMargin) const override;
  bool ContainsTileWithMargin(int32_t inX, int32_t inY, int32_t inMargin) const override {
    return ContainsPointWithMargin(static_cast<float>(inX), static_cast<float>(inY), static_cast<float>(inMargin));
  }
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  bool SetFromDescriptor(const KDZoneShapeDescriptor& inDescriptor) override;
  /// Both bounds from the descriptor, changed or not (after the margin changed).
  void RecomputeBounds(const KDZoneShapeDescriptor& inDescriptor);

  static KDZoneFloatRect RectangleOf(const KDZoneShapeDescriptor& inDescriptor);

  KDZoneFloatRect mRectangle;  ///< the exact rectangle
  int32_t mMargin = 1;         ///< tiles added around the bounds
};

/// A new shape of the kind (1, 2 or 3) with zero bounds; null for any other.
std::unique_ptr<KDZoneShapeBase> KDCreateZoneShape(int32_t inKind);
std::unique_ptr<KDZoneShapeBase> KDCreateZoneShapeFromDescriptor(int32_t inKind,
                                                                 const KDZoneShapeDescriptor& inDescriptor);
/// Appends the tiles of the new rectangle that the old one does not hold.
void KDListNewlyCoveredCells(const KDZoneTileRect& inNew, const KDZoneTileRect& inOld, std::vector<KDZoneCell>& outCells,
                             bool inSortUnique);
/// Reads the 4-byte kind code that precedes a shape record, then the record
/// into a new shape of that kind: null with the error for a failed read or a
/// kind that is no shape (corrupt data).
std::unique_ptr<KDZoneShapeBase> KDRestoreZoneShape(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile,
                                                    ESResult& outResult);
