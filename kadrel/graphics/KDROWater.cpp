// The water layer: water, shore waves and fog of war, the water's effect
// passes, and the units and trees mirrored in the water, kept to the water
// surface by its stencil mark.
#include "engine/ge/GECachedRenderData.h"
#include "engine/ge/GEEngineTechniques.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETechniqueManager.h"
#include "engine/ge/GETerrainParameters.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDRenderLayers.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "rts/graphics/RTSEnvironment.h"
#include "rts/graphics/RTSTechniques.h"
#include "rts/graphics/RTSUnitTechnique.h"

namespace {

/// The stencil value of the water surface; a mirrored model over it adds one.
constexpr uint32_t kWaterMark = 36;
/// How strongly the water mirrors what stands on it.
constexpr float kReflectionOpacity = 0.35f;

// Looks the technique up anew on each call, by screen, ID and current graphics quality. When the
// manager returns none, that pass is left out and the others still draw.
void DrawWaterTechnique(GERasterizer& ioRasterizer, uint32_t inScreen, uint32_t inID) {
  auto* const theTechnique = static_cast<GEEngineTechnique*>(
      gTechniqueManager.GetTechnique(&ioRasterizer, inScreen, inID, KDGetRenderSettings().mGraphicsQuality));
  if (theTechnique != nullptr) theTechnique->Draw(gTerrainParameters, ioRasterizer, inScreen);
}

// The state shared by the reflection steps. The test compares the low seven bits and passes where
// the reference is at most the stored value: reference 37 passes on 37 but not on 36. Only a pixel
// that passes gets inPass; a failed one keeps its value.
GEStencilState ReflectionStencil(uint32_t inReference, uint32_t inPass) {
  return GEStencilState{true, inReference, 127, 127, kgeCompareLessEqual, kgeStencilKeep, kgeStencilKeep, inPass};
}

}  // namespace

void KDROWater::Render() {
  GERasterizer* const theRasterizer = GetRasterizer();
  if (theRasterizer == nullptr) return;
  GERasterizer& r = *theRasterizer;
  const uint32_t theScreen = GetScreen();
  const KDRenderSettings theSettings = KDGetRenderSettings();
  // Mirroring needs both a stencil buffer and the player's setting. Without either, the water is
  // still drawn and only the stencil steps are left out.
  const bool theReflections = r.HasStencilBuffer(theScreen) && theSettings.mRenderReflections;
  // One and one add the effects' colour to what is already on the screen.
  r.SetBlendFactors(kgeBlendOne, kgeBlendOne, theScreen);
  RTSGetCurrentEnvironment().ApplyNeutralAmbient(r, theScreen);
  // The effect layers are drawn at factor 1; the configured brightness comes back before the water
  // techniques.
  r.SetBrightnessFactor(1.0f, theScreen);
  // The water's effects: their manager is replaced at game start under the
  // world lock, so it is drawn under that lock.
  const bool theLocked = gGraphicsThread != nullptr && gGraphicsThread->LockWorldForDraw();
  if (gFXManager != nullptr) {
    gFXManager->DrawLayer(&r, GETransformation{}, 6, theScreen);
    gFXManager->DrawLayer(&r, GETransformation{}, 3, theScreen);
  }
  // Unlocks only if the lock was really taken above, since there may be no graphics thread or the
  // lock may be refused.
  if (theLocked) gGraphicsThread->UnlockWorldAfterDraw();
  r.SetBrightnessFactor(theSettings.mBrightnessFactor, theScreen);
  DrawWaterTechnique(r, theScreen, kgeWaterTechnique);
  DrawWaterTechnique(r, theScreen, kgeShoreWaveTechnique);
  DrawWaterTechnique(r, theScreen, kgeFogOfWarTechnique);
  if (!theReflections) return;
  if (auto* const theWater = static_cast<GEWaterTechnique*>(gTechniqueManager.GetTechnique(
          &r, theScreen, kgeWaterTechnique, theSettings.mGraphicsQuality))) {
    // Lays the mark 36 over the water surface. It has to come before the reflections, which test
    // against it and so stay off dry land.
    theWater->DrawStencilOnly(gTerrainParameters, r, kWaterMark, theScreen);
  }
  DrawReflections();
}

