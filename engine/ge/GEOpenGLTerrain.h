// The OpenGL side of the engine's terrain techniques, owned by the OpenGL
// rasterizer: one GLSL 3.30 program that draws the terrain mesh as indexed
// triangles coloured by each vertex's texture set and lit by the sun, the
// water plane in its colour and opacity, the caustic light on the bed under
// the water and the foam of the waves rolling onto the shore; all darken
// what the local player has not seen, and all fade into the parameters'
// fog with their distance from the eye. A second program paints the sky
// behind everything. Every call runs on the thread with the context current.
// No GL type shows here.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GERenderStates.h"
#include "engine/ge/GETypes.h"
#include "engine/um/UMTypes.h"

class GETerrainParameters;

class GEOpenGLTerrain {
 public:
  /// Forgets every device object (the context that held them is going).
  void Forget();
  /// The terrain mesh, depth-tested and written, opaque, in the palette
  /// colours scaled by the grain picture inGround (a GL texture name; 0:
  /// none) repeated every kGroundSpan world units.
  void DrawTerrain(const GETerrainParameters& inParameters, const UMMatrix& inViewProjection,
                   uint32_t inGround = 0);
  /// The water plane over the whole map, blended by its opacity; the ground
  /// above the water hides it through the depth test.
  void DrawWater(const GETerrainParameters& inParameters, const UMMatrix& inViewProjection);
  /// The water plane's pixels only, writing inValue into the stencil and no
  /// colour; inStencilRestore gives the caller's stencil state back.
  void DrawWaterStencil(const GETerrainParameters& inParameters, const UMMatrix& inViewProjection, uint32_t inValue);
  /// The sky where nothing was drawn yet: the haze colour at the horizon
  /// turning into the overhead colour as the view looks up.
  void DrawSky(const GETerrainParameters& inParameters, const UMMatrix& inViewProjection);
  /// The caustic picture inTexture (a GL texture name) added onto the ground
  /// under the water, strongest a little below the surface.
  void DrawCaustics(const GETerrainParameters& inParameters, const UMMatrix& inViewProjection, uint32_t inTexture);
  /// White foam on the water along the shore, in bands that roll toward
  /// the land with the parameters' time.
  void DrawShoreWaves(const GETerrainParameters& inParameters, const UMMatrix& inViewProjection);

  /// The light a vertex of sight class inSight (0 unexplored, 1 explored,
  /// 2 seen) keeps.
  static float SightFactor(uint8_t inSight) { return inSight >= 2 ? 1.0f : inSight == 1 ? 0.55f : 0.0f; }
  /// How much caustic light ground inDepth under the water level gets:
  /// none on dry ground, rising over the first quarter, gone at kCausticDepth.
  static float CausticStrength(float inDepth);
  /// The foam's opacity where the ground lies inDepth under the water level
  /// at inTime (ms): bands kShoreBand apart that reach the shore every
  /// kShorePeriod ms, none past kShoreDepth.
  static float ShoreFoam(float inDepth, uint32_t inTime);
  /// How much of a grid pixel's own colour shows inEyeDepth from the eye
  /// (1 clear, 0 all fog): linear from the fog's start to its end; 1
  /// without fog or with an empty range.
  static float FogClearness(const GEFogAttributes& inFog, float inEyeDepth);
  /// The sky's colour for a view ray rising by inElevation (the sine of its
  /// angle above the horizon).
  static GEColor SkyColor(const GETerrainParameters& inParameters, float inElevation);

  static constexpr float kCausticDepth = 4.0f;
  /// World units one caustic picture spans.
  static constexpr float kCausticSpan = 4.0f;
  /// World units one ground grain picture spans.
  static constexpr float kGroundSpan = 8.0f;
  static constexpr float kShoreDepth = 1.5f;
  static constexpr float kShoreBand = 0.75f;
  static constexpr uint32_t kShorePeriod = 2400;

 private:
  bool EnsureProgram();
  /// Builds the grid's indices for inSide vertices a side when it changed.
  void EnsureIndices(int32_t inSide);
  void Upload(const std::vector<float>& inVertices);
  void DrawGrid(const UMMatrix& inViewProjection, const float (&inLight)[3], bool inLit, const GEFogAttributes& inFog,
                uint32_t inTexture = 0);
  bool EnsureSkyProgram();
  /// The uploaded grid unlit, blended (additively or by its alpha) over
  /// what is drawn, writing no depth.
  void DrawSeeThrough(const UMMatrix& inViewProjection, const float (&inLight)[3], bool inAdditive,
                      const GEFogAttributes& inFog, uint32_t inTexture);

  uint32_t mProgram = 0;
  uint32_t mVertexArray = 0;
  uint32_t mVertexBuffer = 0;
  uint32_t mIndexBuffer = 0;
  int32_t mIndexSide = 0;
  uint32_t mIndexCount = 0;
  bool mProgramFailed = false;
  uint32_t mSkyProgram = 0;
  uint32_t mSkyArray = 0;
  bool mSkyProgramFailed = false;
  std::vector<float> mVertices;  ///< reused each frame
};
