// Values the terrain and water techniques share: the animated caustic
// textures (one reference each) that water-lit units and trees cycle
// through. Made at program start; filled by the water layer.
#pragma once

#include <vector>

class GETexture;

class GETerrainParameters {
 public:
  GETerrainParameters() = default;
  ~GETerrainParameters();
  GETerrainParameters(const GETerrainParameters&) = delete;
  GETerrainParameters& operator=(const GETerrainParameters&) = delete;

  /// Takes a reference on each texture and drops the ones held before.
  void SetCausticTextures(const std::vector<GETexture*>& inTextures);
  const std::vector<GETexture*>& GetCausticTextures() const { return mCausticTextures; }
  /// The caustic texture the water draws this frame.
  uint32_t mCausticIndex = 0;

 private:
  void ReleaseCausticTextures();
  std::vector<GETexture*> mCausticTextures;
};
