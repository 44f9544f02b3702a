// Models of the unit and tree techniques on OpenGL 3.3 core: the model
// program with its uniforms, the two frames blended on the device, and the
// stencil shadow volumes extruded from the blended pose.
#include "engine/ge/GEOpenGLModels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "engine/ge/GEMaterial.h"
#include "engine/ge/GEModel.h"
#include "engine/ge/GEOpenGLHeaders.h"
#include "engine/ge/GEOpenGLProgram.h"

namespace {

// The pose is mixed first, then scaled by uSize, then placed. The sun term comes from the normal
// turned by the placement and scaled back to length one. With white ambient at alpha 1, a face
// square to the sun gets 0.55 + 0.6 = 1.15; at alpha 2 the sum 1.7 is cut to 1.25. A damage step
// of 0.5 leaves 0.7 of the colour. The burning glow peaks when uConstants[2].x is 0.25 and
// vanishes at 0.75, repeating every whole unit. gl_Position.w goes on as the depth for the fog.
const char* const kModelVertexProgram = R"(#version 330 core
layout(location = 0) in vec3 aFirst;
layout(location = 1) in vec3 aSecond;
layout(location = 2) in vec3 aFaceNormal;
layout(location = 3) in vec2 aSurface;
layout(location = 4) in vec4 aMaterial;
layout(location = 5) in float aPlayer;
uniform mat4 uSceneProjection;
uniform mat4 uPlacement;
uniform float uSize;
uniform float uBlend;
uniform int uProgram;
uniform int uLighting;
uniform vec4 uTeam;
uniform vec3 uSunDirection;
uniform vec4 uAmbient;
uniform float uBrightness;
uniform float uIntensity;
uniform float uVisibility;
uniform int uColorConstantOn;
uniform vec3 uColorConstant;
uniform vec4 uConstants[8];
out vec4 vShade;
out vec2 vSurface;
out float vEyeDepth;
void main() {
  vec4 theWorld = uPlacement * vec4(mix(aFirst, aSecond, uBlend) * uSize, 1.0);
  gl_Position = uSceneProjection * theWorld;
  vEyeDepth = gl_Position.w;
  vec3 theColor = aMaterial.rgb;
  if (aPlayer > 0.5) theColor *= uTeam.rgb;
  if (uColorConstantOn != 0) theColor += uColorConstant;
  // Register 63's last value is the damage step: a damaged model darkens.
  theColor *= 1.0 - 0.6 * clamp(uConstants[3].w, 0.0, 1.0);
  if (uProgram != 0 && uLighting != 0) {
    vec3 theNormal = normalize(mat3(uPlacement) * aFaceNormal);
    float theSun = max(dot(theNormal, -normalize(uSunDirection)), 0.0);
    theColor *= min(uAmbient.rgb * uAmbient.a * 0.55 + vec3(0.6 * theSun), vec3(1.25));
  }
  if (uProgram == 1) theColor += vec3(uIntensity);
  if (uProgram == 4) theColor += vec3(0.5, 0.22, 0.0) * (0.5 + 0.5 * sin(6.2831853 * uConstants[2].x));
  theColor *= uBrightness * uVisibility;
  float theOpacity = aMaterial.a * uTeam.a;
  // A cloaked unit shows as a faint shape of itself.
  if (uProgram == 3) theOpacity *= 0.35;
  vShade = vec4(theColor, theOpacity);
  vSurface = aSurface;
}
)";

// Fog mixes by depth: with a range of 100 to 300, a pixel at 150 keeps (300 - 150) / 200 = 0.75 of
// its own colour. The test that the end lies beyond the start keeps the division from meeting
// zero. Opacity is left out of the mix, so a faint model stays faint in fog.
const char* const kModelFragmentProgram = R"(#version 330 core
in vec4 vShade;
in vec2 vSurface;
in float vEyeDepth;
uniform sampler2D uTexture;
uniform int uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 oModelColor;
void main() {
  vec4 theColor = vShade * texture(uTexture, vSurface);
  if (uFog != 0 && uFogRange.y > uFogRange.x) {
    float theClear = clamp((uFogRange.y - vEyeDepth) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    theColor.rgb = mix(uFogColor, theColor.rgb, theClear);
  }
  oModelColor = theColor;
}
)";

