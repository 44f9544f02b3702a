// The renderer and its screens, as the game asks them for modes, memory and
// capabilities and sets a display mode. Back-ends derive from these; the
// headless one (GEInitialize.cpp) draws nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/ge/GEDisplayMode.h"
#include "engine/ge/GEPointerDevice.h"
#include "engine/ge/GEEffectStates.h"
#include "engine/ge/GETypes.h"
#include "engine/ge/GERenderStates.h"

class FSFileSpec;
class GEBitmap;
class FSPath;
class GESurface;
class GEModel;
class GEVertexBuffer;
struct GEEffectVertex;
class GETexture;
class GETerrainParameters;
class GETransformation;
class GEViewport;
class GEWindow;

/// What the device test answers.
inline constexpr int32_t kgeDeviceReady = 0;
inline constexpr int32_t kgeDeviceLost = 7;
/// What a device reset answers when the device can draw again (0 or this).
inline constexpr int32_t kgeDeviceRestored = 2;
/// Picture formats a screen is saved in.
inline constexpr uint32_t kgeScreenBMP = 1;
inline constexpr uint32_t kgeScreenJPEG = 2;

/// What a screen's device reports of itself.
struct GEDeviceCapabilities {
  bool mHardwareProcessing = false;  ///< vertex processing on the device
  uint32_t mVertexVersionMajor = 0;  ///< first version pair (a1, a2)
  uint32_t mVertexVersionMinor = 0;
  uint32_t mPixelVersionMajor = 0;   ///< second version pair (b1, b2)
  uint32_t mPixelVersionMinor = 0;
  uint32_t mDeviceIdentifier = 0;
};

class GEScreen {
 public:
  GEScreen(std::string inName, std::vector<GEDisplayMode> inModes, bool inSupports32Bit,
           bool inVideoMemoryKnown, uint32_t inVideoMemory, GEDeviceCapabilities inCapabilities)
      : mName(std::move(inName)), mModes(std::move(inModes)), mSupports32Bit(inSupports32Bit),
        mVideoMemoryKnown(inVideoMemoryKnown), mVideoMemory(inVideoMemory), mCapabilities(inCapabilities) {}
  virtual ~GEScreen() = default;

  const std::string& GetName() const { return mName; }
  uint32_t GetModeCount() const { return static_cast<uint32_t>(mModes.size()); }
  /// The inIndex-th mode; an index past the list is keseOutOfRange.
  ESResult GetMode(uint32_t inIndex, GEDisplayMode& outMode) const;
  const std::vector<GEDisplayMode>& GetModes() const { return mModes; }
  bool GetSupports32Bit() const { return mSupports32Bit; }
  /// keseOK with the device's memory in bytes, keseUnsupported when the
  /// device cannot tell.
  ESResult GetVideoMemory(uint32_t& outBytes) const;
  const GEDeviceCapabilities& GetCapabilities() const { return mCapabilities; }

  /// The mode now shown (the desktop's until a mode is set).
  const GEDisplayMode& GetCurrentMode() const { return mCurrentMode; }
  virtual ESResult SetDisplayMode(const GEDisplayMode& inMode, bool inWindowed);
  virtual void RestoreDisplayMode() { mCurrentMode = GEDisplayMode{}; }
  /// Makes a window on this screen (the caller owns it).
  virtual ESResult CreateWindow(const std::string& inTitle, const std::string& inClassName, int32_t inLeft,
                                int32_t inTop, uint32_t inWidth, uint32_t inHeight, bool inWindowed,
                                GEWindow*& outWindow);
  /// The screen's whole rectangle (origin and size).
  virtual void GetRectangle(int32_t& outLeft, int32_t& outTop, uint32_t& outWidth, uint32_t& outHeight) const;

 private:
  std::string mName;
  std::vector<GEDisplayMode> mModes;
  bool mSupports32Bit;
  bool mVideoMemoryKnown;
  uint32_t mVideoMemory;
  GEDeviceCapabilities mCapabilities;
  GEDisplayMode mCurrentMode;
};

