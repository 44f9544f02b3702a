// The engine's own techniques for the terrain, fog of war, water, water
// caustics, shore waves and sky (ids 0 to 5), each made with its quality
// level. They are registered and looked up by the game and drawn by the
// terrain and water layers.
#pragma once

#include "engine/ge/GETechnique.h"

class GETerrainParameters;

enum GEEngineTechniqueID : uint32_t {
  kgeTerrainTechnique = 0,
  kgeFogOfWarTechnique = 1,
  kgeWaterTechnique = 2,
  kgeWaterCausticTechnique = 3,
  kgeShoreWaveTechnique = 4,
  kgeSkyTechnique = 5,
  kgeEngineTechniqueCount = 6,
};

/// The base of the six: each draws through the rasterizer's own program
/// for its id and level.
class GEEngineTechnique : public GETechnique {
 public:
  using GETechnique::GETechnique;
  void Draw(const GETerrainParameters& inParameters, GERasterizer& ioRasterizer, uint32_t inScreen);
};

class GETerrainTechnique : public GEEngineTechnique {
 public:
  explicit GETerrainTechnique(uint32_t inLevel) : GEEngineTechnique(kgeTerrainTechnique, inLevel) {}
};
class GEFogOfWarTechnique : public GEEngineTechnique {
 public:
  explicit GEFogOfWarTechnique(uint32_t inLevel) : GEEngineTechnique(kgeFogOfWarTechnique, inLevel) {}
};
class GEWaterTechnique : public GEEngineTechnique {
 public:
  explicit GEWaterTechnique(uint32_t inLevel) : GEEngineTechnique(kgeWaterTechnique, inLevel) {}
  /// Marks the water surface with inValue in the stencil, drawing no colour.
  void DrawStencilOnly(const GETerrainParameters& inParameters, GERasterizer& ioRasterizer, uint32_t inValue,
                       uint32_t inScreen);
};
class GEWaterCausticTechnique : public GEEngineTechnique {
 public:
  explicit GEWaterCausticTechnique(uint32_t inLevel) : GEEngineTechnique(kgeWaterCausticTechnique, inLevel) {}
};
class GEShoreWaveTechnique : public GEEngineTechnique {
 public:
  explicit GEShoreWaveTechnique(uint32_t inLevel) : GEEngineTechnique(kgeShoreWaveTechnique, inLevel) {}
};
class GESkyTechnique : public GEEngineTechnique {
 public:
  explicit GESkyTechnique(uint32_t inLevel) : GEEngineTechnique(kgeSkyTechnique, inLevel) {}
};
