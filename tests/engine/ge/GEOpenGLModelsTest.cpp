// The device-free parts of the unit programs on OpenGL: which program a
// vertex-program state selects, the blended pose of a model's triangles and
// the shadow volumes extruded from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/ge/GEModel.h"
#include "engine/ge/GEOpenGLModels.h"

namespace {

/// One triangle facing up (+z) in node 1 and one in node 2 whose material
/// is switched off; two frames, the second lifting node 1 by 2 in z.
GEModel* MakeTwoFrameModel() {
  std::vector<GEModelNodeData> theNodes(3);
  theNodes[0].mName = UWideString("root");
  theNodes[0].mTransformations.assign(2, UMMatrix{});
  const UMVector3 theUp{0.0f, 0.0f, 1.0f};
  for (int n = 1; n <= 2; ++n) {
    GEModelNodeData& theNode = theNodes[n];
    theNode.mName = UWideString(n == 1 ? "body" : "hidden");
    theNode.mParent = 0;
    theNode.mTransformations.assign(2, UMMatrix{});
    theNode.mMaterials = {static_cast<uint32_t>(n - 1)};
    theNode.mVertices = {GEModelVertex{UMVector3{0, 0, 1}, theUp, UMVector2{}},
                         GEModelVertex{UMVector3{1, 0, 1}, theUp, UMVector2{}},
                         GEModelVertex{UMVector3{0, 1, 1}, theUp, UMVector2{}}};
    theNode.mTriangles = {GEModelTriangle{{0, 1, 2}, 0}};
    theNode.mBox = GEModelBox{UMVector3{0, 0, 1}, UMVector3{1, 1, 1}};
  }
  // Row vectors: the fourth row is the translation.
  theNodes[1].mTransformations[1](3, 2) = 2.0f;
  std::vector<GEMaterial> theMaterials{GEMaterial(UWideString("player color")), GEMaterial(UWideString("off"))};
  auto* theModel = new GEModel();
  EXPECT_EQ(theModel->Build(UWideString("two frames"), 2, std::move(theMaterials), std::move(theNodes)), keseOK);
  theModel->GetMaterial(1)->SetDrawSwitch(false);
  return theModel;
}

}  // namespace

struct ProgramCase {
  uint32_t mShader;
  const char* mName;
  GEModelProgram mProgram;
};

class GEModelProgramChoice : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(GEModelProgramChoice, FixedCodesByKindNamedProgramsByName) {
  EXPECT_EQ(GEChooseModelProgram(GetParam().mShader, GetParam().mName), GetParam().mProgram);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, GEModelProgramChoice,
    ::testing::Values(ProgramCase{kgeVertexPlain, "", GEModelProgram::kPlain},
                      ProgramCase{kgeVertexPlainBlended, "", GEModelProgram::kPlain},
                      ProgramCase{kgeVertexHighlightBlended, "", GEModelProgram::kHighlight},
                      ProgramCase{kgeVertexUnit, "", GEModelProgram::kLit},
                      ProgramCase{kgeVertexBumpmappedBlended, "", GEModelProgram::kLit},
                      ProgramCase{3, "Cloaked Smoothed Model", GEModelProgram::kCloaked},
                      ProgramCase{4, "Burning Tree", GEModelProgram::kBurning},
                      ProgramCase{5, "Complex Damage 1 Light", GEModelProgram::kLit}));

TEST(GEOpenGLModelsPose, BlendsTheFramesScalesPlacesAndSkipsHiddenNodesAndSwitchedOffMaterials) {
  GEModel* const theModel = MakeTwoFrameModel();
  GEModelDrawState theState;
  theState.mFrame = 0;
  theState.mNextFrame = 1;
  theState.mFrameBlend = 0.25f;
  theState.mSize = 2.0f;
  // Column vectors: the last column is the position.
  UMMatrix thePlacement;
  thePlacement(0, 3) = 10.0f;
  thePlacement(1, 3) = 20.0f;
  const std::vector<UMVector3> thePoints = GEOpenGLModels::PlacedTriangles(*theModel, thePlacement, theState);
  ASSERT_EQ(thePoints.size(), 3u);  // node 2's material is off
  // z: (1 + 0.25 × 2) × 2 = 3; x of the second corner: 1 × 2 + 10.
  EXPECT_FLOAT_EQ(thePoints[0].z, 3.0f);
  EXPECT_FLOAT_EQ(thePoints[1].x, 12.0f);
  EXPECT_FLOAT_EQ(thePoints[2].y, 22.0f);
  theState.mHiddenNodes = uint64_t{1} << 1;
  EXPECT_TRUE(GEOpenGLModels::PlacedTriangles(*theModel, thePlacement, theState).empty());
  theModel->Dereference();
}

