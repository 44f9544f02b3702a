// The interface's render layer.
#include "kadrel/graphics/KDROUserInterface.h"

#include <algorithm>

#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETerrainMesh.h"
#include "engine/ui/UIManager.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/world/KDWorld.h"

// Draws the user interface over the finished scene and keeps the minimap's viewport up to date.
// Prepare has the manager copy its data and sets the viewport; PreRender then takes the manager's
// lock, Render draws the fade and the polygons, and PostRender draws the texts and gives the lock
// back. A frame that is given up must go through AbandonRender instead, or the lock stays held.
KDROUserInterface* gUserInterfaceLayer = nullptr;

namespace {

/// The minimap camera's field of view: 10 degrees.
constexpr float kMinimapFieldOfView = 0.17453294f;
/// tan(5°), half the field of view.
constexpr float kHalfFieldTangent = 0.08748866f;

}  // namespace

// The manager is kept as a plain pointer and may be null; the render steps then skip its work and
// take no lock.
KDROUserInterface::KDROUserInterface(UIManager* inManager) : mManager(inManager) {
  mMinimapViewport.SetFieldOfView(kMinimapFieldOfView);
}

KDMinimapView KDROUserInterface::ComputeMinimapView(const GERectangle& inMinimap, int32_t inWidth, int32_t inHeight) {
  KDMinimapView theView;
  if (inMinimap.mRight <= inMinimap.mLeft || inMinimap.mBottom <= inMinimap.mTop) {
    theView.mRectangle = GERectangle{0, 0, 1, 1};
    return theView;
  }
  // The minimap's right and bottom edges are inclusive, hence the added one.
  theView.mRectangle = GERectangle{inMinimap.mLeft, inMinimap.mTop, inMinimap.mRight + 1, inMinimap.mBottom + 1};
  const float n = static_cast<float>(std::max(inWidth, inHeight));
  theView.mHasCamera = true;
  theView.mCentre = static_cast<float>(inWidth + inHeight) * 0.5f;
  // Half the diagonal of a square of side n - 2, divided by the tangent of half the field of view,
  // is the distance at which that diagonal just fits. For a 100 by 100 map this is 69.3 / 0.0875,
  // about 792.
  theView.mDistance = ((n - 2.0f) * 0.70710677f) / kHalfFieldTangent;
  // The clipping range is only 22 deep, from 12 before the ground point looked at to 10 beyond it.
  theView.mFront = theView.mDistance - 12.0f;
  theView.mRear = theView.mDistance + 10.0f;
  return theView;
}

void KDROUserInterface::Prepare() {
  if (mManager != nullptr) mManager->CopyData();
  // No minimap control draws a screen rectangle yet: the view keeps one pixel.
  const KDMap* const theMap = static_cast<const KDMap*>(gWorld.mMap);
  const KDMinimapView theView =
      ComputeMinimapView(GERectangle{}, theMap != nullptr ? theMap->GetWidth() : 0, theMap != nullptr ? theMap->GetHeight() : 0);
  mMinimapViewport.SetViewRectangle(theView.mRectangle);
  if (theView.mHasCamera && theMap != nullptr) {
    mMinimapViewport.SetFrontClippingDistance(theView.mFront);
    mMinimapViewport.SetRearClippingDistance(theView.mRear);
    const float theGround = theMap->GetTerrainMesh().GetMeshZ(theView.mCentre, theView.mCentre);
    UMMatrix theCamera = UMMatrixRotationYawPitchRoll(0.7853982f, -1.5707964f, 0.0f);
    theCamera = theCamera * UMMatrixTranslation(theView.mCentre, theView.mCentre, theGround + theView.mDistance);
    mMinimapViewport.SetCamera(theCamera);
  }
}

void KDROUserInterface::PreRender() {
  if (mManager == nullptr) return;
  mManager->GetCriticalSection().Enter();
  // Set only after the lock is taken, so LeaveLock releases nothing that PreRender did not
  // acquire.
  mHoldsLock = true;
}

void KDROUserInterface::LeaveLock() {
  if (!mHoldsLock) return;
  // Cleared while the lock is still held; a second call finds the flag false and does nothing.
  mHoldsLock = false;
  mManager->GetCriticalSection().Leave();
}

void KDROUserInterface::AbandonRender() { LeaveLock(); }

// Fog and brightness are put back at the end, while stencil, lighting, ambient and blending stay
// as set here.
void KDROUserInterface::Render() {
  GERasterizer* const theRasterizer = GetRasterizer();
  if (theRasterizer != nullptr) {
    GERasterizer& r = *theRasterizer;
    const uint32_t theScreen = GetScreen();
    const GEFogAttributes theFog = r.GetFogAttributes();
    r.SetFogAttributes(GEFogAttributes{}, theScreen);
    GEStencilState theOff = r.GetStencil();
    theOff.mEnabled = false;
    r.SetStencil(theOff, theScreen);
    r.SetLighting(false, theScreen);
    const float theWhite[3] = {1.0f, 1.0f, 1.0f};
    r.SetAmbient(theWhite, 1.0f, theScreen);
    r.SetBrightnessFactor(1.0f, theScreen);
    r.SetBlendFactors(kgeBlendSourceAlpha, kgeBlendInverseSourceAlpha, theScreen);
    const float theFade = GetSceneFade();
    if (theFade != 1.0f) {
      const float theBlack[3] = {0.0f, 0.0f, 0.0f};
      // Squeezes the depth to almost the nearest value so that the scene does not hide the quad. A
      // fade of 0.25 draws black at an alpha of 0.75; the full range returns before the forms are
      // drawn.
      r.SetDepthRange(0.00001f, 0.00001f, theScreen);
      r.DrawFullScreenQuad(theBlack, 1.0f - theFade, 0.00001f, theScreen);
      r.SetDepthRange(0.0f, 1.0f, theScreen);
    }
    if (mManager != nullptr && !mHidden) mManager->DrawPolygons();
    r.SetFogAttributes(theFog, theScreen);
    r.SetBrightnessFactor(KDGetRenderSettings().mBrightnessFactor, theScreen);
  } else if (mManager != nullptr && !mHidden) {
    mManager->DrawPolygons();
  }
}

void KDROUserInterface::PostRender() {
  if (mManager != nullptr && !mHidden) mManager->DrawTextA();
  // Outside the test above, so the lock is released even when the interface is hidden.
  LeaveLock();
}
