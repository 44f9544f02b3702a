// Flat drawing of the interface with OpenGL 3.3: coloured rectangles,
// pieces of textures (banners), and text from DejaVu faces baked by stb_truetype into one atlas per face and
// height. Runs on the thread that holds the context (the graphics thread).
#define GL_GLEXT_PROTOTYPES 1
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <SDL2/SDL_opengl_glext.h>

#include <stb/stb_truetype.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/es/ESDebugOut.h"
#include "engine/ge/GEOpenGLInput.h"
#include "engine/ge/GEOpenGLProgram.h"
#include "engine/ge/GEPointerDevice.h"

namespace {
// Draws filled rectangles, pieces of textures and text as triangles in pixels, with the origin at
// the top left. The public draws share one path: take the lock, let Prepare check the context and
// set the GL state, bind a texture, then pass vertices to Draw. The program, buffers and atlases
// are made on first use and again when the current context changes; without a context nothing is
// drawn. The GL state set on the way is not put back, so drawing that follows has to set its own.
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr int kAtlasSize = 512;
constexpr int kFirstCharacter = 32;
constexpr int kCharacterCount = 224;  ///< 32..255: Latin-1

// Maps pixels to clip space and turns y over: in a viewport of 800 by 600 the point (400, 0)
// becomes (0, 1), the middle of the top edge.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aTexture;
uniform vec2 uWindow;
out vec2 vTexture;
void main() {
  vTexture = aTexture;
  gl_Position = vec4(aPosition.x / uWindow.x * 2.0 - 1.0, 1.0 - aPosition.y / uWindow.y * 2.0, 0.0, 1.0);
})";
constexpr const char* kFragmentShader = R"(#version 330 core
in vec2 vTexture;
uniform sampler2D uAtlas;
uniform vec4 uColour;
uniform int uPicture;
out vec4 oColour;
void main() {
  vec4 theTexel = texture(uAtlas, vTexture);
  // A picture in its own colours; the atlas and the white texel give cover.
  oColour = uPicture != 0 ? uColour * theTexel : vec4(uColour.rgb, uColour.a * theTexel.r);
})";

// One baked face and height. mValid stays false when loading or baking fails, and DrawText then
// draws nothing.
struct FontAtlas {
  GLuint mTexture = 0;
  std::vector<stbtt_bakedchar> mCharacters = std::vector<stbtt_bakedchar>(kCharacterCount);
  bool mValid = false;
};

class OpenGLPainter : public GEInterfacePainter {
 public:
  void FillRectangle(float inLeft, float inTop, float inWidth, float inHeight, const float (&inColour)[4]) override {
    std::lock_guard theGuard(mLock);
    if (!Prepare()) return;
    // The white texel at the atlas's corner gives plain colour.
    const float theQuad[] = {inLeft, inTop, 0, 0, inLeft + inWidth, inTop, 0, 0, inLeft + inWidth,
                             inTop + inHeight, 0, 0, inLeft, inTop, 0, 0, inLeft + inWidth, inTop + inHeight, 0, 0,
                             inLeft, inTop + inHeight, 0, 0};
    // The white texel reads as full cover, so the alpha of inColour is used unchanged.
    glBindTexture(GL_TEXTURE_2D, mWhite);
    Draw(theQuad, 6, inColour);
  }

  void DrawPicture(uint32_t inTexture, const float (&inRectangle)[4], const float (&inSource)[4]) override {
    std::lock_guard theGuard(mLock);
    // Texture name 0 means there is no picture to draw. Any other name has to belong to the
    // current context.
    if (inTexture == 0 || !Prepare()) return;
    // The rectangle is left, top, width and height, while the source is two corners: {10, 20, 100,
    // 50} ends at right 110 and bottom 70.
    const float l = inRectangle[0], t = inRectangle[1], r = inRectangle[0] + inRectangle[2],
                b = inRectangle[1] + inRectangle[3];
    const float u0 = inSource[0], v0 = inSource[1], u1 = inSource[2], v1 = inSource[3];
    const float theQuad[] = {l, t, u0, v0, r, t, u1, v0, r, b, u1, v1, l, t, u0, v0, r, b, u1, v1, l, b, u0, v1};
    glBindTexture(GL_TEXTURE_2D, inTexture);
    glUniform1i(mPictureUniform, 1);
    const float theWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Draw(theQuad, 6, theWhite);
    // The other draws count on 0 here without setting it; left at 1, text would show as a red
    // picture.
    glUniform1i(mPictureUniform, 0);
  }