// Repeats the checks of Render because it is public and may be called alone; the sorter is null
// while no scene exists.
void KDROWater::DrawReflections() {
  GERasterizer* const theRasterizer = GetRasterizer();
  if (theRasterizer == nullptr || !theRasterizer->HasStencilBuffer(GetScreen()) || GetReflectionSorter() == nullptr) {
    return;
  }
  GERasterizer& r = *theRasterizer;
  const uint32_t theScreen = GetScreen();
  // Reference 0 is at most any stored value, so this state hides nothing. It is a starting point
  // until each record sets its own references.
  r.SetStencil(ReflectionStencil(0, kgeStencilKeep), theScreen);
  r.SetFogAttributes(GEFogAttributes{}, theScreen);
  const float theWhite[3] = {1.0f, 1.0f, 1.0f};
  r.SetAmbient(theWhite, 1.0f, theScreen);
  r.SetLighting(false, theScreen);
  KDWalkDepthSorter(*GetReflectionSorter(), [&](RTSUnitParameters& ioRecord) { DrawReflection(ioRecord); });
  r.SetVertexShader(0, theScreen);
  r.SetPixelShader(0, theScreen);
  // Changes only the enabled flag of the state the last record left, keeping its other fields.
  GEStencilState theOff = r.GetStencil();
  theOff.mEnabled = false;
  r.SetStencil(theOff, theScreen);
  RTSGetCurrentEnvironment().ApplyFog(r, theScreen);
}

// Draws one record mirrored, in three steps: raise the mark under its outline, draw its techniques
// there, then zero the outline. Records come front to back, so the zeroed pixels keep a farther
// reflection from covering a nearer one. The record is altered meanwhile and must leave as it
// came.
void KDROWater::DrawReflection(RTSUnitParameters& ioRecord) {
  GERasterizer& r = *GetRasterizer();
  const uint32_t theScreen = GetScreen();
  GECachedRenderData* const theCopy = ioRecord.mCopyNode;
  const bool theValid = theCopy != nullptr && theCopy->mValid;
  const bool theFilled = theCopy != nullptr && theCopy->mFilled;
  // The cached copy counts as neither valid nor filled while the mirrored placement is in use; its
  // former flags return on both ways out.
  if (theCopy != nullptr) theCopy->mValid = theCopy->mFilled = false;
  const auto RestoreCopy = [&] {
    if (theCopy == nullptr) return;
    theCopy->mValid = theValid;
    theCopy->mFilled = theFilled;
  };
  // Written as a negated comparison so that a scale that is not a number is turned away as well as
  // zero and negative ones.
  if (!(ioRecord.mScale > 0.0f) || (ioRecord.mLook.mModel == nullptr && ioRecord.mModelOverride == nullptr)) {
    RestoreCopy();
    return;
  }
  const UMMatrix thePlacement = ioRecord.mTransformation.GetMatrix();
  const float theOpacity = ioRecord.mOpacity;
  // Mirrored in the plane z = 0.
  ioRecord.mTransformation.SetMatrix(thePlacement * UMMatrixScaling(1.0f, 1.0f, -1.0f));
  // Scales the record's own opacity, so a fading unit's reflection fades with it: 0.8 becomes
  // 0.28.
  ioRecord.mOpacity = theOpacity * kReflectionOpacity;
  auto* const theReflection = static_cast<RTSUnitTechnique*>(
      RTSGetUnitTechnique(ioRecord.mLook.mTree ? krtsTreeReflectionTechnique : krtsUnitReflectionTechnique));
  const uint32_t theSource = r.GetBlendSource(), theDestination = r.GetBlendDestination();
  // Zero and one as blend factors leave the colour on the screen unchanged, so the model touches
  // only the stencil here. The factors found on entry are put back for the visible pass.
  const auto DrawMarkOnly = [&](uint32_t inReference, uint32_t inPass) {
    r.SetStencil(ReflectionStencil(inReference, inPass), theScreen);
    r.SetBlendFactors(kgeBlendZero, kgeBlendOne, theScreen);
    if (theReflection != nullptr) theReflection->Draw(ioRecord, r, theScreen);
    r.SetBlendFactors(theSource, theDestination, theScreen);
  };
  DrawMarkOnly(kWaterMark, kgeStencilIncrementSaturate);
  // Only pixels the first step raised to at least 37 pass; bare water at 36 fails. If there is no
  // reflection technique, nothing was raised and nothing shows.
  r.SetStencil(ReflectionStencil(kWaterMark + 1, kgeStencilKeep), theScreen);
  for (GETechnique* theTechnique : ioRecord.mTechniques) {
    const uint32_t theID = theTechnique->GetID();
    // The caustic techniques take no part in the mirrored picture.
    if (theID == krtsWaterCausticUnitTechnique || theID == krtsWaterCausticTreeTechnique) continue;
    if (auto* const thePart = dynamic_cast<RTSUnitTechnique*>(theTechnique)) thePart->Draw(ioRecord, r, theScreen);
  }
  DrawMarkOnly(kWaterMark + 1, kgeStencilZero);
  ioRecord.mTransformation.SetMatrix(thePlacement);
  ioRecord.mOpacity = theOpacity;
  RestoreCopy();
}
