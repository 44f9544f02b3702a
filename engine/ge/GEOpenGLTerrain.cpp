// Terrain and water drawing on OpenGL 3.3 core: the vertex grid built from
// the frame's terrain copy, its indices and the program.
#include "engine/ge/GEOpenGLTerrain.h"

#include <algorithm>
#include <cmath>

#include "engine/ge/GEOpenGLHeaders.h"
#include "engine/ge/GEOpenGLProgram.h"
#include "engine/ge/GETerrainParameters.h"

namespace {

// Light ranges from 0.5 on slopes turned away from the sun to 1.0 on those facing it; a dot
// product of 0.5 gives 0.75. The sight value then scales the colour but not the alpha, so hidden
// ground goes dark without turning transparent. With a perspective camera the clip-space w is the
// distance along the view, which the haze uses.
const char* const kTerrainVertexProgram = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aSight;
uniform mat4 uViewProjection;
uniform vec3 uLight;
uniform int uLit;
uniform float uTextureSpan;
out vec4 vColor;
out vec2 vLayerPosition;
out float vEyeDistance;
void main() {
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
  vEyeDistance = gl_Position.w;
  vLayerPosition = aPosition.xy / uTextureSpan;
  float theShade = 1.0;
  if (uLit != 0) theShade = 0.5 + 0.5 * max(dot(normalize(aNormal), -normalize(uLight)), 0.0);
  vColor = vec4(aColor.rgb * theShade * aSight, aColor.a);
}
)";

// uTextured selects plain colour (0), an added picture (1) or the ground's grain (2). The grain
// multiplies the incoming uTextureSpan out again and divides by its own span, so both layers share
// one varying. Haze needs an end beyond its start, which also keeps the division away from zero:
// with a range of 100 to 300, a pixel at 150 keeps 0.75 of its own colour.
const char* const kTerrainFragmentProgram = R"(#version 330 core
in vec4 vColor;
in vec2 vLayerPosition;
in float vEyeDistance;
uniform int uTextured;
uniform sampler2D uLayer;
uniform float uTextureSpan;
uniform float uGroundSpan;
uniform int uHaze;
uniform vec3 uHazeColor;
uniform vec2 uHazeRange;
out vec4 oColor;
void main() {
  if (uTextured == 2) {
    // The ground's grain shades the palette colour: white keeps it, grey
    // darkens it, clear texels keep it; it never brightens past the light.
    vec4 theGrain = texture(uLayer, vLayerPosition * uTextureSpan / uGroundSpan);
    oColor = vec4(vColor.rgb * mix(vec3(1.0), theGrain.rgb, theGrain.a), vColor.a);
  } else if (uTextured != 0) {
    // A picture laid over the ground: its clear texels add nothing.
    vec4 thePicture = texture(uLayer, vLayerPosition);
    oColor = vec4(vColor.rgb * thePicture.rgb * thePicture.a, vColor.a);
  } else {
    oColor = vColor;
  }
  // Must match GEOpenGLTerrain::FogClearness.
  if (uHaze != 0 && uHazeRange.y > uHazeRange.x) {
    float theClear = clamp((uHazeRange.y - vEyeDistance) / (uHazeRange.y - uHazeRange.x), 0.0, 1.0);
    oColor.rgb = mix(uHazeColor, oColor.rgb, theClear);
  }
}
)";

// The sky: one triangle over the whole screen at the far plane; each pixel
// finds its view ray from the inverse of the camera.
const char* const kSkyVertexProgram = R"(#version 330 core
out vec2 vScreen;
void main() {
  vec2 theCorner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vScreen = theCorner;
  gl_Position = vec4(theCorner, 1.0, 1.0);
}
)";

