// The unit layer's selection rings: the six ring models and the rings on
// the ground under the selected units, drawn in their owners' colours, and
// under a hovered tree in white.
#include "engine/ge/GEModel.h"
#include "engine/ge/GERasterizer.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/graphics/KDRenderLayers.h"

// Builds flat ring meshes from a small shape table and lays them on the ground under units and
// hovered trees. BuildSelectionRing makes one model for a table row; DrawGroundSelectionRings
// fetches ring 0 through GetSelectionRing and draws it once for each record that qualifies. Units
// come from the same list as their status bars, so the two appear together. Blending and fog are
// changed for the drawing and put back afterwards.
GEModel* KDROUnits::sRings[kRingCount] = {};

namespace {

// Sizes are in model units with an outer radius of 0.5, so a width of 0.15 leaves an inner radius
// of 0.35 and an unscaled circle is 1 across.
struct RingShape {
  uint32_t mSegments;
  float mWidth;
  float mRotation;  ///< radians
};
constexpr float kRingPi = 3.14159265f;
// Four segments make a square, and the turn by 45 degrees puts its corners on the diagonals, so
// its sides run along the model's x and y axes.
constexpr RingShape kRingShapes[KDROUnits::kRingCount] = {{40, 0.15f, 0.0f}, {40, 0.10f, 0.0f},
                                                         {40, 0.05f, 0.0f}, {4, 0.10f, kRingPi / 4.0f},
                                                         {4, 0.05f, kRingPi / 4.0f}, {40, 0.025f, 0.0f}};
/// Rings stand this far above the ground so that it does not hide them.
constexpr float kRingLift = 0.06f;
// Applies to units only: a ring size of 2 gives a circle 2.6 across.
constexpr float kRingScale = 1.3f;

}  // namespace

// Returns a new model whose reference passes to the caller, or null for an index out of range or a
// failed build.
GEModel* KDROUnits::BuildSelectionRing(uint32_t inRing) {
  if (inRing >= kRingCount) return nullptr;
  const RingShape& theShape = kRingShapes[inRing];
  const uint32_t n = theShape.mSegments;
  std::vector<GEModelNodeData> theNodes(1);
  GEModelNodeData& theNode = theNodes[0];
  theNode.mName = UWideString("unit selection");
  theNode.mTransformations.assign(1, UMMatrix{});
  const UMVector3 theUp{0.0f, 0.0f, 1.0f};
  for (uint32_t j = 0; j < n; ++j) {
    // Pair j: (0, 0.5) and (0, 0.5 - width) turned about z.
    const float theAngle = theShape.mRotation + static_cast<float>(j + 1) * 2.0f * kRingPi / static_cast<float>(n);
    const float s = UMFastSinFullFunction(theAngle), c = UMFastCosFullFunction(theAngle);
    // The outer point must come first: the triangles below count on vertex 2j being outer and 2j +
    // 1 inner.
    for (const float theRadius : {0.5f, 0.5f - theShape.mWidth}) {
      const UMVector3 thePoint{-theRadius * s, theRadius * c, 0.0f};
      theNode.mVertices.push_back(
          GEModelVertex{thePoint, theUp, UMVector2{0.5f, theRadius == 0.5f ? 0.0f : 1.0f}});
      theNode.mBox.Include(thePoint);
    }
  }
  // Two triangles join each pair to the next, for j = 0 (0, 2, 1) and (1, 2, 3). The loop stops
  // before the last pair, which has no successor.
  for (uint32_t j = 0; j + 1 < n; ++j) {
    const uint32_t v = 2 * j;
    theNode.mTriangles.push_back(GEModelTriangle{{v, v + 2, v + 1}, 0});
    theNode.mTriangles.push_back(GEModelTriangle{{v + 1, v + 2, v + 3}, 0});
  }
  // Closes the ring from the last pair back to pair 0 with the same winding; for n = 4 these are
  // (6, 0, 7) and (7, 0, 1).
  theNode.mTriangles.push_back(GEModelTriangle{{2 * n - 2, 0, 2 * n - 1}, 0});
  theNode.mTriangles.push_back(GEModelTriangle{{2 * n - 1, 0, 1}, 0});
  auto* theModel = new GEModel();
  if (theModel->Build(UWideString("unit selection"), 1, {}, std::move(theNodes)) != keseOK) {
    theModel->Dereference();
    return nullptr;
  }
  return theModel;
}

// Steps 0, 1, 2 and back to 0; a mode outside that range is left as it is.
void KDROUnits::CycleSelectionCircleMode() {
  const int32_t theMode = sSelectionCircleMode;
  if (theMode >= 0 && theMode <= 2) sSelectionCircleMode = (theMode + 1) % 3;
}

UMMatrix KDROUnits::ComputeGroundRingPlacement(const RTSUnitParameters& inRecord) {
  const float theSize = kRingScale * inRecord.mSelectionRingSize;
  UMMatrix thePlacement = inRecord.mTransformation.GetMatrix() * UMMatrixScaling(theSize, theSize, 1.0f);
  // Added after the scaling so that the lift stays the same for every ring size.
  thePlacement(2, 3) += kRingLift;
  return thePlacement;
}

void KDROUnits::DrawGroundSelectionRings() {
  GERasterizer& r = *GetRasterizer();
  const uint32_t theScreen = GetScreen();
  const uint32_t theSource = r.GetBlendSource(), theDestination = r.GetBlendDestination();
  const GEFogAttributes theFog = r.GetFogAttributes();
  r.SetBlendFactors(kgeBlendSourceAlpha, kgeBlendInverseSourceAlpha, theScreen);
  r.SetFogAttributes(GEFogAttributes{}, theScreen);
  // Every class shows the widest circle until classes name their ring.
  GEModel* const theRing = GetSelectionRing(0);
  const auto Draw = [&](const UMMatrix& inPlacement, const float (&inColor)[3]) {
    GEModelDrawState theState;
    theState.mColor = UMVector4{inColor[0], inColor[1], inColor[2], 1.0f};
    theState.mTexture = GetSharedTexture(kUnitSelection);
    r.DrawModel(*theRing, inPlacement, theState, 2, theScreen);
  };
  for (const KDROUnit* theRecord : sStatusBarRecords) {
    // A missing ring model skips the records instead of returning early, so the state is still
    // restored below. The negated comparison also rejects a NaN size.
    if (theRing == nullptr || theRecord == nullptr || !(theRecord->mSelectionRingSize > 0.0f) ||
        theRecord->mHiddenFromLocal != 0) {
      continue;
    }
    Draw(ComputeGroundRingPlacement(*theRecord), theRecord->mTeamColor);
  }
  // A hovered tree: a white ring as wide as its ring size.
  constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
  for (const KDROTree* theRecord : sMarkedTreeRecords) {
    if (theRing == nullptr || !(theRecord->mSelectionRingSize > 0.0f)) continue;
    const float theSize = theRecord->mSelectionRingSize;
    UMMatrix thePlacement = theRecord->mTransformation.GetMatrix() * UMMatrixScaling(theSize, theSize, 1.0f);
    thePlacement(2, 3) += kRingLift;
    Draw(thePlacement, kWhite);
  }
  r.SetFogAttributes(theFog, theScreen);
  r.SetBlendFactors(theSource, theDestination, theScreen);
}
