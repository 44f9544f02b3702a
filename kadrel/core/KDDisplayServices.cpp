// Display services of the core.
#include "kadrel/core/KDDisplayServices.h"

#include <cmath>
#include <cstdio>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESVerify.h"
#include "engine/ge/GEFont.h"
#include "engine/ge/GEInitialize.h"
#include "engine/ge/GEWindow.h"
#include "engine/ui/UIFontTable.h"
#include "engine/win/WINMemoryStatus.h"
#include "engine/win/WINPerformanceCounter.h"
#include "kadrel/core/KDPreferences.h"
#include "rts/graphics/RTSEffectInstanceManager.h"

// Chooses display settings from what the graphics rasterizers report and applies them to
// gRasterizer, gMainWindow, gPreferences and g3DViewport. The mode list is built while no
// rasterizer is active, by starting each one, filtering its screens' modes and shutting it down.
// Setting a mode and detecting settings instead need a rasterizer with a selected screen, and give
// up without one. Detection turns device versions and video memory into a capability level, and
// that level with processor speed and memory into a resolution and quality values. The font
// pointers are filled and cleared through one table, so both cover the same set.
std::vector<KDRasterizerModeList> gDisplayModeList;

std::vector<KDDisplayModeEntry> KDFilterDisplayModes(const std::vector<GEDisplayMode>& inModes, bool inSupports32Bit,
                                                     bool inVideoMemoryKnown, uint32_t inVideoMemory) {
  // The reported memory is raised to 4,096,000 bytes, so a known but tiny amount still leaves 800
  // x 600 x 16, which needs 800 * 600 * 2 * 3 = 2,880,000. At that minimum 1024 x 768 x 16 needs
  // 4,718,592 and is dropped.
  const uint64_t theMemory = inVideoMemory < kkdMinimumVideoMemory ? kkdMinimumVideoMemory : inVideoMemory;
  std::vector<KDDisplayModeEntry> theList;
  const GEDisplayMode* thePrevious = nullptr;
  for (const GEDisplayMode& theMode : inModes) {
    // The neighbour is remembered before the filters can skip a mode, so theBefore is the directly
    // preceding mode, listed or not. If it was filtered out, an equal size and depth would be
    // filtered out too, so skipping on a match loses nothing.
    const GEDisplayMode* theBefore = thePrevious;
    thePrevious = &theMode;
    const bool theBitsOK = theMode.mBitsPerPixel == 16 || (theMode.mBitsPerPixel == 32 && inSupports32Bit);
    if (!theBitsOK) continue;
    if (theMode.mWidth < 800 || theMode.mWidth > 1600 || theMode.mHeight < 600 || theMode.mHeight > 1200) continue;
    if (theBefore != nullptr && theBefore->mWidth == theMode.mWidth && theBefore->mHeight == theMode.mHeight &&
        theBefore->mBitsPerPixel == theMode.mBitsPerPixel) {
      continue;
    }
    const uint64_t theNeeded =
        static_cast<uint64_t>(theMode.mWidth) * theMode.mHeight * (theMode.mBitsPerPixel / 8) * 3;
    if (inVideoMemoryKnown && theMemory < theNeeded) continue;
    // Catches repeats that are not neighbours, such as 800 x 600 at 60 Hz, 1024 x 768, then 800 x
    // 600 at 75 Hz. The first one met is kept with its refresh rate in mMode; the text shows no
    // rate.
    bool theListed = false;
    for (const KDDisplayModeEntry& theEntry : theList) {
      theListed |= theEntry.mMode.mWidth == theMode.mWidth && theEntry.mMode.mHeight == theMode.mHeight &&
                   theEntry.mMode.mBitsPerPixel == theMode.mBitsPerPixel;
    }
    if (theListed) continue;
    char theText[64];
    std::snprintf(theText, sizeof theText, "%u x %u x %u Bit", theMode.mWidth, theMode.mHeight,
                  theMode.mBitsPerPixel);
    theList.push_back(KDDisplayModeEntry{theText, theMode});
  }
  return theList;
}