namespace {

/// A root, a "turret" node 2 along x whose triangle has a corner 1 along
/// its own x, and a "gun" below the turret 1 along the turret's y.
GEModel* MakeTurretModel() {
  std::vector<GEModelNodeData> theNodes(3);
  const char* const theNames[3] = {"root", "turret", "gun"};
  const UMVector3 theUp{0.0f, 0.0f, 1.0f};
  for (int n = 0; n < 3; ++n) {
    GEModelNodeData& theNode = theNodes[n];
    theNode.mName = UWideString(theNames[n]);
    theNode.mParent = n - 1;
    theNode.mTransformations.assign(1, UMMatrix{});
    if (n == 0) continue;
    theNode.mVertices = {GEModelVertex{UMVector3{0, 0, 0}, theUp, UMVector2{0.0f, 0.25f}},
                         GEModelVertex{UMVector3{1, 0, 0}, theUp, UMVector2{}},
                         GEModelVertex{UMVector3{0, 0, 1}, theUp, UMVector2{}}};
    theNode.mTriangles = {GEModelTriangle{{0, 1, 2}, 0}};
    theNode.mBox = GEModelBox{UMVector3{0, 0, 0}, UMVector3{1, 0, 1}};
  }
  // Row vectors: the fourth row is the translation.
  theNodes[1].mTransformations[0](3, 0) = 2.0f;
  theNodes[2].mTransformations[0](3, 1) = 1.0f;
  auto* theModel = new GEModel();
  EXPECT_EQ(theModel->Build(UWideString("turret"), 1, {}, std::move(theNodes)), keseOK);
  return theModel;
}

}  // namespace

struct NodeTurnCase {
  const char* mName;
  uint32_t mNode;            ///< the node turned a quarter about z
  UMVector3 mTurretCorner;   ///< the turret's second corner, model space
  UMVector3 mGunOrigin;      ///< the gun's first corner
  UMVector3 mGunCorner;      ///< the gun's second corner
};

class GEOpenGLModelsNodeTurn : public ::testing::TestWithParam<NodeTurnCase> {};

TEST_P(GEOpenGLModelsNodeTurn, ATurnedNodeTurnsAboutItsOriginCarryingTheNodesBelow) {
  const NodeTurnCase& theCase = GetParam();
  GEModel* const theModel = MakeTurretModel();
  GEModelDrawState theState;
  if (theCase.mNode != 0) theState.mNodeTurns.push_back(GENodeTurn{theCase.mNode, UMMatrixRotationZ(1.5707964f), 0.0f});
  const std::vector<UMVector3> thePoints = GEOpenGLModels::PlacedTriangles(*theModel, UMMatrix{}, theState);
  ASSERT_EQ(thePoints.size(), 6u);
  const auto Near = [](const UMVector3& inA, const UMVector3& inB) {
    return std::fabs(inA.x - inB.x) < 1e-5f && std::fabs(inA.y - inB.y) < 1e-5f && std::fabs(inA.z - inB.z) < 1e-5f;
  };
  EXPECT_TRUE(Near(thePoints[0], UMVector3{2, 0, 0})) << "the turret turns about its own origin";
  EXPECT_TRUE(Near(thePoints[1], theCase.mTurretCorner));
  EXPECT_TRUE(Near(thePoints[3], theCase.mGunOrigin));
  EXPECT_TRUE(Near(thePoints[4], theCase.mGunCorner));
  // The model's own transformation query, with no turns, is the frame's.
  const GEModelNode& theGun = *theModel->GetNode(2);
  EXPECT_TRUE(Near(UMVec3TransformCoord({}, theModel->GetModelTransformation(theGun, 0, GEModelDrawState{})),
                   UMVector3{2, 1, 0}));
  theModel->Dereference();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GEOpenGLModelsNodeTurn,
    ::testing::Values(NodeTurnCase{"NoTurn", 0, {3, 0, 0}, {2, 1, 0}, {3, 1, 0}},
                      // A quarter turn of the turret swings the gun from +y to -x of it.
                      NodeTurnCase{"TurretCarriesTheGun", 1, {2, 1, 0}, {1, 0, 0}, {1, 1, 0}},
                      NodeTurnCase{"GunAlone", 2, {3, 0, 0}, {2, 1, 0}, {2, 2, 0}},
                      NodeTurnCase{"ANodeTheModelLacksIsIgnored", 7, {3, 0, 0}, {2, 1, 0}, {3, 1, 0}}),
    [](const ::testing::TestParamInfo<NodeTurnCase>& inInfo) { return inInfo.param.mName; });