// The corners arrive in world space, already placed and sized by PlacedTriangles, so the view
// projection is the one matrix needed.
const char* const kVolumeVertexProgram = R"(#version 330 core
layout(location = 0) in vec3 aCorner;
uniform mat4 uSceneProjection;
void main() { gl_Position = uSceneProjection * vec4(aCorner, 1.0); }
)";

const char* const kVolumeFragmentProgram = R"(#version 330 core
out vec4 oModelColor;
void main() { oModelColor = vec4(0.0); }
)";

/// One model vertex as the program reads it.
struct ModelVertex {
  // Both positions are in model space, before size and placement, which the vertex program
  // applies. Attribute() in Draw binds these fields by offset to locations 0 to 5, so a changed
  // field needs the same change there and in the shader's inputs.
  float mFirst[3];
  float mSecond[3];
  float mNormal[3];
  float mTexture[2];
  float mColor[4];
  // 1 or 0, repeated at all three corners, so the shader's test against 0.5 gives one answer
  // across the triangle.
  float mPlayer;
};

// GL_TRUE has GL read the sixteen floats row by row, which suits the shader's
// matrix-times-column-vector products.
void UploadModelMatrix(GLint inLocation, const UMMatrix& inMatrix) {
  glUniformMatrix4fv(inLocation, 1, GL_TRUE, &inMatrix.m[0][0]);
}

// The processor's counterpart of uPlacement * vec4(point, 1): the fourth column is the
// translation. The bottom row is not read, so this holds for placements without perspective.
UMVector3 PlaceColumn(const UMMatrix& inMatrix, const UMVector3& inPoint) {
  return UMVector3{inMatrix(0, 0) * inPoint.x + inMatrix(0, 1) * inPoint.y + inMatrix(0, 2) * inPoint.z + inMatrix(0, 3),
                   inMatrix(1, 0) * inPoint.x + inMatrix(1, 1) * inPoint.y + inMatrix(1, 2) * inPoint.z + inMatrix(1, 3),
                   inMatrix(2, 0) * inPoint.x + inMatrix(2, 1) * inPoint.y + inMatrix(2, 2) * inPoint.z + inMatrix(2, 3)};
}

// A material counts when its switch is set or its name begins with "player color" in any letter
// case. "Player Color 2" matches, "Old player color" does not, because rfind from position 0 tests
// the start alone. The lambda takes unsigned char since tolower is undefined for negative values,
// which bytes of UTF-8 text can be.
bool IsPlayerColorMaterial(const GEMaterial& inMaterial) {
  if (inMaterial.GetPlayerColorSwitch()) return true;
  std::string theName = inMaterial.GetName().ToUTF8();
  std::transform(theName.begin(), theName.end(), theName.begin(), [](unsigned char c) { return std::tolower(c); });
  return theName.rfind("player color", 0) == 0;
}

