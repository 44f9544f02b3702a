// The techniques the program registers, the named shaders they use, the
// choice of one unit or tree technique per id for the quality setting (with
// fallbacks when the device cannot run a richer one), and the techniques
// that draw one record this frame. Registration at start-up; the selection
// on the thread that applies the options; the per-record choice on the
// graphics thread.
#pragma once

#include <cstdint>
#include <vector>

class GERasterizer;
class GETechnique;
class GETechniqueManager;
class GETerrainParameters;
struct RTSUnitParameters;

/// Every technique of the program, from start-up to exit.
extern GETechniqueManager gTechniqueManager;
/// Values the terrain and water layers share.
extern GETerrainParameters gTerrainParameters;

inline constexpr uint32_t krtsVertexShaderCount = 22;
inline constexpr uint32_t krtsPixelShaderCount = 7;
/// Within this many ms of a unit's highlight stamp its record is drawn lit.
inline constexpr uint32_t krtsHighlightMilliseconds = 350;
/// Above this hit-point ratio a unit is drawn undamaged.
inline constexpr float krtsDamagedRatio = 0.66f;

/// Creates and registers every technique, in the program's order.
void RTSRegisterTechniques(GETechniqueManager& ioManager);
/// Register the named shaders on the rasterizer (names keep their handles).
void RTSRegisterVertexShaders(GERasterizer& ioRasterizer);
void RTSRegisterPixelShaders(GERasterizer& ioRasterizer);
/// The shader names in registration order (for the layers and tests).
const char* RTSGetVertexShaderName(uint32_t inIndex);
uint32_t RTSGetVertexShaderKind(uint32_t inIndex);
const char* RTSGetPixelShaderName(uint32_t inIndex);

/// Chooses the technique of every id 64 to 82 for quality inQuality.
void RTSSelectUnitTechniques(GETechniqueManager& inManager, GERasterizer* inRasterizer, uint32_t inScreen,
                             uint32_t inQuality);
/// The chosen technique of inID, or null (none chosen, or an id outside 64..82).
GETechnique* RTSGetUnitTechnique(uint32_t inID);

/// Whether the view shows a scenario cinematic or runs in movie mode, when
/// cloaked units are drawn as any other (set by the game; none: neither).
using RTSCinematicViewQuery = bool (*)();
void RTSSetCinematicViewQuery(RTSCinematicViewQuery inQuery);

/// Appends the techniques that draw inRecord this frame; the first is the
/// one the record is batched under.
void RTSChooseUnitTechniques(const RTSUnitParameters& inRecord, std::vector<GETechnique*>& ioTechniques);
