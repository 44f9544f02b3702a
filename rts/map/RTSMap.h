// The map of the lower layer: the square grid of tile pointers over the
// engine's terrain mesh, answering the geometric questions (which tile is
// here, where a line meets the ground, whether an area is level) and
// shaping the ground (elevation of areas with ramps around them).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/fs/FSRestorable.h"
#include "engine/ge/GE3DPlane.h"
#include "engine/ge/GETerrainMesh.h"
#include "engine/ge/GETypes.h"
#include "engine/ts/TSCriticalSection.h"
#include "rts/map/RTSTile.h"

class RTSUnit;

/// The height step of the running map, kept for other parts of the game.
extern float gRTSHeightStep;

class RTSMap : public FSRestorable {
 public:
  /// The most player slots (visibility entries per tile) a map may have.
  static constexpr uint32_t kMaxPlayerSlots = 17;

  struct ColoredRectangle {
    GERectangle mRectangle;
    GEColor mColor;
    uint32_t mNumber = 0;
  };
  struct ColoredRow {
    int32_t mRow = 0;
    int32_t mFirstColumn = 0;
    int32_t mLastColumn = 0;
    GEColor mColor;
  };
  /// A unit-length edge of the outline.
  struct OutlineSegment {
    int32_t mX0 = 0, mY0 = 0, mX1 = 0, mY1 = 0;
    bool operator==(const OutlineSegment&) const = default;
  };

  explicit RTSMap(float inHeightStep);
  ~RTSMap() override;
  RTSMap(const RTSMap&) = delete;
  RTSMap& operator=(const RTSMap&) = delete;