void KDBuildDisplayModeList() {
  // Each rasterizer is initialised and shut down below, which must not happen to one in use. The
  // list then keeps what it held before.
  if (gRasterizer != nullptr && gRasterizer->GetIsActive()) return;
  gDisplayModeList.clear();
  for (uint32_t i = 0; i < GEGetRasterizerCount(); ++i) {
    GERasterizer* theRasterizer = GEGetRasterizer(i);
    // A rasterizer that cannot start gets no entry, so an index into gDisplayModeList need not
    // equal the rasterizer's index in the graphics service.
    if (theRasterizer == nullptr || theRasterizer->Initialize() != keseOK) continue;
    KDRasterizerModeList theEntry{theRasterizer->GetName(), {}};
    for (uint32_t s = 0; s < theRasterizer->GetScreenCount(); ++s) {
      const GEScreen* theScreen = theRasterizer->GetScreen(s);
      uint32_t theMemory = 0;
      // When the query fails, the memory test is switched off for this screen rather than run with
      // 0 bytes.
      const bool theKnown = theScreen->GetVideoMemory(theMemory) == keseOK;
      theEntry.mScreens.push_back(KDScreenModeList{
          theScreen->GetName(),
          KDFilterDisplayModes(theScreen->GetModes(), theScreen->GetSupports32Bit(), theKnown, theMemory)});
    }
    // The entry holds its own copies of the names and modes, and everything asked of the screens
    // is asked before Shutdown.
    gDisplayModeList.push_back(std::move(theEntry));
    theRasterizer->Shutdown();
  }
}

void KDReleaseDisplayModeList() { gDisplayModeList.clear(); }

uint32_t KDChooseDisplayMode(const std::vector<GEDisplayMode>& inModes, uint32_t inWidth, uint32_t inHeight,
                             uint32_t inBits, uint32_t inCustomRate) {
  const uint32_t theCount = static_cast<uint32_t>(inModes.size());
  const auto Matches = [&](const GEDisplayMode& inMode) {
    return inMode.mWidth == inWidth && inMode.mHeight == inHeight && inMode.mBitsPerPixel == inBits;
  };
  // The rate is the outer loop, so a preferred rate wins over the order of the modes: with 60, 85
  // and 75 Hz on offer and no match for inCustomRate, 75 is returned although 60 comes first.
  for (uint32_t theRate : {inCustomRate, 75u, 72u, 70u, 60u}) {
    for (uint32_t i = 0; i < theCount; ++i) {
      if (Matches(inModes[i]) && inModes[i].mRefreshRate == theRate) return i;
    }
  }
  uint32_t theBest = theCount;
  for (uint32_t i = 0; i < theCount; ++i) {
    // theCount stands for nothing found yet and must be tested before inModes[theBest] is read.
    // With 56, 100 and 85 Hz, 100 is taken first and then replaced by 85.
    if (Matches(inModes[i]) && inModes[i].mRefreshRate > 60 &&
        (theBest == theCount || inModes[i].mRefreshRate < inModes[theBest].mRefreshRate)) {
      theBest = i;
    }
  }
  if (theBest != theCount) return theBest;
  // A match here means that the modes of that size and depth all lie below 60 Hz, such as a single
  // one at 56 Hz; the first in the list is taken.
  for (uint32_t i = 0; i < theCount; ++i) {
    if (Matches(inModes[i])) return i;
  }
  return theCount;
}

