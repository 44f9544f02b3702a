// Applying the "Graphics Quality" preference (0 richest .. 100 plainest):
// the engine's terrain, fog, water, caustic, shore and sky techniques for
// the layers, the quality level for the graphics thread and the unit and
// tree techniques. Runs at start-up after validation and whenever the
// options change the setting (the interface thread).
#pragma once

#include <cstdint>

class GERasterizer;
class GETechnique;

/// Creates and registers every technique once per process (start-up).
void KDRegisterTechniques();
/// Registers the techniques (when not yet) and the shaders, validates them
/// for the rasterizer's screen and applies inQuality.
void KDSetUpTechniques(GERasterizer* inRasterizer, uint32_t inScreen, uint32_t inQuality);
void KDApplyGraphicsQuality(GERasterizer* inRasterizer, uint32_t inScreen, uint32_t inQuality);
/// The engine technique 0..5 chosen by the last application, or null.
GETechnique* KDGetLayerTechnique(uint32_t inID);
