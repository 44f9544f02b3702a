// The SDL2 window and OpenGL 3.3 core rasterizer, and the window's events.
#include "engine/ge/GEOpenGLRasterizer.h"
#include "engine/ge/GEOpenGLInput.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/es/ESDebugOut.h"
#include "engine/ge/GEBitmap.h"
#include "engine/ge/GEInitialize.h"
#include "engine/ge/GEEngineTechniques.h"
#include "engine/ge/GEOpenGLEffects.h"
#include "engine/ge/GEOpenGLModels.h"
#include "engine/ge/GEOpenGLTerrain.h"
#include "engine/ge/GEVertexBuffer.h"
#include "engine/ge/GESurface.h"
#include "engine/ge/GETerrainParameters.h"
#include "engine/ge/GEWindow.h"
#include "engine/ge/GEWindowEvents.h"

namespace {

// Guards sPushedEvents. GEPushWindowEvent and GEPollWindowEvent both take it, so an event can be
// pushed from a different thread than the one that polls.
std::mutex sEventLock;
std::deque<GEWindowEvent> sPushedEvents;
// True between a successful GEOpenGLStart and the next GEOpenGLStop. While it is false, polling
// hands out pushed events but leaves SDL's own queue alone, and GEOpenGLStop does nothing.
bool sVideoStarted = false;

// SDL reads these attributes when a window or context is created, not afterwards. That is why they
// are set again before each creation: the probe in GEOpenGLStart, the game window in CreateWindow
// and the context in MakeCurrent.
void SetContextAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // DrawShadowFill tests and clears the stencil through the mask 0x7F, so the shadow count takes
  // seven of these eight bits and leaves the top one to others.
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

/// The game window on the desktop.
class GESDLWindow : public GEWindow {
 public:
  // Takes over inWindow: the destructor destroys it, so nobody else may. The remaining arguments
  // go to the base, which describes the window to the engine.
  GESDLWindow(SDL_Window* inWindow, const std::string& inTitle, const std::string& inClassName, int32_t inLeft,
              int32_t inTop, uint32_t inWidth, uint32_t inHeight, bool inWindowed)
      : GEWindow(inTitle, inClassName, inLeft, inTop, inWidth, inHeight, inWindowed), mWindow(inWindow) {}
  ~GESDLWindow() override;
  // The base is told the new size first, then the desktop window follows. The GL viewport is not
  // touched here; BeginScene reads the drawable size again at the start of the next scene.
  void Resize(uint32_t inWidth, uint32_t inHeight) override {
    GEWindow::Resize(inWidth, inHeight);
    SDL_SetWindowSize(mWindow, static_cast<int>(inWidth), static_cast<int>(inHeight));
  }
  void SetFocus() override { SDL_RaiseWindow(mWindow); }
  SDL_Window* GetSDLWindow() const { return mWindow; }

 private:
  SDL_Window* mWindow;
};

class GEOpenGLScreen;

// Overrides such as SetStencil follow one pattern: the base records the value, then MakeCurrent
// decides whether the device can take it too. Without a window or context, or on another thread,
// the value stays in the base alone. The recorded values matter later, because the shadow and
// water passes change GL state directly and put it back from what the base kept.
class GEOpenGLRasterizer : public GERasterizer {
 public:
  GEOpenGLRasterizer();
  ~GEOpenGLRasterizer() override { ReleaseContext(); }
  void Shutdown() override {
    ReleaseContext();
    GERasterizer::Shutdown();
  }

  int32_t TestDevice(uint32_t inScreen) override;
  // A reset has nothing to rebuild here, so it gives the same answer as a test. A lost device
  // becomes ready again once a window exists and is not minimised.
  int32_t ResetDevice(uint32_t inScreen) override { return TestDevice(inScreen); }
  void ClearToColour(float inRed, float inGreen, float inBlue, uint32_t inFlags, uint32_t inScreen) override;
  void ClearDepthStencil(float inDepth, uint32_t inStencil, uint32_t inScreen) override;
  int32_t BeginScene(uint32_t inScreen) override;
  void Present(uint32_t inScreen) override;
  ESResult ReadScreen(uint32_t inScreen, GESurface& outPicture) override;