ESResult KDSetVideoMode(uint32_t inWidth, uint32_t inHeight, uint32_t inBits) {
  if (gRasterizer == nullptr || gRasterizer->GetSelectedScreen() == nullptr) return keseNotInitialized;
  const KDPreferenceData& thePreferences = gPreferences.GetData();
  GEScreen* theScreen = gRasterizer->GetSelectedScreen();
  const std::vector<GEDisplayMode>& theModes = theScreen->GetModes();
  const uint32_t theModeCount = static_cast<uint32_t>(theModes.size());
  const uint32_t theNewMode = KDChooseDisplayMode(theModes, inWidth, inHeight, inBits,
                                                  static_cast<uint32_t>(thePreferences.mCustomRefreshRate));
  // A size the screen does not offer is refused here: there is no mode to
  // read, and the display stays as it is.
  if (!ESVerify(theNewMode < theModeCount)) return keseNotFound;
  const GEDisplayMode& theMode = theModes[theNewMode];
  // Done after the mode was found, so that a refused size leaves the window alone.
  if (gMainWindow != nullptr) gMainWindow->Resize(inWidth, inHeight);
  GEVideoModeRequest theRequest;
  theRequest.mWindowed = thePreferences.mFullScreenMode == 0;
  theRequest.mLockableBackBuffer = thePreferences.mAllowScreenshots != 0;
  theRequest.mBrightnessValue = thePreferences.mClockDisplay;
  // 16 bits count as supported on any screen; other depths depend on its 32-bit support.
  theRequest.mBitDepthSupported = inBits == 16 || theScreen->GetSupports32Bit();
  theRequest.mMode = theMode;
  theRequest.mWaitForVerticalBlank = thePreferences.mMovieMode != 0 || thePreferences.mWaitForVSync != 0;
  // The value is 0x12 for 16 bits and 0x13 for any other depth.
  theRequest.mFlags = 0x12 | (inBits != 16 ? 1u : 0u);
  // The effects' vertex buffers belong to the display they were made for.
  RTSEffectInstanceManager::ReleaseVertexBuffers();
  const ESResult theResult = gRasterizer->SetVideoMode(gMainWindow, theRequest);
  // Made again before the result is checked, so that a failed mode change does not leave the
  // effects without buffers.
  RTSEffectInstanceManager::CreateVertexBuffers(gRasterizer, 0);
  if (!ESVerify(theResult == keseOK)) return theResult;
  ESDebugOut("!::KDSetVideoMode: Video mode changed to %dx%dx%d at %dHz.\n", static_cast<int>(theMode.mWidth),
             static_cast<int>(theMode.mHeight), static_cast<int>(theMode.mBitsPerPixel),
             static_cast<int>(theMode.mRefreshRate));
  gRasterizer->SetViewport(0, 0, static_cast<int32_t>(inWidth), static_cast<int32_t>(inHeight));
  return keseOK;
}

// The steps depend on each other: the screen id is settled before it is handed to inSupports32Bit,
// and the game depth before the list is searched with it. A stored 1024 x 768 x 32 on a screen
// without 32-bit modes is looked up as 1024 x 768 x 16 and kept if that is listed. inListedModes
// is taken as given, so the caller must pass the list that fits the resulting screen.
void KDResolveDisplayPreferences(KDDisplayPreferences& ioPreferences, uint32_t inScreenCount,
                                 bool (*inSupports32Bit)(uint32_t inScreen),
                                 const std::vector<KDDisplayModeEntry>& inListedModes) {
  if (ioPreferences.mScreenID < 0 || static_cast<uint32_t>(ioPreferences.mScreenID) >= inScreenCount) {
    ioPreferences.mScreenID = 0;
  }
  // Without a callback the screen counts as having no 32-bit modes, and both depths end up as 16.
  const bool the32Bit = inSupports32Bit != nullptr && inSupports32Bit(static_cast<uint32_t>(ioPreferences.mScreenID));
  if (ioPreferences.mGameBitDepth != 16 && ioPreferences.mGameBitDepth != 32) ioPreferences.mGameBitDepth = 16;
  if (ioPreferences.mGameBitDepth == 32 && !the32Bit) ioPreferences.mGameBitDepth = 16;
  if (ioPreferences.mTextureBitDepth != 16 && !(ioPreferences.mTextureBitDepth == 32 && the32Bit)) {
    ioPreferences.mTextureBitDepth = 16;
  }
  for (const KDDisplayModeEntry& theEntry : inListedModes) {
    if (static_cast<int32_t>(theEntry.mMode.mWidth) == ioPreferences.mWidth &&
        static_cast<int32_t>(theEntry.mMode.mHeight) == ioPreferences.mHeight &&
        static_cast<int32_t>(theEntry.mMode.mBitsPerPixel) == ioPreferences.mGameBitDepth) {
      return;
    }
  }
  // Size and depth change together here. This fallback is not looked up in the list itself, and
  // the texture depth stays as settled above.
  ioPreferences.mWidth = 800;
  ioPreferences.mHeight = 600;
  ioPreferences.mGameBitDepth = 16;
}

