// Rasterizer and screen operations shared by every back-end.
#include "engine/ge/GERasterizer.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <vector>

#include "engine/fs/FSFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ge/GEInitialize.h"
#include "engine/ge/GESurface.h"
#include "engine/ge/GEWindow.h"

namespace {

// Clamps before converting, as a float outside the byte's range has no defined conversion, and
// adds 0.5 to round to nearest: 0.5 becomes 127.5 + 0.5 = 128.
uint8_t ToByte(float inChannel) {
  const float theClamped = std::clamp(inChannel, 0.0f, 1.0f);
  return static_cast<uint8_t>(theClamped * 255.0f + 0.5f);
}

// Output callback for the stb writers. They may hand over one picture in several pieces, so each
// call appends to the vector passed as context.
void AppendBytes(void* inContext, void* inData, int inSize) {
  auto* theBytes = static_cast<std::vector<unsigned char>*>(inContext);
  const auto* theData = static_cast<const unsigned char*>(inData);
  theBytes->insert(theBytes->end(), theData, theData + inSize);
}

/// JPEG quality of saved screens (1..100).
constexpr int kJPEGQuality = 90;

}  // namespace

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

// Accepts only a mode that equals one in the screen's list; with an empty list every request
// fails, and the current mode stays as it was.
ESResult GEScreen::SetDisplayMode(const GEDisplayMode& inMode, bool /*inWindowed*/) {
  for (const GEDisplayMode& theMode : mModes) {
    if (theMode == inMode) {
      mCurrentMode = inMode;
      return keseOK;
    }
  }
  return keseNotFound;
}

// The caller gets the only pointer to the new window, since the screen keeps none. On failure
// outWindow is null.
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
  // Each side falls back by itself while the mode leaves it 0, so callers such as ReadScreen get a
  // picture with a real size even before a mode is set.
  outWidth = mCurrentMode.mWidth != 0 ? mCurrentMode.mWidth : 1024;
  outHeight = mCurrentMode.mHeight != 0 ? mCurrentMode.mHeight : 768;
}

// The rasterizer owns its screens and one reference on the data path.
GERasterizer::~GERasterizer() {
  SetDataPath(nullptr);
  for (GEScreen* theScreen : mScreens) delete theScreen;
}

ESResult GERasterizer::Initialize() {
  if (GEGetHeadlessFaults().mFailRasterizer) return keseFailed;
  mActive = true;
  return keseOK;
}

// Gives back the data path but keeps the screens, which live until the destructor. The
// destructor's own SetDataPath call then finds no path to release.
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
  // Referencing first matters when the same path is set again: dropping first could release it
  // before it is taken back.
  if (inPath != nullptr) inPath->AddReference();
  if (mDataPath != nullptr) mDataPath->Dereference();
  mDataPath = inPath;
}