/// Calls inVisit(node, triangle, material or null, first-frame and
/// second-frame node transformations) for every drawn triangle.
template <class Visit>
void ForEachDrawnTriangle(const GEModel& inModel, const GEModelDrawState& inState, Visit inVisit) {
  const uint32_t theFrames = inModel.GetFrameCount();
  // Frames wrap, so frame 13 of a 12-frame model is frame 1. The zero test keeps the modulo from
  // dividing by zero.
  const uint32_t theFrame = theFrames == 0 ? 0 : inState.mFrame % theFrames;
  const uint32_t theNext = theFrames == 0 ? 0 : inState.mNextFrame % theFrames;
  for (uint32_t n = 0; n < inModel.GetNodeCount(); ++n) {
    if (!inState.DrawsNode(n)) continue;
    const GEModelNode& theNode = *inModel.GetNode(n);
    const UMMatrix theFirst = inModel.GetModelTransformation(theNode, theFrame, inState);
    const UMMatrix theSecond = inModel.GetModelTransformation(theNode, theNext, inState);
    for (const GEModelTriangle& theTriangle : theNode.GetTriangles()) {
      // A slot beyond the node's materials gives null instead of dropping the triangle; Draw then
      // paints it plain white.
      const GEMaterial* const theMaterial = theTriangle.mMaterialSlot < theNode.GetMaterialCount()
                                                ? theNode.GetMaterial(theTriangle.mMaterialSlot)
                                                : nullptr;
      if (theMaterial != nullptr && !theMaterial->GetDrawSwitch()) continue;
      // Corners are checked here so the visitors can index the vertices without a test of their
      // own. One bad corner drops the whole triangle, which keeps the output in threes.
      bool theComplete = true;
      for (uint32_t theCorner : theTriangle.mVertex) theComplete = theComplete && theCorner < theNode.GetVertices().size();
      if (theComplete) inVisit(theNode, theTriangle, theMaterial, theFirst, theSecond);
    }
  }
}

}  // namespace

// The fixed codes are settled first, and the name counts only when none of them matches. Blended
// and unblended codes share a result because the shader mixes two frames in every case. The name
// test is case-sensitive and looks at the start; a null name is taken as empty and ends as kLit.
GEModelProgram GEChooseModelProgram(uint32_t inVertexShader, const char* inName) {
  switch (inVertexShader) {
    case kgeVertexPlain:
    case kgeVertexPlainBlended:
      return GEModelProgram::kPlain;
    case kgeVertexHighlight:
    case kgeVertexHighlightBlended:
      return GEModelProgram::kHighlight;
    case kgeVertexUnit:
    case kgeVertexUnitBlended:
    case kgeVertexBumpmapped:
    case kgeVertexBumpmappedBlended:
      return GEModelProgram::kLit;
    default:
      break;
  }
  const std::string theName = inName != nullptr ? inName : "";
  if (theName.rfind("Cloaked", 0) == 0) return GEModelProgram::kCloaked;
  if (theName.rfind("Burning", 0) == 0) return GEModelProgram::kBurning;
  // The damage, caustic and tree programs light the model as a unit's; what
  // sets them apart is in the constants they read.
  return GEModelProgram::kLit;
}

// The names are dropped without GL delete calls. Locations belong to one linked program, so they
// go with it, and clearing mFailed lets the next draw try to build again, as in a new context.
void GEOpenGLModels::Forget() {
  mProgram = mVolumeProgram = mVertexArray = mBuffer = 0;
  mLocations.clear();
  mFailed = false;
}

// Built on the first draw, when a context is current. A nonzero mProgram stands for everything
// being ready, the volume program, vertex array and buffer included.
bool GEOpenGLModels::EnsurePrograms() {
  if (mProgram != 0) return true;
  if (mFailed) return false;
  mProgram = GEOpenGLProgram::Build("GEOpenGLModels", kModelVertexProgram, kModelFragmentProgram);
  mVolumeProgram = GEOpenGLProgram::Build("GEOpenGLModels volume", kVolumeVertexProgram, kVolumeFragmentProgram);
  if (mProgram == 0 || mVolumeProgram == 0) {
    // Remembered so that a failed build is not repeated, and logged again, at each draw. Forget
    // lifts it.
    mFailed = true;
    mProgram = 0;
    return false;
  }
  glGenVertexArrays(1, &mVertexArray);
  glGenBuffers(1, &mBuffer);
  return true;
}