/// What the game hands the rasterizer when it sets a display mode.
struct GEVideoModeRequest {
  bool mWindowed = true;
  bool mLockableBackBuffer = false;
  int32_t mBrightnessValue = 0;
  bool mBitDepthSupported = true;
  GEDisplayMode mMode;
  bool mWaitForVerticalBlank = false;
  uint32_t mFlags = 0x12;  ///< bit 0 set for depths other than 16
};

class GERasterizer {
 public:
  explicit GERasterizer(std::string inName) : mName(std::move(inName)) {}
  virtual ~GERasterizer();

  const std::string& GetName() const { return mName; }
  virtual ESResult Initialize();
  virtual void Shutdown();
  bool GetIsActive() const { return mActive; }

  uint32_t GetScreenCount() const { return static_cast<uint32_t>(mScreens.size()); }
  /// The inIndex-th screen, or null.
  GEScreen* GetScreen(uint32_t inIndex) const;
  ESResult SelectScreen(uint32_t inIndex);
  uint32_t GetSelectedScreenIndex() const { return mSelectedScreen; }
  GEScreen* GetSelectedScreen() const { return GetScreen(mSelectedScreen); }

  /// The search path textures and shaders are read through (a reference is
  /// held; null lets the previous one go).
  void SetDataPath(FSPath* inPath);
  FSPath* GetDataPath() const { return mDataPath; }
  void SetFlags(bool inFirst, bool inSecond) { mFlagA = inFirst; mFlagB = inSecond; }
  ESResult SetVideoMode(GEWindow* inWindow, const GEVideoModeRequest& inRequest);
  const GEVideoModeRequest& GetLastVideoMode() const { return mLastVideoMode; }
  void SetGraphicsQuality(int32_t inQuality) { mGraphicsQuality = inQuality; }
  int32_t GetGraphicsQuality() const { return mGraphicsQuality; }
  void SetBrightness(float inFirst, float inSecond) { mBrightness[0] = inFirst; mBrightness[1] = inSecond; }
  void ResetBrightness() { SetBrightness(1.0f, 1.0f); }
  /// The two display adjustments last set (0 the first, 1 the second).
  float GetBrightness(uint32_t inWhich) const { return mBrightness[inWhich < 2 ? inWhich : 1]; }
  /// The interface's scale factor the game keeps with the rasterizer.
  void SetScale(float inScale) { mScale = inScale; }
  float GetScale() const { return mScale; }
  void SetViewport(int32_t inLeft, int32_t inTop, int32_t inRight, int32_t inBottom);
  void GetViewport(int32_t (&outRect)[4]) const;