// Unprojects the pixel at the near and far planes and takes the direction between them, so the
// camera's position drops out. The horizon colour fills everything at or below level. A ray with z
// = 0.3 has a rise of 0.5 and takes 0.5 * 1.5 = 0.75 of the zenith colour.
const char* const kSkyFragmentProgram = R"(#version 330 core
in vec2 vScreen;
uniform mat4 uInverse;
uniform vec3 uHorizon;
uniform vec3 uZenith;
out vec4 oColor;
void main() {
  vec4 theNear = uInverse * vec4(vScreen, -1.0, 1.0);
  vec4 theFar = uInverse * vec4(vScreen, 1.0, 1.0);
  vec3 theRay = normalize(theFar.xyz / theFar.w - theNear.xyz / theNear.w);
  // Must match GEOpenGLTerrain::SkyColor.
  float theRise = clamp(theRay.z / 0.6, 0.0, 1.0);
  oColor = vec4(mix(uHorizon, uZenith, theRise * (2.0 - theRise)), 1.0);
}
)";

/// Floats per vertex: position, normal, colour, sight.
constexpr size_t kTerrainStride = 11;

}  // namespace

// Zeroes the names without deleting the GL objects: the rasterizer calls this after its context is
// gone, and the objects went with it. The failure flags are cleared too, so a new context gets its
// own try, and mIndexSide = 0 makes the next draw fill the index buffer again.
void GEOpenGLTerrain::Forget() {
  mProgram = mVertexArray = mVertexBuffer = mIndexBuffer = 0;
  mSkyProgram = mSkyArray = 0;
  mSkyProgramFailed = false;
  mIndexSide = 0;
  mIndexCount = 0;
  mProgramFailed = false;
}

// Builds the program and its buffers on first use, so a context must be current. The drawing
// methods sharing the grid call this first and give up when it is false.
bool GEOpenGLTerrain::EnsureProgram() {
  if (mProgram != 0) return true;
  if (mProgramFailed) return false;
  mProgram = GEOpenGLProgram::Build("GEOpenGLTerrain", kTerrainVertexProgram, kTerrainFragmentProgram);
  if (mProgram == 0) {
    // A failure is remembered until Forget; otherwise each draw of each frame would compile the
    // same program again.
    mProgramFailed = true;
    return false;
  }
  glGenVertexArrays(1, &mVertexArray);
  glGenBuffers(1, &mVertexBuffer);
  glGenBuffers(1, &mIndexBuffer);
  return true;
}

// The indices depend on the grid's side alone, so they are kept until the side changes. Heights
// and colours can change every frame without touching them.
void GEOpenGLTerrain::EnsureIndices(int32_t inSide) {
  if (inSide == mIndexSide) return;
  std::vector<uint32_t> theIndices;
  const uint32_t n = static_cast<uint32_t>(std::max(inSide, 0));
  // The check keeps n - 1 from wrapping round on an unsigned 0. The loops below compare r + 1 with
  // n for the same reason.
  if (n >= 2) theIndices.reserve(static_cast<size_t>(n - 1) * (n - 1) * 6);
  for (uint32_t r = 0; r + 1 < n; ++r) {
    for (uint32_t c = 0; c + 1 < n; ++c) {
      // The tile splits from (1, 0) to (0, 1), as the mesh's heights do.
      const uint32_t a = c + r * n, b = a + 1, d = a + n, e = d + 1;
      // Two triangles per tile. With n = 3, the tile at (0, 0) has corners 0, 1, 3 and 4 and gives
      // 0 1 3 and 1 4 3; the four tiles make 24 indices.
      theIndices.insert(theIndices.end(), {a, b, d, b, e, d});
    }
  }
  // The element buffer binding belongs to the vertex array, so the array is bound before the
  // buffer and unbound before anything else could change that binding.
  glBindVertexArray(mVertexArray);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(theIndices.size() * sizeof(uint32_t)),
               theIndices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  mIndexSide = inSide;
  mIndexCount = static_cast<uint32_t>(theIndices.size());
}