  // Effect drawing: the base keeps each value, the effect part draws.
  void SetEffectState(GEEffectState inState, float inValue, uint32_t inScreen) override {
    GERasterizer::SetEffectState(inState, inValue, inScreen);
    if (MakeCurrent()) mEffects.SetEffectState(inState, inValue);
  }
  void SetEffectFlushState(GEEffectFlushState inState, uint32_t inValue, uint32_t inScreen) override {
    GERasterizer::SetEffectFlushState(inState, inValue, inScreen);
    if (MakeCurrent()) mEffects.SetFlushState(inState, inValue);
  }
  void SetBlendFactors(uint32_t inSource, uint32_t inDestination, uint32_t inScreen) override {
    GERasterizer::SetBlendFactors(inSource, inDestination, inScreen);
    if (MakeCurrent()) mEffects.SetBlendFactors(inSource, inDestination);
  }
  // Just these two blend capabilities are reported; a query for another one answers false,
  // whatever the screen.
  bool HasCapability(uint32_t inWhich, uint32_t) override {
    return inWhich == kgeCapabilityDestinationColorSource || inWhich == kgeCapabilitySourceColorDestination;
  }
  // Needs no context, since the matrices are just handed to the effect part. Models, terrain and
  // water later fetch the combined matrix from there through GetViewProjection, so the camera must
  // be set before they are drawn.
  void SetEffectCamera(const UMMatrix& inWorldToView, const UMMatrix& inProjection, uint32_t) override {
    mEffects.SetCamera(inWorldToView, inProjection);
  }
  // The base looks at the request first, and a result other than 0 is returned without drawing.
  // When the base accepts but no context can be used, its 0 is still returned and nothing reaches
  // the screen.
  int32_t DrawVertexBuffer(GEVertexBuffer* inBuffer, uint32_t inFirstVertex, uint32_t inPrimitives,
                           GETexture* inTexture, uint32_t inScreen) override {
    const int32_t theResult = GERasterizer::DrawVertexBuffer(inBuffer, inFirstVertex, inPrimitives, inTexture, inScreen);
    if (theResult != 0 || !MakeCurrent()) return theResult;
    return mEffects.DrawBuffer(*inBuffer, inFirstVertex, inPrimitives, inTexture);
  }
  int32_t DrawModel(GEModel& inModel, const UMMatrix& inTransformation, const GEModelDrawState& inState,
                    uint32_t, uint32_t) override {
    if (!MakeCurrent()) return 1;
    // Without a vertex program the model is an effect's (rings, marks, the
    // ground shadows); with one, a unit or tree technique draws it.
    if (GetVertexShader() == 0) return mEffects.DrawModel(inModel, inTransformation, inState);
    // The effect part turns engine textures into GL names for the whole rasterizer. Models,
    // terrain, caustics and bitmaps ask it for the name rather than making textures of their own.
    const uint32_t theTexture = mEffects.GetTextureName(inState.mTexture);
    return mModels.Draw(inModel, inTransformation, inState, MakeShading(), mEffects.GetViewProjection(), theTexture);
  }
  void SetEffectLight(const UMVector3& inDirection, uint32_t inScreen) override;
  void DrawShadowVolume(GEModel& inModel, const UMMatrix& inTransformation, const GEModelDrawState& inState,
                        const GEShadowVolume& inVolume, uint32_t inScreen) override {
    GERasterizer::DrawShadowVolume(inModel, inTransformation, inState, inVolume, inScreen);
    if (!MakeCurrent()) return;
    mModels.DrawShadowVolume(inModel, inTransformation, inState, inVolume, mEffects.GetViewProjection());
    // The volumes leave the stencil and depth states as the layers set them.
    mEffects.SetStencil(GetStencil());
    // The depth mask is rebuilt from the mode the base holds, not read back from GL. A direct
    // glDepthMask call elsewhere would therefore be overridden here.
    glDepthMask(GetDepthMode() == kgeDepthTestAndWrite ? GL_TRUE : GL_FALSE);
  }
  void DrawShadowFill(const float (&inColor)[3], float inStrength, uint32_t inScreen) override;

