// Terrain and water drawing on OpenGL 3.3 core: the vertex grid built from
// the frame's terrain copy, its indices and the program.
#include "engine/ge/GEOpenGLTerrain.h"

#include <algorithm>
#include <cmath>

#include "engine/ge/GEOpenGLHeaders.h"
#include "engine/ge/GEOpenGLProgram.h"
#include "engine/ge/GETerrainParameters.h"

namespace {

const char* const kTerrainVertexProgram = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aSight;
uniform mat4 uViewProjection;
uniform vec3 uLight;
uniform int uLit;
out vec4 vColor;
void main() {
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
  float theShade = 1.0;
  if (uLit != 0) theShade = 0.5 + 0.5 * max(dot(normalize(aNormal), -normalize(uLight)), 0.0);
  vColor = vec4(aColor.rgb * theShade * aSight, aColor.a);
}
)";

const char* const kTerrainFragmentProgram = R"(#version 330 core
in vec4 vColor;
out vec4 oColor;
void main() { oColor = vColor; }
)";

/// Floats per vertex: position, normal, colour, sight.
constexpr size_t kTerrainStride = 11;

}  // namespace

void GEOpenGLTerrain::Forget() {
  mProgram = mVertexArray = mVertexBuffer = mIndexBuffer = 0;
  mIndexSide = 0;
  mIndexCount = 0;
  mProgramFailed = false;
}

bool GEOpenGLTerrain::EnsureProgram() {
  if (mProgram != 0) return true;
  if (mProgramFailed) return false;
  mProgram = GEOpenGLProgram::Build("GEOpenGLTerrain", kTerrainVertexProgram, kTerrainFragmentProgram);
  if (mProgram == 0) {
    mProgramFailed = true;
    return false;
  }
  glGenVertexArrays(1, &mVertexArray);
  glGenBuffers(1, &mVertexBuffer);
  glGenBuffers(1, &mIndexBuffer);
  return true;
}

void GEOpenGLTerrain::EnsureIndices(int32_t inSide) {
  if (inSide == mIndexSide) return;
  std::vector<uint32_t> theIndices;
  const uint32_t n = static_cast<uint32_t>(std::max(inSide, 0));
  if (n >= 2) theIndices.reserve(static_cast<size_t>(n - 1) * (n - 1) * 6);
  for (uint32_t r = 0; r + 1 < n; ++r) {
    for (uint32_t c = 0; c + 1 < n; ++c) {
      // The tile splits from (1, 0) to (0, 1), as the mesh's heights do.
      const uint32_t a = c + r * n, b = a + 1, d = a + n, e = d + 1;
      theIndices.insert(theIndices.end(), {a, b, d, b, e, d});
    }
  }
  glBindVertexArray(mVertexArray);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(theIndices.size() * sizeof(uint32_t)),
               theIndices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  mIndexSide = inSide;
  mIndexCount = static_cast<uint32_t>(theIndices.size());
}

void GEOpenGLTerrain::Upload(const std::vector<float>& inVertices) {
  glBindVertexArray(mVertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(inVertices.size() * sizeof(float)), inVertices.data(),
               GL_STREAM_DRAW);
  const GLsizei theStride = static_cast<GLsizei>(kTerrainStride * sizeof(float));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, theStride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, theStride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, theStride, reinterpret_cast<void*>(6 * sizeof(float)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, theStride, reinterpret_cast<void*>(10 * sizeof(float)));
  glBindVertexArray(0);
}

void GEOpenGLTerrain::DrawGrid(const UMMatrix& inViewProjection, const float (&inLight)[3], bool inLit) {
  glUseProgram(mProgram);
  // Column-vector matrices: GL reads rows when told to transpose.
  glUniformMatrix4fv(glGetUniformLocation(mProgram, "uViewProjection"), 1, GL_TRUE, &inViewProjection.m[0][0]);
  glUniform3f(glGetUniformLocation(mProgram, "uLight"), inLight[0], inLight[1], inLight[2]);
  glUniform1i(glGetUniformLocation(mProgram, "uLit"), inLit ? 1 : 0);
  glBindVertexArray(mVertexArray);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffer);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mIndexCount), GL_UNSIGNED_INT, nullptr);
  glBindVertexArray(0);
}