// Replaces the whole vertex buffer, since terrain, water, caustics and shore waves share it in
// turn. Each must upload just before its own DrawGrid, or it would draw the previous layer's
// vertices.
void GEOpenGLTerrain::Upload(const std::vector<float>& inVertices) {
  glBindVertexArray(mVertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(inVertices.size() * sizeof(float)), inVertices.data(),
               GL_STREAM_DRAW);
  // Eleven floats per vertex: position at 0, normal at 3, colour at 6 and sight at 10. The offsets
  // here, the attribute locations in the vertex program and the arrays that fill the vertices must
  // change together.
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

// Draws whatever Upload and EnsureIndices last put in the buffers. Blending, depth and culling are
// the caller's to set; this sets the program's uniforms, and binds the picture if there is one.
void GEOpenGLTerrain::DrawGrid(const UMMatrix& inViewProjection, const float (&inLight)[3], bool inLit,
                               const GEFogAttributes& inFog, uint32_t inTexture) {
  glUseProgram(mProgram);
  glUniform1i(glGetUniformLocation(mProgram, "uHaze"), inFog.mEnabled ? 1 : 0);
  glUniform3f(glGetUniformLocation(mProgram, "uHazeColor"), inFog.mColor[0], inFog.mColor[1], inFog.mColor[2]);
  glUniform2f(glGetUniformLocation(mProgram, "uHazeRange"), inFog.mStart, inFog.mEnd);
  // A lit grid is the ground: its picture is the grain, not an added light.
  glUniform1i(glGetUniformLocation(mProgram, "uTextured"), inTexture == 0 ? 0 : inLit ? 2 : 1);
  glUniform1f(glGetUniformLocation(mProgram, "uTextureSpan"), kCausticSpan);
  glUniform1f(glGetUniformLocation(mProgram, "uGroundSpan"), kGroundSpan);
  if (inTexture != 0) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, inTexture);
    // Grid positions run far past one span of the picture, so it has to repeat. The wrap mode is
    // stored in the texture itself and stays after this draw.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glUniform1i(glGetUniformLocation(mProgram, "uLayer"), 0);
  }
  // Column-vector matrices: GL reads rows when told to transpose.
  glUniformMatrix4fv(glGetUniformLocation(mProgram, "uViewProjection"), 1, GL_TRUE, &inViewProjection.m[0][0]);
  glUniform3f(glGetUniformLocation(mProgram, "uLight"), inLight[0], inLight[1], inLight[2]);
  glUniform1i(glGetUniformLocation(mProgram, "uLit"), inLit ? 1 : 0);
  glBindVertexArray(mVertexArray);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffer);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mIndexCount), GL_UNSIGNED_INT, nullptr);
  glBindVertexArray(0);
}