// The drawn triangles are gathered into one list, both poses side by side, and sent in a single
// call. An empty list returns before any drawing state changes.
int32_t GEOpenGLModels::Draw(GEModel& inModel, const UMMatrix& inPlacement, const GEModelDrawState& inState,
                             const GEModelShading& inShading, const UMMatrix& inViewProjection, uint32_t inTexture) {
  if (!EnsurePrograms()) return 1;
  std::vector<ModelVertex> theVertices;
  ForEachDrawnTriangle(inModel, inState, [&](const GEModelNode& inNode, const GEModelTriangle& inTriangle,
                                              const GEMaterial* inMaterial, const UMMatrix& inFirst,
                                              const UMMatrix& inSecond) {
    const UMVector4 theColor = inMaterial != nullptr ? inMaterial->GetColor() : UMVector4{1, 1, 1, 1};
    const float thePlayer = inMaterial != nullptr && IsPlayerColorMaterial(*inMaterial) ? 1.0f : 0.0f;
    // The scroll is one value per node, added to the second texture coordinate.
    const float theScroll = inState.GetTextureScroll(inNode.GetIndex());
    for (uint32_t theCorner : inTriangle.mVertex) {
      const GEModelVertex& theSource = inNode.GetVertices()[theCorner];
      const UMVector3 a = UMVec3TransformCoord(theSource.mPosition, inFirst);
      const UMVector3 b = UMVec3TransformCoord(theSource.mPosition, inSecond);
      // The normal is taken from the first frame alone; lighting does not follow the blend between
      // frames.
      const UMVector3 n = UMVec3TransformNormal(theSource.mNormal, inFirst);
      theVertices.push_back(ModelVertex{{a.x, a.y, a.z},
                                        {b.x, b.y, b.z},
                                        {n.x, n.y, n.z},
                                        {theSource.mTexture.x, theSource.mTexture.y + theScroll},
                                        {theColor.x, theColor.y, theColor.z, theColor.w},
                                        thePlayer});
    }
  });
  if (theVertices.empty()) return 1;
  glUseProgram(mProgram);
  // Uniform locations, looked up once per program.
  const auto At = [&](const char* inName) {
    for (const auto& [theName, theLocation] : mLocations) {
      if (std::strcmp(theName, inName) == 0) return static_cast<GLint>(theLocation);
    }
    const GLint theLocation = glGetUniformLocation(mProgram, inName);
    mLocations.emplace_back(inName, theLocation);
    return theLocation;
  };
  UploadModelMatrix(At("uSceneProjection"), inViewProjection);
  UploadModelMatrix(At("uPlacement"), inPlacement);
  glUniform1f(At("uSize"), inState.mSize);
  glUniform1f(At("uBlend"), std::clamp(inState.mFrameBlend, 0.0f, 1.0f));
  glUniform1i(At("uProgram"), static_cast<GLint>(inShading.mProgram));
  glUniform1i(At("uLighting"), inShading.mLighting ? 1 : 0);
  // The fourth value is the opacity. It scales every material, while the colour reaches
  // player-colour vertices alone.
  glUniform4f(At("uTeam"), inState.mColor.x, inState.mColor.y, inState.mColor.z, inState.mOpacity);
  glUniform3f(At("uSunDirection"), inShading.mLight.x, inShading.mLight.y, inShading.mLight.z);
  glUniform4f(At("uAmbient"), inShading.mAmbient[0], inShading.mAmbient[1], inShading.mAmbient[2],
              inShading.mAmbient[3]);
  glUniform1f(At("uBrightness"), inShading.mBrightness);
  glUniform1f(At("uIntensity"), inShading.mIntensity);
  glUniform1f(At("uVisibility"), inShading.mVisibility);
  glUniform1i(At("uColorConstantOn"), inShading.mColorConstantOn ? 1 : 0);
  glUniform3f(At("uColorConstant"), inShading.mColorConstant[0], inShading.mColorConstant[1],
              inShading.mColorConstant[2]);
  // Reads 32 floats onward from the first x, so it relies on UMVector4 being four packed floats.
  glUniform4fv(At("uConstants"), 8, &inShading.mConstants[0].x);
  glUniform1i(At("uFog"), inShading.mFog.mEnabled ? 1 : 0);
  glUniform3f(At("uFogColor"), inShading.mFog.mColor[0], inShading.mFog.mColor[1], inShading.mFog.mColor[2]);
  glUniform2f(At("uFogRange"), inShading.mFog.mStart, inShading.mFog.mEnd);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, inTexture);
  glUniform1i(At("uTexture"), 0);
  glBindVertexArray(mVertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, mBuffer);
  // The store is specified anew for each draw, so the driver can supply fresh memory instead of
  // waiting for an earlier draw to finish with the old.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(theVertices.size() * sizeof(ModelVertex)), theVertices.data(),
               GL_STREAM_DRAW);
  const GLsizei theStride = sizeof(ModelVertex);
  // The layout is set at each draw because DrawShadowVolume uses the same vertex array and buffer
  // with another one.
  const auto Attribute = [&](GLuint inIndex, GLint inSize, size_t inOffset) {
    glEnableVertexAttribArray(inIndex);
    glVertexAttribPointer(inIndex, inSize, GL_FLOAT, GL_FALSE, theStride, reinterpret_cast<void*>(inOffset));
  };
  Attribute(0, 3, offsetof(ModelVertex, mFirst));
  Attribute(1, 3, offsetof(ModelVertex, mSecond));
  Attribute(2, 3, offsetof(ModelVertex, mNormal));
  Attribute(3, 2, offsetof(ModelVertex, mTexture));
  Attribute(4, 4, offsetof(ModelVertex, mColor));
  Attribute(5, 1, offsetof(ModelVertex, mPlayer));
  // A mirrored placement is a reflection under the water surface: the
  // ground it lies beneath would hide it, so it is drawn without the depth
  // test where the water's stencil mark lets it, and writes no depth.
  const float theDeterminant = UMVec3Dot(UMVector3{inPlacement(0, 0), inPlacement(1, 0), inPlacement(2, 0)},
                                         UMVec3Cross(UMVector3{inPlacement(0, 1), inPlacement(1, 1), inPlacement(2, 1)},
                                                     UMVector3{inPlacement(0, 2), inPlacement(1, 2), inPlacement(2, 2)}));
  const bool theMirrored = theDeterminant < 0.0f;
  GLboolean theDepthTest = GL_FALSE, theDepthWrite = GL_FALSE;
  if (theMirrored) {
    glGetBooleanv(GL_DEPTH_TEST, &theDepthTest);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &theDepthWrite);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
  }
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(theVertices.size()));
  if (theMirrored) {
    if (theDepthTest) glEnable(GL_DEPTH_TEST);
    glDepthMask(theDepthWrite);
  }
  glBindVertexArray(0);
  return 0;
}

