// Rasterizer and screen operations shared by every back-end.
#include "engine/ge/GERasterizer.h"

#include "engine/fs/FSPath.h"
#include "engine/ge/GEInitialize.h"
#include "engine/ge/GEWindow.h"

ESResult GEScreen::GetMode(uint32_t inIndex, GEDisplayMode& outMode) const {
  if (inIndex >= mModes.size()) return keseOutOfRange;
  outMode = mModes[inIndex];
  return keseOK;
}

ESResult GEScreen::GetVideoMemory(uint32_t& outBytes) const {
  if (!mVideoMemoryKnown) return keseUnsupported;
  outBytes = mVideoMemory;
  return keseOK;
}

ESResult GEScreen::SetDisplayMode(const GEDisplayMode& inMode, bool /*inWindowed*/) {
  for (const GEDisplayMode& theMode : mModes) {
    if (theMode == inMode) {
      mCurrentMode = inMode;
      return keseOK;
    }
  }
  return keseNotFound;
}

ESResult GEScreen::CreateWindow(const std::string& inTitle, const std::string& inClassName, int32_t inLeft,
                                int32_t inTop, uint32_t inWidth, uint32_t inHeight, bool inWindowed,
                                GEWindow*& outWindow) {
  outWindow = nullptr;
  if (GEGetHeadlessFaults().mFailWindow) return keseFailed;
  outWindow = new GEWindow(inTitle, inClassName, inLeft, inTop, inWidth, inHeight, inWindowed);
  return keseOK;
}

void GEScreen::GetRectangle(int32_t& outLeft, int32_t& outTop, uint32_t& outWidth, uint32_t& outHeight) const {
  outLeft = 0;
  outTop = 0;
  outWidth = mCurrentMode.mWidth != 0 ? mCurrentMode.mWidth : 1024;
  outHeight = mCurrentMode.mHeight != 0 ? mCurrentMode.mHeight : 768;
}

GERasterizer::~GERasterizer() {
  SetDataPath(nullptr);
  for (GEScreen* theScreen : mScreens) delete theScreen;
}

ESResult GERasterizer::Initialize() {
  if (GEGetHeadlessFaults().mFailRasterizer) return keseFailed;
  mActive = true;
  return keseOK;
}

void GERasterizer::Shutdown() {
  mActive = false;
  SetDataPath(nullptr);
}

GEScreen* GERasterizer::GetScreen(uint32_t inIndex) const {
  return inIndex < mScreens.size() ? mScreens[inIndex] : nullptr;
}

ESResult GERasterizer::SelectScreen(uint32_t inIndex) {
  if (inIndex >= mScreens.size()) return keseOutOfRange;
  mSelectedScreen = inIndex;
  return keseOK;
}

void GERasterizer::SetDataPath(FSPath* inPath) {
  if (inPath != nullptr) inPath->AddReference();
  if (mDataPath != nullptr) mDataPath->Dereference();
  mDataPath = inPath;
}

ESResult GERasterizer::SetVideoMode(GEWindow* inWindow, const GEVideoModeRequest& inRequest) {
  GEScreen* theScreen = GetSelectedScreen();
  if (theScreen == nullptr) return keseNotInitialized;
  const ESResult theResult = theScreen->SetDisplayMode(inRequest.mMode, inRequest.mWindowed);
  if (theResult != keseOK) return theResult;
  mLastVideoMode = inRequest;
  if (inWindow != nullptr) inWindow->Resize(inRequest.mMode.mWidth, inRequest.mMode.mHeight);
  return keseOK;
}

void GERasterizer::SetViewport(int32_t inLeft, int32_t inTop, int32_t inRight, int32_t inBottom) {
  mViewport[0] = inLeft;
  mViewport[1] = inTop;
  mViewport[2] = inRight;
  mViewport[3] = inBottom;
}

void GERasterizer::GetViewport(int32_t (&outRect)[4]) const {
  for (int i = 0; i < 4; ++i) outRect[i] = mViewport[i];
}
