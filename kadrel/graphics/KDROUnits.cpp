// The unit layer: the frame's unit and tree records drawn by their
// techniques batch by batch with the stencil marks that keep effects off
// the rings and show units behind others as boxes, then the overlays.
#include <algorithm>

#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETextureManager.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDRenderLayers.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "rts/graphics/RTSEnvironment.h"
#include "rts/graphics/RTSUnitTechnique.h"

// Draws the frame's units and trees in passes that build on one another through the stencil
// buffer. While mStencilMarking is set, DrawUnitRecord writes an owner's mark for each unit and
// stores its bounding box in sBoxes; later passes alter those marks, and Render finally draws the
// boxes where the marks show a unit to be covered. Rings and overlays follow, and the stencil and
// fog found at the start are put back. The boxes need CreateSharedBuffers to have run; without it
// the units are still drawn, but unmarked.
bool KDROUnits::sBuffersCreated = false;
GETexture* KDROUnits::sSharedTextures[kSharedTextureCount] = {};
GETextureManager* KDROUnits::sSharedTextureManager = nullptr;
// One list per owner index, eight vertices to a box; emptied at the start of each Render and
// filled while the marking passes run.
std::vector<GEEffectVertex> KDROUnits::sBoxes[kBoxSlots];

namespace {

constexpr uint32_t kBoxCorners = 8;
/// From this detail reduction on, no unit is shown through others.
constexpr int32_t kBoxDetailLimit = 60;

GEStencilState Stencil(uint32_t inReference, uint32_t inRead, uint32_t inWrite, uint32_t inComparison,
                       uint32_t inFail, uint32_t inDepthFail, uint32_t inPass) {
  return GEStencilState{true, inReference, inRead, inWrite, inComparison, inFail, inDepthFail, inPass};
}

}  // namespace

void KDROUnits::LoadSharedMedia(GETextureManager& inTextures) {
  struct Setting {
    const char* mName;
    uint32_t mFilter;     ///< minification and magnification
    uint32_t mMip;
    uint32_t mAddressing;
  };
  static constexpr Setting kSettings[kSharedTextureCount] = {{"textures\\DottedLine", 1, 0, 2},
                                                             {"textures\\UnitSelection", 2, 1, 2},
                                                             {"textures\\spbanner", 2, 1, 0},
                                                             {"textures\\UI_xplayerbanner", 2, 1, 0}};
  // Must come before the manager is stored, because releasing sets it to null. It also drops what
  // an earlier load still holds, so loading twice does not leak references.
  ReleaseSharedMedia();
  sSharedTextureManager = &inTextures;
  for (uint32_t i = 0; i < kSharedTextureCount; ++i) {
    GETexture* const theTexture = inTextures.LoadTexture(UWideString(kSettings[i].mName), GETextureDescription{});
    sSharedTextures[i] = theTexture;
    // A texture that fails to load leaves a null entry and the rest still load.
    if (theTexture == nullptr) continue;
    theTexture->SetStageAlphaMode(0, 2);
    theTexture->SetStageColorMode(0, 2);
    theTexture->SetStageMinFilterMode(0, kSettings[i].mFilter);
    theTexture->SetStageMagFilterMode(0, kSettings[i].mFilter);
    theTexture->SetStageMipFilterMode(0, kSettings[i].mMip);
    theTexture->SetStageMipMapBias(0, 0.0f);
    theTexture->SetStageTextureAddressingMode(0, kSettings[i].mAddressing);
  }
  for (uint32_t i = 0; i < kRingCount; ++i) sRings[i] = BuildSelectionRing(i);
}

// Every pointer is nulled once released, so a repeated call finds nothing to do. The textures are
// removed from the manager that loaded them, which is why LoadSharedMedia remembers it.
void KDROUnits::ReleaseSharedMedia() {
  for (GETexture*& theTexture : sSharedTextures) {
    if (theTexture == nullptr) continue;
    theTexture->Dereference();
    if (sSharedTextureManager != nullptr) sSharedTextureManager->RemoveTexture(theTexture);
    theTexture = nullptr;
  }
  sSharedTextureManager = nullptr;
  for (GEModel*& theRing : sRings) {
    if (theRing != nullptr) theRing->Dereference();
    theRing = nullptr;
  }
}