  // FSRestorable: the base part of the saved body (size, player slots,
  // tiles, mesh). The map adds nothing to the world checksum.
  void GetChecksum(ESChecksum& ioChecksum) override;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) override;

  // Supplied by the game's map.
  virtual void RefreshTileRange(int32_t inColumn, int32_t inRow) = 0;
  virtual RTSTile* AddTile(float inElevation) = 0;
  virtual ESResult CreateTiles(uint32_t inCount) = 0;
  virtual void RepositionUnit(RTSUnit* inUnit) = 0;
  /// The next tile of the store, restored from the file.
  virtual ESResult AddTileWithValues(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile, RTSTile*& outTile) = 0;

  /// Makes a flat mesh of the size (each rounded up to even) and the grid;
  /// with inMakeTiles every valid tile gets a tile.
  ESResult CreateMap(int32_t inWidth, int32_t inHeight, uint32_t inPlayerSlots, bool inMakeTiles);

  RTSTile* GetTile(int32_t inColumn, int32_t inRow) const {
    if (static_cast<uint32_t>(inColumn) >= static_cast<uint32_t>(mTilesPerSide) ||
        static_cast<uint32_t>(inRow) >= static_cast<uint32_t>(mTilesPerSide)) {
      return nullptr;
    }
    return mTiles[static_cast<size_t>(inColumn) + static_cast<size_t>(inRow) * static_cast<size_t>(mTilesPerSide)];
  }
  RTSTile* GetClosestTile(const GE3DPoint& inPoint, int32_t& outColumn, int32_t& outRow) const;
  RTSTile* GetTileCoordsHitByLine(const GELine& inLine, int32_t& outColumn, int32_t& outRow, bool inAlsoWater) const;
  RTSTile* GetTileHitByLine(const GELine& inLine, GE3DPoint& outPoint, bool inAlsoWater) const;
  /// The four vertical planes bounding the valid tiles, kept side inward:
  /// 0 the first column, 1 the last, 2 the first row, 3 the last. A point
  /// on or below one of them lies outside.
  GE3DPlane GetEdgePlane(int32_t inIndex) const;

  bool IsVertexAreaLevel(int32_t inColumn, int32_t inRow, float inTolerance) const;
  bool IsVertexAreaWithin(int32_t inColumn, int32_t inRow, float inLimit) const;
  bool IsAreaInsideMap(int32_t inColumn, int32_t inRow, float inRadius) const;
  bool IsTileSteep(int32_t inColumn, int32_t inRow) const;
  uint32_t CountRaisedCorners(int32_t inColumn, int32_t inRow) const;
  /// The elevation of tile (c, r) of the grid; -1 outside the grid or where
  /// there is no tile.
  float GetTileElevation(int32_t inColumn, int32_t inRow) const {
    const RTSTile* theTile = GetTile(inColumn, inRow);
    return theTile != nullptr ? theTile->GetElevation() : -1.0f;
  }
  float GetExtendedStepLimit() const { return mHeightStep * 1.5f; }
  /// The highest elevation a tile may be given.
  static constexpr float kMaxElevation = 10000.0f;
  /// Moves tile (c, r)'s elevation the fraction inStrength (0..1) of the way
  /// to inHeight, at most inLimit, and lets the tiles around and their units
  /// follow. Nothing for a tile outside the grid.
  void SetTileHeight(int32_t inColumn, int32_t inRow, float inHeight, float inStrength, float inLimit);

  /// Raises or lowers the tile rectangle (columns a..b, rows d..t with
  /// d <= t) and shapes ramps around it; returns through the four in/out
  /// arguments the rectangle of tiles that changed.
  void SetElevationInArea(int32_t& ioFirstColumn, int32_t& ioLastColumn, int32_t& ioTopRow, int32_t& ioBottomRow,
                          float inHeight, float inInnerSlope, float inOuterSlope, float inFactor, bool inSetHeight);
  /// Pulls vertex (c, r) to within the slope of vertex (c2, r2): 1 when it
  /// was lowered (or set), -1 when raised, 0 when unchanged.
  int32_t AdjustVertexToward(int32_t inColumn, int32_t inRow, int32_t inColumn2, int32_t inRow2, float inSlope,
                             float inFactor);

  uint32_t AddColoredRectangle(const GERectangle& inRectangle, const GEColor& inColor);
  void RemoveColoredRectangle(uint32_t inNumber);
  std::vector<ColoredRectangle> GetColoredRectangles();
  void AddColoredRow(const ColoredRow& inRow) { mColoredRows.push_back(inRow); }
  void ClearColoredRows() { mColoredRows.clear(); }
  const std::vector<ColoredRow>& GetColoredRows() const { return mColoredRows; }
  void SetOutline(const std::vector<GERectangle>& inRectangles);
  const std::vector<OutlineSegment>& GetOutline() const { return mOutline; }

  GETerrainMesh& GetTerrainMesh() { return mTerrainMesh; }
  const GETerrainMesh& GetTerrainMesh() const { return mTerrainMesh; }
  int32_t GetTilesPerSide() const { return mTilesPerSide; }
  int32_t GetWidth() const { return mWidth; }
  int32_t GetHeight() const { return mHeight; }
  uint32_t GetPlayerSlots() const { return mPlayerSlots; }
  float GetHeightStep() const { return mHeightStep; }
  bool GetVertexExists(int32_t inColumn, int32_t inRow) const {
    return mTerrainMesh.GetIsValidVertex(inColumn, inRow);
  }
  float GetVertexHeight(int32_t inColumn, int32_t inRow) const { return mTerrainMesh.GetZ(inColumn, inRow); }

 protected:
  /// Gives vertex (c, r) its new height and lets the tiles around it and
  /// their units follow.
  void ApplyVertexHeight(int32_t inColumn, int32_t inRow, float inHeight);
  void RepositionUnitsOnTile(RTSTile* inTile);
  void FreeGrid();

  // Presentation: read by the graphics thread under their own lock.
  std::vector<ColoredRectangle> mColoredRectangles;
  TSCriticalSection mCriticalSectionForColoredRectangles;
  uint32_t mLastRectangleNumber = 0;
  // Saved (through the mesh's own block).
  GETerrainMesh mTerrainMesh;
  // Presentation.
  std::vector<ColoredRow> mColoredRows;
  std::vector<OutlineSegment> mOutline;
  // Derived: rebuilt when the grid is created or restored.
  std::vector<RTSTile*> mTiles;
  float mHeightStep;
  // Saved.
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  int32_t mTilesPerSide = 0;
  uint32_t mPlayerSlots = 0;
  bool mIsAllocated = false;
  // Working state of SetElevationInArea: the rings the corner spreads ran.
  int32_t mLeftSpreadCount = 0;
  int32_t mRightSpreadCount = 0;
};
