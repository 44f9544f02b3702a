// The effects layer: the effect manager's scene passes, kept off the
// selection rings by the stencil bit the unit layer leaves under them.
#include "engine/ge/GERasterizer.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDRenderLayers.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "rts/graphics/RTSEnvironment.h"

namespace {

/// The ring bit: an effect pixel passes only where it is clear.
constexpr uint32_t kRingBit = 128;

}  // namespace

void KDROEffects::Prepare() { UpdateView(gGraphicsThread != nullptr ? gGraphicsThread->GetFrameStartTime() : 0); }

void KDROEffects::Render() {
  GERasterizer* const theRasterizer = GetRasterizer();
  if (theRasterizer == nullptr) return;
  GERasterizer& r = *theRasterizer;
  const uint32_t theScreen = GetScreen();
  r.SetBlendFactors(kgeBlendOne, kgeBlendOne, theScreen);
  RTSGetCurrentEnvironment().ApplyNeutralAmbient(r, theScreen);
  r.SetBrightnessFactor(1.0f, theScreen);
  const bool theStencil = r.HasStencilBuffer(theScreen);
  GEStencilState theRings{true, kRingBit, kRingBit, kRingBit, kgeCompareGreater,
                          kgeStencilKeep, kgeStencilKeep, kgeStencilKeep};
  const auto Pass = [&](int32_t inPass, uint32_t inComparison) {
    if (theStencil) {
      theRings.mComparison = inComparison;
      r.SetStencil(theRings, theScreen);
    }
    if (gFXManager != nullptr) gFXManager->DrawLayer(&r, GETransformation{}, inPass, theScreen);
  };
  // The world's effect manager is replaced at game start under the world
  // lock: it is drawn under that lock.
  const bool theLocked = gGraphicsThread != nullptr && gGraphicsThread->LockWorldForDraw();
  Pass(1, kgeCompareGreater);
  Pass(2, kgeCompareGreater);
  Pass(7, kgeCompareAlways);
  Pass(4, kgeCompareGreater);
  if (theLocked) gGraphicsThread->UnlockWorldAfterDraw();
  GEStencilState theOff = r.GetStencil();
  theOff.mEnabled = false;
  theOff.mComparison = kgeCompareAlways;
  r.SetStencil(theOff, theScreen);
  r.SetBrightnessFactor(KDGetRenderSettings().mBrightnessFactor, theScreen);
}
