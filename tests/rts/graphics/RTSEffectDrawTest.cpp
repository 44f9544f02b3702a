// Preparing and drawing effect instances, and the manager's batches and
// vertex buffers, watched through the recording rasterizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/ge/GEModel.h"
#include "engine/ge/GERecordingRasterizer.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GEVertexBuffer.h"
#include "rts/graphics/RTSEffectRandom.h"
#include "support/RTSPlainEffects.h"

namespace {

// Starts effect instances from hand-made definitions, prepares and draws them, and compares the
// logged rasterizer calls, batch contents and buffer counters with exact expectations. Some tests
// build an instance directly and ask it for its render kind, decal or detail factor; the others go
// through the manager, where Update files the started instances, PrepareDraw sorts them into
// batches by kind, blend mode and texture, and Draw writes one kind to its vertex buffer. The
// vertex buffers belong to the manager class rather than to one manager, so each test creates and
// releases them around its own manager.
class RTSEffectDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    gEffectRandom.SetSeed(3);
    RTSEffectInstanceManager::CreateVertexBuffers(&mRasterizer, 0);
    // Creating the buffers may itself be logged, so the log is emptied before the test body runs.
    mRasterizer.ClearCalls();
  }
  void TearDown() override {
    // The manager goes first because its instances still hold references to the definitions
    // dropped below.
    mManager.reset();
    RTSEffectInstanceManager::ReleaseVertexBuffers();
    for (RTSEffect* theDefinition : mDefinitions) theDefinition->Dereference();
  }
  // The long lifetime of 100000 keeps instances from ending during a test. The fixture keeps the
  // reference and gives it back in TearDown, so callers must not dereference the result.
  RTSEffect* Definition(int32_t inBlendMode = 0) {
    RTSEffect* theDefinition = RTSMakePlainEffect(100000);
    theDefinition->mBlendMode = inBlendMode;
    mDefinitions.push_back(theDefinition);
    return theDefinition;
  }
  /// Starts inCount instances of inDefinition at height inZ and files them.
  void Start(RTSEffect* inDefinition, int inCount, float inZ = 1.0f) {
    for (int i = 0; i < inCount; ++i) mManager->StartEffect(inDefinition, GE3DPoint(0.0f, 0.0f, inZ));
    // An update with no elapsed time files the pending instances without ageing them.
    mManager->Update(0.0f, 0);
  }
  // Clears the log between the two steps, so what remains comes from Draw alone and from a single
  // render kind.
  void DrawKind(int32_t inKind) {
    mManager->PrepareDraw();
    mRasterizer.ClearCalls();
    mManager->Draw(&mRasterizer, GETransformation(), inKind, 0);
  }
  std::vector<std::string> CallsStartingWith(const std::string& inStart) const {
    std::vector<std::string> theCalls;
    for (const std::string& theCall : mRasterizer.GetCalls()) {
      // Searching backwards from position 0 can match only at the very start, which makes this a
      // prefix test.
      if (theCall.rfind(inStart, 0) == 0) theCalls.push_back(theCall);
    }
    return theCalls;
  }

  GERecordingRasterizer mRasterizer;
  std::unique_ptr<RTSPlainEffectManager> mManager = std::make_unique<RTSPlainEffectManager>();
  std::vector<RTSEffect*> mDefinitions;
};

struct KindCase {
  int32_t mMinimap;
  int32_t mDecal;
  bool mModel;
  float mZ;
  int32_t mKind;
};
class RTSEffectRenderKind : public RTSEffectDrawing, public ::testing::WithParamInterface<KindCase> {};