// a1.a2 is the vertex version and b1.b2 the pixel version; the tests run in order and the first
// that holds decides. With hardware processing, vertex 1.4 and pixel 1.1, video memory of
// 134,217,728 bytes gives 4 and 67,108,864 bytes gives 3. Vertex 1.1 with pixel 1.1 gives 2, and a
// device with pixel major version 0 ends at 1.
uint32_t KDComputeCapabilityLevel(const GEDeviceCapabilities& inCapabilities, uint32_t inVideoMemory) {
  if (!inCapabilities.mHardwareProcessing) return 0;
  const uint32_t a1 = inCapabilities.mVertexVersionMajor, a2 = inCapabilities.mVertexVersionMinor;
  const uint32_t b1 = inCapabilities.mPixelVersionMajor, b2 = inCapabilities.mPixelVersionMinor;
  const bool theLargeMemory = static_cast<float>(inVideoMemory) >= kkdMemory120;
  if (a1 == 0) return 1;
  if (theLargeMemory && ((a1 > 1 && b1 >= 1) || (a1 >= 1 && b1 > 1))) return 4;
  if (a1 == 1 && b1 == 1) {
    if (a2 >= 4 && b2 >= 1 && theLargeMemory) return 4;
    if (a2 >= 3 && b2 >= 1) return 3;
    return 2;
  }
  return 1;
}

KDAutoDetectResult KDComputeAutoDetectSettings(const KDAutoDetectInput& inInput) {
  KDAutoDetectResult theResult;
  // Starts at the device's level and steps down until a 16-bit mode fits. Levels above 0 look for
  // 1024 x 768, so a level 3 device without it reaches 800 x 600 on the fourth pass. The counter
  // is signed so that it can fall below 0 and end the loop.
  for (int32_t theLevel = static_cast<int32_t>(inInput.mLevel); theLevel >= 0 && !theResult.mResolutionFound;
       --theLevel) {
    const uint32_t theWidth = theLevel == 0 ? 800 : 1024, theHeight = theLevel == 0 ? 600 : 768;
    for (const GEDisplayMode& theMode : inInput.mModes) {
      if (theMode.mWidth == theWidth && theMode.mHeight == theHeight && theMode.mBitsPerPixel == 16) {
        theResult.mResolutionFound = true;
        theResult.mWidth = static_cast<int32_t>(theWidth);
        theResult.mHeight = static_cast<int32_t>(theHeight);
        theResult.mBits = 16;
        break;
      }
    }
  }
  const float theRAM = static_cast<float>(inInput.mSystemRAM);
  const float theMemory = static_cast<float>(inInput.mVideoMemory);
  const uint32_t theCPU = inInput.mProcessorMHz;
  // 0 needs a level of at least 1 and enough of both memories; a single shortfall gives 1.
  theResult.mModelDetail = inInput.mLevel >= 1 && theRAM >= kkdMemory120 && theMemory >= kkdMemory60 ? 0 : 1;
  theResult.mShadowQuality = 1;
  const bool theFast = theCPU >= 1500 && theRAM >= kkdMemory241 && theMemory >= kkdMemory60;
  const bool theMiddle = theCPU >= 1000 && theRAM >= kkdMemory120 && theMemory >= kkdMemory30;
  // Levels 2 and 1 use the same steps, shifted by one. At 1600 MHz with 268,435,456 bytes of
  // system and 67,108,864 bytes of video memory theFast holds, giving 0 at level 2 and 33 at level
  // 1. At 1200 MHz the same memory gives theMiddle, so 33 and 66. Level 0 does not look at theFast
  // and gets 66 at best.
  if (inInput.mLevel >= 2) {
    theResult.mGraphicsQuality = theFast ? 0 : theMiddle ? 33 : 66;
  } else if (inInput.mLevel == 1) {
    theResult.mGraphicsQuality = theFast ? 33 : theMiddle ? 66 : 100;
  } else {
    theResult.mGraphicsQuality = theMiddle ? 66 : 100;
  }
  return theResult;
}