  // ---- Drawing a frame on a screen. The graphics thread alone calls these
  // (the device test and the reset also come from the interface's device
  // watch); a real back-end's context is current on the calling thread.
  /// kgeDeviceReady when the device can draw now; kgeDeviceLost otherwise.
  virtual int32_t TestDevice(uint32_t inScreen);
  /// Tries to restore a lost device: 0 or kgeDeviceRestored when it can draw.
  virtual int32_t ResetDevice(uint32_t inScreen);
  /// The texture later draws use (null for none).
  virtual void SetTexture(GETexture* inTexture, uint32_t inScreen);
  /// The per-draw value the unit techniques set (0 at the start of a frame).
  virtual void SetDrawParameter(float inValue, uint32_t inScreen);
  float GetDrawParameter() const { return mDrawParameter; }
  /// Clears the picture to a colour (channels 0..1); inFlags is the back-end's.
  virtual void ClearToColour(float inRed, float inGreen, float inBlue, uint32_t inFlags, uint32_t inScreen);
  /// Clears the depth and stencil planes.
  virtual void ClearDepthStencil(float inDepth, uint32_t inStencil, uint32_t inScreen);
  /// Keeps the pointer inside a window rectangle (pixels, edges inclusive);
  /// a rectangle of the whole window frees it. The window back-end applies it.
  virtual void SetCursorArea(const GERectangle& inArea);
  GERectangle GetCursorArea() const;
  /// Clears a rectangle of the picture to black (the bars of a letter-box
  /// view); counted, so that the headless picture can be asked.
  virtual void ClearRectangle(const GERectangle& inArea, uint32_t inScreen);
  uint32_t GetClearedRectangleCount() const { return mClearedRectangles.load(); }
  /// 0 when the scene began (or ended).
  virtual int32_t BeginScene(uint32_t inScreen);
  virtual int32_t EndScene(uint32_t inScreen);
  /// Shows the finished picture (a buffer swap) and counts the frame.
  virtual void Present(uint32_t inScreen);
  /// Applies the graphics quality level (0..100).
  virtual void SetQualityLevel(uint32_t inLevel, uint32_t inScreen);
  uint32_t GetQualityLevel() const { return mQualityLevel; }
  /// Three settings handed on unchanged by the graphics thread; a back-end
  /// keeps the last value of each (inWhich 0..2).
  virtual void PassThrough(uint32_t inWhich, uintptr_t inValue, uint32_t inScreen);
  uintptr_t GetPassThrough(uint32_t inWhich) const { return inWhich < 3 ? mPassThrough[inWhich] : 0; }
  /// The yes/no state query: true while the screen's picture is owned by the
  /// device alone (full screen), so the forms need not be redrawn.
  virtual bool QueryState(uint32_t inScreen);
  /// The picture now on the screen, rows from the top.
  virtual ESResult ReadScreen(uint32_t inScreen, GESurface& outPicture);
  /// Writes the screen's picture into inFile as kgeScreenBMP or kgeScreenJPEG.
  ESResult SaveScreen(uint32_t inScreen, FSFileSpec& inFile, uint32_t inFormat);
  /// Frames presented since the rasterizer was made.
  uint64_t GetFrameCount() const { return mFrameCount.load(); }

  // ---- The mouse pointer (interface thread) and the interface's flat
  // drawing (graphics thread). The state is kept here; a back-end with a
  // desktop pointer or a picture applies it through its device.
  /// Registers pointer inID from an RGBA picture (rows from the top), scaled
  /// by inScale (at least one pixel); hot spot in the unscaled picture.
  ESResult RegisterMousePointer(uint32_t inID, const GESurface& inPicture, int32_t inHotX, int32_t inHotY,
                                float inScale);
  /// Shows registered pointer inID; keseNotFound for an unknown one.
  ESResult SetMousePointer(uint32_t inID);
  void ShowMousePointer(bool inShow);
  /// Moves the pointer to (inRelativeX, inRelativeY), fractions of the window.
  void PlaceMousePointer(float inRelativeX, float inRelativeY);
  /// Once per pass of the interface loop.
  void UpdateMousePointer();
  /// Movement lock: the pointer stays put and only relative motion arrives.
  void SetMouseLock(bool inLocked);
  /// Pointer area: keeps the pointer inside the window (inConfined) or frees it.
  void SetPointerArea(bool inConfined);
  /// Places the pointer at the window's centre.
  void CentreMousePointer() { PlaceMousePointer(0.5f, 0.5f); }
  GEPointerState GetPointerState() const;
  virtual void FillRectangle(float inLeft, float inTop, float inWidth, float inHeight, const float (&inColour)[4]);
  virtual void DrawText(const std::string& inText, const std::string& inFace, uint32_t inPixelHeight, float inLeft,
                        float inTop, const float (&inColour)[4]);
  /// A texture piece flat on the window, blended by its alpha (banners).
  virtual void DrawBitmap(const GEBitmap& inBitmap, uint32_t inScreen);
  /// The devices of the running back-end (null: none, the headless case).
  static void SetPointerDevice(GEPointerDevice* inDevice);
  static void SetInterfacePainter(GEInterfacePainter* inPainter);
  /// Flat drawing calls so far (rectangles, texts).
  uint64_t GetInterfaceDrawCount() const { return mInterfaceDrawCount.load(); }

