// A terrain mesh as one screen's rasterizer sees it: the rows of tiles the
// viewport shows (each with its first and last tile and the height range of
// its visible tiles), their bounding rectangle, and whether any visible
// vertex lies below the water plane. Computed on the CPU from the viewport
// and recomputed only when the camera or the view changed. One reference
// per holder; graphics thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/UReferenceCounter.h"
#include "engine/um/UMTypes.h"

class GETerrainMesh;
class GEViewport;

struct GEVisibleRow {
  int32_t mRow = 0;
  int32_t mFirst = 0;  ///< first visible tile of the row
  int32_t mLast = 0;   ///< last visible tile, inclusive
  float mLow = 0.0f;   ///< lowest ground height of the row's visible tiles
  float mHigh = 0.0f;  ///< highest
  bool operator==(const GEVisibleRow&) const = default;
};

class GEMeshInterface : public UReferenceCounter {
 public:
  /// Pixels around the view inside which a tile corner still counts as
  /// visible (models standing near the edge reach into the picture).
  static constexpr float kMargin = 64.0f;

  /// A new interface of inMesh (the caller's reference).
  static GEMeshInterface* CreateInterface(const GETerrainMesh& inMesh, float inWaterLevel);
  /// Recomputes the visible rows for the viewport; true when they changed.
  /// Without inForce an unchanged camera and view keep the last answer.
  bool UpdateVisibleTerrain(const GEViewport& inViewport, uint32_t inScreen, bool inForce);

  const std::vector<GEVisibleRow>& GetVisibleRows() const { return mRows; }
  /// Tiles: the rows' span; empty (right < left) when nothing shows.
  const GERectangle& GetVisibleRectangle() const { return mRectangle; }
  bool GetWaterVisible() const { return mWaterVisible; }
  const GETerrainMesh& GetMesh() const { return mMesh; }

 private:
  GEMeshInterface(const GETerrainMesh& inMesh, float inWaterLevel) : mMesh(inMesh), mWaterLevel(inWaterLevel) {}

  const GETerrainMesh& mMesh;
  float mWaterLevel;
  std::vector<GEVisibleRow> mRows;
  GERectangle mRectangle{0, 0, -1, -1};
  bool mWaterVisible = false;
  bool mComputed = false;
  UMMatrix mLastCamera;
  GERectangle mLastView;
};