void KDROUnits::Initialize() {
  // Respects the detail setting: at a reduction of 60 or more no buffers are made, which also
  // turns the stencil marking off in Render.
  CreateSharedBuffers(true);
  if (gUnitPicker != nullptr) gUnitPicker->SetReady(true);
}

void KDROUnits::Uninitialize() {
  if (gUnitPicker != nullptr) {
    gUnitPicker->ClearModels();
    gUnitPicker->SetReady(false);
  }
  ReleaseSharedBuffers();
}

void KDROUnits::Prepare() {
  // Skipped when the frame's units are already prepared, so BeginFrame is not repeated.
  if (!GetUnitsPrepared()) BeginFrame();
}

void KDROUnits::CreateSharedBuffers(bool inRespectDetail) {
  if (sBuffersCreated) return;
  if (inRespectDetail && KDGetRenderSettings().mDetailReduction >= kBoxDetailLimit) return;
  for (std::vector<GEEffectVertex>& theSlot : sBoxes) {
    theSlot.clear();
    // Reserves the most that AddSelectionBox will store, so the lists do not reallocate while
    // drawing; clearing them each frame keeps the capacity.
    theSlot.reserve(kBoxesPerSlot * kBoxCorners);
  }
  sBuffersCreated = true;
}

void KDROUnits::ReleaseSharedBuffers() {
  // Swapping with an empty vector gives the memory back, which clear would not.
  for (std::vector<GEEffectVertex>& theSlot : sBoxes) std::vector<GEEffectVertex>().swap(theSlot);
  sBuffersCreated = false;
}

// Stores the box's corners, already placed in the world, in the owner's list. False means that
// nothing was stored (no buffers, owner out of range or list full), and the caller then gives the
// unit the general mark instead of an owner's.
bool KDROUnits::AddSelectionBox(uint32_t inOwner, const GEModelBox& inBox, const UMMatrix& inPlacement,
                                const float (&inColor)[3]) {
  if (!sBuffersCreated || inOwner >= kBoxSlots) return false;
  std::vector<GEEffectVertex>& theSlot = sBoxes[inOwner];
  if (theSlot.size() >= kBoxesPerSlot * kBoxCorners) return false;
  // The alpha byte 0xA6 is 166 of 255, about 0.65, the same value that goes into mU below.
  const uint32_t thePacked = (0xA6u << 24) | (GEColor::ChannelToByte(inColor[0]) << 16) |
                             (GEColor::ChannelToByte(inColor[1]) << 8) | GEColor::ChannelToByte(inColor[2]);
  for (uint32_t k = 0; k < kBoxCorners; ++k) {
    // Bit 0 of the corner number picks x, bit 2 picks y and bit 1 picks z, where a clear bit 1
    // means the top. Corner 5 is thus maximum x, maximum y, top; corner 6 is minimum x, maximum y,
    // bottom.
    const UMVector3 theCorner{(k & 1) != 0 ? inBox.mMax.x : inBox.mMin.x, (k & 4) != 0 ? inBox.mMax.y : inBox.mMin.y,
                              (k & 2) != 0 ? inBox.mMin.z : inBox.mMax.z};
    const UMVector3 thePlaced = UMVec3TransformCoord(theCorner, inPlacement);
    GEEffectVertex theVertex;
    theVertex.mX = thePlaced.x;
    theVertex.mY = thePlaced.y;
    theVertex.mZ = thePlaced.z;
    theVertex.mColor = thePacked;
    theVertex.mU = 0.65f;
    theSlot.push_back(theVertex);
  }
  return true;
}

uint32_t KDROUnits::GetBoxCount(uint32_t inOwner) {
  return inOwner < kBoxSlots ? static_cast<uint32_t>(sBoxes[inOwner].size() / kBoxCorners) : 0;
}

bool KDROUnits::OverlaysSuppressed() {
  const KDRenderSettings theSettings = KDGetRenderSettings();
  return theSettings.mOverlaysHidden || theSettings.mMovieMode;
}