// Repeats the vertex program's steps on the processor: blend, size, placement. The two must change
// together, or the shadow parts from the model it belongs to.
std::vector<UMVector3> GEOpenGLModels::PlacedTriangles(const GEModel& inModel, const UMMatrix& inPlacement,
                                                       const GEModelDrawState& inState) {
  std::vector<UMVector3> thePoints;
  ForEachDrawnTriangle(inModel, inState, [&](const GEModelNode& inNode, const GEModelTriangle& inTriangle,
                                              const GEMaterial*, const UMMatrix& inFirst, const UMMatrix& inSecond) {
    for (uint32_t theCorner : inTriangle.mVertex) {
      const UMVector3& p = inNode.GetVertices()[theCorner].mPosition;
      const UMVector3 theLocal =
          UMVec3Lerp(UMVec3TransformCoord(p, inFirst), UMVec3TransformCoord(p, inSecond), inState.mFrameBlend) *
          inState.mSize;
      thePoints.push_back(PlaceColumn(inPlacement, theLocal));
    }
  });
  return thePoints;
}

std::vector<UMVector3> GEOpenGLModels::ExtrudeVolume(const std::vector<UMVector3>& inTriangles,
                                                     const GEShadowVolume& inVolume) {
  std::vector<UMVector3> theVolume;
  const UMVector3 theLight{inVolume.mDirection[0], inVolume.mDirection[1], inVolume.mDirection[2]};
  const float theLength = UMVec3Length(theLight);
  // No direction or no length: nothing casts (a sun on the horizon).
  if (!(theLength > 0.0f) || !(inVolume.mLength > 0.0f)) return theVolume;
  // The light is brought to the volume's length: a light of (0, 0, -2) and a length of 10 give a
  // step of (0, 0, -10).
  const UMVector3 theStep = theLight * (inVolume.mLength / theLength);
  for (size_t t = 0; t + 2 < inTriangles.size(); t += 3) {
    const UMVector3 a = inTriangles[t], b = inTriangles[t + 1], c = inTriangles[t + 2];
    const UMVector3 theNormal = UMVec3Cross(b - a, c - a);
    // The faces turned away from the light cast: their volumes start on
    // the model's dark side, so its lit faces do not shadow themselves.
    // Each volume is closed by its sides, so shared edges cancel in the count.
    const float theFacing = UMVec3Dot(theNormal, theLight);
    // Corners (0,0,0), (0,1,0), (1,0,0) give the normal (0,0,-1), so light along (0,0,-1) makes
    // them cast. Edge-on and zero-area triangles give 0 and are skipped.
    if (!(theFacing > 0.0f)) continue;
    const UMVector3 theCorners[3] = {a, b, c};
    for (int e = 0; e < 3; ++e) {
      const UMVector3 p = theCorners[e], q = theCorners[(e + 1) % 3];
      const UMVector3 p2 = p + theStep, q2 = q + theStep;
      // Each side is two triangles that follow the edge's direction. A neighbour with the same
      // winding runs the shared edge the other way, so its side faces oppositely and the counts
      // cancel. The corner order therefore matters.
      theVolume.insert(theVolume.end(), {p, p2, q2, p, q2, q});
    }
    if (inVolume.mCapped) {
      // The far face swaps b and c so that it faces outward, opposite to the near one. A casting
      // triangle gives 18 points, or 24 with caps.
      theVolume.insert(theVolume.end(), {a, b, c, a + theStep, c + theStep, b + theStep});
    }
  }
  return theVolume;
}