// Shared by the layers laid over the ground. Light is added as it is; other layers mix by their
// vertex alpha. It ends with blending off and depth writes on, which later draws may count on,
// while culling stays disabled.
void GEOpenGLTerrain::DrawSeeThrough(const UMMatrix& inViewProjection, const float (&inLight)[3], bool inAdditive,
                                     const GEFogAttributes& inFog, uint32_t inTexture) {
  // Added light fades to nothing in the fog rather than to its colour.
  GEFogAttributes theFog = inFog;
  if (inAdditive) std::fill(std::begin(theFog.mColor), std::end(theFog.mColor), 0.0f);
  glEnable(GL_BLEND);
  if (inAdditive) {
    glBlendFunc(GL_ONE, GL_ONE);
  } else {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Seen through: what stands in the water or on the ground is still drawn
  // later, and the layer lies exactly on what was drawn before it.
  glDepthMask(GL_FALSE);
  DrawGrid(inViewProjection, inLight, false, theFog, inTexture);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Rebuilds every vertex from the frame's terrain copy, then draws the ground opaque with depth
// writes, so that water, caustics and foam can be tested against it. A side under 2 has no tile
// and draws nothing.
void GEOpenGLTerrain::DrawTerrain(const GETerrainParameters& inParameters, const UMMatrix& inViewProjection,
                                  uint32_t inGround) {
  const GETerrainSnapshot& theTerrain = inParameters.GetTerrain();
  const int32_t n = theTerrain.mSide;
  if (n < 2 || !EnsureProgram()) return;
  EnsureIndices(n);
  mVertices.resize(static_cast<size_t>(n) * n * kTerrainStride);
  // Clamps the column and row to the grid, so a border vertex asks for a neighbour outside and
  // gets its own height instead of a read past the array.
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
      // The slope comes from the neighbours on either side, two grid steps apart, hence z = 2.
      // Ground rising by 1 per column gives (-2, 0, 2), which becomes about (-0.71, 0, 0.71). As z
      // is fixed at 2, the length cannot be zero.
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
  DrawGrid(inViewProjection, inParameters.mSunDirection, true, inParameters.mFog, inGround);
}

namespace {

/// The water plane's vertices: the grid at the water level in inColor, each
/// at the opacity inAlpha gives it from the depth of its ground under the
/// water.
template <typename Alpha>
void BuildWater(const GETerrainParameters& inParameters, const GEColor& inColor, Alpha&& inAlpha,
                std::vector<float>& outVertices) {
  const GETerrainSnapshot& theTerrain = inParameters.GetTerrain();
  const int32_t n = theTerrain.mSide;
  outVertices.resize(static_cast<size_t>(n) * n * kTerrainStride);
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) {
      const size_t i = static_cast<size_t>(c) + static_cast<size_t>(r) * n;
      // Positive where the ground lies under the water level and negative on dry land, so inAlpha
      // has to cope with negative depths.
      const float theDepth = GETerrainParameters::kWaterLevel - theTerrain.mHeights[i];
      const float theValues[kTerrainStride] = {static_cast<float>(c), static_cast<float>(r), GETerrainParameters::kWaterLevel,
                                        0.0f, 0.0f, 1.0f, inColor.mRed, inColor.mGreen, inColor.mBlue,
                                        inAlpha(theDepth), GEOpenGLTerrain::SightFactor(theTerrain.mSight[i])};
      // The whole plane is built, dry land included. Where the ground stands above the water
      // level, the depth test against the terrain hides it.
      std::copy(theValues, theValues + kTerrainStride, &outVertices[i * kTerrainStride]);
    }
  }
}

/// The water in its own colour and opacity.
void BuildWater(const GETerrainParameters& inParameters, std::vector<float>& outVertices) {
  // The opacity is limited once here and then used for each vertex; the depth is ignored.
  const float theOpacity = std::clamp(inParameters.mWaterOpacity, 0.0f, 1.0f);
  BuildWater(inParameters, inParameters.mWaterColor, [theOpacity](float) { return theOpacity; }, outVertices);
}

}  // namespace

void GEOpenGLTerrain::DrawWater(const GETerrainParameters& inParameters, const UMMatrix& inViewProjection) {
  const int32_t n = inParameters.GetTerrain().mSide;
  if (n < 2 || !EnsureProgram()) return;
  EnsureIndices(n);
  BuildWater(inParameters, mVertices);
  Upload(mVertices);
  DrawSeeThrough(inViewProjection, inParameters.mSunDirection, false, inParameters.mFog, 0);
}

// Marks the pixels where the water plane shows by writing inValue to the stencil, with colour and
// depth writes shut off so that the picture stays as it was.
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
  // Replaces the stencil only where the depth test passes, so water behind a hill leaves the old
  // value in place.
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  // Colour output is masked, so light and haze do not matter and a default fog is enough.
  DrawGrid(inViewProjection, inParameters.mSunDirection, false, GEFogAttributes{});
  glDepthMask(GL_TRUE);
  // Depth and colour writes are opened again, but the stencil test stays on with this pass's
  // settings. The rasterizer puts its own stencil state back after the call.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// Rises from 0 at the water's edge to full strength at a depth of 0.25, while a second factor