void KDROUnits::DrawUnitRecord(RTSUnitParameters& ioRecord) {
  // Written as a negated comparison so that a scale that is not a number is skipped along with
  // zero and negative ones.
  if (!(ioRecord.mScale > 0.0f)) return;
  GERasterizer& r = *GetRasterizer();
  const uint32_t theScreen = GetScreen();
  if (mStencilMarking) {
    // The general mark, for trees and for units that get no box. Under the write mask of 127 it is
    // stored as 127, above the owners' small even marks.
    uint32_t theReference = 255;
    const KDROUnit* const theUnit = ioRecord.mLook.mTree ? nullptr : static_cast<const KDROUnit*>(&ioRecord);
    GEModel* const theModel = ioRecord.mModelOverride != nullptr ? ioRecord.mModelOverride : ioRecord.mLook.mModel;
    if (theUnit != nullptr && theModel != nullptr && ioRecord.mHiddenFromLocal == 0 &&
        KDGetRenderSettings().mDetailReduction < kBoxDetailLimit &&
        AddSelectionBox(ioRecord.mOwnerIndex, theModel->GetBoundingBox(),
                        UMMatrixScaling(ioRecord.mScale, ioRecord.mScale, ioRecord.mScale) *
                            ioRecord.mTransformation.GetMatrix(),
                        ioRecord.mTeamColor)) {
      // Even marks from 2 upward: owner 0 writes 2, owner 1 writes 4. Bit 0 stays clear for the
      // later passes to set, and Render's box test relies on this numbering.
      theReference = 2 * ioRecord.mOwnerIndex + 2;
    }
    // Only the reference is replaced; the comparison and actions stay as Render set them, so the
    // same code serves both the opaque and the never-passing translucent pass.
    GEStencilState theStencil = r.GetStencil();
    theStencil.mReference = theReference;
    r.SetStencil(theStencil, theScreen);
  }
  if (ioRecord.mLook.mModel == nullptr && ioRecord.mModelOverride == nullptr) {
    // No model loaded: a box in the team's colour still shows where it stands.
    GEEffectVertex theCorners[8];
    MakeMarkerBox(ioRecord, theCorners);
    r.DrawMarkerBoxes(theCorners, 1, theScreen);
    return;
  }
  for (GETechnique* theTechnique : ioRecord.mTechniques) {
    // The cast passes over null entries and techniques of other kinds.
    if (auto* const thePart = dynamic_cast<RTSUnitTechnique*>(theTechnique)) thePart->Draw(ioRecord, r, theScreen);
  }
}

void KDROUnits::MakeMarkerBox(const RTSUnitParameters& inRecord, GEEffectVertex (&outCorners)[8]) {
  static constexpr float kTreeColor[3] = {0.12f, 0.32f, 0.1f};
  const float(&theColor)[3] = inRecord.mLook.mTree ? kTreeColor : inRecord.mTeamColor;
  const float theOpacity = std::clamp(inRecord.mOpacity * inRecord.mStealthOpacity, 0.0f, 1.0f);
  const uint32_t thePacked = (GEColor::ChannelToByte(theOpacity) << 24) | (GEColor::ChannelToByte(theColor[0]) << 16) |
                             (GEColor::ChannelToByte(theColor[1]) << 8) | GEColor::ChannelToByte(theColor[2]);
  const float theScale = inRecord.mScale > 0.0f ? inRecord.mScale : 1.0f;
  const float theHalf = 0.4f * static_cast<float>(std::max<uint32_t>(inRecord.mFootprintSize, 1)) * theScale;
  const GE3DPoint theAt = inRecord.mTransformation.GetPosition();
  for (uint32_t k = 0; k < 8; ++k) {
    GEEffectVertex& theVertex = outCorners[k];
    theVertex = GEEffectVertex{};
    theVertex.mX = theAt.x + ((k & 1) != 0 ? theHalf : -theHalf);
    theVertex.mY = theAt.y + ((k & 4) != 0 ? theHalf : -theHalf);
    theVertex.mZ = theAt.z + ((k & 2) != 0 ? 0.0f : 2.0f * theHalf);
    theVertex.mColor = thePacked;
  }
}