  // Scene-pass states: the base keeps each value, the device applies it.
  void SetStencil(const GEStencilState& inStencil, uint32_t inScreen) override {
    GERasterizer::SetStencil(inStencil, inScreen);
    if (MakeCurrent()) mEffects.SetStencil(inStencil);
  }
  void SetDepthRange(float inNear, float inFar, uint32_t inScreen) override {
    GERasterizer::SetDepthRange(inNear, inFar, inScreen);
    if (MakeCurrent()) mEffects.SetDepthRange(inNear, inFar);
  }
  void DrawFullScreenQuad(const float (&inColor)[3], float inOpacity, float inDepth, uint32_t) override {
    if (MakeCurrent()) mEffects.DrawScreenQuad(inColor, inOpacity, inDepth);
  }
  // Depth testing is switched on for every mode, with equal depths passing. The mode decides just
  // the writes: kgeDepthTestAndWrite stores depths, and any other value tests without storing.
  void SetDepthMode(uint32_t inMode, uint32_t inScreen) override {
    GERasterizer::SetDepthMode(inMode, inScreen);
    if (!MakeCurrent()) return;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(inMode == kgeDepthTestAndWrite ? GL_TRUE : GL_FALSE);
  }
  // Picks the terrain part's drawing by technique id. An id that matches none of the branches is
  // recorded by the base and draws nothing on the device.
  void DrawEngineTechnique(uint32_t inID, uint32_t inLevel, const GETerrainParameters& inParameters,
                           uint32_t inScreen) override {
    GERasterizer::DrawEngineTechnique(inID, inLevel, inParameters, inScreen);
    if (!MakeCurrent()) return;
    // The sight of the fog of war is in the other techniques' own colours.
    const UMMatrix& theCamera = mEffects.GetViewProjection();
    if (inID == kgeTerrainTechnique) {
      GETexture* const theGround = inParameters.GetGroundTexture();
      // A missing ground picture is passed on as name 0, which the terrain part takes as a request
      // for plain palette colours.
      mTerrain.DrawTerrain(inParameters, theCamera, theGround != nullptr ? mEffects.GetTextureName(theGround) : 0);
    }
    if (inID == kgeWaterTechnique) mTerrain.DrawWater(inParameters, theCamera);
    if (inID == kgeSkyTechnique) mTerrain.DrawSky(inParameters, theCamera);
    if (inID == kgeShoreWaveTechnique) mTerrain.DrawShoreWaves(inParameters, theCamera);
    const std::vector<GETexture*>& theCaustics = inParameters.GetCausticTextures();
    // The index is checked against the list, so an empty list or an index past its end skips the
    // caustics instead of reading outside the vector.
    if (inID == kgeWaterCausticTechnique && inParameters.mCausticIndex < theCaustics.size()) {
      const uint32_t thePicture = mEffects.GetTextureName(theCaustics[inParameters.mCausticIndex]);
      mTerrain.DrawCaustics(inParameters, theCamera, thePicture);
    }
  }
  void DrawWaterStencil(uint32_t inValue, const GETerrainParameters& inParameters, uint32_t inScreen) override {
    GERasterizer::DrawWaterStencil(inValue, inParameters, inScreen);
    if (!MakeCurrent()) return;
    mTerrain.DrawWaterStencil(inParameters, mEffects.GetViewProjection(), inValue);
    // The terrain part leaves the stencil test on with its own function and operation. Applying
    // the base's kept state again stops those settings from leaking into the next draw.
    mEffects.SetStencil(GetStencil());
  }
  void DrawBitmap(const GEBitmap& inBitmap, uint32_t inScreen) override {
    GERasterizer::DrawBitmap(inBitmap, inScreen);
    if (inBitmap.GetTexture() == nullptr || !MakeCurrent()) return;
    const uint32_t theTexture = mEffects.GetTextureName(inBitmap.GetTexture());
    if (theTexture == 0) return;
    // The two arrays are laid out differently: the rectangle is left, top, width and height, while
    // the source is two opposite corners in texture coordinates.
    const float theRectangle[4] = {inBitmap.mLeft, inBitmap.mTop, inBitmap.mWidth, inBitmap.mHeight};
    const float theSource[4] = {inBitmap.mU0, inBitmap.mV0, inBitmap.mU1, inBitmap.mV1};
    GEOpenGLInterfacePainter()->DrawPicture(theTexture, theRectangle, theSource);
  }
  void DrawSelectionBoxes(const GEEffectVertex* inCorners, uint32_t inBoxes, uint32_t inScreen) override {
    GERasterizer::DrawSelectionBoxes(inCorners, inBoxes, inScreen);
    if (MakeCurrent()) mEffects.DrawBoxes(inCorners, inBoxes);
  }
  void DrawMarkerBoxes(const GEEffectVertex* inCorners, uint32_t inBoxes, uint32_t inScreen) override {
    GERasterizer::DrawMarkerBoxes(inCorners, inBoxes, inScreen);
    if (MakeCurrent()) mEffects.DrawBoxes(inCorners, inBoxes);
  }
  void DrawGroundArea(const GEEffectVertex* inVertices, uint32_t inTriangles, uint32_t inScreen) override {
    GERasterizer::DrawGroundArea(inVertices, inTriangles, inScreen);
    // The base counts triangles but the effect part counts vertices, hence the factor of three: 4
    // triangles are passed on as 12 vertices.
    if (MakeCurrent()) mEffects.DrawTriangles(inVertices, inTriangles * 3);
  }

