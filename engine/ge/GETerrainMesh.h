// The terrain mesh: a square grid of n x n vertices, each with a height, a
// normal, a view count and two terrain bytes (the numbers of registered
// texture sets). Tile (c, r) is the square between vertices (c, r) and
// (c + 1, r + 1); the mesh answers height, line and closest-tile questions
// and keeps the shore lines where the ground crosses height 0. Drawing it is
// the renderer's business; this is the data the game reads and writes.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/ge/GETypes.h"

class FSBasicFile;
class GETextureSet;

class GETerrainMesh {
 public:
  /// The largest mesh side a file may ask for.
  static constexpr int32_t kMaxVerticesPerSide = 1024;
  static constexpr uint16_t kZeroNormalIndex = 0xFFFF;

  /// One piece of shore: where the ground crosses height 0 inside a tile.
  struct ShoreSegment {
    int32_t mColumn = 0;
    int32_t mRow = 0;
    GE3DPoint mFrom;
    GE3DPoint mTo;
  };

  GETerrainMesh() = default;

  /// A mesh for a map of inWidth x inHeight tiles (each at least 2), every
  /// vertex at height inZ; the side is the larger of the two. Texture-set
  /// registrations are kept.
  ESResult CreateFlatMesh(int32_t inWidth, int32_t inHeight, float inZ);

  int32_t GetVerticesPerSide() const { return mSide; }
  int32_t GetWidth() const { return mWidth; }
  int32_t GetHeight() const { return mHeight; }
  /// The number of (c, r) for which GetIsValidTile is true.
  uint32_t GetNumberOfValidTiles() const;

  bool GetIsValidVertex(int32_t inColumn, int32_t inRow) const {
    return inColumn >= 0 && inRow >= 0 && inColumn < mSide && inRow < mSide;
  }
  /// A tile with all four corners inside the map's requested size.
  bool GetIsValidTile(int32_t inColumn, int32_t inRow) const {
    return inColumn >= 0 && inRow >= 0 && inColumn < mWidth - 1 && inRow < mHeight - 1;
  }
  /// A valid tile on the outermost ring of valid tiles.
  bool GetIsEdgeTile(int32_t inColumn, int32_t inRow) const;

  // Heights.
  float GetZ(int32_t inColumn, int32_t inRow) const;
  void SetZ(int32_t inColumn, int32_t inRow, float inZ);
  /// The height of the ground at (x, y): the plane of the tile's triangle
  /// that holds the point, clamped to the mesh.
  float GetMeshZ(float inX, float inY) const;
  bool GetIsValidMeshZPoint(float inX, float inY) const;

  // Normals and texture-space vectors.
  GEVector GetNormal(int32_t inColumn, int32_t inRow) const;
  /// The quantized normal: x and y mapped to 0..255 each (x in the high
  /// byte); kZeroNormalIndex for the zero vector.
  uint16_t GetNormalIndex(int32_t inColumn, int32_t inRow) const;
  void ComputeVertexNormal(int32_t inColumn, int32_t inRow);
  GEVector GetMeshNormal(float inX, float inY) const;
  /// Recomputes the tangents of the vertices from (c0, r0) to (c1, r1),
  /// clipped to the mesh.
  void ComputeTextureSpaceVectors(int32_t inColumn0, int32_t inRow0, int32_t inColumn1, int32_t inRow1);
  GEVector GetTangent(int32_t inColumn, int32_t inRow) const;

  // View counts: above 1 a vertex is drawn as seen; 1 explored; 0 unknown.
  uint16_t GetViewCount(int32_t inColumn, int32_t inRow) const;
  void SetViewCount(int32_t inColumn, int32_t inRow, uint16_t inCount);
  /// One more viewer; a vertex that becomes seen shows its real terrain,
  /// and the blend formats around it follow that terrain.
  /// inKey marks the caller in debugging builds and changes nothing.
  void ReferenceVertex(int32_t inColumn, int32_t inRow, uint32_t inKey = 0);
  /// One viewer less; an explored vertex stays explored.
  void DereferenceVertex(int32_t inColumn, int32_t inRow);