bool KDNeedsAutoDetect(bool inForced, bool inNeedFlag, uint32_t inRAM, uint32_t inStoredRAM, uint32_t inDeviceID,
                       uint32_t inStoredDeviceID) {
  // Any difference counts, not just growth, so removing memory asks for a new detection too.
  return inForced || inNeedFlag || inRAM != inStoredRAM || inDeviceID != inStoredDeviceID;
}

uint32_t KDMeasureProcessorSpeed(int32_t inStoredMHz) {
  // A stored speed skips the counting loop below, which keeps the calling thread busy until it
  // ends.
  if (inStoredMHz > 0) return static_cast<uint32_t>(inStoredMHz);
  int64_t theFrequency = 0, theStart = 0, theEnd = 0;
  WINQueryPerformanceFrequency(theFrequency);
  WINQueryPerformanceCounter(theStart);
  // volatile makes the compiler carry out each read and write of the counter; otherwise the loop
  // could be dropped and the measured time would be close to zero.
  for (volatile uint32_t theCount = 300000000; theCount > 0;) theCount = theCount - 1;
  WINQueryPerformanceCounter(theEnd);
  const double theSeconds = theFrequency > 0 ? static_cast<double>(theEnd - theStart) / theFrequency : 0.0;
  // The fixed 500,000,000 is divided by the time the loop took: half a second gives 500,000,000 /
  // 0.5 * 0.000001 = 1000 MHz. A frequency of 0 leads to 0 seconds and so to 0 MHz instead of a
  // division by zero.
  uint32_t theMHz = theSeconds > 0.0 ? static_cast<uint32_t>(500000000.0 / theSeconds * 0.000001) : 0;
  const uint32_t theLeast = static_cast<uint32_t>(theFrequency / 1000000);
  return theMHz < theLeast ? theLeast : theMHz;
}

bool KDAutoDetectGraphicsSettings(bool inForced) {
  if (gRasterizer == nullptr || gRasterizer->GetSelectedScreen() == nullptr) return false;
  const GEScreen* theScreen = gRasterizer->GetSelectedScreen();
  KDPreferenceData& thePreferences = gPreferences.GetData();
  WINMemoryStatus theStatus;
  WINGlobalMemoryStatus(theStatus);
  const uint32_t theRAM = theStatus.GetTotalPhysical32();
  const uint32_t theDeviceID = theScreen->GetCapabilities().mDeviceIdentifier;
  // The preferences keep both values signed; casting back restores the bits, so 3,221,225,472
  // bytes, kept as -1,073,741,824, still compare equal and do not start a new detection on each
  // call.
  if (!KDNeedsAutoDetect(inForced, thePreferences.mNeedToAutoDetectSettings != 0, theRAM,
                         static_cast<uint32_t>(thePreferences.mSystemRAMSize), theDeviceID,
                         static_cast<uint32_t>(thePreferences.mGraphicsDeviceID))) {
    return false;
  }
  KDAutoDetectInput theInput;
  uint32_t theMemory = 0;
  theScreen->GetVideoMemory(theMemory);
  theInput.mProcessorMHz = KDMeasureProcessorSpeed(thePreferences.mProcessorSpeed);
  theInput.mSystemRAM = theRAM;
  theInput.mVideoMemory = theMemory;
  theInput.mLevel = KDComputeCapabilityLevel(theScreen->GetCapabilities(), theMemory);
  theInput.mModes = theScreen->GetModes();
  const KDAutoDetectResult theResult = KDComputeAutoDetectSettings(theInput);
  // Without a matching mode the stored window size and depth stay, while the quality values below
  // are still replaced.
  if (theResult.mResolutionFound) {
    thePreferences.mGameWindowWidth = theResult.mWidth;
    thePreferences.mGameWindowHeight = theResult.mHeight;
    thePreferences.mGameBitDepth = theResult.mBits;
  }
  thePreferences.mRenderReflections = 0;
  thePreferences.mHighResolutionAnimations = 0;
  thePreferences.mModelDetail = theResult.mModelDetail;
  thePreferences.mShadowQuality = theResult.mShadowQuality;
  thePreferences.mGraphicsQuality = theResult.mGraphicsQuality;
  thePreferences.UpdateGraphicsDetail();
  // These three record the machine the settings were made for, so that the next unforced call on
  // the same hardware returns false.
  thePreferences.mNeedToAutoDetectSettings = 0;
  thePreferences.mSystemRAMSize = static_cast<int32_t>(theRAM);
  thePreferences.mGraphicsDeviceID = static_cast<int32_t>(theDeviceID);
  return true;
}