TEST_P(RTSEffectRenderKind, ByMinimapDecalModelAndHeight) {
  RTSEffect* theDefinition = Definition();
  theDefinition->mMinimapMode = GetParam().mMinimap;
  theDefinition->mDecalMode = GetParam().mDecal;
  theDefinition->mHasModel = GetParam().mModel ? 1 : 0;
  // The model is set in every case, even where mHasModel is 0, so the expected kind has to follow
  // the flag and not the pointer.
  theDefinition->mModel = new GEModel();
  auto* theInstance = new RTSPlainEffectInstance(nullptr);
  theInstance->Start(1, theDefinition, GE3DPoint(0, 0, GetParam().mZ), GEVector(0, 0, 0), 1.0f, 1.0f);
  EXPECT_EQ(theInstance->GetRenderKind(), GetParam().mKind);
  // No manager owns this instance, so the test gives up its reference itself.
  theInstance->Release();
}

// The columns are minimap mode, decal mode, model, height and expected kind. A minimap mode wins
// over decal and model (1, 1, true gives 5), and a decal wins over a model (4, true gives 1).
// Decal modes 1 and 3 give kind 0, 2 and 4 give kind 1. Without any of these the height decides:
// below zero gives 3, or 6 with a model; zero itself already counts as above and gives 4.
INSTANTIATE_TEST_SUITE_P(Table, RTSEffectRenderKind,
                         ::testing::Values(KindCase{0, 1, false, 1, 0}, KindCase{0, 3, false, 1, 0},
                                           KindCase{0, 2, false, 1, 1}, KindCase{0, 4, true, -1, 1},
                                           KindCase{0, 0, false, -1, 3}, KindCase{0, 0, false, 0, 4},
                                           KindCase{1, 1, true, 1, 5}, KindCase{2, 0, false, -1, 5},
                                           KindCase{0, 0, true, -0.5f, 6}, KindCase{0, 0, true, 2, 7}));

TEST_F(RTSEffectDrawing, NothingIsDrawnWhileDelayedSkippedOrInvisibleButTheGateOpens) {
  // Case 0 waits out a delay of 500, case 1 is marked as skipped, and case 2 has an invisible
  // definition.
  for (int theCase = 0; theCase < 3; ++theCase) {
    RTSEffect* theDefinition = Definition();
    if (theCase == 0) theDefinition->mDelay = {500, 0};
    if (theCase == 2) theDefinition->mVisible = 0;
    auto* theInstance = new RTSPlainEffectInstance(nullptr);
    theInstance->Start(1, theDefinition, GE3DPoint(), GEVector(0, 0, 0), 1.0f, 1.0f);
    if (theCase == 1) theInstance->mSkipped = true;
    // Cleared here so that the check below proves PrepareDraw sets it even when it has nothing to
    // draw.
    theInstance->mUpdateNext = false;
    // Starting at 5 shows that PrepareDraw resets both counts itself and does not merely leave
    // them alone.
    uint32_t thePrimitives = 5, theVertices = 5;
    EXPECT_EQ(theInstance->PrepareDraw(thePrimitives, theVertices), kRTSEffectNothingToDraw) << theCase;
    EXPECT_EQ(thePrimitives + theVertices, 0u);
    EXPECT_TRUE(theInstance->mUpdateNext);
    theInstance->Release();
  }
}

TEST_F(RTSEffectDrawing, AnEndlessTimedInstanceGrowsPastTheEndOfItsLife) {
  RTSEffect* theDefinition = Definition();
  theDefinition->mTimeMode = 1;
  theDefinition->mEndless = 1;
  theDefinition->mLifetime = {1000, 0};
  mManager->StartEffect(theDefinition, GE3DPoint());
  mManager->Update(2500.0f, 2500);
  RTSEffectInstance* theInstance = mManager->ListInstances().at(0);
  uint32_t thePrimitives = 0, theVertices = 0;
  ASSERT_EQ(theInstance->PrepareDraw(thePrimitives, theVertices), 0);
  // The fraction is not clamped at 1 for an endless effect: 2500 / 1000 = 2.5.
  EXPECT_FLOAT_EQ(theInstance->mLifeFraction, 2.5f);
}

struct WaterCase {
  int32_t mMode;
  bool mDrawn;
  float mHeight;  ///< of every vertex when drawn
};
class RTSEffectDecalOnWater : public RTSEffectDrawing, public ::testing::WithParamInterface<WaterCase> {};