  /// The window now drawn on (made by the screen), or null.
  void SetWindow(GESDLWindow* inWindow);
  // Drops the pointer to a window that is about to be destroyed; called from the window's
  // destructor.
  void ForgetWindow(GESDLWindow* inWindow);

 private:
  /// Makes the context on the calling thread the first time; true when the
  /// calling thread has it current and there is a window.
  bool MakeCurrent();
  void ReleaseContext();

  // Held while the window pointer is replaced or cleared, and while the context is made, made
  // current or deleted. MakeCurrent and ReleaseContext take it themselves, so neither may be
  // called with it already held: the mutex is not recursive.
  std::mutex mWindowLock;
  GESDLWindow* mWindow = nullptr;
  SDL_GLContext mContext = nullptr;
  // The thread that created mContext. It means something only while mContext is not null, and is
  // overwritten when the next context is made.
  std::thread::id mContextThread;
  /// The scene-pass states a unit program reads now.
  GEModelShading MakeShading() const;

  // These three parts use GL objects that belong to mContext. ReleaseContext tells each of them to
  // forget, since names from a deleted context mean nothing in a new one.
  GEOpenGLEffects mEffects;
  GEOpenGLTerrain mTerrain;
  GEOpenGLModels mModels;
  // Points straight down the z axis until SetEffectLight gives another direction.
  UMVector3 mLight{0.0f, 0.0f, -1.0f};
};

class GEOpenGLScreen : public GEScreen {
 public:
  GEOpenGLScreen(GEOpenGLRasterizer& inOwner, std::vector<GEDisplayMode> inModes)
      : GEScreen("OpenGL Screen", std::move(inModes), true, false, 0, GEDeviceCapabilities{true, 3, 3, 3, 3, 0}),
        mOwner(inOwner) {}
  // Makes the desktop window and registers it with the rasterizer, but makes no context: that
  // waits for the first MakeCurrent, so the context belongs to the drawing thread and not to this
  // one. On failure outWindow stays null. SDL centres the window, while inLeft and inTop are kept
  // in the window object.
  ESResult CreateWindow(const std::string& inTitle, const std::string& inClassName, int32_t inLeft, int32_t inTop,
                        uint32_t inWidth, uint32_t inHeight, bool inWindowed, GEWindow*& outWindow) override {
    outWindow = nullptr;
    if (GEGetHeadlessFaults().mFailWindow) return keseFailed;
    SetContextAttributes();
    Uint32 theFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    // The desktop kind of full screen keeps the display's current mode and stretches the window
    // over it, so no mode switch takes place. The drawable can then differ from inWidth by
    // inHeight.
    if (!inWindowed) theFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* theWindow = SDL_CreateWindow(inTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                             static_cast<int>(inWidth), static_cast<int>(inHeight), theFlags);
    if (theWindow == nullptr) {
      ESDebugOut("GEOpenGLScreen: no window: %s\n", SDL_GetError());
      return keseFailed;
    }
    auto* theOurs = new GESDLWindow(theWindow, inTitle, inClassName, inLeft, inTop, inWidth, inHeight, inWindowed);
    // The rasterizer keeps a plain pointer and does not delete the window. The object goes to the
    // caller through outWindow, and its destructor unregisters it.
    mOwner.SetWindow(theOurs);
    outWindow = theOurs;
    return keseOK;
  }
  void GetRectangle(int32_t& outLeft, int32_t& outTop, uint32_t& outWidth, uint32_t& outHeight) const override {
    // Starts from a usable size, so the rectangle is not left unset if SDL cannot report the first
    // display.
    SDL_Rect theBounds{0, 0, 1024, 768};
    SDL_GetDisplayBounds(0, &theBounds);
    outLeft = theBounds.x;
    outTop = theBounds.y;
    outWidth = static_cast<uint32_t>(theBounds.w);
    outHeight = static_cast<uint32_t>(theBounds.h);
  }

