// The OpenGL side of the engine's terrain techniques, owned by the OpenGL
// rasterizer: one GLSL 3.30 program that draws the terrain mesh as indexed
// triangles coloured by each vertex's texture set and lit by the sun, and
// the water plane in its colour and opacity; both darken what the local
// player has not seen. Every call runs on the thread with the context
// current. No GL type shows here.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/um/UMTypes.h"

class GETerrainParameters;

class GEOpenGLTerrain {
 public:
  /// Forgets every device object (the context that held them is going).
  void Forget();
  /// The terrain mesh, depth-tested and written, opaque.
  void DrawTerrain(const GETerrainParameters& inParameters, const UMMatrix& inViewProjection);
  /// The water plane over the whole map, blended by its opacity; the ground
  /// above the water hides it through the depth test.
  void DrawWater(const GETerrainParameters& inParameters, const UMMatrix& inViewProjection);
  /// The water plane's pixels only, writing inValue into the stencil and no
  /// colour; inStencilRestore gives the caller's stencil state back.
  void DrawWaterStencil(const GETerrainParameters& inParameters, const UMMatrix& inViewProjection, uint32_t inValue);

  /// The light a vertex of sight class inSight (0 unexplored, 1 explored,
  /// 2 seen) keeps.
  static float SightFactor(uint8_t inSight) { return inSight >= 2 ? 1.0f : inSight == 1 ? 0.55f : 0.0f; }

 private:
  bool EnsureProgram();
  /// Builds the grid's indices for inSide vertices a side when it changed.
  void EnsureIndices(int32_t inSide);
  void Upload(const std::vector<float>& inVertices);
  void DrawGrid(const UMMatrix& inViewProjection, const float (&inLight)[3], bool inLit);

  uint32_t mProgram = 0;
  uint32_t mVertexArray = 0;
  uint32_t mVertexBuffer = 0;
  uint32_t mIndexBuffer = 0;
  int32_t mIndexSide = 0;
  uint32_t mIndexCount = 0;
  bool mProgramFailed = false;
  std::vector<float> mVertices;  ///< reused each frame
};