  // Terrain bytes. Byte 0 is what is drawn (it lags behind on ground no
  // one sees), byte 1 the real terrain. The layer selector picks the byte in
  // use: 0 (fog shown) the real one; 1 (everything shown, so every vertex is
  // drawn and both bytes agree) the drawn one.
  uint8_t GetTerrainByte(int32_t inColumn, int32_t inRow, int32_t inLayer) const;
  uint8_t GetTerrainByte(int32_t inColumn, int32_t inRow) const {
    return GetTerrainByte(inColumn, inRow, mLayerSelector == 1 ? 0 : 1);
  }
  /// Sets the real terrain to texture set inNumber, and the drawn one too
  /// when inDrawn.
  void SetTextureSet(int32_t inColumn, int32_t inRow, uint8_t inNumber, bool inDrawn);
  int32_t GetLayerSelector() const { return mLayerSelector; }
  void SetLayerSelector(int32_t inLayer) { mLayerSelector = inLayer == 1 ? 1 : 0; }
  uint8_t GetTextureFormatByte(int32_t inColumn, int32_t inRow) const;
  void SetTextureFormatByte(int32_t inColumn, int32_t inRow, uint8_t inFormat);

  // Texture sets, numbered 0, 1, 2 ... in registration order. The mesh does
  // not own them; null registers an empty slot.
  uint32_t RegisterTextureSet(GETextureSet* inSet);
  GETextureSet* GetTextureSet(uint32_t inNumber) const;
  uint32_t GetTextureSetCount() const { return static_cast<uint32_t>(mTextureSets.size()); }
  void ClearTextureSets() { mTextureSets.clear(); }

  /// The first point where the segment meets the ground, and its parameter.
  bool Intersects(const GELine& inLine, GE3DPoint& outPoint, float& outParameter) const;
  /// The valid tile nearest to the point's (x, y); false for an empty mesh.
  bool GetClosestTile(const GE3DPoint& inPoint, int32_t& outColumn, int32_t& outRow) const;

  /// Recomputes the shore segments of the tiles from (c0, r0) to (c1, r1).
  void ComputeShoreLines(int32_t inColumn0, int32_t inRow0, int32_t inColumn1, int32_t inRow1);
  /// Every shore segment, ordered by tile row, then column.
  std::vector<ShoreSegment> GetShoreLines() const;

  /// Writes the mesh: size, heights, normals, view counts and terrain bytes.
  ESResult Save(FSBasicFile& outFile) const;
  /// Reads what Save wrote; on any failure the mesh is left as it was.
  ESResult Load(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);

 private:
  struct Vertex {
    float mZ = 0.0f;
    GEVector mNormal{0.0f, 0.0f, 1.0f};
    GEVector mTangent{1.0f, 0.0f, 0.0f};
    uint16_t mViewCount = 0;
    uint8_t mTerrain[2] = {0, 0};
    uint8_t mFormat = 0;
  };

  const Vertex* Find(int32_t inColumn, int32_t inRow) const {
    return GetIsValidVertex(inColumn, inRow) ? &mVertices[inColumn + inRow * mSide] : nullptr;
  }
  Vertex* Find(int32_t inColumn, int32_t inRow) {
    return GetIsValidVertex(inColumn, inRow) ? &mVertices[inColumn + inRow * mSide] : nullptr;
  }
  /// Height with the coordinates clamped into the mesh.
  float GetClampedZ(int32_t inColumn, int32_t inRow) const;
  void ComputeShoreOfTile(int32_t inColumn, int32_t inRow, std::vector<ShoreSegment>& outSegments) const;

  // Saved.
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  int32_t mSide = 0;
  int32_t mLayerSelector = 0;
  std::vector<Vertex> mVertices;
  // Derived: rebuilt by ComputeShoreLines; registrations come from the owner.
  std::vector<std::vector<ShoreSegment>> mShoreByTile;
  std::vector<GETextureSet*> mTextureSets;
};
