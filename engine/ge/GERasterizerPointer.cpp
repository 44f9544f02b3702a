// The rasterizer's mouse pointer and flat interface drawing: state kept here,
// changes handed to the running back-end's devices.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/ge/GERasterizer.h"
#include "engine/ge/GESurface.h"

namespace {
// Keeps the pointer's state in the rasterizer and passes changes on to a device, if one is set.
// The device and painter are shared by all rasterizers, while each rasterizer guards its own
// pointer state with mPointerLock. A pointer must be registered before it can be selected. Flat
// drawing takes no lock: it counts the call, then hands rectangles and texts to the painter.
std::atomic<GEPointerDevice*> sPointerDevice{nullptr};
std::atomic<GEInterfacePainter*> sPainter{nullptr};

/// inPicture scaled by inScale with the nearest pixel (pointers are small).
GESurface ScalePicture(const GESurface& inPicture, float inScale) {
  // Rounds to the nearest pixel but never to zero: 32 pixels at scale 0.01 come to 0.32, which
  // rounds to 0 and is raised to 1.
  const auto Scaled = [inScale](uint32_t inSize) {
    return std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(static_cast<float>(inSize) * inScale)));
  };
  GESurface theScaled(Scaled(inPicture.GetWidth()), Scaled(inPicture.GetHeight()));
  for (uint32_t y = 0; y < theScaled.GetHeight(); ++y) {
    for (uint32_t x = 0; x < theScaled.GetWidth(); ++x) {
      // Maps each target pixel back to a source pixel by integer division: 3 pixels widened to 6
      // read columns 0, 0, 1, 1, 2, 2.
      const uint32_t theX = std::min(inPicture.GetWidth() - 1, x * inPicture.GetWidth() / theScaled.GetWidth());
      const uint32_t theY = std::min(inPicture.GetHeight() - 1, y * inPicture.GetHeight() / theScaled.GetHeight());
      theScaled.SetPixel(x, y, inPicture.GetPixel(theX, theY));
    }
  }
  return theScaled;
}
}  // namespace

void GERasterizer::SetPointerDevice(GEPointerDevice* inDevice) { sPointerDevice = inDevice; }
void GERasterizer::SetInterfacePainter(GEInterfacePainter* inPainter) { sPainter = inPainter; }

ESResult GERasterizer::RegisterMousePointer(uint32_t inID, const GESurface& inPicture, int32_t inHotX, int32_t inHotY,
                                            float inScale) {
  // Writing the test as a negated comparison also turns away a NaN scale, which would pass a plain
  // check for zero or less.
  if (inPicture.GetWidth() == 0 || inPicture.GetHeight() == 0 || !(inScale > 0.0f) || inScale > 16.0f) {
    return keseOutOfRange;
  }
  const GESurface theScaled = ScalePicture(inPicture, inScale);
  // The hot spot takes the same factor as the picture so that it stays on the same detail: 5 at
  // scale 1.5 is 7.5, rounded to 8.
  const auto theHotX = static_cast<int32_t>(std::lround(static_cast<float>(inHotX) * inScale));
  const auto theHotY = static_cast<int32_t>(std::lround(static_cast<float>(inHotY) * inScale));
  std::lock_guard theGuard(mPointerLock);
  if (GEPointerDevice* theDevice = sPointerDevice.load()) {
    // The device goes first, so a refusal leaves the table as it was and a new ID stays unknown to
    // SetMousePointer.
    if (!theDevice->Register(inID, theScaled, theHotX, theHotY)) return keseFailed;
  }
  mPointer.mRegistered[inID] = {theScaled.GetWidth(), theScaled.GetHeight()};
  return keseOK;
}

ESResult GERasterizer::SetMousePointer(uint32_t inID) {
  std::lock_guard theGuard(mPointerLock);
  // An unknown ID returns before anything changes, so the earlier shape stays selected.
  if (mPointer.mRegistered.count(inID) == 0) return keseNotFound;
  mPointer.mShape = inID;
  if (GEPointerDevice* theDevice = sPointerDevice.load()) theDevice->Select(inID);
  return keseOK;
}

void GERasterizer::ShowMousePointer(bool inShow) {
  std::lock_guard theGuard(mPointerLock);
  mPointer.mShown = inShow;
  if (GEPointerDevice* theDevice = sPointerDevice.load()) theDevice->Show(inShow);
}

void GERasterizer::PlaceMousePointer(float inRelativeX, float inRelativeY) {
  // Clamping comes before both uses, so the kept position and the device's agree: 1.2 becomes 1.0
  // in each.
  const float theX = std::clamp(inRelativeX, 0.0f, 1.0f), theY = std::clamp(inRelativeY, 0.0f, 1.0f);
  std::lock_guard theGuard(mPointerLock);
  mPointer.mPlacedX = theX;
  mPointer.mPlacedY = theY;
  if (GEPointerDevice* theDevice = sPointerDevice.load()) theDevice->Place(theX, theY);
}

void GERasterizer::UpdateMousePointer() {
  std::lock_guard theGuard(mPointerLock);
  ++mPointer.mUpdates;
  if (GEPointerDevice* theDevice = sPointerDevice.load()) theDevice->Update();
}

void GERasterizer::SetMouseLock(bool inLocked) {
  std::lock_guard theGuard(mPointerLock);
  mPointer.mLocked = inLocked;
  if (GEPointerDevice* theDevice = sPointerDevice.load()) theDevice->Lock(inLocked);
}

void GERasterizer::SetPointerArea(bool inConfined) {
  std::lock_guard theGuard(mPointerLock);
  mPointer.mConfined = inConfined;
  if (GEPointerDevice* theDevice = sPointerDevice.load()) theDevice->Confine(inConfined);
}

GEPointerState GERasterizer::GetPointerState() const {
  // The copy is made under the lock, so the caller gets one consistent state that later changes
  // don't touch.
  std::lock_guard theGuard(mPointerLock);
  return mPointer;
}

void GERasterizer::FillRectangle(float inLeft, float inTop, float inWidth, float inHeight,
                                 const float (&inColour)[4]) {
  ++mInterfaceDrawCount;
  if (GEInterfacePainter* thePainter = sPainter.load()) thePainter->FillRectangle(inLeft, inTop, inWidth, inHeight, inColour);
}

// Bitmaps raise the same counter as rectangles and texts but are not passed to the painter.
void GERasterizer::DrawBitmap(const GEBitmap&, uint32_t) { ++mInterfaceDrawCount; }

void GERasterizer::DrawText(const std::string& inText, const std::string& inFace, uint32_t inPixelHeight, float inLeft,
                            float inTop, const float (&inColour)[4]) {
  ++mInterfaceDrawCount;
  if (GEInterfacePainter* thePainter = sPainter.load()) {
    thePainter->DrawText(inText, inFace, inPixelHeight, inLeft, inTop, inColour);
  }
}