ESResult GERasterizer::SetVideoMode(GEWindow* inWindow, const GEVideoModeRequest& inRequest) {
  GEScreen* theScreen = GetSelectedScreen();
  if (theScreen == nullptr) return keseNotInitialized;
  // The screen has to accept the mode before anything else changes, so a refused request leaves
  // the remembered mode and the window's size alone.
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

// The base class draws nothing: its device is always ready and its picture
// is the last clear colour over the screen's whole rectangle.
int32_t GERasterizer::TestDevice(uint32_t /*inScreen*/) { return kgeDeviceReady; }

int32_t GERasterizer::ResetDevice(uint32_t /*inScreen*/) { return kgeDeviceReady; }

void GERasterizer::SetTexture(GETexture* /*inTexture*/, uint32_t /*inScreen*/) {}

void GERasterizer::SetDrawParameter(float inValue, uint32_t /*inScreen*/) { mDrawParameter = inValue; }

// Keeps the colour as bytes for ReadScreen, which returns it as the whole picture. The flags and
// the screen number play no part here.
void GERasterizer::ClearToColour(float inRed, float inGreen, float inBlue, uint32_t /*inFlags*/,
                                 uint32_t /*inScreen*/) {
  mClearColour[0] = ToByte(inRed);
  mClearColour[1] = ToByte(inGreen);
  mClearColour[2] = ToByte(inBlue);
}

void GERasterizer::ClearDepthStencil(float /*inDepth*/, uint32_t /*inStencil*/, uint32_t /*inScreen*/) {}

void GERasterizer::SetCursorArea(const GERectangle& inArea) { mCursorArea = inArea; }

GERectangle GERasterizer::GetCursorArea() const { return mCursorArea; }

// Only counts the calls; the clear colour, and so what ReadScreen returns, stays the same.
void GERasterizer::ClearRectangle(const GERectangle&, uint32_t) { ++mClearedRectangles; }

int32_t GERasterizer::BeginScene(uint32_t /*inScreen*/) { return 0; }

int32_t GERasterizer::EndScene(uint32_t /*inScreen*/) { return 0; }

void GERasterizer::Present(uint32_t /*inScreen*/) {
  ++mFrameCount;
  CountFrameForRate();
}

void GERasterizer::SetQualityLevel(uint32_t inLevel, uint32_t /*inScreen*/) { mQualityLevel = inLevel; }

void GERasterizer::PassThrough(uint32_t inWhich, uintptr_t inValue, uint32_t /*inScreen*/) {
  // There are three slots, 0 to 2; a value for any other is dropped so that nothing is written
  // past them.
  if (inWhich < 3) mPassThrough[inWhich] = inValue;
}

bool GERasterizer::QueryState(uint32_t /*inScreen*/) { return false; }

// Builds the picture from the last clear colour, opaque, at the size GetRectangle reports. An
// unknown screen leaves outPicture untouched.
ESResult GERasterizer::ReadScreen(uint32_t inScreen, GESurface& outPicture) {
  const GEScreen* theScreen = GetScreen(inScreen);
  if (theScreen == nullptr) return keseOutOfRange;
  int32_t theLeft = 0, theTop = 0;
  uint32_t theWidth = 0, theHeight = 0;
  theScreen->GetRectangle(theLeft, theTop, theWidth, theHeight);
  outPicture = GESurface(theWidth, theHeight);
  const GESurface::Pixel thePixel{mClearColour[0], mClearColour[1], mClearColour[2], 255};
  // The cast makes the product a size_t; two 32-bit factors would wrap for very large pictures.
  std::fill_n(outPicture.GetPixels(), static_cast<size_t>(theWidth) * theHeight, thePixel);
  return keseOK;
}

// Reads the screen, packs it to RGB and encodes it in memory before the file is opened, so an
// unknown format, a failed read or a failed encoding never touches the file.
ESResult GERasterizer::SaveScreen(uint32_t inScreen, FSFileSpec& inFile, uint32_t inFormat) {
  if (inFormat != kgeScreenBMP && inFormat != kgeScreenJPEG) return keseUnsupported;
  GESurface thePicture;
  ESResult theResult = ReadScreen(inScreen, thePicture);
  if (theResult != keseOK) return theResult;
  const int theWidth = static_cast<int>(thePicture.GetWidth());
  const int theHeight = static_cast<int>(thePicture.GetHeight());
  const size_t thePixelCount = static_cast<size_t>(theWidth) * theHeight;
  // Three bytes a pixel without row padding, the layout the stb writers are told to expect; alpha
  // is left out. Pixel 2 lands in bytes 6 to 8.
  std::vector<unsigned char> theRGB(thePixelCount * 3);
  const GESurface::Pixel* thePixels = thePicture.GetPixels();
  for (size_t i = 0; i < thePixelCount; ++i) {
    theRGB[i * 3] = thePixels[i].mRed;
    theRGB[i * 3 + 1] = thePixels[i].mGreen;
    theRGB[i * 3 + 2] = thePixels[i].mBlue;
  }
  std::vector<unsigned char> theBytes;
  const int theWritten =
      inFormat == kgeScreenJPEG
          ? stbi_write_jpg_to_func(AppendBytes, &theBytes, theWidth, theHeight, 3, theRGB.data(), kJPEGQuality)
          : stbi_write_bmp_to_func(AppendBytes, &theBytes, theWidth, theHeight, 3, theRGB.data());
  // The stb writers return 0 on failure, when theBytes may be empty or incomplete.
  if (theWritten == 0) return keseWriteFailed;
  theResult = inFile.Open(kfsOpenWrite);
  if (theResult != keseOK) return theResult;
  theResult = inFile.Write(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  // After a failed write the file is discarded rather than closed like a finished one, and the
  // caller gets the write's error.
  if (theResult != keseOK) {
    inFile.Discard();
    return theResult;
  }
  // Closing can fail too, so its result decides whether the save succeeded.
  return inFile.Close();
}