  void DrawText(const std::string& inText, const std::string& inFace, uint32_t inPixelHeight, float inLeft,
                float inTop, const float (&inColour)[4]) override {
    std::lock_guard theGuard(mLock);
    if (!Prepare()) return;
    FontAtlas& theAtlas = Atlas(inFace, inPixelHeight);
    if (!theAtlas.mValid) return;
    std::vector<float> theVertices;
    // theY is the baseline, taken as 0.8 of the height below the top: height 20 at top 100 gives
    // 116.
    float theX = inLeft, theY = inTop + static_cast<float>(inPixelHeight) * 0.8f;
    for (size_t i = 0; i < inText.size(); ++i) {
      uint32_t theCharacter = static_cast<unsigned char>(inText[i]);
      // Two-byte UTF-8 covers Latin-1; anything wider shows as '?'.
      if (theCharacter >= 0xC0 && theCharacter < 0xE0 && i + 1 < inText.size()) {
        // The bytes C3 A9 give (3 << 6) | 0x29 = 233, the Latin-1 code of an e with an acute
        // accent.
        theCharacter = ((theCharacter & 0x1F) << 6) | (static_cast<unsigned char>(inText[++i]) & 0x3F);
      } else if (theCharacter >= 0x80) {
        // The continuation bytes are swallowed as well, so a three-byte character gives one
        // question mark and not three.
        theCharacter = '?';
        while (i + 1 < inText.size() && (static_cast<unsigned char>(inText[i + 1]) & 0xC0) == 0x80) ++i;
      }
      // Control characters and two-byte codes from 256 up have no place in the atlas; they are
      // dropped and the pen does not move.
      if (theCharacter < kFirstCharacter || theCharacter >= kFirstCharacter + kCharacterCount) continue;
      stbtt_aligned_quad theQuad;
      // Moves theX on by the character's advance, which is what sets the next quad beside this
      // one.
      stbtt_GetBakedQuad(theAtlas.mCharacters.data(), kAtlasSize, kAtlasSize,
                         static_cast<int>(theCharacter) - kFirstCharacter, &theX, &theY, &theQuad, 1);
      const float theCorners[] = {theQuad.x0, theQuad.y0, theQuad.s0, theQuad.t0, theQuad.x1, theQuad.y0,
                                  theQuad.s1, theQuad.t0, theQuad.x1, theQuad.y1, theQuad.s1, theQuad.t1,
                                  theQuad.x0, theQuad.y0, theQuad.s0, theQuad.t0, theQuad.x1, theQuad.y1,
                                  theQuad.s1, theQuad.t1, theQuad.x0, theQuad.y1, theQuad.s0, theQuad.t1};
      theVertices.insert(theVertices.end(), std::begin(theCorners), std::end(theCorners));
    }
    if (theVertices.empty()) return;
    glBindTexture(GL_TEXTURE_2D, theAtlas.mTexture);
    Draw(theVertices.data(), static_cast<GLsizei>(theVertices.size() / 4), inColour);
  }

 private:
  // Has to return true before a draw touches GL. It also leaves the vertex array, the buffer and
  // texture unit 0 bound for the calls that follow.
  bool Prepare() {
    if (SDL_GL_GetCurrentContext() == nullptr) return false;
    if (SDL_GL_GetCurrentContext() != mContext) {
      // A new context (a device reset) owns none of the old objects.
      mContext = SDL_GL_GetCurrentContext();
      // The old names are forgotten, not deleted, since in the new context the same numbers may
      // name other objects. A zero mProgram makes Build remake the buffer and the white texel too.
      mProgram = 0;
      mAtlases.clear();
    }
    if (mProgram == 0 && !Build()) return false;
    glUseProgram(mProgram);
    GLint theViewport[4] = {0, 0, 1, 1};
    // Read on every draw, so a changed viewport size is picked up without being announced.
    glGetIntegerv(GL_VIEWPORT, theViewport);
    glUniform2f(mWindowUniform, static_cast<float>(theViewport[2]), static_cast<float>(theViewport[3]));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(mArray);
    // The array buffer binding is not part of the vertex array's state, and Draw uploads through
    // it.
    glBindBuffer(GL_ARRAY_BUFFER, mBuffer);
    glActiveTexture(GL_TEXTURE0);
    return true;
  }

