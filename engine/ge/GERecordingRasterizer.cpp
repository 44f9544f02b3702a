// The recording rasterizer: every call is written down, then the base class
// does what the headless back-end does.
#include "engine/ge/GERecordingRasterizer.h"

#include <cstdio>

#include <algorithm>

#include "engine/ge/GEInitialize.h"

// Sets up one screen with a single display mode and default capabilities, without asking a real
// display.
GERecordingRasterizer::GERecordingRasterizer() : GERasterizer("Recording") {
  GEDeviceCapabilities theCapabilities;
  std::vector<GEDisplayMode> theModes{GEDisplayMode{1024, 768, 60, 32, 2}};
  mScreens.push_back(new GEScreen("Recording Screen", theModes, true, false, 0, theCapabilities));
}

// Holds the lock just for the append. The mutex is not recursive, so a caller must not hold mLock
// when it calls this.
void GERecordingRasterizer::Record(std::string inCall) {
  std::lock_guard theGuard(mLock);
  mCalls.push_back(std::move(inCall));
}

// Returns a copy, so the caller can walk it while another thread goes on recording.
std::vector<std::string> GERecordingRasterizer::GetCalls() const {
  std::lock_guard theGuard(mLock);
  return mCalls;
}

// Compares the whole text: counting "SetTexture" leaves out the "SetTexture none" entries.
size_t GERecordingRasterizer::CountCalls(const std::string& inCall) const {
  std::lock_guard theGuard(mLock);
  return static_cast<size_t>(std::count(mCalls.begin(), mCalls.end(), inCall));
}

// Empties the call texts and the drawn models together. The last model state, the validation
// answers and the other settings stay.
void GERecordingRasterizer::ClearCalls() {
  std::lock_guard theGuard(mLock);
  mCalls.clear();
  mDrawnModels.clear();
}

// Answers from the atomic set by SetDeviceResult and does not ask the base class, so a test can
// make the device appear lost while another thread draws.
int32_t GERecordingRasterizer::TestDevice(uint32_t) {
  Record("TestDevice");
  return mDeviceResult;
}

// Written down before the base class runs, so the attempt is on record whatever the reset returns.
int32_t GERecordingRasterizer::ResetDevice(uint32_t inScreen) {
  Record("ResetDevice");
  return GERasterizer::ResetDevice(inScreen);
}

// The text tells only whether there was a texture, and the base class is not called.
void GERecordingRasterizer::SetTexture(GETexture* inTexture, uint32_t) {
  Record(inTexture == nullptr ? "SetTexture none" : "SetTexture");
}

void GERecordingRasterizer::SetDrawParameter(float inValue, uint32_t inScreen) {
  char theText[48];
  // %g writes up to six significant digits without trailing zeros, so 40.0 becomes
  // "SetDrawParameter 40" and 0.5 becomes "SetDrawParameter 0.5". Expected texts must use that
  // form.
  std::snprintf(theText, sizeof(theText), "SetDrawParameter %g", static_cast<double>(inValue));
  Record(theText);
  GERasterizer::SetDrawParameter(inValue, inScreen);
}

// Colour and flags go to the base class but not into the text.
void GERecordingRasterizer::ClearToColour(float inRed, float inGreen, float inBlue, uint32_t inFlags,
                                          uint32_t inScreen) {
  Record("ClearToColour");
  GERasterizer::ClearToColour(inRed, inGreen, inBlue, inFlags, inScreen);
}

void GERecordingRasterizer::ClearDepthStencil(float, uint32_t, uint32_t) { Record("ClearDepthStencil"); }

// The attempt is recorded even when the set result is a failure. EndScene, by contrast, answers 0
// whatever this returned.
int32_t GERecordingRasterizer::BeginScene(uint32_t) {
  Record("BeginScene");
  return mBeginSceneResult;
}

int32_t GERecordingRasterizer::EndScene(uint32_t) {
  Record("EndScene");
  return 0;
}

void GERecordingRasterizer::Present(uint32_t inScreen) {
  Record("Present");
  GERasterizer::Present(inScreen);
}

void GERecordingRasterizer::SetQualityLevel(uint32_t inLevel, uint32_t inScreen) {
  Record("SetQualityLevel " + std::to_string(inLevel));
  GERasterizer::SetQualityLevel(inLevel, inScreen);
}

void GERecordingRasterizer::PassThrough(uint32_t inWhich, uintptr_t inValue, uint32_t inScreen) {
  Record("PassThrough " + std::to_string(inWhich));
  GERasterizer::PassThrough(inWhich, inValue, inScreen);
}

bool GERecordingRasterizer::QueryState(uint32_t) {
  Record("QueryState");
  return false;
}