TEST(GEModelDrawState, TextureScrollIsTheTurnedNodesOnly) {
  GEModelDrawState theState;
  theState.mNodeTurns.push_back(GENodeTurn{3, UMMatrix{}, 0.4f});
  EXPECT_FLOAT_EQ(theState.GetTextureScroll(3), 0.4f);
  EXPECT_FLOAT_EQ(theState.GetTextureScroll(2), 0.0f);
  EXPECT_EQ(theState.FindNodeTurn(2), nullptr);
}

struct VolumeCase {
  const char* mName;
  float mDirection[3];
  float mLength;
  bool mCapped;
  size_t mPoints;
};

class GEOpenGLModelsVolume : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(GEOpenGLModelsVolume, SidesOfLitFacesAndCapsWhenAsked) {
  const VolumeCase& c = GetParam();
  // A triangle facing up at height 1: it casts when the light comes from below.
  const std::vector<UMVector3> theTriangle{UMVector3{0, 0, 1}, UMVector3{1, 0, 1}, UMVector3{0, 1, 1}};
  GEShadowVolume theVolume;
  std::copy(c.mDirection, c.mDirection + 3, theVolume.mDirection);
  theVolume.mLength = c.mLength;
  theVolume.mCapped = c.mCapped;
  const std::vector<UMVector3> thePoints = GEOpenGLModels::ExtrudeVolume(theTriangle, theVolume);
  ASSERT_EQ(thePoints.size(), c.mPoints) << c.mName;
  if (thePoints.empty()) return;
  // Every point is a corner or a corner carried mLength along the light.
  const float theNorm = std::sqrt(c.mDirection[0] * c.mDirection[0] + c.mDirection[1] * c.mDirection[1] +
                                  c.mDirection[2] * c.mDirection[2]);
  size_t theFar = 0;
  for (const UMVector3& p : thePoints) {
    if (p.z == 1.0f) continue;
    ++theFar;
    EXPECT_NEAR(p.z, 1.0f + c.mDirection[2] / theNorm * c.mLength, 1e-5f) << c.mName;
  }
  // Each side quad has three far points; the far cap three more.
  EXPECT_EQ(theFar, 9u + (c.mCapped ? 3u : 0u)) << c.mName;
}

INSTANTIATE_TEST_SUITE_P(
    Lights, GEOpenGLModelsVolume,
    ::testing::Values(VolumeCase{"from below, open", {0, 0, 1}, 5.0f, false, 18},
                      VolumeCase{"slanting from below, capped", {0.5f, 0, 0.5f}, 3.0f, true, 24},
                      VolumeCase{"from above: the face is lit and casts nothing", {0, 0, -1}, 5.0f, false, 0},
                      VolumeCase{"no extrusion (sun on the horizon)", {0, 0, 1}, 0.0f, true, 0},
                      VolumeCase{"no direction", {0, 0, 0}, 5.0f, true, 0}));