void GEOpenGLTerrain::DrawTerrain(const GETerrainParameters& inParameters, const UMMatrix& inViewProjection) {
  const GETerrainSnapshot& theTerrain = inParameters.GetTerrain();
  const int32_t n = theTerrain.mSide;
  if (n < 2 || !EnsureProgram()) return;
  EnsureIndices(n);
  mVertices.resize(static_cast<size_t>(n) * n * kTerrainStride);
  const auto Height = [&](int32_t c, int32_t r) {
    c = std::clamp(c, 0, n - 1);
    r = std::clamp(r, 0, n - 1);
    return theTerrain.mHeights[static_cast<size_t>(c) + static_cast<size_t>(r) * n];
  };
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) {
      const size_t i = static_cast<size_t>(c) + static_cast<size_t>(r) * n;
      float* v = &mVertices[i * kTerrainStride];
      const GEColor theColor = inParameters.GetSetColor(theTerrain.mSets[i]);
      float nx = Height(c - 1, r) - Height(c + 1, r), ny = Height(c, r - 1) - Height(c, r + 1), nz = 2.0f;
      const float theLength = std::sqrt(nx * nx + ny * ny + nz * nz);
      nx /= theLength;
      ny /= theLength;
      nz /= theLength;
      const float theValues[kTerrainStride] = {static_cast<float>(c), static_cast<float>(r), theTerrain.mHeights[i],
                                        nx, ny, nz, theColor.mRed, theColor.mGreen, theColor.mBlue, 1.0f,
                                        SightFactor(theTerrain.mSight[i])};
      std::copy(theValues, theValues + kTerrainStride, v);
    }
  }
  Upload(mVertices);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  DrawGrid(inViewProjection, inParameters.mSunDirection, true);
}

namespace {

/// The water plane's vertices: the grid at the water level in the water's
/// colour and opacity.
void BuildWater(const GETerrainParameters& inParameters, std::vector<float>& outVertices) {
  const GETerrainSnapshot& theTerrain = inParameters.GetTerrain();
  const int32_t n = theTerrain.mSide;
  outVertices.resize(static_cast<size_t>(n) * n * kTerrainStride);
  const GEColor& theColor = inParameters.mWaterColor;
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) {
      const size_t i = static_cast<size_t>(c) + static_cast<size_t>(r) * n;
      const float theValues[kTerrainStride] = {static_cast<float>(c), static_cast<float>(r), GETerrainParameters::kWaterLevel,
                                        0.0f, 0.0f, 1.0f, theColor.mRed, theColor.mGreen, theColor.mBlue,
                                        std::clamp(inParameters.mWaterOpacity, 0.0f, 1.0f),
                                        GEOpenGLTerrain::SightFactor(theTerrain.mSight[i])};
      std::copy(theValues, theValues + kTerrainStride, &outVertices[i * kTerrainStride]);
    }
  }
}

}  // namespace

void GEOpenGLTerrain::DrawWater(const GETerrainParameters& inParameters, const UMMatrix& inViewProjection) {
  const int32_t n = inParameters.GetTerrain().mSide;
  if (n < 2 || !EnsureProgram()) return;
  EnsureIndices(n);
  BuildWater(inParameters, mVertices);
  Upload(mVertices);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // The surface is seen through: what stands in it is still drawn later.
  glDepthMask(GL_FALSE);
  DrawGrid(inViewProjection, inParameters.mSunDirection, false);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void GEOpenGLTerrain::DrawWaterStencil(const GETerrainParameters& inParameters, const UMMatrix& inViewProjection,
                                       uint32_t inValue) {
  const int32_t n = inParameters.GetTerrain().mSide;
  if (n < 2 || !EnsureProgram()) return;
  EnsureIndices(n);
  BuildWater(inParameters, mVertices);
  Upload(mVertices);
  glEnable(GL_STENCIL_TEST);
  glStencilMask(0xFF);
  glStencilFunc(GL_ALWAYS, static_cast<GLint>(inValue), 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  DrawGrid(inViewProjection, inParameters.mSunDirection, false);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}