void KDROUnits::DrawBatch(uint32_t inBatch, bool inTrees) {
  GERasterizer& r = *GetRasterizer();
  const uint32_t theScreen = GetScreen();
  // Trees and units are lit by different light entries, 3 and 4; the depth-sorted pass makes the
  // same choice for each record.
  RTSGetCurrentEnvironment().ApplyLight(inTrees ? 3 : 4, r, theScreen);
  r.SetBlendFactors(kgeBlendSourceAlpha, kgeBlendInverseSourceAlpha, theScreen);
  const GEFogAttributes theFog = r.GetFogAttributes();
  KDWalkTextureBatch(inBatch, [&](RTSUnitParameters& ioRecord) {
    DrawUnitRecord(ioRecord);
    // Restored after each record, so fog changed while drawing one does not carry over to the
    // next.
    r.SetFogAttributes(theFog, theScreen);
  });
  if (inTrees) r.SetBlendFactors(kgeBlendSourceAlpha, kgeBlendInverseSourceAlpha, theScreen);
}

void KDROUnits::DrawDepthSortedUnits() {
  if (GetDepthSorter() == nullptr) return;
  GERasterizer& r = *GetRasterizer();
  const uint32_t theScreen = GetScreen();
  const GEFogAttributes theFog = r.GetFogAttributes();
  r.SetBlendFactors(kgeBlendSourceAlpha, kgeBlendInverseSourceAlpha, theScreen);
  KDWalkDepthSorter(*GetDepthSorter(), [&](RTSUnitParameters& ioRecord) {
    const bool theNormal = ioRecord.mNormalPass != 0;
    // A normal-pass record writes 255 through mask 126, setting bits 1 to 6, so what it covers
    // ranks above the low owner marks. The others set only bit 0: a mark of 2 becomes 3. Bit 7 is
    // left alone in both cases.
    r.SetStencil(Stencil(theNormal ? 255 : 1, 127, theNormal ? 126 : 1, kgeCompareAlways, kgeStencilKeep,
                         kgeStencilKeep, kgeStencilReplace),
                 theScreen);
    RTSGetCurrentEnvironment().ApplyLight(ioRecord.mLook.mTree ? 3 : 4, r, theScreen);
    const bool theMarking = mStencilMarking;
    // Marking is off during the draw, or DrawUnitRecord would overwrite the reference just set and
    // could store a second box for the unit.
    mStencilMarking = false;
    DrawUnitRecord(ioRecord);
    mStencilMarking = theMarking;
    r.SetFogAttributes(theFog, theScreen);
  });
}

