// Effect drawing on OpenGL 3.3 core: the effect program, buffer and texture
// copies, the mapping of the effect state codes, and models drawn as lists
// of world-space triangles.
#define GL_GLEXT_PROTOTYPES 1
#include "engine/ge/GEOpenGLEffects.h"

#include <SDL2/SDL_opengl.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "engine/es/ESDebugOut.h"
#include "engine/ge/GEModel.h"
#include "engine/ge/GEOpenGLProgram.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GETextureStageModes.h"
#include "engine/ge/GETypes.h"
#include "engine/ge/GEVertexBuffer.h"

namespace {

// Draws effects, models, boxes and full-screen quads through one shader program and one vertex
// layout. State setters either change GL at once or store a value that UseProgram sends as a
// uniform, so they must run before the draw they are meant for. A draw call makes sure the program
// exists, fills a buffer, calls UseProgram, which also brings the texture up to date, and ends in
// DrawVertices. GL objects are made on first use and remembered until Forget, so drawing needs a
// current context.
const char* const kVertexProgram = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aIndex;
layout(location = 4) in vec2 aTexture;
uniform mat4 uViewProjection;
uniform mat4 uSprites[20];
uniform int uTransform;
uniform int uLit;
uniform vec3 uLight;
out vec4 vColor;
out vec2 vTexture;
void main() {
  vec3 thePosition = aPosition;
  vec3 theNormal = aNormal;
  vec3 theLight = uLight;
  if (uTransform == 0) {
    int theSprite = clamp((int(aIndex.x + 0.5) - 10) / 4, 0, 19);
    mat4 thePlace = uSprites[theSprite];
    thePosition = (thePlace * vec4(aPosition, 1.0)).xyz;
    theLight = vec3(thePlace[0][3], thePlace[1][3], thePlace[2][3]);
  }
  gl_Position = uViewProjection * vec4(thePosition, 1.0);
  float theShade = 1.0;
  if (uLit != 0) theShade = 0.45 + 0.55 * max(dot(normalize(theNormal), -normalize(theLight)), 0.0);
  vColor = vec4(aColor.rgb * theShade, aColor.a);
  vTexture = aTexture;
}
)";

// The alpha test keeps only what is strictly above the reference: with a reference of 0.5, an
// alpha of exactly 0.5 is discarded. It looks at the combined alpha, after the stage operation.
const char* const kFragmentProgram = R"(#version 330 core
in vec4 vColor;
in vec2 vTexture;
uniform sampler2D uTexture;
uniform int uAlphaTest;
uniform float uAlphaReference;
uniform int uColorOperation;
uniform int uAlphaOperation;
out vec4 oColor;
// Stage 0's operations, numbered as GEStageOperation: 0 modulate, 1 the
// drawn colour, 2 the texture, 3 add.
vec4 Combine(int inOperation, vec4 inDrawn, vec4 inTexel) {
  if (inOperation == 1) return inDrawn;
  if (inOperation == 2) return inTexel;
  if (inOperation == 3) return min(inDrawn + inTexel, vec4(1.0));
  return inDrawn * inTexel;
}
void main() {
  vec4 theTexel = texture(uTexture, vTexture);
  vec4 theColor = vec4(Combine(uColorOperation, vColor, theTexel).rgb, Combine(uAlphaOperation, vColor, theTexel).a);
  if (uAlphaTest != 0 && theColor.a <= uAlphaReference) discard;
  oColor = theColor;
}
)";

// The code is an index into the table: 4 gives GL_SRC_ALPHA and 5 GL_ONE_MINUS_SRC_ALPHA. A code
// past the end, from 10 on, falls back to GL_ONE.
GLenum BlendFactor(uint32_t inCode) {
  static constexpr GLenum kFactors[] = {GL_ZERO,      GL_ONE,
                                        GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                        GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                        GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                        GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR};
  return inCode < sizeof(kFactors) / sizeof(kFactors[0]) ? kFactors[inCode] : GL_ONE;
}

// The anisotropic filtering extension's names (core only from 4.6).
constexpr GLenum kMaxAnisotropy = 0x84FE;
// Queried once by HasAnisotropy for the driver's limit; the constant above is the setting of a
// single texture.
constexpr GLenum kLargestAnisotropy = 0x84FF;