  // Makes all the objects except the atlases. On failure mProgram stays 0, so the next draw tries
  // again.
  bool Build() {
    mProgram = GEOpenGLProgram::Build("GEOpenGLInterfacePainter", kVertexShader, kFragmentShader);
    if (mProgram == 0) return false;
    mWindowUniform = glGetUniformLocation(mProgram, "uWindow");
    mColourUniform = glGetUniformLocation(mProgram, "uColour");
    mPictureUniform = glGetUniformLocation(mProgram, "uPicture");
    glUseProgram(mProgram);
    glUniform1i(glGetUniformLocation(mProgram, "uAtlas"), 0);
    glGenVertexArrays(1, &mArray);
    glGenBuffers(1, &mBuffer);
    glBindVertexArray(mArray);
    glBindBuffer(GL_ARRAY_BUFFER, mBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    // A vertex is four floats, 16 bytes: position at byte 0, texture coordinates at byte 8.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
    const unsigned char theWhite = 255;
    glGenTextures(1, &mWhite);
    glBindTexture(GL_TEXTURE_2D, mWhite);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &theWhite);
    // The texture has one level only; the default minifying filter expects mipmaps and would leave
    // it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
  }

  // Only whether the name contains "Bold" counts; any other face name gets the plain one.
  FontAtlas& Atlas(const std::string& inFace, uint32_t inPixelHeight) {
    const bool theBold = inFace.find("Bold") != std::string::npos;
    const auto theKey = std::make_pair(theBold, inPixelHeight);
    std::unique_ptr<FontAtlas>& theAtlas = mAtlases[theKey];
    if (theAtlas) return *theAtlas;
    // The entry goes into the map before loading, so a failure is remembered and the file is not
    // read again for each text.
    theAtlas = std::make_unique<FontAtlas>();
    const std::string thePath = std::string(kFontFolder) + (theBold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    std::vector<unsigned char> theFile;
    if (FILE* theStream = std::fopen(thePath.c_str(), "rb")) {
      unsigned char theBlock[65536];
      size_t theRead = 0;
      while ((theRead = std::fread(theBlock, 1, sizeof(theBlock), theStream)) > 0) {
        theFile.insert(theFile.end(), theBlock, theBlock + theRead);
      }
      std::fclose(theStream);
    }
    // Height 0 and heights over 128 are refused here too, with the same message as a file that
    // could not be read.
    if (theFile.empty() || inPixelHeight == 0 || inPixelHeight > 128) {
      ESDebugOut("GEOpenGLInterfacePainter: no face %s\n", thePath.c_str());
      return *theAtlas;
    }
    std::vector<unsigned char> thePixels(static_cast<size_t>(kAtlasSize) * kAtlasSize);
    if (stbtt_BakeFontBitmap(theFile.data(), 0, static_cast<float>(inPixelHeight), thePixels.data(), kAtlasSize,
                             kAtlasSize, kFirstCharacter, kCharacterCount, theAtlas->mCharacters.data()) == 0) {
      return *theAtlas;
    }
    glGenTextures(1, &theAtlas->mTexture);
    glBindTexture(GL_TEXTURE_2D, theAtlas->mTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Cover goes into the red channel, the one the fragment shader reads for text.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, thePixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    theAtlas->mValid = true;
    return *theAtlas;
  }

  // inCount is in vertices, not floats: a rectangle's 6 vertices upload 6 * 4 * 4 = 96 bytes. Each
  // call replaces the buffer's contents.
  void Draw(const float* inVertices, GLsizei inCount, const float (&inColour)[4]) {
    glUniform4f(mColourUniform, inColour[0], inColour[1], inColour[2], inColour[3]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(inCount) * 4 * sizeof(float), inVertices, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, inCount);
  }

  // Held by the public draws for the whole call. It is not recursive, so the private helpers must
  // not take it again.
  std::mutex mLock;
  SDL_GLContext mContext = nullptr;
  GLuint mProgram = 0, mArray = 0, mBuffer = 0, mWhite = 0;
  // Uniform locations belong to one program, so Build asks for them anew each time.
  GLint mWindowUniform = -1, mColourUniform = -1, mPictureUniform = -1;
  std::map<std::pair<bool, uint32_t>, std::unique_ptr<FontAtlas>> mAtlases;
};
}  // namespace

// Made on the first call and kept until the program ends; the caller does not own it.
GEInterfacePainter* GEOpenGLInterfacePainter() {
  static OpenGLPainter sPainter;
  return &sPainter;
}