void GEOpenGLModels::DrawShadowVolume(GEModel& inModel, const UMMatrix& inPlacement, const GEModelDrawState& inState,
                                      const GEShadowVolume& inVolume, const UMMatrix& inViewProjection) {
  if (!EnsurePrograms()) return;
  const std::vector<UMVector3> theVolume = ExtrudeVolume(PlacedTriangles(inModel, inPlacement, inState), inVolume);
  if (theVolume.empty()) return;
  GLboolean theCulling = GL_FALSE;
  glGetBooleanv(GL_CULL_FACE, &theCulling);
  // Front and back faces must both reach the stencil in the one draw.
  glDisable(GL_CULL_FACE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthMask(GL_FALSE);
  // Faces count where they pass the depth test, so the scene's depth has to be in place before
  // this call. Volumes write no depth, or they would hide one another and spoil the count.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_STENCIL_TEST);
  // Counted modulo 128 in the low bits: the ring bit (7) stays as it is.
  glStencilMask(0x7F);
  glStencilFunc(GL_ALWAYS, 0, 0x7F);
  // Wrapping makes the order of faces harmless: a back face drawn first takes 0 to 127 in the low
  // bits, and the front face brings it back to 0. Clamping at zero would lose that step.
  glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
  glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
  glUseProgram(mVolumeProgram);
  // Looked up directly because mLocations holds the model program's locations, and this uniform
  // has the same name there.
  UploadModelMatrix(glGetUniformLocation(mVolumeProgram, "uSceneProjection"), inViewProjection);
  glBindVertexArray(mVertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, mBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(theVolume.size() * sizeof(UMVector3)), theVolume.data(),
               GL_STREAM_DRAW);
  // Draw leaves these enabled in the shared vertex array with its own stride; the buffer now holds
  // bare positions.
  for (GLuint i = 1; i < 6; ++i) glDisableVertexAttribArray(i);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(UMVector3), nullptr);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(theVolume.size()));
  glBindVertexArray(0);
  // Colour writes and the depth function are set to fixed values, not to what they were before;
  // culling is restored from the saved state.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthFunc(GL_LEQUAL);
  if (theCulling) glEnable(GL_CULL_FACE);
}