KDViewRectangle KDScaleViewRectangle(const KDViewRectangle& inReference, uint32_t inWidth, uint32_t inHeight) {
  // The factors are 1/1600 and 1/1200. On a screen 1024 pixels wide theX is 0.64, so a reference
  // edge of 800 lands on 512.
  const float theX = static_cast<float>(inWidth) * 0.000625f;
  const float theY = static_cast<float>(inHeight) * 0.00083333335f;
  const auto Scale = [](int32_t inValue, float inFactor) {
    // floor after adding one half also rounds negative edges to the nearest pixel: -1 at 0.64
    // gives floor(-0.14) = -1, where a plain cast would give 0.
    return static_cast<int32_t>(std::floor(static_cast<float>(inValue) * inFactor + 0.5f));
  };
  return KDViewRectangle{Scale(inReference.mLeft, theX), Scale(inReference.mTop, theY),
                         Scale(inReference.mRight, theX), Scale(inReference.mBottom, theY)};
}

void KDSetViewRectangle(const KDViewRectangle& inRectangle, bool inRawPixels) {
  // Without a selected screen there is no size to scale to, so the rectangle is stored as given.
  // The result does not follow later mode changes; the function must be called again after one.
  if (inRawPixels || gRasterizer == nullptr || gRasterizer->GetSelectedScreen() == nullptr) {
    g3DViewport = inRectangle;
    return;
  }
  const GEDisplayMode& theMode = gRasterizer->GetSelectedScreen()->GetCurrentMode();
  g3DViewport = KDScaleViewRectangle(inRectangle, theMode.mWidth, theMode.mHeight);
}

// As globals, the font pointers start out null and stay so until KDCreateFonts fills them.
GEFont *gFontArial8, *gFontArial9, *gFontArial10, *gFontArial12, *gFontArial14, *gFontArial16, *gFontArial18,
    *gFontArial20, *gFontArial24, *gFontArial36, *gFontArial48, *gFontArial72;
GEFont *gFontBoldArial8, *gFontBoldArial9, *gFontBoldArial10, *gFontBoldArial12, *gFontBoldArial14,
    *gFontBoldArial16;
GEFont *gFontTimesNewRoman9, *gFontTimesNewRoman10, *gFontTimesNewRoman12, *gFontTimesNewRoman14;
GEFont *gFontBoldTimesNewRoman10, *gFontBoldTimesNewRoman12, *gFontBoldTimesNewRoman14, *gFontBoldTimesNewRoman16;
GEFont *gFontCourier8, *gFontCourier10, *gFontCourier12, *gFontCourier14;
GEFont *gFontTahoma8, *gFontTahoma9, *gFontTahoma10, *gFontTahoma12, *gFontTahoma14, *gFontTahoma16,
    *gFontTahoma18, *gFontTahoma20, *gFontTahoma24, *gFontTahoma36, *gFontTahoma48, *gFontTahoma72;