/// Rows of a matrix that acts on column vectors, as GL reads them.
void UploadMatrix(GLint inLocation, const UMMatrix& inMatrix) {
  // GL_TRUE makes GL transpose on upload, since the matrix lies in memory row by row and GL
  // expects columns. Without it a translation would end up in the bottom row and disturb w.
  glUniformMatrix4fv(inLocation, 1, GL_TRUE, &inMatrix.m[0][0]);
}

}  // namespace

// Forgets the GL names without deleting the objects behind them, which suits a context that is
// already gone. Clearing mProgramFailed also gives EnsureProgram another try in the next context.
void GEOpenGLEffects::Forget() {
  mProgram = mVertexArray = mScratchBuffer = mWhiteTexture = 0;
  mAnisotropyKnown = false;
  mMaxAnisotropy = 1.0f;
  mProgramFailed = false;
  mBuffers.clear();
  mTextures.clear();
}

// A failed build is remembered, so later draws give up at once instead of compiling again each
// time; only Forget lifts that. The helper objects are made together with the program, so a
// nonzero mProgram means they exist too.
bool GEOpenGLEffects::EnsureProgram() {
  if (mProgram != 0) return true;
  if (mProgramFailed) return false;
  mProgram = GEOpenGLProgram::Build("GEOpenGLEffects", kVertexProgram, kFragmentProgram);
  if (mProgram == 0) {
    mProgramFailed = true;
    return false;
  }
  // The core profile draws nothing without a bound vertex array object.
  glGenVertexArrays(1, &mVertexArray);
  glGenBuffers(1, &mScratchBuffer);
  glGenTextures(1, &mWhiteTexture);
  // White is one in every channel, so modulating with it leaves the drawn colour as it is.
  const unsigned char theWhite[4] = {255, 255, 255, 255};
  glBindTexture(GL_TEXTURE_2D, mWhiteTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, theWhite);
  // The default minify filter wants mipmap levels; with only one level the texture would be
  // incomplete and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return true;
}

// Brings the GL copy of a texture up to date and returns its name. The texture is bound here only
// when something had to be sent or set, so the caller still binds the returned name itself, as
// UseProgram does.
uint32_t GEOpenGLEffects::BindTexture(GETexture* inTexture) {
  if (inTexture == nullptr) return mWhiteTexture;
  // The entry is found by the texture's address, which a later texture may reuse. The serial or
  // name compared below notices that, and the new image goes into the same GL name.
  TextureEntry& theEntry = mTextures[inTexture];
  if (inTexture->HasPixels()) {
    // Raw pixels are sent again whenever their owner changed them.
    const bool theNew = theEntry.mName == 0;
    if (theNew) glGenTextures(1, &theEntry.mName);
    glBindTexture(GL_TEXTURE_2D, theEntry.mName);
    const uint32_t* thePixels = inTexture->Lock();
    // Read between Lock and Unlock, so that the remembered revision belongs to the pixels being
    // sent.
    const uint32_t theRevision = inTexture->GetRevisionLocked();
    if (theNew || theRevision != theEntry.mRevision || inTexture->GetSerial() != theEntry.mSerial) {
      // Packed ARGB words lie in memory as blue, green, red, alpha.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(inTexture->GetWidth()),
                   static_cast<GLsizei>(inTexture->GetHeight()), 0, GL_BGRA, GL_UNSIGNED_BYTE, thePixels);
      theEntry.mRevision = theRevision;
      theEntry.mSerial = inTexture->GetSerial();
      // Only level 0 was replaced; smaller levels made earlier still show the old image until
      // ApplySampler makes them again.
      theEntry.mMipmapped = false;
    }
    inTexture->Unlock(false);
    const GESamplerModes theModes = GESamplerModesOf(inTexture->GetStage(0));
    // The last condition covers new pixels under unchanged modes: the sampler is the same, but its
    // mipmap levels must be rebuilt. The texture is still bound from above, as ApplySampler needs.
    if (theNew || !(theModes == theEntry.mSampler) || (theModes.mMip != GEMipSelection::kNone && !theEntry.mMipmapped)) {
      ApplySampler(theEntry, theModes);
    }
    return theEntry.mName;
  }
  // Encoded images are decoded once per name; while the name stays the same only the sampler is
  // compared.
  if (theEntry.mName != 0 && theEntry.mTextureName == inTexture->GetName()) {
    // Callers change a texture's stage modes after it is first drawn (a
    // technique's pass, a background's load): the sampler follows.
    const GESamplerModes theModes = GESamplerModesOf(inTexture->GetStage(0));
    if (!(theModes == theEntry.mSampler)) {
      glBindTexture(GL_TEXTURE_2D, theEntry.mName);
      ApplySampler(theEntry, theModes);
    }
    return theEntry.mName;
  }
  if (theEntry.mName == 0) glGenTextures(1, &theEntry.mName);
  theEntry.mTextureName = inTexture->GetName();
  const std::vector<unsigned char>& theBytes = inTexture->GetBytes();
  int theWidth = 0, theHeight = 0, theChannels = 0;
  // The final 4 asks for four channels whatever the file holds, which is why the upload below can
  // use GL_RGBA throughout. Empty data skips the decoder and takes the white path.
  unsigned char* thePixels = theBytes.empty() ? nullptr
                                              : stbi_load_from_memory(theBytes.data(), static_cast<int>(theBytes.size()),
                                                                      &theWidth, &theHeight, &theChannels, 4);
  glBindTexture(GL_TEXTURE_2D, theEntry.mName);
  if (thePixels != nullptr) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, theWidth, theHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, thePixels);
    stbi_image_free(thePixels);
  } else {
    // Bytes no decoder reads show as white rather than not at all.
    const unsigned char theWhite[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, theWhite);
  }
  theEntry.mMipmapped = false;
  ApplySampler(theEntry, GESamplerModesOf(inTexture->GetStage(0)));
  return theEntry.mName;
}