TEST_P(RTSEffectDecalOnWater, ByDecalMode) {
  RTSEffect* theDefinition = Definition();
  theDefinition->mDecalMode = GetParam().mMode;
  theDefinition->mTileDecal = 0;
  theDefinition->mSize = {2.0f, 2.0f, 0.0f, 0.0f, 0};
  auto* theInstance = new RTSPlainEffectInstance(nullptr);
  // Ground well below zero tells the two behaviours apart: a decal that followed it would lie at
  // -2.99, while one on the water lies at 0.01.
  theInstance->mGroundHeight = -3.0f;
  theInstance->Start(1, theDefinition, GE3DPoint(5.5f, 5.5f, 0), GEVector(0, 0, 0), 1.0f, 1.0f);
  uint32_t thePrimitives = 0, theVertices = 0;
  EXPECT_EQ(theInstance->PrepareDraw(thePrimitives, theVertices) == 0, GetParam().mDrawn);
  if (GetParam().mDrawn) {
    ASSERT_NE(theInstance->mDecal.mVertices, nullptr);
    // The decal is a plain triangle list, with three vertices to a primitive and none shared.
    EXPECT_EQ(theVertices, thePrimitives * 3);
    for (uint32_t i = 0; i < theVertices; ++i) EXPECT_FLOAT_EQ((*theInstance->mDecal.mVertices)[i].mZ, 0.01f);
  }
  theInstance->Release();
}

// Mode 1 yields nothing over this sunken ground, while modes 2 and 4 are laid at the water's
// height.
INSTANTIATE_TEST_SUITE_P(Modes, RTSEffectDecalOnWater,
                         ::testing::Values(WaterCase{1, false, 0}, WaterCase{2, true, 0.01f},
                                           WaterCase{4, true, 0.01f}));

TEST_F(RTSEffectDrawing, ATerrainDecalIsBuiltOnceAndRebuiltOnlyWhenTheTerrainUnderItChanges) {
  RTSEffect* theDefinition = Definition();
  theDefinition->mDecalMode = 1;
  theDefinition->mTileDecal = 0;
  theDefinition->mSize = {2.0f, 2.0f, 0.0f, 0.0f, 0};
  auto* theInstance = new RTSPlainEffectInstance(nullptr);
  theInstance->Start(1, theDefinition, GE3DPoint(5.5f, 5.5f, 0), GEVector(0, 0, 0), 1.0f, 1.0f);
  uint32_t thePrimitives = 0, theVertices = 0;
  ASSERT_EQ(theInstance->PrepareDraw(thePrimitives, theVertices), 0);
  // The square of side 2 around (5.5, 5.5) covers exactly the two by two
  // tiles around it after clipping.
  float theArea = 0.0f;
  for (uint32_t i = 0; i < theVertices; i += 3) {
    const GEEffectVertex* v = &(*theInstance->mDecal.mVertices)[i];
    // Half the cross product of two edges is a triangle's area. The absolute value makes the sum
    // independent of winding, and a side of 2 must give 2 * 2 = 4 however the square was cut.
    theArea += 0.5f * std::abs((v[1].mX - v[0].mX) * (v[2].mY - v[0].mY) - (v[2].mX - v[0].mX) * (v[1].mY - v[0].mY));
  }
  EXPECT_NEAR(theArea, 4.0f, 1e-3f);
  // Changing the height alone does not mark the decal as stale, so the next PrepareDraw reuses the
  // old vertices.
  theInstance->mGroundHeight = 1.0f;
  theInstance->PrepareDraw(thePrimitives, theVertices);
  EXPECT_FLOAT_EQ((*theInstance->mDecal.mVertices)[0].mZ, 0.01f);  // not rebuilt
  // The decal spans 4.5 to 6.5 on both axes. This rectangle misses it and must leave it valid; the
  // next one has both corners at (6, 6) and still counts as a hit in spite of its zero extent.
  theInstance->InvalidateDecalInRectangle(20, 20, 30, 30);
  EXPECT_TRUE(theInstance->mDecalValid);
  theInstance->InvalidateDecalInRectangle(6, 6, 6, 6);
  EXPECT_FALSE(theInstance->mDecalValid);
  theInstance->PrepareDraw(thePrimitives, theVertices);
  // Rebuilt on the new ground: 1.0 plus the offset of 0.01.
  EXPECT_FLOAT_EQ((*theInstance->mDecal.mVertices)[0].mZ, 1.01f);
  theInstance->Release();
}

