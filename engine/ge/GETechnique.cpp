// The technique base.
#include "engine/ge/GETechnique.h"

#include "engine/ge/GEEngineTechniques.h"
#include "engine/ge/GERasterizer.h"

// Supplies the default validation, which accepts every screen, and passes the drawing of engine
// techniques and the water stencil on to the rasterizer.
ESResult GETechnique::Validate(GERasterizer* /*inRasterizer*/, uint32_t /*inScreen*/) { return keseOK; }

void GEEngineTechnique::Draw(const GETerrainParameters& inParameters, GERasterizer& ioRasterizer, uint32_t inScreen) {
  ioRasterizer.DrawEngineTechnique(GetID(), GetLevel(), inParameters, inScreen);
}

void GEWaterTechnique::DrawStencilOnly(const GETerrainParameters& inParameters, GERasterizer& ioRasterizer,
                                       uint32_t inValue, uint32_t inScreen) {
  // The stencil value goes first here, ahead of the terrain parameters.
  ioRasterizer.DrawWaterStencil(inValue, inParameters, inScreen);
}
