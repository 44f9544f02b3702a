// A whole scene's drawing on the OpenGL back-end at 1024x768 (Mesa's
// software renderer under Xvfb: run with xvfb-run): a 160 x 160 terrain with
// its water, 1,000 unit models through the unit program, and with the first
// argument their shadow volumes and the fill, with the second their
// see-through boxes. The render data's own cost (the records filled from the
// world) is bench_render_prepare_units.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/ge/GEEngineTechniques.h"
#include "engine/ge/GEInitialize.h"
#include "engine/ge/GEModel.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETerrainMesh.h"
#include "engine/ge/GETerrainParameters.h"
#include "engine/ge/GETypes.h"
#include "engine/ge/GEVertexBuffer.h"
#include "engine/ge/GEWindow.h"

namespace {

constexpr int32_t kMapSide = 160;
constexpr uint32_t kUnits = 1000;

/// A unit-sized box of the player-colour material.
GEModel* MakeBenchUnit() {
  GEModelNodeData theNode;
  theNode.mName = UWideString("body");
  theNode.mTransformations.push_back(UMMatrix{});
  theNode.mMaterials.push_back(0);
  // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z, so corner 5 is (0.3,
  // -0.3, 1.2). Normals point away from the box's centre at z 0.6, since the faces share their
  // corners.
  for (int i = 0; i < 8; ++i) {
    const UMVector3 p{(i & 1) ? 0.3f : -0.3f, (i & 2) ? 0.3f : -0.3f, (i & 4) ? 1.2f : 0.0f};
    theNode.mVertices.push_back(GEModelVertex{p, UMVec3Normalize(UMVector3{p.x, p.y, p.z - 0.6f}), {0, 0}});
    theNode.mBox.Include(p);
  }
  // Corners run counter-clockwise seen from outside: 4, 5, 7, 6 gives a normal of +z for the top.
  // All six faces must keep this winding, and together they close the box, as a shadow volume's
  // caster should be.
  const uint32_t theFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : theFaces) {
    // Each face is cut along the diagonal from its first to its third corner, and both halves keep
    // the winding: 0, 2, 3, 1 becomes 0, 2, 3 and 0, 3, 1.
    theNode.mTriangles.push_back(GEModelTriangle{{f[0], f[1], f[2]}, 0});
    theNode.mTriangles.push_back(GEModelTriangle{{f[0], f[2], f[3]}, 0});
  }
  // The caller takes over the model and gives it up with Dereference.
  auto* theModel = new GEModel();
  theModel->Build(UWideString("bench unit"), 1, {GEMaterial(UWideString("player color"))}, {theNode});
  return theModel;
}

/// Looking down at 50 degrees on the middle of the map from 60 units away.
void SetBenchCamera(GERasterizer& ioRasterizer) {
  const UMVector3 theEye{80.0f, 40.0f, 50.0f}, theTarget{80.0f, 80.0f, 0.0f};
  const UMVector3 theForward = UMVec3Normalize(theTarget - theEye);
  // Forward must not be vertical, or this cross product would be zero. Here right comes out as +x,
  // and up leans towards +y and +z.
  const UMVector3 theRight = UMVec3Normalize(UMVec3Cross(theForward, UMVector3{0, 0, 1}));
  const UMVector3 theUp = UMVec3Cross(theRight, theForward);
  UMMatrix theView;
  // The third row is the reversed forward, so points ahead of the eye have negative z in view
  // space. The last column moves the eye to the origin; translations sit in column 3, as in the
  // unit placements below.
  const UMVector3 theRows[3] = {theRight, theUp, theForward * -1.0f};
  for (int r = 0; r < 3; ++r) {
    theView(r, 0) = theRows[r].x;
    theView(r, 1) = theRows[r].y;
    theView(r, 2) = theRows[r].z;
    theView(r, 3) = -UMVec3Dot(theRows[r], theEye);
  }
  // The half angle of 0.45 radians is the vertical one, and x is scaled by 768 / 1024 to keep the
  // proportions of the window. Depth runs from -1 at the near plane to 1 at the far one: at z = -1
  // it is 1.005 - 2.005 = -1, divided by a w of 1.
  const float theFocal = 1.0f / std::tan(0.45f), theNear = 1.0f, theFar = 400.0f;
  UMMatrix theProjection;
  theProjection(0, 0) = theFocal * 768.0f / 1024.0f;
  theProjection(1, 1) = theFocal;
  theProjection(2, 2) = (theNear + theFar) / (theNear - theFar);
  theProjection(2, 3) = 2.0f * theNear * theFar / (theNear - theFar);
  theProjection(3, 2) = -1.0f;
  // Together with the -1 before it, this makes w equal to -z, which gives the perspective
  // division.
  theProjection(3, 3) = 0.0f;
  ioRasterizer.SetEffectCamera(theView, theProjection, 0);
}

