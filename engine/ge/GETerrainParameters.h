// Values the terrain and water techniques share: the animated caustic
// textures (one reference each) that water-lit units and trees cycle
// through, and a copy of the terrain the techniques draw (heights, drawn
// terrain, what the local player has seen), taken by the terrain layer
// under the frame's locks so that drawing reads no world data. Made at
// program start; filled by the terrain and water layers.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GERenderStates.h"
#include "engine/ge/GETypes.h"

class GETerrainMesh;
class GETexture;

/// The terrain as one frame draws it: vertex (c, r) at world (c, r, height).
struct GETerrainSnapshot {
  int32_t mSide = 0;              ///< vertices per side; 0: no terrain
  std::vector<float> mHeights;    ///< c + r × side
  std::vector<uint8_t> mSets;     ///< the drawn texture set number
  std::vector<uint8_t> mSight;    ///< 0 unexplored, 1 explored, 2 seen now
};

class GETerrainParameters {
 public:
  /// Below this height the ground is under water.
  static constexpr float kWaterLevel = 0.0f;

  GETerrainParameters() = default;
  ~GETerrainParameters();
  GETerrainParameters(const GETerrainParameters&) = delete;
  GETerrainParameters& operator=(const GETerrainParameters&) = delete;

  /// Takes a reference on each texture and drops the ones held before.
  void SetCausticTextures(const std::vector<GETexture*>& inTextures);
  const std::vector<GETexture*>& GetCausticTextures() const { return mCausticTextures; }
  /// The caustic texture the water draws this frame.
  uint32_t mCausticIndex = 0;
  /// The ground's grain picture, laid over the palette colours (one
  /// reference; nullptr: the palette colours alone).
  void SetGroundTexture(GETexture* inTexture);
  GETexture* GetGroundTexture() const { return mGroundTexture; }

  /// Copies the mesh's heights, drawn terrain and view counts; with
  /// inShowAll every vertex counts as seen.
  void CaptureTerrain(const GETerrainMesh& inMesh, bool inShowAll);
  /// No terrain to draw (no map).
  void ClearTerrain() { mTerrain = GETerrainSnapshot{}; }
  const GETerrainSnapshot& GetTerrain() const { return mTerrain; }
  /// The colour of texture set inNumber (grey past the list).
  GEColor GetSetColor(uint32_t inNumber) const;

  /// The terrain's colour per texture set number (the terrain palette).
  std::vector<GEColor> mSetColors;
  /// The water's colour and opacity.
  GEColor mWaterColor{0.147f, 0.297f, 0.55f, 1.0f};
  float mWaterOpacity = 0.75f;
  /// The direction the sunlight travels (need not be unit length).
  float mSunDirection[3] = {-0.4f, -0.3f, -0.85f};
  /// The sky's colour at the horizon (where it meets the haze) and overhead.
  GEColor mSkyHorizon{0.6f, 0.75f, 0.9f, 1.0f};
  GEColor mSkyZenith{0.25f, 0.45f, 0.8f, 1.0f};
  /// The haze the ground and the water fade into with distance from the
  /// eye (none by default).
  GEFogAttributes mFog;
  /// The frame's start time (ms): the shore waves roll in by it.
  uint32_t mTime = 0;

 private:
  void ReleaseCausticTextures();
  std::vector<GETexture*> mCausticTextures;
  GETexture* mGroundTexture = nullptr;
  GETerrainSnapshot mTerrain;
};