// Acts on whatever texture is bound to GL_TEXTURE_2D, so callers bind the entry's texture first.
// The modes are stored at the end, which lets BindTexture skip this work while they do not change.
void GEOpenGLEffects::ApplySampler(TextureEntry& ioEntry, const GESamplerModes& inModes) {
  // Levels are made once, when a stage first asks for them.
  if (inModes.mMip != GEMipSelection::kNone && !ioEntry.mMipmapped) {
    glGenerateMipmap(GL_TEXTURE_2D);
    ioEntry.mMipmapped = true;
  }
  // Minifying combines smoothing within a level with the choice of level: smooth with blended
  // levels gives GL_LINEAR_MIPMAP_LINEAR. Magnifying reads level 0 alone and so has just two
  // forms.
  GLint theMinify = inModes.mSmoothMinify ? GL_LINEAR : GL_NEAREST;
  if (inModes.mMip == GEMipSelection::kNearestLevel) {
    theMinify = inModes.mSmoothMinify ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  } else if (inModes.mMip == GEMipSelection::kBlendedLevels) {
    theMinify = inModes.mSmoothMinify ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, theMinify);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, inModes.mSmoothMagnify ? GL_LINEAR : GL_NEAREST);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, inModes.mLodBias);
  if (HasAnisotropy()) {
    // A request above the driver's limit is cut to it: 16 asked where 8 is the most sets 8.
    glTexParameterf(GL_TEXTURE_2D, kMaxAnisotropy, std::min(inModes.mMaxAnisotropy, mMaxAnisotropy));
  }
  const GLint theWrap = inModes.mRepeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, theWrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, theWrap);
  ioEntry.mSampler = inModes;
}

// Searches the extension list once and answers from mMaxAnisotropy afterwards; a value of 1 means
// no anisotropic filtering.
bool GEOpenGLEffects::HasAnisotropy() {
  if (mAnisotropyKnown) return mMaxAnisotropy > 1.0f;
  // Set before the search, so that a driver without the extension is not searched again either.
  mAnisotropyKnown = true;
  GLint theCount = 0;
  // The core profile no longer offers the list as one string; it has to be read name by name.
  glGetIntegerv(GL_NUM_EXTENSIONS, &theCount);
  for (GLint i = 0; i < theCount; ++i) {
    const char* theName = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (theName == nullptr) continue;
    const std::string theExtension(theName);
    if (theExtension == "GL_EXT_texture_filter_anisotropic" || theExtension == "GL_ARB_texture_filter_anisotropic") {
      GLfloat theLargest = 1.0f;
      glGetFloatv(kLargestAnisotropy, &theLargest);
      mMaxAnisotropy = theLargest;
      break;
    }
  }
  return mMaxAnisotropy > 1.0f;
}