void KDROUnits::Render() {
  GERasterizer* const theRasterizer = GetRasterizer();
  if (theRasterizer == nullptr) return;
  GERasterizer& r = *theRasterizer;
  const uint32_t theScreen = GetScreen();
  const bool theSuppressed = OverlaysSuppressed();
  const bool theScreenshot = gGraphicsThread != nullptr && gGraphicsThread->GetTakingScreenshot();
  // Screenshots and hidden overlays go without marks and boxes, as does a screen without a stencil
  // buffer.
  const bool theMarking = !theSuppressed && sBuffersCreated && r.HasStencilBuffer(theScreen) && !theScreenshot;
  const GEStencilState theStoredStencil = r.GetStencil();
  const GEFogAttributes theStoredFog = r.GetFogAttributes();
  // Cleared even when nothing will be marked, so boxes of an earlier frame neither reappear nor
  // count in GetBoxCount.
  for (std::vector<GEEffectVertex>& theSlot : sBoxes) theSlot.clear();
  RTSGetCurrentEnvironment().ApplyFog(r, theScreen);
  r.SetDepthRange(0.0f, 1.0f, theScreen);
  mStencilMarking = theMarking;
  if (theMarking) {
    // A pixel that passes takes the record's mark, while one hidden by depth keeps the mark of
    // what stands in front.
    r.SetStencil(Stencil(255, 127, 127, kgeCompareAlways, kgeStencilReplace, kgeStencilKeep, kgeStencilReplace),
                 theScreen);
  }
  DrawBatch(kOpaqueBatch, false);
  if (theMarking) {
    // The translucent records only leave their mark and their boxes here;
    // they are seen in the depth-sorted pass.
    GEStencilState theNever = r.GetStencil();
    // Every pixel now fails the stencil test, so no colour is drawn, yet the fail action still
    // replaces the mark.
    theNever.mComparison = kgeCompareNever;
    r.SetStencil(theNever, theScreen);
    DrawBatch(kTranslucentBatch, false);
  }
  // Turned off before the remaining batches, which use one fixed stencil state instead of a mark
  // per record.
  mStencilMarking = false;
  if (theMarking) {
    // Own-pass records and trees set just bit 0 where they are visible. A unit of owner 0 behind a
    // tree goes from 2 to 3, which lets its box show there; bare ground becomes 1, still too low
    // for any box.
    r.SetStencil(Stencil(1, 1, 1, kgeCompareAlways, kgeStencilKeep, kgeStencilKeep, kgeStencilReplace), theScreen);
  }
  DrawBatch(kOwnPassBatch, false);
  DrawBatch(kTreeBatch, true);
  DrawDepthSortedUnits();
  // What follows (boxes, rings, bars) is drawn as effects, without the unit
  // programs the techniques left set.
  r.SetVertexShader(0, theScreen);
  r.SetPixelShader(0, theScreen);
  if (theMarking) {
    // The boxes only read the stencil: all three actions keep it, so one owner's boxes do not
    // disturb the test for the next.
    r.SetStencil(Stencil(0, 127, 127, kgeCompareLessEqual, kgeStencilKeep, kgeStencilKeep, kgeStencilKeep), theScreen);
    RTSGetCurrentEnvironment().ApplyNeutralAmbient(r, theScreen);
    r.SetBrightnessFactor(1.0f, theScreen);
    r.SetBlendFactors(kgeBlendSourceAlpha, kgeBlendInverseSourceAlpha, theScreen);
    r.SetFogAttributes(GEFogAttributes{}, theScreen);
    for (uint32_t i = 0; i < kBoxSlots; ++i) {
      if (sBoxes[i].empty()) continue;
      GEStencilState theBox = r.GetStencil();
      // Passes where the stored mark is at least this odd number. Owner 0 tests with 3: its own
      // uncovered units hold 2 and fail, while 3 (covered by a tree) and 127 (the general mark)
      // pass. With 2 as reference each unit would be veiled by its own box.
      theBox.mReference = 2 * i + 3;
      r.SetStencil(theBox, theScreen);
      r.DrawSelectionBoxes(sBoxes[i].data(), static_cast<uint32_t>(sBoxes[i].size() / kBoxCorners), theScreen);
    }
    // Undoes the neutral brightness of 1 that the boxes were drawn with.
    r.SetBrightnessFactor(KDGetRenderSettings().mBrightnessFactor, theScreen);
  }
  if (!theSuppressed) {
    // The ground rings toggle stencil bit 7 under them, which keeps the
    // ground effects off them; drawn at the front of the depth range.
    r.SetDepthRange(0.0f, 0.0f, theScreen);
    // Reference 0 passes everywhere, and write mask 128 confines the inversion to bit 7, so the
    // owner marks below it survive.
    if (theMarking) r.SetStencil(Stencil(0, 127, 128, kgeCompareLessEqual, kgeStencilKeep, kgeStencilKeep, kgeStencilInvert), theScreen);
    DrawGroundSelectionRings();
    r.SetDepthRange(0.0f, 1.0f, theScreen);
    GEStencilState theOff = r.GetStencil();
    // The overlays must not be cut by the marks or toggle bit 7 as the rings do, so the stencil is
    // off for them.
    theOff.mEnabled = false;
    r.SetStencil(theOff, theScreen);
    // Both ends of the range are nearly 0, which puts the overlays in front of the scene whatever
    // their own depth.
    r.SetDepthRange(0.00001f, 0.00001f, theScreen);
    DrawOverlays();
    r.SetDepthRange(0.0f, 1.0f, theScreen);
  }
  // Hands the next layer the stencil and fog state this one was given.
  r.SetStencil(theStoredStencil, theScreen);
  r.SetFogAttributes(theStoredFog, theScreen);
}

void KDROUnits::PostRender() { DrawBannerTexts(); }