  // ---- Effect drawing: dynamic vertex buffers by slot, the effect states
  // and blending, and models drawn as effects. The base keeps the values
  // set (what the headless back-end shows); a device back-end also draws.
  /// A buffer of inVertices vertices for slot inSlot, owned by the caller
  /// (it may outlive the rasterizer); null when the device cannot make one.
  virtual GEVertexBuffer* CreateVertexBuffer(uint32_t inVertices, uint32_t inSlot, uint32_t inFlag);
  virtual void SetEffectState(GEEffectState inState, float inValue, uint32_t inScreen);
  virtual void SetEffectFlushState(GEEffectFlushState inState, uint32_t inValue, uint32_t inScreen);
  virtual void SetBlendFactors(uint32_t inSource, uint32_t inDestination, uint32_t inScreen);
  /// Whether the screen can blend as capability inWhich asks.
  virtual bool HasCapability(uint32_t inWhich, uint32_t inScreen);
  /// The camera of effect drawing: world to view and view to clip space
  /// (column vectors), and the light direction of lit effects.
  virtual void SetEffectCamera(const UMMatrix& inWorldToView, const UMMatrix& inProjection, uint32_t inScreen);
  virtual void SetEffectLight(const UMVector3& inDirection, uint32_t inScreen);
  /// Draws inPrimitives triangles of the buffer from inFirstVertex with the
  /// texture (null: white): 0, or 1 when the range lies outside the buffer.
  virtual int32_t DrawVertexBuffer(GEVertexBuffer* inBuffer, uint32_t inFirstVertex, uint32_t inPrimitives,
                                   GETexture* inTexture, uint32_t inScreen);
  /// Draws a model placed by inTransformation (column vectors) with render
  /// mode inMode (2 normal, 3 the alternate): 0 when drawn.
  virtual int32_t DrawModel(GEModel& inModel, const UMMatrix& inTransformation, const GEModelDrawState& inState,
                            uint32_t inMode, uint32_t inScreen);
  /// How large inModel shows on screen through inViewport, in pixels: the
  /// larger side of the rectangle around its bounds' corners, scaled by
  /// inScale and placed by inPlacement. 0 when any corner lies behind the eye.
  float GetPixelSize(const GEModel& inModel, const GETransformation& inPlacement, float inScale,
                     const GEViewport& inViewport) const;
  /// Registers a named shader of inKind and returns its handle (1, 2, ...);
  /// a name registered before keeps its first handle. The programs behind
  /// the names come with the drawing layers.
  uint32_t RegisterVertexShader(const std::string& inName, uint32_t inKind);
  uint32_t RegisterPixelShader(const std::string& inName, uint32_t inKind);
  /// The handle of a registered name, 0 when none.
  uint32_t FindVertexShader(const std::string& inName) const;
  uint32_t FindPixelShader(const std::string& inName) const;
  /// Frames presented per second over the last whole second measured;
  /// kgeAssumedFramesPerSecond until a second has been measured.
  virtual float GetFramesPerSecond(uint32_t inScreen) const;
  float GetEffectState(GEEffectState inState) const { return mEffectStates[static_cast<uint32_t>(inState)]; }
  uint32_t GetEffectFlushState(GEEffectFlushState inState) const {
    return mFlushStates[static_cast<uint32_t>(inState)];
  }
  uint32_t GetBlendSource() const { return mBlendSource; }
  uint32_t GetBlendDestination() const { return mBlendDestination; }
  static constexpr float kgeAssumedFramesPerSecond = 40.0f;