// Blending, depth and culling go straight to GL and stay until changed. The alpha test has no
// fixed-function switch in the core profile, so its two values are kept for UseProgram to hand to
// the fragment program.
void GEOpenGLEffects::SetEffectState(GEEffectState inState, float inValue) {
  switch (inState) {
    case GEEffectState::kBlending:
      inValue != 0.0f ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
      break;
    case GEEffectState::kDepthWrite:
      glDepthMask(inValue != 0.0f ? GL_TRUE : GL_FALSE);
      break;
    case GEEffectState::kDepthFunction:
      // The value 3 lets equal depths pass; any other value draws only what is strictly nearer.
      glDepthFunc(inValue == 3.0f ? GL_LEQUAL : GL_LESS);
      break;
    case GEEffectState::kCulling:
      // Only the value 2 turns culling off; every other value turns it on, with the face to cull
      // left as GL has it.
      inValue == 2.0f ? glDisable(GL_CULL_FACE) : glEnable(GL_CULL_FACE);
      break;
    case GEEffectState::kAlphaTest:
      mAlphaTest = inValue != 0.0f;
      break;
    case GEEffectState::kAlphaReference:
      mAlphaReference = inValue;
      break;
    default:
      // The alpha function is always "greater", the vertex layout fixed and
      // there is no fog in effect drawing.
      break;
  }
}

void GEOpenGLEffects::SetFlushState(GEEffectFlushState inState, uint32_t inValue) {
  switch (inState) {
    case GEEffectFlushState::kTransform:
      // DrawBuffer reads this: 0 places vertices by the buffer's sprite matrices, any other value
      // takes them as world positions already.
      mTransformMode = inValue;
      break;
    case GEEffectFlushState::kLighting:
      // Only the value 2 means lit; 0 and 1 both leave the drawn colour unshaded.
      mLit = inValue == 2;
      break;
    case GEEffectFlushState::kDepthTest:
      inValue != 0 ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
      break;
    default:
      // Triangle lists and the two texture stages are all this program does.
      break;
  }
}

// Turns blending on but never off. The pair (one, zero) leaves the switch alone, and if blending
// is still on, those factors write the source unchanged, so the result is opaque either way.
void GEOpenGLEffects::SetBlendFactors(uint32_t inSource, uint32_t inDestination) {
  // The scene passes switch blending by their factors alone; opaque
  // drawing is the pair (one, zero).
  if (inSource != kgeBlendOne || inDestination != kgeBlendZero) glEnable(GL_BLEND);
  glBlendFunc(BlendFactor(inSource), BlendFactor(inDestination));
}

void GEOpenGLEffects::SetCamera(const UMMatrix& inWorldToView, const UMMatrix& inProjection) {
  // With column vectors the right-hand matrix acts first: world to view, then projection.
  mViewProjection = UMMatrixMultiply(inProjection, inWorldToView);
}

// Sends every uniform anew for each draw, as any of them may have changed since the last one. The
// program must be in use before the uniform calls, because they write to the current program.
void GEOpenGLEffects::UseProgram(uint32_t inTransformMode, GETexture* inTexture) {
  glUseProgram(mProgram);
  UploadMatrix(glGetUniformLocation(mProgram, "uViewProjection"), mViewProjection);
  glUniform1i(glGetUniformLocation(mProgram, "uTransform"), static_cast<GLint>(inTransformMode));
  glUniform1i(glGetUniformLocation(mProgram, "uLit"), mLit ? 1 : 0);
  // Used only when the transform mode is not 0; in mode 0 the vertex program takes the light from
  // the fourth row of each sprite's matrix.
  glUniform3f(glGetUniformLocation(mProgram, "uLight"), mLight.x, mLight.y, mLight.z);
  glUniform1i(glGetUniformLocation(mProgram, "uAlphaTest"), mAlphaTest ? 1 : 0);
  glUniform1f(glGetUniformLocation(mProgram, "uAlphaReference"), mAlphaReference);
  // The white stand-in of a missing texture modulates: the colour shows.
  const GETextureStage* theStage = inTexture != nullptr ? &inTexture->GetStage(0) : nullptr;
  glUniform1i(glGetUniformLocation(mProgram, "uColorOperation"),
              theStage != nullptr ? static_cast<GLint>(GEStageOperationOf(theStage->mColorMode)) : 0);
  glUniform1i(glGetUniformLocation(mProgram, "uAlphaOperation"),
              theStage != nullptr ? static_cast<GLint>(GEStageOperationOf(theStage->mAlphaMode)) : 0);
  // Chosen before BindTexture runs, since its uploads and sampler settings go to the active unit.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, BindTexture(inTexture));
  glUniform1i(glGetUniformLocation(mProgram, "uTexture"), 0);
}