TEST_F(RTSEffectDrawing, DetailIsLowestForATinyFiniteEmitterAndFullOtherwise) {
  RTSEffect* theDefinition = Definition();
  theDefinition->mSize = {0.0001f, 0.0001f, 0.0f, 0.0f, 0};
  auto* theInstance = new RTSPlainEffectInstance(nullptr);
  theInstance->Start(1, theDefinition, GE3DPoint(0, 0, 5), GEVector(0, 0, 0), 1.0f, 1.0f);
  // Size alone does not lower the detail; the definition must also be an emitter that can end. The
  // factor is worked out from the definition at each call, so the edits below take effect on the
  // running instance.
  EXPECT_FLOAT_EQ(theInstance->ComputeDetailFactor(), 1.0f);
  theDefinition->mEmitter = 1;
  theDefinition->mEndsWhenBehind = 1;
  EXPECT_FLOAT_EQ(theInstance->ComputeDetailFactor(), 0.25f);
  theDefinition->mEndless = 1;
  EXPECT_FLOAT_EQ(theInstance->ComputeDetailFactor(), 1.0f);
  theInstance->Release();
}

TEST_F(RTSEffectDrawing, TheBatchWithoutTextureIsAlwaysEntryZero) {
  RTSEffect* theTextured = Definition(1);
  theTextured->mTexture = new GETexture(UWideString("smoke"), GETextureDescription{}, {});
  RTSEffect* theOtherMode = Definition(2);
  theOtherMode->mTexture = theTextured->mTexture;
  // Two definitions now point at one texture, so the second needs a reference of its own.
  theTextured->mTexture->Reference();
  Start(theTextured, 1);
  Start(theOtherMode, 1);
  mManager->PrepareDraw();
  // Index 4 is the render kind of these instances, which have no model or decal and stand at
  // height 1.
  const auto& theBatches = mManager->mBatches[4];
  ASSERT_EQ(theBatches.mBlend1.size(), 2u);
  EXPECT_EQ(theBatches.mBlend1[0].first, nullptr);
  // The entry without texture exists even when no instance uses it, so textured entries begin at
  // index 1.
  EXPECT_EQ(theBatches.mBlend1[0].second->mInstances.size(), 0u);
  EXPECT_EQ(theBatches.mBlend1[1].first, theTextured->mTexture);
  ASSERT_EQ(theBatches.mBlend2.size(), 2u);
  EXPECT_EQ(theBatches.mBlend2[1].second->mInstances.size(), 1u);
  Start(theTextured, 1);
  mManager->PrepareDraw();
  // Two and not three: the instance batched by the first PrepareDraw is not counted again.
  EXPECT_EQ(mManager->mBatches[4].mBlend1[1].second->mInstances.size(), 2u);
  EXPECT_EQ(mManager->mDrawnCount, 3u);
}

