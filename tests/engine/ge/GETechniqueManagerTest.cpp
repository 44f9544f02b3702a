// The technique registry: which level serves a setting, techniques the
// device refuses, and named shader handles.
#include <gtest/gtest.h>

#include "engine/ge/GEModel.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETransformation.h"
#include "engine/ge/GEViewport.h"
#include "engine/ge/GETechnique.h"
#include "engine/ge/GETechniqueManager.h"

namespace {

// Stands in for a technique the device cannot run, so the tests can see how the manager filters by
// validation. The manager holds techniques by ID and level and hands out one that fits a quality
// setting, provided it was accepted. Further tests cover the rasterizer's shader handles, which
// are kept by name, and its estimate of a model's size on screen.
class RefusedTechnique : public GETechnique {
 public:
  RefusedTechnique(uint32_t inID, uint32_t inLevel) : GETechnique(inID, inLevel) {}
  // Any result other than keseOK would do for a refusal; this one ignores the device and the
  // second argument.
  ESResult Validate(GERasterizer*, uint32_t) override { return keseNotFound; }
};

struct LevelCase {
  uint32_t mQuality;
  int32_t mExpectedLevel;  ///< -1: none
};

class GETechniqueLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(GETechniqueLevel, TheRichestServingLevelElseTheHighestBelow) {
  GETechniqueManager theManager;
  GERasterizer theRasterizer("test");
  // The levels are registered out of order, so the choice cannot depend on registration order. The
  // manager receives raw pointers, and the test does not delete them.
  for (const uint32_t theLevel : {50u, 25u, 75u}) theManager.RegisterTechnique(new GETechnique(7, theLevel));
  theManager.RegisterTechnique(new RefusedTechnique(7, 100));
  // Another ID with a lower level: at quality 0 it would win over level 25 if IDs were not kept
  // apart.
  theManager.RegisterTechnique(new GETechnique(8, 10));
  // ValidateTechniques is not called first, yet the refused level must still be left out, so the
  // request itself has to see to validation.
  GETechnique* const theFound = theManager.GetTechnique(&theRasterizer, 0, 7, GetParam().mQuality);
  if (GetParam().mExpectedLevel < 0) {
    EXPECT_EQ(theFound, nullptr);
  } else {
    ASSERT_NE(theFound, nullptr);
    EXPECT_EQ(theFound->GetID(), 7u);
    EXPECT_EQ(theFound->GetLevel(), static_cast<uint32_t>(GetParam().mExpectedLevel));
  }
}

// The lowest accepted level that reaches the setting is chosen: 26 gives 50 and 60 gives 75. When
// none reaches it, the highest one below serves, so 90 gives 75.
INSTANTIATE_TEST_SUITE_P(Settings, GETechniqueLevel,
                         ::testing::Values(LevelCase{0, 25}, LevelCase{25, 25}, LevelCase{26, 50}, LevelCase{60, 75},
                                           LevelCase{75, 75},
                                           // The refused level 100 is never handed out.
                                           LevelCase{90, 75}, LevelCase{100, 75}));

TEST(GETechniqueManager, AnIdWithoutRunnableTechniquesGivesNone) {
  GETechniqueManager theManager;
  GERasterizer theRasterizer("test");
  theManager.RegisterTechnique(new RefusedTechnique(3, 50));
  // The return value counts the accepted techniques, here none.
  EXPECT_EQ(theManager.ValidateTechniques(&theRasterizer, 0), 0u);
  EXPECT_EQ(theManager.GetTechnique(&theRasterizer, 0, 3, 0), nullptr);
  // An ID that was never registered gives the same null as one whose techniques were all refused.
  EXPECT_EQ(theManager.GetTechnique(&theRasterizer, 0, 4, 0), nullptr);
}

TEST(GETechniqueManager, ATechniqueRegisteredAfterValidationIsAskedOnTheNextValidation) {
  GETechniqueManager theManager;
  GERasterizer theRasterizer("test");
  // Validating the empty manager matters: it marks validation as done, so the later request does
  // not start one by itself.
  EXPECT_EQ(theManager.ValidateTechniques(&theRasterizer, 0), 0u);
  theManager.RegisterTechnique(new GETechnique(2, 50));
  // The new technique has not been asked yet, so it is withheld until ValidateTechniques runs
  // again.
  EXPECT_EQ(theManager.GetTechnique(&theRasterizer, 0, 2, 50), nullptr);
  EXPECT_EQ(theManager.ValidateTechniques(&theRasterizer, 0), 1u);
  EXPECT_NE(theManager.GetTechnique(&theRasterizer, 0, 2, 50), nullptr);
}

TEST(GERasterizerShaders, NamesKeepTheirHandlesAndListsAreApart) {
  GERasterizer theRasterizer("test");
  const uint32_t theTree = theRasterizer.RegisterVertexShader("Tree", 1);
  // One name contains the other, which shows that whole names are matched.
  const uint32_t theBurning = theRasterizer.RegisterVertexShader("Burning Tree", 1);
  EXPECT_NE(theTree, 0u);
  EXPECT_NE(theTree, theBurning);
  // Registering a known name again returns its existing handle.
  EXPECT_EQ(theRasterizer.RegisterVertexShader("Tree", 1), theTree);
  EXPECT_EQ(theRasterizer.FindVertexShader("Burning Tree"), theBurning);
  // 0 means no such shader, so a valid handle is never 0. Vertex and pixel shaders have separate
  // lists, and a name in one is unknown in the other.
  EXPECT_EQ(theRasterizer.FindPixelShader("Tree"), 0u);
  EXPECT_NE(theRasterizer.RegisterPixelShader("Tree", 0), 0u);
}

/// A viewport whose camera stands at (0, 0, -inDistance) looking along +z.
GEViewport ViewFrom(float inDistance) {
  GEViewport theViewport;
  UMMatrix theCamera;
  // Row 3 of the matrix holds the position.
  theCamera(3, 2) = -inDistance;
  theViewport.SetCamera(theCamera);
  return theViewport;
}

// The cube has sides of 2 around the origin. With the camera at distance 0.5 the eye is inside it,
// which is the last case below.
TEST(GERasterizerPixelSize, ShrinksWithDistanceAndGrowsWithScale) {
  GEModel theModel;
  std::vector<GEModelNodeData> theNodes(1);
  theNodes[0].mName = UWideString("root");
  theNodes[0].mTransformations.assign(1, UMMatrix{});
  theNodes[0].mBox = GEModelBox{UMVector3{-1, -1, -1}, UMVector3{1, 1, 1}};
  theNodes[0].mVertices = {GEModelVertex{UMVector3{-1, -1, -1}, {}, {}}, GEModelVertex{UMVector3{1, 1, 1}, {}, {}}};
  ASSERT_EQ(theModel.Build("cube", 1, {}, std::move(theNodes)), keseOK);
  GERasterizer theRasterizer("test");
  GETransformation thePlacement;
  const float theNear = theRasterizer.GetPixelSize(theModel, thePlacement, 1.0f, ViewFrom(10.0f));
  const float theFar = theRasterizer.GetPixelSize(theModel, thePlacement, 1.0f, ViewFrom(40.0f));
  EXPECT_GT(theNear, 0.0f);
  // Four times the distance gives about a quarter of the size. The slack of a tenth of the near
  // size leaves room for the cube's depth: its front face is 9 and 39 units away.
  EXPECT_NEAR(theFar, theNear / 4.0f, theNear * 0.1f);
  // Doubling the scale should nearly double the size; 1.9 allows for the same effect of depth.
  EXPECT_GT(theRasterizer.GetPixelSize(theModel, thePlacement, 2.0f, ViewFrom(40.0f)), theFar * 1.9f);
  // Partly behind the eye: no size.
  EXPECT_EQ(theRasterizer.GetPixelSize(theModel, thePlacement, 1.0f, ViewFrom(0.5f)), 0.0f);
}

}  // namespace