// Draws inCount vertices of a buffer as a plain triangle list. The attribute numbers must match
// the layout locations in kVertexProgram, and the offsets refer to the buffer bound here, so it
// has to be bound before the pointers are set.
void GEOpenGLEffects::DrawVertices(uint32_t inBuffer, uint32_t inFirstVertex, uint32_t inCount) {
  glBindVertexArray(mVertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, inBuffer);
  const GLsizei theStride = sizeof(GEEffectVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, theStride, reinterpret_cast<void*>(offsetof(GEEffectVertex, mX)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, theStride,
                        reinterpret_cast<void*>(offsetof(GEEffectVertex, mNormalX)));
  glEnableVertexAttribArray(2);
  // GL_BGRA as the size swaps the bytes of a packed ARGB word into shader order: 0x80FF0000
  // arrives as red 1, green 0, blue 0 and alpha about 0.5.
  glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, theStride,
                        reinterpret_cast<void*>(offsetof(GEEffectVertex, mColor)));
  glEnableVertexAttribArray(3);
  // Not normalized, so a byte of 18 reaches the shader as 18.0 and can serve as a register number.
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_FALSE, theStride,
                        reinterpret_cast<void*>(offsetof(GEEffectVertex, mIndex)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, theStride, reinterpret_cast<void*>(offsetof(GEEffectVertex, mU)));
  glDrawArrays(GL_TRIANGLES, static_cast<GLint>(inFirstVertex), static_cast<GLsizei>(inCount));
  glBindVertexArray(0);
}

// Mirrors the vertex buffer into a GL buffer of its own, found by serial, and draws a range of it.
// Returns 0 when drawn and 1 when there is no program.
int32_t GEOpenGLEffects::DrawBuffer(GEVertexBuffer& inBuffer, uint32_t inFirstVertex, uint32_t inPrimitives,
                                    GETexture* inTexture) {
  if (!EnsureProgram()) return 1;
  uint32_t& theName = mBuffers[inBuffer.GetSerial()];
  const GLsizeiptr theSize = static_cast<GLsizeiptr>(inBuffer.GetCapacity()) * sizeof(GEEffectVertex);
  if (theName == 0) {
    glGenBuffers(1, &theName);
    glBindBuffer(GL_ARRAY_BUFFER, theName);
    // Storage for the full capacity is reserved once; the vertices follow in pieces, range by
    // range.
    glBufferData(GL_ARRAY_BUFFER, theSize, nullptr, GL_STREAM_DRAW);
  }
  glBindBuffer(GL_ARRAY_BUFFER, theName);
  // A discarding lock gives the device fresh storage instead of waiting
  // for draws that still read the old.
  if (inBuffer.TakeDiscard()) glBufferData(GL_ARRAY_BUFFER, theSize, nullptr, GL_STREAM_DRAW);
  // Only the drawn range is copied: 10 triangles from vertex 30 send vertices 30 to 59. The range
  // must fit the capacity, or GL rejects the copy.
  const uint32_t theCount = inPrimitives * 3;
  glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(inFirstVertex) * sizeof(GEEffectVertex),
                  static_cast<GLsizeiptr>(theCount) * sizeof(GEEffectVertex), inBuffer.GetVertices() + inFirstVertex);
  UseProgram(mTransformMode, inTexture);
  if (mTransformMode == 0) {
    // Each sprite owns four registers. The vertex program undoes this with (index - 10) / 4, so a
    // vertex index of 18 picks uSprites[2]; its 10 and kFirstConstantRegister have to agree.
    for (uint32_t i = 0; i < GEVertexBuffer::kConstantSprites; ++i) {
      const std::string theName = "uSprites[" + std::to_string(i) + "]";
      UploadMatrix(glGetUniformLocation(mProgram, theName.c_str()),
                   inBuffer.GetConstant(GEVertexBuffer::kFirstConstantRegister + 4 * i));
    }
  }
  DrawVertices(theName, inFirstVertex, theCount);
  return 0;
}