void BM_SceneWithThousandUnits(benchmark::State& ioState) {
  const bool theShadows = ioState.range(0) != 0;
  const bool theOverlays = ioState.range(1) != 0;
  // The display starts once for the process: the framework calls this
  // function several times, and video does not always start again.
  static GERasterizer* sRasterizer = nullptr;
  // A failed attempt is remembered too: later calls find sRasterizer still null and skip at once
  // instead of trying again.
  static bool sTried = false;
  if (!sTried) {
    sTried = true;
    GEWindow* theWindow = nullptr;
    // Each step needs the one before it, and the chain stops at the first failure. The window is
    // not deleted here, because the later calls draw into it through sRasterizer.
    if (GEInitialize("", nullptr) == keseOK && !GEGetIsHeadless() && GEGetRasterizer(0)->Initialize() == keseOK &&
        GEGetRasterizer(0)->GetScreen(0)->CreateWindow("bench", "bench", 0, 0, 1024, 768, true, theWindow) == keseOK) {
      sRasterizer = GEGetRasterizer(0);
    }
  }
  if (sRasterizer == nullptr) {
    ioState.SkipWithError("no display or window: run under xvfb-run");
    return;
  }
  GERasterizer* const theRasterizer = sRasterizer;
  // Rolling hills with a lake in the middle, everything seen.
  GETerrainMesh theMesh;
  theMesh.CreateFlatMesh(kMapSide, kMapSide, 0.0f);
  for (int32_t r = 0; r < kMapSide; ++r) {
    for (int32_t c = 0; c < kMapSide; ++c) {
      // The heights stay between -1 and 2: the product of sine and cosine is at most 1 in size,
      // times 1.5, plus 0.5.
      theMesh.SetZ(c, r, 1.5f * std::sin(0.1f * c) * std::cos(0.13f * r) + 0.5f);
      theMesh.SetViewCount(c, r, 2);
    }
  }
  GETerrainParameters theParameters;
  theParameters.mSetColors = {GEColor{0.3f, 0.6f, 0.2f, 1.0f}};
  // The capture comes after the loop so that it takes the finished heights and view counts.
  theParameters.CaptureTerrain(theMesh, true);
  GEModel* const theUnit = MakeBenchUnit();
  std::vector<UMMatrix> thePlacements(kUnits);
  std::vector<GEEffectVertex> theBoxes;
  for (uint32_t i = 0; i < kUnits; ++i) {
    // The units stand in 40 columns 2.5 apart and 25 rows 2 apart: unit 999 is in column 39 and
    // row 24, at (127.5, 88), still on the map. The height is taken from the mesh, so they stand
    // on the hills.
    const float x = 30.0f + static_cast<float>(i % 40) * 2.5f, y = 40.0f + static_cast<float>(i / 40) * 2.0f;
    thePlacements[i](0, 3) = x;
    thePlacements[i](1, 3) = y;
    thePlacements[i](2, 3) = theMesh.GetMeshZ(x, y);
    // The bit order differs from the model's corners: bit 1 is the height here, with set meaning
    // the ground, and bit 2 is y. Corner 0 is thus at the top and corner 6 on the ground. Each
    // unit adds exactly eight corners in a row.
    for (uint32_t k = 0; k < 8; ++k) {
      GEEffectVertex theCorner;
      theCorner.mX = x + ((k & 1) ? 0.3f : -0.3f);
      theCorner.mY = y + ((k & 4) ? 0.3f : -0.3f);
      theCorner.mZ = thePlacements[i](2, 3) + ((k & 2) ? 0.0f : 1.2f);
      theCorner.mColor = 0xA6FF0000u;
      theBoxes.push_back(theCorner);
    }
  }
  GEShadowVolume theVolume;
  // This is the same direction as the light set in DrawFrame; change both together, or the shadows
  // will not match the shading.
  theVolume.mDirection[0] = 0.5f;
  theVolume.mDirection[1] = 0.3f;
  theVolume.mDirection[2] = -0.8f;
  theVolume.mLength = 6.0f;
  theVolume.mCapped = true;
  const float theShadowColor[3] = {0.0f, 0.0f, 0.0f};
  // Everything is captured by reference, so the function must not outlive this call. A frame whose
  // BeginScene fails is left out without being presented.
  const auto DrawFrame = [&] {
    if (theRasterizer->BeginScene(0) != 0) return;
    theRasterizer->ClearToColour(0.5f, 0.6f, 0.8f, 0, 0);
    SetBenchCamera(*theRasterizer);
    theRasterizer->SetEffectLight(UMVector3{0.5f, 0.3f, -0.8f}, 0);
    theRasterizer->DrawEngineTechnique(kgeTerrainTechnique, 0, theParameters, 0);
    theRasterizer->DrawEngineTechnique(kgeWaterTechnique, 0, theParameters, 0);
    theRasterizer->SetVertexShader(kgeVertexUnit, 0);
    theRasterizer->SetDepthMode(kgeDepthTestAndWrite, 0);
    // Factors of one and zero replace what is behind, so the units are opaque and hide each other
    // by depth alone.
    theRasterizer->SetBlendFactors(kgeBlendOne, kgeBlendZero, 0);
    GEModelDrawState theState;
    theState.mColor = UMVector4{0.9f, 0.1f, 0.1f, 1.0f};
    for (const UMMatrix& thePlacement : thePlacements) theRasterizer->DrawModel(*theUnit, thePlacement, theState, 2, 0);
    // The unit program is taken off again before the shadows and boxes, which are not drawn with
    // it.
    theRasterizer->SetVertexShader(0, 0);
    if (theShadows) {
      // All volumes are drawn before the single fill, so the shade is laid over the scene once and
      // not once per unit.
      for (const UMMatrix& thePlacement : thePlacements) {
        theRasterizer->DrawShadowVolume(*theUnit, thePlacement, GEModelDrawState{}, theVolume, 0);
      }
      theRasterizer->DrawShadowFill(theShadowColor, 0.5f, 0);
    }
    if (theOverlays) {
      theRasterizer->SetBlendFactors(kgeBlendSourceAlpha, kgeBlendInverseSourceAlpha, 0);
      // The count is in boxes, not corners: 1,000 boxes use the 8,000 corners gathered above.
      theRasterizer->DrawSelectionBoxes(theBoxes.data(), kUnits, 0);
    }
    theRasterizer->EndScene(0);
    theRasterizer->Present(0);
  };
  // The first frame builds the device programs: not measured.
  DrawFrame();
  for (auto theTurn : ioState) DrawFrame();
  ioState.SetItemsProcessed(ioState.iterations());
  // The model is released only after the last frame, as every frame draws from it.
  theUnit->Dereference();
}
// The first number of each pair is read as range(0), the shadows, and the second as range(1), the
// overlays.
BENCHMARK(BM_SceneWithThousandUnits)
    ->ArgNames({"shadows", "overlays"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