namespace {
// One row per font. mFont is the address of the global pointer, so that creating and clearing can
// write to it through a constant table; mName is the text reported when creation fails.
struct FontSlot {
  GEFont** mFont;
  uint32_t mFaceString;  ///< id in gResource of the face name
  uint32_t mSize;
  bool mBold;
  const char* mName;
};

// A font pointer declared above needs a row here, or KDCreateFonts does not fill it and
// KDClearFonts does not reset it. The face is the text of string 1 to 4, so changing one string
// changes its whole group.
const FontSlot kFonts[] = {
    {&gFontArial8, 1, 8, false, "gFontArial8"},      {&gFontArial9, 1, 9, false, "gFontArial9"},
    {&gFontArial10, 1, 10, false, "gFontArial10"},   {&gFontArial12, 1, 12, false, "gFontArial12"},
    {&gFontArial14, 1, 14, false, "gFontArial14"},   {&gFontArial16, 1, 16, false, "gFontArial16"},
    {&gFontArial18, 1, 18, false, "gFontArial18"},   {&gFontArial20, 1, 20, false, "gFontArial20"},
    {&gFontArial24, 1, 24, false, "gFontArial24"},   {&gFontArial36, 1, 36, false, "gFontArial36"},
    {&gFontArial48, 1, 48, false, "gFontArial48"},   {&gFontArial72, 1, 72, false, "gFontArial72"},
    {&gFontBoldArial8, 1, 8, true, "gFontBoldArial8"},     {&gFontBoldArial9, 1, 9, true, "gFontBoldArial9"},
    {&gFontBoldArial10, 1, 10, true, "gFontBoldArial10"},  {&gFontBoldArial12, 1, 12, true, "gFontBoldArial12"},
    {&gFontBoldArial14, 1, 14, true, "gFontBoldArial14"},  {&gFontBoldArial16, 1, 16, true, "gFontBoldArial16"},
    {&gFontTimesNewRoman9, 2, 9, false, "gFontTimesNewRoman9"},
    {&gFontTimesNewRoman10, 2, 10, false, "gFontTimesNewRoman10"},
    {&gFontTimesNewRoman12, 2, 12, false, "gFontTimesNewRoman12"},
    {&gFontTimesNewRoman14, 2, 14, false, "gFontTimesNewRoman14"},
    {&gFontBoldTimesNewRoman10, 2, 10, true, "gFontBoldTimesNewRoman10"},
    {&gFontBoldTimesNewRoman12, 2, 12, true, "gFontBoldTimesNewRoman12"},
    {&gFontBoldTimesNewRoman14, 2, 14, true, "gFontBoldTimesNewRoman14"},
    {&gFontBoldTimesNewRoman16, 2, 16, true, "gFontBoldTimesNewRoman16"},
    {&gFontCourier8, 3, 8, false, "gFontCourier8"},    {&gFontCourier10, 3, 10, false, "gFontCourier10"},
    {&gFontCourier12, 3, 12, false, "gFontCourier12"}, {&gFontCourier14, 3, 14, false, "gFontCourier14"},
    {&gFontTahoma8, 4, 8, false, "gFontTahoma8"},      {&gFontTahoma9, 4, 9, false, "gFontTahoma9"},
    {&gFontTahoma10, 4, 10, false, "gFontTahoma10"},   {&gFontTahoma12, 4, 12, false, "gFontTahoma12"},
    {&gFontTahoma14, 4, 14, false, "gFontTahoma14"},   {&gFontTahoma16, 4, 16, false, "gFontTahoma16"},
    {&gFontTahoma18, 4, 18, false, "gFontTahoma18"},   {&gFontTahoma20, 4, 20, false, "gFontTahoma20"},
    {&gFontTahoma24, 4, 24, false, "gFontTahoma24"},   {&gFontTahoma36, 4, 36, false, "gFontTahoma36"},
    {&gFontTahoma48, 4, 48, false, "gFontTahoma48"},   {&gFontTahoma72, 4, 72, false, "gFontTahoma72"},
};
}  // namespace

// The strings with the face names must be available before this runs. A font that cannot be made
// leaves null in its pointer.
void KDCreateFonts() {
  for (const FontSlot& theSlot : kFonts) {
    *theSlot.mFont = UIFontTable::FindOrCreateFont(KDGetString(theSlot.mFaceString).ToUTF8(), theSlot.mSize,
                                                   theSlot.mBold);
    if (*theSlot.mFont == nullptr) ESVerifyFailed(__FILE__, __LINE__, theSlot.mName);
  }
}

// Resets the pointers without destroying the fonts, which came from UIFontTable.
void KDClearFonts() {
  for (const FontSlot& theSlot : kFonts) *theSlot.mFont = nullptr;
}