// Moves every visible triangle to world space on the CPU and draws all nodes in one call, with one
// texture for the whole model. Returns 0 when drawn, 1 when there is no program or nothing to
// draw.
int32_t GEOpenGLEffects::DrawModel(GEModel& inModel, const UMMatrix& inTransformation,
                                   const GEModelDrawState& inState) {
  if (!EnsureProgram()) return 1;
  std::vector<GEEffectVertex> theVertices;
  const uint32_t theFrames = inModel.GetFrameCount();
  // Frames wrap around: with 30 frames, frame 31 shows frame 1. The zero check keeps the modulo
  // from dividing by zero in an empty model.
  const uint32_t theFrame = theFrames == 0 ? 0 : inState.mFrame % theFrames;
  const uint32_t theNext = theFrames == 0 ? 0 : inState.mNextFrame % theFrames;
  for (uint32_t n = 0; n < inModel.GetNodeCount(); ++n) {
    if (!inState.DrawsNode(n)) continue;
    const GEModelNode& theNode = *inModel.GetNode(n);
    // Each corner is carried by both frames' matrices and the two positions are blended, rather
    // than the matrices themselves.
    const UMMatrix theFirst = inModel.GetModelTransformation(theNode, theFrame, inState);
    const UMMatrix theSecond = inModel.GetModelTransformation(theNode, theNext, inState);
    const float theScroll = inState.GetTextureScroll(n);
    for (const GEModelTriangle& theTriangle : theNode.GetTriangles()) {
      // A slot outside the node's list means no material: the triangle is still drawn, with white
      // as its own colour.
      const GEMaterial* theMaterial =
          theTriangle.mMaterialSlot < theNode.GetMaterialCount() ? theNode.GetMaterial(theTriangle.mMaterialSlot) : nullptr;
      if (theMaterial != nullptr && !theMaterial->GetDrawSwitch()) continue;
      const UMVector4 theOwn = theMaterial != nullptr ? theMaterial->GetColor() : UMVector4{1, 1, 1, 1};
      GEColor theColor{theOwn.x * inState.mColor.x, theOwn.y * inState.mColor.y, theOwn.z * inState.mColor.z, 1.0f};
      // Packed as ARGB, the order DrawVertices expects. Alpha comes from the state's opacity
      // alone; the material's fourth component is not used.
      const uint32_t thePacked = (GEColor::ChannelToByte(inState.mOpacity) << 24) |
                                 (GEColor::ChannelToByte(theColor.mRed) << 16) |
                                 (GEColor::ChannelToByte(theColor.mGreen) << 8) |
                                 GEColor::ChannelToByte(theColor.mBlue);
      for (uint32_t theCorner : theTriangle.mVertex) {
        if (theCorner >= theNode.GetVertices().size()) continue;
        const GEModelVertex& theSource = theNode.GetVertices()[theCorner];
        const UMVector3 theA = UMVec3TransformCoord(theSource.mPosition, theFirst);
        const UMVector3 theB = UMVec3TransformCoord(theSource.mPosition, theSecond);
        // Scaled before the placement below, so the size works about the model's origin and does
        // not move the model in the world.
        const UMVector3 theLocal = UMVec3Lerp(theA, theB, inState.mFrameBlend) * inState.mSize;
        GEEffectVertex theVertex;
        // Row times column vector, with the translation in the fourth column. There is no divide
        // by w, so the matrix must be affine.
        theVertex.mX = inTransformation(0, 0) * theLocal.x + inTransformation(0, 1) * theLocal.y +
                       inTransformation(0, 2) * theLocal.z + inTransformation(0, 3);
        theVertex.mY = inTransformation(1, 0) * theLocal.x + inTransformation(1, 1) * theLocal.y +
                       inTransformation(1, 2) * theLocal.z + inTransformation(1, 3);
        theVertex.mZ = inTransformation(2, 0) * theLocal.x + inTransformation(2, 1) * theLocal.y +
                       inTransformation(2, 2) * theLocal.z + inTransformation(2, 3);
        theVertex.mNormalX = theSource.mNormal.x;
        theVertex.mNormalY = theSource.mNormal.y;
        theVertex.mNormalZ = theSource.mNormal.z;
        theVertex.mColor = thePacked;
        theVertex.mU = theSource.mTexture.x;
        theVertex.mV = theSource.mTexture.y + theScroll;
        theVertices.push_back(theVertex);
      }
    }
  }
  if (theVertices.empty()) return 1;
  glBindBuffer(GL_ARRAY_BUFFER, mScratchBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(theVertices.size() * sizeof(GEEffectVertex)),
               theVertices.data(), GL_STREAM_DRAW);
  // Mode 2 because the vertices are in world space by now; mTransformMode is left as it is for the
  // next DrawBuffer.
  UseProgram(2, inState.mTexture);
  DrawVertices(mScratchBuffer, 0, static_cast<uint32_t>(theVertices.size()));
  return 0;
}