// falls to 0 at kCausticDepth. Depth 0.1 gives 0.4 times that fade. The negated test sends dry
// ground to 0, and a depth that is not a number as well.
float GEOpenGLTerrain::CausticStrength(float inDepth) {
  if (!(inDepth > 0.0f)) return 0.0f;
  return std::min(inDepth * 4.0f, 1.0f) * std::clamp(1.0f - inDepth / kCausticDepth, 0.0f, 1.0f);
}

float GEOpenGLTerrain::ShoreFoam(float inDepth, uint32_t inTime) {
  if (inDepth >= kShoreDepth) return 0.0f;
  // Dry ground under the plane's edge keeps the foam of the shore line.
  const float theDepth = std::max(inDepth, 0.0f);
  // Runs from 1 at the shore line to 0 at kShoreDepth, so the foam dies away smoothly where the
  // early return takes over.
  const float theFade = 1.0f - theDepth / kShoreDepth;
  // A crest lies where the phase is whole: it moves toward depth 0 as time
  // goes on. The time is taken modulo the period first to keep precision.
  const float thePhase = static_cast<float>(inTime % kShorePeriod) / static_cast<float>(kShorePeriod) +
                         theDepth / kShoreBand;
  // The cosine has the same value at phase 0 and 1, so the waves do not jump when the time wraps
  // at the end of a period.
  const float theCrest = 0.5f + 0.5f * std::cos(2.0f * 3.14159265f * thePhase);
  // Squaring narrows the crests, and 0.6 is the most opaque the foam can get. At depth 0, a phase
  // of 0.25 gives a crest of 0.5 and foam of 0.6 * 0.25 = 0.15.
  return 0.6f * theFade * theCrest * theCrest;
}

// The share of its own colour a point keeps: 1 up to the start, 0 from the end on, and 1
// throughout if the fog is off or its range is empty or reversed. With 100 to 300, a depth of 250
// keeps 0.25.
float GEOpenGLTerrain::FogClearness(const GEFogAttributes& inFog, float inEyeDepth) {
  if (!inFog.mEnabled || !(inFog.mEnd > inFog.mStart)) return 1.0f;
  return std::clamp((inFog.mEnd - inEyeDepth) / (inFog.mEnd - inFog.mStart), 0.0f, 1.0f);
}

// The sky fragment program's blend worked out on the CPU, with inElevation in the place of the
// ray's z. An elevation of 0.15 gives a rise of 0.25 and a blend of 0.25 * 1.75 = 0.4375 toward
// the zenith.
GEColor GEOpenGLTerrain::SkyColor(const GETerrainParameters& inParameters, float inElevation) {
  const float theRise = std::clamp(inElevation / 0.6f, 0.0f, 1.0f);
  const float t = theRise * (2.0f - theRise);
  const GEColor& a = inParameters.mSkyHorizon;
  const GEColor& b = inParameters.mSkyZenith;
  return GEColor{a.mRed + (b.mRed - a.mRed) * t, a.mGreen + (b.mGreen - a.mGreen) * t,
                 a.mBlue + (b.mBlue - a.mBlue) * t, 1.0f};
}

bool GEOpenGLTerrain::EnsureSkyProgram() {
  if (mSkyProgram != 0) return true;
  if (mSkyProgramFailed) return false;
  mSkyProgram = GEOpenGLProgram::Build("GEOpenGLTerrain sky", kSkyVertexProgram, kSkyFragmentProgram);
  if (mSkyProgram == 0) {
    mSkyProgramFailed = true;
    return false;
  }
  // The array stays without attributes, as the vertex program makes its corners from gl_VertexID,
  // but a core context refuses to draw with no vertex array bound.
  glGenVertexArrays(1, &mSkyArray);
  return true;
}