TEST_F(RTSEffectDrawing, TwentyFiveSpritesDrawAsALockOfTwentyAndOneOfFive) {
  Start(Definition(0), 25);
  const GEVertexBuffer* theBuffer = RTSEffectInstanceManager::GetVertexBuffer(4);
  ASSERT_NE(theBuffer, nullptr);
  // The counters are read beforehand and compared as differences, so uses of the buffer before
  // this draw do not matter.
  const uint32_t theDiscards = theBuffer->GetDiscardCount(), theAppends = theBuffer->GetAppendCount();
  DrawKind(4);
  // A sprite is two triangles of six vertices. The first lock holds 20 sprites, 40 primitives from
  // vertex 0; the second starts at 20 * 6 = 120 and holds the other 5, 10 primitives.
  EXPECT_EQ(CallsStartingWith("DrawVertexBuffer"),
            (std::vector<std::string>{"DrawVertexBuffer 7 0 40 plain", "DrawVertexBuffer 7 120 10 plain"}));
  // The frame's first lock starts the buffer afresh; the second appends.
  EXPECT_EQ(theBuffer->GetDiscardCount() - theDiscards, 1u);
  EXPECT_EQ(theBuffer->GetAppendCount() - theAppends, 1u);
  // The 30 matches the second lock, 5 sprites of 6 vertices.
  EXPECT_EQ(theBuffer->GetLockCount(), 30u);
  EXPECT_EQ(mRasterizer.CountCalls("SetEffectFlushState 0 0"), 2u);
}

TEST_F(RTSEffectDrawing, EachKindDrawsBlendTwoThenZeroThenOne) {
  // Started in the order 1, 0, 2, so the expected 2, 0, 1 cannot come from the order of starting.
  Start(Definition(1), 1);
  Start(Definition(0), 1);
  Start(Definition(2), 1);
  DrawKind(4);
  std::vector<std::string> theOrder;
  // Both sorts of call are gathered in one pass because their order relative to each other is what
  // matters.
  for (const std::string& theCall : mRasterizer.GetCalls()) {
    if (theCall.rfind("SetBlendFactors", 0) == 0 || theCall.rfind("DrawVertexBuffer", 0) == 0) {
      theOrder.push_back(theCall);
    }
  }
  // The start vertices 0, 6 and 12 show that the three batches follow one another in the same
  // buffer.
  EXPECT_EQ(theOrder, (std::vector<std::string>{"SetBlendFactors 8 0", "DrawVertexBuffer 7 0 2 plain",
                                                "SetBlendFactors 4 5", "DrawVertexBuffer 7 6 2 plain",
                                                "SetBlendFactors 1 1", "DrawVertexBuffer 7 12 2 plain"}));
  const std::vector<std::string> theStates = CallsStartingWith("SetEffectState");
  // Nine states for three batches: they are set once for the kind and not again for each blend
  // mode.
  EXPECT_EQ(theStates, (std::vector<std::string>{"SetEffectState 0 1", "SetEffectState 1 0", "SetEffectState 2 3",
                                                 "SetEffectState 3 2", "SetEffectState 4 1", "SetEffectState 5 5",
                                                 "SetEffectState 6 0.05", "SetEffectState 7 38",
                                                 "SetEffectState 8 0"}));
}

TEST_F(RTSEffectDrawing, MultiplyingBlendFallsBackByCapability) {
  Start(Definition(2), 1);
  // With capability 0 the factors are the ones blend mode 0 uses, 4 and 5.
  for (const auto& [theCapability, theFactors] :
       {std::pair<uint32_t, std::string>{2, "SetBlendFactors 0 2"}, {0, "SetBlendFactors 4 5"}}) {
    mRasterizer.SetCapability(theCapability);
    DrawKind(4);
    EXPECT_EQ(CallsStartingWith("SetBlendFactors").at(0), theFactors);
  }
}

