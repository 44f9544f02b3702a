// A terrain texture set: the named textures one terrain kind is drawn with,
// registered with a terrain mesh whose vertices name it by number. Drawing
// belongs to the renderer; here a set keeps its name and its textures' ids
// and works out how a vertex blends with its neighbours.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class GETerrainMesh;

class GETextureSet {
 public:
  /// The four textures of a set: base, base normal, blend, blend normal.
  static constexpr uint32_t kTextureCount = 4;

  GETextureSet() = default;
  explicit GETextureSet(std::string inName) : mName(std::move(inName)) {}

  const std::string& GetName() const { return mName; }
  /// Texture ids as the texture manager gave them; 0 for none.
  uint32_t GetTexture(uint32_t inIndex) const { return inIndex < kTextureCount ? mTextures[inIndex] : 0; }
  void SetTexture(uint32_t inIndex, uint32_t inTexture) {
    if (inIndex < kTextureCount) mTextures[inIndex] = inTexture;
  }
  void ClearTextures() { mTextures.fill(0); }

  /// Works out the blend format of vertex (c, r) of the mesh: bit k set when
  /// the k-th of its eight neighbours (row by row from the row above, each
  /// row left to right, the vertex itself skipped) shows another terrain.
  /// Vertices outside the mesh are ignored.
  static void SetTextureFormat(GETerrainMesh& ioMesh, int32_t inColumn, int32_t inRow);

 private:
  std::string mName;
  std::array<uint32_t, kTextureCount> mTextures{};
};