void GEOpenGLTerrain::DrawSky(const GETerrainParameters& inParameters, const UMMatrix& inViewProjection) {
  UMMatrix theInverse;
  // A camera matrix that cannot be inverted gives no view rays, so the sky is left out for that
  // draw.
  if (!UMMatrixInverse(inViewProjection, theInverse) || !EnsureSkyProgram()) return;
  glUseProgram(mSkyProgram);
  glUniformMatrix4fv(glGetUniformLocation(mSkyProgram, "uInverse"), 1, GL_TRUE, &theInverse.m[0][0]);
  const GEColor& h = inParameters.mSkyHorizon;
  const GEColor& z = inParameters.mSkyZenith;
  glUniform3f(glGetUniformLocation(mSkyProgram, "uHorizon"), h.mRed, h.mGreen, h.mBlue);
  glUniform3f(glGetUniformLocation(mSkyProgram, "uZenith"), z.mRed, z.mGreen, z.mBlue);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  // At the far plane: only where the clear left the depth untouched.
  glEnable(GL_DEPTH_TEST);
  // The triangle's depth is 1, the value BeginScene clears to. Equal depths must pass or the sky
  // would not show at all; GL_LESS would reject every pixel.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glBindVertexArray(mSkyArray);
  // The corners (-1, -1), (3, -1) and (-1, 3) form one triangle that covers the whole screen,
  // without the seam two triangles would have.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
}


// Adds the moving light pattern to ground under water. Without a picture there is nothing to add,
// and texture name 0 would make DrawGrid add plain colour instead, so it returns early.
void GEOpenGLTerrain::DrawCaustics(const GETerrainParameters& inParameters, const UMMatrix& inViewProjection,
                                   uint32_t inTexture) {
  const GETerrainSnapshot& theTerrain = inParameters.GetTerrain();
  const int32_t n = theTerrain.mSide;
  if (n < 2 || inTexture == 0 || !EnsureProgram()) return;
  EnsureIndices(n);
  // On the ground itself: the vertices keep their heights, and the light
  // is the caustic strength, given as the colour through the sight.
  mVertices.resize(static_cast<size_t>(n) * n * kTerrainStride);
  for (int32_t r = 0; r < n; ++r) {
    for (int32_t c = 0; c < n; ++c) {
      const size_t i = static_cast<size_t>(c) + static_cast<size_t>(r) * n;
      const float theLight = CausticStrength(GETerrainParameters::kWaterLevel - theTerrain.mHeights[i]);
      // Same positions as in DrawTerrain and the same vertex program, so the depths come out equal
      // and pass the GL_LEQUAL test. The normal is a filler, because this layer is drawn unlit.
      // Dry ground has strength 0 and adds black, which changes nothing.
      const float theValues[kTerrainStride] = {static_cast<float>(c), static_cast<float>(r), theTerrain.mHeights[i],
                                               0.0f, 0.0f, 1.0f, theLight, theLight, theLight, 1.0f,
                                               SightFactor(theTerrain.mSight[i])};
      std::copy(theValues, theValues + kTerrainStride, &mVertices[i * kTerrainStride]);
    }
  }
  Upload(mVertices);
  DrawSeeThrough(inViewProjection, inParameters.mSunDirection, true, inParameters.mFog, inTexture);
}

// White foam on the same plane as the water, with ShoreFoam as each vertex's opacity. It mixes
// over what is already drawn, so it should follow DrawWater; from kShoreDepth down the opacity is
// 0 and the water shows unchanged.
void GEOpenGLTerrain::DrawShoreWaves(const GETerrainParameters& inParameters, const UMMatrix& inViewProjection) {
  const GETerrainSnapshot& theTerrain = inParameters.GetTerrain();
  const int32_t n = theTerrain.mSide;
  if (n < 2 || !EnsureProgram()) return;
  EnsureIndices(n);
  // The time is read once, so all vertices of a frame share the same wave phase.
  const uint32_t theTime = inParameters.mTime;
  BuildWater(inParameters, GEColor{1.0f, 1.0f, 1.0f, 1.0f},
             [theTime](float inDepth) { return ShoreFoam(inDepth, theTime); }, mVertices);
  Upload(mVertices);
  DrawSeeThrough(inViewProjection, inParameters.mSunDirection, false, inParameters.mFog, 0);
}