TEST_F(RTSEffectDrawing, DepthSortedContainersDrawTheFarthestFirst) {
  RTSEffect* theDefinition = Definition(0);
  theDefinition->mSortByDepth = 1;
  // Mode 0 sorts through the sorted list and mode 2 without it; both must draw in the same order.
  for (int32_t theSortMode : {0, 2}) {
    mManager->RemoveAllInstances();
    mManager->mSortMode = theSortMode;
    // The plain instances' depth is their x coordinate.
    for (float theX : {3.0f, 9.0f, 1.0f}) mManager->StartEffect(theDefinition, GE3DPoint(theX, 0.0f, 1.0f));
    mManager->Update(0.0f, 0);
    mManager->PrepareDraw();
    mManager->mSortMode = theSortMode == 0 ? 2 : 0;  // a later change keeps the batch as it was made
    RTSEIMEffectSetContainer* theContainer = mManager->mBatches[4].mBlend0.at(0).second;
    EXPECT_EQ(theContainer->mUseSortedList, theSortMode == 0 ? 1 : 0);
    EXPECT_TRUE(theContainer->mDepthSort);
    mManager->Draw(&mRasterizer, GETransformation(), 4, 0);
    const GEVertexBuffer* theBuffer = RTSEffectInstanceManager::GetVertexBuffer(4);
    ASSERT_NE(theBuffer, nullptr);
    std::vector<float> theDrawn;
    // Each sprite has a block of four constants beginning at 10, so the three are read at 10, 14
    // and 18. Element (0, 3) is the x position, which here equals the depth.
    for (uint32_t i = 0; i < 3; ++i) theDrawn.push_back(theBuffer->GetConstant(10 + 4 * i)(0, 3));
    EXPECT_EQ(theDrawn, (std::vector<float>{9.0f, 3.0f, 1.0f})) << theSortMode;
  }
}

TEST_F(RTSEffectDrawing, ABatchWithNothingToDrawBindsNoTexture) {
  RTSEffect* theDefinition = Definition(0);
  theDefinition->mTexture = new GETexture(UWideString("spark"), GETextureDescription{}, {});
  // The delay has not run out at time 0, so neither instance has anything to draw.
  theDefinition->mDelay = {1000, 0};
  Start(theDefinition, 2);
  DrawKind(4);
  EXPECT_TRUE(CallsStartingWith("DrawVertexBuffer").empty());
  EXPECT_EQ(theDefinition->mTexture->GetStage(1).mColorMode, 0u);  // stages never set
}

TEST_F(RTSEffectDrawing, ADecalLargerThanItsSlotWritesNothing) {
  RTSEffect* theDefinition = Definition(0);
  theDefinition->mDecalMode = 2;
  theDefinition->mTileDecal = 0;
  theDefinition->mSize = {80.0f, 80.0f, 0.0f, 0.0f, 0};
  Start(theDefinition, 1);
  DrawKind(1);
  // Checked first, so that the empty log below is due to the decal's size and not to a decal that
  // was never prepared.
  EXPECT_GT(mManager->mBatches[1].mBlend0.at(0).second->mVertexCount, 30720u);
  EXPECT_TRUE(CallsStartingWith("DrawVertexBuffer").empty());
}

TEST_F(RTSEffectDrawing, WithoutVertexBuffersNothingIsWritten) {
  // SetUp already made buffers, so they must go before creation can be tried again without support
  // for them.
  RTSEffectInstanceManager::ReleaseVertexBuffers();
  mRasterizer.SetVertexBuffersAvailable(false);
  RTSEffectInstanceManager::CreateVertexBuffers(&mRasterizer, 0);
  EXPECT_EQ(RTSEffectInstanceManager::GetVertexBuffer(4), nullptr);
  Start(Definition(0), 3);
  // Draw has to cope with a null buffer for its kind.
  DrawKind(4);
  EXPECT_TRUE(CallsStartingWith("DrawVertexBuffer").empty());
}

TEST_F(RTSEffectDrawing, AModelIsDrawnByTheRasterizerWithItsFrames) {
  RTSEffect* theDefinition = Definition(0);
  theDefinition->mHasModel = 1;
  theDefinition->mModel = new GEModel();  // no frames: stays on frame 0
  theDefinition->mModelAlternateMode = 0;
  Start(theDefinition, 1);
  // A model at height 1 without decal or minimap mode is of kind 7.
  DrawKind(7);
  EXPECT_EQ(CallsStartingWith("DrawModel"), (std::vector<std::string>{"DrawModel 2 0 0"}));
  EXPECT_FLOAT_EQ(mRasterizer.GetLastModelState().mFrameBlend, 0.0f);
}

}  // namespace
