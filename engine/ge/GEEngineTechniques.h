// The engine's own techniques for the terrain, fog of war, water, water
// caustics, shore waves and sky (ids 0 to 5), each made with its quality
// level. They are registered and looked up by the game; their drawing steps
// come with the terrain and water layers.
#pragma once

#include "engine/ge/GETechnique.h"

enum GEEngineTechniqueID : uint32_t {
  kgeTerrainTechnique = 0,
  kgeFogOfWarTechnique = 1,
  kgeWaterTechnique = 2,
  kgeWaterCausticTechnique = 3,
  kgeShoreWaveTechnique = 4,
  kgeSkyTechnique = 5,
  kgeEngineTechniqueCount = 6,
};

class GETerrainTechnique : public GETechnique {
 public:
  explicit GETerrainTechnique(uint32_t inLevel) : GETechnique(kgeTerrainTechnique, inLevel) {}
};
class GEFogOfWarTechnique : public GETechnique {
 public:
  explicit GEFogOfWarTechnique(uint32_t inLevel) : GETechnique(kgeFogOfWarTechnique, inLevel) {}
};
class GEWaterTechnique : public GETechnique {
 public:
  explicit GEWaterTechnique(uint32_t inLevel) : GETechnique(kgeWaterTechnique, inLevel) {}
};
class GEWaterCausticTechnique : public GETechnique {
 public:
  explicit GEWaterCausticTechnique(uint32_t inLevel) : GETechnique(kgeWaterCausticTechnique, inLevel) {}
};
class GEShoreWaveTechnique : public GETechnique {
 public:
  explicit GEShoreWaveTechnique(uint32_t inLevel) : GETechnique(kgeShoreWaveTechnique, inLevel) {}
};
class GESkyTechnique : public GETechnique {
 public:
  explicit GESkyTechnique(uint32_t inLevel) : GETechnique(kgeSkyTechnique, inLevel) {}
};
