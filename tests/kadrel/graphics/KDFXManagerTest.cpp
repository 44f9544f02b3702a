// The world's effect manager: numbering and admission of starts, the
// region-culled draw pass, the adaptive sorting choice, movie mode, the
// pointer effect under concurrent ticks, unit effects, and the camera shake
// the terrain layer's frame preparation applies.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ge/GERecordingRasterizer.h"
#include "kadrel/graphics/KDRenderLayers.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "rts/graphics/RTSEnvironment.h"
#include "tests/kadrel/graphics/KDWorldEffectsFixture.h"

namespace {

using KDFXManagerTest = KDWorldEffectsFixture;

// A refused optional effect returns -1 and leaves gNextEffectNumber as it was. The next accepted
// start therefore gets theNext itself, and the blood effect gets theNext + 1 once blood is shown.
TEST_F(KDFXManagerTest, AnOptionalEffectWithoutBloodTakesNoNumber) {
  RTSEffect* const theBlood = Definition([](RTSEffect& ioDef) { ioDef.mOptional = 1; });
  RTSEffect* const theDust = Definition();
  Manager().mShowBlood = false;
  const uint32_t theNext = gNextEffectNumber;
  const GE3DPoint thePoint(4.0f, 4.0f, 0.0f);
  EXPECT_EQ(Manager().StartEffect(theBlood, &thePoint, nullptr, nullptr, 1.0f, 1.0f, -1, -1, -1), -1);
  EXPECT_EQ(Manager().StartEffect(theDust, &thePoint, nullptr, nullptr, 1.0f, 1.0f, -1, -1, -1),
            static_cast<int32_t>(theNext));
  Manager().mShowBlood = true;
  EXPECT_EQ(Manager().StartEffect(theBlood, &thePoint, nullptr, nullptr, 1.0f, 1.0f, -1, -1, -1),
            static_cast<int32_t>(theNext + 1));
}

// An x of 0 is an ordinary coordinate and must not be read as a missing position. In a view from 0
// to 6, the point (0, 3) is inside and starts, while (0, 12) lies beyond the top and is refused.
TEST_F(KDFXManagerTest, APointAtXZeroIsTestedWhereTheInstanceStands) {
  // The view comes from a replaceable global function. The manager picks up the new area through
  // RefreshViewArea, so that call has to come before the starts.
  gFXViewAreaSource = [] {
    auto theArea = std::make_shared<KDFXViewArea>();
    theArea->mLeft = 0, theArea->mRight = 6, theArea->mBottom = 0, theArea->mTop = 6;
    return std::shared_ptr<const KDFXViewArea>(theArea);
  };
  Manager().RefreshViewArea();
  // With this flag at 0 the view decides whether the effect may start at all.
  RTSEffect* const theDust = Definition([](RTSEffect& ioDef) { ioDef.mStartOutOfView = 0; });
  int32_t theInside = -1, theOutside = -1;
  EXPECT_NE(StartAt(theDust, GE3DPoint(0.0f, 3.0f, 0.0f), nullptr, &theInside), nullptr);
  EXPECT_EQ(StartAt(theDust, GE3DPoint(0.0f, 12.0f, 0.0f), nullptr, &theOutside), nullptr);
  EXPECT_NE(theOutside, -1);  // refused, yet numbered
  // The function is global, so it is taken away again to keep later tests from being limited to
  // this small view.
  gFXViewAreaSource = nullptr;
}

// Settings for one admission check. mOnTile is the number of effects already counted on the tile,
// and a row is meant to vary either the detail or the limit.
struct KDAdmissionCase {
  const char* mName;
  int32_t mPreferenceDetail;
  int32_t mDefinitionDetail;
  uint8_t mTileLimit;
  uint32_t mOnTile;
  bool mStarts;
};

class KDFXAdmissionTest : public KDWorldEffectsFixture, public ::testing::WithParamInterface<KDAdmissionCase> {};

// An effect is refused when the preferred detail is above its own level, while an equal level
// still starts. The tile limit is the highest count allowed: with a limit of 3, two effects leave
// room for one more and three do not.
TEST_P(KDFXAdmissionTest, DetailAndTileLimitDecide) {
  const KDAdmissionCase& theCase = GetParam();
  Manager().mEffectsDetail = theCase.mPreferenceDetail;
  RTSEffect* const theFire = Definition([&](RTSEffect& ioDef) {
    ioDef.mDetailLevel = theCase.mDefinitionDetail;
    ioDef.mTileLimit = theCase.mTileLimit;
  });
  // The counts are raised directly, without real instances. The point asked about, (6.2, 5.9),
  // rounds to the same tile (6, 6).
  for (uint32_t i = 0; i < theCase.mOnTile; ++i) gTileEffectCounts.Increment(6, 6);
  EXPECT_EQ(Manager().CanStartAt(GE3DPoint(6.2f, 5.9f, 0.0f), theFire), theCase.mStarts);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KDFXAdmissionTest,
    ::testing::Values(KDAdmissionCase{"detail2_refuses_level1", 2, 1, 0, 0, false},
                      KDAdmissionCase{"detail1_starts_level1", 1, 1, 0, 0, true},
                      KDAdmissionCase{"limit3_with2_starts", 0, 1, 3, 2, true},
                      KDAdmissionCase{"limit3_with3_refuses", 0, 1, 3, 3, false}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// The choice has two stages. A low frame rate sets mDesiredSortMode at once, but mSortMode follows
// only when the camera has moved. The switch at 2000 also starts a hold of 15000 ms, up to 17000,
// so that the mode does not flip back and forth with the frame rate.
TEST_F(KDFXManagerTest, ASlowFrameAsksForUnsortedDrawingOnceTheCameraMovesAndHoldsIt) {
  KDFXFrameInputs theFrame;
  theFrame.mFramesPerSecond = 17.0f;
  theFrame.mNow = 1000;
  theFrame.mCameraPosition = GE3DPoint(1.0f, 2.0f, 3.0f);
  Manager().ChooseSortMode(theFrame);
  EXPECT_EQ(Manager().mDesiredSortMode, 2);
  EXPECT_EQ(Manager().mSortMode, 0);
  theFrame.mNow = 2000;
  Manager().ChooseSortMode(theFrame);
  EXPECT_EQ(Manager().mSortMode, 0);  // the camera stood still
  theFrame.mCameraPosition.x = 1.5f;
  Manager().ChooseSortMode(theFrame);
  EXPECT_EQ(Manager().mSortMode, 2);
  EXPECT_EQ(Manager().mSortHoldUntil, 17000u);
  theFrame.mFramesPerSecond = 60.0f;
  // One millisecond before the hold ends even 60 frames per second change nothing. At 17000 itself
  // the hold is over, so its end is not part of it.
  theFrame.mNow = 16999;
  Manager().ChooseSortMode(theFrame);
  EXPECT_EQ(Manager().mDesiredSortMode, 2);  // held
  theFrame.mNow = 17000;
  Manager().ChooseSortMode(theFrame);
  EXPECT_EQ(Manager().mDesiredSortMode, 0);
}

// Movie mode is tested in three ways: the budget is switched off, definitions without
// mShowWhenHidden are left out of the batches, and sorting is asked for again however slow the
// frames are.
TEST_F(KDFXManagerTest, MovieModeDrawsOnlyWhatShowsWhenHiddenWithoutBudgetAndSortsAgain) {
  RTSEffect* const theShown = Definition([](RTSEffect& ioDef) { ioDef.mShowWhenHidden = 1; });
  RTSEffect* const theHidden = Definition([](RTSEffect& ioDef) { ioDef.mShowWhenHidden = 0; });
  ASSERT_NE(StartAt(theShown, GE3DPoint(3.0f, 3.0f, 0.0f)), nullptr);
  ASSERT_NE(StartAt(theHidden, GE3DPoint(3.0f, 4.0f, 0.0f)), nullptr);
  Manager().mMovieMode = true;
  Manager().UpdateBudgetSwitch();
  EXPECT_FALSE(Manager().mBudgetEnabled);
  std::vector<const RTSEffect*> theDrawn;
  Manager().PrepareDraw();
  for (const auto& theKind : Manager().mBatches) {
    // An instance is either in a batch's sorted map or in its plain list, depending on the sort
    // mode. Both are gathered so that the result does not depend on that choice.
    for (const auto& [theTexture, theBatch] : theKind.mBlend0) {
      for (const auto& [theDepth, theInstance] : theBatch->mSortedInstances) theDrawn.push_back(theInstance->mDefinition);
      for (RTSEffectInstance* theInstance : theBatch->mInstances) theDrawn.push_back(theInstance->mDefinition);
    }
  }
  EXPECT_EQ(theDrawn, std::vector<const RTSEffect*>{theShown});
  Manager().mSortMode = Manager().mDesiredSortMode = 2;
  KDFXFrameInputs theFrame;
  // Outside movie mode a rate this low would ask for mode 2, as 17 frames per second already do.
  // The 0 expected below therefore comes from movie mode.
  theFrame.mFramesPerSecond = 10.0f;
  Manager().ChooseSortMode(theFrame);
  EXPECT_EQ(Manager().mDesiredSortMode, 0);
}

// Effects with time mode 2 are advanced while the draw is being prepared, and then only if the
// view takes them in. The near one is brought up to the manager's current tick, while the far one
// keeps its old count.
TEST_F(KDFXManagerTest, ADrawTimeInstanceOutsideTheViewIsNotAdvanced) {
  gFXViewAreaSource = [] {
    auto theArea = std::make_shared<KDFXViewArea>();
    theArea->mLeft = 0, theArea->mRight = 4, theArea->mBottom = 0, theArea->mTop = 4;
    // Besides its outer box the area lists a span for each row, here rows 0 to 4, each from 0 to
    // 4. The point (2, 2) lies within both and (13, 13) within neither.
    for (int32_t r = 0; r <= 4; ++r) theArea->mSpans.push_back({r, 0, 4});
    return std::shared_ptr<const KDFXViewArea>(theArea);
  };
  RTSEffect* const theLazy = Definition([](RTSEffect& ioDef) { ioDef.mTimeMode = 2; });
  KDEffectInstance* const theNear = StartAt(theLazy, GE3DPoint(2.0f, 2.0f, 0.0f));
  KDEffectInstance* const theFar = StartAt(theLazy, GE3DPoint(13.0f, 13.0f, 0.0f));
  ASSERT_NE(theNear, nullptr);
  ASSERT_NE(theFar, nullptr);
  Manager().Update(100.0f, 100);
  // The count is taken after Update and just before PrepareDraw, so the comparison covers the draw
  // pass alone.
  const int32_t theFarCount = theFar->mAdvanceCount;
  Manager().PrepareDraw();
  EXPECT_EQ(theNear->mAdvanceCount, static_cast<int32_t>(Manager().GetTickStamp()));
  EXPECT_EQ(theFar->mAdvanceCount, theFarCount);
  gFXViewAreaSource = nullptr;
}

// The effect would live for 60000 ms and no update runs in between, so its disappearance can come
// only from stopping the building's running effects. Its package must be gone at once, not at the
// next tick.
TEST_F(KDFXManagerTest, ARemovedBuildingDropsItsTimedEffects) {
  RTSEffect* const theBurning = Definition([](RTSEffect& ioDef) {
    ioDef.mEndless = 0;
    ioDef.mTimeMode = 1;
    ioDef.mLifetime.mBase = 60000;
  });
  KDUnit* const theBuilding = Unit(5, 5);
  int32_t theNumber = -1;
  ASSERT_NE(StartAt(theBurning, GE3DPoint(5.0f, 5.0f, 0.0f), theBuilding, &theNumber), nullptr);
  // The unit remembers the effect by its number, not by a pointer, and StopAllRunningEffects goes
  // by these entries.
  theBuilding->mRunningEffects.AddRunningEffect({theNumber}, 83);
  ASSERT_NE(Manager().FindPackage(theNumber, true), nullptr);
  theBuilding->mRunningEffects.StopAllRunningEffects();
  EXPECT_EQ(Manager().FindPackage(theNumber, true), nullptr);
  EXPECT_EQ(Manager().GetInstanceCount(), 0u);
}

// Starting and stopping the pointer effect on one thread must not upset the ticks on another, nor
// leave replaced instances behind. After some 2000 changes exactly one instance may remain.
TEST_F(KDFXManagerTest, PointerChangesOnOneThreadWhileTicksRunOnAnother) {
  RTSEffect* const theRing = Definition();
  // One more reference for the slot in mPointerEffects, which is filled directly below.
  theRing->Reference();
  Manager().mPointerEffects[1] = theRing;
  std::atomic<bool> theDone{false};
  std::thread theTicks([&] {
    // The time step and the clock agree: tick t ends at t times 10 ms. The loop runs until theDone
    // is set, so the flag has to be set before the join, or the join would wait forever.
    for (uint32_t t = 1; !theDone.load(); ++t) Manager().Update(10.0f, t * 10);
  });
  // Two calls in three choose pointer 1 and the third chooses 0, so the effect is both restarted
  // and taken away. The call after the loop fixes the final state whatever the loop ended on.
  for (int i = 0; i < 2000; ++i) Manager().SetPointerEffect(i % 3 == 0 ? 0 : 1, 1.0f);
  Manager().SetPointerEffect(1, 1.0f);
  theDone = true;
  theTicks.join();
  // The last start may still be waiting when the ticks end, so it is brought in here before
  // counting.
  Manager().ProcessPendingInstances();
  EXPECT_NE(Manager().GetPointerEffectPackage(), nullptr);
  EXPECT_EQ(Manager().GetInstanceCount(), 1u);
}

}  // namespace

namespace {

// The eye is about 8.9 units from the effect, well within the shake radius of 50. The shake moves
// the eye along the camera's up row (0, 0.6, 0.8): a shake of s turns the eye (4, 0, 8) into (4,
// 0.6s, 8 + 0.8s), with x unchanged. Only the scene's viewport moves.
TEST_F(KDFXManagerTest, AShakingEffectNearTheCameraShakesTheDrawnSceneForItsFrame) {
  RTSEffect* const theQuake = Definition([](RTSEffect& ioDef) {
    ioDef.mEndless = 0;
    ioDef.mLifetime.mBase = 1000;
    ioDef.mShakeStrength.mBase = 2.0f;
    ioDef.mShakeRadius.mBase = 50.0f;
  });
  ASSERT_NE(StartAt(theQuake, GE3DPoint(4.0f, 4.0f, 0.0f)), nullptr);
  // The camera above the effect, looking down the y axis and tilted: its
  // rows are right, up, forward and eye.
  UMMatrix theCamera;
  // The up and forward rows have length 1, as 0.36 + 0.64 = 1, and are at right angles, as 0.48 -
  // 0.48 = 0. So the shake's size carries over to the eye without scaling.
  const float theRows[4][3] = {{1, 0, 0}, {0, 0.6f, 0.8f}, {0, 0.8f, -0.6f}, {4, 0, 8}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) theCamera(r, c) = theRows[r][c];
  }
  GETransformation theView;
  theView.SetPosition(GE3DPoint(4.0f, 0.0f, 8.0f));
  // The world's view and the render camera are set apart from each other, so both are given the
  // same eye at (4, 0, 8).
  gWorld.SetViewTransformation(theView);
  KDRenderObject::SetViewCamera(theCamera);
  Manager().Update(150.0f, 150);  // a way into its life: the swing is under way
  KDRenderObject::StartFrame();
  KDROTerrain theTerrain;
  theTerrain.Prepare();
  const float theShake = Manager().mCameraShake;
  // Without this check a shake of 0 would pass the eye comparisons below and prove nothing.
  EXPECT_GT(std::fabs(theShake), 0.1f);
  const GE3DPoint theEye = KDRenderObject::GetSceneViewport().GetEyePosition();
  EXPECT_FLOAT_EQ(theEye.x, 4.0f);
  EXPECT_NEAR(theEye.y, 0.6f * theShake, 1e-5f);
  EXPECT_NEAR(theEye.z, 8.0f + 0.8f * theShake, 1e-5f);
  // Picking keeps the steady camera.
  EXPECT_FLOAT_EQ(KDRenderObject::GetGameViewport().GetEyePosition().z, 8.0f);
  // Once the effect has ended, the next frame stands still again.
  Manager().Update(2000.0f, 2150);
  // At 2150 the effect's 1000 ms are over. A new frame has to start from the steady camera before
  // the terrain layer prepares again, otherwise the old offset could linger or add up.
  KDRenderObject::StartFrame();
  theTerrain.Prepare();
  EXPECT_EQ(Manager().mCameraShake, 0.0f);
  EXPECT_FLOAT_EQ(KDRenderObject::GetSceneViewport().GetEyePosition().z, 8.0f);
}

}  // namespace

namespace {

/// Notes the light and fog in force whenever a blend mode is chosen.
class KDBlendStateRasterizer : public GERecordingRasterizer {
 public:
  // A copy of the state at one moment. The rasterizer's own values change with the next pass, so
  // references to them would show only the last pass.
  struct State {
    GEFogAttributes mFog;
    float mAmbient[4];
    float mBrightness;
  };
  // The call is passed on first so the normal recording carries on. The snapshot is taken right
  // here, so light and fog count only if they were set before the blend mode was chosen. Setting
  // them afterwards would show up as values from the previous pass.
  void SetBlendFactors(uint32_t inSource, uint32_t inDestination, uint32_t inScreen) override {
    GERecordingRasterizer::SetBlendFactors(inSource, inDestination, inScreen);
    State theState{GetFogAttributes(), {mAmbient[0], mAmbient[1], mAmbient[2], mAmbient[3]}, GetBrightnessFactor()};
    mStates.push_back(theState);
  }
  std::vector<State> mStates;
};

// Distant effects must fade into something their blend mode leaves invisible: white for
// multiplying, black for adding, and the world's own colour for normal blending. Only blended
// effects take the world's ambient light and the brightness in force, while the other two use 1.
TEST_F(KDFXManagerTest, EffectsAreLitAndFoggedByTheWorldsEnvironmentForTheirBlendMode) {
  RTSEnvironment& theEnvironment = RTSGetCurrentEnvironment();
  // The current environment is shared and changed through the reference above, so this copy is put
  // back at the end.
  const RTSEnvironment theKept = theEnvironment;
  theEnvironment.mColor2 = GEColor{0.25f, 0.5f, 0.75f, 1.0f};
  // The fog ends at the view distance less the offset, 100 - 20 = 80, and starts at 0.5 of that,
  // 40.
  theEnvironment.mViewDistance = 100.0f;
  theEnvironment.mFogOffset = 20.0f;
  theEnvironment.mFogStartFactor = 0.5f;
  theEnvironment.mLights[4].mAmbientColor = GEColor{0.1f, 0.2f, 0.3f, 1.0f};
  // The intensity is expected as the fourth ambient component, 0.4, in place of the colour's own
  // fourth value of 1.
  theEnvironment.mLights[4].mAmbientIntensity = 0.4f;

  KDBlendStateRasterizer r;
  // The fog before the layer differs from the 40 to 80 used inside it in range and colour, so a
  // missing restore would be noticed.
  const GEFogAttributes theBefore{true, {0.9f, 0.9f, 0.9f}, 5.0f, 6.0f};
  r.SetFogAttributes(theBefore, 0);
  r.SetBrightnessFactor(1.5f, 0);
  Manager().DrawLayer(&r, GETransformation{}, 4, 0);

  // The base pass chooses blend modes 2, 0 and 1 in this order.
  ASSERT_EQ(r.mStates.size(), 3u);
  struct Expected {
    const char* mMode;
    float mFog[3];
    float mAmbient[4];
    float mBrightness;
  };
  // Rows stand in the order in which the passes choose their modes, since they are matched to the
  // snapshots by index.
  const Expected theTable[] = {
      {"multiplied", {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f},
      {"blended", {0.25f, 0.5f, 0.75f}, {0.1f, 0.2f, 0.3f, 0.4f}, 1.5f},
      {"added", {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f},
  };
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(theTable[i].mMode);
    const KDBlendStateRasterizer::State& theState = r.mStates[i];
    EXPECT_TRUE(theState.mFog.mEnabled);
    EXPECT_FLOAT_EQ(theState.mFog.mStart, 40.0f);
    EXPECT_FLOAT_EQ(theState.mFog.mEnd, 80.0f);
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(theState.mFog.mColor[c], theTable[i].mFog[c]);
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(theState.mAmbient[c], theTable[i].mAmbient[c]);
    EXPECT_FLOAT_EQ(theState.mBrightness, theTable[i].mBrightness);
  }
  // The layers drawn next find the fog and brightness they had.
  EXPECT_EQ(r.GetFogAttributes(), theBefore);
  EXPECT_FLOAT_EQ(r.GetBrightnessFactor(), 1.5f);

  // A batch drawn between the hooks sees the fog widened to -D..D, then
  // the world's fog again.
  Manager().BeginDrawBatchHook(&r, 0);
  EXPECT_FLOAT_EQ(r.GetFogAttributes().mStart, -80.0f);
  EXPECT_FLOAT_EQ(r.GetFogAttributes().mEnd, 80.0f);
  Manager().EndDrawBatchHook(&r, 0);
  EXPECT_FLOAT_EQ(r.GetFogAttributes().mStart, 40.0f);
  theEnvironment = theKept;
}

}  // namespace