namespace {

// A code without a case of its own compares as GL_ALWAYS, so the stencil then rejects nothing.
GLenum StencilComparison(uint32_t inCode) {
  switch (inCode) {
    case kgeCompareNever: return GL_NEVER;
    case kgeCompareLess: return GL_LESS;
    case kgeCompareEqual: return GL_EQUAL;
    case kgeCompareLessEqual: return GL_LEQUAL;
    case kgeCompareGreater: return GL_GREATER;
    case kgeCompareNotEqual: return GL_NOTEQUAL;
    case kgeCompareGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// GL_INCR and GL_DECR stop at the largest value and at zero instead of wrapping. An unlisted code
// keeps the stored value.
GLenum StencilOperation(uint32_t inCode) {
  switch (inCode) {
    case kgeStencilZero: return GL_ZERO;
    case kgeStencilReplace: return GL_REPLACE;
    case kgeStencilIncrementSaturate: return GL_INCR;
    case kgeStencilDecrementSaturate: return GL_DECR;
    case kgeStencilInvert: return GL_INVERT;
    default: return GL_KEEP;
  }
}

}  // namespace

// Disabling only switches the test off; the comparison, masks and operations stay in GL until the
// next enabled state replaces them.
void GEOpenGLEffects::SetStencil(const GEStencilState& inStencil) {
  if (!inStencil.mEnabled) {
    glDisable(GL_STENCIL_TEST);
    return;
  }
  glEnable(GL_STENCIL_TEST);
  // The comparison is reference against stored value, as the scene passes
  // state it ("Greater": passes where the reference is greater).
  glStencilFunc(StencilComparison(inStencil.mComparison), static_cast<GLint>(inStencil.mReference),
                inStencil.mReadMask);
  // This mask also limits what glClear does to the stencil buffer, even after the test is switched
  // off.
  glStencilMask(inStencil.mWriteMask);
  glStencilOp(StencilOperation(inStencil.mFail), StencilOperation(inStencil.mDepthFail),
              StencilOperation(inStencil.mPass));
}

// Maps the depth of everything drawn afterwards into this range until the next call: 0 and 0.1 put
// it all in the front tenth of the depth buffer.
void GEOpenGLEffects::SetDepthRange(float inNear, float inFar) { glDepthRange(inNear, inFar); }

// Covers the viewport with one colour. Camera, lighting and depth test are put aside and restored,
// while blending, culling, stencil and alpha test apply as the caller left them.
void GEOpenGLEffects::DrawScreenQuad(const float (&inColor)[3], float inOpacity, float inDepth) {
  if (!EnsureProgram()) return;
  const uint32_t thePacked = (GEColor::ChannelToByte(inOpacity) << 24) | (GEColor::ChannelToByte(inColor[0]) << 16) |
                             (GEColor::ChannelToByte(inColor[1]) << 8) | GEColor::ChannelToByte(inColor[2]);
  // Turns a depth of 0 to 1 into GL's clip range of -1 to 1: 0.25 becomes -0.5.
  const float z = inDepth * 2.0f - 1.0f;
  // Both triangles run counter-clockwise, which is GL's default front side.
  const float theCorners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
  GEEffectVertex theVertices[6];
  for (int i = 0; i < 6; ++i) {
    theVertices[i].mX = theCorners[i][0];
    theVertices[i].mY = theCorners[i][1];
    theVertices[i].mZ = z;
    theVertices[i].mColor = thePacked;
  }
  const UMMatrix theCamera = mViewProjection;
  const bool theLit = mLit;
  mViewProjection = UMMatrix{};
  mLit = false;
  GLboolean theDepthTest = GL_FALSE;
  glGetBooleanv(GL_DEPTH_TEST, &theDepthTest);
  // With the test off GL writes no depth either, so the quad leaves the depth buffer as it was.
  glDisable(GL_DEPTH_TEST);
  glBindBuffer(GL_ARRAY_BUFFER, mScratchBuffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof(theVertices), theVertices, GL_STREAM_DRAW);
  UseProgram(2, nullptr);
  DrawVertices(mScratchBuffer, 0, 6);
  if (theDepthTest) glEnable(GL_DEPTH_TEST);
  mViewProjection = theCamera;
  mLit = theLit;
}

// Expands boxes of eight corners into triangles for DrawTriangles. Corner numbers use one bit per
// axis: corners 0 and 1 differ along the first axis, 0 and 2 along the second, 0 and 4 along the
// third. Callers must number their corners this way or the faces come out twisted.
void GEOpenGLEffects::DrawBoxes(const GEEffectVertex* inCorners, uint32_t inBoxes) {
  if (inCorners == nullptr || inBoxes == 0 || !EnsureProgram()) return;
  // The six faces by corner numbers, two triangles each.
  static constexpr uint8_t kFaces[6][4] = {{2, 3, 7, 6}, {0, 1, 5, 4}, {0, 2, 6, 4},
                                           {1, 3, 7, 5}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  std::vector<GEEffectVertex> theVertices;
  theVertices.reserve(static_cast<size_t>(inBoxes) * 36);
  for (uint32_t b = 0; b < inBoxes; ++b) {
    // Box b starts at corner 8 * b; two boxes read 16 corners and give 72 vertices.
    const GEEffectVertex* const theBox = inCorners + static_cast<size_t>(b) * 8;
    for (const auto& theFace : kFaces) {
      // Splits a face along its first diagonal: 2, 3, 7, 6 becomes the triangles 2, 3, 7 and 2, 7,
      // 6.
      for (const uint8_t theCorner : {theFace[0], theFace[1], theFace[2], theFace[0], theFace[2], theFace[3]}) {
        theVertices.push_back(theBox[theCorner]);
      }
    }
  }
  DrawTriangles(theVertices.data(), static_cast<uint32_t>(theVertices.size()));
}

// Draws world-space triangles in their own colours, unlit and untextured. Culling is off for the
// draw because windings may be mixed, as they are on opposite faces from DrawBoxes.
void GEOpenGLEffects::DrawTriangles(const GEEffectVertex* inVertices, uint32_t inCount) {
  if (inVertices == nullptr || inCount < 3 || !EnsureProgram()) return;
  GLboolean theCulling = GL_FALSE;
  // Asked of GL because no member mirrors the culling switch; it is turned back on at the end only
  // if it was on here.
  glGetBooleanv(GL_CULL_FACE, &theCulling);
  glDisable(GL_CULL_FACE);
  const bool theLit = mLit;
  mLit = false;
  glBindBuffer(GL_ARRAY_BUFFER, mScratchBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(inCount) * static_cast<GLsizeiptr>(sizeof(GEEffectVertex)),
               inVertices, GL_STREAM_DRAW);
  UseProgram(2, nullptr);
  // Leaves out an unfinished last triangle: 7 vertices draw 6.
  DrawVertices(mScratchBuffer, 0, inCount - inCount % 3);
  mLit = theLit;
  if (theCulling) glEnable(GL_CULL_FACE);
}
