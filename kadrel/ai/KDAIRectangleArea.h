// An analysed area made from a tile rectangle of the scenario rather than by
// a flood: it knows the continent it stands on and never answers a random
// point off the map when the map has tiles under it.
#pragma once

#include <cstdint>

#include "engine/u/U2DRectangle.h"
#include "kadrel/ai/KDAIArea.h"

class KDMap;

/// A synchronized random index in [0, n − 1] (0 for n of 0 or 1), one draw.
int32_t KDRandomIndex(int32_t inCount, URandom& ioRandom);

class KDAIRectangleArea : public KDAIArea {
 public:
  KDAIRectangleArea() { mAreaKind = kkdaiakRectangle; }

  /// Takes the bounds (inclusive) and fills the tile set with every tile of
  /// them.
  void SetRectangle(const U2DRectangle& inBounds);
  /// Counts the land and water tiles under the rectangle and keeps the
  /// largest continent id it touches (0 for none); returns it.
  uint16_t ComputeContinent(const KDMap* inMap);
  /// A random tile; when it has no map tile, a random border tile that has
  /// one (shuffled with the generator), else the drawn tile.
  U2DPoint GetRandomPoint(URandom& ioRandom) const override;
  /// The area's own random tile, without the on-map correction.
  virtual U2DPoint GetRawRandomPoint(URandom& ioRandom) const;

  const U2DRectangle& GetRectangle() const { return mBounds; }
  int32_t GetSourceValue() const { return mSourceValue; }
  void SetSourceValue(int32_t inValue) { mSourceValue = inValue; }
  int32_t GetLandTileCount() const { return mLandTiles; }
  int32_t GetWaterTileCount() const { return mWaterTiles; }
  uint16_t GetContinentId() const { return mContinentId; }
  uint16_t GetRectangleId() const { return mRectangleId; }
  void SetRectangleId(uint16_t inId) { mRectangleId = inId; }

 private:
  // Derived from the scenario and the analysis; not saved.
  U2DRectangle mBounds;
  int32_t mSourceValue = 0;  ///< carried from the source record
  int32_t mLandTiles = 0;
  int32_t mWaterTiles = 0;
  uint16_t mContinentId = 0;
  uint16_t mRectangleId = 0;
};