  // ---- The scene's model and layer passes (graphics thread). The base
  // keeps every value (what the headless back-end shows and the techniques
  // read back); a device back-end also applies them.
  /// Depth mode kgeDepthTestOnly or kgeDepthTestAndWrite.
  virtual void SetDepthMode(uint32_t inMode, uint32_t inScreen);
  /// The fog-of-war visibility the next models are drawn with (0..1).
  virtual void SetVisibilityAlpha(float inAlpha, uint32_t inScreen);
  /// A named program's handle, a fixed code (GERenderStates.h) or 0 for none.
  virtual void SetVertexShader(uint32_t inShader, uint32_t inScreen);
  virtual void SetPixelShader(uint32_t inShader, uint32_t inScreen);
  /// Sets inCount four-float constants from register inRegister (0..95).
  virtual void SetShaderConstants(uint32_t inRegister, const UMVector4* inValues, uint32_t inCount,
                                  uint32_t inScreen);
  const UMVector4& GetShaderConstant(uint32_t inRegister) const;
  /// The colour constant of the fixed programs and its switch.
  virtual void SetColorConstant(uint32_t inRegister, const float (&inColor)[3], uint32_t inScreen);
  virtual void SetColorConstantSwitch(bool inOn, uint32_t inScreen);
  bool GetColorConstantSwitch() const { return mColorConstantOn; }
  virtual void SetIntensity(float inIntensity, uint32_t inScreen);
  virtual void SetFogAttributes(const GEFogAttributes& inFog, uint32_t inScreen);
  const GEFogAttributes& GetFogAttributes() const { return mFog; }
  virtual void SetSwitchState(bool inOn, uint32_t inScreen);
  /// The state every model pass resets (alpha-test reference; 0 off).
  virtual void SetExtraState(uint32_t inValue, uint32_t inScreen);
  /// Whether the device can draw with the states and texture set now.
  virtual bool ValidateDevice(uint32_t inScreen);
  virtual void SetStencil(const GEStencilState& inStencil, uint32_t inScreen);
  const GEStencilState& GetStencil() const { return mStencil; }
  virtual bool HasStencilBuffer(uint32_t inScreen);
  virtual void SetDepthRange(float inNear, float inFar, uint32_t inScreen);
  virtual void SetLighting(bool inOn, uint32_t inScreen);
  virtual void SetAmbient(const float (&inColor)[3], float inIntensity, uint32_t inScreen);
  /// Multiplies every lit colour (1 plain; the preference's value otherwise).
  virtual void SetBrightnessFactor(float inFactor, uint32_t inScreen);
  float GetBrightnessFactor() const { return mBrightnessFactor; }
  /// A quad over the whole viewport at depth inDepth, blended as set.
  virtual void DrawFullScreenQuad(const float (&inColor)[3], float inOpacity, float inDepth, uint32_t inScreen);
  /// A capped or open shadow volume of inModel extruded along the light.
  virtual void DrawShadowVolume(GEModel& inModel, const UMMatrix& inTransformation, const GEModelDrawState& inState,
                                const GEShadowVolume& inVolume, uint32_t inScreen);
  /// Draws engine technique inID (terrain, fog of war, water, caustics,
  /// shore waves or sky) at its level with the shared parameters.
  virtual void DrawEngineTechnique(uint32_t inID, uint32_t inLevel, const GETerrainParameters& inParameters,
                                   uint32_t inScreen);
  /// Writes inValue into the stencil of the water surface only.
  virtual void DrawWaterStencil(uint32_t inValue, const GETerrainParameters& inParameters, uint32_t inScreen);
  /// Boxes of eight corners each (one owner's units seen through others),
  /// as twelve triangles per box.
  virtual void DrawSelectionBoxes(const GEEffectVertex* inCorners, uint32_t inBoxes, uint32_t inScreen);
  /// Solid boxes of eight corners each in the corners' colours, under the
  /// states set now: what stands for a unit whose model is not loaded.
  virtual void DrawMarkerBoxes(const GEEffectVertex* inCorners, uint32_t inBoxes, uint32_t inScreen);
  /// Triangles of three world-space vertices each in the vertices' colours,
  /// unlit, both faces, under the blending and depth range set now: an area
  /// laid over the ground.
  virtual void DrawGroundArea(const GEEffectVertex* inVertices, uint32_t inTriangles, uint32_t inScreen);
  /// Darkens the pixels the volumes marked.
  virtual void DrawShadowFill(const float (&inColor)[3], float inStrength, uint32_t inScreen);
  uint32_t GetDepthMode() const { return mDepthMode; }
  uint32_t GetVertexShader() const { return mVertexShader; }
  uint32_t GetPixelShader() const { return mPixelShader; }
  float GetVisibilityAlpha() const { return mVisibilityAlpha; }
  /// Public as the techniques read and restore them around a draw.
  float mIntensity = 1.0f;
  bool mSwitchState = false;

