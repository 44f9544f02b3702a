// Display services of the core: the list of selectable display modes, setting
// a mode, choosing graphics settings from the hardware, the fonts and the 3-D
// view rectangle. The choices are pure functions over what the rasterizer
// reports, so that they can be checked without a display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/ge/GEDisplayMode.h"
#include "engine/ge/GERasterizer.h"
#include "kadrel/core/KDGlobals.h"

class GEFont;

// ---- Display-mode list ------------------------------------------------------
struct KDDisplayModeEntry {
  std::string mText;  ///< "%u x %u x %u Bit"
  GEDisplayMode mMode;
};
struct KDScreenModeList {
  std::string mName;
  std::vector<KDDisplayModeEntry> mModes;
};
struct KDRasterizerModeList {
  std::string mName;
  std::vector<KDScreenModeList> mScreens;
};
/// Made once by KDBuildDisplayModeList; released by the shutdown.
extern std::vector<KDRasterizerModeList> gDisplayModeList;

/// The least video memory a screen is taken to have, bytes.
inline constexpr uint32_t kkdMinimumVideoMemory = 4096000;

/// The selectable modes of one screen, in the screen's order: 16-bit (and
/// 32-bit where the screen shows them) modes from 800 × 600 to 1600 × 1200,
/// each size and depth once, that fit three times in video memory (not
/// checked when the memory is unknown).
std::vector<KDDisplayModeEntry> KDFilterDisplayModes(const std::vector<GEDisplayMode>& inModes, bool inSupports32Bit,
                                                     bool inVideoMemoryKnown, uint32_t inVideoMemory);
/// Builds gDisplayModeList from every rasterizer of the graphics service
/// (only while no rasterizer is active; each is initialised and shut again).
void KDBuildDisplayModeList();
void KDReleaseDisplayModeList();

// ---- Setting a mode ---------------------------------------------------------
/// The index among inModes of the mode with that size and depth whose
/// refresh rate is preferred: inCustomRate, 75, 72, 70, 60, the lowest above
/// 60, any other. inModes.size() when no mode has that size and depth.
uint32_t KDChooseDisplayMode(const std::vector<GEDisplayMode>& inModes, uint32_t inWidth, uint32_t inHeight,
                             uint32_t inBits, uint32_t inCustomRate);
/// Sets the mode on gRasterizer's screen and resizes gMainWindow. A mode the
/// screen does not have is verified and nothing is changed (keseNotFound).
ESResult KDSetVideoMode(uint32_t inWidth, uint32_t inHeight, uint32_t inBits);

/// The stored display choices checked against what the rasterizer offers
/// before the game window is made.
struct KDDisplayPreferences {
  int32_t mScreenID = 0;
  int32_t mGameBitDepth = 16;
  int32_t mTextureBitDepth = 16;
  int32_t mWidth = 800;
  int32_t mHeight = 600;
};
/// A screen id past the screens becomes 0; a game depth other than 16 or 32,
/// or 32 on a screen without 32-bit modes, becomes 16 (the texture depth
/// likewise); a size and depth the screen does not list becomes
/// 800 × 600 × 16.
void KDResolveDisplayPreferences(KDDisplayPreferences& ioPreferences, uint32_t inScreenCount,
                                 bool (*inSupports32Bit)(uint32_t inScreen),
                                 const std::vector<KDDisplayModeEntry>& inListedModes);

// ---- Graphics auto-detection ------------------------------------------------
/// Memory thresholds, bytes (compared in single precision).
inline constexpr float kkdMemory30 = 30198988.0f;
inline constexpr float kkdMemory60 = 60397976.0f;
inline constexpr float kkdMemory120 = 120795952.0f;
inline constexpr float kkdMemory241 = 241591904.0f;

/// 0 (no hardware processing) … 4 from the device's capabilities and video
/// memory.
uint32_t KDComputeCapabilityLevel(const GEDeviceCapabilities& inCapabilities, uint32_t inVideoMemory);

struct KDAutoDetectInput {
  uint32_t mLevel = 0;
  uint32_t mProcessorMHz = 0;
  uint32_t mSystemRAM = 0;    ///< bytes, saturated at 32 bits
  uint32_t mVideoMemory = 0;  ///< bytes
  std::vector<GEDisplayMode> mModes;  ///< the screen's modes
};
struct KDAutoDetectResult {
  bool mResolutionFound = false;  ///< false: the window size is left alone
  int32_t mWidth = 0, mHeight = 0, mBits = 16;
  int32_t mModelDetail = 1;
  int32_t mShadowQuality = 1;
  int32_t mGraphicsQuality = 100;  ///< 0 best … 100 lowest
};
KDAutoDetectResult KDComputeAutoDetectSettings(const KDAutoDetectInput& inInput);
/// Whether the stored settings must be worked out again: forced, asked for,
/// or the machine's memory or graphics device changed.
bool KDNeedsAutoDetect(bool inForced, bool inNeedFlag, uint32_t inRAM, uint32_t inStoredRAM,
                       uint32_t inDeviceID, uint32_t inStoredDeviceID);
/// Processor speed in MHz: the stored one, else measured (at least the
/// performance counter's frequency in MHz).
uint32_t KDMeasureProcessorSpeed(int32_t inStoredMHz);
/// Applies the detection to gPreferences from gRasterizer's selected screen;
/// true when the settings were changed.
bool KDAutoDetectGraphicsSettings(bool inForced);

// ---- View rectangle ----------------------------------------------------------
/// Scales a rectangle in 1600 × 1200 reference units to a screen of
/// inWidth × inHeight pixels, rounding to the nearest pixel.
KDViewRectangle KDScaleViewRectangle(const KDViewRectangle& inReference, uint32_t inWidth, uint32_t inHeight);
/// Sets g3DViewport from reference units (or pixels with inRawPixels).
void KDSetViewRectangle(const KDViewRectangle& inRectangle, bool inRawPixels = false);

// ---- Fonts ------------------------------------------------------------------
extern GEFont *gFontArial8, *gFontArial9, *gFontArial10, *gFontArial12, *gFontArial14, *gFontArial16,
    *gFontArial18, *gFontArial20, *gFontArial24, *gFontArial36, *gFontArial48, *gFontArial72;
extern GEFont *gFontBoldArial8, *gFontBoldArial9, *gFontBoldArial10, *gFontBoldArial12, *gFontBoldArial14,
    *gFontBoldArial16;
extern GEFont *gFontTimesNewRoman9, *gFontTimesNewRoman10, *gFontTimesNewRoman12, *gFontTimesNewRoman14;
extern GEFont *gFontBoldTimesNewRoman10, *gFontBoldTimesNewRoman12, *gFontBoldTimesNewRoman14,
    *gFontBoldTimesNewRoman16;
extern GEFont *gFontCourier8, *gFontCourier10, *gFontCourier12, *gFontCourier14;
extern GEFont *gFontTahoma8, *gFontTahoma9, *gFontTahoma10, *gFontTahoma12, *gFontTahoma14, *gFontTahoma16,
    *gFontTahoma18, *gFontTahoma20, *gFontTahoma24, *gFontTahoma36, *gFontTahoma48, *gFontTahoma72;
/// Makes every font from the faces in strings 1 to 4 of gResource; a font
/// that cannot be made is verified with its name.
void KDCreateFonts();
/// Clears every font pointer.
void KDClearFonts();
