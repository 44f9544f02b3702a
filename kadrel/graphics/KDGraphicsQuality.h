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
/// Chooses the layer techniques and the unit and tree techniques for
/// inQuality among those the screen runs, and tells the graphics thread.
void KDSelectQualityTechniques(GERasterizer* inRasterizer, uint32_t inScreen, uint32_t inQuality);
/// Asks the rasterizer again which techniques the screen runs (its device
/// may have changed since start-up); how many pass.
uint32_t KDRevalidateQualityTechniques(GERasterizer* inRasterizer, uint32_t inScreen);
/// The rasterizer takes the changed reflection and animation flags and
/// graphics quality (the settings screen's OK).
void KDRefreshGraphicsSettings(GERasterizer* inRasterizer, bool inReflections, bool inHighResolutionAnimations,
                               int32_t inQuality);
/// The engine technique 0..5 chosen by the last application, or null.
GETechnique* KDGetLayerTechnique(uint32_t inID);