 protected:
  /// Counts one presented frame into the measured rate.
  void CountFrameForRate();
  float mEffectStates[static_cast<uint32_t>(GEEffectState::kCount)] = {};
  uint32_t mFlushStates[static_cast<uint32_t>(GEEffectFlushState::kCount)] = {};
  uint32_t mBlendSource = kgeBlendOne;
  uint32_t mBlendDestination = kgeBlendZero;
  // Measured on the drawing thread, read by the simulation for the effects' budget.
  std::atomic<float> mFramesPerSecond{kgeAssumedFramesPerSecond};
  uint64_t mRateStartMicroseconds = 0;
  uint32_t mRateFrames = 0;
  static constexpr uint32_t kShaderRegisters = 96;
  UMVector4 mShaderConstants[kShaderRegisters] = {};
  bool mColorConstantOn = false;
  float mColorConstant[3] = {0.0f, 0.0f, 0.0f};
  GEFogAttributes mFog;
  GEStencilState mStencil;
  uint32_t mDepthMode = kgeDepthTestAndWrite;
  uint32_t mVertexShader = 0;
  uint32_t mPixelShader = 0;
  uint32_t mExtraState = 0;
  float mVisibilityAlpha = 1.0f;
  float mDepthRange[2] = {0.0f, 1.0f};
  bool mLighting = true;
  float mAmbient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float mBrightnessFactor = 1.0f;

 public:
  /// Set when the device must be restored: by the graphics thread's resume
  /// and by the window code on deactivation; the next drawn frame clears it.
  std::atomic<uint8_t> mResetPending{0};
  /// A per-frame value the game's render step sets to 0 (back-end's meaning).
  std::atomic<uint32_t> mFrameValue{0};

 protected:
  /// The last clear colour, 0..255 per channel: the headless picture.
  uint8_t mClearColour[3] = {0, 0, 0};
  std::atomic<uint64_t> mFrameCount{0};
  std::vector<GEScreen*> mScreens;  ///< owned; filled by the back-end's Initialize
  std::atomic<uint64_t> mInterfaceDrawCount{0};
  GERectangle mCursorArea{0, 0, -1, -1};  ///< -1: the whole window; interface thread
  std::atomic<uint32_t> mClearedRectangles{0};

 private:
  std::string mName;
  bool mActive = false;
  uint32_t mSelectedScreen = 0;
  FSPath* mDataPath = nullptr;
  bool mFlagA = false, mFlagB = false;
  GEVideoModeRequest mLastVideoMode;
  int32_t mGraphicsQuality = 0;
  float mBrightness[2] = {1.0f, 1.0f};
  float mScale = 1.0f;
  int32_t mViewport[4] = {0, 0, 0, 0};
  float mDrawParameter = 0.0f;
  uint32_t mQualityLevel = 0;
  uintptr_t mPassThrough[3] = {0, 0, 0};
  mutable std::mutex mShaderLock;
  std::vector<std::pair<std::string, uint32_t>> mVertexShaders;  ///< (name, kind); handle = index + 1
  std::vector<std::pair<std::string, uint32_t>> mPixelShaders;
  mutable std::mutex mPointerLock;
  GEPointerState mPointer;
};