 private:
  GEOpenGLRasterizer& mOwner;
};

// Lets a window's destructor reach the rasterizer. The constructor sets it, so the latest one
// built is the one told, and GEOpenGLStop clears it.
GEOpenGLRasterizer* sRasterizer = nullptr;

GESDLWindow::~GESDLWindow() {
  // Must come before SDL_DestroyWindow. ForgetWindow waits for the lock, so a MakeCurrent already
  // running finishes with a live window, and a later one finds null and refuses.
  if (sRasterizer != nullptr) sRasterizer->ForgetWindow(this);
  SDL_DestroyWindow(mWindow);
}

GEOpenGLRasterizer::GEOpenGLRasterizer() : GERasterizer("OpenGL") {
  mScreens.push_back(new GEOpenGLScreen(*this, GEMakeStandardModes()));
  sRasterizer = this;
}

void GEOpenGLRasterizer::SetWindow(GESDLWindow* inWindow) {
  std::lock_guard theGuard(mWindowLock);
  mWindow = inWindow;
}

void GEOpenGLRasterizer::ForgetWindow(GESDLWindow* inWindow) {
  std::lock_guard theGuard(mWindowLock);
  // The comparison protects a newer window: if another was registered since, destroying the old
  // one must not clear the new pointer.
  if (mWindow == inWindow) mWindow = nullptr;
}

// The gate in front of GL work. The first call with a window creates the context and ties it to
// the calling thread; later calls bind it to whichever window is registered now. It gives false
// without a window, when creation fails, or on a different thread. A failed creation leaves
// mContext null, so the next call tries again and logs again.
bool GEOpenGLRasterizer::MakeCurrent() {
  std::lock_guard theGuard(mWindowLock);
  if (mWindow == nullptr) return false;
  if (mContext == nullptr) {
    SetContextAttributes();
    mContext = SDL_GL_CreateContext(mWindow->GetSDLWindow());
    if (mContext == nullptr) {
      ESDebugOut("GEOpenGLRasterizer: no context: %s\n", SDL_GetError());
      return false;
    }
    mContextThread = std::this_thread::get_id();
    // Interval 0 makes Present return without waiting for the display's refresh, so any frame
    // pacing has to come from elsewhere.
    SDL_GL_SetSwapInterval(0);
  }
  // The thread is compared first, because a GL context can be current on one thread at a time and
  // must not be pulled away from its owner.
  return mContextThread == std::this_thread::get_id() &&
         SDL_GL_MakeCurrent(mWindow->GetSDLWindow(), mContext) == 0;
}

// May run twice, as it does when Shutdown is followed by the destructor: the second time mContext
// is null and the parts just forget again. The window pointer is kept, so a later MakeCurrent can
// build a fresh context.
void GEOpenGLRasterizer::ReleaseContext() {
  std::lock_guard theGuard(mWindowLock);
  if (mContext != nullptr) SDL_GL_DeleteContext(mContext);
  mContext = nullptr;
  mEffects.Forget();
  mTerrain.Forget();
  mModels.Forget();
}

// Stored in two places: mLight goes to models with a vertex program through MakeShading, and the
// effect part gets its own copy.
void GEOpenGLRasterizer::SetEffectLight(const UMVector3& inDirection, uint32_t) {
  mLight = inDirection;
  mEffects.SetLight(inDirection);
}

// Gathers the base's current state into one value for each model drawn, so a change made between
// two draws shows in the second.
GEModelShading GEOpenGLRasterizer::MakeShading() const {
  GEModelShading theShading;
  const uint32_t theShader = GetVertexShader();
  // The named programs that look different from a lit unit, by handle.
  const char* theName = "";
  for (const char* theNamed : {"Cloaked Model", "Cloaked Smoothed Model", "Burning Model", "Burning Smoothed Model",
                               "Burning Tree"}) {
    // Programs are recognised by handle, as the base knows the current one only by that. Handle 0
    // stands for no program and is kept from matching a failed lookup. If none of the names match,
    // the handle alone is left to guide GEChooseModelProgram.
    if (theShader != 0 && FindVertexShader(theNamed) == theShader) theName = theNamed;
  }
  theShading.mProgram = GEChooseModelProgram(theShader, theName);
  theShading.mLight = mLight;
  theShading.mLighting = mLighting;
  std::copy(mAmbient, mAmbient + 4, theShading.mAmbient);
  theShading.mBrightness = mBrightnessFactor;
  theShading.mIntensity = mIntensity;
  theShading.mVisibility = mVisibilityAlpha;
  theShading.mDrawParameter = GetDrawParameter();
  theShading.mColorConstantOn = mColorConstantOn;
  std::copy(mColorConstant, mColorConstant + 3, theShading.mColorConstant);
  theShading.mFog = mFog;
  theShading.mEye = GetShaderConstant(26);
  // Eight constants starting at 60 are copied down to index 0, so constant 63 ends up in
  // mConstants[3].
  for (uint32_t i = 0; i < 8; ++i) theShading.mConstants[i] = GetShaderConstant(60 + i);
  return theShading;
}

void GEOpenGLRasterizer::DrawShadowFill(const float (&inColor)[3], float inStrength, uint32_t inScreen) {
  GERasterizer::DrawShadowFill(inColor, inStrength, inScreen);
  if (!MakeCurrent()) return;
  // Where the low stencil bits counted a volume, the picture is multiplied
  // by the shadow colour at the shadow's strength; the count is cleared so
  // that each pixel darkens once.
  const float theStrength = std::clamp(inStrength, 0.0f, 1.0f);
  // Blends between white, which leaves the picture alone, and the shadow colour. A channel of 0.4
  // at strength 0.5 gives 1 + (0.4 - 1) * 0.5 = 0.7, so the pixel keeps 70 percent of that
  // channel. At strength 0 each factor is 1 and nothing darkens.
  const float theFactor[3] = {1.0f + (inColor[0] - 1.0f) * theStrength, 1.0f + (inColor[1] - 1.0f) * theStrength,
                              1.0f + (inColor[2] - 1.0f) * theStrength};
  mEffects.SetStencil(GEStencilState{true, 0, 0x7F, 0x7F, kgeCompareNotEqual, kgeStencilKeep, kgeStencilKeep,
                                     kgeStencilZero});
  // The effect part is not asked whether blending is on; GL is, so that it can be left as it was
  // found after the quad.
  GLboolean theBlending = GL_FALSE;
  glGetBooleanv(GL_BLEND, &theBlending);
  glEnable(GL_BLEND);
  // Source times zero plus destination times source colour: the quad adds nothing of its own and
  // scales what is already there.
  glBlendFunc(GL_ZERO, GL_SRC_COLOR);
  mEffects.DrawScreenQuad(theFactor, 1.0f, 0.0f);
  // The multiply factors went to GL directly, so the pair the base remembers is applied again
  // before other drawing relies on it.
  mEffects.SetBlendFactors(mBlendSource, mBlendDestination);
  if (!theBlending) glDisable(GL_BLEND);
  mEffects.SetStencil(GetStencil());
}

// Looks at the window and not at the context, so it answers on any thread and creates nothing.
int32_t GEOpenGLRasterizer::TestDevice(uint32_t) {
  std::lock_guard theGuard(mWindowLock);
  if (mWindow == nullptr) return kgeDeviceLost;
  // A minimised window has no picture to draw on.
  return (SDL_GetWindowFlags(mWindow->GetSDLWindow()) & SDL_WINDOW_MINIMIZED) != 0 ? kgeDeviceLost : kgeDeviceReady;
}

// The flags are passed to the base alone. On the device just the colour plane is cleared; depth
// and stencil have ClearDepthStencil and BeginScene.
void GEOpenGLRasterizer::ClearToColour(float inRed, float inGreen, float inBlue, uint32_t inFlags,
                                       uint32_t inScreen) {
  GERasterizer::ClearToColour(inRed, inGreen, inBlue, inFlags, inScreen);
  if (!MakeCurrent()) return;
  glClearColor(inRed, inGreen, inBlue, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

void GEOpenGLRasterizer::ClearDepthStencil(float inDepth, uint32_t inStencil, uint32_t) {
  if (!MakeCurrent()) return;
  glClearDepth(inDepth);
  glClearStencil(static_cast<GLint>(inStencil));
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Returns 0 when the scene can be drawn and 1 when no context is usable. The viewport is set from
// the drawable size each time, which is how a resized window takes effect.
int32_t GEOpenGLRasterizer::BeginScene(uint32_t) {
  if (!MakeCurrent()) return 1;
  int theWidth = 0, theHeight = 0;
  SDL_GL_GetDrawableSize(mWindow->GetSDLWindow(), &theWidth, &theHeight);
  glViewport(0, 0, theWidth, theHeight);
  // Each scene starts with empty depth and stencil planes: the terrain and
  // models test against this frame's depths only.
  glDepthMask(GL_TRUE);
  // glClear obeys the write masks. A pass that ended with depth or stencil writes restricted would
  // otherwise leave last frame's values standing, so both masks are opened first.
  glStencilMask(0xFF);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  return 0;
}

// Without a usable context the base's Present is skipped as well, not just the swap.
void GEOpenGLRasterizer::Present(uint32_t inScreen) {
  if (!MakeCurrent()) return;
  SDL_GL_SwapWindow(mWindow->GetSDLWindow());
  GERasterizer::Present(inScreen);
}

// Copies the back buffer, so it has to run after drawing and before Present: once the buffers are
// swapped, the back buffer's contents are undefined. outPicture is replaced only after the pixels
// were read without a GL error; the failure returns leave it as it was.
ESResult GEOpenGLRasterizer::ReadScreen(uint32_t, GESurface& outPicture) {
  if (!MakeCurrent()) return keseNotInitialized;
  int theWidth = 0, theHeight = 0;
  SDL_GL_GetDrawableSize(mWindow->GetSDLWindow(), &theWidth, &theHeight);
  if (theWidth <= 0 || theHeight <= 0) return keseFailed;
  // The width is widened to size_t first, so the whole product is computed in that type and not in
  // int.
  std::vector<unsigned char> theRows(static_cast<size_t>(theWidth) * theHeight * 4);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, theWidth, theHeight, GL_RGBA, GL_UNSIGNED_BYTE, theRows.data());
  if (glGetError() != GL_NO_ERROR) return keseFailed;
  outPicture = GESurface(static_cast<uint32_t>(theWidth), static_cast<uint32_t>(theHeight));
  GESurface::Pixel* thePixels = outPicture.GetPixels();
  // GL's rows start at the bottom; the picture's at the top.
  for (int y = 0; y < theHeight; ++y) {
    // Flips the rows: in a picture 3 rows high, y = 0 takes GL's row 2 and y = 2 takes row 0.
    const unsigned char* theRow = &theRows[static_cast<size_t>(theHeight - 1 - y) * theWidth * 4];
    for (int x = 0; x < theWidth; ++x) {
      // Alpha is set to 255 whatever the buffer holds, because blending can leave any value there
      // and the picture should be opaque.
      thePixels[static_cast<size_t>(y) * theWidth + x] =
          GESurface::Pixel{theRow[x * 4], theRow[x * 4 + 1], theRow[x * 4 + 2], 255};
    }
  }
  return keseOK;
}

}  // namespace

// Proves that a 3.3 core context can be made before promising it, using a hidden window of one
// pixel that is thrown away. Each failing path after SDL_InitSubSystem calls SDL_QuitSubSystem, as
// SDL counts the two against each other.
bool GEOpenGLStart() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // SDL falls back to drivers with no screen a person sees (offscreen,
  // dummy): without a real display the headless back-end serves instead.
  const char* theDriver = SDL_GetCurrentVideoDriver();
  if (theDriver == nullptr || std::strcmp(theDriver, "offscreen") == 0 || std::strcmp(theDriver, "dummy") == 0 ||
      std::strcmp(theDriver, "evdev") == 0) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SetContextAttributes();
  SDL_Window* theProbe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext theContext = theProbe != nullptr ? SDL_GL_CreateContext(theProbe) : nullptr;
  const bool theWorks = theContext != nullptr;
  if (!theWorks) ESDebugOut("GEOpenGLStart: no OpenGL 3.3 core context: %s\n", SDL_GetError());
  if (theContext != nullptr) {
    // The context is detached from this thread before it is deleted, and the window goes last,
    // since the context was made on it.
    SDL_GL_MakeCurrent(theProbe, nullptr);
    SDL_GL_DeleteContext(theContext);
  }
  if (theProbe != nullptr) SDL_DestroyWindow(theProbe);
  if (!theWorks) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  sVideoStarted = true;
  // Pointer and interface painter are installed only after the probe succeeded, so a failed start
  // leaves the rasterizer's settings untouched.
  GERasterizer::SetPointerDevice(GEOpenGLPointerDevice());
  GERasterizer::SetInterfacePainter(GEOpenGLInterfacePainter());
  return true;
}

void GEOpenGLStop() {
  if (!sVideoStarted) return;
  // The pointers that lead to this back-end are cleared before SDL's video goes down, so that the
  // engine does not reach it through them afterwards.
  sRasterizer = nullptr;
  GERasterizer::SetPointerDevice(nullptr);
  GERasterizer::SetInterfacePainter(nullptr);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  sVideoStarted = false;
}

GERasterizer* GECreateOpenGLRasterizer() { return new GEOpenGLRasterizer(); }

// Returns at most one window event per call. Pushed events come first, in the order they were
// pushed, and work even when video was not started. After that SDL's queue is read until a window
// event turns up or it runs dry, and input met on the way is queued. Callers repeat it until they
// get kgeWindowEventNone.
GEWindowEvent GEPollWindowEvent() {
  {
    std::lock_guard theGuard(sEventLock);
    if (!sPushedEvents.empty()) {
      const GEWindowEvent theEvent = sPushedEvents.front();
      sPushedEvents.pop_front();
      return theEvent;
    }
  }
  if (!sVideoStarted) return kgeWindowEventNone;
  SDL_Event theEvent;
  while (SDL_PollEvent(&theEvent) != 0) {
    switch (theEvent.type) {
      case SDL_QUIT:
        return kgeWindowEventClose;
      case SDL_WINDOWEVENT:
        if (theEvent.window.event == SDL_WINDOWEVENT_CLOSE) return kgeWindowEventClose;
        if (theEvent.window.event == SDL_WINDOWEVENT_FOCUS_LOST) return kgeWindowEventFocusLost;
        if (theEvent.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) return kgeWindowEventFocusGained;
        if (theEvent.window.event == SDL_WINDOWEVENT_MINIMIZED) return kgeWindowEventMinimized;
        if (theEvent.window.event == SDL_WINDOWEVENT_RESTORED) return kgeWindowEventRestored;
        // Window events with no engine meaning, such as a move, do not end the loop; just the
        // window's id is noted.
        GEOpenGLNoteWindow(theEvent.window.windowID);
        break;
      case SDL_KEYDOWN:
        // The first press is taken as the screenshot key and is not queued as input. Repeats sent
        // while the key is held do not ask for more pictures.
        if (theEvent.key.keysym.sym == SDLK_PRINTSCREEN && theEvent.key.repeat == 0) {
          return kgeWindowEventScreenshotKey;
        }
        GEOpenGLQueueInput(theEvent);
        break;
      default:
        GEOpenGLQueueInput(theEvent);
        break;
    }
  }
  return kgeWindowEventNone;
}

void GEPushWindowEvent(GEWindowEvent inEvent) {
  std::lock_guard theGuard(sEventLock);
  sPushedEvents.push_back(inEvent);
}
